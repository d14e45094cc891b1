/*
 * Paints the pictures of a pedal board: pedal faces, small icons, a dimming overlay, the board
 * itself and its logo. Each picture is built back to front on a fresh canvas, so a later step
 * covers an earlier one and the order of calls is part of the look. A FaceSpec supplies a pedal's
 * sizes, colours, seed and control positions, and the face and the icon both read it, which keeps
 * their layouts in step. The face, icon and board are laid out in logical units under a scaling
 * transform, while the overlay and the logo work directly in pixels.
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

constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Both ends share the same x, so the shading runs straight down. The middle stop is 154 grey where
// a plain blend of 245 and 90 would give about 168, which makes the metal darken sooner.
ColourGradient chromeGradientForLogo (float top, float bottom, float x)
{
    ColourGradient gr (Colour (0xfff5f5f5), x, top, Colour (0xff5a5a5a), x, bottom, false);
    gr.addColour (0.5, Colour (0xff9a9a9a));
    return gr;
}

/** A cross-head screw, drawn in logical units. */
void drawScrew (juce::Graphics& g, Point<float> c, float r, float slotAngle)
{
    dropShadow (g, circle (c, r), Colour (0x80000000), 1.0f, { 0.4f, 0.7f });
    // The last argument makes this radial, centred up and left of the screw. The gradient reaches
    // about 2.05 r, but the far rim is only about 1.64 r from the highlight, so the rim stops
    // short of the darkest grey.
    ColourGradient head (Colour (0xffeeeeee), c.x - r * 0.4f, c.y - r * 0.5f, Colour (0xff5e5e5e), c.x + r, c.y + r, true);
    g.setGradientFill (head);
    g.fillEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
    g.setColour (Colour (0x60000000));
    g.drawEllipse (c.x - r, c.y - r, 2 * r, 2 * r, r * 0.08f);
    for (int k = 0; k < 2; ++k)
    {
        // Two bars a quarter turn apart make the cross; each runs through the centre, so no
        // further angles are needed.
        const float a = slotAngle + (float) k * twoPi / 4.0f;
        const Point<float> d { std::cos (a) * r * 0.62f, std::sin (a) * r * 0.62f };
        g.setColour (Colour (0xff2a2a2a));
        g.drawLine ({ c - d, c + d }, r * 0.26f);
        g.setColour (Colour (0x50ffffff));
        // The offset stays straight down whatever the slot angle. At 0.14 r it lands on the edge
        // of the slot, whose half width is 0.13 r, and so reads as light caught by the lower lip.
        g.drawLine ({ c - d + Point<float> (0.0f, r * 0.14f), c + d + Point<float> (0.0f, r * 0.14f) }, r * 0.08f);
    }
}

/** Scale ticks printed around a knob: 11 marks over the 270 degree sweep. */
void drawKnobScale (juce::Graphics& g, Point<float> c, float inner, float outer, Colour ink)
{
    for (int k = 0; k <= 10; ++k)
    {
        // Zero degrees is straight up and angles grow clockwise, hence sin for x and minus cos for
        // y, as y points down. k = 0 gives -135, k = 5 gives 0 and k = 10 gives +135.
        const float a = juce::degreesToRadians (-135.0f + 27.0f * (float) k);
        const Point<float> d { std::sin (a), -std::cos (a) };
        // The two ends and the middle are stronger and one unit longer; that extra unit is fixed
        // and does not grow with the knob.
        const bool major = k == 0 || k == 5 || k == 10;
        g.setColour (ink.withMultipliedAlpha (major ? 0.95f : 0.7f));
        g.drawLine ({ c + d * inner, c + d * (major ? outer + 1.0f : outer) }, major ? 0.9f : 0.6f);
    }
}

