#!/usr/bin/env bash
# Reads built host-side code with readelf and checks the hardening that its
# flags are meant to leave, so that a flag lost from the build fails here:
#   check_hardening.sh READELF FORTIFY START_FILE program FILE [OBJECT...]
#   check_hardening.sh READELF FORTIFY START_FILE archive FILE
# A program is a position-independent executable, bound at start, with
# read-only relocations, calling the stack protector's failure handler and
# (FORTIFY=1) fortified libc entry points; every OBJECT (the program's own
# compiled code) and every member of an archive carries the control-flow
# property note of its processor. The linker marks a program only if every
# object in it is marked, the C library's start files included: the linked
# program must carry the note when START_FILE (those files' Scrt1.o) does.
set -u
readelf=$1 fortify=$2 start_file=$3 kind=$4 file=$5
shift 5
status=0
fail() { echo "FAIL: $file: $*"; status=1; }

# The features a marked object of each processor carries.
wanted_features() {
  case $1 in
    *X86-64*) echo "x86 feature:|IBT SHSTK" ;;
    AArch64) echo "AArch64 feature:|BTI PAC" ;;
    *) echo "" ;;
  esac
}

# check_notes NAME: reads "readelf -h -n" of one or more ELF files (an
# archive's members each start with "File:") from standard input and fails
# any that lacks its processor's control-flow note.
check_notes() {
  local name=$1 member="" machine="" features="" line
  local -a members=() machines=() marks=()
  while IFS= read -r line; do
    case $line in
      File:*)
        [ -z "$member" ] || { members+=("$member"); machines+=("$machine"); marks+=("$features"); }
        member=${line#File: } machine="" features="" ;;
      *Machine:*) machine=$(sed 's/^ *Machine: *//' <<<"$line") ;;
      *"feature:"*) features+=" ${line#*feature: }" ;;
    esac
  done
  [ -z "$member" ] || { members+=("$member"); machines+=("$machine"); marks+=("$features"); }
  [ ${#members[@]} -gt 0 ] || { fail "$name: nothing to read"; return; }
  local i wanted f
  for i in "${!members[@]}"; do
    wanted=$(wanted_features "${machines[$i]}")
    if [ -z "$wanted" ]; then
      fail "${members[$i]}: no control-flow check for machine '${machines[$i]}'"
      continue
    fi
    for f in ${wanted#*|}; do
      grep -qw "$f" <<<"${marks[$i]}" ||
        fail "${members[$i]}: property note lacks $f (control-flow protection; has:${marks[$i]:- none})"
    done
  done
}

# Prints the member name before each, as readelf does for an archive.
read_notes() {
  local object
  for object in "$@"; do
    echo "File: $object"
    "$readelf" -h -n -W "$object" || echo "  Machine: unreadable"
  done
}

case $kind in
  program)
    headers=$("$readelf" -h -W "$file") || { echo "FAIL: $readelf cannot read $file"; exit 1; }
    dynamic=$("$readelf" -d -W "$file")
    segments=$("$readelf" -l -W "$file")
    symbols=$("$readelf" --dyn-syms -W "$file")
    grep -qE '^ *Type: *DYN' <<<"$headers" && grep -qE '\(FLAGS_1\).*\bPIE\b' <<<"$dynamic" ||
      fail "is not a position-independent executable (-fPIE -pie)"
    grep -qE '\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b|\(BIND_NOW\)' <<<"$dynamic" ||
      fail "binds lazily: no BIND_NOW (-z now)"
    grep -q 'GNU_RELRO' <<<"$segments" || fail "has no GNU_RELRO segment (-z relro)"
    undefined=$(awk '$1 ~ /^[0-9]+:$/ && $7 == "UND" {print $8}' <<<"$symbols" | sed 's/@.*//')
    grep -qx '__stack_chk_fail' <<<"$undefined" ||
      fail "does not call __stack_chk_fail (-fstack-protector-strong)"
    if [ "$fortify" = 1 ]; then
      grep -E '^__[a-z0-9_]+_chk$' <<<"$undefined" | grep -qv '^__stack_chk_fail$' ||
        fail "calls no fortified libc function (__*_chk: -D_FORTIFY_SOURCE)"
    fi
    [ $# -gt 0 ] || fail "no objects of the program given"
    read_notes "$@" | check_notes "objects of $file"
    start_wanted=$(wanted_features "$("$readelf" -h -W "$start_file" 2>/dev/null | sed -n 's/^ *Machine: *//p')")
    if [ -n "$start_wanted" ] && "$readelf" -n -W "$start_file" 2>/dev/null | grep -qF "${start_wanted%|*}"; then
      read_notes "$file" | check_notes "$file"
    fi
    ;;
  archive)
    "$readelf" -h -n -W "$file" | check_notes "$file"
    symbols=$("$readelf" -s -W "$file")
    undefined=$(awk '$1 ~ /^[0-9]+:$/ && $7 == "UND" {print $8}' <<<"$symbols" | sort -u)
    grep -qx '__stack_chk_fail' <<<"$undefined" ||
      fail "no member calls __stack_chk_fail (-fstack-protector-strong)"
    if [ "$fortify" = 1 ]; then
      grep -E '^__[a-z0-9_]+_chk$' <<<"$undefined" | grep -qv '^__stack_chk_fail$' ||
        fail "no member calls a fortified libc function (__*_chk: -D_FORTIFY_SOURCE)"
    fi
    ;;
  *) echo "check_hardening.sh: unknown kind '$kind'" >&2; exit 2 ;;
esac

[ $status = 0 ] && echo "ok: $file"
exit $status
