/*
 * Lists the opened cards that match the filters at the top, with totals in a footer, and starts
 * opening, editing, payment, deletion and export from there. Query turns the current filters into
 * one database call, used by both LoadCardList and Export. LoadCardList fills the rows, adds up
 * the totals and leaves them in two strings that OnPaint draws. The list also serves as the store
 * for row actions: a click reads the card id, kind and amounts back from the cells, so their text
 * format matters. Actions that may change a card end in another load.
 */
#include "CustNewCardList.h"

#include "CustNewCard.h"
#include "ServicePageKit.h"

#include "DBAdapter.h"
#include "QueryRowCells.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelListCtrlData.h"
#include "VelRecDlg.h"

#include <algorithm>
#include <cwchar>
#include <optional>

using vel::service::Notice;
using vel::service::PickedDay;
using vel::service::SelectorText;
using vel::vipcard::PageColumn;

// Per file: the library is compiled in unity batches.
namespace card_list {

// Section of the client's INI settings where the two check boxes keep their state between
// sessions.
const wchar_t kSection[] = L"CUSTNEWCARDLIST";
const COLORREF kText = RGB(60, 60, 60);
const COLORREF kBack = RGB(255, 255, 255);
const COLORREF kOwed = RGB(255, 0, 0);
// Height of the strip under the list. OnSize leaves it free and OnPaint writes the totals into it,
// so both must use the same value.
const int kFooter = 30;

const PageColumn kColumns[CCustNewCardList::COL_COUNT] = {
    {L"行号", LVCFMT_CENTER},  {L"客户名称", LVCFMT_LEFT}, {L"疗程名称", LVCFMT_LEFT}, {L"疗程类型", LVCFMT_LEFT},
    {L"开卡日期", LVCFMT_LEFT}, {L"到期日期", LVCFMT_LEFT}, {L"原价", LVCFMT_RIGHT},    {L"优惠价", LVCFMT_RIGHT},
    {L"开卡收款", LVCFMT_RIGHT}, {L"欠款", LVCFMT_RIGHT},   {L"总次数", LVCFMT_RIGHT},  {L"已使用次数", LVCFMT_RIGHT},
    {L"顾问", LVCFMT_LEFT},     {L"操作", LVCFMT_CENTER},   {L"操作", LVCFMT_CENTER},   {L"操作", LVCFMT_CENTER},
    {L"CSCID", LVCFMT_LEFT},
};
// COL_KIND and COL_ID have a share of 0, yet both must be filled: OnListCellClick takes the card
// id and the kind from them. The other zeros belong to the right-hand columns of the pairs joined
// in LoadCardList.
const double kShares[CCustNewCardList::COL_COUNT] = {0.04, 0.08, 0.22, 0, 0.14, 0, 0.12, 0, 0.1,
                                                     0,    0.08, 0,    0.08, 0.04, 0.04, 0.04, 0};

enum Field {
    F_CUST, F_NAME, F_KIND, F_START, F_END, F_PRICE, F_DISPRICE, F_GET, F_LASTPAY, F_OWE, F_TOTAL, F_USED, F_ADVISER,
    F_ID, F_COUNT
};
// Must keep the order of Field, whose values index the cells read through these names.
const wchar_t* const kFieldNames[F_COUNT] = {L"CustName",  L"ProdName",   L"SerCardType",   L"StartDate", L"EndDate",
                                             L"SalePrice", L"DiscountPrice", L"GetAmount", L"LastPayAmount",
                                             L"OweAmount", L"TotalTime",  L"UsedTime",      L"UserName",  L"CSCID"};

struct FilterLabel {
    const wchar_t* text;
    int x, y, w;
};
const FilterLabel kLabels[] = {{L"客户", 10, 10, 30}, {L"项目", 190, 10, 30}, {L"日期", 10, 45, 30}, {L"至", 158, 45, 20}};

// The format must hold exactly one %s, as the value is passed as a plain string pointer.
CString Fmt(const wchar_t* f, const CString& value)
{
    CString s;
    s.Format(f, value.GetString());
    return s;
}

// The amount of a "收：" or "欠：" cell: its text after the two-character mark.
CString CellAmount(const CString& cell) { return cell.GetLength() > 2 ? cell.Mid(2) : CString(L"0"); }

} // namespace card_list
using namespace card_list;

