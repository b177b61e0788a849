#!/usr/bin/env bash
# What the Windows CI job does that can be shown here, with stand-ins for the
# Windows tools (Inno Setup's iscc, signtool, PowerShell, 7-Zip, CMake,
# CTest) on a shipped build's layout:
# - the installer script, its definitions resolved as Inno Setup's
#   preprocessor does, installs the VST3 into the common VST3 folder and the
#   app into Program Files\Quandrel\Zenthar Calculator with a Start-menu
#   entry and an uninstaller, 64-bit only, named and versioned from VERSION,
#   and the files it takes are where the job's build puts them;
# - signing takes the certificate of the secrets only, signs and verifies
#   each shipped binary, and the uninstaller and installer through iscc;
#   each staged artefact's signing record (<file>.signing, the Mac jobs'
#   form) says how it is signed: Authenticode with the certificate's
#   thumbprint and timestamped, or "unsigned" (also for an installer made
#   again unsigned);
# - the installer, run silently, puts each of them there, and its
#   uninstaller removes them all;
# - the tests run with CTest failing without tests, in a private profile,
#   and a test that writes into the runner's own profile fails the step;
# - GoogleTest is pinned as the Mac jobs pin it.
#
# Usage: windows_ci_test.sh <source folder>
set -euo pipefail
# shellcheck source=support/testlib.sh
source "$(dirname "${BASH_SOURCE[0]}")/support/testlib.sh"
reportFailedCommands
cd "${1:?usage: $0 SOURCE_FOLDER}"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
version="$(cat VERSION)"
iss=packaging/windows/zenthar-calculator.iss

#------------------------------------------------------------------------------
# The installer script, with {#Name} replaced by its #define (AppVersion and
# InputDir as the job passes them).
inputDir="$scratch/build/ZentharCalculator_artefacts/Release"
resolvedIss() {
    local script
    script="$(sed -n 's/^#define \([A-Za-z]*\) "\(.*\)"$/s|{#\1}|\2|g/p' "$iss")"
    sed -e "$script" -e "s|{#AppVersion}|$version|g" -e "s|{#InputDir}|$inputDir|g" "$iss"
}
# The value of a [Setup] key; the fields of the entries of a section.
setupValue() {
    resolvedIss | awk -v key="$1" '/^\[/ { inSetup = ($0 == "[Setup]") }
        inSetup && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }'
}
sectionEntries() {
    resolvedIss | awk -v section="[$1]" '/^\[/ { inside = ($0 == section); next } inside && /^[A-Z]/'
}
field() {
    sed -n "s/.*$2: \"\\([^\"]*\\)\".*/\\1/p" <<<"$1"
}

while IFS='|' read -r key expected; do
    [ "$(setupValue "$key")" = "$expected" ] || problem "[Setup] $key is '$(setupValue "$key")', not '$expected'"
done <<EOF
AppName|Zenthar Calculator
AppPublisher|Quandrel
AppVersion|$version
DefaultDirName|{autopf}\\Quandrel\\Zenthar Calculator
PrivilegesRequired|admin
ArchitecturesAllowed|x64compatible
ArchitecturesInstallIn64BitMode|x64compatible
OutputBaseFilename|zenthar-calculator-$version-windows-x64-setup
EOF
case "$(setupValue Uninstallable)" in "" | yes) ;; *) problem "the installer makes no uninstaller" ;; esac
grep -q '^ *#error AppVersion' "$iss" || problem "the installer script compiles without AppVersion"

