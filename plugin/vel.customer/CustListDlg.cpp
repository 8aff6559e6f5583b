/*
 * Shows the customer list under a toolbar, with a detail panel on the right for the clicked
 * customer. LoadList turns the search text or the picked categories into a filter and refills the
 * list and the totals. A row click leads to ShowCustDetail, which copies the record into m_pDetail
 * and prepares the texts; DrawDetailPanel paints them and OnSize puts the links beside them, so
 * those two share one layout. Toolbar and link handlers open dialogs or send host commands, and
 * several then reload through OnSearch. Pending shows a notice a moment later by timer.
 */
#include "CustListDlg.h"

#include "CustOweMoneyDlg.h"
#include "CustRecPayDlg.h"
#include "CustomerApp.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "ExpressPrintDlg.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "PartnerCards.h"
#include "PrintDBAdapter.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelImage.h"
#include "VelImageMgr.h"

#include <json/json.h>

namespace {

const wchar_t* const kNoRight = L"您没有权限，请联系管理员！";
// kLinkIds, kLinkTexts and m_links share one index: 0 communications, 1 points, 2 debt tool, 3 new
// sale, 4 sales. OnInitDialog and OnSize use these numbers directly, so a change of order has to
// be made there as well.
const int kLinkIds[5] = {CCustListDlg::IDC_LINK_COMM, CCustListDlg::IDC_LINK_SCORE, CCustListDlg::IDC_LINK_DEBT,
                         CCustListDlg::IDC_LINK_SALE, CCustListDlg::IDC_LINK_SALES};
const wchar_t* const kLinkTexts[5] = {L"[查看]", L"[查看]", L"[zize]", L"[记销售]", L"[查看]"};

void Tip(CWnd* parent, const wchar_t* text) { ShowToolTips(text, parent, 96, 0, 0, 1000, 380, 32); }

// A missing or null member gives an empty string. Arrays and objects do too, because asString
// would throw on them.
CString CustListDlgJsonText(const Json::Value& row, const char* name)
{
    const Json::Value& v = row[name];
    return v.isNull() || v.isArray() || v.isObject() ? CString() : CString(v.asString().c_str());
}

} // namespace

CCustListDlg::CCustListDlg() : CCustPluginDlg(IDD)
{
    MapMessage(MSG_ROW_CLICK, &CCustListDlg::OnRowClick);
    MapMessage(MSG_ROW_LINK, &CCustListDlg::OnRowLink);
    MapMessage(MSG_ROW_CHECK, &CCustListDlg::OnCheckChanged);
    MapMessage(CVelToolBar::MSG_CHECK, &CCustListDlg::OnCheckAll);
    MapMessage(CVelToolBar::MSG_COMMAND, &CCustListDlg::OnToolBarCommand);
    MapMessage(CVelSelectWnd::MSG_PICK, &CCustListDlg::OnCategorySelected);
    MapMessage(MSG_PRINT, &CCustListDlg::OnPrintRequest);
    MapMessage(WM_PLUGINPAGE_SHOWN, &CCustListDlg::OnPageShown);
    MapCommand(IDC_FIND, &CCustListDlg::OnSearch);
    MapCommand(IDC_LINK_COMM, &CCustListDlg::OnLinkComm);
    MapCommand(IDC_LINK_SCORE, &CCustListDlg::OnLinkScore);
    MapCommand(IDC_LINK_SALE, &CCustListDlg::OnLinkSale);
    MapCommand(IDC_LINK_SALES, &CCustListDlg::OnLinkSales);
    // The panel link and toolbar command 107 end in the same handler.
    MapCommand(IDC_LINK_DEBT, &CCustListDlg::OnDebtTool);
}

CCustListDlg::~CCustListDlg() = default;

