#!/bin/bash
# The macOS CI job, one step a call (.github/workflows/ci.yml calls each in
# turn). Runs under the /bin/bash macOS ships (3.2): no mapfile, associative
# arrays, ${x,,} or |&, and no empty arrays under set -u.
#
# Usage: scripts/mac-ci.sh <step>
#   setup       Homebrew's cmake, ninja and GoogleTest, where missing
#   build       the shipped build (tests off): AU, VST3, Standalone, for the
#               architectures in ZENTHAR_MAC_ARCHITECTURES (default x86_64)
#   test        a second build with the tests, for this Mac's own
#               architecture; runs every test not labelled linux-only
#   sign        signs the shipped bundles ad hoc, so that Apple Silicon
#               loads them
#   auval       installs the Audio Unit for this user and runs auval on it
#               (and on its x86_64 slice under Rosetta on Apple Silicon)
#   pluginval   the pinned pluginval release at strictness 10 on AU and VST3
#   developer-id  signs with the Developer ID in the secrets (see README)
#   notarise    has Apple notarise the bundles and staples the ticket
#   stage       zips the bundles and the app into mac-artefacts/
#
# The framework is the pinned JUCE release that CMake fetches and checks
# (CMakeLists.txt): the runners have no JUCE installed.
set -euo pipefail
cd "$(dirname "$0")/.."

architectures="${ZENTHAR_MAC_ARCHITECTURES:-x86_64}"
buildDir="${ZENTHAR_MAC_BUILD_DIR:-build-mac}"
testBuildDir="$buildDir-tests"
artefacts="$buildDir/ZentharCalculator_artefacts/Release"
component="$artefacts/AU/Zenthar Calculator.component"
vst3="$artefacts/VST3/Zenthar Calculator.vst3"
app="$artefacts/Standalone/Zenthar Calculator.app"
installedComponent="$HOME/Library/Audio/Plug-Ins/Components/Zenthar Calculator.component"

# pluginval 1.0.4, the macOS release (a universal binary).
pluginvalUrl="https://github.com/Tracktion/pluginval/releases/download/v1.0.4/pluginval_macOS.zip"
pluginvalSha256="3c4c533bda0c5059eea3ddaea752d757ee2025041f0f47e6bcb0e87f6082b29f"

fail() {
    echo "mac-ci: $*" >&2
    exit 1
}

brewInstall() {
    local formula="$1"
    if brew list --formula "$formula" >/dev/null 2>&1; then
        echo "mac-ci: $formula is installed"
    else
        brew install "$formula"
    fi
}

setupStep() {
    command -v cmake >/dev/null || brewInstall cmake
    command -v ninja >/dev/null || brewInstall ninja
    brewInstall googletest
}

# Words split on blanks or semicolons, sorted, on one line.
sortedWords() {
    tr -s ' ;' '\n' | grep -v '^$' | sort | tr '\n' ' ' | sed 's/ $//'
}

# The architectures of a Mach-O file, sorted, one line.
architecturesOf() {
    lipo -archs "$1" | sortedWords
}

buildStep() {
    cmake -S . -B "$buildDir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_OSX_ARCHITECTURES="$architectures" \
        -DZENTHAR_BUILD_TESTS=OFF -DZENTHAR_BUILD_BENCHMARKS=OFF \
        -DCMAKE_DISABLE_FIND_PACKAGE_JUCE=ON
    cmake --build "$buildDir" --target ZentharCalculator_AU ZentharCalculator_VST3 ZentharCalculator_Standalone

    local wanted built
    wanted="$(echo "$architectures" | sortedWords)"
    built="$(architecturesOf "$component/Contents/MacOS/Zenthar Calculator")"
    [ "$built" = "$wanted" ] || fail "the Audio Unit holds '$built', not '$wanted'"
    echo "mac-ci: the Audio Unit holds $built"
}

testStep() {
    # The framework the shipped build fetched, not a second download.
    cmake -S . -B "$testBuildDir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_OSX_ARCHITECTURES="$(uname -m)" \
        -DZENTHAR_BUILD_TESTS=ON -DZENTHAR_BUILD_BENCHMARKS=OFF \
        -DCMAKE_DISABLE_FIND_PACKAGE_JUCE=ON -DFETCHCONTENT_FULLY_DISCONNECTED=ON \
        -DFETCHCONTENT_SOURCE_DIR_JUCE="$PWD/$buildDir/_deps/juce-src"
    cmake --build "$testBuildDir"

    local testHome status=0
    testHome="$(mktemp -d)"
    HOME="$testHome" ctest --test-dir "$testBuildDir" --output-on-failure --timeout 600 -LE linux-only || status=$?
    rm -rf "$testHome"
    return $status
}

signStep() {
    local bundle
    for bundle in "$component" "$vst3" "$app"; do
        codesign --force --deep -s - "$bundle"
        codesign --verify --deep --strict "$bundle"
    done
    echo "mac-ci: bundles signed ad hoc"
}

# A key of the Audio Unit's first component in its Info.plist.
componentCode() {
    /usr/libexec/PlistBuddy -c "Print :AudioComponents:0:$1" "$component/Contents/Info.plist"
}

