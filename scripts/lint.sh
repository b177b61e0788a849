#!/usr/bin/env bash
# Checks every shell script of the project with shellcheck (settings in
# .shellcheckrc: it follows the files that the scripts source).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

mapfile -t scripts < <(find scripts tests bench -name '*.sh' | sort; echo .ci/run)
shellcheck "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} scripts clean"
