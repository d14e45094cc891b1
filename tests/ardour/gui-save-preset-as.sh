#!/usr/bin/env bash
# Save Preset As in Ardour 7's GUI, as a musician on a desktop without zenity or kdialog
# meets it (Ardour is given a `which` that finds neither): Ardour runs on a private Xvfb
# display with openbox, a session holds the board and a pedal as VST3 and as VST2 (each
# with a few parameters moved, so Save As is offered),
# and xdotool opens each plug-in's editor from the mixer, its preset menu, Save As, types a
# name, and saves. Root-window pictures of every chooser (and of the question that a name
# of an existing preset brings) are kept, and the chooser's file name field, list and
# folder box are read for contrast (gui-pictures.py): the script fails when one is below
# 4.5 : 1 or a step does not happen.
#
#   tests/ardour/gui-save-preset-as.sh [--keep DIR] [--pedal NAME] [BUILD_DIR]
#     BUILD_DIR    the build tree with the plug-ins (default: build)
#     --pedal      the pedal besides the board (default: Brillix)
#     --keep DIR   keep the pictures, logs and scratch HOME in DIR
#
# Skipped (77) without Ardour, Xvfb, openbox, xdotool, ImageMagick or Python's numpy and
# scipy. Every wait is bounded; Ardour is ended after 10 minutes whatever happens.
set -uo pipefail

keep="" pedal=Brillix
while [ $# -gt 0 ]; do
    case "$1" in
        --keep) keep=$2; shift 2 ;;
        --pedal) pedal=$2; shift 2 ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
build=$(cd "${1:-build}" && pwd) || exit 2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/ardour-home.sh"
python=/usr/bin/python3

if [ -z "${QN_ARDOUR_GUI_DISPLAY:-}" ]; then
    for tool in ardour ardour7-lua Xvfb openbox xdotool import convert identify; do
        command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
    done
    "$python" -c "import numpy, scipy.ndimage" 2> /dev/null || { echo "SKIP: numpy or scipy is missing"; exit 77; }
    # Again on a display of its own, with the options it was given.
    export QN_ARDOUR_GUI_DISPLAY=1
    args=(--pedal "$pedal")
    [ -n "$keep" ] && args+=(--keep "$keep")
    exec "$here/../support/with-xvfb.sh" --skip-without-xvfb --screen 1600x1000x24 "$0" "${args[@]}" "$build"
fi

