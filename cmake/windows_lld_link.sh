#!/usr/bin/env bash
# Runs a link that CMake wrote for the mingw-w64 g++ with clang and LLVM's
# linker instead (cmake/WindowsLink.cmake): the arguments g++ was to get go
# to clang unchanged, after the flags that select lld and its options.
#   windows_lld_link.sh CLANG FLAG... -- G++ ARGUMENT...
# Like the binutils linker, the image's time stamp is SOURCE_DATE_EPOCH
# when that is set, so that two builds of one source give the same file.
set -euo pipefail
command=("$1")
shift
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  command+=("$1")
  shift
done
if [ $# -lt 2 ]; then
  echo "windows_lld_link.sh: no link command after '--'" >&2
  exit 2
fi
shift 2
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  command+=("-Wl,--Xlink=/timestamp:$SOURCE_DATE_EPOCH")
fi
exec "${command[@]}" "$@"
