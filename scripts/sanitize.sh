#!/usr/bin/env bash
# Builds the unit and host tests with the address and undefined behaviour
# sanitizers and runs them; then builds the tests where threads meet (the
# editor size against state saves and restores) with the thread sanitizer
# and runs them. Any report fails the script.
#
# Usage: scripts/sanitize.sh [address|thread]   (both when not given)
set -euo pipefail
cd "$(dirname "$0")/.."

lanes="${1:-address thread}"
bash scripts/setup.sh
# shellcheck source=scripts/sanitizer-build.sh
source scripts/sanitizer-build.sh

testHome="$(mktemp -d)"
trap 'rm -rf "$testHome"' EXIT
export HOME="$testHome"
export JUCE_FONT_PATH="${JUCE_FONT_PATH:-/usr/share/fonts/truetype/dejavu}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
suppressions="$PWD/tests/sanitizers"

runAddressLane() {
    local buildDir="${ZENTHAR_ASAN_BUILD_DIR:-build-asan}"
    # The fuzzer shares this build, so fuzzing after it compiles nothing new.
    # The Standalone app is built too, though no test here runs it: this is
    # the libc++ build, and every shipped target must compile with it.
    configureAddressBuild "$buildDir"
    cmake --build "$buildDir" --target zenthar_tests zenthar_file_tests zenthar_file_fault_tests zenthar_host_tests ZentharCalculator_Standalone

    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
    export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
    # The GUI and package tests run in the other lanes; the LV2 tool tests
    # run next, with the runtime preloaded.
    bash scripts/with-display.sh ctest --test-dir "$buildDir" --output-on-failure --timeout 900 \
        -E '^(gui_|host\.lv2\.|host\.package\.)'

    # Debian's LV2 tools are not built with the sanitizer: load its runtime
    # first so that they can load the instrumented plug-in. Not jalv: the
    # events it sends make the framework's LV2 wrapper read atoms at
    # misaligned addresses (juce_LV2Common.h), which UBSan stops on.
    ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" LD_PRELOAD="$(addressSanitizerRuntime)" \
        bash scripts/with-display.sh ctest --test-dir "$buildDir" --output-on-failure --timeout 900 \
        -R '^host\.lv2\.' -E 'jalv'
}

runThreadLane() {
    local buildDir="${ZENTHAR_TSAN_BUILD_DIR:-build-tsan}"
    configureSanitizedBuild "$buildDir" thread -DZENTHAR_BUILD_TESTS=ON
    cmake --build "$buildDir" --target zenthar_concurrency_tests

    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp" \
        bash scripts/with-display.sh "$buildDir/tests/zenthar_concurrency_tests"
}

for lane in $lanes; do
    case "$lane" in
        address) runAddressLane ;;
        thread) runThreadLane ;;
        *) echo "sanitize: unknown lane '$lane' (address or thread)" >&2; exit 2 ;;
    esac
done
