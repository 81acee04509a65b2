#!/usr/bin/env bash
# Installs, with apt-get, what building and testing need and a fresh
# machine may lack. Safe to run again: it installs only what is missing.
#
#   scripts/install-deps.sh [GROUP...]   (default: linux)
#     linux     the Linux build and its test suite (scripts/build.sh, test.sh)
#     sanitize  valgrind, for the memcheck life cycles (scripts/sanitize.sh)
#     clang     clang, for the suite built with it (the dev-clang workflow)
#     fuzz      clang and its runtimes, for the fuzzers (scripts/fuzz.sh)
#     bench     the other catalog systems the benchmark compares with
#     release   the archivers and pkg-config the release and its check use
#               (scripts/release.sh)
#     deb       the Debian packaging tools, lintian, and what the packages'
#               check builds with (scripts/deb.sh)
#     windows   the mingw-w64 cross build, clang and LLVM's linker for the
#               links that mark the images for shadow stacks, and wine for
#               its tests (scripts/windows.sh)
#     aarch64   the aarch64 cross build and qemu-user for its tests
#               (scripts/aarch64.sh)
#     browser   headless Chromium, for the tests that open qzcat's review
#               pages (scripts/test.sh skips them, saying why, without it)
set -euo pipefail

for arg in "$@"; do
  case "$arg" in
    -h|--help) sed -n 's/^# \{0,1\}//; 2,/^set /{/^set /d; p}' "$0"; exit 0 ;;
  esac
done
groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(linux)
packages=()
for group in "${groups[@]}"; do
  case "$group" in
    linux)
      # make and pkg-config: the install test builds the C example host with them;
      # groff-base and mandoc: the man pages are checked with both; python3:
      # the seed corpora are checked against their script; git: the snapshot
      # checks of the package and release scripts run in a scratch repository.
      packages+=(cmake ninja-build g++ binutils gettext libgtest-dev googletest libicu-dev groff-base
        mandoc libc-bin make pkg-config python3 git) ;;
    sanitize) packages+=(valgrind) ;;
    release) packages+=(zip unzip pkg-config) ;;
    deb)
      packages+=(dpkg-dev build-essential debhelper lintian cmake ninja-build binutils git pkg-config
        groff-base) ;;
    clang) packages+=(clang) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    bench) packages+=(libbenchmark-dev icu-devtools libc-bin gettext) ;;
    windows)
      packages+=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
        clang-16 lld-16 wine wine64 zip make pkg-config) ;;
    aarch64)
      packages+=(g++-aarch64-linux-gnu binutils-aarch64-linux-gnu libc6-dev-arm64-cross qemu-user) ;;
    # fonts-noto-cjk: the screenshot of a review page shows CJK text.
    browser) packages+=(chromium fonts-noto-cjk python3) ;;
    *)
      echo "install-deps: unknown group '$group' (groups: linux sanitize clang fuzz bench release deb windows aarch64 browser)" >&2
      exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed (${groups[*]})"
  exit 0
fi
# One package may be in two groups.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
# What to run as root when this user cannot install them.
as_root() {
  echo "install-deps: missing: ${missing[*]}" >&2
  echo "install-deps: $1; as root, run:" >&2
  echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
}
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || as_root "not root, and there is no sudo here"
  sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q && "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" ||
  as_root "apt-get${sudo:+ through sudo} failed (above)"
