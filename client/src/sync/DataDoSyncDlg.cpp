/*
 * Runs the data-sync page: it lists the waiting packet files, and its tool bar starts a download,
 * an upload, a push of the base database or the mobile-report upload. A transfer is a
 * SyncRunRequest handed to StartRun, picked up by the worker in Run and answered through Report
 * with a numbered message that OnFinish handles on the page's thread. One request runs at a time,
 * and the main window's m_bGroupRun1013 keeps it apart from timed runs; the worker takes that
 * flag, and OnFinish or OnDestroy gives it back. Timers drive the progress bar and unlock the
 * buttons.
 */
#include "DataDoSyncDlg.h"

#include "AESHelper.h"
#include "FileSystem.h"
#include "HttpHelper.h"
#include "JsonHelper.h"
#include "LoadingDlg.h"
#include "ShellUi.h"
#include "SuperLog.h"
#include "SyncRuns.h"
#include "SyncTransfers.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommonPacket.h"
#include "DownloadJob.h"
#include "VelMainDlg.h"
#include "VelServerUrlEx.h"
#include "WaitCursor.h"
#include "admin/LocalLogin.h"

#include <chrono>
#include <cwchar>
#include <map>
#include <thread>

namespace {

using U = CVelServerUrlEx;

const wchar_t* const kTwiceTip = L"您已经点了该操作，如需要请隔 30秒后再点击！";
const wchar_t* const kHeaders[CDataDoSyncDlg::COL_COUNT] = {L"行号", L"类型", L"数据", L"状态",
                                                            L"操作", L"操作", L"文件"};
// Shares of the list's width, in header order. The last two are 0, so those columns are not seen;
// the one headed 文件 still holds the file name that a delete click reads. At 1000 pixels the first
// five get 80, 100, 500, 200 and 100.
const double kWidths[CDataDoSyncDlg::COL_COUNT] = {0.08, 0.10, 0.50, 0.20, 0.10, 0, 0};

// Reports on their way to a page: the message carries only the number, so
// a report for a page gone is freed here and never read through a stale
// pointer.
struct SyncReport {
    HWND hPage = nullptr;
    int nKind = 0;
    CString strText;
};
std::mutex g_reportLock;
std::map<LPARAM, SyncReport> g_reports;
LPARAM g_nextReport = 0;

// Text that does not parse to the number 1 counts as a host PC here.
bool IsClientPc() { return std::wcstol(CUtil::GetMemoryValue(L"_ISCLIENT").GetString(), nullptr, 10) == 1; }

// The encrypted request of the mobile service: root, port and the path
// template filled with the parameter.
CString MobUrl(const CString& pathTemplate, const CString& paramTemplate, std::initializer_list<CString> values,
               bool& ok)
{
    // The parameter is filled first, encrypted as one text and then set into the path template,
    // which must hold one text slot. When filling fails, ok is false and an address still comes
    // back, so callers test ok before they send.
    CString filled, path, url;
    ok = U::FillParam(filled, paramTemplate, values);
    path.Format(pathTemplate.GetString(), CAESHelper::EncryptParam(filled).GetString());
    url.Format(L"%s:%s%s", U::m_VELSERVER_URL_MOB_GET.GetString(), U::m_VELSERVER_MOB_PORT.GetString(),
               path.GetString());
    return url;
}

// Two uploads of the mobile-report data never run at once: SENDMOBDB is
// taken by the store's compare-and-set, shared with run 1010 and the
// service page.
bool TakeMobUploadFlag() { return vel::mob::TakeSendLock(); }

} // namespace

// This hook and the three after it are empty function objects until someone assigns them, so
// RunRequest, OnTimer and OnDestroy test a hook before calling it. The static local makes one hook
// for the whole process and builds it at first use.
std::function<bool()>& CDataDoSyncDlg::MobReportRefresh()
{
    static std::function<bool()> fn;
    return fn;
}

std::function<bool()>& CDataDoSyncDlg::MobReportSend()
{
    static std::function<bool()> fn;
    return fn;
}

std::function<int()>& CDataDoSyncDlg::MobReportProgress()
{
    static std::function<int()> fn;
    return fn;
}

// Called with true it asks the running job to end; RunRequest calls it with false once the run is
// over, which withdraws that request.
std::function<void(bool)>& CDataDoSyncDlg::MobReportStop()
{
    static std::function<void(bool)> fn;
    return fn;
}

std::atomic<int>& CDataDoSyncDlg::LoginBackgroundShowing()
{
    static std::atomic<int> showing{0};
    return showing;
}

