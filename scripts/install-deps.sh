#!/usr/bin/env bash
# Installs, with apt-get, what building and testing need and a fresh
# machine may lack, and the further packages named as arguments (what one
# platform's script needs). Safe to run again: it installs only what is missing.
#   install-deps.sh [PACKAGE...]
set -euo pipefail

packages=(cmake ninja-build g++ binutils gettext libgtest-dev googletest libicu-dev
  valgrind clang libclang-rt-14-dev libbenchmark-dev icu-devtools libc-bin
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 wine wine64
  "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
