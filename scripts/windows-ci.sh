#!/usr/bin/env bash
# The Windows CI job, one step a call (.github/workflows/ci.yml calls each in
# turn on windows-2022, in Git for Windows' bash).
#
# Usage: scripts/windows-ci.sh <step>, the steps in the workflow's order:
#   setup       checks the image's tools (CMake 3.28 or newer, Inno Setup 6)
#               and fetches the pinned GoogleTest release archive and the
#               pinned commits of JUCE, expat and pluginval (with pluginval's
#               own JUCE); builds expat as a static library
#   build       the shipped build (tests off) with Visual Studio 2022, 64-bit:
#               VST3, LV2, Standalone; its log lists our own code's warnings
#   sign        signs the shipped binaries with the certificate in the
#               secrets (Authenticode, timestamped) and verifies them
#   pluginval   builds pluginval from its pinned commit and runs it at
#               strictness 10 on the VST3
#   installer   the Inno Setup installer (packaging/windows), unsigned
#   signed-installer  the same, its uninstaller and itself signed with the
#               certificate in the secrets
#   install-check  runs the installer silently on the runner, checks what it
#               put where (VST3, app, Start-menu entry, uninstaller), then
#               uninstalls silently and checks that all of it is gone
#   test        a second build with the tests; runs every test not labelled
#               linux-only with CTest (failing when none is found) in a
#               private profile, and fails when the runner's own profile
#               gained, lost or changed a file of ours meanwhile
#   stage       zips the VST3, LV2 and app into windows-artefacts/, named as
#               a release publishes them, with the installer, each beside a
#               record of how it is signed (<file>.signing, as the Mac jobs
#               write it); copies the build, pluginval and test logs into
#               windows-test-logs/
#
# Every build uses the static C runtime (/MT), so that the plug-ins and the
# app need no Visual C++ redistributable, and a static expat (XML_STATIC,
# which CMake's FindEXPAT adds from 3.28 on with EXPAT_USE_STATIC_LIBS).
# Windows programs take /options: those calls run with MSYS_NO_PATHCONV=1
# (nativeCall), their paths given in Windows' form.
set -euo pipefail
cd "$(dirname "$0")/.."