CDataDoSyncDlg::CDataDoSyncDlg(CVelMainDlg* pMain, CWnd* pParent) : CDialog(IDD, pParent), m_pMain(pMain)
{
    MapMessage(CVelToolBar::MSG_COMMAND, &CDataDoSyncDlg::OnToolBarMessage);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CDataDoSyncDlg::OnListLinkClick);
    MapMessage(MSG_FINISH, &CDataDoSyncDlg::OnFinish);
}

// Destroying the window here runs OnDestroy, which waits for the worker, while this class's
// members still exist. A request no worker took is freed afterwards.
CDataDoSyncDlg::~CDataDoSyncDlg()
{
    if (IsWindow()) DestroyWindow();
    delete m_pPending;
}

BOOL CDataDoSyncDlg::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

DialogTemplate CDataDoSyncDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 900, 560);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    return t;
}

BOOL CDataDoSyncDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(20, 65, 880, 550), this, IDC_LIST);
    for (int c = 0; c < COL_COUNT; ++c)
        m_list.InsertColumn(c, kHeaders[c], c == COL_NO ? LVCFMT_CENTER : LVCFMT_LEFT, 0);
    m_list.SetItemHeight(40);
    m_list.SetBkColor(RGB(255, 255, 255));
    m_list.SetSortEnable(0);
    m_list.SetHeaderShow(1, 24);

    m_toolbar.Create(CRect(20, 20, 880, 60), this, IDC_TOOLBAR);
    m_toolbar.SetSaveBtn(0);
    m_toolbar.AddItem(TOOL_CHECK, L"检查数据", L"\\images\\toolbar\\rpt.png", L"检查是否有数据更新", CSize(90, 27), 0, 0,
                      1);
    m_toolbar.AddItem(TOOL_SYNC, L"立即同步", L"\\images\\toolbar\\refresh.png", L"立即同步数据", CSize(90, 27), 0, 0, 1);
    if (CUtil::GetMemoryValue(L"_ISCLIENT") == L"0") {
        m_toolbar.AddItem(TOOL_PUSH, L"强制覆盖分机数据", L"\\images\\toolbar\\export.png", L"强制覆盖分机数据",
                          CSize(130, 27), 0, 0, 1);
        m_toolbar.AddItem(TOOL_IGNORE, L"忽略分机上传数据", L"\\images\\toolbar\\delete.png", L"忽略分机上传数据",
                          CSize(130, 27), 0, 0, 1);
        m_toolbar.AddItem(TOOL_UNATTENDED, L"无人值守模式", L"\\images\\toolbar\\diy.png", L"适用于不操作电脑时设置",
                          CSize(112, 27), 0, 0, 1);
        m_toolbar.AddItem(TOOL_MOBILE, L"同步移动报表数据", L"\\images\\toolbar\\share.png",
                          L"同步移动报表数据（网页版和手机版的）", CSize(130, 27), 0, 0, 1);
    }

    // The pop-up stands over the main window and holds it disabled while
    // a transfer runs.
    m_pLoading = new CLoadingDlg(0, L"");
    // Without a pop-up the page still works: each use of m_pLoading tests it for null first.
    if (!m_pLoading->Create(m_pMain ? static_cast<CWnd*>(m_pMain) : this)) {
        delete m_pLoading;
        m_pLoading = nullptr;
    }
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    // Timer 2 fires once and fills the list after the page is up, so reading the folders does not
    // delay its creation.
    SetTimer(2, 100, nullptr);
    return TRUE;
}

void CDataDoSyncDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_list.m_hWnd || !m_toolbar.m_hWnd) return;
    m_toolbar.MoveWindow(20, 20, std::max(0, cx - 40), 40);
    // The items that fit change with the width: all are laid out anew.
    m_toolbar.Invalidate();
    m_list.MoveWindow(20, 65, std::max(0, cx - 40), std::max(0, cy - 75));
    CRect rc;
    m_list.GetClientRect(&rc);
    const int usable = rc.Width();
    for (int c = 0; c < COL_COUNT; ++c) m_list.SetColumnWidth(c, static_cast<int>(usable * kWidths[c]));
}

BOOL CDataDoSyncDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CDataDoSyncDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
}

void CDataDoSyncDlg::OnCancel()
{
    // A page has nothing to cancel; the unattended backdrop ended without OK.
}

