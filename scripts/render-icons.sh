#!/usr/bin/env bash
# Renders the program icon's PNGs of the hicolor theme from its SVG. The PNGs
# are committed, so building needs no SVG renderer; run this after changing
# data/icons/korvex.svg and commit the PNGs with it. The install tests fail
# while a committed PNG differs from a fresh rendering.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh run librsvg2-bin
for size in 16 32 48 64 128 256; do
    folder="data/icons/hicolor/${size}x${size}/apps"
    mkdir -p "$folder"
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$folder/korvex.png" data/icons/korvex.svg
    echo "$folder/korvex.png"
done
