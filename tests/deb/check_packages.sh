#!/usr/bin/env bash
# Checks the Debian packages in DIR the way a distribution's user meets
# them, without installing anything: each is unpacked with dpkg -x into one
# folder, then
#   - the fields: the modules and development files Multi-Arch: same, the
#     development files and tools tied to the modules of the same version;
#   - the modules under /usr/lib/<triplet>/qzlex731, each linking nothing
#     (the pseudo editions with the development files, in qzlex731-pseudo)
#     and exporting exactly its four symbols (tests/check_module_artifact.sh);
#   - the packaged qzcat finds its modules and catalog sources relative to
#     its own folder, and its man page is there;
#   - the modules' build record gives the build time in UTC, whatever the
#     zone of the build (debian/rules pins it);
#   - a host project finds the unpacked -dev package with find_package and
#     with pkg-config, looking nowhere else, and prints a text; the .pc
#     names the package's fixed prefix, so pkg-config's flags name no folder;
#   - no licence file besides debian/copyright's.
#
#   tests/deb/check_packages.sh DIR
set -euo pipefail
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: tests/deb/check_packages.sh DIR" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
tests=$(cd "$here/.." && pwd)
source "$tests/support/pkg_config_words.sh"
dir=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qzlex-deb-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "check_packages: FAIL: $*" >&2; failures=$((failures + 1)); }

deb_of() { # <package> -> its .deb in DIR
  local found=("$dir/$1"_*.deb)
  [ -f "${found[0]}" ] || { echo "check_packages: FAIL: no $1 package in $dir" >&2; exit 1; }
  echo "${found[0]}"
}
modules=$(deb_of qzlex731-modules) dev=$(deb_of qzlex731-dev) tools=$(deb_of qzlex731-tools)
version=$(dpkg-deb -f "$modules" Version)
triplet=$(dpkg-architecture -q DEB_HOST_MULTIARCH -a "$(dpkg-deb -f "$modules" Architecture)" 2>/dev/null)

field_is() { # <deb> <field> <expected>
  local value
  value=$(dpkg-deb -f "$1" "$2")
  [ "$value" = "$3" ] || fail "$(basename "$1"): $2 is '$value', not '$3'"
}
field_is "$modules" Multi-Arch same
# The description names the editions of the table, in its order.
editions=$(cmake -DEDITIONS="$tests/../catalog/editions.txt" -DKIND=released -P "$tests/../cmake/EditionTable.cmake" 2>&1 | tr '\n' ' ')
grep -qF "(${editions% })," <<<"$(dpkg-deb -f "$modules" Description)" ||
  fail "$(basename "$modules"): the description does not name the editions (${editions% }): $(dpkg-deb -f "$modules" Description)"
field_is "$dev" Multi-Arch same
depends_on_modules() { # <deb>: an exact dependency on the modules of its version
  grep -qE "(^|, )qzlex731-modules \(= $version\)(,|\$)" <<<"$(dpkg-deb -f "$1" Depends)" ||
    fail "$(basename "$1") does not depend on qzlex731-modules (= $version): $(dpkg-deb -f "$1" Depends)"
}
depends_on_modules "$dev"
depends_on_modules "$tools"

