#!/usr/bin/env bash
# The product alone, as users get it: sets up the machine for building and
# running, configures a build without tests or benchmarks in build-release/
# (ZENTHAR_BUILD_DIR overrides it) and builds the VST3, the LV2 and the
# Standalone app. scripts/run.sh and scripts/package.sh both start here, so
# they share one build; the README's install command installs from it.
#
# Run it, or source it to get buildDir set to the build folder.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh run

buildDir="${ZENTHAR_BUILD_DIR:-build-release}"
cmake -S . -B "$buildDir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DZENTHAR_BUILD_TESTS=OFF -DZENTHAR_BUILD_BENCHMARKS=OFF
cmake --build "$buildDir" --target ZentharCalculator_VST3 ZentharCalculator_LV2 ZentharCalculator_Standalone