vst3Entry="$(sectionEntries Files | grep -F 'Zenthar Calculator.vst3' || true)"
appEntry="$(sectionEntries Files | grep -F 'Zenthar Calculator.exe' || true)"
iconEntry="$(sectionEntries Icons | head -n 1)"
[ "$(field "$vst3Entry" DestDir)" = '{commoncf64}\VST3\Zenthar Calculator.vst3' ] || problem "the VST3 goes to '$(field "$vst3Entry" DestDir)'"
[[ "$vst3Entry" == *recursesubdirs* ]] || problem "the VST3 bundle's subfolders are not installed"
[ "$(field "$appEntry" DestDir)" = '{app}' ] || problem "the app goes to '$(field "$appEntry" DestDir)'"
[ "$(field "$iconEntry" Name)" = '{autoprograms}\Zenthar Calculator' ] || problem "the Start-menu entry is '$(field "$iconEntry" Name)'"
[ "$(field "$iconEntry" Filename)" = '{app}\Zenthar Calculator.exe' ] || problem "the Start-menu entry opens '$(field "$iconEntry" Filename)'"

#------------------------------------------------------------------------------
# The stand-ins, each logging its arguments one a line after a line "--".
mkdir -p "$scratch/bin" "$scratch/calls" "$scratch/tmp"
standIn() {
    cat - >"$scratch/bin/$1" <<'HEAD'
#!/usr/bin/env bash
set -euo pipefail
{ echo --; printf '%s\n' "$@"; } >>"$STUB_CALLS/$(basename "$0")"
HEAD
    cat >>"$scratch/bin/$1"
    chmod +x "$scratch/bin/$1"
}
# signtool: sign marks a file as signed, verify fails for one not signed.
standIn signtool <<'STUB'
case "$1" in
    sign) echo "${!#}" >>"$STUB_CALLS/signed" ;;
    verify) grep -qxF -- "${!#}" "$STUB_CALLS/signed" ;;
    *) exit 2 ;;
esac
STUB
# PowerShell: the certificate's thumbprint for the right password and file.
standIn powershell <<'STUB'
[ "$WINDOWS_CERTIFICATE_PASSWORD" = right ] && [ "$(cat "$ZENTHAR_PFX")" = "pfx bytes" ] || exit 1
echo "0123456789ABCDEF0123456789ABCDEF01234567"
STUB
# iscc: the installer in /O, named as the script names it; signed when a
# sign tool is given (iscc runs it on the uninstaller and the installer).
# The installer installs and its uninstaller removes as STUB_SETUP says:
# everything, or all but the VST3 (no-vst3), or leaving the VST3 behind
# (leaves-vst3).
standIn iscc <<'STUB'
out="" appVersion="" signs=0
for arg in "$@"; do
    case "$arg" in
        /O*) out="${arg#/O}" ;;
        /DAppVersion=*) appVersion="${arg#/DAppVersion=}" ;;
        /Szenthar=*\$f) signs=1 ;;
    esac
done
[ -f "${!#}" ] && [ -d "$out" ] && [ -n "$appVersion" ] || exit 1
setup="$out/zenthar-calculator-$appVersion-windows-x64-setup.exe"
cat >"$setup" <<'SETUP'
#!/usr/bin/env bash
set -euo pipefail
app="$ProgramW6432/Quandrel/Zenthar Calculator"
vst3="$CommonProgramW6432/VST3/Zenthar Calculator.vst3"
menu="$ProgramData/Microsoft/Windows/Start Menu/Programs"
mkdir -p "$app" "$vst3/Contents/x86_64-win" "$menu"
echo app >"$app/Zenthar Calculator.exe"
[ "${STUB_SETUP:-}" = no-vst3 ] || echo module >"$vst3/Contents/x86_64-win/Zenthar Calculator.vst3"
echo link >"$menu/Zenthar Calculator.lnk"
cat >"$app/unins000.exe" <<'UNINSTALL'
#!/usr/bin/env bash
rm -rf "$ProgramW6432/Quandrel/Zenthar Calculator" "$ProgramData/Microsoft/Windows/Start Menu/Programs/Zenthar Calculator.lnk"
[ "${STUB_SETUP:-}" = leaves-vst3 ] || rm -rf "$CommonProgramW6432/VST3/Zenthar Calculator.vst3"
UNINSTALL
chmod +x "$app/unins000.exe"
SETUP
chmod +x "$setup"
[ "$signs" -eq 0 ] || echo "$setup" >>"$STUB_CALLS/signed"
STUB
standIn 7z <<'STUB'
[ "$1" = a ] && [ "$2" = -tzip ] || exit 2
zip -qr "$4" "$5"
STUB
standIn cmake <<'STUB'
true
STUB
# CTest: what the environment says, then what STUB_CTEST asks for.
standIn ctest <<'STUB'
printf 'APPDATA=%s\nLOCALAPPDATA=%s\nUSERPROFILE=%s\n' "$APPDATA" "$LOCALAPPDATA" "$USERPROFILE" >"$STUB_CALLS/ctest-env"
case "${STUB_CTEST:-pass}" in
    pass) ;;
    fail) exit 8 ;;
    write-private) mkdir -p "$APPDATA/Quandrel" && echo x >"$APPDATA/Quandrel/ZentharCalculator.settings" ;;
    write-real) mkdir -p "$REAL_APPDATA/Quandrel" && echo x >"$REAL_APPDATA/Quandrel/ZentharCalculator.settings" ;;
