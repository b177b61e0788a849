#!/usr/bin/env bash
# Runs the built LV2 plug-in in jalv (the console host) on a private JACK
# server with the dummy back-end: the plug-in must instantiate and activate,
# its four audio ports must appear in JACK, take connections, and the host
# must keep running it.
#
# Usage: jalv_jack_test.sh <path to the .lv2 bundle> <plug-in URI>
set -euo pipefail

bundle="$1"
uri="$2"

readonly pollSteps=150          # 150 x 0.2 s: generous on a busy machine
readonly clientName="zenthar_jalv"

scratch="$(mktemp -d)"
export HOME="$scratch"
export LV2_PATH="$(dirname "$bundle")"
export JACK_DEFAULT_SERVER="zenthar-test-$$-$RANDOM"
export JACK_NO_START_SERVER=1

jackPid=""
jalvPid=""
cleanUp()
{
    exec 3>&- 2>/dev/null || true
    for pid in $jalvPid $jackPid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$scratch"
}
trap cleanUp EXIT

fail()
{
    echo "FAIL: $*" >&2
    for log in "$scratch"/*.log; do
        echo "---- $(basename "$log")" >&2
        cat "$log" >&2
    done
    exit 1
}

isRunning() { kill -0 "$1" 2>/dev/null; }

# waitFor <description> <pid that must stay alive> <command...>
waitFor()
{
    local description="$1" pid="$2"
    shift 2
    for _ in $(seq "$pollSteps"); do
        "$@" && return 0
        isRunning "$pid" || fail "process $pid exited while waiting for $description"
        sleep 0.2
    done
    fail "timed out waiting for $description"
}

jackPorts() { jack_lsp "$@" 2>/dev/null; }
serverIsUp() { jack_lsp > /dev/null 2>&1; }

#------------------------------------------------------------------------------
jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$scratch/jackd.log" 2>&1 &
jackPid=$!
waitFor "the JACK server" "$jackPid" serverIsUp

# jalv reads console commands from stdin and quits at its end: keep it open.
mkfifo "$scratch/commands"
jalv -n "$clientName" -x "$uri" < "$scratch/commands" > "$scratch/jalv.log" 2>&1 &
jalvPid=$!
exec 3> "$scratch/commands"

hasAllPorts() { [ "$(jackPorts "$clientName:" | wc -l)" -eq 4 ]; }
waitFor "the plug-in's JACK ports" "$jalvPid" hasAllPorts

ports="$(jackPorts -t "$clientName:")"
for direction in in out; do
    for channel in 1 2; do
        port="$clientName:audio_${direction}_$channel"
        grep -qxF "$port" <<< "$ports" || fail "JACK does not show $port"
        grep -A1 -xF "$port" <<< "$ports" | grep -q "32 bit float mono audio" || fail "$port is not an audio port"
    done
done

# Wire it into the dummy card's graph so that JACK runs it for a while.
for channel in 1 2; do
    jack_connect "system:capture_$channel" "$clientName:audio_in_$channel" || fail "cannot connect audio_in_$channel"
    jack_connect "$clientName:audio_out_$channel" "system:playback_$channel" || fail "cannot connect audio_out_$channel"
done

isConnected() { jackPorts -c "$clientName:audio_out_2" | grep -qxF "   system:playback_2"; }
waitFor "the connections" "$jalvPid" isConnected

sleep 1
isRunning "$jalvPid" || fail "jalv stopped while running the plug-in"
if grep -qiE "error|fail" "$scratch/jalv.log"; then
    fail "jalv reported a problem"
fi

echo "jalv runs $uri on JACK server $JACK_DEFAULT_SERVER with ports:"
echo "$ports"
