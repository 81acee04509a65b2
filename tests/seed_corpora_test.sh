#!/usr/bin/env bash
# The committed seed corpora are what fuzz/make_seed_corpora.py writes from
# the catalogs and fixtures of this tree: the script runs on a scratch copy
# of what it reads, and its output must equal fuzz/corpus/ file for file.
#   seed_corpora_test.sh SOURCE_DIR [PYTHON]
set -euo pipefail
source_dir=$1 python=${2:-python3}
work=$(mktemp -d "${TMPDIR:-/tmp}/qzlex-seeds.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/fuzz" "$work/tests/fixtures"
cp "$source_dir/fuzz/make_seed_corpora.py" "$work/fuzz/"
cp -R "$source_dir/catalog" "$work/"
cp "$source_dir/tests/fixtures/sparse_tables.pot" "$work/tests/fixtures/"
"$python" "$work/fuzz/make_seed_corpora.py"
if ! diff -r "$work/fuzz/corpus" "$source_dir/fuzz/corpus" >"$work/diff"; then
  head -n 40 "$work/diff"
  echo "FAIL: fuzz/corpus/ is not what the catalogs give; write it again with: python3 fuzz/make_seed_corpora.py"
  exit 1
fi
