#pragma once
// The family-wide user preferences: one object per process (held through
// juce::SharedResourcePointer), kept in the settings file that all nine
// products share and written 3 seconds after the last change.
#include <juce_events/juce_events.h>

namespace QN
{
class UserPreferences : public juce::PropertySet,
                        public juce::Timer
{
public:
    /** Told on the message thread after any preference changed. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void preferencesChanged() = 0;
    };

    /** Only the shared-resource holder constructs it: loads the settings file. */
    UserPreferences();
    /** Writes pending changes at once. */
    ~UserPreferences() override;

    using juce::PropertySet::setValue; // the XML-element form stays available

    /** Stores the value's text (a double in fixed notation with 10 digits after the point);
        a change of the stored text is announced and saved. Any thread. */
    void setValue (juce::StringRef keyName, const juce::var& value);
    /** Stores the value only when the key is absent (letter case ignored). */
    void setDefaultValue (juce::StringRef keyName, const juce::var& value);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Writes pending changes, then merges the file into the set. */
    void reload();
    /** Writes now (stops the timer); false when the file could not be written. */
    bool save();
    /** save() when something changed since the last write; true otherwise. */
    bool saveIfNeeded();
    /** Under the settings lock: merges newer values of other products from the file, then
        writes the whole set. */
    bool writeToFile();
    /** Under the settings lock: stores every value of the file without announcing it. */
    bool readFromFile();

    /** Pending changes not yet written. */
    bool isDirty() const;

    //============================================================================== settings file format
    /** The document as written to the settings file (root `settings`). */
    static std::unique_ptr<juce::XmlElement> createSettingsXml (const juce::StringPairArray& values);
    /** The text format of the settings file: "\r\n" line ends, no wrapping. */
    static juce::XmlElement::TextFormat getFileFormat();
    /** The values of a settings document of this family; false (and no values) otherwise. */
    static bool parseSettingsXml (const juce::XmlElement& root, juce::StringPairArray& values);

    juce::ListenerList<Listener> listeners;
    juce::File preferencesFile;

protected:
    void propertyChanged() override;
    void timerCallback() override;

private:
    struct Announcer : public juce::AsyncUpdater
    {
        explicit Announcer (UserPreferences& o) : owner (o) {}
        ~Announcer() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;
        UserPreferences& owner;
    };

    bool readFromFileLocked (bool onlyUnchangedKeys);
    bool isLocallyChanged (const juce::String& key);

    bool dirty = false;
    juce::uint32 lastChangeMs = 0; ///< millisecond counter at the last change (under the set's lock)
    /** The values as last written to or read from the file: a key whose value still equals
        its entry here was not changed by this process, so a newer value in the file wins. */
    juce::StringPairArray syncedValues { true };
    Announcer announcer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserPreferences)
};
} // namespace QN
