#!/usr/bin/env bash
# Fails when code that ships in the Mac build uses a standard library feature
# that Apple's C++ library lacks, or makes available only from a macOS
# version above the build's deployment target. The features and versions are
# in scripts/mac-availability.tsv; each finding names the file, the line and
# the macOS version needed. Tests, tools and benchmarks do not ship and are
# not checked.
#
# Usage: scripts/check-mac-availability.sh [folder ...]   (default: source)
set -euo pipefail
cd "$(dirname "$0")/.."

table=scripts/mac-availability.tsv
target="$(sed -n 's/^set(CMAKE_OSX_DEPLOYMENT_TARGET "\([0-9.]*\)".*/\1/p' CMakeLists.txt)"
if [ -z "$target" ]; then
    echo "mac-availability: no CMAKE_OSX_DEPLOYMENT_TARGET in CMakeLists.txt" >&2
    exit 2
fi

# True when macOS version $1 is above $2 ("never" is above everything).
isAbove() {
    [ "$1" = never ] && return 0
    [ "$1" != "$2" ] && [ "$(printf '%s\n%s\n' "$1" "$2" | sort -V | tail -n 1)" = "$1" ]
}

folders=("${@:-source}")
findings=0
while IFS=$'\t' read -r version pattern feature; do
    case "$version" in '#'* | '') continue ;; esac
    isAbove "$version" "$target" || continue
    while IFS= read -r hit; do
        if [ "$version" = never ]; then
            echo "$hit: $feature is not in Apple's C++ library at any macOS version"
        else
            echo "$hit: $feature needs macOS $version; the deployment target is $target"
        fi
        findings=$((findings + 1))
    done < <(grep -rnHE --include='*.cpp' --include='*.h' --include='*.mm' "$pattern" "${folders[@]}" | cut -d: -f1,2)
done < "$table"

if [ "$findings" -gt 0 ]; then
    echo "mac-availability: $findings use(s) above macOS $target" >&2
    exit 1
fi
echo "mac-availability: ${folders[*]} uses nothing above macOS $target"
