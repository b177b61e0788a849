#!/usr/bin/env bash
# What the macOS CI script does that is not Mac-only, run here: the JUCE
# release it fetches is the one the build's fetch route pins (version,
# repository and full commit ID read from CMakeLists.txt); the fetch of a
# pinned commit gives exactly that commit and fails for one the repository
# does not have (git on a file:// repository); its download refuses a file
# whose SHA-256 is not the pinned one and keeps one that is (curl on file://
# URLs); the staged bundles are named as a release publishes them. Through
# stand-ins for the Mac's tools (pkgbuild, productbuild, codesign, otool,
# lipo, pkgutil, stapler, ditto) that do what the script relies on: the
# installer's distribution file offers each format, chosen, and installs the
# AU, VST3 and app where macOS hosts look for them, signed only with an
# installer identity; each slice's oldest macOS is checked against what the
# build promises; only the app is signed with entitlements, and a plug-in
# with some fails; the signing record says how each artefact is signed.
#
# Usage: mac_ci_test.sh <source folder>
set -euo pipefail
# Any command that fails under "set -e" says which, where.
# shellcheck source=support/testlib.sh
source "$(dirname "${BASH_SOURCE[0]}")/support/testlib.sh"
reportFailedCommands
cd "${1:?usage: $0 SOURCE_FOLDER}"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
MAC_CI_FUNCTIONS_ONLY=1 ZENTHAR_MAC_BUILD_DIR="$scratch/build"
# shellcheck source=../scripts/mac-ci.sh
source scripts/mac-ci.sh
set +e

cmakeVersion="$(grep -o 'ZENTHAR_FETCHED_JUCE_VERSION [0-9.]*' CMakeLists.txt | head -n 1 | cut -d' ' -f2)"
if [ -z "$cmakeVersion" ] || [ "$jucePinVersion" != "$cmakeVersion" ]; then
    problem "JUCE version '$jucePinVersion', CMakeLists.txt says '$cmakeVersion'"
