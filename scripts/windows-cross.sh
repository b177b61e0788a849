#!/usr/bin/env bash
# The Windows lane: cross-builds the plug-ins, the Standalone app and the
# tests for 64-bit Windows with Debian's MinGW-w64 (cmake/mingw-w64-x86_64.cmake)
# on JUCE 7.0.12, the last JUCE release that builds with MinGW, and expat
# built from its source, then runs them under wine on a private X server, in
# a wine prefix of the build's own: the unit tests, the file tests (the cases
# every system can hold, and the Win32 calls made to fail) and the host tests
# (each test binary started once), and the Standalone app, which
# must paint its editor with its text in its first frame and quit.
#
# JUCE and expat come from ../shared when it holds their archives (checked
# against their SHA-256), else from their repositories by the full commit ID
# of their release tags (checked). Everything goes into build-windows/
# (ZENTHAR_WINDOWS_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
# fetchCommit: the fetch of a full commit ID, with retries, checked.
# shellcheck source=juce-pin.sh
source scripts/juce-pin.sh

bash scripts/setup.sh

readonly juceVersion=7.0.12
readonly juceCommit=4f43011b96eb0636104cb3e433894cda98243626
readonly juceArchiveSha256=88a326f81a101103cae5d93ed14b00f63fe71d2deb7f837a8d2a3f12c0b3c778
readonly juceRepository=https://github.com/juce-framework/JUCE.git
readonly expatVersion=2.8.3
readonly expatCommit=92810461043fce37e70079b37ab1f04490a8f039
readonly expatArchiveSha256=a1f8a509e249f9365d57f1bcc4d9f93b19cf741df327810b351921623628b95c
readonly expatRepository=https://github.com/libexpat/libexpat.git

buildDir="$PWD/${ZENTHAR_WINDOWS_BUILD_DIR:-build-windows}"
projectBuild="$buildDir/build"
prefix="$buildDir/wine"
wine=(bash "$PWD/scripts/wine-run.sh" "$prefix")

say() {
    echo "windows-cross: $*"
}

fail() {
    echo "windows-cross: FAIL: $*" >&2
    exit 1
}

# sourceTree NAME VERSION SHA256 REPOSITORY COMMIT SUBFOLDER: prints the folder of
# NAME-VERSION's source, unpacked from ../shared/NAME/NAME-VERSION.tar.xz
# (whose SHA-256 must match) or fetched by its commit (SUBFOLDER of it),
# once: the stamp says it is all there.
sourceTree() {
    local name="$1" version="$2" sha256="$3" repository="$4" commit="$5" subfolder="$6"
    local tree="$buildDir/$name-$version" archive="../shared/${name,,}/$name-$version.tar.xz"
    if [ ! -f "$tree/.complete" ]; then
        rm -rf "$tree"
        if [ -f "$archive" ]; then
            echo "$sha256  $archive" | sha256sum --check --quiet >&2 \
                || fail "$archive is not the archive its README pins (SHA-256 $sha256)"
            tar -xJf "$archive" -C "$buildDir"
            echo "windows-cross: $name $version from $archive" >&2
        else
            fetchCommit "$buildDir/$name-fetched" "$repository" "$commit" >&2 \
                || fail "$name $version could not be fetched"
            if [ "$subfolder" = . ]; then
                mv "$buildDir/$name-fetched" "$tree"
            else
                mv "$buildDir/$name-fetched/$subfolder" "$tree"
                rm -rf "$buildDir/$name-fetched"
            fi
            echo "windows-cross: $name $version fetched at $commit" >&2
        fi
        touch "$tree/.complete"
    fi
    echo "$tree"
}

# The tests and the app under wine, on the display scripts/with-display.sh
# gives this script when it calls itself with "run".
runUnderWine() {
    local status=0 binary profile
    # The prefix's own user profile stands for the user's: no test may leave
    # anything of the product's there.
    profile="$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)/AppData"
    [ -d "$profile" ] || fail "no user profile in the wine prefix $prefix"
    rm -rf "$profile/Roaming/Quandrel" "$profile/Roaming/Zenthar Calculator"
    for binary in tests/zenthar_tests.exe tests/zenthar_file_tests.exe tests/zenthar_file_fault_tests.exe \
        tests/host/zenthar_host_tests_artefacts/Release/zenthar_host_tests.exe; do
        [ -f "$projectBuild/$binary" ] || fail "$binary was not built"
        say "running $binary under wine"
        "${wine[@]}" "$projectBuild/$binary" --gtest_brief=1 || status=1
    done
    if [ -e "$profile/Roaming/Quandrel" ]; then
        say "FAIL: the tests wrote into the user's profile: $(find "$profile/Roaming/Quandrel")"
        status=1
    fi
    bash tests/gui/wine_standalone_first_frame.sh \
        "$projectBuild/ZentharCalculator_artefacts/Release/Standalone/Zenthar Calculator.exe" "$prefix" || status=1
    return $status
}

if [ "${1:-}" = run ]; then
    runUnderWine
    exit
fi

mkdir -p "$buildDir"
start=$SECONDS

juceDir="$(sourceTree JUCE "$juceVersion" "$juceArchiveSha256" "$juceRepository" "$juceCommit" .)"
expatDir="$(sourceTree expat "$expatVersion" "$expatArchiveSha256" "$expatRepository" "$expatCommit" expat)"

toolchain=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release)

# expat as a static library.
if [ ! -f "$buildDir/expat/.complete" ]; then
    cmake -S "$expatDir" -B "$buildDir/expat-build" -G Ninja "${toolchain[@]}" \
        -DCMAKE_INSTALL_PREFIX="$buildDir/expat" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
        -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF >"$buildDir/expat-build.log"
    cmake --build "$buildDir/expat-build" >>"$buildDir/expat-build.log"
    cmake --install "$buildDir/expat-build" >>"$buildDir/expat-build.log"
    touch "$buildDir/expat/.complete"
fi
[ -f "$buildDir/expat/lib/libexpat.a" ] || fail "expat's build made no $buildDir/expat/lib/libexpat.a"

# The wine prefix, made before the build: the build runs the framework's
# manifest helpers (Windows programs) in it. Wine's own home folder is in
# the build folder too.
if [ ! -f "$prefix/.complete" ]; then
    rm -rf "$prefix" "$prefix-home"
    "${wine[@]}" wineboot --init >"$buildDir/wineboot.log" 2>&1 || fail "wineboot failed: $(cat "$buildDir/wineboot.log")"
    touch "$prefix/.complete"
fi
say "sources, expat and the wine prefix ready in $((SECONDS - start)) s"

cmake -S . -B "$projectBuild" -G Ninja "${toolchain[@]}" \
    -DZENTHAR_JUCE_DIR="$juceDir" -DEXPAT_USE_STATIC_LIBS=ON \
    -DEXPAT_INCLUDE_DIR="$buildDir/expat/include" -DEXPAT_LIBRARY="$buildDir/expat/lib/libexpat.a" \
    -DZENTHAR_GTEST_SOURCE_DIR=/usr/src/googletest -DZENTHAR_BUILD_TESTS=ON -DZENTHAR_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/wine-run.sh;$prefix"
cmake --build "$projectBuild"
say "built in $((SECONDS - start)) s"

# The tests run with a private HOME (the X server's window manager writes
# there); the tests inside wine make their own private profile.
# Whatever wine left running in the prefix ends with the lane.
testHome="$(mktemp -d)"
trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; rm -rf "$testHome"' EXIT
HOME="$testHome" bash scripts/with-display.sh bash "$0" run
say "passed in $((SECONDS - start)) s"
