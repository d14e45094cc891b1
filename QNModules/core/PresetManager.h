#pragma once
// The preset manager of one product: factory and user preset folders kept as
// sorted trees (filled by the "preset_scanner" thread), the flat preset list the
// preset UI steps through, loading, saving and validating preset files, and the
// current preset per workspace slot with its edited flag (kept in the host chunk
// as the `preset` element).
#include "QNModules/core/Parameter.h"
#include "QNModules/core/ParameterList.h"
#include "QNModules/core/Serializable.h"
#include "QNModules/core/WorkspaceListener.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace QN
{
class PresetManager : public WorkspaceListener,
                      public ChunkSerializable,
                      public Parameter::Listener,
                      public juce::ChangeListener
{
public:
    //============================================================================== tree
    /** A folder or preset file of one of the two preset trees. */
    struct PresetNode
    {
        PresetNode (const juce::File& f, bool folder) : file (f), isFolder (folder) {}
        ~PresetNode();

        juce::File file;
        juce::OwnedArray<PresetNode> children; ///< always in node order; empty for a file
        bool isFolder;

        /** Node order: folders before files, then natural order of the paths ignoring letter
            case ("Preset 2" before "Preset 10"); names that differ only in case are ordered
            case-sensitively, so both of two such files on disk are kept. */
        static int compare (const PresetNode& a, const PresetNode& b);
        /** For juce::OwnedArray's sorted insert. */
        static int compareElements (const PresetNode* a, const PresetNode* b) { return compare (*a, *b); }

        /** Inserts in node order (after nodes that compare equal). */
        void addSorted (PresetNode* child);

        /** Inserts a file node below a folder node that contains the file at some depth,
            creating the folder nodes in between. True when inserted (ownership taken); false
            when the folder node already had that file (the caller keeps the node). */
        static bool addFile (std::unique_ptr<PresetNode>& fileNode, PresetNode& folderNode);

        JUCE_DECLARE_NON_COPYABLE (PresetNode)
    };

    //============================================================================== scanner
    /** The "preset_scanner" thread: builds fresh trees of the two preset folders and hands
        them to the manager on the message thread (the trees the UI reads are never touched
        while a scan runs). It stops by a flag checked before every directory entry. */
    class PresetScanner : public juce::Thread,
                          public juce::ChangeBroadcaster
    {
    public:
        explicit PresetScanner (PresetManager& ownerToUse);
        ~PresetScanner() override;

        /** Starts one scan of the two folders (waits for a finishing previous run first). */
        void startScan (const juce::File& factoryFolder, const juce::File& userFolder);
        /** Asks the scan to stop and waits for it (never kills the thread). */
        void stopScan (int timeOutMs);

        void run() override;
        /** Recursive scan of one folder node (scanner thread). */
        void scanFolder (PresetNode& node, int depth, std::set<std::string>& visitedFolders);

        /** The trees of the finished scan, once (message thread). */
        bool takeResult (std::unique_ptr<PresetNode>& factory, std::unique_ptr<PresetNode>& user);

        PresetManager& owner;

    private:
        std::mutex resultLock;
        juce::File factoryRoot, userRoot;
        std::unique_ptr<PresetNode> factoryResult, userResult;
        bool hasResult = false;
    };

    //============================================================================== listener
    /** The preset UI: told on the message thread, last registered first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetScanStarted() {}
        virtual void presetScanFinished() {}
        virtual void presetListChanged() = 0;
        virtual void currentPresetChanged() = 0;
    };

    //==============================================================================
    /** Leading dots of the extension are removed (".preset" is stored as "preset").
        Nothing runs yet: see start(). */
    PresetManager (ParameterList& parameterList, const juce::String& extension);
    /** Subclasses call stop() in their own destructor, before their part of the object goes. */
    ~PresetManager() override;

    /** Starts hearing of parameter changes and queues the first scan (on the message
        thread). Called once the most-derived object is complete (the constructor of a
        final subclass, or the owner of a plain manager): a processor is built on a host
        thread while the message thread, a thread of its own inside a plug-in on Linux,
        would otherwise call a subclass that is still being built. Once only. */
    void start();
    /** The reverse of start(): no parameter notice, scan or queued call reaches the
        manager after it returns. The most-derived destructor calls it first. */
    void stop();

    //============================================================================== WorkspaceListener
    void workspaceChanged (int index) override;
    void copyWorkspace (int from, int to) override;
    void swapWorkspaces (int a, int b) override;

    //============================================================================== preset files
    /** Parses the file as XML and applies it; false when it does not parse. */
    virtual bool loadPresetFile (const juce::File& file);
    /** A regular file named "*." + extension (letter case significant) whose root is `preset`
        with this product's `plugid`. Runs on the scanner thread too: touches no state. */
    virtual bool isValidPresetFile (const juce::File& file);
    /** Writes the preset file (root `preset`, one child per preset part); true when written. */
    virtual bool savePresetFile (const juce::File& file);
    /** Passes the root to every preset part in registration order; true. */
    virtual bool applyPreset (const juce::XmlElement& root);
    /** Every non-global parameter back to its default (change kind restore). */
    virtual void resetToDefaults();

    /** The preset document as savePresetFile writes it. */
    std::unique_ptr<juce::XmlElement> createPresetXml();
    /** The text format of preset files: "\r\n" line ends, no wrapping. */
    static juce::XmlElement::TextFormat getFileFormat();

    //============================================================================== ChunkSerializable
    std::unique_ptr<juce::XmlElement> getChunk() override;
    void setChunk (const juce::XmlElement& root) override;

    //============================================================================== Parameter::Listener
    void parameterValueChanged (Parameter* parameter, int changeKind) override;

    //============================================================================== juce::ChangeListener
    /** The scan finished: new trees, new list, current presets found again. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //============================================================================== operations (message thread)
    void addPresetSerializable (PresetSerializable* serializable);

    bool loadPreset (int index);
    bool loadPreviousPreset();
    bool loadNextPreset();
    int getPreviousPresetIndex (int index) const;
    int getNextPresetIndex (int index) const;
    bool saveCurrentPreset();
    bool savePresetAs (const juce::File& file);
    /** A preset file dropped on the editor: loads it (false, and nothing else changes, when it
        does not load). A file of this product's preset folders becomes the current preset,
        unedited, as if chosen from the menu; any other file leaves the current preset shown
        but marks it edited, so that nothing is saved over a file the user did not choose
        without the edited mark showing it first. */
    bool loadDroppedPresetFile (const juce::File& file);
    bool isCurrentPresetReadOnly() const;
    void rescanPresets();
    void markEdited();
    /** markEdited for a notice of the parameter's edit, only when that edit was made after
        the current slot's edited flag was last settled (by a state restore, a preset load or
        a save). Notices reach the manager later, on the message thread: one whose edit the
        settling already covers (made before it, or by a reaction inside it) must not mark
        the preset restored, loaded or saved in the meantime. Not on the audio thread. */
    void markEditedBy (const Parameter& parameter);
    bool isScanning() const noexcept { return scanning.load(); }
    /** Stops a running scan and waits for it (see the destructor). */
    void stopScanning();

    void rebuildPresetList();
    /** Puts `replacement` where `original` stands in the flat list (message thread, under the
        list's lock, so readers on other threads never see a half-written entry); false when
        `original` is not listed. */
    bool replacePresetListEntry (const juce::File& original, const juce::File& replacement);
    void collectPresets (const PresetNode& node);

    const juce::String& getPresetFileExtension() const noexcept { return presetExtension; }
    juce::File getUserPresetFolder() const { return userPresets->file; }
    juce::File getFactoryPresetFolder() const { return factoryPresets->file; }
    /** The current slot's current preset file (empty when none). */
    juce::File getCurrentPresetFile() const;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    //============================================================================== members (read directly by the preset UI)
    ParameterList* parameters;
    juce::Array<juce::File> presetFiles; ///< written on the message thread only
    PresetScanner scanner;
    std::unique_ptr<PresetNode> userPresets;
    std::unique_ptr<PresetNode> factoryPresets;
    juce::ListenerList<Listener> listeners;
    juce::String presetExtension;
    std::atomic<int> currentPresetIndex[numWorkspaces];
    std::atomic<bool> presetEdited[numWorkspaces];
    /** The change stamp taken when each slot's edited flag was last settled (0: never); it
        travels with the flag when slots are copied or swapped. See markEditedBy. */
    std::atomic<std::uint64_t> settledStamp[numWorkspaces];
    juce::File currentPresetFile[numWorkspaces]; ///< guarded by stateLock
    std::atomic<int> currentWorkspace { 0 };
    juce::Array<PresetSerializable*> presetSerializables;

private:
    enum class LoadResult { loaded, failed, refreshing };
    /** Makes a file of the user folder (entered into the user tree when it is not listed yet)
        or a listed file the current preset, unedited, settled at `settledAt` (0: now); false
        for a file of neither kind. */
    bool makePresetFileCurrent (const juce::File& file, std::uint64_t settledAt);
    /** Sets the slot's edited flag for a restore, a load or a save, with the settling's
        stamp (`stamp`, or a new one when 0): edits stamped up to it are part of what was
        settled. Under settleLock, like markEditedBy's check and mark. */
    void settleEditedFlag (int slot, bool edited, std::uint64_t stamp = 0);
    /** The slot's edited flag as the host chunk stores it and a load of the current preset
        reads it: set, or (for the current slot) owed to an edit whose notice has not been
        delivered yet. Not on the audio thread. */
    bool hasEdits (int slot);
    LoadResult loadPresetStep (int index);
    bool stepThrough (bool forward);

    /** currentPresetChanged now on the message thread, else posted there. */
    void notifyCurrentPresetChanged();
    void callCurrentPresetChanged();
    void startScan();
    int indexOfPresetFile (const juce::File& file) const;

    struct AsyncCall : public juce::AsyncUpdater
    {
        explicit AsyncCall (std::function<void()> f) : function (std::move (f)) {}
        ~AsyncCall() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { function(); }
        std::function<void()> function;
    };

    /** Guards presetFiles against readers off the message thread, and currentPresetFile. */
    juce::CriticalSection stateLock;
    /** Makes settling a slot's edited flag and marking it for a parameter's edit exclusive
        (message thread and the host's state calls; never the audio thread). Held for a few
        loads and stores only. */
    std::mutex settleLock;
    std::atomic<bool> scanning { false };
    std::atomic<bool> started { false };
    juce::Array<juce::File> filesSavedDuringScan;
    AsyncCall initialScan { [this] { startScan(); } };
    AsyncCall currentPresetNotifier { [this] { callCurrentPresetChanged(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace QN
