#!/bin/bash
# The macOS CI job, one step a call (.github/workflows/ci.yml calls each in
# turn). Runs under the /bin/bash macOS ships (3.2): no mapfile, associative
# arrays, ${x,,} or |&, and no empty arrays under set -u.
#
# Usage: scripts/mac-ci.sh <step>, the steps in the workflow's order:
#   setup       checks the image's cmake and ninja (Homebrew only for what is
#               missing) and fetches the pinned GoogleTest and JUCE releases
#   build       the shipped build (tests off): AU, VST3, Standalone, for the
#               architectures in ZENTHAR_MAC_ARCHITECTURES (default x86_64);
#               fails unless each slice of each bundle names the oldest macOS
#               the build promises (CMakeLists.txt's deployment target for
#               x86_64, 11.0 for arm64) and the app's Info.plist carries its
#               microphone usage text
#   sign        signs the shipped bundles ad hoc, so that Apple Silicon
#               loads them (the app with its entitlements)
#   auval       installs the Audio Unit for this user, waits until the
#               registry lists it and runs auval on it (and on its x86_64
#               slice under Rosetta on Apple Silicon)
#   pluginval   the pinned pluginval release at strictness 10 on AU and VST3
#               (and on their x86_64 slices under Rosetta on Apple Silicon)
#   test        a second build with the tests (GoogleTest from setup), for
#               this Mac's own architecture; runs every test not labelled
#               linux-only, with a private home, and fails when none is found
#   developer-id  signs with the Developer ID in the secrets (see README),
#               the hardened runtime on, the app with its entitlements
#   notarise    has Apple notarise the bundles and staples the ticket
#   package     the installer: a component package per format (pkgbuild)
#               and a product archive offering each, all chosen
#               (productbuild), signed with MACOS_INSTALLER_IDENTITY where it
#               is set
#   notarise-installer  has Apple notarise the installer and staples it
#   gatekeeper  asks Gatekeeper about what is notarised (the staples, the
#               app, the installer) and fails on a rejection; the job's
#               summary names what macOS would block
#   stage       zips the bundles and the app into mac-artefacts/, named as a
#               release publishes them, with the installer, each beside a
#               record of how it is signed (<file>.signing), and copies the
#               test logs into mac-test-logs/ (an artefact of their own,
#               never released)
#
# The framework is the pinned JUCE release of the build's fetch route
# (CMakeLists.txt: version and the full commit ID), fetched by setup with
# retries and handed to CMake's fetch route as a local copy: the runners
# have no JUCE.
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
entitlements=packaging/macos/standalone.entitlements
distributionTemplate=packaging/macos/distribution.xml.in
packageDir="$buildDir/installer"
# Where the developer-id step keeps the signing identities, for the steps
# after it (the installer's signature).
signingKeychain="${RUNNER_TEMP:-${TMPDIR:-/tmp}}/zenthar-signing.keychain-db"

