/*
 * Paints the controls of the pedals as film strips, and the toolbar-style icons as single images.
 * Each strip function turns a frame index into a state (an angle, a level, or on and off) and
 * hands makeStrip a callback that paints that state. Shapes are scaled from the frame size, so
 * their proportions hold when the art is made larger, and layers go from back to front because
 * later ones cover earlier ones. Shared helpers supply the chrome, nuts, threads and lamps.
 * Monochrome strips and the icons pass through makeGrey once they are painted.
 */
#include "Painters.h"

namespace artgen
{
namespace
{
using juce::Colour;
using juce::ColourGradient;
using juce::Path;
using juce::Point;

constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

/** Light comes from the upper left in every picture. */
constexpr float lightAngle = -2.2f;   // radians, screen coordinates (y down)

// Cosine of the angle to the light: 1 when facing it, -1 when turned away, so callers rescale or
// clamp the result. The angle is measured from the x axis, unlike the pointer angles, which start
// at 12 o'clock.
float facing (float angle) { return std::cos (angle - lightAngle); }

/** Direction of a knob pointer: angle 0 points to 12 o'clock, clockwise. */
Point<float> pointerDirection (float angle) { return { std::sin (angle), -std::cos (angle) }; }

void fillCircle (juce::Graphics& g, Point<float> c, float r) { g.fillEllipse (c.x - r, c.y - r, 2 * r, 2 * r); }

/** Chrome surface: a vertical gradient with a bright band, as polished metal
    reflects a bright ceiling and a dark floor. */
ColourGradient chromeGradient (float top, float bottom, float x, float brightness = 1.0f)
{
    // Scales a shade and clamps it before the 8-bit cast, which would wrap above 255. At a
    // brightness of 0.92, 250 becomes 230.
    auto grey = [brightness] (int v) { auto c = (juce::uint8) juce::jlimit (0, 255, (int) (v * brightness)); return Colour (c, c, c); };
    ColourGradient gr (grey (250), x, top, grey (70), x, bottom, false);
    // The shades fall from 205 to 120 between 0.35 and 0.52, then rise to 175 again; this dip is
    // what separates ceiling from floor.
    gr.addColour (0.35, grey (205));
    gr.addColour (0.52, grey (120));
    gr.addColour (0.75, grey (175));
    return gr;
}

// Corners lie on the circle of the given radius, the first one at the rotation angle from the x
// axis. A rotation of 0 therefore puts corners at the far left and right.
Path hexagon (Point<float> c, float radius, float rotation)
{
    Path p;
    for (int k = 0; k < 6; ++k)
    {
        const float a = rotation + (float) k * twoPi / 6.0f;
        const Point<float> v { c.x + radius * std::cos (a), c.y + radius * std::sin (a) };
        if (k == 0) p.startNewSubPath (v); else p.lineTo (v);
    }
    p.closeSubPath();
    return p;
}

/** A hex nut with bevelled facets lit from the upper left. */
void drawNut (juce::Graphics& g, Point<float> c, float radius, float rotation)
{
    const float inner = radius * 0.80f;
    // Each facet is a four-sided piece of the ring between the outer hexagon and the inner one at
    // 0.8 of its radius; the flat top then fills the middle.
    for (int k = 0; k < 6; ++k)
    {
        const float a0 = rotation + (float) k * twoPi / 6.0f;
        const float a1 = a0 + twoPi / 6.0f;
        Path facet;
        facet.startNewSubPath (c.x + radius * std::cos (a0), c.y + radius * std::sin (a0));
        facet.lineTo (c.x + radius * std::cos (a1), c.y + radius * std::sin (a1));
        facet.lineTo (c.x + inner * std::cos (a1), c.y + inner * std::sin (a1));
        facet.lineTo (c.x + inner * std::cos (a0), c.y + inner * std::sin (a0));
        facet.closeSubPath();
        // Takes the light at the facet's middle angle and moves it from -1 .. 1 to 0 .. 1. The
        // grey then runs from 60 on the far side to 240 towards the light, inside the 8-bit range.
        const float light = 0.5f + 0.5f * facing ((a0 + a1) * 0.5f);
        const auto v = (juce::uint8) (60 + 180 * light);
        g.setColour (Colour (v, v, v));
        g.fillPath (facet);
    }
    auto top = hexagon (c, inner, rotation);
    g.setGradientFill (chromeGradient (c.y - inner, c.y + inner, c.x, 0.92f));
    g.fillPath (top);
    g.setColour (Colour (0x50000000));
    g.strokePath (hexagon (c, radius, rotation), juce::PathStrokeType (radius * 0.03f));
}

/** Threads of a bushing: concentric rings alternating light and dark. */
void drawThreads (juce::Graphics& g, Point<float> c, float radius, int rings)
{
    g.setGradientFill (chromeGradient (c.y - radius, c.y + radius, c.x, 0.75f));
    fillCircle (g, c, radius);
    for (int k = 0; k < rings; ++k)
    {
        // Radii shrink in equal steps and stop short of 0: five rings lie at 1, 0.8, 0.6, 0.4 and
        // 0.2 of the radius.
        const float r = radius * (1.0f - (float) k / (float) rings);
        g.setColour ((k % 2) == 0 ? Colour (0x38000000) : Colour (0x28ffffff));
        g.drawEllipse (c.x - r, c.y - r, 2 * r, 2 * r, radius * 0.05f);
    }
}

// Paints one knob in a square of side S. The ridges and the pointer turn with the angle, while
// shadows, cap shading and highlights stay where they are, so the light seems to stand still as
// the knob moves through its frames.
void knobFrame (juce::Graphics& g, float S, float angle, KnobStyle style)
{
    // Slightly above the middle: the skirt ends at 0.888 S, which leaves 0.112 S below it for the
    // shadow.
    const Point<float> c { S * 0.5f, S * 0.5f - S * 0.012f };
    const float R = S * 0.40f;

    // Shadow on the face below.
    dropShadow (g, circle (c, R), Colour (0x99000000), S * 0.05f, { S * 0.018f, S * 0.045f });

    // Knurled skirt.
    g.setGradientFill (ColourGradient (Colour (0xff3c3c3e), c.x, c.y - R, Colour (0xff070707), c.x, c.y + R, false));
    fillCircle (g, c, R);

    const int ridges = 40;
    for (int k = 0; k < ridges; ++k)
    {
        // Ridges stand 9 degrees apart and are counted from the knob's angle, so the skirt visibly
        // turns with the pointer.
        const float a = angle + (float) k * twoPi / (float) ridges;
        const auto d = pointerDirection (a);
        // Subtracting a quarter turn converts from the 12 o'clock angle to the x-axis angle that
        // facing() expects. Ridges turned away are clamped to 0 and keep just the base alpha of
        // 0.05.
        const float lit = juce::jmax (0.0f, facing (a - pi * 0.5f));
        g.setColour (Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.05f + 0.22f * lit));
        g.drawLine (c.x + d.x * R * 0.80f, c.y + d.y * R * 0.80f, c.x + d.x * R * 0.975f, c.y + d.y * R * 0.975f,
                    S * 0.011f);
        // Half a ridge step further, at 4.5 degrees, a dark line forms the groove between two
        // ridges.
        const auto e = pointerDirection (a + pi / (float) ridges);
        g.setColour (Colour (0x66000000));
        g.drawLine (c.x + e.x * R * 0.80f, c.y + e.y * R * 0.80f, c.x + e.x * R * 0.975f, c.y + e.y * R * 0.975f,
                    S * 0.009f);
    }
    // The gradient is fully transparent from just below the centre, so the rim is lit along its
    // upper part only.
    g.setGradientFill (ColourGradient (Colour (0x70ffffff), c.x, c.y - R, Colour (0x00ffffff), c.x, c.y + R * 0.2f, false));
    g.drawEllipse (c.x - R, c.y - R, 2 * R, 2 * R, S * 0.012f);

