#!/usr/bin/env bash
# How much CPU the Standalone app uses while its window is open and nothing
# changes: starts the app on a private X server, waits until the editor is
# painted at its default size (1180 x 860, timing view), lets it settle, then
# reads the app's user and system time from /proc over the measuring period.
#
# Usage: bench/standalone-idle-cpu.sh [STANDALONE_EXECUTABLE] [SECONDS]
#        bench/standalone-idle-cpu.sh SECONDS
#   default app: build/ZentharCalculator_artefacts/Release/Standalone/Zenthar Calculator
#   default period: 30 s
# Runs itself under scripts/with-display.sh when no display is set up.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

defaultApp="$root/build/ZentharCalculator_artefacts/Release/Standalone/Zenthar Calculator"
# A lone number is the period, not the app.
if [ $# -eq 1 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
    set -- "$defaultApp" "$1"
fi
app="${1:-$defaultApp}"
seconds="${2:-30}"
settleSeconds=3

if [ -z "${ZENTHAR_IDLE_CPU_ON_DISPLAY:-}" ]; then
    ZENTHAR_IDLE_CPU_ON_DISPLAY=1 exec bash "$root/scripts/with-display.sh" bash "$0" "$app" "$seconds"
fi

source "$root/tests/gui/lib.sh"

[ -x "$app" ] || fail "no Standalone app at '$app': build the target ZentharCalculator_Standalone first"
beginGuiTest
openStandalone "$app"
note "editor ${editorWidth}x${editorHeight}; settling for ${settleSeconds} s"
sleep "$settleSeconds"

# Fields 14 and 15 of /proc/PID/stat: user and system time in clock ticks.
# The command name (field 2) holds a blank, so count from after its ')'.
cpuTicks() {
    sed 's/.*) //' "/proc/$appPid/stat" | awk '{ print $12 + $13 }'
}

ticksPerSecond="$(getconf CLK_TCK)"
startTicks="$(cpuTicks)"
startNanos="$(date +%s%N)"
sleep "$seconds"
endTicks="$(cpuTicks)"
endNanos="$(date +%s%N)"

awk -v ticks=$((endTicks - startTicks)) -v hz="$ticksPerSecond" -v ns=$((endNanos - startNanos)) 'BEGIN {
    busy = ticks / hz; wall = ns / 1e9
    printf "Standalone idle: %.2f s of CPU in %.1f s = %.2f %% of one core\n", busy, wall, 100 * busy / wall
}'
