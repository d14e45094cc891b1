// Product identity in a single-pedal deliverable (this program is the enhancer, Brillix).
#include "QNModules/core/ProductIdentity.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST (ProductIdentityPedal, EnhancerFoldersAndIds)
{
    QN::Test::ScopedFolderRoots scoped;
    const auto& r = scoped.getRoots();
    EXPECT_EQ (QN::getProductName(), "Brillix");
    EXPECT_EQ (QN::getFactoryPresetsFolder(), r.commonAppData.getChildFile ("Vorn Sound/Gorvane/Brillix/Presets"));
    // the same settings file as the board's
    EXPECT_EQ (QN::getSettingsFile(), r.userDocuments.getChildFile ("Vorn Sound/Gorvane/Preferences.settings"));
    EXPECT_NE (QN::getProductId(), QN::getFamilyId());
    EXPECT_EQ (QN::getProductId(), QN::makeIdentifier ("Vrnq", "QZ05"));
    EXPECT_EQ (QN::getFamilyId(), QN::makeIdentifier ("Vrnq", "QZRV"));
    EXPECT_EQ (QN::getSettingsLockName(), "qn-settings-Vrnq-QZRV");
}
