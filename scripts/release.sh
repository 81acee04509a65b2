#!/usr/bin/env bash
# Makes a release in dist/: per platform, an archive of what a host installs
# (modules, qzcat, header, CMake and pkg-config packages, catalog sources,
# documentation), stripped, and a -debug archive of the separate debug
# files; the source archive of the commit; then SHA256SUMS over all of
# them. Prints what it wrote. Refuses a version without release notes in
# NEWS.md, and a work tree with catalog files that are not committed.
#
#   scripts/release.sh [PLATFORM...]   (default: every platform below)
#
# Two runs on the same commit give the same bytes, wherever the clone lies
# and whatever the caller's time zone, umask and locale:
#   SOURCE_DATE_EPOCH   the build time and every archive member's time
#                       (default: the last commit's time)
#   QZLEX_DIST_DIR      where the archives go (default: dist)
#   CMAKE_BUILD_PARALLEL_LEVEL  build jobs (default: 6)
# Each platform is built from scratch in build/release-<platform>.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# One line per platform: name, configure preset, archive format, the
# objcopy that reads its binaries, the dependency group it needs
# (scripts/install-deps.sh), and how its debug files are found.
platform_table=(
  "linux-x86_64 release-linux-x86_64 tar objcopy linux build-id"
  "windows-x64 release-windows-x64 zip x86_64-w64-mingw32-objcopy windows debuglink"
  "linux-aarch64 release-linux-aarch64 tar aarch64-linux-gnu-objcopy aarch64 build-id"
)

die() { echo "release: error: $*" >&2; exit 1; }

platform_entry() {
  local line
  for line in "${platform_table[@]}"; do
    [ "${line%% *}" = "$1" ] && { echo "$line"; return 0; }
  done
  return 1
}

all_platforms=()
for line in "${platform_table[@]}"; do all_platforms+=("${line%% *}"); done
for arg in "$@"; do
  case "$arg" in
    -h|--help)
      echo "usage: scripts/release.sh [PLATFORM...]"
      echo "platforms: ${all_platforms[*]}"
      exit 0 ;;
  esac
done
platforms=("$@")
[ ${#platforms[@]} -gt 0 ] || platforms=("${all_platforms[@]}")
for p in "${platforms[@]}"; do
  platform_entry "$p" >/dev/null || {
    echo "release: unknown platform '$p' (platforms: ${all_platforms[*]})" >&2
    echo "usage: scripts/release.sh [PLATFORM...]" >&2
    exit 2
  }
done

# The same bytes everywhere: no zone, locale or umask of the caller's.
export TZ=UTC LC_ALL=C
umask 022
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) ||
    die "cannot read the last commit's time (above); set SOURCE_DATE_EPOCH to the release time"
fi
# The version resource holds the time in 32 bits.
if ! [[ "$SOURCE_DATE_EPOCH" =~ ^[0-9]{1,10}$ ]] || [ "$SOURCE_DATE_EPOCH" -gt 4294967295 ]; then
  die "SOURCE_DATE_EPOCH='$SOURCE_DATE_EPOCH' is not a count of seconds from 0 to 4294967295"
fi
export SOURCE_DATE_EPOCH
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-6}"
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  echo "release: warning: the work tree has uncommitted changes; the release is not of a commit" >&2
fi

# A release says what it brings: NEWS.md needs a section for this version.
project_version=$(sed -n 's/^project(qzlex731 VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$project_version" ] || die "no project(qzlex731 VERSION ...) in CMakeLists.txt"
[ -f NEWS.md ] && awk -v v="$project_version" '$1 == "##" && $2 == v { found = 1 } END { exit !found }' NEWS.md ||
  die "NEWS.md has no section '## $project_version'; write the release notes of $project_version first"
# The source archive is the commit's: its catalogs must be the ones built.
scripts/catalog_in_snapshot.sh release HEAD || die "the release would not be of the work tree's catalogs (above)"

dist="${QZLEX_DIST_DIR:-dist}"
mkdir -p "$dist" || die "cannot make $dist"
dist=$(cd "$dist" && pwd -P)
# The platform builds and the staging folder are removed before they are
# made again: archives put there would be lost, and so would the folder.
case "$dist/" in
  "$(cd "$root" && pwd -P)/build/release-"*)
    die "QZLEX_DIST_DIR ($dist) lies in build/release-*, which each release removes; choose another folder" ;;
