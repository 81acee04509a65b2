#!/usr/bin/env bash
# run_under_wine_test.sh RUN_UNDER_WINE
# Drives the wine wrapper with a stand-in for wine that follows a plan of
# outcomes, one per start: the wrapper must start a program again only when
# wine failed it, and must never turn a test's own failure into a pass.
set -u
wrapper=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stand-in: start N takes line N of $PLAN, "STATUS|STDOUT|STDERR",
# prints STDOUT (when not empty) followed by its arguments, then STDERR, and
# exits with STATUS.
cat >"$work/fake-wine" <<'FAKE'
#!/usr/bin/env bash
n=$(( $(cat "$PLAN.count" 2>/dev/null || echo 0) + 1 ))
echo "$n" >"$PLAN.count"
IFS='|' read -r status text noise < <(sed -n "${n}p" "$PLAN")
[ -n "$text" ] && printf '%s|%s\n' "$text" "$*"
[ -n "$noise" ] && echo "$noise" >&2
exit "$status"
FAKE
chmod +x "$work/fake-wine"

failures=0
# check NAME PLAN EXPECTED_STATUS EXPECTED_STARTS EXPECTED_STDOUT
check() {
  export PLAN="$work/$1"
  printf '%b' "$2" >"$PLAN"
  rm -f "$PLAN.count"
  bash "$wrapper" "$work/fake-wine" prog.exe --gtest_filter='A.B/"x y"' >"$PLAN.out" 2>"$PLAN.err"
  local status=$? starts
  starts=$(cat "$PLAN.count")
  if [ "$status" != "$3" ] || [ "$starts" != "$4" ] || [ "$(cat "$PLAN.out")" != "$5" ]; then
    echo "FAIL $1: status $status (want $3), starts $starts (want $4), stdout '$(cat "$PLAN.out")' (want '$5')"
    sed 's/^/  stderr: /' "$PLAN.err"
    failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}

args='prog.exe --gtest_filter=A.B/"x y"'
ldso="Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion failed!"
check passes_first_time        '0|ran|\n'                            0 1 "ran|$args"
check silent_crash_then_passes '139||\n0|ran|\n'                     0 2 "ran|$args"
check silent_crash_twice       '5||\n5||\n0|ran|\n'                  0 3 "ran|$args"
check silent_crash_every_time  '5||\n5||\n5||\n0|ran|\n'             5 3 ""
check exit_abort_then_passes   "134|ran|$ldso\n0|ran|\n"             0 2 "ran|$args"
check exit_abort_every_time    "134|ran|$ldso\n134|ran|$ldso\n134|ran|$ldso\n0|ran|\n" 134 3 "ran|$args"
check test_failure_not_retried '1|[  FAILED  ]|wine noise\n0|ran|\n' 1 1 "[  FAILED  ]|$args"
check loader_text_in_stdout    "1|$ldso|\n0|ran|\n"                  1 1 "$ldso|$args"
check silent_success_stands    '0||\n1|ran|\n'                       0 1 ""

grep -q "start 1 of 3" "$work/silent_crash_then_passes.err" ||
  { echo "FAIL the restart is not reported"; failures=$((failures + 1)); }
grep -q "wine noise" "$work/test_failure_not_retried.err" ||
  { echo "FAIL standard error is lost"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ]