/** The decorative line behind the pedal's name, one per family member. */
Path motifPath (int motif, float x0, float x1, float cy, float amp)
{
    Path p;
    // Must stay high enough for the quickest wiggle. The enhancer curve ends at a rate of 32
    // cycles across the width, which leaves 7.5 segments per cycle.
    const int steps = 240;
    // Samples fn at 241 points with t from 0 to 1 inclusive; a positive value goes up because it
    // is subtracted from cy. Every call opens its own sub-path, which lets the chorus put two
    // separate voices into one Path.
    auto curve = [&] (auto&& fn) {
        for (int i = 0; i <= steps; ++i)
        {
            const float t = (float) i / (float) steps;
            const Point<float> pt { x0 + (x1 - x0) * t, cy - amp * fn (t) };
            if (i == 0) p.startNewSubPath (pt); else p.lineTo (pt);
        }
    };
    switch (motif)
    {
        case 0: // fuzz: a squared-off, hairy wave
            // Clamping 3 s at 0.6 flattens the wave wherever the sine passes 0.2. Dividing by 0.6
            // restores full height, and the fast ripple then varies it between 0.8 and 1.0.
            curve ([] (float t) { const float s = std::sin (t * twoPi * 3.0f); return juce::jlimit (-0.6f, 0.6f, s * 3.0f) / 0.6f * (0.9f + 0.1f * std::sin (t * 140.0f)); });
            break;
        case 1: // overdrive: soft clipping
            // Dividing by tanh (2.2) brings the rounded peaks back to exactly 1, so the curve
            // fills amp.
            curve ([] (float t) { return std::tanh (2.2f * std::sin (t * twoPi * 2.5f)) / std::tanh (2.2f); });
            break;
        case 2: // chorus: two voices slightly apart
            curve ([] (float t) { return std::sin (t * twoPi * 3.0f); });
            curve ([] (float t) { return 0.8f * std::sin (t * twoPi * 3.0f + 0.7f); });
            break;
        case 3: // compressor: a loud start squeezed to an even level
            // The envelope starts at 1.0, has dropped to about 0.38 by the middle and levels off
            // near 0.35.
            curve ([] (float t) { const float env = 0.35f + 0.65f * std::exp (-6.0f * t); return env * std::sin (t * twoPi * 9.0f); });
            break;
        case 4: // enhancer: a rising spectrum of sparkles
            curve ([] (float t) { return std::sin (t * twoPi * (2.0f + 10.0f * t * t)) * (0.4f + 0.6f * t); });
            break;
        case 5: // phase-vibe: a throbbing sweep
            curve ([] (float t) { return std::sin (t * twoPi * 2.0f + 2.0f * std::sin (t * twoPi * 1.5f)); });
            break;
        case 6: // tremolo: pulses of level
            curve ([] (float t) { return std::sin (t * twoPi * 16.0f) * (0.5f + 0.5f * std::sin (t * twoPi * 3.0f)); });
            break;
        default: // delay: repeats that die away
            // Also taken for any motif number outside 0 to 6. The centres lie at 10, 30, 50, 70
            // and 90 percent of the width, and the radii shrink from amp to 0.4 amp.
            for (int k = 0; k < 5; ++k)
            {
                const float cx = x0 + (x1 - x0) * (0.1f + 0.2f * (float) k);
                const float r = amp * (1.0f - 0.15f * (float) k);
                // Starting at the arc's left end keeps the arches apart; without it a straight
                // line would join each one to the next. The angles run clockwise from the top, so
                // -1.57 to 1.57 is the upper half circle.
                p.startNewSubPath (cx - r, cy);
                p.addCentredArc (cx, cy, r, r, 0.0f, -1.57f, 1.57f, false);
            }
            break;
    }
    return p;
}

// Lays down paint, sheen and flakes in that order. The area is expected to be the outline's
// bounds, since both gradients and the flake positions are measured from it.
void drawBodyFinish (juce::Graphics& g, const Path& outline, juce::Rectangle<float> area, Colour top, Colour bottom, uint32_t seed)
{
    g.setGradientFill (ColourGradient (top, area.getX(), area.getY(), bottom, area.getX(), area.getBottom(), false));
    g.fillPath (outline);

    // Sheen across the upper left, as a glossy enclosure reflects the room.
    g.setGradientFill (ColourGradient (Colour (0x24ffffff), area.getX(), area.getY(),
                                       Colour (0x00ffffff), area.getX() + area.getWidth() * 0.55f, area.getY() + area.getHeight() * 0.45f, false));
    g.fillPath (outline);

    // Metal-flake sparkle: sparse so the picture stays small.
    juce::Graphics::ScopedSaveState save (g);
    // Flakes are scattered over the whole rectangle, so the clip has to cut off those that land
    // outside the rounded corners. The saved state lifts it again on return.
    g.reduceClipRegion (outline);
    Rng rng (seed);
    // Counted in logical units, so the number does not depend on the output scale. A 250 by 325
    // pedal has an area of 244 by 321, which gives 1958 flakes.
    const int flakes = (int) (area.getWidth() * area.getHeight() * 0.025f);
    for (int i = 0; i < flakes; ++i)
    {
        // Each flake takes five numbers in a fixed order: x, y, radius, alpha, colour. Adding,
        // removing or swapping a draw changes the pattern for every seed.
        const float x = area.getX() + rng.nextFloat() * area.getWidth();
        const float y = area.getY() + rng.nextFloat() * area.getHeight();
        const float r = 0.15f + 0.25f * rng.nextFloat();
        const float a = 0.10f + 0.35f * rng.nextFloat();
        g.setColour (rng.nextFloat() < 0.7f ? Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, a) : bottom.darker (0.8f).withAlpha (a));
        g.fillEllipse (x - r, y - r, 2 * r, 2 * r);
    }
}

