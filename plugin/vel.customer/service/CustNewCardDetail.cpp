/*
 * Shows the stored values of one card in a column on the left and the records that used it in a
 * list on the right. One field table drives the template, the subclassing, the layout and the
 * filling, so these passes stay in step through its order. The caller sets the card id and
 * customer code, then calls LoadCardList, which does nothing until the list has its window. The
 * load also picks the state of the page: all children shown, or all hidden with a message painted
 * instead. Clicks arrive as row and column; closing the record editor or a successful delete loads
 * everything again.
 */
#include "CustNewCardDetail.h"

#include "CSRecordEditDlg.h"
#include "ServicePageKit.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "QueryRowCells.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelListCtrlData.h"

#include <algorithm>
#include <optional>

using vel::vipcard::PageColumn;

// Per file: the library is compiled in unity batches.
namespace card_detail {

const wchar_t kNoCard[] = L"您还没有开卡或已消耗完，请点上方操作区开卡！";
const COLORREF kText = RGB(60, 60, 60);
const COLORREF kBack = RGB(255, 255, 255);

// The card's fields, top to bottom: label, control, column of the card
// row, decimals (-1: text as stored; -2: a date picker).
struct CardField {
    const wchar_t* label;
    UINT id;
    const wchar_t* column;
    int decimals;
};
// Twelve rows: ten edits and two dates. Label ids count up from IDC_LABEL_FIRST in this order,
// once in GetTemplate and again in OnSize, so both loops must walk the whole table. m_fields has
// room for exactly the ten edits; another text row needs a larger array.
const CardField kCardFields[] = {
    {L"疗程名称：", CCustNewCardDetail::IDC_NAME, L"ProdName", -1},
    {L"疗程内容：", CCustNewCardDetail::IDC_CONTENT, L"ServiceContent", -1},
    {L"开卡日期：", CCustNewCardDetail::IDC_START, L"StartDate", -2},
    {L"疗程限期：", CCustNewCardDetail::IDC_END, L"EndDate", -2},
    {L"原价：", CCustNewCardDetail::IDC_PRICE, L"SalePrice", 2},
    {L"优惠价：", CCustNewCardDetail::IDC_DISPRICE, L"DiscountPrice", 2},
    {L"服务次数：", CCustNewCardDetail::IDC_TOTAL, L"TotalTime", 0},
    {L"使用次数：", CCustNewCardDetail::IDC_USED, L"UsedTime", 0},
    {L"开卡收款：", CCustNewCardDetail::IDC_GETAMOUNT, L"GetAmount", 2},
    {L"后续收款：", CCustNewCardDetail::IDC_LASTPAY, L"LastPayAmount", 2},
    {L"付款方式：", CCustNewCardDetail::IDC_ACCOUNT, L"AccountName", -1},
    {L"顾问：", CCustNewCardDetail::IDC_ADVISER, L"UserName", -1},
};

const PageColumn kColumns[CCustNewCardDetail::COL_COUNT] = {
    {L"行号", LVCFMT_CENTER}, {L"客户", LVCFMT_LEFT},     {L"服务项目", LVCFMT_LEFT},  {L"服务项目", LVCFMT_LEFT},
    {L"日期/工时", LVCFMT_LEFT}, {L"日期/工时", LVCFMT_LEFT}, {L"价格/收款", LVCFMT_LEFT}, {L"价格/收款", LVCFMT_LEFT},
    {L"免单", LVCFMT_CENTER}, {L"顾问/技师", LVCFMT_LEFT}, {L"顾问/技师", LVCFMT_LEFT}, {L"备注", LVCFMT_LEFT},
    {L"操作", LVCFMT_CENTER}, {L"操作", LVCFMT_CENTER},    {L"CSRID", LVCFMT_LEFT},
};
// COL_ID has a share of 0 but must still be filled, because OnListCellClick reads the record id
// back from it.
const double kShares[CCustNewCardDetail::COL_COUNT] = {0.06, 0.15, 0.2, 0, 0.15, 0, 0, 0, 0, 0.14, 0, 0.14, 0.06, 0.06, 0};

enum RecordField { R_CUST, R_SERVICE, R_CODE, R_DATE, R_TIMES, R_DISPRICE, R_GET, R_FREE, R_ADV, R_DO, R_REMARK, R_ID, R_COUNT };
// Must keep the order of RecordField, whose values index the cells read through these names.
const wchar_t* const kRecordFields[R_COUNT] = {L"CustName", L"ServiceName", L"ServiceCode", L"DoneDate",
                                               L"Times",    L"DisPrice",    L"GetAmount",   L"IsFree",
                                               L"AdvUserName", L"DoUserName", L"Remark",    L"CSRID"};

const int kFieldsWidth = 350;

} // namespace card_detail
using namespace card_detail;

