#!/usr/bin/env bash
# qzcat links the catalog rules, never the generator: no table writer and
# no build or other generating command may be in the program. (The writer
# of files it shares with qzcc, lib/output_file, writes its review pages.)
# A link to catalog_generator, direct or through another library, shows here.
#   check_qzcat_links_rules_only.sh NM QZCAT
set -euo pipefail
nm=$1 program=$2
symbols=$("$nm" -C "$program") || { echo "FAIL: $nm cannot read $program"; exit 1; }
# Not vacuous: the rules it does link are named in the symbol table.
grep -q 'qzcc::run_check' <<<"$symbols" || { echo "FAIL: no qzcc::run_check in $program (stripped?)"; exit 1; }
found=$(grep -E 'qzcc::(render_tables|run_build|run_arguments|run_editions|run_number|run_comments)\(' <<<"$symbols" || true)
if [ -n "$found" ]; then
  echo "FAIL: $program holds generator code:"
  echo "$found"
  exit 1
fi
echo "ok: $program holds the rules and no generator code"
