/*
 * Shows an app catalogue as group tabs, a list of app cards and a panel of recommended apps.
 * OnInitDialog imports the catalogue file and posts MSG_RELOADAPPS; OnReloadApps rebuilds the
 * tabs, the cards and the panel, then arms the timer that starts the logo thread. The logo and
 * catalogue workers report back by posted messages, whose handlers refill the page on its own
 * thread. Both share m_hStopEvent's lifetime rule: the page joins them before its members go. The
 * raw pointers m_pSelected and m_pHover point into m_groups, so each rebuild must go through
 * FreeGroups.
 */
#include "RightChild.h"

#include "CloudHost.h"
#include "JsonHelper.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "ShellUi.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelImageMgr.h"
#include "VelMainBLL.h"
#include "VelMainDlg.h"
#include "cloud/AppCatalogue.h"
#include "cloud/AppMarketParts.h"

#include <json/value.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Relative to the program folder and starting with a backslash, the form the AppLogo column needs
// too, since FillAppList joins folder and logo without adding a separator.
const wchar_t kMarketDefaultLogo[] = L"\\mainframe\\skin\\dialog\\default_app_logo.png";
const COLORREF kMarketText = RGB(60, 60, 60);

// A column of a row of QueryApps (every value is text there; NULL is empty).
CString MarketRowText(const Json::Value& row, const char* name, const wchar_t* pszDefault = L"")
{
    // A missing column, a NULL and a value that is not text give the default, and so does an empty
    // text below. A column read with L"0" therefore always has something to parse.
    if (!row.isObject() || !row.isMember(name) || !row[name].isString()) return pszDefault;
    CString text(vel::Utf8ToWide(row[name].asString()).c_str());
    return text.IsEmpty() ? CString(pszDefault) : text;
}

// The rows of a QueryApps answer ("FData"); none for an empty or bad answer.
Json::Value MarketRows(const CString& strAnswer)
{
    Json::Value doc;
    // The object test comes before doc["FData"] because jsoncpp does not accept a member lookup on
    // an array or a plain value. Callers can loop over the null value returned here, as it has no
    // elements.
    if (strAnswer.IsEmpty() || !CJsonHelper::ParseJsonData(strAnswer, doc) || !doc.isObject()) return Json::Value();
    const Json::Value& rows = doc["FData"];
    return rows.isArray() ? rows : Json::Value();
}

CString AppInfoPath() { return CUtil::GetCurrentPath() + L"\\AppInfo.txt"; }

} // namespace

CRightChild::CRightChild(CWnd* pParent) : CDialog(IDD, pParent)
{
    // Manual reset, so once set it stays set: every later Stopping() sees it, on the page's thread
    // and on the logo thread. An auto-reset event would be used up by the first wait.
    m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    MapCommand(IDC_SEARCHBTN, &CRightChild::OnBnClickedSearch);
    MapMessage(MSG_DOWNLOADAPP, &CRightChild::OnDownloadApp);
    MapMessage(MSG_SHOWDETAIL, &CRightChild::OnShowAppDetail);
    MapMessage(MSG_INSTALLAPP, &CRightChild::OnInstallApp);
    MapMessage(MSG_RELOADAPPS, &CRightChild::OnReloadApps);
    MapMessage(MSG_OPENDETAIL, &CRightChild::OnOpenAppDetail);
    MapMessage(MSG_REINSTALLAPP, &CRightChild::OnReinstallApp);
    MapMessage(MSG_RELFUNC, &CRightChild::OnOpenRelFunc);
    MapMessage(MSG_RELFUNC_APP, &CRightChild::OnOpenRelFunc);
    MapMessage(MSG_LOGOSDONE, &CRightChild::OnLogosDone);
    MapMessage(MSG_CATALOGUEDONE, &CRightChild::OnCatalogueDone);
    MapCommand(IDC_RELOAD, &CRightChild::OnReload);
}

CRightChild::~CRightChild()
{
    // The workers use this object's members, so both are joined before anything is torn down, and
    // the event is closed last because the logo thread polls it. A std::thread destroyed while
    // still joinable would end the program. After a normal OnDestroy there is nothing left to join
    // here.
    StopLogoThread();
    if (m_catalogueThread.joinable()) m_catalogueThread.join();
    if (m_hStopEvent) CloseHandle(m_hStopEvent);
}

BOOL CRightChild::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

