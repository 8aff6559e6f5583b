/*
 * Runs the report window: a toolbar with a module list and a report list above one report page at
 * a time. OnInitDialog loads the function list, from which FillModules and FillReports fill the
 * two lists. A pick, the Enter key or a request from the host or another page ends in ShowReport,
 * which checks the privilege, syncs lists and buttons and swaps pages. Pages are created on first
 * use and owned by m_pages, while m_pCurPage and m_left only point into it. Pages that were left
 * keep their rows until the cell budget is exceeded, and then the one left longest ago is emptied
 * first.
 */
#include "RptCenterMainDlg.h"

#include "DBAdapter.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "PluginMain.h"
#include "RptCenterApp.h"
#include "RptPages.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelImageMgr.h"
#include "VelListCtrl.h"
#include "VelListCtrlNew.h"

#include <algorithm>

#include <vector>

namespace {

// Modules of the function list that hold no reports of their own.
const wchar_t* const kNoReportModules[] = {L"应用超市", L"系统设置", L"Brenmora网店", L"网络名片",
                                           L"功能反馈", L"报表中心", L"移动报表",     L"数据同步"};
// Reports that print and preview.
const wchar_t* const kPrintingReports[] = {L"FHPXSBB01", L"FHKDZD01", L"FGYSDZD01", L"FZJTJBB01"};
const wchar_t kFundsReport[] = L"FZJTJBB01";
const wchar_t kProductSalesReport[] = L"FHPXSBB01";

// Missing, null, array and object values all come back as an empty text, and a number as its
// digits, so callers can compare a FuncType of 3 or "3" alike.
CString Field(const Json::Value& row, const char* name)
{
    const Json::Value& v = row[name];
    return v.isNull() || v.isArray() || v.isObject() ? CString() : CString(v.asString().c_str());
}

// A picked row's fields, "~" dropped, empty fields kept.
std::vector<CString> PickedFields(CString text)
{
    // "Stock|A01||" gives four fields: "Stock", "A01" and two empty ones. The part after the last
    // bar is always added, so even an empty text yields one field.
    text.Remove(L'~');
    std::vector<CString> out;
    int start = 0;
    for (int bar = text.Find(L'|'); bar >= 0; bar = text.Find(L'|', start)) {
        out.push_back(text.Mid(start, bar - start));
        start = bar + 1;
    }
    out.push_back(text.Mid(start));
    return out;
}

// The 10 by 10 rectangle is only a placeholder; OnSize gives the controls their real places.
void AddItem(DialogTemplate& t, const wchar_t* cls, const wchar_t* text, UINT id, DWORD style)
{
    t.items.push_back(DialogItem{cls, text, id, CRect(0, 0, 10, 10), static_cast<DWORD>(WS_CHILD | style), 0});
}

} // namespace

CRptCenterMainDlg::CRptCenterMainDlg() : CDialog(IDD)
{
    MapMessage(CVelSelectWnd::MSG_PICK, &CRptCenterMainDlg::OnPicked);
    MapMessage(MSG_SHOW_REPORT, &CRptCenterMainDlg::OnShowReportMsg);
    MapMessage(MSG_PRINT, &CRptCenterMainDlg::OnPrintRequest);
    MapCommand(IDC_OPEN, &CRptCenterMainDlg::OnOpenReport);
    MapCommand(IDC_EXPORT, &CRptCenterMainDlg::OnExport);
    MapCommand(IDC_PRINT, &CRptCenterMainDlg::OnPrint);
    MapCommand(IDC_PREVIEW, &CRptCenterMainDlg::OnPreview);
    MapCommand(IDC_DAY_PRINT, &CRptCenterMainDlg::OnDayPrint);
    MapCommand(IDC_DAY_PREVIEW, &CRptCenterMainDlg::OnDayPreview);
    MapCommand(IDC_ACC_MODE, &CRptCenterMainDlg::OnAccountMode);
}

CRptCenterMainDlg::~CRptCenterMainDlg() = default;

