/*
 * Draws the widgets of the editors: one light general look, a darker variant for plugin panels and
 * a variant for the label that shows or edits a parameter's value, plus a tooltip window.
 * Constructors fill JUCE's colour table from the base class outwards, so a derived look overwrites
 * what its base has set, and a colour copied from another entry has to be read after that entry is
 * written. The drawing methods take part of their colours from that table and part from constants
 * written in place, so changing an entry does not reach every widget. Fonts asked for by JUCE's
 * default sans-serif or monospaced name are served from embedded faces when these are built in,
 * and by JUCE otherwise. Tooltips are measured and painted through one shared text layout, so that
 * the window fits its text.
 */
#include "QNModules/gui/LookAndFeels.h"

#include "QNModules/core/UserPreferences.h"
#include "QNModules/gui/ParamComponent.h"
#include "resources/art/ArtData.h"

#include <cmath>

namespace QN
{
using juce::Colour;

//============================================================================== TypefaceSet
TypefaceSet::TypefaceSet()
{
#if QN_ART_HAS_TYPEFACES
    // The order is a contract with get() and getTypefaceForFont(): four sans faces, then four
    // monospaced ones, each group as regular, bold, italic, bold italic. Swapping two entries
    // would give fonts the wrong style without any error.
    const struct { const unsigned char* data; int size; } files[8] = {
        { Art::robotoRegular_ttf, Art::robotoRegular_ttfSize },
        { Art::robotoBold_ttf, Art::robotoBold_ttfSize },
        { Art::robotoItalic_ttf, Art::robotoItalic_ttfSize },
        { Art::robotoBoldItalic_ttf, Art::robotoBoldItalic_ttfSize },
        { Art::monoRegular_ttf, Art::monoRegular_ttfSize },
        { Art::monoBold_ttf, Art::monoBold_ttfSize },
        { Art::monoItalic_ttf, Art::monoItalic_ttfSize },
        { Art::monoBoldItalic_ttf, Art::monoBoldItalic_ttfSize },
    };
    for (int i = 0; i < 8; ++i)
        faces[i] = juce::Typeface::createSystemTypefaceFor (files[i].data, (size_t) files[i].size);
#endif
}

// Monospaced faces start at index 4, and the style is clamped to 0..3, so monospaced bold italic
// reads entry 4 + 3 = 7 and a style of 9 would read the same one. The result is null when the
// faces are not built in or one failed to load; callers have to check it.
juce::Typeface::Ptr TypefaceSet::get (bool monospaced, int styleIndex) const
{
    return faces[(monospaced ? 4 : 0) + juce::jlimit (0, 3, styleIndex)];
}

//============================================================================== QNLookAndFeel
QNLookAndFeel::QNLookAndFeel()
{
    using namespace juce;
    setColour (ResizableWindow::backgroundColourId, Colour (0xFFEDEDED));
    setColour (ListBox::backgroundColourId, Colour (0xFFFFFFFF));
    setColour (ListBox::outlineColourId, Colour (0xFFDCDCDC));
    setColour (ListBox::textColourId, Colour (0xFF000000));
    // Kept transparent because JUCE makes a menu window opaque when this colour is, and the
    // corners outside the rounded box must stay see-through. The white ground comes from
    // drawPopupMenuBackground(), which does not read this entry.
    setColour (PopupMenu::backgroundColourId, Colour (0x00000000));
    setColour (PopupMenu::textColourId, Colour (0xFF000000));
    setColour (PopupMenu::headerTextColourId, Colour (0xFFC0C0C0));
    setColour (PopupMenu::highlightedBackgroundColourId, Colour (0xFFD4D4D4));
    // Copies the value of the entry as it is now, so it has to follow the line that sets the menu
    // text colour; a later change of that colour does not carry over.
    setColour (PopupMenu::highlightedTextColourId, findColour (PopupMenu::textColourId));
    setColour (ScrollBar::thumbColourId, Colour (0x66000000));
    setColour (TooltipWindow::backgroundColourId, Colour (0xD9FFFFFF));
    setColour (TooltipWindow::textColourId, Colour (0xFF101010));
    setColour (Label::textColourId, Colour (0xFF000000));
    // Has no effect on the ground drawn here: fillTextEditorBackground() paints its own colour.
    setColour (TextEditor::backgroundColourId, Colour (0x00000000));
    setColour (TextEditor::textColourId, Colour (0xFF000000));
    setColour (TextEditor::highlightedTextColourId, Colour (0xFFFFFFFF));
    setColour (TextEditor::outlineColourId, Colour (0xFFE4E4E4));
    setColour (TextEditor::focusedOutlineColourId, Colour (0xFFCCCCCC));
    setColour (TextEditor::highlightColourId, Colour (0x80000000));
    setColour (CaretComponent::caretColourId, Colour (0xFF000000));
    setColour (TextButton::textColourOnId, Colour (0xFF000000));
    setColour (TextButton::textColourOffId, Colour (0xFF000000));
    setColour (ToggleButton::textColourId, Colour (0xFF000000));
    setColour (ComboBox::textColourId, Colour (0xFF000000));
    setColour (ProgressBar::backgroundColourId, Colour (0xFFA0A0A0));
    setColour (ProgressBar::foregroundColourId, Colour (0xFFC0C0C0));
    setDialogColours();

    // Text is never squeezed to fit.
    Font::setDefaultMinimumHorizontalScaleFactor (1.0f);
    setUsingNativeAlertWindows (true);
}

void QNLookAndFeel::setDialogColours()
{
    // The windows that JUCE draws by itself are top-level, so they take the desktop's look,
    // which is this one: the file chooser of a desktop without a native one (zenity or
    // kdialog), the questions it asks and the alert boxes. Their colours would otherwise be
    // LookAndFeel_V4's dark scheme, white text meant for dark fields, while this look fills
    // every text field, combo box and list white. So all of them get this look's own colours:
    // dark text on the light grounds that it draws.
    using namespace juce;
    // Field, ground and outline repeat the values the constructor gives to list boxes and windows,
    // and the arrow repeats the one in drawComboBox(). They are separate constants, so a change of
    // one place has to be made in the other too.
    const Colour text (0xFF000000), field (0xFFFFFFFF), ground (0xFFEDEDED), outline (0xFFDCDCDC),
        arrow (0xFFC0C0C0), selection (0xFFE4E4E4);

    // Alert boxes; the file chooser's window takes the same ground.
    setColour (AlertWindow::backgroundColourId, ground);
    setColour (AlertWindow::textColourId, text);
    setColour (AlertWindow::outlineColourId, outline);
    setColour (FileChooserDialogBox::titleTextColourId, text);

    // The chooser's folder box and file name field (drawn as this look's combo box and text field).
    setColour (FileBrowserComponent::currentPathBoxBackgroundColourId, field);
    setColour (FileBrowserComponent::currentPathBoxTextColourId, text);
    setColour (FileBrowserComponent::currentPathBoxArrowColourId, arrow);
    setColour (FileBrowserComponent::filenameBoxBackgroundColourId, field);
    setColour (FileBrowserComponent::filenameBoxTextColourId, text);

    // Its list of files, on the list's white. A chosen entry is a light grey row: JUCE writes
    // a file's size and date in its own dark grey, small, and that must still read on it.
    setColour (DirectoryContentsDisplayComponent::textColourId, text);
    setColour (DirectoryContentsDisplayComponent::highlightColourId, selection);
    setColour (DirectoryContentsDisplayComponent::highlightedTextColourId, text);

    // What JUCE takes from a combo box's colours without drawing one (an alert box's text
    // field outline, a combo box the chooser makes) agrees with the combo box drawn here.
    setColour (ComboBox::backgroundColourId, field);
    setColour (ComboBox::buttonColourId, field);
    setColour (ComboBox::outlineColourId, outline);
    // Same greys as the focused and unfocused frames in drawComboBox(), which uses its own
    // constants and not these entries.
    setColour (ComboBox::focusedOutlineColourId, Colour (0xFFC8C8C8));
    setColour (ComboBox::arrowColourId, arrow);
}

QNLookAndFeel::~QNLookAndFeel()
{
    // The Desktop keeps only a weak reference, but the components on it must
    // be told that their look-and-feel is going.
    auto& desktop = juce::Desktop::getInstance();
    // Only the look that is the desktop's default at this moment resets it; if another one has
    // been installed since, it stays. Passing null makes JUCE fall back to its built-in look and
    // notify the components on the desktop.
    if (&desktop.getDefaultLookAndFeel() == this)
        desktop.setDefaultLookAndFeel (nullptr);
}

// Replaces only JUCE's two placeholder names; a font that names a real family, or the default
// serif, goes straight to the base class. A missing embedded face also falls through to it, so
// text still appears without the built-in files.
juce::Typeface::Ptr QNLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Bold counts 1 and italic 2, which gives the index within a group of four faces: bold italic
    // is 1 + 2 = 3.
    const int style = (font.isBold() ? 1 : 0) + (font.isItalic() ? 2 : 0);
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        if (auto face = typefaces->get (false, style))
            return face;
    if (font.getTypefaceName() == juce::Font::getDefaultMonospacedFontName())
        if (auto face = typefaces->get (true, style))
            return face;
    return LookAndFeel_V4::getTypefaceForFont (font);
}

