#pragma once
// Product identity, folders, links and the settings lock name.
//
// The core is shared by all nine products, so the per-deliverable part of the
// identity (product name and code) is not a compile-time constant here: qn_core
// only declares `QN::productIdentity`, and every product target defines it in
// the ProductEntry.cpp generated from products/ProductEntry.cpp.in (tests define
// a test identity in tests/support). Everything else is the same in all nine.
#include <juce_core/juce_core.h>

#include <cstdint>

namespace QN
{
//============================================================================== constants shared by all nine products
inline constexpr const char* makerName = "Vorn Sound";
inline constexpr const char* publisherName = "Quorvin";
inline constexpr const char* familyName = "Gorvane";
inline constexpr const char* makerCode = "Vrnq";
inline constexpr const char* familyCode = "QZRV";
inline constexpr const char* versionString = "1.5.0";
inline constexpr int versionNumber = 0x010500; // 66816: major, minor, patch one byte each
inline constexpr const char* buildNumber = "100001439";
inline constexpr int webProductId = 3283;
inline constexpr int webBrandId = 74;

//============================================================================== per deliverable
/** The part of the identity that differs between the nine deliverables. */
struct ProductIdentity
{
    const char* productName; ///< "Gorvane", "Grizzet", ... (folder names, getName, message-box titles)
    const char* productCode; ///< "QZRV", "QZ01", ... (four characters)
};

/** Defined once per linked binary: by each product's ProductEntry.cpp, by tests/support in tests.
    Constant-initialised (two string literals), so it is usable during static initialisation. */
extern const ProductIdentity productIdentity;

/** A four-character code packed into 32 bits, first character in the most significant byte. */
constexpr std::uint32_t fourCharCode (const char* code) noexcept
{
    return (std::uint32_t (std::uint8_t (code[0])) << 24) | (std::uint32_t (std::uint8_t (code[1])) << 16)
         | (std::uint32_t (std::uint8_t (code[2])) << 8) | std::uint32_t (std::uint8_t (code[3]));
}

/** Maker code in the high 32 bits, the given code in the low 32 bits. */
constexpr std::uint64_t makeIdentifier (const char* maker, const char* code) noexcept
{
    return (std::uint64_t (fourCharCode (maker)) << 32) | fourCharCode (code);
}

juce::String getProductName();      ///< productIdentity.productName
juce::String getProductCode();      ///< productIdentity.productCode
std::uint64_t getProductId();       ///< makerCode x 2^32 + productCode: `plugid`
std::uint64_t getFamilyId();        ///< makerCode x 2^32 + familyCode: `bundid`
juce::String getProductIdString();  ///< getProductId() in decimal
juce::String getFamilyIdString();   ///< getFamilyId() in decimal

//============================================================================== folders
/** The three roots that stand in for the Windows shell folders on Linux:
      commonDocuments     (CSIDL_COMMON_DOCUMENTS)  -> File::commonDocumentsDirectory
      commonAppData       (CSIDL_COMMON_APPDATA)    -> File::commonApplicationDataDirectory
      userDocuments       (CSIDL_PERSONAL)          -> File::userDocumentsDirectory
    (see ProductIdentity.cpp for the Linux choices). */
struct FolderRoots
{
    juce::File commonDocuments;
    juce::File commonAppData;
    juce::File userDocuments;
};

/** The roots in use (the system's, unless overridden for tests). */
FolderRoots getFolderRoots();
/** Tests only: redirect every folder of this Part under other roots (never the real home). */
void setFolderRootsForTesting (const FolderRoots& roots);
/** Tests only: back to the system's roots. */
void resetFolderRoots();

juce::File getPublisherFolder();      ///< common documents / "Quorvin"
juce::File getCacheFolder();          ///< publisher folder / "Cache"
juce::File getProductDataFolder();    ///< common app data / maker / family / product
juce::File getFactoryPresetsFolder(); ///< product data folder / "Presets"
juce::File getManualFile();           ///< common app data / maker / family / "manual.pdf"
juce::File getUserProductFolder();    ///< user documents / maker / family / product
juce::File getUserPresetsFolder();    ///< user product folder / "Presets"
juce::File getSettingsFile();         ///< user documents / maker / family / "Preferences.settings"

//============================================================================== web addresses and lock name
/** The web-service base URL (an HTTPS URL ending in "/"); its host is the build setting
    QN_WEB_SERVICE_URL (CMake cache variable). */
juce::URL getWebServiceUrl();
/** getWebServiceUrl() with the child path "licenses/": the update request posts here. */
juce::URL getWebServiceEndpoint();
/** Redirect base (build setting QN_REDIRECT_URL) with bid=74, pid=3283, act=support. */
juce::URL getSupportLink();
/** Redirect base with bid=74, pid=3283, act=manual. */
juce::URL getManualLink();
/** "qn-settings-Vrnq-QZRV" in every product. */
juce::String getSettingsLockName();
} // namespace QN
