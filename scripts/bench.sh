#!/usr/bin/env bash
# Sets up the machine, builds and runs the benchmarks, then prints six
# ratios of median CPU times, each figure against what it is compared with:
# processBlock against a processor that only asks its play head for the
# position; the editor's idle tick, with the backdrop, table headers and
# rows from their pictures and with everything painted shape by shape,
# against a solid fill with the 40 cell texts; and
# the whole-window paint from the warm picture, the first paint after a
# resize and the paint that builds the picture, each against painting shape
# by shape. Arguments go to the benchmark program (for example
# --benchmark_filter=ProcessBlock); a ratio whose figures were not run is
# left out.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

buildDir="${ZENTHAR_BUILD_DIR:-build}"
cmake -S . -B "$buildDir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENTHAR_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$buildDir" --target zenthar_bench

benchHome="$(mktemp -d)"
trap 'rm -rf "$benchHome"' EXIT
out="$benchHome/results.csv"

HOME="$benchHome" bash scripts/with-display.sh "$buildDir/bench/zenthar_bench" \
    --benchmark_out="$out" --benchmark_out_format=csv --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true "$@"

# A time as a whole number of millionths of a nanosecond ("24.5063 us" and
# "2.45063e+01 us" alike: printf writes the number in fixed notation first).
inNanoMillionths() {
    local fixed scale
    printf -v fixed '%.6f' "$1"
    case "$2" in
        ns) scale=1 ;;
        us) scale=1000 ;;
        ms) scale=1000000 ;;
        *) scale=1000000000 ;;
    esac
    echo $((10#${fixed/./} * scale))
}

# cpuTimeOf NAME: "time unit" of a result in the CSV file, or nothing.
cpuTimeOf() {
    local name cpuTime unit
    while IFS=, read -r name _ _ cpuTime unit _; do
        if [ "$name" = "\"$1\"" ]; then
            echo "$cpuTime $unit"
            return
        fi
    done <"$out"
}

# printRatio LABEL NAME BASELINE: the medians' ratio, to two decimals.
printRatio() {
    local ours oursUnit base baseUnit hundredths
    read -r ours oursUnit < <(cpuTimeOf "$2_median") || true
    read -r base baseUnit < <(cpuTimeOf "$3_median") || true
    if [ -z "${ours:-}" ] || [ -z "${base:-}" ]; then return; fi
    ours=$(inNanoMillionths "$ours" "$oursUnit")
    base=$(inNanoMillionths "$base" "$baseUnit")
    hundredths=$(((200 * ours / base + 1) / 2))
    printf '%s (median cpu time): %d.%02d\n' "$1" $((hundredths / 100)) $((hundredths % 100))
}

printRatio "processBlock / baseline" BM_ProcessBlock BM_ProcessBlockBaseline
printRatio "state save, read back by its reader / the framework's save alone" BM_SaveState BM_SaveStateBaseline
# The editor's costs, each against what it is compared with.
printRatio "idle tick (refresh + paint of the table) / solid fill + 40 cell texts" BM_IdleTick BM_IdleTickBaseline
printRatio "idle tick, painted shape by shape / solid fill + 40 cell texts" BM_IdleTickDirect BM_IdleTickBaseline
printRatio "whole window, warm pictures / painted shape by shape" BM_EditorPaintWholeWindow BM_EditorPaintWholeWindowDirect
printRatio "first paint after a resize / painted shape by shape" BM_EditorFirstPaintAfterResize BM_EditorPaintWholeWindowDirect
printRatio "paint that builds the image / painted shape by shape" BM_EditorPaintBuildingTheImage BM_EditorPaintWholeWindowDirect
