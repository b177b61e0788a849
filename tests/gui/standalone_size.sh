#!/usr/bin/env bash
# The remembered window size, through the Standalone app: resizing the window
# makes the plug-in write ~/Quandrel/ZentharCalculator.settings (JUCE's XML
# properties file) with editorWidth and editorHeight shortly afterwards; a size
# below the limits is stored as 1040 x 620; quitting right after a resize still
# stores the new size; and the app opens again at the remembered size.
#
# Usage: standalone_size.sh STANDALONE_EXECUTABLE
# Needs an X display with a window manager (scripts/with-display.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"

app="${1:?usage: $0 STANDALONE_EXECUTABLE}"
[ -x "$app" ] || fail "no Standalone app at '$app': build the target ZentharCalculator_Standalone first"

beginGuiTest
settingsFile="$HOME/Quandrel/ZentharCalculator.settings"

openStandalone "$app"
[ "${editorWidth}x${editorHeight}" = "1180x860" ] \
    || fail "the editor opened at ${editorWidth}x${editorHeight}, expected 1180x860"

# What the app's window adds around the editor (title bar, notice, border);
# a window of the editor's size plus these shows the editor at that size.
extraWidth=$((windowWidth - editorWidth))
extraHeight=$((windowHeight - editorHeight))

resizeEditorTo() {
    timeout -k 2 10 xdotool windowsize "$appWindow" $(($1 + extraWidth)) $(($2 + extraHeight))
}

settingsHold() {
    [ "$(settingsValue "$settingsFile" editorWidth)" = "$1" ] \
        && [ "$(settingsValue "$settingsFile" editorHeight)" = "$2" ]
}

describeSettings() {
    if [ -f "$settingsFile" ]; then
        echo "the settings file holds:"
        cat "$settingsFile"
    else
        echo "there is no settings file at $settingsFile"
    fi
}

editorSizeIs() {
    locateAppEditor && [ "$editorWidth" -eq "$1" ] && [ "$editorHeight" -eq "$2" ]
}

# 1. A resize within the limits: the editor takes the size, and the settings
#    file is written with it about half a second later.
resizeEditorTo 1320 760
waitFor 50 0.2 editorSizeIs 1320 760 \
    || fail "after resizing the window the editor is ${editorWidth}x${editorHeight}, expected 1320x760"
waitFor 50 0.2 settingsHold 1320 760 \
    || fail "10 s after a resize to 1320x760 the settings do not hold that size; $(describeSettings)"
grep -q '<PROPERTIES>' "$settingsFile" || fail "the settings file is not JUCE's XML properties format: $(describeSettings)"
note "resize to 1320x760 stored in $settingsFile"

# 2. A window smaller than the limits: the stored size is the minimum.
resizeEditorTo 900 500
waitFor 50 0.2 settingsHold 1040 620 \
    || fail "10 s after a resize to 900x500 the settings do not hold the minimum 1040x620; $(describeSettings)"
locateAppEditor || true
note "resize to 900x500 stored as 1040x620 (the editor shows ${editorWidth}x${editorHeight})"

# 3. Quitting right after a resize, before the delayed write: the new size is
#    written when the editor closes.
resizeEditorTo 1400 900
beforeQuit="$(settingsValue "$settingsFile" editorWidth)x$(settingsValue "$settingsFile" editorHeight)"
closeStandalone
settingsHold 1400 900 \
    || fail "quitting right after a resize to 1400x900 left another size; $(describeSettings)"
note "quitting right after a resize to 1400x900 stored it (the file held $beforeQuit just before quitting)"

# 4. The app opens at the remembered size. The Standalone also keeps the
#    plug-in's state (with the size) in its own settings file; that file is
#    removed so that the size must come from the plug-in's per-user file.
rm -f "$HOME/.config/Zenthar Calculator.settings"
openStandalone "$app"
[ "${editorWidth}x${editorHeight}" = "1400x900" ] \
    || fail "the app opened again at ${editorWidth}x${editorHeight}, expected the remembered 1400x900"
note "reopened at the remembered 1400x900"

closeStandalone
note "passed"
