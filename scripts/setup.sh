#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Packages that are already installed are skipped.
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build pkg-config juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxcomposite-dev
    libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libgl-dev libjack-jackd2-dev lv2-dev
    # tests and benchmarks
    libgtest-dev libbenchmark-dev
    xvfb openbox xdotool xclip imagemagick x11-utils fonts-dejavu-core locales shellcheck
    lilv-utils jalv jackd2
    # sanitizer and fuzzing builds (clang with its runtimes and symbolizer)
    clang libclang-rt-14-dev llvm clang-format
    # a compiler cache, picked up by CMake when present
    ccache
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

needsLocale=0
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    needsLocale=1
fi

if [ ${#missing[@]} -eq 0 ] && [ $needsLocale -eq 0 ]; then
    echo "setup: all packages are installed"
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "setup: these packages are missing: ${missing[*]}" >&2
    echo "setup: run as root, or with: sudo $0" >&2
    exit 1
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    # jackd2 asks about real-time priority; the default answer is fine.
    echo "jackd2 jackd/tweak_rt_limits boolean false" | debconf-set-selections
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale with digit grouping, for the locale-proof number tests.
if [ $needsLocale -eq 1 ]; then
    sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo "de_DE.UTF-8 UTF-8" >> /etc/locale.gen
    locale-gen
fi
