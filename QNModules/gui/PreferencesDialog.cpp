/*
 * Builds a tabbed preferences panel for a dialog window and lays out its pages. Each page hooks
 * its controls to keys of the shared UserPreferences, registers as a listener once the controls
 * exist, then calls preferencesChanged() to load the stored values; its destructor unregisters it.
 * Choices are stored as small integers at a fixed offset from the combo box ids, so the write and
 * the read of a key must shift by the same amount.
 */
#include "QNModules/gui/PreferencesDialog.h"

#include "resources/art/ArtData.h"

namespace QN
{
namespace
{
// The panel's buttons copy the drawable they are given, so callers may pass get() of the returned
// temporary, which dies with that statement.
std::unique_ptr<juce::Drawable> pageIcon (const unsigned char* data, int size)
{
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage (juce::ImageCache::getFromMemory (data, size));
    return drawable;
}

/** One row of a page: a label column (40 % of the inner width) and a control. */
juce::FlexBox makeRow (juce::Component* label, int labelWidth, juce::FlexItem control, bool growSpacer)
{
    // A row without a label still gets an empty item of the same width and margin, so its control
    // lines up with the others. The margin's last value is the left one: a column of 144 puts the
    // control 154 from the row's edge.
    juce::FlexBox row;
    row.items.add (label != nullptr ? juce::FlexItem (*label).withWidth ((float) labelWidth).withMargin ({ 0, 0, 0, 10 })
                                    : juce::FlexItem().withWidth ((float) labelWidth).withMargin ({ 0, 0, 0, 10 }));
    row.items.add (control);
    if (growSpacer)
        row.items.add (juce::FlexItem().withFlex (1.0f));
    return row;
}

void layoutPage (juce::Component& page, std::vector<std::pair<juce::FlexBox, float>> rows)
{
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    // A FlexItem keeps only a pointer to the nested FlexBox, so the loop must bind by reference: a
    // copied row would be gone before performLayout() runs. At a height of 25, margins of 5 put
    // rows at y = 20, 50 and 80.
    for (auto& [row, bottomMargin] : rows)
        column.items.add (juce::FlexItem (row).withHeight (25.0f).withMargin ({ 0, 0, bottomMargin, 0 }));
    column.items.add (juce::FlexItem().withFlex (1.0f));
    column.performLayout (juce::Rectangle<int> (20, 20, juce::jmax (0, page.getWidth() - 40), juce::jmax (0, page.getHeight() - 40)));
}

// A page 400 wide has 360 inside its borders, which gives a column of 144.
int labelColumn (const juce::Component& page) { return (2 * (page.getWidth() - 40)) / 5; }

std::unique_ptr<juce::Label> rightLabel (const juce::String& text)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setJustificationType (juce::Justification::centredRight);
    return label;
}
} // namespace

//============================================================================== panel
PreferencesContent::PreferencesContent()
{
    setSize (400, 300);
    setButtonSize (56);
    // The first page added is opened at once, so createComponentForPage() already runs during this
    // constructor and has to work by then.
    addSettingsPage ("General", pageIcon (Art::prefGeneral_png, Art::prefGeneral_pngSize).get(), nullptr, nullptr);
    {
        juce::SharedResourcePointer<UserPreferences> preferences;
        // The same two keys decide which controls the Metering page creates, so the tab appears
        // only when there is something to show.
        if (preferences->containsKey ("vuCalibration") || preferences->containsKey ("meterSpeed"))
            addSettingsPage ("Metering", pageIcon (Art::prefMetering_png, Art::prefMetering_pngSize).get(), nullptr, nullptr);
    }
    addSettingsPage ("Updates", pageIcon (Art::prefUpdates_png, Art::prefUpdates_pngSize).get(), nullptr, nullptr);
}

void PreferencesContent::paint (juce::Graphics& g)
{
    // The 56 has to match setButtonSize(), so that the light band lies behind the tab buttons.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
    g.fillRect (0, 0, getWidth(), 56);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x26));
    g.fillRect (0, 56, getWidth(), 1);
}

// Titles must match those passed to addSettingsPage(); the panel takes ownership of the returned
// page.
juce::Component* PreferencesContent::createComponentForPage (const juce::String& pageName)
{
    if (pageName == "General")
        return new PreferencesGeneralContent();
    if (pageName == "Metering")
        return new PreferencesMetersContent();
    if (pageName == "Updates")
        return new PreferencesUpdatesContent();
    return nullptr;
}

