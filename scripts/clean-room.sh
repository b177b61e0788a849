#!/usr/bin/env bash
# The Debian package on a minimal Debian 12 root that holds nothing but the
# package and what it depends on: what a user who installs it on a bare
# system gets.
#
# The root is made with debootstrap (--variant=minbase) from this machine's
# own apt source and kept bare in a cache folder outside the repository
# (ZENTHAR_CLEAN_ROOM_CACHE, default /var/cache/zenthar-clean-room), which a
# run holds locked (another run waits); mounts an ended run left there are
# undone before anything in it is touched, and the root is made anew when
# missing or older than a week. The package that the test build's package
# test made (<build>/package/, ZENTHAR_BUILD_DIR, default build) must hold
# every file it ships (the missing ones are named). It is installed with
# apt-get --no-install-recommends into the bare root, and with nothing else
# there:
#   - every binary finds its libraries (the missing ones are named);
#   - the Standalone app opens on an X server outside the root (Xvfb, which
#     the app reaches through its abstract socket) and draws its text: the
#     screenshot, read from Xvfb's framebuffer file, has text-coloured pixels
#     in the timing table; it quits cleanly on SIGINT;
#   - the VST3 and the LV2 load, pass audio through bit-exactly and unload
#     in the framework's plug-in host (the project's host test binary, which
#     must run exactly its four tests of that).
# Then lilv's tools go in, and lv2ls and lv2info must find exactly this LV2
# and read its description without an error. Last, apt-get purge
# --autoremove of the package and the tools must leave the root as it was.
#
# Needs root, the network to the Debian archive (for a new root and the
# package's dependencies) and /proc mounted inside the root; it says which is
# missing and fails, never skips.
set -euo pipefail
cd "$(dirname "$0")/.."

buildDir="${ZENTHAR_BUILD_DIR:-build}"
cache="$(realpath -m "${ZENTHAR_CLEAN_ROOM_CACHE:-/var/cache/zenthar-clean-room}")"
root="$cache/bookworm-minbase"
# A root that is complete and bare: nothing but what debootstrap put there.
rootMarker="$root/.zenthar-bare-root"
readonly maxRootAgeDays=7
readonly lockWaitSeconds=1800
# The checks' own tools, which go in only once the package has been checked
# alone.
readonly checkTools="lilv-utils"
readonly screen="1600x1200x24"
# The editor's default size, whose layout tests/gui/expected/ holds.
readonly defaultEditorSize="1180 860"
# Text is drawn near white; the table without text has no pixel that bright.
readonly minTextPixels=500

# shellcheck source=tests/gui/lib.sh
source tests/gui/lib.sh

die() {
    echo "clean-room: FAIL: $*" >&2
    exit 1
}

# A command in the root with an environment of its own. (chroot and env
# exec what they run: in the background, $! is the command's own process.)
rootEnvironment=(env -i HOME=/tmp/home PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8)
inRoot() {
    chroot "$root" "${rootEnvironment[@]}" "$@"
}

#------------------------------------------------------------------------------
# What the lane needs of the machine.
[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, chroot and mounting /proc in the root)"
for tool in debootstrap chroot mount umount flock realpath Xvfb convert identify dpkg-deb; do
    command -v "$tool" >/dev/null || die "missing tool '$tool' (run scripts/setup.sh)"
done

version="$(cat VERSION)"
packages=("$buildDir"/package/zenthar-calculator_"$version"_*.deb)
deb="${packages[0]}"
[ -f "$deb" ] || die "no package $buildDir/package/zenthar-calculator_${version}_*.deb (scripts/test.sh makes it)"
hostTests="$buildDir/tests/host/zenthar_host_tests_artefacts/Release/zenthar_host_tests"
[ -x "$hostTests" ] || die "no host test binary at $hostTests (scripts/test.sh builds it)"

# Every file the package ships, each named when it is missing.
vst3Bundle="/usr/lib/vst3/Zenthar Calculator.vst3"
lv2Bundle="/usr/lib/lv2/Zenthar Calculator.lv2"
shippedFiles=(
    /usr/bin/zenthar-calculator
    "$vst3Bundle/Contents/$(uname -m)-linux/Zenthar Calculator.so"
    "$lv2Bundle/manifest.ttl"
    "$lv2Bundle/dsp.ttl"
    "$lv2Bundle/ui.ttl"
    "$lv2Bundle/libZenthar Calculator.so"
)
contents="$(dpkg-deb --fsys-tarfile "$deb" | tar -t)" || die "cannot list the files of $deb"
missingFiles=""
for file in "${shippedFiles[@]}"; do
    grep -qxF ".$file" <<< "$contents" || missingFiles+="$file; "