CCustNewCardDetail::CCustNewCardDetail(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CCustNewCardDetail::OnListCellClick);
}

CCustNewCardDetail::~CCustNewCardDetail() = default;

DialogTemplate CCustNewCardDetail::GetTemplate() const
{
    DialogTemplate t = vel::service::MakeTemplate(true, CRect(0, 0, 900, 420), nullptr, {});
    UINT label = IDC_LABEL_FIRST;
    for (const CardField& f : kCardFields) {
        t.items.push_back({L"STATIC", f.label, label++, CRect(0, 0, 10, 10), WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE, 0});
        // A date gets only its label here; its picker is not a template control and is created in
        // OnInitDialog.
        if (f.decimals == -2) continue;
        const DWORD style = static_cast<DWORD>(WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL) |
                            (f.id == IDC_CONTENT ? static_cast<DWORD>(ES_MULTILINE | ES_AUTOVSCROLL) : 0u);
        t.items.push_back({L"EDIT", L"", f.id, CRect(0, 0, 10, 10), style, WS_EX_CLIENTEDGE});
    }
    return t;
}

BOOL CCustNewCardDetail::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_font.CreateFont(14, 0, 0, 0, FW_MEDIUM, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"宋体");
    // Counts the edits alone. The table index would leave gaps at the two dates and reach 11, past
    // the end of m_fields.
    size_t e = 0;
    for (const CardField& f : kCardFields) {
        if (f.decimals == -2) continue;
        m_fields[e++].SubclassDlgItem(f.id, this);
    }
    m_start.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 25), this, IDC_START);
    m_end.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 25), this, IDC_END);
    // The edits are read-only by style; the pickers are disabled to the same end.
    for (CVelDateTime* d : {&m_start, &m_end}) {
        d->SetFormat(L"yyyy-MM-dd");
        d->EnableWindow(FALSE);
    }
    vel::vipcard::CreateCardRowList(m_list, this, IDC_LIST, kColumns, COL_COUNT);
    CRect rc;
    GetClientRect(&rc);
    // Size messages that came before the list existed were ignored, so the first layout is made by
    // hand once every control is there.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    ShowFields(false);
    return TRUE;
}

void CCustNewCardDetail::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // The list is the last control OnInitDialog creates, so its handle stands for all the controls
    // moved below.
    if (!m_list.m_hWnd || nType == SIZE_MINIMIZED) return;
    int y = 10;
    UINT label = IDC_LABEL_FIRST;
    for (const CardField& f : kCardFields) {
        // The taller content box pushes the rest down: the first field is at 10, the content at 10
        // + 25 + 6 = 41, the opening date at 41 + 50 + 6 = 97.
        const int h = f.id == IDC_CONTENT ? 50 : 25;
        GetDlgItem(label++)->MoveWindow(10, y, 80, 25);
        GetDlgItem(f.id)->MoveWindow(92, y, kFieldsWidth - 102, h);
        y += h + 6;
    }
    m_list.MoveWindow(kFieldsWidth, 10, std::max(0, cx - kFieldsWidth - 10), std::max(0, cy - 20));
    vel::service::SetShares(m_list, kShares, COL_COUNT, std::max(0, cx - kFieldsWidth - 10));
    Invalidate(FALSE);
}

void CCustNewCardDetail::ShowFields(bool show)
{
    // Every field, the dates and the record list; the labels too.
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        child->ShowWindow(show ? SW_SHOW : SW_HIDE);
    // OnPaint reads this flag, so it has to change together with the visibility of the children;
    // the repaint then draws or removes the message.
    m_bNoCard = !show;
    Invalidate(FALSE);
}

void CCustNewCardDetail::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CDC& dc = paint;
    // OnEraseBkgnd erases nothing, so the whole background has to be filled here on each paint,
    // with or without a card.
    dc.FillSolidRect(&rc, kBack);
    if (!m_bNoCard) return;
    CFont* old = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(120, 120, 120));
    dc.DrawText(kNoCard, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(old);
}

CString CCustNewCardDetail::Text(UINT nID) const
{
    CString s;
    if (nID == IDC_START || nID == IDC_END) {
        // The method is const but PickedDay is given a non-const picker, hence the cast.
        CVelDateTime& d = const_cast<CVelDateTime&>(nID == IDC_START ? m_start : m_end);
        return vel::service::PickedDay(d);
    }
    if (CWnd* w = GetDlgItem(nID)) w->GetWindowText(s);
    return s;
}

