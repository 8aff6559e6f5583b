/*
 * Shows suppliers as cards, with a panel on the right that sums up one of them. Opening, searching
 * and a refresh from the host share one fill, LoadSupplierList, which hands the first card to
 * ShowSummary. That copies the record and gathers messages, purchase totals and photo, which
 * OnPaint then draws. The controls and links must exist before the first fill, so OnInitDialog
 * creates them first. Other pages are reached through HostCommand, and actions that may change the
 * list end by loading it again or removing cards.
 */
#include "SuppListDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "MainBLLSupport.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "PartnerCards.h"
#include "SupplierBll.h"
#include "SupplierSeams.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelImage.h"
#include "VelImageMgr.h"

#include <cmath>

namespace {

const COLORREF kLine = RGB(220, 224, 230);

// Moves a link the painting places; only a real move, so that painting
// does not ask for painting again.
void PlaceLink(CWnd& link, int x, int y, int cx, int cy)
{
    // GetWindowRect answers in screen coordinates while MoveWindow takes the parent's, so the
    // rectangle is converted before the two are compared.
    CRect now;
    link.GetWindowRect(&now);
    link.GetParent()->ScreenToClient(&now);
    if (now.left != x || now.top != y || now.Width() != cx || now.Height() != cy) link.MoveWindow(x, y, cx, cy);
}

} // namespace

CSuppListDlg::CSuppListDlg() : CSuppPluginDlg(IDD)
{
    MapMessage(MSG_CARD_PRESS, &CSuppListDlg::OnCardPressed);
    MapMessage(MSG_CARD_LINK, &CSuppListDlg::OnCardLink);
    MapMessage(MSG_CARD_TICK, &CSuppListDlg::OnTickChanged);
    MapMessage(CVelToolBar::MSG_CHECK, &CSuppListDlg::OnTickAll);
    MapMessage(CVelToolBar::MSG_COMMAND, &CSuppListDlg::OnToolBarCommand);
    MapMessage(CVelSelectWnd::MSG_PICK, &CSuppListDlg::OnCategoryPicked);
    MapCommand(IDC_FIND, &CSuppListDlg::OnSearch);
    MapCommand(IDC_MORE, &CSuppListDlg::OnMoreConditions);
    MapCommand(IDC_LINK_COMM, &CSuppListDlg::OnLinkComm);
    MapCommand(IDC_LINK_PURS, &CSuppListDlg::OnLinkPurchases);
    MapCommand(IDC_LINK_PUR, &CSuppListDlg::OnLinkPurchase);
    // The fonts are members made once here, because DrawSummary selects them on every paint. A
    // positive height asks GDI for the height of the cell, not of the characters alone.
    for (auto [font, size, weight] : {std::tuple{&m_fontBold, 14, 600}, std::tuple{&m_fontNormal, 12, FW_NORMAL},
                                      std::tuple{&m_fontCount, 12, 600}})
        font->CreateFont(size, 0, 0, 0, weight, FALSE, FALSE, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, FF_SWISS, L"宋体");
}

CSuppListDlg::~CSuppListDlg() = default;

// Lays the page out in pixels as a child window. The places of the upper controls and the list are
// only a start: OnSize sets them again from the real client size.
DialogTemplate CSuppListDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 640);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.items.push_back({L"STATIC", L"类别", IDC_TYPE_LABEL, CRect(15, 17, 40, 33), WS_CHILD | WS_VISIBLE});
    t.items.push_back({L"EDIT", L"", IDC_SEARCH, CRect(295, 15, 545, 38), WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"查询", IDC_FIND, CRect(560, 15, 620, 38), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW});
    // Has no WS_VISIBLE, so the button exists and is mapped but starts hidden.
    t.items.push_back({L"BUTTON", L"更多条件", IDC_MORE, CRect(630, 15, 700, 38), WS_CHILD | BS_OWNERDRAW});
    t.items.push_back({L"STATIC", L"", IDC_TOTALS, CRect(15, 48, 515, 64), WS_CHILD | WS_VISIBLE});
    // With LVS_OWNERDATA the control knows only the number of rows. The records live in m_list,
    // which must keep them as long as they are shown.
    t.items.push_back({L"SysListView32", L"", IDC_LIST, CRect(0, 110, 795, 640),
                       WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_OWNERDATA | LVS_SINGLESEL});
    // The three links start hidden at the origin. SS_NOTIFY is needed, as a static control reports
    // no clicks without it; their real place is set while painting.
    t.items.push_back({L"STATIC", L"[查看]", IDC_LINK_COMM, CRect(0, 0, 40, 20), WS_CHILD | SS_NOTIFY});
    t.items.push_back({L"STATIC", L"[查看]", IDC_LINK_PURS, CRect(0, 0, 40, 20), WS_CHILD | SS_NOTIFY});
    t.items.push_back({L"STATIC", L"[记进货]", IDC_LINK_PUR, CRect(0, 0, 60, 20), WS_CHILD | SS_NOTIFY});
    return t;
}

