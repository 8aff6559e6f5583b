// The main window's side of the usage-event log and the online-report
// thread: its seams into CUsageEventLog and COnlineReport, the messages the
// thread posts to the window, and an extension's log-out at closing.
#include "VelMainDlg.h"

#include "HttpHelper.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelServerUrlEx.h"
#include "cloud/OnlineReport.h"
#include "cloud/UsageEventLog.h"

namespace {

// The report's changes to the window go to the window's thread as messages.
class CMainReportHost : public IOnlineReportHost {
public:
    explicit CMainReportHost(CVelMainDlg* pMain) : m_pMain(pMain) {}
    void SetLogSwitch(bool bOn) override { m_pMain->EventLog().SetEnabled(bOn); }
    CString MachineCode() override { return m_pMain->GetMachineCode(FALSE); }
    void LightAppMarket() override { Post(CVelMainDlg::REPORT_LIGHTAPPS, 1); }
    void SetMobDataSync(bool bOn) override { Post(CVelMainDlg::REPORT_MOBSYNC, bOn ? 1 : 0); }
    void StartWebSync() override { Post(CVelMainDlg::REPORT_WEBSYNC, 1); }

private:
    void Post(WPARAM what, LPARAM how)
    {
        if (HWND h = m_pMain->GetSafeHwnd()) ::PostMessage(h, WM_VEL_ONLINEREPORT, what, how);
    }
    CVelMainDlg* m_pMain;
};

} // namespace

CUsageEventLog& CVelMainDlg::EventLog()
{
    if (!m_pEventLog) m_pEventLog = std::make_shared<CUsageEventLog>();
    return *m_pEventLog;
}

void CVelMainDlg::OpenEventDB() { EventLog().Open(m_strAppPath + L"\\Log.db"); }

void CVelMainDlg::CloseEventDB() { EventLog().Close(); }

void CVelMainDlg::AddEventLog(CString strCode)
{
    // The start mark starts the online report (once at a time: the slot's run is not doubled).
    EventLog().Add(strCode, [this] { StartWorker(SLOT_APPINFO, [this] { SubmitOnline(); }); });
}

void CVelMainDlg::UplodadLog()
{
    CString guid, agentNo, referrer;
    CopySysIds(guid, agentNo, referrer);
    EventLog().Upload(m_bUploadAllLog.load() != 0, guid);
}

void CVelMainDlg::SubmitOnline()
{
    CUtil::FreeIMEWindow();
    OnlineReportTexts texts;
    CString psw;
    CopyHostTexts(texts.strCloudUser, psw, texts.strMobShop);
    CopySysIds(texts.strGuid, texts.strAgentNo, texts.strReferrer);
    texts.strVersion = m_strAppVersion;
    texts.strAppInfoPath = m_strAppPath + L"\\AppInfo.txt";
    CMainReportHost host(this);
    COnlineReport(host, texts).Run();
}

LRESULT CVelMainDlg::OnOnlineReportUi(WPARAM wParam, LPARAM lParam)
{
    switch (static_cast<int>(wParam)) {
    case REPORT_LIGHTAPPS:
        for (MODULEBTN* b : m_moduleBtns)
            if (b->FuncName == L"应用超市" && b->pBtn) {
                b->pBtn->SetHotStatus(lParam != 0);
                break;
            }
        break;
    case REPORT_MOBSYNC: SetMobDataSyncOnOff(lParam != 0); break;
    case REPORT_WEBSYNC: SetWebSyncOnOff(TRUE); break;
    default: break;
    }
    return 1;
}

void CVelMainDlg::ClientLogout()
{
    try {
        CString user, psw, shop;
        CopyHostTexts(user, psw, shop);
        using U = CVelServerUrlEx;
        CString text;
        text.Format(U::m_VELCLIENT_LOGOUT_PARAM.GetString(), user.GetString(),
                    CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"").GetString(),
                    GetMachineCode(FALSE).GetString(), CUtil::GetMemoryValue(L"CLIENTLOGINKEY").GetString());
        CString reply = CHttpHelper::SendRequestByGet(COnlineReport::MobServerUrl(U::m_VELCLIENT_LOGOUT_URL, text), 0);
        reply.Trim();
        CSuperLog::WriteLog(reply == U::m_VELSERVER_RESULT_OK ? L"分机下线成功。" : L"分机下线失败！", 1, true);
    } catch (...) {
    }
}