    // Cap.
    const float Rc = R * 0.72f;
    dropShadow (g, circle (c, Rc), Colour (0x80000000), S * 0.02f, { S * 0.006f, S * 0.014f });

    // Each case has to fill the cap and choose this colour. A default Colour is transparent, so a
    // style that left it unset would show the pointer's shadow without the pointer.
    Colour pointerColour;
    switch (style)
    {
        case KnobStyle::blackCap:
            g.setGradientFill (ColourGradient (Colour (0xff323234), c.x - Rc, c.y - Rc, Colour (0xff0b0b0c), c.x + Rc, c.y + Rc, false));
            fillCircle (g, c, Rc);
            pointerColour = Colour (0xfff4f2ea);
            break;
        case KnobStyle::creamCap:
            g.setGradientFill (ColourGradient (Colour (0xfff4ecd4), c.x - Rc, c.y - Rc, Colour (0xffb3a57f), c.x + Rc, c.y + Rc, false));
            fillCircle (g, c, Rc);
            pointerColour = Colour (0xff1a1a1a);
            break;
        case KnobStyle::aluminium:
        {
            // Spun aluminium: brightness varies with the angle around the
            // centre (anisotropic reflection), fixed to the light.
            const int wedges = 180;
            for (int k = 0; k < wedges; ++k)
            {
                const float a0 = (float) k * twoPi / (float) wedges;
                // Each 2 degree wedge is drawn 2 percent too wide, to 2.04 degrees, so that the
                // smoothed edges of neighbours overlap instead of leaving hairline gaps.
                const float a1 = a0 + twoPi / (float) wedges * 1.02f;
                // The twofold cosine makes two bright and two dark sectors, and the sixfold one
                // adds finer streaks. The sum stays within 0.39 .. 0.93, so the blue channel,
                // raised by 2 percent, remains below 1.
                const float b = 0.66f + 0.22f * std::cos (2.0f * (a0 - lightAngle)) + 0.05f * std::cos (6.0f * a0);
                Path w;
                w.startNewSubPath (c);
                w.addCentredArc (c.x, c.y, Rc, Rc, 0.0f, a0, a1);
                w.closeSubPath();
                g.setColour (Colour::fromFloatRGBA (b, b, b * 1.02f, 1.0f));
                g.fillPath (w);
            }
            // Turning marks: k runs from 1 to 13, which leaves out the centre point and the cap's
            // own edge.
            for (int k = 1; k < 14; ++k)
            {
                const float r = Rc * (float) k / 14.0f;
                g.setColour ((k % 2) == 0 ? Colour (0x12000000) : Colour (0x14ffffff));
                g.drawEllipse (c.x - r, c.y - r, 2 * r, 2 * r, S * 0.006f);
            }
            pointerColour = Colour (0xff151515);
            break;
        }
    }