DialogTemplate CRptCenterMainDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 600);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"宋体";
    t.fontSize = 9;
    AddItem(t, L"STATIC", L"功能模块", IDC_MODULE_LABEL, WS_VISIBLE | SS_CENTERIMAGE);
    AddItem(t, L"STATIC", L"报表名称", IDC_REPORT_LABEL, WS_VISIBLE | SS_CENTERIMAGE);
    AddItem(t, L"BUTTON", L"打开报表", IDC_OPEN, WS_VISIBLE | BS_OWNERDRAW);
    AddItem(t, L"BUTTON", L"导出", IDC_EXPORT, WS_VISIBLE | BS_OWNERDRAW);
    // From here to the check box the items lack WS_VISIBLE: ShowCodeButtons reveals them for the
    // reports that use them.
    AddItem(t, L"BUTTON", L"打印", IDC_PRINT, BS_OWNERDRAW);
    AddItem(t, L"BUTTON", L"预览", IDC_PREVIEW, BS_OWNERDRAW);
    AddItem(t, L"BUTTON", L"打印日销售额", IDC_DAY_PRINT, BS_OWNERDRAW);
    AddItem(t, L"BUTTON", L"预览", IDC_DAY_PREVIEW, BS_OWNERDRAW);
    AddItem(t, L"BUTTON", L"营业报表模式", IDC_ACC_MODE, BS_AUTOCHECKBOX);
    AddItem(t, L"STATIC", L"报表名称：货品销售报表", IDC_TITLE, WS_VISIBLE);
    return t;
}

BOOL CRptCenterMainDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_lblTitle.SubclassDlgItem(IDC_TITLE, this);
    m_lblTitle.SetTextFont(CVelRptCenterApp::Get().TitleFont());
    m_lblModule.SubclassDlgItem(IDC_MODULE_LABEL, this);
    m_lblReport.SubclassDlgItem(IDC_REPORT_LABEL, this);
    m_modules.Create(this, IDC_MODULES, 7, 1);
    m_reports.Create(this, IDC_REPORTS, 7, 1);
    // Must be loaded before FillModules below; FindReportRow and the privilege checks read the
    // same list.
    m_funcs = CDBAdapter::GetInstance()->GetFuncJsonList();
    m_modules.SetEditEnable(0);
    m_reports.SetEditEnable(0);

    m_btnOpen.SubclassDlgItem(IDC_OPEN, this);
    m_btnOpen.SetRedBtn(1);
    m_btnExport.SubclassDlgItem(IDC_EXPORT, this);
    m_btnExport.SetLogoImage(L"\\images\\toolbar\\export.png");
    const wchar_t* const left[] = {L"\\images\\toolbar\\more_left_normal.png", L"\\images\\toolbar\\more_left_on.png",
                                   L"\\images\\toolbar\\more_left_press.png"};
    const wchar_t* const right[] = {L"\\images\\toolbar\\more_right_normal.png",
                                    L"\\images\\toolbar\\more_right_on.png",
                                    L"\\images\\toolbar\\more_right_press.png"};
    for (CVelBtn* b : {&m_btnPrint, &m_btnDayPrint}) {
        b->SubclassDlgItem(b == &m_btnPrint ? IDC_PRINT : IDC_DAY_PRINT, this);
        b->SetBackgroundImage(left[0], left[1], left[2], L"", L"");
        b->SetLogoImage(L"\\images\\toolbar\\print.png");
    }
    for (CVelBtn* b : {&m_btnPreview, &m_btnDayPreview}) {
        b->SubclassDlgItem(b == &m_btnPreview ? IDC_PREVIEW : IDC_DAY_PREVIEW, this);
        b->SetBackgroundImage(right[0], right[1], right[2], L"", L"");
    }
    m_chkAccMode.SubclassDlgItem(IDC_ACC_MODE, this);

    FillModules();
    m_chkAccMode.SetCheck(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"ACCQUERYMODEL", L"0") == L"1" ? 1 : 0);
    // OnSize ignores size messages until every control exists, so the first layout is asked for by
    // hand below.
    m_bReady = true;
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