void CDataDoSyncDlg::OnDestroy()
{
    // Set before the wait: a worker looping in TakeSyncFlag leaves when it sees this, and without
    // it WaitForThreads could last as long as the other run.
    m_bClosing = 1;
    // A running transfer ends after its current chunk; its report then
    // finds the page gone and is dropped. The report database is built and
    // sent on the main window's job: that job is asked to end as well.
    if (m_bMobRun && MobReportStop()) MobReportStop()(true);
    m_task.Stop();
    // After this wait the page's worker has ended, so the reports, the flag and the pop-up can be
    // cleared without a new report arriving from it.
    WaitForThreads();
    {
        std::lock_guard<std::mutex> lock(g_reportLock);
        for (auto it = g_reports.begin(); it != g_reports.end();)
            it = it->second.hPage == m_hWnd ? g_reports.erase(it) : std::next(it);
    }
    // The exchange makes the release happen once: a flag that OnFinish has already given back,
    // perhaps now held by a timed run, is left alone.
    if (m_bOwnsFlag.exchange(0) && m_pMain) m_pMain->m_bGroupRun1013 = 0;
    if (m_pLoading) {
        if (m_pLoading->IsWindow()) {
            m_pLoading->HideLoading(0);
            m_pLoading->DestroyWindow();
        }
        delete m_pLoading;
        m_pLoading = nullptr;
    }
    CDialog::OnDestroy();
}

// ---- the list ------------------------------------------------------------------

void CDataDoSyncDlg::LoadFileList(int nKind, BOOL bClear)
{
    // Kind 1 lists both folders, 2 the uploads, 3 the downloads. The uploads go in first, because
    // the downloads are then inserted above them.
    if (bClear) m_list.DeleteAllItems();
    if (nKind == 1 || nKind == 2) ListFolder(vel::sync::UpFolder(), false);
    if (nKind == 1 || nKind == 3) ListFolder(vel::sync::DownFolder(), true);
    m_list.Invalidate();
}

void CDataDoSyncDlg::ListFolder(const CString& strFolder, bool bDownload)
{
    // The folder's rows go in as one block at the top: downloads stand
    // above uploads, and each block is numbered from 1.
    int row = 0;
    for (const CString& name : CSyncRuns::ListFiles(strFolder, L"*.json")) {
        CString no;
        no.Format(L"%d", row + 1);
        // Existing rows are pushed down: two uploads A and B, then a download C, read C, A, B from
        // the top and are numbered 1, 1, 2.
        m_list.InsertItem(row, no);
        m_list.SetItemText(row, COL_NO, no);
        m_list.SetItemText(row, COL_KIND, bDownload ? L"下载数据" : L"上传数据");
        m_list.SetItemText(row, COL_DATA, CUtil::GetFileDetail(name));
        m_list.SetItemText(row, COL_STATE, L"待同步");
        m_list.SetLinkItemText(row, COL_DELETE, L"删除", 1);
        m_list.SetLinkItemText(row, COL_VIEW, L"查看", 1);
        m_list.SetItemText(row, COL_FILE, name);
        ++row;
    }
}

LRESULT CDataDoSyncDlg::OnListLinkClick(WPARAM wParam, LPARAM lParam)
{
    // wParam is the row and lParam the column. Only the delete column acts, and the row is checked
    // against the list as it stands now.
    const int row = static_cast<int>(wParam);
    if (static_cast<int>(lParam) != COL_DELETE || row < 0 || row >= m_list.GetItemCount()) return 0;
    const CString name = m_list.GetItemText(row, COL_FILE);
    if (name.IsEmpty()) return 0;
    // A packet thrown away never reaches the other machines: the user says so first.
    if (vel::client::ShowBox(this, L"删除后该数据将不会同步，您确认要删除嘛？", 32, 4) != 1) return 0;
    // The kind text written by ListFolder decides which folder the file is removed from, so both
    // places must use the same wording.
    const bool download = m_list.GetItemText(row, COL_KIND) == L"下载数据";
    vel::sync::RemoveFile((download ? vel::sync::DownFolder() : vel::sync::UpFolder()) + L"\\" + name);
    m_list.DeleteItem(row);
    m_list.Invalidate();
    return 0;
}

// ---- the tool bar ----------------------------------------------------------------

LRESULT CDataDoSyncDlg::OnToolBarMessage(WPARAM wParam, LPARAM)
{
    OnToolBarClick(static_cast<int>(wParam));
    return 0;
}

void CDataDoSyncDlg::ShowTip(const CString& strText) { vel::client::ShowToolTip(this, strText); }

