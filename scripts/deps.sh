#!/bin/sh
# Installs the Debian packages the suite needs, when any of them is missing.
# Runs apt-get through sudo when not root.
#   scripts/deps.sh build   what building the programs needs
#   scripts/deps.sh         that and what the tests, the peer checks, the
#                           window tests, clang-tidy and the fuzzing need
set -e
build_set="cmake g++ make libsdl2-dev console-setup-linux libpng-dev libjpeg62-turbo-dev libtiff-dev"
test_set="libgtest-dev libgmock-dev libbenchmark-dev
  imagemagick netpbm libtiff-tools giflib-tools gifsicle libjpeg-turbo-progs ghostscript pngquant pngcheck
  xvfb xdotool x11-apps openbox wmctrl kbd clang clang-tidy libclang-rt-14-dev
  lintian man-db dpkg-dev python3-xlib"
case "${1:-test}" in
  build) packages=$build_set ;;
  test) packages="$build_set $test_set" ;;
  *) echo "usage: scripts/deps.sh [build|test]" >&2; exit 2 ;;
esac
missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y $missing