done
[ -z "$missingFiles" ] || die "the package lacks files it ships: $missingFiles"
uri="$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ".$lv2Bundle/manifest.ttl" | sed -n 's/^<\([^>]*\)>$/\1/p' | head -n 1)"
[ -n "$uri" ] || die "the package's LV2 manifest names no plug-in"

# The first Debian archive this machine's apt takes bookworm from.
debianMirror() {
    local source
    for source in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ ! -f "$source" ] || cat "$source"
    done | awk '
        /^deb / && $3 == "bookworm" { print $2; exit }
        /^URIs:/ { uri = $2 }
        /^Suites:/ && / bookworm( |$)/ && uri != "" && uri !~ /security/ { print uri; exit }'
}

#------------------------------------------------------------------------------
# Any other way out says where.
reportFailedCommands

mounted=0
xvfbPid=""
appPid=""
work="$(mktemp -d)"
cleanUp() {
    [ -z "$appPid" ] || kill -KILL "$appPid" 2>/dev/null || true
    [ -z "$xvfbPid" ] || kill -TERM "$xvfbPid" 2>/dev/null || true
    wait 2>/dev/null || true
    if [ "$mounted" -eq 1 ]; then
        umount "$root/proc" 2>/dev/null || umount -l "$root/proc" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanUp EXIT

# One run at a time on the cache: another run waits for it.
mkdir -p "$cache"
exec {lockDescriptor}>"$cache/lock"
if ! flock -n "$lockDescriptor"; then
    echo "clean-room: another run of the lane holds $cache; waiting for it"
    flock -w "$lockWaitSeconds" "$lockDescriptor" || die "another run of the lane has held $cache for $lockWaitSeconds s"
fi

# Mounts that a run ended by force left under the cache (/proc in the root,
# or in a root debootstrap was making), undone before anything is removed.
undoStaleMounts() {
    local point
    while IFS= read -r point; do
        point="$(printf '%b' "$point")"
        umount "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || die "cannot undo the mount $point that an earlier run left"
        echo "clean-room: undid the mount $point that an earlier run left"
    done < <(awk -v under="$cache/" 'index($2, under) == 1 { print $2 }' /proc/self/mounts | sort -r)
}
undoStaleMounts

makeRoot() {
    local mirror fresh="$root.new"
    mirror="$(debianMirror)"
    [ -n "$mirror" ] || die "no Debian archive for bookworm in this machine's apt sources"
    echo "clean-room: making a minimal Debian 12 root from $mirror (kept in $cache)"
    rm -rf "$fresh"
    debootstrap --variant=minbase bookworm "$fresh" "$mirror" >"$cache/debootstrap.log" 2>&1 \
        || die "debootstrap failed (is $mirror reachable?): $(tail -n 5 "$cache/debootstrap.log")"
    rm -rf "$root"
    mv "$fresh" "$root"
    touch "$rootMarker"
}

if [ ! -f "$rootMarker" ] || [ -n "$(find "$rootMarker" -mmin +$((maxRootAgeDays * 24 * 60)))" ]; then
    makeRoot
fi

mount -t proc proc "$root/proc" || die "cannot mount /proc inside the root (a container needs --privileged)"
mounted=1

purgeFromRoot() {
    inRoot sh -c "DEBIAN_FRONTEND=noninteractive apt-get purge -y -q --autoremove $*"
}

# A root left with the package or the tools by an interrupted run is made
# clean first.
leftOver=""
for package in zenthar-calculator $checkTools; do
    if inRoot dpkg -s "$package" >/dev/null 2>&1; then leftOver+=" $package"; fi
done
if [ -n "$leftOver" ]; then
    purgeFromRoot "$leftOver" >"$cache/purge.log" 2>&1 || die "cannot purge what an earlier run left in the root:$leftOver"
    echo "clean-room: purged what an earlier run left in the root:$leftOver"
fi

#------------------------------------------------------------------------------
# Before: nothing in the root tells the framework where fonts are.
[ ! -e "$root/etc/fonts/fonts.conf" ] || die "the bare root has /etc/fonts/fonts.conf before the package"
fontsBefore="$( (find "$root/usr/share/fonts" -type f 2>/dev/null || true) | head -n 1)"
[ -z "$fontsBefore" ] || die "the bare root has a font before the package ($fontsBefore)"
filesBefore="$(cd "$root" && find usr etc -xdev 2>/dev/null | LC_ALL=C sort | sha256sum)"

cp "$deb" "$root/tmp/package.deb"
inRoot sh -c "DEBIAN_FRONTEND=noninteractive apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends /tmp/package.deb" \
    >"$cache/install.log" 2>&1 || die "the package does not install: $(tail -n 10 "$cache/install.log")"
rm -f "$root/tmp/package.deb"
# shellcheck disable=SC2016 # dpkg-query's own format
echo "clean-room: installed $(basename "$deb") alone with: $(inRoot dpkg-query -W -f='${Depends}' zenthar-calculator)"

#------------------------------------------------------------------------------
# Every binary of the package finds its libraries.
missing=""
while IFS= read -r binary; do
    notFound="$(inRoot ldd "$binary" 2>&1 | awk '/not found/ { print $1 }' | tr '\n' ' ')"
    [ -z "$notFound" ] || missing+="$binary: $notFound; "
done < <(inRoot dpkg -L zenthar-calculator | grep -E '(\.so$|^/usr/bin/)' | while IFS= read -r f; do [ -f "$root$f" ] && echo "$f"; done)
[ -z "$missing" ] || die "libraries not found: $missing"

# The libraries the app opens by name at run time (the framework's X11
# ones among them, and optional ones such as JACK's) that the root lacks:
# what a failure to open a window comes from.
librariesLoadedByName() {
    local library found=""
    while IFS= read -r library; do
        inRoot ldconfig -p | grep -qF "	$library " || found+="$library "
    done < <(grep -aoE 'lib[A-Za-z0-9_+-]+\.so\.[0-9]+' "$root/usr/bin/zenthar-calculator" | sort -u)
    echo "${found:-none}"
}

#------------------------------------------------------------------------------
# The Standalone app, inside the root, on an X server outside it.
display=""
for number in $(seq 40 99); do
    if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; then
        display=":$number"
        break
    fi
done
[ -n "$display" ] || die "no free X display number"

mkdir -p "$work/fb"
Xvfb "$display" -screen 0 "$screen" -fbdir "$work/fb" -br -nolisten tcp >"$cache/xvfb.log" 2>&1 &
xvfbPid=$!
framebuffer="$work/fb/Xvfb_screen0"
waitFor 100 0.1 test -s "$framebuffer" || die "Xvfb did not start: $(cat "$cache/xvfb.log")"

rm -rf "$root/tmp/home"
mkdir -p "$root/tmp/home"
chroot "$root" "${rootEnvironment[@]}" DISPLAY="$display" zenthar-calculator >"$cache/app.log" 2>&1 &
appPid=$!

shot="$work/screen.png"
editorShot="$work/editor.png"

# The editor as painted: the window cut from the screen (everything not
# black), then the editor found in it by its painted frame (locateEditor).
editorOnScreen() {
    kill -0 "$appPid" 2>/dev/null || die "the Standalone app ended: $(cat "$cache/app.log"); libraries it opens by name that the root lacks: $(librariesLoadedByName)"
    convert "xwd:$framebuffer" "$shot" 2>/dev/null || return 1
    local box width height windowX windowY
    box="$(convert "$shot" -trim -format '%w %h %X %Y' info: 2>/dev/null)" || return 1
    read -r width height windowX windowY <<< "$box"
    [ "$width" -gt 100 ] && [ "$height" -gt 100 ] || return 1
    convert "$shot" -crop "${width}x${height}${windowX}${windowY}" +repage "$work/window.png" || return 1
    local found
    found="$(locateEditor "$work/window.png")" || return 1
    read -r editorX editorY editorW editorH <<< "$found"
    [ "$editorW $editorH" = "$defaultEditorSize" ] || return 1
    convert "$work/window.png" -crop "${editorW}x${editorH}+${editorX}+${editorY}" +repage "$editorShot"
}
if ! waitFor 150 0.2 editorOnScreen; then
    cp "$shot" "$cache/screen.png" 2>/dev/null || true
    die "the Standalone app's editor ($defaultEditorSize) never appeared on the screen (picture: $cache/screen.png); libraries it opens by name that the root lacks: $(librariesLoadedByName)"
fi
# A few refresh ticks, so that every part is painted.
sleep 1
editorOnScreen || die "the editor left the screen"

read -r tableX tableY tableW tableH < <(layoutBounds tables)
textPixels="$(convert "$editorShot" -crop "${tableW}x${tableH}+${tableX}+${tableY}" +repage -colorspace gray \
    -threshold 78% -format '%[fx:round(mean*w*h)]' info:)"
if [ "$textPixels" -lt "$minTextPixels" ]; then
    cp "$editorShot" "$cache/editor-without-text.png"
    die "the Standalone app draws no text: $textPixels text-coloured pixels in the timing table (at least $minTextPixels expected); picture: $cache/editor-without-text.png"
fi
echo "clean-room: the Standalone app draws its text ($textPixels text-coloured pixels in the timing table)"

kill -INT "$appPid"
waitFor 100 0.2 processIsGone "$appPid" || die "the Standalone app did not quit within 20 s of SIGINT"
appStatus=0
wait "$appPid" || appStatus=$?
appPid=""
[ "$appStatus" -eq 0 ] || die "the Standalone app quit with status $appStatus: $(cat "$cache/app.log")"
echo "clean-room: the Standalone app quits cleanly"

#------------------------------------------------------------------------------
# The plug-ins in the framework's host, inside the root: exactly these tests.
readonly hostTestFilter='*DescribesAStereoEffect*:*PassesAudioThroughBitExact*'
readonly hostTestCount=4
cp "$hostTests" "$root/tmp/zenthar_host_tests"
hostStatus=0
inRoot env DISPLAY="$display" ZENTHAR_VST3_BUNDLE="$vst3Bundle" ZENTHAR_LV2_BUNDLE="$lv2Bundle" \
    /tmp/zenthar_host_tests --gtest_brief=1 --gtest_filter="$hostTestFilter" >"$cache/host.log" 2>&1 || hostStatus=$?
rm -rf "$root/tmp/zenthar_host_tests" "$root"/tmp/zenthar-test-home-*
[ "$hostStatus" -eq 0 ] || die "the framework's host fails on the installed plug-ins: $(tail -n 20 "$cache/host.log")"
ran="$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$cache/host.log")"
passed="$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\.$/\1/p' "$cache/host.log")"
if [ "$ran" != "$hostTestCount" ] || [ "$passed" != "$hostTestCount" ]; then
    die "the host step ran ${ran:-no} tests and passed ${passed:-none}, not the $hostTestCount of '$hostTestFilter': $(tail -n 5 "$cache/host.log")"