void CRptCenterMainDlg::FillModules()
{
    CStringArray rows;
    if (m_funcs.isArray())
        for (const Json::Value& f : m_funcs) {
            // Type "1" marks a module and type "3" a report, which names its module in ParentCode.
            if (Field(f, "FuncType") != L"1") continue;
            const CString name = Field(f, "FuncName");
            bool skip = false;
            for (const wchar_t* n : kNoReportModules) skip = skip || name == n;
            if (skip) continue;
            CString row;
            row.Format(L"%s|%s||", name.GetString(), Field(f, "FuncCode").GetString());
            rows.Add(row);
        }
    m_modules.SetListData(rows);
    m_modules.SetSelItemByIndex(0);
    // Row "Stock|A01||" gives "A01" at index 1. The code is taken from the row itself, so the
    // report list can be filled without waiting for a pick message.
    m_strModule = rows.IsEmpty() ? CString() : PickedFields(rows[0])[1];
    FillReports(m_strModule, CString());
}

// Rebuilds the report list for one module and makes strReport the current choice. An empty
// strReport selects the prompt row and leaves no report chosen.
void CRptCenterMainDlg::FillReports(const CString& strModule, const CString& strReport)
{
    CStringArray rows;
    // The prompt row has an empty code, which OnPicked answers with a hint instead of opening
    // anything.
    rows.Add(L"请选择报表名称|||");
    if (m_funcs.isArray())
        for (const Json::Value& f : m_funcs) {
            if (Field(f, "FuncType") != L"3" || Field(f, "ParentCode") != strModule) continue;
            // Reports guarded by no known privilege, held ones, and all for an administrator.
            if (!Field(f, "IsPrivCode").IsEmpty() && Field(f, "IsEnable").IsEmpty()) continue;
            CString row;
            row.Format(L"%s|%s||", Field(f, "FuncName").GetString(), Field(f, "FuncCode").GetString());
            rows.Add(row);
        }
    m_reports.SetListData(rows);
    m_reports.SetEditEnable(0);
    m_strReport = strReport;
    // Column 1 of a row is the code, so the selection goes by code and not by the displayed name.
    if (!strReport.IsEmpty()) m_reports.SetSelItemByVal(strReport, 1);
    else m_reports.SetSelItemByIndex(0);
}

// Returns the first match, or null for a code that is not in the list. The pointer leads into
// m_funcs and holds only as long as that list is unchanged.
const Json::Value* CRptCenterMainDlg::FindReportRow(const CString& code) const
{
    if (!m_funcs.isArray()) return nullptr;
    for (const Json::Value& f : m_funcs)
        if (Field(f, "FuncType") == L"3" && Field(f, "FuncCode") == code) return &f;
    return nullptr;
}

// With bPrint false the print and preview buttons stay as they are, so a mere pick does not
// disturb those of the report on show. An empty code hides the check box and the day buttons.
void CRptCenterMainDlg::ShowCodeButtons(const CString& code, bool bPrint)
{
    if (bPrint) {
        bool prints = false;
        for (const wchar_t* c : kPrintingReports) prints = prints || code == c;
        m_btnPrint.ShowWindow(prints ? SW_SHOW : SW_HIDE);
        m_btnPreview.ShowWindow(prints ? SW_SHOW : SW_HIDE);
    }
    // The check box and the day print button share a place in the toolbar. They hang on different
    // report codes, so they are never shown together here.
    m_chkAccMode.ShowWindow(code == kFundsReport ? SW_SHOW : SW_HIDE);
    const int day = code == kProductSalesReport ? SW_SHOW : SW_HIDE;
    m_btnDayPrint.ShowWindow(day);
    m_btnDayPreview.ShowWindow(day);
}

