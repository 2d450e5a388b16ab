# Sourced by the window tests: checks their tools, makes a work directory,
# starts Xvfb on a free display and removes it all at exit.
#   xvfb_session TOOL...
# skips (77) when a tool is missing. The server picks its display number
# itself (-displayfd), so window tests run side by side never share one. The
# screen is 1280 x 1024 unless the calling script sets $xvfb_screen (as
# "1366x768x24"). It may set $program and $manager to processes of its own;
# they are ended at exit too.
program=""
manager=""
xvfb=""
work=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null
  [ -n "$manager" ] && kill "$manager" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  [ -n "$work" ] && rm -rf "$work"
}
fail() { echo "FAILED: $*"; exit 1; }

xvfb_session() {
  for tool in Xvfb xdotool "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
  done
  work=$(mktemp -d)
  trap cleanup EXIT
  Xvfb -displayfd 3 -screen 0 "${xvfb_screen:-1280x1024x24}" -nolisten tcp \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  tries=0
  until [ -s "$work/display" ]; do
    kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    tries=$((tries + 1)); [ $tries -gt 300 ] && fail "Xvfb did not start"; sleep 0.1
  done
  export DISPLAY=":$(head -n 1 "$work/display")"
  tries=0
  until xdotool getdisplaygeometry >/dev/null 2>&1; do
    tries=$((tries + 1)); [ $tries -gt 100 ] && fail "Xvfb did not answer"; sleep 0.1
  done
}

# Starts openbox (into $manager) and waits until it manages the display. A
# window manager started the moment the server answers may still miss it:
# it is started again when it gave up.
xvfb_window_manager() {
  tries=0
  until wmctrl -m >/dev/null 2>&1; do
    if [ -z "$manager" ] || ! kill -0 "$manager" 2>/dev/null; then
      HOME=$work openbox --sm-disable >"$work/openbox.log" 2>&1 &
      manager=$!
    fi
    tries=$((tries + 1)); [ $tries -gt 100 ] && fail "openbox did not start: $(cat "$work/openbox.log")"; sleep 0.1
  done
}

# The colour of a pixel of $work/shot.png (or of the file named third) as
# "r,g,b".
shot_colour() { # x y [file]
  convert "${3:-$work/shot.png}" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:
}
# Whether a colour "r,g,b" is within the tolerance (8 unless given) of the
# wanted one in every channel: the 6-bit DAC (and filtered scaling) may leave
# a colour a step off.
near() { # colour, wanted r g b, [tolerance]
  echo "$1" | awk -F, -v r="$2" -v g="$3" -v b="$4" -v t="${5:-8}" \
    'function d(a, w) { return a > w ? a - w : w - a } { exit !(d($1, r) <= t && d($2, g) <= t && d($3, b) <= t) }'
}

# Screenshots into $work/shot.png, of the root window or of the window
# $shot_window names, until the check passes (a loaded machine may be slow to
# show a frame): true once it passes, false after 10 s.
until_shown() { # check command
  tries=0
  while :; do
    import -window "${shot_window:-root}" "$work/shot.png" 2>/dev/null && "$@" && return 0
    tries=$((tries + 1)); [ $tries -gt 50 ] && return 1
    sleep 0.2
  done
}

# How many lines of the program's output ($work/out.txt) match the pattern.
lines() { grep -c "$1" "$work/out.txt"; }
# Waits until the output holds that many lines matching the pattern, for up
# to the given tenths of a second (150 unless given), failing with the
# message after that.
wait_lines() { # pattern count message [tenths]
  tries=0
  until [ "$(lines "$1")" -ge "$2" ]; do
    tries=$((tries + 1)); [ $tries -gt "${4:-150}" ] && fail "$3: $(tail -n 5 "$work/out.txt")"; sleep 0.1
  done
}

# Waits up to a minute for a window whose title begins with the name; sets
# $window and its geometry ($X, $Y, $WIDTH, $HEIGHT). The file named second
# holds the program's output, shown when no window comes.
wait_for_window() { # name output-file
  window=""
  tries=0
  while [ -z "$window" ]; do
    window=$(xdotool search --name "^$1" 2>/dev/null | head -n 1)
    if [ -z "$window" ] && [ -n "$program" ] && ! kill -0 "$program" 2>/dev/null; then
      wait "$program"
      fail "$1 ended with status $? before its window appeared: $(cat "$2")"
    fi
    tries=$((tries + 1)); [ $tries -gt 600 ] && fail "no window for $1 appeared: $(cat "$2")"
    [ -z "$window" ] && sleep 0.1
  done
  eval "$(xdotool getwindowgeometry --shell "$window")"
}

# Waits up to the given tenths of a second for $program to end, failing with
# the message after that; sets $status to its exit status and clears
# $program.
wait_for_end() { # tenths message
  tries=0
  while kill -0 "$program" 2>/dev/null; do
    tries=$((tries + 1)); [ $tries -gt "$1" ] && fail "$2"; sleep 0.1
  done
  wait "$program"
  status=$?
  program=""
}
