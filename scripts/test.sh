#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
#
# ZENTHAR_BUILD_DIR picks the build folder (default: build) and
# ZENTHAR_JUCE_DIR a JUCE source tree to build against instead of Debian's
# JUCE package (scripts/test-juce8.sh sets both). Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

buildDir="${ZENTHAR_BUILD_DIR:-build}"
juceArgs=()
if [ -n "${ZENTHAR_JUCE_DIR:-}" ]; then
    juceArgs=(-DZENTHAR_JUCE_DIR="$ZENTHAR_JUCE_DIR")
fi
cmake -S . -B "$buildDir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DZENTHAR_BUILD_TESTS=ON -DZENTHAR_BUILD_BENCHMARKS=ON "${juceArgs[@]}"
cmake --build "$buildDir"

# No test may touch the real user's files: the whole run gets its own HOME.
testHome="$(mktemp -d)"
trap 'rm -rf "$testHome"' EXIT
export HOME="$testHome"
export JUCE_FONT_PATH="${JUCE_FONT_PATH:-/usr/share/fonts/truetype/dejavu}"

bash scripts/with-display.sh ctest --test-dir "$buildDir" --output-on-failure --timeout 600 "$@"
