#!/usr/bin/env bash
# Renders the program icon (packaging/icons/ilvea.svg, our own drawing) to the
# PNG sizes of the hicolor icon theme: packaging/icons/ilvea-<size>.png.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
icons="$here/packaging/icons"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio \
    --output "$icons/ilvea-$size.png" "$icons/ilvea.svg"
done
echo "icons written to $icons"