root="$work/root"
for deb in "$modules" "$dev" "$tools"; do
  dpkg -x "$deb" "$root"
  (cd "$root" && dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$') >"$work/$(basename "$deb").list"
done

# The modules: one per edition of catalog/editions.txt (the release
# archives' list), where the package says, each as the build made it.
module_dir="$root/usr/lib/$triplet/qzlex731"
expected_modules=$(bash "$tests/release/expected_files.sh" linux | sed -n 's|^lib/qzlex731/||p') ||
  { echo "check_packages: FAIL: no list of the modules (above)" >&2; exit 1; }
found_modules=$(cd "$module_dir" 2>/dev/null && find . -maxdepth 1 -name 'qzlex731*' -printf '%f\n' | LC_ALL=C sort)
[ "$found_modules" = "$expected_modules" ] ||
  fail "usr/lib/$triplet/qzlex731 does not hold one module per edition of catalog/editions.txt:
$(diff <(echo "$expected_modules") <(echo "$found_modules") || true)"
for module in "$module_dir"/qzlex731*.so; do
  [ -f "$module" ] || continue
  name=$(basename "$module" .so)
  report=$(bash "$tests/check_module_artifact.sh" readelf "$module" "$name.so" qzextent qzextver qzvercn1 "$name") ||
    fail "$name.so in the package is not a sound module: $report"
done
stray=$(grep -Ev "^\./usr/(lib/$triplet/qzlex731|share/doc|share/lintian/overrides)/" "$work/$(basename "$modules").list" || true)
[ -z "$stray" ] || fail "qzlex731-modules holds files outside the module folder: $stray"

# The pseudo editions (a line of editions.txt whose exceptions, its sixth
# column, hold the word pseudo) come with the development files, in a folder
# of their own beside the module folder, and never with the modules.
pseudo_locales=$(awk -F'|' '/^[ \t]*(#|$)/ { next }
  { locale = $1; gsub(/[ \t]/, "", locale); if ($6 ~ /(^|[ \t])pseudo([ \t]|$)/) print locale }' \
  "$root/usr/share/qzlex731/editions.txt")
[ -n "$pseudo_locales" ] || fail "the packaged editions.txt names no pseudo edition"
for locale in $pseudo_locales; do
  name=qzlex731$locale
  grep -qx "\./usr/lib/$triplet/qzlex731-pseudo/$name.so" "$work/$(basename "$dev").list" ||
    fail "qzlex731-dev does not hold usr/lib/$triplet/qzlex731-pseudo/$name.so"
  report=$(bash "$tests/check_module_artifact.sh" readelf "$root/usr/lib/$triplet/qzlex731-pseudo/$name.so" "$name.so" \
    qzextent qzextver qzvercn1 "$name") || fail "$name.so in qzlex731-dev is not a sound module: $report"
  [ ! -e "$module_dir/$name.so" ] || fail "the pseudo edition $name is in the module folder"
  env -u QZLEX_MODULE_DIR -u QZLEX_CATALOG_DIR "$root/usr/bin/qzcat" "$locale" 26 >"$work/log" 2>&1 ||
    { cat "$work/log" >&2; fail "the unpacked qzcat does not serve the pseudo edition $locale"; }
done

# The packaged qzcat, unpacked: its modules and catalog sources are found
# relative to its own folder.
qzcat="$root/usr/bin/qzcat"
# Key 4 of en is its English text as the packaged master gives it.
en_4=$(env -u QZLEX_MODULE_DIR -u QZLEX_CATALOG_DIR "$qzcat" number 4 2>/dev/null) ||
  fail "the unpacked qzcat cannot read its master"
[ "$(env -u QZLEX_MODULE_DIR -u QZLEX_CATALOG_DIR "$qzcat" en 4 2>&1)" = "$en_4" ] ||
  fail "the unpacked qzcat does not print key 4 of en: $(env -u QZLEX_MODULE_DIR -u QZLEX_CATALOG_DIR "$qzcat" en 4 2>&1)"
env -u QZLEX_MODULE_DIR -u QZLEX_CATALOG_DIR "$qzcat" stats >"$work/stats" 2>&1 ||
  { cat "$work/stats" >&2; fail "the unpacked qzcat stats fails"; }
"$qzcat" --version | grep -qx "qzcat (qzlex731) ${version%%-*}" || fail "qzcat --version is not ${version%%-*}"
for program in qzcat qzcc; do
  [ -f "$root/usr/share/man/man1/$program.1.gz" ] || fail "qzlex731-tools has no man page for $program"
done
"$root/usr/bin/qzcc" number --master "$root/usr/share/qzlex731/messages.pot" 3 >"$work/log" 2>&1 ||
  { cat "$work/log" >&2; fail "the unpacked qzcc cannot read the packaged master"; }

# The build record's local time is UTC's, as the release has it, so that the
# packages do not depend on the builder's zone (scripts/deb.sh builds in
# another one to show it).
for module in "$module_dir"/qzlex731*.so; do
  [ -f "$module" ] || continue
  "$qzcat" version "$module" >"$work/version" 2>&1 || { cat "$work/version" >&2; fail "qzcat version $module fails"; continue; }
  seconds=$(sed -n 's/^  build_time  *\([0-9]*\)$/\1/p' "$work/version")
  text=$(sed -n 's/^  build_time_text  *"\(.*\)"$/\1/p' "$work/version")
  utc=$(TZ=UTC LC_ALL=C date -d "@${seconds:-0}" '+%a %b %e %H:%M:%S UTC %Y')
  [ -n "$seconds" ] && [ "$text" = "$utc" ] ||
    fail "$(basename "$module"): build time '$seconds' written '$text', not in UTC ('$utc')"
done

# A host project against the unpacked development files and no others (a
# qzlex731 installed on this machine or named by the environment must not
# stand in for them): find_package looks in CMAKE_PREFIX_PATH alone once
# project() has found the compilers...
cat >"$work/only_the_unpacked_tree.cmake" <<'CMAKE'
foreach(place IN ITEMS PACKAGE_ROOT_PATH CMAKE_ENVIRONMENT_PATH SYSTEM_ENVIRONMENT_PATH CMAKE_SYSTEM_PATH
                       PACKAGE_REGISTRY SYSTEM_PACKAGE_REGISTRY)
  set(CMAKE_FIND_USE_${place} OFF)
endforeach()
CMAKE
cmake -S "$tests/install/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$root/usr" \
  -DCMAKE_PROJECT_INCLUDE="$work/only_the_unpacked_tree.cmake" >"$work/log" 2>&1 &&
  cmake --build "$work/consumer" >>"$work/log" 2>&1 || { cat "$work/log" >&2; fail "the find_package host does not build"; }
found=$(sed -n 's/^qzlex731_DIR:PATH=//p' "$work/consumer/CMakeCache.txt" 2>/dev/null || true)
[ "$found" = "$root/usr/lib/$triplet/cmake/qzlex731" ] ||
  fail "find_package found qzlex731 in '$found', not in the unpacked $root/usr/lib/$triplet/cmake/qzlex731"
[ "$("$work/consumer/print_text" de 1 2>&1)" = "%#1s table does not exist: %#2,31b.%#3,.31s" ] ||
  fail "the find_package host did not print key 1 of de"
[ "$("$work/consumer/print_text_hostkit" de 1 2>&1)" = "%#1s table does not exist: %#2,31b.%#3,.31s" ] ||
  fail "the host kit host did not print key 1 of de"
# ... and pkg-config, looking in the unpacked tree alone. The package's .pc
# names its fixed prefix: the header and the kit lie in the system's
# folders, which pkg-config leaves out of the flags, and moduledir is the
# modules' folder as installed.
unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR
export PKG_CONFIG_LIBDIR="$root/usr/lib/$triplet/pkgconfig"
pkg_config_words words --variable=pcfiledir qzlex731 || words=()
[ "${words[*]}" = "$PKG_CONFIG_LIBDIR" ] || fail "pkg-config found qzlex731.pc in '${words[*]}', not in $PKG_CONFIG_LIBDIR"
flags=" $(pkg-config --cflags --libs qzlex731) "
case "$flags" in *" -I"* | *" -L"*) fail "pkg-config --cflags --libs names folders: $flags" ;; esac
case "$flags" in *" -lqzlex731hostkit "*) ;; *) fail "pkg-config --libs does not link the host kit: $flags" ;; esac
moduledir=$(pkg-config --variable=moduledir qzlex731)
[ "$moduledir" = "/usr/lib/$triplet/qzlex731" ] || fail "pkg-config moduledir is $moduledir, not /usr/lib/$triplet/qzlex731"
[ "$(pkg-config --modversion qzlex731)" = "${version%%-*}" ] || fail "pkg-config gives version $(pkg-config --modversion qzlex731)"
# Against the unpacked tree the prefix is redefined, relative to the scratch
# folder: pkg-config writes the blanks of a redefined prefix unescaped, so
# that a TMPDIR holding one could not be read back from its flags.
cd "$work"
unpacked=(--define-variable=prefix=root/usr)
pkg_config_words words "${unpacked[@]}" --variable=moduledir qzlex731 || words=()
[ "${words[*]}" = "root/usr/lib/$triplet/qzlex731" ] ||
  fail "pkg-config moduledir under the unpacked prefix is ${words[*]}, not root/usr/lib/$triplet/qzlex731"
pkg_config_words cflags "${unpacked[@]}" --cflags qzlex731 || fail "pkg-config --cflags qzlex731 fails"
cc "${cflags[@]}" "-DMODULE_DIR=\"$module_dir\"" -o "$work/pc_print_text" \
   "$tests/install/consumer/print_text.c" -ldl || fail "the pkg-config host does not build"
[ "$("$work/pc_print_text" en 4 2>&1)" = "$en_4" ] || fail "the pkg-config host did not print key 4 of en"
cd - >/dev/null
unset PKG_CONFIG_LIBDIR

# The licence is in each package's copyright file, nowhere else.
licences=$(cd "$root" && find . -iname 'LICENSE*' -o -iname 'COPYING*')
[ -z "$licences" ] || fail "licence files besides debian/copyright: $licences"

if [ "$failures" -gt 0 ]; then
  echo "check_packages: $failures problem(s) in $dir" >&2
  exit 1
fi
echo "check_packages: the packages of $version in $dir unpack and serve a host as they should"
