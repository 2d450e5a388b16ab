#!/bin/sh
# The command-line tools built for Node (build-web/node/NAME.js) against the
# native ones: for each program and set of arguments, on the same pictures,
# both write the very same files, print the same text and end with the same
# status, refusals of bad input included.
#   tools_test.sh NODE_PROGRAM_DIR NATIVE_BIN_DIR WORK_DIR
set -e
node_dir=$(realpath "$1")
native_bin=$(realpath "$2")
work=$3
rm -rf "$work"
mkdir -p "$work/pictures"
work=$(realpath "$work")
cd "$work/pictures"
# The pictures: nvsample's photographs (24-bit, bottom-up 16-bit, 32-bit),
# a run-length TARGA, palette images of every type the converters read, a
# planar RGB TIFF as Microtek scanners write them, and broken files.
"$native_bin/nvsample" -w 640 -h 480 PHOTO.TGA >/dev/null
"$native_bin/nvsample" -w 320 -h 200 -d 16 -b -s 7 HIGH.TGA >/dev/null
"$native_bin/nvsample" -w 200 -h 150 -d 32 -s 3 ALPHA.TGA >/dev/null
convert PHOTO.TGA -compress RLE RLE.TGA
# Palette images of a picture by the native nuvekq, renamed NAME.PCX, .PNG.
palette_image() { # picture (no .TGA), name, nuvekq's options
  picture=$1
  name=$2
  shift 2
  mkdir made && cp "$picture.TGA" made/
  (cd made && "$native_bin/nuvekq" "$@" "$picture.TGA" >/dev/null)
  for file in made/"$picture".P*; do mv "$file" "$name.${file##*.}"; done
  rm -r made
}
palette_image PHOTO POP /Z /N
palette_image PHOTO MEDIAN /Am /Z
palette_image ALPHA SIXTEEN /Pa /Z
convert POP.PCX GIFTED.GIF
convert SIXTEEN.PCX -compress none PALETTE.TIF
# Microtek's layout: three planes (red, green, blue) of bytes in one strip,
# after a directory of seven entries.
node -e '
  const [name, width, height] = [process.argv[1], 97, 61];
  const entries = [[256, 3, 1, width], [257, 3, 1, height], [258, 3, 1, 8], [259, 3, 1, 1], [273, 4, 1, 98],
    [277, 3, 1, 3], [284, 3, 1, 2]];
  const file = Buffer.alloc(98 + 3 * width * height);
  file.write("II*", 0, "latin1");
  file.writeUInt32LE(8, 4);
  file.writeUInt16LE(entries.length, 8);
  entries.forEach(([tag, type, count, value], i) => {
    file.writeUInt16LE(tag, 10 + 12 * i);
    file.writeUInt16LE(type, 12 + 12 * i);
    file.writeUInt32LE(count, 14 + 12 * i);
    file.writeUInt32LE(value, 18 + 12 * i);
  });
  for (let i = 0; i < 3 * width * height; ++i) file[98 + i] = (i * 7 + (i >> 5)) & 255;
  require("fs").writeFileSync(name, file);' SCAN.TIF
head -c 2000 SCAN.TIF > SHORT.TIF
head -c 5000 PHOTO.TGA > SHORT.TGA
head -c 3000 POP.PCX > SHORT.PCX
printf 'not a picture' > JUNK.TGA

# The one line that depends on the machine is how many files of a set
# nuvekq reduces at a time (its cores, under Node one): both are told three.
# Node gives no threads, so there the program does that work itself.
export NUVEK_JOBS=3
passed=0
failed=0
# One run of each side in a directory of its own holding the pictures.
compare() {
  program=$1
  shift
  for side in native node; do
    rm -rf "$work/$side" && cp -r "$work/pictures" "$work/$side"
    status=0
    if [ $side = native ]; then
      (cd "$work/$side" && "$native_bin/$program" "$@" >printed.txt 2>&1) || status=$?
    else
      (cd "$work/$side" && node "$node_dir/$program.js" "$@" >printed.txt 2>&1) || status=$?
    fi
    echo "$status" > "$work/$side/status.txt"
  done
  # What the run made or changed.
  made=$(cd "$work/native" && for file in *; do
    [ "$file" = printed.txt ] || [ "$file" = status.txt ] || cmp -s "$file" "$work/pictures/$file" || printf '%s ' "$file"
  done)
  if diff -r "$work/native" "$work/node" >"$work/differences.txt" 2>&1; then
    passed=$((passed + 1))
    echo "ok     $program $*: ${made}status $(cat "$work/native/status.txt")"
  else
    failed=$((failed + 1))
    echo "FAILED $program $* under Node differs from the native run:"
    head -n 20 "$work/differences.txt"
    mkdir -p "$work/failed/$program" && cp -r "$work/native" "$work/node" "$work/failed/$program/"
  fi
}

compare nuvekq /Z PHOTO.TGA
compare nuvekq /Am /N PHOTO.TGA
compare nuvekq /Ab /R /Z /N PHOTO.TGA
compare nuvekq /P64 /C2 /Z HIGH.TGA
compare nuvekq /Pa /T /Z ALPHA.TGA
compare nuvekq /Pd /N PHOTO.TGA
compare nuvekq /Z RLE.TGA
compare nuvekq /S /Z /N PHOTO.TGA HIGH.TGA ALPHA.TGA
compare nuvekq /Z SHORT.TGA
compare nuvekq /Z JUNK.TGA
compare nuvekq /Z NONE.TGA
compare nuvekq
compare tgafit PHOTO.TGA FIT.TGA 200 150
compare tgafit /A /16 PHOTO.TGA FIT.TGA 300 300
compare tgafit /P /32 HIGH.TGA FIT.TGA 500 333
compare tgafit SHORT.TGA FIT.TGA 100 100
compare tgaplain RLE.TGA PLAIN.TGA
compare tgaplain SHORT.TGA PLAIN.TGA
compare convimg POP.PCX
compare convimg /24 GIFTED.GIF PALETTE.TIF MEDIAN.PCX
compare convimg /32 POP.PNG
compare convimg SHORT.PCX
compare palmix POP.PCX GIFTED.GIF POP.PNG
compare palmix POP.PCX MEDIAN.PCX
compare palmix POP.PNG SIXTEEN.PCX
compare palmix POP.PNG JUNK.TGA
compare scanconv SCAN.TIF
compare scanconv PALETTE.TIF
compare scanconv SHORT.TIF
compare nvsetup --mode 27 --fine 1 --output SETUP.CFG
compare nvsetup --mode 99
compare nvsample -w 300 -h 200 -d 16 -s 5 MADE.TGA

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
