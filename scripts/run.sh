#!/usr/bin/env bash
# Sets up the machine, builds the plug-in (scripts/build-release.sh),
# installs the VST3 and LV2 bundles where Linux hosts look for them and opens
# the Standalone app.
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=scripts/build-release.sh
source scripts/build-release.sh

artefacts="$buildDir/ZentharCalculator_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Zenthar Calculator.vst3" "$HOME/.lv2/Zenthar Calculator.lv2"
cp -R "$artefacts/VST3/Zenthar Calculator.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Zenthar Calculator.lv2" "$HOME/.lv2/"
echo "Installed the VST3 plug-in in $HOME/.vst3 and the LV2 plug-in in $HOME/.lv2"

# The app says itself when it cannot reach a display, and exits non-zero.
app="$artefacts/Standalone/Zenthar Calculator"
"$app" || {
    echo "Open the Standalone app on a desktop with"
    echo "  \"$PWD/$app\""
}
