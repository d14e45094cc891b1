#pragma once

/** Magnitude at the Nyquist frequency of the enhancer's model mix

        H(z) = (cHigh (1 - z^-1)^2 + cBand (f/Q) (1 - z^-1) + cLow f^2 z^-1)
               / (1 - (2 - f/Q - f^2) z^-1 + (1 - f/Q) z^-2),   f = 2 sin(pi fN),

    divided by cHigh (0 when cHigh is 0). The enhancer scales its high band by
    this factor so that the treble lift of Process is what the knob promises at
    the top of the spectrum, whatever Lo Contour does at the bottom. */
double evaluateResponse (double normalisedFrequency, double q, double cLow, double cBand, double cHigh);
