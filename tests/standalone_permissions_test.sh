#!/usr/bin/env bash
# The Standalone app may open the audio input on macOS: its Info.plist
# carries a microphone usage text (without one, macOS ends the app when it
# opens the input), and the entitlements file the Mac signs it with holds
# the audio-input entitlement and nothing else (the hardened runtime denies
# the input without it). The Info.plist is the built app's on a Mac; on
# other systems no bundle is made, and it is the one the framework's own
# tool (juceaide) writes from the build's configure-time information, as it
# does for the Mac build.
#
# Usage: standalone_permissions_test.sh <entitlements> <Info.plist>
#        standalone_permissions_test.sh <entitlements> --generate <juceaide> <kind> <info file>
set -euo pipefail
# shellcheck source=support/testlib.sh
source "$(dirname "${BASH_SOURCE[0]}")/support/testlib.sh"
reportFailedCommands

entitlements="${1:?usage: see the top of $0}"
command -v xmllint >/dev/null || fail "no xmllint (Debian package libxml2-utils; run scripts/setup.sh)"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
if [ "${2:-}" = --generate ]; then
    plist="$scratch/Info.plist"
    "${3:?no juceaide}" plist "${4:?no target kind}" "${5:?no info file}" "$plist"
else
    plist="${2:?no Info.plist}"
fi
[ -f "$plist" ] || fail "no Info.plist at $plist"

# The element after a top-level key of a property list: its name (string,
# true, ...) or its text.
valueKind() {
    xmllint --xpath "name(/plist/dict/key[.='$2']/following-sibling::*[1])" "$1" 2>/dev/null || true
}
valueText() {
    xmllint --xpath "string(/plist/dict/key[.='$2']/following-sibling::*[1])" "$1" 2>/dev/null || true
}

usage="$(valueText "$plist" NSMicrophoneUsageDescription)"
if [ "$(valueKind "$plist" NSMicrophoneUsageDescription)" != string ] || [ -z "$usage" ]; then
    problem "the app's Info.plist has no NSMicrophoneUsageDescription text"
fi

xmllint --noout "$entitlements" 2>/dev/null || problem "$entitlements is not well-formed XML"
[ "$(valueKind "$entitlements" com.apple.security.device.audio-input)" = true ] \
    || problem "$entitlements does not grant com.apple.security.device.audio-input"
keys="$(xmllint --xpath 'count(/plist/dict/key)' "$entitlements" 2>/dev/null || echo 0)"
[ "$keys" = 1 ] || problem "$entitlements holds $keys entitlements, not the audio input's alone"

endIfProblems
echo "Standalone: the usage text \"$usage\"; entitled to the audio input alone"
