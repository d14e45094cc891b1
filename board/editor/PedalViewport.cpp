#include "board/editor/PedalViewport.h"

#include "QNModules/gui/ParamSliders.h"
#include "QNModules/gui/WheelGesture.h"
#include "resources/art/ArtData.h"

PedalViewport::PedalViewport (PedalChain& chainToShow) : juce::Viewport (juce::String()), chain (&chainToShow)
{
    row = std::make_unique<PedalChainView> (chainToShow);
    row->addMouseListener (this, true);
    setScrollBarsShown (false, true, false, true);
    setScrollBarThickness (12);
    getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 64));
    // The viewport does not own the row, so the destructor detaches it before deleting it. This
    // call can already report a visible area, before the shadows exist.
    setViewedComponent (row.get(), false);

    leftShadow = std::make_unique<EdgeShadow<false>>();
    rightShadow = std::make_unique<EdgeShadow<true>>();
    addChildComponent (*leftShadow);
    addChildComponent (*rightShadow);

    addButton = std::make_unique<CrossButton<false>>();
    addButton->setSize (40, 40);
    addButton->addListener (this);
    addAndMakeVisible (*addButton);

    // The base class made the bar first, so the shadows and the button added since would lie over
    // it.
    getHorizontalScrollBar().toFront (false);
    getHorizontalScrollBar().addMouseListener (this, false);
    getProperties().set ("scalable", true);
}

PedalViewport::~PedalViewport()
{
    getHorizontalScrollBar().removeMouseListener (this);
    addButton.reset();
    rightShadow.reset();
    leftShadow.reset();
    setViewedComponent (nullptr, false);
    row.reset();
}

void PedalViewport::resized()
{
    juce::Viewport::resized();
    addButton->setTopLeftPosition (getWidth() - addButton->getWidth() - 10, getHeight() - addButton->getHeight() - 15);
    leftShadow->setBounds (0, 0, shadowWidth, getHeight());
    rightShadow->setBounds (getWidth() - shadowWidth, 0, shadowWidth, getHeight());
    // The row is at least as wide as what the viewport shows.
    if (row != nullptr)
        row->layoutPedals (false);
    // The viewport announced its new visible area while the row still had its old width (a
    // smaller scale: the row was wider than the view then); the row's new width may leave
    // that area as it was, and the viewport announces nothing more.
    updateShadows();
}

void PedalViewport::visibleAreaChanged (const juce::Rectangle<int>&)
{
    updateShadows();
}

void PedalViewport::updateShadows()
{
    if (leftShadow == nullptr || rightShadow == nullptr || row == nullptr)
        return;
    const auto area = getViewArea();
    leftShadow->setVisible (area.getX() > 0);
    rightShadow->setVisible (area.getRight() < row->getWidth());
}

void PedalViewport::mouseDrag (const juce::MouseEvent& e)
{
    if (row->getDraggedView() == nullptr)
        return;
    const auto p = e.getEventRelativeTo (this).getPosition();
    // Scrolls within 50 pixels of an edge, by up to 8 at a time; the row's drag repeat supplies
    // events while the mouse rests.
    autoScroll (p.x, p.y, 50, 8);
}

void PedalViewport::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.originalComponent == &getHorizontalScrollBar())
    {
        auto sideways = wheel;
        sideways.deltaX = wheel.deltaY;
        getHorizontalScrollBar().mouseWheelMove (e.getEventRelativeTo (&getHorizontalScrollBar()), sideways);
        return;
    }
    // A knob takes the wheel for a gesture that starts on it; a gesture this view started
    // keeps scrolling when the row brings a knob under the pointer (the knob passes it up).
    const bool ownGesture = QN::WheelGesture::ownerOf (e) == this;
    if (! ownGesture && dynamic_cast<QN::ParamKnob*> (e.originalComponent) != nullptr)
        return;
    if (e.eventComponent != this)
        return;
    // At either end of the row the gesture is still this view's.
    QN::WheelGesture::take (*this, e);
    if (! useMouseWheelMoveIfNeeded (e, wheel))
        juce::Component::mouseWheelMove (e, wheel);
}

