#!/usr/bin/env bash
# scripts/release.sh on a tree shaped as download-artifact lays out every
# job's artefacts (a folder per artefact: both Mac jobs' bundles, installers
# with their signing records and test logs, the Windows job's zips,
# installer, signing record and logs, the Linux job's package), publishing
# through a stand-in for the GitHub CLI that keeps each release's files in a
# folder and its kind and notes beside it: only product files, none with a
# blank, with a SHA256SUMS that matches them; a second run on the same tag
# updates the release; a normal release only when every Mac file is
# Developer ID signed and stapled, else a pre-release whose notes name the
# blocked files and how to open them, whether it is made so or turned so on
# a later run; the notes name every file and the systems they were built on,
# and the Windows files the record does not give as signed; a wrong tag, a
# blank in a product file's name and a tree without product files fail.
#
# Usage: release_test.sh <source folder>
set -euo pipefail
# shellcheck source=support/testlib.sh
source "$(dirname "${BASH_SOURCE[0]}")/support/testlib.sh"
reportFailedCommands
cd "${1:?usage: $0 SOURCE_FOLDER}"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
version="$(cat VERSION)"

# The stand-in gh: release view | create | upload | edit, one folder a
# release, its kind (prerelease: true or false) and notes in TAG.meta.
mkdir -p "$scratch/bin" "$scratch/releases"
cat >"$scratch/bin/gh" <<'STUB'
#!/usr/bin/env bash
set -euo pipefail
[ "$1" = release ] || exit 2
verb="$2" tag="$3"
shift 3
dir="$GH_STUB_RELEASES/$tag" meta="$GH_STUB_RELEASES/$tag.meta"
echo "$verb" >>"$GH_STUB_RELEASES/calls"
case "$verb" in
    view) [ -d "$dir" ]; exit ;;
    create)
        [ ! -d "$dir" ] || { echo "a release for $tag exists" >&2; exit 1; }
        mkdir -p "$dir" "$meta"
        echo false >"$meta/prerelease" ;;
    upload | edit) [ -d "$dir" ] || { echo "no release $tag" >&2; exit 1; } ;;
    *) exit 2 ;;
esac
while [ $# -gt 0 ]; do
    case "$verb $1" in
        "create --title") shift 2 ;;
        "create --notes-file" | "edit --notes-file") cp "$2" "$meta/notes"; shift 2 ;;
        "create --prerelease") echo true >"$meta/prerelease"; shift ;;
        "edit --prerelease="*) echo "${1#*=}" >"$meta/prerelease"; shift ;;
        "upload --clobber") shift ;;
        "create -"* | "upload -"* | "edit "*) echo "gh stand-in: $verb does not take $1" >&2; exit 2 ;;
        *) cp "$1" "$dir/"; shift ;;
    esac
done
STUB
chmod +x "$scratch/bin/gh"
export GH_STUB_RELEASES="$scratch/releases" PATH="$scratch/bin:$PATH"

tree="$scratch/release-artefacts"
for arch in x86_64 universal; do
    job="$tree/zenthar-calculator-mac-$arch"
    mkdir -p "$job" "$job-test-logs/Temporary"
    for format in au vst3 app; do
        echo "$arch $format" >"$job/zenthar-calculator-$version-macos-$arch-$format.zip"
    done
    echo "$arch installer" >"$job/zenthar-calculator-$version-macos-$arch.pkg"
    echo "<testsuites/>" >"$job-test-logs/ctest-junit.xml"
    echo "log" >"$job-test-logs/Temporary/LastTest.log"
done
windows="$tree/zenthar-calculator-windows-x64"
mkdir -p "$windows" "$windows-logs"
windowsNames=""
for format in vst3-zip lv2-zip app-zip setup-exe; do
    name="zenthar-calculator-$version-windows-x64-${format%-*}.${format##*-}"
    echo "windows $format" >"$windows/$name"
    printf '%s\tunsigned\n' "$name" >>"$windows/signatures.txt"
    windowsNames="$windowsNames $name"
done
echo "<testsuites/>" >"$windows-logs/ctest-junit.xml"
mkdir -p "$tree/zenthar-calculator-debian-12"
echo "deb" >"$tree/zenthar-calculator-debian-12/zenthar-calculator_${version}_amd64.deb"