BOOL CSuppListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_hPluginWnd = m_hWnd;
    m_pTop = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\common_top_bg.png");
    m_pFrame = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\costomer_head.png");

    m_search.SubclassDlgItem(IDC_SEARCH, this);
    m_btnFind.SubclassDlgItem(IDC_FIND, this);
    m_btnMore.SubclassDlgItem(IDC_MORE, this);
    m_totals.SubclassDlgItem(IDC_TOTALS, this);
    m_typeLabel.SubclassDlgItem(IDC_TYPE_LABEL, this);
    m_list.SubclassDlgItem(IDC_LIST, this);

    // Created in code and not taken from the template, so it has no useful position until OnSize
    // moves it.
    m_category.Create(this, IDC_CATEGORY, 2, 0);
    m_category.SetListMulSel(1);
    CStringArray types;
    // The extra condition limits the choice to categories of LevelType 2.
    CVelGetSelData::GetCustTypeList(&CDBAdapter::GetInstance()->m_db, types, L" And LevelType=2");
    m_category.SetListData(types);

    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    m_toolBar.EnableCheckBox(1);
    m_toolBar.SetSaveBtn(0);
    struct Item {
        int id;
        const wchar_t *caption, *icon, *tip;
        int width, highlight;
    };
    // The numbers 101 to 106 are the ones OnToolBarCommand switches on, so the two must be changed
    // together.
    const Item items[] = {
        {101, L"新增供应商", L"add_red.png", L"新增供应商", 102, 1}, {102, L"导入", L"import.png", L"导入供应商", 66, 0},
        {103, L"导出", L"export.png", L"导出供应商", 66, 0},         {104, L"发短信", L"sms.png", L"发短信", 66, 0},
        {105, L"供应商对账单", L"diy.png", L"账单", 104, 0},        {106, L"删除", L"delete.png", L"删除", 66, 0},
    };
    for (const Item& it : items)
        m_toolBar.AddItem(it.id, it.caption, CString(L"\\images\\toolbar\\") + it.icon, it.tip, CSize(it.width, 27),
                          it.highlight, 0, 1);

    m_btnMore.SetBackgroundImage(L"", L"\\images\\toolbar\\btn_on.png", L"\\images\\toolbar\\btn_press.png");
    const COLORREF grey = RGB(112, 119, 127);
    m_btnMore.SetTextColor(grey, grey, grey, grey, RGB(190, 190, 190));
    m_btnFind.SetRedBtn(1);
    m_search.SetTips(L"请输入供应商名称或者拼音首字母进行查询");
    const int linkIds[] = {IDC_LINK_COMM, IDC_LINK_PURS, IDC_LINK_PUR};
    CVelStatic* links[] = {&m_linkComm, &m_linkPurs, &m_linkPur};
    // The two arrays are matched by index. The links stay hidden until ShowSummary has a supplier
    // to show them for.
    for (int i = 0; i < 3; ++i) {
        links[i]->SubclassDlgItem(linkIds[i], this);
        links[i]->SetHyLink(CString(), RGB(74, 154, 227));
        links[i]->ShowWindow(SW_HIDE);
    }
    // Filled once its panel's links exist: the first supplier's summary shows them.
    LoadSupplierList(CString());
    // Size messages that came before the controls were attached were ignored by OnSize, so the
    // layout is done once by hand now that everything exists.
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

