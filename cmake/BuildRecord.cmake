# The identification a build stamps into every module: the settings, which
# qzlex_build_identification() declares, derives and checks at configure
# time (so that a bad value stops the build before anything is made), and
# qzlex_add_build_record(), which makes the build record once per build.
# This file defines functions only; the project calls them.
#
# The build time is the clock's, or SOURCE_DATE_EPOCH's when that is set in
# the environment of the build: two builds of one source with the same
# SOURCE_DATE_EPOCH and TZ then make byte-identical modules.
#
# Every setting is readable by anyone who loads a module or reads its file:
# none of them may ever hold a secret.

# qzlex_build_identification(): declares the settings, derives those that
# follow the version, stops configure on any that does not fit, and writes
# them for qzresgen. Sets QZLEX_BUILD_RECORD_DIR, QZLEX_BUILD_SETTINGS_FILE
# and QZLEX_BUILD_TIME_FILE in the caller's scope.
function(qzlex_build_identification)
  _qzlex_version_numbers()
  _qzlex_declare_settings()
  _qzlex_check_settings()
  set(dir "${CMAKE_BINARY_DIR}/build_record")
  _qzlex_write_settings("${dir}/settings.txt")
  set(QZLEX_BUILD_RECORD_DIR "${dir}" PARENT_SCOPE)
  set(QZLEX_BUILD_SETTINGS_FILE "${dir}/settings.txt" PARENT_SCOPE)
  set(QZLEX_BUILD_TIME_FILE "${dir}/build_time.txt" PARENT_SCOPE)
endfunction()

# The release is numbered in one place, project(VERSION), major.minor.patch
# with an optional fourth number. The release identifier, the token that
# names the version, and the resource's release and sub-release numbers are
# derived from it on every configure, the identifier's date from the build
# date (SOURCE_DATE_EPOCH when set, in UTC). They are never cached, so a
# version bump reaches them without touching the cache; a QZLEX_* setting
# given explicitly replaces the derived value.
#   1.2.3 (and .4)  ->  release id 1.02.03M4P<MMDDYYYY>, token "... v1.02.03",
#                       release number 1002 (major * 1000 + minor),
#                       sub-release 4 (patch + 1: the first release of 1.2 is sub-release 1)
# Sets _qzlex_dotted, _qzlex_tweak, _qzlex_release_date and the derived
# release and sub-release numbers in the caller's scope.
function(_qzlex_version_numbers)
  set(_qzlex_version "${PROJECT_VERSION}")
  if(NOT _qzlex_version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)(\\.([0-9]+))?$")
    message(FATAL_ERROR "project(VERSION) is '${_qzlex_version}': the build identification "
      "needs major.minor.patch[.tweak]")
  endif()
  set(_qzlex_major "${CMAKE_MATCH_1}")
  set(_qzlex_minor "${CMAKE_MATCH_2}")
  set(_qzlex_patch "${CMAKE_MATCH_3}")
  set(_qzlex_tweak "${CMAKE_MATCH_5}")
  if(_qzlex_tweak STREQUAL "")
    set(_qzlex_tweak 0)
  endif()
  if(_qzlex_major GREATER 9 OR _qzlex_minor GREATER 99 OR _qzlex_patch GREATER 98
     OR _qzlex_tweak GREATER 9 OR _qzlex_major EQUAL 0)
    message(FATAL_ERROR "project(VERSION) is '${_qzlex_version}': the release identifier holds a "
      "major of 1 to 9, a minor of 0 to 99, a patch of 0 to 98 and a tweak of 0 to 9")
  endif()
  string(TIMESTAMP _qzlex_release_date "%m%d%Y" UTC)
  set(_qzlex_minor2 "0${_qzlex_minor}")
  string(REGEX MATCH "..$" _qzlex_minor2 "${_qzlex_minor2}")
  set(_qzlex_patch2 "0${_qzlex_patch}")
  string(REGEX MATCH "..$" _qzlex_patch2 "${_qzlex_patch2}")
  set(_qzlex_dotted "${_qzlex_major}.${_qzlex_minor2}.${_qzlex_patch2}")
  math(EXPR _qzlex_derived_release_number "${_qzlex_major} * 1000 + ${_qzlex_minor}")
  math(EXPR _qzlex_derived_sub_release "${_qzlex_patch} + 1")
  foreach(name IN ITEMS _qzlex_dotted _qzlex_tweak _qzlex_release_date
                        _qzlex_derived_release_number _qzlex_derived_sub_release)
    set(${name} "${${name}}" PARENT_SCOPE)
  endforeach()
