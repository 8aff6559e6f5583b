/*
 * Shows the call records in a small popup with tabs for missed, answered and all calls. Choosing a
 * tab or clearing the records ends in LoadCalls, which asks for the records as JSON and makes one
 * list row from each, with the kind of link the row offers. A click on such a link comes back as a
 * message to OnRowAction. That method and OnMore hide the popup and hand the work to the main
 * window, so without a main window they open nothing.
 */
#include "CallListDlg.h"

#include "MainTabCtrl.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelMainBLL.h"
#include "VelMainDlg.h"
#include "VelSubClassWnd.h"

#include <json/json.h>

CCallListDlg::CCallListDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapMessage(MSG_ROW_ACTION, &CCallListDlg::OnRowAction);
    MapMessage(CVelSubClassWnd::MSG_PAINT_BACK, &CCallListDlg::OnPaintBack);
    // OnTab needs the id of the pressed tab, so even the single answered tab is mapped as a range.
    MapCommandRange(IDC_TAB_ANSWERED, IDC_TAB_ANSWERED, &CCallListDlg::OnTab);
    MapCommandRange(IDC_TAB_MISSED, IDC_TAB_ALL, &CCallListDlg::OnTab);
    MapCommand(IDC_CLEAR, &CCallListDlg::OnClear);
    MapCommand(IDC_MORE, &CCallListDlg::OnMore);
}

DialogTemplate CCallListDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"通话记录";
    t.rect = CRect(0, 0, 255, 385);
    t.inPixels = true;
    t.style = WS_POPUP | WS_BORDER;
    t.exStyle = WS_EX_TOOLWINDOW;
    return t;
}

CVelToolRadio& CCallListDlg::Tab(int nId)
{
    // An id that is neither answered nor all gives the missed tab, which is also the one shown at
    // the start.
    return nId == IDC_TAB_ANSWERED ? m_tabAnswered : nId == IDC_TAB_ALL ? m_tabAll : m_tabMissed;
}

BOOL CCallListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"通话记录");
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, false, true, false, CString());
    // The popup opens above the anchor, which must be set beforehand. For an anchor at (500, 800)
    // it covers 410 to 665 across and 410 to 795 down, ending 5 pixels above the point.
    SetWindowPos(nullptr, m_ptAnchor.x - 90, m_ptAnchor.y - 390, 255, 385, SWP_NOZORDER | SWP_NOACTIVATE);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER, CRect(0, 0, 10, 10), this, IDC_LIST);
    struct TabDef {
        CVelToolRadio* tab;
        int id;
        const wchar_t* text;
    } tabs[] = {{&m_tabMissed, IDC_TAB_MISSED, L"未接来电"},
                {&m_tabAnswered, IDC_TAB_ANSWERED, L"已接来电"},
                {&m_tabAll, IDC_TAB_ALL, L"全部来电"}};
    for (const TabDef& t : tabs) {
        t.tab->Create(t.text, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, t.id);
        t.tab->SetTabs(1);
    }
    m_btnClear.Create(L"清空记录", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 10, 10), this, IDC_CLEAR);
    m_btnMore.Create(L"了解详情", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 10, 10), this, IDC_MORE);
    for (CVelBtn* b : {&m_btnClear, &m_btnMore})
        b->SetBackgroundImage(L"\\images\\btn\\public\\btn_normal.png", L"\\images\\btn\\public\\btn_on.png",
                              L"\\images\\btn\\public\\btn_down.png");
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    // The checked tab and the filter are set separately and have to agree; OnClear does the same.
    m_tabMissed.SetCheck(1);
    LoadCalls(L"未接");
    return TRUE;
}

void CCallListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // This button is created last, so once it exists the other controls do too.
    if (!m_btnMore.IsWindow()) return;
    m_btnClear.MoveWindow(cx - 90, cy - 35, 80, 25);
    m_btnMore.MoveWindow(10, cy - 35, 80, 25);
    m_tabMissed.MoveWindow(5, 28, 80, 25);
    m_tabAnswered.MoveWindow(87, 28, 80, 25);
    m_tabAll.MoveWindow(169, 28, 80, 25);
    // The list starts just under the tabs, which end at 53, and stops 46 pixels above the bottom.
    // With cy 385 it is 285 high and ends at 339, clear of the buttons at 350.
    m_list.MoveWindow(5, 54, cx - 10, cy - 46 - 54);
}

LRESULT CCallListDlg::OnPaintBack(WPARAM wParam, LPARAM)
{
    CRect rc;
    GetClientRect(&rc);
    // The head strip is inset by one pixel on the left and right and ends at 25, above the tabs.
    // Without a usable image nothing is drawn.
    if (CVelImage* head = CVelImageMgr::GetInstance()->GetImage(L"\\mainframe\\skin\\call\\call_list_head.png");
        head && head->IsValid())
        head->Draw9grid(reinterpret_cast<HDC>(wParam), CRect(rc.left + 1, rc.top, rc.right - 1, rc.top + 25), CRect(5, 5, 5, 5));
    return 0;
}