# Every path below is absolute, as the Windows programs are given them.
buildDir="${ZENTHAR_WINDOWS_BUILD_DIR:-build-windows}"
case "$buildDir" in /*) ;; *) buildDir="$PWD/$buildDir" ;; esac
testBuildDir="$buildDir-tests"
artefactsOut="${ZENTHAR_WINDOWS_ARTEFACTS_DIR:-windows-artefacts}"
logsOut="${ZENTHAR_WINDOWS_LOGS_DIR:-windows-test-logs}"
generator="Visual Studio 17 2022"
artefacts="$buildDir/ZentharCalculator_artefacts/Release"
vst3="$artefacts/VST3/Zenthar Calculator.vst3"
lv2="$artefacts/LV2/Zenthar Calculator.lv2"
app="$artefacts/Standalone/Zenthar Calculator.exe"
logs="$buildDir/logs"
testLogs="$testBuildDir/logs"
# The thumbprint of the certificate the shipped binaries and the installer
# were signed with, one file each, written by the signing steps and read by
# stage.
signatures="$buildDir/signatures"
installerScript="$PWD/packaging/windows/zenthar-calculator.iss"
version="$(tr -d '\r\n' <VERSION)"
installer="$buildDir/installer/zenthar-calculator-$version-windows-x64-setup.exe"

# GoogleTest 1.15.2, the release archive the Mac jobs pin, built inside the
# test build.
gtestUrl="https://github.com/google/googletest/releases/download/v1.15.2/googletest-1.15.2.tar.gz"
gtestSha256="7b42b4d6ed48810c5362c265a17faebe90dc2373c885e5216439d37927f02926"
gtestDir="$buildDir/googletest-1.15.2"

# expat 2.8.3 (tag R_2_8_3), the library in the repository's expat/ folder.
expatRepository="https://github.com/libexpat/libexpat.git"
expatCommit="92810461043fce37e70079b37ab1f04490a8f039"
expatSource="$buildDir/libexpat"
expatPrefix="$buildDir/expat"
# The static library with the static C runtime: libexpat<MT>.lib.
expatLibrary="$expatPrefix/lib/libexpatMT.lib"

# pluginval at the commit the Linux lane builds (scripts/pluginval.sh), with
# the JUCE commit its own tree names for its modules/juce submodule.
pluginvalRepository="https://github.com/Tracktion/pluginval.git"
pluginvalCommit="$(sed -n 's/^commit="\([0-9a-f]*\)"$/\1/p' scripts/pluginval.sh)"
pluginvalSource="$buildDir/pluginval"
pluginvalExe="$buildDir/pluginval-build/pluginval_artefacts/Release/pluginval.exe"

# The JUCE release the build's fetch route pins (CMakeLists.txt), fetched by
# setup and handed to CMake as a local copy, as on the Macs.
# shellcheck source=juce-pin.sh
source scripts/juce-pin.sh
juceDir="$buildDir/JUCE-$jucePinVersion"

# Tests that do not apply here: the Linux-only ones (by label) and the Mac
# CI script's own test, which runs on Linux and on the Macs.
excludedLabels="linux-only"
excludedTests='^build\.macCiScriptLogic$'

timestampUrl="${ZENTHAR_TIMESTAMP_URL:-http://timestamp.digicert.com}"
readonly minimumCmake=3.28
# How long the uninstaller is given to remove everything.
uninstallWaitSeconds="${ZENTHAR_UNINSTALL_WAIT_SECONDS:-60}"

fail() {
    echo "windows-ci: $*" >&2
    exit 1
}

# A call of a Windows program whose arguments are passed as they are.
nativeCall() {
    MSYS_NO_PATHCONV=1 MSYS2_ARG_CONV_EXCL='*' "$@"
}

# A path in Windows' form (C:\...) or CMake's (C:/...); as it is where there
# is no cygpath (Linux, where the test of this script runs).
windowsPath() {
    if command -v cygpath >/dev/null; then cygpath -w "$1"; else echo "$1"; fi
}
cmakePath() {
    if command -v cygpath >/dev/null; then cygpath -m "$1"; else echo "$1"; fi
}
shellPath() {
    if [ -n "$1" ] && command -v cygpath >/dev/null; then cygpath -u "$1"; else echo "$1"; fi
}

# The runner's own profile folders, taken before any step changes them.
realAppData="$(shellPath "${APPDATA:-}")"
realLocalAppData="$(shellPath "${LOCALAPPDATA:-}")"

# findTool NAME FALLBACK...: the first of NAME on the PATH and the fallbacks
# that exists.
findTool() {
    local name="$1" candidate
    shift
    if command -v "$name" >/dev/null; then
        command -v "$name"
        return 0
    fi
    for candidate in "$@"; do
        if [ -f "$candidate" ]; then
            echo "$candidate"
            return 0
        fi
    done
    return 1
}

isccPath() {
    findTool iscc "/c/Program Files (x86)/Inno Setup 6/ISCC.exe" || fail "no Inno Setup 6 (iscc)"
}

# The newest Windows SDK's signtool.
signtoolPath() {
    local sdks=()
    mapfile -t sdks < <(printf '%s\n' "/c/Program Files (x86)/Windows Kits/10/bin/"*/x64/signtool.exe | sort -V -r)
    findTool signtool "${sdks[@]}" || fail "no signtool (Windows SDK)"
}

sevenZipPath() {
    findTool 7z "/c/Program Files/7-Zip/7z.exe" || fail "no 7-Zip (7z)"
}

# download URL SHA256 FILE: fetches with retries and checks the SHA-256.
download() {
    local url="$1" sha256="$2" file="$3" digest
    curl -fsSL --retry 5 --retry-all-errors --retry-delay 5 "$url" -o "$file"
    digest="$(sha256sum "$file" | cut -d' ' -f1)"
    [ "$digest" = "$sha256" ] || fail "$url: SHA-256 $digest, not the pinned $sha256"
}

# versionAtLeast HAVE WANT: HAVE is WANT or newer (dotted numbers).
versionAtLeast() {
    [ "$(printf '%s\n%s\n' "$2" "$1" | sort -V | head -n 1)" = "$2" ]
}

checkTools() {
    local cmakeVersion iscc
    cmakeVersion="$(cmake --version | sed -n 's/^cmake version \([0-9.]*\).*/\1/p')"
    versionAtLeast "$cmakeVersion" "$minimumCmake" \
        || fail "CMake $cmakeVersion: the static expat needs $minimumCmake or newer (FindEXPAT's EXPAT_USE_STATIC_LIBS)"
    echo "windows-ci: CMake $cmakeVersion, $(git --version)"
    iscc="$(isccPath)"
    echo "windows-ci: Inno Setup at $iscc"
}

