# Most of a file's compile time goes to reading headers (the standard library, cpp-httplib, Dear ImGui and, in the
# tests, GoogleTest) that the other files of its library or test program read too. So those compile their files in
# batches (a unity build), which reads the headers once per batch: the tests' compile time halves. Names private to
# a file (anonymous namespaces, statics) must therefore differ between the files of one target.
# -DZARN_UNITY_BUILD=OFF compiles file by file, quicker when editing one file over and over.
option(ZARN_UNITY_BUILD "Compile the files of each library and test program in batches" ON)

function(zarn_unity_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${ZARN_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 8)
endfunction()
