/*
 * Turns a choice in the navigation list into a visible page. OnSettingItemSelected takes the
 * entry's code from the message, and ShowPage finds or makes the page for it and swaps it with
 * m_pCurrent. The table behind PageMakers is shared by all dialogs of this class, while m_pages
 * belongs to one dialog and owns its windows. OnInitDialog must have filled the list before
 * SelectPageByName can find an entry.
 */
#include "SysSettingDlg.h"

#include "DBBackupDlgs.h"
#include "LogPages.h"
#include "RptMgrDlg.h"
#include "SysParamDlgs.h"
#include "Util.h"

namespace {

// A value other than "1" counts as the host machine, which gets the full list of entries.
bool IsClientMachine() { return CUtil::GetMemoryValue(L"_ISCLIENT") == L"1"; }

// Gives the page types one signature that PageMakers can store. A page whose window fails to open
// is deleted here and reported as null; ShowPage stores no null, so the next choice of that entry
// tries again.
template <class Page> CWnd* MakePage(CWnd* pShell)
{
    auto* page = new Page(pShell);
    if (!page->Create(pShell)) {
        delete page;
        return nullptr;
    }
    return page;
}

} // namespace

std::map<CString, CSysSettingDlg::PageMaker>& CSysSettingDlg::PageMakers()
{
    // Built at the first call, so another module can add its maker even while static objects are
    // still being set up.
    static std::map<CString, PageMaker> makers = {
        {L"SYSPARAM", &MakePage<CSysParamMainDlg>},
        {L"SJGL01", &MakePage<CDBBackDlg>},
        {L"LOG", &MakePage<CVelLogDlg>},
        {L"QKSJ", &MakePage<CSysClearDataDlg>},
        {L"DYMB", &MakePage<CRptMgrDlg>},
    };
    return makers;
}

CSysSettingDlg::CSysSettingDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapMessage(CVelSettingCtrl::kChosenMessage, &CSysSettingDlg::OnSettingItemSelected);
}

CSysSettingDlg::~CSysSettingDlg()
{
    // Matters only when OnDestroy did not run: that empties m_pages, so nothing is deleted twice.
    for (auto& [code, page] : m_pages) delete page;
}

BOOL CSysSettingDlg::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

DialogTemplate CSysSettingDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 800, 500);
    t.inPixels = true;
    t.style = WS_CHILD;
    return t;
}

BOOL CSysSettingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_nav.Create(CRect(0, 0, 100, 100), this, IDC_NAVIGATION);
    m_nav.ShowWindow(SW_HIDE);
    if (!IsClientMachine()) {
        m_nav.AddItem(L"YHZX01", L"公司信息", L"公司信息", L"", L"", 1);
        m_nav.AddItem(L"SYSPARAM", L"系统参数", L"系统参数", L"", L"", 1);
        m_nav.AddItem(L"SJGL01", L"数据备份恢复", L"数据备份恢复", L"", L"", 1);
        m_nav.AddItem(L"SJGL02", L"移动报表", L"移动报表", L"", L"", 1);
    }
    m_nav.AddItem(L"DYMB", L"打印模板", L"打印模板管理", L"", L"", 1);
    m_nav.AddItem(L"LOG", L"操作日志", L"操作日志", L"", L"", 1);
    if (!IsClientMachine()) {
        m_nav.AddItem(L"QKSJ", L"清空数据", L"清空数据", L"", L"", 1);
        m_nav.AddItem(L"YQM", L"邀请码", L"邀请码", L"", L"", 1);
    }
    CRect rc;
    GetClientRect(&rc);
    // OnSize ignores size messages that come before m_nav has a window, so the first layout is run
    // by hand; it also makes the hidden list visible.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    SelectPageByName(IsClientMachine() ? L"打印模板" : L"公司信息");
    return TRUE;
}

