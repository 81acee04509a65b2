# qzlex_warnings(<target>...): warnings are errors in the project's own code.
# A setting of each target rather than of the directory, so that code the
# build compiles but we do not write (GoogleTest from its sources) keeps its
# own flags. qzlex_check_warnings() at the end of the configure step fails
# on any target of ours that was left out.
set(QZLEX_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror)
# GCC 12 at -O3 reports -Wrestrict inside std::string's own inline code
# (string concatenation): a known false positive of that release only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND QZLEX_WARNING_FLAGS $<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()

function(qzlex_warnings)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE ${QZLEX_WARNING_FLAGS})
    set_property(TARGET ${target} PROPERTY QZLEX_WARNINGS ON)
  endforeach()
endfunction()

# Every target that compiles code in a folder of this project has the
# project's warnings; folders outside the source tree are not ours.
function(qzlex_check_warnings directory)
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(warnings ${target} QZLEX_WARNINGS)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
       AND NOT warnings)
      message(FATAL_ERROR "${target} (in ${directory}) has no qzlex_warnings(${target})")
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${subdirectory}" NORMALIZE ours)
    if(ours)
      qzlex_check_warnings("${subdirectory}")
    endif()
  endforeach()
endfunction()
