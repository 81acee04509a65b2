#!/usr/bin/env bash
# run_under_wine.sh WINE PROGRAM [ARG...]
# How CTest and test discovery start a cross-built test program.
#
# Now and then wine dies while it is still starting a process, before the
# program has run a line: it exits non-zero and nothing at all reaches
# standard output. Every test program here prints to standard output before
# it tests anything, so a silent failure is wine's, not the test's; such a
# start is made again, at most twice, and reported on standard error. A run
# that printed anything stands as it is, whatever its status.
set -u
wine=$1
shift
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

for attempt in 1 2 3; do
  "$wine" "$@" >"$out" 2>"$err"
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ]; then
    break
  fi
  {
    echo "run_under_wine: wine exited with status $status before $(basename "$1") printed anything (start $attempt of 3)"
    cat "$err"
  } >&2
  : >"$err"
done
cat "$out"
cat "$err" >&2
exit "$status"
