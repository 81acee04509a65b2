# Compiles qzlex731.h alone, and the host kit's C header alone, as a host
# would include them, in every language version they promise (C99, C11, C17;
# C++11, 14, 17, 20) with each compiler given, pedantic warnings as errors.
# A second file per version shows that a false layout assertion still stops
# the compiler there.
#   cmake -DHEADER_DIR=... -DKIT_HEADER_DIR=... -DWORK=... "-DC_COMPILERS=gcc|..." "-DCXX_COMPILERS=g++|..." \
#         [-DC_TARGET=... -DCXX_TARGET=...] -P header_standards.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(flags -pedantic-errors -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror -fsyntax-only
          "-I${HEADER_DIR}" "-I${KIT_HEADER_DIR}")
set(c_standards c99 c11 c17)
set(cxx_standards c++11 c++14 c++17 c++20)
set(c_suffix c)
set(cxx_suffix cpp)

set(failures "")
foreach(language IN ITEMS c cxx)
  string(TOUPPER "${language}" upper)
  set(target_flag "")
  if(${upper}_TARGET)
    set(target_flag "--target=${${upper}_TARGET}")
  endif()
  set(alone "${WORK}/alone.${${language}_suffix}")
  set(refused "${WORK}/refused.${${language}_suffix}")
  set(kit_alone "${WORK}/kit_alone.${${language}_suffix}")
  file(WRITE "${alone}" "#include \"qzlex731.h\"\n")
  file(WRITE "${kit_alone}" "#include \"qzlex731/hostkit/host_kit.h\"\n#include \"qzlex731/hostkit/text_notation.h\"\n")
  file(WRITE "${refused}" "#include \"qzlex731.h\"\nQZ_STATIC_ASSERT(sizeof(CatalogHandle) == 1, \"must fail\");\n")
  string(REPLACE "|" ";" compilers "${${upper}_COMPILERS}")
  foreach(compiler IN LISTS compilers)
    foreach(standard IN LISTS ${language}_standards)
      execute_process(COMMAND "${compiler}" ${target_flag} "-std=${standard}" ${flags} "${alone}"
        RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
      if(failed)
        string(APPEND failures "${compiler} -std=${standard}: the header alone does not compile:\n${out}\n")
      endif()
      execute_process(COMMAND "${compiler}" ${target_flag} "-std=${standard}" ${flags} "${kit_alone}"
        RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
      if(failed)
        string(APPEND failures "${compiler} -std=${standard}: the host kit's C header alone does not compile:\n${out}\n")
      endif()
      execute_process(COMMAND "${compiler}" ${target_flag} "-std=${standard}" ${flags} "${refused}"
        RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
      if(NOT failed)
        string(APPEND failures "${compiler} -std=${standard}: a false QZ_STATIC_ASSERT compiled\n")
      endif()
      message(STATUS "${compiler} -std=${standard}")
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