//============================================================================== general
PreferencesGeneralContent::PreferencesGeneralContent()
{
    helpTooltips = std::make_unique<juce::ToggleButton> ("Show Help Tooltips");
    rotaryDrag = std::make_unique<juce::ToggleButton> ("Rotary Drag Mode");
    valuePosition = std::make_unique<juce::ComboBox>();
    valuePosition->addItemList ({ "Left", "Top", "Right", "Bottom" }, 1);
    valuePosition->setEditableText (false);
    valuePositionLabel = rightLabel ("Value Tooltip Position:");
    for (juce::Component* c : { (juce::Component*) helpTooltips.get(), (juce::Component*) rotaryDrag.get(),
                                (juce::Component*) valuePosition.get(), (juce::Component*) valuePositionLabel.get() })
        addAndMakeVisible (c);

    helpTooltips->onClick = [this] { preferences->setValue ("showHelpTooltips", helpTooltips->getToggleState()); };
    rotaryDrag->onClick = [this] { preferences->setValue ("knobRotaryDrag", rotaryDrag->getToggleState()); };
    // Ids start at 1 because a ComboBox reserves 0 for no selection, while the stored position
    // starts at 0: "Right" has id 3 and is stored as 2.
    valuePosition->onChange = [this] { preferences->setValue ("valueTooltipPosition", valuePosition->getSelectedId() - 1); };

    // Comes after the controls exist, since preferencesChanged() dereferences them.
    preferences->addListener (this);
    preferencesChanged();
}

PreferencesGeneralContent::~PreferencesGeneralContent() { preferences->removeListener (this); }

void PreferencesGeneralContent::preferencesChanged()
{
    // dontSendNotification keeps the callbacks quiet, so loading a value does not write it back.
    helpTooltips->setToggleState (preferences->getBoolValue ("showHelpTooltips", true), juce::dontSendNotification);
    rotaryDrag->setToggleState (preferences->getBoolValue ("knobRotaryDrag", false), juce::dontSendNotification);
    valuePosition->setSelectedId (preferences->getIntValue ("valueTooltipPosition", 3) + 1, juce::dontSendNotification);
}

void PreferencesGeneralContent::resized()
{
    const int l = labelColumn (*this);
    layoutPage (*this, { { makeRow (valuePositionLabel.get(), l, juce::FlexItem (*valuePosition).withWidth (90.0f), true), 5.0f },
                         { makeRow (nullptr, l, juce::FlexItem (*rotaryDrag).withFlex (1.0f), false), 5.0f },
                         { makeRow (nullptr, l, juce::FlexItem (*helpTooltips).withFlex (1.0f), false), 5.0f } });
}

//============================================================================== metering
PreferencesMetersContent::PreferencesMetersContent()
{
    // Each control exists only if its key does, so the pointers may stay null and the other
    // methods test them.
    if (preferences->containsKey ("vuCalibration"))
    {
        vuLabel = rightLabel ("VU Calibration:");
        vuCalibration = std::make_unique<SpinnerBox>();
        vuCalibration->setRange (-24.0, 0.0, 1.0);
        vuCalibration->onValueChange = [this] { preferences->setValue ("vuCalibration", (int) vuCalibration->getValue()); };
        addAndMakeVisible (*vuLabel);
        addAndMakeVisible (*vuCalibration);
    }
    if (preferences->containsKey ("meterSpeed"))
    {
        speedLabel = rightLabel ("Meter Speed:");
        meterSpeed = std::make_unique<juce::ComboBox>();
        meterSpeed->addItemList ({ "Slow", "Normal", "Fast" }, 1);
        meterSpeed->setEditableText (false);
        // Slow, Normal and Fast have ids 1, 2 and 3 and are stored as -1, 0 and 1.
        meterSpeed->onChange = [this] { preferences->setValue ("meterSpeed", meterSpeed->getSelectedId() - 2); };
        addAndMakeVisible (*speedLabel);
        addAndMakeVisible (*meterSpeed);
    }
    preferences->addListener (this);
    preferencesChanged();
}

PreferencesMetersContent::~PreferencesMetersContent() { preferences->removeListener (this); }

void PreferencesMetersContent::preferencesChanged()
{
    if (vuCalibration != nullptr)
        vuCalibration->setValue (preferences->getIntValue ("vuCalibration", -18));
    if (meterSpeed != nullptr)
        meterSpeed->setSelectedId (preferences->getIntValue ("meterSpeed", 0) + 2, juce::sendNotificationAsync);
}

