# shellcheck shell=bash
# Shell helpers shared by the test scripts in tests/host and tests/gui (the
# latter through tests/gui/lib.sh): messages, a work folder with a private
# HOME, processes started in the background and ended at the exit, polling,
# and a private JACK server. Sourced by scripts that set
# "set -euo pipefail" themselves.
#
# A script calls beginTest first. On success the work folder is removed; on
# failure, or with ZENTHAR_TEST_KEEP set, it is kept and its path printed.

testName="$(basename "$0" .sh)"
workDir=""
startedPids=()
cleanupHooks=()
lastPid=""

note() {
    echo "[$testName] $*"
}

# fail MESSAGE: ends the test. A script that has more to show on failure
# (logs, for instance) defines describeFailure, which runs first.
fail() {
    echo "FAIL [$testName]: $*" >&2
    if declare -F describeFailure >/dev/null; then
        describeFailure >&2 || true
    fi
    exit 1
}

# problem MESSAGE: a check that failed, counted in $failures; the script
# goes on to its other checks and ends with endIfProblems.
failures=0
problem() {
    echo "FAIL [$testName]: $*" >&2
    failures=$((failures + 1))
}

# Ends the test when any check counted by problem failed.
endIfProblems() {
    [ "$failures" -eq 0 ] || fail "$failures check(s) failed"
}

# Ends every process started with startLogged or startLoggedReading, newest
# first: TERM, then KILL for any that is still there after five seconds.
stopStartedProcesses() {
    local index pid
    for ((index = ${#startedPids[@]} - 1; index >= 0; index--)); do
        pid="${startedPids[$index]}"
        kill -0 "$pid" 2>/dev/null || continue
        kill -TERM "$pid" 2>/dev/null || true
        waitFor 50 0.1 processIsGone "$pid" || kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    startedPids=()
}

# A signal that reaches the script: named, with the processes around it,
# so that a log shows who was there when it came.
onSignal() {
    local signal="$1"
    echo "FAIL [$testName]: received SIG$signal; processes at that moment:" >&2
    ps -o pid,ppid,pgid,sid,stat,args -e >&2 2>/dev/null || true
    exit 130
}

# A command that failed under "set -e": which one, where.
onError() {
    local status=$? line="$1" command="$2"
    echo "FAIL [$testName]: line $line: '$command' exited with status $status" >&2
}

# reportFailedCommands: from here on, a command that fails under "set -e"
# says which and where (beginTest does this; so may a script that needs
# nothing else of these helpers).
reportFailedCommands() {
    set -o errtrace
    trap 'onError "$LINENO" "$BASH_COMMAND"' ERR
}

onExit() {
    local status=$? hook
    # The clean-up runs to its end: a signal now is recorded, not obeyed.
    trap 'echo "[$testName] SIGINT during clean-up (ignored)" >&2' INT
    trap 'echo "[$testName] SIGTERM during clean-up (ignored)" >&2' TERM
    trap - ERR
    for hook in "${cleanupHooks[@]}"; do
        "$hook" || true
    done
    stopStartedProcesses
    if [ $status -eq 0 ] && [ -n "$workDir" ] && [ -z "${ZENTHAR_TEST_KEEP:-}" ]; then
        rm -rf "$workDir"
    elif [ -n "$workDir" ]; then
        echo "[$testName] exit status $status; work folder kept: $workDir" >&2
    fi
    exit $status
}

# beginTest: a fresh work folder with a fresh HOME inside it (the plug-in and
# the hosts write settings there: never the user's own, never another test's)
# and the clean-up at the exit. Every way out but success says why.
beginTest() {
    workDir="$(mktemp -d "${TMPDIR:-/tmp}/zenthar-$testName.XXXXXX")"
    trap onExit EXIT
    trap 'onSignal INT' INT
    trap 'onSignal TERM' TERM
    reportFailedCommands
    export HOME="$workDir/home"
    mkdir -p "$HOME"
}

# startLogged LOG COMMAND...: starts the command in the background with its
# output in LOG and ends it at the exit. Sets lastPid. Each runs in a session
# of its own: what it signals to its process group (as JACK's server and
# clients may when they shut down) never reaches the test script.
startLogged() {
    local log="$1"
    shift
    setsid "$@" >"$log" 2>&1 &
    lastPid=$!
    startedPids+=("$lastPid")
}

# startLoggedReading INPUT LOG COMMAND...: the same, with the command's
# standard input read from INPUT (a background command otherwise reads
# /dev/null).
startLoggedReading() {
    local input="$1" log="$2"
    shift 2
    setsid "$@" <"$input" >"$log" 2>&1 &
    lastPid=$!
    startedPids+=("$lastPid")
}

# waitFor TRIES INTERVAL COMMAND...: runs COMMAND until it succeeds, at most
# TRIES times with INTERVAL seconds between tries. Returns 1 if it never did.
waitFor() {
    local tries="$1" interval="$2" i
    shift 2
    for ((i = 0; i < tries; i++)); do
        if "$@"; then
            return 0
        fi
        sleep "$interval"
    done
    return 1
}

processIsGone() {
    ! kill -0 "$1" 2>/dev/null
}

# whileAlive PID WHAT COMMAND...: fails the test when the process has ended
# ("WHAT ended"), else runs COMMAND; for waitFor, so that a wait for a
# process that has died ends at once.
whileAlive() {
    local pid="$1" what="$2"
    shift 2
    kill -0 "$pid" 2>/dev/null || fail "$what ended"
    "$@"
}

#------------------------------------------------------------------------------
# JACK

# startJackServer: a JACK server of the test's own on the dummy back end
# (48 kHz, 256 frames, no real-time scheduling), under a name no other test
# uses; clients must never start a server by themselves. Exports
# JACK_DEFAULT_SERVER and JACK_NO_START_SERVER, sets jackPid, and returns once
# clients can connect. Needs beginTest first.
startJackServer() {
    local tool
    for tool in jackd jack_lsp; do
        command -v "$tool" >/dev/null || fail "missing tool '$tool' (Debian package jackd2; run scripts/setup.sh)"
    done
    export JACK_DEFAULT_SERVER="zenthar-$testName-$$-$RANDOM"
    export JACK_NO_START_SERVER=1
    startLogged "$workDir/jackd.log" jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256
    jackPid=$lastPid
    waitFor 100 0.2 jackServerIsUp \
        || fail "the JACK server did not come up within 20 s: $(cat "$workDir/jackd.log")"
}

jackServerIsUp() {
    kill -0 "$jackPid" 2>/dev/null || fail "jackd ended at start-up: $(cat "$workDir/jackd.log")"
    timeout -k 2 5 jack_lsp >/dev/null 2>&1
}
