#pragma once

/** The two gains of the drive stage's soft clipper, out = inputGain * b / (1 + driveGain * |b|).

    The fuzz and the overdrive share the clipper and differ only in how their
    knob maps to these gains: both move a along a straight line and take
    driveGain = 10^(6a^2 - 1) and inputGain = 10^(4a^3) * trim, so the drive
    rises much faster than the input gain and the clipped ceiling
    inputGain / driveGain falls as the knob turns up. */
struct DriveGains
{
    double driveGain = 1.0;   // gA: scales |b| in the denominator
    double inputGain = 1.0;   // gB: scales b in the numerator
};

/** Fuzz law, x = 0.2 .. 0.76 from the Fuzz knob; trim -4 dB. */
DriveGains fuzzDriveGains (double x) noexcept;

/** Overdrive law, x = 0.005 .. 0.505 from the Gain knob; trim -8 dB. */
DriveGains overdriveDriveGains (double x) noexcept;
