#!/usr/bin/env bash
# Runs one test many times to tell a test that fails without a fault from a sound one.
#
#   scripts/repeat-test.sh [options] <ctest name regex>
#     -n RUNS      runs in all (default 1000)
#     -j JOBS      runs at once (default 1)
#     -m MODE      fresh: a new process per run (default); repeat: --gtest_repeat in JOBS processes
#     -l           load the machine meanwhile (one busy loop per core)
#     -b DIR       build tree (default: build)
#     -i N         the Nth test the name matches (default: the name must match one)
#     -f FILTER    a GoogleTest filter within the test program (for a program that CTest
#                  runs whole, such as a sanitizer program)
#
# Prints "<failed> of <runs> failed"; the output of each failing run is kept in a folder it
# names. Not part of CI: a few runs there prove nothing either way.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=1000 jobs=1 mode=fresh load=0 build=build which=0 filter=""
while getopts "n:j:m:lb:i:f:" o; do
    case "$o" in
        n) runs=$OPTARG ;; j) jobs=$OPTARG ;; m) mode=$OPTARG ;; l) load=1 ;; b) build=$OPTARG ;;
        i) which=$OPTARG ;; f) filter=$OPTARG ;;
        *) sed -n '2,16p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || { sed -n '2,16p' "$0"; exit 2; }

# The test's command line as CTest runs it (a GoogleTest program and its filter).
listing=$(cd "$build" && ctest -N -V -R "$1")
mapfile -t command < <(sed -n 's/^[0-9]*: Test command: //p' <<< "$listing")
if [ "$which" -gt 0 ]; then
    [ "$which" -le ${#command[@]} ] || { echo "'$1' names ${#command[@]} tests, not $which" >&2; exit 2; }
else
    [ ${#command[@]} -eq 1 ] || { echo "'$1' names ${#command[@]} tests; name exactly one (or pick one with -i)" >&2; exit 2; }
    which=1
fi
eval "cmd=(${command[$((which - 1))]})"
[ -z "$filter" ] || cmd+=("--gtest_filter=$filter") # the last filter given is the one taken
workdir=$(sed -n 's/^[0-9]*: Working Directory: //p' <<< "$listing" | sed -n "${which}p")
# (The environment of the tests a name matches: the same for every test of one program.)
mapfile -t environment < <(sed -n 's/^[0-9]*:  \([A-Za-z_][A-Za-z0-9_]*=.*\)$/\1/p' <<< "$listing" | sort -u)

out=$(mktemp -d)
hogs=()
stop_hogs() { for h in "${hogs[@]}"; do kill "$h" 2>/dev/null || true; done; }
trap stop_hogs EXIT
trap "exit 130" INT TERM
if [ "$load" = 1 ]; then
    # Out of the job table, so that waiting for runs never waits for them.
    for _ in $(seq "$(nproc)"); do (while :; do :; done) & hogs+=($!); disown; done
fi

export REPEAT_OUT="$out"
run_one() { # $1: run number; $2...: extra arguments
    local n=$1; shift
    (cd "${workdir:-$build}" && env "${environment[@]}" "${cmd[@]}" "$@") > "$REPEAT_OUT/$n.log" 2>&1 || touch "$REPEAT_OUT/$n.failed"
}
if [ "$mode" = fresh ]; then
    for n in $(seq "$runs"); do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
        run_one "$n" &
    done
    wait
    failed=$(find "$out" -name '*.failed' | wc -l)
    total=$runs
else
    per=$(( (runs + jobs - 1) / jobs ))
    for n in $(seq "$jobs"); do run_one "$n" --gtest_repeat="$per" & done
    wait
    failed=$(cat "$out"/*.log | grep -c '^\[  FAILED  \] .*ms)$' || true)
    total=$((per * jobs))
fi
stop_hogs
find "$out" -name '*.failed' -o -name '*.log' | while read -r f; do
    case "$f" in *.failed) ;; *) [ -e "${f%.log}.failed" ] || grep -q '^\[  FAILED  \]' "$f" || rm -f "$f" ;; esac
done
echo "$1${filter:+ ($filter)}: $failed of $total failed (mode $mode, $jobs at once$([ "$load" = 1 ] && echo ", machine loaded"); failing output in $out)"
