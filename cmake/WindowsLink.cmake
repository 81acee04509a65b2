# The mark a host with hardware shadow stacks looks for
# (IMAGE_DLLCHARACTERISTICS_EX_CET_COMPAT, in a debug directory entry of its
# own): in strict mode such a host loads only marked DLLs, and otherwise an
# unmarked image runs without that protection. Our code needs nothing for
# it: it never jumps between stacks or rewrites a return address.
#
# The mingw-w64 binutils of Debian 12 cannot write the mark, and its g++
# keeps that linker even with -fuse-ld=lld. LLVM's linker in its MinGW mode
# can (/cetcompat), driven by clang for the same target: the objects are
# still compiled by g++, only the link runs through clang and lld. A
# program's link takes the C++ runtime from the g++ installation.
#
# QZLEX_WINDOWS_CET_COMPAT: ON requires the mark (the configure step fails
# without the tools), AUTO marks when they are there and says so either
# way, OFF leaves the images unmarked. QZLEX_WINDOWS_MARKS_CET_COMPAT then
# says whether this build marks them, for the tests that check the mark.
#
# qzlex_windows_cet_link(<target>...) links a DLL or program that way.

set(QZLEX_WINDOWS_CET_COMPAT AUTO CACHE STRING
  "Mark the DLLs and qzcat.exe compatible with hardware shadow stacks: ON (required), AUTO, OFF")
set_property(CACHE QZLEX_WINDOWS_CET_COMPAT PROPERTY STRINGS ON AUTO OFF)
if(NOT QZLEX_WINDOWS_CET_COMPAT MATCHES "^(ON|AUTO|OFF)$")
  message(FATAL_ERROR "QZLEX_WINDOWS_CET_COMPAT='${QZLEX_WINDOWS_CET_COMPAT}': give ON, AUTO or OFF")
endif()

# A linker that takes the mark itself needs no other tools.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,--cetcompat" QZLEX_BINUTILS_MARKS_CET_COMPAT)

set(QZLEX_WINDOWS_MARKS_CET_COMPAT OFF)
set(QZLEX_WINDOWS_LLD_LAUNCHER)
if(QZLEX_WINDOWS_CET_COMPAT STREQUAL "OFF")
  message(STATUS "Windows shadow-stack mark: off (QZLEX_WINDOWS_CET_COMPAT=OFF)")
elseif(QZLEX_BINUTILS_MARKS_CET_COMPAT)
  set(QZLEX_WINDOWS_MARKS_CET_COMPAT ON)
  message(STATUS "Windows shadow-stack mark: written by the mingw-w64 linker (--cetcompat)")
