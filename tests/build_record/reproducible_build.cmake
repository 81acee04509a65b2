# Builds the modules twice from the same source, in two fresh build trees,
# with the same SOURCE_DATE_EPOCH and time zone, and requires the module
# files to be byte for byte the same.
#   cmake -DSOURCE=... -DWORK=... -DGENERATOR=... -DCXX=... -DCC=... -DBUILD_TYPE=...
#         -DMODULES=a,b -P reproducible_build.cmake
string(REPLACE "," ";" MODULES "${MODULES}")
set(epoch 1700000000)
foreach(tree a b)
  set(dir "${WORK}/${tree}")
  file(REMOVE_RECURSE "${dir}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=${epoch} TZ=EST5EDT,M3.2.0,M11.1.0
            "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${dir}" -G "${GENERATOR}"
            "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_C_COMPILER=${CC}"
            "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}" -DBUILD_TESTING=OFF
    OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "configuring ${dir} failed")
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=${epoch} TZ=EST5EDT,M3.2.0,M11.1.0
            "${CMAKE_COMMAND}" --build "${dir}" --target ${MODULES}
    OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "building ${dir} failed")
  endif()
  file(READ "${dir}/build_record/build_time.txt" stamped)
  string(STRIP "${stamped}" stamped)
  if(NOT stamped STREQUAL epoch)
    message(FATAL_ERROR "${dir} was stamped ${stamped}, not SOURCE_DATE_EPOCH ${epoch}")
  endif()
endforeach()

set(differ "")
foreach(module IN LISTS MODULES)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
    "${WORK}/a/modules/${module}.so" "${WORK}/b/modules/${module}.so" RESULT_VARIABLE changed)
  if(changed)
    list(APPEND differ ${module})
  endif()
endforeach()
if(differ)
  message(FATAL_ERROR "not byte-identical in the two builds: ${differ}")
endif()
list(LENGTH MODULES count)
message(STATUS "${count} modules byte-identical in two builds")
file(REMOVE_RECURSE "${WORK}")
