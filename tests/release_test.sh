#!/usr/bin/env bash
# scripts/release.sh on a tree shaped as download-artifact lays out every
# job's artefacts (a folder per artefact: both Mac jobs' bundles and
# installers, the Windows job's zips and installer, each with its signing
# record, their test logs, the Linux job's package), publishing through a
# stand-in for the GitHub CLI that keeps each release's files in a folder
# and its kind and notes beside it: only product files, none with a blank,
# with a SHA256SUMS that matches them; a second run on the same tag updates
# the release; a normal release only when every Mac file is Developer ID
# signed and stapled and every Windows file Authenticode signed and
# timestamped, else a pre-release whose notes name, per platform, each file
# that is not and how to open it anyway, whether it is made so or turned so
# on a later run; a file without a record, or with another platform's,
# counts as unsigned; the notes name every file and the systems they were
# built on; a wrong tag, a blank in a product file's name and a tree without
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
    windowsNames="$windowsNames $name"
done
echo "<testsuites/>" >"$windows-logs/ctest-junit.xml"
mkdir -p "$tree/zenthar-calculator-debian-12"
echo "deb" >"$tree/zenthar-calculator-debian-12/zenthar-calculator_${version}_amd64.deb"

# writeRecord FILE SIGNATURE VALUE [PLATFORM]: FILE's signing record as the
# CI scripts write it, VALUE its notarisation (macOS) or timestamp (Windows);
# the platform is the file's own unless named.
thumbprint=0123456789ABCDEF0123456789ABCDEF01234567
writeRecord() {
    local platform="${4:-}" identity=""
    if [ -z "$platform" ]; then
        case "$1" in *-windows-*) platform=windows ;; *) platform=macos ;; esac
    fi
    {
        printf 'file=%s\nplatform=%s\nsignature=%s\n' "$(basename "$1")" "$platform" "$2"
        case "$platform" in
            windows)
                [ "$2" != authenticode ] || identity="$thumbprint"
                printf 'identity=%s\ntimestamp=%s\n' "$identity" "$3"
                ;;
            *) printf 'identity=\nnotarisation=%s\n' "$3" ;;
        esac
    } >"$1.signing"
}
# signAll KIND: every Mac and Windows file's signing record says Developer
# ID and stapled, Authenticode and timestamped (trusted), or ad hoc and not
# notarised, unsigned (unsigned).
timestamp=http://timestamp.digicert.com
signAll() {
    local file
    while IFS= read -r file; do
        case "$1 $file" in
            "trusted "*-macos-*) writeRecord "$file" developer-id stapled ;;
            "trusted "*) writeRecord "$file" authenticode "$timestamp" ;;
            *-macos-*) writeRecord "$file" ad-hoc none ;;
            *) writeRecord "$file" unsigned none ;;
        esac
    done < <(find "$tree" \( -name "zenthar-calculator-$version-macos-*" -o -name "zenthar-calculator-$version-windows-*" \) ! -name '*.signing')
}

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

# The notes and kind of a dry run.
dryRun() {
    ZENTHAR_RELEASE_DRY_RUN=1 bash scripts/release.sh "v$version" "$tree" >"$scratch/dry.txt" 2>&1 || problem "the dry run failed: $(cat "$scratch/dry.txt")"
    notes="$(sed -n '/^release: its notes:$/,/^release: dry run/p' "$scratch/dry.txt")"
}
# The Mac files notarised, the Windows ones unsigned: a pre-release whose
# notes name each Windows file and how to run it, and no Mac file; then the
# installer alone without a record; then everything signed.
signAll trusted
for name in $windowsNames; do writeRecord "$windows/$name" unsigned none; done
dryRun
grep -q "a pre-release" "$scratch/dry.txt" || problem "a release of unsigned Windows files is not a pre-release"
for name in $windowsNames; do
    grep -qF -- "- \`$name\` (signature: unsigned, timestamp: none)" <<<"$notes" || problem "the notes do not name the unsigned $name"
