#!/usr/bin/env bash
# Publishes a GitHub Release for a pushed tag v<VERSION>: the product files
# the CI jobs uploaded (downloaded into one folder, a subfolder per
# artefact: the Mac jobs' zenthar-calculator-<version>-macos-*.zip and .pkg,
# the Windows job's zenthar-calculator-<version>-windows-x64-*.zip and
# ...-windows-x64-setup.exe, the Linux job's zenthar-calculator_<version>_*.deb)
# and a SHA256SUMS file of them. Everything else there (test logs, signing
# records) is left out and named. Fails when the tag and VERSION disagree,
# when a product file's name has a blank or comes twice, or when there is no
# product file. Run again on the same tag, it updates that release's files,
# notes and kind instead of failing.
#
# A file a system checks the signature of before it runs it (every macOS and
# Windows file) comes with a signing record beside it, <file>.signing (lines
# key=value: file, platform, signature, identity, and what the platform
# needs besides: notarisation on macOS, timestamp on Windows;
# scripts/mac-ci.sh and scripts/windows-ci.sh write them). The release is a
# normal one only when every such file's record, of that file's platform,
# says the system lets it run as downloaded (macOS: Developer ID signed,
# notarised and stapled; Windows: Authenticode signed and timestamped);
# otherwise it is a pre-release whose notes name, per platform, each file
# that is not and how to open it anyway. A file without a record counts as
# unsigned. The notes name the files and the systems they were built and
# checked on.
#
# Usage: scripts/release.sh <tag> <artefacts folder>
# ZENTHAR_RELEASE_DRY_RUN=1 checks and lists, and prints the notes, but
# publishes nothing; the hosted release job publishes with the GitHub CLI,
# gh.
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
        "zenthar-calculator-$version-macos-"*.zip | "zenthar-calculator-$version-macos-"*.pkg) return 0 ;;
        "zenthar-calculator-$version-windows-x64-"*.zip | "zenthar-calculator-$version-windows-x64-setup.exe") return 0 ;;
        "zenthar-calculator_${version}_"*.deb) return 0 ;;
        *) return 1 ;;
    esac
}

# The system a product file is for, from its name.
platformOf() {
    case "$1" in
        *-macos-*) echo macos ;;
        *-windows-*) echo windows ;;
        *.deb) echo debian ;;
        *) echo other ;;
    esac
}

# Whether the system checks the file's signature before it runs it (and so
# needs a signing record to be released as a normal release).
needsSigning() {
    case "$(platformOf "$1")" in
        macos | windows) return 0 ;;
        *) return 1 ;;
    esac
}

# recordValue RECORD KEY: a value of a signing record.
recordValue() {
    sed -n "s/^$2=//p" "$1" | head -n 1
}

# isTrusted NAME RECORD: the record is of the file's own platform, and that
# system runs the file as downloaded.
isTrusted() {
    [ "$(recordValue "$2" platform)" = "$(platformOf "$1")" ] || return 1
    case "$(platformOf "$1")" in
        macos) [ "$(recordValue "$2" signature)" = developer-id ] && [ "$(recordValue "$2" notarisation)" = stapled ] ;;
        windows)
            [ "$(recordValue "$2" signature)" = authenticode ] && [ -n "$(recordValue "$2" identity)" ] \
                && [ -n "$(recordValue "$2" timestamp)" ] && [ "$(recordValue "$2" timestamp)" != none ]
            ;;
        *) return 1 ;;
    esac
}

# howSigned NAME RECORD: what the record says of the file, for the notes.
howSigned() {
    local platform
    platform="$(recordValue "$2" platform)"
    case "$platform" in
        "$(platformOf "$1")") ;;
        *) echo "a signing record for ${platform:-no platform}" && return ;;
    esac
    case "$platform" in
        macos) echo "signature: $(recordValue "$2" signature), notarisation: $(recordValue "$2" notarisation)" ;;
        windows) echo "signature: $(recordValue "$2" signature), timestamp: $(recordValue "$2" timestamp)" ;;
    esac
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
staging="$work/assets" records="$work/records"
mkdir -p "$staging" "$records"
while IFS= read -r -d '' file; do
    name="$(basename "$file")"
    if ! isProductFile "$name"; then
        echo "release: left out ${file#"$artefacts"/}"
        continue
    fi
    case "$name" in *[[:space:]]*) fail "a product file's name has a blank: '$name'" ;; esac
    [ ! -e "$staging/$name" ] || fail "two product files named '$name'"
    cp "$file" "$staging/$name"
    [ ! -f "$file.signing" ] || cp "$file.signing" "$records/$name.signing"
done < <(find "$artefacts" -type f -print0)

