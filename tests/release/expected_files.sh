#!/usr/bin/env bash
# Prints, sorted, the files an archive of SYSTEM holds: tests/release/SYSTEM.files
# with its {edition} line once for each edition of catalog/editions.txt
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
editions=$(cmake -DEDITIONS="$here/../../catalog/editions.txt" -P "$here/../../cmake/EditionTable.cmake" 2>&1) ||
  { echo "expected_files: catalog/editions.txt cannot be read: $editions" >&2; exit 1; }
while IFS= read -r line; do
  case "$line" in
    *'{edition}'*) for edition in $editions; do echo "${line//\{edition\}/$edition}"; done ;;
    *) echo "$line" ;;
  esac
done <"$here/$1.files" | LC_ALL=C sort
