# Installs the build into a scratch prefix, moves the installed tree
# elsewhere, builds the consumer project against the moved tree with
# find_package, and runs it and the installed qzcat there: nothing may
# depend on the build tree or on where the tree was first installed.
#   cmake -DBUILD_DIR=... -DWORK=... [-DCONSUMER=... -DGENERATOR=...] [-DPATH_PREFIX=Z:]
#         [-DOBJCOPY=...] [-DEXE_SUFFIX=.exe "-DRUNNER=wine;..."] [-DEXAMPLE_CC=... -DEXAMPLE_LDFLAGS=...]
#         -P install_and_consume.cmake
# RUNNER starts a program of the build (wine for a Windows build); without
# CONSUMER only the installed qzcat is tried, and the C example host only
# when EXAMPLE_CC (the build's C compiler) is given. PATH_PREFIX turns a path of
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
run(${plain_env} ${qzcat} en 4)
expect("the installed qzcat" "${out}" "CLI disconnect failed: %s\n")
run(${plain_env} ${qzcat} number 26)
expect("the installed qzcat number" "${out}" "Unable to set isolation level to %@#1*#2s.%n %#3s.\n")
run(${plain_env} ${qzcat} version de)
if(NOT out MATCHES "InternalName +\"qzlex731de\"")
  message(FATAL_ERROR "the installed qzcat version printed:\n${out}")
endif()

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
expect("the installed qzcat, QZLEX_MODULE_DIR native" "${out}" "CLI disconnect failed: %s\n")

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

# The C example host cross-built with pkg-config for a Windows build: the
# kit loads a module from the folder named outside ASCII.
if(EXAMPLE_CC)
  file(COPY "${moved}/share/doc/qzlex731/examples/c" DESTINATION "${WORK}/cross-example")
  find_program(MAKE NAMES make gmake REQUIRED)
  run("${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${moved}/lib/pkgconfig" "PKG_CONFIG_LIBDIR=${moved}/lib/pkgconfig"
      "${MAKE}" -C "${WORK}/cross-example/c" "CC=${EXAMPLE_CC}" "LDFLAGS=${EXAMPLE_LDFLAGS}")
  run(${RUNNER} "${WORK}/cross-example/c/example${EXE_SUFFIX}" de 1 t x c)
  expect("the cross-built C example" "${out}" "t table does not exist: x.c\n")
  execute_process(COMMAND ${RUNNER} "${WORK}/cross-example/c/example${EXE_SUFFIX}" xx 1
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 1 OR NOT err MATCHES "example: file: cannot open [^\n]*wïn データ[^\n]*qzlex731xx${module_suffix}")
    message(FATAL_ERROR "the cross-built C example on a missing module ended with ${status}:\n${out}${err}")
  endif()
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
  # with pkg-config alone (its Makefile), the C++ one with find_package.
  set(examples "${moved}/share/doc/qzlex731/examples")
  file(COPY "${examples}/c" DESTINATION "${WORK}/example")
  find_program(MAKE NAMES make gmake REQUIRED)
  run("${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${moved}/lib/pkgconfig" "${MAKE}" -C "${WORK}/example/c")
  run("${CMAKE_COMMAND}" -S "${examples}/cpp" -B "${WORK}/example/cpp" -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${moved}")
  run("${CMAKE_COMMAND}" --build "${WORK}/example/cpp")
  # Each example fills keys in through the kit as qzcat render does: numbered
  # forms, a star form, reports of many lines, class prefixes, break marks,
  # a key without arguments. (The pseudo edition joins ja and ko here once
  # it is installed with the development files.)
  set(renderings "1 t x c" "3 DSN=x" "24 T reason" "26 RR 2 timeout" "85" "111 f d l 1 2 3 4 5"
    "124 EXC 9" "145 pipe 32" "167 r 12" "146")
  foreach(example IN ITEMS c/example cpp/example)
    run("${WORK}/example/${example}" de 1 t x c)
    expect("the example ${example}" "${out}" "t table does not exist: x.c\n")
    foreach(locale IN ITEMS ja ko)
      foreach(rendering IN LISTS renderings)
        separate_arguments(key_and_arguments UNIX_COMMAND "${rendering}")
        run(${plain_env} ${qzcat} render ${locale} ${key_and_arguments})
        set(expected "${out}")
        run("${WORK}/example/${example}" ${locale} ${key_and_arguments})
        expect("the example ${example}, ${locale} ${rendering}" "${out}" "${expected}")
      endforeach()
    endforeach()
    foreach(failure IN ITEMS "xx 1|1|example: file: cannot open [^\n]*/qzlex731xx.so"
                             "de 1 a b|2|example: key 1 takes 3 arguments, 2 given"
                             "de 168|1|example: no text for key 168 .status 0x803FC0DD."
                             "de x|2|the KEY must be a decimal number" "de|2|usage: example LOCALE KEY")
      string(REPLACE "|" ";" failure "${failure}")
      list(GET failure 0 arguments)
      list(GET failure 1 expected_status)
      list(GET failure 2 expected_error)
      separate_arguments(arguments UNIX_COMMAND "${arguments}")
      execute_process(COMMAND "${WORK}/example/${example}" ${arguments}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
      if(NOT status EQUAL expected_status OR NOT err MATCHES "${expected_error}" OR NOT out STREQUAL "")
        message(FATAL_ERROR "the example ${example} ${arguments} ended with ${status}:\n${out}${err}")
      endif()
    endforeach()
  endforeach()
endif()
file(REMOVE_RECURSE "${WORK}")
file(REMOVE_RECURSE "${moved}")