void CCustNewCardDetail::LoadCardList()
{
    if (!m_list.m_hWnd) return;
    // Without a card id neither query runs and the call goes straight to hiding the fields.
    if (!m_strCardID.IsEmpty()) {
        CppSQLite3Query q = m_bll.GetCustCardItemByID(m_strCardID);
        if (q.numFields() > 0)
            for (; !q.eof(); q.nextRow())
                for (const CardField& f : kCardFields) {
                    if (f.decimals == -2) {
                        (f.id == IDC_START ? m_start : m_end)
                            .SetTime(CUtil::CString2COleDateTime(q.getStringField(f.column, L"")));
                        continue;
                    }
                    // A negative count takes the stored text as it is, so ProdName is copied while
                    // SalePrice is read as a number and formatted with 2 decimals. A null column
                    // becomes an empty text or 0.
                    const CString text = f.decimals < 0 ? q.getStringField(f.column, L"")
                                                        : CUtil::GetFormatString(q.getFloatField(f.column, 0.0), f.decimals);
                    GetDlgItem(f.id)->SetWindowText(text);
                }
        // Built from the query on the first row and reused for the later ones; a result without
        // rows never builds it.
        std::optional<vel::db::QueryRowCells<R_COUNT>> cells;
        // Only the two money columns of the records follow this setting; the card's own prices
        // take their decimals from kCardFields.
        const int dec = CUtil::GetPriceDecimalDot();
        vel::service::FillRows(m_list, COL_COUNT, [&] { return m_bll.GetCustCardUsedItemByID(m_strCardID, m_strCustCode); },
                               [&](CppSQLite3Query& r, CVelListCtrlData& row, int n) {
                                   if (!cells) cells.emplace(r, kRecordFields);
                                   auto& v = *cells;
                                   auto set = [&](int col, const CString& text) { row.SetItemText(0, col, text, kText, kBack); };
                                   CString no;
                                   no.Format(L"%d", n);
                                   set(COL_NO, no);
                                   set(COL_CUST, v.Text(R_CUST));
                                   set(COL_SERVICE, v.Text(R_SERVICE));
                                   set(COL_CODE, v.Text(R_CODE));
                                   set(COL_DATE, v.Text(R_DATE));
                                   set(COL_TIMES, CUtil::GetFormatString(v.Num(R_TIMES), 2));
                                   set(COL_PRICE, CUtil::GetFormatString(v.Num(R_DISPRICE), dec));
                                   set(COL_GOT, CUtil::GetFormatString(v.Num(R_GET), dec));
                                   set(COL_FREE, v.Text(R_FREE));
                                   set(COL_ADVISER, v.Text(R_ADV));
                                   set(COL_DOUSER, v.Text(R_DO));
                                   set(COL_REMARK, v.Text(R_REMARK));
                                   row.SetLinkItemText(0, COL_DETAIL, L"详细", 0, kText, kBack);
                                   row.SetLinkItemText(0, COL_DELETE, L"删除", 0, kText, kBack);
                                   set(COL_ID, v.Text(R_ID));
                                   // Each of these columns is joined with the one to its right,
                                   // service with code or date with hours, so the two of a pair
                                   // must stay neighbours in the column enum.
                                   for (int first : {COL_SERVICE, COL_DATE, COL_PRICE, COL_ADVISER})
                                       row.SetColSpan(0, first, first + 1);
                               });
    }
    ShowFields(!m_strCardID.IsEmpty());
}

void CCustNewCardDetail::DeleteRecord(const CString& id)
{
    // The same right as the record list's delete.
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"010123")) {
        vel::service::Notice(this, L"您没有权限，请联系管理员！");
        return;
    }
    if (ShowMessageBox(L"是否确认要删除该条护理记录？", 32, 1, this) != 1) return;
    // A result of 0 from the delete makes the lambda return false, which is reported as a failure;
    // the page then keeps its rows and no file is written.
    if (!vel::db::InTransaction([&] { return m_bll.DeleteServiceRecord(id) != 0; })) {
        vel::service::Notice(this, L"客户护理记录删除失败！");
        return;
    }
    LoadCardList();
    // Comes after the transaction has succeeded, so no deletion is announced that did not take
    // place.
    CVelDataCommon::MakeDelSerRecordFile(id, 1, L"");
}

LRESULT CCustNewCardDetail::OnListCellClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam), col = static_cast<int>(lParam);
    // A copy, not a reference into the list: DeleteRecord still needs the id after LoadCardList
    // has refilled the rows. A row without an id is not a record and its clicks are ignored.
    CString id = m_list.Cell(row, COL_ID);
    id.Trim();
    if (id.IsEmpty()) return 0;
    if (col == COL_DETAIL) {
        CCSRecordEditDlg dlg(id, L"", this);
        dlg.DoModal();
        // Reloads whatever the dialog returned, since its result is not looked at; the card's
        // fields are read again along with the records.
        LoadCardList();
    } else if (col == COL_DELETE) {
        DeleteRecord(id);
    }
    return 0;
}
