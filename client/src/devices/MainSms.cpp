// Text messages of the main window: the GSM outbox sent through the modem
// (filled by message 4190 and, on the shop's GSM agent, by the server's
// queue) and the daily birthday greeting through the cloud SMS service.
#include "VelMainDlg.h"

#include "HttpHelper.h"
#include "JsonHelper.h"
#include "SMSHelper.h"
#include "ShellUi.h"
#include "SmsRecipients.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelMainBLL.h"

#include <chrono>
#include <thread>

#ifndef VEL_SIM_NOTICE_NUMBER
#define VEL_SIM_NOTICE_NUMBER ""
#endif

namespace {

// Text that does not begin with a number gives 0, and digits are read up to the first other
// character: "12x" gives 12.
int IniNumber(const wchar_t* section, const wchar_t* key, const wchar_t* def)
{
    return static_cast<int>(std::wcstol(CUtil::GetVelClientINIVal(section, key, def).GetString(), nullptr, 10));
}

// A member that is absent or is not a JSON string gives an empty text, so a phone number sent as a
// bare JSON number counts as missing.
CString Utf8(const Json::Value& v, const char* name)
{
    const Json::Value& m = v[name];
    return m.isString() ? CString(m.asString().c_str()) : CString();
}

} // namespace

// Probes the modem once and publishes the result to other code through the shared value "GSM".
void CVelMainDlg::InitGsmModem()
{
    const CString gsm = CUtil::GetVelClientINIVal(L"GSMCONFIG", L"GSM", L"0");
    const CString agent = CUtil::GetVelClientINIVal(L"GSMCONFIG", L"GSMAGENT", L"0");
    bool works = false;
    if (gsm == L"1") {
        if (!m_pSMSHelper) m_pSMSHelper = new CSMSHelper;
        works = m_pSMSHelper->CheckGSM(IniNumber(L"GSMCONFIG", L"PORT", L"0")) != 0;
        // The probe leaves the port closed whatever its result, so that a later send can open it.
        m_pSMSHelper->CloseComm();
        if (works) {
            CSuperLog::WriteLog(L"GSM设备初始化成功。", 1, TRUE);
            if (agent == L"1") SetTimer(6, 60000, nullptr);
        } else {
            CSuperLog::WriteLog(L"GSM设备初始化失败！", 1, TRUE);
        }
    }
    // "1" needs both a working modem and a machine that is not the agent. A working modem with
    // GSMAGENT=1 therefore still publishes "0".
    CUtil::CreateMemoryMapping(L"GSM", works && agent != L"1" ? L"1" : L"0");
}

// Takes recipients and text from shared memory and queues one outbox row per recipient. It returns
// 0 when a value is missing or no recipient survives normalising, and 1 once rows are queued.
LRESULT CVelMainDlg::OnGsmSend(WPARAM, LPARAM)
{
    const CString tels = CUtil::GetMemoryValue(L"GSMTEL");
    const CString text = CUtil::GetMemoryValue(L"GSMSMS");
    const CString sca = CUtil::GetVelClientINIVal(L"GSMCONFIG", L"SCA", L"");
    if (tels.IsEmpty() || text.IsEmpty() || sca.IsEmpty()) return 0;
    const std::vector<CString> kept = vel::client::NormaliseRecipients(tels);
    // The text is queued as the user wrote it; the outbox quotes it itself.
    for (const CString& tel : kept) CVelMainBLL::AddGsmMessage(m_strCloudUser, tel, text);
    if (kept.empty()) return 0;
    // Setting timer 6 again replaces its running period, so the new rows need not wait for the
    // usual 60 seconds.
    SetTimer(6, 100, nullptr);
    vel::client::ShownToolTips().push_back(L"短信已发送！");
    ::ShowToolTips(L"短信已发送！", this, 96, 0, 0, 3000, 380, 32);
    return 1;
}

LRESULT CVelMainDlg::OnSmsLowBalance(WPARAM, LPARAM)
{
    if (vel::client::ShowBox(this, L"短信余额不足，会员生日自动发短信失败！\r\n是否立即充值？", 48, 4) == 1)
        CHttpHelper::OpenAppBuyUrl(m_strCloudUser, m_strCloudPsw, L"sms100", L"1");
    return 1;
}

