#include "QNModules/core/PresetManager.h"
#include "QNModules/core/MessageBoxes.h"
#include "QNModules/core/ProductIdentity.h"

#include <cmath>

namespace QN
{
PresetManager::PresetManager (ParameterList& parameterList, const juce::String& extension)
    : parameters (&parameterList),
      scanner (*this),
      presetExtension (extension)
{
    for (int i = 0; i < numWorkspaces; ++i)
    {
        currentPresetIndex[i].store (0);
        presetEdited[i].store (false);
        settledStamp[i].store (0);
    }

    // Edits made before the manager existed belong to the state it starts from.
    const auto constructed = Parameter::takeChangeStamp();
    for (auto& stamp : settledStamp)
        stamp.store (constructed);

    while (presetExtension.startsWithChar ('.'))
        presetExtension = presetExtension.substring (1);

    userPresets = std::make_unique<PresetNode> (getUserPresetsFolder(), true);
    factoryPresets = std::make_unique<PresetNode> (getFactoryPresetsFolder(), true);

    presetFiles.add (juce::File());

    // No scan can broadcast before start(), so the scanner can be listened to already.
    scanner.addChangeListener (this);

    addPresetSerializable (parameters);
}

PresetManager::~PresetManager()
{
    stop();
    scanner.removeChangeListener (this);
}

void PresetManager::start()
{
    if (started.exchange (true))
        return;
    // From here on other threads call in (the message thread hears of parameter changes,
    // the scanner thread asks isValidPresetFile): the object must be complete by now.
    parameters->addListener (this);
    scanning.store (true);
    initialScan.triggerAsyncUpdate();
}

void PresetManager::stop()
{
    // Waits for a parameter notice being delivered to this manager on the message thread.
    parameters->removeListener (this);
    initialScan.cancelPendingUpdate();
    currentPresetNotifier.cancelPendingUpdate();
    stopScanning();
}

void PresetManager::stopScanning()
{
    initialScan.cancelPendingUpdate();
    scanner.stopScan (500);
}

void PresetManager::addPresetSerializable (PresetSerializable* serializable)
{
    presetSerializables.addIfNotAlreadyThere (serializable);
}

void PresetManager::addListener (Listener* listener)     { listeners.add (listener); }
void PresetManager::removeListener (Listener* listener)  { listeners.remove (listener); }

juce::File PresetManager::getCurrentPresetFile() const
{
    const juce::ScopedLock sl (stateLock);
    return currentPresetFile[currentWorkspace.load()];
}

bool PresetManager::replacePresetListEntry (const juce::File& original, const juce::File& replacement)
{
    const juce::ScopedLock sl (stateLock);
    const auto index = indexOfPresetFile (original);

    if (index <= 0)
        return false;

    presetFiles.set (index, replacement);
    return true;
}

int PresetManager::indexOfPresetFile (const juce::File& file) const
{
    if (file == juce::File())
        return -1;

    return presetFiles.indexOf (file);
}

//============================================================================== notifications
void PresetManager::notifyCurrentPresetChanged()
{
    // A host may restore its state off the message thread; the preset UI only ever hears
    // from the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        currentPresetNotifier.cancelPendingUpdate();
        callCurrentPresetChanged();
    }
    else
    {
        currentPresetNotifier.triggerAsyncUpdate();
    }
}

void PresetManager::callCurrentPresetChanged()
{
    listeners.call ([] (Listener& l) { l.currentPresetChanged(); });
}

//============================================================================== stepping
int PresetManager::getPreviousPresetIndex (int index) const
{
    const auto n = presetFiles.size();

    if (n < 2)
        return 0;

    return index < 2 ? n - 1 : index - 1;
}

int PresetManager::getNextPresetIndex (int index) const
{
    const auto n = presetFiles.size();

    if (n < 2)
        return 0;

    return index < n - 1 ? index + 1 : 1;
}

bool PresetManager::loadPreviousPreset()  { return stepThrough (false); }
bool PresetManager::loadNextPreset()      { return stepThrough (true); }