DialogTemplate CRightChild::GetTemplate() const
{
    DialogTemplate t = vel::cloud::PageTemplate(L"应用超市");
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    // Created without WS_VISIBLE; OnInitDialog shows the list once the page is laid out and the
    // import has run.
    t.items.push_back({L"SysListView32", L"", IDC_APPLIST, CRect(0, 95, 495, 450),
                       WS_CHILD | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SINGLESEL | LVS_NOCOLUMNHEADER});
    t.items.push_back({L"EDIT", L"", IDC_SEARCHEDIT, CRect(420, 9, 612, 37),
                       WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL});
    t.items.push_back({L"BUTTON", L"", IDC_SEARCHBTN, CRect(612, 9, 680, 37), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW});
    return t;
}

CVelMainDlg* CRightChild::Host() const { return VelMainDlg(); }

// A wait of 0 ms only polls the event. If the event could not be created this stays false, and the
// threads are then only waited for, not cut short through it.
bool CRightChild::Stopping() const { return m_hStopEvent && WaitForSingleObject(m_hStopEvent, 0) == WAIT_OBJECT_0; }

BOOL CRightChild::OnInitDialog()
{
    CDialog::OnInitDialog();
    vel::cloud::MakeSongFont(m_fontBold, 12, FW_BOLD);
    CVelImageMgr* images = CVelImageMgr::GetInstance();
    m_pTitle = images->GetImage(L"\\mainframe\\skin\\AppStore\\AppStoreTitle.png");
    m_pSep = images->GetImage(L"\\mainframe\\skin\\dialog\\Sep.png");
    m_pTabHover = images->GetImage(L"\\mainframe\\skin\\AppStore\\title_hover.png");
    m_pTabPress = images->GetImage(L"\\mainframe\\skin\\AppStore\\title_press.png");
    m_pTopBack = images->GetImage(L"\\mainframe\\skin\\AppStore\\top_bg.png");

    m_wndRecommend.Create(CRect(0, 0, 100, 100), this, IDC_RELFUNC);
    m_listApps.SubclassDlgItem(IDC_APPLIST, this);
    m_listApps.ShowWindow(SW_HIDE);
    m_btnSearch.SubclassDlgItem(IDC_SEARCHBTN, this);
    m_btnSearch.SetBackgroundImage(L"\\mainframe\\skin\\AppStore\\btn_search_normal.png",
                                   L"\\mainframe\\skin\\AppStore\\btn_search_on.png",
                                   L"\\mainframe\\skin\\AppStore\\btn_search_press.png");
    // The button pictures carry no glyph of their own: the word says what it does.
    m_btnSearch.SetWindowTextW(L"搜索");
    m_editSearch.SubclassDlgItem(IDC_SEARCHEDIT, this);
    m_editSearch.SetBkImage(L"\\mainframe\\skin\\AppStore\\app_search_normal.png",
                            L"\\mainframe\\skin\\AppStore\\app_search_on.png");
    m_editSearch.SetTips(L"请输入应用名称");
    m_btnReload.Create(L"重新加载", WS_CHILD | WS_TABSTOP | BS_OWNERDRAW, CRect(0, 0, 100, 30), this, IDC_RELOAD);
    m_btnReload.SetRedBtn(1);

    CRect rc;
    GetClientRect(&rc);
    // OnSize returns early while the list does not exist, so the layout is done here once, after
    // all the controls are made.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());

    // The import runs before the reload is posted, as the reload reads what it stored. Posting
    // lets this function finish first, so the tabs and cards are filled from the message loop.
    OnGetAppInfo();
    PostMessage(MSG_RELOADAPPS, 0, 0);
    m_listApps.ShowWindow(SW_SHOW);
    return TRUE;
}

int CRightChild::OnGetAppInfo()
{
    // A closing page stores nothing.
    return vel::appmarket::ImportAppInfo(AppInfoPath(), [this] { return Stopping(); });
}

void CRightChild::FreeGroups()
{
    // Both pointers refer to objects owned by m_groups and are cleared before those objects are
    // deleted, so no paint or mouse handler can meet a stale one.
    m_pSelected = nullptr;
    m_pHover = nullptr;
    m_groups.clear();
}

void CRightChild::LoadAppGroups()
{
    FreeGroups();
    Json::Value rows;
    try {
        rows = CVelMainBLL::GetAppGroups();
    } catch (...) {
        // A failed query is treated like an empty answer: no tabs and no selection, and
        // ListSelectedGroup then lists the apps of all groups.
        rows = Json::Value();
    }
    if (!rows.isArray()) return;
    for (const Json::Value& row : rows) {
        auto group = std::make_unique<AppGroup>();
        group->nAppType = static_cast<int>(std::wcstol(MarketRowText(row, "AppType", L"1").GetString(), nullptr, 10));
        group->strCode = MarketRowText(row, "appGroupCode");
        group->strName = MarketRowText(row, "appGroupName");
        m_groups.push_back(std::move(group));
    }
    // The first tab is the default; OnReloadApps may replace it with the one the user had. The
    // address is that of the AppGroup itself, held by unique_ptr, so it does not depend on where
    // the vector keeps its elements.
    if (!m_groups.empty()) m_pSelected = m_groups.front().get();
    // More groups may take another row of tabs: the list makes room.
    if (IsWindow()) {
        CRect rc;
        GetClientRect(&rc);
        OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    }
}

