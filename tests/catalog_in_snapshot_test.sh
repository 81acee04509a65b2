#!/usr/bin/env bash
# scripts/deb.sh and scripts/release.sh build from a snapshot of the tracked
# files; each refuses, before building anything and naming the file, a work
# tree whose catalog files the snapshot lacks or holds otherwise. Runs copies
# of the scripts in a scratch repository holding a small catalog folder.
#   catalog_in_snapshot_test.sh SOURCE_DIR
set -u
source_dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/qzlex-snapshot.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

repo="$work/repo"
mkdir -p "$repo/scripts" "$repo/catalog"
cp "$source_dir/scripts/deb.sh" "$source_dir/scripts/release.sh" "$source_dir/scripts/catalog_in_snapshot.sh" "$repo/scripts/"
cp "$source_dir/CMakeLists.txt" "$source_dir/NEWS.md" "$source_dir/.gitignore" "$repo/"
printf 'fr | French | | | |\n' >"$repo/catalog/editions.txt"
printf 'msgid ""\nmsgstr ""\n' >"$repo/catalog/fr.po"
git -C "$repo" init -q
git -C "$repo" add -A
git -C "$repo" -c user.name=t -c user.email=t@t commit -qm base

# The scripts, each run until it refuses (or reaches a later step, which
# the stub of install-deps.sh stops with its own mark).
printf '#!/bin/sh\necho "reached install-deps" >&2\nexit 3\n' >"$repo/scripts/install-deps.sh"
chmod +x "$repo/scripts/install-deps.sh"
run() { # <script> -> output, with the status in $rc
  output=$(cd "$repo" && SOURCE_DATE_EPOCH=1 QZLEX_DIST_DIR="$work/dist" "scripts/$1" 2>&1)
  rc=$?
}
# case | change to the work tree | file the refusal names ("" for none)
check() {
  local name=$1 named=$2 script
  for script in deb.sh release.sh; do
    run "$script"
    if [ -z "$named" ]; then
      grep -q "not committed\|differs from the tree" <<<"$output" &&
        fail "$name: $script refused: $output"
    elif [ "$rc" -eq 0 ] || ! grep -q "error: $named " <<<"$output"; then
      fail "$name: $script did not refuse naming $named (exit $rc): $output"
    elif grep -q "reached install-deps" <<<"$output"; then
      fail "$name: $script went on after refusing"
    fi
  done
}

check "a committed catalog" ""
printf 'msgid ""\nmsgstr ""\n' >"$repo/catalog/nl.po"
check "a new edition's PO file not added" catalog/nl.po
rm "$repo/catalog/nl.po"
touch "$repo/catalog/fr.po~"
check "an editor's backup, ignored" ""
rm "$repo/catalog/fr.po~"

# A changed PO file: deb.sh builds the change (its snapshot holds it);
# a release is of the commit, so release.sh refuses it.
printf '# reviewed\n' >>"$repo/catalog/fr.po"
run deb.sh
grep -q "not committed\|differs from the tree" <<<"$output" && fail "deb.sh refused a tracked change it builds: $output"
run release.sh
[ "$rc" -ne 0 ] && grep -q "error: catalog/fr.po differs" <<<"$output" ||
  fail "release.sh did not refuse a changed catalog/fr.po (exit $rc): $output"
git -C "$repo" checkout -q -- catalog/fr.po
git -C "$repo" rm -q catalog/fr.po --cached
check "a PO file no longer tracked" catalog/fr.po
exit $status
