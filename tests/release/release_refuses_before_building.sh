#!/usr/bin/env bash
# scripts/release.sh refuses, before building anything, a work tree with
# uncommitted changes (unless --test-build) and a release folder that is
# not empty; and it says which of the caller's variables it does not take.
# Runs a copy of the script in a scratch git repository that holds only
# what those checks read.
#   release_refuses_before_building.sh SOURCE_DIR
set -u
source_dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/qzlex-release-refuses.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
version=$(sed -n 's/^project(qzlex731 VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")

tree="$work/tree"
mkdir -p "$tree/scripts"
cp "$source_dir/scripts/release.sh" "$source_dir/scripts/catalog_in_snapshot.sh" "$tree/scripts/"
cp "$source_dir/CMakeLists.txt" "$source_dir/.gitignore" "$tree/"
printf '## %s\n' "$version" >"$tree/NEWS.md"
git -C "$tree" init -q
git -C "$tree" add -A
git -C "$tree" -c user.name=test -c user.email=test@localhost commit -qm tree

# case name | how the tree and folder are made | options | the message | the folder's entries after
cases=(
  "a changed file|echo '# changed' >>NEWS.md|-|the work tree has uncommitted changes:|-"
  "an untracked file|touch new.po|-|?? new.po|-"
  "a changed file in a test build, then a folder not empty|echo '# changed' >>NEWS.md; mkdir -p dist/release; touch dist/release/old.zip|--test-build|dist/release is not empty; it holds:|old.zip"
  "an older release in the folder|mkdir -p ../out; touch ../out/SHA256SUMS ../out/qzlex731-0.9.0.tar.gz|-|rm -r -- $work/out|SHA256SUMS qzlex731-0.9.0.tar.gz"
  "an unknown option|:|--publish|unknown option '--publish'|-"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name setup options message after <<<"$entry"
  rm -rf "$work/out"
  (cd "$tree" && git reset -q --hard && git clean -qfdx && eval "$setup")
  dist="$tree/dist/release"
  [ "$name" != "an older release in the folder" ] || dist="$work/out"
  args=()
  [ "$options" = - ] || args+=("$options")
  output=$(cd "$tree" && SOURCE_DATE_EPOCH=1 QZLEX_DIST_DIR="$dist" CC=clang LDFLAGS=-Wl,-z,lazy TAR_OPTIONS=--mode=a+w \
           scripts/release.sh "${args[@]}" linux-x86_64 2>&1)
  rc=$?
  entries=$(ls -A "$dist" 2>/dev/null | tr '\n' ' ')
  if [ "$rc" -eq 0 ] || ! grep -qF -- "$message" <<<"$output"; then
    echo "FAIL: $name: release.sh exited $rc without '$message': $output"
    status=1
  elif ! grep -q "^release: not taken from the environment: CC .*LDFLAGS .*TAR_OPTIONS" <<<"$output"; then
    echo "FAIL: $name: the dropped variables are not named: $output"
    status=1
  elif [ "${entries% }" != "$([ "$after" = - ] || echo "$after")" ] || [ -e "$tree/build" ]; then
    echo "FAIL: $name: release.sh made or removed something before refusing (the folder holds: $entries)"
    status=1
  fi
done
exit $status