void CRightChild::FillAppList(int nAppType, const CString& strName, GroupScope nScope, const CString& strGroupCode)
{
    // The request is stored as it was asked, before the scope is resolved, so that OnLogosDone can
    // repeat it. A stored SCOPE_SELECTED is resolved again then, against the tab selected at that
    // time.
    m_nListType = nAppType;
    m_strListName = strName;
    m_nListScope = nScope;
    m_strListGroup = strGroupCode;
    m_listApps.ClearAllItem();
    CString code = strGroupCode;
    // The selected tab's code replaces the one passed in; without a selected tab the scope widens
    // to all groups.
    if (nScope == SCOPE_SELECTED) {
        if (m_pSelected) code = m_pSelected->strCode;
        else nScope = SCOPE_ALL;
    }
    // Only SCOPE_ALL leaves the group out of the query. The other scopes pass the code even when
    // it is empty, which is how ListSelectedGroup asks for a tab that has a type but no code.
    const CString answer = nScope == SCOPE_ALL ? CVelMainBLL::QueryApps(nAppType, 0, strName, CString())
                                               : CVelMainBLL::QueryAppsOfGroup(nAppType, 0, strName, code);
    const Json::Value rows = MarketRows(answer);
    const CString folder = CUtil::GetCurrentPath();
    CVelImageMgr* images = CVelImageMgr::GetInstance();
    for (const Json::Value& row : rows) {
        auto* item = new tagListItemInfo;
        item->strAppCode = MarketRowText(row, "AppCode");
        item->strGroupCode = MarketRowText(row, "appGroupCode");
        item->strAppName = MarketRowText(row, "AppName");
        const CString logo = MarketRowText(row, "AppLogo");
        // The catalogue may name a logo that has not been downloaded yet. The file is looked for
        // on every filling, so the default picture gives way to the real one when OnLogosDone
        // fills the list again.
        item->pLogo = images->GetImage(!logo.IsEmpty() && CUtil::FileIsExist(folder + logo) ? logo
                                                                                              : CString(kMarketDefaultLogo));
        item->strAppDesp = MarketRowText(row, "AppDesp");
        item->strUrl = MarketRowText(row, "Url");
        item->strAppPrice = MarketRowText(row, "AppPrice", L"0");
        item->strAppDicPrice = MarketRowText(row, "AppDicPrice", L"0");
        item->strCommentCount = MarketRowText(row, "CommentCount", L"0");
        item->strAppGrade = MarketRowText(row, "AppGrade", L"0");
        item->strAppSize = MarketRowText(row, "AppSize", L"0");
        item->strNewVersion = MarketRowText(row, "NewVersion");
        item->strCurVersion = MarketRowText(row, "CurVersion");
        item->strAppUpdateDate = MarketRowText(row, "AppUpdateDate");
        item->strExpanPropt = MarketRowText(row, "expanPropt");
        item->bInstalled = std::wcstol(MarketRowText(row, "Installed", L"0").GetString(), nullptr, 10) != 0;
        // nUpdate is set only for installed apps, and an equal or lower version offered gives 0,
        // not a negative number.
        if (item->bInstalled) {
            // Positive when the version offered is above the one installed.
            const int update = CUtil::IsNeedUpdate(item->strNewVersion, item->strCurVersion);
            item->nUpdate = update > 0 ? update : 0;
        }
        // Any price above zero gives 2: "9.90" gives 2, while "0.00" and the default "0" give 0.
        item->nBuyFlag = std::wcstod(item->strAppDicPrice.GetString(), nullptr) > 0 ? 2 : 0;
        m_listApps.AddVelItem(item);
    }
    // Called after the last card is added, because the reload button depends on the list's item
    // count.
    ShowEmptyState();
}