// A window's timer has to be set from the thread that owns the window, so the worker posts its
// wish for another run and the period arrives here in lParam.
LRESULT CVelMainDlg::OnGsmTimer(WPARAM, LPARAM lParam)
{
    m_nGsmTimerMs = static_cast<UINT>(lParam);
    SetTimer(6, m_nGsmTimerMs, nullptr);
    return 1;
}

LRESULT CVelMainDlg::OnSimCardEmpty(WPARAM, LPARAM)
{
    vel::client::ShowBox(nullptr, L"该卡短信条数已发完，请换卡！", 96, 0);
    return 1;
}

// Sleeps in slices of at most 20 ms so that closing is noticed quickly even in a pause of 46000
// ms. It returns true after the full time and false once m_bClosing is set. The steady clock keeps
// the length right if the system time is changed.
bool CVelMainDlg::PauseUnlessClosing(DWORD dwMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMs);
    while (!m_bClosing) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(20)));
    }
    return false;
}

// Queues its own recipients first, then sends the rows read from the outbox in one go. Rows added
// after that read wait for the next run.
void CVelMainDlg::SendGsmOutbox(CString strSca, CString strTels, CString strText, CString strUserName)
{
    const int port = IniNumber(L"GSMCONFIG", L"PORT", L"0");
    for (const CString& tel : vel::client::NormaliseRecipients(strTels))
        CVelMainBLL::AddGsmMessage(strUserName, tel, strText);
    int left = IniNumber(L"GSMCONFIG", L"LEFTNUM", L"0");
    const Json::Value rows = CVelMainBLL::GetGsmMessages();
    if (!rows.isArray()) return;
    for (const Json::Value& row : rows) {
        if (m_bClosing) return;
        // LEFTNUM is what remains on the card and is tested before each row, so unsent rows stay
        // in the outbox for the next card.
        if (left < 1) {
            const CString notice = L"该卡短信条数已发完，请换卡！";
            const CString number = CString(VEL_SIM_NOTICE_NUMBER);
            if (!number.IsEmpty()) CUtil::GSMSendMessage(m_pSMSHelper, strSca, number, notice, L"Brenmora", port);
            // Posted rather than shown here, because a message box would hold up the worker until
            // somebody answers it.
            PostMessage(WM_VEL_SIMEMPTY, 0, 0);
            return;
        }
        const CString tpa = Utf8(row, "TPA");
        const CString sms = Utf8(row, "SMS");
        // Only a successful send removes the row and lowers the count; a failed one stays queued
        // and costs nothing. With 5 left, a text of 2 parts leaves 3, and this is stored at once
        // so that a run cut short keeps the right count.
        if (CUtil::GSMSendMessage(m_pSMSHelper, strSca, tpa, sms, CString(), port)) {
            CVelMainBLL::DeleteGsmMessage(tpa, sms);
            // Only what the card really sent counts against it.
            left -= vel::client::SmsPartCount(sms);
            CString value;
            value.Format(L"%d", left);
            CUtil::SetVelClientINIVal(L"GSMCONFIG", L"LEFTNUM", value);
        }
        CString line;
        line.Format(L"%d：%s %s", left, tpa.GetString(), sms.GetString());
        CSuperLog::WriteLog(line, 1, TRUE);
        const DWORD pause = m_pSMSHelper ? m_pSMSHelper->m_timing.outboxPause : 46000;
        if (!PauseUnlessClosing(pause)) return;
    }
}

// Lets one worker run at a time. When one is busy, the timer is merely set to ask again in a
// minute.
void CVelMainDlg::StartGsmWorker()
{
    // A run still sending a long outbox picks up new rows next time.
    if (m_bGsmRunning) {
        SetTimer(6, 60000, nullptr);
        return;
    }
    // Set before the worker starts, so that a timer tick in between cannot start a second one.
    m_bGsmRunning = 1;
    StartWorker(SLOT_GSM, [this] {
        CUtil::FreeIMEWindow();
        GetAndSendGsmMessage();
        m_bGsmRunning = 0;
    });
}

