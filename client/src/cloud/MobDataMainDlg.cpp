/*
 * Runs the page of the mobile reports: it shows the shop alias, asks for one when it is missing,
 * and synchronises the report data by hand. A click passes the account, alias and waiting-time
 * checks in OnSyncNow, then a short timer starts FullSync, which takes the send lock and starts a
 * worker thread. The worker builds and uploads the base, gives the lock back and posts
 * MSG_SYNCDONE, upon which the page joins it and reports the result. Window state is touched on
 * the window's thread alone; m_bSyncing and the lock keep a second run from starting meanwhile.
 */
#include "MobDataMainDlg.h"

#include "AESHelper.h"
#include "CloudHost.h"
#include "DownloadJob.h"
#include "HttpHelper.h"
#include "LoadingDlg.h"
#include "MemDC.h"
#include "MobBaseOps.h"
#include "PaintDC.h"
#include "ShellUi.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelImageMgr.h"
#include "VelMainBLL.h"
#include "VelMainDlg.h"
#include "VelServerUrlEx.h"
#include "admin/MobDataSetDlg.h"

#include <ctime>

namespace {

using U = CVelServerUrlEx;

const wchar_t kMobStopped[] = L"移动报表报表同步服务已停止，请先设置店铺别名。";
const wchar_t kMobRunning[] = L"移动报表数据同步服务正在运行中，同步频率：5分钟。";
const wchar_t kMobIcon[] = L"\\images\\appicons\\数据同步_S.png";
const wchar_t kMobAndroid[] = L"\\images\\mob\\andriod.png";
const wchar_t kMobIphone[] = L"\\images\\mob\\iphone.png";
const COLORREF kMobLink = RGB(55, 126, 198);

// A manual synchronisation is held this long after the last successful one:
// the server is still working the base in.
constexpr std::time_t kMobHoldSeconds = 30 * 60;

// Gives SENDMOBDB back however the worker leaves.
class CMobSendLockHeld {
public:
    // Does not take the lock: FullSync has taken it before the worker starts, and this object just
    // returns it. It must therefore not be created where the lock is not held.
    CMobSendLockHeld() = default;
    ~CMobSendLockHeld() { vel::mob::GiveBackSendLock(); }
    CMobSendLockHeld(const CMobSendLockHeld&) = delete;
    CMobSendLockHeld& operator=(const CMobSendLockHeld&) = delete;
};

// The base build and upload of one synchronisation, on the page's worker.
int RunMobBase(CDownloadJob* pJob)
{
    CMobSendLockHeld held;
    // Exceptions end here and count as a failure, because one that left the thread's function
    // would end the whole program.
    try {
        // The upload sends what the build made, so a failed build skips it.
        if (!vel::mob::CopyAllData2MobDB(pJob)) return 0;
        return vel::mob::SendUpdateFiles(pJob) ? 1 : 0;
    } catch (const std::exception& e) {
        CSuperLog::WriteLog(L"MobDataSync ERROR: " + CString(e.what()), 1, true);
    } catch (...) {
        CSuperLog::WriteLog(L"MobDataSync ERROR", 1, true);
    }
    return 0;
}

// Whether the last successful synchronisation lies less than 30 minutes back.
// A time that cannot be read, or one ahead of the clock (the clock was set
// back), holds nothing: it would otherwise hold the synchronisation for ever.
bool MobSyncHeld(const CString& strLast)
{
    if (strLast.IsEmpty()) return false;
    const std::time_t last = CUtil::CStringToCTime(strLast).GetTime();
    if (last == static_cast<std::time_t>(-1)) return false;
    const std::time_t now = std::time(nullptr);
    // With the last success at 10:00:00, a try at 10:29:59 is 1799 seconds later and is held; at
    // 10:30:00 it is 1800 and goes ahead. At 09:50:00 the first test fails and nothing is held.
    return now >= last && now - last < kMobHoldSeconds;
}

} // namespace

