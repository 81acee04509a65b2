# The settings derived from project(VERSION): configures the settings probe
# in one tree with one version, bumps the version in the same tree, then
# overrides one value and clears the override again. Each step must show
# the values of the version it was configured with; nothing may be stale.
#   cmake -DPROBE=... -DSOURCE=... -DWORK=... -P derived_settings.cmake
file(REMOVE_RECURSE "${WORK}")
# 2023-11-14 22:13:20 UTC, already the 15th in Tokyo: the date is UTC's.
set(ENV{SOURCE_DATE_EPOCH} 1700000000)
set(ENV{TZ} Asia/Tokyo)

function(configure expect_failure)
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${PROBE}" -B "${WORK}" "-DQZLEX_SOURCE_DIR=${SOURCE}" ${ARGN}
    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect_failure AND NOT failed)
    message(FATAL_ERROR "configure accepted ${ARGN}:\n${out}")
  elseif(NOT expect_failure AND failed)
    message(FATAL_ERROR "configure failed with ${ARGN}:\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(expect step)
  file(READ "${WORK}/build_record/settings.txt" settings)
  foreach(line IN LISTS ARGN)
    string(FIND "${settings}" "\n${line}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${step}: no line '${line}' in\n${settings}")
    endif()
  endforeach()
endfunction()

configure(FALSE -DQZLEX_PROBE_VERSION=2.13.4)
expect("2.13.4" "release_id=2.13.04M0P11142023" "token_3=qzlex731 message catalogs v2.13.04"
  "release_number=2013" "sub_release_number=5")

configure(FALSE -DQZLEX_PROBE_VERSION=2.14.0.3)
expect("bumped to 2.14.0.3" "release_id=2.14.00M3P11142023"
  "token_3=qzlex731 message catalogs v2.14.00" "release_number=2014" "sub_release_number=1")

configure(FALSE -DQZLEX_PROBE_VERSION=2.14.0 -DQZLEX_RELEASE_NUMBER=1234
  "-DQZLEX_RELEASE_ID=3.00.01M0P01022030")
expect("explicit values" "release_id=3.00.01M0P01022030" "release_number=1234" "sub_release_number=1")

configure(FALSE -DQZLEX_PROBE_VERSION=2.14.0 -DQZLEX_RELEASE_NUMBER= -DQZLEX_RELEASE_ID=)
expect("overrides cleared" "release_id=2.14.00M0P11142023" "release_number=2014")

# Versions the identifier cannot hold are refused, never wrapped.
foreach(version IN ITEMS 10.0.0 1.100.0 1.0.99 0.9.0)
  configure(TRUE -DQZLEX_PROBE_VERSION=${version})
  if(NOT out MATCHES "project\\(VERSION\\) is '${version}'")
    message(FATAL_ERROR "version ${version} refused without naming it:\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "the derived settings follow the version")
