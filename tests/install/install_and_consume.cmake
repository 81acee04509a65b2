# Installs the build into a scratch prefix, moves the installed tree
# elsewhere, builds the consumer project against the moved tree with
# find_package, and runs it and the installed qzcat there: nothing may
# depend on the build tree or on where the tree was first installed.
#   cmake -DBUILD_DIR=... -DWORK=... [-DCONSUMER=... -DGENERATOR=...] [-DPATH_PREFIX=Z:]
#         [-DOBJCOPY=...] [-DEXE_SUFFIX=.exe "-DRUNNER=wine;..."]
#         [-DEXAMPLE_CC=... -DEXAMPLE_LDFLAGS=... -DEXAMPLE_C_COMPILER=... -DEXAMPLE_CXX_COMPILER=...
#          -DEXAMPLE_OBJDUMP=...]
#         [-DPSEUDO_EDITIONS=xa]
#         -P install_and_consume.cmake
# RUNNER starts a program of the build (wine for a Windows build); without
# CONSUMER only the installed qzcat is tried, and the example hosts only
# when EXAMPLE_CC (the build's C compiler, for the Makefile) is given, and
# with CMake when the cross compilers EXAMPLE_C_COMPILER and
# EXAMPLE_CXX_COMPILER are too;
# EXAMPLE_OBJDUMP lists the DLLs they import. PATH_PREFIX turns a path of
# this machine into one the program sees (wine's drive Z:).
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/first-prefix")
# Moved out of the build tree, so that the build tree can be hidden from it.
string(MD5 build_hash "${BUILD_DIR}")
string(SUBSTRING "${build_hash}" 0 12 build_hash)
if(DEFINED ENV{TMPDIR})
  set(temp "$ENV{TMPDIR}")
else()
  set(temp "/tmp")