bool PresetManager::stepThrough (bool forward)
{
    const auto step = [this, forward] (int i) { return forward ? getNextPresetIndex (i) : getPreviousPresetIndex (i); };
    const auto start = currentPresetIndex[currentWorkspace.load()].load();
    auto i = step (start);

    if (i == start)
        return false;

    for (int guard = 0; guard <= presetFiles.size(); ++guard)
    {
        switch (loadPresetStep (i))
        {
            case LoadResult::loaded:     return true;
            case LoadResult::refreshing: return false; // the list is being rebuilt: stop here
            case LoadResult::failed:     break;
        }

        i = step (i);

        if (i == currentPresetIndex[currentWorkspace.load()].load())
            return false;
    }

    return false;
}

//============================================================================== load and save
bool PresetManager::loadPreset (int index)
{
    return loadPresetStep (index) == LoadResult::loaded;
}

PresetManager::LoadResult PresetManager::loadPresetStep (int index)
{
    const auto slot = currentWorkspace.load();

    if (index < 0 || index >= presetFiles.size())
        return LoadResult::failed;

    if (index == 0)
    {
        resetToDefaults();
    }
    else
    {
        if (index == currentPresetIndex[slot].load() && ! hasEdits (slot))
            return LoadResult::loaded;

        const auto file = presetFiles[index];

        if (file == juce::File() || ! file.existsAsFile())
        {
            if (askRefreshMissingPreset())
            {
                rescanPresets();
                return LoadResult::refreshing;
            }

            return LoadResult::failed;
        }

        if (! loadPresetFile (file))
        {
            showWarningMessage ("Preset can't be loaded");
            return LoadResult::failed;
        }
    }

    {
        const juce::ScopedLock sl (stateLock);
        currentPresetFile[slot] = presetFiles[index];
    }

    currentPresetIndex[slot].store (index);
    settleEditedFlag (slot, false);
    notifyCurrentPresetChanged();
    return LoadResult::loaded;
}

bool PresetManager::saveCurrentPreset()
{
    const auto slot = currentWorkspace.load();
    const auto index = currentPresetIndex[slot].load();
    // The file gets every edit stamped before this; a later one may miss it, so it marks
    // (a save runs on the message thread: no notice arrives while it writes).
    const auto stamp = Parameter::takeChangeStamp();

    // Factory presets are never overwritten, whatever the UI offers.
    if (index <= 0 || index >= presetFiles.size() || isCurrentPresetReadOnly()
        || ! savePresetFile (presetFiles[index]))
    {
        showWarningMessage ("Preset can't be saved");
        return false;
    }

    settleEditedFlag (slot, false, stamp);
    notifyCurrentPresetChanged();
    return true;
}

bool PresetManager::savePresetAs (const juce::File& file)
{
    const auto stamp = Parameter::takeChangeStamp(); // as in saveCurrentPreset

    if (file.isAChildOf (factoryPresets->file) || ! savePresetFile (file))
    {
        showWarningMessage ("Preset can't be saved");
        return false;
    }

    if (file.isAChildOf (userPresets->file))
        makePresetFileCurrent (file, stamp);

    return true;
}

bool PresetManager::makePresetFileCurrent (const juce::File& file, std::uint64_t settledAt)
{
    const bool inUserFolder = file.isAChildOf (userPresets->file);

    if (! inUserFolder && indexOfPresetFile (file) <= 0)
        return false;

    if (inUserFolder)
    {
        auto node = std::make_unique<PresetNode> (file, false);

        if (PresetNode::addFile (node, *userPresets))
            rebuildPresetList();

        // A scan in progress may already have passed this folder: remember the file so that
        // the scan's trees get it too.
        if (isScanning())
            filesSavedDuringScan.addIfNotAlreadyThere (file);
    }

    const auto slot = currentWorkspace.load();

    {
        const juce::ScopedLock sl (stateLock);
        currentPresetFile[slot] = file;
    }

    currentPresetIndex[slot].store (juce::jmax (0, indexOfPresetFile (file)));
    settleEditedFlag (slot, false, settledAt);
    notifyCurrentPresetChanged();
    return true;
}

bool PresetManager::loadDroppedPresetFile (const juce::File& file)
{
    if (! loadPresetFile (file))
        return false;

    // One of this product's presets (listed, or new in the user folder) is now the current
    // one; any other file changed the values of the preset shown, which is then edited.
    if (! makePresetFileCurrent (file, 0))
        markEdited();

    return true;
}

