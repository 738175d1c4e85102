# The test, tool and benchmark programs each link the libraries with their debug information; lld does it in less
# than half the default linker's time.
add_link_options(-fuse-ld=lld)