LRESULT CRptCenterMainDlg::OnPicked(WPARAM wParam, LPARAM lParam)
{
    m_chkAccMode.ShowWindow(SW_HIDE);
    m_btnDayPrint.ShowWindow(SW_HIDE);
    m_btnDayPreview.ShowWindow(SW_HIDE);
    // In the picked text the name is read from field 1 and the code from field 2, one further
    // along than in the rows built by FillModules and FillReports. Texts with fewer than three
    // fields are ignored.
    const std::vector<CString> f = PickedFields(wParam ? reinterpret_cast<const wchar_t*>(wParam) : L"");
    if (f.size() >= 3) {
        const CString code = f[2];
        if (static_cast<UINT>(lParam) == IDC_MODULES) {
            // Picking the same module again must not refill the report list, as that would drop
            // the chosen report.
            if (code != m_strModule) {
                m_strModule = code;
                FillReports(code, CString());
            }
        } else if (static_cast<UINT>(lParam) == IDC_REPORTS) {
            if (code.IsEmpty()) {
                CRect rc;
                m_reports.GetWindowRect(&rc);
                ::ShowPopupTips(L"请选择需要查看的报表名称！", this, rc.left + 20, rc.top, ARROW_BOTTOM_CENTER, L"", 2000);
            } else if (code != m_strReport) {
                // The page is created before the choice is adopted, so a report without a page
                // never becomes m_strReport. Picking the report already chosen does nothing.
                if (GetOrCreatePage(code)) {
                    m_strReport = code;
                    OnOpenReport();
                } else {
                    // The earlier choice stays.
                    FillReports(m_strModule, m_strReport);
                    CString text;
                    text.Format(L"【%s】正在开发中...", f[1].GetString());
                    CRptCenterBLL::ToolTip(this, text);
                }
            }
        }
    }
    // The shown report keeps its own buttons whatever was picked.
    ShowCodeButtons(m_pCurPage ? m_strCaption : CString(), false);
    return 0;
}

void CRptCenterMainDlg::OnOpenReport()
{
    if (m_strReport.IsEmpty()) {
        CRect rc;
        m_reports.GetWindowRect(&rc);
        ::ShowPopupTips(L"请选择报表名称！", this, rc.left + 20, rc.top, ARROW_BOTTOM_CENTER, L"", 2000);
        return;
    }
    // Rebuilds the list with the chosen report selected before it is shown.
    FillReports(m_strModule, m_strReport);
    ShowReport(m_strReport);
}

void CRptCenterMainDlg::ShowReport(const CString& code)
{
    // A link from another page may name a report the operator was not given.
    if (const Json::Value* row = FindReportRow(code);
        row && !Field(*row, "IsPrivCode").IsEmpty() && Field(*row, "IsEnable").IsEmpty()) {
        // Refused before anything changes, so lists, buttons and the current page stay as they
        // were. A code that is not in the function list has no row to check and goes on.
        CRptCenterBLL::ToolTip(this, L"您没有权限，请联系管理员！");
        return;
    }
    ShowCodeButtons(code, true);
    m_strCaption = code;
    m_strReport = code;
    const Json::Value* row = FindReportRow(code);
    const CString parent = row ? Field(*row, "ParentCode") : CString();
    // A report of another module, reached by a link for example, moves the module box along and
    // refills the report list. Within the same module only the selection changes.
    if (row && parent != m_strModule) {
        m_strModule = parent;
        m_modules.SetSelItemByVal(parent, 1);
        FillReports(parent, code);
    } else {
        m_reports.SetSelItemByVal(code, 1);
    }
    // An empty code only updates lists and buttons; the page on show stays.
    if (code.IsEmpty()) return;
    CDialog* page = GetOrCreatePage(code);
    if (!page) {
        CRptCenterBLL::ToolTip(this, L"该报表正在开发中...");
        return;
    }
    // A page coming back must leave the list of left pages first, or the budget pass at the end
    // could empty it while it is on show.
    std::erase(m_left, page);
    // Asking for the page already shown neither hides it nor counts it as left.
    if (m_pCurPage && m_pCurPage != page) {
        m_pCurPage->ShowWindow(SW_HIDE);
        TellLists(m_pCurPage, 0);
        // Its rows stay for when it is picked again, as long as memory allows.
        m_left.push_back(m_pCurPage);
    }
    m_pCurPage = page;
    m_pCurPage->ShowWindow(SW_SHOW);
    TellLists(m_pCurPage, 5);
    // Runs after the swap so that the page just left is counted. It stands last in m_left, so its
    // rows are the last to go.
    KeepLeftPagesInBudget();
}

