#!/bin/sh
# Installs the Debian packages the suite needs, when any of them is missing.
# Runs apt-get through sudo when not root.
#   scripts/deps.sh build   what building the programs needs
#   scripts/deps.sh web     what the browser build needs (emscripten, the
#                           tools that unpack Debian's source packages)
#   scripts/deps.sh         all that and what the tests, the peer checks, the
#                           window tests, the browser test, clang-tidy and the
#                           fuzzing need
set -e
build_set="cmake g++ make libsdl2-dev console-setup-linux libpng-dev libjpeg62-turbo-dev libtiff-dev"
test_set="libgtest-dev libgmock-dev libbenchmark-dev
  imagemagick netpbm libtiff-tools giflib-tools gifsicle libjpeg-turbo-progs ghostscript pngquant pngcheck
  xvfb xdotool x11-apps openbox wmctrl kbd clang clang-tidy libclang-rt-14-dev
  lintian man-db dpkg-dev python3-xlib"
web_set="cmake make emscripten dpkg-dev xz-utils bzip2 python3"
# The browser test's browser (the test set only).
browser_set="chromium"
case "${1:-test}" in
  build) packages=$build_set ;;
  web) packages=$web_set ;;
  test) packages="$build_set $web_set $test_set $browser_set" ;;
  *) echo "usage: scripts/deps.sh [build|web|test]" >&2; exit 2 ;;
esac
missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
# npm drives the browser test; a Node from elsewhere may bring its own.
if [ "${1:-test}" = test ] && ! command -v npm >/dev/null 2>&1; then
  missing="$missing npm"
fi
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y $missing
