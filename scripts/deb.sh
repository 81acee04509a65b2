#!/usr/bin/env bash
# Builds the Debian packages from a clean copy of the tree (debian/), puts
# them in dist/deb/, runs lintian on them (no error, no warning), then
# checks them unpacked as a host would use them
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

echo "deb: building the packages of $version in $source_dir"
start=$SECONDS
(cd "$source_dir" && DEB_BUILD_OPTIONS="parallel=${QZLEX_DEB_JOBS:-4}" dpkg-buildpackage -us -uc -b) \
  >"$work/build.log" 2>&1 || { tail -n 80 "$work/build.log" >&2; die "dpkg-buildpackage failed (above)"; }
checked=$(grep -c '^ok: .*/modules/qzlex731.*\.so$' "$work/build.log" || true)
echo "deb: built in $((SECONDS - start)) s; the build checked $checked modules (dh_auto_test)"

out="$root/dist/deb"
rm -rf "$out"
mkdir -p "$out"
shopt -s nullglob
built=("$work"/*.deb "$work"/*.ddeb "$work"/*.buildinfo "$work"/*.changes)
[ ${#built[@]} -gt 0 ] || die "dpkg-buildpackage left no package in $work"
cp "${built[@]}" "$out/"
packages=("$out"/*.deb)
[ ${#packages[@]} -gt 0 ] || die "no .deb among ${built[*]}"

echo "deb: lintian"
lintian --fail-on error,warning --tag-display-limit 0 "${packages[@]}" "$out"/*.ddeb ||
  die "lintian reports errors or warnings (above)"

tests/deb/check_packages.sh "$out"
echo "deb: packages in $out:"
for f in "$out"/*; do printf '  %10s  %s\n' "$(stat -c %s "$f")" "$(basename "$f")"; done