// Command 105 asks for a refresh. The empty search text means that the picked categories apply,
// not what stands in the search box.
int CSuppListDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR, INT_PTR, INT_PTR)
{
    if (nCmd == 105) LoadSupplierList(CString());
    return 0;
}

// Reads the text back from the label itself; before the label has a window the result is empty.
CString CSuppListDlg::TotalsText() const
{
    CString s;
    if (m_totals.IsWindow()) m_totals.GetWindowText(s);
    return s;
}

// Fills the cards, the panel and the totals. A search text that is not blank after trimming wins
// over the categories; with a blank one the picked categories narrow the list.
void CSuppListDlg::LoadSupplierList(CString strSearch)
{
    // Every fill (the page's opening, a refresh sent by another page) shows
    // the suppliers only to an operator who may view them.
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"020201")) {
        m_list.ClearAllItem();
        return;
    }
    const HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    m_list.ClearAllItem();
    m_list.SetSupplier(1);
    vel::SupplierListFilter filter;
    strSearch.Trim();
    CString types;
    if (m_category.IsWindow()) m_category.GetWindowTextW(types);
    if (!strSearch.IsEmpty()) {
        // A search looks through every category.
        filter.search = strSearch;
    } else if (!types.IsEmpty() && !m_category.GetSelectAll()) {
        // Reached only when some but not all categories are picked; a full selection is left
        // unfiltered. A text such as "A,B" becomes two entries.
        CStringArray names;
        CUtil::splitString(types, ',', names);
        for (int i = 0; i < names.GetSize(); ++i) filter.categories.push_back(names[i]);
    }
    CppSQLite3Query q = CSupplierBll().GetActiveSuppliers(filter);
    // Reads the query to its end and adds up what is owed and prepaid on the way, so the totals
    // cover the cards just loaded.
    const vel::controls::PartnerCards read = vel::controls::ReadPartnerCards(q);
    m_list.AddVelList(read.cards);
    // The panel tells about the first supplier shown, as if it were clicked.
    if (!read.cards.empty()) ShowSummary(read.cards.front());
    CString totals;
    totals.Format(L"总共欠供应商：%.02lf元，预付供应商定金：%.02lf元", read.owed, read.balance);
    m_totals.SetWindowTextW(totals);
    // Hiding the label makes the page repaint the area beneath it, so the old figures do not show
    // through the new ones.
    m_totals.ShowWindow(SW_HIDE);
    m_totals.ShowWindow(SW_SHOW);
    // A new set of cards begins with the box for ticking all switched off.
    if (m_toolBar.IsWindow()) m_toolBar.SetCheckBox(0);
    ::SetCursor(old ? old : ::LoadCursor(nullptr, IDC_ARROW));
}

// Loads with the text in the search box. Besides the button and the Enter key, payment, import and
// SMS end here, so the list comes back under the search the user had typed.
void CSuppListDlg::OnSearch()
{
    if (UseRight(L"020201")) LoadSupplierList(m_search.GetWindowStr());
}

