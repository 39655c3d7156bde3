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

# Home banner pictures (720x1280, calm and dark enough for white text over a darkening layer).
banner=assets/images/sidebanner-images
mkdir -p "$banner"
# jpeg <convert arguments...> <output>: the same drawing saved as a compact progressive JPEG.
jpeg() { convert "${@:1:$#-1}" -strip -interlace Plane -sampling-factor 4:2:0 -quality 84 "${@: -1}"; }
# sb1: dusk over layered hills.
jpeg -size 720x1280 gradient:'#2E2A4F'-'#F4A261' \
  \( -size 720x1280 xc:none -fill '#FFD8A8' -draw 'circle 470,820 470,700' -blur 0x40 \) -composite \
  -fill '#7A4E6B' -draw 'path "M 0,900 C 180,820 320,880 460,850 C 580,825 660,860 720,840 L 720,1280 L 0,1280 Z"' \
  -fill '#4E3553' -draw 'path "M 0,980 C 140,930 300,1000 440,960 C 560,930 640,970 720,950 L 720,1280 L 0,1280 Z"' \
  -fill '#2B1E33' -draw 'path "M 0,1080 C 200,1030 360,1100 520,1060 C 620,1040 680,1060 720,1050 L 720,1280 L 0,1280 Z"' \
  "$banner/sb1.jpg"
# sb2: a still sea under a pale morning sky.
jpeg -size 720x1280 gradient:'#9CC5D9'-'#F6D6B8' \
  \( -size 720x560 gradient:'#5E8FA8'-'#1F3E55' \) -geometry +0+720 -composite \
  \( -size 720x1280 xc:none -fill '#FFF3DC' -draw 'circle 360,640 360,585' -blur 0x18 \) -composite \
  -fill '#FFF3DC80' -draw 'roundrectangle 300,740 420,746 3,3' -draw 'roundrectangle 320,790 400,795 3,3' \
  -draw 'roundrectangle 335,850 385,854 2,2' -draw 'roundrectangle 345,920 375,923 2,2' \
  "$banner/sb2.jpg"
# sb3: abstract light: soft coloured glows on deep blue.
jpeg -size 720x1280 xc:'#0F1A2E' \
  \( -size 720x1280 xc:none -fill '#F05033' -draw 'circle 200,380 200,120' \
     -fill '#2A9D8F' -draw 'circle 560,760 560,520' -fill '#E9C46A' -draw 'circle 260,1040 260,880' -blur 0x90 \) \
  -composite "$banner/sb3.jpg"
# sb4: misty mountains at first light.
jpeg -size 720x1280 gradient:'#DCE7E3'-'#8FB3AE' \
  -fill '#6F958F' -draw 'polygon 0,860 150,640 270,760 400,560 560,780 720,620 720,1280 0,1280' \
  \( -size 720x1280 xc:none -fill '#FFFFFF90' -draw 'rectangle 0,760 720,860' -blur 0x30 \) -composite \
  -fill '#3F6460' -draw 'polygon 0,1000 120,850 260,960 380,820 520,980 640,880 720,940 720,1280 0,1280' \
  -fill '#22393A' -draw 'polygon 0,1130 180,1040 330,1120 470,1030 720,1110 720,1280 0,1280' \
  "$banner/sb4.jpg"
