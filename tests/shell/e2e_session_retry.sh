#!/usr/bin/env bash
# A window suite whose first session start is given up (E2E_FORCE_SESSION_TIMEOUT=1) goes on
# with a fresh driver the rig starts itself, and ends when its steps do: that driver and its
# app end with the suite instead of keeping the suite's Node process alive until the suite's
# time limit ends it.
#
#   tests/shell/e2e_session_retry.sh AUTOMATION_EXECUTABLE
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
suite=session-retry
out="$root/build/e2e/$suite"
# Long enough for two app starts on a busy machine; a suite that hangs reaches it.
limit=150

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Every process of the run carries this mark in its environment, so that what outlives it shows.
mark="e2e-session-retry-$$-$RANDOM"
VELLACORDE_AUTOMATION="$1" E2E_FORCE_SESSION_TIMEOUT=1 E2E_SUITE_TIMEOUT="$limit" \
  E2E_RUN_MARK="$mark" "$root/scripts/e2e" "$suite"
status=$?

[ -f "$out/status" ] || fail "the suite did not run (scripts/e2e ended with $status)"
read -r inner seconds <"$out/status"
[ "$inner" -ne 124 ] || fail "the suite did not end when its steps did: its ${limit}s limit stopped it"
grep -q "retrying once with a fresh driver" "$out/log.txt" || fail "the first session start was not given up"
grep -q "the retried session started" "$out/log.txt" || fail "the retried session did not start"
[ "$status" -eq 0 ] || fail "the suite failed (status $inner after ${seconds}s)"

# Nothing the run started outlives it: not the drivers, not the apps they started. A process
# just signalled may take a moment to go; an ended one waiting to be reaped has gone.
left_over() {
  local proc
  for proc in /proc/[0-9]*; do
    grep -qaz "^E2E_RUN_MARK=$mark\$" "$proc/environ" 2>/dev/null || continue
    [ "$(awk '{ print $3 }' "$proc/stat" 2>/dev/null)" != Z ] || continue
    echo "${proc#/proc/} $(tr '\0' ' ' <"$proc/cmdline" 2>/dev/null)"
  done
}
for _ in $(seq 50); do
  remaining=$(left_over)
  [ -n "$remaining" ] || break
  sleep 0.2
done
[ -z "$remaining" ] || fail "processes of the run outlive it:
$remaining"
echo "the retried suite ended after ${seconds}s"
