#!/usr/bin/env bash
# The host's tempo through a real host: the LV2 plug-in runs in jalv.gtk3 on a
# JACK server (dummy back end) whose transport rolls at 93.5 BPM, with
# jack_transport as the timebase master. In the plug-in's window, COPY TABLE
# gives the timing table at 93.5 BPM ("BPM: 93.50"). Switching USE HOST BPM
# off in the window makes the copy use the manual tempo (120 BPM), switching
# it on again brings back 93.5. Started with the parameters set by the host
# (useHost off, manualBpm 140), the copy is the 140 BPM table.
#
# Usage: lv2_jalv_host_tempo.sh LV2_BUNDLE_DIR PLUGIN_URI
# Needs an X display with a window manager (scripts/with-display.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"

bundle="${1:?usage: $0 LV2_BUNDLE_DIR PLUGIN_URI}"
uri="${2:?usage: $0 LV2_BUNDLE_DIR PLUGIN_URI}"
expected="$here/expected"
[ -f "$bundle/manifest.ttl" ] || fail "no LV2 bundle at '$bundle': build the target ZentharCalculator_LV2 first"

for tool in jack_transport jack_showtime jalv.gtk3; do
    command -v "$tool" >/dev/null || fail "missing tool '$tool' (Debian packages jackd2 and jalv; run scripts/setup.sh)"
done

beginGuiTest
startJackServer

# jack_transport is interactive: it reads commands from its standard input and
# releases the timebase when that input ends. Its input is a named pipe that
# this script holds open as file descriptor 3 until the end; opening it for
# reading and writing does not wait for the other end.
mkfifo "$workDir/transport.in"
exec 3<>"$workDir/transport.in"
closeTransportInput() { exec 3>&-; }
cleanupHooks+=(closeTransportInput)
startLoggedReading "$workDir/transport.in" "$workDir/transport.log" jack_transport
printf 'master\ntempo 93.5\nplay\n' >&3

# jack_showtime prints the position continuously (line-buffered here, so that
# the first line comes at once); "BBT" appears only when a timebase master is
# there.
transportRollsWithTempo() {
    local line
    line="$(timeout -k 2 3 stdbuf -oL jack_showtime 2>/dev/null | head -n 1 || true)"
    [[ "$line" == *"state: Rolling"*"BBT:"* ]]
}
waitFor 15 0.2 transportRollsWithTempo \
    || fail "the JACK transport is not rolling with a timebase master (15 looks, each up to 5 s): $(cat "$workDir/transport.log")"
note "JACK server '$JACK_DEFAULT_SERVER' rolling at 93.5 BPM (jack_transport is the timebase master)"

LV2_PATH="$(dirname "$bundle")"
export LV2_PATH

