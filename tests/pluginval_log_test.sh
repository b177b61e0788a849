#!/usr/bin/env bash
# How scripts/pluginval.sh reads the log of a run in random order. The known
# host-side failure of "Plugin state restoration" (a pluginval log of it in
# tests/fixtures: parameters "not restored on setStateInformation") passes;
# each of these fails and is named: that test's own check "Returned state
# differs from that set by host", the same words in another test, a run that
# did not reach its end, a failed run with no failed test.
#
# Usage: pluginval_log_test.sh <source folder>
set -euo pipefail
# Any command that fails under "set -e" says which, where.
# shellcheck source=support/testlib.sh
source "$(dirname "${BASH_SOURCE[0]}")/support/testlib.sh"
reportFailedCommands
cd "${1:?usage: $0 SOURCE_FOLDER}"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
PLUGINVAL_FUNCTIONS_ONLY=1
# shellcheck source=../scripts/pluginval.sh
source scripts/pluginval.sh
set +e

known=tests/fixtures/pluginval-randomised-known.txt
found="$(unexpectedFailures "$known")"
[ -z "$found" ] || problem "the known failure is refused: $found"

# expectRefused WHAT LOG TEXT: the log's failures are refused, naming TEXT.
expectRefused() {
    found="$(unexpectedFailures "$2")"
    case "$found" in
        *"$3"*) ;;
        *) problem "$1: not refused as '$3' (found: '${found:-nothing}')" ;;
    esac
}

sed 's/^!!! Test 2 failed: .*/!!! Test 3 failed: Returned state differs from that set by host/' "$known" >"$scratch/state-differs.txt"
expectRefused "the state check" "$scratch/state-differs.txt" \
    "pluginval / Plugin state restoration: !!! Test 3 failed: Returned state differs from that set by host"

awk '{ print } /^Starting tests in: pluginval \/ Plugin state\.\.\.$/ {
         print "!!! Test 1 failed: Manual BPM not restored on setStateInformation" }' "$known" >"$scratch/other-test.txt"
expectRefused "the same words in another test" "$scratch/other-test.txt" \
    "pluginval / Plugin state: !!! Test 1 failed: Manual BPM not restored on setStateInformation"

sed '/^Starting tests in: pluginval \/ Fuzz parameters/,$d' "$known" >"$scratch/cut-short.txt"
expectRefused "a run cut short" "$scratch/cut-short.txt" "did not reach its end"

grep -v '^!!! Test' "$known" >"$scratch/no-failed-test.txt"
expectRefused "a failed run with no failed test" "$scratch/no-failed-test.txt" "no failed test named"

endIfProblems
echo "pluginval.sh: the known state-restoration lines pass; any other failure, a run cut short or one with no failed test fails"