DialogTemplate CCustListDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 640);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.items.push_back({L"EDIT", L"", IDC_SEARCH, CRect(12, 20, 282, 48), WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"查询", IDC_FIND, CRect(290, 20, 350, 48), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW});
    t.items.push_back({L"STATIC", L"类别", IDC_TYPE_LABEL, CRect(364, 26, 396, 44), WS_CHILD | WS_VISIBLE});
    t.items.push_back({L"BUTTON", L"更多条件", IDC_MORE, CRect(580, 20, 650, 48), WS_CHILD | BS_OWNERDRAW});
    t.items.push_back({L"STATIC", L"", IDC_TOTALS, CRect(12, 52, 600, 70), WS_CHILD | WS_VISIBLE});
    t.items.push_back({L"SysListView32", L"", IDC_LIST, CRect(0, 118, 795, 640),
                       WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_OWNERDATA | LVS_SINGLESEL});
    // The links are created without WS_VISIBLE, as they have no meaning until ShowCustDetail has a
    // customer to show.
    for (int i = 0; i < 5; ++i)
        t.items.push_back({L"STATIC", kLinkTexts[i], static_cast<UINT>(kLinkIds[i]), CRect(0, 0, 50, 18),
                           WS_CHILD | SS_NOTIFY});
    return t;
}

BOOL CCustListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CVelCustomerApp::Get().SetSlot(L"FKHGLLB01", this);
    m_fontBold.CreateFont(14, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"宋体");
    m_fontNormal.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"宋体");
    m_pTop = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\common_top_bg.png");
    m_pHead = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\costomer_head.png");

    m_search.SubclassDlgItem(IDC_SEARCH, this);
    m_btnFind.SubclassDlgItem(IDC_FIND, this);
    m_btnMore.SubclassDlgItem(IDC_MORE, this);
    m_totals.SubclassDlgItem(IDC_TOTALS, this);
    m_typeLabel.SubclassDlgItem(IDC_TYPE_LABEL, this);
    m_list.SubclassDlgItem(IDC_LIST, this);

    // Categories.
    m_category.Create(this, IDC_CATEGORY, 2, 0);
    m_category.MoveWindow(400, 20, 170, 28);
    m_category.SetListMulSel(1);
    CStringArray types;
    CVelGetSelData::GetCustTypeList(&CDBAdapter::GetInstance()->m_db, types, L" And LevelType=1");
    m_category.SetListData(types);

    // The category selector and the totals label must exist before this call. The toolbar does not
    // exist yet, which is why LoadList tests its window before touching the check box.
    LoadList(CString());

    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    m_toolBar.EnableCheckBox(1);
    m_toolBar.SetSaveBtn(0);
    struct Item {
        int id;
        const wchar_t *caption, *icon, *tip;
        int width;
    };
    const Item items[] = {
        {101, L"新客户", L"add_red.png", L"新增客户", 70},
        {102, L"导入", L"import.png", L"导入客户", 55},
        {103, L"导出", L"export.png", L"导出客户", 55},
        {200, L"快递单", L"print.png", L"给选中的客户打印快递单", 85},
        {104, L"发短信", L"sms.png", L"发短信", 65},
        {107, L"zize", L"rec.png", L"发送对账单到客户手机和邮箱", 80},
        {106, L"删除", L"delete.png", L"删除", 55},
        {105, L"客户对账单", L"rpt.png", L"对账", 100},
        {108, L"沟通管理", L"sms.png", L"客户沟通管理", 80},
    };
    const Json::Value templates = CPrintDBAdapter::GetRptList(L"FKDDMB");
    // The waybill button needs at least two templates in the list; with one or none, item 200 is
    // left out and m_strTemplate is not set here.
    const bool waybill = templates.isArray() && templates.size() >= 2;
    for (const Item& it : items) {
        if (it.id == 200 && !waybill) continue;
        m_toolBar.AddItem(it.id, it.caption, CString(L"\\images\\toolbar\\") + it.icon, it.tip, CSize(it.width, 27), 0,
                          it.id == 200 ? 1 : 0, 0);
    }
    if (waybill) {
        m_strTemplate = CDBAdapter::GetInstance()->GetDefaultReport(L"FKDDMB");
        for (Json::ArrayIndex i = 0; i < templates.size(); ++i) {
            const CString name = CustListDlgJsonText(templates[i], "RptName");
            // Entry ids start at 1500 and follow the template order, so the third template gets
            // 1502. The current default is the one marked.
            m_toolBar.AddDropDownList(200, 1500 + static_cast<int>(i), name, name == m_strTemplate ? 1 : 0, 0);
        }
    }

    m_btnFind.SetRedBtn(1);
    m_search.SetTips(L"请输入客户名称或者拼音首字母进行查询");
    for (int i = 0; i < 5; ++i) {
        m_links[i].SubclassDlgItem(kLinkIds[i], this);
        m_links[i].SetHyLink(CString(), RGB(74, 154, 227));
        m_links[i].ShowWindow(SW_HIDE);
    }
    m_links[2].SetTextColor(RGB(255, 0, 0));
    CRect rc;
    GetClientRect(&rc);
    // The layout is run by hand because a size message that came before the controls were
    // subclassed could not place them.
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

