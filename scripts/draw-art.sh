#!/usr/bin/env bash
# Redraws the project's own pictures (logo and welcome-canvas image) with ImageMagick.
# Run it by hand after changing a drawing; its outputs are committed under assets/.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v convert >/dev/null || { echo "needs ImageMagick (apt-get install imagemagick)" >&2; exit 1; }

# Logo: a rounded orange tile with a white loft: a roof line over two stacked shelves.
convert -size 512x512 xc:none \
  -fill '#F05033' -draw 'roundrectangle 16,16 496,496 112,112' \
  -stroke none -fill white -draw 'polygon 104,238 256,104 408,238 382,264 256,154 130,264' \
  -stroke none -fill white \
  -draw 'roundrectangle 136,272 376,312 18,18' \
  -draw 'roundrectangle 136,352 376,392 18,18' \
  -draw 'roundrectangle 150,300 184,392 10,10' \
  -draw 'roundrectangle 328,300 362,392 10,10' \
  -depth 8 -strip -define png:exclude-chunks=date,time PNG32:assets/logo.png

# Welcome image: three cards (note, commands, picture) linked on a dotted canvas.
convert -size 640x400 xc:'#FFF8F6' \
  -fill '#D8C2BD' -draw "$(for x in $(seq 20 40 620); do for y in $(seq 20 40 380); do printf 'circle %d,%d %d,%d ' $x $y $((x+2)) $y; done; done)" \
  -stroke '#85736F' -strokewidth 4 -fill none \
  -draw 'line 230,130 300,210' -draw 'line 420,210 470,140' \
  -stroke none \
  -fill '#C8E6C9' -draw 'roundrectangle 50,50 240,170 18,18' \
  -fill '#388E3C' -draw 'roundrectangle 70,75 210,87 6,6' -draw 'roundrectangle 70,100 190,110 5,5' -draw 'roundrectangle 70,122 200,132 5,5' \
  -fill '#B2EBF2' -draw 'roundrectangle 270,180 440,330 18,18' \
  -fill '#00838F' -draw 'circle 298,214 298,224' -draw 'circle 298,256 298,266' -draw 'circle 298,298 298,308' \
  -fill '#006064' -draw 'roundrectangle 320,208 420,220 6,6' -draw 'roundrectangle 320,250 400,262 6,6' -draw 'roundrectangle 320,292 410,304 6,6' \
  -fill '#FFDAD3' -draw 'roundrectangle 450,50 600,160 18,18' \
  -fill '#F05033' -draw 'polygon 470,140 510,90 540,125 560,105 585,140' -draw 'circle 568,78 568,90' \
  -strip -define png:exclude-chunks=date,time assets/welcome/assets/b7d5a3e0-2c1f-4f8e-9a6b-3d2c1e0f9a84.png