# The plug-in's editor is a window of its own (JUCE's), embedded in jalv's
# GTK window under its menu bar: the innermost window at least 200 pixels
# square below jalv's top-level window.
hostPid=""; hostWindow=""; editorWindow=""
findHostWindow() {
    kill -0 "$hostPid" 2>/dev/null || fail "jalv.gtk3 ended at start-up: $(cat "$workDir"/jalv-*.log)"
    hostWindow="$(visibleWindowNamed "Zenthar Calculator" "$hostPid")"
}
findEditorWindow() {
    editorWindow="$(xwininfo -tree -id "$hostWindow" | awk '
        /^ *0x[0-9a-f]+ / {
            depth = match($0, /[^ ]/)
            if (match($0, /[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ /)) {
                split(substr($0, RSTART, RLENGTH - 1), size, /[x+]/)
                if (size[1] >= 200 && size[2] >= 200 && depth >= deepest) { deepest = depth; id = $1 }
            }
        }
        END { if (id == "") exit 1; print id }')" || return 1
    local geometry
    geometry="$(windowGeometry "$editorWindow")" || return 1
    read -r editorX editorY editorWidth editorHeight <<<"$geometry"
    [ "$editorWidth" -ge 1000 ] && [ "$editorHeight" -ge 600 ]
}

# openInJalv ARGS...: starts jalv.gtk3 with the plug-in and finds its editor.
openInJalv() {
    startLogged "$workDir/jalv-$((${#startedPids[@]})).log" jalv.gtk3 "$@" "$uri"
    hostPid=$lastPid
    waitFor 150 0.2 findHostWindow \
        || fail "jalv.gtk3 showed no window titled 'Zenthar Calculator' within 30 s: $(cat "$workDir"/jalv-*.log)"
    waitFor 100 0.2 findEditorWindow \
        || fail "no editor window inside jalv's window after 20 s: $(xwininfo -tree -id "$hostWindow")"
    raiseWindow "$hostWindow"
    parkPointer

    local hostGeometry
    hostGeometry="$(windowGeometry "$hostWindow")"
    note "jalv window $(echo "$hostGeometry" | awk '{ print $3 "x" $4 " at (" $1 ", " $2 ")" }');" \
         "editor window $editorWindow ${editorWidth}x${editorHeight} at ($editorX, $editorY)"
    [ "${editorWidth}x${editorHeight}" = "1180x860" ] \
        || fail "the editor in jalv is ${editorWidth}x${editorHeight}, expected 1180x860"

    # The editor's painted frame must sit at the window's own origin, or the
    # clicks below would miss.
    editorIsPainted() {
        screenshotEditor "$workDir/jalv-editor.png"
        [ "$(locateEditor "$workDir/jalv-editor.png" || true)" = "0 0 1180 860" ]
    }
    waitFor 75 0.2 editorIsPainted \
        || fail "the editor's frame is not at (0, 0, 1180, 860) in its window (see $workDir/jalv-editor.png)"
}

closeJalv() {
    kill -TERM "$hostPid" 2>/dev/null || true
    waitFor 100 0.2 processIsGone "$hostPid" || fail "jalv.gtk3 did not end within 20 s of SIGTERM"
}

# copyUntilTempo BPM OUT: clicks COPY TABLE until the copied text is at the
# given tempo (the host's tempo reaches the plug-in with the audio blocks that
# follow its start); at most 20 s.
copyUntilTempo() {
    local bpm="$1" out="$2" i
    for i in $(seq 1 40); do
        clickAndReadClipboard $((editorX + copyButtonX)) $((editorY + copyButtonY)) "$out"
        if [ "$(sed -n 2p "$out")" = "BPM: $bpm" ]; then
            [ "$i" -eq 1 ] || note "('BPM: $bpm' on copy number $i)"
            return 0
        fi
        sleep 0.5
    done
    fail "COPY TABLE never gave 'BPM: $bpm' within 20 s; the last copy was:
$(cat -A "$out")"
}

# 1. Host tempo on (the default): 93.5 BPM from JACK's transport.
openInJalv
copyUntilTempo 93.50 "$workDir/copy-host.txt"
quarterRow="$(printf '1/4 (1 Beat)\t641.71 ms / 1.56 Hz\t962.57 ms / 1.04 Hz\t427.81 ms / 2.34 Hz')"
[ "$(sed -n 7p "$workDir/copy-host.txt")" = "$quarterRow" ] \
    || fail "the 1/4 row at 93.5 BPM reads '$(sed -n 7p "$workDir/copy-host.txt" | cat -A)'"
expectSameText "$expected/timing-93.5.txt" "$workDir/copy-host.txt" "timing table at the host's 93.5 BPM"
note "COPY TABLE in jalv: 'BPM: 93.50' and the 93.5 BPM rows"

# 2. USE HOST BPM switched off in the window: the manual tempo, 120 BPM.
clickEditor "$useHostX" "$useHostY"
copyUntilTempo 120.00 "$workDir/copy-manual.txt"
expectSameText "$expected/timing-120.txt" "$workDir/copy-manual.txt" "timing table at the manual 120 BPM"
note "USE HOST BPM off: the manual 120 BPM"

# 3. And on again: the host's tempo is back.
clickEditor "$useHostX" "$useHostY"
copyUntilTempo 93.50 "$workDir/copy-host-again.txt"
expectSameText "$expected/timing-93.5.txt" "$workDir/copy-host-again.txt" "timing table at 93.5 BPM after switching back"
note "USE HOST BPM on again: 93.5 BPM"
closeJalv

# 4. The parameters set by the host. JUCE exposes them to LV2 as properties
#    (patch:writable) with the URIs <PLUGIN_URI:useHost> and
#    <PLUGIN_URI:manualBpm>; jalv names them by a symbol made from the end of
#    the URI, "zenthar_calculator_useHost" and "zenthar_calculator_manualBpm".
uriTail="${uri##*/}"
symbolPrefix="$(echo "$uriTail" | tr -c 'A-Za-z0-9\n' '_')"
openInJalv -c "${symbolPrefix}_useHost=0" -c "${symbolPrefix}_manualBpm=140"
if grep -q "unknown control" "$workDir"/jalv-*.log; then
    fail "jalv does not know the parameters: $(grep 'unknown control' "$workDir"/jalv-*.log)"
fi
copyUntilTempo 140.00 "$workDir/copy-host-parameters.txt"
expectSameText "$expected/timing-140.txt" "$workDir/copy-host-parameters.txt" "timing table at the host-set manual 140 BPM"
note "useHost=0 and manualBpm=140 set by jalv: 140 BPM, not the host's 93.5"
closeJalv

note "passed"