void CDataDoSyncDlg::OnToolBarClick(int nId)
{
    // The check and sync buttons lock themselves with a flag that timers 4 and 5 clear. The flags
    // hold off repeated clicks; a second transfer while one is going on is refused by StartRun
    // itself.
    switch (nId) {
    case TOOL_CHECK:
        if (m_bCheckClicked) {
            ShowTip(kTwiceTip);
            return;
        }
        m_bCheckClicked = true;
        m_list.DeleteAllItems();
        LoadFileList(2, FALSE);
        CheckData();
        SetTimer(4, 15000, nullptr);
        break;
    case TOOL_SYNC:
        if (m_bSyncClicked) {
            ShowTip(kTwiceTip);
            return;
        }
        m_list.DeleteAllItems();
        m_bSyncClicked = true;
        UploadData();
        if (m_pMain) m_pMain->StartThread(1016);
        SetTimer(5, 30000, nullptr);
        break;
    case TOOL_PUSH:
        if (IsClientPc()) return;
        // Every extension PC's data is replaced: the user says so first.
        if (vel::client::ShowBox(this, L"强制覆盖将用本机数据覆盖本店铺所有分机的数据，您确认要覆盖嘛？", 32, 4) != 1)
            return;
        PushBaseDB();
        break;
    case TOOL_IGNORE:
        if (IsClientPc()) return;
        if (vel::client::ShowBox(this, L"忽略分机数据将忽略本店铺所有分机的数据，您确认要忽略嘛？", 32, 4) == 1)
            IgnoreExtensionData();
        break;
    case TOOL_UNATTENDED:
        if (!IsClientPc()) RunUnattended();
        break;
    case TOOL_MOBILE:
        if (!IsClientPc()) StartMobileUpload();
        break;
    default: break;
    }
}

CString CDataDoSyncDlg::ShopName() const { return CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L""); }

void CDataDoSyncDlg::HostTexts(CString& strUser, CString& strPassword) const
{
    // The main window's shop text is dropped here, since the requests take ShopName from the ini
    // file. Without a main window both output texts are left untouched.
    CString shop;
    if (m_pMain) m_pMain->CopyHostTexts(strUser, strPassword, shop);
}

void CDataDoSyncDlg::ShowServerError(const CString& strReply, const wchar_t* pszWhat)
{
    CString text;
    text.Format(L"错误代码：%s，%s", strReply.GetString(), pszWhat);
    ShowTip(text);
}

void CDataDoSyncDlg::IgnoreExtensionData()
{
    CString user, password;
    HostTexts(user, password);
    bool ok = false;
    const CString url = MobUrl(U::m_VELCLIENT_CLEAREXTEN_URL, L"userName=%s|password=%s|shopName=%s",
                               {user, password, ShopName()}, ok);
    CString reply = ok ? CHttpHelper::SendRequestByGet(url, 0) : CString(L"Error");
    reply.Trim();
    if (reply == L"001") {
        ShowServerError(reply, L"账号密码错误或不存在。");
    } else if (reply == U::m_VELSERVER_RESULT_SERERR || reply.Find(U::m_VELSERVER_RESULT_ERROR) >= 0) {
        ShowServerError(reply, L"服务器异常。");
    } else if (reply == U::m_VELSERVER_RESULT_OK) {
        ShowTip(L"忽略分机数据成功。");
        // The server has accepted the request, so packets already fetched are dropped too; a
        // refused request leaves the folder as it was.
        CUtil::DeleteDirectory(vel::sync::DownFolder());
        LoadFileList(1, TRUE);
    }
}

void CDataDoSyncDlg::RunUnattended()
{
    if (!m_pMain) return;
    // The old setting is kept to be put back, also when it was already 1. The exchange on the
    // second flag lets one backdrop in; a caller that finds it set restores the setting and
    // leaves.
    const int autoApply = m_pMain->m_bAutoApplyDownload.exchange(1);
    if (LoginBackgroundShowing().exchange(1)) {
        m_pMain->m_bAutoApplyDownload = autoApply;
        return;
    }
    CRect rc;
    m_pMain->GetClientRect(&rc);
    CLocalLoginBg bg(rc.Width(), rc.Height(), m_pMain);
    bg.m_nMode = CLocalLoginBg::MODE_UNATTENDED;
    if (bg.DoModal() != IDOK) OnCancel();
    // Downloads are applied as they come only while nobody uses the PC.
    m_pMain->m_bAutoApplyDownload = autoApply;
    LoginBackgroundShowing() = 0;
}

