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
  # Every report is an error: no sanitizer goes on after what it found. Line tables are all a
  # report's stack needs (-g1 comes after the build type's -g and wins).
  target_compile_options(linedrift_options INTERFACE -fsanitize=${LINEDRIFT_SANITIZE}
    -fno-sanitize-recover=all -fno-omit-frame-pointer -g1)
  # A Debug build (it keeps _GLIBCXX_ASSERTIONS) is made at -Og: its suite runs about three
  # times as fast as at -O0, and it builds quicker than at -O1.
  target_compile_options(linedrift_options INTERFACE $<$<CONFIG:Debug>:-Og>)
  target_link_options(linedrift_options INTERFACE -fsanitize=${LINEDRIFT_SANITIZE})
endif()
