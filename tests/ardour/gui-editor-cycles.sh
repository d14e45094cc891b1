#!/usr/bin/env bash
# Opens and closes the editor of one of our VST2 plug-ins in Ardour 7's GUI, as a
# user does: double-click the plug-in in the mixer strip's processor box, close the
# editor window, again and again. Ardour runs under its own Xvfb with openbox, from a
# scratch HOME with the Dummy backend, on a session that create-session.lua made.
# Counts how the runs ended, so crash rates can be compared before and after a change.
#
#   tests/ardour/gui-editor-cycles.sh [options] <plug-in .so>...
#     --cycles N       close/reopen cycles per run (default 30)
#     --runs N         runs (fresh HOME, X server and Ardour) per plug-in and setting
#                      (default 1)
#     --gui G          Ardour's "plugin-gui-behavior": hide (PluginGUIHide, Ardour's
#                      default), destroy (PluginGUIDestroyAny) or both (default both)
#     --scale P        our editors' "scale" preference in percent (default 100)
#     --check-scale    also open each editor once at 100 % in a first run and require
#                      the editor at --scale to be that editor with its content scaled
#                      (the bars around it keep their size)
#     --type-value     at the end of a run, type a value into a knob's value bubble and
#                      require Ardour to have received it (products in the table below)
#     --shots DIR      keep root-window screenshots of the first opening, of the last one
#                      and of a failure in DIR
#     --keep DIR       keep every run's HOME, session and logs in DIR, and a backtrace of
#                      every thread of an Ardour that dumped core
#     --preload LIB    preload LIB into Ardour (a diagnostic shim of one's own)
#
# A run fails when Ardour ends during it, when an editor does not open inside its
# window, filling it (but for the 6 pixels that Ardour keeps below any size asked for),
# or differs in place or size from its first opening, or when a typed value
# does not arrive. Prints one line per run and a SUMMARY line; exits 0 when every run
# passed, 77 when Ardour, Xvfb, openbox or xdotool is missing.
#
# Why: an X error that reaches Ardour's handler ends Ardour. Ardour 7.3 remembers the
# plug-in's window when it sees it reparented into its own and, with PluginGUIDestroyAny,
# moves that dead window on the next opening; and JUCE's own requests on windows that went
# away fail (see cmake/juce-patches/README.md).
set -uo pipefail

cycles=30 runs=1 guis="hide destroy" scale=100 checkScale=0 typeValue=0 shots="" keep="" preload=""
while [ $# -gt 0 ]; do
    case "$1" in
        --cycles) cycles=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --gui) case $2 in both) guis="hide destroy" ;; hide | destroy) guis=$2 ;;
               *) echo "--gui takes hide, destroy or both" >&2; exit 2 ;; esac; shift 2 ;;
        --scale) scale=$2; shift 2 ;;
        --check-scale) checkScale=1; shift ;;
        --type-value) typeValue=1; shift ;;
        --shots) shots=$2; shift 2 ;;
        --keep) keep=$2; shift 2 ;;
        --preload) preload=$(readlink -f "$2"); shift 2 ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: $0 [options] <plug-in .so>..." >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/ardour-home.sh"
scanners=/usr/lib/ardour7

for tool in ardour ardour7-lua Xvfb openbox xdotool xwininfo; do
    if ! command -v $tool > /dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
[ -x "$scanners/ardour-vst-scanner" ] || { echo "SKIP: Ardour's VST scanner is not installed"; exit 77; }

work=${keep:-$(mktemp -d -t gui-editor-cycles.XXXXXX)}
coreLimit=0
[ -n "$keep" ] && coreLimit=unlimited
mkdir -p "$work"
[ -n "$shots" ] && mkdir -p "$shots"

