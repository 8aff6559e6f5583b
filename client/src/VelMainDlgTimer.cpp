// The main window's timers, the synchronisation-timer message, the operator
// login of timer 2 and the runs of the worker-thread base.
#include "VelMainDlg.h"

#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "FileSystem.h"
#include "LoadingDlg.h"
#include "ShellUi.h"
#include "StartupMark.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelMainBLL.h"
#include "sync/SyncRuns.h"


// Timer2Login() calls the function stored here and goes on only when it returns IDOK. An empty one
// counts as IDOK.
std::function<int(CVelMainDlg*)>& CVelMainDlg::LoginWindow()
{
    static std::function<int(CVelMainDlg*)> fn;
    return fn;
}

LRESULT CVelMainDlg::OnSyncTimerMessage(WPARAM wParam, LPARAM lParam)
{
    // lParam is the number of the timer to start: wParam 1 with lParam 1013 makes case 1013 of
    // OnTimer run about 100 ms later. Starting it by timer puts the run's start in the window's
    // own thread.
    if (wParam == 1) SetTimer(static_cast<UINT_PTR>(lParam), 100, nullptr);
    return 1;
}

LRESULT CVelMainDlg::OnSyncTimerSet(WPARAM wParam, LPARAM lParam)
{
    // Here wParam is the timer and lParam its interval in milliseconds; zero or less stops it.
    // Setting a timer that already runs replaces its interval.
    if (lParam > 0) SetTimer(wParam, static_cast<UINT>(lParam), nullptr);
    else KillTimer(wParam);
    return 1;
}

void CVelMainDlg::Run(int nThreadType)
{
    // Each run clears its group's flag when it ends.
    SyncRuns().Run(nThreadType);
}

// Windows timers repeat until killed, so the one-time jobs kill theirs before they start work.
// Otherwise a job that opens a window and pumps messages could be entered again by its own timer.
void CVelMainDlg::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case 1:
        KillTimer(1);
        m_bBusy = 1;
        AddEventLog(L"00");
        m_bBusy = 0;
        break;
    case 2: Timer2Login(); break;
    case 3:
        KillTimer(3);
        OpenPhoneBox();
        break;
    case 4:
        StartWorker(SLOT_BROADCAST, [this] { GetBroadcast(); });
        // Setting the same id again replaces the interval: the first broadcast fetch comes 15
        // seconds after login, later ones an hour apart. Timer 10 does the same with three
        // minutes.
        SetTimer(4, 3600000, nullptr);
        break;
    case 5: {
        KillTimer(5);
        if (m_bHelpDue) CUtil::SetVelClientINIVal(L"SYSCONFIG", L"HELPSHOWED", L"1");
        // The help pictures are fetched while the app "help" is not installed.
        const CString installed = CVelDataCommon::GetTableFieldStr(L"Installed", L"S_VelApp", L"AppCode", L"help");
        if (installed != L"1") StartWorker(SLOT_HELP, [this] { DownloadHelp(); });
        if (!CUtil::FileIsExist(m_strAppPath + L"\\media\\newmsg.wav"))
            StartWorker(SLOT_MEDIA, [this] { DownloadMedia(1); });
        break;
    }
    case 6:
        KillTimer(6);
        StartGsmWorker();
        break;
    case 7:
        KillTimer(7);
        StartWorker(SLOT_BIRTHDAY, [this] { SendBirthdaySms(); });
        break;
    case 8:
        try {
            KillTimer(8);
            // ScanMonitors() leads on to timer 9 when it finds a second monitor, and that timer
            // creates the second screen. With the setting off, this chain does not start.
            if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"USESECONDSCREEN", L"0") == L"1") ScanMonitors();
        } catch (...) {
            CString line;
            line.Format(L"else if(nIDEvent == 8) %d", static_cast<int>(::GetLastError()));
            CSuperLog::WriteLog(line);
        }
        break;
    case 9:
        try {
            KillTimer(9);
            if (m_nMonitorCount >= 2) CreateSecondScreen();
        } catch (...) {
            CString line;
            line.Format(L"else if(nIDEvent == 9) %d", static_cast<int>(::GetLastError()));
            CSuperLog::WriteLog(line);
        }
        break;
    case 10:
        StartWorker(SLOT_UPLOAD, [this] { UplodadLog(); });
        SetTimer(10, 180000, nullptr);
        break;
    case 41:
        KillTimer(41);
        ShowBroadcastMsg();
        break;
    case 1010:
    case 1015:
    case 1019:
        KillTimer(nIDEvent);
        m_startedRuns.push_back(static_cast<int>(nIDEvent));
        StartThread(static_cast<int>(nIDEvent));
        break;
    case 1013:
    case 1014:
    case 1017:
    case 1018: {
        // The flag is set before the run starts: a run that ends at once
        // must find it set, or it would stay set for good.
        std::atomic<int>& running = nIDEvent <= 1014 ? m_bGroupRun1013 : m_bGroupRun1017;
        // Taken in one step: the synchronisation page's worker takes it too.
        int idle = 0;
        // The exchange succeeds only if the flag is 0. If another run holds it, the timer is left
        // alive and tries again at its next tick, so the request waits instead of being lost.
        if (running.compare_exchange_strong(idle, 1)) {
            KillTimer(nIDEvent);
            m_startedRuns.push_back(static_cast<int>(nIDEvent));
            StartThread(static_cast<int>(nIDEvent));
        }
        break;
    }
    case 1016: {
        // Both counters are read once, so the tests and the text below work on the same pair of
        // values.
        const int total = m_nProgressTotal, done = m_nProgressDone;
        if (total <= 0) {
            KillTimer(1016);
        } else if (done >= total) {
            KillTimer(1016);
            if (m_pLoadingDlg) m_pLoadingDlg->SetProgressPos(100);
        } else if (m_pLoadingDlg) {
            CString text;
            text.Format(L"正在处理第%d条记录（共%d条）......", done, total);
            m_pLoadingDlg->SetTipText(text);
            // Integer percentage: 50 of 200 records gives 25. The branches above have ruled out a
            // total of 0, and the finished case sets 100 itself.
            m_pLoadingDlg->SetProgressPos(done * 100 / total);
        }
        break;
    }
    case 1020: {
        const int progress = MobJobProgress();
        if (m_pLoadingDlg) m_pLoadingDlg->SetProgressPos(progress);
        if (progress > 99) KillTimer(1020);
        break;
    }
    default: break;
    }
    CDialog::OnTimer(nIDEvent);
}

