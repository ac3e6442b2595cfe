# The layers of the source and the direction of their dependencies, enforced by the build.
#
# linedrift_layer(<name> [FOLDER <folder under src>] [SOURCES <files>...] [PROGRAMS <files>...]
#                 [DEPENDS <layers>...] [LIBRARIES <targets>...] [PRIVATE_LIBRARIES <targets>...])
#
# Makes the static library linedrift_<name> from the folder's sources (by default every *.cpp
# of the folder but main.cpp and the other PROGRAMS' main files) and gives it an include root of
# its own in the build tree, which holds links to the folder's headers and nothing else. The
# library sees its own root and, through DEPENDS (layer names without the prefix), the roots of
# the layers below it; the source tree itself is on no include path. So an
# `#include "run/run_search.h"` in a lower layer does not build: the header is not on its path.
#
# A new layer is one call, e.g. `linedrift_layer(exact DEPENDS core LIBRARIES gmpxx)`, and its
# tests one `linedrift_layer_tests(exact SUPPORT platform)` in tests/CMakeLists.txt.
function(linedrift_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "FOLDER" "SOURCES;PROGRAMS;DEPENDS;LIBRARIES;PRIVATE_LIBRARIES")
  if(NOT layer_FOLDER)
    set(layer_FOLDER ${name})
  endif()
  set(folder ${PROJECT_SOURCE_DIR}/src/${layer_FOLDER})
  if(NOT layer_SOURCES)
    file(GLOB layer_SOURCES CONFIGURE_DEPENDS ${folder}/*.cpp)
    foreach(program main.cpp ${layer_PROGRAMS})
      list(REMOVE_ITEM layer_SOURCES ${folder}/${program})
    endforeach()
  endif()

  # The include root: <build>/layers/<name>/<folder>/<header>.h, each a link to the source.
  set(root ${PROJECT_BINARY_DIR}/layers/${name})
  file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
  file(MAKE_DIRECTORY ${root}/${layer_FOLDER})
  set(wanted "")
  foreach(header ${headers})
    get_filename_component(file_name ${header} NAME)
    list(APPEND wanted ${root}/${layer_FOLDER}/${file_name})
    if(NOT EXISTS ${root}/${layer_FOLDER}/${file_name})
      file(CREATE_LINK ${header} ${root}/${layer_FOLDER}/${file_name} SYMBOLIC)
    endif()
  endforeach()
  # A header removed from the folder leaves the root too.
  file(GLOB present ${root}/${layer_FOLDER}/*.h)
  foreach(link ${present})
    if(NOT link IN_LIST wanted)
      file(REMOVE ${link})
    endif()
  endforeach()

  set(target linedrift_${name})
  add_library(${target} STATIC ${layer_SOURCES})
  target_include_directories(${target} PUBLIC ${root})
  list(TRANSFORM layer_DEPENDS PREPEND linedrift_)
  target_link_libraries(${target} PUBLIC linedrift_options ${layer_DEPENDS} ${layer_LIBRARIES}
                        PRIVATE ${layer_PRIVATE_LIBRARIES})
endfunction()