fi
[ "$jucePinRepository" = "https://github.com/juce-framework/JUCE.git" ] || problem "JUCE repository '$jucePinRepository'"
if ! grep -q "ZENTHAR_FETCHED_JUCE_COMMIT $jucePinCommit)" CMakeLists.txt || [ ${#jucePinCommit} -ne 40 ]; then
    problem "JUCE commit '$jucePinCommit'"
fi
[ "$juceDir" = "$scratch/build/JUCE-$cmakeVersion" ] || problem "JUCE folder '$juceDir'"

# The fetch, on a repository of two commits: the pinned one (not the newest)
# is what the folder holds; a commit it does not have fails the fetch.
origin="$scratch/origin"
git init -q "$origin"
git -C "$origin" config uploadpack.allowAnySHA1InWant true
git -C "$origin" -c user.name=t -c user.email=t@t commit -q --allow-empty -m pinned
pinned="$(git -C "$origin" rev-parse HEAD)"
git -C "$origin" -c user.name=t -c user.email=t@t commit -q --allow-empty -m newer
jucePinRepository="file://$origin" jucePinCommit="$pinned"
( fetchPinnedJuce "$scratch/fetched" >/dev/null ) || problem "the pinned commit was not fetched"
[ "$(git -C "$scratch/fetched" rev-parse HEAD 2>/dev/null)" = "$pinned" ] || problem "the fetched folder does not hold the pinned commit"
jucePinCommit="$(printf '1%.0s' $(seq 1 40))"
# Its retries, without their waits.
# shellcheck disable=SC2317
sleep() { :; }
if ( fetchPinnedJuce "$scratch/missing" ) >/dev/null 2>&1; then
    problem "a commit the repository does not have was fetched"
fi

# The names the staged bundles take, as a release publishes them.
version="$(cat VERSION)"
architectures="arm64;x86_64"
[ "$(artefactName au)" = "zenthar-calculator-$version-macos-universal-au.zip" ] || problem "universal AU named '$(artefactName au)'"
architectures="x86_64"
[ "$(artefactName vst3)" = "zenthar-calculator-$version-macos-x86_64-vst3.zip" ] || problem "Intel VST3 named '$(artefactName vst3)'"

printf 'pinned bytes' >"$scratch/source.bin"
good="$(shasum -a 256 "$scratch/source.bin" | cut -d' ' -f1)"
bad="$(printf '0%.0s' $(seq 1 64))"
( download "file://$scratch/source.bin" "$good" "$scratch/good.bin" ) || problem "a download with the right SHA-256 failed"
cmp -s "$scratch/source.bin" "$scratch/good.bin" || problem "the download's bytes differ"
if ( download "file://$scratch/source.bin" "$bad" "$scratch/bad.bin" ) 2>/dev/null; then
    problem "a download with the wrong SHA-256 passed"
fi

#------------------------------------------------------------------------------
# The Mac's tools, stood in for: each logs its call to $MAC_STUB_LOG and
# answers from what the test wrote about the file it is asked about, in
# $MAC_STUB_FACTS (fact FILE gives where: the path with / and blanks as _).
stubs="$scratch/bin"
mkdir -p "$stubs" "$scratch/facts"
export MAC_STUB_LOG="$scratch/calls.log" MAC_STUB_FACTS="$scratch/facts"
: >"$MAC_STUB_LOG"
# shellcheck disable=SC2016 # the stand-ins' own text, expanded when they run
factFunction='fact() { echo "$MAC_STUB_FACTS/$(echo "$1" | tr "/ " "__")"; }'
eval "$factFunction"
stub() {
    # shellcheck disable=SC2016
    { echo '#!/usr/bin/env bash'; echo 'echo "$(basename "$0") $*" >>"$MAC_STUB_LOG"'; echo "$factFunction"; cat; } >"$stubs/$1"
    chmod +x "$stubs/$1"
}
# lipo -archs FILE; otool -l -arch ARCH FILE
stub lipo <<'STUB'
cat "$(fact "$2").archs"
STUB
stub otool <<'STUB'
cat "$(fact "$4").$3.otool"
STUB
# codesign: -d --entitlements - --xml B prints B.entitlements; -dv prints
# B.codesign on standard error; signing and --verify succeed.
stub codesign <<'STUB'
for last in "$@"; do :; done
case "$1" in
    -d) [ ! -f "$(fact "$last").entitlements" ] || cat "$(fact "$last").entitlements" ;;
    -dv) cat "$(fact "$last").codesign" >&2 2>/dev/null || echo "$last: code object is not signed at all" >&2 ;;
esac
STUB
stub pkgutil <<'STUB'
cat "$(fact "$2").pkgutil" 2>/dev/null || echo "Package \"$2\":"$'\n'"   Status: no signature"
STUB
stub xcrun <<'STUB'
[ "$1 $2" = "stapler validate" ] && [ -f "$(fact "$3").stapled" ]
STUB
stub spctl <<'STUB'
for last in "$@"; do :; done
[ ! -f "$(fact "$last").rejected" ]
STUB
stub ditto <<'STUB'
[ "$1" != -c ] || { for last in "$@"; do :; done; echo zip >"$last"; exit 0; }
cp -R "$1" "$2"
STUB
# pkgbuild --root R --component-plist P --identifier I --version V
# --install-location L OUT: OUT lists the package's identifier, whether its
# bundle may be moved, and the path each payload file is installed at.
stub pkgbuild <<'STUB'
set -euo pipefail
while [ $# -gt 1 ]; do
    case "$1" in
        --root) root="$2" ;;
        --component-plist) plist="$2" ;;
        --identifier) identifier="$2" ;;
        --install-location) location="$2" ;;
        --version) ;;
        *) echo "pkgbuild stand-in: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