// Adds up rows times columns over all list controls below the page, at any depth: 1000 rows in 12
// columns count as 12000 cells. A list without a header or columns counts as one column. Returns 0
// for a page without a window.
size_t CRptCenterMainDlg::PageCells(CWnd* pPage)
{
    struct Walk {
        static BOOL CALLBACK Each(HWND h, LPARAM lp)
        {
            // Only windows with a permanent CWnd object are found here; for others the pointer is
            // null and the walk goes on.
            auto* list = dynamic_cast<CListCtrl*>(CWnd::FromHandlePermanent(h));
            if (!list) return TRUE;
            const CHeaderCtrl* header = list->GetHeaderCtrl();
            const int columns = header ? header->GetItemCount() : 1;
            *reinterpret_cast<size_t*>(lp) +=
                static_cast<size_t>(list->GetItemCount()) * static_cast<size_t>(columns > 0 ? columns : 1);
            return TRUE;
        }
    };
    size_t cells = 0;
    if (pPage && pPage->GetSafeHwnd()) ::EnumChildWindows(pPage->GetSafeHwnd(), &Walk::Each, reinterpret_cast<LPARAM>(&cells));
    return cells;
}

// With a budget of 100 and left pages of 60, 30 and 40 cells, oldest first, the total of 130 drops
// to 70 once the first is emptied, and the loop ends. The current page is not in m_left, so it is
// neither counted nor emptied.
void CRptCenterMainDlg::KeepLeftPagesInBudget()
{
    size_t total = 0;
    for (CDialog* page : m_left) total += PageCells(page);
    while (total > m_nKeptCells && !m_left.empty()) {
        CDialog* oldest = m_left.front();
        // Only its place among the left pages goes; m_pages still owns the page, so it opens again
        // without being recreated.
        m_left.erase(m_left.begin());
        // Counted before the page is told to drop its data, since afterwards its cells could read
        // as 0. The min keeps the unsigned total from wrapping below zero.
        total -= std::min(total, PageCells(oldest));
        // The page gets the first chance to free what it holds; the walk below clears the rows
        // still in its lists.
        oldest->SendMessage(MSG_PAGE_COMMAND, CMD_HIDDEN, 0);
        // Its face says why the list is empty when it is picked again. A
        // page that keeps nothing but its lists leaves their rows to go here:
        // the note must not stand over rows still shown, nor the rows stay
        // outside the budget.
        struct Walk {
            static BOOL CALLBACK Each(HWND h, LPARAM)
            {
                if (auto* list = dynamic_cast<CVelListCtrlBase*>(CWnd::FromHandlePermanent(h))) {
                    if (list->GetItemCount() > 0) {
                        // Each kind frees the cells it keeps beside the view's rows.
                        if (auto* grid = dynamic_cast<CVelListCtrlNew*>(list)) grid->DeleteAllItems();
                        else if (auto* plain = dynamic_cast<CVelListCtrl*>(list)) plain->DeleteAllItems();
                        else list->CListCtrl::DeleteAllItems();
                    }
                    // A list without a totals row says it across its empty rows.
                    if (!list->IsSumShown()) {
                        list->SetEmptyNote(L"请重新统计");
                        return TRUE;
                    }
                    const CHeaderCtrl* header = list->GetHeaderCtrl();
                    // With 8 columns this is 7. An empty header gives -1, which the call below
                    // turns into 0.
                    const int last = header ? header->GetItemCount() - 1 : 0;
                    list->ClearSumList();
                    list->SetSumText(0, L"请重新统计", RGB(201, 93, 55), last > 0 ? last : 0, DT_CENTER);
                    list->Invalidate();
                }
                return TRUE;
            }
        };
        ::EnumChildWindows(oldest->GetSafeHwnd(), &Walk::Each, 0);
    }
}