setupStep() {
    checkTools
    mkdir -p "$buildDir"

    if [ ! -f "$gtestDir/CMakeLists.txt" ]; then
        download "$gtestUrl" "$gtestSha256" "$buildDir/googletest.tar.gz"
        rm -rf "$gtestDir"
        mkdir -p "$gtestDir"
        tar -xzf "$buildDir/googletest.tar.gz" -C "$gtestDir" --strip-components=1
        rm -f "$buildDir/googletest.tar.gz"
    fi
    echo "windows-ci: GoogleTest 1.15.2 in $gtestDir"

    if [ ! -f "$juceDir/.fetched" ]; then
        fetchPinnedJuce "$juceDir" || fail "JUCE $jucePinVersion could not be fetched"
        touch "$juceDir/.fetched"
    fi

    if [ ! -f "$expatLibrary" ]; then
        fetchCommit "$expatSource" "$expatRepository" "$expatCommit" || fail "expat could not be fetched"
        cmake -S "$expatSource/expat" -B "$buildDir/expat-build" -G "$generator" -A x64 \
            -DEXPAT_SHARED_LIBS=OFF -DEXPAT_MSVC_STATIC_CRT=ON \
            -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
            -DCMAKE_INSTALL_PREFIX="$(cmakePath "$expatPrefix")"
        cmake --build "$buildDir/expat-build" --config Release --parallel
        cmake --install "$buildDir/expat-build" --config Release
        [ -f "$expatLibrary" ] || fail "expat's build made no $expatLibrary"
    fi
    echo "windows-ci: expat $expatCommit in $expatPrefix"

    if [ ! -f "$pluginvalSource/.fetched" ]; then
        [ "${#pluginvalCommit}" -eq 40 ] || fail "no full pluginval commit in scripts/pluginval.sh"
        fetchCommit "$pluginvalSource" "$pluginvalRepository" "$pluginvalCommit" || fail "pluginval could not be fetched"
        local pluginvalJuce
        pluginvalJuce="$(git -C "$pluginvalSource" ls-tree HEAD modules/juce | awk '$2 == "commit" { print $3 }')"
        [ "${#pluginvalJuce}" -eq 40 ] || fail "pluginval's tree names no JUCE commit for modules/juce"
        fetchCommit "$pluginvalSource/modules/juce" "$jucePinRepository" "$pluginvalJuce" \
            || fail "pluginval's JUCE could not be fetched"
        touch "$pluginvalSource/.fetched"
    fi
    echo "windows-ci: pluginval $pluginvalCommit in $pluginvalSource"
}

# configureProject BUILD_DIR CMAKE_ARGS...: the project with Visual Studio
# 2022 for 64-bit Windows, the static C runtime, the static expat and the
# JUCE that setup fetched.
configureProject() {
    local dir="$1"
    shift
    [ -f "$expatLibrary" ] || fail "no expat at $expatLibrary (run the setup step first)"
    cmake -S . -B "$dir" -G "$generator" -A x64 \
        -DCMAKE_MSVC_RUNTIME_LIBRARY='MultiThreaded$<$<CONFIG:Debug>:Debug>' \
        -DEXPAT_USE_STATIC_LIBS=ON \
        -DEXPAT_INCLUDE_DIR="$(cmakePath "$expatPrefix/include")" \
        -DEXPAT_LIBRARY="$(cmakePath "$expatLibrary")" \
        -DZENTHAR_BUILD_BENCHMARKS=OFF \
        -DCMAKE_DISABLE_FIND_PACKAGE_JUCE=ON -DFETCHCONTENT_FULLY_DISCONNECTED=ON \
        -DFETCHCONTENT_SOURCE_DIR_JUCE="$(cmakePath "$juceDir")" "$@"
}

# buildLogged BUILD_DIR LOG CMAKE_BUILD_ARGS...: builds, with the log kept,
# and lists the warnings in our own code (source/, tests/; not the
# framework's or GoogleTest's, whose sources are compiled with warnings off).
buildLogged() {
    local dir="$1" log="$2" ours
    shift 2
    mkdir -p "$(dirname "$log")"
    cmake --build "$dir" --config Release --parallel "$@" 2>&1 | tee "$log"
    ours="$(grep -E '[\\/](source|tests)[\\/][^:]*\([0-9,]+\) ?: warning [A-Z]+[0-9]+' "$log" \
        | grep -v -E '[\\/](JUCE|googletest)-[0-9.]+[\\/]' | sort -u || true)"
    if [ -n "$ours" ]; then
        echo "windows-ci: $(echo "$ours" | wc -l) warning(s) in our own code:"
        echo "$ours"
    else
        echo "windows-ci: no warning in our own code"
    fi
}