# Pids of what a run started, ended by id when the run ends however it ends.
xvfbPid="" wmPid="" ardourPid=""
stopRun() {
    local p
    for p in $ardourPid $wmPid $xvfbPid; do kill "$p" 2> /dev/null; done
    for p in $ardourPid $wmPid $xvfbPid; do
        for _ in $(seq 50); do kill -0 "$p" 2> /dev/null || break; sleep 0.1; done
        kill -9 "$p" 2> /dev/null
    done
    xvfbPid="" wmPid="" ardourPid=""
}
trap 'stopRun; [ -n "$keep" ] || rm -rf "$work"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Where a knob of each product lies in its editor at 100 % (x|y, from the editor's top
# left), the parameter it sets, what is typed into its bubble and the normalised value
# Ardour must then hold (the pedals' knobs run from 0 to 10, the board's input gain from
# -12 to 12 dB). Each knob starts elsewhere in the session that create-session.lua makes;
# that session turns Sync on, so a tempo-synchronised pedal's Speed shows a note value and
# its Depth is typed instead.
declare -A knob=(
    [Gorvane]="148|105|Input Gain|6|0.75"
    [Grizzet]="98|118|Volume|7.5|0.75"
    [Verdoon]="82|118|Level|7.5|0.75"
    [Warbelle]="226|118|Depth|7.5|0.75"
    [Clampra]="98|123|Output|7.5|0.75"
    [Brillix]="98|118|Lo Contour|7.5|0.75"
    [Swirlo]="226|118|Intensity|7.5|0.75"
    [Pulsane]="226|118|Depth|7.5|0.75"
    [Echolan]="161|199|Mix|7.5|0.75"
)

# Waits up to $1 tenths of a second for the command in the remaining arguments to succeed.
waitFor() {
    local tenths=$1; shift
    for _ in $(seq "$tenths"); do "$@" > /dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}

alive() { kill -0 "$ardourPid" 2> /dev/null; }
# A picture of the screen for a person to look at; the editor paints its first frame a
# moment after it is mapped. Without --shots, a failure is still pictured in --keep's folder.
shot() {
    local to=$shots
    [ -z "$to" ] && [ -n "$keep" ] && [ "${1%-failed}" != "$1" ] && to="$work"
    [ -n "$to" ] && command -v import > /dev/null && sleep 0.5 && import -window root "$to/$1.png" 2> /dev/null
}

# The editor window of the plug-in (Ardour's top-level window for it), when shown.
editorWindow() { xdotool search --onlyvisible --name "^[^:]*: $pluginName \(by " 2> /dev/null | head -n 1; }

