#!/usr/bin/env bash
# Checks the built LV2 bundle with Debian's lilv tools: the generated manifest
# names our URI, lv2ls finds exactly that plug-in, and lv2info reads its
# name, maker, stereo audio ports and parameters.
#
# Usage: lv2_bundle_test.sh <path to the .lv2 bundle> <plug-in URI>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=../support/testlib.sh
source "$here/../support/testlib.sh"

bundle="${1:?usage: $0 LV2_BUNDLE_DIR PLUGIN_URI}"
uri="${2:?usage: $0 LV2_BUNDLE_DIR PLUGIN_URI}"

beginTest
LV2_PATH="$(dirname "$bundle")"
export LV2_PATH

# Every check runs; the failed ones are counted and the test fails at the end.
failures=0
checkFailed()
{
    echo "FAIL [$testName]: $*" >&2
    failures=$((failures + 1))
}

expectContains()  # <what> <text> <fixed string>
{
    grep -qF -- "$3" <<< "$2" || checkFailed "$1 lacks: $3"
}

expectLine()  # <what> <text> <extended regular expression for a whole line>
{
    grep -qxE -- "$3" <<< "$2" || checkFailed "$1 has no line matching: $3"
}

#------------------------------------------------------------------------------
# The generated turtle: the manifest points the URI at the binary and at
# dsp.ttl, which describes the plug-in and declares its two parameters.
manifest="$(cat "$bundle/manifest.ttl")"
dsp="$(cat "$bundle/dsp.ttl")"

expectContains manifest.ttl "$manifest" "<$uri>"
expectContains manifest.ttl "$manifest" "rdfs:seeAlso <dsp.ttl>"
expectContains dsp.ttl "$dsp" "<$uri>"
expectContains dsp.ttl "$dsp" "@prefix plug:  <$uri:> ."
expectContains dsp.ttl "$dsp" 'doap:name "Zenthar Calculator"'

# Both parameters are writable and readable patch parameters, in this order.
parameterLists="$(tr -s ' \t\n' ' ' <<< "$dsp")"
expectContains dsp.ttl "$parameterLists" "patch:writable plug:useHost , plug:manualBpm ;"
expectContains dsp.ttl "$parameterLists" "patch:readable plug:useHost , plug:manualBpm ;"
expectContains dsp.ttl "$parameterLists" 'plug:useHost a lv2:Parameter ; rdfs:label "Use Host BPM" ;'
expectContains dsp.ttl "$parameterLists" 'plug:manualBpm a lv2:Parameter ; rdfs:label "Manual BPM" ; rdfs:range atom:Float ; lv2:default 120 ; lv2:minimum 20 ; lv2:maximum 300 .'

#------------------------------------------------------------------------------
listed="$(lv2ls)"
[ "$listed" = "$uri" ] || checkFailed "lv2ls lists '$listed' instead of exactly '$uri'"

info="$(lv2info "$uri")" || fail "lv2info cannot read $uri"
expectLine lv2info "$info" "\s*Name:\s+Zenthar Calculator"
expectLine lv2info "$info" "\s*Author:\s+Quandrel"

# Ports in index order: stereo audio in and out, then the atom ports that
# carry the parameters and the transport, then the designated control ports.
symbols="$(awk '/Symbol:/ { printf "%s ", $2 }' <<< "$info")"
expected="audio_in_1 audio_in_2 audio_out_1 audio_out_2 in out latency freeWheeling enabled "
[ "$symbols" = "$expected" ] || checkFailed "lv2info port symbols are '$symbols', expected '$expected'"
[ "$(grep -c 'lv2core#AudioPort' <<< "$info")" -eq 4 ] || checkFailed "lv2info does not show exactly 4 audio ports"

[ "$failures" -eq 0 ] || fail "$failures check(s) failed"

echo "LV2 bundle and lilv tools: all checks passed"