# The oldest macOS the build runs on, as CMakeLists.txt sets it, and the
# bundle identifier the installer's component packages are named from.
deploymentTarget="$(sed -n 's/^set(CMAKE_OSX_DEPLOYMENT_TARGET "\([0-9.]*\)".*/\1/p' CMakeLists.txt)"
bundleId="$(sed -n 's/^set(ZENTHAR_BUNDLE_ID "\([^"]*\)")$/\1/p' CMakeLists.txt)"

# pluginval 1.0.4, the macOS release (a universal binary).
pluginvalUrl="https://github.com/Tracktion/pluginval/releases/download/v1.0.4/pluginval_macOS.zip"
pluginvalSha256="3c4c533bda0c5059eea3ddaea752d757ee2025041f0f47e6bcb0e87f6082b29f"

# GoogleTest 1.15.2, the release archive, built inside the test build (so it
# takes the project's deployment target and architecture).
gtestUrl="https://github.com/google/googletest/releases/download/v1.15.2/googletest-1.15.2.tar.gz"
gtestSha256="7b42b4d6ed48810c5362c265a17faebe90dc2373c885e5216439d37927f02926"
gtestDir="$buildDir/googletest-1.15.2"

testLogs="$testBuildDir/logs"
# Where stage puts mac-artefacts/ and mac-test-logs/, which the workflow
# uploads.
stageDir="${ZENTHAR_MAC_STAGE_DIR:-.}"

# The JUCE release the build's fetch route pins (CMakeLists.txt), fetched
# here by its commit with retries and checked, then handed to CMake as a
# local copy.
# shellcheck source=juce-pin.sh
source scripts/juce-pin.sh
juceDir="$buildDir/JUCE-$jucePinVersion"

# How long the component registry is given to list a new Audio Unit.
readonly registryWaitSeconds=60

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

# download URL SHA256 FILE: fetches with retries and checks the SHA-256.
download() {
    local url="$1" sha256="$2" file="$3" digest
    curl -fsSL --retry 5 --retry-all-errors --retry-delay 5 "$url" -o "$file"
    digest="$(shasum -a 256 "$file" | cut -d' ' -f1)"
    [ "$digest" = "$sha256" ] || fail "$url: SHA-256 $digest, not the pinned $sha256"
}

setupStep() {
    # Both images have them; Homebrew (which no longer supports Intel Macs)
    # only where one is missing.
    command -v cmake >/dev/null || brewInstall cmake
    command -v ninja >/dev/null || brewInstall ninja
    cmake --version | head -n 1
    # The Xcode the workflow pins with DEVELOPER_DIR.
    echo "mac-ci: $(xcodebuild -version | tr '\n' ' ')at ${DEVELOPER_DIR:-the default place}"

    if [ ! -f "$gtestDir/CMakeLists.txt" ]; then
        mkdir -p "$buildDir"
        download "$gtestUrl" "$gtestSha256" "$buildDir/googletest.tar.gz"
        rm -rf "$gtestDir"
        mkdir -p "$gtestDir"
        tar -xzf "$buildDir/googletest.tar.gz" -C "$gtestDir" --strip-components=1
        rm -f "$buildDir/googletest.tar.gz"
    fi
    echo "mac-ci: GoogleTest 1.15.2 in $gtestDir"

    if [ ! -f "$juceDir/.fetched" ]; then
        fetchPinnedJuce "$juceDir" || fail "JUCE $jucePinVersion could not be fetched"
        touch "$juceDir/.fetched"
    fi
    echo "mac-ci: JUCE $jucePinVersion ($jucePinCommit) in $juceDir"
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
        -DCMAKE_DISABLE_FIND_PACKAGE_JUCE=ON -DFETCHCONTENT_FULLY_DISCONNECTED=ON \
        -DFETCHCONTENT_SOURCE_DIR_JUCE="$PWD/$juceDir"
    cmake --build "$buildDir" --target ZentharCalculator_AU ZentharCalculator_VST3 ZentharCalculator_Standalone

    local wanted built
    wanted="$(echo "$architectures" | sortedWords)"
    built="$(architecturesOf "$component/Contents/MacOS/Zenthar Calculator")"
    [ "$built" = "$wanted" ] || fail "the Audio Unit holds '$built', not '$wanted'"
    echo "mac-ci: the Audio Unit holds $built"

    checkMinimumSystems "$component" "$vst3" "$app"
    checkUsageText
}

# The main executable of a bundle.
executableOf() {
    echo "$1/Contents/MacOS/$(basename "${1%.*}")"
}

# The oldest macOS a slice of a Mach-O file loads on, from its load
# commands: LC_BUILD_VERSION's minos, or the LC_VERSION_MIN_MACOSX that
# targets before 10.14 carry instead.
minimumSystemOf() {
    otool -l -arch "$2" "$1" | awk '
        $1 == "cmd" { command = $2 }
        command == "LC_BUILD_VERSION" && $1 == "minos" { print $2; exit }
        command == "LC_VERSION_MIN_MACOSX" && $1 == "version" { print $2; exit }'
}

# The oldest macOS the build promises for an architecture: the deployment
# target, and never below 11.0 on arm64 (the first macOS for it).
promisedMinimumSystem() {
    if [ "$1" = arm64 ]; then
        case "$deploymentTarget" in
            10.*) echo 11.0; return ;;
        esac
    fi
    echo "$deploymentTarget"
}

