// The preset trees and the scanner thread that builds them.
#include "QNModules/core/PresetManager.h"
#include "QNModules/core/MessageBoxes.h"
#include "QNModules/core/PresetFileSystem.h"

namespace QN
{
namespace
{
// A preset tree deeper than this is a link loop or a mistake; stop descending.
constexpr int maxFolderDepth = 32;
} // namespace

//============================================================================== PresetNode
PresetManager::PresetNode::~PresetNode()
{
    // The last child first.
    while (! children.isEmpty())
        children.removeLast();
}

int PresetManager::PresetNode::compare (const PresetNode& a, const PresetNode& b)
{
    if (a.isFolder != b.isFolder)
        return a.isFolder ? -1 : 1;

    const auto& pathA = a.file.getFullPathName();
    const auto& pathB = b.file.getFullPathName();

    if (const auto natural = pathA.compareNatural (pathB, false); natural != 0)
        return natural < 0 ? -1 : 1;

    // Names that differ only in letter case are different files on this file system.
    const auto exact = pathA.compare (pathB);
    return exact < 0 ? -1 : (exact > 0 ? 1 : 0);
}

void PresetManager::PresetNode::addSorted (PresetNode* child)
{
    struct Comparator
    {
        static int compareElements (const PresetNode* a, const PresetNode* b) { return compare (*a, *b); }
    } comparator;

    children.addSorted (comparator, child);
}

bool PresetManager::PresetNode::addFile (std::unique_ptr<PresetNode>& fileNode, PresetNode& folderNode)
{
    jassert (fileNode != nullptr);
    const auto& file = fileNode->file;

    if (file.getParentDirectory() == folderNode.file)
    {
        for (auto* child : folderNode.children)
            if (! child->isFolder && child->file == file)
                return false;

        folderNode.addSorted (fileNode.release());
        return true;
    }

    for (auto* child : folderNode.children)
        if (child->isFolder && file.isAChildOf (child->file))
            return addFile (fileNode, *child);

    if (! file.isAChildOf (folderNode.file))
        return false;

    // The direct subfolder of folderNode on the way to the file.
    auto folder = file.getParentDirectory();

    while (folder.getParentDirectory() != folderNode.file)
        folder = folder.getParentDirectory();

    auto* newFolder = new PresetNode (folder, true);
    folderNode.addSorted (newFolder);
    return addFile (fileNode, *newFolder);
}

//============================================================================== PresetScanner
PresetManager::PresetScanner::PresetScanner (PresetManager& ownerToUse)
    : juce::Thread ("preset_scanner"), owner (ownerToUse)
{
}

PresetManager::PresetScanner::~PresetScanner()
{
    stopScan (500);
}

void PresetManager::PresetScanner::startScan (const juce::File& factoryFolder, const juce::File& userFolder)
{
    // A previous run may still be returning after its change message.
    waitForThreadToExit (-1);

    {
        const std::lock_guard<std::mutex> sl (resultLock);
        factoryRoot = factoryFolder;
        userRoot = userFolder;
    }

    startThread();
}

void PresetManager::PresetScanner::stopScan (int timeOutMs)
{
    signalThreadShouldExit();

    if (! waitForThreadToExit (timeOutMs))
    {
        // The scan checks the flag before every entry, so only a stalled file system keeps
        // it; ending a thread by force could take the host down with it, so wait.
        DBG ("preset_scanner did not stop within " << timeOutMs << " ms; waiting");
        waitForThreadToExit (-1);
    }
}

void PresetManager::PresetScanner::run()
{
    juce::File factoryFolder, userFolder;

    {
        const std::lock_guard<std::mutex> sl (resultLock);
        factoryFolder = factoryRoot;
        userFolder = userRoot;
    }

    auto factory = std::make_unique<PresetNode> (factoryFolder, true);
    auto user = std::make_unique<PresetNode> (userFolder, true);

    std::set<std::string> visited;

    if (factoryFolder != juce::File() && factoryFolder.isDirectory())
        scanFolder (*factory, 0, visited);

    visited.clear();

    if (userFolder != juce::File() && userFolder.isDirectory())
        scanFolder (*user, 0, visited);
    else if (! threadShouldExit() && ! createFolderIfMissing (userFolder))
        postWarningMessage ("Can't create preset directory");

    {
        const std::lock_guard<std::mutex> sl (resultLock);
        factoryResult = std::move (factory);
        userResult = std::move (user);
        hasResult = true;
    }

    sendChangeMessage();
}

void PresetManager::PresetScanner::scanFolder (PresetNode& node, int depth, std::set<std::string>& visitedFolders)
{
    if (threadShouldExit() || depth > maxFolderDepth)
        return;

    // A folder reached a second time (through a link) is listed but not walked again.
    const auto canonical = canonicalFolderPath (node.file);

    if (canonical.empty() || ! visitedFolders.insert (canonical).second)
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (node.file, false, "*",
                                                            juce::File::findFilesAndDirectories
                                                                | juce::File::ignoreHiddenFiles))
    {
        if (threadShouldExit())
            return;

        const auto file = entry.getFile();

        if (entry.isDirectory())
        {
            auto* folder = new PresetNode (file, true);
            node.addSorted (folder);
            scanFolder (*folder, depth + 1, visitedFolders);
        }
        else if (owner.isValidPresetFile (file))
        {
            node.addSorted (new PresetNode (file, false));
        }
    }
}

bool PresetManager::PresetScanner::takeResult (std::unique_ptr<PresetNode>& factory, std::unique_ptr<PresetNode>& user)
{
    const std::lock_guard<std::mutex> sl (resultLock);

    if (! hasResult)
        return false;

    factory = std::move (factoryResult);
    user = std::move (userResult);
    hasResult = false;
    return true;
}
} // namespace QN
