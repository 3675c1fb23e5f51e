#!/usr/bin/env bash
# Installs the Debian packages Korvex needs, when missing.
# Usage: scripts/setup.sh run|test [extra package ...]
#        scripts/setup.sh run|test --list
#   run   what building and running the program needs (scripts/run.sh)
#   test  that and what the whole test suite, the packaging and the desktop
#         tier need (scripts/test.sh)
# --list prints the set, one package a line, and installs nothing.
set -euo pipefail

usage() {
    echo "usage: $0 run|test [extra package ... | --list]" >&2
    exit 2
}
(($# > 0)) || usage
set_name=$1
shift

# Building and running the program and korvex-cli.
run_packages=(cmake make g++ qt6-base-dev fonts-liberation
    libcli11-dev nlohmann-json3-dev
    # korvex-cli mount: libfuse 3 to build, fusermount3 at run time.
    pkg-config fuse3 libfuse3-dev
    # The manual pages, written at every build.
    scdoc
    # korvex-cli grep's regular expressions (PCRE2) and diff's hash (XXH3).
    libpcre2-dev libxxhash-dev
    # X11 calls of the windows (the progress window's task-bar state).
    libxcb1-dev
    # The media room (src/media): FFmpeg's libraries decode the blocks'
    # videos, sound and pictures.
    libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev
    # zlib: the PNG files of a video's frames, written by the media room.
    zlib1g-dev
    # The preview's sound (QAudioSink); the program builds without it and
    # then plays silently.
    qt6-multimedia-dev
)

# The tests, the package checks and the desktop tier, on top of the run set.
test_packages=(libgtest-dev
    dpkg-dev file desktop-file-utils appstream lintian librsvg2-bin
    # The file type: update-mime-database and xdg-mime for the install tests;
    # bash-completion for the completion file's folder and its test.
    shared-mime-info xdg-utils bash-completion
    xvfb xauth x11-utils xdotool imagemagick
    # hexdump, the model of the hex view's lines.
    bsdextrautils
    # The desktop tests (tests/desktop): a window manager, the session and
    # accessibility buses, real input through XTEST, and the Python bindings
    # the tests of the real program use.
    openbox dbus-daemon dbus-x11
    # The other window managers the desktop tests run under (mutter as an
    # X11 window manager).
    mutter xfwm4 icewm metacity at-spi2-core procps libx11-dev libxtst-dev
    python3 python3-xlib python3-gi gir1.2-atspi-2.0
    # ffmpeg itself makes the media tests' fixtures and is the model their
    # decoding is compared with.
    ffmpeg
    # The live audio test: a PulseAudio server of the session's own with a
    # null sink (session.sh --sound), and parec to record its monitor.
    pulseaudio pulseaudio-utils
)

list=0
if [[ ${1:-} == --list ]]; then
    list=1
    shift
fi
case $set_name in
run) packages=("${run_packages[@]}" "$@") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}" "$@") ;;
*) usage ;;
esac
if ((list)); then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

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
