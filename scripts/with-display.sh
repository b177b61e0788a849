#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb) with a light window manager, so
# that windows, fonts and the clipboard work without a real desktop.
set -euo pipefail

screen="${ZENTHAR_SCREEN:-1920x1200x24}"
xvfbPid=""
wmPid=""
displayFile="$(mktemp)"

cleanUp() {
    if [ -n "$wmPid" ]; then kill "$wmPid" 2>/dev/null || true; fi
    if [ -n "$xvfbPid" ]; then kill "$xvfbPid" 2>/dev/null || true; fi
    rm -f "$displayFile"
}
trap cleanUp EXIT

fail() {
    echo "with-display: $*" >&2
    exit 1
}

# Xvfb picks a free display itself and writes its number to the descriptor
# once it accepts connections. It keeps its atoms when clients come and go
# (-noreset): the framework looks some up only if they already exist.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$displayFile" >/dev/null 2>&1 &
xvfbPid=$!

for _ in $(seq 1 200); do
    if grep -q '^[0-9][0-9]*$' "$displayFile" 2>/dev/null; then break; fi
    kill -0 "$xvfbPid" 2>/dev/null || fail "Xvfb exited before it was ready"
    sleep 0.05
done
grep -q '^[0-9][0-9]*$' "$displayFile" || fail "Xvfb did not come up within 10 s"
DISPLAY=":$(head -n 1 "$displayFile")"
export DISPLAY

# The window manager is ready once it has announced itself and the hints it
# supports: the framework looks some of those atoms up only if they exist.
windowManagerIsReady() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" \
        && xprop -root _NET_SUPPORTED 2>/dev/null | grep -q "_NET_WM_STATE"
}

openbox --sm-disable >/dev/null 2>&1 &
wmPid=$!
for _ in $(seq 1 200); do
    if windowManagerIsReady; then break; fi
    kill -0 "$wmPid" 2>/dev/null || fail "openbox exited before it was ready on $DISPLAY"
    sleep 0.05
done
windowManagerIsReady || fail "openbox did not come up on $DISPLAY within 10 s"

"$@"