work=${keep:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
[ -n "$keep" ] || trap 'rm -rf "$work"' EXIT
pictures="$work/pictures"
mkdir -p "$pictures"
failures=0
say() { echo "@@ $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A scratch HOME with the plug-ins installed and scanned by Ardour's own scanners.
export HOME="$work/home"
rm -rf "$HOME"
mkdir -p "$HOME/.vst3" "$HOME/.vst" "$HOME/.config/ardour7"
export VST3_PATH="$HOME/.vst3" LXVST_PATH="$HOME/.vst"
for product in Gorvane "$pedal"; do
    artefacts="$build/products/${product}_artefacts"
    vst3=$(find "$artefacts" -maxdepth 3 -name "$product.vst3" -type d | head -1)
    vst2=$(find "$artefacts" -maxdepth 3 -path "*/VST/$product.so" | head -1)
    [ -n "$vst3" ] && [ -n "$vst2" ] || { echo "no VST3 or VST2 build of $product under $artefacts"; exit 2; }
    cp -r "$vst3" "$HOME/.vst3/"
    cp "$vst2" "$HOME/.vst/"
done
# Ardour trusts its scan cache only for files older than the cache.
find "$HOME/.vst3" "$HOME/.vst" -exec touch -d '-1 min' {} +
for bundle in "$HOME"/.vst3/*.vst3; do
    LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -f -v "$bundle" 2>&1 \
        | grep -q '<VST3Info' || { echo "Ardour's VST3 scanner did not take $bundle"; exit 1; }
done
for module in "$HOME"/.vst/*.so; do
    LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst-scanner -f -v "$module" 2>&1 \
        | grep -q '<VST2Info' || { echo "Ardour's VST2 scanner did not take $module"; exit 1; }
done

session="$work/session"
rm -rf "$session"
timeout 120 ardour7-lua "$here/create-gui-session.lua" "$session" Gorvane "$pedal" > "$work/create.log" 2>&1
grep -q '^@@ saved' "$work/create.log" || { echo "the session was not made:"; tail -20 "$work/create.log"; exit 1; }

writeArdourConfig "$HOME/.config/ardour7"

# JUCE asks `which` for zenity and kdialog; this one finds neither, whatever is installed,
# so the chooser is JUCE's own.
mkdir -p "$work/bin"
cat > "$work/bin/which" <<'EOF'
#!/bin/sh
case "$1" in zenity|kdialog) exit 1 ;; esac
exec /usr/bin/which "$@"
EOF
chmod +x "$work/bin/which"

openbox > "$work/openbox.log" 2>&1 &
openboxPid=$!
PATH="$work/bin:$PATH" timeout 600 ardour --no-announcements --no-splash "$session/session.ardour" > "$work/ardour.log" 2>&1 &
ardourPid=$!
stopAll() { kill "$ardourPid" 2> /dev/null; sleep 2; kill -9 "$ardourPid" 2> /dev/null; kill "$openboxPid" 2> /dev/null; }
trap 'stopAll; [ -n "$keep" ] || rm -rf "$work"' EXIT

shot() { import -window root "$pictures/$1.png" 2> /dev/null; }
alive() { kill -0 "$ardourPid" 2> /dev/null; }
# waitWindow <name regex> <seconds>: the id of a visible window with that name.
waitWindow() {
    local id="" tries=0
    while [ -z "$id" ] && [ $tries -lt $(($2 * 2)) ] && alive; do
        id=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | tail -1)
        [ -n "$id" ] || { sleep 0.5; tries=$((tries + 1)); }
    done
    echo "$id"
}
waitGone() {
    local tries=0
    while xdotool search --onlyvisible --name "$1" > /dev/null 2>&1 && [ $tries -lt $(($2 * 2)) ]; do
        sleep 0.5; tries=$((tries + 1))
    done
    ! xdotool search --onlyvisible --name "$1" > /dev/null 2>&1
}
geometry() { # x y w h of a window
    xdotool getwindowgeometry --shell "$1" | "$python" -c '
import sys
v = dict(l.strip().split("=") for l in sys.stdin if "=" in l)
print(v["X"], v["Y"], v["WIDTH"], v["HEIGHT"])'
}
clickAt() { xdotool mousemove "$1" "$2"; sleep 0.3; xdotool click 1; }

main=$(waitWindow '^session - Ardour|^\*session - Ardour' 120)
if [ -z "$main" ]; then
    # A question at start (the session's engine was another one): OK, then wait again.
    xdotool key Return 2> /dev/null
    main=$(waitWindow 'session - Ardour' 60)
fi
[ -n "$main" ] || { shot no-ardour; echo "Ardour's window did not come"; tail -20 "$work/ardour.log"; exit 1; }
sleep 3
xdotool key Return 2> /dev/null # an "engine I/O device has changed" note, if one is open
sleep 1
xdotool windowactivate --sync "$main" 2> /dev/null
xdotool key --window "$main" alt+m 2> /dev/null
sleep 3
shot mixer
mapfile -t entries < <("$python" "$here/gui-pictures.py" entries "$pictures/mixer.png")
if [ ${#entries[@]} -ne 4 ]; then
    echo "expected four plug-ins in the mixer, found ${#entries[@]} (see $pictures/mixer.png)"
    exit 1
fi

# Closed as a user closes it, through the window manager (Alt+F4 in openbox), which asks
# Ardour to close it; destroying the window from outside would take Ardour down. A step
# that failed closes it too, so the next plug-in's editor is not kept from opening.
closeEditor() {
    xdotool windowactivate --sync "$1" key alt+F4 2> /dev/null
    sleep 1
}

# One plug-in: its editor from the mixer, the preset menu, Save As, a name, Save. The first
# of a product saves "Stage Lead"; the second (the other format, same preset folder) lists
# it, types it again and gets the replace question, which is cancelled.
saveAs() { # <entry index> <window name part> <picture name> <second>
    local entry=(${entries[$1]}) name=$2 picture=$3 second=$4
    xdotool mousemove $((entry[0] + entry[2] / 2)) $((entry[1] + entry[3] / 2))
    sleep 0.3
    xdotool click --repeat 2 --delay 80 1
    local window
    window=$(waitWindow "$name" 30)
    if [ -z "$window" ]; then
        shot "$picture-no-editor"
        fail "$name: the editor did not open; windows: $(xdotool search --onlyvisible --name . getwindowname %@ 2> /dev/null | tr '\n' '|')"
        return
    fi
    sleep 3
    shot "$picture-editor"
    local g box
    g=$(geometry "$window")
    box=$("$python" "$here/gui-pictures.py" presetbox "$pictures/$picture-editor.png" $g) \
        || { fail "$name: no preset box in its editor"; closeEditor "$window"; return; }
    read -r bx by <<< "$box"
    # The menu, then Save As: the second of the toolbar's five 36-pixel buttons, at the top
    # of the menu that opens under the preset box. A menu that closed at once (the window
    # had just got the focus) is opened again.
    local chooser="" attempt
    for attempt in 1 2 3; do
        clickAt "$bx" "$by"
        sleep 1.5
        shot "$picture-menu"
        xdotool mousemove $((bx - 36)) $((by + 31))
        sleep 0.5
        xdotool click 1
        chooser=$(waitWindow '^Save Preset As\.\.\.$' 10)
        [ -n "$chooser" ] && break
    done
    if [ -z "$chooser" ]; then
        shot "$picture-no-chooser"
        fail "$name: Save As did not open the chooser"
        xdotool key Escape # the menu, if it is open
        closeEditor "$window"
        return
    fi
    sleep 1.5
    local c
    c=($(geometry "$chooser"))
    # The file name field, a name, then focus to the list (so no caret stands in the field).
    # The list has entries once the first of the product has saved.
    clickAt $((c[0] + 300)) $((c[1] + 437))
    xdotool type --delay 60 "Stage Lead"
    sleep 0.5
    clickAt $((c[0] + 300)) $((c[1] + 400))
    sleep 1
    shot "$picture"
    local parts=(field folder)
    [ "$second" = second ] && parts+=(list)
    "$python" "$here/gui-pictures.py" chooser "$pictures/$picture.png" "${c[@]}" "${parts[@]}" | sed "s/^/$name: /"
    [ "${PIPESTATUS[0]}" -eq 0 ] || fail "$name: illegible chooser (see $pictures/$picture.png)"
    # Save (the chooser's last button). The second time the name is there: the plug-in asks
    # whether to replace it, and the answer is Cancel (Escape).
    clickAt $((c[0] + 550)) $((c[1] + 476))
    if [ "$second" = second ]; then
        sleep 2
        shot "$picture-replace-question"
        xdotool key Escape
    fi
    waitGone '^Save Preset As\.\.\.$' 15 || { shot "$picture-stuck"; fail "$name: the chooser stayed open"; xdotool key Escape; }
    sleep 1
    closeEditor "$window"
}

# The mixer lists the VST3 strip first (board, then pedal), then the VST2 strip.
saveAs 1 "VST3: $pedal" "$pedal-vst3" first
saveAs 3 "VST2: $pedal" "$pedal-vst2" second
saveAs 0 "VST3: Gorvane" "Gorvane-vst3" first
saveAs 2 "VST2: Gorvane" "Gorvane-vst2" second

presets="$HOME/Documents"
for product in Gorvane "$pedal"; do
    find "$presets" -path "*/$product/*" -name 'Stage Lead.*' | grep -q . \
        || fail "$product: \"Stage Lead\" was not saved"
done
say "pictures in $pictures"
[ $failures -eq 0 ] && echo "PASS" || echo "FAILED: $failures"
[ $failures -eq 0 ]