// Runs the start of a session in order: login, leftover packets, waiting caller windows, the first
// page, then the delayed jobs. m_bReady stays 0 until the last line, and a refused login leaves it
// at 0 and closes the main window.
void CVelMainDlg::Timer2Login()
{
    m_bBusy = 1;
    CVelMainBLL::SetCurUser(L"");
    m_bBusy = 0;
    m_bReady = 0;
    // Must come before the login window: timer 2 repeats every 10 ms, and the messages pumped by
    // that window would start a second login.
    KillTimer(2);
    if (CVelMainBLL::HasUserPassword()) {
        vel::client::MarkLoginMoment();
        auto& login = LoginWindow();
        const int result = login ? login(this) : IDOK;
        if (result != IDOK) {
            EndDialog(IDCANCEL);
            return;
        }
        RefreshFuncMenu(TRUE);
        // A customers page still open from before is closed after login and opened afresh further
        // down, if the new operator may use it.
        m_tabCtrl.SendMessage(WM_TAB_CLOSEFUNC, reinterpret_cast<WPARAM>(L"FKHGL01"), 0);
    } else {
        vel::client::MarkLoginMoment();
        // Without a password there is no login window, so the employee number is looked up from
        // the user name in memory and stored as the last one used.
        const CString name = CUtil::GetMemoryValue(L"_CURUSERNAME");
        const CString no = CVelDataCommon::GetTableFieldStr(L"EmployeeNo", L"T_User", L"UserName", name);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSERNO", no);
    }
    MoveErrorPackets();
    m_bLoginHeld = 0;
    ReleaseCallerWindows();
    // An operator without the customers module starts on an empty strip.
    if (MayOpenFunction(L"FKHGL01")) OpenFunction(L"FKHGL01", 1);
    CRect caption(15, 1, 315, 21);
    InvalidateRect(&caption, FALSE);
    const bool welcome = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SHOWWELCOME", L"1") == L"1";
    if (welcome) ShowWelcome();
    // These timers are set after the welcome window has returned, so their delays run from its
    // closing. The stock question below is asked only in a start without that window.
    SetTimer(3, 2000, nullptr);
    SetTimer(4, 15000, nullptr);
    if (!welcome && CUtil::GetVelClientINIVal(L"SYSCONFIG", L"PRODSTOCKALERM", L"0") == L"1" &&
        CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SHOWSTOCKALERM", L"0") == L"1") {
        if (AskQuestion(L"您有货品超出库存预警值，请到库存预警报表点统计查看结果！\r\n\r\n是否立即查看？", this) == 1)
            SendMessage(WM_VEL_OPENFUNCMSG, 501, reinterpret_cast<LPARAM>(L"FCCYJ01"));
    }
    SetTimer(8, 800, nullptr);
    m_bReady = 1;
}

