#!/usr/bin/env bash
# scripts/release.sh refuses, before building anything, a version whose
# release notes are missing from NEWS.md. Runs a copy of the script on a
# scratch tree that holds only CMakeLists.txt and the NEWS.md of each case.
#   release_needs_news.sh SOURCE_DIR
set -u
source_dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/qzlex-news.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
version=$(sed -n 's/^project(qzlex731 VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")

# case name | NEWS.md content ("-" for no file)
cases=(
  "no NEWS.md|-"
  "another version only|# Release notes\n\n## 0.9.0\n\n- older\n"
  "the version in a longer one|## $version.1\n"
  "the version in the text, not a heading|# Release notes\n\nSince $version nothing changed.\n"
)
for entry in "${cases[@]}"; do
  name=${entry%%|*} news=${entry#*|}
  tree="$work/tree"
  rm -rf "$tree"
  mkdir -p "$tree/scripts"
  cp "$source_dir/scripts/release.sh" "$tree/scripts/"
  cp "$source_dir/CMakeLists.txt" "$tree/"
  [ "$news" = - ] || printf "$news" >"$tree/NEWS.md"
  output=$(cd "$tree" && SOURCE_DATE_EPOCH=1 QZLEX_DIST_DIR="$work/dist" scripts/release.sh linux-x86_64 2>&1)
  rc=$?
  if [ "$rc" -eq 0 ] || ! grep -q "NEWS.md has no section '## $version'" <<<"$output"; then
    echo "FAIL: $name: release.sh exited $rc: $output"
    status=1
  elif [ -e "$work/dist" ] || [ -e "$tree/build" ]; then
    echo "FAIL: $name: release.sh made something before refusing"
    status=1
  fi
done
exit $status