buildStep() {
    configureProject "$buildDir" -DZENTHAR_BUILD_TESTS=OFF
    buildLogged "$buildDir" "$logs/build.log" \
        --target ZentharCalculator_VST3 ZentharCalculator_LV2 ZentharCalculator_Standalone
    local built
    for built in "$vst3" "$lv2" "$app"; do
        [ -e "$built" ] || fail "the build made no $built"
    done
}

# The shipped binaries, one a line: the app, the VST3's module, the LV2's
# library.
shippedBinaries() {
    echo "$app"
    find "$vst3/Contents" -type f -name '*.vst3'
    find "$lv2" -type f -name '*.dll'
}

requireSecret() {
    [ -n "${!1:-}" ] || fail "the secret $1 is not set"
}

# Imports the certificate of the secrets into the user's certificate store
# and prints its SHA-1 thumbprint, which signtool signs with: the password
# reaches PowerShell through the environment, never a command line.
importCertificate() {
    requireSecret WINDOWS_CERTIFICATE
    requireSecret WINDOWS_CERTIFICATE_PASSWORD
    local temporary="${RUNNER_TEMP:-${TMPDIR:-/tmp}}" certificate thumbprint
    certificate="$temporary/zenthar-certificate.pfx"
    echo "$WINDOWS_CERTIFICATE" | base64 --decode >"$certificate"
    # shellcheck disable=SC2016
    thumbprint="$(ZENTHAR_PFX="$(windowsPath "$certificate")" nativeCall powershell -NoProfile -NonInteractive -Command \
        '$password = ConvertTo-SecureString -String $env:WINDOWS_CERTIFICATE_PASSWORD -AsPlainText -Force; (Import-PfxCertificate -FilePath $env:ZENTHAR_PFX -CertStoreLocation Cert:\CurrentUser\My -Password $password | Where-Object HasPrivateKey | Select-Object -First 1).Thumbprint' \
        | tr -d '\r\n')" || thumbprint=""
    rm -f "$certificate"
    [ "${#thumbprint}" -eq 40 ] || fail "the certificate in WINDOWS_CERTIFICATE could not be imported (no key, or a wrong password)"
    echo "$thumbprint"
}

signStep() {
    local thumbprint signtool binary count=0
    thumbprint="$(importCertificate)"
    signtool="$(signtoolPath)"
    while IFS= read -r binary; do
        nativeCall "$signtool" sign /sha1 "$thumbprint" /s My /fd sha256 /tr "$timestampUrl" /td sha256 "$(windowsPath "$binary")"
        nativeCall "$signtool" verify /pa "$(windowsPath "$binary")"
        count=$((count + 1))
    done < <(shippedBinaries)
    [ "$count" -eq 3 ] || fail "signed $count binaries, not the app, the VST3 and the LV2 (run the build step first)"
    mkdir -p "$signatures"
    echo "$thumbprint" >"$signatures/binaries"
    echo "windows-ci: $count binaries signed"
}

pluginvalStep() {
    [ -f "$pluginvalSource/.fetched" ] || fail "no pluginval source (run the setup step first)"
    [ -e "$vst3" ] || fail "no VST3 at $vst3 (run the build step first)"
    if [ ! -f "$pluginvalExe" ]; then
        cmake -S "$pluginvalSource" -B "$buildDir/pluginval-build" -G "$generator" -A x64 >/dev/null
        cmake --build "$buildDir/pluginval-build" --config Release --parallel --target pluginval
    fi
    mkdir -p "$logs"
    nativeCall "$pluginvalExe" --strictness-level 10 --timeout-ms 300000 \
        --validate "$(windowsPath "$vst3")" 2>&1 | tee "$logs/pluginval-vst3.log"
}

# The files of ours in the runner's own profile (the folders the framework
# and the tests write to: the settings files, plug-in folders), each with
# its size and time, so that any change shows.
profileFilesOfOurs() {
    local dir
    for dir in "$realAppData" "$realLocalAppData"; do
        if [ -z "$dir" ] || [ ! -d "$dir" ]; then continue; fi
        find "$dir" -maxdepth 4 \( -ipath '*quandrel*' -o -ipath '*zenthar*' -o -ipath "$dir/LV2/*" \
            -o -ipath "$dir/Programs/Common/VST3/*" \) -printf '%p %s %T@\n' 2>/dev/null || true
    done | LC_ALL=C sort
}