files=("$staging"/*)
[ -e "${files[0]}" ] || fail "'$artefacts' holds no product file"

# The files the system would block or warn about, each with how it is
# signed.
blocked=()
for file in "${files[@]}"; do
    name="$(basename "$file")"
    needsSigning "$name" || continue
    record="$records/$name.signing"
    if [ ! -f "$record" ]; then
        blocked+=("$name (no signing record)")
    elif ! isTrusted "$name" "$record"; then
        blocked+=("$name ($(howSigned "$name" "$record"))")
    fi
done

# listBlocked PLATFORM: the notes' lines for that system's blocked files.
listBlocked() {
    local entry
    for entry in ${blocked[@]+"${blocked[@]}"}; do
        [ "$(platformOf "${entry%% *}")" = "$1" ] || continue
        echo "- \`${entry%% *}\` ${entry#* }"
    done
}

# What a product file is, for the notes.
formatName() {
    case "$1" in
        *-au.zip) echo "the Audio Unit" ;;
        *-vst3.zip) echo "the VST3" ;;
        *-app.zip) echo "the app" ;;
        *) echo "a bundle" ;;
    esac
}
describe() {
    case "$1" in
        *-macos-universal.pkg) echo "the installer for Apple Silicon and Intel Macs: the Audio Unit, the VST3 and the app" ;;
        *-macos-x86_64.pkg) echo "the installer for Intel Macs: the Audio Unit, the VST3 and the app" ;;
        *-macos-universal-*.zip) echo "$(formatName "$1") for Apple Silicon and Intel Macs, zipped, to install by hand" ;;
        *-macos-x86_64-*.zip) echo "$(formatName "$1") for Intel Macs, zipped, to install by hand" ;;
        *-windows-x64-setup.exe) echo "the installer for 64-bit Windows: the VST3 and the app" ;;
        *-windows-x64-lv2.zip) echo "the LV2 for 64-bit Windows, zipped, to install by hand" ;;
        *-windows-x64-*.zip) echo "$(formatName "$1") for 64-bit Windows, zipped, to install by hand" ;;
        *.deb) echo "the Debian package: the VST3, the LV2 and the app" ;;
        *) echo "a product file" ;;
    esac
}

# listFiles PLATFORM: the notes' lines for that system's files.
listFiles() {
    local file name
    for file in "${files[@]}"; do
        name="$(basename "$file")"
        [ "$(platformOf "$name")" = "$1" ] || continue
        echo "- \`$name\`: $(describe "$name")"
    done
}

notes="$work/notes.md"
{
    echo "Zenthar Calculator $version. These files were built and checked by this release's CI run:"
    if [ -n "$(listFiles macos)" ]; then
        echo
        # The runners and Xcode of .github/workflows/ci.yml's Mac jobs.
        echo "**macOS** (built on macOS 15 with Xcode 16.4, validated with auval and pluginval, the unit and host tests run; for macOS 10.13 or newer on Intel, 11 or newer on Apple Silicon):"
        echo
        listFiles macos
    fi
    if [ -n "$(listFiles windows)" ]; then
        echo
        echo "**Windows** (built on Windows Server 2022 with Visual Studio 2022, validated with pluginval, the tests run, the installer installed and removed; for 64-bit Windows):"
        echo
        listFiles windows
        if [ -z "$(listBlocked windows)" ]; then
            echo
            echo "Each Windows file is signed (Authenticode, timestamped)."
        fi
    fi
    if [ -n "$(listFiles debian)" ]; then
        echo
        echo "**Debian 12** (built and tested on Debian 12, and installed on a bare Debian 12 root):"
        echo
        listFiles debian
    fi
    if [ ${#blocked[@]} -gt 0 ]; then
        echo
        echo "**This is a pre-release: some of its files are not signed**, and the systems they are for block them or warn before they run."
    fi
    if [ -n "$(listBlocked macos)" ]; then
        echo
        echo "**macOS will block these files.** They are not signed with a Developer ID and notarised by Apple:"
        echo
        listBlocked macos
        echo
        echo "To open one anyway: open it (the installer or the app) once, and when macOS says it cannot be opened, go to System Settings > Privacy & Security, click Open Anyway beside its name and confirm. A plug-in installed by hand from a zip is refused by the host until its quarantine is removed: \`xattr -dr com.apple.quarantine <the .component or .vst3>\`. The README's \"Installing on a Mac\" says more."
    fi
    if [ -n "$(listBlocked windows)" ]; then
        echo
        echo "**Windows warns before these files run.** They are not signed (Authenticode, timestamped):"
        echo
        listBlocked windows
        echo
        echo "To run the installer or the app anyway: when SmartScreen says \"Windows protected your PC\", click More info, then Run anyway; the administrator prompt then names an unknown publisher. The README's \"Installing on Windows\" says more."
    fi
    echo
    echo "Check the downloads against SHA256SUMS."
} >"$notes"

(cd "$staging" && sha256sum -- * > SHA256SUMS)
if [ ${#blocked[@]} -gt 0 ]; then
    kind=pre-release prerelease=true
else
    kind=release prerelease=false
fi
echo "release: $tag, a $kind, with:"
(cd "$staging" && cat SHA256SUMS)
echo "release: its notes:"
cat "$notes"


if [ "${ZENTHAR_RELEASE_DRY_RUN:-0}" = 1 ]; then
    echo "release: dry run, nothing published"
    exit 0
fi

if gh release view "$tag" >/dev/null 2>&1; then
    echo "release: $tag exists; its files, notes and kind are replaced"
    gh release upload "$tag" "$staging"/* --clobber
    gh release edit "$tag" --prerelease="$prerelease" --notes-file "$notes"
else
    kindOption=()
    [ "$prerelease" = false ] || kindOption=(--prerelease)
    gh release create "$tag" "$staging"/* --title "Zenthar Calculator $version" --notes-file "$notes" \
        ${kindOption[@]+"${kindOption[@]}"}
fi
