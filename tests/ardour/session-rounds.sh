#!/usr/bin/env bash
# Runs Ardour 7 headless (ardour7-lua, Dummy backend) over a session that holds one
# of our VST2 plug-ins, the way a user works: create a session with the plug-in on a
# track and save it (one process), then load it, export it and save it again (a
# second process). Repeats that for a number of rounds and counts how each process
# ended, so a rate of aborts can be compared with and without the plug-in.
#
#   tests/ardour/session-rounds.sh [options] <plug-in .so | none>
#     --rounds N        rounds to run (default 20)
#     --seconds S       length of the export (default 4)
#     --wav             export by Ardour's "WAV @ session-rate" preset, which also
#                       analyses the loudness (default: "FLAC", no analysis)
#     --late-gc         leave the exporter to the interpreter's final collection
#     --log-callbacks   log host callbacks with their threads (callback_log_shim.c)
#                       and count those made from threads that are not the host's
#     --threads-only    implies --log-callbacks; exits 0 when the plug-in made no
#                       callback from a foreign thread, both processes loaded it and
#                       the export started, whether or not Ardour then aborted in its
#                       export code (it does so without any plug-in too; see README).
#                       Stops after the first round that got that far; a round in which
#                       Ardour fell over before (it does now and then under load) is
#                       run again, up to --rounds times
#     --keep DIR        keep sessions and logs in DIR, with a backtrace of every
#                       thread of a process that dumped core (when gdb is there)
#
# Each round gets a fresh scratch HOME with the plug-in copied in and scanned by
# Ardour's own scanners first (Ardour reads only their cache). Prints one line per
# round and a SUMMARY line; exits 0 when every round ended cleanly (and, with
# --log-callbacks, no callback came from a foreign thread).
set -uo pipefail

rounds=20 seconds=4 exportOptions=() logCallbacks=0 threadsOnly=0 keep=""
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --late-gc) exportOptions+=(late-gc); shift ;;
        --wav) exportOptions+=(wav); shift ;;
        --log-callbacks) logCallbacks=1; shift ;;
        --threads-only) logCallbacks=1 threadsOnly=1; shift ;;
        --keep) keep=$2; shift 2 ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
plugin=${1:?"usage: $0 [options] <plug-in .so | none>"}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/ardour-home.sh"
scanners=/usr/lib/ardour7

if ! command -v ardour7-lua > /dev/null || [ ! -x "$scanners/ardour-vst-scanner" ]; then
    echo "SKIP: ardour7-lua or Ardour's VST scanner is not installed"
    exit 77
fi

coreLimit=0
[ -n "$keep" ] && coreLimit=unlimited
work=${keep:-$(mktemp -d)}
mkdir -p "$work"
[ -n "$keep" ] || trap 'rm -rf "$work"' EXIT

shim=""
if [ $logCallbacks -eq 1 ]; then
    shim="$work/callback_log_shim.so"
    cc -shared -fPIC -O1 -o "$shim" "$here/callback_log_shim.c" -ldl -lpthread || exit 2
fi

pluginName=none

# How a process ended: ok, abort, segv, hang or exit<N>, plus the last line of glibc's
# complaint when there is one.
describe() {
    local rc=$1 log=$2 what
    case $rc in
        0) what=ok ;;
        124) what=hang ;;
        134) what=abort ;;
        139) what=segv ;;
        *) what=exit$rc ;;
    esac
    if [ "$what" != ok ]; then
        local msg
        msg=$(grep -E "corrupt|free\(\)|malloc|double free|Error|error:" "$log" | tail -n 1)
        [ -n "$msg" ] && what="$what ($msg)"
    fi
    echo "$what"
}

# A core file becomes a backtrace of every thread (cores are large); the line printed
# names the first frames of the crashing thread above the C library.
backtrace() {
    local core=$1 out=$2
    [ -f "$core" ] || return 0
    if [ -n "$keep" ] && command -v gdb > /dev/null; then
        gdb -batch -ex "bt 40" -ex "thread apply all bt 40" /usr/lib/ardour7/luasession "$core" > "$out" 2>&1
        grep -E "^#" "$out" | sed -n '1,40p' \
            | grep -vE "pthread_kill|raise|abort|libc_message|malloc_printerr|_int_free|libc_free|unlink_chunk|sp_counted_base::release" \
            | head -n 2 | sed -E 's/^#[0-9]+ +(0x[0-9a-f]+ in )?//; s/ \(.*//' | paste -sd '<' | sed 's/^/ in /'
    fi
    rm -f "$core"
}

# Callbacks from a thread that Ardour did not make: Ardour names its threads, and its
# main thread is the process itself; a thread that kept the program's name and is not
# the main thread was started by the plug-in (JUCE's VST2 message thread). Counted are
# the opcodes the host knows; the VST2 headers here give opcodes they lack (IOChanged,
# UpdateDisplay) numbers from 100000 up, which Ardour ignores: those are counted apart.
foreign() {
    awk -v known="$2" '$5 == "host<-plugin" && $3 == "luasession" && $4 == "other" \
        && (known == 1 ? $6 < 100000 : $6 >= 100000)' "$1" 2> /dev/null | wc -l
}

