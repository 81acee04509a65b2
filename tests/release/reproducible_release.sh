#!/usr/bin/env bash
# Makes the release twice, from two clones of the current commit at
# different paths (the second with a blank in it), and requires
# byte-identical archives and SHA256SUMS; then checks the archives with
# check_release.sh. The second run is given another time zone, umask and
# locale, and what a caller's environment may hold for the compilers,
# CMake and the archivers (another compiler, linker flags, archive modes
# and compression), with a PATH whose first folder holds compilers and
# archivers that fail: a release that took any of it would differ or fail.
# Builds every platform twice, so it runs in CI (.ci/run), not in the test
# preset.
#
#   tests/release/reproducible_release.sh [PLATFORM...]
# Only committed changes are released: both clones are of the commit HEAD
# names when this starts, even if another is made meanwhile.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
work=$(mktemp -d "${TMPDIR:-/tmp}/qzlex-repro.XXXXXX")
keep=""
commit=$(git rev-parse HEAD)
trap '[ -n "$keep" ] || rm -rf "$work"' EXIT

release_in() { # <clone dir> <TZ> <umask> <locale> <environment: NAME=VALUE ...> -- [PLATFORM...]
  local dir=$1 zone=$2 mask=$3 locale=$4
  shift 4
  local environment=()
  while [ "$1" != -- ]; do environment+=("$1"); shift; done
  shift
  git clone -q --no-hardlinks "$root" "$dir"
  git -C "$dir" checkout -q --detach "$commit"
  echo "reproducible_release: releasing in $dir (TZ=$zone, umask $mask, LANG=$locale${environment[*]:+, ${environment[*]}})"
  (cd "$dir" && umask "$mask" && env -u SOURCE_DATE_EPOCH TZ="$zone" LANG="$locale" LC_ALL="$locale" "${environment[@]}" \
     scripts/release.sh "$@") >"$dir.log" 2>&1 || { tail -n 40 "$dir.log" >&2; keep=1; exit 1; }
}

# Tools a release must not take from the caller's PATH.
foreign="$work/foreign tools"
mkdir -p "$foreign"
for tool in cc c++ gcc g++ clang clang++ ld tar gzip zip objcopy strip x86_64-w64-mingw32-g++-posix aarch64-linux-gnu-g++; do
  printf '#!/bin/sh\necho "a foreign %s was run" >&2\nexit 1\n' "$tool" >"$foreign/$tool"
  chmod +x "$foreign/$tool"
done

release_in "$work/a/qzlex731" UTC 022 C -- "$@"
release_in "$work/second/clone with a blank/at/another/path" Asia/Kolkata 077 C.UTF-8 \
  CC=clang CXX=clang++ CFLAGS=-O0 CXXFLAGS=-O0 CPPFLAGS=-DQZLEX_FOREIGN=1 LDFLAGS=-Wl,--hash-style=sysv \
  CMAKE_BUILD_TYPE=Debug CMAKE_GENERATOR="Unix Makefiles" CMAKE_C_COMPILER_LAUNCHER=false \
  TAR_OPTIONS=--mode=a+w ZIPOPT=-0 ZIP=-0 GZIP=-1 PATH="$foreign:$PATH" -- "$@"

first="$work/a/qzlex731/dist/release" second="$work/second/clone with a blank/at/another/path/dist/release"
(cd "$first" && ls) >"$work/first.list"
(cd "$second" && ls) >"$work/second.list"
diff -u "$work/first.list" "$work/second.list" >&2 || { echo "reproducible_release: FAIL: the two releases hold other files" >&2; exit 1; }
differ=0
while IFS= read -r f; do
  if cmp -s "$first/$f" "$second/$f"; then
    printf '  same  %10s  %s\n' "$(stat -c %s "$first/$f")" "$f"
  else
    printf '  DIFF  %10s  %s\n' "$(stat -c %s "$first/$f")" "$f"
    differ=1
  fi
done <"$work/first.list"
if [ "$differ" -ne 0 ]; then
  keep=1
  echo "reproducible_release: FAIL: the releases differ; both are kept in $work" >&2
  exit 1
fi
echo "reproducible_release: the two releases are byte-identical"
QZLEX_SOURCE_COMMIT="$commit" tests/release/check_release.sh "$first" "$(git log -1 --format=%ct "$commit")"