void CRightChild::ShowEmptyState()
{
    if (!m_listApps.IsWindow()) return;
    // "数据加载中..." is only true while something loads: an empty catalogue
    // (the service was not reached) says so and offers to load it again; a
    // search that finds nothing says that.
    bool catalogueEmpty = true;
    // The whole catalogue is asked for again, without type, name or group, to tell an empty
    // catalogue from a search or tab without a match. If the query throws, the catalogue counts as
    // empty and the reload button can be offered.
    try {
        catalogueEmpty = MarketRows(CVelMainBLL::QueryApps(-1, 0, CString(), CString())).empty();
    } catch (...) {
    }
    const bool loading = m_bCatalogueRunning.load();
    if (loading) m_listApps.SetEmptyText(L"数据加载中...");
    else if (catalogueEmpty) m_listApps.SetEmptyText(L"应用数据加载失败，请检查网络连接后点击“重新加载”。");
    else m_listApps.SetEmptyText(L"没有找到相关的应用。");
    // All three must hold: no fetch is running, the catalogue is empty and no card is shown. A
    // search without a match in a filled catalogue gets its text but no button.
    const bool offer = !loading && catalogueEmpty && m_listApps.GetItemCount() == 0;
    PlaceReload();
    m_btnReload.ShowWindow(offer ? SW_SHOW : SW_HIDE);
    m_btnReload.EnableWindow(offer);
}

// Centres the 100 by 30 button in the list, 40 pixels below the offset of the empty text. With a
// list 795 wide starting at 0, its left edge is (795 - 100) / 2 = 347. OnSize and ShowEmptyState
// both call this, so the button follows the list.
void CRightChild::PlaceReload()
{
    if (!m_btnReload.IsWindow() || !m_listApps.IsWindow()) return;
    CRect list;
    m_listApps.GetWindowRect(&list);
    ScreenToClient(&list);
    const int top = list.top + m_listApps.GetLook().emptyTextOffset + 40;
    m_btnReload.MoveWindow(list.left + (list.Width() - 100) / 2, top, 100, 30);
}

void CRightChild::OnReload()
{
    if (m_bCatalogueRunning.load() || Stopping()) return;
    // The flag is down, so an earlier worker has finished its fetch and the join is short. It is
    // still required: assigning to a std::thread that is joinable ends the program.
    if (m_catalogueThread.joinable()) m_catalogueThread.join();
    // Raised before the thread starts, so that ShowEmptyState already shows the loading text and a
    // second click returns at once. If the thread cannot be created, the catch block lowers it
    // again and the button comes back.
    m_bCatalogueRunning = true;
    ShowEmptyState();
    // The window handle and the path are copied for the worker, which then needs no window object;
    // it touches this only for the flag.
    const HWND page = GetSafeHwnd();
    const CString file = AppInfoPath();
    try {
        // The page holds no catalogue: the whole one is asked for.
        m_catalogueThread = std::thread([this, page, file] {
            const bool written =
                vel::appmarket::FetchCatalogue(file, CString()) == vel::appmarket::CatalogueFetch::Written;
            // Lowered before the message is posted, so that OnCatalogueDone finds it down and can
            // join the thread.
            m_bCatalogueRunning = false;
            if (::IsWindow(page)) ::PostMessage(page, MSG_CATALOGUEDONE, written ? 1 : 0, 0);
        });
    } catch (...) {
        m_bCatalogueRunning = false;
        ShowEmptyState();
    }
}

LRESULT CRightChild::OnCatalogueDone(WPARAM wParam, LPARAM)
{
    // A raised flag here means that a newer fetch has started since the message was posted.
    // Joining that one would block the page until it ends, so it is left to its own message.
    if (m_catalogueThread.joinable() && !m_bCatalogueRunning.load()) m_catalogueThread.join();
    if (Stopping()) return 0;
    // The page is rebuilt only if the file was written and the import stored a catalogue from it.
    // Otherwise the empty state is refreshed, which can offer the reload again, and the tip
    // reports the failure.
    if (wParam && OnGetAppInfo()) return OnReloadApps(0, 0);
    ShowEmptyState();
    vel::client::ShowToolTip(this, L"应用数据加载失败，请检查网络后重试！");
    return 0;
}

// Turns the selected tab into a query. A tab with a code lists that group with type 0; a tab
// without one lists by its type, with 911 reaching over all groups. Without a tab, every app that
// matches strName is listed.
void CRightChild::ListSelectedGroup(const CString& strName)
{
    if (!m_pSelected) {
        FillAppList(-1, strName, SCOPE_ALL);
        return;
    }
    if (!m_pSelected->strCode.IsEmpty()) {
        FillAppList(0, strName, SCOPE_GIVEN, m_pSelected->strCode);
    } else if (m_pSelected->nAppType == 911) {
        // The installed apps come from every group.
        FillAppList(911, strName, SCOPE_ALL);
    } else {
        FillAppList(m_pSelected->nAppType, strName, SCOPE_GIVEN, CString());
    }
}