void CVelMainDlg::MoveErrorPackets()
{
    const CString down = m_strAppPath + L"\\CSDataDown";
    const CString error = down + L"\\Error";
    // A client machine discards its failed packets. Other machines put them back into CSDataDown,
    // where they can be processed again.
    if (CUtil::GetMemoryValue(L"_ISCLIENT") == L"1") {
        CUtil::DeleteDirectory(error);
        return;
    }
    if (!CUtil::DirIsExist(error)) CUtil::DirIsExist(error, 1);
    std::vector<CString> names;
    CFileFind find;
    BOOL more = find.FindFile(error + L"\\*.json");
    while (more) {
        // FindNextFile() loads the current entry and reports whether another follows, so it must
        // be called before the name is read. The names are collected first so that moving files
        // does not disturb the search.
        more = find.FindNextFile();
        const CString name = find.GetFileName();
        if (find.IsDirectory() || name.IsEmpty() || name[0] == L'.') continue;
        names.push_back(name);
    }
    find.Close();
    for (const CString& name : names) {
        const CString from = error + L"\\" + name;
        // The read-only mark is taken off first, since it could block the delete below.
        CUtil::DeleteReadOnly(from);
        ::MoveFileEx(from, down + L"\\" + name, MOVEFILE_REPLACE_EXISTING);
        if (CUtil::FileIsExist(from)) ::DeleteFile(from);
        CSuperLog::WriteLog(CString(L"启动时移动错误文件重新执行,File ") + name);
    }
}

namespace {

// Called once for each monitor; TRUE goes on to the next, FALSE ends the scan. With the primary
// monitor reported first and one more after it, the count goes from 1 to 2, the second rectangle
// lands at index 1 and timer 9 is set.
BOOL MonitorScanProc(HMONITOR hMonitor, HDC, LPRECT, LPARAM lParam)
{
    auto* dlg = reinterpret_cast<CVelMainDlg*>(lParam);
    MONITORINFO mi{};
    // GetMonitorInfo() fails unless the size of the structure is filled in beforehand.
    mi.cbSize = sizeof(mi);
    if (!::GetMonitorInfo(hMonitor, &mi)) return TRUE;
    if (mi.dwFlags & MONITORINFOF_PRIMARY) {
        // A later scan finds the primary monitor again and stops there.
        if (!dlg->m_bFirstMonitorScan) return FALSE;
        dlg->m_bFirstMonitorScan = 0;
        dlg->m_monitors.assign(1, CRect(mi.rcMonitor));
        dlg->m_nMonitorCount = 1;
        return TRUE;
    }
    dlg->m_monitors.resize(static_cast<size_t>(dlg->m_nMonitorCount) + 1);
    dlg->m_monitors[static_cast<size_t>(dlg->m_nMonitorCount)] = CRect(mi.rcMonitor);
    ++dlg->m_nMonitorCount;
    if (dlg->m_nMonitorCount >= 2) dlg->SetTimer(9, 500, nullptr);
    return TRUE;
}

} // namespace

// The callback is a plain function, so the window travels to it as the LPARAM. The enumeration
// finishes before this call returns.
void CVelMainDlg::ScanMonitors() { ::EnumDisplayMonitors(nullptr, nullptr, &MonitorScanProc, reinterpret_cast<LPARAM>(this)); }