fi
echo "clean-room: the VST3 and the LV2 load, pass audio through bit-exactly and unload in the framework's host ($ran tests)"

kill -TERM "$xvfbPid" 2>/dev/null || true
wait "$xvfbPid" 2>/dev/null || true
xvfbPid=""

#------------------------------------------------------------------------------
# lilv, which LV2 hosts on Debian load plug-ins with, finds exactly this
# plug-in and reads its description without an error. (Its lv2apply cannot
# run it: it takes audio and control ports only, and the plug-in has an atom
# port for the host's time position.)
inRoot sh -c "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $checkTools" \
    >"$cache/tools.log" 2>&1 || die "could not install the checks' tools ($checkTools) in the root: $(tail -n 5 "$cache/tools.log")"
inRoot lv2ls >"$cache/lv2ls.log" 2>&1 || die "lv2ls fails in the root: $(cat "$cache/lv2ls.log")"
[ "$(cat "$cache/lv2ls.log")" = "$uri" ] || die "lv2ls in the root lists '$(cat "$cache/lv2ls.log")', not exactly '$uri'"
lv2infoStatus=0
inRoot lv2info "$uri" >"$cache/lv2info.log" 2>&1 || lv2infoStatus=$?
errors="$(grep -i 'error' "$cache/lv2info.log" || true)"
if [ "$lv2infoStatus" -ne 0 ] || [ -n "$errors" ]; then
    die "lv2info cannot read the installed LV2 (status $lv2infoStatus): ${errors:-$(tail -n 5 "$cache/lv2info.log")}"
fi
echo "clean-room: lilv lists and describes the installed LV2"

#------------------------------------------------------------------------------
# Removed, the root is as it was.
rm -rf "$root/tmp/home"
# shellcheck disable=SC2086 # the tools, one word each
purgeFromRoot zenthar-calculator $checkTools >"$cache/purge.log" 2>&1 \
    || die "apt-get purge fails: $(tail -n 10 "$cache/purge.log")"
! inRoot dpkg -L zenthar-calculator >/dev/null 2>&1 || die "dpkg still lists files of the package after the purge"
for left in /usr/bin/zenthar-calculator "$vst3Bundle" "$lv2Bundle" /etc/fonts/fonts.conf; do
    [ ! -e "$root$left" ] || die "$left is left after the purge"
done
filesAfter="$(cd "$root" && find usr etc -xdev 2>/dev/null | LC_ALL=C sort | sha256sum)"
[ "$filesAfter" = "$filesBefore" ] || die "the purge leaves the root's /usr or /etc other than it found them"
echo "clean-room: purged; the root is as it was"
