#!/usr/bin/env bash
# Sets up the machine, builds and runs the benchmarks, then prints how much
# processBlock costs compared with a processor that only asks its play head
# for the position. Arguments go to the benchmark program (for example
# --benchmark_filter=ProcessBlock).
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

# A time as a whole number of millionths of its unit ("24.5063" and
# "2.45063e+01" alike: printf writes it out in fixed notation first).
inMillionths() {
    local fixed
    printf -v fixed '%.6f' "$1"
    echo $((10#${fixed/./}))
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

read -r base baseUnit < <(cpuTimeOf BM_ProcessBlockBaseline_median) || true
read -r ours oursUnit < <(cpuTimeOf BM_ProcessBlock_median) || true
if [ -n "${base:-}" ] && [ -n "${ours:-}" ] && [ "$baseUnit" = "$oursUnit" ]; then
    # The ratio in hundredths, rounded to nearest.
    hundredths=$(((200 * $(inMillionths "$ours") / $(inMillionths "$base") + 1) / 2))
    printf 'processBlock / baseline (median cpu time): %d.%02d\n' $((hundredths / 100)) $((hundredths % 100))
fi