CMobDataMainDlg::CMobDataMainDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_SYNCNOW, &CMobDataMainDlg::OnSyncNow);
    MapCommand(IDC_SETALIAS, &CMobDataMainDlg::OnSetAlias);
    MapCommand(IDC_ANDROID, &CMobDataMainDlg::OnAndroid);
    MapCommand(IDC_IPHONE, &CMobDataMainDlg::OnIphone);
    MapCommand(IDC_WEBLOGIN, &CMobDataMainDlg::OnWebLogin);
    MapCommand(IDC_DELSHOP, &CMobDataMainDlg::OnDeleteShop);
    MapMessage(MSG_SYNCDONE, &CMobDataMainDlg::OnSyncDone);
}

CMobDataMainDlg::~CMobDataMainDlg()
{
    // A std::thread destroyed while still joinable terminates the program, so this waits for a
    // worker that OnDestroy did not already join.
    if (m_worker.joinable()) m_worker.join();
}

BOOL CMobDataMainDlg::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

DialogTemplate CMobDataMainDlg::GetTemplate() const { return vel::cloud::PageTemplate(L"移动报表"); }

CString CMobDataMainDlg::AndroidUrl() { return U::m_BRM_HOME_PAGE + L"/mob/android.html"; }

CString CMobDataMainDlg::IphoneUrl() { return U::m_BRM_HOME_PAGE + L"/mob/iphone.html"; }

BOOL CMobDataMainDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    vel::cloud::MakeSongFont(m_font, 12, FW_BOLD);
    const DWORD shown = WS_CHILD | WS_VISIBLE;
    // A placeholder size for every label; OnSize gives them their real places once all of them
    // exist.
    const CRect r(0, 0, 80, 20);
    const struct {
        CVelStatic* s;
        const wchar_t* text;
        UINT id;
        bool link;
    } labels[] = {
        {&m_stAndroid, L"点击下载安卓版", IDC_ANDROID, true},
        {&m_stIphone, L"点击下载iPhone版", IDC_IPHONE, true},
        {&m_stAppStore, L"(或在iPhone上登录Appstore搜索：Brenmora)", IDC_APPSTORE, false},
        {&m_stDownload, L"点击下载", IDC_DOWNLOAD, false},
        {&m_stState, kMobStopped, IDC_STATE, false},
        {&m_stSetAlias, L"设置店铺别名", IDC_SETALIAS, true},
        {&m_stRunning, kMobRunning, IDC_RUNNING, false},
        {&m_stSyncNow, L"立即同步", IDC_SYNCNOW, true},
        {&m_stWebLogin, L"登录网页版 >>", IDC_WEBLOGIN, true},
        {&m_stDelShop, L"注销当前店铺", IDC_DELSHOP, true},
    };
    for (const auto& l : labels) {
        l.s->Create(l.text, shown, r, this, l.id);
        if (l.link) l.s->SetHyLink(L"", kMobLink);
    }
    for (CVelStatic* s : {&m_stState, &m_stRunning}) s->SetTextFont(m_font);
    for (CVelBtn* b : {&m_btnIcon1, &m_btnIcon2, &m_btnIcon3}) {
        const UINT id = b == &m_btnIcon1 ? IDC_ICON1 : b == &m_btnIcon2 ? IDC_ICON2 : IDC_ICON3;
        b->Create(L"", shown | BS_OWNERDRAW, CRect(0, 0, 20, 20), this, id);
        b->SetBackgroundImage(kMobIcon, kMobIcon, kMobIcon);
    }
    // The third row has no text of its own.
    m_btnIcon3.ShowWindow(SW_HIDE);
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    ShowServiceState();
    return TRUE;
}

void CMobDataMainDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages can arrive before the controls are made. m_stDelShop is the last label in the
    // table, so until it has a window the layout waits.
    if (!m_stDelShop.IsWindow()) return;
    CRect rc;
    GetClientRect(&rc);
    // Centres a block 300 wide: in a page 900 wide x0 is 300, with the Android link at 300 and the
    // iPhone link at 500. The service rows further down are placed from the bottom edge instead.
    const int x0 = (rc.Width() - 300) / 2;
    const int b = rc.bottom;
    m_stDownload.MoveWindow(x0, 190, 0, 20);
    m_stAndroid.MoveWindow(x0, 190, 110, 20);
    m_stIphone.MoveWindow(x0 + 200, 190, 110, 20);
    m_stAppStore.MoveWindow(x0 + 195, 215, 250, 20);
    m_btnIcon1.MoveWindow(10, b - 150, 20, 20);
    m_stState.MoveWindow(35, b - 150, 280, 20);
    m_stSetAlias.MoveWindow(315, b - 150, 80, 20);
    m_btnIcon2.MoveWindow(10, b - 120, 20, 20);
    m_stRunning.MoveWindow(35, b - 120, 300, 20);
    m_stSyncNow.MoveWindow(335, b - 120, 120, 20);
    m_stWebLogin.MoveWindow(460, b - 120, 80, 20);
    m_btnIcon3.MoveWindow(10, b - 90, 20, 20);
    m_stDelShop.MoveWindow(125, b - 40, 80, 24);
    Invalidate();
}

// OnPaint covers the whole page from a memory bitmap, so erasing is left out to avoid flicker.
BOOL CMobDataMainDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CMobDataMainDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(248, 249, 254));
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(RGB(154, 166, 182));
    const struct {
        const wchar_t* path;
        int shift;
    } phones[] = {{kMobAndroid, -100}, {kMobIphone, 100}};
    for (const auto& p : phones) {
        CVelImage* img = CVelImageMgr::GetInstance()->GetImage(p.path);
        if (!img || !img->IsValid()) continue;
        // Each picture is centred and then shifted: at a page width of 900, one 200 wide starts at
        // 350 - 100 = 250 and the other at 350 + 100 = 450.
        img->Draw(mem.GetSafeHdc(), (rc.Width() - img->GetWidth()) / 2 + p.shift, 50, img->GetWidth(), img->GetHeight());
    }
}

void CMobDataMainDlg::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialog::OnShowWindow(bShow, nStatus);
    // The alias may have changed while the page was hidden, so the rows are read afresh.
    if (bShow) ShowServiceState();
}

void CMobDataMainDlg::ShowServiceState()
{
    ShowStateRows();
    // Setting the timer again under the same id restarts it, so repeated calls lead to one
    // question, two seconds after the last of them.
    SetTimer(TIMER_ASKALIAS, 2000, nullptr);
}

void CMobDataMainDlg::ShowStateRows()
{
    const CString alias = Alias();
    if (alias.IsEmpty()) {
        m_stState.SetWindowTextW(kMobStopped);
        m_stRunning.ShowWindow(SW_HIDE);
        m_btnIcon2.ShowWindow(SW_HIDE);
    } else {
        m_stState.SetWindowTextW(L"店铺别名：" + alias);
        m_stRunning.ShowWindow(SW_SHOW);
        m_btnIcon2.ShowWindow(SW_SHOW);
    }
    m_stState.ShowWindow(SW_SHOW);
}

CString CMobDataMainDlg::Alias() const
{
    CString user, psw, shop;
    if (CVelMainDlg* main = VelMainDlg()) main->CopyHostTexts(user, psw, shop);
    // An alias of blanks counts as none. The result is also empty when there is no main window.
    shop.Trim();
    return shop;
}

void CMobDataMainDlg::Tip(const CString& strText) { vel::client::ShowToolTip(this, strText); }

