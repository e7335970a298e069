#!/usr/bin/env bash
# Draws Ilvea's sample pictures with ImageMagick: the persona in 25 variations
# (ilvea0.jpg .. ilvea24.jpg, 211 x 302) and a few scenes that memory records
# name with p= markers. Output is deterministic for a given ImageMagick build.
#
# usage: tools/make-sample-pictures.sh [output-dir]   (default: sample-data)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$here/sample-data}"
mkdir -p "$out"
command -v convert >/dev/null || { echo "convert (ImageMagick) is needed" >&2; exit 1; }

W=211
H=302
JPEG=(-strip -interlace none -sampling-factor 4:2:0 -quality 90)

# Palettes, picked by index so every picture differs in a few ways at once.
backs=("#ffe3ec-#f7b2c9" "#e1f0ff-#9cc7f0" "#e9ffe1-#a9dd98" "#fff6d6-#f5cf6b"
       "#f0e6ff-#bba2ea" "#ffe9dc-#f2a57e" "#dcfbff-#7fd4de" "#f4f4f4-#bdbdbd"
       "#fff0f5-#e0a3c8" "#e6fff7-#84d8bc" "#2b2d52-#6b5aa8")
hairs=("#5a3825" "#c8792c" "#1f1a1c" "#e2c16f" "#8c2f39" "#6b4e9b" "#3e5f8a")
shirts=("#e0557a" "#4a8fd6" "#53a653" "#f0a030" "#8e62c9" "#2fb3a6" "#d94a3a" "#444c5c")
skins=("#ffdcc2" "#f6cfae" "#eab48f" "#c98b62" "#9b6543")
eyes=("#3b6fb6" "#4b8a3d" "#6a4424" "#2d2d2d" "#7b5bb6")

# mouth shapes: 0 smile, 1 big grin, 2 small o, 3 calm line, 4 laugh
mouth() {
  case $1 in
    0) echo "stroke #a33a4a stroke-width 3 fill none path 'M 90,163 Q 105,176 120,163'" ;;
    1) echo "stroke #a33a4a stroke-width 2 fill #ffffff path 'M 86,160 Q 105,184 124,160 Z'" ;;
    2) echo "stroke #a33a4a stroke-width 2 fill #d26a78 ellipse 105,168 6,7 0,360" ;;
    3) echo "stroke #a33a4a stroke-width 3 fill none path 'M 94,167 Q 105,170 116,167'" ;;
    4) echo "stroke #a33a4a stroke-width 2 fill #c7485c path 'M 86,158 Q 105,190 124,158 Z'" ;;
  esac
}

# eye shapes: 0 open, 1 wink (right eye shut), 2 happy arcs, 3 wide open
eyepair() {
  local c=$1 kind=$2
  case $kind in
    0) echo "stroke none fill white ellipse 84,128 9,8 0,360 ellipse 126,128 9,8 0,360
            fill $c circle 84,129 84,135 circle 126,129 126,135
            fill #111111 circle 84,129 84,132 circle 126,129 126,132
            fill white circle 86,126 86,127.6 circle 128,126 128,127.6" ;;
    1) echo "stroke none fill white ellipse 84,128 9,8 0,360
            fill $c circle 84,129 84,135 fill #111111 circle 84,129 84,132
            fill white circle 86,126 86,127.6
            stroke #3a2a2a stroke-width 3 fill none path 'M 117,130 Q 126,123 135,130'" ;;
    2) echo "stroke #3a2a2a stroke-width 3 fill none
            path 'M 75,131 Q 84,121 93,131' path 'M 117,131 Q 126,121 135,131'" ;;
    3) echo "stroke none fill white ellipse 84,127 10,10 0,360 ellipse 126,127 10,10 0,360
            fill $c circle 84,128 84,134.5 circle 126,128 126,134.5
            fill #111111 circle 84,128 84,131 circle 126,128 126,131
            fill white circle 87,124 87,126 circle 129,124 129,126" ;;
  esac
}

# accessories: 0 none, 1 bow, 2 flower, 3 glasses, 4 headband, 5 star clip
accessory() {
  local kind=$1 col=$2
  case $kind in
    0) echo "" ;;
    1) echo "stroke none fill $col polygon 140,62 160,50 160,76 polygon 140,62 120,50 120,76
            fill #ffffff circle 140,63 140,67" ;;
    2) echo "stroke none fill #ffffff circle 58,82 58,90 circle 70,78 70,86 circle 64,92 64,100
            circle 52,94 52,102 circle 49,82 49,90 fill #f2c230 circle 59,88 59,93" ;;
    3) echo "stroke #333333 stroke-width 3 fill none circle 84,128 84,143 circle 126,128 126,143
            line 99,127 111,127" ;;
    4) echo "stroke $col stroke-width 7 fill none path 'M 52,96 Q 105,40 158,96'" ;;
    5) echo "stroke none fill #ffd23f polygon 148,70 152,80 163,80 154,86 158,97 148,90 138,97 142,86 133,80 144,80" ;;
  esac
}

