#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, ASan and UBSan, the
# modules and the catalog compiler instrumented) and runs each on its seed
# corpus in fuzz/corpus/ for FUZZ_SECONDS (60 by default); the catalog
# rules also start from the test fixtures' masters and editions, read where
# they are. The targets and the differential run side by side, as many at
# once as there are cores (FUZZ_JOBS), each with its own log. A crash, a
# sanitizer report, a leak or a hang fails the run, which names every
# target that failed; the input that did it is kept in the work folder.
# Prints each target's executions and coverage.
#
#   FUZZ_SECONDS   seconds per target (default 60)
#   FUZZ_JOBS      how many run at once (default: nproc)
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
targets=(fuzz_lookup fuzz_po_rules fuzz_numbered_forms fuzz_editions fuzz_elf_file fuzz_pe_file fuzz_version_block)

echo "fuzz: configuring and building in $build"
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target "${targets[@]}" qzcc qzcat

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
parallel="${FUZZ_JOBS:-$(nproc)}"
[[ "$parallel" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz: FUZZ_JOBS='$parallel' is not a count of jobs" >&2; exit 2; }

# fuzz_one TARGET: runs one target into $work/TARGET/ and writes its
# outcome (ok or FAILED) to $work/TARGET/result; the log holds the rest.
fuzz_one() {
  local t=$1 log="$work/$1/log.txt" result=FAILED
  local seeds=("fuzz/corpus/$t")
  if [ "$t" = fuzz_po_rules ]; then seeds+=(tests/fixtures/master tests/fixtures/edition); fi
  # New inputs go to the work corpus; the seeds in the repository are only read.
  if "$build/bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="$work/$t/crashes/" "$work/$t/corpus" "${seeds[@]}" >"$log" 2>&1; then
    result=ok
  fi
  echo "$result" >"$work/$t/result"
}
# The compiler's reader against gettext's on random mutants of the catalogs.
differential() {
  local result=FAILED
  if python3 fuzz/gettext_differential.py --runs "${FUZZ_DIFFERENTIAL_RUNS:-300}" --build "$build" \
       --work "$work/gettext_differential" >"$work/gettext_differential/log.txt" 2>&1; then
    result=ok
  fi
  echo "$result" >"$work/gettext_differential/result"
}

# Interrupted, the run stops every job it started.
trap 'kill $(jobs -p) 2>/dev/null || true' INT TERM
running=0
for t in "${targets[@]}" gettext_differential; do
  mkdir -p "$work/$t/corpus" "$work/$t/crashes"
  rm -f "$work/$t/result"
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  if [ "$t" = gettext_differential ]; then
    echo "fuzz: gettext_differential, ${FUZZ_DIFFERENTIAL_RUNS:-300} mutants (log $work/$t/log.txt)"
    differential &
  else
    echo "fuzz: $t for ${seconds}s (log $work/$t/log.txt)"
    fuzz_one "$t" &
  fi
  running=$((running + 1))
done
wait
trap - INT TERM

summary=()
failed=()
for t in "${targets[@]}"; do
  log="$work/$t/log.txt"
  result=$(cat "$work/$t/result" 2>/dev/null || echo FAILED)
  if [ "$result" != ok ]; then
    failed+=("$t")
    echo "fuzz: $t failed; the end of its log ($log):" >&2
    tail -n 40 "$log" >&2
    ls "$work/$t/crashes" >&2 || true
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  per_second=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  coverage=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 || true)
  grep '^stat::' "$log" | sed "s/^/  $t /" || true
  summary+=("$(printf '%-20s %-7s %10s runs %7s/s   %s' "$t" "$result" "${runs:-?}" "${per_second:-?}" "${coverage:-cov: ?}")")
done
t=gettext_differential
result=$(cat "$work/$t/result" 2>/dev/null || echo FAILED)
if [ "$result" != ok ]; then
  failed+=("$t")
  echo "fuzz: $t failed; the end of its log ($work/$t/log.txt):" >&2
  tail -n 40 "$work/$t/log.txt" >&2
fi
summary+=("$(printf '%-20s %-7s %s' "$t" "$result" "$(tail -n 1 "$work/$t/log.txt")")")
status=0
[ ${#failed[@]} -eq 0 ] || status=1

echo "fuzz: summary (coverage: edges covered, features)"
printf '  %s\n' "${summary[@]}"
[ "$status" -eq 0 ] || echo "fuzz: FAILED: ${failed[*]}" >&2
# A temporary of our own is kept only when it holds a failing input.
if [ "$status" -eq 0 ] && [ -n "${own_work:-}" ]; then
  rm -rf "$work"
else
  echo "fuzz: inputs and logs kept in $work"
fi
exit $status
