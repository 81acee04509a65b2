#!/usr/bin/env bash
# qzcat_exe_case.sh WORK STATUS STREAM MESSAGE FILE -- RUNNER... QZCAT ARG...
# One invocation of qzcat.exe under wine, as a user makes it: it must end
# with STATUS, print MESSAGE (a fixed string) on STREAM (out or err), and
# leave the other stream empty (STREAM errout: MESSAGE on standard error,
# anything on standard output). Neither stream may hold a raw control byte.
# FILE makes a module file for the case:
#   -                      none
#   copy:SOURCE            SOURCE as it is
#   cut:N:SOURCE           the first N bytes of SOURCE
#   patch:AT:HEX:SOURCE    SOURCE with the bytes HEX written at offset AT, or
#                          AT=pe+N: N bytes past the PE signature's start
#   utf16:WORD:HEX:SOURCE  SOURCE with the bytes HEX written where WORD first
#                          stands in UTF-16LE
#   text                   a few bytes of text
# cd:FILE makes it the same way and runs qzcat.exe in WORK; decoy:FILE
# does that too, with a copy of qzcat.exe run from WORK/app, beside a
# qzlex731en.dll of text that the loader's own search would find first.
# The file is WORK/qzlex731en.dll, and QZLEX_MODULE_DIR names WORK; in the
# arguments and the message @FILE@ stands for the file as wine sees it, and
# in the message @SIGNATURE_END@ for where the source's PE signature ends
# (the linker decides where it begins).
set -u
work=$1 status=$2 stream=$3 message=$4 file=$5
shift 5
[ "$1" = "--" ] && shift
rm -rf "$work" && mkdir -p "$work"
dll="$work/qzlex731en.dll"
wine_file="Z:${dll//\//\\}"
here=0 decoy=0
case "$file" in
  cd:*) here=1; file=${file#cd:} ;;
  decoy:*) here=1; decoy=1; file=${file#decoy:} ;;
esac
# Where the PE headers of a recipe's source start (e_lfanew, at byte 60).
pe_start() { od -An -t u4 -j 60 -N 4 "$1" | tr -d ' '; }
case "$file" in
  -) ;;
  copy:*) cp "${file#copy:}" "$dll" ;;
  cut:*) rest=${file#cut:}; head -c "${rest%%:*}" "${rest#*:}" >"$dll" ;;
  patch:*)
    rest=${file#patch:}; at=${rest%%:*}; rest=${rest#*:}; hex=${rest%%:*}; source=${rest#*:}
    [[ "$at" == pe+* ]] && at=$(( $(pe_start "$source") + ${at#pe+} ))
    cp "$source" "$dll"
    printf "$(sed 's/../\\x&/g' <<<"$hex")" | dd of="$dll" bs=1 seek="$at" conv=notrunc status=none ;;
  utf16:*)
    rest=${file#utf16:}; word=${rest%%:*}; rest=${rest#*:}; hex=${rest%%:*}; source=${rest#*:}
    cp "$source" "$dll"
    pattern=$(printf '%s' "$word" | sed 's/./&\\x00/g')
    at=$(LC_ALL=C grep -obUaP -m1 "$pattern" "$dll" | head -n1 | cut -d: -f1)
    [ -n "$at" ] || { echo "qzcat_exe_case: no $word in $source" >&2; exit 2; }
    printf "$(sed 's/../\\x&/g' <<<"$hex")" | dd of="$dll" bs=1 seek="$at" conv=notrunc status=none ;;
  text) printf 'hello, world\n' >"$dll" ;;
  *) echo "qzcat_exe_case: unknown file recipe $file" >&2; exit 2 ;;
esac
args=()
for a in "$@"; do args+=("${a//@FILE@/$wine_file}"); done
if [ "$decoy" -eq 1 ]; then
  mkdir "$work/app"
  printf 'not the module\n' >"$work/app/qzlex731en.dll"
  for i in "${!args[@]}"; do
    case "${args[$i]}" in */qzcat.exe) cp "${args[$i]}" "$work/app/" && args[$i]="$work/app/qzcat.exe" ;; esac
  done
fi
message=${message//@FILE@/$wine_file}
if [[ "$message" == *@SIGNATURE_END@* ]]; then
  message=${message//@SIGNATURE_END@/$(( $(pe_start "${file##*:}") + 4 ))}
fi
[ "$file" != "-" ] && export QZLEX_MODULE_DIR="Z:${work//\//\\}"

if [ "$here" -eq 1 ]; then
  (cd "$work" && "${args[@]}" >"$work/out" 2>"$work/err")
else
  "${args[@]}" >"$work/out" 2>"$work/err"
fi
got=$?
# The Windows console's line ends, and what wine says of itself, aside.
sed -i 's/\r$//' "$work/out" "$work/err"
sed -i '/^wine: \|^[0-9a-f]*:err:\|^run_under_wine:/d' "$work/err"
ok=1
[ "$got" -eq "$status" ] || { echo "status $got, expected $status"; ok=0; }
want="$work/$stream"
other="$work/err"; [ "$stream" = err ] && other="$work/out"
if [ "$stream" = errout ]; then stream=err; want="$work/err"; other=; fi
grep -qF -- "$message" "$want" || { echo "no '$message' on standard $stream"; ok=0; }
[ -n "$other" ] && [ -s "$other" ] && { echo "unexpected output on the other stream:"; cat "$other"; ok=0; }
LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$work/out" "$work/err" && { echo "a raw control byte was written"; ok=0; }
if [ "$ok" -eq 0 ]; then
  echo "--- standard output:"; cat "$work/out"; echo "--- standard error:"; cat "$work/err"
  exit 1
fi
rm -rf "$work"