CCustNewCardList::CCustNewCardList() : CCustPluginDlg(IDD)
{
    MapCommand(IDC_QUERY, &CCustNewCardList::LoadCardList);
    MapCommand(IDC_OWE, &CCustNewCardList::OnOweClicked);
    MapCommand(IDC_VALID, &CCustNewCardList::OnValidClicked);
    MapMessage(CVelToolBar::MSG_COMMAND, &CCustNewCardList::OnToolbarCommand);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CCustNewCardList::OnListCellClick);
}

CCustNewCardList::~CCustNewCardList() = default;

DialogTemplate CCustNewCardList::GetTemplate() const
{
    // Only the plain Windows controls are in the template; the selectors, dates, toolbar and list
    // are created in OnInitDialog.
    DialogTemplate t = vel::service::MakeTemplate(
        true, CRect(0, 0, 1000, 600), nullptr,
        {{L"EDIT", L"", IDC_KEYWORD, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
         {L"BUTTON", L"有欠款", IDC_OWE, WS_TABSTOP | BS_AUTOCHECKBOX},
         {L"BUTTON", L"有效卡", IDC_VALID, WS_TABSTOP | BS_AUTOCHECKBOX},
         {L"BUTTON", L"查询", IDC_QUERY, WS_TABSTOP | BS_OWNERDRAW},
         {L"STATIC", L"", IDC_SUMMARY, SS_CENTERIMAGE}});
    UINT id = IDC_LABEL_FIRST;
    for (const FilterLabel& l : kLabels)
        t.items.push_back({L"STATIC", l.text, id++, CRect(0, 0, 10, 10), WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE, 0});
    return t;
}

BOOL CCustNewCardList::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"宋体");
    m_footFont.CreateFont(12, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"宋体");
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    CStringArray custs;
    CVelGetSelData::GetCustList(db, custs);
    m_cust.Create(this, IDC_CUST, 0, 1);
    m_cust.SetListSize(200, 200);
    m_cust.SetListData(custs);
    m_item.Create(this, IDC_ITEM, 1, 1);
    m_item.SetListData(CVelGetSelData::GetProdRows(db));
    m_keyword.SubclassDlgItem(IDC_KEYWORD, this);
    m_keyword.SetTips(L"请输入关键字");
    // From the first of this month to today.
    vel::service::CreateMonthRange(this, m_from, IDC_FROM, m_to, IDC_TO);
    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    m_toolBar.SetSaveBtn(0);
    // These command ids reach OnToolbarCommand only. OnHostCommand has a 101 of its own with
    // another meaning, so the two sets must not be mixed up.
    m_toolBar.AddItem(101, L"套盒开卡", L"\\images\\toolbar\\add_red.png", L"套盒开卡", CSize(86, 27), 0, 0, 0);
    m_toolBar.AddItem(102, L"疗程开卡", L"\\images\\toolbar\\add_red.png", L"疗程开卡", CSize(86, 27), 0, 0, 0);
    m_toolBar.AddItem(103, L"导出", L"\\images\\toolbar\\export.png", L"导出开卡记录", CSize(66, 27), 0, 0, 0);
    m_owe.SubclassDlgItem(IDC_OWE, this);
    m_valid.SubclassDlgItem(IDC_VALID, this);
    // Restores what OnValidClicked and OnOweClicked stored; a missing entry reads as "0" and
    // leaves the box clear.
    m_valid.SetCheck(CUtil::GetVelClientINIVal(kSection, L"CHECKLIMIT", L"0") == L"1" ? 1 : 0);
    m_owe.SetCheck(CUtil::GetVelClientINIVal(kSection, L"CHECKOWE", L"0") == L"1" ? 1 : 0);
    for (CVelCheckBox* c : {&m_owe, &m_valid}) c->SetBackColor(kBack);
    m_query.SubclassDlgItem(IDC_QUERY, this);
    m_query.SetRedBtn(1);
    vel::vipcard::CreateCardRowList(m_list, this, IDC_LIST, kColumns, COL_COUNT);
    CRect rc;
    GetClientRect(&rc);
    // The layout is made by hand here, because OnSize returns early for as long as the list has no
    // window.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    // The list stays empty until the first query.
    return TRUE;
}

