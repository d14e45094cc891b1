#!/bin/sh
# Runs a test program on a private Xvfb display:
#   with-xvfb.sh [--screen WxHxD] [--skip-without-xvfb] program [arguments...]
# The server picks a free display number itself (-displayfd), so tests running side by side
# never race for one, as `xvfb-run -a` can, and whatever the program returns is what this
# returns (xvfb-run's own clean-up can turn a passing run into a failing one). A run that
# fails says how it ended, and whether the X server went away under it, because a program
# whose X connection breaks is ended by Xlib with status 1 and no word of its own.
# Without Xvfb the program runs without a display, or is skipped (77) with
# --skip-without-xvfb when it cannot do without one.
screen=1280x1024x24
skip=no
while [ $# -gt 0 ]; do
    case "$1" in
        --screen) screen="$2"; shift 2 ;;
        --skip-without-xvfb) skip=yes; shift ;;
        *) break ;;
    esac
done

if ! command -v Xvfb >/dev/null 2>&1; then
    [ "$skip" = yes ] && { echo "with-xvfb: Xvfb is missing: skipped" >&2; exit 77; }
    exec "$@"
fi

scratch=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
server=$!
# The server goes with this script however it ends (a test timeout ends it with TERM).
trap 'kill "$server" 2>/dev/null; rm -rf "$scratch"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
tries=0
while [ ! -s "$scratch/display" ] && [ $tries -lt 300 ] && kill -0 "$server" 2>/dev/null; do
    sleep 0.1
    tries=$((tries + 1))
done

if [ -s "$scratch/display" ]; then
    DISPLAY=":$(cat "$scratch/display")" "$@"
    status=$?
    if ! kill -0 "$server" 2>/dev/null; then
        echo "with-xvfb: the X server ended during the run; its last words:" >&2
        tail -n 20 "$scratch/xvfb.log" >&2
    fi
elif [ "$skip" = yes ]; then
    echo "with-xvfb: Xvfb did not start; its last words:" >&2
    tail -n 20 "$scratch/xvfb.log" >&2
    exit 1
else
    echo "with-xvfb: Xvfb did not start: running without a display" >&2
    "$@"
    status=$?
fi

if [ $status -gt 128 ]; then
    echo "with-xvfb: $1 was ended by signal $((status - 128))" >&2
elif [ $status -ne 0 ] && [ $status -ne 77 ]; then
    echo "with-xvfb: $1 ended with status $status" >&2
fi
exit $status
