#!/bin/sh
# nuvekq built for Node (build-web/node/nuvekq.js) against the native nuvekq:
# for each set of options, on the same TARGA pictures, both write the very
# same PCX and PNG files, print the same text and end with the same status,
# refusals of bad input included.
#   tools_test.sh NODE_PROGRAM_DIR NATIVE_BIN_DIR WORK_DIR
set -e
node_dir=$(realpath "$1")
native_bin=$(realpath "$2")
work=$3
rm -rf "$work"
mkdir -p "$work/pictures"
work=$(realpath "$work")
cd "$work/pictures"
"$native_bin/nvsample" -w 640 -h 480 PHOTO.TGA >/dev/null
"$native_bin/nvsample" -w 320 -h 200 -d 16 -b -s 7 HIGH.TGA >/dev/null
"$native_bin/nvsample" -w 200 -h 150 -d 32 -s 3 ALPHA.TGA >/dev/null
head -c 5000 PHOTO.TGA > SHORT.TGA
printf 'not a picture' > JUNK.TGA

# The one line that depends on the machine is how many files of a set are
# reduced at a time (its cores, under Node one): both are told three. Node
# gives no threads, so there the program does that work itself.
export NUVEK_JOBS=3
passed=0
failed=0
# One run of each program in a directory of its own holding the pictures.
compare() {
  what=$1
  shift
  for side in native node; do
    rm -rf "$work/$side" && cp -r "$work/pictures" "$work/$side"
    status=0
    if [ $side = native ]; then
      (cd "$work/$side" && "$native_bin/nuvekq" "$@" >printed.txt 2>&1) || status=$?
    else
      (cd "$work/$side" && node "$node_dir/nuvekq.js" "$@" >printed.txt 2>&1) || status=$?
    fi
    echo "$status" > "$work/$side/status.txt"
  done
  if diff -r "$work/native" "$work/node" >"$work/differences.txt" 2>&1; then
    passed=$((passed + 1))
    echo "ok     nuvekq $what: $(cd "$work/native" && ls ./*.PCX ./*.PNG 2>/dev/null | tr '\n' ' ')status $(cat "$work/native/status.txt")"
  else
    failed=$((failed + 1))
    echo "FAILED nuvekq $what under Node differs from the native run:"
    head -n 20 "$work/differences.txt"
    mkdir -p "$work/failed" && cp -r "$work/native" "$work/node" "$work/failed/" 2>/dev/null || true
  fi
}

compare "/Z (popularity, 256 colours, PCX)" /Z PHOTO.TGA
compare "/Am /N (median cut, palette PNG)" /Am /N PHOTO.TGA
compare "/Ab /R /Z /N (biased median cut refined, both files)" /Ab /R /Z /N PHOTO.TGA
compare "/P64 /C2 /Z on a bottom-up 16-bit picture" /P64 /C2 /Z HIGH.TGA
compare "/Pa /T /Z (16 analogue colours, KessaDither)" /Pa /T /Z ALPHA.TGA
compare "/Pd /N (16 digital colours)" /Pd /N PHOTO.TGA
compare "/S /Z /N (one palette shared by several files)" /S /Z /N PHOTO.TGA HIGH.TGA ALPHA.TGA
compare "/Z on a truncated picture" /Z SHORT.TGA
compare "/Z on a file that is no picture" /Z JUNK.TGA
compare "/Z on a missing file" /Z NONE.TGA
compare "with no file (usage)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
