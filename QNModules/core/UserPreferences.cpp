#include "QNModules/core/UserPreferences.h"
#include "QNModules/core/Parameter.h"
#include "QNModules/core/PresetFileSystem.h"
#include "QNModules/core/ProductIdentity.h"
#include "QNModules/core/SettingsFileLock.h"

#include <limits>

namespace QN
{
namespace
{
// A settings file is a few hundred bytes; anything far larger is not ours and is not
// worth reading into memory on the thread that builds a plug-in.
constexpr juce::int64 maxSettingsFileSize = 4 * 1024 * 1024;
// The family uses about a dozen keys. Storing a key searches the ones before it, so a
// file with many thousands would stall every product at start-up.
constexpr int maxSettingsKeys = 256;

constexpr int saveDelayMs = 3000;

bool isDecimalText (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}
} // namespace

UserPreferences::UserPreferences()
    : juce::PropertySet (true),
      preferencesFile (getSettingsFile())
{
    reload();
}

UserPreferences::~UserPreferences()
{
    saveIfNeeded();
    stopTimer();
}

//==============================================================================
void UserPreferences::setValue (juce::StringRef keyName, const juce::var& value)
{
    if (value.isDouble())
        juce::PropertySet::setValue (keyName, Parameter::formatNumber (static_cast<double> (value)));
    else
        juce::PropertySet::setValue (keyName, value);
}

void UserPreferences::setDefaultValue (juce::StringRef keyName, const juce::var& value)
{
    const juce::ScopedLock sl (getLock());

    if (! containsKey (keyName))
        setValue (keyName, value);
}

void UserPreferences::addListener (Listener* listener)      { listeners.add (listener); }
void UserPreferences::removeListener (Listener* listener)   { listeners.remove (listener); }

bool UserPreferences::isDirty() const
{
    const juce::ScopedLock sl (getLock());
    return dirty;
}

//==============================================================================
void UserPreferences::propertyChanged()
{
    // Runs inside the property set's lock on the changing thread.
    announcer.triggerAsyncUpdate();
    dirty = true;
    lastChangeMs = juce::Time::getMillisecondCounter();
    startTimer (saveDelayMs);
}

void UserPreferences::timerCallback()
{
    {
        // A JUCE timer counts from its thread's last tick, which may lie well before the
        // change that started it (long before, on a busy machine): the file is written
        // only once the last change is really saveDelayMs old.
        const juce::ScopedLock sl (getLock());
        const auto sinceChange = juce::Time::getMillisecondCounter() - lastChangeMs;
        if (dirty && sinceChange < (juce::uint32) saveDelayMs)
        {
            startTimer (saveDelayMs - (int) sinceChange);
            return;
        }
    }
    saveIfNeeded();
}

void UserPreferences::Announcer::handleAsyncUpdate()
{
    owner.listeners.call ([] (Listener& l) { l.preferencesChanged(); });
}

//==============================================================================
void UserPreferences::reload()
{
    saveIfNeeded();

    const juce::ScopedLock sl (getLock());
    const SettingsFileLock fileLock;

    if (fileLock.isLocked() && preferencesFile != juce::File() && preferencesFile.exists())
        readFromFileLocked (false);
}

bool UserPreferences::save()
{
    const juce::ScopedLock sl (getLock());
    stopTimer();

    if (preferencesFile == juce::File() || preferencesFile.isDirectory())
        return false;

    if (! createFolderIfMissing (preferencesFile.getParentDirectory()))
        return false;

    return writeToFile();
}

bool UserPreferences::saveIfNeeded()
{
    const juce::ScopedLock sl (getLock());
    return dirty ? save() : true;
}

bool UserPreferences::writeToFile()
{
    const juce::ScopedLock sl (getLock());
    const SettingsFileLock fileLock;

    if (! fileLock.isLocked())
        return false;

    // Another product may have written keys since we last looked: take its newer values
    // for every key that this process has not changed itself, so that the whole-set write
    // below does not undo them.
    if (readFromFileLocked (true))
        announcer.triggerAsyncUpdate();

    const auto xml = createSettingsXml (getAllProperties());

    if (! xml->writeTo (preferencesFile, getFileFormat()))
        return false;

    dirty = false;
    syncedValues = getAllProperties();
    return true;
}

bool UserPreferences::readFromFile()
{
    const juce::ScopedLock sl (getLock());
    const SettingsFileLock fileLock;

    if (! fileLock.isLocked())
        return false;

    readFromFileLocked (false);
    return true;
}

bool UserPreferences::readFromFileLocked (bool onlyUnchangedKeys)
{
    const auto root = parseWholeXmlFile (preferencesFile, maxSettingsFileSize);

    if (root == nullptr)
        return false;

    juce::StringPairArray fileValues;

    if (! parseSettingsXml (*root, fileValues))
        return false;

    auto& values = getAllProperties();
    bool anyChanged = false;

    for (int i = 0; i < fileValues.size(); ++i)
    {
        const auto& key = fileValues.getAllKeys()[i];
        const auto& value = fileValues.getAllValues()[i];

        if (onlyUnchangedKeys && isLocallyChanged (key))
            continue;

        const auto index = values.getAllKeys().indexOf (key, true);

        if (index < 0 || values.getAllValues()[index] != value)
        {
            values.set (key, value);
            anyChanged = true;
        }

        syncedValues.set (key, value);
    }

    return anyChanged;
}

bool UserPreferences::isLocallyChanged (const juce::String& key)
{
    const auto& values = getAllProperties();
    const auto localIndex = values.getAllKeys().indexOf (key, true);
    const auto syncedIndex = syncedValues.getAllKeys().indexOf (key, true);

    if (localIndex < 0)
        return syncedIndex >= 0; // removed here since the last sync

    if (syncedIndex < 0)
        return true; // new here

    return values.getAllValues()[localIndex] != syncedValues.getAllValues()[syncedIndex];
}

//==============================================================================
std::unique_ptr<juce::XmlElement> UserPreferences::createSettingsXml (const juce::StringPairArray& values)
{
    auto root = std::make_unique<juce::XmlElement> ("settings");
    root->setAttribute ("version", "1.0");
    root->setAttribute ("bundid", getFamilyIdString());
    root->setAttribute ("plugver", juce::String (versionNumber));

    for (int i = 0; i < values.size(); ++i)
    {
        const auto& key = values.getAllKeys()[i];

        // A key that is not an element name would make the whole file unreadable and lose
        // every other value with it.
        if (! juce::XmlElement::isValidXmlName (key))
            continue;

        root->createNewChildElement (key)->setAttribute ("val", values.getAllValues()[i]);
    }

    return root;
}

juce::XmlElement::TextFormat UserPreferences::getFileFormat()
{
    juce::XmlElement::TextFormat format;
    format.newLineChars = "\r\n";
    format.lineWrapLength = std::numeric_limits<int>::max();
    return format;
}

bool UserPreferences::parseSettingsXml (const juce::XmlElement& root, juce::StringPairArray& values)
{
    if (! root.hasTagName ("settings"))
        return false;

    const auto bundid = root.getStringAttribute ("bundid").trim();

    if (! isDecimalText (bundid) || bundid.length() > 20
        || static_cast<std::uint64_t> (bundid.getLargeIntValue()) != getFamilyId()
        || root.getNumChildElements() > maxSettingsKeys)
        return false;

    for (auto* child : root.getChildIterator())
        values.set (child->getTagName(), child->getStringAttribute ("val"));

    return true;
}
} // namespace QN