endfunction()

# _qzlex_derived(<variable> <derived value> <doc> <old default>): an empty cache entry
# that the user may fill; while it is empty, the variable holds the value
# derived from the version (a normal variable, so never stale).
function(_qzlex_derived variable value doc old_default)
  # Trees configured before these values were derived cached the built-in
  # value of that time; it was never the user's choice, so it goes.
  get_property(help CACHE ${variable} PROPERTY HELPSTRING)
  if(DEFINED CACHE{${variable}} AND "$CACHE{${variable}}" STREQUAL "${old_default}"
     AND help STREQUAL doc)
    unset(${variable} CACHE)
  endif()
  set(${variable} "" CACHE STRING "${doc} (empty: derived from project(VERSION))")
  if("$CACHE{${variable}}" STREQUAL "")
    set(${variable} "${value}" PARENT_SCOPE)
  endif()
endfunction()

# The settings, with their defaults; each one a -D may replace. Sets every
# QZLEX_* setting as a variable in the caller's scope.
function(_qzlex_declare_settings)
  _qzlex_derived(QZLEX_RELEASE_ID "${_qzlex_dotted}M${_qzlex_tweak}P${_qzlex_release_date}"
    "Release identifier: D.DD.DDMDP and an eight-digit date ending in the year (public)"
    "1.00.00M0P12182026")
  set(QZLEX_SOURCE_BRANCH "cat/qzlex-main:rel/qzlex731-01" CACHE STRING
    "Source branch: area/branch:area/branch, areas of three lowercase letters (public)")
  set(QZLEX_LABEL_1 "catalog" CACHE STRING "First build label: a lowercase word (public)")
  set(QZLEX_TOKEN_1 "QZ731CAT" CACHE STRING "Build token: 8 of A-Z a-z 0-9 (public, never a secret)")
  set(QZLEX_LABEL_2 "local" CACHE STRING "Second build label: a lowercase word (public)")
  set(QZLEX_TOKEN_2 "qzlex731/catalog-mod" CACHE STRING
    "Build token: 20 of A-Z a-z 0-9 - / (public, never a secret)")
  _qzlex_derived(QZLEX_TOKEN_3 "qzlex731 message catalogs v${_qzlex_dotted}"
    "Build token: 34 of A-Z a-z 0-9 . and blank (public, never a secret)"
    "qzlex731 message catalogs v1.00.00")
  if(WIN32)
    set(_qzlex_platform "winx6")
    set(_qzlex_platform_name "Windows x64")
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(_qzlex_platform "lina6")
    set(_qzlex_platform_name "Linux arm64")
  else()
    set(_qzlex_platform "linx6")
    set(_qzlex_platform_name "Linux x64")
  endif()
  set(QZLEX_PLATFORM_CODE "${_qzlex_platform}" CACHE STRING
    "Platform code: 5 lowercase letters and digits, exactly one digit (public)")
  _qzlex_derived(QZLEX_RELEASE_NUMBER "${_qzlex_derived_release_number}"
    "Release number, four digits: the file version's first number" 1000)
  _qzlex_derived(QZLEX_SUB_RELEASE_NUMBER "${_qzlex_derived_sub_release}"
    "Sub-release number, 0 to 99: the file version's second number" 1)
  set(QZLEX_COMPANY_NAME "The qzlex731 project" CACHE STRING "Maker's company name in the version resource")
  set(QZLEX_PRODUCT_NAME "qzlex731 message catalogs (${_qzlex_platform_name})" CACHE STRING
    "Maker's product name and platform in the version resource, up to 39 characters")
  set(QZLEX_LEGAL_NOTICE "Copyright (C) 2026 the qzlex731 project" CACHE STRING
    "Maker's legal notice in the version resource, up to 44 characters")
  foreach(name IN ITEMS QZLEX_RELEASE_ID QZLEX_SOURCE_BRANCH QZLEX_LABEL_1 QZLEX_TOKEN_1
                        QZLEX_LABEL_2 QZLEX_TOKEN_2 QZLEX_TOKEN_3 QZLEX_PLATFORM_CODE
                        QZLEX_RELEASE_NUMBER QZLEX_SUB_RELEASE_NUMBER QZLEX_COMPANY_NAME
                        QZLEX_PRODUCT_NAME QZLEX_LEGAL_NOTICE)
    set(${name} "${${name}}" PARENT_SCOPE)
  endforeach()
