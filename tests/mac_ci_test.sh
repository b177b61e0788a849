#!/usr/bin/env bash
# What the macOS CI script does that is not Mac-only, run here: the JUCE
# release it fetches is the one the build's fetch route pins (version,
# repository and full commit ID read from CMakeLists.txt); the fetch of a
# pinned commit gives exactly that commit and fails for one the repository
# does not have (git on a file:// repository); its download refuses a file
# whose SHA-256 is not the pinned one and keeps one that is (curl on file://
# URLs); the staged bundles are named as a release publishes them.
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

# Not endIfProblems: the fail() in effect here is mac-ci.sh's.
[ "$failures" -eq 0 ] || exit 1
echo "mac-ci.sh: JUCE $cmakeVersion as the build pins it, fetched by its commit; downloads checked against their SHA-256"