noDisplay=:4711
while [ -e "/tmp/.X11-unix/X${noDisplay#:}" ]; do noDisplay=":$((${noDisplay#:} + 1))"; done

ok=0 failed=0 foreignTotal=0 unknownTotal=0 checkedRounds=0
declare -A kinds=()
for ((i = 1; i <= rounds; ++i)); do
    r="$work/round-$i"
    rm -rf "$r"
    mkdir -p "$r/home" "$r/vst"
    if [ "$plugin" != none ]; then
        # The session names the plug-in as the scanner read it from the plug-in.
        pluginName=$(scanVst2 "$r" "$plugin")
        if [ -z "$pluginName" ]; then
            echo "round $i: the scanner did not accept $plugin"; cat "$r/scan.txt"; exit 2
        fi
    fi
    export HOME="$r/home" LXVST_PATH="$r/vst" VST3_PATH="$r/vst3"
    # Headless: JUCE's message thread would otherwise open display :0 when DISPLAY is
    # unset, and die with whatever X server (a test's Xvfb) happens to run there.
    export DISPLAY=$noDisplay
    preload=()
    [ -n "$shim" ] && preload=(env LD_PRELOAD="$shim")

    (cd "$r" && ulimit -c $coreLimit && CALLBACK_LOG="$r/callbacks-create.txt" timeout 120 "${preload[@]}" \
        ardour7-lua "$here/create-session.lua" "$r/session" "$pluginName") > "$r/create.txt" 2>&1
    rc1=$?
    where1=$(backtrace "$r/core" "$r/backtrace-create.txt")
    if [ $rc1 -eq 0 ] && grep -q "^@@ saved" "$r/create.txt"; then
        (cd "$r" && ulimit -c $coreLimit && CALLBACK_LOG="$r/callbacks-export.txt" timeout 120 "${preload[@]}" \
            ardour7-lua "$here/export-session.lua" "$r/session" "$seconds" "${exportOptions[@]}") > "$r/export.txt" 2>&1
        rc2=$?
        where2=$(backtrace "$r/core" "$r/backtrace-export.txt")
        grep -q "^@@ saved" "$r/export.txt" || [ $rc2 -ne 0 ] || rc2=1
        ls "$r"/session/export/mix.* > /dev/null 2>&1 || [ $rc2 -ne 0 ] || rc2=1
    else
        [ $rc1 -eq 0 ] && rc1=1
        rc2=-1
    fi

    create="$(describe $rc1 "$r/create.txt")$where1"
    if [ $rc2 -eq -1 ]; then export_="not run"; else export_="$(describe $rc2 "$r/export.txt")$where2"; fi
    line="round $i: create $create; export $export_"
    if [ -n "$shim" ]; then
        f=$(($(foreign "$r/callbacks-create.txt" 1) + $(foreign "$r/callbacks-export.txt" 1)))
        u=$(($(foreign "$r/callbacks-create.txt" 0) + $(foreign "$r/callbacks-export.txt" 0)))
        foreignTotal=$((foreignTotal + f)) unknownTotal=$((unknownTotal + u))
        line="$line; callbacks from foreign threads: $f (and $u of opcodes unknown to the host)"
        # Both processes must have loaded the plug-in under the shim (its first call to the
        # host, audioMasterVersion, is logged) and the export must have started.
        checked=1
        for log in "$r/callbacks-create.txt" "$r/callbacks-export.txt"; do
            awk '$5 == "host<-plugin" && $6 == 1 { found = 1 } END { exit ! found }' "$log" 2> /dev/null \
                || { checked=0; line="$line; not loaded under the shim: $(basename "$log")"; }
        done
        grep -q "^@@ exporting" "$r/export.txt" 2> /dev/null \
            || { checked=0; line="$line; the export did not start"; }
        checkedRounds=$((checkedRounds + checked))
    fi
    echo "$line"
    if [ $rc1 -eq 0 ] && [ $rc2 -eq 0 ]; then
        ok=$((ok + 1))
    else
        failed=$((failed + 1))
        k=${export_%% *}
        [ $rc1 -ne 0 ] && k="create-${create%% *}"
        kinds[$k]=$((${kinds[$k]:-0} + 1))
    fi
    if [ -n "$keep" ]; then rm -rf "$r/vst"; else rm -rf "$r"; fi
    [ $threadsOnly -eq 1 ] && [ $checkedRounds -gt 0 ] && break
done

summary="SUMMARY plugin=$pluginName rounds=$((ok + failed)) ok=$ok failed=$failed"
for k in "${!kinds[@]}"; do summary="$summary $k=${kinds[$k]}"; done
[ -n "$shim" ] && summary="$summary foreign-callbacks=$foreignTotal foreign-unknown-opcodes=$unknownTotal"
echo "$summary"
if [ $threadsOnly -eq 1 ]; then
    [ $foreignTotal -eq 0 ] && [ $checkedRounds -gt 0 ]
else
    [ $failed -eq 0 ] && [ $foreignTotal -eq 0 ]
fi
