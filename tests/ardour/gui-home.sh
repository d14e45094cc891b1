# Sourced by the scripts that start Ardour's GUI from a scratch HOME.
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