BOOL CMobDataMainDlg::PreTranslateMessage(MSG* pMsg)
{
    // Neither closes the page nor presses a link.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CMobDataMainDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_SYNC) {
        // Window timers repeat; without this the synchronisation would be started again every half
        // second.
        KillTimer(TIMER_SYNC);
        FullSync();
        return;
    }
    if (nIDEvent == TIMER_ASKALIAS) {
        KillTimer(TIMER_ASKALIAS);
        // Only on the page the user looks at, and not over a running upload.
        if (Alias().IsEmpty() && IsWindowVisible() && !Syncing()) {
            // A dialog that comes up unasked says first why it does.
            Tip(L"手机报表需要先设置店铺名称，数据才能同步到手机上查看。");
            OnSetAlias();
        }
        return;
    }
    CDialog::OnTimer(nIDEvent);
}

bool CMobDataMainDlg::CheckAccount()
{
    CVelMainDlg* main = VelMainDlg();
    if (!main) return false;
    CString user, psw, shop;
    main->CopyHostTexts(user, psw, shop);
    if (user.IsEmpty()) {
        // The registration dialog of the cloud account.
        main->SendMessage(WM_VEL_OPENFUNCMSG, 102, 1);
        main->CopyHostTexts(user, psw, shop);
    }
    if (!user.IsEmpty()) return true;
    Tip(L"请先注册Brenmora云帐号，或登录已有的云帐号。");
    return false;
}

CString CMobDataMainDlg::RunAliasDialog(const CString& strProposal)
{
    CString user, psw, shop;
    if (CVelMainDlg* main = VelMainDlg()) main->CopyHostTexts(user, psw, shop);
    // The dialog gets the account name, which is why OnSyncNow checks the account before the
    // alias.
    CMobDataSetDlg dlg(user, this);
    dlg.m_strAlias = strProposal;
    dlg.DoModal();
    // Not timer 50 again: a dialog closed without an alias would come back
    // every two seconds.
    if (IsWindow()) ShowStateRows();
    // Read back from the main window's texts, not from the dialog: closing the dialog without a
    // change returns the alias that was there before.
    return Alias();
}

bool CMobDataMainDlg::CheckAlias()
{
    if (!Alias().IsEmpty()) return true;
    return !RunAliasDialog(CString()).IsEmpty();
}

void CMobDataMainDlg::OnSyncNow()
{
    vel::cloud::AddEventLog(VelMainDlg(), L"100103");
    // The order matters: a running synchronisation stops everything before a dialog can open, and
    // each later check opens its dialog if the one before it passed.
    if (Syncing() || !CheckAccount() || !CheckAlias()) return;
    const CString last = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"LASTUPMOBDATA", L"");
    if (MobSyncHeld(last)) {
        vel::client::ShowBox(nullptr,
                             L"服务器正在处理您刚刚同步成功的数据，\r\n请30分钟后再做同步！\r\n\r\n上次同步时间：" + last, 96,
                             0);
        return;
    }
    SetTimer(TIMER_SYNC, 500, nullptr);
}

