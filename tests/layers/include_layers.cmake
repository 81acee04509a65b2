# Which tree may include which: lib/ stands on nothing of ours but include/,
# tools/ (what runs beside a host) and buildtime/ (what the build runs)
# both stand on lib/ and never include each other.
#   cmake -DSOURCE_DIR=<tree> -P include_layers.cmake
# Fails naming every include line that crosses a layer.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<tree> -P include_layers.cmake")
endif()

# Folders of each include root, by the tree they belong to.
set(buildtime_folders qzcc qzresgen)
set(tools_folders hostkit binfmt qzcat qzlex731/hostkit)
set(refused_in_lib ${buildtime_folders} ${tools_folders})
set(refused_in_tools ${buildtime_folders})
set(refused_in_buildtime ${tools_folders})

set(crossings "")
foreach(tree IN ITEMS lib tools buildtime)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
    "${SOURCE_DIR}/${tree}/*.cpp" "${SOURCE_DIR}/${tree}/*.h" "${SOURCE_DIR}/${tree}/*.c")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" included "${line}")
      foreach(folder IN LISTS refused_in_${tree})
        string(LENGTH "${folder}/" prefix_length)
        string(SUBSTRING "${included}" 0 ${prefix_length} prefix)
        if(prefix STREQUAL "${folder}/")
          file(RELATIVE_PATH where "${SOURCE_DIR}" "${source}")
          string(APPEND crossings "  ${where}: ${included} (${tree}/ may not include ${folder}/)\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(crossings)
  message(FATAL_ERROR "include lines that cross a layer:\n${crossings}")
endif()
message(STATUS "no include line crosses a layer")
