# Warnings are errors for the project's own targets; third-party headers come in as system includes.
function(zarn_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Werror)
endfunction()
