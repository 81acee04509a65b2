#!/usr/bin/env bash
# Bad catalogs, end to end: a scratch copy of the project builds one edition,
# then that edition's PO file and the edition table (the copy's, never the
# real ones) get one fault at a time, as translators' editors and careless
# hands make them. Each rebuild must either fail with the located message
# and leave the module built before byte for byte as it was, or build the
# module the clean file gives, byte for byte. A touched but unchanged
# catalog relinks nothing.
#
#   bad_catalog_rebuild.sh SOURCE_DIR SCRATCH_DIR GENERATOR MAKE_PROGRAM C_COMPILER CXX_COMPILER
set -euo pipefail
source_dir=$1 scratch=$2 generator=$3 make_program=$4 c_compiler=$5 cxx_compiler=$6
locale=fr
module_name=qzlex731$locale
# The same build time for every build, so that equal texts give equal files.
export SOURCE_DATE_EPOCH=1766000000 TZ=UTC

fail() { echo "bad_catalog_rebuild: $*" >&2; exit 1; }
step() { echo "bad_catalog_rebuild: $*"; }

rm -rf "$scratch"
mkdir -p "$scratch/src"
# What configuring and building a module needs; tests and benchmarks are off.
for part in CMakeLists.txt cmake include runtime catalog lib buildtime tools docs; do
  cp -R "$source_dir/$part" "$scratch/src/"
done
po="$scratch/src/catalog/$locale.po"
table="$scratch/src/catalog/editions.txt"
# Fuzzy entries, which msgmerge leaves after an English change, made
# untranslated (the same module): the faults below meet every entry in its
# plain layout, without a fuzzy flag or "#|" lines of its own.
if [ -n "$(msgattrib --only-fuzzy --no-obsolete "$po" | sed -n '/^msgctxt /p')" ]; then
  msgattrib --clear-fuzzy --empty --clear-previous -o "$po.reviewed" "$po" || fail "msgattrib cannot read $po"
  mv "$po.reviewed" "$po"
fi
cp "$po" "$scratch/good.po"
cp "$table" "$scratch/good.txt"

step "configuring a scratch build in $scratch/build"
cmake -S "$scratch/src" -B "$scratch/build" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
  -DCMAKE_C_COMPILER="$c_compiler" -DCMAKE_CXX_COMPILER="$cxx_compiler" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log" >&2; fail "the scratch build does not configure"; }
build() { cmake --build "$scratch/build" --target "$module_name" >"$scratch/build.log" 2>&1; }

step "building $module_name"
build || { cat "$scratch/build.log" >&2; fail "the good catalog does not build"; }
module="$scratch/build/modules/$module_name.so"
[ -f "$module" ] || fail "no $module after a good build"
cp -p "$module" "$scratch/before.so"

