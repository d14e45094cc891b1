#pragma once
#include "single/SingleShellSupport.h"
#include "tests/support/TestSupport.h"

#include "QNModules/QNWebServices/UpdateManager.h"

#include <gtest/gtest.h>

namespace SingleTest
{
/** Every plug-in instance queues an update check and scans its preset folders: both go to
    scratch places here (a closed local port, fresh folder roots). */
class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override { pointUpdateChecksAtClosedPort(); }
    void TearDown() override { QN::UpdateManager::setDefaultConfigForTesting (std::nullopt); }

    QN::Test::ScopedFolderRoots roots;
};

template <typename Param>
class ShellTestWithParam : public ShellTest, public ::testing::WithParamInterface<Param>
{
};
} // namespace SingleTest