# signAll KIND: every Mac file's signing record says Developer ID and
# stapled (trusted) or ad hoc and not notarised (ad-hoc).
signAll() {
    local file
    while IFS= read -r file; do
        if [ "$1" = trusted ]; then
            writeRecord "$file" developer-id stapled
        else
            writeRecord "$file" ad-hoc none
        fi
    done < <(find "$tree" -name "zenthar-calculator-$version-macos-*" ! -name '*.signing')
}
writeRecord() {
    printf 'file=%s\nplatform=macos\nsignature=%s\nidentity=\nnotarisation=%s\n' "$(basename "$1")" "$2" "$3" >"$1.signing"
}
signAll trusted

expected="SHA256SUMS zenthar-calculator-$version-macos-universal-app.zip zenthar-calculator-$version-macos-universal-au.zip zenthar-calculator-$version-macos-universal-vst3.zip zenthar-calculator-$version-macos-universal.pkg zenthar-calculator-$version-macos-x86_64-app.zip zenthar-calculator-$version-macos-x86_64-au.zip zenthar-calculator-$version-macos-x86_64-vst3.zip zenthar-calculator-$version-macos-x86_64.pkg zenthar-calculator_${version}_amd64.deb"
expected="$expected$windowsNames"
meta="$scratch/releases/v$version.meta"
sortedWords() {
    tr ' ' '\n' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}
published() {
    find "$scratch/releases/v$version" -type f -printf '%f\n' | sortedWords
}
expected="$(sortedWords <<<"$expected")"

ZENTHAR_RELEASE_DRY_RUN=1 bash scripts/release.sh "v$version" "$tree" >"$scratch/dry.txt" || problem "the dry run failed"
[ ! -d "$scratch/releases/v$version" ] || problem "the dry run published"
[ "$(grep -c 'zenthar-calculator' "$scratch/dry.txt")" -ge 13 ] || problem "the dry run does not list the product files"

# The notes say which Windows files are not signed: all four, then the
# installer alone, then none.
notesOf() {
    ZENTHAR_RELEASE_DRY_RUN=1 bash scripts/release.sh "v$version" "$tree" | sed -n '/^release: its notes:$/,/^release: dry run/p'
}
for name in $windowsNames; do
    grep -qF -- "$name" <<<"$(notesOf)" || problem "the notes do not name the unsigned $name"
done
sed -i 's/\tunsigned$/\tauthenticode certificate 01234, timestamped/' "$windows/signatures.txt"
sed -i '/setup.exe/d' "$windows/signatures.txt"
notes="$(notesOf)"
if [[ "$notes" != *"Not signed: zenthar-calculator-$version-windows-x64-setup.exe."* ]]; then
    problem "an installer without a record is not named unsigned: $notes"
fi
printf '%s\tauthenticode certificate 01234, timestamped\n' "zenthar-calculator-$version-windows-x64-setup.exe" >>"$windows/signatures.txt"
notes="$(notesOf)"
if [[ "$notes" == *"Not signed"* ]] || [[ "$notes" != *"are signed"* ]]; then
    problem "the notes of a signed Windows build say: $notes"
fi

for run in first second; do
    echo "changed by the $run build" >>"$tree/zenthar-calculator-debian-12/zenthar-calculator_${version}_amd64.deb"
    bash scripts/release.sh "v$version" "$tree" >"$scratch/$run.txt" 2>&1 || { cat "$scratch/$run.txt"; problem "the $run run failed"; continue; }
    [ "$(published)" = "$expected" ] || problem "the $run run published '$(published)'"
    (cd "$scratch/releases/v$version" && sha256sum --quiet -c SHA256SUMS) || problem "SHA256SUMS does not match the $run run's files"
done
grep -q '^upload$' "$scratch/releases/calls" || problem "the second run did not update the release"

# Every Mac file Developer ID signed and stapled: a normal release whose
# notes name each file and the systems they were built on, nothing blocked.
[ "$(cat "$meta/prerelease" 2>/dev/null)" = false ] || problem "a release of notarised files is a pre-release"
for file in $expected; do
    [ "$file" = SHA256SUMS ] || grep -qF "\`$file\`" "$meta/notes" 2>/dev/null || problem "the notes do not name $file"
