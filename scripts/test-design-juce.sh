#!/usr/bin/env bash
# Builds everything against the design's JUCE generation, the release the
# build's fetch route pins (CMakeLists.txt, read by scripts/juce-pin.sh),
# and runs every test, as scripts/test.sh does against Debian's JUCE. JUCE
# always reaches CMake's fetch route as a local copy, offline:
#   - the shared source archive of the pinned release (../shared/juce/);
#   - else the newest shared archive of the same major version, the nearest
#     release of that generation to be had here (9.0.0 for a pinned 9.0.1);
#   - else the pinned commit itself, fetched with retries and checked.
#
# ZENTHAR_JUCE_ARCHIVE and ZENTHAR_BUILD_DIR override the archive and the
# build folder (default: build-design-juce). Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=juce-pin.sh
source scripts/juce-pin.sh

buildDir="${ZENTHAR_BUILD_DIR:-build-design-juce}"

# The newest shared archive of the pinned release's major version, if any.
sameGenerationArchive() {
    local major="${jucePinVersion%%.*}" found=() candidate
    for candidate in ../shared/juce/JUCE-"$major".*.tar.xz; do
        [ -f "$candidate" ] && found+=("$candidate")
    done
    [ "${#found[@]}" -gt 0 ] && printf '%s\n' "${found[@]}" | sort -V | tail -n 1
    return 0
}

archive="${ZENTHAR_JUCE_ARCHIVE:-../shared/juce/JUCE-$jucePinVersion.tar.xz}"
[ -f "$archive" ] || archive="$(sameGenerationArchive)"

if [ -n "$archive" ]; then
    juceDir="$PWD/$buildDir/$(basename "$archive" .tar.xz)"
    # Unpacked once; the stamp says the whole archive made it.
    if [ ! -f "$juceDir/.unpacked" ]; then
        rm -rf "$juceDir"
        mkdir -p "$buildDir"
        tar -xJf "$archive" -C "$buildDir"
        touch "$juceDir/.unpacked"
    fi
    echo "test-design-juce: JUCE from $archive (the pinned release is $jucePinVersion)"
else
    juceDir="$PWD/$buildDir/JUCE-$jucePinVersion"
    if [ ! -f "$juceDir/.fetched" ]; then
        mkdir -p "$buildDir"
        fetchPinnedJuce "$juceDir"
        touch "$juceDir/.fetched"
    fi
fi

export ZENTHAR_FETCH_JUCE=1 ZENTHAR_FETCHED_JUCE_SOURCE="$juceDir"
ZENTHAR_BUILD_DIR="$buildDir" exec bash scripts/test.sh "$@"