void CDataDoSyncDlg::StartMobileUpload()
{
    const CString last = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATALASTUPDATE", L"");
    if (!last.IsEmpty()) {
        COleDateTime when;
        // A last run at 10:00 blocks a click at 10:20 and lets one at 10:31 through. A stored time
        // that does not parse blocks nothing.
        if (when.ParseDateTime(last) && COleDateTime::GetCurrentTime() - when < COleDateTimeSpan(0, 0, 30, 0)) {
            ::ShowMessageBox(CString(L"服务器正在处理您刚刚同步成功的数据，\r\n请30分钟后再做同步！\r\n\r\n上次同步时间：") + last,
                             64, 0, this);
            return;
        }
    }
    auto* request = new SyncRunRequest;
    request->nKind = KIND_MOBILE;
    request->pPage = this;
    // The bar starts from nothing, not from the last run's 100 %; a run of
    // another window going on keeps its stage.
    if (CUtil::GetMemoryValue(L"SENDMOBDB") != L"1") g_nMobStagePercent = 0;
    // Timer 6 asks the main window's job for its progress; StartRun therefore does not start timer
    // 1, which reads m_task, for this kind.
    SetTimer(6, 50, nullptr);
    StartRun(request, L"正在同步移动报表数据,请稍等......");
}

// ---- the three transfers, prepared on the user-interface thread ----------------

void CDataDoSyncDlg::CheckData()
{
    // The check asks the server on this thread.
    CWaitCursor wait;
    CString user, password;
    HostTexts(user, password);
    const CString machine = CUtil::GetMemoryValue(L"MACHNO");
    const bool isHost = !IsClientPc();
    const CString lastTime = CUtil::GetVelClientINIVal(L"CLIENTLOGIN", L"WEBLASTUPDATETIME", L"");
    const CString shop = ShopName();
    const CString baseline = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"0");
    const CString jsonVer = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"0");
    bool ok = false;
    const CString url = MobUrl(U::m_VELCLIENT_WEBUPDATE_URL, U::m_VELCLIENT_WEBUPDATE_PARAM,
                               {user, shop, password, machine, isHost ? L"1" : L"0", lastTime, baseline, jsonVer}, ok);
    CString reply = ok ? CHttpHelper::SendRequestByGet(url, 0) : CString(L"Error");
    reply.Trim();
    if (reply == L"001") {
        ShowServerError(reply, L"账号密码错误或不存在。");
        return;
    }
    if (reply == U::m_VELSERVER_RESULT_SERERR || reply.Find(U::m_VELSERVER_RESULT_ERROR) >= 0) {
        ShowServerError(reply, L"服务器异常。");
        return;
    }
    if (reply == U::m_VELSERVER_RESULT_OK) {
        ShowTip(L"没有数据需要下载。");
        LoadFileList(3, FALSE);
        return;
    }
    // A download answer names "contents" inside its JSON, so after the opening brace. A match at
    // position 0, or none, ends the check without a message.
    if (reply.Find(L"contents") < 1) return;
    Json::Value root;
    CString zipName;
    // Cleared so that a reply without a time cannot leave the last check's value for OnFinish to
    // store.
    m_strSearchTime.Empty();
    if (CJsonHelper::ParseJsonData(reply, root) && root.isObject()) {
        if (root["zipName"].isString()) zipName = CString(root["zipName"].asString().c_str());
        if (root["searchTime"].isString()) m_strSearchTime = CString(root["searchTime"].asString().c_str());
    }
    auto* request = new SyncRunRequest;
    request->nKind = KIND_DOWNLOAD;
    request->pPage = this;
    request->strUrl = MobUrl(U::m_VELCLIENT_DOWNLOAD, U::m_VELCLIENT_DOWNLOAD_PARAM, {user, password, zipName, shop}, ok);
    CUtil::DirIsExist(vel::sync::DownFolder(), 1);
    request->strArchive = vel::sync::DownFolder() + L"\\client.zip";
    // StartRun takes over a request, but this way out does not reach it, so the request is deleted
    // here.
    if (!ok) {
        delete request;
        ShowTip(L"下载数据失败！");
        return;
    }
    StartRun(request, L"正在检查数据,请稍等......");
}

// On a host PC the server's database version is compared first. With server 170 and local 165 the
// two sides stand on different baselines, so the whole database is pushed instead of the packets;
// any difference counts, not just a higher number. An error reply or equal versions lead to the
// packet upload.
void CDataDoSyncDlg::UploadData()
{
    if (!IsClientPc()) {
        CString user, password;
        HostTexts(user, password);
        const CString server = CHttpHelper::GetWebDBVer(user, ShopName());
        const CString local = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"0");
        if (!vel::sync::IsErrorReply(server) && server != local) {
            CString line;
            line.Format(L"网络版本：%s；本地版本%s", server.GetString(), local.GetString());
            CSuperLog::WriteLog(L"手动上传转为下发DB!" + line);
            PushBaseDB();
            return;
        }
    }
    auto* request = new SyncRunRequest;
    request->nKind = KIND_UPLOAD;
    request->pPage = this;
    StartRun(request, L"正在同步数据,请稍等......");
}