esac
STUB

# A shipped build's layout, as the Visual Studio build lays it out.
vst3="$inputDir/VST3/Zenthar Calculator.vst3"
lv2="$inputDir/LV2/Zenthar Calculator.lv2"
app="$inputDir/Standalone/Zenthar Calculator.exe"
mkdir -p "$vst3/Contents/x86_64-win" "$vst3/Contents/Resources" "$lv2" "$(dirname "$app")" \
    "$scratch/build/googletest-1.15.2" "$scratch/profile/Roaming" "$scratch/profile/Local"
echo module >"$vst3/Contents/x86_64-win/Zenthar Calculator.vst3"
echo '{}' >"$vst3/Contents/Resources/moduleinfo.json"
echo library >"$lv2/Zenthar Calculator.dll"
echo manifest >"$lv2/manifest.ttl"
echo app >"$app"
touch "$scratch/build/googletest-1.15.2/CMakeLists.txt"
mkdir -p "$scratch/build/expat/lib"
touch "$scratch/build/expat/lib/libexpatMT.lib"

# The files the installer script takes are where the build puts them.
while IFS= read -r entry; do
    source="$(field "$entry" Source)"
    source="${source%\\\*}"
    [ -e "${source//\\//}" ] || problem "the installer takes '$source', which the build does not make"
done < <(sectionEntries Files)

export STUB_CALLS="$scratch/calls" REAL_APPDATA="$scratch/profile/Roaming"
runStep() {
    env PATH="$scratch/bin:$PATH" RUNNER_TEMP="$scratch/tmp" \
        APPDATA="$REAL_APPDATA" LOCALAPPDATA="$scratch/profile/Local" \
        ProgramW6432="$scratch/machine/Program Files" CommonProgramW6432="$scratch/machine/Common Files" \
        ProgramData="$scratch/machine/ProgramData" ZENTHAR_UNINSTALL_WAIT_SECONDS=1 \
        ZENTHAR_WINDOWS_BUILD_DIR="$scratch/build" ZENTHAR_WINDOWS_ARTEFACTS_DIR="$scratch/out" \
        ZENTHAR_WINDOWS_LOGS_DIR="$scratch/logs" "$@" bash scripts/windows-ci.sh "$step" >"$scratch/$step.log" 2>&1
}
# The arguments of a stand-in's last call, one a line.
lastCall() {
    awk '/^--$/ { n++; args = ""; next } { args = args $0 "\n" } END { printf "%s", args }' "$scratch/calls/$1"
}
# How a staged file's signing record says it is signed: its lines but the
# first two (file= its own name, platform=windows), joined by blanks.
recorded() {
    local record="$scratch/out/$1.signing"
    if [ ! -f "$record" ]; then
        echo "no record"
    elif [ "$(head -n 2 "$record")" != "$(printf 'file=%s\nplatform=windows' "$1")" ]; then
        echo "a record of another file or platform: $(cat "$record")"
    else
        tail -n +3 "$record" | tr '\n' ' ' | sed 's/ $//'
    fi
}
unsignedRecord="signature=unsigned identity= timestamp=none"
signedRecord="signature=authenticode identity=0123456789ABCDEF0123456789ABCDEF01234567 timestamp=http://timestamp.digicert.com"
setup="zenthar-calculator-$version-windows-x64-setup.exe"
zips=("zenthar-calculator-$version-windows-x64-vst3.zip" "zenthar-calculator-$version-windows-x64-lv2.zip"
    "zenthar-calculator-$version-windows-x64-app.zip")