testStep() {
    [ -f "$gtestDir/CMakeLists.txt" ] || fail "no GoogleTest in $gtestDir (run the setup step first)"
    configureProject "$testBuildDir" -DZENTHAR_BUILD_TESTS=ON \
        -DZENTHAR_GTEST_SOURCE_DIR="$(cmakePath "$gtestDir")" -Dgtest_force_shared_crt=OFF
    buildLogged "$testBuildDir" "$testLogs/build.log"

    # A private profile: the folders programs take from the environment
    # point into it; the framework takes its folders from the shell, which
    # the tests redirect themselves. Either way the runner's own profile must
    # come out as it went in.
    local status=0 profile before after
    profile="$(mktemp -d)"
    mkdir -p "$profile/AppData/Roaming" "$profile/AppData/Local" "$testLogs"
    before="$(profileFilesOfOurs)"
    HOME="$(windowsPath "$profile")" USERPROFILE="$(windowsPath "$profile")" \
        APPDATA="$(windowsPath "$profile/AppData/Roaming")" LOCALAPPDATA="$(windowsPath "$profile/AppData/Local")" \
        ctest --test-dir "$testBuildDir" -C Release --output-on-failure --timeout 600 \
        -LE "$excludedLabels" -E "$excludedTests" --no-tests=error \
        --output-junit "$(cmakePath "$testLogs/ctest-junit.xml")" || status=$?
    cp -R "$testBuildDir/Testing/Temporary" "$testLogs/" 2>/dev/null || true
    after="$(profileFilesOfOurs)"
    rm -rf "$profile"
    if [ "$before" != "$after" ]; then
        echo "windows-ci: the tests changed the runner's own profile:" >&2
        diff <(echo "$before") <(echo "$after") >&2 || true
        status=1
    fi
    return $status
}

# makeInstaller ISCC_ARGS...: compiles the installer from the shipped build.
makeInstaller() {
    local built iscc
    iscc="$(isccPath)"
    for built in "$vst3" "$app"; do
        [ -e "$built" ] || fail "no $built (run the build step first)"
    done
    rm -rf "$(dirname "$installer")"
    mkdir -p "$(dirname "$installer")"
    nativeCall "$iscc" /Q "/DAppVersion=$version" "/DInputDir=$(windowsPath "$artefacts")" \
        "/O$(windowsPath "$(dirname "$installer")")" "$@" "$(windowsPath "$installerScript")"
    [ -f "$installer" ] || fail "iscc made no $installer"
    rm -f "$signatures/installer"
    echo "windows-ci: $installer"
}

installerStep() {
    makeInstaller
}

# The uninstaller, which the installer carries inside, can be signed only
# while iscc compiles: iscc runs the sign tool named /Szenthar= on it and on
# the installer ($f the quoted file name, $q a quote).
signedInstallerStep() {
    local thumbprint signtool
    thumbprint="$(importCertificate)"
    signtool="$(signtoolPath)"
    makeInstaller "/DSignWith=zenthar" \
        "/Szenthar=\$q$(windowsPath "$signtool")\$q sign /sha1 $thumbprint /s My /fd sha256 /tr $timestampUrl /td sha256 \$f"
    nativeCall "$signtool" verify /pa "$(windowsPath "$installer")"
    mkdir -p "$signatures"
    echo "$thumbprint" >"$signatures/installer"
}

# The folders of 64-bit programs (the runner's, or the test's stand-ins).
installedApp() {
    echo "$(shellPath "${ProgramW6432:?}")/Quandrel/Zenthar Calculator"
}
installedVst3() {
    echo "$(shellPath "${CommonProgramW6432:?}")/VST3/Zenthar Calculator.vst3"
}
startMenuEntry() {
    echo "$(shellPath "${ProgramData:?}")/Microsoft/Windows/Start Menu/Programs/Zenthar Calculator.lnk"
}