hasArchitecture() {
    case " $(architecturesOf "$component/Contents/MacOS/Zenthar Calculator") " in
        *" $1 "*) return 0 ;;
        *) return 1 ;;
    esac
}

auvalStep() {
    local type subtype manufacturer
    type="$(componentCode type)"
    subtype="$(componentCode subtype)"
    manufacturer="$(componentCode manufacturer)"

    mkdir -p "$(dirname "$installedComponent")"
    rm -rf "$installedComponent"
    cp -R "$component" "$installedComponent"
    # The registrar caches what it found; killed, it scans anew.
    killall -9 AudioComponentRegistrar 2>/dev/null || true
    sleep 2

    auval -a | grep -F "$type $subtype $manufacturer" || fail "auval does not list $type $subtype $manufacturer"
    auval -strict -v "$type" "$subtype" "$manufacturer"

    if [ "$(uname -m)" = arm64 ] && hasArchitecture x86_64; then
        if ! arch -x86_64 /usr/bin/true 2>/dev/null; then
            softwareupdate --install-rosetta --agree-to-license
        fi
        echo "mac-ci: the x86_64 slice under Rosetta"
        arch -x86_64 auval -strict -v "$type" "$subtype" "$manufacturer"
    fi
}

pluginvalStep() {
    local toolDir="$buildDir/pluginval" digest
    mkdir -p "$toolDir"
    curl -fsSL --retry 3 "$pluginvalUrl" -o "$toolDir/pluginval_macOS.zip"
    digest="$(shasum -a 256 "$toolDir/pluginval_macOS.zip" | cut -d' ' -f1)"
    [ "$digest" = "$pluginvalSha256" ] || fail "pluginval's SHA-256 is $digest, not the pinned $pluginvalSha256"
    rm -rf "$toolDir/pluginval.app"
    ditto -x -k "$toolDir/pluginval_macOS.zip" "$toolDir"

    local pluginval="$toolDir/pluginval.app/Contents/MacOS/pluginval" plugin
    for plugin in "$installedComponent" "$vst3"; do
        [ -e "$plugin" ] || fail "no plug-in at $plugin (run the auval step first)"
        "$pluginval" --strictness-level 10 --timeout-ms 300000 --validate "$plugin"
    done
}

requireSecret() {
    [ -n "${!1:-}" ] || fail "the secret $1 is not set"
}

developerIdStep() {
    requireSecret MACOS_CERTIFICATE
    requireSecret MACOS_CERTIFICATE_PASSWORD
    requireSecret MACOS_SIGNING_IDENTITY

    local keychain="$RUNNER_TEMP/zenthar-signing.keychain-db" keychainPassword certificate
    keychainPassword="$(uuidgen)"
    certificate="$RUNNER_TEMP/zenthar-certificate.p12"
    echo "$MACOS_CERTIFICATE" | base64 --decode >"$certificate"

    security create-keychain -p "$keychainPassword" "$keychain"
    security set-keychain-settings -lut 21600 "$keychain"
    security unlock-keychain -p "$keychainPassword" "$keychain"
    security import "$certificate" -P "$MACOS_CERTIFICATE_PASSWORD" -A -t cert -f pkcs12 -k "$keychain"
    rm -f "$certificate"
    security set-key-partition-list -S apple-tool:,apple: -k "$keychainPassword" "$keychain" >/dev/null
    security list-keychains -d user -s "$keychain" login.keychain-db

    local bundle
    for bundle in "$component" "$vst3" "$app"; do
        codesign --force --deep --options runtime --timestamp --keychain "$keychain" \
            -s "$MACOS_SIGNING_IDENTITY" "$bundle"
        codesign --verify --deep --strict "$bundle"
    done
}

notariseStep() {
    requireSecret APPLE_ID
    requireSecret APPLE_TEAM_ID
    requireSecret APPLE_APP_PASSWORD

    local bundle archive
    for bundle in "$component" "$vst3" "$app"; do
        archive="$RUNNER_TEMP/$(basename "$bundle").zip"
        ditto -c -k --keepParent "$bundle" "$archive"
        xcrun notarytool submit "$archive" --wait \
            --apple-id "$APPLE_ID" --team-id "$APPLE_TEAM_ID" --password "$APPLE_APP_PASSWORD"
        xcrun stapler staple "$bundle"
        rm -f "$archive"
    done
}

stageStep() {
    local out=mac-artefacts bundle
    rm -rf "$out"
    mkdir -p "$out"
    for bundle in "$component" "$vst3" "$app"; do
        ditto -c -k --keepParent "$bundle" "$out/$(basename "$bundle").zip"
    done
    ls -l "$out"
}

case "${1:-}" in
    setup) setupStep ;;
    build) buildStep ;;
    test) testStep ;;
    sign) signStep ;;
    auval) auvalStep ;;
    pluginval) pluginvalStep ;;
    developer-id) developerIdStep ;;
    notarise) notariseStep ;;
    stage) stageStep ;;
    *) fail "unknown step '${1:-}' (see the top of $0)" ;;
esac