# checkMinimumSystems BUNDLE...: fails unless every slice of every bundle's
# executable names the oldest macOS the build promises for its architecture.
checkMinimumSystems() {
    local bundle executable arch found wanted wrong=0
    for bundle in "$@"; do
        executable="$(executableOf "$bundle")"
        for arch in $(architecturesOf "$executable"); do
            found="$(minimumSystemOf "$executable" "$arch")"
            wanted="$(promisedMinimumSystem "$arch")"
            if [ "$found" = "$wanted" ]; then
                echo "mac-ci: $(basename "$bundle") $arch: macOS $found or newer"
            else
                echo "mac-ci: $(basename "$bundle") $arch loads on macOS '$found' or newer, not $wanted" >&2
                wrong=1
            fi
        done
    done
    [ "$wrong" -eq 0 ] || fail "a slice does not name the oldest macOS the build promises"
}

# The app's Info.plist has the text macOS shows when the app asks for the
# audio input: without one, macOS ends the app when it opens the input.
checkUsageText() {
    local text
    text="$(/usr/libexec/PlistBuddy -c 'Print :NSMicrophoneUsageDescription' "$app/Contents/Info.plist" 2>/dev/null || true)"
    [ -n "$text" ] || fail "the app's Info.plist has no NSMicrophoneUsageDescription"
    echo "mac-ci: the app asks for the audio input with \"$text\""
}

# checkEntitlements: the app's signature carries the audio-input
# entitlement; the plug-ins' carry none (the host's entitlements are the
# ones that count for them).
checkEntitlements() {
    local granted bundle
    granted="$(codesign -d --entitlements - --xml "$app" 2>/dev/null || true)"
    case "$granted" in
        *com.apple.security.device.audio-input*) echo "mac-ci: the app is entitled to the audio input" ;;
        *) fail "the app's signature lacks com.apple.security.device.audio-input" ;;
    esac
    for bundle in "$component" "$vst3"; do
        granted="$(codesign -d --entitlements - --xml "$bundle" 2>/dev/null || true)"
        case "$granted" in
            *"<key>"*) fail "$(basename "$bundle") is signed with entitlements: $granted" ;;
        esac
    done
}

# What the tests run against: the display, whose usable height limits the
# size an editor opens at (the test binary prints its usable area as the
# framework reports it, which the editor tests expect their sizes from) and
# the framework's home folder, which must be the private one.
describeTestMachine() {
    system_profiler SPDisplaysDataType 2>/dev/null | grep -E 'Resolution|Display Type|Main Display' || echo "mac-ci: no display reported"
}

testStep() {
    [ -f "$gtestDir/CMakeLists.txt" ] || fail "no GoogleTest in $gtestDir (run the setup step first)"
    # The framework the setup step fetched, as for the shipped build.
    cmake -S . -B "$testBuildDir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_OSX_ARCHITECTURES="$(uname -m)" \
        -DZENTHAR_BUILD_TESTS=ON -DZENTHAR_BUILD_BENCHMARKS=OFF \
        -DZENTHAR_GTEST_SOURCE_DIR="$PWD/$gtestDir" \
        -DCMAKE_DISABLE_FIND_PACKAGE_JUCE=ON -DFETCHCONTENT_FULLY_DISCONNECTED=ON \
        -DFETCHCONTENT_SOURCE_DIR_JUCE="$PWD/$juceDir"
    cmake --build "$testBuildDir"

    # macOS takes the home folder from CFFIXED_USER_HOME, not HOME: both
    # point at a private folder, so no test reaches the runner's ~/Library.
    local status=0 testHome
    testHome="$(mktemp -d)"
    describeTestMachine
    HOME="$testHome" CFFIXED_USER_HOME="$testHome" \
        "$testBuildDir/tests/zenthar_tests" --gtest_filter='TestEnvironment.TheFrameworksHomeFolderIsThePrivateOne' || status=$?
    mkdir -p "$testLogs"
    HOME="$testHome" CFFIXED_USER_HOME="$testHome" \
        ctest --test-dir "$testBuildDir" --output-on-failure --timeout 600 -LE linux-only \
        --no-tests=error --output-junit "$PWD/$testLogs/ctest-junit.xml" || status=$?
    cp -R "$testBuildDir/Testing/Temporary" "$testLogs/" 2>/dev/null || true
    rm -rf "$testHome"
    return $status
}

