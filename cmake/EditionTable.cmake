if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# qzlex_read_editions(<editions.txt> <out-var> [<pseudo-out-var> [<lines-var>]])
#
# The locales of the edition table, in table order: with <pseudo-out-var>,
# the released editions in <out-var> and the pseudo editions (the word
# "pseudo" among a line's exceptions, its sixth column), which are built
# for testing hosts and installed apart, in <pseudo-out-var>; without it,
# every edition in <out-var>. <lines-var> is the table line of each locale
# of <out-var>, in the same order. It reads the lines the
# way the catalog compiler does (qzcc editions): lines end at LF, CR LF or
# CR; a line that is blank or begins with "#" (after blanks) is skipped;
# any other is an edition whose first column, blanks around it ignored, is
# its locale. A line it cannot read stops configure with FILE:LINE: and
# the reason. The build checks the rest of each line with qzcc itself, and
# that the compiler finds exactly these locales.
# Stops configure. The located line goes out as it is, like a compiler's,
# so that an editor can jump to it; CMake's own error would wrap it.
macro(_qzlex_table_error message)
  message(NOTICE "${message}")
  message(FATAL_ERROR "The edition table cannot be read; fix the line above.")
endmacro()

function(qzlex_read_editions file out)
  set(pseudo_out "${ARGV2}")
  file(SIZE "${file}" size)
  if(size GREATER 1048576)
    _qzlex_table_error("${file}: error: ${size} bytes; an edition table is a few lines")
  endif()
  # A table saved as UTF-16 or UTF-32 is no UTF-8 at all: say so once.
  file(READ "${file}" head LIMIT 4 HEX)
  if(head MATCHES "^(fffe0000|0000feff)")
    _qzlex_table_error("${file}:1:1: error: the file is UTF-32 (it starts with a UTF-32 byte-order mark); save it as UTF-8 without BOM")
  elseif(head MATCHES "^(fffe|feff)")
    _qzlex_table_error("${file}:1:1: error: the file is UTF-16 (it starts with a UTF-16 byte-order mark); save it as UTF-8 without BOM")
  endif()
  file(READ "${file}" content)
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\r" "\n" content "${content}")
  # The one character CMake cannot keep in a list item; no valid line has it
  # in its locale column.
  string(REPLACE ";" "," content "${content}")
  string(ASCII 1 2 3 4 5 6 7 8 11 12 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 127 controls)
  string(ASCII 239 187 191 bom)
  set(locales "")
  set(released "")
  set(pseudo "")
  set(lines "")
  set(released_lines "")
  set(number 0)
  string(LENGTH "${content}" remaining)
  while(remaining GREATER 0 OR number EQUAL 0)
    math(EXPR number "${number} + 1")
    string(FIND "${content}" "\n" end)
    if(end EQUAL -1)
      set(line "${content}")
      set(content "")
    else()
      string(SUBSTRING "${content}" 0 ${end} line)
      math(EXPR next "${end} + 1")
      string(SUBSTRING "${content}" ${next} -1 content)
    endif()
    string(LENGTH "${content}" remaining)
    if(number EQUAL 1 AND line MATCHES "^${bom}")
      _qzlex_table_error("${file}:1:1: error: the file starts with a UTF-8 byte-order mark; save it without one")
    endif()
    if(line MATCHES "[${controls}]")
      _qzlex_table_error("${file}:${number}: error: a control character in the edition table")
    endif()
    if(line MATCHES "^[ \t]*$" OR line MATCHES "^[ \t]*#")
      continue()
    endif()
    if(NOT line MATCHES "^[ \t]*([a-z][a-z])[ \t]*(\\|.*)?$")
      string(FIND "${line}" "|" bar)
      string(SUBSTRING "${line}" 0 ${bar} found)
      string(STRIP "${found}" found)
      _qzlex_table_error("${file}:${number}: error: the locale is two lower-case letters, found \"${found}\"")
    endif()
    set(locale "${CMAKE_MATCH_1}")
    if(NOT line MATCHES "\\|")
      _qzlex_table_error("${file}:${number}: error: an edition line is: locale | language | letters | punctuation | breaks | exceptions")
    endif()
    string(REGEX MATCHALL "\\|" bars "${line}")
    list(LENGTH bars bar_count)
    if(bar_count GREATER 5)
      math(EXPR columns "${bar_count} + 1")
      _qzlex_table_error("${file}:${number}: error: a line has six columns separated by '|', found ${columns}")
    endif()
    if(locale IN_LIST locales)
      _qzlex_table_error("${file}:${number}: error: edition ${locale} listed twice")
    endif()
    list(APPEND locales "${locale}")
    # The exceptions column, read word by word as the compiler reads it.
    list(APPEND lines ${number})
    if(line MATCHES "^[^|]*\\|[^|]*\\|[^|]*\\|[^|]*\\|[^|]*\\|(.*)$"
       AND CMAKE_MATCH_1 MATCHES "(^|[ \t])pseudo([ \t]|$)")
      list(APPEND pseudo "${locale}")
    else()
      list(APPEND released "${locale}")
      list(APPEND released_lines ${number})
    endif()
  endwhile()
  if(NOT locales)
    _qzlex_table_error("${file}: error: no edition in the table")
  endif()
  if(pseudo_out)
    set(${out} "${released}" PARENT_SCOPE)
    set(${pseudo_out} "${pseudo}" PARENT_SCOPE)
    set(lines "${released_lines}")
  else()
    set(${out} "${locales}" PARENT_SCOPE)
  endif()
  if(ARGC GREATER 3)
    set(${ARGV3} "${lines}" PARENT_SCOPE)
  endif()
endfunction()

# qzlex_master_language(<messages.pot> <out-var>): the Language of the
# master's header, the one edition made from the master alone ("" if none).
function(qzlex_master_language master out)
  file(STRINGS "${master}" field REGEX "^\"Language: [^\\\"]*\\\\n\"$" LIMIT_COUNT 1)
  string(REGEX REPLACE "^\"Language: ([^\\\"]*)\\\\n\"$" "\\1" language "${field}")
  string(STRIP "${language}" language)
  set(${out} "${language}" PARENT_SCOPE)
endfunction()

# Run as a script, it prints the locales: cmake -DEDITIONS=FILE -P EditionTable.cmake
# (-DKIND=released or -DKIND=pseudo: those alone).
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(KIND STREQUAL "released")
    qzlex_read_editions("${EDITIONS}" locales pseudo)
  elseif(KIND STREQUAL "pseudo")
    qzlex_read_editions("${EDITIONS}" released locales)
  else()
    qzlex_read_editions("${EDITIONS}" locales)
  endif()
  string(REPLACE ";" "\n" lines "${locales}")
  message("${lines}")
endif()
