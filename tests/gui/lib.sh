# shellcheck shell=bash
# Helpers shared by the GUI tests: windows, screenshots, mouse clicks, the
# clipboard and the editor's layout on the screen, on top of the helpers that
# every test script shares (tests/support/testlib.sh: messages, the work
# folder, processes, polling, JACK). Sourced by the test scripts, which set
# "set -euo pipefail" themselves.
#
# Every test runs on an X server with a window manager (scripts/with-display.sh)
# and drives the real windows with xdotool, reads the clipboard with xclip and
# looks at the screen with ImageMagick's import/convert.

guiLibDir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../support/testlib.sh
source "$guiLibDir/../support/testlib.sh"

export LC_ALL=C

# Sets up the test: checks the tools and the display, then makes the work
# folder with its own HOME (beginTest).
beginGuiTest() {
    local tool
    for tool in xdotool xclip xwininfo xprop import convert identify compare; do
        command -v "$tool" >/dev/null || fail "missing tool '$tool' (run scripts/setup.sh)"
    done
    [ -n "${DISPLAY:-}" ] || fail "DISPLAY is not set: run under scripts/with-display.sh"
    xwininfo -root >/dev/null 2>&1 || fail "cannot reach the X display $DISPLAY"

    beginTest
    export JUCE_FONT_PATH="${JUCE_FONT_PATH:-/usr/share/fonts/truetype/dejavu}"
}

#------------------------------------------------------------------------------
# Windows

# Prints the id of the one visible window with exactly this title (and, if a
# pid is given, belonging to that process by its _NET_WM_PID), or fails the
# call. (xdotool's own --pid option ignores --name, hence the filter.)
visibleWindowNamed() {
    local title="$1" pid="${2:-}" id found=()
    for id in $(timeout -k 2 10 xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null || true); do
        if [ -z "$pid" ] || [ "$(xprop -id "$id" _NET_WM_PID 2>/dev/null | awk '{ print $NF }')" = "$pid" ]; then
            found+=("$id")
        fi
    done
    [ ${#found[@]} -eq 1 ] || return 1
    echo "${found[0]}"
}

# windowGeometry ID: prints "x y width height", x and y on the screen.
windowGeometry() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { x = $NF }
        /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF }
        /^ *Height:/ { h = $NF }
        END { if (w == "") exit 1; print x, y, w, h }'
}

# Brings the window to the front with the keyboard focus, so that clicks at
# its screen coordinates reach it.
raiseWindow() {
    timeout -k 2 10 xdotool windowactivate --sync "$1" >/dev/null 2>&1 \
        || timeout -k 2 10 xdotool windowraise "$1" >/dev/null 2>&1 || true
}

# screenshotArea OUT.png X Y WIDTH HEIGHT: the part of the screen at X, Y.
screenshotArea() {
    local out="$1" x="$2" y="$3" w="$4" h="$5"
    timeout -k 2 30 import -silent -window root -crop "${w}x${h}+${x}+${y}" +repage -strip "$out" \
        || fail "screenshot of the screen area ${w}x${h}+${x}+${y} failed"
}