// Strokes a wide band, light at the top and dark at the bottom, then a thin dark line at 35
// percent of its width. Both are centred on the outline, so half of each falls outside it.
void drawBevel (juce::Graphics& g, const Path& outline, juce::Rectangle<float> area, float width)
{
    g.setGradientFill (ColourGradient (Colour (0x80ffffff), area.getX(), area.getY(), Colour (0x50000000), area.getX(), area.getBottom(), false));
    g.strokePath (outline, juce::PathStrokeType (width), juce::AffineTransform());
    g.setColour (Colour (0x90000000));
    g.strokePath (outline, juce::PathStrokeType (width * 0.35f));
}
} // namespace

// The factor multiplies the geometry itself. Callers that already scale through a transform must
// pass 1, or the shape is scaled twice. A 250 by 325 pedal spans x 3 to 247 and y 2 to 323; the
// margin leaves room for the outer half of the bevel.
Path enclosureOutline (float width, float height, float factor)
{
    Path p;
    p.addRoundedRectangle (3.0f * factor, 2.0f * factor, (width - 6.0f) * factor, (height - 4.0f) * factor, 14.0f * factor);
    return p;
}

juce::Image pedalFace (const FaceSpec& spec, int factor)
{
    auto image = makeCanvas (juce::roundToInt (spec.width * (float) factor), juce::roundToInt (spec.height * (float) factor));
    juce::Graphics g (image);
    // From here on, positions, line widths and font sizes are in logical units; only the canvas
    // size above is in pixels.
    g.addTransform (juce::AffineTransform::scale ((float) factor));

    const float W = spec.width, H = spec.height;
    // Fills the whole canvas, so this colour shows in the margin and outside the rounded corners.
    if (! spec.background.isTransparent())
        g.fillAll (spec.background);
    const auto outline = enclosureOutline (W, H, 1.0f);
    const auto area = outline.getBounds();
    drawBodyFinish (g, outline, area, spec.bodyTop, spec.bodyBottom, spec.seed);
    drawBevel (g, outline, area, 1.6f);

    // Motif and name, bottom of the face.
    const float nameY = H - 42.0f * H / 325.0f;
    {
        // Limits the motif to the enclosure. The inner block ends the clip before the text is
        // drawn.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (outline);
        g.setColour (spec.accent.withAlpha (0.45f));
        g.strokePath (motifPath (spec.motif, 18.0f, W - 18.0f, nameY - 4.0f, 11.0f * H / 325.0f),
                      juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    // The proportions are set for a 250 by 325 face: type follows the width and vertical positions
    // follow the height. At that size the name is 28 units high with its anchor at y = 283.
    const float nameSize = 28.0f * W / 250.0f;
    // The dark copy goes first, slightly right and down, so the name drawn over it appears to cast
    // a shadow.
    drawSpacedText (g, spec.name.toUpperCase(), Fonts::bold (nameSize), { W * 0.5f + 0.6f, nameY + 0.9f }, 0.14f,
                    Colour (0x50000000));
    drawSpacedText (g, spec.name.toUpperCase(), Fonts::bold (nameSize), { W * 0.5f, nameY }, 0.14f, spec.ink);
    drawSpacedText (g, spec.kind.toUpperCase(), Fonts::condensed (7.5f * W / 250.0f), { W * 0.5f, nameY + 19.0f * H / 325.0f },
                    0.35f, spec.ink.withMultipliedAlpha (0.85f));

    // Only the printing that belongs to each control is painted here, not the control itself. The
    // x and y of a control are its top left corner.
    for (const auto& c : spec.controls)
    {
        switch (c.kind)
        {
            case FaceControl::knob:
            {
                // With a knobSize of 43 the centre is 21.5 in from the corner, ticks run from
                // about 19.4 to 22.4, and the label is anchored 5.5 above the knob.
                const Point<float> centre { c.x + spec.knobSize * 0.5f, c.y + spec.knobSize * 0.5f };
                drawKnobScale (g, centre, spec.knobSize * 0.45f, spec.knobSize * 0.52f, spec.ink);
                if (c.label.isNotEmpty())
                    drawSpacedText (g, c.label.toUpperCase(), Fonts::condensed (7.5f * spec.knobSize / 43.0f),
                                    { centre.x, c.y - 5.5f * spec.knobSize / 43.0f }, 0.08f, spec.ink);
                break;
            }
            case FaceControl::footswitch:
                if (c.label.isNotEmpty())
                {
                    // Scale against a switch 72 units wide. The label shares the x of the cap
                    // centre used in pedalIcon, 24 u, and its anchor lies 9 u below that cap's
                    // lower edge at 42 u.
                    const float u = spec.footswitchWidth / 72.0f;
                    drawSpacedText (g, c.label.toUpperCase(), Fonts::condensed (6.5f * u),
                                    { c.x + 24.0f * u, c.y + 51.0f * u }, 0.12f, spec.ink);
                }
                break;
            case FaceControl::toggle:
                if (c.label.isNotEmpty())
                    drawSpacedText (g, c.label.toUpperCase(), Fonts::condensed (6.0f * spec.toggleWidth / 19.0f),
                                    { c.x + spec.toggleWidth * 0.5f, c.y + spec.toggleHeight + 4.5f }, 0.12f, spec.ink);
                break;
            case FaceControl::modeLed:
            {
                // A knobSize of 43 gives a lamp area of 42 by 20 and 6 unit type.
                const float h = spec.knobSize * 20.0f / 43.0f;
                const float w = h * 42.0f / 20.0f;
                auto font = Fonts::condensed (6.0f * h / 20.0f);
                // Text is placed by its middle, so half the measured width is needed to keep each
                // label clear of the lamp by about 1.5 units. The 1.12 makes room for letter
                // spacing; revisit it if the 0.12 passed below changes.
                const float wa = font.getStringWidthFloat (c.labelA.toUpperCase()) * 1.12f;
                const float wb = font.getStringWidthFloat (c.labelB.toUpperCase()) * 1.12f;
                drawSpacedText (g, c.labelA.toUpperCase(), font, { c.x - 1.5f - wa * 0.5f, c.y + h * 0.5f }, 0.12f, spec.ink);
                drawSpacedText (g, c.labelB.toUpperCase(), font, { c.x + w + 1.5f + wb * 0.5f, c.y + h * 0.5f }, 0.12f, spec.ink);
                break;
            }
            case FaceControl::led:
                break;
        }
    }

    // The screws come last so that they lie on top of the finish. At a width of 250 they are 4.2
    // in radius and 14 in from the sides, and differing slot angles keep them from looking like
    // copies.
    const float inset = 14.0f * W / 250.0f;
    const float screw = 4.2f * W / 250.0f;
    drawScrew (g, { inset, inset - 1.0f }, screw, 0.3f);
    drawScrew (g, { W - inset, inset - 1.0f }, screw, 1.1f);
    drawScrew (g, { inset, H - inset + 1.0f }, screw, 0.7f);
    drawScrew (g, { W - inset, H - inset + 1.0f }, screw, 0.1f);
    return image;
}

juce::Image pedalIcon (const FaceSpec& spec, int size)
{
    // The whole pedal at a glance: the enclosure's paint, its knobs, LED and footswitch in
    // their places; the printing would only be specks at this size and is left out.
    auto image = makeCanvas (size, size);
    juce::Graphics g (image);
    const float W = spec.width, H = spec.height;
    // Fitted by height alone, so a pedal must not be wider than it is tall if its sides are to
    // stay inside the square.
    const float scale = (float) size / H;
    // The shift is applied after the scaling and is therefore in pixels. For size 64 and a 250 by
    // 325 pedal, the width becomes about 49.2 and the shift about 7.4 on each side.
    g.addTransform (juce::AffineTransform::scale (scale).translated (((float) size - W * scale) * 0.5f, 0.0f));

    const auto outline = enclosureOutline (W, H, 1.0f);
    const auto area = outline.getBounds();
    drawBodyFinish (g, outline, area, spec.bodyTop, spec.bodyBottom, spec.seed);
    // Much wider than the 1.6 used on the face, because it shrinks with the drawing: at size 64, 6
    // units come to about 1.2 pixels, while 1.6 would be only 0.3.
    drawBevel (g, outline, area, 6.0f);

    for (const auto& c : spec.controls)
    {
        switch (c.kind)
        {
            case FaceControl::knob:
            {
                const float r = spec.knobSize * 0.5f;
                const Point<float> centre { c.x + r, c.y + r };
                g.setColour (Colour (0xff141414));
                g.fillEllipse (centre.x - r, centre.y - r, 2 * r, 2 * r);
                g.setColour (Colour (0xfff2f2f2));
                g.drawLine ({ centre, centre + Point<float> (0.0f, -r * 0.85f) }, r * 0.3f);
                break;
            }
            case FaceControl::footswitch:
            {
                const float u = spec.footswitchWidth / 72.0f;
                const float r = 19.0f * u;
                const Point<float> centre { c.x + 24.0f * u, c.y + 23.0f * u };
                g.setGradientFill (ColourGradient (Colour (0xffeeeeee), centre.x - r, centre.y - r,
                                                   Colour (0xff6a6a6a), centre.x + r, centre.y + r, false));
                g.fillEllipse (centre.x - r, centre.y - r, 2 * r, 2 * r);
                break;
            }
            case FaceControl::led:
                // The lamp is a fixed 14 units across, centred 10 units in from the control's
                // corner, and does not follow knobSize.
                g.setColour (Colour (0xffff2a1a));
                g.fillEllipse (c.x + 3.0f, c.y + 3.0f, 14.0f, 14.0f);
                break;
            case FaceControl::toggle:
            case FaceControl::modeLed:
                break;
        }
    }
    return image;
}

// A half-opaque black silhouette. No transform is set, so the factor goes into the outline
// instead. The canvas is rounded the same way as in pedalFace, so equal width, height and factor
// give images that line up.
juce::Image pedalOverlay (float width, float height, int factor)
{
    auto image = makeCanvas (juce::roundToInt (width * (float) factor), juce::roundToInt (height * (float) factor));
    juce::Graphics g (image);
    g.setColour (Colour (0x80000000));
    g.fillPath (enclosureOutline (width, height, (float) factor));
    return image;
}

juce::Image boardFace (int factor)
{
    const float W = 945.0f, H = 476.0f;
    auto image = makeCanvas (juce::roundToInt (W * (float) factor), juce::roundToInt (H * (float) factor));
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) factor));

    // Brushed steel frame: one streak per pixel row, so rows stay uniform.
    Path frame;
    frame.addRoundedRectangle (0.0f, 0.0f, W, H, 10.0f);
    g.setGradientFill (ColourGradient (Colour (0xff55595f), 0, 0, Colour (0xff2c2e32), 0, H, false));
    g.fillPath (frame);
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (frame);
        Rng rng (0x6b0a2d11u);
        // The height of one pixel in logical units, so the factor must be at least 1. A factor of
        // 2 gives 952 rows of 0.5, and as each row takes one random number, the streaks differ
        // between factors.
        const float row = 1.0f / (float) factor;
        for (float y = 0.0f; y < H; y += row)
        {
            // One number picks both tint and strength: 0.4 gives white at alpha 0.02, and 0.9
            // gives black at 0.024.
            const float v = rng.nextFloat();
            g.setColour (v < 0.5f ? Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.05f * v) : Colour::fromFloatRGBA (0.0f, 0.0f, 0.0f, 0.06f * (v - 0.5f)));
            g.fillRect (0.0f, y, W, row);
        }
    }
    // The frame touches the canvas edge, so only the inner half of this stroke, one unit, is
    // visible.
    drawBevel (g, frame, frame.getBounds(), 2.0f);

    // Master section panel: black anodised, with silkscreen.
    const juce::Rectangle<float> panel (8.0f, 6.0f, W - 16.0f, 114.0f);
    g.setColour (Colour (0xff16171a));
    g.fillRoundedRectangle (panel, 6.0f);
    g.setGradientFill (ColourGradient (Colour (0x18ffffff), 0, panel.getY(), Colour (0x00ffffff), 0, panel.getY() + 40.0f, false));
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (Colour (0x70000000));
    g.drawRoundedRectangle (panel, 6.0f, 1.2f);
    g.setColour (Colour (0x30ffffff));
    // A light line just below the panel's bottom edge at y = 120 makes the panel look set into the
    // frame.
    g.drawLine (panel.getX() + 6.0f, panel.getBottom() + 0.8f, panel.getRight() - 6.0f, panel.getBottom() + 0.8f, 0.8f);

    const Colour ink (0xffe9e6df);
    struct KnobLabel { float x; const char* text; };
    // Each x is the left edge of a 41 unit knob, so INPUT is centred at 144.5. The AMP position is
    // written out again in the selector block below, and the two must move together.
    const KnobLabel knobs[] = { { 124, "INPUT" }, { 234, "GATE" }, { 508, "AMP" }, { 589, "TONE" }, { 670, "REVERB" }, { 780, "OUTPUT" } };
    for (const auto& k : knobs)
    {
        const Point<float> c { k.x + 20.5f, 48.0f + 20.5f };
        drawKnobScale (g, c, 21.5f, 25.0f, ink);
        drawSpacedText (g, k.text, Fonts::condensed (8.0f), { c.x, 20.0f }, 0.14f, ink);
    }
    // Amp choices around the selector, at the positions of its five steps.
    {
        const Point<float> c { 508.0f + 20.5f, 48.0f + 20.5f };
        const char* names[] = { "OFF", "1", "2", "3", "4" };
        for (int k = 0; k < 5; ++k)
        {
            // Steps of 67.5 degrees spread five names over the same 270 degree sweep as the ticks,
            // with "2" at the top. A radius of 32 clears the longest ticks, which end at 26.
            const float a = juce::degreesToRadians (-135.0f + 67.5f * (float) k);
            const Point<float> p { c.x + 32.0f * std::sin (a), c.y - 32.0f * std::cos (a) };
            drawSpacedText (g, names[k], Fonts::condensed (6.5f), p, 0.05f, ink.withMultipliedAlpha (0.85f));
        }
    }

    // Meter wells.
    const float meters[] = { 40.0f, 77.0f, 854.0f, 891.0f };
    // Meters come in left and right pairs, so an even index means L. Each well leaves 2 units on
    // either side of a 14 unit strip, which puts its middle at x + 7.
    for (int m = 0; m < 4; ++m)
    {
        const float x = meters[m];
        g.setColour (Colour (0xff050506));
        g.fillRoundedRectangle (x - 2.0f, 37.0f, 18.0f, 74.0f, 2.5f);
        g.setColour (Colour (0x26ffffff));
        g.drawRoundedRectangle (x - 2.0f, 37.0f, 18.0f, 74.0f, 2.5f, 0.6f);
        drawSpacedText (g, (m % 2) == 0 ? "L" : "R", Fonts::condensed (6.5f), { x + 7.0f, 116.0f }, 0.0f, ink);
    }
    // Centred over each pair of wells: the left pair spans 38 to 93, with its middle at 65.5, and
    // the right pair 852 to 907, with its middle at 879.5.
    drawSpacedText (g, "IN", Fonts::condensed (8.0f), { 65.5f, 20.0f }, 0.14f, ink);
    drawSpacedText (g, "OUT", Fonts::condensed (8.0f), { 879.5f, 20.0f }, 0.14f, ink);

    // Gate lamp well under the gate knob.
    g.setColour (Colour (0xff050506));
    // Runs from 226 to 283, so its middle is 254.5, the same as the GATE knob's centre.
    g.fillRoundedRectangle (223.0f + 3.0f, 98.0f + 2.0f, 57.0f, 10.0f, 4.0f);

    // Name plate between the gate and the amp section.
    drawSpacedText (g, "GORVANE", Fonts::bold (30.0f), { 391.5f, 62.0f }, 0.28f, ink);
    g.setColour (Colour (0xffc0392b));
    // The rule runs from 320 to 463 and shares its middle, 391.5, with the texts above and below
    // it.
    g.fillRect (320.0f, 78.0f, 143.0f, 1.4f);
    drawSpacedText (g, "PEDAL BOARD", Fonts::condensed (8.0f), { 391.5f, 90.0f }, 0.6f, ink.withMultipliedAlpha (0.8f));

    // Pedal bay: a recessed mat that the pedals stand on.
    const juce::Rectangle<float> bay (27.0f, 127.0f, 891.0f, 331.0f);
    g.setColour (Colour (0xff1b1c1e));
    g.fillRoundedRectangle (bay, 5.0f);
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (bay.toNearestInt());
        for (float y = bay.getY(); y < bay.getBottom(); y += 2.0f)
        {
            g.setColour (Colour (0x0cffffff));
            g.fillRect (bay.getX(), y, bay.getWidth(), 0.7f);
        }
        // Shadows fading over 12 units from the top and 8 from the left make the mat look sunken.
        // Past those distances the gradient stays transparent, so filling the whole bay does no
        // harm to the rest.
        g.setGradientFill (ColourGradient (Colour (0x90000000), 0, bay.getY(), Colour (0x00000000), 0, bay.getY() + 12.0f, false));
        g.fillRect (bay);
        g.setGradientFill (ColourGradient (Colour (0x60000000), bay.getX(), 0, Colour (0x00000000), bay.getX() + 8.0f, 0, false));
        g.fillRect (bay);
    }
    g.setColour (Colour (0x38ffffff));
    g.drawLine (bay.getX() + 5.0f, bay.getBottom() + 0.7f, bay.getRight() - 5.0f, bay.getBottom() + 0.7f, 0.9f);

    // The upper two lie on the corners of the master panel and would be hidden if drawn before it.
    drawScrew (g, { 14.0f, 14.0f }, 4.5f, 0.4f);
    drawScrew (g, { W - 14.0f, 14.0f }, 4.5f, 1.2f);
    drawScrew (g, { 14.0f, H - 12.0f }, 4.5f, 0.8f);
    drawScrew (g, { W - 14.0f, H - 12.0f }, 4.5f, 0.2f);
    return image;
}