void PreferencesMetersContent::resized()
{
    const int l = labelColumn (*this);
    std::vector<std::pair<juce::FlexBox, float>> rows;
    if (meterSpeed != nullptr)
        rows.push_back ({ makeRow (speedLabel.get(), l, juce::FlexItem (*meterSpeed).withWidth (90.0f), true), 5.0f });
    if (vuCalibration != nullptr)
        rows.push_back ({ makeRow (vuLabel.get(), l, juce::FlexItem (*vuCalibration).withWidth (68.0f), true), 5.0f });
    layoutPage (*this, std::move (rows));
}

//============================================================================== updates
void PreferencesUpdatesContent::ChannelComboBox::addPrivateBetaIfAsked (juce::ModifierKeys mods)
{
    // The stored channel is one below the id, so this entry is saved as 3. The lookup keeps a
    // second opening with Alt from adding id 4 again.
    if (mods.isAltDown() && indexOfItemId (4) < 0)
        addItem ("Private Beta", 4);
}

void PreferencesUpdatesContent::ChannelComboBox::showPopup()
{
    // Must run before the base class builds its popup from the items. The realtime query reads the
    // keys as they are now, not as of the last event.
    addPrivateBetaIfAsked (juce::ModifierKeys::getCurrentModifiersRealtime());
    juce::ComboBox::showPopup();
}

PreferencesUpdatesContent::PreferencesUpdatesContent()
{
    channel = std::make_unique<ChannelComboBox>();
    channel->addItem ("Release", 2);
    channel->addItem ("Public Beta", 3);
    channel->setEditableText (false);
    channel->onChange = [this] { preferences->setValue ("updateChannel", channel->getSelectedId() - 1); };
    channelLabel = rightLabel ("Update Channel:");
    checkButton = std::make_unique<juce::TextButton> ("Check for Updates...");
    checkButton->onClick = [this] { checkForUpdates(); };
    addAndMakeVisible (*channel);
    addAndMakeVisible (*channelLabel);
    addAndMakeVisible (*checkButton);
    preferences->addListener (this);
    preferencesChanged();
}

PreferencesUpdatesContent::~PreferencesUpdatesContent()
{
    preferences->removeListener (this);
    // A task that is still launching must not die with the page: release() takes it out of the
    // unique_ptr first. In other states the unique_ptr deletes it.
    if (task != nullptr && task->isLaunching())
        task.release()->deleteWhenFinished();
}

void PreferencesUpdatesContent::preferencesChanged()
{
    const int c = preferences->getIntValue ("updateChannel", 1);
    // The box can only show the text of an item it has, so a stored 3 needs its entry added before
    // id 4 is selected, even without Alt.
    if (c == 3 && channel->indexOfItemId (4) < 0)
        channel->addItem ("Private Beta", 4);
    channel->setSelectedId (c + 1, juce::dontSendNotification);
}

void PreferencesUpdatesContent::resized()
{
    const int l = labelColumn (*this);
    juce::FlexBox buttonRow;
    buttonRow.justifyContent = juce::FlexBox::JustifyContent::center;
    buttonRow.items.add (juce::FlexItem (*checkButton).withWidth (150.0f).withHeight (25.0f));
    layoutPage (*this, { { makeRow (channelLabel.get(), l, juce::FlexItem (*channel).withWidth (110.0f), true), 25.0f },
                         { buttonRow, 5.0f } });
}

void PreferencesUpdatesContent::checkForUpdates()
{
    // Ignores further clicks while a check is launching, so reset() below cannot destroy that
    // task.
    if (task != nullptr && task->isLaunching())
        return;
    auto* top = getTopLevelComponent();
    // Destroys the previous task before the next one is constructed; the assignment alone would
    // have both alive for a moment.
    task.reset();
    task = std::make_unique<CheckUpdateTask> ("Checking for updates...", top, (UpdateChannel) getPreferredUpdateChannel());
    task->launch();
}

//============================================================================== dialog
PreferencesDialog::PreferencesDialog (juce::Component* parent)
    : StandardDialogWindow ("Preferences", new PreferencesContent(), parent)
{
}

PreferencesDialog* openPreferencesDialog (juce::Component* parent)
{
    auto* dialog = new PreferencesDialog (parent);
    launchModalDialog (dialog);
    return dialog;
}
} // namespace QN
