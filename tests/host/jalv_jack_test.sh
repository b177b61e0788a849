#!/usr/bin/env bash
# Runs the built LV2 plug-in in jalv (the console host) on a private JACK
# server with the dummy back-end: the plug-in must instantiate and activate,
# its four audio ports must appear in JACK, take connections, and the host
# must keep running it.
#
# Usage: jalv_jack_test.sh <path to the .lv2 bundle> <plug-in URI>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../support/testlib.sh
source "$here/../support/testlib.sh"

bundle="${1:?usage: $0 LV2_BUNDLE_DIR PLUGIN_URI}"
uri="${2:?usage: $0 LV2_BUNDLE_DIR PLUGIN_URI}"

readonly pollSteps=150          # 150 x 0.2 s: generous on a busy machine
readonly clientName="zenthar_jalv"

describeFailure() {
    local log
    for log in "$workDir"/*.log; do
        [ -f "$log" ] || continue
        echo "---- $(basename "$log")"
        cat "$log"
    done
}

beginTest
LV2_PATH="$(dirname "$bundle")"
export LV2_PATH
startJackServer

# jalv reads console commands from stdin and quits at its end: keep it open.
mkfifo "$workDir/commands"
exec 3<>"$workDir/commands"
closeCommands() { exec 3>&-; }
cleanupHooks+=(closeCommands)
startLoggedReading "$workDir/commands" "$workDir/jalv.log" jalv -n "$clientName" -x "$uri"
jalvPid=$lastPid

jackPorts() { jack_lsp "$@" 2>/dev/null; }
hasAllPorts() { [ "$(jackPorts "$clientName:" | wc -l)" -eq 4 ]; }
waitFor "$pollSteps" 0.2 whileAlive "$jalvPid" jalv hasAllPorts \
    || fail "timed out waiting for the plug-in's JACK ports"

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
waitFor "$pollSteps" 0.2 whileAlive "$jalvPid" jalv isConnected \
    || fail "timed out waiting for the connections"

sleep 1
kill -0 "$jalvPid" 2>/dev/null || fail "jalv stopped while running the plug-in"
if grep -qiE "error|fail" "$workDir/jalv.log"; then
    fail "jalv reported a problem"
fi

echo "jalv runs $uri on JACK server $JACK_DEFAULT_SERVER with ports:"
echo "$ports"
