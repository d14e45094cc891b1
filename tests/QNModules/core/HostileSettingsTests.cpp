// Hostile family settings files: every product reads the file when its first instance
// starts, so a crafted file must be refused like a damaged one (no value taken, the file
// left as it is until the next write replaces it) instead of crashing or stalling the host.
#include "QNModules/core/UserPreferences.h"
#include "tests/support/HostileDocuments.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace QN
{
namespace
{
class HostileSettingsTest : public ::testing::Test
{
protected:
    void write (const std::string& bytes)
    {
        settingsFile.getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile.replaceWithData (bytes.data(), bytes.size()));
    }

    std::string onDisk() const
    {
        juce::MemoryBlock m;
        settingsFile.loadFileAsData (m);
        return std::string (static_cast<const char*> (m.getData()), m.getSize());
    }

    QN::Test::ScopedFolderRoots roots;
    juce::File settingsFile = getSettingsFile();
    const std::string identity = "bundid=\"" + getFamilyIdString().toStdString() + "\"";
};
} // namespace

TEST_F (HostileSettingsTest, HostileFilesAreRefusedLikeDamagedOnes)
{
    auto docs = QN::Test::hostileDocuments ("settings", identity);
    std::string manyKeys = "<settings " + identity + ">";
    for (int i = 0; i < 300; ++i)
        manyKeys += "<key" + std::to_string (i) + " val=\"1\"/>";
    docs.push_back ({ "300 keys (each stored key searches the ones before it)", manyKeys + "</settings>" });

    for (const auto& doc : docs)
    {
        if (doc.chunkOnly)
            continue;
        SCOPED_TRACE (doc.name);
        write (doc.bytes);
        {
            UserPreferences prefs;
            EXPECT_EQ (prefs.getAllProperties().size(), 0);
            EXPECT_FALSE (prefs.isDirty());
        }
        EXPECT_EQ (onDisk(), doc.bytes) << "left alone until the next write";

        UserPreferences prefs;
        prefs.setValue ("scale", 125);
        ASSERT_TRUE (prefs.save());
        UserPreferences again;
        EXPECT_EQ (again.getIntValue ("scale", 100), 125);
    }
}

} // namespace QN