bundle="$(xmllint --xpath 'string(//key[.="RootRelativeBundlePath"]/following-sibling::*[1])' "$plist")"
[ -d "$root/$bundle" ] || { echo "pkgbuild stand-in: no $bundle in $root" >&2; exit 1; }
{
    echo "identifier=$identifier"
    echo "relocatable=$(xmllint --xpath 'name(//key[.="BundleIsRelocatable"]/following-sibling::*[1])' "$plist")"
    (cd "$root" && find . -type f) | sed "s|^\.|file=$location|"
} >"$1"
STUB
# productbuild --distribution D --package-path P [--sign S --keychain K
# --timestamp] OUT: OUT names the signer and, for each choice the outline
# offers, whether it starts chosen and what its packages install.
stub productbuild <<'STUB'
set -euo pipefail
signer=none
while [ $# -gt 1 ]; do
    case "$1" in
        --distribution) distribution="$2"; shift 2 ;;
        --package-path) packages="$2"; shift 2 ;;
        --sign) signer="$2"; shift 2 ;;
        --keychain) shift 2 ;;
        --timestamp) shift ;;
        *) echo "productbuild stand-in: unknown option $1" >&2; exit 2 ;;
    esac
done
xmllint --noout "$distribution"
query() { xmllint --xpath "$1" "$distribution"; }
{
    echo "signer=$signer"
    for choice in $(query '//choices-outline/line/@choice' | sed 's/ *choice="\([^"]*\)"/\1 /g'); do
        echo "choice=$choice selected=$(query "string(//choice[@id='$choice']/@start_selected)")"
        for ref in $(query "//choice[@id='$choice']/pkg-ref/@id" | sed 's/ *id="\([^"]*\)"/\1 /g'); do
            file="$(query "string(//pkg-ref[@id='$ref' and normalize-space(text())]/text())")"
            [ -f "$packages/$file" ] || { echo "productbuild stand-in: no package '$file' for $ref" >&2; exit 1; }
            grep -qx "identifier=$ref" "$packages/$file" || { echo "productbuild stand-in: $file is not $ref" >&2; exit 1; }
            grep -v '^identifier=' "$packages/$file"
        done
    done
} >"$1"
STUB
export PATH="$stubs:$PATH" ZENTHAR_MAC_BUILD_DIR ZENTHAR_MAC_ARCHITECTURES="arm64;x86_64" RUNNER_TEMP="$scratch"
signingKeychain="$scratch/zenthar-signing.keychain-db"

# inMacCi FUNCTION ARG...: one of the script's functions in a shell of its
# own under the script's "set -e", as its steps run on the Mac (here, the
# test's "set +e" would let a failing command inside it pass).
inMacCi() {
    MAC_CI_FUNCTIONS_ONLY=1 bash -c 'source scripts/mac-ci.sh && "$@"' scripts/mac-ci.sh "$@"
}

# Bundles as the build leaves them: a universal executable in each.
makeBundles() {
    local bundle executable
    for bundle in "$component" "$vst3" "$app"; do
        rm -rf "$bundle"
        executable="$(executableOf "$bundle")"
        mkdir -p "$(dirname "$executable")"
        echo binary >"$executable"
        echo "x86_64 arm64" >"$(fact "$executable").archs"
        printf 'Load command 9\n      cmd LC_VERSION_MIN_MACOSX\n  cmdsize 16\n  version 10.13\n      sdk 15.5\n' >"$(fact "$executable").x86_64.otool"
        printf 'Load command 9\n      cmd LC_BUILD_VERSION\n  cmdsize 32\n platform 1\n    minos 11.0\n      sdk 15.5\n' >"$(fact "$executable").arm64.otool"
    done
}
makeBundles

# The installer: what each choice installs where, chosen, named for the
# release, signed only when an installer identity is given.
expectedInstall="choice=au selected=true
relocatable=false
file=/Library/Audio/Plug-Ins/Components/Zenthar Calculator.component/Contents/MacOS/Zenthar Calculator
choice=vst3 selected=true
relocatable=false
file=/Library/Audio/Plug-Ins/VST3/Zenthar Calculator.vst3/Contents/MacOS/Zenthar Calculator
choice=app selected=true
relocatable=false
file=/Applications/Zenthar Calculator.app/Contents/MacOS/Zenthar Calculator"
installer="$scratch/build/installer/zenthar-calculator-$version-macos-universal.pkg"
[ "$(inMacCi installerPath)" = "$installer" ] || problem "the universal installer is '$(inMacCi installerPath)'"
if inMacCi packageStep >"$scratch/package.txt" 2>&1; then
    [ "$(grep -v '^signer=' "$installer")" = "$expectedInstall" ] \
        || problem "the installer installs: $(cat "$installer")"
    grep -qx 'signer=none' "$installer" || problem "the installer was signed without an identity: $(grep signer "$installer")"
    distribution="$scratch/build/installer/distribution.xml"
    ! grep -qE '@[A-Z_]+@' "$distribution" || problem "a field of the distribution file is not filled in: $(grep -E '@[A-Z_]+@' "$distribution")"
    [ "$(xmllint --xpath 'string(//options/@hostArchitectures)' "$distribution")" = "arm64,x86_64" ] \
        || problem "the universal installer's host architectures: $(grep hostArchitectures "$distribution")"
    [ "$(xmllint --xpath 'string(//allowed-os-versions/os-version/@min)' "$distribution")" = 10.13 ] \
        || problem "the installer's oldest macOS: $(grep os-version "$distribution")"
else
    problem "the package step failed: $(cat "$scratch/package.txt")"
fi
touch "$signingKeychain"
if MACOS_INSTALLER_IDENTITY="Developer ID Installer: Quandrel (T)" inMacCi packageStep >/dev/null 2>&1; then
    grep -qx 'signer=Developer ID Installer: Quandrel (T)' "$installer" || problem "the installer was not signed with its identity"
else
    problem "the package step with an installer identity failed"
fi
ZENTHAR_MAC_ARCHITECTURES=x86_64 inMacCi writeDistribution "$scratch/intel.xml"
grep -q 'hostArchitectures="x86_64"' "$scratch/intel.xml" || problem "the Intel installer's host architectures: $(grep hostArchitectures "$scratch/intel.xml")"

# Each slice's oldest macOS, against what the build promises.
inMacCi checkMinimumSystems "$component" "$vst3" "$app" >/dev/null 2>&1 || problem "10.13 (x86_64) and 11.0 (arm64) were refused"
for wrong in "x86_64 10.15" "arm64 12.0" "arm64 " ; do
    makeBundles
    file="$(fact "$(executableOf "$vst3")").${wrong% *}.otool"
    sed -i.bak -E "s/(version|minos) .*/\1 ${wrong#* }/" "$file"
    if inMacCi checkMinimumSystems "$component" "$vst3" "$app" >/dev/null 2>&1; then
        problem "a ${wrong% *} slice for macOS '${wrong#* }' passed"
    fi
done
makeBundles

# Only the app is signed with entitlements, and they grant the audio input.
: >"$MAC_STUB_LOG"
cp "$entitlements" "$(fact "$app").entitlements"
inMacCi signStep >/dev/null 2>&1 || problem "the ad hoc signature failed"
entitled="$(grep -- '--entitlements packaging/macos/standalone.entitlements' "$MAC_STUB_LOG" || true)"
case "$entitled" in
    *$'\n'* | "") entitledApp=0 ;;
    *"Zenthar Calculator.app") entitledApp=1 ;;
    *) entitledApp=0 ;;