signStep() {
    local bundle
    for bundle in "$component" "$vst3"; do
        codesign --force --deep -s - "$bundle"
        codesign --verify --deep --strict "$bundle"
    done
    codesign --force --deep -s - --entitlements "$entitlements" "$app"
    codesign --verify --deep --strict "$app"
    checkEntitlements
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

# Polls auval's list for the component, clearing the Audio Unit cache once
# half way; prints the list when it never appears.
waitForRegistry() {
    local codes="$1" waited=0 cleared=0
    while [ "$waited" -lt "$registryWaitSeconds" ]; do
        if auval -a 2>/dev/null | grep -F "$codes"; then
            echo "mac-ci: listed after $waited s"
            return 0
        fi
        if [ "$cleared" -eq 0 ] && [ "$waited" -ge $((registryWaitSeconds / 2)) ]; then
            rm -rf "$HOME/Library/Caches/AudioUnitCache"
            killall -9 AudioComponentRegistrar 2>/dev/null || true
            cleared=1
        fi
        sleep 2
        waited=$((waited + 2))
    done
    echo "mac-ci: auval -a lists:" >&2
    auval -a >&2 || true
    fail "auval does not list $codes after $registryWaitSeconds s"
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
    waitForRegistry "$type $subtype $manufacturer"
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
    local toolDir="$buildDir/pluginval"
    mkdir -p "$toolDir"
    download "$pluginvalUrl" "$pluginvalSha256" "$toolDir/pluginval_macOS.zip"
    rm -rf "$toolDir/pluginval.app"
    ditto -x -k "$toolDir/pluginval_macOS.zip" "$toolDir"

    local pluginval="$toolDir/pluginval.app/Contents/MacOS/pluginval" plugin
    for plugin in "$installedComponent" "$vst3"; do
        [ -e "$plugin" ] || fail "no plug-in at $plugin (run the auval step first)"
        "$pluginval" --strictness-level 10 --timeout-ms 300000 --validate "$plugin"
    done

    # pluginval's release is universal: its x86_64 slice loads the
    # plug-ins' x86_64 slices.
    if [ "$(uname -m)" = arm64 ] && hasArchitecture x86_64; then
        for plugin in "$installedComponent" "$vst3"; do
            echo "mac-ci: pluginval on the x86_64 slice of $(basename "$plugin") under Rosetta"
            arch -x86_64 "$pluginval" --strictness-level 10 --timeout-ms 300000 --validate "$plugin"
        done
    fi
}

requireSecret() {
    [ -n "${!1:-}" ] || fail "the secret $1 is not set"
}

developerIdStep() {
    requireSecret MACOS_CERTIFICATE
    requireSecret MACOS_CERTIFICATE_PASSWORD
    requireSecret MACOS_SIGNING_IDENTITY

    local keychain="$signingKeychain" keychainPassword certificate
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
    for bundle in "$component" "$vst3"; do
        codesign --force --deep --options runtime --timestamp --keychain "$keychain" \
            -s "$MACOS_SIGNING_IDENTITY" "$bundle"
        codesign --verify --deep --strict "$bundle"
    done
    codesign --force --deep --options runtime --timestamp --keychain "$keychain" \
        --entitlements "$entitlements" -s "$MACOS_SIGNING_IDENTITY" "$app"
    codesign --verify --deep --strict "$app"
    checkEntitlements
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

#------------------------------------------------------------------------------
# The installer

# The format a bundle is, and where the installer puts each.
formatOf() {
    case "$1" in
        *.component) echo au ;;
        *.vst3) echo vst3 ;;
        *.app) echo app ;;
        *) fail "no format for $1" ;;
    esac
}

installLocation() {
    case "$1" in
        au) echo /Library/Audio/Plug-Ins/Components ;;
        vst3) echo /Library/Audio/Plug-Ins/VST3 ;;
        app) echo /Applications ;;
        *) fail "no install location for '$1'" ;;
    esac
}

# The installer's architectures as its distribution file names them.
hostArchitectures() {
    echo "$architectures" | sortedWords | tr ' ' ','
}

# writeComponentPlist FILE BUNDLE: pkgbuild's component list for a payload
# of one bundle: installed where the package says, never moved to another
# copy the system knows of (pkgbuild's default), and always replacing the
# one there, whatever its version.
writeComponentPlist() {
    cat >"$1" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<array>
    <dict>
        <key>BundleHasStrictIdentifier</key>
        <true/>
        <key>BundleIsRelocatable</key>
        <false/>
        <key>BundleIsVersionChecked</key>
        <false/>
        <key>BundleOverwriteAction</key>
        <string>upgrade</string>
        <key>RootRelativeBundlePath</key>
        <string>$2</string>
    </dict>
</array>
</plist>
PLIST
}

