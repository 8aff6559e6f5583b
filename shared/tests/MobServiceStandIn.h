// The mobile service of the program folder pointed at a stand-in server, and
// card data encoded the way the service sends it.
#pragma once

#include "Encode.h"
#include "StandInServer.h"
#include "Util.h"
#include "VelServerUrlEx.h"

#include <string>

namespace vel::testing {

inline void UseMobServer(const StandInServer& server)
{
    CString port;
    port.Format(L"%d", server.Port());
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerHost", L"127.0.0.1");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerPort", port);
    CVelServerUrlEx::LoadSettings();
}

// This PC: the host "M01" of the shop "总店" at the baseline 1700000000000,
// applying no packets.
inline void UseShopPc()
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"1700000000000");
    CUtil::CreateMemoryMapping(L"MACHNO", L"M01");
    CUtil::CreateMemoryMapping(L"_VELSOFTVER", L"FZ");
    CUtil::CreateMemoryMapping(L"_ISCLIENT", L"0");
    CUtil::CreateMemoryMapping(L"_CLIENT_UPDATE", L"0");
}

// AES of the Base64 of the UTF-8 document.
inline std::string MobCardData(const StandInServer& server, const std::string& json)
{
    const CString b64 =
        CEncode::EncodeBase64(reinterpret_cast<const unsigned char*>(json.data()), static_cast<int>(json.size()));
    return server.EncryptReply(b64.ToUtf8());
}

inline StandInAnswer MobReply(std::string body, int delayMs = 0)
{
    StandInAnswer a;
    a.body = std::move(body);
    a.delayMs = delayMs;
    return a;
}

} // namespace vel::testing
