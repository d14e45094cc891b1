#!/bin/sh
# Runs a program on a private Xvfb display. The server picks a free display number itself
# (-displayfd), so tests running side by side never race for one, as `xvfb-run -a` can.
# Without Xvfb the program runs as it is (it leaves out what needs a display).
command -v Xvfb >/dev/null 2>&1 || exec "$@"
numberFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberFile" 2>/dev/null &
server=$!
tries=0
while [ ! -s "$numberFile" ] && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
if [ -s "$numberFile" ]; then
    DISPLAY=":$(cat "$numberFile")" "$@"
    status=$?
else
    echo "Xvfb did not start: running without a display" >&2
    "$@"
    status=$?
fi
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -f "$numberFile"
exit $status