esac
[ "$entitledApp" = 1 ] || problem "not the app alone was signed with the entitlements: $(grep -- '-s -' "$MAC_STUB_LOG")"
cp "$entitlements" "$(fact "$vst3").entitlements"
if inMacCi checkEntitlements >/dev/null 2>&1; then
    problem "a plug-in signed with entitlements passed"
fi
rm -f "$(fact "$vst3").entitlements" "$(fact "$app").entitlements"
if inMacCi checkEntitlements >/dev/null 2>&1; then
    problem "an app without the audio-input entitlement passed"
fi

# The signing record beside each artefact.
printf 'Executable=x\nAuthority=Developer ID Application: Quandrel (T)\nAuthority=Developer ID Certification Authority\n' >"$(fact "$app").codesign"
touch "$(fact "$app").stapled"
printf 'Signature=adhoc\n' >"$(fact "$vst3").codesign"
for pair in "app.zip $app" "vst3.zip $vst3" "au.zip $component" "x.pkg $scratch/x.pkg"; do
    inMacCi writeSigningRecord "$scratch/${pair%% *}" "${pair#* }" || problem "no signing record for ${pair#* }"
done
record() { grep -v '^file=\|^platform=' "$scratch/$1.signing" | tr '\n' ' '; }
[ "$(record app.zip)" = "signature=developer-id identity=Developer ID Application: Quandrel (T) notarisation=stapled " ] \
    || problem "the notarised app's record: $(record app.zip)"
