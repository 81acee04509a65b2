#!/usr/bin/env bash
# Builds the Debian source and binary packages from a clean copy of the tree
# (debian/), puts them in dist/deb/, runs lintian on them (no error, no
# warning), then checks them unpacked as a host would use them
# (tests/deb/check_packages.sh). Never installs them.
#
#   scripts/deb.sh
#     QZLEX_DEB_JOBS  build jobs (default: 4)
# The copy holds the committed tree plus uncommitted changes to tracked
# files (git stash create), never build products or untracked files; so it
# refuses a work tree that holds a catalog file git does not track.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
die() { echo "deb: error: $*" >&2; exit 1; }
case "${1:-}" in
  -h|--help) sed -n 's/^# \{0,1\}//; 2,/^set /{/^set /d; p}' "$0"; exit 0 ;;
  "") ;;
  *) echo "usage: scripts/deb.sh" >&2; exit 2 ;;
esac

# The packages are built from the tracked files: a catalog file git does not
# track (a new edition's PO file) would be missing from them.
snapshot=$(git stash create 2>/dev/null || true)
scripts/catalog_in_snapshot.sh deb "${snapshot:-HEAD}" || die "the packages would not hold the catalogs of the work tree (above)"

scripts/install-deps.sh deb
export LC_ALL=C.UTF-8

# The package's version is the project's: a release bumps both.
version=$(sed -n 's/^project(qzlex731 VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || die "no project(qzlex731 VERSION ...) in CMakeLists.txt"
deb_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
[ "$deb_version" = "$version" ] ||
  die "debian/changelog is at $deb_version, the project at $version; add a changelog entry (dch -v $version)"

work=$(mktemp -d "${TMPDIR:-/tmp}/qzlex-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$(git stash create 2>/dev/null || true)
[ -n "$tree" ] || tree=HEAD
source_dir="$work/qzlex731-$version"
mkdir -p "$source_dir"
git archive "$tree" | tar -x -C "$source_dir"

# What a working tree holds beside its sources, which the source package
# must leave out (debian/source/options).
mkdir -p "$source_dir/build/dev" "$source_dir/dist/deb"
echo "a build product" >"$source_dir/build/dev/product"
echo "a release archive" >"$source_dir/dist/deb/archive"

# The build runs in a zone far from UTC: debian/rules pins the zone of the
# modules' build record, and tests/deb/check_packages.sh reads it back.
echo "deb: building the packages of $version in $source_dir"
start=$SECONDS
(cd "$source_dir" && TZ=Asia/Tokyo DEB_BUILD_OPTIONS="parallel=${QZLEX_DEB_JOBS:-4}" dpkg-buildpackage -us -uc) \
  >"$work/build.log" 2>&1 || { tail -n 80 "$work/build.log" >&2; die "dpkg-buildpackage failed (above)"; }
checked=$(grep -c '^ok: .*/modules/qzlex731.*\.so$' "$work/build.log" || true)
echo "deb: built in $((SECONDS - start)) s; the build checked $checked modules (dh_auto_test)"

out="$root/dist/deb"
rm -rf "$out"
mkdir -p "$out"
shopt -s nullglob
built=("$work"/*.deb "$work"/*.ddeb "$work"/*.dsc "$work"/*.tar.* "$work"/*.buildinfo "$work"/*.changes)
[ ${#built[@]} -gt 0 ] || die "dpkg-buildpackage left no package in $work"
cp "${built[@]}" "$out/"
packages=("$out"/*.deb)
[ ${#packages[@]} -gt 0 ] || die "no .deb among ${built[*]}"
sources=("$out"/*.dsc)
[ ${#sources[@]} -eq 1 ] || die "not one source package among ${built[*]}"

# The source package holds the tree's files, those that dpkg-source always
# leaves out aside (.gitignore), and nothing else.
tar -tf "$out/qzlex731_$version.tar.xz" | sed -n 's|^[^/]*/||; /^$/d; /\/$/!p' | LC_ALL=C sort >"$work/source.list"
git ls-tree -r --name-only "$tree" | grep -Ev '(^|/)\.git(ignore|attributes)$' | LC_ALL=C sort >"$work/tree.list"
if ! cmp -s "$work/tree.list" "$work/source.list"; then
  diff "$work/tree.list" "$work/source.list" | sed -n 's/^< /  lacks: /p; s/^> /  holds: /p' | head -n 40 >&2
  die "the source package does not hold the tree's files alone (above)"
fi

echo "deb: lintian"
lintian --fail-on error,warning --tag-display-limit 0 "${sources[@]}" "${packages[@]}" "$out"/*.ddeb ||
  die "lintian reports errors or warnings (above)"

tests/deb/check_packages.sh "$out"
echo "deb: packages in $out:"
for f in "$out"/*; do printf '  %10s  %s\n' "$(stat -c %s "$f")" "$(basename "$f")"; done
