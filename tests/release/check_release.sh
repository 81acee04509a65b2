#!/usr/bin/env bash
# Checks a release folder as a host team receives it:
#   - SHA256SUMS verifies every archive, and names each archive there;
#   - each archive unpacks to exactly the files of <system>.files (whose
#     line with {edition} stands for one module per edition of
#     catalog/editions.txt), every member owned by 0/0 and dated
#     SOURCE_DATE_EPOCH (when given);
#   - modules and tools carry no symbol table and no debug section, the
#     Linux modules keep their .qzversion section;
#   - each binary's debug file is where the debugger looks (ELF: its
#     build-id; PE: its .gnu_debuglink), and its debuglink CRC matches;
#   - the static host kit carries no debug section; its debug build is in
#     the -debug archive;
#   - a host project in a folder of its own finds the unpacked Linux
#     package with find_package and with pkg-config and prints a text;
#   - the source archive of each version holds the commit's files, no .git,
#     and builds with the README's first command (scripts/build.sh);
#     QZLEX_CHECK_SOURCE_SUITE=1 runs the whole suite in it too
#     (scripts/test.sh), which takes long.
#
#   tests/release/check_release.sh DIST [SOURCE_DATE_EPOCH]
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -d "$1" ] || ! [[ "${2:-0}" =~ ^[0-9]+$ ]]; then
  echo "usage: tests/release/check_release.sh DIST [SOURCE_DATE_EPOCH]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