void CMobDataMainDlg::FullSync()
{
    // Checked again, because half a second has passed since OnSyncNow looked.
    if (Syncing()) return;
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    // Taken by compare-and-set: run 1010 or the run page may hold it, and
    // a test of "1" followed by a write let both start a base.
    if (!vel::mob::TakeSendLock()) {
        CSuperLog::WriteLog(L"MobDataSync: SENDMOBDB held, nothing started", 1, true);
        ::SetCursor(old);
        return;
    }
    CVelMainDlg* main = VelMainDlg();
    std::shared_ptr<CDownloadJob> job;
    if (main) {
        main->SyncRuns();
        job = main->m_pMobJob;
    }
    // Without a main window's job the run gets one of its own, as the build is handed a job in
    // either case. The worker holds a shared pointer, so the job outlives a replacement in the
    // main window.
    if (!job) job = std::make_shared<CDownloadJob>();
    // The bar starts from nothing, not from the last send's 100 %: read
    // before the build's first step, that would end timer 1020 at once.
    g_nMobStagePercent = 0;
    if (main && main->IsWindow()) {
        // The job's progress on the pop-up until it reaches 100.
        main->SetTimer(1020, 100, nullptr);
        if (main->m_pLoadingDlg) {
            main->m_pLoadingDlg->SetProgressPos(0);
            main->m_pLoadingDlg->ShowLoading(L"正在同步移动报表数据,请稍等......");
        }
    }
    m_bSyncing = true;
    // The worker gets the window handle and the job by value and not the dialog itself, so it does
    // not touch the page's members from its own thread.
    const HWND page = GetSafeHwnd();
    try {
        // The build reads the whole shop: off the window's thread, which
        // keeps painting the pop-up meanwhile.
        m_worker = std::thread([page, job] {
            // The lock is already back when the message is posted, because RunMobBase has
            // returned. It is posted and not sent: OnDestroy may be waiting in join on the
            // window's thread, and a sent message would leave both waiting for each other.
            const int ok = RunMobBase(job.get());
            ::PostMessage(page, MSG_SYNCDONE, static_cast<WPARAM>(ok), 0);
        });
    } catch (...) {
        // No worker exists to return the lock in this case, so it is given back here; otherwise no
        // later run could take it.
        vel::mob::GiveBackSendLock();
        m_bSyncing = false;
        EndSync();
        Tip(CString(L"数据同步失败，请确认网络是否畅通，或联系Brenmora客服 ") + CUtil::GetMemoryValue(L"_SERVICETEL"));
    }
    ::SetCursor(old);
}

void CMobDataMainDlg::EndSync()
{
    // Quick after MSG_SYNCDONE, which is the worker's last step, but from OnDestroy it can last as
    // long as the build and upload. The join also leaves m_worker free to take the next thread,
    // since assigning to a joinable one ends the program.
    if (m_worker.joinable()) m_worker.join();
    m_bSyncing = false;
    CVelMainDlg* main = VelMainDlg();
    if (!main || !main->IsWindow()) return;
    main->KillTimer(1020);
    if (main->m_pLoadingDlg && main->m_pLoadingDlg->IsWindow()) {
        main->m_pLoadingDlg->SetProgressPos(100);
        main->m_pLoadingDlg->HideLoading(100);
    }
}

LRESULT CMobDataMainDlg::OnSyncDone(WPARAM wParam, LPARAM)
{
    EndSync();
    if (wParam == 1) {
        const CString now = CUtil::GetCurDateTimeString();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATALASTUPDATE", now);
        // This is the time OnSyncNow measures the 30 minutes from. A failure does not write it, so
        // another try is possible at once.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTUPMOBDATA", now);
        Tip(L"数据同步成功，请到手机或网页端刷新数据！");
    } else {
        Tip(CString(L"数据同步失败，请确认网络是否畅通，或联系Brenmora客服 ") + CUtil::GetMemoryValue(L"_SERVICETEL"));
    }
    return 0;
}

void CMobDataMainDlg::OnSetAlias()
{
    vel::cloud::AddEventLog(VelMainDlg(), L"100108");
    CString proposal = Alias();
    if (proposal.IsEmpty()) {
        CString company;
        // The company name is a mere suggestion, so a failed read is swallowed and the fixed
        // default is used. A company "X" proposes "X的店铺".
        try {
            const Json::Value rows = CVelMainBLL::GetCurCloudUserJson();
            if (rows.isArray() && !rows.empty()) company = vel::cloud::RowText(rows[0], "CompanyName");
        } catch (...) {
        }
        company.Trim();
        proposal = company.IsEmpty() ? CString(L"店铺一") : company + L"的店铺";
    }
    // Goes through OnSyncNow and not straight to FullSync, so the account and the waiting time are
    // checked here too.
    if (!RunAliasDialog(proposal).IsEmpty() && IsWindow()) OnSyncNow();
}

void CMobDataMainDlg::OnAndroid()
{
    vel::cloud::AddEventLog(VelMainDlg(), L"100106");
    CHttpHelper::OpenUrl(AndroidUrl());
}

