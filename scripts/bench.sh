#!/usr/bin/env bash
# Builds and runs the benchmarks, then prints how much processBlock costs
# compared with a processor that only asks its play head for the position.
set -euo pipefail
cd "$(dirname "$0")/.."

buildDir="${ZENTHAR_BUILD_DIR:-build}"
cmake -S . -B "$buildDir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENTHAR_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$buildDir" --target zenthar_bench

benchHome="$(mktemp -d)"
trap 'rm -rf "$benchHome"' EXIT
out="$benchHome/results.json"

HOME="$benchHome" bash scripts/with-display.sh "$buildDir/bench/zenthar_bench" \
    --benchmark_out="$out" --benchmark_out_format=json --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true "$@"

python3 - "$out" <<'PY'
import json, sys
results = {b["name"]: b["cpu_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
base, ours = results.get("BM_ProcessBlockBaseline_median"), results.get("BM_ProcessBlock_median")
if base and ours:
    print(f"processBlock / baseline (median cpu time): {ours / base:.2f}")

# The editor's costs, each against what it is compared with.
ratios = [
    ("idle tick (refresh + paint of the table) / solid fill + 40 cell texts", "BM_IdleTick", "BM_IdleTickBaseline"),
    ("idle tick, backdrop painted shape by shape / solid fill + 40 cell texts", "BM_IdleTickDirect", "BM_IdleTickBaseline"),
    ("whole window, warm backdrop image / painted shape by shape", "BM_EditorPaintWholeWindow", "BM_EditorPaintWholeWindowDirect"),
    ("first paint after a resize / painted shape by shape", "BM_EditorFirstPaintAfterResize", "BM_EditorPaintWholeWindowDirect"),
    ("paint that builds the image / painted shape by shape", "BM_EditorPaintBuildingTheImage", "BM_EditorPaintWholeWindowDirect"),
]
for label, name, baseName in ratios:
    ours, base = results.get(name + "_median"), results.get(baseName + "_median")
    if base and ours:
        print(f"{label} (median cpu time): {ours / base:.2f}")
PY
