// A temporary program folder whose VelClient.ini points all three servers at
// a local stand-in.
#pragma once

#include "StandInServer.h"
#include "Util.h"
#include "VelServerUrlEx.h"
#include "VelTest.h"

#include <memory>
#include <string>

class StandInTest : public vel::testing::ProgramFolderTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the settings written below have to land in its
        // temporary program folder.
        ProgramFolderTest::SetUp();
        server = std::make_unique<vel::testing::StandInServer>();
        CString port;
        port.Format(L"%d", server->Port());
        for (const wchar_t* prefix : {L"", L"Mob", L"Cloud"}) {
            CUtil::SetVelClientINIVal(L"SYSCONFIG", CString(prefix) + L"ServerHost", L"127.0.0.1");
            CUtil::SetVelClientINIVal(L"SYSCONFIG", CString(prefix) + L"ServerPort", port);
        }
        // The settings are held in static members, so the new ini values count only after this
        // load.
        CVelServerUrlEx::LoadSettings();
    }
    void TearDown() override
    {
        server.reset();
        ProgramFolderTest::TearDown();
        CVelServerUrlEx::LoadSettings();
    }
    CString Url(const std::string& target) const { return CString(server->Url(target).c_str()); }
    CString P(const std::string& relative) const { return CString(Path(relative).c_str()); }
    std::string LogText() const { return CString(vel::testing::ReadTextFile(Path("log1.txt"))).ToUtf8(); }

    std::unique_ptr<vel::testing::StandInServer> server;
};
