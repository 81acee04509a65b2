#!/usr/bin/env bash
# Checks a release folder as a host team receives it:
#   - the folder holds SHA256SUMS and exactly the archives it lists, each of
#     which it verifies;
#   - each archive unpacks to exactly the files of <system>.files (whose
#     line with {edition} stands for one module per released edition of
#     catalog/editions.txt, and {pseudo} for one per pseudo edition), every
#     member owned by 0/0, dated SOURCE_DATE_EPOCH (when given), and of a
#     fixed mode: files 0644 or 0755, folders 0755, nothing else;
#   - modules and tools carry no symbol table and no debug section, the
#     Linux modules keep their .qzversion section;
#   - each binary's debug file is where the debugger looks (ELF: its
#     build-id; PE: its .gnu_debuglink), and its debuglink CRC matches;
#   - the static host kit carries no debug section; its debug build is in
#     the -debug archive;
#   - a host project in a folder of its own finds the unpacked Linux
#     package with find_package and with pkg-config and prints a text;
#   - the man pages carry the release's date;
#   - the source archive of each version holds exactly the files of the
#     commit this checkout is at (QZLEX_SOURCE_COMMIT, default HEAD), with
#     their contents and modes, and builds with the README's first command
#     (scripts/build.sh); QZLEX_CHECK_SOURCE_SUITE=1 runs the whole suite
#     in it too (scripts/test.sh), which takes long.
#
#   tests/release/check_release.sh DIST [SOURCE_DATE_EPOCH]
set -euo pipefail
# The archivers read what they are asked, not the caller's options; dates
# are shown and compared in UTC.
unset TAR_OPTIONS TAPE ZIPOPT ZIP UNZIP UNZIPOPT ZIPINFO ZIPINFOOPT GZIP BZIP2 XZ_OPT XZ_DEFAULTS
export TZ=UTC LC_ALL=C
if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -d "$1" ] || ! [[ "${2:-0}" =~ ^[0-9]+$ ]]; then
  echo "usage: tests/release/check_release.sh DIST [SOURCE_DATE_EPOCH]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/pkg_config_words.sh"
