#!/usr/bin/env bash
# Builds the plug-ins and the Debian package of them (VST3 in /usr/lib/vst3,
# LV2 in /usr/lib/lv2, the Standalone app as /usr/bin/zenthar-calculator).
# The .deb lands in the build folder (ZENTHAR_BUILD_DIR, default:
# build-package).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh run

# A build of the product alone: nothing the tests need goes into the package.
buildDir="${ZENTHAR_BUILD_DIR:-build-package}"
cmake -S . -B "$buildDir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DZENTHAR_BUILD_TESTS=OFF -DZENTHAR_BUILD_BENCHMARKS=OFF
cmake --build "$buildDir" --target ZentharCalculator_VST3 ZentharCalculator_LV2 ZentharCalculator_Standalone

(cd "$buildDir" && cpack --config CPackConfig.cmake)

version="$(cat VERSION)"
package="$(ls "$buildDir"/zenthar-calculator_"$version"_*.deb)"
echo "Package: $package ($(du -h "$package" | cut -f1))"
echo "Install with: sudo apt install $(realpath "$package")"
