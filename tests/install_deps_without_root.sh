#!/usr/bin/env bash
# scripts/install-deps.sh for a user who is not root and has no sudo, with a
# package missing: it names what is missing and the command to run as root,
# exits 1, and runs neither sudo nor apt-get. The user, the package database
# and apt-get are stand-ins on a PATH of their own.
#   install_deps_without_root.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/qzlex-install-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "install_deps_without_root: FAIL: $*" >&2; exit 1; }

mkdir "$work/bin"
for tool in grep sort sed cat; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
cat >"$work/bin/id" <<'SH'
#!/bin/sh
echo 1000
SH
# Every package is installed but cmake and g++.
cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/sh
for last; do :; done
case $last in cmake|g++) exit 1 ;; esac
printf 'install ok installed'
SH
cat >"$work/bin/apt-get" <<SH
#!/bin/sh
touch "$work/apt-get-ran"
SH
chmod +x "$work/bin/"*

status=0
PATH="$work/bin" "$BASH" "$source_dir/scripts/install-deps.sh" linux >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 1 ] || { cat "$work/out" "$work/err" >&2; fail "exit status $status, not 1"; }
[ ! -e "$work/apt-get-ran" ] || fail "apt-get ran"
for line in "install-deps: missing: cmake g++" \
            "install-deps: not root, and there is no sudo here; as root, run:" \
            "  apt-get update && apt-get install -y --no-install-recommends cmake g++"; do
  grep -qxF -- "$line" "$work/err" || { cat "$work/err" >&2; fail "standard error lacks: $line"; }
done
! grep -q 'command not found' "$work/err" || { cat "$work/err" >&2; fail "a command was not found"; }
echo "install_deps_without_root: names the missing packages and the command to run as root"
