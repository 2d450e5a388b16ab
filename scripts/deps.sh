#!/bin/sh
# Installs the Debian packages the build, the tests and the peer checks need,
# when any of them is missing. Runs apt-get through sudo when not root.
set -e
packages="cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev
  imagemagick netpbm libtiff-tools giflib-tools ghostscript pngquant
  xvfb xdotool x11-apps openbox wmctrl kbd console-setup-linux clang libclang-rt-14-dev"
missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y $missing
