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
#
# FORTIFY may instead name a reference program, built from a bounded
# snprintf with nothing but -O2 -D_FORTIFY_SOURCE=2: where that one calls no
# fortified function either, the toolchain has none to give C++ code (clang
# with glibc before 2.40, whose checked wrappers are written for GCC), and
# the check says so and is skipped (exit 77) once everything else holds,
# rather than passing; where the reference is fortified, FILE must be too.
set -u
readelf=$1 fortify=$2 start_file=$3 kind=$4 file=$5
shift 5
status=0 skipped=""
fail() { echo "FAIL: $file: $*"; status=1; }

# fortified_calls READELF_SYMBOLS_OUTPUT: succeeds if it names an undefined
# __*_chk other than the stack protector's.
fortified_calls() {
  awk '$1 ~ /^[0-9]+:$/ && $7 == "UND" {print $8}' <<<"$1" | sed 's/@.*//' |
    grep -E '^__[a-z0-9_]+_chk$' | grep -qv '^__stack_chk_fail$'
}
# check_fortified SYMBOLS WHAT: fails, or marks the check skipped, when
# SYMBOLS has no fortified call.
check_fortified() {
  [ "$fortify" != 0 ] || return 0
  fortified_calls "$1" && return 0
  if [ "$fortify" != 1 ] && ! fortified_calls "$("$readelf" --dyn-syms -W "$fortify")"; then
    skipped="fortification not checked: $(basename "$fortify"), built with -O2 -D_FORTIFY_SOURCE=2 alone, calls no fortified libc function either, so this compiler gets none from this C library in C++ (a known gap of clang with glibc before 2.40); build with GCC for fortified programs"
    return 0
  fi
  fail "$2 (__*_chk: -D_FORTIFY_SOURCE)"
}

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
# any that lacks its processor's control-flow note. Fed by a redirection,
# never a pipe: in a pipe it would run in a subshell and its failures
# would not reach the status.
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
    check_fortified "$symbols" "calls no fortified libc function"
    [ $# -gt 0 ] || fail "no objects of the program given"
    check_notes "objects of $file" < <(read_notes "$@")
    start_wanted=$(wanted_features "$("$readelf" -h -W "$start_file" 2>/dev/null | sed -n 's/^ *Machine: *//p')")
    if [ -n "$start_wanted" ] && "$readelf" -n -W "$start_file" 2>/dev/null | grep -qF "${start_wanted%|*}"; then
      check_notes "$file" < <(read_notes "$file")
    fi
    ;;
  archive)
    check_notes "$file" < <("$readelf" -h -n -W "$file")
    symbols=$("$readelf" -s -W "$file")
    undefined=$(awk '$1 ~ /^[0-9]+:$/ && $7 == "UND" {print $8}' <<<"$symbols" | sort -u)
    grep -qx '__stack_chk_fail' <<<"$undefined" ||
      fail "no member calls __stack_chk_fail (-fstack-protector-strong)"
    check_fortified "$symbols" "no member calls a fortified libc function"
    ;;
  *) echo "check_hardening.sh: unknown kind '$kind'" >&2; exit 2 ;;
esac

[ $status = 0 ] || exit 1
if [ -n "$skipped" ]; then
  echo "SKIP: $file: everything else holds; $skipped"
  exit 77
fi
echo "ok: $file"