int QNLookAndFeel::getDefaultScrollbarWidth() { return 13; }

void QNLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                   bool vertical, int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    // JUCE passes a thumb size of 0 when the track is too short to hold a thumb.
    if (thumbSize <= 0)
        return;
    const float t = (float) (vertical ? width : height);
    // A quarter of the bar's thickness stays free on each side. At the default width of 13 that is
    // 3.25, leaving a thumb 6.5 thick; the corner radius below is half of that, 3.25, so the ends
    // are full half circles.
    const float q = t / 4.0f;
    const juce::Rectangle<float> thumb = vertical
        ? juce::Rectangle<float> ((float) x + q, (float) thumbStart + q, (float) width - 2 * q, (float) thumbSize - 2 * q)
        : juce::Rectangle<float> ((float) thumbStart + q, (float) y + q, (float) thumbSize - 2 * q, (float) height - 2 * q);
    auto colour = bar.findColour (juce::ScrollBar::thumbColourId);
    // Under the mouse the thumb becomes a quarter less transparent: alpha 0x66 is 102, times 1.25
    // is 127.5, cut to 127. The limit of 255 matters for a thumb colour with an alpha above 204,
    // which would otherwise wrap around in the 8-bit cast and turn faint.
    if (isMouseOver || isMouseDown)
        colour = colour.withAlpha ((juce::uint8) juce::jmin (255, (int) ((float) colour.getAlpha() * 1.25f)));
    g.setColour (colour);
    g.fillRoundedRectangle (thumb, (t - 2 * q) / 2.0f);
}