#------------------------------------------------------------------------------
# Unsigned: the installer, then the staged artefacts.
step=installer
runStep || problem "the installer step failed: $(cat "$scratch/$step.log")"
args="$(lastCall iscc)"
for wanted in "/DAppVersion=$version" "/DInputDir=$inputDir" "/O$scratch/build/installer" "$PWD/$iss"; do
    grep -qxF -- "$wanted" <<<"$args" || problem "iscc was not given '$wanted'"
done
if grep -q '^/S' <<<"$args"; then problem "the unsigned installer was given a sign tool"; fi

step=stage
runStep || problem "the stage step failed: $(cat "$scratch/$step.log")"
for name in "${zips[@]}" "$setup"; do
    [ -f "$scratch/out/$name" ] || problem "no $name staged"
    [ "$(recorded "$name")" = "$unsignedRecord" ] || problem "$name recorded as '$(recorded "$name")', not unsigned"
done
staged="$(find "$scratch/out" -type f -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')"
expectedStaged="$(for name in "${zips[@]}" "$setup"; do printf '%s\n%s.signing\n' "$name" "$name"; done | LC_ALL=C sort | tr '\n' ' ')"
[ "$staged" = "$expectedStaged" ] || problem "staged '$staged', not each artefact beside its record"
top="$(unzip -Z1 "$scratch/out/${zips[0]}" | cut -d/ -f1 | sort -u)"
[ "$top" = "Zenthar Calculator.vst3" ] || problem "the VST3 zip holds '$top' at its top"
unzip -Z1 "$scratch/out/${zips[0]}" | grep -qxF "Zenthar Calculator.vst3/Contents/x86_64-win/Zenthar Calculator.vst3" \
    || problem "the VST3 zip lacks the module"

# The installer on the machine: what it installs is checked, and that its
# uninstaller leaves nothing.
step=install-check
runStep || problem "the install check failed: $(cat "$scratch/$step.log")"
left="$(find "$scratch/machine" -mindepth 2 -ipath '*zenthar*' 2>/dev/null)"
[ -z "$left" ] || problem "the install check left: $left"
if runStep STUB_SETUP=no-vst3; then problem "an installer without the VST3 passed"; fi
grep -qF "VST3/Zenthar Calculator.vst3/Contents/x86_64-win/Zenthar Calculator.vst3" "$scratch/$step.log" \
    || problem "the install check does not name the missing VST3"
rm -rf "$scratch/machine"
if runStep STUB_SETUP=leaves-vst3; then problem "an uninstaller that leaves the VST3 passed"; fi
grep -qF "still there: $scratch/machine/Common Files/VST3/Zenthar Calculator.vst3" "$scratch/$step.log" \
    || problem "the install check does not name what the uninstaller left: $(cat "$scratch/$step.log")"

#------------------------------------------------------------------------------
# Signing: refused without the secrets or with a wrong password; with them,
# every shipped binary signed and verified, then the installer.
step=sign
if runStep; then problem "the sign step passed without the secrets"; fi
if runStep WINDOWS_CERTIFICATE="$(printf 'pfx bytes' | base64)" WINDOWS_CERTIFICATE_PASSWORD=wrong; then
    problem "the sign step passed with a wrong password"
