#!/usr/bin/env bash
# A new edition is one line in catalog/editions.txt and one PO file: in a
# scratch copy of the project, an edition made with msginit (a few keys
# translated, the rest left to English) passes qzcat check, builds, and
# passes the suite's edition tests, with no other file touched; the lists
# the release and package checks hold it to name its module, and an install
# holds it. Then the PO file goes: the next build stops, naming it. Then the
# line goes: the module leaves the build's module folder and the prefix.
# Its locale is the first of a few that the project does not have yet, so
# the test still runs once one of them has become a real edition.
#
#   new_edition.sh SOURCE_DIR SCRATCH_DIR GENERATOR MAKE_PROGRAM C_COMPILER CXX_COMPILER
set -euo pipefail
source_dir=$1 scratch=$2 generator=$3 make_program=$4 c_compiler=$5 cxx_compiler=$6
jobs=4

fail() { echo "new_edition: $*" >&2; exit 1; }
step() { echo "new_edition: $*"; }

rm -rf "$scratch"
mkdir -p "$scratch/src"
for part in CMakeLists.txt LICENSE README.md cmake include runtime catalog lib buildtime tools docs tests; do
  cp -R "$source_dir/$part" "$scratch/src/"
done
catalog="$scratch/src/catalog"
# The table's locales: the first column of every line that is not a comment.
taken=" $(sed -n 's/^[[:space:]]*\([^#[:space:]|][^[:space:]|]*\)[[:space:]]*|.*/\1/p' "$catalog/editions.txt" | tr '\n' ' ')"
locale=""
for candidate in nl sv fi da nb cs hu pt; do
  case "$taken" in *" $candidate "*) continue ;; esac
  [ -e "$catalog/$candidate.po" ] || { locale=$candidate; break; }
done
[ -n "$locale" ] || fail "every candidate locale is an edition already; add one to the list"
step "the new edition is $locale (the texts below are Dutch whatever its name)"

step "making $locale.po with msginit"
msginit --no-translator -l "$locale" -i "$catalog/messages.pot" -o "$catalog/$locale.po" >"$scratch/msginit.log" 2>&1 ||
  { cat "$scratch/msginit.log" >&2; fail "msginit failed"; }

# A few translations: one argument, two numbered arguments, a text with
# line breaks and an option name, and a label. Each replaces the empty
# msgstr of its msgctxt.
translate() {
  local context=$1 text=$2
  awk -v context="msgctxt \"$context\"" -v text="$text" '
    $0 == context { pending = 1 }
    pending && $0 == "msgstr \"\"" { print "msgstr \"" text "\""; pending = 0; found = 1; next }
    { print }
    END { if (!found) exit 1 }' "$catalog/$locale.po" >"$catalog/$locale.po.new" ||
    fail "no empty msgstr for $context in $locale.po"
  mv "$catalog/$locale.po.new" "$catalog/$locale.po"
}
translate 1090:3 "CLI-fout bij het maken van de verbinding: %s"
translate 1090:24 "Kan tabel %#1s niet vergrendelen vanwege: %#2s"
translate 1090:27 "Ongeldig UPDATELOCK_TYPE van %s.%n Stuurprogramma kan dit niet."
translate 1090:133 "Servernaam:"
printf '%-8s | %-19s | %-28s | %-49s | %-35s |\n' "$locale" "New edition $locale" "é ë ï ö" "" "" >>"$catalog/editions.txt"

step "configuring a scratch build with the tests in $scratch/build"
cmake -S "$scratch/src" -B "$scratch/build" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
  -DCMAKE_C_COMPILER="$c_compiler" -DCMAKE_CXX_COMPILER="$cxx_compiler" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log" >&2; fail "the scratch build does not configure"; }

step "checking $locale.po with qzcat"
cmake --build "$scratch/build" --target qzcat -j "$jobs" >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log" >&2; fail "qzcat does not build"; }
"$scratch/build/bin/qzcat" check "$catalog/$locale.po" ||
  fail "qzcat check rejects the new edition"

