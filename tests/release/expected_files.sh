#!/usr/bin/env bash
# Prints, sorted, the files an archive of SYSTEM holds: tests/release/SYSTEM.files
# with its {edition} line once for each released edition of
# catalog/editions.txt and its {pseudo} line once for each pseudo edition
# (read by the build's own reader), so that a new edition needs no list
# of its own here. The release check, the package check and the new-edition
# test all take the modules from it.
#
#   tests/release/expected_files.sh SYSTEM     (linux or windows)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ne 1 ] || [ ! -f "$here/$1.files" ]; then
  echo "usage: tests/release/expected_files.sh SYSTEM (a SYSTEM.files beside it: linux, windows)" >&2
  exit 2
fi
read_table() {
  cmake -DEDITIONS="$here/../../catalog/editions.txt" -DKIND="$1" -P "$here/../../cmake/EditionTable.cmake" 2>&1
}
editions=$(read_table released) && pseudo=$(read_table pseudo) ||
  { echo "expected_files: catalog/editions.txt cannot be read: $editions$pseudo" >&2; exit 1; }
while IFS= read -r line; do
  case "$line" in
    *'{edition}'*) for edition in $editions; do echo "${line//\{edition\}/$edition}"; done ;;
    *'{pseudo}'*) for edition in $pseudo; do echo "${line//\{pseudo\}/$edition}"; done ;;
    *) echo "$line" ;;
  esac
done <"$here/$1.files" | LC_ALL=C sort
