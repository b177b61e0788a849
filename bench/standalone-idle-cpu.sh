#!/usr/bin/env bash
# How much CPU the Standalone app uses while its window is open and nothing
# changes: starts the app on a private X server, waits until the editor is
# painted at its default size (1180 x 860, timing view), lets it settle, then
# reads the app's user and system time from /proc over the measuring period.
#
# Usage: bench/standalone-idle-cpu.sh [STANDALONE_EXECUTABLE] [SECONDS] [OTHER_EXECUTABLE...]
#        bench/standalone-idle-cpu.sh SECONDS
#   default app: build/ZentharCalculator_artefacts/Release/Standalone/Zenthar Calculator
#   default period: 30 s
# Other executables (another build of the app, say from before a change)
# are measured in the same run: the apps take turns, one open at a time, for
# ZENTHAR_IDLE_CPU_ROUNDS rounds (default 3), and each app's median is
# printed with its ratio to the first app's.
# Runs itself under scripts/with-display.sh when no display is set up.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

defaultApp="$root/build/ZentharCalculator_artefacts/Release/Standalone/Zenthar Calculator"
# A lone number is the period, not the app.
if [ $# -eq 1 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
    set -- "$defaultApp" "$1"
fi
apps=("${1:-$defaultApp}")
seconds="${2:-30}"
if [ $# -gt 2 ]; then
    apps+=("${@:3}")
fi
rounds=1
if [ "${#apps[@]}" -gt 1 ]; then
    rounds="${ZENTHAR_IDLE_CPU_ROUNDS:-3}"
fi
settleSeconds=3

if [ -z "${ZENTHAR_IDLE_CPU_ON_DISPLAY:-}" ]; then
    ZENTHAR_IDLE_CPU_ON_DISPLAY=1 exec bash "$root/scripts/with-display.sh" bash "$0" "${apps[0]}" "$seconds" "${apps[@]:1}"
fi

source "$root/tests/gui/lib.sh"

for app in "${apps[@]}"; do
    [ -x "$app" ] || fail "no Standalone app at '$app': build the target ZentharCalculator_Standalone first"
done
beginGuiTest

# Fields 14 and 15 of /proc/PID/stat: user and system time in clock ticks.
# The command name (field 2) holds a blank, so count from after its ')'.
cpuTicks() {
    sed 's/.*) //' "/proc/$appPid/stat" | awk '{ print $12 + $13 }'
}

# measureIdle APP: opens the app, measures it idle, closes it; sets share to
# its share of one core in per cent.
share=""
measureIdle() {
    local startTicks endTicks startNanos endNanos
    openStandalone "$1"
    note "editor ${editorWidth}x${editorHeight}; settling for ${settleSeconds} s"
    sleep "$settleSeconds"

    startTicks="$(cpuTicks)"
    startNanos="$(date +%s%N)"
    sleep "$seconds"
    endTicks="$(cpuTicks)"
    endNanos="$(date +%s%N)"
    closeStandalone

    share="$(awk -v ticks=$((endTicks - startTicks)) -v hz="$(getconf CLK_TCK)" -v ns=$((endNanos - startNanos)) 'BEGIN {
        printf "%.2f", 100 * (ticks / hz) / (ns / 1e9)
    }')"
}

results="$workDir/idle-cpu.txt"
: >"$results"
for round in $(seq 1 "$rounds"); do
    for index in "${!apps[@]}"; do
        measureIdle "${apps[$index]}"
        echo "$index $share" >>"$results"
        printf 'Standalone idle: %s %% of one core over %s s (round %s, %s)\n' \
            "$share" "$seconds" "$round" "${apps[$index]}"
    done
done

if [ "${#apps[@]}" -gt 1 ]; then
    for index in "${!apps[@]}"; do
        awk -v app="$index" '$1 == app { print $2 }' "$results" | sort -n \
            | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }' \
            >"$workDir/median-$index"
    done
    first="$(cat "$workDir/median-0")"
    for index in "${!apps[@]}"; do
        awk -v m="$(cat "$workDir/median-$index")" -v first="$first" -v app="${apps[$index]}" 'BEGIN {
            printf "median %.2f %% of one core (%.2f x the first): %s\n", m, (first > 0 ? m / first : 0), app
        }'
    done
fi