else()
  find_program(QZLEX_WINDOWS_CLANG NAMES clang++-16 clang++
    DOC "clang++ that drives LLVM's linker for the Windows links that mark CET compatibility")
  find_program(QZLEX_WINDOWS_LLD NAMES ld.lld-16 ld.lld
    DOC "LLVM's linker (ld.lld), whose MinGW mode writes the CET compatibility mark")
  find_program(QZLEX_BASH NAMES bash REQUIRED)
  set(problem "")
  if(NOT QZLEX_WINDOWS_CLANG OR NOT QZLEX_WINDOWS_LLD)
    set(problem "no clang++ or ld.lld found (Debian: clang-16 lld-16, or scripts/install-deps.sh windows)")
  else()
    # The program link needs the g++ installation's own libraries (libstdc++
    # of its thread model, libgcc), which clang would not pick by itself.
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-libgcc-file-name
      OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    get_filename_component(libgcc_dir "${libgcc}" DIRECTORY)
    set(triple x86_64-w64-mingw32)
    if(QZLEX_MINGW_TRIPLE)
      set(triple "${QZLEX_MINGW_TRIPLE}")
    endif()
    set(QZLEX_WINDOWS_LLD_LAUNCHER
      "${QZLEX_BASH}" "${CMAKE_CURRENT_LIST_DIR}/windows_lld_link.sh"
      "${QZLEX_WINDOWS_CLANG}" "--target=${triple}" -fuse-ld=lld
      "--ld-path=${QZLEX_WINDOWS_LLD}" "-L${libgcc_dir}" -Wl,--Xlink=/cetcompat)
    # Proven on a DLL without runtime and a program with it, as the build
    # links them.
    set(probe "${CMAKE_BINARY_DIR}/CMakeFiles/qzlex_cet_link_probe")
    file(MAKE_DIRECTORY "${probe}")
    file(WRITE "${probe}/dll.cpp" "extern \"C\" int probe_entry(void *, unsigned long, void *) { return 1; }\n")
    file(WRITE "${probe}/program.cpp" "#include <string>\nint main(int argc, char **) { return std::to_string(argc).empty(); }\n")
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -c dll.cpp program.cpp
      WORKING_DIRECTORY "${probe}" RESULT_VARIABLE compiled OUTPUT_QUIET ERROR_QUIET)
    execute_process(COMMAND ${QZLEX_WINDOWS_LLD_LAUNCHER} -- "${CMAKE_CXX_COMPILER}"
        -shared -nostdlib -nostartfiles -Wl,--entry=probe_entry dll.o -o probe.dll
      WORKING_DIRECTORY "${probe}" RESULT_VARIABLE dll_linked OUTPUT_VARIABLE dll_output ERROR_VARIABLE dll_output)
    execute_process(COMMAND ${QZLEX_WINDOWS_LLD_LAUNCHER} -- "${CMAKE_CXX_COMPILER}"
        -static program.o -o probe.exe -lpthread
      WORKING_DIRECTORY "${probe}" RESULT_VARIABLE exe_linked OUTPUT_VARIABLE exe_output ERROR_VARIABLE exe_output)
    if(NOT compiled EQUAL 0)
      set(problem "${CMAKE_CXX_COMPILER} cannot compile a probe")
    elseif(NOT dll_linked EQUAL 0 OR NOT exe_linked EQUAL 0)
      string(STRIP "${dll_output}\n${exe_output}" output)
      set(problem "${QZLEX_WINDOWS_CLANG} with ${QZLEX_WINDOWS_LLD} cannot link a marked probe:\n${output}")
    endif()
  endif()
  if(problem STREQUAL "")
    set(QZLEX_WINDOWS_MARKS_CET_COMPAT ON)
    message(STATUS "Windows shadow-stack mark: the DLLs and qzcat.exe are linked by "
      "${QZLEX_WINDOWS_CLANG} with ${QZLEX_WINDOWS_LLD} (/cetcompat)")
  elseif(QZLEX_WINDOWS_CET_COMPAT STREQUAL "ON")
    message(FATAL_ERROR "QZLEX_WINDOWS_CET_COMPAT=ON, but the mark cannot be written: ${problem}\n"
      "Install them, or configure with -DQZLEX_WINDOWS_CET_COMPAT=AUTO to build unmarked.")
  else()
    set(QZLEX_WINDOWS_LLD_LAUNCHER)
    message(STATUS "Windows shadow-stack mark: none, the DLLs and qzcat.exe go unmarked: ${problem}")
  endif()
endif()

function(qzlex_windows_cet_link)
  foreach(target IN LISTS ARGN)
    if(QZLEX_BINUTILS_MARKS_CET_COMPAT AND QZLEX_WINDOWS_MARKS_CET_COMPAT)
      target_link_options(${target} PRIVATE -Wl,--cetcompat)
    elseif(QZLEX_WINDOWS_LLD_LAUNCHER)
      set_property(TARGET ${target} PROPERTY CXX_LINKER_LAUNCHER ${QZLEX_WINDOWS_LLD_LAUNCHER} --)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        # g++ of the posix thread model adds winpthread, which its libstdc++
        # calls; clang does not know of it.
        target_link_libraries(${target} PRIVATE pthread)
      endif()
    endif()
  endforeach()
endfunction()
