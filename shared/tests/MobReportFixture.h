// A shop's program folder whose mobile service is the stand-in, with the
// cloud account signed in and the main window's job record.
#pragma once

#include "DownloadJob.h"
#include "MobServiceStandIn.h"
#include "PacketTestFixture.h"

#include <memory>

namespace vel::testing {

class MobReportTest : public PacketTest {
protected:
    void SetUp() override
    {
        PacketTest::SetUp();
        server = std::make_unique<StandInServer>();
        UseMobServer(*server);
        UseShopPc();
        SetValue(L"APPACCOUNT", L"boss");
        SetValue(L"APPACCOUNTPSW", L"pw");
        g_nMobStagePercent = 0;
    }
    void TearDown() override
    {
        g_nMobStagePercent = 0;
        server.reset();
        PacketTest::TearDown();
        CVelServerUrlEx::LoadSettings();
    }

    std::unique_ptr<StandInServer> server;
    CDownloadJob job;
};

} // namespace vel::testing
