// What the usage-log and online-report tests share: a program folder whose
// main and mobile servers are the stand-in, and the readers of what reached it.
#pragma once

#include "VelTest.h"

#include "StandInServer.h"
#include "Util.h"
#include "VelServerUrlEx.h"

#include <json/reader.h>
#include <json/value.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace vel::testing {

class ServerFolderTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        const CString port = CString(std::to_string(m_server.Port()).c_str());
        for (const wchar_t* host : {L"ServerHost", L"MobServerHost"})
            CUtil::SetVelClientINIVal(L"SYSCONFIG", host, L"127.0.0.1");
        for (const wchar_t* key : {L"ServerPort", L"MobServerPort"}) CUtil::SetVelClientINIVal(L"SYSCONFIG", key, port);
        CVelServerUrlEx::LoadSettings();
    }
    void TearDown() override
    {
        for (const wchar_t* key : {L"ServerHost", L"MobServerHost", L"ServerPort", L"MobServerPort"})
            CUtil::SetVelClientINIVal(L"SYSCONFIG", key, L"");
        CVelServerUrlEx::LoadSettings();
        EXPECT_TRUE(m_server.Problems().empty()) << m_server.Problems().front();
        ProgramFolderTest::TearDown();
    }
    std::wstring LogText() const { return ReadTextFile(Path("log1.txt")); }

    StandInServer m_server;
};

// A form value as the server reads it ("+" is a blank, %XX a byte).
inline std::string FormDecode(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The JSON of a usage upload ("jsonParam=" and the encoded text); null when it is not that.
inline Json::Value UploadedJson(const StandInRequest& req, std::string* text = nullptr)
{
    const std::string prefix = "jsonParam=";
    if (req.body.rfind(prefix, 0) != 0) return Json::Value();
    const std::string json = FormDecode(req.body.substr(prefix.size()));
    if (text) *text = json;
    Json::Value root;
    Json::CharReaderBuilder b;
    std::string errs;
    std::istringstream in(json);
    if (!Json::parseFromStream(b, in, &root, &errs)) return Json::Value();
    return root;
}

} // namespace vel::testing
