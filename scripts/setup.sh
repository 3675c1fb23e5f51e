#!/usr/bin/env bash
# Installs the Debian packages Korvex needs to build and test, when missing.
# Usage: scripts/setup.sh [extra package ...]
set -euo pipefail

packages=(cmake make g++ qt6-base-dev libgtest-dev fonts-liberation
    libcli11-dev nlohmann-json3-dev
    scdoc dpkg-dev file desktop-file-utils appstream lintian librsvg2-bin
    xvfb xauth x11-utils xdotool imagemagick "$@")

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
    sudo=()
else
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