juce::PopupMenu PedalViewport::makeAddMenu (bool chainFull)
{
    struct Entry
    {
        const char* name;
        const unsigned char* icon;
        int iconSize;
    };
    // 56 x 56 icons, drawn at half size like the other icons (sharp on a 200 % display).
    static const Entry entries[] = {
        { "Grizzet", QN::Art::addMenuQz01_png, QN::Art::addMenuQz01_pngSize },
        { "Verdoon", QN::Art::addMenuQz02_png, QN::Art::addMenuQz02_pngSize },
        { "Warbelle", QN::Art::addMenuQz03_png, QN::Art::addMenuQz03_pngSize },
        { "Clampra", QN::Art::addMenuQz04_png, QN::Art::addMenuQz04_pngSize },
        { "Brillix", QN::Art::addMenuQz05_png, QN::Art::addMenuQz05_pngSize },
        { "Swirlo", QN::Art::addMenuQz06_png, QN::Art::addMenuQz06_pngSize },
        { "Pulsane", QN::Art::addMenuQz07_png, QN::Art::addMenuQz07_pngSize },
        { "Echolan", QN::Art::addMenuQz08_png, QN::Art::addMenuQz08_pngSize },
    };
    juce::PopupMenu menu;
    // A full chain takes no more pedals: the items stay visible but disabled, under a line
    // that says why.
    if (chainFull)
        menu.addSectionHeader ("Chain full: " + juce::String (PedalChain::maxPedals) + " pedals");
    for (int i = 0; i < (int) std::size (entries); ++i)
    {
        juce::PopupMenu::Item item (entries[i].name);
        // Ids follow the table order and must match the chain's type numbers; they start at 1
        // because 0 is the result of a dismissed menu.
        item.itemID = i + 1;
        item.isEnabled = ! chainFull;
        auto drawable = std::make_unique<juce::DrawableImage>();
        drawable->setImage (juce::ImageCache::getFromMemory (entries[i].icon, entries[i].iconSize));
        item.image = std::move (drawable);
        menu.addItem (std::move (item));
    }
    return menu;
}

bool PedalViewport::isChainFull() const
{
    // The host may restore the chain on another thread: its list is read under its lock.
    return chain->getPedalsSnapshot().size() >= PedalChain::maxPedals;
}

juce::PopupMenu PedalViewport::createAddMenu() const
{
    auto menu = makeAddMenu (isChainFull());
    // Drawn like every other menu of the editor, not in the desktop's default style.
    menu.setLookAndFeel (&getLookAndFeel());
    return menu;
}

void PedalViewport::buttonClicked (juce::Button* button)
{
    if (button != addButton.get())
        return;
    auto target = addButton->getScreenBounds().expanded (8);
    auto options = juce::PopupMenu::Options()
                       .withTargetScreenArea (target)
                       .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::upwards)
                       .withStandardItemHeight (38)
                       .withMinimumWidth (160);
    // The editor can be closed while the menu is open.
    juce::Component::SafePointer<PedalViewport> safeThis (this);
    createAddMenu().showMenuAsync (options, [safeThis] (int result) {
        if (safeThis != nullptr)
            safeThis->addPedalOfType (result);
    });
}

void PedalViewport::addPedalOfType (int type)
{
    if (type < 1 || type > PedalChain::numPedalTypes)
        return;
    // The chain can change while the menu is open, so the result of adding counts, not the earlier
    // check for a full chain.
    if (! chain->addPedal (PedalChain::createPedal (type)))
        return;
    // Posted after the chain's change message, so the row is already rebuilt and wider.
    juce::Component::SafePointer<PedalViewport> safeThis (this);
    juce::MessageManager::callAsync ([safeThis] {
        if (safeThis != nullptr)
            safeThis->setViewPositionProportionately (1.0, 0.0);
    });
}
