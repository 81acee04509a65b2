#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, ASan and UBSan, the
# modules and the catalog compiler instrumented) and runs each on its seed
# corpus in fuzz/corpus/ for FUZZ_SECONDS (60 by default); the catalog
# rules also start from the test fixtures' masters and editions, read where
# they are. A crash, a
# sanitizer report, a leak or a hang fails the run; the input that did it is
# kept in the work folder. Prints each target's executions and coverage.
#
#   FUZZ_SECONDS   seconds per target (default 60)
#   FUZZ_BUILD_DIR build folder (default build/fuzz, the preset's)
#   FUZZ_WORK_DIR  where new inputs and crashes go (default: a temporary,
#                  removed when every target passed)
#   FUZZ_DIFFERENTIAL_RUNS  mutants of the catalogs read by qzcc and by
#                  gettext's tools (fuzz/gettext_differential.py; default 300)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux fuzz

seconds="${FUZZ_SECONDS:-60}"
build="${FUZZ_BUILD_DIR:-build/fuzz}"
work="${FUZZ_WORK_DIR:-}"
if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/qzlex-fuzz.XXXXXX")
  own_work=1
fi
targets=(fuzz_lookup fuzz_po_rules fuzz_numbered_forms fuzz_text_notation fuzz_editions fuzz_elf_file fuzz_pe_file fuzz_version_block)

echo "fuzz: configuring and building in $build"
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target "${targets[@]}" qzcc qzcat

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
summary=()
status=0
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/crashes"
  log="$work/$t/log.txt"
  seeds=("fuzz/corpus/$t")
  if [ "$t" = fuzz_po_rules ]; then seeds+=(tests/fixtures/master tests/fixtures/edition); fi
  echo "fuzz: $t for ${seconds}s (seeds ${seeds[*]}, log $log)"
  # New inputs go to the work corpus; the seeds in the repository are only read.
  if "$build/bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="$work/$t/crashes/" "$work/$t/corpus" "${seeds[@]}" >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    status=1
    echo "fuzz: $t failed; the end of its log:" >&2
    tail -n 40 "$log" >&2
    ls "$work/$t/crashes" >&2 || true
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  per_second=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  coverage=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
  grep '^stat::' "$log" | sed "s/^/  $t /"
  summary+=("$(printf '%-20s %-7s %10s runs %7s/s   %s' "$t" "$result" "${runs:-?}" "${per_second:-?}" "${coverage:-cov: ?}")")
done

# The compiler's reader against gettext's on random mutants of the catalogs.
echo "fuzz: gettext_differential, ${FUZZ_DIFFERENTIAL_RUNS:-300} mutants (log $work/gettext_differential/log.txt)"
mkdir -p "$work/gettext_differential"
if python3 fuzz/gettext_differential.py --runs "${FUZZ_DIFFERENTIAL_RUNS:-300}" --build "$build" \
     --work "$work/gettext_differential" >"$work/gettext_differential/log.txt" 2>&1; then
  result=ok
else
  result=FAILED
  status=1
  tail -n 40 "$work/gettext_differential/log.txt" >&2
fi
summary+=("$(printf '%-20s %-7s %s' gettext_differential "$result" "$(tail -n 1 "$work/gettext_differential/log.txt")")")

echo "fuzz: summary (coverage: edges covered, features)"
printf '  %s\n' "${summary[@]}"
# A temporary of our own is kept only when it holds a failing input.
if [ "$status" -eq 0 ] && [ -n "${own_work:-}" ]; then
  rm -rf "$work"
else
  echo "fuzz: inputs and logs kept in $work"
fi
exit $status
