#!/usr/bin/env bash
# Makes the Debian package from the build, unpacks it into a temporary root
# with dpkg -x and checks the installed plug-ins there: the package's name,
# version and dependencies, the files in their places, lv2ls (with LV2_PATH
# on the root) lists exactly our plug-in, and the JUCE test host passes all
# its VST3 and LV2 tests on the installed bundles.
#
# Usage: package_test.sh <build folder> <zenthar_host_tests binary> <plug-in URI> <version>
set -euo pipefail

buildDir="$1"
hostTests="$2"
uri="$3"
version="$4"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
mkdir -p "$HOME"

failures=0
fail()
{
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

#------------------------------------------------------------------------------
cpack --config "$buildDir/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log" >&2; exit 1; }

packages=("$scratch"/package/zenthar-calculator_"$version"_*.deb)
[ -f "${packages[0]}" ] || { echo "FAIL: cpack made no zenthar-calculator_${version}_*.deb" >&2; exit 1; }
deb="${packages[0]}"

[ "$(dpkg-deb -f "$deb" Package)" = "zenthar-calculator" ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
depends="$(dpkg-deb -f "$deb" Depends)"
grep -q "libc6" <<< "$depends" || fail "Depends lacks the shared libraries' packages: '$depends'"

root="$scratch/root"
dpkg -x "$deb" "$root"

vst3="$root/usr/lib/vst3/Zenthar Calculator.vst3"
lv2="$root/usr/lib/lv2/Zenthar Calculator.lv2"
compgen -G "$vst3/Contents/*-linux/Zenthar Calculator.so" >/dev/null || fail "no VST3 plug-in in $vst3"
[ -f "$lv2/manifest.ttl" ] || fail "no LV2 manifest in $lv2"
[ -x "$root/usr/bin/zenthar-calculator" ] || fail "no Standalone app in /usr/bin"

#------------------------------------------------------------------------------
listed="$(LV2_PATH="$root/usr/lib/lv2" lv2ls)"
[ "$listed" = "$uri" ] || fail "lv2ls lists '$listed' instead of exactly '$uri'"

ZENTHAR_VST3_BUNDLE="$vst3" ZENTHAR_LV2_BUNDLE="$lv2" "$hostTests" --gtest_brief=1 \
    || fail "the JUCE test host fails on the installed bundles"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi

echo "Package $(basename "$deb"): all checks passed"