void CRightChild::LoadRecommendApps()
{
    m_wndRecommend.RemoveAllItem();
    // The second argument, 1 here and 0 in the other queries of this page, picks the recommended
    // apps. The panel was emptied first, so repeated calls do not add the entries twice.
    const Json::Value rows = MarketRows(CVelMainBLL::QueryApps(0, 1, CString(), CString()));
    for (const Json::Value& row : rows) {
        CString logo = MarketRowText(row, "AppLogo");
        // The small picture of the logo.
        logo.Replace(L"_B", L"_S");
        m_wndRecommend.AddItem(MarketRowText(row, "AppName"), MarketRowText(row, "AppCode"), 2, 2,
                               MarketRowText(row, "AppDesp"), MarketRowText(row, "AppSize"), logo);
    }
    m_wndRecommend.Invalidate();
}

// Reached from the button and from Enter. The search stays within the selected tab, and the focus
// returns to the edit so that the user can go on typing.
void CRightChild::OnBnClickedSearch()
{
    ListSelectedGroup(m_editSearch.GetWindowStr());
    m_editSearch.SetFocus();
}

LRESULT CRightChild::OnReloadApps(WPARAM, LPARAM)
{
    // The tab the user had stays selected through the reload.
    const bool bHadTab = m_pSelected != nullptr;
    // Copies, not references: LoadAppGroups deletes the group that m_pSelected points to. bHadTab
    // is kept apart because an empty code is valid for a tab and cannot stand for "no tab".
    const CString strCode = bHadTab ? m_pSelected->strCode : CString();
    const CString strName = bHadTab ? m_pSelected->strName : CString();
    LoadAppGroups();
    // Code and name must both match, since several tabs may lack a code. If the old tab is gone,
    // the first one chosen by LoadAppGroups stays selected.
    if (bHadTab)
        for (const auto& g : m_groups)
            if (g->strCode == strCode && g->strName == strName) m_pSelected = g.get();
    // Lists without a name fragment, so a reload ends a search in the cards although the edit
    // keeps its text.
    ListSelectedGroup(CString());
    LoadRecommendApps();
    Invalidate();
    // The logo fetch waits two seconds, which lets the page appear first. OnTimer kills the timer
    // on its first tick, so each reload asks for one fetch at most.
    SetTimer(TIMER_LOGOS, 2000, nullptr);
    return 0;
}

LRESULT CRightChild::OnOpenAppDetail(WPARAM, LPARAM lParam)
{
    if (!lParam) return 0;
    // lParam is the address of the app code. It is copied at once, and the sender's text has to
    // live until then, which a sent message ensures.
    const CString code(reinterpret_cast<LPCTSTR>(lParam));
    // Asked before the first reload ran: the tabs are there first.
    if (m_groups.empty()) LoadAppGroups();
    // The tab of the app's group comes forward: the list holds that group only.
    for (const Json::Value& row : MarketRows(CVelMainBLL::QueryApps(-1, 0, code, CString()))) {
        // The query matches fragments of names and codes, so "A1" would also bring "A10". Only the
        // row with exactly this code decides the tab.
        if (MarketRowText(row, "AppCode") != code) continue;
        const CString group = MarketRowText(row, "appGroupCode");
        for (const auto& g : m_groups)
            if (g->strCode == group) {
                m_pSelected = g.get();
                Invalidate();
                break;
            }
        break;
    }
    // The default scope keeps to the tab just selected. The list is filled before the detail
    // opens, so that the app's card can be in it.
    FillAppList(-1, CString());
    m_listApps.ShowWindow(SW_SHOW);
    m_listApps.OnDetailOpen(code);
    return 0;
}

LRESULT CRightChild::OnOpenRelFunc(WPARAM wParam, LPARAM lParam)
{
    // The panel posts its entry in wParam.
    auto* entry = reinterpret_cast<tagPLUGINFUNCITEM*>(wParam ? wParam : static_cast<WPARAM>(lParam));
    if (!entry || entry->strCode.IsEmpty()) return 0;
    CVelMainDlg* host = Host();
    if (!host) {
        vel::client::ShowBox(this, L" PluginMain = NULL", 96, 0);
        return 0;
    }
    // Copied so that the text outlives the panel's entry should the command rebuild the panel. The
    // pointer handed to the host is good only until this handler returns.
    const CString code = entry->strCode;
    host->OnPluginCommand(111, reinterpret_cast<INT_PTR>(code.GetString()), 0, 0, 0);
    return 0;
}