BOOL CCallListDlg::PreTranslateMessage(MSG* pMsg)
{
    // F1 is swallowed here, so it does not open Windows help from the popup.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CCallListDlg::LoadCalls(CString strFilter)
{
    m_strFilter = strFilter;
    m_list.ClearAllItem();
    // Drawing is off while rows are added, to avoid a repaint for each. There must be no early
    // return before it is switched on again below.
    m_list.SetRedraw(FALSE);
    const Json::Value root = CVelMainBLL::GetCallListJson(strFilter);
    // Looking up a name in a JSON value that is not an object can fail, so such an answer becomes
    // a null value and the list stays empty.
    const Json::Value data = root.isObject() ? root["FData"] : Json::Value();
    if (data.isArray()) {
        // The main window's button gets this caption whenever the records could be read, even if
        // there are none. Hiding and showing it makes it paint anew.
        if (CVelMainDlg* main = VelMainDlg())
            if (CWnd* btn = main->GetDlgItem(IDC_MAIN_CALLLIST)) {
                btn->SetWindowText(L"来电记录");
                btn->ShowWindow(SW_HIDE);
                btn->ShowWindow(SW_SHOW);
            }
        for (const Json::Value& r : data) {
            auto* item = new tagCallListItemInfo;
            // A field absent from the record gives an empty string, which the tests below rely on.
            auto text = [&](const char* name) { return CString(r[name].asString().c_str()); };
            item->strGroupName = text("GroupName");
            item->strCompanyCode = text("CompanyCode");
            item->strCompanyName = text("CompanyName");
            item->strContactName = text("ContactName");
            item->strCallType = text("CallType");
            if (item->strCallType.IsEmpty()) item->strCallType = L"未接";
            item->strTel = text("Tel");
            item->strCallTime = text("CallTime");
            // The order of the tests matters. A row without a known contact gets 1 even if it has
            // a company; a known contact with a company gets 3; one with neither company nor group
            // gets 2; one with just a group gets 0.
            if (item->strContactName.IsEmpty() || item->strContactName == L"未知联系人") item->nLinkType = 1;
            else if (!item->strCompanyName.IsEmpty()) item->nLinkType = 3;
            else if (item->strGroupName.IsEmpty() || item->strGroupName == L"未分组") item->nLinkType = 2;
            else item->nLinkType = 0;
            m_list.AddVelItem(item);
        }
    }
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
}

void CCallListDlg::OnTab(UINT nId)
{
    // An empty filter stands for all calls.
    LoadCalls(nId == IDC_TAB_MISSED ? L"未接" : nId == IDC_TAB_ANSWERED ? L"已接" : L"");
}

void CCallListDlg::OnClear()
{
    // The current tab's filter is not passed on, so clearing does not depend on which tab is open.
    // Afterwards the view goes back to missed calls.
    CVelMainBLL::DeleteCallRecord();
    m_tabMissed.SetCheck(1);
    m_tabAnswered.SetCheck(0);
    m_tabAll.SetCheck(0);
    LoadCalls(L"未接");
}

void CCallListDlg::OnMore()
{
    ShowWindow(SW_HIDE);
    CVelMainDlg* main = VelMainDlg();
    if (!main) return;
    // The page has to be opened before its tab is looked up. It may still be absent, hence the
    // check before the message is sent.
    main->OpenFunction(L"FYYCS01", 1);
    if (CWnd* page = main->TabCtrl().GetTabPage(L"FYYCS01"); page && page->IsWindow())
        page->SendMessage(4060, 0, reinterpret_cast<LPARAM>(L"callTrack"));
}

LRESULT CCallListDlg::OnRowAction(WPARAM wParam, LPARAM lParam)
{
    const auto* row = reinterpret_cast<const tagCallListItemInfo*>(lParam);
    CVelMainDlg* main = VelMainDlg();
    if (!row || !main) return 0;
    // The list reports a row's link by its kind: the add-contact link (1)
    // and the add action of the call list (2) both add the caller.
    if (wParam == CVelCallListCtrl::LINK_ADD_CONTACT || wParam == 2) {
        // The strings are copied out of the row, so they stay valid if the list is refilled while
        // the add dialog is open.
        const CString tel = row->strTel, name = row->strContactName;
        ShowWindow(SW_HIDE);
        // The text for an unknown contact is a placeholder, so the name field starts empty instead
        // of offering it as a name.
        main->RunAddContact(tel, name == L"未知联系人" ? CString() : name, CString());
    } else if (wParam == CVelCallListCtrl::LINK_DETAILS) {
        const CString company = row->strCompanyName;
        // A result of 1 opens the customer page; any other result, including one for no match,
        // opens the supplier page.
        const CString code = CVelMainBLL::GetContactCustType(company, row->strTel) == 1 ? L"FKHGLXZ01" : L"FXJGYS01";
        ShowWindow(SW_HIDE);
        // Number and name are passed as 0 here, unlike in CAddContactDlg::OnSave, so the receiver
        // has to accept null for them. The other pointers belong to local strings and end with
        // this call.
        main->OnPluginCommand(101, reinterpret_cast<INT_PTR>(code.GetString()), 0,
                              reinterpret_cast<INT_PTR>(company.GetString()), 0);
    }
    return 0;
}
