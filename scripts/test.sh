#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
#
# ZENTHAR_BUILD_DIR picks the build folder (default: build). JUCE is
# Debian's package unless ZENTHAR_JUCE_DIR names a JUCE source tree, or
# ZENTHAR_FETCH_JUCE=1 takes the build's fetch route: the pinned commit,
# or offline the JUCE tree ZENTHAR_FETCHED_JUCE_SOURCE names
# (scripts/test-design-juce.sh sets these). Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

buildDir="${ZENTHAR_BUILD_DIR:-build}"
# Every route's settings are given each time, so that a build folder
# configured for one route before follows the one asked for now.
juceArgs=(-DZENTHAR_JUCE_DIR="${ZENTHAR_JUCE_DIR:-}")
if [ "${ZENTHAR_FETCH_JUCE:-0}" = 1 ]; then
    juceArgs+=(-DCMAKE_DISABLE_FIND_PACKAGE_JUCE=ON)
    if [ -n "${ZENTHAR_FETCHED_JUCE_SOURCE:-}" ]; then
        juceArgs+=(-DFETCHCONTENT_FULLY_DISCONNECTED=ON -DFETCHCONTENT_SOURCE_DIR_JUCE="$ZENTHAR_FETCHED_JUCE_SOURCE")
    else
        juceArgs+=(-DFETCHCONTENT_FULLY_DISCONNECTED=OFF -UFETCHCONTENT_SOURCE_DIR_JUCE)
    fi
else
    juceArgs+=(-DCMAKE_DISABLE_FIND_PACKAGE_JUCE=OFF)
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