LRESULT CRightChild::OnDownloadApp(WPARAM wParam, LPARAM lParam)
{
    CAppMarketParts* parts = CAppMarketParts::Of(this);
    if (!parts) return 0;
    return parts->Downloader().Download(static_cast<int>(wParam), reinterpret_cast<const tagListItemInfo*>(lParam));
}

LRESULT CRightChild::OnReinstallApp(WPARAM wParam, LPARAM lParam)
{
    CAppMarketParts* parts = CAppMarketParts::Of(this);
    // Without the market parts the answer here is 1, while OnDownloadApp answers 0; otherwise both
    // pass on the downloader's own result.
    if (!parts) return 1;
    return parts->Downloader().Reinstall(static_cast<int>(wParam), reinterpret_cast<const tagListItemInfo*>(lParam));
}

// The sender gets 1 in every case, so the answer does not tell whether an installation took place.
LRESULT CRightChild::OnInstallApp(WPARAM wParam, LPARAM lParam)
{
    // The app code and the file's path, both the sender's for the call.
    CAppMarketParts* parts = CAppMarketParts::Of(this);
    if (!parts || !wParam || !lParam) return 1;
    parts->Downloader().Install(reinterpret_cast<LPCTSTR>(wParam), reinterpret_cast<LPCTSTR>(lParam));
    return 1;
}

LRESULT CRightChild::OnShowAppDetail(WPARAM, LPARAM lParam)
{
    if (CAppMarketParts* parts = CAppMarketParts::Of(this))
        parts->ShowDetail(reinterpret_cast<const tagListItemInfo*>(lParam));
    return 0;
}

CString CRightChild::Caption() const
{
    return CString(L"应用超市 > ") + (m_pSelected ? m_pSelected->strName : CString());
}

void CRightChild::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Sizes that arrive before OnInitDialog has made the controls are skipped; OnInitDialog calls
    // this again itself.
    if (!m_listApps.IsWindow()) return;
    CRect rc;
    GetClientRect(&rc);
    // The tabs are placed first because TabRowsBelow reads their rectangles. With two rows the
    // second lies at 91, so below is 31 and the list starts at 95 + 31 = 126.
    LayoutTabs(rc.Width());
    const int below = TabRowsBelow();
    m_btnSearch.MoveWindow(rc.right - 88, rc.top + 9, 68, 28);
    m_editSearch.MoveWindow(rc.right - 280, rc.top + 9, 192, 28);
    m_listApps.MoveWindow(rc.left, rc.top + 95 + below, rc.right - RECOMMEND_WIDTH - rc.left,
                          rc.bottom - (rc.top + 95 + below));
    m_wndRecommend.MoveWindow(rc.right - RECOMMEND_WIDTH + 5, rc.top + 120 + below, RECOMMEND_WIDTH - 6,
                              rc.bottom - (rc.top + 120 + below));
    PlaceReload();
    // An open app detail follows the page's size.
    if (CAppMarketParts* parts = CAppMarketParts::Find(this)) parts->PlaceDetail();
    Invalidate();
}

// DrawPage fills the whole client area, so erasing it first would only cause flicker.
BOOL CRightChild::OnEraseBkgnd(CDC*) { return TRUE; }

void CRightChild::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // Declared after dc and so destroyed before it, while the paint DC it was made from still
    // exists.
    CMemDC mem(&dc, rc);
    DrawPage(&mem, rc);
}

