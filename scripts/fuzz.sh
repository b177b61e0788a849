#!/usr/bin/env bash
# Fuzzes the plug-in's state restore with libFuzzer (address and undefined
# behaviour sanitizers on) for the given number of seconds (default 120),
# starting from the committed seed corpus and dictionary. New inputs go to a
# scratch corpus, never into the repository; a crash leaves its input in the
# build folder and fails the script.
#
# Usage: scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-120}"
bash scripts/setup.sh
# shellcheck source=scripts/sanitizer-build.sh
source scripts/sanitizer-build.sh

buildDir="${ZENTHAR_ASAN_BUILD_DIR:-build-asan}"
configureAddressBuild "$buildDir"
cmake --build "$buildDir" --target zenthar_state_fuzzer

corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
cp tests/fuzz/corpus/* "$corpus/"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# libFuzzer pulls in the C++ runtime ahead of the sanitizer's: load that first.
LD_PRELOAD="$(addressSanitizerRuntime)" "$buildDir/tests/fuzz/zenthar_state_fuzzer" "$corpus" \
    -dict=tests/fuzz/state.dict \
    -max_total_time="$seconds" \
    -max_len=65536 \
    -rss_limit_mb=2048 \
    -timeout=10 \
    -print_final_stats=1 \
    -artifact_prefix="$buildDir/"