dist=$(cd "$1" && pwd)
epoch="${2:-}"
work=$(mktemp -d "${TMPDIR:-/tmp}/qzlex-release-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "check_release: FAIL: $*" >&2; failures=$((failures + 1)); }

(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not verify"
for archive in "$dist"/qzlex731-*.tar.gz "$dist"/qzlex731-*.zip; do
  [ -e "$archive" ] || continue
  grep -q "  $(basename "$archive")\$" "$dist/SHA256SUMS" || fail "$(basename "$archive") is not in SHA256SUMS"
done

# The CRC-32 that a .gnu_debuglink holds: gzip's trailer carries the same
# CRC of its input, little-endian.
crc32_of() { gzip -c <"$1" | tail -c 8 | head -c 4 | od -An -tx4 | tr -d ' \n'; }
debuglink_of() { # <objcopy> <binary> -> "name crc"
  "$1" --dump-section .gnu_debuglink="$work/link" "$2" 2>/dev/null || return 1
  local name size
  name=$(tr '\0' '\n' <"$work/link" | head -n 1)
  size=$(stat -c %s "$work/link")
  echo "$name $(tail -c 4 "$work/link" | od -An -tx4 | tr -d ' \n')"
  [ "$size" -gt 4 ]
}

checked=0
for main in "$dist"/qzlex731-*.tar.gz "$dist"/qzlex731-*.zip; do
  [ -e "$main" ] || continue
  case "$main" in *-debug.tar.gz|*-debug.zip) continue ;; esac
  name=$(basename "$main")
  # The source archive has no platform; it is checked below.
  [[ "$name" =~ ^qzlex731-[0-9][^-]*\.tar\.gz$ ]] && continue
  case "$name" in
    *.tar.gz) top=${name%.tar.gz}; debug_archive="$dist/$top-debug.tar.gz" ;;
    *.zip) top=${name%.zip}; debug_archive="$dist/$top-debug.zip" ;;
  esac
  platform=${top#qzlex731-*-}
  system=${platform%%-*}
  case "$system" in
    linux) objcopy=objcopy; objdump=objdump
           case "$platform" in *-aarch64) objcopy=aarch64-linux-gnu-objcopy; objdump=aarch64-linux-gnu-objdump ;; esac ;;
    windows) objcopy=x86_64-w64-mingw32-objcopy; objdump=x86_64-w64-mingw32-objdump ;;
    *) fail "$name: no platform '$platform' known to this check"; continue ;;
  esac
  [ -e "$debug_archive" ] || { fail "$name has no $(basename "$debug_archive")"; continue; }
  echo "check_release: $name"
  checked=$((checked + 1))
  unpacked="$work/$platform"
  mkdir -p "$unpacked/main" "$unpacked/all"
  case "$name" in
    *.tar.gz)
      listing=$(tar -tvzf "$main"; tar -tvzf "$debug_archive")
      if [ "$(grep -vc ' 0/0 ' <<<"$listing" || true)" -gt 0 ]; then fail "$name: members not owned by 0/0"; fi
      if [ -n "$epoch" ]; then
        stamp=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')
        if [ "$(grep -vc " $stamp " <<<"$listing" || true)" -gt 0 ]; then fail "$name: members not dated $stamp"; fi
      fi
      tar -xzf "$main" -C "$unpacked/main"
      tar -xzf "$main" -C "$unpacked/all"
      tar -xzf "$debug_archive" -C "$unpacked/all" ;;
    *.zip)
      # DOS times have two-second steps: every member must carry the same one.
      times=$( (zipinfo -T "$main"; zipinfo -T "$debug_archive") | awk '/^[-d]/ { print $7 }' | sort -u | wc -l)
      [ "$times" -eq 1 ] || fail "$name: members carry $times different times"
      unzip -q "$main" -d "$unpacked/main"
      unzip -q "$main" -d "$unpacked/all"
      unzip -q -o "$debug_archive" -d "$unpacked/all" ;;
  esac
  root="$unpacked/main/$top"
  [ -d "$root" ] || { fail "$name does not unpack to $top/"; continue; }
  (cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/files"
  expected=$(bash "$here/expected_files.sh" "$system") || { fail "$name: no list of its files"; continue; }
  diff -u <(echo "$expected") "$work/files" >&2 || fail "$name: not the files of $system.files"

  # Every binary: stripped, and its debug file found the debugger's way.
  debug_files=0
  while IFS= read -r binary; do
    relative=${binary#"$root/"}
    full="$unpacked/all/$top/$relative"
    # Whole outputs first: grep -q leaving a pipe early would fail it under pipefail.
    sections=$("$objdump" -h "$binary")
    symbols=$("$objdump" -t "$binary" 2>&1)
    if grep -q '\.debug_' <<<"$sections"; then fail "$relative has debug sections"; fi
    grep -q 'no symbols' <<<"$symbols" || fail "$relative has a symbol table"
    if [ "$system" = linux ]; then
      id=$(readelf -n "$binary" | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p')
      debug="$unpacked/all/$top/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
      [ -n "$id" ] && [ -f "$debug" ] || { fail "$relative: no debug file for build-id '$id'"; continue; }
      debug_id=$(readelf -n "$debug" 2>/dev/null | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p')
      [ "$debug_id" = "$id" ] || fail "$relative: its debug file has build-id '$debug_id', not '$id'"
      case "$relative" in
        lib/qzlex731/*) grep -q ' \.qzversion ' <<<"$sections" || fail "$relative lost its .qzversion section" ;;
      esac
    else
      debug="$(dirname "$full")/.debug/$(basename "$relative").debug"
    fi
    [ -f "$debug" ] || { fail "$relative: no debug file $debug"; continue; }
    grep -q '\.debug_info' <<<"$("$objdump" -h "$debug")" || fail "$relative: its debug file holds no debug info"
    link=$(debuglink_of "$objcopy" "$binary") || { fail "$relative has no .gnu_debuglink"; continue; }
    [ "${link% *}" = "$(basename "$debug")" ] || fail "$relative: debuglink names '${link% *}', not $(basename "$debug")"
    [ "${link#* }" = "$(crc32_of "$debug")" ] || fail "$relative: debuglink CRC does not match its debug file"
    debug_files=$((debug_files + 1))
  done < <(find "$root/bin" "$root/lib/qzlex731" -type f | LC_ALL=C sort)
  kit="lib/libqzlex731hostkit.a"
  if grep -q '\.debug_' <<<"$("$objdump" -h "$root/$kit")"; then fail "$name: $kit has debug sections"; fi
  grep -q '\.debug_info' <<<"$("$objdump" -h "$unpacked/all/$top/lib/debug/$kit" 2>/dev/null)" ||
    fail "$name: the -debug archive has no lib/debug/$kit with its debug info"
  debug_total=$(cd "$unpacked/all/$top" && find . -type f -name '*.debug' | wc -l)
  [ "$debug_total" -eq "$debug_files" ] || fail "$name: $debug_total debug files for $debug_files binaries"

  if [ "$system" = windows ]; then
    # A Windows host project finds the package (a DLL suffix and every
    # edition); the host itself would run under Windows, so it is not built.
    cmake -S "$here/../install/consumer" -B "$work/win-consumer" \
          -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/mingw-w64-x86_64.cmake" \
          -Dqzlex731_DIR="$root/lib/cmake/qzlex731" >"$work/log" 2>&1 ||
      { cat "$work/log" >&2; fail "$name: a Windows host project does not find the package"; }
  fi
  [ "$system" = linux ] && [ "$platform" = "linux-$(uname -m)" ] || continue
  # A host project elsewhere: find_package, then pkg-config, each loading a module.
  cmake -S "$here/../install/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$root" >"$work/log" 2>&1 &&
    cmake --build "$work/consumer" >>"$work/log" 2>&1 || { cat "$work/log" >&2; fail "$name: find_package consumer does not build"; }
  [ "$("$work/consumer/print_text" de 1 2>&1)" = "%#1s table does not exist: %#2,31b.%#3,.31s" ] ||
    fail "$name: the find_package consumer did not print key 1 of de"
  export PKG_CONFIG_PATH="$root/lib/pkgconfig"
  moduledir=$(pkg-config --variable=moduledir qzlex731)
  [ "$(cd "$moduledir" && pwd)" = "$root/lib/qzlex731" ] || fail "pkg-config moduledir is $moduledir"
  [ "$(pkg-config --modversion qzlex731)" = "$(sed 's/^qzlex731-\([^-]*\)-.*/\1/' <<<"$top")" ] ||
    fail "pkg-config gives version $(pkg-config --modversion qzlex731)"
  # shellcheck disable=SC2046
  cc $(pkg-config --cflags qzlex731) "-DMODULE_DIR=\"$moduledir\"" -o "$work/pc_print_text" \
     "$here/../install/consumer/print_text.c" -ldl || fail "the pkg-config consumer does not build"
  # Key 4 of en is its English text as the archive's master gives it.
  en_4=$(env -u QZLEX_MODULE_DIR -u QZLEX_CATALOG_DIR "$root/bin/qzcat" number 4 2>/dev/null) ||
    fail "$name: the unpacked qzcat cannot read its master"
  [ "$("$work/pc_print_text" en 4 2>&1)" = "$en_4" ] ||
    fail "$name: the pkg-config consumer did not print key 4 of en"
  [ "$(env -u QZLEX_MODULE_DIR -u QZLEX_CATALOG_DIR "$root/bin/qzcat" en 4)" = "$en_4" ] ||
    fail "$name: the unpacked qzcat did not find its modules"
  unset PKG_CONFIG_PATH
  # The modules were stamped with the release time, and their identifier
  # carries its date.
  if [ -n "$epoch" ]; then
    record=$("$root/bin/qzcat" version en)
    grep -Eq "^ *build_time +$epoch\$" <<<"$record" || fail "$name: the modules' build_time is not $epoch"
    grep -Eq "^ *release_id +\"[0-9.]+M[0-9]P$(date -u -d "@$epoch" +%m%d%Y)\"\$" <<<"$record" ||
      fail "$name: the release identifier does not carry the date of $epoch"
  fi
done

# The source archive of every version released here.
versions=$(cd "$dist" && find . -maxdepth 1 -name 'qzlex731-*-*' -printf '%f\n' | sed -n 's/^qzlex731-\([0-9][^-]*\)-.*/\1/p' | sort -u)
for version in $versions; do
  name="qzlex731-$version.tar.gz" top="qzlex731-$version"
  source_archive="$dist/$name"
  [ -f "$source_archive" ] || { fail "no source archive $name"; continue; }
  echo "check_release: $name"
  checked=$((checked + 1))
  listing=$(tar -tvzf "$source_archive")
  if [ "$(grep -vc ' 0/0 ' <<<"$listing" || true)" -gt 0 ]; then fail "$name: members not owned by 0/0"; fi
  if [ -n "$epoch" ]; then
    stamp=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')
    if [ "$(grep -vc " $stamp " <<<"$listing" || true)" -gt 0 ]; then fail "$name: members not dated $stamp"; fi
  fi
  members=$(tar -tzf "$source_archive")
  outside=$(grep -v "^$top/" <<<"$members" || true)
  [ -z "$outside" ] || fail "$name: members outside $top/: $outside"
  if grep -Eq "(^|/)\.git(/|\$)" <<<"$members"; then fail "$name holds .git"; fi
  mkdir -p "$work/source"
  tar -xzf "$source_archive" -C "$work/source"
  src="$work/source/$top"
  grep -q "^project(qzlex731 VERSION $version " "$src/CMakeLists.txt" 2>/dev/null ||
    fail "$name: its CMakeLists.txt is not of version $version"
  for file in LICENSE NEWS.md README.md debian/copyright; do
    [ -f "$src/$file" ] || fail "$name has no $file"
  done
  (cd "$src" && scripts/build.sh) >"$work/source.log" 2>&1 ||
    { tail -n 40 "$work/source.log" >&2; fail "$name does not build with scripts/build.sh"; continue; }
  [ "$(tail -n 1 "$work/source.log")" = "$("$src/build/dev/bin/qzcat" en 3)" ] ||
    fail "$name: scripts/build.sh did not end with the text of key 3"
  if [ "${QZLEX_CHECK_SOURCE_SUITE:-0}" = 1 ]; then
    (cd "$src" && scripts/test.sh) >"$work/source-test.log" 2>&1 ||
      { tail -n 40 "$work/source-test.log" >&2; fail "$name: the test suite fails in the unpacked source"; }
  fi
  rm -rf "$work/source"
done

[ "$checked" -gt 0 ] || fail "no archive in $dist"
if [ "$failures" -gt 0 ]; then
  echo "check_release: $failures problem(s) in $dist" >&2
  exit 1
fi
echo "check_release: $checked archive(s) in $dist: archives, debug files, packages and sources as they should be"