void CCustNewCardList::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_list.m_hWnd || nType == SIZE_MINIMIZED) return;
    UINT id = IDC_LABEL_FIRST;
    for (const FilterLabel& l : kLabels) GetDlgItem(id++)->MoveWindow(l.x, l.y, l.w, 25);
    m_cust.MoveWindow(42, 10, 140, 25);
    m_item.MoveWindow(222, 10, 160, 25);
    m_keyword.MoveWindow(392, 10, 150, 25);
    m_from.MoveWindow(42, 45, 110, 25);
    m_to.MoveWindow(180, 45, 110, 25);
    m_owe.MoveWindow(305, 49, 70, 17);
    m_valid.MoveWindow(380, 49, 70, 17);
    m_query.MoveWindow(465, 44, 80, 27);
    m_toolBar.MoveWindow(0, 80, cx, 40);
    GetDlgItem(IDC_SUMMARY)->MoveWindow(10, 122, std::max(0, cx - 20), 22);
    // With a client height of 600 the list gets 600 - 146 - 30 = 424 and ends at 570, where the
    // footer begins. A window too low for that gives 0 rather than a negative height.
    m_list.MoveWindow(0, 146, cx, std::max(0, cy - 146 - kFooter));
    vel::service::SetShares(m_list, kShares, COL_COUNT, cx);
    Invalidate(FALSE);
}

