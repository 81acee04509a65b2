#!/usr/bin/env bash
# Makes a release in dist/release/: per platform, an archive of what a host
# installs (modules, qzcat, header, CMake and pkg-config packages, catalog
# sources, documentation), stripped, and a -debug archive of the separate
# debug files; the source archive of the commit; then SHA256SUMS over all
# of them. Prints what it wrote. Refuses a version without release notes in
# NEWS.md, a catalog with a fuzzy entry, a work tree with uncommitted
# changes (catalog files named first; but for --test-build) and a release folder that is not empty, so
# that the folder holds exactly what one run made.
#
#   scripts/release.sh [--test-build] [PLATFORM...]   (default: every platform below)
#     --test-build   release the work tree as it is, uncommitted changes
#                    and all: to try the release, never to publish it
#
# Two runs on the same commit give the same bytes, wherever the clone lies
# and whatever the caller's environment: the release runs with an
# environment of its own (the system's PATH, TZ=UTC, LC_ALL=C, umask 022),
# builds with the compilers each platform names below, and drops every
# other variable, compiler and linker flags (CC, CFLAGS, LDFLAGS, ...),
# CMake's (CMAKE_*) and the archivers' (TAR_OPTIONS, ZIPOPT, GZIP, ...)
# alike, saying which it dropped. It keeps only:
#   SOURCE_DATE_EPOCH   the build time and every archive member's time
#                       (default: the last commit's time)
#   QZLEX_DIST_DIR      where the archives go (default: dist/release); it
#                       must be new or empty
#   CMAKE_BUILD_PARALLEL_LEVEL  build jobs (default: 6)
#   HOME, TMPDIR        where git finds its settings, where compilers write
#                       their temporaries
# Each platform is built from scratch in build/release-<platform>. What
# ships is checked before the release says it is done: the programs and the
# host kit of the Linux platforms with the hardening checks of the test
# suite (tests/hardening/check_hardening.sh), the Windows images for the
# PE flags that make them relocatable with non-executable data.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
script="$root/scripts/release.sh"

# The environment the release runs in. Whatever else the caller exported
# would reach the compilers, CMake, git or the archivers and change what
# ships, so the script starts again with only these.
release_path=/usr/sbin:/usr/bin:/sbin:/bin
kept_variables=(SOURCE_DATE_EPOCH QZLEX_DIST_DIR CMAKE_BUILD_PARALLEL_LEVEL HOME TMPDIR)
# What the environment holds beyond those and the ones set below; an
# exported shell function counts too, since it would stand for a command.
foreign_environment() {
  compgen -e | grep -vxE "$(IFS='|'; echo "${kept_variables[*]}")|QZLEX_RELEASE_ENVIRONMENT|PATH|TZ|LC_ALL|PWD|OLDPWD|SHLVL|_" || true
  declare -Fx | sed 's/^declare -fx /function /'
}
if [ "${QZLEX_RELEASE_ENVIRONMENT:-}" = "$release_path" ]; then
  # Started again: the environment must be the release's now.
  foreign=$(foreign_environment | tr '\n' ' ')
  [ "$PATH" = "$release_path" ] || foreign+="PATH "
  [ -z "$foreign" ] || { echo "release: error: the environment still holds ${foreign% }; unset it" >&2; exit 1; }
else
  # Name what would have changed the build or the archives; the rest
  # (terminal, session, shell) is dropped without a word.
  dropped=$(compgen -e | grep -E '^(CC|CXX|CPP|LD|AR|AS|NM|RANLIB|STRIP|OBJCOPY|READELF|RC|FC|CUDACXX|HIPCXX|[A-Z]*FLAGS|CMAKE_.*|CCACHE_.*|GCC_.*|COMPILER_PATH|LIBRARY_PATH|CPATH|C_INCLUDE_PATH|CPLUS_INCLUDE_PATH|LD_.*|PKG_CONFIG.*|DEB_.*|GIT_.*|MAKEFLAGS|MFLAGS|NINJA.*|TAR_OPTIONS|TAPE|ZIP|ZIPOPT|UNZIP|UNZIPOPT|ZIPINFO|ZIPINFOOPT|GZIP|BZIP2|BZIP|XZ_OPT|XZ_DEFAULTS|ZSTD_.*|QZLEX_.*)$' |
    grep -vxE "$(IFS='|'; echo "${kept_variables[*]}")|QZLEX_RELEASE_ENVIRONMENT" | tr '\n' ' ' || true)
  [ -z "$dropped" ] || echo "release: not taken from the environment: ${dropped% } (the release names its own toolchain and settings)" >&2
  keep=()
  for v in "${kept_variables[@]}"; do
    [ -z "${!v+set}" ] || keep+=("$v=${!v}")
  done
  exec /usr/bin/env -i "${keep[@]}" PATH="$release_path" QZLEX_RELEASE_ENVIRONMENT="$release_path" \
    TZ=UTC LC_ALL=C /bin/bash "$script" "$@"
