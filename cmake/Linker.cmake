# The test, tool and benchmark programs each link the libraries with their debug information; lld links them several
# times faster than the default linker, which on a small CI machine is minutes per build.
add_link_options(-fuse-ld=lld)
