#!/usr/bin/env bash
# The Standalone app started with its own settings file holding a plug-in
# state that the framework's wrapper would decode unchecked: "-5.A", a size of
# -5 bytes before the dot, which the wrapper's base64 decoder would allocate as
# it stands (the app aborted at every start). The app must open its window
# with the plug-in's defaults, keep the user's file as ".bad" before its first
# save replaces it, and write a state that the next start reads back.
#
# Usage: standalone_bad_state.sh STANDALONE_EXECUTABLE
# Needs an X display with a window manager (scripts/with-display.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"

app="${1:?usage: $0 STANDALONE_EXECUTABLE}"
[ -x "$app" ] || fail "no Standalone app at '$app': build the target ZentharCalculator_Standalone first"

beginGuiTest
appSettings="$HOME/.config/Zenthar Calculator.settings"
mkdir -p "$(dirname "$appSettings")"
printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<PROPERTIES>' \
    '  <VALUE name="filterState" val="-5.A"/>' '</PROPERTIES>' >"$workDir/bad.settings"
cp "$workDir/bad.settings" "$appSettings"

openStandalone "$app"
closeStandalone

cmp -s "$workDir/bad.settings" "$appSettings.bad" \
    || fail "the user's file was not kept as '$appSettings.bad' before it was replaced"
state="$(settingsValue "$appSettings" filterState)"
[[ "$state" =~ ^[1-9][0-9]*\. ]] || fail "the app saved no state of its own: '$state'"

# The next start reads what this one wrote: nothing more is kept aside.
openStandalone "$app"
closeStandalone
[ ! -e "$appSettings.bad.1" ] || fail "the app refused the file it wrote itself"
note "passed"