void CMobDataMainDlg::OnIphone()
{
    vel::cloud::AddEventLog(VelMainDlg(), L"100111");
    CHttpHelper::OpenUrl(IphoneUrl());
}

void CMobDataMainDlg::OnWebLogin()
{
    try {
        vel::cloud::AddEventLog(VelMainDlg(), L"100110");
        CString user, psw, shop;
        if (CVelMainDlg* main = VelMainDlg()) main->CopyHostTexts(user, psw, shop);
        CString filled;
        // A "|" in a text would add fields of its own: nothing is opened.
        if (!U::FillParam(filled, L"userName=%s|password=%s", {user, psw})) {
            CSuperLog::WriteLog(L"OnStnClickedStaticWeblogin ERROR: param", 1, true);
            return;
        }
        CString url;
        // The four arguments fill the configured address in this order, so its placeholders must
        // match them in number and order. The account and password go in encrypted as the last
        // one.
        url.Format(U::m_VELSERVER_MOBSSO_URL.GetString(), U::m_VELSERVER_URL_MOB_POST.GetString(),
                   U::m_VELSERVER_MOB_PORT.GetString(), U::m_VELSERVER_MOBSSO.GetString(),
                   CAESHelper::EncryptParam(filled).GetString());
        CHttpHelper::OpenUrl(url);
    } catch (...) {
    }
}

void CMobDataMainDlg::OnDeleteShop()
{
    if (vel::client::ShowBox(nullptr,
                             L"您确认要在移动报表服务中注销这个店铺的数据吗？（注销后网页版和手机版的Brenmora中将查询不到该"
                             L"店铺的数据，但不影响您本地电脑上的任何数据操作",
                             32, 4) != 1)
        return;
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    CVelMainDlg* main = VelMainDlg();
    CString user, psw, shop;
    if (main) main->CopyHostTexts(user, psw, shop);
    // The reply stays empty if a text is refused as a parameter, and an empty reply takes the same
    // failure path as an error from the server.
    CString filled, url, reply;
    if (U::FillParam(filled, L"shopName=%s|userName=%s|userType=local", {shop, user})) {
        url.Format(L"%s:%s%s%s", U::m_VELSERVER_URL_MOB_GET.GetString(), U::m_VELSERVER_MOB_PORT.GetString(),
                   U::m_VELSERVER_MOB_SHOPDEL.GetString(), CAESHelper::EncryptParam(filled).GetString());
        reply = CHttpHelper::SendRequestByGet(url, 0);
        reply.Trim();
    }
    if (reply != L"000") {
        CSuperLog::WriteLog(L"OnStnClickedStaticDestoryshop ERROR: " + url, 1, true);
        Tip(L"店铺注销失败，请确认网络畅通，或联系Brenmora客服");
        ::SetCursor(old);
        return;
    }
    // Local settings change after the server has answered "000". On any other reply the alias and
    // the automatic synchronisation stay as they were.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASYNCAUTO", L"0");
    StoreMobShopName(main, CString());
    // Timers 1010, 1017 and 1018 killed, "_MOBDATASTATUS" "0" and the log lines.
    if (main && main->IsWindow()) main->SetMobDataSyncOnOff(FALSE);
    else CUtil::UpdateMemoryValue(L"_MOBDATASTATUS", L"0");
    // The alias is asked for at the next synchronisation, not over the
    // deletion just confirmed.
    KillTimer(TIMER_ASKALIAS);
    // ShowServiceState would start the alias timer again, so the rows alone are refreshed, after
    // the alias has been cleared.
    ShowStateRows();
    ::SetCursor(old);
}

void CMobDataMainDlg::OnDestroy()
{
    // A base still being built is waited for: it holds the job and the lock.
    if (m_worker.joinable() || Syncing()) EndSync();
    KillTimer(TIMER_SYNC);
    KillTimer(TIMER_ASKALIAS);
    CDialog::OnDestroy();
    m_font.DeleteObject();
}
