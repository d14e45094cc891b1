// Identity, folders, links and lock name (this program is the board).
#include "QNModules/core/ProductIdentity.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

// The expected values are literals, not built from one another, because folders, identifiers and
// the lock name are all put together from these constants; a changed name or code fails here
// first.
TEST (ProductIdentity, Constants)
{
    EXPECT_STREQ (QN::makerName, "Vorn Sound");
    EXPECT_STREQ (QN::publisherName, "Quorvin");
    EXPECT_STREQ (QN::familyName, "Gorvane");
    EXPECT_STREQ (QN::makerCode, "Vrnq");
    EXPECT_STREQ (QN::familyCode, "QZRV");
    EXPECT_STREQ (QN::versionString, "1.5.0");
    // The version packed with one byte for each part: 1.5.0 is 0x010500, so 65536 + 5 * 256 + 0 =
    // 66816. It has to move together with versionString.
    EXPECT_EQ (QN::versionNumber, 66816);
    EXPECT_STREQ (QN::buildNumber, "100001439");
    EXPECT_EQ (QN::webProductId, 3283);
    EXPECT_EQ (QN::webBrandId, 74);
}

TEST (ProductIdentity, Identifiers)
{
    // The first character lands in the highest byte: 'V' 0x56, 'r' 0x72, 'n' 0x6e, 'q' 0x71.
    EXPECT_EQ (QN::fourCharCode ("Vrnq"), 0x56726e71u);
    EXPECT_EQ (QN::getProductName(), "Gorvane");
    EXPECT_EQ (QN::getProductCode(), "QZRV");
    // Maker code in the high 32 bits, product code in the low 32. The widening to 64 bits comes
    // before the shift, since shifting a 32-bit value by 32 is undefined.
    EXPECT_EQ (QN::getProductId(), (std::uint64_t (0x56726e71u) << 32) | 0x515a5256u);
    EXPECT_EQ (QN::getProductId(), QN::getFamilyId()); // on the board they are the same
    EXPECT_EQ (QN::getProductIdString(), "6229162667582050902");
    EXPECT_EQ (QN::getFamilyIdString(), QN::getProductIdString());
    // The same maker code with another product code changes only the low half, which is enough to
    // tell a pedal from the family.
    EXPECT_NE (QN::makeIdentifier ("Vrnq", "QZ05"), QN::getFamilyId());
}

TEST (ProductIdentity, FoldersUnderRedirectedRoots)
{
    QN::Test::ScopedFolderRoots scoped;
    const auto& r = scoped.getRoots();
    EXPECT_EQ (QN::getPublisherFolder(), r.commonDocuments.getChildFile ("Quorvin"));
    EXPECT_EQ (QN::getCacheFolder(), r.commonDocuments.getChildFile ("Quorvin/Cache"));
    // The first "Gorvane" is the family's folder and the second the product's; they coincide only
    // because this program is the board. The manual and the settings file sit one level higher, in
    // the family's folder.
    EXPECT_EQ (QN::getProductDataFolder(), r.commonAppData.getChildFile ("Vorn Sound/Gorvane/Gorvane"));
    EXPECT_EQ (QN::getFactoryPresetsFolder(), r.commonAppData.getChildFile ("Vorn Sound/Gorvane/Gorvane/Presets"));
    EXPECT_EQ (QN::getManualFile(), r.commonAppData.getChildFile ("Vorn Sound/Gorvane/manual.pdf"));
    EXPECT_EQ (QN::getUserProductFolder(), r.userDocuments.getChildFile ("Vorn Sound/Gorvane/Gorvane"));
    EXPECT_EQ (QN::getUserPresetsFolder(), r.userDocuments.getChildFile ("Vorn Sound/Gorvane/Gorvane/Presets"));
    EXPECT_EQ (QN::getSettingsFile(), r.userDocuments.getChildFile ("Vorn Sound/Gorvane/Preferences.settings"));
    // nothing here creates folders
    EXPECT_FALSE (QN::getPublisherFolder().exists());
    EXPECT_FALSE (QN::getUserPresetsFolder().exists());
}

TEST (ProductIdentity, TestsNeverUseTheRealHome)
{
    // No ScopedFolderRoots here: the roots the test program starts with must already lie in the
    // scratch home, so that a test which forgets to redirect still leaves the user's files alone.
    const auto scratch = QN::Test::scratchHome();
    EXPECT_TRUE (QN::getSettingsFile().isAChildOf (scratch));
    EXPECT_TRUE (QN::getCacheFolder().isAChildOf (scratch));
    EXPECT_TRUE (QN::getFactoryPresetsFolder().isAChildOf (scratch));
    EXPECT_TRUE (juce::File::getSpecialLocation (juce::File::userHomeDirectory) == scratch);
}

TEST (ProductIdentity, SystemRootsOnLinux)
{
    QN::Test::ScopedFolderRoots restoreAfterwards; // puts the scratch roots back at the end
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Drops the redirection, so the roots read next come from the system's own special locations.
    QN::resetFolderRoots();
    const auto roots = QN::getFolderRoots();
    EXPECT_EQ (roots.commonAppData, juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory));
    EXPECT_EQ (roots.userDocuments, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    EXPECT_TRUE (roots.commonDocuments.isAChildOf (home)); // writable by the user: the cache lives here
}

TEST (ProductIdentity, LinksAndLockName)
{
    const auto endpoint = QN::getWebServiceEndpoint().toString (true);
    EXPECT_TRUE (endpoint.startsWith ("https://"));
    EXPECT_TRUE (endpoint.endsWith ("/licenses/"));
    EXPECT_TRUE (QN::getWebServiceUrl().toString (true).endsWith ("/"));
    const auto support = QN::getSupportLink();
    // JUCE keeps names and values in two parallel arrays, so their order matters: "bid" pairs with
    // 74 (webBrandId) and "pid" with 3283 (webProductId).
    EXPECT_EQ (support.getParameterNames(), juce::StringArray ({ "bid", "pid", "act" }));
    EXPECT_EQ (support.getParameterValues(), juce::StringArray ({ "74", "3283", "support" }));
    EXPECT_TRUE (support.toString (true).endsWith ("/?bid=74&pid=3283&act=support"));
    EXPECT_EQ (QN::getManualLink().getParameterValues(), juce::StringArray ({ "74", "3283", "manual" }));
    EXPECT_TRUE (support.toString (false).startsWith ("https://"));
    // Made from the maker and family codes, not the product code, so that the board and a pedal
    // take the same lock for the file they share.
    EXPECT_EQ (QN::getSettingsLockName(), "qn-settings-Vrnq-QZRV");
}
