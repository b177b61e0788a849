#!/usr/bin/env bash
# The Windows Standalone app under wine, on its first start: its window
# opens with the editor at its default size, the timing table's text is
# painted in its first frame, and it quits on Alt+F4. That is as far as a
# GUI test goes under wine (8): the framework repaints on the display's
# vertical blank on Windows, and wine's WaitForVBlank is a stub, so nothing
# is painted again after the first frame and clicks show nothing.
#
# Usage: wine_standalone_first_frame.sh APP.exe WINEPREFIX
# Run by scripts/windows-cross.sh, on the display scripts/with-display.sh
# gives it.
set -euo pipefail

# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app="$1"
prefix="$2"
wineRun="$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-run.sh"
readonly defaultEditorSize="1180 860"
# Text is drawn near white; the table without text has no pixel that bright.
readonly minTextPixels=500

beginGuiTest
[ -f "$app" ] || fail "no app at $app (build the target ZentharCalculator_Standalone)"

# A first start: no settings left by an earlier run in the prefix's profile.
rm -rf "$prefix"/drive_c/users/*/AppData/Roaming/"$appTitle"

# The app is the launcher's own process (wine-run.sh and wine exec it), so
# that its window carries the launcher's process ID.
cat >"$workDir/launch" <<EOF
#!/bin/sh
exec bash "$wineRun" "$prefix" "$app"
EOF
chmod +x "$workDir/launch"
openStandalone "$workDir/launch"

[ "$editorWidth $editorHeight" = "$defaultEditorSize" ] \
    || fail "the editor opened at $editorWidth x $editorHeight, not at its default size $defaultEditorSize"
screenshotEditor "$workDir/editor.png"
textPixels="$(convert "$workDir/editor.png" -crop "$tableArea" +repage -colorspace gray \
    -threshold 78% -format '%[fx:round(mean*w*h)]' info:)"
[ "$textPixels" -ge "$minTextPixels" ] \
    || fail "the app paints no text: $textPixels text-coloured pixels in the timing table (at least $minTextPixels expected); see $workDir/editor.png"
note "the editor paints its text in its first frame ($textPixels text-coloured pixels in the timing table)"

closeStandalone
appStatus=0
wait "$appPid" || appStatus=$?
[ "$appStatus" -eq 0 ] || fail "the app exited with status $appStatus: $(cat "$workDir"/app-*.log)"
note "the app quit on Alt+F4"