void CCustListDlg::OnDestroy()
{
    KillTimer(TIMER_MESSAGE);
    CVelCustomerApp::Get().RemovePluginItem(m_strFuncCode);
    CDialog::OnDestroy();
}

int CCustListDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR, INT_PTR, INT_PTR)
{
    // The empty text drops the search, but LoadList still applies the categories picked in the
    // selector.
    if (nCmd == 105) LoadList(CString());
    return 0;
}

// Shown again by its main-window tab: sales and receipts made meanwhile
// change the debts and the totals; the list shown is read again.
LRESULT CCustListDlg::OnPageShown(WPARAM, LPARAM)
{
    LoadList(m_search.GetWindowStr());
    return 0;
}

CString CCustListDlg::TotalsText() const
{
    CString s;
    if (m_totals.IsWindow()) m_totals.GetWindowText(s);
    return s;
}

// Search text wins over the categories. With neither, or with all categories selected, the filter
// keeps its defaults.
void CCustListDlg::LoadList(CString strSearch)
{
    CWaitCursorScope wait;
    m_list.ClearAllItem();
    vel::CustomerListFilter where;
    CString types;
    if (m_category.IsWindow()) m_category.GetWindowTextW(types);
    // Trimming comes first so that a search of blanks counts as none and the category filter
    // applies.
    strSearch.Trim();
    if (!strSearch.IsEmpty()) {
        // A search looks through every category.
        where.search = strSearch;
    } else if (!types.IsEmpty() && !m_category.GetSelectAll()) {
        CStringArray names;
        // The selector's text holds the names joined by commas: "A,B" gives two categories.
        CUtil::splitString(types, ',', names);
        for (int i = 0; i < names.GetSize(); ++i) where.categories.push_back(names[i]);
    }
    CppSQLite3Query q = CCustomerBLL().GetActiveCustomers(where);
    // The cards and both sums come from the same query result, so the totals follow the filter in
    // force.
    const vel::controls::PartnerCards read = vel::controls::ReadPartnerCards(q);
    m_dOweSum = read.owed;
    m_dBalanceSum = read.balance;
    m_list.AddVelList(read.cards);
    CString totals;
    totals.Format(L"客户总欠款：%.02lf元，预收客户定金：%.02lf元", m_dOweSum, m_dBalanceSum);
    m_totals.SetWindowTextW(totals);
    // The rows are new, so a "check all" tick left from the previous list would no longer be true.
    if (m_toolBar.IsWindow()) m_toolBar.SetCheckBox(0);
}

void CCustListDlg::OnSearch()
{
    if (CDBAdapter::GetInstance()->CheckPrivilege(L"010201")) {
        LoadList(m_search.GetWindowStr());
    } else {
        Pending(kNoRight);
    }
}

// One text and one timer are shared: a second call before the timer fires replaces the first
// notice, and the wait starts again.
void CCustListDlg::Pending(const CString& text)
{
    m_strPending = text;
    SetTimer(TIMER_MESSAGE, 100, nullptr);
}