writeDistribution() {
    sed -e "s|@VERSION@|$(cat VERSION)|g" \
        -e "s|@BUNDLE_ID@|$bundleId|g" \
        -e "s|@HOST_ARCHITECTURES@|$(hostArchitectures)|g" \
        -e "s|@MINIMUM_SYSTEM@|$deploymentTarget|g" \
        "$distributionTemplate" >"$1"
}

# The installer the package step makes.
installerPath() {
    echo "$packageDir/$(installerName)"
}

packageStep() {
    local version bundle format name payload
    version="$(cat VERSION)"
    rm -rf "$packageDir"
    mkdir -p "$packageDir/components"
    for bundle in "$component" "$vst3" "$app"; do
        [ -e "$bundle" ] || fail "no bundle at $bundle (run the build step first)"
        format="$(formatOf "$bundle")"
        name="$(basename "$bundle")"
        payload="$packageDir/payload-$format"
        mkdir -p "$payload"
        # ditto keeps the signature and the staple.
        ditto "$bundle" "$payload/$name"
        writeComponentPlist "$packageDir/$format-component.plist" "$name"
        pkgbuild --root "$payload" --component-plist "$packageDir/$format-component.plist" \
            --identifier "$bundleId.$format" --version "$version" \
            --install-location "$(installLocation "$format")" \
            "$packageDir/components/zenthar-calculator-$format.pkg"
    done
    writeDistribution "$packageDir/distribution.xml"

    local signing=()
    if [ -n "${MACOS_INSTALLER_IDENTITY:-}" ]; then
        [ -f "$signingKeychain" ] || fail "no signing keychain at $signingKeychain (the developer-id step makes it)"
        signing=(--sign "$MACOS_INSTALLER_IDENTITY" --keychain "$signingKeychain" --timestamp)
    else
        echo "mac-ci: no MACOS_INSTALLER_IDENTITY: the installer is not signed"
    fi
    productbuild --distribution "$packageDir/distribution.xml" --package-path "$packageDir/components" \
        ${signing[@]+"${signing[@]}"} "$(installerPath)"
    echo "mac-ci: $(installerPath)"
}

notariseInstallerStep() {
    requireSecret APPLE_ID
    requireSecret APPLE_TEAM_ID
    requireSecret APPLE_APP_PASSWORD
    local installer
    installer="$(installerPath)"
    [ -f "$installer" ] || fail "no installer at $installer (run the package step first)"
    xcrun notarytool submit "$installer" --wait \
        --apple-id "$APPLE_ID" --team-id "$APPLE_TEAM_ID" --password "$APPLE_APP_PASSWORD"
    xcrun stapler staple "$installer"
}

#------------------------------------------------------------------------------
# How each artefact is signed, and what Gatekeeper says

# signatureOf FILE: "developer-id IDENTITY", "ad-hoc" or "none": a bundle's
# code signature (codesign), an installer's (pkgutil).
signatureOf() {
    local details identity
    case "$1" in
        *.pkg)
            details="$(pkgutil --check-signature "$1" 2>&1 || true)"
            identity="$(echo "$details" | sed -n 's/^ *1\. \(Developer ID Installer: .*\)$/\1/p' | head -n 1)"
            ;;
        *)
            details="$(codesign -dv --verbose=2 "$1" 2>&1 || true)"
            identity="$(echo "$details" | sed -n 's/^Authority=\(Developer ID Application: .*\)$/\1/p' | head -n 1)"
            ;;
    esac
    if [ -n "$identity" ]; then
        echo "developer-id $identity"
    elif echo "$details" | grep -q '^Signature=adhoc'; then
        echo ad-hoc
    else
        echo none
    fi
}

# notarisationOf FILE: "stapled" when a notarisation ticket is stapled to it,
# else "none".
notarisationOf() {
    if xcrun stapler validate "$1" >/dev/null 2>&1; then
        echo stapled
    else
        echo none
    fi
}

# writeSigningRecord ARTEFACT SIGNED: the record staged beside an artefact
# (ARTEFACT.signing) of how the file SIGNED it ships is signed: lines
# key=value, read by scripts/release.sh.
writeSigningRecord() {
    local signature identity=""
    signature="$(signatureOf "$2")"
    case "$signature" in
        "developer-id "*) identity="${signature#developer-id }" signature=developer-id ;;
    esac
    {
        echo "file=$(basename "$1")"
        echo "platform=macos"
        echo "signature=$signature"
        echo "identity=$identity"
        echo "notarisation=$(notarisationOf "$2")"
    } >"$1.signing"
}

