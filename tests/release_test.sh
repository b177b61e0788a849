#!/usr/bin/env bash
# scripts/release.sh on a tree shaped as download-artifact lays out every
# job's artefacts (a folder per artefact: both Mac jobs' bundles and test
# logs, the Windows job's zips, installer, signing record and logs, the Linux
# job's package), publishing through a stand-in for the GitHub CLI that keeps
# each release's files in a folder: only product files, none with a blank,
# with a SHA256SUMS that matches them; a second run on the same tag updates
# the release; the notes name the Windows files the record does not give as
# signed; a wrong tag, a blank in a product file's name and a tree without
# product files fail.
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

# The stand-in gh: release view | create | upload, one folder a release.
mkdir -p "$scratch/bin" "$scratch/releases"
cat >"$scratch/bin/gh" <<'STUB'
#!/usr/bin/env bash
set -euo pipefail
[ "$1" = release ] || exit 2
verb="$2" tag="$3"
shift 3
dir="$GH_STUB_RELEASES/$tag"
echo "$verb" >>"$GH_STUB_RELEASES/calls"
case "$verb" in
    view) [ -d "$dir" ] ;;
    create)
        [ ! -d "$dir" ] || { echo "a release for $tag exists" >&2; exit 1; }
        mkdir -p "$dir"
        for file in "$@"; do if [ -f "$file" ]; then cp "$file" "$dir/"; fi; done ;;
    upload)
        [ -d "$dir" ] || { echo "no release $tag" >&2; exit 1; }
        for file in "$@"; do if [ -f "$file" ]; then cp "$file" "$dir/"; fi; done ;;
    *) exit 2 ;;
esac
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

expected="SHA256SUMS zenthar-calculator-$version-macos-universal-app.zip zenthar-calculator-$version-macos-universal-au.zip zenthar-calculator-$version-macos-universal-vst3.zip zenthar-calculator-$version-macos-x86_64-app.zip zenthar-calculator-$version-macos-x86_64-au.zip zenthar-calculator-$version-macos-x86_64-vst3.zip zenthar-calculator_${version}_amd64.deb"
expected="$expected$windowsNames"
sortedWords() {
    tr ' ' '\n' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}
published() {
    find "$scratch/releases/v$version" -type f -printf '%f\n' | sortedWords
}
expected="$(sortedWords <<<"$expected")"

ZENTHAR_RELEASE_DRY_RUN=1 bash scripts/release.sh "v$version" "$tree" >"$scratch/dry.txt" || problem "the dry run failed"
[ ! -d "$scratch/releases/v$version" ] || problem "the dry run published"
[ "$(grep -c 'zenthar-calculator' "$scratch/dry.txt")" -ge 11 ] || problem "the dry run does not list the product files"

# The notes say which Windows files are not signed: all four, then the
# installer alone, then none.
notesOf() {
    ZENTHAR_RELEASE_DRY_RUN=1 bash scripts/release.sh "v$version" "$tree" | sed -n 's/^release: notes: //p'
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
echo "release.sh: publishes only the product files with their SHA256SUMS, and updates a release on a second run"
