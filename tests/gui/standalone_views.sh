#!/usr/bin/env bash
# The Standalone app as a person uses it: it opens at 1180 x 860; COPY TABLE
# puts the timing table at 120 BPM on the clipboard (no host, so the manual
# default applies); a click on the banner shows the note chart, whose copy is
# the chart text; a click on the logo brings the timing table back; a click on
# the control strip between two cards changes nothing.
#
# Usage: standalone_views.sh STANDALONE_EXECUTABLE
# Needs an X display with a window manager (scripts/with-display.sh).
# With ZENTHAR_GUI_SCREENSHOT_DIR set, also copies the screenshots of both
# views there (timing-view.png, chart-view.png).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"

app="${1:?usage: $0 STANDALONE_EXECUTABLE}"
expected="$here/expected"
[ -x "$app" ] || fail "no Standalone app at '$app': build the target ZentharCalculator_Standalone first"

beginGuiTest
openStandalone "$app"

# 1. Opening size: the editor itself, without the app's title bar and notice.
if [ "$editorWidth" -ne 1180 ] || [ "$editorHeight" -ne 860 ]; then
    fail "the editor opened at ${editorWidth}x${editorHeight}, expected 1180x860 (see $workDir/window.png)"
fi

screenshotEditorWhenSteady "$workDir/timing-view.png"

# 2. COPY TABLE in the timing view.
clickAndReadClipboard $((editorX + copyButtonX)) $((editorY + copyButtonY)) "$workDir/copy-timing.txt"
expectSameText "$expected/timing-120.txt" "$workDir/copy-timing.txt" "timing table at 120 BPM"
note "COPY TABLE in the timing view: the 14-line timing text at 120 BPM"

# 3. A click on the banner shows the note chart: the table area of the screen
#    changes, and COPY TABLE now gives the chart.
clickEditor "$bannerX" "$bannerY"
parkPointer
chartShows() {
    screenshotEditor "$workDir/chart-view.png"
    [ "$(pixelsDiffering "$workDir/timing-view.png" "$workDir/chart-view.png" "$tableArea")" -gt 1000 ]
}
waitFor 50 0.2 chartShows \
    || fail "the table area did not change within 10 s of a click on the banner (see $workDir/chart-view.png)"
screenshotEditorWhenSteady "$workDir/chart-view.png"

clickAndReadClipboard $((editorX + copyButtonX)) $((editorY + copyButtonY)) "$workDir/copy-chart.txt"
expectSameText "$expected/chart.txt" "$workDir/copy-chart.txt" "note chart"
note "banner click switched to the chart; COPY TABLE gave the 16-line chart text"

# 4. A click on the logo (which lets clicks through to the editor) brings the
#    timing table back.
clickEditor "$logoX" "$logoY"
parkPointer
timingShowsAgain() {
    screenshotEditor "$workDir/timing-again.png"
    [ "$(pixelsDiffering "$workDir/chart-view.png" "$workDir/timing-again.png" "$tableArea")" -gt 1000 ]
}
waitFor 50 0.2 timingShowsAgain \
    || fail "the table area did not change within 10 s of a click on the logo (see $workDir/timing-again.png)"
clickAndReadClipboard $((editorX + copyButtonX)) $((editorY + copyButtonY)) "$workDir/copy-timing-again.txt"
expectSameText "$expected/timing-120.txt" "$workDir/copy-timing-again.txt" "timing table after a click on the logo"
note "logo click switched back to the timing table"

# 5. A click on the control strip outside the banner and the logo card keeps
#    the view: the next copy is still the timing text.
clickEditor "$stripGapX" "$stripGapY"
clickAndReadClipboard $((editorX + copyButtonX)) $((editorY + copyButtonY)) "$workDir/copy-after-strip.txt"
expectSameText "$expected/timing-120.txt" "$workDir/copy-after-strip.txt" "timing table after a click between the cards"
note "a click between two cards left the view as it was"

if [ -n "${ZENTHAR_GUI_SCREENSHOT_DIR:-}" ]; then
    mkdir -p "$ZENTHAR_GUI_SCREENSHOT_DIR"
    cp "$workDir/timing-view.png" "$workDir/chart-view.png" "$ZENTHAR_GUI_SCREENSHOT_DIR/"
    note "screenshots copied to $ZENTHAR_GUI_SCREENSHOT_DIR"
fi

closeStandalone
note "passed"