// On the agent machine the server's queue is first copied into the local outbox; then, on any
// machine, the outbox is sent. Each way out asks for another run in 60 seconds, except when the
// window is closing.
void CVelMainDlg::GetAndSendGsmMessage()
{
    const CString sca = CUtil::GetVelClientINIVal(L"GSMCONFIG", L"SCA", L"");
    const CString agent = CUtil::GetVelClientINIVal(L"GSMCONFIG", L"GSMAGENT", L"0");
    auto again = [this] { PostMessage(WM_VEL_GSMTIMER, 0, 60000); };
    if (agent == L"1") {
        const int port = IniNumber(L"GSMCONFIG", L"PORT", L"0");
        // The modem is probed before the server is asked, so no messages are fetched while there
        // is no modem to send them.
        if (!m_pSMSHelper || !m_pSMSHelper->CheckGSM(port)) {
            if (m_pSMSHelper) m_pSMSHelper->CloseComm();
            CSuperLog::WriteLog(L"CVelMainDlg::GetAndSendGsmMessage - CheckGSM 失败！", 1, TRUE);
            again();
            return;
        }
        m_pSMSHelper->CloseComm();
        CHttpHelper http;
        const CString reply = http.GetGsmMessage();
        // An empty reply or one containing "Error" only skips the fetching; rows already in the
        // outbox are still sent below.
        if (!reply.IsEmpty() && reply.Find(L"Error") < 0) {
            const Json::Value root = CJsonHelper::ParseJsonData(reply);
            const Json::Value contents = root.isObject() ? root["contents"] : Json::Value();
            // A reply that cannot be read is tried again with the next run.
            if (!contents.isArray()) {
                again();
                return;
            }
            for (const Json::Value& e : contents) {
                const CString user = Utf8(e, "userName");
                const CString tels = Utf8(e, "sendMobNumb");
                const CString text = Utf8(e, "msgConten");
                if (tels.IsEmpty() || text.IsEmpty() || sca.IsEmpty()) {
                    again();
                    return;
                }
                for (const CString& tel : vel::client::NormaliseRecipients(tels))
                    CVelMainBLL::AddGsmMessage(user, tel, text);
            }
        }
    }
    SendGsmOutbox(sca, CString(), CString(), CString());
    if (!m_bClosing) again();
}

// Sends the greeting on one run per day. The local checks come first and the balance request after
// them, so a day without birthdays costs no network call.
void CVelMainDlg::SendBirthdaySms()
{
    CUtil::FreeIMEWindow();
    const CString today = CUtil::GetCurDateTimeString(1).Left(10);
    auto log = [&](const wchar_t* fmt) {
        CString line;
        line.Format(fmt, today.GetString());
        CSuperLog::WriteLog(line, 1, TRUE);
    };
    try {
        if (today == CUtil::GetVelClientINIVal(L"SYSCONFIG", L"AUTOSENDSMSDATE", L"")) {
            log(L"%s 今日已自动发过短信。");
            return;
        }
        const CString user = m_strCloudUser;
        if (user.IsEmpty()) {
            log(L"%s 未登录云帐号，未自动发短信。");
            return;
        }
        const Json::Value contacts = CVelMainBLL::GetBirthdayContacts();
        if (!contacts.isArray() || contacts.empty()) {
            log(L"%s 今天无客户生日，未自动发短信。");
            return;
        }
        const CString sign = CVelMainBLL::GetSMSSign();
        CHttpHelper http;
        const CString balance = http.GetSMSBalance(user);
        // A balance reply that does not start with a number reads as 0 and is handled like an
        // empty account.
        if (std::wcstod(balance.GetString(), nullptr) <= 0) {
            log(L"%s 短信余额不足，未自动发短信。");
            PostMessage(WM_VEL_SMSTOPUP, 0, 0);
            return;
        }
        CString text;
        text.Format(L"亲，今天是您的生日，为您送上最真挚的祝福：祝您身体健康，阖家幸福！【%s】", sign.GetString());
        int sent = 0;
        for (const Json::Value& c : contacts) {
            if (m_bClosing) break;
            const CString reply = CHttpHelper::SendSMS(user, Utf8(c, "ContactPhone"), text, 1);
            if (reply == L"0") {
                ++sent;
                log(L"%s 自动发送短信成功。");
            } else {
                log(L"%s 因网络原因，自动发送短信失败！");
            }
        }
        // The date is stored once at least one greeting went out. If all of them fail, the day
        // stays open and the next run tries again.
        if (sent > 0) CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AUTOSENDSMSDATE", today);
    } catch (...) {
        log(L"%s 自动发短信发生异常！");
    }
}