bool PresetManager::isCurrentPresetReadOnly() const
{
    const auto index = currentPresetIndex[currentWorkspace.load()].load();

    if (index <= 0 || index >= presetFiles.size())
        return true;

    return presetFiles[index].isAChildOf (factoryPresets->file);
}

//============================================================================== edited flag
void PresetManager::markEdited()
{
    const auto slot = currentWorkspace.load();

    if (presetEdited[slot].exchange (true))
        return;

    // While a scan runs the list is about to change; the scan-finished step tells the UI.
    if (! isScanning())
        notifyCurrentPresetChanged();
}

void PresetManager::markEditedBy (const Parameter& parameter)
{
    const auto slot = currentWorkspace.load();

    {
        // Checked and marked in one step: a settling on another thread comes wholly before
        // (the edit is compared with its stamp) or wholly after (it sets the flag itself).
        const std::lock_guard<std::mutex> settling (settleLock);

        if (parameter.getLastEditStamp() <= settledStamp[slot].load() || presetEdited[slot].exchange (true))
            return;
    }

    if (! isScanning())
        notifyCurrentPresetChanged();
}

void PresetManager::settleEditedFlag (int slot, bool edited, std::uint64_t stamp)
{
    const std::lock_guard<std::mutex> settling (settleLock);
    settledStamp[slot].store (stamp != 0 ? stamp : Parameter::takeChangeStamp());
    presetEdited[slot].store (edited);
}

void PresetManager::parameterValueChanged (Parameter* parameter, int changeKind)
{
    if (changeKind == Parameter::restore || parameter == nullptr || parameter->global)
        return;

    // The notice may come after a restore, a load or a save made since the edit (on another
    // thread, or while the notice was queued): see markEditedBy.
    markEditedBy (*parameter);
}

void PresetManager::resetToDefaults()
{
    for (auto* p : parameters->parameters)
    {
        if (p == nullptr || p->global)
            continue;

        const auto target = p->constrainNormalisedValue (p->getDefaultValue());
        const auto current = p->getValue();

        if (std::isnan (current) || target != current)
            p->setNormalisedValue (target, Parameter::restore);
    }
}

//============================================================================== workspaces
void PresetManager::workspaceChanged (int index)
{
    if (! isValidWorkspace (index))
        return;

    currentWorkspace.store (index);
    notifyCurrentPresetChanged();
}

void PresetManager::copyWorkspace (int from, int to)
{
    if (! isValidWorkspace (from) || ! isValidWorkspace (to))
        return;

    currentPresetIndex[to].store (currentPresetIndex[from].load());

    {
        const std::lock_guard<std::mutex> settling (settleLock);
        presetEdited[to].store (presetEdited[from].load());
        settledStamp[to].store (settledStamp[from].load());
    }

    if (to == currentWorkspace.load())
        notifyCurrentPresetChanged();
}

void PresetManager::swapWorkspaces (int a, int b)
{
    if (! isValidWorkspace (a) || ! isValidWorkspace (b))
        return;

    const auto index = currentPresetIndex[a].load();
    currentPresetIndex[a].store (currentPresetIndex[b].load());
    currentPresetIndex[b].store (index);

    {
        const std::lock_guard<std::mutex> settling (settleLock);

        const auto edited = presetEdited[a].load();
        presetEdited[a].store (presetEdited[b].load());
        presetEdited[b].store (edited);

        const auto stamp = settledStamp[a].load();
        settledStamp[a].store (settledStamp[b].load());
        settledStamp[b].store (stamp);
    }

    const auto current = currentWorkspace.load();

    if (a == current || b == current)
        notifyCurrentPresetChanged();
}

//============================================================================== host chunk
bool PresetManager::hasEdits (int slot)
{
    // The notice of an edit reaches the flag later, on the message thread. A host that saves
    // straight after automating, or whose message thread is idle (a headless session), asks
    // for the state before it arrives, and the preset chosen again just after an edit must
    // still load: an edit stamped after the last settling counts, by markEditedBy's own test.
    const std::lock_guard<std::mutex> settling (settleLock);

    if (presetEdited[slot].load())
        return true;
    if (slot != currentWorkspace.load())
        return false;

    const auto settled = settledStamp[slot].load();
    for (auto* p : parameters->parameters)
        if (p != nullptr && ! p->global && p->getLastEditStamp() > settled)
            return true;

    return false;
}