fi
unset -f foreign_environment

# One line per platform: name, configure preset, archive format, the
# objcopy that reads its binaries, the dependency group it needs
# (scripts/install-deps.sh), how its debug files are found, and the C and
# C++ compilers it is built with (the distribution's GCC for the machine).
platform_table=(
  "linux-x86_64 release-linux-x86_64 tar objcopy linux build-id /usr/bin/gcc /usr/bin/g++"
  "windows-x64 release-windows-x64 zip x86_64-w64-mingw32-objcopy windows debuglink /usr/bin/x86_64-w64-mingw32-gcc-posix /usr/bin/x86_64-w64-mingw32-g++-posix"
  "linux-aarch64 release-linux-aarch64 tar aarch64-linux-gnu-objcopy aarch64 build-id /usr/bin/aarch64-linux-gnu-gcc /usr/bin/aarch64-linux-gnu-g++"
)
# The build machine's own compilers, for qzcc and qzresgen, which every
# platform's build runs.
native_cc=/usr/bin/gcc native_cxx=/usr/bin/g++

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
usage="usage: scripts/release.sh [--test-build] [PLATFORM...]"
test_build=0
platforms=()
for arg in "$@"; do
  case "$arg" in
    -h|--help)
      echo "$usage"
      echo "platforms: ${all_platforms[*]}"
      exit 0 ;;
    --test-build) test_build=1 ;;
    -*) echo "release: unknown option '$arg'" >&2; echo "$usage" >&2; exit 2 ;;
    *) platforms+=("$arg") ;;
  esac