void CDataDoSyncDlg::PushBaseDB()
{
    auto* request = new SyncRunRequest;
    request->nKind = KIND_PUSH;
    request->pPage = this;
    request->strVersion = CUtil::GetMiliSecondTime();
    StartRun(request, L"正在下发数据,请稍等......");
}

// Takes ownership of pRequest: it is deleted here when refused or when the thread does not start,
// otherwise Run frees it.
void CDataDoSyncDlg::StartRun(SyncRunRequest* pRequest, const wchar_t* pszText)
{
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        // One transfer at a time: the pop-up holds the window meanwhile.
        if (m_pPending || Transferring()) {
            delete pRequest;
            return;
        }
        m_pPending = pRequest;
    }
    m_task.Init();
    if (m_pLoading) m_pLoading->ShowLoading(pszText);
    if (pRequest->nKind != KIND_MOBILE) SetTimer(1, 50, nullptr);
    // Once StartThread has succeeded pRequest must not be used, as the worker may already have
    // deleted it. On failure a report is posted, so that OnFinish hides the pop-up in the usual
    // way.
    if (!StartThread(pRequest->nKind)) {
        std::lock_guard<std::mutex> lock(m_requestLock);
        delete m_pPending;
        m_pPending = nullptr;
        Report(KIND_FAILED, L"同步任务启动失败！");
    }
}

// ---- the worker ------------------------------------------------------------------

void CDataDoSyncDlg::Report(int nKind, const CString& strText)
{
    const HWND page = m_hWnd;
    LPARAM id = 0;
    {
        std::lock_guard<std::mutex> lock(g_reportLock);
        // The report is stored before the message is posted, because OnFinish may run on the
        // page's thread before PostMessage returns. If posting fails, for instance since the
        // window is gone, the entry is taken out again.
        id = ++g_nextReport;
        g_reports[id] = SyncReport{page, nKind, strText};
    }
    if (!page || !::PostMessage(page, MSG_FINISH, static_cast<WPARAM>(nKind), id)) {
        std::lock_guard<std::mutex> lock(g_reportLock);
        g_reports.erase(id);
    }
}