// Takes two keys before the dialog handles them, whichever control has the focus. Escape is
// swallowed, as the default handling would cancel the dialog and end the page; Enter searches and
// must not go on to press a default button.
BOOL CSuppListDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
        if (pMsg->wParam == VK_RETURN) {
            OnSearch();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CSuppListDlg::OnCategoryPicked(WPARAM wParam, LPARAM lParam)
{
    // The selector sends the picked rows and its control id.
    if (static_cast<UINT>(lParam) != IDC_CATEGORY || !wParam) return 0;
    // Copied at once, because the message carries only a pointer to the sender's text.
    const CString text(reinterpret_cast<const wchar_t*>(wParam));
    if (text.IsEmpty()) return 0;
    const CString names = vel::controls::PickedCategoryNames(text);
    // The names written here are what LoadSupplierList reads back as its filter. Picking alone
    // does not reload the list; the next search or refresh does.
    m_category.SetWindowTextW(names);
    return 0;
}

LRESULT CSuppListDlg::OnCardPressed(WPARAM, LPARAM lParam)
{
    ShowSummary(reinterpret_cast<const tagCustListItemInfo*>(lParam));
    return 0;
}

// Makes one supplier the subject of the panel. It works on a copy of the record, since the list
// may free its own at the next reload while the panel is still painted and its links still used.
void CSuppListDlg::ShowSummary(const tagCustListItemInfo* pItem)
{
    if (!pItem) return;
    m_pSummary = std::make_unique<tagCustListItemInfo>(*pItem);
    // The previous supplier's messages and link go first, so nothing of them remains if the
    // reading below brings no rows.
    m_linkComm.ShowWindow(SW_HIDE);
    m_comms.clear();
    m_strPurCount.Empty();
    m_strPurAmount.Empty();
    CSupplierBll bll;
    // A failed read counts as no messages, and rows read before the failure are dropped too, so
    // the panel never shows part of a list. The purchase totals are outside this try.
    try {
        CppSQLite3Query q = bll.GetCommunicateList(m_pSummary->strCustName, TRUE);
        if (q.numFields() > 0)
            for (; !q.eof(); q.nextRow())
                m_comms.push_back(CString(q.getStringField(L"ComDate", L"")) + q.getStringField(L"ComContent", L""));
    } catch (CppSQLite3Exception&) {
        m_comms.clear();
    }
    if (!m_comms.empty()) m_linkComm.ShowWindow(SW_SHOW);
    double amount = 0, count = 0;
    bll.GetSupplierPurTotal(m_pSummary->strCustName, amount, count);
    // Zero purchases still give a text, ending in 0.00. The string is empty only until a summary
    // has been prepared, and DrawSummary uses that to tell the two cases apart.
    m_strPurCount.Format(L"进货总数量：%.02f", count);
    m_strPurAmount.Format(L"进货总金额：%.02f", amount);
    m_linkPurs.ShowWindow(SW_SHOW);
    m_linkPur.ShowWindow(SW_SHOW);

    // Cleared first, so a supplier without a photo, or with one that fails to load, does not keep
    // the last one's picture.
    m_photo.reset();
    if (!m_pSummary->strPhoto.IsEmpty()) {
        CString path = CUtil::GetPicturePathByCode(m_pSummary->strPhoto);
        // A photo code that leads to no file falls back to the general head picture.
        if (path.IsEmpty()) path = L"\\images\\customer\\costomer_head.png";
        auto photo = std::make_unique<CVelImage>();
        if (photo->LoadImageW(CUtil::GetCurrentPath() + path)) m_photo = std::move(photo);
    }
    CRect rc;
    GetClientRect(&rc);
    // Only the 200 pixels on the right change. Erasing is not asked for, because OnPaint fills the
    // whole background itself.
    InvalidateRect(CRect(rc.right - 200, rc.top, rc.right, rc.bottom), FALSE);
}

// Handles the links on a card: editing goes to the host, while debt and deposit open the payment
// dialog after a check of the right for that kind. A link it does not know is reported as handled.
LRESULT CSuppListDlg::OnCardLink(WPARAM wParam, LPARAM lParam)
{
    const auto* item = reinterpret_cast<const tagCustListItemInfo*>(lParam);
    if (!item) return 0;
    const int link = static_cast<int>(wParam);
    if (link == CVelCustomerListCtrl::LINK_MODIFY) {
        HostCommand(101, Arg(CString(L"FXJGYS01")), Arg(CString(L"Modify")), Arg(item->strCustName),
                    Arg(item->strCustCode));
        return 1;
    }
    if (link != CVelCustomerListCtrl::LINK_DEBT && link != CVelCustomerListCtrl::LINK_DEPOSIT) return 1;
    // Paying a debt and paying a deposit are separate rights, 020117 and 020118.
    if (!CDBAdapter::GetInstance()->CheckPrivilege(link == CVelCustomerListCtrl::LINK_DEBT ? L"020117" : L"020118")) {
        Tip(L"您没有权限，请联系管理员！");
        return 0;
    }
    // The card may go with the reload; keep what the dialog needs.
    const CString code = item->strCustCode, name = item->strCustName;
    // The hook may be unset, and then no dialog opens. The last argument is 0 for a debt and 1 for
    // a deposit.
    if (const auto& pay = vel::supplier::Seams().payDialog)
        pay(this, name, code, link == CVelCustomerListCtrl::LINK_DEBT ? 0 : 1);
    // Loads the cards again, as a payment changes the amounts they show. From here on item must
    // not be used.
    OnSearch();
    return 1;
}

// wParam is the number of ticked cards. The tool bar's box is on only if that is all of them: 3 of
// 3 sets it, 2 of 3 clears it, and an empty list leaves it off.
LRESULT CSuppListDlg::OnTickChanged(WPARAM wParam, LPARAM)
{
    const int cards = m_list.GetRecordCount();
    m_toolBar.SetCheckBox(cards > 0 && static_cast<int>(wParam) == cards ? 1 : 0);
    return 0;
}

LRESULT CSuppListDlg::OnTickAll(WPARAM wParam, LPARAM)
{
    // Row -1 stands for all cards.
    m_list.SetCheckbox(-1, wParam ? 1 : 0);
    return 0;
}

LRESULT CSuppListDlg::OnToolBarCommand(WPARAM wParam, LPARAM)
{
    // Gives 1 for a button it knows, even when the right was refused, and 0 for any other id.
    switch (static_cast<int>(wParam)) {
    case 101:
        HostCommand(100, Arg(CString(L"FXJGYS01")));
        return 1;
    case 102:
        if (UseRight(L"020102")) OnImport();
        return 1;
    case 103:
        if (UseRight(L"020202")) OnExport();
        return 1;
    case 104:
        HostCommand(106, Arg(CString(L"020205")));
        HostCommand(100, Arg(CString(L"FKFFDX01")));
        OnSearch();
        return 1;
    case 105:
        HostCommand(112, Arg(CString(L"FGYSDZD01")));
        return 1;
    case 106:
        if (UseRight(L"020203")) OnDelete();
        return 1;
    default:
        return 0;
    }
}

void CSuppListDlg::OnImport()
{
    // The host runs the spreadsheet import of suppliers and returns when done.
    if (HWND main = CUtil::GetVelMainDlgHwnd()) ::SendMessage(main, 5030, 101, 2);
    // SendMessage has waited for the import to end, so this load already sees the new suppliers.
    OnSearch();
}

// Exports by the search text alone, taken as the supplier's name; the picked categories play no
// part.
void CSuppListDlg::OnExport()
{
    vel::SupplierListFilter filter;
    CString text = m_search.GetWindowStr();
    text.Trim();
    if (!text.IsEmpty()) filter.custName = text;
    // The three lists are matched by position and have 13 entries each, so a column must be added
    // to or taken from all of them. The three amounts at the end carry 2, the others -1.
    CUtil::WriteExcel(L"供应商资料", CSupplierBll().GetActiveSuppliers(filter),
                      L"供应商名称,供应商类别,联系人,联系电话,手机,传真号码,QQ号码,联系地址,邮政编码,备注,初始欠款,当前欠款,预付款",
                      L"CustName,VipTypeName,CustName,Tel,Email,Fax,QQ,Addr,PostCode,Remark,InitAmount,TotalCurAmount,"
                      L"TotalBalanceAmount",
                      L"-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,2,2,2");
}

// Deletes the ticked suppliers after a confirmation. One without a code or with purchase bills is
// passed over, and the others are still tried.
void CSuppListDlg::OnDelete()
{
    if (ShowMessageBox(L"确认要删除选中的供应商吗？", 32, 1, nullptr) != 1) return;
    CSupplierBll bll;
    int ticked = 0, deleted = 0;
    // Filled only after a deletion has succeeded and written once the loop is done, outside the
    // single transactions.
    std::vector<CString> logs;
    // Copies: removing a card frees its record.
    std::vector<std::pair<CString, CString>> rows;
    for (const tagCustListItemInfo* r : m_list.GetCheckItems())
        if (r->nCheck == 1) rows.emplace_back(r->strCustCode, r->strCustName);
    for (const auto& row : rows) {
        const CString& code = row.first;
        const CString& name = row.second;
        // Counted before any check, so that suppliers passed over appear in the closing message:
        // with 5 ticked and 2 kept it reports 3 deleted and 2 left.
        ++ticked;
        if (code.IsEmpty() || bll.SupplierHasPurBill(name, code)) continue;
        // Each supplier in a transaction of its own: one that fails keeps
        // its card, its data and its packets, and is not counted.
        if (!vel::db::InTransaction([&] { return bll.DeleteSupplier(name, code) == 1; })) continue;
        CString log;
        log.Format(L"删除供应商[%s]！", name.GetString());
        logs.push_back(log);
        // The card goes only after the transaction has succeeded. The list finds it by name, and
        // name is the copy made above, so it stays valid afterwards.
        m_list.DeleteItem(name);
        CVelDataCommon::MakeMobCustFile(code, 1);
        ++deleted;
    }
    CDBAdapter* db = CDBAdapter::GetInstance();
    for (const CString& log : logs) db->WriteOperateLog(L"供应商", L"供应商列表", L"删除", log);
    CString msg;
    if (deleted < ticked)
        msg.Format(L"共删除了%d个供应商。%d个供应商已发生进货业务，请选删除进货单！", deleted, ticked - deleted);
    else
        msg.Format(L"共删除了%d个供应商！", deleted);
    Tip(msg);
}

void CSuppListDlg::OnLinkComm()
{
    HostCommand(106, Arg(CString(L"020210")));
    // Without a summary there is no supplier to open, so the page command is left out.
    if (m_pSummary)
        HostCommand(101, Arg(CString(L"FXJGYS01")), Arg(CString(L"SetSSTab")), Arg(m_pSummary->strCustName),
                    Arg(CString(L"记沟通")));
}

void CSuppListDlg::OnLinkPurchases()
{
    HostCommand(106, Arg(CString(L"020209")));
    HostCommand(100, Arg(CString(L"FGYSJHL01")));
}

void CSuppListDlg::OnLinkPurchase()
{
    HostCommand(106, Arg(CString(L"020207")));
    // The purchase page opens even without a summary; it then gets 0 in place of a name.
    HostCommand(101, Arg(CString(L"FGYSJHD01")), 0, 0, m_pSummary ? Arg(m_pSummary->strCustName) : 0);
}

void CSuppListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Sizes arrive before OnInitDialog has attached the controls, and a minimised window has no
    // useful size; both are skipped.
    if (!m_btnFind.IsWindow() || nType == SIZE_MINIMIZED) return;
    m_typeLabel.MoveWindow(15, 17, 25, 16);
    if (m_category.IsWindow()) m_category.MoveWindow(50, 15, 230, 23);
    m_search.MoveWindow(295, 15, 250, 23);
    m_btnFind.MoveWindow(560, 15, 60, 23);
    m_totals.MoveWindow(15, 48, 500, 16);
    // The bar starts 2 pixels outside the left edge and is 2 wider, so its right end still meets
    // the edge of the list at cx - kPanelWidth.
    if (m_toolBar.IsWindow()) m_toolBar.MoveWindow(-2, 70, cx - kPanelWidth + 2, 40);
    // The list begins at 110, so a client height of 80 would give -30; the limit makes that 0.
    m_list.MoveWindow(0, 110, cx - kPanelWidth, std::max(0, cy - 110));
    Invalidate();
}

void CSuppListDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // Everything is drawn into memory first, which avoids flicker. mem is declared after dc and so
    // is destroyed before it, while dc is still usable.
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    DrawSummary(&mem, rc);
}

// Draws the panel from top to bottom, with y as the running lower edge, since the messages vary in
// height. m_panelTexts is rebuilt on each call and holds the panel's texts in drawing order.
void CSuppListDlg::DrawSummary(CDC* pDC, const CRect& rc)
{
    const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
    m_panelTexts.clear();
    // The header band, without the image's edge.
    if (m_pTop && m_pTop->GetWidth() > 4 && m_pTop->GetHeight() > 2)
        m_pTop->StretchBlt(pDC->GetSafeHdc(), L - 1, T, R - L - 203, 72, 2, 1, m_pTop->GetWidth() - 4,
                            m_pTop->GetHeight() - 2);
    else
        pDC->FillSolidRect(L, T, R - L - 203, 72, RGB(240, 244, 250));
    pDC->FillSolidRect(R - 205, T, 1, B - T, kLine);
    // The frame is 115 pixels square. The photo is drawn after it and set 2 pixels in from its
    // left and top, so the frame's rim stays visible around it.
    if (m_pFrame) m_pFrame->Draw(pDC->GetSafeHdc(), CRect(R - 160, T + 15, R - 45, T + 130));
    if (m_photo) m_photo->Draw(pDC->GetSafeHdc(), CRect(R - 158, T + 17, R - 47, T + 127));

    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(60, 60, 60));
    // DT_NOPREFIX keeps an & in a supplier's name as it is; otherwise it would be taken as a mark
    // to underline the next letter.
    const UINT one = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    CFont* old = pDC->SelectObject(&m_fontBold);
    if (m_pSummary) {
        CRect r(R - 190, T + 140, R - 15, T + 160);
        pDC->DrawText(m_pSummary->strCustName, &r, one | DT_CENTER);
        m_panelTexts.push_back(m_pSummary->strCustName);
    }
    pDC->FillSolidRect(R - 190, T + 170, 175, 1, kLine);

    pDC->SelectObject(&m_fontCount);
    CString count;
    count.Format(L"待处理的沟通记录%d条", static_cast<int>(m_comms.size()));
    CRect r(R - 190, T + 181, R - 15, T + 194);
    pDC->DrawText(count, &r, one | DT_LEFT);
    m_panelTexts.push_back(count);

    pDC->SelectObject(&m_fontNormal);
    int y = T + 199;
    for (size_t i = 0; i < m_comms.size(); ++i) {
        const int top = y + 3;
        if (i == 4) {
            // More than four: the fifth place says there are more.
            r = CRect(R - 190, top, R - 15, y + 16);
            pDC->DrawText(L"& & ", &r, one | DT_LEFT);
            m_panelTexts.push_back(L"& & ");
            break;
        }
        const int width = pDC->GetTextExtent(m_comms[i]).cx;
        // The text is measured as a single line and divided by the panel's 175 pixels. A width of
        // 400 gives 2.29, rounded up to 3 lines and so 39 pixels; an empty message still takes one
        // line.
        const int lines = std::max(1, static_cast<int>(std::ceil(width / 175.0)));
        r = CRect(R - 190, top, R - 15, top + lines * 13);
        pDC->DrawText(m_comms[i], &r, DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX | DT_LEFT);
        m_panelTexts.push_back(m_comms[i]);
        // The next message starts below this one, so a long text pushes down all that follows, the
        // links included.
        y = r.bottom;
    }
    if (!m_comms.empty()) {
        // With more than four messages y was not moved for the fifth place, so the link stands in
        // the same row as the mark there, at its right end.
        PlaceLink(m_linkComm, R - 50, y, 40, 20);
        y += 20;
    }
    // The purchase part is drawn only while more than 40 pixels are left below the messages.
    if (y + 40 < B) {
        pDC->FillSolidRect(R - 190, y + 5, 175, 1, kLine);
        int linkRow;
        // Empty only before the first summary; a supplier without purchases takes the other branch
        // and shows zeros.
        if (m_strPurCount.IsEmpty()) {
            r = CRect(R - 190, y + 16, R - 15, y + 31);
            pDC->DrawText(L"进货记录（无）", &r, one | DT_LEFT);
            m_panelTexts.push_back(L"进货记录（无）");
            linkRow = y + 31;
        } else {
            r = CRect(R - 190, y + 16, R - 15, y + 29);
            pDC->DrawText(m_strPurCount, &r, one | DT_LEFT);
            r = CRect(R - 190, y + 34, R - 15, y + 47);
            pDC->DrawText(m_strPurAmount, &r, one | DT_LEFT);
            m_panelTexts.push_back(m_strPurCount);
            m_panelTexts.push_back(m_strPurAmount);
            linkRow = y + 47;
        }
        // Both links share the row right under the last purchase text, which is why linkRow is set
        // in each branch.
        PlaceLink(m_linkPur, R - 120, linkRow, 60, 20);
        PlaceLink(m_linkPurs, R - 50, linkRow, 40, 20);
    }
    // Puts back the font that was selected before, so the device context does not go on holding
    // one of the members.
    pDC->SelectObject(old);
}