[ "$(record vst3.zip)" = "signature=ad-hoc identity= notarisation=none " ] || problem "the ad hoc VST3's record: $(record vst3.zip)"
[ "$(record au.zip)" = "signature=none identity= notarisation=none " ] || problem "the unsigned AU's record: $(record au.zip)"
[ "$(record x.pkg)" = "signature=none identity= notarisation=none " ] || problem "the unsigned installer's record: $(record x.pkg)"
printf 'Package "x.pkg":\n   Status: signed by a developer certificate issued by Apple for distribution\n   Certificate Chain:\n    1. Developer ID Installer: Quandrel (T)\n       Expires: 2031\n    2. Developer ID Certification Authority\n' >"$(fact "$scratch/x.pkg").pkgutil"
inMacCi writeSigningRecord "$scratch/x.pkg" "$scratch/x.pkg" || problem "no signing record for the signed installer"
[ "$(record x.pkg)" = "signature=developer-id identity=Developer ID Installer: Quandrel (T) notarisation=none " ] \
    || problem "the signed installer's record: $(record x.pkg)"

# Gatekeeper: what is not notarised is named in the summary as blocked and
# passes; a notarised app that spctl rejects fails the step.
export GITHUB_STEP_SUMMARY="$scratch/summary.md"
: >"$GITHUB_STEP_SUMMARY"
inMacCi gatekeeperStep >"$scratch/gatekeeper.txt" 2>&1 || problem "the Gatekeeper step failed on ad hoc bundles: $(cat "$scratch/gatekeeper.txt")"
for name in "Zenthar Calculator.component" "Zenthar Calculator.vst3" "zenthar-calculator-$version-macos-universal.pkg"; do
    grep -F -- "- $name:" "$GITHUB_STEP_SUMMARY" | grep -q "blocks it" || problem "the summary does not name $name as blocked: $(cat "$GITHUB_STEP_SUMMARY")"
done
grep -F -- "- Zenthar Calculator.app:" "$GITHUB_STEP_SUMMARY" | grep -q accepted || problem "the notarised app is not reported accepted: $(cat "$GITHUB_STEP_SUMMARY")"
grep -q '^spctl --assess --type execute -vv .*Zenthar Calculator.app$' "$MAC_STUB_LOG" || problem "Gatekeeper was not asked about the notarised app"
touch "$(fact "$app").rejected"
if inMacCi gatekeeperStep >/dev/null 2>&1; then
    problem "a notarised app that Gatekeeper rejects passed"
fi
rm -f "$(fact "$app").rejected"

# The staged artefacts: each bundle zipped and the installer, each beside its
# signing record, under the names a release publishes.
ZENTHAR_MAC_STAGE_DIR="$scratch" inMacCi stageStep >/dev/null 2>&1 || problem "the stage step failed"
staged="$(cd "$scratch/mac-artefacts" 2>/dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')"
prefix="zenthar-calculator-$version-macos-universal"
[ "$staged" = "$prefix-app.zip $prefix-app.zip.signing $prefix-au.zip $prefix-au.zip.signing $prefix-vst3.zip $prefix-vst3.zip.signing $prefix.pkg $prefix.pkg.signing " ] \
    || problem "staged: $staged"

# Not endIfProblems: the fail() in effect here is mac-ci.sh's.
[ "$failures" -eq 0 ] || exit 1
echo "mac-ci.sh: JUCE $cmakeVersion as the build pins it, fetched by its commit; downloads checked against their SHA-256; the installer, the oldest macOS of each slice, the entitlements and the signing records"
