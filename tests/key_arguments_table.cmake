# qzcc arguments: the table made from the master holds the arguments each
# key takes, counted as the notation counts them; a second run leaves the
# file untouched; a master it cannot read fails and writes nothing; a
# folder is never replaced; "-" prints the table.
#   cmake -DQZCC=... -DMASTER=... -DWORK=... -P key_arguments_table.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(table "${WORK}/key-arguments.md")
execute_process(COMMAND "${QZCC}" arguments --master "${MASTER}" --output "${table}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "qzcc arguments failed")
endif()
file(READ "${table}" text)
# A star form counts two; %n, class prefixes and the bare %1 count none.
foreach(row
    "| 1 | 3 | 1 `%s`, 2 `%31b`, 3 `%.31s` | `%#1s` `%#2,31b` `%#3,.31s` |  |"
    "| 26 | 3 | 1+2 `%@*s`, 3 `%s` | `%@#1*#2s` `%#3s` | `%n` |"
    "| 25 | 2 | 1+2 `%@*s` | plain form | `%n` |"
    "| 124 | 2 | 1+2 `%*s` | plain form | `%3z` |"
    "| 86 | 1 | 1 `%s` | plain form | `%1` |"
    "| 99 | 0 |  |  | `%1z` |"
    "| 167 | 2 | 1 `%s`, 2 `%@ll` | `%#1s` `%#2,@ll` | `%n` ×2 |")
  string(FIND "${text}" "\n${row}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no row '${row}' in\n${text}")
  endif()
endforeach()
if(NOT text MATCHES "no directive at all, and so take no argument \\(71\\): 2, 10, 15,")
  message(FATAL_ERROR "the keys without a directive are not listed:\n${text}")
endif()

file(TIMESTAMP "${table}" before "%s")
file(TOUCH_NOCREATE "${table}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1.1)
file(TIMESTAMP "${table}" touched "%s")
execute_process(COMMAND "${QZCC}" arguments --master "${MASTER}" --output "${table}" RESULT_VARIABLE failed)
file(TIMESTAMP "${table}" after "%s")
if(failed OR NOT after STREQUAL touched)
  message(FATAL_ERROR "a second run with the same master rewrote the table")
endif()

file(WRITE "${WORK}/empty.pot" "")
foreach(bad IN ITEMS "${WORK}/missing.pot" "${WORK}/empty.pot" "${WORK}")
  execute_process(COMMAND "${QZCC}" arguments --master "${bad}" --output "${WORK}/bad.md"
    RESULT_VARIABLE failed ERROR_VARIABLE err)
  if(NOT failed OR EXISTS "${WORK}/bad.md" OR NOT err MATCHES "error")
    message(FATAL_ERROR "master ${bad}: status '${failed}', said '${err}'")
  endif()
endforeach()
# What is not a regular file is never replaced by the table.
execute_process(COMMAND "${QZCC}" arguments --master "${MASTER}" --output "${WORK}"
  RESULT_VARIABLE failed ERROR_VARIABLE err)
if(NOT failed OR NOT IS_DIRECTORY "${WORK}" OR NOT err MATCHES "is a directory")
  message(FATAL_ERROR "output to a folder: status '${failed}', said '${err}'")
endif()
# "-" is standard output, the same table.
execute_process(COMMAND "${QZCC}" arguments --master "${MASTER}" --output - OUTPUT_VARIABLE printed
  RESULT_VARIABLE failed)
if(failed OR NOT printed STREQUAL text)
  message(FATAL_ERROR "--output - did not print the table")
endif()
file(REMOVE_RECURSE "${WORK}")