fi
[ ! -f "$scratch/calls/signed" ] || problem "something was signed without a usable certificate"
secrets=(WINDOWS_CERTIFICATE="$(printf 'pfx bytes' | base64)" WINDOWS_CERTIFICATE_PASSWORD=right)
runStep "${secrets[@]}" || problem "the sign step failed: $(cat "$scratch/$step.log")"
expectedSigned="$(printf '%s\n' "$app" "$vst3/Contents/x86_64-win/Zenthar Calculator.vst3" "$lv2/Zenthar Calculator.dll" | sort)"
[ "$(sort "$scratch/calls/signed" 2>/dev/null)" = "$expectedSigned" ] || problem "signed: $(cat "$scratch/calls/signed" 2>/dev/null)"
[ "$(grep -c '^verify$' "$scratch/calls/signtool")" -eq 3 ] || problem "not every binary was verified"
grep -qxF 0123456789ABCDEF0123456789ABCDEF01234567 "$scratch/calls/signtool" || problem "signtool was not given the certificate's thumbprint"
[ ! -e "$scratch/tmp/zenthar-certificate.pfx" ] || problem "the certificate file was left behind"

step=signed-installer
if runStep; then problem "the signed installer was made without the secrets"; fi
runStep "${secrets[@]}" || problem "the signed-installer step failed: $(cat "$scratch/$step.log")"
args="$(lastCall iscc)"
grep -qxF /DSignWith=zenthar <<<"$args" || problem "iscc was not told to sign"
# shellcheck disable=SC2016
grep -q '^/Szenthar=\$q.*signtool\$q sign /sha1 0123456789ABCDEF0123456789ABCDEF01234567 .*\$f$' <<<"$args" \
    || problem "iscc's sign tool is '$(grep '^/S' <<<"$args")'"

step=stage
runStep || problem "the stage step failed after signing"
for name in "${zips[@]}" "$setup"; do
    [ "$(recorded "$name")" = "$signedRecord" ] || problem "$name recorded as '$(recorded "$name")' after signing"
done
# An installer made again without signing is recorded so.
step=installer
runStep || problem "the second installer step failed"
step=stage
runStep || problem "the stage step failed"
[ "$(recorded "$setup")" = "$unsignedRecord" ] || problem "an unsigned installer recorded as '$(recorded "$setup")'"
[ "$(recorded "${zips[2]}")" = "$signedRecord" ] || problem "the signed app recorded as '$(recorded "${zips[2]}")' beside an unsigned installer"

#------------------------------------------------------------------------------
# The tests: CTest as the job needs it, a private profile, the runner's own
# profile left as it was.
step="test"
runStep || problem "the test step failed: $(cat "$scratch/$step.log")"
args="$(lastCall ctest)"
for wanted in --no-tests=error -C Release -LE linux-only; do
    grep -qxF -- "$wanted" <<<"$args" || problem "ctest was not given '$wanted'"
done
if grep -qxF "APPDATA=$REAL_APPDATA" "$scratch/calls/ctest-env"; then problem "the tests ran with the runner's own APPDATA"; fi
runStep STUB_CTEST=write-private || problem "a test writing into the private profile failed the step"
if runStep STUB_CTEST=fail; then problem "a failing test passed the step"; fi
if runStep STUB_CTEST=write-real; then problem "a test writing into the runner's own profile passed the step"; fi
grep -qF "$REAL_APPDATA/Quandrel/ZentharCalculator.settings" "$scratch/test.log" \
    || problem "the step does not name the file written into the runner's profile"

#------------------------------------------------------------------------------
# GoogleTest exactly as the Mac jobs pin it.
for pin in gtestUrl gtestSha256; do
    mac="$(grep "^$pin=" scripts/mac-ci.sh)"
    if [ -z "$mac" ] || [ "$(grep "^$pin=" scripts/windows-ci.sh)" != "$mac" ]; then
        problem "$pin differs from the Mac job's"
    fi
done

endIfProblems
echo "windows-ci.sh: the installer's folders, names and what it installs and removes, the signing records, the tests' private profile"
