#!/usr/bin/env bash
# run_under_wine.sh WINE PROGRAM [ARG...]
# How CTest and test discovery start a cross-built test program.
#
# Now and then wine itself fails a run that the program did not fail, in
# one of two ways, both seen here under load:
#  - it dies while it is still starting the process, before the program has
#    run a line: a non-zero status and nothing at all on standard output
#    (every test program here prints there before it tests anything);
#  - the dynamic loader aborts wine's exit after the program has finished,
#    with "Inconsistency detected by ld.so" on standard error.
# Such a run is made again, at most twice, and each restart is reported on
# standard error. Any other run stands as it is, whatever its status, so a
# test's own failure is never retried.
set -u
wine=$1
shift
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

wine_failed() {
  [ "$status" -ne 0 ] && { [ ! -s "$out" ] || grep -q "^Inconsistency detected by ld\.so" "$err"; }
}

for attempt in 1 2 3; do
  "$wine" "$@" >"$out" 2>"$err"
  status=$?
  if ! wine_failed || [ "$attempt" -eq 3 ]; then
    break
  fi
  {
    echo "run_under_wine: wine failed $(basename "$1") with status $status (start $attempt of 3):"
    cat "$err"
    echo "run_under_wine: starting it again"
  } >&2
done
cat "$out"
cat "$err" >&2
exit "$status"
