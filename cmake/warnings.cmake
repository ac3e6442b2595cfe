# One interface target that carries the project's warnings, floating-point rules and sanitizers.
add_library(linedrift_options INTERFACE)
target_compile_options(linedrift_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  # The arithmetic must be the written operations in 80-bit long double, one rounding each.
  -ffp-contract=off -fno-fast-math)
if(LINEDRIFT_WERROR)
  target_compile_options(linedrift_options INTERFACE -Werror)
endif()
target_compile_definitions(linedrift_options INTERFACE $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)
if(LINEDRIFT_SANITIZE)
  # Every report is an error: no sanitizer goes on after what it found.
  target_compile_options(linedrift_options INTERFACE -fsanitize=${LINEDRIFT_SANITIZE}
    -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  target_link_options(linedrift_options INTERFACE -fsanitize=${LINEDRIFT_SANITIZE})
endif()
