#!/usr/bin/env bash
# Validates the plug-ins with pluginval at strictness 10, the VST3 and the
# LV2; then once more with --randomise, where only the host-side failure of
# "Plugin state restoration" is allowed (recorded in the output): its lines
# "<parameter> not restored on setStateInformation", and nothing else.
#
# The plug-ins are those of the test build (build/, ZENTHAR_BUILD_DIR), which
# are the shipped ones: no compile command of a shipped target carries a
# test-only definition (the CTest test build.shippedTargetsCarryNoTestDefinitions),
# so CI compiles them once. A folder not yet configured gets the build
# without tests of scripts/build-release.sh.
#
# pluginval is built from source against Debian's JUCE: from the archive in
# ../shared/pluginval when it is there, else from the pinned upstream
# download, either way checked against the pinned SHA-256 of its files, and
# patched with scripts/pluginval-debian-juce.patch.
set -euo pipefail
cd "$(dirname "$0")/.."

# pluginval at commit b107dd2 (1.0.3 with LV2 hosting), downloaded by its
# full commit ID. The SHA-256 is that of the unpacked tree's file list with
# each file's SHA-256 (treeDigest), which the shared archive (named by the
# short ID) and the upstream tarball have alike.
commit="b107dd22701fc3e08ebdea8ea91a83bd25372351"
shortCommit="${commit:0:7}"
url="https://github.com/Tracktion/pluginval/archive/$commit.tar.gz"
treeSha256="a7643f5a42ec1d0bf73036dbb778605a2280834e17a7cb8e90e82472b0340420"
sharedArchive="../shared/pluginval/pluginval-$shortCommit.tar.xz"

toolDir="${ZENTHAR_PLUGINVAL_DIR:-build-pluginval}"
source="$toolDir/pluginval-$shortCommit"
shippedDir="${ZENTHAR_BUILD_DIR:-build}"

treeDigest() {
    (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum) | sha256sum | cut -d' ' -f1
}

unpackSource() {
    [ -f "$source/.unpacked" ] && return 0
    rm -rf "$source"
    mkdir -p "$source"

    if [ -f "$sharedArchive" ]; then
        tar -xJf "$sharedArchive" -C "$source" --strip-components=1
    else
        echo "pluginval: no $sharedArchive; downloading $url"
        curl -fsSL --retry 5 --retry-all-errors --retry-delay 5 "$url" -o "$toolDir/pluginval.tar.gz"
        tar -xzf "$toolDir/pluginval.tar.gz" -C "$source" --strip-components=1
        rm -f "$toolDir/pluginval.tar.gz"
    fi

    local digest
    digest="$(treeDigest "$source")"
    if [ "$digest" != "$treeSha256" ]; then
        echo "pluginval: the source's SHA-256 is $digest, not the pinned $treeSha256" >&2
        exit 1
    fi

    patch -p1 -d "$source" < scripts/pluginval-debian-juce.patch
    touch "$source/.unpacked"
}

buildPluginval() {
    local launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    # Not our code: its warnings (and the framework's, built its way) stay out of the log.
    cmake -S "$source" -B "$toolDir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DPLUGINVAL_FETCH_JUCE=OFF "${launcher[@]}" -DCMAKE_C_FLAGS=-w -DCMAKE_CXX_FLAGS=-w \
        -DCMAKE_CXX_STANDARD_LIBRARIES="$(pkg-config --libs flac vorbis vorbisenc vorbisfile ogg)" >/dev/null
    cmake --build "$toolDir/build" --target pluginval
}

buildShipped() {
    if [ -f "$shippedDir/CMakeCache.txt" ]; then
        cmake --build "$shippedDir" --target ZentharCalculator_VST3 ZentharCalculator_LV2
    else
        ZENTHAR_BUILD_DIR="$shippedDir" bash scripts/build-release.sh
    fi
}