void CRightChild::DrawPage(CDC* pDC, const CRect& rc)
{
    pDC->FillSolidRect(&rc, RGB(255, 255, 255));
    const HDC hdc = pDC->GetSafeHdc();
    if (m_pTitle && m_pTitle->IsValid()) m_pTitle->StretchBlt(hdc, 0, 0, rc.Width(), TITLE_HEIGHT, 2, 1, 10, 47);
    // The tab band grows with the rows of tabs.
    LayoutTabs(rc.Width());
    const int below = TabRowsBelow();
    if (m_pTopBack && m_pTopBack->IsValid())
        m_pTopBack->StretchBlt(hdc, 0, TITLE_HEIGHT, rc.Width(), 49 + below, 2, 0, m_pTopBack->GetWidth() - 4, 49);
    pDC->SetBkMode(TRANSPARENT);
    CFont* mainFont = Host() ? Host()->GetFont() : nullptr;
    // The font found here is put back at the end. DrawTabs and the heading select others in
    // between and rely on this one restore.
    CFont* old = pDC->SelectObject(mainFont ? mainFont : &m_fontBold);
    pDC->SetTextColor(kMarketText);
    CRect caption(12, 0, 260, TITLE_HEIGHT);
    pDC->DrawText(Caption(), &caption, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    DrawTabs(pDC, rc);
    // The recommended panel's frame and heading.
    CPen pen(PS_SOLID, 1, RGB(220, 224, 230));
    CPen* oldPen = pDC->SelectObject(&pen);
    pDC->MoveTo(rc.right - RECOMMEND_WIDTH, rc.top + 95 + below);
    pDC->LineTo(rc.right - RECOMMEND_WIDTH, rc.bottom);
    // The pen is a local object, and GDI cannot delete it while it is selected, so the old pen
    // returns before pen goes out of scope.
    pDC->SelectObject(oldPen);
    pDC->SelectObject(&m_fontBold);
    pDC->SetTextColor(RGB(99, 99, 99));
    CRect heading(rc.right - 195, rc.top + 105 + below, rc.right - 10, rc.top + 120 + below);
    pDC->DrawText(CString(L"推荐功能"), &heading, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    pDC->SelectObject(old);
}

// Gives each tab a slot of 80 + 2 * 13 = 106 pixels. At a width of 540 the left edges are 13, 119,
// 225, 331 and 437; the next would be 543, so that tab starts a second row at x = 13, y = 91. Hit
// testing, painting and the list's position all use the rectangles set here.
void CRightChild::LayoutTabs(int nWidth)
{
    int x = TAB_MARGIN;
    int y = TAB_TOP;
    for (size_t i = 0; i < m_groups.size(); ++i) {
        m_groups[i]->rcTab = CRect(x, y, x + TAB_WIDTH, y + TAB_HEIGHT);
        x += TAB_WIDTH + 2 * TAB_MARGIN;
        // Each further row lies under the last one, never over it.
        if (x >= nWidth) {
            x = TAB_MARGIN;
            y += TAB_ROW_STEP;
        }
    }
}

int CRightChild::TabRowsBelow() const
{
    // Starting at TAB_TOP makes the result 0 when there are no tabs or none has been placed yet,
    // as a new group's rectangle is all zero.
    int lastTop = TAB_TOP;
    for (const auto& group : m_groups) lastTop = std::max(lastTop, static_cast<int>(group->rcTab.top));
    return lastTop - TAB_TOP;
}

void CRightChild::DrawTabs(CDC* pDC, const CRect& rc)
{
    const HDC hdc = pDC->GetSafeHdc();
    LayoutTabs(rc.Width());
    CFont* mainFont = Host() ? Host()->GetFont() : nullptr;
    pDC->SelectObject(mainFont ? mainFont : &m_fontBold);
    for (size_t i = 0; i < m_groups.size(); ++i) {
        AppGroup* group = m_groups[i].get();
        const int x = group->rcTab.left;
        const int y = group->rcTab.top;
        COLORREF text = kMarketText;
        // The selected look wins over the hover look. The text turns white only when the pressed
        // picture is drawn, so it stays dark on the plain band if that picture is absent.
        if (group == m_pSelected && m_pTabPress && m_pTabPress->IsValid()) {
            m_pTabPress->Draw9grid(hdc, group->rcTab, CRect(5, 5, 5, 5));
            text = RGB(255, 255, 255);
        } else if (group == m_pHover && m_pTabHover && m_pTabHover->IsValid()) {
            m_pTabHover->Draw9grid(hdc, group->rcTab, CRect(5, 5, 5, 5));
        }
        pDC->SetTextColor(text);
        CRect label = group->rcTab;
        pDC->DrawText(group->strName, &label, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        // The separator stands in the middle of the 26 pixel gap, 13 pixels after the tab. The
        // last tab has none.
        if (i + 1 < m_groups.size() && m_pSep && m_pSep->IsValid())
            m_pSep->Draw(hdc, x + TAB_WIDTH + TAB_MARGIN, y + 2, 1, TAB_HEIGHT);
    }
}

CRect CRightChild::TabArea() const
{
    CRect rc;
    GetClientRect(&rc);
    return CRect(0, TITLE_HEIGHT, rc.right, rc.top + 95 + TabRowsBelow());
}

// Returns null for the gaps between tabs. The pointer belongs to m_groups and is good until the
// next FreeGroups.
CRightChild::AppGroup* CRightChild::GroupAt(CPoint point) const
{
    for (const auto& group : m_groups)
        if (group->rcTab.PtInRect(point)) return group.get();
    return nullptr;
}

void CRightChild::OnMouseMove(UINT nFlags, CPoint point)
{
    // Windows reports the leaving once per request, so tracking is asked for again on the first
    // move after OnMouseLeave has cleared the flag.
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetSafeHwnd(), 0};
        m_bTracking = ::TrackMouseEvent(&tme) != FALSE;
    }
    AppGroup* hover = GroupAt(point);
    // Repaints only when the tab under the mouse changes, not on every move.
    if (hover != m_pHover) {
        m_pHover = hover;
        if (m_listApps.IsWindowVisible()) InvalidateRect(TabArea(), FALSE);
    }
    CDialog::OnMouseMove(nFlags, point);
}

void CRightChild::OnMouseLeave()
{
    m_bTracking = false;
    if (m_pHover) {
        m_pHover = nullptr;
        InvalidateRect(TabArea(), FALSE);
    }
    CDialog::OnMouseLeave();
}

void CRightChild::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (AppGroup* group = GroupAt(point)) {
        m_pSelected = group;
        CRect top;
        // The area starts at the top of the page, not at TabArea's top of 48, because the caption
        // in the title band shows the selected tab's name too.
        GetClientRect(&top);
        top.bottom = 95 + TabRowsBelow();
        InvalidateRect(top, FALSE);
    }
    CDialog::OnLButtonDown(nFlags, point);
}

