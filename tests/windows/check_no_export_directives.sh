#!/usr/bin/env bash
# check_no_export_directives.sh OBJDUMP OBJECT...
# A module DLL's exports and their fixed ordinals come from its .def file
# alone. An object that also carries an export directive (a .drectve
# section, from __declspec(dllexport)) lets LLVM's linker number that
# export itself, which the ordinal test cannot see while the numbers happen
# to follow the names' order.
set -u
objdump=$1
shift
status=0
for object in "$@"; do
  sections=$("$objdump" -h "$object") || { echo "FAIL: $objdump cannot read $object"; status=1; continue; }
  if grep -qw '\.drectve' <<<"$sections"; then
    echo "FAIL: $object carries linker directives: $("$objdump" -s -j .drectve "$object" | tail -n +4 | tr -s ' ')"
    status=1
  fi
done
[ $status = 0 ] && echo "ok: $# objects carry no linker directives"
exit $status
