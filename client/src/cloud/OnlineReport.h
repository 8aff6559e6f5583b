// The start's report to the maker's server, run on a worker thread when the
// usage event "00" is counted: online report and usage-log switch, account
// refresh, an extension's login key, the app catalogue into AppInfo.txt, the
// mobile-report switch and the synchronisation timers.
#pragma once

#include "afx.h"

// What the report changes on the main window. The window's version posts to
// its own thread; the report never touches a window itself.
class IOnlineReportHost {
public:
    virtual ~IOnlineReportHost() = default;
    virtual void SetLogSwitch(bool bOn) = 0;
    virtual CString MachineCode() = 0;
    // Lights the tool button "应用超市".
    virtual void LightAppMarket() = 0;
    virtual void SetMobDataSync(bool bOn) = 0;
    // Timers 1014 and 1013.
    virtual void StartWebSync() = 0;
};

// The main window's texts, as read at its initialisation.
struct OnlineReportTexts {
    CString strGuid, strReferrer, strAgentNo, strCloudUser, strMobShop, strVersion;
    CString strAppInfoPath; // AppInfo.txt in the program folder
};

class COnlineReport {
public:
    COnlineReport(IOnlineReportHost& host, OnlineReportTexts texts) : m_host(host), m_texts(std::move(texts)) {}
    // The seven steps; an exception ends the run with a log line.
    void Run();

    // Only plain web addresses are requested for the reply's third field.
    static bool IsWebAddress(const CString& strUrl);
    // An address of the mobile server: the "|" fields filled into the
    // path's encrypted "param".
    static CString MobServerUrl(const CString& strPathFormat, const CString& strFields);

private:
    void ReportOnline();
    void RefreshAccount();
    void FetchLoginKey();
    void FetchCatalogue();
    void SwitchMobData();

    IOnlineReportHost& m_host;
    OnlineReportTexts m_texts;
};
