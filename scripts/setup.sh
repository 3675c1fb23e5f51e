#!/usr/bin/env bash
# Installs the Debian packages Korvex needs to build and test, when missing.
# Usage: scripts/setup.sh [extra package ...]
set -euo pipefail

packages=(cmake make g++ qt6-base-dev libgtest-dev fonts-liberation
    # X11 calls of the windows (the progress window's task-bar state).
    libxcb1-dev
    # The desktop tests (tests/desktop): an X server, a window manager, the
    # session and accessibility buses, real input through XTEST, and the
    # Python bindings the tests of the real program use.
    xvfb openbox dbus-daemon dbus-x11 at-spi2-core x11-utils procps libx11-dev libxtst-dev
    python3 python3-xlib python3-gi gir1.2-atspi-2.0
    "$@")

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
