#!/usr/bin/env bash
# Fuzzes what the plug-in reads from outside with libFuzzer (address and
# undefined behaviour sanitizers on): the state restore and the settings
# file, each for the given number of seconds (default 120), starting from the
# committed seed corpus and dictionary of each. New inputs go to a scratch
# corpus, never into the repository; a crash leaves its input in the build
# folder and fails the script. Each runs under libFuzzer's memory limits: an
# input that makes one allocation or the whole process grow past them fails
# like a crash (a state of a few hundred bytes never needs a gigabyte).
#
# Usage: scripts/fuzz.sh [seconds] [state|settings ...]   (both when not given)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-120}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(state settings)

bash scripts/setup.sh
# shellcheck source=scripts/sanitizer-build.sh
source scripts/sanitizer-build.sh

buildDir="${ZENTHAR_ASAN_BUILD_DIR:-build-asan}"
# Megabytes: one allocation, and the process's resident size. The
# instrumented build with the framework started reaches about 200, and the
# address sanitizer's quarantine of freed memory is held to 64 (its default
# of 256 would make up most of the limit).
memoryLimitMb=512
configureAddressBuild "$buildDir"
cmake --build "$buildDir" --target zenthar_state_fuzzer zenthar_settings_fuzzer

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:quarantine_size_mb=64}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

for target in "${targets[@]}"; do
    case "$target" in
        state | settings) ;;
        *) echo "fuzz: unknown target '$target' (state or settings)" >&2; exit 2 ;;
    esac

    corpus="$(mktemp -d)"
    cp "tests/fuzz/$target-corpus/"* "$corpus/"
    echo "=== fuzz: $target for $seconds s"

    # libFuzzer pulls in the C++ runtime ahead of the sanitizer's: load that first.
    LD_PRELOAD="$(addressSanitizerRuntime)" "$buildDir/tests/fuzz/zenthar_${target}_fuzzer" "$corpus" \
        -dict="tests/fuzz/$target.dict" \
        -max_total_time="$seconds" \
        -max_len=65536 \
        -malloc_limit_mb="$memoryLimitMb" \
        -rss_limit_mb="$memoryLimitMb" \
        -timeout=10 \
        -print_final_stats=1 \
        -artifact_prefix="$buildDir/$target-"
    rm -rf "$corpus"
done