bool CDataDoSyncDlg::TakeSyncFlag()
{
    if (!m_pMain) return true;
    // A timed run (upload, check, database upload) holds it: this transfer
    // follows it instead of running beside it.
    for (;;) {
        // Set anew on each pass, because a failed compare_exchange writes the value it found into
        // expected; left at 1, the next try would succeed on a flag another run holds.
        int expected = 0;
        if (m_pMain->m_bGroupRun1013.compare_exchange_strong(expected, 1)) {
            // Noted apart from the shared flag, so that OnFinish and OnDestroy release just a flag
            // this page took.
            m_bOwnsFlag = 1;
            return true;
        }
        if (m_bClosing) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The thread number is ignored, as the request carries its own kind. Moving the request out under
// the lock leaves m_pPending null, and the unique_ptr frees it on each way out, exceptions
// included.
void CDataDoSyncDlg::Run(int)
{
    std::unique_ptr<SyncRunRequest> request;
    {
        std::lock_guard<std::mutex> lock(m_requestLock);
        request.reset(m_pPending);
        m_pPending = nullptr;
    }
    if (!request) return;
    // False means the page is closing, so no report is made.
    if (!TakeSyncFlag()) return;
    try {
        RunRequest(*request);
    } catch (...) {
        CSuperLog::WriteLog(L"CDataDoSyncDlg::Run ERROR");
        Report(KIND_FAILED, L"同步数据失败！");
    }
}

void CDataDoSyncDlg::RunRequest(SyncRunRequest& request)
{
    // Read on the worker once the flag is held, so a long wait behind a timed run does not leave
    // these texts out of date.
    CString user, password;
    HostTexts(user, password);
    const CString shop = ShopName();
    const CString version = CUtil::GetMainVersion();
    const CString machine = CUtil::GetMemoryValue(L"MACHNO");
    const CString prodType = CUtil::GetMemoryValue(L"_VELSOFTVER");
    const CString ishost = IsClientPc() ? L"0" : L"1";
    switch (request.nKind) {
    case KIND_DOWNLOAD:
        if (CHttpHelper::HttpDownLoadFile(request.strUrl, request.strArchive, &m_task)) Report(KIND_DOWNLOAD, request.strArchive);
        else Report(KIND_FAILED, L"下载数据失败！");
        break;
    case KIND_UPLOAD: {
        // Packed only now that the flag is held: a timed upload packing the
        // same folder has ended.
        const CString scratch = vel::sync::ScratchFolder();
        vel::sync::PacketUpload upload;
        const auto prepared = upload.Prepare(vel::sync::ArchivePath(scratch, machine));
        if (prepared != vel::sync::PacketUpload::kReady) {
            CUtil::DeleteDirectory(scratch);
            // Nothing to send is reported as an upload with an empty text; OnFinish then refreshes
            // the list without a success tip.
            if (prepared == vel::sync::PacketUpload::kNothing) {
                CSuperLog::WriteLog(L"没有需要上传的文件");
                Report(KIND_UPLOAD, CString());
            } else {
                CSuperLog::WriteLog(prepared == vel::sync::PacketUpload::kPackFailed ? L"手动压缩自动上传失败"
                                                                                  : L"手动上传等待数据文件写入磁盘");
                Report(KIND_FAILED, L"同步数据失败！");
            }
            break;
        }
        const CString baseline = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"0");
        CString url, reply;
        const bool filled = vel::sync::UploadUrl(
            url, {user, password, baseline, CString(), L"0", shop, ishost, prodType, machine, L"1", upload.NameList(), version});
        if (filled && upload.Send(url, reply, &m_task)) {
            CSuperLog::WriteLog(L"手动上传" + reply);
            CUtil::DeleteDirectory(scratch);
            Report(KIND_UPLOAD, reply);
        } else {
            CUtil::DeleteDirectory(scratch);
            CSuperLog::WriteLog(L"手动上传文件失败");
            Report(KIND_FAILED, reply.IsEmpty() ? CString(L"同步数据失败！") : reply);
        }
        break;
    }
    case KIND_PUSH: {
        // Holds off the application of received packets while the database is prepared and sent;
        // set back to 1 below, after the scratch folder is deleted.
        if (m_pMain) m_pMain->m_bApplyAllowed = 0;
        const CString scratch = vel::sync::ScratchFolder();
        const CString archive = vel::sync::ArchivePath(scratch, machine);
        vel::sync::DatabaseUpload upload;
        CString error, reply;
        const auto prepared = upload.Prepare(scratch + L"\\UpLoad.db", request.strVersion, error);
        if (prepared == vel::sync::DatabaseUpload::kBaselineFailed) {
            CString line;
            line.Format(L"手动上传数据库写入基线版本错误 Error:%s", error.GetString());
            CSuperLog::WriteLog(line);
        }
        bool sent = false;
        if (prepared == vel::sync::DatabaseUpload::kReady) {
            // Packets written from now on are numbered against the new baseline.
            if (!vel::packet::ResetCounter(L"JSONVER", 0)) CSuperLog::WriteLog(L"手动下发数据重置数据序号失败");
            CString url;
            const bool filled = vel::sync::UploadUrl(url, {user, password, request.strVersion, CString(), L"1", shop,
                                                           ishost, prodType, machine, L"0", CString(), version});
            // An address that could not be filled is treated as refused, so it ends in the same
            // failure report.
            const auto result = filled ? upload.Send(url, archive, reply, &m_task) : vel::sync::DatabaseUpload::kRefused;
            sent = result == vel::sync::DatabaseUpload::kSent;
            if (sent) {
                // The baseline moves in shared memory and in the ini file together, and not before
                // the database was sent; a failed push keeps the old number.
                CUtil::CreateMemoryMapping(L"CLTDBVER", request.strVersion);
                CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", request.strVersion);
                CSuperLog::WriteLog(L"DB手动上传成功基线版本为：" + request.strVersion);
            }
        }
        CUtil::DeleteDirectory(scratch);
        if (m_pMain) m_pMain->m_bApplyAllowed = 1;
        if (sent) {
            Report(KIND_PUSH, reply);
        } else {
            CSuperLog::WriteLog(L"下发数据失败");
            Report(KIND_FAILED, reply.IsEmpty() ? CString(L"下发数据失败！") : reply);
        }
        break;
    }
    case KIND_MOBILE: {
        if (!TakeMobUploadFlag()) {
            Report(KIND_FAILED, L"移动报表数据正在同步，请稍后再试！");
            break;
        }
        // The report database and its upload, on the main window's job; a
        // page closing meanwhile (seen here or by its stop) ends them.
        m_bMobRun = 1;
        // Evaluated left to right and ended by the first false: the refresh must succeed before
        // the send, a closing page skips what is left, and an unassigned hook counts as failure.
        const bool ok = !m_bClosing && MobReportRefresh() && MobReportRefresh()() && !m_bClosing && MobReportSend() &&
                        MobReportSend()();
        m_bMobRun = 0;
        // The stop is withdrawn before the lock is given back, so a run that takes the lock next
        // does not meet an old stop.
        if (MobReportStop()) MobReportStop()(false);
        vel::mob::GiveBackSendLock();
        if (ok) Report(KIND_MOBILE, CString());
        else Report(KIND_FAILED, L"同步移动报表数据失败！");
        break;
    }
    default: Report(KIND_FAILED, L"同步数据失败！"); break;
    }
}

// ---- the result --------------------------------------------------------------------

LRESULT CDataDoSyncDlg::OnFinish(WPARAM, LPARAM lParam)
{
    // The report leaves the map before it is handled, so it is handled once. A number no longer in
    // the map returns 0 and changes nothing.
    SyncReport report;
    {
        std::lock_guard<std::mutex> lock(g_reportLock);
        auto it = g_reports.find(lParam);
        if (it == g_reports.end()) return 0;
        report = it->second;
        g_reports.erase(it);
    }
    KillTimer(1);
    KillTimer(6);
    try {
        switch (report.nKind) {
        case KIND_DOWNLOAD: {
            const CString down = vel::sync::DownFolder();
            CUtil::DirIsExist(down, 1);
            // The unpacking holds the application of downloads off, as the
            // timed check does: a run 1016 never reads half an archive's packets.
            const int allowed = m_pMain ? m_pMain->m_bApplyAllowed.exchange(0) : 1;
            bool whole = false;
            CString database;
            const bool unpacked = vel::sync::UnpackDownload(report.strText, down, whole, database);
            if (m_pMain) m_pMain->m_bApplyAllowed = allowed ? allowed : 1;
            if (unpacked) {
                // On a client PC a received database is passed to the main window. SendMessage
                // returns only when that window has dealt with it, so the pop-up is hidden first.
                if (!database.IsEmpty() && IsClientPc() && m_pMain) {
                    if (m_pLoading) m_pLoading->HideLoading(0);
                    m_pMain->SendMessage(WM_VEL_OPENFUNCMSG, 301, 0);
                }
                if (CUtil::GetVelClientINIVal(L"BILLSETTING", L"SALEBILLPRINTIM", L"0") == L"1" && m_pMain)
                    vel::sync::PrintReceivedBills(down, [this](const CString& name) {
                        m_pMain->OnPluginCommand(114, reinterpret_cast<INT_PTR>(name.GetString()), 1, 0, 0);
                    });
                // The time is stored only when the unpacking reports the archive as whole;
                // otherwise the next check still sends the old time to the server.
                if (whole && !m_strSearchTime.IsEmpty())
                    CUtil::SetVelClientINIVal(L"CLIENTLOGIN", L"WEBLASTUPDATETIME", m_strSearchTime);
            }
            LoadFileList(3, FALSE);
            ShowTip(unpacked ? L"检查数据成功" : L"解压数据失败！");
            break;
        }
        case KIND_UPLOAD:
            if (!report.strText.IsEmpty()) ShowTip(L"同步数据成功");
            LoadFileList(1, TRUE);
            break;
        case KIND_PUSH:
            ShowTip(L"下发数据成功");
            LoadFileList(1, TRUE);
            break;
        case KIND_MOBILE: break;
        default: ShowTip(report.strText); break;
        }
    } catch (...) {
        CSuperLog::WriteLog(L"LRESULT CDataDoSyncDlg::OnFinish ERROR");
    }
    // Released after the switch and not by the worker, so a timed run that takes the same flag
    // cannot start while a download is being unpacked. These closing steps also run after an
    // exception.
    if (m_bOwnsFlag.exchange(0) && m_pMain) m_pMain->m_bGroupRun1013 = 0;
    if (m_pLoading && m_pLoading->IsWindow()) m_pLoading->HideLoading(500);
    if (m_pMain && !m_pMain->IsWindowEnabled()) m_pMain->EnableWindow(TRUE);
    ++m_nFinished;
    return 1;
}

// Timers 2, 4 and 5 act once, each killed by its own case. Timers 1 and 6 repeat at 50 ms until
// the position reaches 100 or OnFinish stops them.
void CDataDoSyncDlg::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case 1: {
        const int pos = m_task.GetPos();
        if (m_pLoading) m_pLoading->SetProgressPos(pos);
        if (pos >= 100) KillTimer(1);
        break;
    }
    case 2:
        KillTimer(2);
        LoadFileList(1, TRUE);
        break;
    case 4:
        KillTimer(4);
        m_bCheckClicked = false;
        break;
    case 5:
        KillTimer(5);
        m_bSyncClicked = false;
        break;
    case 6: {
        // The main window's mobile-report job, once it is built.
        const int pos = MobReportProgress() ? MobReportProgress()() : 0;
        if (m_pLoading) m_pLoading->SetProgressPos(pos);
        if (pos >= 100) KillTimer(6);
        break;
    }
    default: CDialog::OnTimer(nIDEvent); break;
    }
}