endif()
# Its name has a blank and letters outside ASCII (and outside any ANSI code
# page of Windows), which every program must take as they are.
set(moved "${temp}/qzlex731 moved wïn データ ${build_hash}")
file(REMOVE_RECURSE "${moved}")
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r\n" "\n" out "${out}")
  if(failed)
    message(FATAL_ERROR "failed (${failed}): ${ARGN}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
function(expect what actual expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${what} printed:\n${actual}\nexpected:\n${expected}")
  endif()
endfunction()

run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
foreach(installed include/qzlex731.h include/qzlex731/hostkit/module_library.h bin/qzcat${EXE_SUFFIX}
                  share/qzlex731/messages.pot)
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
file(RENAME "${prefix}" "${moved}")

# The installed qzcat carries no path of the build or the source tree
# (its debug information aside, which names the sources it was built from).
if(OBJCOPY)
  run("${OBJCOPY}" --strip-debug "${moved}/bin/qzcat${EXE_SUFFIX}" "${WORK}/qzcat-stripped")
  get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
  foreach(tree IN ITEMS "${BUILD_DIR}" "${source_dir}")
    file(STRINGS "${WORK}/qzcat-stripped" found REGEX "${tree}")
    if(found)
      message(FATAL_ERROR "the installed qzcat names ${tree}: ${found}")
    endif()
  endforeach()
endif()

# It finds the moved tree's modules and catalog by itself.
set(qzcat ${RUNNER} "${moved}/bin/qzcat${EXE_SUFFIX}")
set(plain_env "${CMAKE_COMMAND}" -E env --unset=QZLEX_MODULE_DIR --unset=QZLEX_CATALOG_DIR)
# Key 4 of en is its English text, which the installed master gives (a text
# of one argument stays plain): the live text, whatever its wording.
run(${plain_env} ${qzcat} number 4)
set(en_4 "${out}")
run(${plain_env} ${qzcat} en 4)
expect("the installed qzcat" "${out}" "${en_4}")
run(${plain_env} ${qzcat} number 26)
expect("the installed qzcat number" "${out}" "Unable to set isolation level to %@#1*#2s.%n %#3s.\n")
run(${plain_env} ${qzcat} version de)
if(NOT out MATCHES "InternalName +\"qzlex731de\"")
  message(FATAL_ERROR "the installed qzcat version printed:\n${out}")
endif()
# The pseudo editions, from their own folder, like any edition.
string(REPLACE "," ";" pseudo_editions "${PSEUDO_EDITIONS}")
foreach(locale IN LISTS pseudo_editions)
  run(${plain_env} ${qzcat} ${locale} 26)
  if(NOT out MATCHES "^⟦%#3s[^\n]*%@#1\\*#2s[^\n]*⟧\n$")
    message(FATAL_ERROR "the installed qzcat ${locale} 26 printed:\n${out}")
  endif()
  run(${plain_env} ${qzcat} show 26)
  if(NOT out MATCHES "\n${locale}  ⟦")
    message(FATAL_ERROR "the installed qzcat show 26 printed:\n${out}")
  endif()
  run(${plain_env} ${qzcat} version ${locale})
  if(NOT out MATCHES "InternalName +\"qzlex731${locale}\"")
    message(FATAL_ERROR "the installed qzcat version ${locale} printed:\n${out}")
  endif()
endforeach()

# Paths as the platform writes them: on Windows with backslashes and a
# drive, relative or absolute, to a catalog, a module and the module folder.
if(PATH_PREFIX)
  set(sep "\\")
else()
  set(sep "/")
endif()
if(EXE_SUFFIX STREQUAL ".exe")
  set(module_suffix .dll)
else()
  set(module_suffix .so)
endif()
string(REPLACE "/" "${sep}" native_moved "${PATH_PREFIX}${moved}")
get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
file(COPY "${source_dir}/catalog/fr.po" DESTINATION "${moved}/データ")
foreach(po IN ITEMS "${native_moved}${sep}データ${sep}fr.po" "データ${sep}fr.po")
  execute_process(COMMAND ${plain_env} ${qzcat} check "${po}" WORKING_DIRECTORY "${moved}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT "${out}${err}" MATCHES "1 catalog checked, no error")
    message(FATAL_ERROR "the installed qzcat check ${po} ended with ${status}:\n${out}${err}")
  endif()
endforeach()
run(${plain_env} ${qzcat} version "${native_moved}${sep}lib${sep}qzlex731${sep}qzlex731de${module_suffix}")
if(NOT out MATCHES "InternalName +\"qzlex731de\"")
  message(FATAL_ERROR "the installed qzcat version of a native path printed:\n${out}")
endif()
run("${CMAKE_COMMAND}" -E env --unset=QZLEX_CATALOG_DIR "QZLEX_MODULE_DIR=${native_moved}${sep}lib${sep}qzlex731"
    ${qzcat} en 4)
expect("the installed qzcat, QZLEX_MODULE_DIR native" "${out}" "${en_4}")
if(PATH_PREFIX)
  # Extended-length paths (\\?\Z:\..., the form for paths past 260
  # characters) as the folders, a module and a catalog.
  set(long "\\\\?\\${native_moved}")
  run("${CMAKE_COMMAND}" -E env "QZLEX_MODULE_DIR=${long}\\lib\\qzlex731" "QZLEX_CATALOG_DIR=${long}\\share\\qzlex731"
      ${qzcat} en 4)
  expect("the installed qzcat, extended-length folders" "${out}" "${en_4}")
  run(${plain_env} ${qzcat} version "${long}\\lib\\qzlex731\\qzlex731de${module_suffix}")
  if(NOT out MATCHES "InternalName +\"qzlex731de\"")
    message(FATAL_ERROR "the installed qzcat version of an extended-length path printed:\n${out}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "QZLEX_CATALOG_DIR=${long}\\share\\qzlex731"
                          ${qzcat} check "${long}\\データ\\fr.po"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT "${out}${err}" MATCHES "1 catalog checked, no error")
    message(FATAL_ERROR "the installed qzcat check of an extended-length path ended with ${status}:\n${out}${err}")
  endif()
  # A folder named with '/' is shown with one separator, '\\', as every
  # path qzcat.exe names.
  foreach(variable IN ITEMS QZLEX_MODULE_DIR QZLEX_CATALOG_DIR)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env "${variable}=${PATH_PREFIX}${moved}/nowhere" ${qzcat} en 4
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REPLACE "/" "\\" native_nowhere "${PATH_PREFIX}${moved}/nowhere")
    string(FIND "${err}" "/" slash)
    string(FIND "${err}" "${native_nowhere}" named)
    if(NOT status EQUAL 1 OR NOT slash EQUAL -1 OR named EQUAL -1)
      message(FATAL_ERROR "qzcat.exe, ${variable} with '/', ended with ${status}:\n${out}${err}")
    endif()
  endforeach()
endif()

# With the build and source trees hidden (a mount namespace, where the
# system allows one), it works all the same. (No ';' in the script: CMake
# would split the argument there.)
find_program(UNSHARE unshare)
if(UNSHARE AND NOT RUNNER)
  execute_process(COMMAND "${UNSHARE}" -rm true RESULT_VARIABLE no_namespace OUTPUT_QUIET ERROR_QUIET)
  if(NOT no_namespace)
    run(${plain_env} "${UNSHARE}" -rm sh -c
        "q=$1\nshift\nfor d do mount -t tmpfs none \"$d\" || exit 99\ndone\nexec \"$q\" version de"
        sh "${moved}/bin/qzcat" "${BUILD_DIR}" "${source_dir}")
    if(NOT out MATCHES "InternalName +\"qzlex731de\"")
      message(FATAL_ERROR "the installed qzcat, the build tree hidden, printed:\n${out}")
    endif()
  endif()
endif()

# A copy of qzcat outside any installed tree says where it looked; it never
# falls back on the build's modules.
file(MAKE_DIRECTORY "${WORK}/lonely/bin")
file(COPY "${moved}/bin/qzcat${EXE_SUFFIX}" DESTINATION "${WORK}/lonely/bin")
execute_process(COMMAND ${plain_env} ${RUNNER} "${WORK}/lonely/bin/qzcat${EXE_SUFFIX}" en 4
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT err MATCHES "no usable edition table in [^\n]*lonely")
  message(FATAL_ERROR "a lone qzcat ended with ${status}:\n${out}${err}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=QZLEX_MODULE_DIR "QZLEX_CATALOG_DIR=${PATH_PREFIX}${moved}/share/qzlex731"
                        ${RUNNER} "${WORK}/lonely/bin/qzcat${EXE_SUFFIX}" en 4
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT err MATCHES "no module file [^\n]*lonely.lib.qzlex731.qzlex731en")
  message(FATAL_ERROR "a lone qzcat ended with ${status}:\n${out}${err}")
endif()

# The example hosts cross-built for a Windows build, as the README shows and
# with nothing but the kit's own link flags (no -static): the C one with
# pkg-config (its Makefile) and with CMake in a C project, the C++ one with
# CMake. Each must start where no mingw runtime DLL is installed (wine has
# none on its path) and load a module from a folder of letters inside and
# outside the ANSI code page, named natively and extended-length.
if(EXAMPLE_CC)
  set(zoe "${moved}/users/Zoë/Bücher/データ")
  file(COPY "${moved}/lib/qzlex731/" DESTINATION "${zoe}")
  string(REPLACE "/" "\\" native_zoe "${PATH_PREFIX}${zoe}")
  file(COPY "${moved}/share/doc/qzlex731/examples/c" DESTINATION "${WORK}/cross-example")
  find_program(MAKE NAMES make gmake REQUIRED)
  run("${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${moved}/lib/pkgconfig" "PKG_CONFIG_LIBDIR=${moved}/lib/pkgconfig"
      "${MAKE}" -C "${WORK}/cross-example/c" "CC=${EXAMPLE_CC}" "LDFLAGS=${EXAMPLE_LDFLAGS}")
  set(hosts "${WORK}/cross-example/c/example${EXE_SUFFIX}")
  if(EXAMPLE_C_COMPILER AND EXAMPLE_CXX_COMPILER)
    foreach(language IN ITEMS c cpp)
      run("${CMAKE_COMMAND}" -S "${moved}/share/doc/qzlex731/examples/${language}" -B "${WORK}/cross-cmake-${language}"
          -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${moved}" -DCMAKE_SYSTEM_NAME=Windows
          "-DCMAKE_C_COMPILER=${EXAMPLE_C_COMPILER}" "-DCMAKE_CXX_COMPILER=${EXAMPLE_CXX_COMPILER}")
      run("${CMAKE_COMMAND}" --build "${WORK}/cross-cmake-${language}")
      list(APPEND hosts "${WORK}/cross-cmake-${language}/example${EXE_SUFFIX}")
    endforeach()
  endif()
  foreach(host IN LISTS hosts)
    if(EXAMPLE_OBJDUMP)
      # Only Windows' own DLLs: a mingw one would stop it on a clean Windows.
      run("${EXAMPLE_OBJDUMP}" -p "${host}")
      string(REGEX MATCHALL "DLL Name: [^\r\n]*" imports "${out}")
      foreach(import IN LISTS imports)
        if(NOT import MATCHES "^DLL Name: (KERNEL32|msvcrt|SHELL32|ADVAPI32|USER32|api-ms-win-[a-z0-9-]+)\\.dll$")
          message(FATAL_ERROR "${host} needs a DLL that Windows does not have: ${import}")
        endif()
      endforeach()
    endif()
    foreach(folder IN ITEMS "${native_zoe}" "\\\\?\\${native_zoe}")
      run(${RUNNER} "${host}" de 1 "${folder}" t x c)
      expect("${host} de 1 ${folder}" "${out}" "t table does not exist: x.c\n")
    endforeach()
    execute_process(COMMAND ${RUNNER} "${host}" xx 1 "${native_zoe}"
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 1 OR NOT err MATCHES "example: file: cannot open [^\n]*Zoë.Bücher.データ.qzlex731xx${module_suffix}")
      message(FATAL_ERROR "${host} on a missing module ended with ${status}:\n${out}${err}")
    endif()
  endforeach()
endif()

if(CONSUMER)
  run("${CMAKE_COMMAND}" -S "${CONSUMER}" -B "${WORK}/consumer" -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${moved}")
  run("${CMAKE_COMMAND}" --build "${WORK}/consumer")
  run("${WORK}/consumer/print_text" de 1)
  expect("the consumer" "${out}" "%#1s table does not exist: %#2,31b.%#3,.31s\n")
  run("${WORK}/consumer/print_text_hostkit" de 1)
  expect("the hostkit consumer" "${out}" "%#1s table does not exist: %#2,31b.%#3,.31s\n")
  execute_process(COMMAND "${WORK}/consumer/print_text_hostkit" xx 1 RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 1 OR NOT err MATCHES "file: cannot open .*/qzlex731xx.so: No such file or directory")
    message(FATAL_ERROR "the hostkit consumer on a missing module ended with ${status}: ${err}")
  endif()

  # The installed example hosts, built as their comments say: the C one
  # with pkg-config alone (its Makefile) and with CMake in a project of C
  # alone, the C++ one with find_package. Each is told the module folder.
  set(examples "${moved}/share/doc/qzlex731/examples")
  set(module_dir "${moved}/lib/qzlex731")
  file(COPY "${examples}/c" DESTINATION "${WORK}/example")
  find_program(MAKE NAMES make gmake REQUIRED)
  run("${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${moved}/lib/pkgconfig" "${MAKE}" -C "${WORK}/example/c")
  foreach(language IN ITEMS c cpp)
    run("${CMAKE_COMMAND}" -S "${examples}/${language}" -B "${WORK}/example/cmake-${language}" -G "${GENERATOR}"
        "-DCMAKE_PREFIX_PATH=${moved}")
    run("${CMAKE_COMMAND}" --build "${WORK}/example/cmake-${language}")
  endforeach()
  string(ASCII 27 esc)
  string(ASCII 7 bel)
  # Each example fills keys in through the kit as qzcat render does: numbered
  # forms, a star form, reports of many lines, class prefixes, break marks,
  # a key without arguments; and the pseudo editions, from their own folder,
  # whose arguments stand in another order than the English.
  set(renderings "1 t x c" "3 DSN=x" "24 T reason" "26 RR 2 timeout" "85" "111 f d l 1 2 3 4 5"
    "124 EXC 9" "145 pipe 32" "167 r 12" "146")
  foreach(example IN ITEMS c/example cmake-c/example cmake-cpp/example)
    run("${WORK}/example/${example}" de 1 "${module_dir}" t x c)
    expect("the example ${example}" "${out}" "t table does not exist: x.c\n")
    string(REPLACE "," ";" pseudo_editions "${PSEUDO_EDITIONS}")
    foreach(locale IN ITEMS ja ko ${pseudo_editions})
      foreach(rendering IN LISTS renderings)
        separate_arguments(key_and_arguments UNIX_COMMAND "${rendering}")
        run(${plain_env} ${qzcat} render ${locale} ${key_and_arguments})
        set(expected "${out}")
        set(folder "${module_dir}")
        list(FIND pseudo_editions "${locale}" pseudo_index)
        if(NOT pseudo_index EQUAL -1)
          set(folder "${moved}/lib/qzlex731-pseudo")
        endif()
        list(INSERT key_and_arguments 1 "${folder}")
        run("${WORK}/example/${example}" ${locale} ${key_and_arguments})
        expect("the example ${example}, ${locale} ${rendering}" "${out}" "${expected}")
      endforeach()
    endforeach()
    foreach(failure IN ITEMS "xx 1 @DIR@|1|example: file: cannot open [^\n]*/qzlex731xx.so"
                             "de 1 @DIR@ a b|2|example: key 1 takes 3 arguments, 2 given"
                             "de 168 @DIR@|1|example: no text for key 168 .status 0x803FC0DD."
                             "de x @DIR@|2|the KEY must be a decimal number" "de 1|2|usage: example LOCALE KEY MODULE_DIR")
      string(REPLACE "|" ";" failure "${failure}")
      list(GET failure 0 arguments)
      list(GET failure 1 expected_status)
      list(GET failure 2 expected_error)
      separate_arguments(arguments UNIX_COMMAND "${arguments}")
      list(TRANSFORM arguments REPLACE "@DIR@" "${module_dir}")
      execute_process(COMMAND "${WORK}/example/${example}" ${arguments}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
      if(NOT status EQUAL expected_status OR NOT err MATCHES "${expected_error}" OR NOT out STREQUAL "")
        message(FATAL_ERROR "the example ${example} ${arguments} ended with ${status}:\n${out}${err}")
      endif()
    endforeach()
    # A hostile locale (a title change, a screen clear) reaches the
    # terminal escaped.
    execute_process(COMMAND "${WORK}/example/${example}" "${esc}]0;owned${bel}${esc}[2J" 1 "${module_dir}"
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 1 OR NOT err MATCHES "qzlex731\\\\x1B\\]0;owned\\\\x07\\\\x1B\\[2J\\.so"
       OR err MATCHES "[${esc}${bel}]")
      message(FATAL_ERROR "the example ${example} with a hostile locale ended with ${status}:\n${out}${err}")
    endif()
  endforeach()
endif()
file(REMOVE_RECURSE "${WORK}")
file(REMOVE_RECURSE "${moved}")
