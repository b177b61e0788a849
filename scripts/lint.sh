#!/usr/bin/env bash
# Checks every shell script of the project with shellcheck (settings in
# .shellcheckrc: it follows the files that the scripts source) and every C++
# file against .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

mapfile -t scripts < <(find scripts tests bench -name '*.sh' | sort; echo .ci/run)
shellcheck "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} scripts clean"

# Every C++ file as .clang-format lays it out.
mapfile -t sources < <(git ls-files '*.cpp' '*.h' | grep -E '^(source|tests|bench|tools)/')
clang-format --dry-run --Werror "${sources[@]}"
echo "clang-format: ${#sources[@]} files formatted"