// Sizes and x positions are fixed pixels; only the vertical centre follows the height. A canvas
// under 88 high cuts the pedal mark, and a wider one adds empty space at the right.
juce::Image boardLogo (int width, int height)
{
    auto image = makeCanvas (width, height);
    juce::Graphics g (image);
    const float W = (float) width, H = (float) height;
    g.setGradientFill (ColourGradient (Colour (0xff2e3136), 0, 0, Colour (0xff15161a), 0, H, false));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 10.0f);

    // A small pedal as the mark.
    const juce::Rectangle<float> pedal (24.0f, H * 0.5f - 44.0f, 68.0f, 88.0f);
    g.setGradientFill (ColourGradient (Colour (0xffc0392b), 0, pedal.getY(), Colour (0xff7a1410), 0, pedal.getBottom(), false));
    g.fillRoundedRectangle (pedal, 7.0f);
    g.setColour (Colour (0x60ffffff));
    g.drawRoundedRectangle (pedal, 7.0f, 1.2f);
    for (int k = 0; k < 2; ++k)
    {
        // The knobs land at x = 44 and 72, evenly either side of the mark's middle at 58.
        const Point<float> c { pedal.getX() + 20.0f + 28.0f * (float) k, pedal.getY() + 22.0f };
        g.setColour (Colour (0xff151515));
        g.fillEllipse (c.x - 8.0f, c.y - 8.0f, 16.0f, 16.0f);
        g.setColour (Colour (0xffeeeeee));
        g.drawLine (c.x, c.y, c.x + 4.0f, c.y - 5.0f, 1.6f);
    }
    // The gradient covers exactly the 24 pixel height of the footswitch drawn next, so the full
    // range from light to dark shows on it.
    g.setGradientFill (chromeGradientForLogo (pedal.getCentreY() + 12.0f, pedal.getCentreY() + 36.0f, pedal.getCentreX()));
    g.fillEllipse (pedal.getCentreX() - 12.0f, pedal.getCentreY() + 12.0f, 24.0f, 24.0f);

    drawSpacedText (g, "GORVANE", Fonts::bold (46.0f), { 236.0f, H * 0.5f - 8.0f }, 0.22f, Colour (0xffeeeae2));
    drawSpacedText (g, "GUITAR PEDAL BOARD", Fonts::condensed (14.0f), { 236.0f, H * 0.5f + 30.0f }, 0.45f, Colour (0xffb5b0a6));
    return image;
}

} // namespace artgen