done
if ! grep -q 'Debian 12' "$meta/notes" 2>/dev/null || grep -i debian "$meta/notes" | grep -q 13; then
    problem "the notes do not name Debian 12 alone: $(grep -i debian "$meta/notes")"
fi
grep -q 'macOS 15' "$meta/notes" 2>/dev/null || problem "the notes do not say where the Mac files were built"
! grep -qi 'pre-release\|block' "$meta/notes" 2>/dev/null || problem "the notes of a normal release speak of blocking"

# One ad hoc file: the same release turned into a pre-release whose notes
# name it and how to open it; made anew, it is a pre-release from the start;
# a Mac file without a record counts as unsigned.
writeRecord "$tree/zenthar-calculator-mac-universal/zenthar-calculator-$version-macos-universal-app.zip" ad-hoc none
bash scripts/release.sh "v$version" "$tree" >"$scratch/third.txt" 2>&1 || { cat "$scratch/third.txt"; problem "the run with an ad hoc file failed"; }
[ "$(cat "$meta/prerelease")" = true ] || problem "a release with an ad hoc file was not turned into a pre-release"
blockedNotes() {
    grep -q 'pre-release' "$meta/notes" || problem "the $1 notes do not say it is a pre-release"
    grep -q 'System Settings > Privacy & Security' "$meta/notes" || problem "the $1 notes do not say how to open a blocked file"
    grep -F "zenthar-calculator-$version-macos-universal-app.zip\` (signature: ad-hoc" "$meta/notes" >/dev/null \
        || problem "the $1 notes do not name the ad hoc file: $(cat "$meta/notes")"
}
blockedNotes edited
rm -rf "$scratch/releases/v$version" "$meta"
signAll ad-hoc
bash scripts/release.sh "v$version" "$tree" >"$scratch/fourth.txt" 2>&1 || { cat "$scratch/fourth.txt"; problem "the ad hoc release failed"; }
[ "$(cat "$meta/prerelease" 2>/dev/null)" = true ] || problem "a new release of ad hoc files is not a pre-release"
blockedNotes new
[ "$(published)" = "$expected" ] || problem "the pre-release published '$(published)'"
# Either half of "signed and stapled" missing, or the record itself, makes
# a pre-release.
intelInstaller="$tree/zenthar-calculator-mac-x86_64/zenthar-calculator-$version-macos-x86_64.pkg"
for fault in "developer-id none" "ad-hoc stapled" "no record"; do
    signAll trusted
    if [ "$fault" = "no record" ]; then
        rm "$intelInstaller.signing"
    else
        writeRecord "$intelInstaller" "${fault% *}" "${fault#* }"
    fi
    ZENTHAR_RELEASE_DRY_RUN=1 bash scripts/release.sh "v$version" "$tree" >"$scratch/fault.txt" 2>&1
    grep -q "a pre-release" "$scratch/fault.txt" || problem "a Mac file with $fault was released as signed and notarised"
done
cmp -s "$tree/zenthar-calculator-debian-12/zenthar-calculator_${version}_amd64.deb" \
    "$scratch/releases/v$version/zenthar-calculator_${version}_amd64.deb" || problem "the release does not hold the second run's package"

if bash scripts/release.sh "v0.0.0-not-$version" "$tree" >/dev/null 2>&1; then
    problem "a tag other than v$version was published"
fi
blank="$scratch/blank"
mkdir -p "$blank/job"
echo x >"$blank/job/zenthar-calculator-$version-macos-x86_64-a u.zip"
if ZENTHAR_RELEASE_DRY_RUN=1 bash scripts/release.sh "v$version" "$blank" >/dev/null 2>&1; then
    problem "a product file with a blank in its name passed"
fi
logsOnly="$scratch/logs-only"
mkdir -p "$logsOnly/job-test-logs"
echo x >"$logsOnly/job-test-logs/ctest-junit.xml"
if ZENTHAR_RELEASE_DRY_RUN=1 bash scripts/release.sh "v$version" "$logsOnly" >/dev/null 2>&1; then
    problem "a tree without product files passed"
fi

endIfProblems
echo "release.sh: publishes only the product files with their SHA256SUMS, a pre-release unless every Mac file is notarised, and updates a release on a second run"
