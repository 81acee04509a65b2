# Installs each component into a prefix of its own and checks that the
# split is the usual runtime/development one: the modules with the licence,
# the header and both packages with the notation reference, qzcat alone.
#   cmake -DBUILD_DIR=... -DWORK=... -DSUFFIX=.so -P install_components.cmake
file(REMOVE_RECURSE "${WORK}")
set(expect_modules "lib/qzlex731/qzlex731en${SUFFIX}" share/licenses/qzlex731/LICENSE share/doc/qzlex731/README.md)
set(expect_development include/qzlex731.h lib/cmake/qzlex731/qzlex731Config.cmake
  lib/cmake/qzlex731/qzlex731ConfigVersion.cmake lib/cmake/qzlex731/qzlex731Targets.cmake
  lib/pkgconfig/qzlex731.pc share/doc/qzlex731/text-notation.md share/doc/qzlex731/key-arguments.md)
set(expect_tools bin/qzcat share/qzlex731/messages.pot share/qzlex731/editions.txt share/man/man1/qzcat.1)
set(components modules development tools)
foreach(component IN LISTS components)
  set(prefix "${WORK}/${component}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                          --component ${component}
    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE err)
  if(failed)
    message(FATAL_ERROR "installing ${component} failed: ${err}")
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
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK}/unspecified"
                        --component Unspecified OUTPUT_QUIET)
file(GLOB_RECURSE stray RELATIVE "${WORK}/unspecified" "${WORK}/unspecified/*")
if(stray)
  message(FATAL_ERROR "installed with no component: ${stray}")
endif()
file(REMOVE_RECURSE "${WORK}")
