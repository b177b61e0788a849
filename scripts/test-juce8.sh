#!/usr/bin/env bash
# Builds everything against JUCE 8 and runs every test, as scripts/test.sh
# does against Debian's JUCE 7: the JUCE 8 source archive (a sibling folder
# of the repository, shared/juce/) is unpacked into the build folder and
# built with the project.
#
# ZENTHAR_JUCE_ARCHIVE and ZENTHAR_BUILD_DIR override the archive and the
# build folder (default: build-juce8). Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

archive="${ZENTHAR_JUCE_ARCHIVE:-../shared/juce/JUCE-8.0.12.tar.xz}"
buildDir="${ZENTHAR_BUILD_DIR:-build-juce8}"
juceDir="$PWD/$buildDir/$(basename "$archive" .tar.xz)"

if [ ! -f "$archive" ]; then
    echo "test-juce8: no JUCE archive at $archive" >&2
    exit 1
fi

# Unpacked once; the stamp says the whole archive made it.
if [ ! -f "$juceDir/.unpacked" ]; then
    rm -rf "$juceDir"
    mkdir -p "$buildDir"
    tar -xJf "$archive" -C "$buildDir"
    touch "$juceDir/.unpacked"
fi

ZENTHAR_BUILD_DIR="$buildDir" ZENTHAR_JUCE_DIR="$juceDir" exec bash scripts/test.sh "$@"
