#!/usr/bin/env bash
# Makes the Debian package from the build, unpacks it into a temporary root
# with dpkg -x and checks the installed plug-ins there: the package's name,
# version, dependencies and virtual packages, the files in their places and
# modes, lintian, desktop-file-validate and appstreamcli clean (no error or
# warning), every binary hardened (hardening_check.sh), lv2ls (with LV2_PATH on the root) lists exactly our plug-in, and
# the JUCE test host passes all its VST3 and LV2 tests on the installed
# bundles.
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
# As Debian's own plug-in packages are: virtual packages, every library
# opened by name, modules not executable, and what Debian's tools say.
[ "$(dpkg-deb -f "$deb" Provides)" = "lv2-plugin, vst-plugin" ] || fail "Provides: '$(dpkg-deb -f "$deb" Provides)'"
for library in libx11-6 libxext6 libxcursor1 libxinerama1 libxrender1 libxrandr2 libxss1; do
    grep -q "\b$library\b" <<< "$depends" || fail "Depends lacks $library, which the framework opens by name"
done
executableModules="$(find "$root/usr/lib" -name '*.so' -perm /111)"
[ -z "$executableModules" ] || fail "plug-in modules marked executable: $executableModules"
grep -q "foaf:mbox <mailto:support@quandrel.audio>" "$lv2"/*.ttl || fail "the LV2 maintainer has no mailto: address"

lintian --pedantic --fail-on error,warning "$deb" >"$scratch/lintian.txt" 2>&1 \
    || fail "lintian: $(grep -E '^[EW]:' "$scratch/lintian.txt" || cat "$scratch/lintian.txt")"
if ! desktop-file-validate "$root/usr/share/applications/zenthar-calculator.desktop" >"$scratch/desktop.txt" 2>&1 \
    || [ -s "$scratch/desktop.txt" ]; then
    fail "desktop-file-validate: $(cat "$scratch/desktop.txt")"
fi
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/audio.quandrel.zentharcalculator.metainfo.xml" \
    >"$scratch/appstream.txt" 2>&1 || fail "appstreamcli: $(cat "$scratch/appstream.txt")"
if grep -E '^[EW]:' "$scratch/appstream.txt"; then fail "appstreamcli: $(cat "$scratch/appstream.txt")"; fi
for icon in 256x256/apps/zenthar-calculator.png 512x512/apps/zenthar-calculator.png scalable/apps/zenthar-calculator.svg; do
    [ -f "$root/usr/share/icons/hicolor/$icon" ] || fail "no icon $icon"
done

# Debian's hardening, which lintian reports only in part (some as
# information): every installed binary keeps all four features.
bash "$(dirname "$0")/hardening_check.sh" "$vst3"/Contents/*-linux/*.so "$lv2"/*.so "$root/usr/bin/zenthar-calculator" \
    || fail "an installed binary lost a hardening feature"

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
