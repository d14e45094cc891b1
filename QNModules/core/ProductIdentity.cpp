#include "QNModules/core/ProductIdentity.h"

#include <mutex>
#include <optional>

#ifndef QN_WEB_SERVICE_URL
 #define QN_WEB_SERVICE_URL "https://ws.quorvin.example/"
#endif
#ifndef QN_REDIRECT_URL
 #define QN_REDIRECT_URL "https://go.quorvin.example/"
#endif

namespace QN
{
juce::String getProductName() { return juce::String::fromUTF8 (productIdentity.productName); }
juce::String getProductCode() { return juce::String::fromUTF8 (productIdentity.productCode); }
std::uint64_t getProductId() { return makeIdentifier (makerCode, productIdentity.productCode); }
std::uint64_t getFamilyId() { return makeIdentifier (makerCode, familyCode); }
juce::String getProductIdString() { return juce::String ((juce::uint64) getProductId()); }
juce::String getFamilyIdString() { return juce::String ((juce::uint64) getFamilyId()); }

//==============================================================================
// Folder roots. Windows shell folders and their Linux stand-ins:
//  - common application data (CSIDL_COMMON_APPDATA): JUCE's commonApplicationDataDirectory
//    (/opt): installed, read-only content (factory presets, the manual), written by root.
//  - common documents (CSIDL_COMMON_DOCUMENTS, public and writable by every user on
//    Windows): it only holds the publisher's cache folder, which every product must be
//    able to write, so on Linux it is the user's data folder ($XDG_DATA_HOME, else
//    ~/.local/share) rather than the root-owned /opt that JUCE answers.
//  - the user's documents (CSIDL_PERSONAL): JUCE's userDocumentsDirectory
//    ($XDG_DOCUMENTS_DIR, else ~/Documents).
// Paths are built from the roots on each call; the roots are fixed the first time they
// are asked for (or by a test override). Nothing here creates folders.
namespace
{
std::mutex rootsMutex;
std::optional<FolderRoots> overrideRoots;

juce::File userDataHome()
{
    auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    if (xdg.isNotEmpty() && juce::File::isAbsolutePath (xdg))
        return juce::File (xdg);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
}

const FolderRoots& systemRoots()
{
    static const FolderRoots roots {
        userDataHome(),
        juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory),
        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
    };
    return roots;
}
} // namespace

FolderRoots getFolderRoots()
{
    std::lock_guard<std::mutex> lock (rootsMutex);
    if (overrideRoots)
        return *overrideRoots;
    return systemRoots();
}

void setFolderRootsForTesting (const FolderRoots& roots)
{
    std::lock_guard<std::mutex> lock (rootsMutex);
    overrideRoots = roots;
}

void resetFolderRoots()
{
    std::lock_guard<std::mutex> lock (rootsMutex);
    overrideRoots.reset();
}

juce::File getPublisherFolder() { return getFolderRoots().commonDocuments.getChildFile (publisherName); }
juce::File getCacheFolder() { return getPublisherFolder().getChildFile ("Cache"); }

static juce::File familyDataFolder()
{
    return getFolderRoots().commonAppData.getChildFile (makerName).getChildFile (familyName);
}

static juce::File userFamilyFolder()
{
    return getFolderRoots().userDocuments.getChildFile (makerName).getChildFile (familyName);
}

juce::File getProductDataFolder() { return familyDataFolder().getChildFile (getProductName()); }
juce::File getFactoryPresetsFolder() { return getProductDataFolder().getChildFile ("Presets"); }
juce::File getManualFile() { return familyDataFolder().getChildFile ("manual.pdf"); }
juce::File getUserProductFolder() { return userFamilyFolder().getChildFile (getProductName()); }
juce::File getUserPresetsFolder() { return getUserProductFolder().getChildFile ("Presets"); }
juce::File getSettingsFile() { return userFamilyFolder().getChildFile ("Preferences.settings"); }

//==============================================================================
juce::URL getWebServiceUrl() { return juce::URL (QN_WEB_SERVICE_URL); }

juce::URL getWebServiceEndpoint() { return getWebServiceUrl().getChildURL ("licenses/"); }

static juce::URL redirectLink (const char* action)
{
    return juce::URL (QN_REDIRECT_URL)
        .withParameter ("bid", juce::String (webBrandId))
        .withParameter ("pid", juce::String (webProductId))
        .withParameter ("act", action);
}

juce::URL getSupportLink() { return redirectLink ("support"); }
juce::URL getManualLink() { return redirectLink ("manual"); }

juce::String getSettingsLockName()
{
    return juce::String ("qn-settings-") + makerCode + "-" + familyCode;
}
} // namespace QN
