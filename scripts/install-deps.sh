#!/usr/bin/env bash
# Installs what building and testing need on Debian 12 (idempotent).
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config ccache git patch
    juce-modules-source juce-tools fst-dev
    libbotan-2-dev nlohmann-json3-dev libsoxr-dev libeigen3-dev libfftw3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libcurl4-openssl-dev libasound2-dev libfreetype-dev libfontconfig-dev libpng-dev libjpeg-dev zlib1g-dev
    xvfb xauth libxtst-dev python3-numpy python3-scipy openssl
    clang-14 libclang-rt-14-dev
    ardour # a real VST2 host for tests/ardour (ardour7-lua, headless)
    openbox xdotool x11-utils imagemagick # Ardour's GUI driven under Xvfb (tests/ardour)
    fonts-roboto-unhinted fonts-dejavu-core
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
