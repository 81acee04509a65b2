#!/usr/bin/env bash
# A new English wording, as the README's "An English text" gives it: in a
# scratch copy of the project, two texts change (key 3, which most editions
# translate, and key 24, which some keep as English words with numbered
# forms), qzcc comments writes the master's comments, msgmerge carries the
# texts into every edition, the seeds are written again, and every suite
# that reads the catalogs passes on the fuzzy entries that leaves, warned,
# and so does e2e.bad_catalog_rebuild: once after msgmerge --update, once
# after msgmerge --previous --update.
#
#   english_change.sh SOURCE_DIR SCRATCH_DIR GENERATOR MAKE_PROGRAM C_COMPILER CXX_COMPILER
set -euo pipefail
source_dir=$1 scratch=$2 generator=$3 make_program=$4 c_compiler=$5 cxx_compiler=$6
jobs=4

fail() { echo "english_change: $*" >&2; exit 1; }
step() { echo "english_change: $*"; }

rm -rf "$scratch"
mkdir -p "$scratch/src"
for part in CMakeLists.txt LICENSE README.md cmake include runtime catalog lib buildtime tools docs tests fuzz; do
  cp -R "$source_dir/$part" "$scratch/src/"
done
catalog="$scratch/src/catalog"

step "configuring a scratch build with the tests in $scratch/build"
cmake -S "$scratch/src" -B "$scratch/build" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
  -DCMAKE_C_COMPILER="$c_compiler" -DCMAKE_CXX_COMPILER="$cxx_compiler" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log" >&2; fail "the scratch build does not configure"; }
cmake --build "$scratch/build" --target qzcc -j "$jobs" >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log" >&2; fail "qzcc does not build"; }

# The suites that read the catalogs, and what they are built from.
targets=(qzcat editions_test text_oracle_test module_contract_test english_master_test qzcat_test
  catalog_compiler_test gettext_differential_test report_alignment_test hostkit_test host_kit_c_test
  allocation_failure_test script_check_test)
suites='^(Editions/|Variants/|CompilerRun\.|NumberedForms\.|EnglishEdition\.|WorkedExamples\.|Qzcat\.|HostkitLoader\.|host_kit_c_test$|ReportAlignment|AllocationFailure|EditionManifest|GettextDifferentialTable|Chinese|msgfmt\.|po_in_sync|master_comments$|seed_corpora$|key_arguments_table$)'

# A new wording of the key's text: its arguments stay.
reword() { # <key> <words put before the text>
  awk -v context="msgctxt \"1090:$1\"" -v words="$2" '
    $0 == context { pending = 1 }
    pending && /^msgid "/ { sub(/^msgid "/, "msgid \"" words); pending = 0; found = 1 }
    { print }
    END { if (!found) exit 1 }' "$catalog/messages.pot" >"$catalog/messages.pot.new" ||
    fail "no msgid for key $1 in the master"
  mv "$catalog/messages.pot.new" "$catalog/messages.pot"
}

for merge in "--update" "--previous --update"; do
  step "msgmerge $merge: changing the English texts of keys 3 and 24"
  rm -rf "$catalog"
  cp -R "$source_dir/catalog" "$catalog"
  reword 3 "Now: "
  reword 24 "Now: "
  "$scratch/build/bin/qzcc" comments --master "$catalog/messages.pot" --editions "$catalog/editions.txt" \
    --output "$catalog/messages.pot" || fail "qzcc comments failed"
  for po in "$catalog"/*.po; do
    # shellcheck disable=SC2086
    msgmerge --quiet $merge "$po" "$catalog/messages.pot" || fail "msgmerge $merge $po failed"
  done
  rm -f "$catalog"/*.po~
  msgattrib --only-fuzzy "$catalog/fr.po" | grep -q '^msgctxt "1090:3"$' || fail "fr key 3 is not fuzzy after msgmerge"
  python3 "$scratch/src/fuzz/make_seed_corpora.py" || fail "the seed corpora cannot be written"

  step "building the modules and the suites that read the catalogs"
  cmake --build "$scratch/build" --target "${targets[@]}" -j "$jobs" >"$scratch/build.log" 2>&1 ||
    { cat "$scratch/build.log" >&2; fail "the modules or the suites do not build after msgmerge $merge"; }
  grep -q "warning: fr key 3: fuzzy entry; the English text is used" "$scratch/build.log" ||
    { cat "$scratch/build.log" >&2; fail "the build did not warn of fr key 3's fuzzy entry"; }
  ctest --test-dir "$scratch/build" -j "$jobs" --output-on-failure -R "$suites" >"$scratch/ctest.log" 2>&1 ||
    { cat "$scratch/ctest.log" >&2; fail "the suites fail on the catalogs msgmerge $merge left"; }
  grep 'tests passed' "$scratch/ctest.log" | sed "s/^/english_change: msgmerge $merge: /"
  [ "$("$scratch/build/bin/qzcat" fr 3)" = "$("$scratch/build/bin/qzcat" number 3 2>/dev/null)" ] ||
    fail "fr key 3 is not the new English text while it is fuzzy"
  # The end-to-end test that breaks the French catalog in a build of its own.
  # It ends 77 where it could make all its checks but one that the tools of
  # this checkout cannot (ninja and a path with an apostrophe): it says
  # which, and that is no failure of the catalogs.
  rebuild_status=0
  bash "$scratch/src/tests/e2e/bad_catalog_rebuild.sh" "$scratch/src" "$scratch/bad_catalog_rebuild" "$generator" \
    "$make_program" "$c_compiler" "$cxx_compiler" >"$scratch/bad_catalog_rebuild.log" 2>&1 || rebuild_status=$?
  case "$rebuild_status" in
    0) ;;
    77) grep '^SKIP: ' "$scratch/bad_catalog_rebuild.log" | sed "s/^/english_change: msgmerge $merge: e2e.bad_catalog_rebuild: /" ;;
    *) cat "$scratch/bad_catalog_rebuild.log" >&2
       fail "e2e.bad_catalog_rebuild fails on the catalogs msgmerge $merge left" ;;
  esac
done
rm -rf "$scratch"