# Runs pluginval on one plug-in; its output goes to the log given.
validate() {
    local log="$1"
    shift
    bash scripts/with-display.sh "$toolDir/build/pluginval_artefacts/Release/pluginval" \
        --strictness-level 10 --timeout-ms 120000 "$@" >"$log" 2>&1
}

# The failures in a pluginval log that are not the known one, one a line
# with the test it failed in; nothing when every failure is known and the
# run reached its end. Known: in "Plugin state restoration", a parameter
# "not restored on setStateInformation" after pluginval set a random value
# on the host's side of it (JUCE's VST3 hosting keeps a bool's raw value,
# its LV2 hosting never refreshes patch parameters after a restore; a
# minimal plug-in with the same two parameters fails the same way). That
# test's own check "Returned state differs from that set by host", and any
# other failure, is a fault of the plug-in's.
unexpectedFailures() {
    awk '/^Starting tests? in: / { sub(/^Starting tests? in: /, ""); sub(/\.\.\.$/, ""); current = $0; next }
         /^!!! Test [0-9]+ failed/ {
             known = current == "pluginval / Plugin state restoration" \
                 && $0 ~ /^!!! Test [0-9]+ failed: .+ not restored on setStateInformation( -- .*)?$/
             if (! known) print current ": " $0
             failed = 1
             next
         }
         /^FAILURE$/ { finished = 1 }
         END {
             if (! finished) print "the run did not reach its end (crashed, timed out or never started)"
             else if (! failed) print "the run failed with no failed test named"
         }' "$1"
}

# Sourced with PLUGINVAL_FUNCTIONS_ONLY=1 (tests/pluginval_log_test.sh), it
# only defines the above, so that its reading of the logs is tested alone.
if [ "${PLUGINVAL_FUNCTIONS_ONLY:-0}" = 1 ]; then
    return 0
fi

bash scripts/setup.sh
unpackSource
buildPluginval
buildShipped

vst3="$PWD/$shippedDir/ZentharCalculator_artefacts/Release/VST3/Zenthar Calculator.vst3"
logs="$toolDir/logs"
mkdir -p "$logs"
# A private HOME: pluginval's own settings, and the LV2 bundle where the
# framework's LV2 host looks (~/.lv2; it does not read LV2_PATH).
HOME="$(mktemp -d)"
export HOME
mkdir -p "$HOME/.lv2"
cp -R "$shippedDir/ZentharCalculator_artefacts/Release/LV2/Zenthar Calculator.lv2" "$HOME/.lv2/"
# The plug-in's URI as the bundle names it (lilv's lv2ls), never retyped.
lv2Uri="$(LV2_PATH="$HOME/.lv2" lv2ls)"
[ -n "$lv2Uri" ] || { echo "pluginval: lv2ls finds no plug-in in the LV2 bundle" >&2; exit 1; }
failures=0

for format in VST3 LV2; do
    plugin="$vst3"
    [ "$format" = LV2 ] && plugin="$lv2Uri"

    if validate "$logs/$format.txt" --validate "$plugin"; then
        echo "pluginval: $format passes at strictness 10"
    else
        cat "$logs/$format.txt"
        echo "pluginval: $format FAILS at strictness 10" >&2
        failures=$((failures + 1))
    fi

    if validate "$logs/$format-randomised.txt" --randomise --validate "$plugin"; then
        echo "pluginval: $format passes at strictness 10 in random order"
        continue
    fi

    unexpected="$(unexpectedFailures "$logs/$format-randomised.txt")"
    if [ -z "$unexpected" ]; then
        echo "pluginval: $format in random order: the known host-side failure recorded:"
        grep '^!!! Test' "$logs/$format-randomised.txt" | sed 's/^/    /'
    else
        cat "$logs/$format-randomised.txt"
        echo "pluginval: $format FAILS in random order:" >&2
        printf '    %s\n' "$unexpected" >&2
        failures=$((failures + 1))
    fi
done

rm -rf "$HOME"
[ "$failures" -eq 0 ] || exit 1
