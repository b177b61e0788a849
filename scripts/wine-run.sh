#!/usr/bin/env bash
# Runs a Windows program under wine in a wine prefix of its own, never the
# user's ~/.wine: the build's emulator for the framework's helper programs
# (the VST3 and LV2 manifest steps) and the Windows lane's test runs.
#
# Usage: scripts/wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
# The prefix is made on first use, and wine's own home folder is PREFIX-home
# beside it. Wine's own messages are off, and so are its downloads of Mono
# and Gecko and its desktop menu entries.
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]" >&2; exit 2; }
export WINEPREFIX="$1"
shift
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
export HOME="$WINEPREFIX-home"
mkdir -p "$HOME"

exec wine "$@"
