#!/usr/bin/env bash
# Makes the Debian package from the build (kept in <build folder>/package/,
# for the clean-room lane and CI's upload), unpacks it into a temporary root
# with dpkg -x and checks the installed plug-ins there: the package's name,
# version, dependencies and virtual packages, the files in their places and
# modes, lintian, desktop-file-validate and appstreamcli clean (no error or
# warning), every binary hardened (hardening_check.sh), lv2ls (with LV2_PATH on the root) lists exactly our plug-in, and
# the JUCE test host passes all its VST3 and LV2 tests on the installed
# bundles.
#
# Usage: package_test.sh <build folder> <zenthar_host_tests binary> <plug-in URI> <version> <maker e-mail> <bundle ID>
set -euo pipefail

buildDir="$1"
hostTests="$2"
uri="$3"
version="$4"
makerEmail="$5"
bundleId="$6"

# Its logs are kept when it fails, and any command that fails under "set -e"
# says which, where.
scratch="$(mktemp -d)"
keepOnFailure() {
    local status=$?
    if [ $status -eq 0 ]; then
        rm -rf "$scratch"
    else
        echo "package test: exit status $status; logs kept in $scratch" >&2
    fi
}
trap keepOnFailure EXIT
# shellcheck source=../support/testlib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/testlib.sh"
reportFailedCommands
export HOME="$scratch/home"
mkdir -p "$HOME"

failures=0
fail()
{
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

#------------------------------------------------------------------------------
rm -rf "$buildDir/package"
cpack --config "$buildDir/CPackConfig.cmake" -B "$buildDir/package" >"$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log" >&2; exit 1; }
rm -rf "$buildDir/package/_CPack_Packages"

packages=("$buildDir"/package/zenthar-calculator_"$version"_*.deb)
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
[ "$(dpkg-deb -f "$deb" Provides)" = "lv2-plugin, vst3-plugin" ] || fail "Provides: '$(dpkg-deb -f "$deb" Provides)'"
for library in libx11-6 libxext6 libxcursor1 libxinerama1 libxrender1 libxrandr2 libxss1; do
    grep -q "\b$library\b" <<< "$depends" || fail "Depends lacks $library, which the framework opens by name"
done
# Text needs fontconfig's fonts.conf (the framework's font folders) and a
# font of a family the framework takes for sans-serif.
grep -qE '(^|, )fontconfig-config(,|$)' <<< "$depends" || fail "Depends lacks fontconfig-config: '$depends'"
grep -qE '(^|, )fonts-dejavu-core \| fonts-liberation2 \|' <<< "$depends" || fail "Depends lacks a sans-serif font: '$depends'"
executableModules="$(find "$root/usr/lib" -name '*.so' -perm /111)"
[ -z "$executableModules" ] || fail "plug-in modules marked executable: $executableModules"
grep -qF "foaf:mbox <mailto:$makerEmail>" "$lv2"/*.ttl || fail "the LV2 maintainer has no mailto: address"

lintian --pedantic --fail-on error,warning "$deb" >"$scratch/lintian.txt" 2>&1 \
    || fail "lintian: $(grep -E '^[EW]:' "$scratch/lintian.txt" || cat "$scratch/lintian.txt")"
if ! desktop-file-validate "$root/usr/share/applications/zenthar-calculator.desktop" >"$scratch/desktop.txt" 2>&1 \
    || [ -s "$scratch/desktop.txt" ]; then
    fail "desktop-file-validate: $(cat "$scratch/desktop.txt")"
fi
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$bundleId.metainfo.xml" \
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