    // Convex highlight, fixed to the light while the pointer turns.
    {
        // A radial gradient centred up and to the left of the cap's middle; it reaches zero alpha
        // at 0.95 of the cap radius from there, and filling the cap circle keeps it off the skirt.
        ColourGradient hl (Colour (0x40ffffff), c.x - Rc * 0.35f, c.y - Rc * 0.45f,
                           Colour (0x00ffffff), c.x - Rc * 0.35f + Rc * 0.95f, c.y - Rc * 0.45f, true);
        g.setGradientFill (hl);
        fillCircle (g, c, Rc);
    }
    g.setGradientFill (ColourGradient (Colour (0x60ffffff), c.x, c.y - Rc, Colour (0x30000000), c.x, c.y + Rc, false));
    g.drawEllipse (c.x - Rc, c.y - Rc, 2 * Rc, 2 * Rc, S * 0.01f);

    // Pointer line.
    const auto d = pointerDirection (angle);
    // Both ends are fractions of the skirt radius, on which the cap ends at 0.72. The black cap's
    // pointer runs on across the skirt to 0.97; the others end at 0.68, near the cap's edge.
    const float inner = style == KnobStyle::blackCap ? 0.18f : 0.22f;
    const float outer = style == KnobStyle::blackCap ? 0.97f : 0.68f;
    Path pointer;
    pointer.startNewSubPath (c + d * (R * inner));
    pointer.lineTo (c + d * (R * outer));
    g.setColour (Colour (0x50000000));
    // A wider, darker copy moved to the lower right goes first; what the pointer leaves uncovered
    // reads as its shadow.
    g.strokePath (pointer, juce::PathStrokeType (S * 0.046f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (S * 0.004f, S * 0.008f));
    g.setColour (pointerColour);
    g.strokePath (pointer, juce::PathStrokeType (S * 0.036f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Paints one lamp in a square of side S around c. Level runs from 0 (dark) to 1 (fully lit), so
// the same code serves both the fading strip and the lamps that are just on or off.
void ledFrame (juce::Graphics& g, Point<float> c, float S, float level, Colour colour)
{
    const float rb = S * 0.36f;   // bezel
    const float rl = S * 0.25f;   // lens

    if (level > 0.0f)
    {
        // The halo fades to zero alpha at S / 2, the edge of the lamp's square, so it ends without
        // a visible cut.
        ColourGradient glow (colour.withAlpha (0.55f * level), c.x, c.y, colour.withAlpha (0.0f), c.x + S * 0.5f, c.y, true);
        g.setGradientFill (glow);
        fillCircle (g, c, S * 0.5f);
    }

    dropShadow (g, circle (c, rb), Colour (0x90000000), S * 0.05f, { S * 0.01f, S * 0.03f });
    g.setGradientFill (chromeGradient (c.y - rb, c.y + rb, c.x));
    fillCircle (g, c, rb);
    g.setColour (Colour (0xff1a1a1a));
    fillCircle (g, c, rb * 0.80f);

    const auto off = colour.darker (2.4f).withMultipliedSaturation (0.8f);
    const auto on = colour.brighter (0.25f);
    // Level blends the two tints: 0 gives the dark, duller one and 1 the brightened one, so an
    // unlit lamp still shows its colour.
    const auto lens = off.interpolatedWith (on, level);
    // The bright spot is lifted by 0.15 when dark and by 0.75 at full level. It sits up and to the
    // left of the centre, in keeping with the light.
    ColourGradient body (lens.brighter (0.6f * level + 0.15f), c.x - rl * 0.2f, c.y - rl * 0.25f,
                         lens.darker (0.6f), c.x + rl, c.y + rl, true);
    g.setGradientFill (body);
    fillCircle (g, c, rl);
    if (level > 0.0f)
    {
        // The near-white core fades out at 0.75 of the lens radius, which leaves a coloured edge
        // around it even at full level.
        ColourGradient core (Colour::fromFloatRGBA (1.0f, 1.0f, 0.95f, 0.75f * level), c.x, c.y,
                             colour.withAlpha (0.0f), c.x + rl * 0.75f, c.y, true);
        g.setGradientFill (core);
        fillCircle (g, c, rl);
    }
    // The reflection belongs to the outside light, so it does not depend on the level and is
    // painted over the lens last.
    g.setColour (Colour (0x99ffffff));
    g.fillEllipse (c.x - rl * 0.55f, c.y - rl * 0.70f, rl * 0.55f, rl * 0.38f);
}
} // namespace

//==============================================================================
juce::Image knobStrip (int frameSize, int frames, KnobStyle style)
{
    return makeStrip (frameSize, frameSize, frames, false, [&] (juce::Graphics& g, int i) {
        // Frames spread evenly over 270 degrees, both ends included: of 101 frames, frame 50 has t
        // = 0.5 and points to 12 o'clock. A single frame takes t = 0, which avoids dividing by
        // zero, and shows the lowest position.
        const float t = frames > 1 ? (float) i / (float) (frames - 1) : 0.0f;
        knobFrame (g, (float) frameSize, juce::degreesToRadians (-135.0f + 270.0f * t), style);
    });
}

juce::Image ledStrip (int frameSize, int frames, Colour colour)
{
    return makeStrip (frameSize, frameSize, frames, false, [&] (juce::Graphics& g, int i) {
        // The first frame is dark and the last fully lit; of 5 frames, frame 2 has level 0.5. A
        // single frame is dark.
        const float level = frames > 1 ? (float) i / (float) (frames - 1) : 0.0f;
        const float S = (float) frameSize;
        ledFrame (g, { S * 0.5f, S * 0.5f }, S, level, colour);
    });
}

juce::Image modeLedStrip (int frameWidth, int frameHeight, Colour colour)
{
    // Exactly one lamp is lit in each frame: the left one in frame 0, the right one in frame 1.
    // Each occupies a square as wide as the frame is high, so a frame narrower than twice its
    // height would make them overlap.
    return makeStrip (frameWidth, frameHeight, 2, false, [&] (juce::Graphics& g, int i) {
        const float S = (float) frameHeight;
        ledFrame (g, { S * 0.5f, S * 0.5f }, S, i == 0 ? 1.0f : 0.0f, colour);
        ledFrame (g, { (float) frameWidth - S * 0.5f, S * 0.5f }, S, i == 1 ? 1.0f : 0.0f, colour);
    });
}

juce::Image footswitchStrip (int frameWidth, int frameHeight)
{
    return makeStrip (frameWidth, frameHeight, 3, false, [&] (juce::Graphics& g, int i) {
        // Shapes are laid out on a grid 72 units wide, and u is one unit in pixels: a width of 216
        // gives u = 3. The height does not affect the scale, so a frame too low for the drawing
        // cuts it off.
        const float u = (float) frameWidth / 72.0f;
        const Point<float> c { 24.0f * u, 23.0f * u };
        // Frame order is part of the strip's format: 0 released, 1 held down, 2 latched.
        const bool pressed = i == 1;
        const bool latched = i == 2;

        // Long soft shadow of the switch body towards the lower right.
        auto nut = hexagon (c, 19.5f * u, 0.26f);
        dropShadow (g, nut, Colour (0x55000000), 10.0f * u, { 9.0f * u, 16.0f * u });
        // A second shadow, tighter and darker, sits close to the nut and ties it to the face.
        dropShadow (g, nut, Colour (0x90000000), 3.5f * u, { 2.5f * u, 4.5f * u });
        drawNut (g, c, 19.5f * u, 0.26f);
        drawThreads (g, c, 13.5f * u, 9);

        // Stomp button; it sinks when held and sits a little lower when latched.
        const float rb = (pressed ? 9.6f : latched ? 10.2f : 10.6f) * u;
        // The lift is the distance of the button's shadow: 2.2 units when released, 1.3 latched
        // and 0.6 held, so the shadow closes in as the button sinks.
        const float lift = (pressed ? 0.6f : latched ? 1.3f : 2.2f) * u;
        dropShadow (g, circle (c, rb), Colour (0xa0000000), 2.0f * u, { lift * 0.6f, lift });
        // Only the held frame uses dimmer tones. The latched one keeps those of the released
        // button and differs from it in size and shadow alone.
        g.setGradientFill (chromeGradient (c.y - rb, c.y + rb, c.x, pressed ? 0.82f : 1.0f));
        fillCircle (g, c, rb);
        ColourGradient top (Colour (pressed ? 0xffb8b8b8 : 0xfff2f2f2), c.x - rb * 0.3f, c.y - rb * 0.35f,
                            Colour (pressed ? 0xff686868 : 0xff8c8c8c), c.x + rb * 0.6f, c.y + rb * 0.7f, true);
        g.setGradientFill (top);
        fillCircle (g, c, rb * 0.78f);
        g.setColour (Colour (0x30000000));
        g.drawEllipse (c.x - rb * 0.78f, c.y - rb * 0.78f, rb * 1.56f, rb * 1.56f, 0.4f * u);
        g.setColour (Colour (0x28000000));
        g.drawEllipse (c.x - rb * 0.45f, c.y - rb * 0.45f, rb * 0.9f, rb * 0.9f, 0.3f * u);
        g.setColour (Colour (pressed ? 0x55ffffff : 0xa0ffffff));
        g.fillEllipse (c.x - rb * 0.55f, c.y - rb * 0.62f, rb * 0.5f, rb * 0.3f);
    });
}

juce::Image toggleStrip (int frameWidth, int frameHeight)
{
    auto strip = makeStrip (frameWidth, frameHeight, 2, false, [&] (juce::Graphics& g, int i) {
        // The grid is 19 units wide here, and the scale again comes from the width alone.
        const float u = (float) frameWidth / 19.0f;
        const Point<float> c { 9.5f * u, 14.0f * u };
        const bool on = i == 1;

        auto nut = hexagon (c, 7.0f * u, 0.0f);
        dropShadow (g, nut, Colour (0x90000000), 1.5f * u, { 0.8f * u, 1.6f * u });
        drawNut (g, c, 7.0f * u, 0.0f);
        drawThreads (g, c, 4.4f * u, 5);
        g.setColour (Colour (0xff202020));
        fillCircle (g, c, 2.2f * u);

        // Bat lever in perspective: thin at the pivot, thick at the tip.
        const float dir = on ? -1.0f : 1.0f;
        // Screen y grows downwards, so on (-1) points the lever up. In units the pivot is at y =
        // 14 and the tip at 3 when on, or at 25 when off; the ball then reaches 27.4, which a
        // lower frame would clip.
        const Point<float> tip { c.x, c.y + dir * 11.0f * u };
        Path lever;
        lever.startNewSubPath (c.x - 1.2f * u, c.y);
        lever.lineTo (c.x + 1.2f * u, c.y);
        lever.lineTo (tip.x + 1.7f * u, tip.y);
        lever.lineTo (tip.x - 1.7f * u, tip.y);
        lever.closeSubPath();
        dropShadow (g, lever, Colour (0x80000000), 1.2f * u, { 1.2f * u, 1.8f * u });
        g.setGradientFill (ColourGradient (Colour (0xfff6f6f6), c.x - 1.7f * u, c.y, Colour (0xff5a5a5a), c.x + 1.7f * u, c.y, false));
        g.fillPath (lever);
        dropShadow (g, circle (tip, 2.4f * u), Colour (0x80000000), 1.0f * u, { 0.8f * u, 1.2f * u });
        ColourGradient ball (Colour (0xffffffff), tip.x - 0.8f * u, tip.y - 0.9f * u, Colour (0xff505050), tip.x + 2.4f * u, tip.y, true);
        g.setGradientFill (ball);
        fillCircle (g, tip, 2.4f * u);
    });
    makeGrey (strip);
    return strip;
}

namespace
{
// Returns filled outlines instead of lines to stroke, so that the caller can either fill the
// symbol or cut it out of a disc.
Path powerSymbol (Point<float> c, float S)
{
    const float r = S * 0.26f;
    const float gap = juce::degreesToRadians (40.0f);
    Path arc;
    // Leaves 40 degrees open on either side of 12 o'clock, an 80 degree gap that the bar stands
    // in.
    arc.addCentredArc (c.x, c.y + S * 0.02f, r, r, 0.0f, gap, twoPi - gap, true);
    Path bar;
    bar.startNewSubPath (c.x, c.y - S * 0.30f);
    bar.lineTo (c.x, c.y - S * 0.02f);
    const juce::PathStrokeType stroke (S * 0.075f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    Path out;
    stroke.createStrokedPath (out, arc);
    Path barOutline;
    stroke.createStrokedPath (barOutline, bar);
    // Bar and arc must stay apart: where they overlapped, the caller's even-odd fill would fill
    // the spot again instead of cutting it out.
    out.addPath (barOutline);
    return out;
}
} // namespace

juce::Image powerSwitchStrip (int frameSize)
{
    auto strip = makeStrip (frameSize, frameSize, 2, false, [&] (juce::Graphics& g, int i) {
        const float S = (float) frameSize;
        const Point<float> c { S * 0.5f, S * 0.5f };
        auto symbol = powerSymbol (c, S);
        g.setColour (juce::Colours::white);
        if (i == 0)
        {
            g.fillPath (symbol);
        }
        else
        {
            // The disc with the symbol as a hole: even-odd filling of both.
            Path disc = circle (c, S * 0.44f);
            disc.addPath (symbol);
            // From inside the symbol a ray crosses two outlines, the symbol's and the disc's. Two
            // is even, so that area stays transparent, whichever way the outlines run.
            disc.setUsingNonZeroWinding (false);
            g.fillPath (disc);
        }
    });
    makeGrey (strip);
    return strip;
}

juce::Image menuButtonStrip (int frameSize)
{
    auto strip = makeStrip (frameSize, frameSize, 2, false, [&] (juce::Graphics& g, int i) {
        const float S = (float) frameSize;
        // The two frames differ in alpha alone, which makeGrey leaves untouched.
        g.setColour (juce::Colours::white.withAlpha (i == 0 ? 1.0f : 0.6f));
        for (int k = -1; k <= 1; ++k)
        {
            // The three bars are centred at 0.31, 0.5 and 0.69 of the frame height.
            const float y = S * 0.5f + (float) k * S * 0.19f;
            g.fillRoundedRectangle (S * 0.2f, y - S * 0.04f, S * 0.6f, S * 0.08f, S * 0.04f);
        }
    });
    makeGrey (strip);
    return strip;
}

juce::Image meterStrip (int frameWidth, int frameHeight, int frames)
{
    // The one strip here that is laid out from left to right; a reader has to step through it by
    // frame width.
    return makeStrip (frameWidth, frameHeight, frames, true, [&] (juce::Graphics& g, int k) {
        const float u = (float) frameWidth / 14.0f;
        const float W = (float) frameWidth, H = (float) frameHeight;
        g.setColour (Colour (0xff0b0b0c));
        g.fillRoundedRectangle (0.5f * u, 0.5f * u, W - u, H - u, 1.5f * u);
        g.setGradientFill (ColourGradient (Colour (0x00ffffff), 0, 0, Colour (0x30ffffff), 0, H, false));
        g.drawRoundedRectangle (0.5f * u, 0.5f * u, W - u, H - u, 1.5f * u, 0.4f * u);

        // Frame k lights the lowest k segments, so 31 frames need 30 segments, from none lit to
        // all lit. The minimum of 1 keeps the divisions below valid for a single frame, which
        // shows one dark segment.
        const int segments = juce::jmax (1, frames - 1);
        const float top = 3.0f * u, bottom = H - 3.0f * u;
        const float pitch = (bottom - top) / (float) segments;
        for (int j = 0; j < segments; ++j)
        {
            const float frac = (float) j / (float) segments;
            // The zone depends on the segment's lower end: of 10 segments, 0 to 6 are green, 7 and
            // 8 yellow, and 9 red.
            const Colour base = frac < 0.70f ? Colour (0xff39e05a) : frac < 0.90f ? Colour (0xfff5d33b) : Colour (0xffff4136);
            // Segments count upwards from the bottom, and y is the top edge, hence j + 1. Each
            // keeps 0.35 u free above and below, so neighbours are 0.7 u apart.
            const float y = bottom - (float) (j + 1) * pitch + 0.35f * u;
            const juce::Rectangle<float> seg (3.0f * u, y, W - 6.0f * u, pitch - 0.7f * u);
            if (j < k)
            {
                g.setColour (base.withAlpha (0.35f));
                // The halo reaches 0.6 u up and down, less than the gap of 0.7 u, so it does not
                // tint the segment painted before it.
                g.fillRoundedRectangle (seg.expanded (0.8f * u, 0.6f * u), 0.8f * u);
                g.setGradientFill (ColourGradient (base.brighter (0.5f), seg.getX(), seg.getY(), base, seg.getRight(), seg.getBottom(), false));
            }
            else
            {
                g.setColour (base.darker (2.6f).withMultipliedSaturation (0.6f));
            }
            g.fillRoundedRectangle (seg, 0.5f * u);
        }
        g.setGradientFill (ColourGradient (Colour (0x22ffffff), 0, 0, Colour (0x00ffffff), W * 0.6f, 0, false));
        g.fillRoundedRectangle (0.5f * u, 0.5f * u, W - u, H - u, 1.5f * u);
    });
}

juce::Image gateLedStrip (int frameWidth, int frameHeight)
{
    return makeStrip (frameWidth, frameHeight, 2, false, [&] (juce::Graphics& g, int i) {
        // Here the scale comes from the height, and a wider frame just gets a longer lamp. The
        // lamp starts 6 units from either side, so the frame has to be wider than 12 units.
        const float u = (float) frameHeight / 14.0f;
        const float W = (float) frameWidth;
        const juce::Rectangle<float> lamp (6.0f * u, 4.0f * u, W - 12.0f * u, 6.0f * u);
        const Colour amber (0xffffa726);
        if (i == 1)
        {
            // Two translucent layers, the smaller on the larger, stand in for a soft glow. The
            // larger ends 1 unit from the top and bottom of the frame, so it is not clipped there.
            g.setColour (amber.withAlpha (0.30f));
            g.fillRoundedRectangle (lamp.expanded (3.0f * u), 5.0f * u);
            g.setColour (amber.withAlpha (0.35f));
            g.fillRoundedRectangle (lamp.expanded (1.5f * u), 4.0f * u);
        }
        g.setColour (Colour (0xff101010));
        g.fillRoundedRectangle (lamp.expanded (0.8f * u), 3.6f * u);
        const Colour lens = i == 1 ? amber : amber.darker (2.5f).withMultipliedSaturation (0.7f);
        g.setGradientFill (ColourGradient (lens.brighter (i == 1 ? 0.7f : 0.2f), lamp.getCentreX(), lamp.getY(),
                                           lens.darker (0.4f), lamp.getCentreX(), lamp.getBottom(), false));
        g.fillRoundedRectangle (lamp, 3.0f * u);
        g.setColour (Colour (0x70ffffff));
        g.fillRoundedRectangle (lamp.getX() + 2.0f * u, lamp.getY() + 0.8f * u, lamp.getWidth() - 4.0f * u, 1.4f * u, 0.7f * u);
    });
}

namespace
{
/** An arc with an arrow head at its end; angles clockwise from 12 o'clock. */
void arcArrow (juce::Graphics& g, Point<float> c, float r, float from, float to, float width)
{
    Path arc;
    arc.addCentredArc (c.x, c.y, r, r, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // The tangent is the direction of increasing angle at the arc's end, reversed for an
    // anticlockwise arc, so the head points the way the arc runs. From 2.2 to -1.6 the sign is -1.
    const float dirSign = to > from ? 1.0f : -1.0f;
    const Point<float> end { c.x + r * std::sin (to), c.y - r * std::cos (to) };
    const Point<float> tangent { dirSign * std::cos (to), dirSign * std::sin (to) };
    const Point<float> normal { -tangent.y, tangent.x };
    const float h = width * 2.2f;
    Path head;
    // The tip lies h beyond the arc's end and the base 0.2 h behind it, so the head covers the
    // line's rounded end.
    head.addTriangle (end + tangent * h, end + normal * h * 0.8f - tangent * h * 0.2f, end - normal * h * 0.8f - tangent * h * 0.2f);
    g.fillPath (head);
}

void floppy (juce::Graphics& g, Point<float> c, float r, float width)
{
    Path body;
    body.startNewSubPath (c.x - r, c.y - r);
    body.lineTo (c.x + r * 0.65f, c.y - r);
    body.lineTo (c.x + r, c.y - r * 0.65f);
    body.lineTo (c.x + r, c.y + r);
    body.lineTo (c.x - r, c.y + r);
    body.closeSubPath();
    g.strokePath (body, juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
    // The upper part is filled and the lower one outlined, so the two remain distinct in a single
    // colour.
    g.fillRect (c.x - r * 0.5f, c.y - r, r * 0.95f, r * 0.62f);
    g.drawRect (juce::Rectangle<float> (c.x - r * 0.62f, c.y + r * 0.12f, r * 1.24f, r * 0.88f), width * 0.8f);
}
} // namespace

juce::Image icon (int size, const juce::String& glyph, const juce::String& caption, Colour colour)
{
    auto image = makeCanvas (size, size);
    juce::Graphics g (image);
    const float S = (float) size;
    g.setColour (colour);
    // A caption shrinks the glyph and moves it up. At size 100 the glyph is centred at y = 38.5
    // with r = 21 and the caption at y = 86; without a caption the centre is at 50 and r is 34.
    const float glyphArea = caption.isEmpty() ? S : S * 0.70f;
    const Point<float> c { S * 0.5f, caption.isEmpty() ? S * 0.5f : glyphArea * 0.55f };
    const float r = glyphArea * (caption.isEmpty() ? 0.34f : 0.30f);
    const float w = S * 0.055f;
    const juce::PathStrokeType stroke (w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // The names are matched exactly. One that fits no branch draws no glyph, which leaves the
    // caption alone or a blank image.
    if (glyph == "save")
    {
        floppy (g, c, r, w);
    }
    else if (glyph == "saveas")
    {
        // The smaller disk, moved left, ends at 0.70 r, just clear of the dot that starts at 0.72
        // r.
        floppy (g, c - Point<float> (r * 0.15f, 0.0f), r * 0.85f, w);
        g.fillEllipse (c.x + r * 0.72f, c.y + r * 0.55f, r * 0.45f, r * 0.45f);
    }
    else if (glyph == "refresh" || glyph == "updates")
    {
        // Two arcs of 2.3 radians (about 132 degrees), half a turn apart; the gaps of about 0.84
        // radians between them hold the arrow heads.
        arcArrow (g, c, r * 0.9f, 0.35f, 2.65f, w);
        arcArrow (g, c, r * 0.9f, 0.35f + juce::MathConstants<float>::pi, 2.65f + juce::MathConstants<float>::pi, w);
    }
    else if (glyph == "reset")
    {
        // The end angle is smaller than the start, so this arrow runs anticlockwise.
        arcArrow (g, c, r * 0.9f, 2.2f, -1.6f, w);
    }
    else if (glyph == "folder")
    {
        Path p;
        p.startNewSubPath (c.x - r, c.y + r * 0.8f);
        p.lineTo (c.x - r, c.y - r * 0.75f);
        p.lineTo (c.x - r * 0.25f, c.y - r * 0.75f);
        p.lineTo (c.x - r * 0.05f, c.y - r * 0.5f);
        p.lineTo (c.x + r, c.y - r * 0.5f);
        p.lineTo (c.x + r, c.y + r * 0.8f);
        p.closeSubPath();
        g.strokePath (p, juce::PathStrokeType (w, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
        g.drawLine (c.x - r, c.y - r * 0.25f, c.x + r, c.y - r * 0.25f, w * 0.8f);
    }
    else if (glyph == "gear")
    {
        Path gear;
        for (int k = 0; k < 8; ++k)
        {
            Path tooth;
            tooth.addRoundedRectangle (-r * 0.17f, -r * 1.02f, r * 0.34f, r * 0.45f, r * 0.05f);
            // Each tooth is built upright around the origin, turned in steps of 45 degrees and
            // only then moved to c. Moving it first would swing it around the image's corner.
            gear.addPath (tooth, juce::AffineTransform::rotation ((float) k * twoPi / 8.0f).translated (c));
        }
        // Teeth reach inwards to 0.57 r and the disc outwards to 0.72 r, so they overlap and no
        // gap opens at the roots.
        gear.addEllipse (c.x - r * 0.72f, c.y - r * 0.72f, r * 1.44f, r * 1.44f);
        g.fillPath (gear);
        // Punch the axle hole (the gear's outline is a union, so even-odd
        // filling would also cut the teeth where they overlap the disc).
        const Path hole = circle (c, r * 0.30f);
        // Pixels are overwritten directly, because painting a transparent colour over the gear
        // would leave it as it was. The added 0.5 tests the middle of each pixel.
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (hole.contains ((float) x + 0.5f, (float) y + 0.5f))
                    data.setPixelColour (x, y, juce::Colours::transparentBlack);
    }
    else if (glyph == "meters")
    {
        const float bw = r * 0.55f;
        g.fillRoundedRectangle (c.x - r * 0.75f, c.y - r * 0.3f, bw, r * 1.3f, bw * 0.2f);
        g.fillRoundedRectangle (c.x + r * 0.2f, c.y - r, bw, r * 2.0f, bw * 0.2f);
    }
    else if (glyph == "info")
    {
        g.strokePath (circle (c, r * 1.15f), juce::PathStrokeType (w * 0.9f));
        g.fillEllipse (c.x - r * 0.14f, c.y - r * 0.72f, r * 0.28f, r * 0.28f);
        g.fillRoundedRectangle (c.x - r * 0.11f, c.y - r * 0.25f, r * 0.22f, r * 0.95f, r * 0.08f);
    }
    if (caption.isNotEmpty())
        drawSpacedText (g, caption, Fonts::bold (S * 0.16f), { S * 0.5f, S * 0.86f }, 0.02f, colour);
    // Done last, so the caption is converted too; a tinted colour contributes its brightness and
    // alpha only.
    makeGrey (image);
    return image;
}
} // namespace artgen
