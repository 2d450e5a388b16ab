#!/bin/sh
# Makes small valid files as starting points for the fuzz harnesses, one
# directory per harness under the given directory. Files come from
# ImageMagick where it writes the format; missing tools only mean fewer seeds.
set -e
out=${1:?usage: fuzz_seeds.sh directory}
mkdir -p "$out"
have() { command -v "$1" >/dev/null 2>&1; }

if have convert; then
  mkdir -p "$out/gif_lzw"
  convert -size 7x5 gradient:red-blue -colors 16 GIF87:"$out/gif_lzw/gradient16.gif"
  convert -size 33x9 plasma:fractal -seed 3 -colors 256 GIF87:"$out/gif_lzw/plasma256.gif" 2>/dev/null || true
  convert -size 12x11 pattern:checkerboard -interlace GIF GIF87:"$out/gif_lzw/interlaced.gif"
  convert -size 3x2 xc:white -colors 2 GIF87:"$out/gif_lzw/two.gif"
  if have gifsicle; then
    # GIF89a with a comment, transparency, a loop and a frame with a local table.
    gifsicle --comment seed --transparent 1 --loopcount=forever "$out/gif_lzw/gradient16.gif" \
      "$out/gif_lzw/two.gif" > "$out/gif_lzw/animated89a.gif" 2>/dev/null || true
  fi
  mkdir -p "$out/tiff"
  convert -size 9x20 gradient:red-blue -type Palette -compress None \
    -define tiff:rows-per-strip=4 "$out/tiff/palette.tif"
  convert -size 6x13 gradient:green-blue -type TrueColor -compress None \
    -define tiff:rows-per-strip=5 "$out/tiff/rgb.tif"
  if have tiffcp; then
    # Palette files for the libtiff fallback: Motorola order, compressed, tiled.
    tiffcp -B -c lzw "$out/tiff/palette.tif" "$out/tiff/palette_motorola_lzw.tif"
    tiffcp -c packbits -t -w 16 -l 16 "$out/tiff/palette.tif" "$out/tiff/palette_tiled.tif"
  fi
fi

if have convert; then
  mkdir -p "$out/photo_load"
  convert -seed 4 -size 19x13 plasma:fractal PNG24:"$out/photo_load/rgb.png"
  convert -seed 4 -size 19x13 plasma:fractal -alpha set -interlace PNG PNG32:"$out/photo_load/alpha.png"
  convert -seed 4 -size 19x13 plasma:fractal -quality 80 "$out/photo_load/baseline.jpg"
  convert -seed 4 -size 19x13 plasma:fractal -interlace JPEG "$out/photo_load/progressive.jpg"
  if have tiffcp; then
    convert -seed 4 -size 19x13 plasma:fractal -compress none "$out/photo_load/plain.tif"
    tiffcp -B -c lzw:2 "$out/photo_load/plain.tif" "$out/photo_load/motorola_lzw.tif"
    tiffcp -c zip -t -w 16 -l 16 "$out/photo_load/plain.tif" "$out/photo_load/tiled.tif"
  fi
fi

if have convert; then
  mkdir -p "$out/pcx" "$out/targa"
  convert -seed 3 -size 21x7 plasma:fractal -colors 200 -type Palette PCX:"$out/pcx/palette256.pcx"
  convert -size 9x5 gradient:red-blue -type TrueColor -orient TopLeft -compress RLE TGA:"$out/targa/top_rle.tga"
  convert -size 9x5 gradient:green-blue -type TrueColor -flip -orient BottomLeft TGA:"$out/targa/bottom.tga"
  convert -size 6x3 xc:orange -depth 8 -type TrueColorAlpha -compress RLE TGA:"$out/targa/alpha_rle.tga" 2>/dev/null || true
  if have ppmtopcx; then
    convert -seed 5 -size 13x6 plasma:fractal -colors 16 PPM:- | ppmtopcx > "$out/pcx/planes16.pcx" 2>/dev/null
  fi
  mkdir -p "$out/png_palette"
  convert -seed 6 -size 15x7 plasma:fractal -colors 4 -define png:bit-depth=2 PNG8:"$out/png_palette/depth2.png"
  convert -seed 6 -size 15x7 plasma:fractal -colors 16 -interlace PNG PNG8:"$out/png_palette/interlaced.png"
fi
