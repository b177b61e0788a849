#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb) with a light window manager, so
# that windows, fonts and the clipboard work without a real desktop.
set -euo pipefail

screen="${ZENTHAR_SCREEN:-1920x1200x24}"

for number in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$number" ] && [ ! -e "/tmp/.X$number-lock" ]; then
        display=":$number"
        break
    fi
done

Xvfb "$display" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
xvfbPid=$!
trap 'kill $wmPid $xvfbPid 2>/dev/null || true' EXIT

export DISPLAY="$display"
for _ in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done

openbox --sm-disable >/dev/null 2>&1 &
wmPid=$!
for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done

"$@"
