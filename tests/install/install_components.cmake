# Installs each component into a prefix of its own and checks that the
# split is the usual runtime/development one: the modules with the licence,
# the header, the host kit, both packages and the example hosts with the
# notation reference, qzcat alone. Then the development files alone, as a
# -dev package installs them: a host builds with them, and one that asks for
# the modules is told they are missing, until they are installed beside.
# The pseudo editions go with the development files, in a folder of their
# own, so that the module folder holds exactly the released editions.
# Each is installed under umask 077, as a careful administrator's shell has
# it: every folder the install makes is still 0755 and every file readable
# by all, so that the users who run the hosts reach the modules.
#   cmake -DBUILD_DIR=... -DWORK=... -DSUFFIX=.so -DGENERATOR=... -DFIND_MODULES=<project> -DEDITIONS=ja,en,...
#         -DPSEUDO_EDITIONS=xa [-DHOST_LINK_FLAGS=...] -P install_components.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(failed)
    message(FATAL_ERROR "failed (${failed}): ${ARGN}\n${out}${err}")
  endif()
endfunction()
file(REMOVE_RECURSE "${WORK}")
set(expect_modules "lib/qzlex731/qzlex731en${SUFFIX}" share/licenses/qzlex731/LICENSE share/doc/qzlex731/README.md)
set(expect_development include/qzlex731.h lib/cmake/qzlex731/qzlex731Config.cmake
  lib/cmake/qzlex731/qzlex731ConfigVersion.cmake lib/cmake/qzlex731/qzlex731Targets.cmake
  lib/pkgconfig/qzlex731.pc share/doc/qzlex731/text-notation.md share/doc/qzlex731/key-arguments.md
  include/qzlex731/hostkit/host_kit.h include/qzlex731/hostkit/module_library.h
  include/qzlex731/hostkit/utf8_arguments.h share/doc/qzlex731/examples/c/CMakeLists.txt
  include/qzlex731/hostkit/text_notation.h include/qzlex731/hostkit/text_renderer.h
  share/doc/qzlex731/examples/c/example.c share/doc/qzlex731/examples/c/Makefile
  share/doc/qzlex731/examples/cpp/example.cpp share/doc/qzlex731/examples/cpp/CMakeLists.txt)
string(REPLACE "," ";" editions "${EDITIONS}")
string(REPLACE "," ";" pseudo_editions "${PSEUDO_EDITIONS}")
foreach(locale IN LISTS pseudo_editions)
  list(APPEND expect_development "lib/qzlex731-pseudo/qzlex731${locale}${SUFFIX}")
endforeach()
set(expect_tools bin/qzcat bin/qzcc share/qzlex731/messages.pot share/qzlex731/editions.txt share/man/man1/qzcat.1
  share/man/man1/qzcc.1)
set(components modules development tools)
foreach(component IN LISTS components)
  set(prefix "${WORK}/${component}")
  execute_process(COMMAND sh -c [[umask 077 && exec "$0" "$@"]]
                          "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" --component ${component}
    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE err)
  if(failed)
    message(FATAL_ERROR "installing ${component} failed: ${err}")
  endif()
  execute_process(COMMAND find "${WORK}"
                          "(" "(" -type d ! -perm 0755 ")" -o "(" ! -type d "(" ! -perm -0444 -o -perm /0022 ")" ")" ")"
                          -printf "%m %p\n"
    RESULT_VARIABLE failed OUTPUT_VARIABLE wrong_modes)
  if(failed OR NOT wrong_modes STREQUAL "")
    message(FATAL_ERROR "--component ${component} under umask 077 left these modes:\n${wrong_modes}")
  endif()
  foreach(file IN LISTS expect_${component})
    if(NOT EXISTS "${prefix}/${file}")
      message(FATAL_ERROR "--component ${component} did not install ${file}")
    endif()
  endforeach()
  # Nothing of another component, and nothing outside a component.
  foreach(other IN LISTS components)
    if(NOT other STREQUAL component)
      foreach(file IN LISTS expect_${other})
        if(EXISTS "${prefix}/${file}")
          message(FATAL_ERROR "--component ${component} also installed ${file} of ${other}")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()
# The module folder holds the released editions and nothing else.
file(GLOB module_folder RELATIVE "${WORK}/modules/lib/qzlex731" "${WORK}/modules/lib/qzlex731/*")
set(released "")
foreach(locale IN LISTS editions)
  list(APPEND released "qzlex731${locale}${SUFFIX}")
endforeach()
list(SORT module_folder)
list(SORT released)
if(NOT module_folder STREQUAL released)
  message(FATAL_ERROR "the module folder holds '${module_folder}', not the released editions '${released}'")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK}/unspecified"
                        --component Unspecified OUTPUT_QUIET)
file(GLOB_RECURSE stray RELATIVE "${WORK}/unspecified" "${WORK}/unspecified/*")
if(stray)
  message(FATAL_ERROR "installed with no component: ${stray}")
endif()

# The development files alone: the C++ example host builds against them,
# and find_package works and says that no module is there.
set(dev "${WORK}/development")
# A sanitized build's host kit needs the sanitizer runtime linked in.
run("${CMAKE_COMMAND}" -S "${dev}/share/doc/qzlex731/examples/cpp" -B "${WORK}/example" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${dev}" "-DCMAKE_EXE_LINKER_FLAGS=${HOST_LINK_FLAGS}")
run("${CMAKE_COMMAND}" --build "${WORK}/example")
run("${CMAKE_COMMAND}" -S "${FIND_MODULES}" -B "${WORK}/find-none" "-DCMAKE_PREFIX_PATH=${dev}" -DEXPECT_EDITIONS=
    "-DEXPECT_PSEUDO_EDITIONS=${PSEUDO_EDITIONS}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${FIND_MODULES}" -B "${WORK}/find-required" "-DCMAKE_PREFIX_PATH=${dev}"
                        -DASK_FOR_MODULES=ON -DEXPECT_EDITIONS= "-DEXPECT_PSEUDO_EDITIONS=${PSEUDO_EDITIONS}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \n]+" " " err "${err}")
if(NOT status OR NOT err MATCHES "the qzlex731 modules are not installed: no module in .*/development/lib/qzlex731")
  message(FATAL_ERROR "asking for the missing modules ended with ${status}:\n${out}${err}")
endif()
# pkg-config's file claims the editions whose module is there, none yet.
function(expect_pc_editions expected)
  file(STRINGS "${dev}/lib/pkgconfig/qzlex731.pc" line REGEX "^editions=")
  if(NOT line STREQUAL "editions=${expected}")
    message(FATAL_ERROR "qzlex731.pc says '${line}', not 'editions=${expected}'")
  endif()
endfunction()
expect_pc_editions("")
# With the modules installed beside, the component is found, and the
# pkg-config file names them.
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${dev}" --component modules)
string(REPLACE "," " " pc_editions "${EDITIONS}")
expect_pc_editions("${pc_editions}")
run("${CMAKE_COMMAND}" -S "${FIND_MODULES}" -B "${WORK}/find-installed" "-DCMAKE_PREFIX_PATH=${dev}"
    -DASK_FOR_MODULES=ON "-DEXPECT_EDITIONS=${EDITIONS}" "-DEXPECT_PSEUDO_EDITIONS=${PSEUDO_EDITIONS}")
file(REMOVE_RECURSE "${WORK}")