std::unique_ptr<juce::XmlElement> PresetManager::getChunk()
{
    auto element = std::make_unique<juce::XmlElement> ("preset");
    const juce::ScopedLock sl (stateLock);

    for (int slot = 0; slot < numWorkspaces; ++slot)
    {
        auto* ws = element->createNewChildElement ("workspace");
        ws->setAttribute ("id", juce::String (slot));
        ws->setAttribute ("file", currentPresetFile[slot].getFullPathName());
        ws->setAttribute ("edited", hasEdits (slot) ? "1" : "0");
    }

    return element;
}

void PresetManager::setChunk (const juce::XmlElement& root)
{
    const auto* element = root.getChildByName ("preset");

    if (element == nullptr)
        return;

    {
        const juce::ScopedLock sl (stateLock);
        bool restored[numWorkspaces] = {};
        bool edited[numWorkspaces] = {};

        for (int slot = 0; slot < numWorkspaces; ++slot)
        {
            const juce::XmlElement* ws = nullptr;

            for (auto* child : element->getChildIterator())
                if (child->getStringAttribute ("id") == juce::String (slot)) { ws = child; break; }

            if (ws == nullptr)
                continue;

            // Only an absolute path names a preset; anything else from a foreign or damaged
            // chunk means "no preset".
            const auto path = ws->getStringAttribute ("file");
            const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

            currentPresetFile[slot] = file;
            currentPresetIndex[slot].store (juce::jmax (0, indexOfPresetFile (file)));
            restored[slot] = true;
            edited[slot] = ws->getIntAttribute ("edited") != 0;
        }

        // One stamp for every slot, taken after the parameter list, which a processor
        // restores before this part, and the reactions to it: edits made up to here are
        // the chunk's.
        const auto stamp = Parameter::takeChangeStamp();

        for (int slot = 0; slot < numWorkspaces; ++slot)
            if (restored[slot])
                settleEditedFlag (slot, edited[slot], stamp);
    }

    notifyCurrentPresetChanged();
}

//============================================================================== scanning
void PresetManager::rescanPresets()
{
    if (isScanning())
        return;

    scanning.store (true);
    startScan();
}

void PresetManager::startScan()
{
    listeners.call ([] (Listener& l) { l.presetScanStarted(); });
    scanner.startScan (factoryPresets->file, userPresets->file);
}

void PresetManager::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &scanner)
        return;

    std::unique_ptr<PresetNode> factory, user;

    if (! scanner.takeResult (factory, user))
        return;

    // The roots stay (the UI holds on to them); only their children are replaced.
    factoryPresets->children.swapWith (factory->children);
    userPresets->children.swapWith (user->children);
    factory.reset();
    user.reset();

    for (auto& file : filesSavedDuringScan)
    {
        if (file.existsAsFile())
        {
            auto node = std::make_unique<PresetNode> (file, false);
            PresetNode::addFile (node, *userPresets);
        }
    }

    filesSavedDuringScan.clear();

    rebuildPresetList();

    {
        const juce::ScopedLock sl (stateLock);

        for (int slot = 0; slot < numWorkspaces; ++slot)
            currentPresetIndex[slot].store (juce::jmax (0, indexOfPresetFile (currentPresetFile[slot])));
    }

    scanning.store (false);
    listeners.call ([] (Listener& l) { l.presetScanFinished(); });
    notifyCurrentPresetChanged();
}

void PresetManager::rebuildPresetList()
{
    {
        const juce::ScopedLock sl (stateLock);
        presetFiles.clearQuick();
        presetFiles.add (juce::File());
        collectPresets (*factoryPresets);
        collectPresets (*userPresets);
    }

    listeners.call ([] (Listener& l) { l.presetListChanged(); });
}

void PresetManager::collectPresets (const PresetNode& node)
{
    if (node.isFolder)
    {
        for (auto* child : node.children)
            collectPresets (*child);
    }
    else
    {
        presetFiles.add (node.file);
    }
}
} // namespace QN
