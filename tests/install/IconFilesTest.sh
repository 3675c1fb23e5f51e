#!/usr/bin/env bash
# The committed PNGs of the icon theme are the SVG rendered at their sizes
# (scripts/render-icons.sh); a PNG left behind after a change of the SVG fails.
# Usage: IconFilesTest.sh ICON_DIR
source "$(dirname "$0")/TestLib.sh"

icons=$1
for size in 16 32 48 64 128 256; do
    committed="$icons/hicolor/${size}x${size}/apps/korvex.png"
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$scratch/$size.png" "$icons/korvex.svg"
    # A renderer of another version may shade a few edge pixels a little
    # differently: up to 1 % of the pixels may be off by more than 0.5 %.
    differing=$(compare -metric AE -fuzz 0.5% "$committed" "$scratch/$size.png" null: 2>&1) || true
    check "the ${size} px PNG is the SVG rendered ($differing pixels differ)" \
        test "$differing" -le $((size * size / 100))
done
finish