BOOL CCustListDlg::PreTranslateMessage(MSG* pMsg)
{
    // Escape is swallowed because a dialog would otherwise take it as Cancel and close the page.
    // Enter starts a search instead of pressing a default button.
    if (pMsg->message == WM_KEYDOWN) {
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
        if (pMsg->wParam == VK_RETURN) {
            OnSearch();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CCustListDlg::OnCategorySelected(WPARAM wParam, LPARAM lParam)
{
    // The selector sends the picked rows and its control id.
    if (static_cast<UINT>(lParam) != IDC_CATEGORY || !wParam) return 0;
    const CString text(reinterpret_cast<const wchar_t*>(wParam));
    if (text.IsEmpty()) return 0;
    const CString names = vel::controls::PickedCategoryNames(text);
    // Only the selector's text changes here. The list follows at the next LoadList, which reads
    // that text back.
    m_category.SetWindowTextW(names);
    return 0;
}

LRESULT CCustListDlg::OnRowClick(WPARAM, LPARAM lParam)
{
    ShowCustDetail(reinterpret_cast<const tagCustListItemInfo*>(lParam));
    return 0;
}

void CCustListDlg::ShowLinks(std::initializer_list<int> ids, int nShow)
{
    for (int id : ids)
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(nShow);
}

void CCustListDlg::ShowCustDetail(const tagCustListItemInfo* pItem)
{
    if (!pItem) return;
    // The panel keeps its own copy, so its texts and links go on working after a reload has
    // cleared the list's records.
    m_pDetail = std::make_unique<tagCustListItemInfo>(*pItem);
    ShowLinks({IDC_LINK_COMM, IDC_LINK_SCORE}, SW_HIDE);
    // The old customer's texts go first, so that nothing of them is left if a later read brings no
    // data.
    m_comms.clear();
    m_strSaleCount.Empty();
    m_strSaleAmount.Empty();
    m_strOwe.Empty();
    CCustomerBLL bll;
    // A failed read keeps the communications gathered so far, and the rest of the panel is still
    // filled.
    try {
        CppSQLite3Query q = bll.GetCommunicateList(m_pDetail->strCustName, TRUE);
        if (q.numFields() > 0)
            for (; !q.eof(); q.nextRow())
                m_comms.push_back(CString(q.getStringField(L"ComDate", L"")) + q.getStringField(L"ComContent", L""));
    } catch (CppSQLite3Exception&) {
    }
    if (!m_comms.empty()) ShowLinks({IDC_LINK_COMM}, SW_SHOW);
    double amount = 0, count = 0;
    bll.GetCustSaleTotals(m_pDetail->strCustName, amount, count);
    const double owe = bll.GetCustTotalOwe(m_pDetail->strCustCode);
    m_strSaleCount.Format(L"销售总数量：%.02f", count);
    m_strSaleAmount.Format(L"销售总金额：%.02f", amount);
    m_strOwe.Format(L"总欠款：%.02f", owe);
    // This must come before the OnSize call below, which hides these three again when the panel is
    // too short for them.
    ShowLinks({IDC_LINK_SALES, IDC_LINK_SALE, IDC_LINK_DEBT}, SW_SHOW);

    // m_pPhoto points into m_photoOwned, so both are cleared together. It stays null when there is
    // no photo or loading fails, and the panel then shows the head image alone.
    m_photoOwned.reset();
    m_pPhoto = nullptr;
    if (!m_pDetail->strPhoto.IsEmpty()) {
        CString path = CUtil::GetPicturePathByCode(m_pDetail->strPhoto);
        if (path.IsEmpty()) path = L"\\images\\customer\\costomer_head.png";
        m_photoOwned = std::make_unique<CVelImage>();
        if (m_photoOwned->LoadImageW(CUtil::GetCurrentPath() + path)) m_pPhoto = m_photoOwned.get();
    }

    m_strPoints.Empty();
    const Json::Value rows = bll.GetCustomerByName(m_pDetail->strCustName);
    if (rows.isArray() && !rows.empty()) {
        // Each row overwrites the text, so with several rows the last one counts.
        for (const Json::Value& r : rows) {
            CString init;
            // The initial score is rounded to a whole number before the sum. With 10.6 and a
            // current score of 2.6 this gives 11 + 2.6 = 13.6, shown as 14, where the plain sum of
            // 13.2 would show 13.
            init.Format(L"%.0lf", std::wcstod(CustListDlgJsonText(r, "InitScore"), nullptr));
            const double points = std::wcstod(init, nullptr) + std::wcstod(CustListDlgJsonText(r, "CurScore"), nullptr);
            m_strPoints.Format(L"%.0lf", points);
        }
        // The test reads the rounded text: a total of 0.4 has become "0" and leaves the link
        // hidden.
        if (std::wcstod(m_strPoints, nullptr) > 0) ShowLinks({IDC_LINK_SCORE}, SW_SHOW);
    }
    CRect rc;
    GetClientRect(&rc);
    // The number of communications may have changed, and the links below them move with it.
    OnSize(0, rc.Width(), rc.Height());
    Invalidate();
}

LRESULT CCustListDlg::OnRowLink(WPARAM wParam, LPARAM lParam)
{
    const auto* item = reinterpret_cast<const tagCustListItemInfo*>(lParam);
    if (!item) return 0;
    const int link = static_cast<int>(wParam);
    if (link == 1) {
        HostCommand(101, Arg(CString(L"FKHGLXZ01")), Arg(CString(L"Modify")), Arg(item->strCustName),
                    Arg(item->strCustCode));
        return 0;
    }
    // Links 0 and 2 go on to the receipt dialog as kinds 0 and 1, each with a privilege of its
    // own.
    if (link != 0 && link != 2) return 0;
    if (!CDBAdapter::GetInstance()->CheckPrivilege(link == 0 ? L"010117" : L"010118")) {
        Tip(this, kNoRight);
        return 0;
    }
    // The row may go with the reload; keep what the dialog needs.
    const CString code = item->strCustCode, name = item->strCustName;
    RunRecPay(code, name, link == 0 ? 0 : 1);
    // Reloading through OnSearch keeps the search text, but it also needs the search privilege.
    // Without it the old rows stay and the notice appears.
    OnSearch();
    return 0;
}

void CCustListDlg::RunRecPay(const CString& strCode, const CString& strName, int nKind)
{
    CCustRecPayDlg dlg(this);
    dlg.m_strCustCode = strCode;
    dlg.m_strCustName = strName;
    dlg.m_nKind = nKind;
    dlg.DoModal();
}

LRESULT CCustListDlg::OnCheckChanged(WPARAM wParam, LPARAM)
{
    // The header box is ticked when the ticked count equals the record count. The second test
    // keeps an empty list, where 0 equals 0, from showing as ticked.
    m_toolBar.SetCheckBox(static_cast<int>(wParam) == m_list.GetRecordCount() && m_list.GetRecordCount() > 0 ? 1 : 0);
    return 0;
}

LRESULT CCustListDlg::OnCheckAll(WPARAM wParam, LPARAM)
{
    m_list.SetCheckbox(-1, wParam ? 1 : 0);
    return 0;
}

LRESULT CCustListDlg::OnToolBarCommand(WPARAM wParam, LPARAM lParam)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    switch (static_cast<int>(wParam)) {
    case 101:
        HostCommand(100, Arg(CString(L"FKHGLXZ01")));
        break;
    case 102:
        // Tip returns nothing, so the comma expression shows the notice and then returns 0.
        if (!db->CheckPrivilege(L"010102")) return Tip(this, kNoRight), 0;
        // SendMessage returns after the main window has handled the request, so the reload below
        // comes after it.
        if (HWND main = CUtil::GetVelMainDlgHwnd()) ::SendMessage(main, 5030, 101, 1);
        OnSearch();
        break;
    case 103:
        if (!db->CheckPrivilege(L"010202")) return Tip(this, kNoRight), 0;
        OnExport();
        break;
    case 104:
        OnSendSms();
        break;
    case 105:
        HostCommand(112, Arg(CString(L"FHKDZD01")));
        break;
    case 106:
        if (!db->CheckPrivilege(L"010203")) return Tip(this, kNoRight), 0;
        OnDelete();
        break;
    case 107:
        OnDebtTool();
        break;
    case 108:
        HostCommand(101, Arg(CString(L"FKHGTGL")));
        break;
    case 200:
        OnExpressBill();
        break;
    // A pick in the waybill button's drop-down arrives as command 0, with the entry in lParam.
    case 0: {
        const auto* entry = reinterpret_cast<const tagToolBarDropDown*>(lParam);
        if (!entry || entry->nItemID != 200) break;
        // The file is checked before the pick is saved, so a template that is not installed does
        // not become the default.
        if (!CUtil::CheckRptFileExist(entry->strText)) {
            CString msg;
            msg.Format(L"请先到应用超市中下载[%s]快递单打印模板！", entry->strText.GetString());
            Pending(msg);
            break;
        }
        if (entry->strText.IsEmpty()) break;
        db->SaveDefaultReport(L"FKDDMB", entry->strText);
        // Kept for this page as well, so the next plain click on the button prints with the same
        // template.
        m_strTemplate = entry->strText;
        OnExpressBill();
        break;
    }
    default:
        break;
    }
    return 0;
}

// The filter is built anew from the search box, so neither the ticked rows nor the categories
// affect the export.
void CCustListDlg::OnExport()
{
    vel::CustomerListFilter where;
    CString text = m_search.GetWindowStr();
    text.Trim();
    if (!text.IsEmpty()) where.custName = text;
    CCustomerBLL bll;
    // Captions, fields and formats are paired by position. All three lists have 15 entries, so a
    // column has to be added or removed in each of them.
    CUtil::WriteExcel(L"客户资料", bll.GetActiveCustomers(where),
                      L"客户名称,客户类别,联系人,联系电话,手机,传真号码,QQ号码,联系地址,邮政编码,备注,初始欠款,初始积分,"
                      L"当前欠款,预收款,当前积分",
                      L"CustName,VipTypeName,CustName,Tel,Email,Fax,QQ,Addr,PostCode,Remark,InitAmount,InitScore,"
                      L"TotalCurAmount,TotalBalanceAmount,CurScore",
                      L"-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,8,8,8,8,8");
}

void CCustListDlg::OnSendSms()
{
    CString phones;
    // Customers without a number are skipped. A comma follows each number, so two of them give
    // "A,B," with one at the end.
    for (const tagCustListItemInfo* r : m_list.GetCheckItems())
        if (!r->strTel.IsEmpty()) phones += r->strTel + L",";
    HostCommand(101, Arg(CString(L"FKFFDX01")), Arg(phones));
}

void CCustListDlg::OnDelete()
{
    if (ShowMessageBox(L"确认要删除选中的客户吗？", 32, 1, this) != 1) return;
    CDBAdapter* db = CDBAdapter::GetInstance();
    CCustomerBLL bll;
    int ticked = 0, deleted = 0;
    std::vector<CString> logs;
    // Copies: deleting a row frees its record.
    std::vector<std::pair<CString, CString>> rows;
    for (const tagCustListItemInfo* r : m_list.GetCheckItems()) rows.emplace_back(r->strCustCode, r->strCustName);
    for (const auto& row : rows) {
        // Named references, not a structured binding: the lambda below
        // captures them, which clang before 16 refuses.
        const CString& code = row.first;
        const CString& name = row.second;
        ++ticked;
        // A customer without a code or with sales bills is passed over; it stays in ticked but not
        // in deleted.
        if (code.IsEmpty() || bll.HasSaleBills(name)) continue;
        // Each customer in a transaction of its own: one that fails keeps
        // its row, its data and its packets.
        if (!InTransaction([&] { return bll.DeleteCustomer(name, code) == 1; })) continue;
        CString log;
        log.Format(L"删除客户[%s]！", name.GetString());
        logs.push_back(log);
        // The row, the packet and the log entry follow a successful transaction only, so a
        // customer that is still in the database stays in the list.
        m_list.DeleteItem(name);
        CVelDataCommon::MakeMobCustFile(code, 1);
        ++deleted;
    }
    for (const CString& log : logs) db->WriteOperateLog(L"客户", L"客户列表", L"删除", log);
    CString msg;
    // With 5 rows ticked and 3 deleted, the text carries 3 and 2.
    if (deleted < ticked)
        msg.Format(L"共删除了%d个客户。%d个客户已发生销售业务，请先删除该客户销售单。", deleted, ticked - deleted);
    else
        msg.Format(L"共删除了%d个客户！", deleted);
    Pending(msg);
}

void CCustListDlg::OnExpressBill()
{
    if (m_strTemplate.IsEmpty()) {
        Tip(this, L"请选择快递单模板！");
        return;
    }
    if (!CUtil::CheckRptFileExist(m_strTemplate)) {
        CString msg;
        msg.Format(L"请先到应用超市中下载[%s]快递单打印模板！", m_strTemplate.GetString());
        Pending(msg);
        return;
    }
    // One waybill is printed per call: the first ticked customer with a code is taken and the loop
    // ends there. The notice below is reached when there is none.
    for (const tagCustListItemInfo* r : m_list.GetCheckItems()) {
        if (r->strCustCode.IsEmpty()) continue;
        RunExpressPrint(r->strCustName, m_strTemplate);
        return;
    }
    Pending(L"请勾选需要打印快递单的客户！");
}

void CCustListDlg::RunExpressPrint(const CString& strName, const CString& strTemplate)
{
    CExpressPrintDlg dlg(strName, strTemplate, this);
    dlg.DoModal();
}

void CCustListDlg::OnDebtTool()
{
    if (!CUtil::GetMemoryValue(L"APPACCOUNT").IsEmpty()) {
        RunDebtTool();
        return;
    }
    Tip(this, L"请先免费注册或登录Brenmora云帐号！");
    if (HWND main = CUtil::GetVelMainDlgHwnd()) ::SendMessage(main, 5030, 102, 1);
    // The account is read again because the user may have signed in while the main window handled
    // the message above.
    if (!CUtil::GetMemoryValue(L"APPACCOUNT").IsEmpty()) RunDebtTool();
}

void CCustListDlg::RunDebtTool()
{
    CCustOweMoneyDlg dlg(this);
    dlg.DoModal();
}

void CCustListDlg::OnLinkComm()
{
    if (m_pDetail)
        HostCommand(101, Arg(CString(L"FKHGLXZ01")), Arg(CString(L"SetSSTab")), Arg(m_pDetail->strCustName),
                    Arg(CString(L"记沟通")));
}

void CCustListDlg::OnLinkScore()
{
    if (m_pDetail)
        HostCommand(101, Arg(CString(L"FKHGLXZ01")), Arg(CString(L"SetSSTab")), Arg(m_pDetail->strCustName),
                    Arg(CString(L"会员积分")));
}

void CCustListDlg::OnLinkSale()
{
    // The 0 fills the place of the second argument, so that the name arrives as the third, as in
    // the other link handlers.
    if (m_pDetail) HostCommand(101, Arg(CString(L"FKHXSD02")), 0, Arg(m_pDetail->strCustName));
}

void CCustListDlg::OnLinkSales() { HostCommand(100, Arg(CString(L"FKHXSL01"))); }

void CCustListDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_MESSAGE) return CDialog::OnTimer(nIDEvent);
    // The timer repeats by nature; stopping it here makes each notice appear once.
    KillTimer(TIMER_MESSAGE);
    if (!m_strPending.IsEmpty()) {
        CRect rc;
        m_btnFind.GetWindowRect(&rc);
        ShowPopupTips(m_strPending, this, rc.right - 250, rc.bottom + 30, ARROW_TOP_LEFT, L"", 2000);
    }
    m_strPending.Empty();
}

