#!/bin/sh
# Builds nuvek for the browser with Debian's emscripten into build-web/
# (index.html, nuvek.js, nuvek.wasm), the command-line tools for Node
# (build-web/node/), and the engine and format test suites as WebAssembly
# programs that run under Node.
#   scripts/web.sh                builds (offline once the sources are there)
#   scripts/web.sh serve [PORT]   serves build-web/ on 127.0.0.1 (8080)
#   WEB_PROFILING=1 scripts/web.sh  names the program's functions in
#                                 nuvek.wasm for the browser's profiler
#   scripts/web.sh test           builds, then runs the WebAssembly test
#                                 suites and the tools (against the native
#                                 ones) under Node, and the browser test
#                                 (headless Chromium); the native programs
#                                 are those of NATIVE_BIN, build-asan/bin
#                                 unless set
# zlib, libpng, libjpeg-turbo and libtiff are built from Debian's source
# packages of the same versions the native build links, so a picture decodes
# to the same bytes in the page as on the desktop. The sources are fetched
# once into build-web/debian/ through apt-get from the machine's own Debian
# archive entries (as source entries, in a private apt state).
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
out=$root/build-web
# emcc's JavaScript optimiser (from -O1 on) needs Debian's acorn.
export NODE_PATH=/usr/share/nodejs
jobs=${WEB_JOBS:-$(nproc)}

serve() {
  port=${1:-8080}
  case "$port" in
    *[!0-9]*|"") echo "usage: scripts/web.sh serve [PORT]" >&2; exit 2 ;;
  esac
  [ -f "$out/index.html" ] || { echo "build-web/index.html is missing: run scripts/web.sh first" >&2; exit 1; }
  echo "nuvek in the browser: http://127.0.0.1:$port/"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$out" "$port"
}

# Debian's source entries for the archive the machine installs from: every
# entry of this release (its codename among the suites), as deb-src.
write_source_entries() {
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  target=$1
  : > "$target/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    grep -E "^deb[[:space:]].*[[:space:]]$codename" /etc/apt/sources.list | sed 's/^deb[[:space:]]/deb-src /' >> "$target/sources.list" || true
  fi
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v codename="$codename" '
      BEGIN { RS = ""; ORS = "\n\n" }
      $0 ~ "Suites:[^\n]*" codename { sub(/Types:[^\n]*/, "Types: deb-src"); print }
    ' "$file" > "$target/parts/$(basename "$file")"
  done
}

fetch_sources() {
  debian=$out/debian
  [ -f "$debian/fetched" ] && return 0
  rm -rf "$debian"
  mkdir -p "$debian/apt/lists/partial" "$debian/apt/parts" "$debian/packages" "$debian/src"
  write_source_entries "$debian/apt"
  apt="-o Dir::Etc::SourceList=$debian/apt/sources.list -o Dir::Etc::SourceParts=$debian/apt/parts
    -o Dir::State::Lists=$debian/apt/lists -o APT::Sandbox::User=root"
  # shellcheck disable=SC2086
  apt-get $apt update >"$debian/apt/update.log" 2>&1 || { cat "$debian/apt/update.log" >&2; exit 1; }
  # shellcheck disable=SC2086
  (cd "$debian/packages" && apt-get $apt source --download-only zlib libpng1.6 libjpeg-turbo tiff >"$debian/apt/source.log" 2>&1) \
    || { cat "$debian/apt/source.log" >&2; exit 1; }
  for name in zlib libpng1.6 libjpeg-turbo tiff; do
    dsc=$(ls "$debian/packages/${name}"_*.dsc | head -n 1)
    dpkg-source --no-check -x "$dsc" "$debian/src/$name" >/dev/null
  done
  touch "$debian/fetched"
}

# CMake with emscripten's toolchain. Its own wrapper names an emulator flag
# that newer Node versions refuse, so every program a configure check runs
# would fail; Node runs them here without its fetch, which the loader would
# otherwise use on a file path.
emscripten_cmake() {
  cmake -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" "$@"
}

