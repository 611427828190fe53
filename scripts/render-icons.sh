#!/usr/bin/env bash
# Renders the PNG sizes of the program's icon from its SVG (run after changing the SVG; the PNGs are
# committed so that building needs no SVG renderer). Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../resources/desktop"
for size in 16 24 32 48 64 128 256 512; do
  rsvg-convert -w "$size" -h "$size" de.kennenlernen.Kennenlernen.svg -o "icons/$size.png"
done