endfunction()

# _qzlex_check(<variable> <regex> <what it must be> [LENGTH <n>] [MAX <n>])
# Records a message naming the setting when its value does not fit. Values
# are checked, never shortened.
function(_qzlex_check variable regex shape)
  cmake_parse_arguments(PARSE_ARGV 3 ARG "" "LENGTH;MAX" "")
  set(value "${${variable}}")
  string(LENGTH "${value}" length)
  set(fits TRUE)
  if(NOT value MATCHES "${regex}")
    set(fits FALSE)
  elseif(DEFINED ARG_LENGTH AND NOT length EQUAL ARG_LENGTH)
    set(fits FALSE)
  elseif(DEFINED ARG_MAX AND length GREATER ARG_MAX)
    set(fits FALSE)
  endif()
  if(NOT fits)
    set(_qzlex_setting_errors "${_qzlex_setting_errors}\n  ${variable} = '${value}' (${length} characters): must be ${shape}" PARENT_SCOPE)
  endif()
endfunction()

# The release identifier ends in a date: month and day (either order), then
# the year. It must be a day of the calendar: no 02/30, no 04/31, no 02/29
# of a common year, no year 0000.
function(_qzlex_is_date month day year result)
  set(${result} FALSE PARENT_SCOPE)
  if(month LESS 1 OR month GREATER 12 OR day LESS 1 OR year LESS 1)
    return()
  endif()
  set(days 31)
  if(month EQUAL 4 OR month EQUAL 6 OR month EQUAL 9 OR month EQUAL 11)
    set(days 30)
  elseif(month EQUAL 2)
    math(EXPR by4 "${year} % 4")
    math(EXPR by100 "${year} % 100")
    math(EXPR by400 "${year} % 400")
    if(by400 EQUAL 0 OR (by4 EQUAL 0 AND NOT by100 EQUAL 0))
      set(days 29)
    else()
      set(days 28)
    endif()
  endif()
  if(NOT day GREATER days)
    set(${result} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Every setting that does not fit, named in one message that stops configure.
function(_qzlex_check_settings)
  set(_qzlex_setting_errors "")
  _qzlex_check(QZLEX_RELEASE_ID "^[0-9]\\.[0-9][0-9]\\.[0-9][0-9]M[0-9]P[0-9]+$"
    "a digit, '.', two digits, '.', two digits, 'M', a digit, 'P' and an eight-digit date (18 characters)"
    LENGTH 18)
  _qzlex_check(QZLEX_SOURCE_BRANCH "^[a-z][a-z][a-z]/[a-z0-9-]+:[a-z][a-z][a-z]/[a-z0-9-]+$"
    "two area/branch pairs joined by ':', each area three lowercase letters, each branch of a-z 0-9 -")
  _qzlex_check(QZLEX_LABEL_1 "^[a-z]+$" "a word of lowercase letters")
  _qzlex_check(QZLEX_LABEL_2 "^[a-z]+$" "a word of lowercase letters")
  _qzlex_check(QZLEX_TOKEN_1 "^[A-Za-z0-9]+$" "8 characters from A-Z a-z 0-9" LENGTH 8)
  _qzlex_check(QZLEX_TOKEN_2 "^[-A-Za-z0-9/]+$" "20 characters from A-Z a-z 0-9 - /" LENGTH 20)
  _qzlex_check(QZLEX_TOKEN_3 "^[A-Za-z0-9. ]+$" "34 characters from A-Z a-z 0-9, '.' and blank" LENGTH 34)
  _qzlex_check(QZLEX_PLATFORM_CODE "^[a-z]*[0-9][a-z]*$"
    "5 characters: lowercase letters and exactly one digit" LENGTH 5)
  _qzlex_check(QZLEX_RELEASE_NUMBER "^[1-9][0-9][0-9][0-9]$" "a four-digit number, 1000 to 9999")
  _qzlex_check(QZLEX_SUB_RELEASE_NUMBER "^[0-9][0-9]?$" "a number from 0 to 99 (it is written with two digits)")
  # The resource's strings are UTF-16 code units of ASCII text.
  # The whole block must fit the 16-bit length of its root node.
  _qzlex_check(QZLEX_COMPANY_NAME "^[ -~]+$" "printable ASCII, 1 to 30000 characters" MAX 30000)
  _qzlex_check(QZLEX_PRODUCT_NAME "^[ -~]+$" "printable ASCII, 1 to 39 characters (a 40-unit slot)" MAX 39)
  _qzlex_check(QZLEX_LEGAL_NOTICE "^[ -~]+$" "printable ASCII, 1 to 44 characters (a 45-unit slot)" MAX 44)
  if(QZLEX_RELEASE_ID MATCHES "P([0-9][0-9])([0-9][0-9])([0-9][0-9][0-9][0-9])$")
    set(_qzlex_date_parts "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" "${CMAKE_MATCH_3}")
    # Leading zeros would make math() read octal; strip them first.
    foreach(_part IN ITEMS 1 2 3)
      math(EXPR _index "${_part} - 1")
      list(GET _qzlex_date_parts ${_index} _digits)
      string(REGEX REPLACE "^0+([0-9])" "\\1" _qzlex_date_${_part} "${_digits}")
    endforeach()
    _qzlex_is_date(${_qzlex_date_1} ${_qzlex_date_2} ${_qzlex_date_3} _month_first)
    _qzlex_is_date(${_qzlex_date_2} ${_qzlex_date_1} ${_qzlex_date_3} _day_first)
    if(NOT _month_first AND NOT _day_first)
      string(APPEND _qzlex_setting_errors
        "\n  QZLEX_RELEASE_ID = '${QZLEX_RELEASE_ID}': its last eight digits are not a date of the calendar (MMDDYYYY or DDMMYYYY)")
    endif()
  endif()
  if(_qzlex_setting_errors)
    message(FATAL_ERROR "Build identification settings that do not fit:${_qzlex_setting_errors}\n"
      "Nothing is ever shortened to fit; set the values with -D<setting>=<value>.")
  endif()
endfunction()

# Written only when a value changed, so a re-configure alone stamps nothing.
function(_qzlex_write_settings file)
  math(EXPR _qzlex_sub_release "${QZLEX_SUB_RELEASE_NUMBER}")
  set(_qzlex_settings "# The build identification settings, written by CMake for qzresgen.\n")
  foreach(pair
      "release_id=${QZLEX_RELEASE_ID}" "source_branch=${QZLEX_SOURCE_BRANCH}"
      "label_1=${QZLEX_LABEL_1}" "token_1=${QZLEX_TOKEN_1}" "label_2=${QZLEX_LABEL_2}"
      "token_2=${QZLEX_TOKEN_2}" "token_3=${QZLEX_TOKEN_3}" "platform_code=${QZLEX_PLATFORM_CODE}"
      "release_number=${QZLEX_RELEASE_NUMBER}" "sub_release_number=${_qzlex_sub_release}"
      "company_name=${QZLEX_COMPANY_NAME}" "product_name=${QZLEX_PRODUCT_NAME}"
      "legal_notice=${QZLEX_LEGAL_NOTICE}")
    string(APPEND _qzlex_settings "${pair}\n")
  endforeach()
  file(WRITE "${file}.new" "${_qzlex_settings}")
  file(COPY_FILE "${file}.new" "${file}"
    ONLY_IF_DIFFERENT)
  file(REMOVE "${file}.new")
endfunction()

# qzlex_add_build_record(): the record of this build, stamped on every build
# (the clock, or SOURCE_DATE_EPOCH) before any edition's resource, and the
# object library qzlex_build_record (the record and qzvercn1) that every
# edition links unchanged.
function(qzlex_add_build_record)
  set(source "${QZLEX_BUILD_RECORD_DIR}/version_record.cpp")
  add_custom_target(qzlex_build_record_stamp
    COMMAND qzresgen record --settings "${QZLEX_BUILD_SETTINGS_FILE}"
            --source "${source}" --time "${QZLEX_BUILD_TIME_FILE}"
    BYPRODUCTS "${source}" "${QZLEX_BUILD_TIME_FILE}"
    DEPENDS qzresgen "${QZLEX_BUILD_SETTINGS_FILE}"
    COMMENT "Stamping the build record"
    VERBATIM)
  add_library(qzlex_build_record OBJECT "${source}" "${QZLEX_RUNTIME_DIR}/qzvercn1.cpp")
  add_dependencies(qzlex_build_record qzlex_build_record_stamp)
  qzlex_module_code(qzlex_build_record)
endfunction()