esac
work="$root/build/release-work"
rm -rf "$work"
mkdir -p "$work"

groups=()
for p in "${platforms[@]}"; do
  read -r _ _ _ _ group _ <<<"$(platform_entry "$p")"
  groups+=("$group")
done
scripts/install-deps.sh release $(printf '%s\n' "${groups[@]}" | sort -u)

# A release ships reviewed translations only. A fuzzy entry, which msgmerge
# leaves where an English text changed, builds as the English text with a
# warning, and the test suite accepts it; a release does not.
check_no_fuzzy_entries() {
  local po keys bad=0
  for po in catalog/*.po; do
    keys=$(msgattrib --only-fuzzy --no-obsolete "$po" | sed -n 's/^msgctxt "[0-9]*:\([0-9]*\)"$/\1/p' | tr '\n' ' ')
    if [ -n "$keys" ]; then
      echo "release: error: $po has fuzzy entries (keys ${keys% }); review each translation and remove its fuzzy flag" >&2
      bad=1
    fi
  done
  [ "$bad" -eq 0 ] || die "no release while a catalog holds a fuzzy entry"
}
check_no_fuzzy_entries

# strip_with_debug_file <objcopy> <binary> <debug file>: moves the symbols
# and debug info of <binary> into <debug file> and leaves a .gnu_debuglink
# (its name and CRC) behind. Sections that are neither, such as .qzversion,
# stay in the binary.
strip_with_debug_file() {
  local objcopy=$1 binary=$2 debug=$3
  mkdir -p "$(dirname "$debug")"
  "$objcopy" --only-keep-debug "$binary" "$debug"
  "$objcopy" --strip-all --add-gnu-debuglink="$debug" "$binary"
  chmod 0644 "$debug"
}

# The source archive: the commit's files under qzlex731-<version>/, no .git,
# packed like the others (sorted, 0/0, SOURCE_DATE_EPOCH, gzip -n).
release_source() {
  local top="qzlex731-$project_version" stage="$work/source"
  mkdir -p "$stage"
  git -c tar.umask=022 archive --format=tar --prefix="$top/" HEAD | tar -x --no-same-owner -C "$stage" ||
    die "cannot export the commit's files (above)"
  rm -f "$dist/$top.tar.gz"
  pack_tar "$stage" "$top" "$dist/$top.tar.gz"
  written+=("$top.tar.gz")
}

build_id() {
  readelf -n "$1" | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p'
}

# Every member sorted, owned by 0/0, dated SOURCE_DATE_EPOCH; gzip without
# name or time. pack_<format> <folder holding the top directory> <top> <archive>
pack_tar() {
  (cd "$1" && find "$2" -print0 | LC_ALL=C sort -z |
    tar --null --no-recursion -T - --owner=0 --group=0 --numeric-owner \
        --mtime="@$SOURCE_DATE_EPOCH" --format=gnu -cf -) | gzip -9 -n >"$3.tmp"
  mv "$3.tmp" "$3"
}
pack_zip() {
  rm -f "$3.tmp" # zip would add to a leftover of an interrupted run
  (cd "$1" && find "$2" -print0 | xargs -0 touch -h -d "@$SOURCE_DATE_EPOCH" &&
    find "$2" | LC_ALL=C sort | zip -X -q -9 -@ "$3.tmp")
  mv "$3.tmp" "$3"
}

release_platform() {
  local platform=$1 preset format objcopy debug_scheme
  read -r _ preset format objcopy _ debug_scheme <<<"$(platform_entry "$platform")"
  local build="$root/build/release-$platform"
  echo "release: $platform: building ($preset, in $build)"
  rm -rf "$build"
  cmake --preset "$preset" >"$work/$platform-configure.log" 2>&1 ||
    { cat "$work/$platform-configure.log" >&2; die "$platform: configure failed"; }
  cmake --build "$build" >"$work/$platform-build.log" 2>&1 ||
    { tail -n 60 "$work/$platform-build.log" >&2; die "$platform: build failed"; }
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  [ -n "$version" ] || die "$platform: no project version in $build/CMakeCache.txt"

  local top="qzlex731-$version-$platform"
  local stage="$work/$platform/main" debug_stage="$work/$platform/debug"
  cmake --install "$build" --prefix "$stage/$top" >"$work/$platform-install.log" 2>&1 ||
    { cat "$work/$platform-install.log" >&2; die "$platform: install failed"; }
  mkdir -p "$debug_stage/$top"

  # The modules and the tools lose their symbols and debug info to the
  # -debug archive: by build-id under lib/debug/.build-id (ELF), or by
  # debuglink in a .debug folder beside the binary (PE).
  local binary relative debug id count=0
  while IFS= read -r binary; do
    relative=${binary#"$stage/$top/"}
    if [ "$debug_scheme" = build-id ]; then
      id=$(build_id "$binary")
      [ ${#id} -gt 2 ] || die "$platform: $relative has no build-id"
      debug="$debug_stage/$top/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
    else
      debug="$debug_stage/$top/$(dirname "$relative")/.debug/$(basename "$relative").debug"
    fi
    strip_with_debug_file "$objcopy" "$binary" "$debug"
    count=$((count + 1))
  done < <(find "$stage/$top/bin" "$stage/$top/lib/qzlex731" -type f | LC_ALL=C sort)
  echo "release: $platform: $count binaries stripped, their debug info kept apart"
  # The static host kit keeps its symbols, which a host links against, and
  # loses its debug sections; the whole library goes in the -debug archive.
  local kit="lib/libqzlex731hostkit.a"
  mkdir -p "$debug_stage/$top/lib/debug/lib"
  cp "$stage/$top/$kit" "$debug_stage/$top/lib/debug/$kit"
  "$objcopy" --strip-debug "$stage/$top/$kit"

  local archive="$dist/$top" suffix
  case "$format" in
    tar) suffix=.tar.gz ;;
    zip) suffix=.zip ;;
    *) die "$platform: no packer for format '$format'" ;;
  esac
  rm -f "$archive$suffix" "$archive-debug$suffix"
  "pack_$format" "$stage" "$top" "$archive$suffix"
  "pack_$format" "$debug_stage" "$top" "$archive-debug$suffix"
  written+=("$top$suffix" "$top-debug$suffix")
}

written=()
version=""
for p in "${platforms[@]}"; do
  release_platform "$p"
done
[ "$version" = "$project_version" ] || die "the build says version $version, CMakeLists.txt $project_version"
release_source

# The checksums of every archive of this version in the folder, so that
# platforms released by separate runs share one SHA256SUMS.
(cd "$dist" && find . -maxdepth 1 -type f \( -name "qzlex731-$version.tar.gz" -o -name "qzlex731-$version-*.tar.gz" -o -name "qzlex731-$version-*.zip" \) \
   -printf '%f\n' | LC_ALL=C sort | xargs -r sha256sum >SHA256SUMS.tmp && mv SHA256SUMS.tmp SHA256SUMS)
written+=(SHA256SUMS)
rm -rf "$work"

echo "release: wrote to $dist (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH):"
for f in "${written[@]}"; do
  printf '  %10s  %s\n' "$(stat -c %s "$dist/$f")" "$f"
done