CDialog* CRptCenterMainDlg::FindPage(const CString& code) const
{
    const auto it = m_pages.find(code);
    return it == m_pages.end() ? nullptr : it->second.get();
}

// Returns the page made earlier, with its rows, or creates it now. Null means that there is no
// maker for the code or that creation failed; nothing is stored then, so the next request tries
// again.
CDialog* CRptCenterMainDlg::GetOrCreatePage(const CString& code)
{
    if (CDialog* page = FindPage(code)) return page;
    const vel::rpt::PageMaker make = vel::rpt::FindPageMaker(code);
    if (!make) return nullptr;
    std::unique_ptr<CDialog> page(make(this, code));
    if (!page || !page->Create(page->m_nIDTemplate, this)) return nullptr;
    // The 51 leaves a new page one pixel shorter than the 50 used in OnSize: 549 against 550 in a
    // window 600 high.
    PlacePage(page.get(), 51);
    // The map takes ownership only once the window exists, and the raw pointer returned stays
    // valid until OnDestroy clears the map.
    return (m_pages[code] = std::move(page)).get();
}

void CRptCenterMainDlg::PlacePage(CDialog* page, int nHeightLess)
{
    CRect rc;
    GetClientRect(&rc);
    page->MoveWindow(rc.left + kPageLeft, kPageTop, rc.Width() - 1, rc.Height() - nHeightLess);
}

// Sends nShown to every list view below the page. ShowReport passes 0 for the page it hides and 5
// for the one it shows.
void CRptCenterMainDlg::TellLists(CWnd* pPage, WPARAM nShown)
{
    struct Walk {
        static BOOL CALLBACK Each(HWND h, LPARAM lp)
        {
            wchar_t cls[64] = {};
            ::GetClassName(h, cls, 64);
            // Matching by window class also reaches list views that have no CWnd object. The
            // buffer starts zeroed, so a failed class lookup matches nothing.
            if (CString(cls) == L"SysListView32") ::SendMessage(h, MSG_LIST_SHOWN, static_cast<WPARAM>(lp), 0);
            return TRUE;
        }
    };
    ::EnumChildWindows(pPage->GetSafeHwnd(), &Walk::Each, static_cast<LPARAM>(nShown));
}

LRESULT CRptCenterMainDlg::OnShowReportMsg(WPARAM wParam, LPARAM lParam)
{
    const CString code(wParam ? reinterpret_cast<const wchar_t*>(wParam) : L"");
    // This can refuse or find no page and leave another report on show, which is why the current
    // page is compared below before the argument is passed on.
    ShowReport(code);
    // Only the asked report's own page gets the argument.
    if (lParam && m_pCurPage && m_pCurPage == FindPage(code))
        m_pCurPage->SendMessage(MSG_PAGE_COMMAND, CMD_ARGUMENT, lParam);
    return 0;
}

// Passes a page's print request to the host, as command 115 for a preview and 114 for anything
// else. Without data or a host it is dropped.
LRESULT CRptCenterMainDlg::OnPrintRequest(WPARAM wParam, LPARAM lParam)
{
    if (!lParam || !m_pPluginMain) return 0;
    m_pPluginMain->OnPluginCommand(wParam == PRINT_PREVIEW ? 115 : 114, lParam, 0, 0, 0);
    return 0;
}

void CRptCenterMainDlg::SendToPage(WPARAM nCmd, LPARAM lParam)
{
    // With no current page the command is dropped without a message.
    if (m_pCurPage && m_pCurPage->GetSafeHwnd()) m_pCurPage->SendMessage(MSG_PAGE_COMMAND, nCmd, lParam);
}

void CRptCenterMainDlg::OnAccountMode()
{
    // Saved at each click under the key that OnInitDialog reads, so the choice carries over to the
    // next time the window opens.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ACCQUERYMODEL", m_chkAccMode.GetCheck() ? L"1" : L"0");
}

