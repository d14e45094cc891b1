# Sourced by the scripts that run Ardour from a scratch HOME.
#
# scanVst2 <folder> <plug-in .so>: the plug-in copied to <folder>/vst and scanned there by
# Ardour's own scanner, as Ardour does before it loads it (HOME=<folder>/home; the
# scanner's output in <folder>/scan.txt). Prints the name the scanner read from the
# plug-in, or nothing when it did not take it.
scanVst2() {
    local folder=$1 plugin=$2 file scanners=/usr/lib/ardour7
    file=$(basename "$plugin")
    mkdir -p "$folder/home" "$folder/vst"
    cp "$plugin" "$folder/vst/"
    # Ardour trusts a cache only when it is newer than the plug-in (whole seconds).
    touch -d '-1 min' "$folder/vst/$file"
    (cd "$folder" && HOME="$folder/home" LD_LIBRARY_PATH=$scanners "$scanners/ardour-vst-scanner" -f -v "$folder/vst/$file") \
        > "$folder/scan.txt" 2>&1
    sed -n 's/.*<VST2Info .* name="\([^"]*\)".*/\1/p' "$folder/scan.txt" | head -n 1
}
#
# writeArdourConfig <ardour7 config folder>: Ardour's own files as it writes them after a
# start with the Dummy backend. A first start would show a wizard and hide that backend.
writeArdourConfig() {
    mkdir -p "$1"
    cat > "$1/config" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0"
               lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF
    : > "$1/.a7"
}
