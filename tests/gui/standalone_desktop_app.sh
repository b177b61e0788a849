#!/usr/bin/env bash
# The Standalone app as a desktop app: --help and --version answer in a
# console without a display; without a usable display it says so in one
# line and exits non-zero instead of crashing; a named pipe where its own
# settings file belongs neither blocks it nor is touched, not even when it
# closes (it remembers nothing there); its window carries
# the product's icon; and on its first start it plays through a running JACK
# server.
#
# Usage: standalone_desktop_app.sh STANDALONE_EXECUTABLE
# Needs an X display with a window manager (scripts/with-display.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib.sh"

app="${1:?usage: $0 STANDALONE_EXECUTABLE}"
[ -x "$app" ] || fail "no Standalone app at '$app': build the target ZentharCalculator_Standalone first"
version="$(cat "$here/../../VERSION")"

beginGuiTest
appSettings="$HOME/.config/Zenthar Calculator.settings"

# runWithoutDisplay EXPECTED_CODE OUT ARGS...: runs the app with no usable
# display and checks how it ended.
runWithoutDisplay() {
    local expected="$1" out="$2" code=0
    shift 2
    timeout -k 2 20 "$@" >"$out" 2>&1 || code=$?
    [ "$code" -eq "$expected" ] || fail "'$*' ended with $code, not $expected: $(cat "$out")"
}

runWithoutDisplay 0 "$workDir/help.txt" env -u DISPLAY "$app" --help
grep -q "^Usage: zenthar-calculator" "$workDir/help.txt" || fail "--help: $(cat "$workDir/help.txt")"
runWithoutDisplay 0 "$workDir/version.txt" env -u DISPLAY "$app" --version
[ "$(cat "$workDir/version.txt")" = "Zenthar Calculator $version" ] || fail "--version: $(cat "$workDir/version.txt")"

for display in unset ":77"; do
    if [ "$display" = unset ]; then
        runWithoutDisplay 1 "$workDir/nodisplay.txt" env -u DISPLAY "$app"
    else
        runWithoutDisplay 1 "$workDir/nodisplay.txt" env DISPLAY="$display" "$app"
    fi
    if [ "$(wc -l <"$workDir/nodisplay.txt")" -ne 1 ] || ! grep -q "^no display: " "$workDir/nodisplay.txt"; then
        fail "DISPLAY $display: $(cat "$workDir/nodisplay.txt")"
    fi
done
note "console: --help, --version and no display answered"

# A named pipe at the settings path, and a JACK server running.
mkdir -p "$(dirname "$appSettings")"
mkfifo "$appSettings"
startJackServer

startLogged "$workDir/app-1.log" "$app"
appPid=$lastPid
waitFor 150 0.2 findAppWindow || fail "no window within 30 s with a named pipe as the settings file"
[ -p "$appSettings" ] || fail "the named pipe at the settings path was replaced before any save"

# The framework hands the window system the icon scaled as it sees fit.
xprop -id "$appWindow" _NET_WM_ICON | head -n 1 | grep -q "Icon (" \
    || fail "the window has no icon: $(xprop -id "$appWindow" _NET_WM_ICON | head -c 200)"

appPorts() { jack_lsp 2>/dev/null | grep -q "^Zenthar Calculator:"; }
waitFor 75 0.2 appPorts || fail "no JACK ports of the app: $(jack_lsp 2>&1)"
note "window with the icon, a named pipe left alone, playing through JACK"

closeStandalone
[ -p "$appSettings" ] || fail "the named pipe at the settings path was replaced on closing"
leftBeside="$(find "$(dirname "$appSettings")" -maxdepth 1 -name "$(basename "$appSettings")?*")"
[ -z "$leftBeside" ] || fail "files written beside the named pipe: $leftBeside"
note "passed"