# One library from its Debian source with CMake, into the sysroot.
build_library() {
  name=$1; shift
  [ -f "$out/third/$name.done" ] && return 0
  emscripten_cmake -S "$out/debian/src/$name" -B "$out/third/$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$out/sysroot" -DCMAKE_PREFIX_PATH="$out/sysroot" -DCMAKE_FIND_ROOT_PATH="$out/sysroot" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$out/third/$name.log" 2>&1 || { tail -n 30 "$out/third/$name.log" >&2; exit 1; }
  cmake --build "$out/third/$name" -j"$jobs" --target install >>"$out/third/$name.log" 2>&1 \
    || { tail -n 30 "$out/third/$name.log" >&2; exit 1; }
  touch "$out/third/$name.done"
}

build_libraries() {
  mkdir -p "$out/third" "$out/sysroot"
  # Debian's zlib source lacks the files its CMake build lists for Windows:
  # its own configure script builds it, in a copy of the source.
  if [ ! -f "$out/third/zlib.done" ]; then
    rm -rf "$out/third/zlib" && cp -r "$out/debian/src/zlib" "$out/third/zlib"
    (cd "$out/third/zlib" && emconfigure ./configure --static --prefix="$out/sysroot" && emmake make -j"$jobs" install) \
      >"$out/third/zlib.log" 2>&1 || { tail -n 30 "$out/third/zlib.log" >&2; exit 1; }
    touch "$out/third/zlib.done"
  fi
  build_library libpng1.6 -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
    -DZLIB_ROOT="$out/sysroot"
  build_library libjpeg-turbo -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
  build_library tiff -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF \
    -Djbig=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlerc=OFF -Dlibdeflate=OFF -Djpeg=ON -Dzlib=ON \
    -DZLIB_ROOT="$out/sysroot"
}

build() {
  scripts/deps.sh web
  fetch_sources
  build_libraries
  emscripten_cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release -DNUVEK_BENCH=OFF -DNUVEK_TESTS="${WEB_TESTS:-ON}" \
    -DNUVEK_WEB_PROFILING="${WEB_PROFILING:-0}" \
    -DCMAKE_PREFIX_PATH="$out/sysroot" -DCMAKE_FIND_ROOT_PATH="$out/sysroot" >"$out/configure.log" 2>&1 \
    || { tail -n 30 "$out/configure.log" >&2; exit 1; }
  cmake --build "$out" -j"$jobs"
}

# The page in Debian's Chromium, driven by puppeteer-core (the version the
# lock file pins; it downloads no browser), beside the native programs.
browser_test() {
  native_bin=${NATIVE_BIN:-$root/build-asan/bin}
  [ -x "$native_bin/nuvek" ] || { echo "browser test: no native nuvek in $native_bin" >&2; exit 1; }
  test_dir=$out/browser-test
  mkdir -p "$test_dir"
  cp web/test/package.json web/test/package-lock.json web/test/browser_test.js web/test/page_server.js "$test_dir/"
  if [ ! -d "$test_dir/node_modules/puppeteer-core" ]; then
    (cd "$test_dir" && { npm ci --no-audit --no-fund >npm.log 2>&1 || npm ci --no-audit --no-fund >npm.log 2>&1; }) \
      || { cat "$test_dir/npm.log" >&2; exit 1; }
  fi
  (cd "$test_dir" && PUPPETEER_SKIP_DOWNLOAD=1 node browser_test.js "$out" "$native_bin" "$test_dir/work")
}

case "${1:-}" in
  "") build ;;
  serve) serve "$2" ;;
  test)
    build
    cd "$out"
    ctest --output-on-failure -j"$jobs" --timeout 600
    cd "$root"
    web/test/tools_test.sh "$out/node" "${NATIVE_BIN:-$root/build-asan/bin}" "$out/tools-test"
    browser_test
    ;;
  *) echo "usage: scripts/web.sh [serve [PORT] | test]" >&2; exit 2 ;;
esac