juce::Font QNLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font (buttonHeight < 23 ? 13.0f : 15.0f);
}

// The background colour JUCE passes in is ignored: the ground depends only on whether the button
// is held down, the frame only on the keyboard focus.
void QNLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool down)
{
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (button.getLocalBounds());
    auto box = button.getLocalBounds().toFloat();
    // On a connected side the box is pushed 10 pixels past the button, more than its corner radius
    // of 4. The rounded corners and the frame line of that side then fall outside the clip region
    // set above, so neighbouring buttons meet with a flat edge. Without the clip the extension
    // could be painted.
    if (button.isConnectedOnLeft())
        box = box.withLeft (box.getX() - 10.0f);
    if (button.isConnectedOnRight())
        box = box.withRight (box.getRight() + 10.0f);
    g.setColour (Colour (down ? 0xFFF0F0F0 : 0xFFFFFFFF));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (Colour (button.hasKeyboardFocus (true) ? 0xFFC8C8C8 : 0xFFDCDCDC));
    // A 1 pixel line is centred on its path, so the half-pixel inset keeps it wholly inside the
    // box and, at a scale of 1, on whole pixels instead of smeared over two.
    g.drawRoundedRectangle (box.reduced (0.5f), 3.0f, 1.0f);
}

void QNLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                 bool ticked, bool, bool, bool down)
{
    // The box is 14 x 14 whatever area is given, centred in it and rounded to a whole position to
    // keep its edges crisp: x = 4 and w = 20 put it at 4 + 3 = 7. A larger area does not enlarge
    // the tick.
    const juce::Rectangle<float> box ((float) juce::roundToInt (x + (w - 14.0f) / 2.0f),
                                      (float) juce::roundToInt (y + (h - 14.0f) / 2.0f), 14.0f, 14.0f);
    const Colour fill = ticked ? Colour (down ? 0xFF8F8F8F : 0xFFA5A5A5) : Colour (down ? 0xFFF2F2F2 : 0xFFFFFFFF);
    // The frame is derived from the fill, so it follows the ticked and pressed states by itself.
    // The white box needs the stronger darkening to stand out.
    auto outline = fill.darker (ticked ? 0.15f : 0.3f);
    if (component.hasKeyboardFocus (true))
        outline = outline.darker (0.1f);
    g.setColour (fill);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (box.reduced (0.5f), 3.0f, 1.0f);
    if (ticked)
    {
        juce::Path tick;
        tick.startNewSubPath (box.getX() + 3.5f, box.getY() + 7.0f);
        tick.lineTo (box.getX() + 6.5f, box.getY() + 10.5f);
        tick.lineTo (box.getX() + 10.5f, box.getY() + 3.5f);
        g.setColour (juce::Colours::white);
        g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

// Paints only the shade of a switched-on button and its caption in the bottom 20 pixels. The
// picture is a child component of the button and draws itself on top of this.
void QNLookAndFeel::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool, bool)
{
    if (button.getToggleState())
    {
        g.setColour (Colour (0x14000000));
        g.fillRect (button.getLocalBounds());
    }
    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (13.0f));
    g.drawText (button.getButtonText(), 0, button.getHeight() - 20, button.getWidth(), 20,
                juce::Justification::centred, false);
}

void QNLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (Colour (0xFFFFFFFF));
    g.fillRect (0, 0, width, height);
}

void QNLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
    g.drawRect (0, 0, width, height, 1);
    // Focus recolours only the bottom row of pixels. It is drawn after the full frame because it
    // covers that frame's lowest line.
    if (editor.hasKeyboardFocus (true))
    {
        g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
        g.fillRect (0, height - 1, width, 1);
    }
}

// The line fills the outermost pixel ring and the fill starts just inside it, so along the sides a
// translucent outline is not mixed with the fill. For 100 x 40 the line runs on a 99 x 39 path
// from 0.5 and the fill covers 98 x 38 from 1. The lower limits of 0 keep sizes below 2 x 2 from
// giving negative dimensions.
void QNLookAndFeel::drawOutlinedBox (juce::Graphics& g, int width, int height, Colour outline, float outlineCorner,
                                     Colour fill, float fillCorner)
{
    g.setColour (outline);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f), juce::jmax (0.0f, (float) height - 1.0f),
                            juce::jmax (0.0f, outlineCorner), 1.0f);
    g.setColour (fill);
    g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, (float) width - 2.0f), juce::jmax (0.0f, (float) height - 2.0f),
                            juce::jmax (0.0f, fillCorner));
}

void QNLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    drawOutlinedBox (g, width, height, Colour (0x0D000000), 4.0f, Colour (0xFFFFFFFF), 3.0f);
}

juce::Font QNLookAndFeel::getPopupMenuFont() { return juce::Font (15.0f); }
int QNLookAndFeel::getPopupMenuBorderSize() { return 4; }
int QNLookAndFeel::getMenuWindowFlags() { return juce::ComponentPeer::windowHasDropShadow; }
// A menu opened from scaled editor content keeps its normal size instead of growing with the
// component it belongs to.
bool QNLookAndFeel::shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&) { return false; }

