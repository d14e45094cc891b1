#pragma once
// What a pedal face is made of: its image and one row per control. Each pedal
// editor lists its rows; PedalEditor builds the widgets from them. The board
// build and the single-pedal plug-ins list different positions and images.

#include <vector>

struct PedalFaceControl
{
    enum Kind
    {
        knob,             ///< film-strip knob on the named parameter
        footswitch,       ///< footswitch on the named parameter (Mode), with a value popup
        modeLed,          ///< two-frame lamp pair that mirrors the named parameter; takes no clicks
        toggle,           ///< small toggle (Sync), with a value popup
        powerFootswitch,  ///< footswitch on the first parameter, Power
        powerLed,         ///< lamp mirroring Power; takes no clicks
        rateLed           ///< lamp pulsing with the oscillator (Power x its last output); takes no clicks
    };

    Kind kind;
    const char* parameterName;   ///< display name; unused for the Power controls and the rate lamp
    int x, y;                    ///< top-left corner in face pixels
};

struct PedalFace
{
    const unsigned char* imageData;   ///< embedded PNG of the face, three times its shown size
    int imageSize;
    std::vector<PedalFaceControl> controls;   ///< in stacking order, lowest first
};
