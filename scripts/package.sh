#!/usr/bin/env bash
# Builds the plug-ins (scripts/build-release.sh) and the Debian package of
# them (VST3 in /usr/lib/vst3, LV2 in /usr/lib/lv2, the Standalone app as
# /usr/bin/zenthar-calculator). The .deb lands in the build folder
# (build-release, or ZENTHAR_BUILD_DIR): nothing the tests need goes into it.
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=scripts/build-release.sh
source scripts/build-release.sh

(cd "$buildDir" && cpack --config CPackConfig.cmake)

version="$(cat VERSION)"
package="$(ls "$buildDir"/zenthar-calculator_"$version"_*.deb)"
echo "Package: $package ($(du -h "$package" | cut -f1))"
echo "Install with: sudo apt install $(realpath "$package")"