# The plug-in's own window inside Ardour's editor window, printed as "<id> <WxH+X+Y
# relative to its parent> <+X+Y on the screen> <parent's WxH>": the deepest window of the
# tree, and at least three levels down (Ardour's window holds a GTK socket, which holds the
# window that Ardour gives the plug-in). Empty until the plug-in has made it. (xwininfo
# without a window waits for a click: never ask it so.)
pluginWindow() {
    [ -n "$1" ] || return 1
    xwininfo -tree -id "$1" 2> /dev/null | awk '
        $1 ~ /^0x/ && match($0, / [0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+ *$/) {
            depth = index($0, "0x"); split(substr($0, RSTART + 1), g, " +")
            if (top == 0) top = depth
            if (depth > deepest) { deepest = depth; parent = last[depth - 3]; best = $1 " " g[1] " " g[2] }
            last[depth] = g[1]
        }
        END { if (best != "" && deepest >= top + 6) { split(parent, p, "+"); print best " " p[1] } }'
}

# True once the editor is shown with the plug-in's window mapped inside; it leaves what it
# saw in shownGeometry (Ardour's window can be unmapped a moment later, while it resizes).
shownGeometry=""
editorMapped() {
    local w id g all
    w=$(editorWindow) && [ -n "$w" ] || return 1
    all=$(pluginWindow "$w") || return 1
    read -r id g _ <<< "$all"
    [ -n "$g" ] && [ "${g%%x*}" -gt 1 ] && xwininfo -id "$id" 2> /dev/null | grep -q "Map State: IsViewable" \
        && shownGeometry=$all
}

# Opens the editor by double-clicking the plug-in in the strip (the mixer may still be
# coming up: a few tries). 0 when it is open with the plug-in's window mapped inside.
openEditor() {
    local try
    for try in 1 2 3; do
        # Ardour may have taken the first Alt+M while it was still setting up its window.
        [ "$try" -gt 1 ] && xdotool windowactivate --sync "$main" key --clearmodifiers alt+m
        # The pointer comes to the entry as a hand does, so that GTK has seen it arrive.
        xdotool mousemove "$((entryX + 20))" "$((entryY + 2))" sleep 0.1 mousemove "$entryX" "$entryY" sleep 0.1 \
            click --repeat 2 --delay 80 1
        waitFor 100 editorMapped && return 0
        alive || return 1
        echo "opening needed another double-click" >> "$driverLog"
    done
    return 1
}

hasEditorWindow() { [ -n "$(editorWindow)" ]; }

closeEditor() {
    local w try
    if ! waitFor 50 hasEditorWindow; then
        echo "no editor window to close; windows of that name:" >> "$driverLog"
        xwininfo -root -tree | grep -F ": $pluginName (by " >> "$driverLog"
        return 1
    fi
    w=$(editorWindow)
    [ -n "$w" ] || return 1
    for try in 1 2 3; do
        if [ "$try" -eq 1 ]; then
            xdotool windowactivate --sync "$w" key --clearmodifiers alt+F4 2> /dev/null
        else
            # Alt+F4 did not reach the window manager (a grab, say): its close button, at the
            # top right of the frame that openbox put around the window.
            local frame fx fy fw
            frame=$(xwininfo -children -id "$w" 2> /dev/null | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
            [ -n "$frame" ] || break
            fx=$(xwininfo -id "$frame" | sed -n 's/.*Absolute upper-left X: *//p')
            fy=$(xwininfo -id "$frame" | sed -n 's/.*Absolute upper-left Y: *//p')
            fw=$(xwininfo -id "$frame" | sed -n 's/.*Width: *//p')
            xdotool mousemove "$((fx + fw - 10))" "$((fy + 9))" sleep 0.1 click 1
        fi
        waitFor 100 bash -c "! xdotool search --onlyvisible --name '^[^:]*: $pluginName \\(by ' > /dev/null 2>&1" && return 0
        alive || return 1
        echo "closing needed another Alt+F4" >> "$driverLog"
    done
    return 1
}

# Waits until the plug-in's window keeps its size (a VST2 editor takes the room of Ardour's
# window once it has looked at it) and leaves what it saw last in shownGeometry.
settle() {
    local w last="" now try
    for try in $(seq 30); do
        w=$(editorWindow) && [ -n "$w" ] || return 1
        now=$(pluginWindow "$w") || return 1
        [ -n "$now" ] && [ "$now" = "$last" ] && { shownGeometry=$now; return 0; }
        last=$now
        sleep 0.3
    done
    shownGeometry=$last
}

# Ardour makes its window for the plug-in 6 pixels taller than any size the plug-in asks
# for, so an editor can never cover those.
ardourMargin=6

# Checks the plug-in's window inside the editor ("<id> <WxH+X+Y> <+X+Y> <parent's WxH>"):
# at the top left of its parent and filling it, but for Ardour's margin below. Prints "WxH".
checkPlacement() {
    local id geometry screen host w h x y hostW hostH
    read -r id geometry screen host <<< "$1"
    read -r w h x y <<< "$(echo "$geometry" | sed 's/[x+]/ /g')"
    hostW=${host%x*} hostH=${host#*x}
    [ "$x" -eq 0 ] && [ "$y" -eq 0 ] && [ "$w" -eq "$hostW" ] && [ "$h" -le "$hostH" ] \
        && [ $((hostH - h)) -le $ardourMargin ] || return 1
    echo "${w}x${h}"
}

# The editor's own size (its frame) inside the plug-in's window ("<id> <WxH+X+Y> <+X+Y>
# <parent's WxH>"), printed as "WxH": the window less the room beside the face, which shows
# the surface colour round the single pedals' faces (#1B1C1F) at the right of a row through
# the face. (Below, the editor takes no room in Ardour: what Ardour keeps there is its
# margin.)
frameSize() {
    local id geometry screen host w h x y sx sy room
    read -r id geometry screen host <<< "$1"
    read -r w h x y <<< "$(echo "$geometry" | sed 's/[x+]/ /g')"
    read -r sx sy <<< "$(echo "$screen" | sed 's/+/ /g')"
    room=$(import -window root -crop "${w}x1+${sx}+$((sy + h / 2))" +repage -depth 8 txt:- 2> /dev/null \
        | awk 'NR > 1 { tail = ($0 ~ /#1B1C1F/) ? tail + 1 : 0 } END { print tail + 0 }')
    echo "$((w - room))x${h}"
}

total=0 passed=0 died=0
declare -A unscaled=()

# run <plug-in> <gui> <scale> <cycles> <label>; sets runResult and runLine.
run() {
    local plugin=$1 gui=$2 runScale=$3 runCycles=$4 label=$5
    local r="$work/$label" behaviour geometry first="" frame="" size i result="" status
    behaviour=PluginGUIHide
    [ "$gui" = destroy ] && behaviour=PluginGUIDestroyAny
    rm -rf "$r"
    mkdir -p "$r/home/.config/ardour7" "$r/x"
    driverLog="$r/driver.log"
    pluginName=$(scanVst2 "$r" "$plugin")
    if [ -z "$pluginName" ]; then
        runResult=error runLine="the scanner did not accept $plugin"; return
    fi
    (cd "$r" && HOME="$r/home" LXVST_PATH="$r/vst" DISPLAY=:4711 timeout 120 \
        ardour7-lua "$here/create-session.lua" "$r/session" "$pluginName") > "$r/create.txt" 2>&1
    if ! grep -q "^@@ saved" "$r/create.txt"; then
        runResult=error runLine="the session was not created (see $r/create.txt)"; return
    fi

    writeArdourConfig "$r/home/.config/ardour7"
    cat > "$r/home/.config/ardour7/ui_config" << EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <UI>
    <Option name="plugin-gui-behavior" value="$behaviour"/>
  </UI>
</Ardour>
EOF
    # The family's settings file (user's documents, maker, family) with the editor scale.
    mkdir -p "$r/home/Documents/Vorn Sound/Gorvane"
    cat > "$r/home/Documents/Vorn Sound/Gorvane/Preferences.settings" << EOF
<?xml version="1.0" encoding="UTF-8"?>

<settings version="1.0" bundid="6229162667582050902" plugver="66816">
  <scale val="$runScale"/>
</settings>
EOF

    # -noreset: without it the server resets whenever its last client leaves (each probe
    # below is one), and a client that connects meanwhile is turned away.
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3> "$r/x/display" 2> "$r/x/xvfb.log" &
    xvfbPid=$!
    if ! waitFor 300 test -s "$r/x/display"; then
        runResult=error runLine="Xvfb did not start"; stopRun; return
    fi
    export DISPLAY=":$(cat "$r/x/display")"
    openbox > "$r/x/openbox.log" 2>&1 &
    wmPid=$!
    if ! waitFor 100 bash -c "xprop -root _NET_SUPPORTED | grep -q _NET_ACTIVE_WINDOW"; then
        runResult=error runLine="openbox did not start (see $r/x/openbox.log)"; stopRun; return
    fi

    (cd "$r" && ulimit -c $coreLimit && exec env HOME="$r/home" LXVST_PATH="$r/vst" VST3_PATH="$r/vst3" \
        ${preload:+LD_PRELOAD="$preload"} timeout 900 ardour "$r/session") > "$r/ardour.log" 2>&1 &
    ardourPid=$!
    main=""
    for _ in $(seq 900); do
        main=$(xdotool search --onlyvisible --name "^session - Ardour" 2> /dev/null | head -n 1)
        [ -n "$main" ] && break
        alive || break
        # The session was made by another program: Ardour says that its engine's device
        # changed, in a dialog that waits for OK.
        xdotool search --onlyvisible --class "Ardour" 2> /dev/null | head -n 1 | grep -q . \
            && xdotool key Return 2> /dev/null
        sleep 0.1
    done
    if [ -z "$main" ]; then
        shot "$label-failed"
        runResult=error runLine="Ardour's window did not come up (see $r/ardour.log)"; stopRun; return
    fi
    # A known place and size, so that the mixer strip's processor box is where it is
    # looked for; then the mixer.
    xdotool windowmove --sync "$main" 0 0 windowsize --sync "$main" 1600 1000
    xdotool windowactivate --sync "$main" key --clearmodifiers alt+m
    local mx my
    eval "$(xdotool getwindowgeometry --shell "$main" | grep -E '^(X|Y)=')"
    mx=$X my=$Y
    echo "main window at $mx,$my" >> "$driverLog"
    # The first processor of the first strip, below the strip's name, input and polarity.
    entryX=$((mx + 371)) entryY=$((my + 195))

    status=ok
    for ((i = 1; i <= runCycles; ++i)); do
        if ! openEditor; then
            alive && status="did not open at cycle $i" || status="Ardour ended at opening $i"
            break
        fi
        settle
        geometry=$shownGeometry
        if ! size=$(checkPlacement "$geometry"); then
            status="misplaced at cycle $i: $geometry"; break
        fi
        if [ -z "$first" ]; then
            first=$size
            frame=$(frameSize "$geometry")
            echo "editor window at first opening: $geometry, the editor's frame $frame" >> "$driverLog"
            shot "$label-first"
        elif [ "$size" != "$first" ]; then
            status="size changed at cycle $i: $size, first $first"; break
        fi
        [ $i -eq "$runCycles" ] && break
        if ! closeEditor; then
            alive && status="did not close at cycle $i" || status="Ardour ended at closing $i"
            break
        fi
        alive || { status="Ardour ended after closing $i"; break; }
    done
    [ "$status" = ok ] && shot "$label-last"

    local typed=""
    if [ "$status" = ok ] && [ $typeValue -eq 1 ] && [ -n "${knob[$pluginName]:-}" ]; then
        local kx ky kp kt kv
        IFS='|' read -r kx ky kp kt kv <<< "${knob[$pluginName]}"
        typed=$(typeIntoKnob "$r" "$main" "$runScale" "$kx" "$ky" "$kp" "$kt" "$kv")
        [ "${typed%% *}" = ok ] || status="typed value: $typed"
    fi

    alive || [ "${status#Ardour ended}" != "$status" ] || status="Ardour ended at the end"
    if [ "${status#Ardour ended}" != "$status" ]; then
        wait "$ardourPid" 2> /dev/null
        local rc=$?
        local why
        why=$(grep -E "BadWindow|X Window System error|error_code|request_code|Gdk-ERROR" "$r/ardour.log" | tail -n 2 | paste -sd ' ')
        status="$status (status $rc${why:+; $why})"
        shot "$label-failed"
        # With --keep, a core becomes a backtrace of every thread.
        if [ -f "$r/core" ] && command -v gdb > /dev/null; then
            gdb -batch -ex "thread apply all bt 40" /usr/lib/ardour7/ardour-7.3.0~ds0 "$r/core" > "$r/backtrace.txt" 2>&1
            rm -f "$r/core"
        fi
        ardourPid=""
    elif [ "$status" != ok ]; then
        shot "$label-failed"
    fi
    local errors
    errors=$(grep -c "BadWindow" "$r/ardour.log")
    stopRun
    # A kept run keeps its logs, session and pictures, not its copy of the plug-in.
    rm -rf "$r/vst"

    runLine="$pluginName gui=$gui scale=$runScale: $status; cycles done $((i > runCycles ? runCycles : i)); window ${first:-none}, editor ${frame:-none}; BadWindow reports $errors${typed:+; typed $typed}"
    if [ "$status" = ok ]; then runResult=ok; else runResult=failed; fi
    [ -z "$first" ] || unscaled["$pluginName.$runScale"]=$frame
}

# The normalised value of a parameter of the plug-in in the saved session.
savedValue() {
    awk -v name="$2" '/type="lxvst"/ { inside = 1 } inside && /<Controllable / && $0 ~ "name=\"" name "\"" {
        match($0, /value="[^"]*"/); print substr($0, RSTART + 7, RLENGTH - 8); exit }' "$1/session/session.ardour"
}

isSavedValue() {
    awk -v a="$(savedValue "$1" "$2")" -v b="$3" 'BEGIN { d = a - b; exit !(a != "" && d < 0.001 && d > -0.001) }'
}

# typeIntoKnob <run folder> <main window> <scale> <x> <y> <parameter> <text> <normalised>:
# double-clicks the knob, types the text into its value bubble (a window of its own, named
# "<parameter>_Popup"), saves the session and prints "ok <parameter>=<value>" once Ardour has
# saved the expected normalised value; a second try when the first one did not get there.
typeIntoKnob() {
    local r=$1 main=$2 s=$3 kx=$4 ky=$5 parameter=$6 text=$7 expected=$8 ox oy screen try
    screen=$(pluginWindow "$(editorWindow)" | cut -d' ' -f3)
    [ -n "$screen" ] || { echo "no editor to type into"; return; }
    read -r ox oy <<< "$(echo "$screen" | sed 's/+/ /g')"
    ox=$((ox + kx * s / 100)) oy=$((oy + ky * s / 100))
    for try in 1 2; do
        xdotool mousemove "$((ox + 5))" "$oy" sleep 0.1 mousemove "$ox" "$oy"
        waitFor 50 bash -c "xdotool search --onlyvisible --name '^$parameter""_Popup\$' | grep -q ."
        xdotool click --repeat 2 --delay 80 1
        xdotool key --clearmodifiers ctrl+a BackSpace type --delay 50 "$text"
        xdotool key Return
        [ "$try" -eq 1 ] && shot "$(basename "$r")-typed"
        xdotool windowactivate --sync "$main" key --clearmodifiers ctrl+s
        if waitFor 100 isSavedValue "$r" "$parameter" "$expected"; then
            echo "ok $parameter=$(savedValue "$r" "$parameter")"
            return
        fi
        echo "typing into the $parameter bubble needed another try" >> "$driverLog"
    done
    echo "$parameter is $(savedValue "$r" "$parameter"), not $expected"
}

# The editor's border (bars around the content) keeps its size; the content scales.
# checkScaled <product> <WxH at 100 %> <WxH at --scale>: the second is the first with its
# content scaled, to a pixel.
checkScaled() {
    local border="8 54" bw bh uw uh sw sh
    [ "$1" = Gorvane ] && border="8 44"
    read -r bw bh <<< "$border"
    uw=${2%x*} uh=${2#*x} sw=${3%x*} sh=${3#*x}
    [ -n "$uw" ] && [ -n "$sw" ] || return 1
    local ew=$((bw + (uw - bw) * scale / 100)) eh=$((bh + (uh - bh) * scale / 100))
    [ $((sw - ew)) -le 1 ] && [ $((ew - sw)) -le 1 ] && [ $((sh - eh)) -le 1 ] && [ $((eh - sh)) -le 1 ]
}

declare -A outcome=()
for plugin in "$@"; do
    plugin=$(readlink -f "$plugin")
    if [ $checkScale -eq 1 ] && [ "$scale" != 100 ]; then
        run "$plugin" "${guis%% *}" 100 1 "$(basename "$plugin" .so)-unscaled"
        echo "$runLine"
        [ "$runResult" = ok ] || { total=$((total + 1)); continue; }
    fi
    for gui in $guis; do
        for ((k = 1; k <= runs; ++k)); do
            run "$plugin" "$gui" "$scale" "$cycles" "$(basename "$plugin" .so)-$gui-$k"
            if [ "$runResult" = ok ] && [ $checkScale -eq 1 ] && [ "$scale" != 100 ]; then
                checkScaled "$pluginName" "${unscaled["$pluginName.100"]:-}" "${unscaled["$pluginName.$scale"]:-}" \
                    || { runResult=failed runLine="$runLine; not the editor at 100 % (${unscaled["$pluginName.100"]:-}) scaled by $scale %"; }
            fi
            echo "run $k: $runLine"
            total=$((total + 1))
            key="$(basename "$plugin" .so)/$gui"
            case $runResult in
                ok) passed=$((passed + 1)); outcome[$key]="${outcome[$key]:-} ok" ;;
                *) [ "${runLine#*Ardour ended}" != "$runLine" ] && died=$((died + 1))
                   outcome[$key]="${outcome[$key]:-} $runResult" ;;
            esac
        done
    done
done

summary="SUMMARY runs=$total passed=$passed ardour-ended=$died cycles=$cycles scale=$scale"
for k in "${!outcome[@]}"; do
    n=$(echo "${outcome[$k]}" | wc -w) ok=$(echo "${outcome[$k]}" | tr ' ' '\n' | grep -c '^ok$')
    summary="$summary $k=$ok/$n"
done
echo "$summary"
[ $passed -eq $total ]
