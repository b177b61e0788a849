#!/usr/bin/env bash
# The Standalone app started again and again with no settings file, and closed
# without being resized: it must remember no size. While its window comes up,
# the window manager may report the native window's first size, which the
# app's window passes to the editor raised to the minimum 1040 x 620; that
# must not become the size every later window opens at.
#
# Usage: standalone_first_start.sh STANDALONE_EXECUTABLE
# Needs an X display with a window manager (scripts/with-display.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib.sh"

app="${1:?usage: $0 STANDALONE_EXECUTABLE}"
[ -x "$app" ] || fail "no Standalone app at '$app': build the target ZentharCalculator_Standalone first"

starts=8
windowUpSeconds=2 # the plug-in remembers what size a new window has come to after 1.5 s

beginGuiTest
pluginSettings="$HOME/Quandrel/ZentharCalculator.settings"
appSettings="$HOME/.config/Zenthar Calculator.settings" # the app's own, with the plug-in state

lastGeometry=""
geometryHolds() {
    local now
    now="$(windowGeometry "$appWindow" 2>/dev/null)" || return 1
    [ "$now" = "$lastGeometry" ] && return 0
    lastGeometry="$now"
    return 1
}

# The window's sizes seen once it has settled, one line per start.
sizesSeen=""
for start in $(seq 1 "$starts"); do
    rm -f "$pluginSettings" "$appSettings"

    startLogged "$workDir/app-$start.log" "$app"
    appPid=$lastPid
    waitFor 150 0.2 findAppWindow \
        || fail "start $start: no window titled '$appTitle' appeared within 30 s"
    lastGeometry=""
    waitFor 50 0.3 geometryHolds || fail "start $start: the window kept changing for 15 s"
    sizesSeen+="$(echo "$lastGeometry" | awk '{ print $3 "x" $4 }')"$'\n'
    sleep "$windowUpSeconds"
    closeStandalone

    width="$(settingsValue "$pluginSettings" editorWidth)"
    height="$(settingsValue "$pluginSettings" editorHeight)"
    [ -z "$width$height" ] \
        || fail "start $start: nobody resized the window, yet ${width}x${height} was remembered" \
            "(window ${lastGeometry})"
done

note "$starts starts, none remembered a size; window sizes seen:" \
    "$(echo -n "$sizesSeen" | sort | uniq -c | awk '{ printf "%s%s x%s", (NR > 1 ? ", " : ""), $2, $1 }')"
note "passed"