# Ninja 1.11 ends a depfile's path at an apostrophe: under such a scratch
# path the header dependencies it records name files that do not exist, and
# every build compiles everything again. A relink then says nothing of the
# catalog's rules, and that check is left out, saying why. (The loop stops
# at the first such path, which ends ninja early: its status says nothing.)
rebuilds_everything=""
if [ "$generator" = Ninja ]; then
  lost=$("$make_program" -C "$scratch/build" -t deps 2>/dev/null | sed -n 's/^    //p' | while IFS= read -r dep; do
    [[ $dep == /* ]] || dep="$scratch/build/$dep"
    [ -e "$dep" ] || { echo "$dep"; break; }
  done) || true
  [ -z "$lost" ] ||
    rebuilds_everything="ninja $("$make_program" --version) recorded a dependency that does not exist, $lost, so it rebuilds everything every time (it cuts a depfile's paths at an apostrophe)"
fi

step "touching $locale.po"
sleep 1
touch "$po"
build || { cat "$scratch/build.log" >&2; fail "the touched catalog does not build"; }
if [ -n "$rebuilds_everything" ]; then
  step "not checking that an unchanged catalog relinks nothing: $rebuilds_everything"
elif grep -q "Linking" "$scratch/build.log"; then
  cat "$scratch/build.log" >&2
  fail "an unchanged catalog relinked $module_name"
fi
[ -n "$rebuilds_everything" ] || [ "$module" -ot "$scratch/good.po" ] ||
  [ "$(stat -c %Y "$module")" = "$(stat -c %Y "$scratch/before.so")" ] || fail "an unchanged catalog rewrote $module"

line_of() { grep -n -F -- "$1" "$2" | head -n 1 | cut -d: -f1; }

# expect_failure NAME MESSAGE: the build fails, its log holds MESSAGE, and
# the module is as it was.
expect_failure() {
  if build; then
    cat "$scratch/build.log" >&2
    fail "$1: the build succeeded"
  fi
  grep -q -F -- "$2" "$scratch/build.log" || { cat "$scratch/build.log" >&2; fail "$1: the build log lacks: $2"; }
  cmp -s "$module" "$scratch/before.so" || fail "$1: the failed build changed $module"
  step "$1: failed as it should, $module_name.so unchanged: $2"
}

# expect_clean_module NAME: the build succeeds and makes the module of the clean file.
expect_clean_module() {
  build || { cat "$scratch/build.log" >&2; fail "$1: the build failed"; }
  cmp -s "$module" "$scratch/before.so" || fail "$1: the module differs from the clean file's"
  step "$1: builds the module of the clean file"
}

restore() { cp "$scratch/good.po" "$po"; cp "$scratch/good.txt" "$table"; }

# Key 45 numbers its arguments %#1,8b and %#2,.31s; give the first the
# wrong width. The error names the line and column of the directive.
# (The translators' comments show the numbered form too: skip them.)
bad_line=$(grep -n -F '%#1,8b' "$po" | grep -v '^[0-9]*:#' | head -n 1 | cut -d: -f1)
[ -n "$bad_line" ] || fail "key 45's %#1,8b is not in $po any more; pick another break"
column=$(sed -n "${bad_line}p" "$po" | awk '{ print index($0, "%#1,8b") }')
sed -i "${bad_line}s/%#1,8b/%#1,9b/" "$po"
expect_failure "a wrong width" \
  "$po:$bad_line:$column: error: $locale key 45: argument 1 is %#1,8b in English order, found %#1,9b"

restore
line=$(line_of 'msgctxt "1090:3"' "$po")
sed -i "${line}a #, fuzzy" "$po"
expect_failure "a flag inside an entry" "$po:$((line + 1)):1: error: a comment inside an entry"

restore
line=$(line_of 'msgid "Data Set Control"' "$po")
sed -i "$((line + 1))s/^msgstr \"\"/msgstr \"Contrôle des jeux de données\"/" "$po"
expect_failure "a translated key 154" "$po:$((line + 1)):1: error: $locale key 154: stays English in every edition"

restore
sed -i 's/^"Language: fr\\n"/"Language: de\\n"/' "$po"
expect_failure "another edition's Language" \
  "$po:$(line_of '"Language: de' "$po"):2: error: the header's Language is de"

restore
sed -i 's/charset=UTF-8/charset=UTF-8x/' "$po"
expect_failure "charset=UTF-8x" "$po:$(line_of 'charset=UTF-8x' "$po"):2: error: the header declares charset=UTF-8x"

restore
printf '\xef\xbb\xbf' | cat - "$scratch/good.po" >"$po"
expect_failure "a byte-order mark" "$po:1:1: error: the file starts with a UTF-8 byte-order mark"

# Lone CRs and CR LF line ends read as the same lines; a comment that ends
# in a lone CR is refused, since gettext reads on to the next LF there.
lone_crs() {
  python3 - "$po" "$1" <<'PY'
import sys
path, first = sys.argv[1], sys.argv[2]
text = open(path, encoding="utf-8").read()
keyword = text.index('msgctxt "1090:3"')
start = keyword if first == "msgctxt" else text.rfind(first, 0, keyword)
end = text.index("\n\n", start)
open(path, "w", encoding="utf-8", newline="").write(text[:start] + text[start:end].replace("\n", "\r") + text[end:])
PY
}
restore
lone_crs msgctxt
expect_clean_module "lone CRs inside one entry"
restore
line=$(( $(line_of 'msgctxt "1090:3"' "$po") - 1 ))
lone_crs "#."
expect_failure "a comment that ends in a lone CR" "$po:$line:25: error: a comment ends in a lone CR"
restore
sed -i 's/$/\r/' "$po"
expect_clean_module "CR LF line ends"

# The edition table: a blank before a locale keeps its module; a bad value
# stops the build at its line and column.
restore
sed -i 's/^fr /  fr /' "$table"
expect_clean_module "blanks before the locale in editions.txt"
restore
line=$(line_of 'fr ' "$table")
sed -i "${line}s/| à è é ê î /| U+ZZZZ /" "$table"
expect_failure "a bad code point in editions.txt" "$table:$line:"
grep -q -F "not a code point: \"U+ZZZZ\"" "$scratch/build.log" || fail "the build log does not name U+ZZZZ"
restore
sed -i 's/^fr /Fr /' "$table"
expect_failure "an upper-case locale in editions.txt" "$table:$line: error: the locale is two lower-case letters, found \"Fr\""

step "rebuilding with the catalog fixed"
restore
build || { cat "$scratch/build.log" >&2; fail "the fixed catalog does not build"; }
[ -f "$module" ] || fail "no $module after the fixed build"
cmp -s "$module" "$scratch/before.so" || fail "the fixed catalog does not give the module it gave before"
step "the fixed catalog builds again"
rm -rf "$scratch"
if [ -n "$rebuilds_everything" ]; then
  echo "SKIP: every other check holds; not checked that an unchanged catalog relinks nothing: $rebuilds_everything"
  exit 77
fi