// The sizes here have to agree with the columns that drawPopupMenuItem() cuts off. A plain item
// loses 18 pixels to margins and 13 to the tick column, 31 in all, so the added 36 leave 5 to
// spare: a text 100 wide asks for 136 and gets a box of 105.
void QNLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 8;
        return;
    }
    const auto font = getPopupMenuFont();
    // The minimum also covers a standard height of 0, which JUCE passes when the menu's options
    // set none.
    idealHeight = juce::jmax (standardMenuItemHeight, 22);
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 36;
}

void QNLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName)
{
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    g.setFont (juce::Font (13.0f));
    g.drawText (sectionName.toUpperCase(), area, juce::Justification::centred, true);
}

void QNLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                       bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                       const juce::String& text, const juce::String&, const juce::Drawable* icon,
                                       const Colour* itemTextColour)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (isSeparator)
    {
        // The separator borrows the section header colour at half its alpha, 255 / 2 = 127, and so
        // follows it in the derived looks.
        auto c = findColour (juce::PopupMenu::headerTextColourId);
        g.setColour (c.withAlpha ((juce::uint8) (c.getAlpha() / 2)));
        g.drawLine ((float) x + 1.0f, (float) y + (float) h / 2.0f, (float) (x + w) - 1.0f, (float) y + (float) h / 2.0f, 2.0f);
        return;
    }

    Colour textColour = itemTextColour != nullptr ? *itemTextColour : findColour (juce::PopupMenu::textColourId);
    const int w4 = w - 4;
    // While highlighted, an item gives up its own text colour for the common highlight colour. An
    // inactive item gets no highlight bar even under the mouse; its colour, own or common, is
    // drawn at half alpha.
    if (isActive && isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        // The bar leaves 4 pixels free on both sides: an item 136 wide gets one of 128.
        g.fillRoundedRectangle ((float) x + 4.0f, (float) y, (float) juce::jmax (0, w4 - 4), (float) h, 1.0f);
        textColour = findColour (juce::PopupMenu::highlightedTextColourId);
    }
    else if (! isActive)
    {
        textColour = textColour.withAlpha ((juce::uint8) (textColour.getAlpha() / 2));
    }

    juce::Rectangle<int> textBox (x + 9, y + 5, juce::jmax (0, w4 - 14), juce::jmax (0, h - 10));
    const auto font = getPopupMenuFont();

    // The text box is consumed from its left edge, so each column taken here moves the start of
    // the text. An icon takes the place of the tick, so an item that has one shows no tick mark.
    if (icon != nullptr)
    {
        // An icon may be up to 1.3 times as wide as the text box is high: in an item of height 22
        // the box is 12 high and the icon column round(15.6) = 16 wide. Smaller pictures are
        // centred, not enlarged.
        const int iconWidth = juce::jmin (textBox.getWidth(), juce::roundToInt ((float) textBox.getHeight() * 1.3f));
        auto iconArea = textBox.removeFromLeft (iconWidth).toFloat();
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        textBox.removeFromLeft (juce::jmin (5, textBox.getWidth()));
    }
    else
    {
        // The tick column is cut off even when the item is not ticked, so that the texts of ticked
        // and unticked items line up.
        auto tickColumn = textBox.removeFromLeft (juce::jmin (8, textBox.getWidth()));
        textBox.removeFromLeft (juce::jmin (5, textBox.getWidth()));
        if (isTicked)
        {
            const auto square = juce::Rectangle<int> (8, 8).withCentre (tickColumn.getCentre()).toFloat();
            const float sx = (float) juce::roundToInt (square.getX()), sy = (float) juce::roundToInt (square.getY());
            juce::Path tick;
            tick.startNewSubPath (sx + 0.0f, sy + 3.0f);
            tick.lineTo (sx + 3.0f, sy + 7.0f);
            tick.lineTo (sx + 8.0f, sy - 1.0f);
            g.setColour (textColour);
            g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }

    // The arrow's 4 pixels and a gap of 5 come off the right end before the text is drawn, so a
    // long name is shortened with dots ahead of the arrow instead of running under it.
    if (hasSubMenu)
    {
        auto arrowColumn = textBox.removeFromRight (juce::jmin (4, textBox.getWidth()));
        textBox.removeFromRight (juce::jmin (5, textBox.getWidth()));
        const float left = (float) arrowColumn.getX();
        const float top = (float) arrowColumn.getCentreY() - 4.0f;
        juce::Path arrow;
        arrow.startNewSubPath (left, top);
        arrow.lineTo (left + 4.0f, top + 4.0f);
        arrow.lineTo (left, top + 8.0f);
        g.setColour (Colour (0xFFFFFFFF));
        g.strokePath (arrow, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (textColour);
    g.setFont (font);
    g.drawText (text, textBox, juce::Justification::centredLeft, true);
}

juce::Font QNLookAndFeel::getComboBoxFont (juce::ComboBox&) { return juce::Font (15.0f); }

void QNLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                  juce::ComboBox& box)
{
    g.setColour (Colour (isButtonDown ? 0xFFF0F0F0 : 0xFFFFFFFF));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 4.0f);
    g.setColour (Colour (box.hasKeyboardFocus (true) ? 0xFFC8C8C8 : 0xFFDCDCDC));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 3.0f, 1.0f);

    // The triangle is 10 wide and 5 high, centred vertically, and its distance from the right edge
    // grows with the height. A box of 100 x 24 gives y0 = 12 - 2.5 = 9.5 and x0 = 100 - 9.5 - 7 =
    // 83.5, so the arrow ends at 93.5. The button area JUCE suggests is not used.
    const float y0 = (float) (height / 2) - 2.5f;
    const float x0 = (float) width - y0 - 7.0f;
    juce::Path arrow;
    arrow.addTriangle (x0, y0, x0 + 10.0f, y0, x0 + 5.0f, y0 + 5.0f);
    g.setColour (Colour (0xFFC0C0C0));
    g.fillPath (arrow);
}

