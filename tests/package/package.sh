#!/bin/sh
# Builds the Debian package from a Release build of its own (the tests' own
# build carries the sanitizers, no build to ship), with Debian's hardening
# flags when dpkg-buildflags is there; unpacks it into a scratch root with
# dpkg-deb -x and checks what it holds: its dependencies, every program
# running from there, every manual page rendering without a warning, the
# menu entry, and lintian's verdict where lintian is installed.
#   package.sh SOURCE_DIR WORK_DIR PROGRAM...
set -eu
source_dir=$1
work=$2
shift 2
programs="$*"

for tool in cmake cpack dpkg-deb man gzip; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed: package test skipped"
    exit 77
  fi
done

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

build=$work/build
mkdir -p "$build"
cxxflags=""
ldflags=""
if command -v dpkg-buildflags >/dev/null 2>&1; then
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  ldflags=$(dpkg-buildflags --get LDFLAGS)
fi
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNUVEK_TESTS=OFF -DNUVEK_BENCH=OFF \
  -DNUVEK_SANITIZE=OFF -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >"$work/configure.log"
cmake --build "$build" -j4 >"$work/build.log" || { tail -n 40 "$work/build.log"; exit 1; }
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$build"/nuvek_*.deb)
echo "package: $deb"
dpkg-deb --info "$deb"
echo "files:"
dpkg-deb --contents "$deb" | awk '{ print $6 }' | grep -v '/$'

# Dependencies: the libraries the programs link.
depends=$(dpkg-deb --field "$deb" Depends)
for library in libsdl2-2.0-0 libpng16-16 libjpeg62-turbo libtiff6; do
  echo "$depends" | tr ',' '\n' | grep -q "^ *$library\( \|$\)" || fail "Depends lacks $library: $depends"
done

root=$work/root
rm -rf "$root"
dpkg-deb -x "$deb" "$root"

# Exactly the programs, a page for each.
installed=$(ls "$root/usr/bin" | sort | tr '\n' ' ')
wanted=$(printf '%s\n' $programs | sort | tr '\n' ' ')
[ "$installed" = "$wanted" ] || fail "usr/bin holds '$installed', not '$wanted'"
pages=$(ls "$root/usr/share/man/man1" | sed 's/\.1\.gz$//' | sort | tr '\n' ' ')
[ "$pages" = "$wanted" ] || fail "man1 holds pages for '$pages', not '$wanted'"
for file in usr/share/applications/nuvek.desktop usr/share/icons/hicolor/scalable/apps/nuvek.svg \
            usr/share/doc/nuvek/README.md usr/share/doc/nuvek/copyright usr/share/doc/nuvek/changelog.gz; do
  [ -s "$root/$file" ] || fail "$file is missing"
done

# Every program from the unpacked root, in a scratch directory, with an
# environment that names nothing of the build: its usage line (and status).
# nuvek itself runs headless on a configuration and a picture the unpacked
# nvsetup and nvsample made, and draws its screen with the fonts it holds.
run=$work/run
rm -rf "$run"
mkdir -p "$run"
bin=$root/usr/bin
runs() { # program expected-status expected-text [environment...] -- arguments...
  program=$1 status=$2 text=$3
  shift 3
  environment=""
  while [ "$1" != "--" ]; do environment="$environment $1"; shift; done
  shift
  set +e
  (cd "$run" && env -i PATH=/usr/bin:/bin HOME="$run" TMPDIR="$run" $environment "$bin/$program" "$@") \
    >"$run/out" 2>&1 </dev/null
  got=$?
  set -e
  [ "$got" -eq "$status" ] || fail "$program $*: status $got, not $status: $(cat "$run/out")"
  [ -z "$text" ] || grep -qF -- "$text" "$run/out" || fail "$program $*: no '$text' in: $(cat "$run/out")"
  checked="$checked $program"
}
checked=""
runs nuvekq 1 "usage: nuvekq [options] input_file" --
runs tgafit 1 "Usage: tgafit [options] inputname outputname [destwidth destheight]" --
runs convimg 1 "Usage: convimg [options] filename(s)..." --
runs scanconv 1 "usage: scanconv infile" --
runs tgaplain 1 "Usage: tgaplain infile outfile" --
runs palmix 1 "Usage: palmix filenames..." --
runs FBSNAP 2 "Usage:FBSNAP filename.ext" NUVEK_BOARD=EV680 --
runs nvsample 1 "usage: nvsample" --
runs nvsetup 0 "Usage: nvsetup" -- --help
runs nvsetup 0 "Wrote" -- --mode 8
runs nvsample 0 "" -- -w 200 -h 150 photo.tga
printf 'key Enter\nkey Home\nsnapshot shot.ppm\nkey Ctrl-X\n' >"$run/run.script"
runs nuvek 0 "Have a pleasant day." NUVEK_HEADLESS=1 NUVEK_SCRIPT=run.script -- photo.tga
[ -s "$run/shot.ppm" ] || fail "nuvek wrote no snapshot"
for program in $programs; do
  case " $checked " in
    *" $program "*) ;;
    *) fail "$program is installed but not run here" ;;
  esac
done

# Manual pages: man renders each without a warning.
for page in "$root"/usr/share/man/man1/*.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page failed"
  [ -z "$warnings" ] || fail "man -l $page: $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^EXIT STATUS" || fail "$page has no EXIT STATUS"
done

# The menu entry opens a picture handed over by a file manager.
desktop=$root/usr/share/applications/nuvek.desktop
grep -q '^Exec=nuvek %f$' "$desktop" || fail "nuvek.desktop does not start nuvek on %f"
grep -q '^MimeType=.*image/png' "$desktop" || fail "nuvek.desktop names no picture types"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
fi

# lintian: every error and warning is a failure; its notes are shown.
if command -v lintian >/dev/null 2>&1; then
  echo "lintian:"
  lintian --display-info --fail-on error,warning "$deb" 2>&1 | grep -v '^running with root privileges' ||
    fail "lintian found errors or warnings"
else
  echo "lintian is not installed: not run"
fi

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "package ok"