int CRptCenterMainDlg::OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR, INT_PTR)
{
    // For command 112, p1 points to the report code and p2 is the argument for its page. The
    // message is sent, not posted, so both need to stay valid only during this call. Before the
    // window exists the command is ignored.
    if (nCmd == 112 && GetSafeHwnd()) SendMessage(MSG_SHOW_REPORT, static_cast<WPARAM>(p1), static_cast<LPARAM>(p2));
    return 0;
}

// Both keys end here and never reach the base class, whose default handling would treat them as OK
// and Cancel.
BOOL CRptCenterMainDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg && pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) {
        // Enter opens the chosen report (unless a page's own control has it); Esc does nothing.
        if (pMsg->wParam == VK_RETURN && !(m_pCurPage && ::IsChild(m_pCurPage->GetSafeHwnd(), pMsg->hwnd)))
            OnOpenReport();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CRptCenterMainDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // A minimised window would give the pages a useless size, and before m_bReady the controls may
    // not exist yet.
    if (nType == SIZE_MINIMIZED || !m_bReady) return;
    const int top = 10, h = 27;
    struct Place {
        CWnd* wnd;
        int x, w;
    };
    // Each entry is a control with its left edge and width. Print starts at 535 and is 54 wide, so
    // it ends at 589, where preview begins; the day buttons meet at 741 in the same way. The open
    // button has no width, so reports open by a pick or by Enter.
    const Place places[] = {{&m_lblModule, 10, 60},     {&m_modules, 70, 150},     {&m_lblReport, 225, 60},
                            {&m_reports, 285, 150},     {&m_btnOpen, 435, 0},      {&m_btnExport, 455, 70},
                            {&m_btnPrint, 535, 54},     {&m_btnPreview, 589, 42},  {&m_btnDayPrint, 641, 100},
                            {&m_btnDayPreview, 741, 60}};
    // The print half ends where the preview half begins (no shared column).
    for (const Place& p : places)
        if (p.wnd->GetSafeHwnd()) p.wnd->MoveWindow(p.x, top, p.w, h);
    m_chkAccMode.MoveWindow(641, top + 5, 150, 22);
    // The title label gets no height, so it takes up no room above the page.
    m_lblTitle.MoveWindow(0, top + 27, cx, 0);
    // Hidden pages too, so a page shown later fits the window as it is now.
    for (auto& [code, page] : m_pages) {
        if (!page->GetSafeHwnd()) continue;
        // Moving a page does not show it; only the current one is shown below.
        PlacePage(page.get(), 50);
        if (page.get() == m_pCurPage) page->ShowWindow(SW_SHOW);
    }
    Invalidate();
}

void CRptCenterMainDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    // Two pixels wider than the window on each side, so the side edges of the background image
    // fall outside the view.
    CRect bar(rc.left - 2, 0, rc.right + 2, kPageTop);
    // Without the image the bar gets a flat colour, so the toolbar is painted either way.
    if (CVelImage* bg = CVelImageMgr::GetInstance()->GetImage(L"\\images\\toolbar\\toolbar_bg.png"))
        bg->Draw9grid(mem.GetSafeHdc(), bar, CRect(5, 5, 5, 5));
    else
        mem.FillSolidRect(&bar, RGB(244, 247, 252));
}

void CRptCenterMainDlg::OnDestroy()
{
    // The borrowed pointers are dropped before the pages they point to. Each page's window is then
    // destroyed while its object still exists, and clearing the map frees the objects.
    m_pCurPage = nullptr;
    m_left.clear();
    for (auto& [code, page] : m_pages)
        if (page->GetSafeHwnd()) page->DestroyWindow();
    m_pages.clear();
    CDialog::OnDestroy();
}

void CRptCenterMainDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    // Comes after the base class has finished with the window, and nothing here touches the object
    // afterwards.
    CVelRptCenterApp::Get().WindowGone(this);
}