done
[ ${#platforms[@]} -gt 0 ] || platforms=("${all_platforms[@]}")
for p in "${platforms[@]}"; do
  platform_entry "$p" >/dev/null || {
    echo "release: unknown platform '$p' (platforms: ${all_platforms[*]})" >&2
    echo "$usage" >&2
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

# A release says what it brings: NEWS.md needs a section for this version.
project_version=$(sed -n 's/^project(qzlex731 VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$project_version" ] || die "no project(qzlex731 VERSION ...) in CMakeLists.txt"
[ -f NEWS.md ] && awk -v v="$project_version" '$1 == "##" && $2 == v { found = 1 } END { exit !found }' NEWS.md ||
  die "NEWS.md has no section '## $project_version'; write the release notes of $project_version first"
# The source archive is the commit's: its catalogs must be the ones built
# (named here, before the other uncommitted changes are refused below).
if [ "$test_build" -eq 0 ]; then
  scripts/catalog_in_snapshot.sh release HEAD || die "the release would not be of the work tree's catalogs (above)"
fi

# A release is of a commit: the builds read the work tree, the source
# archive holds the commit, and the two must be one.
changes=$(git status --porcelain 2>&1) || die "cannot read the work tree's state: $changes"
if [ -n "$changes" ]; then
  if [ "$test_build" -eq 0 ]; then
    echo "release: error: the work tree has uncommitted changes:" >&2
    head -n 20 <<<"$changes" | sed 's/^/  /' >&2
    [ "$(wc -l <<<"$changes")" -le 20 ] || echo "  ... and $(($(wc -l <<<"$changes") - 20)) more" >&2
    die "a release is of a commit: commit or remove them (git status), or try the release with --test-build"
  fi
  echo "release: warning: a test build of a work tree with uncommitted changes; not a release of a commit" >&2
fi

# The release folder holds what this run makes and nothing else: one left
# from another run (older archives, other platforms) would be listed and
# checked with it.
dist="${QZLEX_DIST_DIR:-dist/release}"
if [ -e "$dist" ] || [ -L "$dist" ]; then
  [ -d "$dist" ] && [ ! -L "$dist" ] || die "QZLEX_DIST_DIR ($dist) is not a folder"
  leftover=$(cd "$dist" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort)
  if [ -n "$leftover" ]; then
    echo "release: error: $dist is not empty; it holds:" >&2
    head -n 20 <<<"$leftover" | sed 's/^/  /' >&2
    die "a release folder holds one release only: remove what it holds (rm -r -- $(printf %q "$dist")) or set QZLEX_DIST_DIR to a new folder"
  fi
fi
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
# The archives are made here and moved to the release folder once every
# check passed, so a release that fails leaves it empty.
out="$work/dist"
mkdir -p "$out"

# linux: the build machine's compiler, CMake and Ninja, for qzcc and qzresgen.
groups=(linux)
for p in "${platforms[@]}"; do
  read -r _ _ _ _ group _ <<<"$(platform_entry "$p")"
  groups+=("$group")
done
scripts/install-deps.sh release $(printf '%s\n' "${groups[@]}" | sort -u)

# qzcc and qzresgen for the build machine, built once with its named
# compilers: the cross builds run these instead of building their own, and
# qzcc says whether a catalog holds a fuzzy entry.
host_tools="$work/host-tools"
echo "release: building qzcc and qzresgen for the build machine ($native_cxx)"
{ cmake -S "$root" -B "$host_tools" -G Ninja -DQZLEX_HOST_TOOLS_ONLY=ON -DBUILD_TESTING=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER="$native_cc" -DCMAKE_CXX_COMPILER="$native_cxx" &&
  cmake --build "$host_tools" --target qzcc qzresgen; } >"$work/host-tools.log" 2>&1 ||
  { tail -n 60 "$work/host-tools.log" >&2; die "cannot build qzcc and qzresgen (above)"; }
qzcc="$host_tools/bin/qzcc" qzresgen="$host_tools/bin/qzresgen"

# A release ships reviewed translations only. A fuzzy entry, which msgmerge
# leaves where an English text changed, builds as the English text with a
# warning, and the test suite accepts it; a release does not. qzcc, which
# reads the catalogs for the build, says which entries are fuzzy.
"$qzcc" check --master catalog/messages.pot --editions catalog/editions.txt --no-fuzzy catalog/*.po ||
  die "no release while a catalog breaks a rule or holds a fuzzy entry (above)"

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
  # A test build's source is the work tree's tracked files, as built.
  local tree=HEAD
  if [ "$test_build" -eq 1 ]; then
    tree=$(git -c user.name=release -c user.email=release@localhost stash create) || die "cannot record the work tree's changes (above)"
    tree=${tree:-HEAD}
  fi
  git -c tar.umask=022 archive --format=tar --prefix="$top/" "$tree" | tar -x --no-same-owner -C "$stage" ||
    die "cannot export the commit's files (above)"
  pack_tar "$stage" "$top" "$out/$top.tar.gz"
  written+=("$top.tar.gz")
}

build_id() {
  readelf -n "$1" | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p'
}

# What the PE suite checks of the images' hardening (tests/windows/),
# read off each shipped DLL and program: a relocatable image whose data is
# not executable, a program's placed anywhere in the 64-bit space.
check_shipped_images() {
  local objdump=$1 root=$2 image flags flag wanted
  while IFS= read -r image; do
    flags=$("$objdump" -p "$image" | sed -n '/^DllCharacteristics/,/^$/p')
    wanted=(DYNAMIC_BASE NX_COMPAT)
    [[ "$image" != *.exe ]] || wanted+=(HIGH_ENTROPY_VA)
    for flag in "${wanted[@]}"; do
      grep -qw "$flag" <<<"$flags" || die "${image#"$root/"} lacks $flag in its DllCharacteristics"
    done
  done < <(find "$root" -type f \( -name '*.dll' -o -name '*.exe' \) | LC_ALL=C sort)
}

# Every member's mode fixed: folders and programs 0755, other files 0644,
# whatever the umask or the installer left. Only files and folders ship.
fix_modes() {
  local odd
  odd=$(find "$1" ! -type f ! -type d | head -n 5)
  [ -z "$odd" ] || die "neither file nor folder, not shipped: $odd"
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f -perm /0111 -exec chmod 0755 {} +
  find "$1" -type f ! -perm /0111 -exec chmod 0644 {} +
}

# Every member sorted, owned by 0/0, dated SOURCE_DATE_EPOCH, its mode fixed
# (and given to tar as well); gzip without name or time.
# pack_<format> <folder holding the top directory> <top> <archive>
pack_tar() {
  fix_modes "$1/$2"
  (cd "$1" && find "$2" -print0 | LC_ALL=C sort -z |
    tar --null --no-recursion -T - --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX \
        --mtime="@$SOURCE_DATE_EPOCH" --format=gnu -cf -) | gzip -9 -n >"$3.tmp"
  mv "$3.tmp" "$3"
}
pack_zip() {
  fix_modes "$1/$2"
  rm -f "$3.tmp" # zip would add to a leftover of an interrupted run
  (cd "$1" && find "$2" -print0 | xargs -0 touch -h -d "@$SOURCE_DATE_EPOCH" &&
    find "$2" | LC_ALL=C sort | zip -X -q -9 -@ "$3.tmp")
  mv "$3.tmp" "$3"
}

# The hardening the test suite checks (tests/hardening/), read off what
# ships: each program, with the objects it was linked from, and the host
# kit archive. An optimized release fortifies its libc calls.
check_shipped_hardening() {
  local build=$1 root=$2 cxx=$3 readelf start_file program target objects
  readelf=$(sed -n 's/^CMAKE_READELF:FILEPATH=//p' "$build/CMakeCache.txt")
  [ -n "$readelf" ] || die "no readelf in $build/CMakeCache.txt"
  start_file=$("$cxx" -print-file-name=Scrt1.o)
  for program in "$root"/bin/*; do
    target=$(basename "$program")
    objects=()
    while IFS= read -r -d '' object; do objects+=("$object"); done < <(
      find "$build" -path "$build/host-tools" -prune -o \
           \( -path "*/CMakeFiles/$target.dir/*" -o -path "*/CMakeFiles/${target}_for_target.dir/*" \) \
           -name '*.o' -print0 | LC_ALL=C sort -z)
    [ ${#objects[@]} -gt 0 ] || die "no objects of $target in $build"
    bash tests/hardening/check_hardening.sh "$readelf" 1 "$start_file" program "$program" "${objects[@]}" \
      >"$work/hardening.log" 2>&1 || { cat "$work/hardening.log" >&2; die "${program#"$root/"} is not hardened as it must be (above)"; }
  done
  bash tests/hardening/check_hardening.sh "$readelf" 1 "$start_file" archive "$root/lib/libqzlex731hostkit.a" \
    >"$work/hardening.log" 2>&1 || { cat "$work/hardening.log" >&2; die "lib/libqzlex731hostkit.a is not hardened as it must be (above)"; }
}

release_platform() {
  local platform=$1 preset format objcopy debug_scheme cc cxx
  read -r _ preset format objcopy _ debug_scheme cc cxx <<<"$(platform_entry "$platform")"
  local build="$root/build/release-$platform"
  echo "release: $platform: building ($preset with $cxx, in $build)"
  rm -rf "$build"
  local tools=()
  [ "$platform" = linux-x86_64 ] || tools=(-DQZCC_EXECUTABLE="$qzcc" -DQZRESGEN_EXECUTABLE="$qzresgen")
  cmake --preset "$preset" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" "${tools[@]}" \
    >"$work/$platform-configure.log" 2>&1 ||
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

  # The modules, the pseudo editions and the tools lose their symbols and debug info to the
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
  done < <(find "$stage/$top/bin" "$stage/$top/lib/qzlex731" "$stage/$top/lib/qzlex731-pseudo" -type f | LC_ALL=C sort)
  echo "release: $platform: $count binaries stripped, their debug info kept apart"
  # The static host kit keeps its symbols, which a host links against, and
  # loses its debug sections; the whole library goes in the -debug archive.
  local kit="lib/libqzlex731hostkit.a"
  mkdir -p "$debug_stage/$top/lib/debug/lib"
  cp "$stage/$top/$kit" "$debug_stage/$top/lib/debug/$kit"
  "$objcopy" --strip-debug "$stage/$top/$kit"
  if [ "$debug_scheme" = build-id ]; then
    check_shipped_hardening "$build" "$stage/$top" "$cxx"
    echo "release: $platform: the programs and the host kit are hardened"
  else
    check_shipped_images "${objcopy%objcopy}objdump" "$stage/$top"
    echo "release: $platform: every image is relocatable with non-executable data"
  fi

  local archive="$out/$top" suffix
  case "$format" in
    tar) suffix=.tar.gz ;;
    zip) suffix=.zip ;;
    *) die "$platform: no packer for format '$format'" ;;
  esac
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

# The checksums of exactly the archives this run made, then the whole
# release moved to its folder.
(cd "$out" && printf '%s\n' "${written[@]}" | LC_ALL=C sort | xargs sha256sum >SHA256SUMS) ||
  die "cannot write SHA256SUMS"
written+=(SHA256SUMS)
for f in "${written[@]}"; do
  mv "$out/$f" "$dist/$f" || die "cannot move $f to $dist"
done
rm -rf "$work"

echo "release: wrote to $dist (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH$([ "$test_build" -eq 0 ] || echo ', a test build')):"
for f in "${written[@]}"; do
  printf '  %10s  %s\n' "$(stat -c %s "$dist/$f")" "$f"
done
