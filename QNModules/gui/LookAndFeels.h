#pragma once
// The three look-and-feels of the toolkit, each derived from the previous one:
// a light default theme with the embedded typefaces, the editors' dark theme,
// and the value popup's theme; plus the shared tooltip window.
#include <juce_gui_basics/juce_gui_basics.h>

namespace QN
{
/** The eight embedded typefaces: sans-serif regular, bold, italic, bold
    italic, then the same four of the monospaced family. One per process. */
class TypefaceSet
{
public:
    TypefaceSet();
    /** Style index = bold (1) + italic (2). Null when the build has no
        embedded typefaces. */
    juce::Typeface::Ptr get (bool monospaced, int styleIndex) const;

private:
    juce::Typeface::Ptr faces[8];
};

class QNLookAndFeel : public juce::LookAndFeel_V4
{
public:
    QNLookAndFeel();
    ~QNLookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool shouldDrawButtonAsHighlighted,
                             bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getMenuWindowFlags() override;
    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&) override;
    int getPopupMenuBorderSize() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** The tooltip text laid out as drawn (font 13, centred, at most 170 wide). */
    juce::TextLayout layoutTooltipText (const juce::String& text) const;

    /** Outline over (0.5, 0.5, w - 1, h - 1) with corner a, then a fill of
        (1, 1, w - 2, h - 2) with corner b. */
    static void drawOutlinedBox (juce::Graphics&, int width, int height, juce::Colour outline, float outlineCorner,
                                 juce::Colour fill, float fillCorner);

private:
    /** Colours of the windows JUCE draws with the desktop's look: file chooser, alert boxes. */
    void setDialogColours();

    juce::SharedResourcePointer<TypefaceSet> typefaces;
};

class PluginLookAndFeel : public QNLookAndFeel
{
public:
    PluginLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    /** The translucent button fill: white alpha 64 to 56, or 41 when pressed. */
    static juce::ColourGradient buttonGradient (juce::Rectangle<float> area, bool pressed);
};

class ParameterPopupLookAndFeel : public PluginLookAndFeel
{
public:
    ParameterPopupLookAndFeel();

    juce::Font getLabelFont (juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
};

/** One tooltip window for all editors; follows the desktop scale. */
class ScalableTooltipWindow : public juce::TooltipWindow
{
public:
    ScalableTooltipWindow();
    float getDesktopScaleFactor() const override;

    /** The tip of the component under the pointer, while no mouse button is down and no
        modal window blocks it. On X11 the framework shows tips only while a window of this
        module holds the keyboard focus, which an editor inside a host's window gives back
        to the host: the pointer being over the editor is what counts here. */
    juce::String getTipFor (juce::Component&) override;
};
} // namespace QN
