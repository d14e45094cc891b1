/*
 * Maps x linearly to a for each pedal, then derives both clipper gains from a in one shared helper
 * that trims only inputGain.
 */
#include "pedals/QZ01/DriveLaw.h"

#include <cmath>

namespace
{
DriveGains driveGainsFor (double a, double trim) noexcept
{
    return { std::pow (10.0, 6.0 * a * a - 1.0), std::pow (10.0, 4.0 * a * a * a) * trim };
}
} // namespace

DriveGains fuzzDriveGains (double x) noexcept
{
    return driveGainsFor (0.55 * x + 0.35, 0.6309573445);   // -4 dB
}

DriveGains overdriveDriveGains (double x) noexcept
{
    return driveGainsFor (0.3 * x + 0.6, 0.3981071706);     // -8 dB
}
