#!/usr/bin/env bash
# A bad catalog, end to end: a scratch copy of the project builds one
# edition, then that edition's PO file (the copy's, never the real one)
# breaks a rule. The rebuild must fail with the located message and leave
# the module built before byte for byte as it was; once the file is fixed,
# the rebuild must succeed again.
#
#   bad_catalog_rebuild.sh SOURCE_DIR SCRATCH_DIR GENERATOR MAKE_PROGRAM C_COMPILER CXX_COMPILER
set -euo pipefail
source_dir=$1 scratch=$2 generator=$3 make_program=$4 c_compiler=$5 cxx_compiler=$6
locale=fr
module_name=qzlex731$locale

fail() { echo "bad_catalog_rebuild: $*" >&2; exit 1; }
step() { echo "bad_catalog_rebuild: $*"; }

rm -rf "$scratch"
mkdir -p "$scratch/src"
# What configuring and building a module needs; tests and benchmarks are off.
for part in CMakeLists.txt cmake include runtime catalog tools docs; do
  cp -R "$source_dir/$part" "$scratch/src/"
done
po="$scratch/src/catalog/$locale.po"
cp "$po" "$scratch/good.po"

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

# Key 45 numbers its arguments %#1,8b and %#2,.31s; give the first the
# wrong width. The error names the line of the entry's msgstr keyword.
# (The translators' comments show the numbered form too: skip them.)
bad_line=$(grep -n -F '%#1,8b' "$po" | grep -v '^[0-9]*:#' | head -n 1 | cut -d: -f1)
[ -n "$bad_line" ] || fail "key 45's %#1,8b is not in $po any more; pick another break"
msgstr_line=$(awk -v until="$bad_line" 'NR <= until && /^msgstr/ { n = NR } END { print n }' "$po")
sed -i "${bad_line}s/%#1,8b/%#1,9b/" "$po"
expected="$po:$msgstr_line: error: $locale key 45: argument 1 is %#1,8b in English order, found %#1,9b"

step "rebuilding with key 45 broken"
if build; then
  cat "$scratch/build.log" >&2
  fail "the build succeeded with a broken catalog"
fi
grep -q -F -- "$expected" "$scratch/build.log" ||
  { cat "$scratch/build.log" >&2; fail "the build log lacks: $expected"; }
step "failed as it should: $expected"
cmp -s "$module" "$scratch/before.so" || fail "the failed build changed $module"
step "$module_name.so is unchanged"

step "rebuilding with the catalog fixed"
cp "$scratch/good.po" "$po"
build || { cat "$scratch/build.log" >&2; fail "the fixed catalog does not build"; }
grep -q "Compiling the $locale catalog" "$scratch/build.log" || fail "the fixed catalog was not compiled again"
[ -f "$module" ] || fail "no $module after the fixed build"
step "the fixed catalog builds again"
rm -rf "$scratch"