draw_persona() {
  local i=$1 file=$2
  local back=${backs[$((i % ${#backs[@]}))]}
  local hair=${hairs[$(((i * 3 + 1) % ${#hairs[@]}))]}
  local shirt=${shirts[$(((i * 5 + 2) % ${#shirts[@]}))]}
  local skin=${skins[$(((i / 5 + i) % ${#skins[@]}))]}
  local eye=${eyes[$(((i * 2) % ${#eyes[@]}))]}
  local m=$((i % 5)) e=$(((i / 2) % 4)) a=$(((i * 7 + 3) % 6))
  [ "$i" -eq 0 ] && { m=0; e=0; a=1; }
  local long=$((i % 3))   # 0 long hair, 1 bob, 2 ponytail
  local hairback
  case $long in
    0) hairback="ellipse 105,150 78,118 0,360" ;;
    1) hairback="ellipse 105,122 74,80 0,360" ;;
    2) hairback="ellipse 105,122 70,76 0,360 ellipse 168,150 20,58 0,360" ;;
  esac
  convert -size ${W}x${H} "gradient:${back}" \
    -fill "rgba(255,255,255,0.35)" -draw "circle 30,40 30,62 circle 185,260 185,292" \
    -fill "$hair" -draw "$hairback" \
    -fill "$shirt" -draw "ellipse 105,320 92,96 0,360" \
    -fill "$skin" -draw "rectangle 93,180 117,236" \
    -fill "$skin" -draw "path 'M 93,228 Q 105,246 117,228 Z'" \
    -fill "$skin" -draw "ellipse 105,128 53,63 0,360" \
    -fill "$skin" -draw "ellipse 51,132 8,12 0,360 ellipse 159,132 8,12 0,360" \
    -fill "$hair" -draw "path 'M 50,118 Q 52,58 105,58 Q 158,58 160,118 Q 140,86 118,82 Q 96,98 62,104 Z'" \
    -fill "rgba(240,110,130,0.35)" -draw "ellipse 74,150 10,5 0,360 ellipse 136,150 10,5 0,360" \
    -draw "$(eyepair "$eye" "$e")" \
    -stroke "$hair" -strokewidth 3 -fill none \
    -draw "path 'M 74,110 Q 84,104 94,110' path 'M 116,110 Q 126,104 136,110'" \
    -stroke "#c98f75" -strokewidth 2 -draw "path 'M 105,136 Q 101,148 107,150'" \
    -stroke none -draw "$(mouth "$m")" \
    -draw "$(accessory "$a" "$shirt")" \
    -fill "rgba(255,255,255,0.55)" -draw "path 'M 70,262 Q 105,282 140,262 L 140,270 Q 105,290 70,270 Z'" \
    "${JPEG[@]}" "$file"
}

for i in $(seq 0 24); do
  draw_persona "$i" "$out/ilvea$i.jpg"
done

# Scenes named by p= markers in the sample memory (320 x 240).
SW=320
SH=240
# a cat sitting on a rug
convert -size ${SW}x${SH} gradient:"#fdf1d8-#e8c99b" \
  -fill "#b5523b" -draw "ellipse 160,222 120,18 0,360" \
  -fill "#8a8a8a" -draw "ellipse 160,170 52,50 0,360" \
  -draw "path 'M 205,190 Q 250,160 240,120 Q 236,112 230,122 Q 238,160 200,176 Z'" \
  -draw "circle 160,100 160,140" \
  -draw "polygon 126,80 132,40 152,66 polygon 194,80 188,40 168,66" \
  -fill "#f3b6c0" -draw "polygon 132,72 135,52 146,66 polygon 188,72 185,52 174,66" \
  -fill "#9bd35a" -draw "ellipse 145,96 8,9 0,360 ellipse 175,96 8,9 0,360" \
  -fill "#111111" -draw "ellipse 145,96 2,8 0,360 ellipse 175,96 2,8 0,360" \
  -fill "#e07a8a" -draw "polygon 154,110 166,110 160,117" \
  -stroke "#333333" -strokewidth 1.5 -fill none \
  -draw "line 130,114 100,108 line 130,118 100,120 line 190,114 220,108 line 190,118 220,120" \
  -draw "path 'M 160,117 Q 154,124 148,121' path 'M 160,117 Q 166,124 172,121'" \
  "${JPEG[@]}" "$out/cat.jpg"

# a garden with flowers under a blue sky
garden=(-size ${SW}x${SH} gradient:"#bfe6ff-#eaf7ff")
flowers=""
for k in 0 1 2 3 4 5 6 7 8; do
  x=$((20 + k * 35)); y=$((170 + (k * 37) % 30))
  c=$(( k % 3 ))
  col=("#f25f7a" "#f7d23e" "#b57ce8")
  flowers+=" fill #3d8b3d rectangle $((x-1)),$y $((x+1)),235"
  flowers+=" fill ${col[$c]} circle $((x-7)),$y $((x-7)),$((y+6)) circle $((x+7)),$y $((x+7)),$((y+6))"
  flowers+=" circle $x,$((y-7)) $x,$((y-1)) circle $x,$((y+7)) $x,$((y+13)) fill #fff3b0 circle $x,$y $x,$((y+4))"
done
convert "${garden[@]}" \
  -fill "#ffe066" -draw "circle 270,45 270,70" \
  -fill white -draw "ellipse 80,50 36,14 0,360 ellipse 110,42 28,14 0,360" \
  -fill "#6cbf4f" -draw "ellipse 160,250 240,90 0,360" \
  -fill "#4e9c3a" -draw "ellipse 40,180 40,40 0,360 ellipse 290,175 45,45 0,360" \
  -draw "$flowers" \
  "${JPEG[@]}" "$out/garden.jpg"

# the sea with a small sailing boat
convert -size ${SW}x${SH} gradient:"#ffd7a8-#9fd0f0" \
  -fill "#fff2a0" -draw "circle 230,90 230,118" \
  -fill "#2f7fb8" -draw "rectangle 0,130 320,240" \
  -fill "#3f93cc" -draw "rectangle 0,160 320,240" \
  -fill "#56a9dd" -draw "rectangle 0,195 320,240" \
  -stroke "#e6f4ff" -strokewidth 2 -fill none \
  -draw "path 'M 20,150 Q 35,143 50,150' path 'M 200,175 Q 215,168 230,175' path 'M 90,210 Q 105,203 120,210' path 'M 260,220 Q 275,213 290,220'" \
  -stroke none -fill "#7a4a2a" -draw "polygon 70,150 140,150 130,162 80,162" \
  -fill white -draw "polygon 104,148 104,90 136,146" \
  -fill "#f25f5c" -draw "polygon 101,148 101,100 76,146" \
  "${JPEG[@]}" "$out/sea.jpg"

# a big smiling face, close up
convert -size ${SW}x${SH} gradient:"#fff5c2-#ffc96b" \
  -fill "#ffd23f" -stroke "#e0a800" -strokewidth 4 -draw "circle 160,120 160,215" \
  -stroke none -fill "#3a2a1a" -draw "ellipse 128,95 10,16 0,360 ellipse 192,95 10,16 0,360" \
  -fill "rgba(240,100,100,0.35)" -draw "ellipse 110,135 16,8 0,360 ellipse 210,135 16,8 0,360" \
  -stroke "#3a2a1a" -strokewidth 7 -fill none -draw "path 'M 110,145 Q 160,200 210,145'" \
  "${JPEG[@]}" "$out/smile.jpg"

# Ilvea's room: a window, a bookshelf and a plant
convert -size ${SW}x${SH} gradient:"#f6e7d7-#e6cfb5" \
  -fill "#a9744f" -draw "rectangle 0,200 320,240" \
  -fill "#8fd0f5" -stroke "#ffffff" -strokewidth 6 -draw "rectangle 30,40 130,140" \
  -draw "line 80,40 80,140 line 30,90 130,90" \
  -stroke none -fill "#7a4a2a" -draw "rectangle 190,60 300,200" \
  -fill "#5b3720" -draw "rectangle 196,66 294,104 rectangle 196,112 294,150 rectangle 196,158 294,194" \
  -fill "#e05a5a" -draw "rectangle 200,72 210,104" -fill "#4a8fd6" -draw "rectangle 212,78 222,104" \
  -fill "#f0b030" -draw "rectangle 224,70 232,104" -fill "#53a653" -draw "rectangle 240,118 252,150" \
  -fill "#8e62c9" -draw "rectangle 254,122 264,150" -fill "#d94a3a" -draw "rectangle 210,164 222,194" \
  -fill "#c06a3a" -draw "polygon 140,200 170,200 165,170 145,170" \
  -fill "#3d8b3d" -draw "ellipse 148,150 8,22 -20,340 ellipse 162,150 8,22 -20,340 ellipse 155,140 7,26 0,360" \
  "${JPEG[@]}" "$out/room.jpg"

# a single flower
convert -size ${SW}x${SH} gradient:"#e9f7e4-#b8e0a8" \
  -fill "#3d8b3d" -draw "rectangle 157,120 163,240" \
  -draw "ellipse 190,190 26,10 -30,330" \
  -fill "#f25f7a" -draw "circle 160,70 160,98 circle 200,100 200,128 circle 185,145 185,173 circle 135,145 135,173 circle 120,100 120,128" \
  -fill "#ffd23f" -draw "circle 160,110 160,135" \
  "${JPEG[@]}" "$out/flower.jpg"

echo "pictures written to $out"
