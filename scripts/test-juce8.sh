#!/usr/bin/env bash
# Builds everything against JUCE 8 and runs every test, as scripts/test.sh
# does against Debian's JUCE 7. JUCE comes by the build's fetch route: with
# the JUCE 8 source archive beside the repository (shared/juce/), unpacked
# into the build folder and handed to CMake as the fetched tree, offline;
# without it, CMake downloads the pinned release and checks its SHA-256.
#
# ZENTHAR_JUCE_ARCHIVE and ZENTHAR_BUILD_DIR override the archive and the
# build folder (default: build-juce8). Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

archive="${ZENTHAR_JUCE_ARCHIVE:-../shared/juce/JUCE-8.0.12.tar.xz}"
buildDir="${ZENTHAR_BUILD_DIR:-build-juce8}"
juceDir="$PWD/$buildDir/$(basename "$archive" .tar.xz)"

export ZENTHAR_FETCH_JUCE=1
if [ -f "$archive" ]; then
    # Unpacked once; the stamp says the whole archive made it.
    if [ ! -f "$juceDir/.unpacked" ]; then
        rm -rf "$juceDir"
        mkdir -p "$buildDir"
        tar -xJf "$archive" -C "$buildDir"
        touch "$juceDir/.unpacked"
    fi
    export ZENTHAR_FETCHED_JUCE_SOURCE="$juceDir"
else
    echo "test-juce8: no JUCE archive at $archive; CMake downloads the pinned JUCE release"
fi

ZENTHAR_BUILD_DIR="$buildDir" exec bash scripts/test.sh "$@"