LRESULT CCustListDlg::OnPrintRequest(WPARAM wParam, LPARAM lParam)
{
    // A name sent with the message goes before the template chosen on this page.
    const CString name = lParam ? CString(reinterpret_cast<const wchar_t*>(lParam)) : m_strTemplate;
    HostCommand(static_cast<int>(wParam) >= 1 ? 115 : 114, Arg(name));
    return 0;
}

void CCustListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages can come before OnInitDialog has subclassed the list, and there is nothing to
    // place then.
    if (!m_list.IsWindow()) return;
    const int left = cx - kPanelWidth;
    if (m_toolBar.IsWindow()) m_toolBar.MoveWindow(0, 76, left, 40);
    m_list.MoveWindow(0, 118, left, cy - 118);
    // The panel's links follow the texts drawn beside them.
    const int x = left + 15;
    // One link stands for all five, as they are subclassed in the same loop.
    if (m_links[1].IsWindow()) {
        m_links[1].MoveWindow(x + 150, 106, 40, 18);   // points
        // This repeats the arithmetic of DrawDetailPanel. With 3 communications y is 228, and the
        // sale links land at 348, 20 pixels below the last sales text, which ends at 328. From the
        // fifth communication on the position stops moving. A change to one method needs the same
        // change in the other.
        int y = 168 + 20 * static_cast<int>(std::min<size_t>(m_comms.size(), 5));
        m_links[0].MoveWindow(x, y, 40, 18);           // communications
        y += 60 + 60;
        m_links[2].MoveWindow(x, y, 45, 18);           // debt tool
        m_links[3].MoveWindow(x + 55, y, 60, 18);      // new sale
        m_links[4].MoveWindow(x + 125, y, 40, 18);     // sales
        // This step only hides. Showing is left to ShowCustDetail, because the links must stay
        // hidden while no customer is chosen.
        const bool room = cy - y >= 20;
        for (int i = 2; i < 5; ++i)
            if (!room) m_links[i].ShowWindow(SW_HIDE);
    }
    Invalidate();
}

void CCustListDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // mem is declared after dc and so is destroyed first, while the paint DC it was built on still
    // exists.
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    const int left = rc.Width() - kPanelWidth;
    if (m_pTop) m_pTop->Draw(mem.GetSafeHdc(), CRect(0, 0, left, 72));
    else mem.FillSolidRect(0, 0, left, 72, RGB(240, 244, 250));
    DrawDetailPanel(&mem, rc);
}

void CCustListDlg::DrawDetailPanel(CDC* pDC, const CRect& rc)
{
    const int left = rc.Width() - kPanelWidth;
    const COLORREF line = RGB(220, 224, 230);
    pDC->FillSolidRect(left, 0, 1, rc.Height(), line);
    const int x = left + 15, w = kPanelWidth - 25;
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(60, 60, 60));
    // Head image and photo.
    CRect head(x, 12, x + 64, 76);
    if (m_pHead) m_pHead->Draw(pDC->GetSafeHdc(), head);
    // The photo is set 4 pixels inside the 64-pixel head image, leaving a 56-pixel square.
    if (m_pPhoto) m_pPhoto->Draw(pDC->GetSafeHdc(), CRect(head.left + 4, head.top + 4, head.right - 4, head.bottom - 4));
    CFont* old = pDC->SelectObject(&m_fontBold);
    const UINT one = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_LEFT | DT_NOPREFIX;
    CRect r(x + 72, 30, x + w, 56);
    if (m_pDetail) pDC->DrawText(m_pDetail->strCustName, &r, one);
    pDC->SelectObject(&m_fontNormal);
    pDC->FillSolidRect(x, 94, w, 1, line);
    CString s;
    s.Format(L"当前积分：%s", m_strPoints.GetString());
    r = CRect(x, 104, x + 150, 124);
    pDC->DrawText(s, &r, one);
    pDC->FillSolidRect(x, 134, w, 1, line);
    s.Format(L"待处理的沟通记录%d条", static_cast<int>(m_comms.size()));
    r = CRect(x, 144, x + w, 164);
    pDC->DrawText(s, &r, one);
    int y = 168;
    for (size_t i = 0; i < m_comms.size() && i < 5; ++i, y += 20) {
        r = CRect(x, y, x + w, y + 20);
        // At most five lines are drawn, and the fifth is an ellipsis: 7 communications show four
        // texts and the dots, while the heading gives the full count.
        pDC->DrawText(i < 4 ? m_comms[i] : CString(L"\u2026\u2026"), &r, one);
    }
    y += 30;
    // With less than 40 pixels left, the sales block is dropped instead of being drawn cut off.
    if (rc.Height() - y >= 40) {
        pDC->FillSolidRect(x, y, w, 1, line);
        y += 10;
        // Empty means that no customer has been chosen yet: ShowCustDetail writes this text even
        // when the count is 0.
        if (m_strSaleCount.IsEmpty()) {
            r = CRect(x, y, x + w, y + 20);
            pDC->DrawText(L"销售记录（无）", &r, one);
        } else {
            for (const CString* t : {&m_strSaleCount, &m_strSaleAmount, &m_strOwe}) {
                r = CRect(x, y, x + w, y + 20);
                pDC->DrawText(*t, &r, one);
                y += 20;
            }
        }
    }
    // The earlier font goes back in before the DC is released, so none of the dialog's own fonts
    // stays selected in it.
    pDC->SelectObject(old);
}