void CCustNewCardList::OnPaint()
{
    vel::service::PaintBand(this, 100);
    // Drawn after PaintBand, so that the footer text lies on top of what it painted.
    CClientDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CFont* old = dc.SelectObject(&m_footFont);
    dc.SetBkMode(TRANSPARENT);
    CRect foot(10, rc.bottom - kFooter, rc.right - 10, rc.bottom);
    dc.SetTextColor(kText);
    dc.DrawText(L"总金额：" + m_strTotal, &foot, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // The debt starts 200 pixels to the right of the total, on the same line.
    foot.left += 200;
    dc.SetTextColor(kOwed);
    dc.DrawText(L"欠款：" + m_strOwe, &foot, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(old);
}

BOOL CCustNewCardList::PreTranslateMessage(MSG* pMsg)
{
    // Swallowed here, since the dialog handling would otherwise turn Escape into a cancel of the
    // page.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    // Enter queries, then goes on as usual.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) LoadCardList();
    return CDialog::PreTranslateMessage(pMsg);
}

int CCustNewCardList::OnHostCommand(int nCmd, INT_PTR, INT_PTR p2, INT_PTR p3, INT_PTR)
{
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    switch (nCmd) {
    case 101: {
        // The customer card hands its customer third; other openers second.
        const INT_PTR name = p3 ? p3 : p2;
        // The argument is read as a pointer to a zero-terminated wide string. Null clears the
        // filter, so the load that follows covers all customers.
        m_cust.SetWindowTextW(name ? reinterpret_cast<const wchar_t*>(name) : L"");
        LoadCardList();
        break;
    }
    case 105: {
        CStringArray custs;
        // The list is cleared before it is fetched, so that the selector is given the customers as
        // they are now; the cards are then queried again.
        CVelGetSelData::ClearCustList();
        CVelGetSelData::GetCustList(db, custs);
        m_cust.SetListData(custs);
        LoadCardList();
        break;
    }
    case 117:
        // Refreshes the choices of the item selector only; the cards shown stay as they are.
        CVelGetSelData::ClearProdList();
        m_item.SetListData(CVelGetSelData::GetProdRows(db));
        break;
    default: break;
    }
    return 0;
}

CppSQLite3Query CCustNewCardList::Query()
{
    // Two independent bits: 1 for cards with a debt, 2 for valid cards. With both boxes checked
    // the value is 3, with neither it is 0.
    const int flags = (m_owe.GetCheck() ? 1 : 0) + (m_valid.GetCheck() ? 2 : 0);
    CString keyword = m_keyword.GetWindowStr();
    keyword.Trim();
    return m_bll.GetOpenedCardList(PickedDay(m_from), PickedDay(m_to), SelectorText(m_cust), SelectorText(m_item), keyword,
                                   flags);
}

void CCustNewCardList::LoadCardList()
{
    CWaitCursorScope wait;
    double total = 0, owed = 0;
    bool ran = false;
    CppSQLite3Query q;
    // Only running the query is guarded here. An exception and a result without columns are
    // treated alike: ran stays false and the rows are not touched.
    try {
        q = Query();
        ran = q.numFields() > 0;
    } catch (CppSQLite3Exception&) {
        ran = false;
    }
    if (ran) {
        std::optional<vel::db::QueryRowCells<F_COUNT>> cells;
        // The lambda moves q out, so it can hand over the result only once and q must not be used
        // after this call.
        vel::service::FillRows(m_list, COL_COUNT, [&] { return std::move(q); }, [&](CppSQLite3Query& r, CVelListCtrlData& row, int n) {
            if (!cells) cells.emplace(r, kFieldNames);
            auto& v = *cells;
            // The marks put before the amounts are part of a contract: CellAmount cuts two
            // characters, so the mark of the received and owed cells has to stay two characters
            // long. The received cell adds both receipts: 500 at opening and 300 later show as
            // 收：800.00.
            auto set = [&](int col, const CString& text, COLORREF colour = kText) { row.SetItemText(0, col, text, colour, kBack); };
            CString no;
            no.Format(L"%d", n);
            set(COL_NO, no);
            set(COL_CUST, v.Text(F_CUST));
            set(COL_NAME, v.Text(F_NAME));
            set(COL_KIND, v.Text(F_KIND));
            set(COL_START, Fmt(L"开卡：%s", v.Text(F_START)));
            set(COL_END, Fmt(L"到期：%s", v.Text(F_END)));
            set(COL_PRICE, Fmt(L"原：%s", CUtil::GetFormatString(v.Num(F_PRICE), 2)));
            set(COL_DISPRICE, Fmt(L"折：%s", CUtil::GetFormatString(v.Num(F_DISPRICE), 2)));
            set(COL_GOT, Fmt(L"收：%s", CUtil::GetFormatString(v.Num(F_GET) + v.Num(F_LASTPAY), 2)));
            // Taken from the query as it is, not worked out from price and receipts. Only a value
            // above zero is shown in red.
            const double owe = v.Num(F_OWE);
            set(COL_OWE, Fmt(L"欠：%s", CUtil::GetFormatString(owe, 2)), owe > 0 ? kOwed : kText);
            set(COL_TOTAL, Fmt(L"总共：%s", CUtil::GetFormatString(v.Num(F_TOTAL), 0)));
            set(COL_USED, Fmt(L"使用：%s", CUtil::GetFormatString(v.Num(F_USED), 0)));
            set(COL_ADVISER, v.Text(F_ADVISER));
            row.SetLinkItemText(0, COL_EDIT, L"修改", 0, kText, kBack);
            row.SetLinkItemText(0, COL_RECEIVE, L"收款", 0, kText, kBack);
            row.SetLinkItemText(0, COL_DELETE, L"删除", 0, kText, kBack);
            set(COL_ID, v.Text(F_ID));
            // Joins start with end date, original with discounted price, received with owed and
            // total with used count; each pair must stay adjacent in the column enum.
            for (int first : {COL_START, COL_PRICE, COL_GOT, COL_TOTAL}) row.SetColSpan(0, first, first + 1);
            // Sums the discounted prices, not the original ones or the receipts, and uses the
            // unformatted numbers. Cards at 1000 and 800 with debts of 0 and 300 give 1800.00元 and
            // 300.00元.
            total += v.Num(F_DISPRICE);
            owed += owe;
        });
    }
    // A failed query keeps the rows shown; the summary and totals are new.
    CString summary;
    summary.Format(L"开卡记录：%s～%s", PickedDay(m_from).GetString(), PickedDay(m_to).GetString());
    SetDlgItemText(IDC_SUMMARY, summary);
    m_strTotal.Format(L"%.02lf元", total);
    m_strOwe.Format(L"%.02lf元", owed);
    // The totals are painted, not held in controls, so they change on screen only through a
    // repaint.
    Invalidate(FALSE);
}

void CCustNewCardList::Export()
{
    // Runs the query anew with the filters as they stand now, so the export can differ from the
    // rows shown if a filter was changed since the last load.
    CppSQLite3Query q = Query();
    if (q.numFields() == 0) return;
    CString title;
    title.Format(L"%s从%s到%s的开卡记录", SelectorText(m_cust).GetString(), PickedDay(m_from).GetString(),
                 PickedDay(m_to).GetString());
    // The three lists run in parallel, thirteen entries each: heading, column and decimals, with
    // -1 for text. An entry added to one needs its partner in the others. Unlike the list, the two
    // receipts get separate columns.
    CUtil::WriteExcel(title, q, L"客户名称,疗程名称,疗程内容,开卡日期,到期日期,原价,优惠价,开卡收款,后续收款,欠款,总次数,已使用次数,顾问",
                      L"CustName,ProdName,ServiceContent,StartDate,EndDate,SalePrice,DiscountPrice,GetAmount,LastPayAmount,"
                      L"OweAmount,TotalTime,UsedTime,UserName",
                      L"-1,-1,-1,-1,-1,2,2,2,2,2,2,2,-1");
}

// Kind 0 is a box card and 1 a course card. With both strings empty the dialog opens for a new
// card; with an id it is given that card to edit. The list is reloaded even after a cancel.
void CCustNewCardList::OpenCard(int nKind, const CString& custName, const CString& cardID)
{
    CCustNewCard dlg(nKind, this);
    if (!custName.IsEmpty()) dlg.SetCustName(custName);
    if (!cardID.IsEmpty()) dlg.SetCardID(cardID);
    dlg.DoModal();
    LoadCardList();
}

void CCustNewCardList::Receive(int row)
{
    const CString owe = CellAmount(m_list.Cell(row, COL_OWE));
    // Decides by the text in the cell: 欠：200.00 yields 200 and goes on, while 0.00, a cell too
    // short to hold an amount or a text that is no number yields 0 and is refused.
    if (std::wcstod(owe.GetString(), nullptr) == 0) {
        Notice(this, L"当前单据客户欠款为零，不能收款！");
        return;
    }
    CVelRecDlg dlg(this);
    dlg.m_nBillKind = 2;
    // The last argument is the sum of both receipts as shown, not just the money paid at opening.
    dlg.SetBillInfo(m_list.Cell(row, COL_CUST), m_list.Cell(row, COL_ID), owe, CellAmount(m_list.Cell(row, COL_GOT)));
    dlg.DoModal();
    LoadCardList();
}

void CCustNewCardList::Delete(const CString& cardID)
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"010122")) {
        Notice(this, L"您没有权限，请联系管理员！");
        return;
    }
    if (ShowMessageBox(L"确认删除开卡记录？", 32, 1, this) != 1) return;
    // The stock, receipts, debt and points of the card go back together.
    if (!InTransaction([&] { return m_bll.DeleteCustCardItem(cardID, FALSE) != FALSE; })) {
        Notice(this, L"删除开卡记录失败！");
        return;
    }
    Notice(this, L"删除开卡记录成功！");
    LoadCardList();
    // Reached only after the transaction has succeeded; a refused right, a declined question or a
    // failed delete returns earlier and writes no file.
    CVelDataCommon::MakeDelSerCardFile(cardID, 1, L"");
}