int CSysSettingDlg::SelectPageByName(CString strName)
{
    for (const tagSettingItem* item : m_nav.GetAllItems())
        if (item->strName == strName) return m_nav.SetSelectedItemByName(strName);
    // A name without an entry (a host page on a client machine) changes nothing.
    return 1;
}

CString CSysSettingDlg::GetSelectedPageCode() const
{
    const CString selected = m_nav.GetSelectedItem();
    return selected.IsEmpty() ? m_nav.GetCurrentGroup() : selected;
}

CWnd* CSysSettingDlg::Page(const CString& strCode) const
{
    auto it = m_pages.find(strCode);
    return it == m_pages.end() ? nullptr : it->second;
}

LRESULT CSysSettingDlg::OnSettingItemSelected(WPARAM wParam, LPARAM)
{
    // wParam carries a pointer to the chosen entry, which is used only during this call.
    const auto* item = reinterpret_cast<const tagSettingItem*>(wParam);
    if (!item) return 0;
    // The built-in entries, and any entry whose page another module registered.
    static const wchar_t* const kCodes[] = {L"YHZX01", L"SYSPARAM", L"SJGL01", L"QKSJ", L"LOG", L"DYMB"};
    for (const wchar_t* code : kCodes)
        if (item->strID == code) {
            ShowPage(code);
            return 0;
        }
    if (PageMakers().count(item->strID)) ShowPage(item->strID);
    return 0;
}

void CSysSettingDlg::ShowPage(const CString& strCode)
{
    CWnd* page = Page(strCode);
    if (!page) {
        auto maker = PageMakers().find(strCode);
        page = maker == PageMakers().end() ? nullptr : maker->second(this);
        if (!page) {
            // An entry without a page (not built yet, or failed to open) shows
            // an empty page rather than the last one under the new heading.
            if (m_pCurrent && m_pCurrent->IsWindow()) m_pCurrent->ShowWindow(SW_HIDE);
            m_pCurrent = nullptr;
            return;
        }
        m_pages[strCode] = page;
        CRect rc;
        GetClientRect(&rc);
        // The new page is not current yet, so OnSize has not placed it. The numbers must match
        // those in OnSize: a client area of 800 by 500 gives a page at 200,1 that is 599 wide and
        // 499 high.
        page->MoveWindow(rc.left + 200, rc.top + 1, rc.Width() - 201, rc.Height() - 1, TRUE);
    }
    if (m_pCurrent && m_pCurrent->IsWindow() && m_pCurrent == page) return;
    if (m_pCurrent && m_pCurrent->IsWindow()) m_pCurrent->ShowWindow(SW_HIDE);
    m_pCurrent = page;
    page->ShowWindow(SW_SHOW);
}

void CSysSettingDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_nav.IsWindow() || IsIconic()) return;
    CRect rc;
    GetClientRect(&rc);
    // Starting at -2 with a width of 200, the list ends at 198, two pixels short of the page.
    m_nav.MoveWindow(rc.left - 2, rc.top, 200, rc.Height() + 4);
    m_nav.ShowWindow(SW_SHOW);
    if (m_pCurrent && m_pCurrent->IsWindow()) {
        m_pCurrent->MoveWindow(rc.left + 200, rc.top + 1, rc.Width() - 201, rc.Height() - 1);
        m_pCurrent->ShowWindow(SW_SHOW);
    }
}

BOOL CSysSettingDlg::PreTranslateMessage(MSG* pMsg)
{
    // The pages swallow Escape, so it never closes the tab's page.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CSysSettingDlg::OnDestroy()
{
    CDialog::OnDestroy();
    for (auto& [code, page] : m_pages) {
        // A page may have lost its window already, but its object still has to be deleted.
        // Clearing the map and m_pCurrent afterwards keeps the destructor and a late size message
        // away from freed pages.
        if (page->IsWindow()) page->DestroyWindow();
        delete page;
    }
    m_pages.clear();
    m_pCurrent = nullptr;
}
