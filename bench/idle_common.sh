# shellcheck shell=sh disable=SC2034 # xvfb is for the sourcing script
# Helpers of the benches that measure the CPU a waiting program uses in a
# real window: an Xvfb display of the bench's own and a process's share of
# one core. Sourced by them.

# start_xvfb BASE: Xvfb on a display from BASE on (picked by this shell's
# process number, so that runs side by side differ) as DISPLAY; its process
# is $xvfb. wait_for_display then waits until it answers.
start_xvfb() {
    number=$(( $$ % 400 + $1 ))
    export DISPLAY=":$number"
    Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
}
wait_for_display() {
    until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.1; done
}

# core_share PID SECONDS: the share of one core the process uses over the
# next SECONDS, in per cent with two decimals.
core_share() {
    before=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
    sleep "$2"
    after=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
    hz=$(getconf CLK_TCK)
    echo "$before $after $hz $2" | awk '{ printf "%.2f", 100 * ($2 - $1) / $3 / $4 }'
}
