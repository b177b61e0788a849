#!/usr/bin/env bash
# Publishes a GitHub Release for a pushed tag v<VERSION>: the product files
# the CI jobs uploaded (downloaded into one folder, a subfolder per
# artefact: the Mac jobs' zenthar-calculator-<version>-macos-*.zip, the
# Windows job's zenthar-calculator-<version>-windows-x64-*.zip and
# ...-windows-x64-setup.exe, the Linux job's zenthar-calculator_<version>_*.deb)
# and a SHA256SUMS file of them. Everything else there (test logs, the
# Windows job's signatures.txt) is left out and named; the notes say which
# Windows files are not signed, from that record. Fails when
# the tag and VERSION disagree, when a product file's name has a blank or
# comes twice, or when there is no product file. Run again on the same tag,
# it updates that release's files instead of failing.
#
# Usage: scripts/release.sh <tag> <artefacts folder>
# ZENTHAR_RELEASE_DRY_RUN=1 checks and lists, but publishes nothing; the
# hosted release job publishes with the GitHub CLI, gh.
set -euo pipefail
cd "$(dirname "$0")/.."

tag="${1:?usage: $0 TAG ARTEFACTS_FOLDER}"
artefacts="${2:?usage: $0 TAG ARTEFACTS_FOLDER}"
version="$(cat VERSION)"

fail() {
    echo "release: $*" >&2
    exit 1
}

[ "$tag" = "v$version" ] || fail "the tag '$tag' is not v$version (VERSION)"
[ -d "$artefacts" ] || fail "no artefacts folder '$artefacts'"

isProductFile() {
    case "$1" in
        "zenthar-calculator-$version-macos-"*.zip | "zenthar-calculator_${version}_"*.deb) return 0 ;;
        "zenthar-calculator-$version-windows-x64-"*.zip | "zenthar-calculator-$version-windows-x64-setup.exe") return 0 ;;
        *) return 1 ;;
    esac
}

staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT
while IFS= read -r -d '' file; do
    name="$(basename "$file")"
    if ! isProductFile "$name"; then
        echo "release: left out ${file#"$artefacts"/}"
        continue
    fi
    case "$name" in *[[:space:]]*) fail "a product file's name has a blank: '$name'" ;; esac
    [ ! -e "$staging/$name" ] || fail "two product files named '$name'"
    cp "$file" "$staging/$name"
done < <(find "$artefacts" -type f -print0)

files=("$staging"/*)
[ -e "${files[0]}" ] || fail "'$artefacts' holds no product file"
(cd "$staging" && sha256sum -- * > SHA256SUMS)
echo "release: $tag with:"
(cd "$staging" && cat SHA256SUMS)

# How the Windows job signed a file: its record (signatures.txt, a name and
# how, tab-separated) says; a file it does not name counts as unsigned.
windowsSignature() {
    find "$artefacts" -type f -name signatures.txt -exec cat {} + \
        | awk -F '\t' -v name="$1" '$1 == name { how = $2 } END { print (how == "" ? "unsigned" : how) }'
}
windowsFiles=0
unsignedWindows=()
for file in "$staging"/zenthar-calculator-"$version"-windows-*; do
    [ -e "$file" ] || continue
    windowsFiles=$((windowsFiles + 1))
    case "$(windowsSignature "$(basename "$file")")" in
        unsigned*) unsignedWindows+=("$(basename "$file")") ;;
    esac
done
windowsNote=""
if [ "$windowsFiles" -gt 0 ] && [ ${#unsignedWindows[@]} -eq 0 ]; then
    windowsNote=" The Windows installer and plug-ins are signed (Authenticode)."
elif [ "$windowsFiles" -gt 0 ]; then
    windowsNote=" Not signed: ${unsignedWindows[*]}. Windows warns before an unsigned installer runs (SmartScreen: More info > Run anyway)."
fi
notes="Zenthar Calculator $version: the macOS plug-ins (Intel, universal), the Windows installer and plug-ins (x64) and the Debian 12 and 13 package. Check the downloads against SHA256SUMS.$windowsNote"
echo "release: notes: $notes"

if [ "${ZENTHAR_RELEASE_DRY_RUN:-0}" = 1 ]; then
    echo "release: dry run, nothing published"
    exit 0
fi

if gh release view "$tag" >/dev/null 2>&1; then
    echo "release: $tag exists; its files are replaced"
    gh release upload "$tag" "$staging"/* --clobber
else
    gh release create "$tag" "$staging"/* --title "Zenthar Calculator $version" \
        --notes "$notes"
fi