// Used both for measuring and for painting, so the line breaks are the same in both. Lines are at
// most 170 wide and are balanced, which avoids a last line with a single word.
juce::TextLayout QNLookAndFeel::layoutTooltipText (const juce::String& text) const
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, juce::Font (13.0f), findColour (juce::TooltipWindow::textColourId));
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, 170.0f);
    return layout;
}

// Gives the tip's place and size in the coordinates of the parent area. The pointer position
// counts only when no component is under the mouse; otherwise the tip is centred on that
// component, so it does not depend on where inside it the pointer rests.
juce::Rectangle<int> QNLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                      juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText);
    // The 14 and 12 are the margins that drawTooltip() takes off again, 7 at each side and 6 above
    // and below. A layout 120.4 wide gives 134; the lost fraction cannot rewrap the text, since
    // its lines are already broken.
    const int w = (int) (layout.getWidth() + 14.0f);
    const int h = (int) (layout.getHeight() + 12.0f);

    int x = screenPos.x, y = screenPos.y;
    if (auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse())
    {
        // Help tooltips go to the side opposite the value popup.
        juce::Rectangle<int> area = under->getScreenBounds();
        // A parameter widget names the part of itself that popups should keep to, in its own
        // coordinates, so that part has to be converted to screen coordinates before it replaces
        // the full bounds.
        if (auto* widget = dynamic_cast<ParamComponent*> (under))
            area = under->localAreaToGlobal (widget->getPopupArea());
        juce::SharedResourcePointer<UserPreferences> preferences;
        // Read again for each tip, so a changed preference applies to the next one. Only the value
        // 1 puts the tip below the area; every other value, including the default 3, puts it
        // above. For an area at x = 200, y = 300, width 40 and a tip of 134 x 40, above means x =
        // 220 - 67 = 153 and y = 300 - 40 - 10 = 250.
        const int position = (int) preferences->getIntValue ("valueTooltipPosition", 3);
        x = area.getCentreX() - w / 2;
        y = position == 1 ? area.getBottom() + 10 : area.getY() - h - 10;
    }

    // Moves the tip inside the parent area: in one that starts at 0 and is 800 wide, a tip of 134
    // starts at 666 at the latest. If the tip is larger than the area, the inner limit of 0 pins
    // it to the left or top edge, and the returned size is cut to fit.
    x = x < parentArea.getX() ? parentArea.getX() : juce::jmin (x, parentArea.getX() + juce::jmax (0, parentArea.getWidth() - w));
    y = y < parentArea.getY() ? parentArea.getY() : juce::jmin (y, parentArea.getY() + juce::jmax (0, parentArea.getHeight() - h));
    return { x, y, juce::jmin (w, parentArea.getWidth()), juce::jmin (h, parentArea.getHeight()) };
}

void QNLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    if (text.isEmpty())
        return;
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 4.0f);
    layoutTooltipText (text).draw (g, { 7.0f, 6.0f, (float) width - 14.0f, (float) height - 12.0f });
}

//============================================================================== PluginLookAndFeel
PluginLookAndFeel::PluginLookAndFeel()
{
    using namespace juce;
    setColour (ComboBox::textColourId, Colour (0xFFFFFFFF));
    setColour (TextButton::textColourOnId, Colour (0xFFFFFFFF));
    setColour (TextButton::textColourOffId, Colour (0xCCFFFFFF));
    setColour (PopupMenu::backgroundColourId, Colour (0xF2181818));
    setColour (PopupMenu::textColourId, Colour (0xFFF0F0F0));
    setColour (PopupMenu::headerTextColourId, Colour (0xFF707070));
    setColour (PopupMenu::highlightedBackgroundColourId, Colour (0xFF505050));
    // Has to be set again here although the base constructor already did so: that one stored its
    // black text as a value, which would not follow the light text colour set above.
    setColour (PopupMenu::highlightedTextColourId, findColour (PopupMenu::textColourId));
}

// Translucent white, so the panel behind shows through. Released, the alpha falls from 64 at the
// top to 56 at the bottom; pressed, it is an even 41, which lets more of the panel through. Both
// points have x = 0, which makes the gradient purely vertical.
juce::ColourGradient PluginLookAndFeel::buttonGradient (juce::Rectangle<float> area, bool pressed)
{
    const Colour top = juce::Colours::white.withAlpha ((juce::uint8) (pressed ? 41 : 64));
    const Colour bottom = juce::Colours::white.withAlpha ((juce::uint8) (pressed ? 41 : 56));
    return juce::ColourGradient (top, 0.0f, area.getY(), bottom, 0.0f, area.getBottom(), false);
}

void PluginLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool down)
{
    const auto area = button.getLocalBounds().toFloat();
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();
    juce::Path p;
    // A corner is rounded only when neither of the two sides that meet in it is connected. The
    // leftmost button of a row, connected on its right, keeps both left corners round and gets
    // both right ones square.
    p.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), 5.0f, 5.0f,
                           ! (top || left), ! (top || right), ! (bottom || left), ! (bottom || right));
    // A switched-on toggle button looks the same as one that is held down.
    g.setGradientFill (buttonGradient (area, down || button.getToggleState()));
    g.fillPath (p);
}

juce::Font PluginLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return juce::Font (15.0f); }

void PluginLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Here the fill does come from the colour table, unlike in the base look, so setting the menu
    // background colour changes what is painted.
    drawOutlinedBox (g, width, height, Colour (0x59FFFFFF), 4.0f, findColour (juce::PopupMenu::backgroundColourId), 3.0f);
}

juce::Font PluginLookAndFeel::getComboBoxFont (juce::ComboBox&) { return juce::Font (15.0f); }

void PluginLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);
    // Follows the open menu and not the mouse button, so the box stays in its pressed shade until
    // the menu closes.
    g.setGradientFill (buttonGradient (area, box.isPopupActive()));
    g.fillRect (area);
}

void PluginLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label may cover the whole box because drawComboBox() paints no arrow in this look, so no
    // room has to be left for one at the right.
    label.setBounds (box.getLocalBounds());
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centred);
}

//============================================================================== ParameterPopupLookAndFeel
ParameterPopupLookAndFeel::ParameterPopupLookAndFeel()
{
    using namespace juce;
    // The label has two sets of colours: a dark ground with the menu's text colour while it shows
    // a value, and the tooltip's ground and text while the value is typed. The caret takes the
    // tooltip's text colour to stay visible on that second ground. The borrowed colours are copied
    // once, here.
    setColour (Label::backgroundColourId, Colour (0xD9181818));
    setColour (Label::textColourId, findColour (PopupMenu::textColourId));
    setColour (Label::backgroundWhenEditingColourId, findColour (TooltipWindow::backgroundColourId));
    setColour (Label::textWhenEditingColourId, findColour (TooltipWindow::textColourId));
    setColour (TextEditor::highlightedTextColourId, findColour (PopupMenu::textColourId));
    setColour (TextEditor::highlightColourId, Colour (0x80000000));
    setColour (CaretComponent::caretColourId, findColour (TooltipWindow::textColourId));
}

juce::Font ParameterPopupLookAndFeel::getLabelFont (juce::Label&) { return juce::Font (14.0f); }

void ParameterPopupLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // During editing the label's text field lies on top and paints its own ground. That ground may
    // be translucent, so a label drawn as well would show its old text through it.
    if (label.isBeingEdited())
        return;
    drawOutlinedBox (g, label.getWidth(), label.getHeight(), Colour (0x8CFFFFFF), 4.0f,
                     label.findColour (juce::Label::backgroundColourId), 3.0f);
    const auto font = getLabelFont (label);
    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (font);
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    // As many lines are allowed as fit the height, and at least one: with the font of 14, an area
    // 30 high takes 2 lines and one 10 high still gets 1. A label's default minimum scale of 0
    // means JUCE's global factor, which QNLookAndFeel sets to 1, so the text is not squeezed.
    g.drawFittedText (label.getText(), area, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

void ParameterPopupLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The text field of a label takes over the label's colours.
    Colour colour = findColour (juce::Label::backgroundWhenEditingColourId);
    // Asking the label first lets a colour set on that one label win over the look's own; a text
    // field with any other parent uses the look's colour.
    if (auto* label = dynamic_cast<juce::Label*> (editor.getParentComponent()))
        colour = label->findColour (juce::Label::backgroundWhenEditingColourId);
    g.setColour (colour);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 4.0f);
}

// Deliberately empty: the default frame is a plain rectangle and would cut across the rounded
// ground.
void ParameterPopupLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

//============================================================================== ScalableTooltipWindow
ScalableTooltipWindow::ScalableTooltipWindow() : juce::TooltipWindow (nullptr, 700) {}

// Tips keep the desktop's global scale, whatever scaling applies to the component they explain.
float ScalableTooltipWindow::getDesktopScaleFactor() const
{
    return juce::Desktop::getInstance().getGlobalScaleFactor();
}

juce::String ScalableTooltipWindow::getTipFor (juce::Component& component)
{
#if JUCE_LINUX || JUCE_BSD
    // The framework's own rule asks whether this module is the foreground process, which on
    // X11 means "one of its windows has the keyboard focus"; pointer events only reach a
    // window the pointer is over, so the component under the mouse is ours to explain.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return {};
    // A component that offers no tips, or that an open modal dialog blocks, yields an empty text,
    // which JUCE takes as having no tip to show.
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&component))
        if (! component.isCurrentlyBlockedByAnotherModalComponent())
            return client->getTooltip();
    return {};
#else
    return juce::TooltipWindow::getTipFor (component);
#endif
}
} // namespace QN