void CCustNewCardList::OnOweClicked()
{
    // Stored as "1" or "0", the form OnInitDialog compares with, and saved before the list is
    // queried with the new state.
    CString v;
    v.Format(L"%d", m_owe.GetCheck());
    CUtil::SetVelClientINIVal(kSection, L"CHECKOWE", v);
    LoadCardList();
}

void CCustNewCardList::OnValidClicked()
{
    CString v;
    v.Format(L"%d", m_valid.GetCheck());
    // This box is stored under CHECKLIMIT; the key has to match the one read in OnInitDialog.
    CUtil::SetVelClientINIVal(kSection, L"CHECKLIMIT", v);
    LoadCardList();
}

LRESULT CCustNewCardList::OnToolbarCommand(WPARAM wParam, LPARAM)
{
    switch (wParam) {
    case 101: OpenCard(0, CString(), CString()); break;
    case 102: OpenCard(1, CString(), CString()); break;
    case 103: Export(); break;
    default: break;
    }
    return 0;
}

LRESULT CCustNewCardList::OnListCellClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    // A local copy, because Delete still uses the id after the list has been reloaded.
    CString id = m_list.Cell(row, COL_ID);
    id.Trim();
    if (id.IsEmpty()) return 0;
    switch (col) {
    case COL_EDIT: {
        const CString kind = m_list.Cell(row, COL_KIND);
        // The cell holds the stored card type as text: "1" opens a course card, while a blank cell
        // or one without a leading number gives 0, a box card.
        OpenCard(kind.IsEmpty() ? 0 : static_cast<int>(std::wcstol(kind.GetString(), nullptr, 10)), m_list.Cell(row, COL_CUST), id);
        break;
    }
    case COL_RECEIVE: Receive(row); break;
    case COL_DELETE: Delete(id); break;
    default: break;
    }
    return 0;
}