done
grep -qF 'click More info, then Run anyway' <<<"$notes" || problem "the notes do not say how to run an unsigned Windows file"
if grep -q 'macOS will block\|macos-.*` (' <<<"$notes"; then problem "the notes name notarised Mac files as blocked: $notes"; fi
signAll trusted
rm "$windows/zenthar-calculator-$version-windows-x64-setup.exe.signing"
dryRun
if [ "$(grep -c "^- \`.*\` (" <<<"$notes")" -ne 1 ] \
    || ! grep -qF -- "- \`zenthar-calculator-$version-windows-x64-setup.exe\` (no signing record)" <<<"$notes"; then
    problem "an installer without a record is not named alone as unsigned: $notes"
fi
signAll trusted
dryRun
grep -q "a release," "$scratch/dry.txt" || problem "a release of signed files is not a normal one: $notes"
grep -qF 'Each Windows file is signed' <<<"$notes" || problem "the notes of a signed Windows build say: $notes"

for run in first second; do
    echo "changed by the $run build" >>"$tree/zenthar-calculator-debian-12/zenthar-calculator_${version}_amd64.deb"
    bash scripts/release.sh "v$version" "$tree" >"$scratch/$run.txt" 2>&1 || { cat "$scratch/$run.txt"; problem "the $run run failed"; continue; }
    [ "$(published)" = "$expected" ] || problem "the $run run published '$(published)'"
    (cd "$scratch/releases/v$version" && sha256sum --quiet -c SHA256SUMS) || problem "SHA256SUMS does not match the $run run's files"
done
grep -q '^upload$' "$scratch/releases/calls" || problem "the second run did not update the release"

# Every Mac file Developer ID signed and stapled, every Windows file
# Authenticode signed: a normal release whose notes name each file and the
# systems they were built on, nothing blocked.
[ "$(cat "$meta/prerelease" 2>/dev/null)" = false ] || problem "a release of notarised files is a pre-release"
for file in $expected; do
    [ "$file" = SHA256SUMS ] || grep -qF "\`$file\`" "$meta/notes" 2>/dev/null || problem "the notes do not name $file"
done
if ! grep -q 'Debian 12' "$meta/notes" 2>/dev/null || grep -i debian "$meta/notes" | grep -q 13; then
    problem "the notes do not name Debian 12 alone: $(grep -i debian "$meta/notes")"
fi
grep -q 'macOS 15' "$meta/notes" 2>/dev/null || problem "the notes do not say where the Mac files were built"
grep -q 'Windows Server 2022' "$meta/notes" 2>/dev/null || problem "the notes do not say where the Windows files were built"
! grep -qi 'pre-release\|block\|run anyway' "$meta/notes" 2>/dev/null || problem "the notes of a normal release speak of blocking"

# One ad hoc file: the same release turned into a pre-release whose notes
# name it and how to open it; made anew, it is a pre-release from the start;
# its notes name each platform's unsigned files and how to open them.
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
signAll unsigned
bash scripts/release.sh "v$version" "$tree" >"$scratch/fourth.txt" 2>&1 || { cat "$scratch/fourth.txt"; problem "the ad hoc release failed"; }
[ "$(cat "$meta/prerelease" 2>/dev/null)" = true ] || problem "a new release of ad hoc files is not a pre-release"
blockedNotes new
for name in $windowsNames; do
    grep -qF "\`$name\` (signature: unsigned" "$meta/notes" 2>/dev/null || problem "the new notes do not name the unsigned $name"
done
grep -qF 'Windows protected your PC' "$meta/notes" 2>/dev/null || problem "the new notes do not say what Windows shows"
[ "$(published)" = "$expected" ] || problem "the pre-release published '$(published)'"
# Either half of "signed and stapled" or of "signed and timestamped"
# missing, another platform's record (or a trusted one naming another
# platform), or no record makes a pre-release.
intelInstaller="$tree/zenthar-calculator-mac-x86_64/zenthar-calculator-$version-macos-x86_64.pkg"
windowsInstaller="$windows/zenthar-calculator-$version-windows-x64-setup.exe"
faults=(
    "$intelInstaller developer-id none"
    "$intelInstaller ad-hoc stapled"
    "$intelInstaller authenticode $timestamp windows"
    "$intelInstaller no-record"
    "$windowsInstaller authenticode none"
    "$windowsInstaller unsigned $timestamp"
    "$windowsInstaller developer-id stapled macos"
    "$windowsInstaller relabelled"
    "$windowsInstaller no-record"
)
for fault in "${faults[@]}"; do
    read -r file signature value platform <<<"$fault"
    signAll trusted
    if [ "$signature" = no-record ]; then
        rm "$file.signing"
    elif [ "$signature" = relabelled ]; then
        sed -i 's/^platform=windows$/platform=macos/' "$file.signing"
    else
        writeRecord "$file" "$signature" "$value" "$platform"
    fi
    ZENTHAR_RELEASE_DRY_RUN=1 bash scripts/release.sh "v$version" "$tree" >"$scratch/fault.txt" 2>&1
    grep -q "a pre-release" "$scratch/fault.txt" || problem "$(basename "$file") with '${fault#* }' was released as trusted"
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
echo "release.sh: publishes only the product files with their SHA256SUMS, a pre-release unless every Mac file is notarised and every Windows file signed, and updates a release on a second run"