dist=$(cd "$1" && pwd)
epoch="${2:-}"
work=$(mktemp -d "${TMPDIR:-/tmp}/qzlex-release-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "check_release: FAIL: $*" >&2; failures=$((failures + 1)); }

# The folder is one release: SHA256SUMS, and every archive it lists, each
# once, and nothing else.
listed=""
if [ -f "$dist/SHA256SUMS" ]; then
  malformed=$(grep -nvE '^[0-9a-f]{64}  qzlex731-[A-Za-z0-9._-]+\.(tar\.gz|zip)$' "$dist/SHA256SUMS" || true)
  [ -z "$malformed" ] || fail "SHA256SUMS has lines that are not '<sha256>  <archive>': $(head -n 3 <<<"$malformed")"
  listed=$(sed -n 's/^[0-9a-f]\{64\}  //p' "$dist/SHA256SUMS" | LC_ALL=C sort)
  twice=$(uniq -d <<<"$listed")
  [ -z "$twice" ] || fail "SHA256SUMS lists more than once: $twice"
  [ -n "$listed" ] || fail "SHA256SUMS lists no archive"
  (cd "$dist" && sha256sum --quiet --strict -c SHA256SUMS) || fail "SHA256SUMS does not verify"
else
  fail "no SHA256SUMS in $dist"
fi
present=$(cd "$dist" && find . -mindepth 1 -maxdepth 1 ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort)
unlisted=$(LC_ALL=C comm -23 <(echo "$present") <(echo "$listed") | grep . || true)
[ -z "$unlisted" ] || fail "the folder holds what SHA256SUMS does not list (a release folder holds one release): $(echo $unlisted)"
while IFS= read -r entry; do
  [ -z "$entry" ] || { [ -f "$dist/$entry" ] && [ ! -L "$dist/$entry" ]; } || fail "$entry is not a file"
done <<<"$present"

# check_modes NAME: reads an archive's long listing (tar -tv or zipinfo)
# and fails every member that is not a file of mode 0644 or 0755 or a
# folder of mode 0755: nothing group- or world-writable, no links.
check_modes() {
  local bad
  bad=$(grep -E '^[-dlbcps?][-rwxsStT]{9} ' | grep -vE '^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x) ' |
    sed -E 's/^([^ ]+) .* ([^ ]+)$/\1 \2/' || true)
  [ -z "$bad" ] ||
    fail "$1: $(wc -l <<<"$bad") member(s) not of mode 0644 or 0755 (files) or 0755 (folders), e.g. $(head -n 5 <<<"$bad" | tr '\n' ';')"
}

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
      check_modes "$name and its -debug archive" <<<"$listing"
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
      # Unix modes only where the archive says they are Unix ones.
      made_elsewhere=$( (zipinfo "$main"; zipinfo "$debug_archive") | awk '$1 ~ /^[-d]/ && $3 != "unx"' | head -n 3)
      [ -z "$made_elsewhere" ] || fail "$name: members without Unix modes: $made_elsewhere"
      check_modes "$name and its -debug archive" <<<"$( (zipinfo "$main"; zipinfo "$debug_archive") | awk '$1 ~ /^[-d]/')"
      unzip -q "$main" -d "$unpacked/main"
      unzip -q "$main" -d "$unpacked/all"
      unzip -q -o "$debug_archive" -d "$unpacked/all" ;;
  esac
  root="$unpacked/main/$top"
  [ -d "$root" ] || { fail "$name does not unpack to $top/"; continue; }
  # Each man page is dated: with the release's date when it is known.
  for page in "$root"/share/man/man1/*.1; do
    [ -f "$page" ] || continue
    page_date=$(sed -nE 's/^\.TH [^ ]+ [1-9] "([^"]*)".*/\1/p' "$page")
    want=${epoch:+$(date -u -d "@$epoch" +%Y-%m-%d)}
    [[ "$page_date" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] && [ "${want:-$page_date}" = "$page_date" ] ||
      fail "$name: ${page#"$root/"} is dated '$page_date'${want:+, not $want}"
  done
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
        lib/qzlex731/*|lib/qzlex731-pseudo/*) grep -q ' \.qzversion ' <<<"$sections" || fail "$relative lost its .qzversion section" ;;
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
  done < <(find "$root/bin" "$root/lib/qzlex731" "$root/lib/qzlex731-pseudo" -type f | LC_ALL=C sort)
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
  pkg_config_words words --variable=moduledir qzlex731 || words=()
  moduledir=${words[*]}
  [ "$(cd "$moduledir" && pwd)" = "$root/lib/qzlex731" ] || fail "pkg-config moduledir is $moduledir"
  [ "$(pkg-config --modversion qzlex731)" = "$(sed 's/^qzlex731-\([^-]*\)-.*/\1/' <<<"$top")" ] ||
    fail "pkg-config gives version $(pkg-config --modversion qzlex731)"
  pkg_config_words cflags --cflags qzlex731 || fail "pkg-config --cflags qzlex731 fails"
  cc "${cflags[@]}" "-DMODULE_DIR=\"$moduledir\"" -o "$work/pc_print_text" \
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
versions=$(cd "$dist" && find . -maxdepth 1 -name 'qzlex731-*' -printf '%f\n' |
  sed -n 's/^qzlex731-\([0-9][^-]*\)-.*/\1/p; s/^qzlex731-\([0-9][^-]*\)\.tar\.gz$/\1/p' | sort -u)
for version in $versions; do
  name="qzlex731-$version.tar.gz" top="qzlex731-$version"
  source_archive="$dist/$name"
  [ -f "$source_archive" ] || { fail "no source archive $name"; continue; }
  echo "check_release: $name"
  checked=$((checked + 1))
  listing=$(tar -tvzf "$source_archive")
  check_modes "$name" <<<"$listing"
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
  # Exactly the commit's files, both ways, each with its content and mode.
  commit="${QZLEX_SOURCE_COMMIT:-HEAD}"
  if tree=$(git -C "$here/../.." ls-tree -r "$commit" 2>&1); then
    awk -F '\t' '{ split($1, f, " "); print f[1] " " f[3] " " $2 }' <<<"$tree" | LC_ALL=C sort -k3 >"$work/commit.files"
    (cd "$src" && find . -type f -printf '%P\n' | LC_ALL=C sort) >"$work/archive.names"
    (cd "$src" && git hash-object --no-filters --stdin-paths <"$work/archive.names") >"$work/archive.blobs"
    (cd "$src" && while IFS= read -r f; do [ -x "$f" ] && echo 100755 || echo 100644; done <"$work/archive.names") >"$work/archive.modes"
    paste -d ' ' "$work/archive.modes" "$work/archive.blobs" "$work/archive.names" | LC_ALL=C sort -k3 >"$work/archive.files"
    missing=$(LC_ALL=C comm -23 <(cut -d ' ' -f 3- "$work/commit.files") "$work/archive.names" | head -n 10)
    extra=$(LC_ALL=C comm -13 <(cut -d ' ' -f 3- "$work/commit.files") "$work/archive.names" | head -n 10)
    changed=$(LC_ALL=C join -1 3 -2 3 -o 0,1.1,1.2,2.1,2.2 "$work/commit.files" "$work/archive.files" 2>/dev/null |
      awk '$2 != $4 || $3 != $5 { print $1 }' | head -n 10)
    [ -z "$missing" ] || fail "$name lacks files of commit $commit: $(echo $missing)"
    [ -z "$extra" ] || fail "$name holds files that commit $commit has not: $(echo $extra)"
    [ -z "$changed" ] || fail "$name holds files whose content or mode is not commit $commit's: $(echo $changed)"
    links=$(cd "$src" && find . ! -type f ! -type d | head -n 5)
    [ -z "$links" ] || fail "$name holds what is neither file nor folder: $links"
    # Its folders are those the files lie in, and no other.
    dirs_expected=$(cut -d ' ' -f 3- "$work/commit.files" | awk -F / '{ p = ""; for (i = 1; i < NF; i++) { p = p (i > 1 ? "/" : "") $i; print p } }' | LC_ALL=C sort -u)
    dirs_found=$(cd "$src" && find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort)
    [ "$dirs_expected" = "$dirs_found" ] ||
      fail "$name holds other folders than commit $commit's files lie in: $(diff <(echo "$dirs_expected") <(echo "$dirs_found") | grep '^[<>]' | head -n 5 | tr '\n' ' ')"
  else
    fail "cannot list the files of commit $commit to compare $name with (run from a git checkout of the release's commit): $tree"
  fi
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