# A line of the job's summary (the run's page), or of the log elsewhere.
summary() {
    echo "$*" >>"${GITHUB_STEP_SUMMARY:-/dev/stdout}"
}

gatekeeperStep() {
    local item signature notarisation blocked=0 rejected=0 installer
    installer="$(installerPath)"
    summary "### Gatekeeper, $(artefactArchitecture)"
    for item in "$component" "$vst3" "$app" "$installer"; do
        [ -e "$item" ] || fail "no $item (run the build and package steps first)"
        signature="$(signatureOf "$item")"
        notarisation="$(notarisationOf "$item")"
        if [ "${signature%% *}" != developer-id ] || [ "$notarisation" != stapled ]; then
            summary "- $(basename "$item"): signed ${signature%% *}, notarisation $notarisation: macOS blocks it once downloaded"
            blocked=1
            continue
        fi
        if ! xcrun stapler validate "$item"; then
            rejected=1
        fi
        # spctl assesses apps and installers; for a plug-in bundle, which it
        # has no type for, the staple is Gatekeeper's answer.
        case "$item" in
            *.app) spctl --assess --type execute -vv "$item" || rejected=1 ;;
            *.pkg) spctl --assess --type install -vv "$item" || rejected=1 ;;
        esac
        summary "- $(basename "$item"): Developer ID, notarised and stapled, accepted"
    done
    if [ "$blocked" -eq 1 ]; then
        summary ""
        summary "Not signed with a Developer ID and notarised: these would be blocked by Gatekeeper on a user's Mac (a release of them is a pre-release that says so)."
    fi
    [ "$rejected" -eq 0 ] || fail "Gatekeeper rejected a notarised artefact"
}

# The architectures of the build as an artefact's name says them: the one
# architecture, or "universal".
artefactArchitecture() {
    case "$architectures" in
        *\;* | *" "*) echo universal ;;
        *) echo "$architectures" ;;
    esac
}

# What a shipped bundle is called in the job's artefact and in a release:
# no spaces, the product, version, system, architecture and format.
artefactName() {
    echo "zenthar-calculator-$(cat VERSION)-macos-$(artefactArchitecture)-$1.zip"
}

# What the installer is called, in the job's artefact and in a release.
installerName() {
    echo "zenthar-calculator-$(cat VERSION)-macos-$(artefactArchitecture).pkg"
}

stageStep() {
    local out="$stageDir/mac-artefacts" logs="$stageDir/mac-test-logs"
    rm -rf "$out" "$logs"
    mkdir -p "$out" "$logs"
    local bundle zip installer
    for bundle in "$component" "$vst3" "$app"; do
        [ -e "$bundle" ] || continue
        zip="$out/$(artefactName "$(formatOf "$bundle")")"
        ditto -c -k --keepParent "$bundle" "$zip"
        writeSigningRecord "$zip" "$bundle"
    done
    installer="$(installerPath)"
    if [ -f "$installer" ]; then
        cp "$installer" "$out/"
        writeSigningRecord "$out/$(basename "$installer")" "$installer"
    fi
    [ ! -d "$testLogs" ] || cp -R "$testLogs/." "$logs/"
    ls -lR "$out" "$logs"
}

# Sourced with MAC_CI_FUNCTIONS_ONLY=1 (tests/mac_ci_test.sh), it only
# defines the above, so that what is not Mac-only runs on Linux too.
if [ "${MAC_CI_FUNCTIONS_ONLY:-0}" = 1 ]; then
    return 0
fi

case "${1:-}" in
    setup) setupStep ;;
    build) buildStep ;;
    test) testStep ;;
    sign) signStep ;;
    auval) auvalStep ;;
    pluginval) pluginvalStep ;;
    developer-id) developerIdStep ;;
    notarise) notariseStep ;;
    package) packageStep ;;
    notarise-installer) notariseInstallerStep ;;
    gatekeeper) gatekeeperStep ;;
    stage) stageStep ;;
    *) fail "unknown step '${1:-}' (see the top of $0)" ;;
esac
