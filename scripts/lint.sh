#!/usr/bin/env bash
# Checks every shell script of the project with shellcheck (settings in
# .shellcheckrc: it follows the files that the scripts source), the scripts
# the macOS CI runs against macOS's bash 3.2, the CI workflows with
# actionlint and every C++ file against .clang-format; checks the shipped
# code for standard library features the Mac build cannot use.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

mapfile -t scripts < <(find scripts tests bench -name '*.sh' | sort; echo .ci/run)
shellcheck "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} scripts clean"

# The scripts the macOS CI runs use nothing macOS's /bin/bash (3.2) lacks;
# and the check still finds each form it knows.
bash scripts/check-bash32.sh scripts/mac-ci.sh scripts/juce-pin.sh tests/mac_ci_test.sh \
    tests/support/testlib.sh tests/shipped_definitions_test.sh tests/standalone_permissions_test.sh \
    tests/pluginval_log_test.sh scripts/pluginval.sh
fixture=tests/fixtures/bash4-forms.sh.txt
expected=$(grep -vc '^#' "$fixture")
found=$(bash scripts/check-bash32.sh "$fixture" 2>/dev/null | grep -c "^$fixture:" || true)
if [ "$found" -ne "$expected" ]; then
    echo "bash-3.2: found $found of the $expected forms in $fixture" >&2
    exit 1
fi

# The workflows; and the check still fails on a misspelt runner label.
bash scripts/actionlint.sh
fixture=tests/fixtures/misspelt-runner-label.yml
if bash scripts/actionlint.sh "$fixture" >/dev/null 2>&1; then
    echo "actionlint: the misspelt runner label in $fixture passed" >&2
    exit 1
fi

# Nothing in the shipped code that Apple's C++ library lacks at the Mac
# build's deployment target; and the check still finds each feature it lists.
bash scripts/check-mac-availability.sh
fixture=tests/fixtures/mac-availability-too-new.cpp
expected=$(grep -vc '^//' "$fixture")
found=$(bash scripts/check-mac-availability.sh "$fixture" 2>/dev/null | grep -c "^$fixture:" || true)
if [ "$found" -ne "$expected" ]; then
    echo "mac-availability: found $found of the $expected uses in $fixture" >&2
    exit 1
fi

# Every C++ file as .clang-format lays it out.
mapfile -t sources < <(find source tests bench tools -name '*.cpp' -o -name '*.h' | sort)
clang-format --dry-run --Werror "${sources[@]}"
echo "clang-format: ${#sources[@]} files formatted"