# Finds the editor inside a screenshot of a window and prints its position and
# size in the picture: "x y width height".
#
# The editor paints a thin outer frame, a rounded rectangle of 1 pixel in
# cyan (0x2be4dc) at 17 % opacity, whose straight edges cover exactly the
# editor's 5th pixel from each side (x = 4 and x = width - 5, y = 4 and
# y = height - 5) over a near-black background. Nothing that a host or the
# Standalone app draws around the editor (title bar, menu bar, the
# "Audio input is muted" notice, borders) has that dark cyan, so:
#   - along a row near the bottom of the picture, the first and the last pixel
#     of that colour are the frame's left and right edges;
#   - along the column in the middle between them, the first and the last such
#     pixel are the frame's top and bottom edges.
# The frame lies 4 pixels inside the editor on every side.
locateEditor() {
    local png="$1" width height row columns left right middle rowsFound top bottom
    read -r width height < <(identify -format '%w %h\n' "$png")

    # Pixel rows of "x,y: (r,g,b...)" text; keep the coordinate of every pixel
    # of the frame's colour (cyan blended at 17 % over the dark background:
    # about (8..14, 43..56, 46..62); stars and text are either fainter or
    # brighter, and the framework's greys have a red part of 40 or more).
    # (An awk program: the $ fields are awk's.)
    # shellcheck disable=SC2016
    local isFrame='
        {
            split($1, position, /[,:]/)
            match($0, /\([0-9.,]+/)
            split(substr($0, RSTART + 1, RLENGTH - 1), c, ",")
            r = c[1] + 0; g = c[2] + 0; b = c[3] + 0
            if (r <= 30 && g >= 38 && g <= 80 && b >= 38 && b <= 90 && g >= r + 20 && g - b <= 25 && b - g <= 25)
                print position[which]
        }'

    row=$((height - 40))
    columns="$(convert "$png" -crop "${width}x1+0+${row}" +repage -depth 8 txt:- \
        | awk -v which=1 "$isFrame")"
    left="$(echo "$columns" | head -n 1)"
    right="$(echo "$columns" | tail -n 1)"
    [ -n "$left" ] && [ "$right" -gt $((left + 100)) ] || return 1

    middle=$(((left + right) / 2))
    rowsFound="$(convert "$png" -crop "1x${height}+${middle}+0" +repage -depth 8 txt:- \
        | awk -v which=2 "$isFrame")"
    top="$(echo "$rowsFound" | head -n 1)"
    bottom="$(echo "$rowsFound" | tail -n 1)"
    [ -n "$top" ] && [ "$bottom" -gt $((top + 100)) ] || return 1

    echo "$((left - 4)) $((top - 4)) $((right - left + 9)) $((bottom - top + 9))"
}

# click X Y: a left click at screen coordinates, as a person would.
click() {
    timeout -k 2 10 xdotool mousemove --sync "$1" "$2" click 1 \
        || fail "could not click at ($1, $2)"
}

#------------------------------------------------------------------------------
# Clipboard

clipboardSentinel="zenthar-gui-test: clipboard not written yet"

# Puts a known text on the clipboard, so that a copy that does not happen is
# seen as such. xclip keeps serving it until another program takes the
# clipboard over, then exits by itself.
resetClipboard() {
    printf '%s' "$clipboardSentinel" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
    startedPids+=("$!")
    waitFor 50 0.1 clipboardHolds "$clipboardSentinel" \
        || fail "could not put a marker text on the clipboard"
}

clipboardHolds() {
    [ "$(timeout -k 2 5 xclip -selection clipboard -o 2>/dev/null || true)" = "$1" ]
}

readClipboardInto() {
    timeout -k 2 5 xclip -selection clipboard -o >"$1" 2>/dev/null
}

clipboardChangedInto() {
    readClipboardInto "$1" && [ "$(cat "$1")" != "$clipboardSentinel" ] && [ -s "$1" ]
}

# clickAndReadClipboard X Y OUT: clears the clipboard, clicks at X, Y and waits
# (a few seconds at most) for new clipboard text, which it writes to OUT
# byte for byte.
clickAndReadClipboard() {
    local x="$1" y="$2" out="$3"
    resetClipboard
    click "$x" "$y"
    waitFor 100 0.1 clipboardChangedInto "$out" \
        || fail "clicking at ($x, $y) put nothing on the clipboard"
}

# expectSameText EXPECTED ACTUAL WHAT: byte-for-byte comparison; on a
# difference shows a unified diff with tabs as ^I and line ends as $.
expectSameText() {
    local expected="$1" actual="$2" what="$3"
    if ! cmp -s "$expected" "$actual"; then
        cat -A "$expected" >"$workDir/expected.shown"
        cat -A "$actual" >"$workDir/clipboard.shown"
        echo "---- expected $what ($expected) against the clipboard ($actual):" >&2
        diff -u "$workDir/expected.shown" "$workDir/clipboard.shown" >&2 || true
        fail "$what: clipboard text differs from the expected text"
    fi
}

# settingsValue FILE KEY: the value of KEY in a JUCE XML properties file
# (<VALUE name="KEY" val="..."/>), or nothing.
settingsValue() {
    [ -f "$1" ] || return 0
    sed -n "s/.*<VALUE name=\"$2\" val=\"\([^\"]*\)\".*/\1/p" "$1" | head -n 1
}

#------------------------------------------------------------------------------
# The editor on the screen

# The editor's layout at its default size of 1180 x 860, in editor
# coordinates, read from the file that the unit tests check against the
# editor (tests/unit/GuiLayoutTests.cpp).
layoutFile="$guiLibDir/expected/layout-1180x860.txt"

# layoutBounds NAME: prints "x y width height" of a part named in the file.
layoutBounds() {
    awk -v name="$1" '$1 == name { print $2, $3, $4, $5; found = 1 } END { exit !found }' "$layoutFile" \
        || fail "no '$1' in $layoutFile"
}

# centreOf NAME: prints "x y", the centre of a part.
centreOf() {
    local x y w h
    read -r x y w h < <(layoutBounds "$1")
    echo "$((x + w / 2)) $((y + h / 2))"
}

# The places the tests click, and the area where the tables show. The control
# strip is clicked in the gap between the logo card and the tempo card.
# (These are used by the scripts that source this file.)
# shellcheck disable=SC2034
{
    read -r copyButtonX copyButtonY < <(centreOf copy)
    read -r bannerX bannerY < <(centreOf banner)
    read -r logoX logoY < <(centreOf logo)
    read -r useHostX useHostY < <(centreOf useHost)
    read -r logoCardX _ logoCardWidth _ < <(layoutBounds logoCard)
    read -r tempoCardX _ < <(layoutBounds tempoCard)
    stripGapX=$(((logoCardX + logoCardWidth + tempoCardX) / 2))
    read -r _ stripGapY < <(centreOf controlStrip)
    read -r tablesX tablesY tablesWidth tablesHeight < <(layoutBounds tables)
    tableArea="${tablesWidth}x${tablesHeight}+${tablesX}+${tablesY}"
}

# Set by the functions below: the editor's top-left corner on the screen and
# its size.
editorX=0; editorY=0; editorWidth=0; editorHeight=0

clickEditor() {
    click $((editorX + $1)) $((editorY + $2))
}

# Moves the pointer off the editor, so that no hover highlight shows in a
# screenshot.
parkPointer() {
    timeout -k 2 10 xdotool mousemove --sync 0 0 >/dev/null 2>&1 || true
}

# screenshotEditor OUT.png: the editor's area of the screen.
screenshotEditor() {
    screenshotArea "$1" "$editorX" "$editorY" "$editorWidth" "$editorHeight"
}

# pixelsDiffering A.png B.png GEOMETRY: how many pixels of that area differ.
pixelsDiffering() {
    local a="$1" b="$2" area="$3"
    convert "$a" -crop "$area" +repage "$workDir/compare-a.png"
    convert "$b" -crop "$area" +repage "$workDir/compare-b.png"
    # compare prints the count on stderr and exits 1 when the pictures differ.
    { compare -metric AE "$workDir/compare-a.png" "$workDir/compare-b.png" null: 2>&1 || true; } \
        | awk '{ print int($1) }'
}

#------------------------------------------------------------------------------
# The Standalone app

appTitle="Zenthar Calculator"
appPid=""; appWindow=""

findAppWindow() {
    kill -0 "$appPid" 2>/dev/null || fail "the app ended at start-up: $(cat "$workDir"/app-*.log)"
    appWindow="$(visibleWindowNamed "$appTitle" "$appPid")"
}

# Finds the editor in the app's window. The Standalone wraps the editor in a
# window of its own: a title bar with an "Options" button and, on a machine
# where the audio input could feed back, a notice bar ("Audio input is muted
# to avoid feedback loop", 30 pixels) above the editor, and a border around
# it. Rather than assume those sizes, the editor is found by its own painted
# frame (locateEditor). Sets editorX/Y/Width/Height and the window's
# geometry windowX/Y/Width/Height.
locateAppEditor() {
    local geometry found offsetX offsetY
    geometry="$(windowGeometry "$appWindow" 2>/dev/null)" || return 1
    read -r windowX windowY windowWidth windowHeight <<<"$geometry"
    screenshotArea "$workDir/window.png" "$windowX" "$windowY" "$windowWidth" "$windowHeight"
    found="$(locateEditor "$workDir/window.png")" || return 1
    read -r offsetX offsetY editorWidth editorHeight <<<"$found"
    editorX=$((windowX + offsetX))
    editorY=$((windowY + offsetY))
}

# Describes where the editor sits in the app's window (for the log).
describeAppWindow() {
    note "window ${windowWidth}x${windowHeight} at ($windowX, $windowY);" \
         "editor ${editorWidth}x${editorHeight} at (+$((editorX - windowX)), +$((editorY - windowY)))" \
         "in it; frame around the editor: left $((editorX - windowX)), top $((editorY - windowY))," \
         "right $((windowX + windowWidth - editorX - editorWidth))," \
         "bottom $((windowY + windowHeight - editorY - editorHeight))"
}

# openStandalone APP: starts the app and waits until its editor is painted.
openStandalone() {
    local app="$1"
    startLogged "$workDir/app-$((${#startedPids[@]})).log" "$app"
    appPid=$lastPid
    waitFor 150 0.2 findAppWindow \
        || fail "no window titled '$appTitle' appeared within 30 s (log: $workDir/app-*.log)"
    raiseWindow "$appWindow"
    parkPointer
    waitFor 75 0.2 locateAppEditor \
        || fail "could not find the editor in the app's window (its painted outer frame); see $workDir/window.png"
    describeAppWindow
}

# Closes the app as a person would (Alt+F4: the window manager asks the window
# to close) and waits for the process to end.
closeStandalone() {
    raiseWindow "$appWindow"
    timeout -k 2 10 xdotool key --clearmodifiers alt+F4 || fail "could not press Alt+F4"
    waitFor 100 0.2 processIsGone "$appPid" \
        || fail "the app did not quit within 20 s of Alt+F4"
}

# screenshotEditorWhenSteady OUT.png: takes pictures of the editor until two
# in a row are the same (at most 5 s), so that no half-finished repaint ends
# up in a picture.
screenshotEditorWhenSteady() {
    local out="$1" i
    screenshotEditor "$out"
    for i in $(seq 1 25); do
        sleep 0.2
        screenshotEditor "$workDir/steady.png"
        if [ "$(pixelsDiffering "$out" "$workDir/steady.png" "${editorWidth}x${editorHeight}+0+0")" -eq 0 ]; then
            return 0
        fi
        mv "$workDir/steady.png" "$out"
    done
    fail "the editor kept changing for 5 s; no steady screenshot"
}