step "building the editions and their tests"
tests=(editions_test text_oracle_test module_contract_test qzcat_test)
cmake --build "$scratch/build" --target "${tests[@]}" -j "$jobs" >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log" >&2; fail "the new edition or the tests do not build"; }
[ -f "$scratch/build/modules/qzlex731$locale.so" ] || fail "no qzlex731$locale.so"

step "running the edition tests"
ctest --test-dir "$scratch/build" -j "$jobs" --output-on-failure \
  -R '^(Editions/(Edition|TextOracle|ModuleContract)\.|WorkedExamples\.|Qzcat\.)' >"$scratch/ctest.log" 2>&1 ||
  { cat "$scratch/ctest.log" >&2; fail "the edition tests fail with the new edition"; }
# The new edition was among them, and only its kinds had no manifest line.
grep -q "Editions/TextOracle\.[A-Za-z]*/$locale .*Passed" "$scratch/ctest.log" ||
  { cat "$scratch/ctest.log" >&2; fail "the text oracle did not run on $locale"; }
grep -q "Editions/Edition\.EveryStoredTextObeysTheRules/$locale .*Passed" "$scratch/ctest.log" ||
  { cat "$scratch/ctest.log" >&2; fail "the rules were not checked on $locale"; }
grep "Passed\|Skipped\|Failed" "$scratch/ctest.log" | grep -c "/$locale " | sed "s/^/new_edition: tests run on $locale: /"
grep "Skipped" "$scratch/ctest.log" | sed 's/^/new_edition: /' || true

step "the release and package checks expect its module, and an install holds it"
# Both checks take the modules from this list (tests/release/expected_files.sh).
for system in linux windows; do
  bash "$scratch/src/tests/release/expected_files.sh" "$system" >"$scratch/$system.files" ||
    fail "no list of the $system archive's files"
done
grep -qx "lib/qzlex731/qzlex731$locale.so" "$scratch/linux.files" || fail "the Linux archive's list lacks qzlex731$locale.so"
grep -qx "lib/qzlex731/qzlex731$locale.dll" "$scratch/windows.files" || fail "the Windows archive's list lacks qzlex731$locale.dll"
prefix="$scratch/prefix"
cmake --install "$scratch/build" --prefix "$prefix" --component modules >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "the modules do not install"; }
installed_modules() { (cd "$prefix" && find . -path "./*/qzlex731/qzlex731*" -printf '%f\n' | LC_ALL=C sort); }
[ "$(installed_modules)" = "$(sed -n 's|^lib/qzlex731/||p' "$scratch/linux.files")" ] ||
  fail "the installed modules are not the release list's: $(installed_modules | tr '\n' ' ')"

step "without its PO file the next build stops, naming it"
mv "$catalog/$locale.po" "$scratch/$locale.po"
if cmake --build "$scratch/build" --target "qzlex731$locale" -j "$jobs" >"$scratch/build.log" 2>&1; then
  fail "the build went on without $locale.po"
fi
grep -q "editions.txt:[0-9]*: error: edition $locale has no PO file $catalog/$locale.po" "$scratch/build.log" ||
  { cat "$scratch/build.log" >&2; fail "the build did not name the missing $locale.po where the table lists it"; }

step "taking the line out removes its module from the build and the prefix"
sed -i "/^$locale[[:space:]]*|/d" "$catalog/editions.txt"
cmake --build "$scratch/build" --target qzcat -j "$jobs" >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log" >&2; fail "the build fails once the edition is gone"; }
[ ! -e "$scratch/build/modules/qzlex731$locale.so" ] || fail "qzlex731$locale.so stays in the build's module folder"
cmake --install "$scratch/build" --prefix "$prefix" --component modules >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "the modules do not install"; }
! installed_modules | grep -qx "qzlex731$locale.so" || fail "qzlex731$locale.so stays in the prefix"
rm -rf "$scratch"