void CRightChild::OnLButtonUp(UINT nFlags, CPoint point)
{
    AppGroup* group = GroupAt(point);
    // The press selects and the release lists. If the button goes down on one tab and up on
    // another, the second is not the selected one and the list stays as it is.
    if (group && group == m_pSelected) ListSelectedGroup(CString());
    CDialog::OnLButtonUp(nFlags, point);
}

BOOL CRightChild::PreTranslateMessage(MSG* pMsg)
{
    // Escape is swallowed so that it cannot close the page, and Enter starts the search whichever
    // control of the page has the focus.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        OnBnClickedSearch();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CRightChild::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_LOGOS) {
        // Makes the timer a one-shot; without this a new fetch would be tried every two seconds.
        KillTimer(TIMER_LOGOS);
        StartLogoThread();
        return;
    }
    CDialog::OnTimer(nIDEvent);
}

void CRightChild::StartLogoThread()
{
    // One fetch at a time; a reload while one runs leaves it to finish.
    if (m_bLogoRunning.load() || Stopping()) return;
    // As in OnReload, the finished thread must be joined before m_logoThread is assigned again.
    if (m_logoThread.joinable()) m_logoThread.join();
    m_bLogoRunning = true;
    // Started on the page's thread before the worker exists, so it cannot run after the Stop in
    // StopLogoThread and undo it.
    m_logoTask.Start();
    const HWND page = GetSafeHwnd();
    const CString folder = CUtil::GetCurrentPath();
    try {
        m_logoThread = std::thread([this, page, folder] {
            CUtil::FreeIMEWindow();
            // The worker gets two ways to end early: the stop event, polled through the lambda,
            // and the task that StopLogoThread stops.
            const int fetched = vel::appmarket::DownloadAppLogos(folder, AppInfoPath(), [this] { return Stopping(); },
                                                                 &m_logoTask);
            m_bLogoRunning = false;
            if (::IsWindow(page)) ::PostMessage(page, MSG_LOGOSDONE, static_cast<WPARAM>(fetched), 0);
        });
    } catch (...) {
        m_bLogoRunning = false;
    }
}

void CRightChild::StopLogoThread()
{
    // The signals come before the join; the other way round the page would wait for all the logos.
    // A second call is harmless, and since the event stays set neither worker can be started
    // afterwards.
    if (m_hStopEvent) SetEvent(m_hStopEvent);
    m_logoTask.Stop();
    if (m_logoThread.joinable()) m_logoThread.join();
}

LRESULT CRightChild::OnLogosDone(WPARAM wParam, LPARAM)
{
    if (m_logoThread.joinable() && !m_bLogoRunning.load()) m_logoThread.join();
    // The cards shown get the logos just fetched.
    if (wParam > 0 && !Stopping()) {
        // The arguments refer to the very members FillAppList stores into, so that function must
        // not clear them before it has read its parameters.
        FillAppList(m_nListType, m_strListName, m_nListScope, m_strListGroup);
        LoadRecommendApps();
    }
    return 0;
}

void CRightChild::OnDestroy()
{
    // The running downloads end, and the page waits for its logo thread.
    m_downTask.Stop();
    StopLogoThread();
    // A fetch asked by 重新加载 ends within its time-out; its file is the
    // next opening's.
    if (m_catalogueThread.joinable()) m_catalogueThread.join();
    KillTimer(TIMER_LOGOS);
    KillTimer(TIMER_PROGRESS);
    CDialog::OnDestroy();
    // Freed after both workers have ended and the base class has handled the destruction, as are
    // the font's resources.
    FreeGroups();
    m_fontBold.DeleteObject();
}