installCheckStep() {
    [ -f "$installer" ] || fail "no installer at $installer (run the installer step first)"
    local programDir vst3Dir entry uninstaller path left waited=0
    programDir="$(installedApp)"
    vst3Dir="$(installedVst3)"
    entry="$(startMenuEntry)"
    uninstaller="$programDir/unins000.exe"
    mkdir -p "$logs"
    nativeCall "$installer" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART "/LOG=$(windowsPath "$logs/install.log")" \
        || fail "the installer failed (its log: install.log)"
    for path in "$programDir/Zenthar Calculator.exe" "$vst3Dir/Contents/x86_64-win/Zenthar Calculator.vst3" \
        "$entry" "$uninstaller"; do
        [ -f "$path" ] || fail "the installer put no $path"
    done
    echo "windows-ci: installed $programDir, $vst3Dir, $entry"

    # The uninstaller hands over to a copy of itself and returns at once.
    nativeCall "$uninstaller" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART "/LOG=$(windowsPath "$logs/uninstall.log")" \
        || fail "the uninstaller failed (its log: uninstall.log)"
    while true; do
        left=""
        for path in "$programDir" "$vst3Dir" "$entry"; do
            [ ! -e "$path" ] || left="$left $path"
        done
        [ -n "$left" ] || break
        [ "$waited" -lt "$uninstallWaitSeconds" ] || fail "$waited s after uninstalling, still there:$left"
        sleep 1
        waited=$((waited + 1))
    done
    echo "windows-ci: uninstalled, nothing left after $waited s"
}

# What a shipped binary is called in the job's artefact and in a release.
artefactName() {
    echo "zenthar-calculator-$version-windows-x64-$1.zip"
}

# zipInto ARCHIVE ITEM: ITEM (a folder or file) at the top of ARCHIVE.
zipInto() {
    local archive="$1" item="$2" zip
    zip="$(sevenZipPath)" || exit 1
    (cd "$(dirname "$item")" && nativeCall "$zip" a -tzip -bso0 "$(windowsPath "$archive")" "$(basename "$item")")
}

# writeSigningRecord ARTEFACT KIND: the record staged beside an artefact
# (ARTEFACT.signing) of how what it ships (KIND: the binaries or the
# installer) is signed: lines key=value, read by scripts/release.sh. Every
# signature the signing steps make is Authenticode and timestamped (it stays
# valid after the certificate expires); without their thumbprint, unsigned.
writeSigningRecord() {
    local signature=unsigned identity="" timestamp=none
    if [ -f "$signatures/$2" ]; then
        signature=authenticode identity="$(cat "$signatures/$2")" timestamp="$timestampUrl"
    fi
    {
        echo "file=$(basename "$1")"
        echo "platform=windows"
        echo "signature=$signature"
        echo "identity=$identity"
        echo "timestamp=$timestamp"
    } >"$1.signing"
}

stageStep() {
    rm -rf "$artefactsOut" "$logsOut"
    mkdir -p "$artefactsOut" "$logsOut"
    local out format item
    out="$(cd "$artefactsOut" && pwd)"
    for format in vst3 lv2 app; do
        case "$format" in
            vst3) item="$vst3" ;;
            lv2) item="$lv2" ;;
            app) item="$app" ;;
        esac
        [ -e "$item" ] || continue
        zipInto "$out/$(artefactName "$format")" "$item"
        writeSigningRecord "$out/$(artefactName "$format")" binaries
    done
    if [ -f "$installer" ]; then
        cp "$installer" "$out/"
        writeSigningRecord "$out/$(basename "$installer")" installer
    fi
    [ ! -d "$logs" ] || cp -R "$logs/." "$logsOut/"
    [ ! -d "$testLogs" ] || cp -R "$testLogs/." "$logsOut/"
    echo "windows-ci: how each artefact is signed:"
    grep -H '^signature=' "$out"/*.signing 2>/dev/null || echo "windows-ci: no artefact to stage"
    ls -lR "$artefactsOut" "$logsOut"
}

# Sourced with WINDOWS_CI_FUNCTIONS_ONLY=1 (tests/windows_ci_test.sh), it
# only defines the above.
if [ "${WINDOWS_CI_FUNCTIONS_ONLY:-0}" = 1 ]; then
    return 0
fi

case "${1:-}" in
    setup) setupStep ;;
    build) buildStep ;;
    sign) signStep ;;
    pluginval) pluginvalStep ;;
    test) testStep ;;
    installer) installerStep ;;
    signed-installer) signedInstallerStep ;;
    install-check) installCheckStep ;;
    stage) stageStep ;;
    *) fail "unknown step '${1:-}' (see the top of $0)" ;;
esac
