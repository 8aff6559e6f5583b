/*
 * Lists the operations booked on one card and lets the clerk filter, delete, preview, print and
 * export them. SetCardID only notes the card; LoadHistory reads the filters, runs the query and
 * refills the list. Each row also carries its operation id and card type in zero-width columns,
 * which deleting and printing read back later. A click on a link cell arrives as a message and is
 * passed to DeleteRecord or PrintRecord. A deletion runs in one transaction, and the card window
 * two levels up is told only after it succeeded.
 */
#include "VipCardHisDlg.h"

#include "CustPluginDlg.h"
#include "DBAdapter.h"
#include "PaintDC.h"
#include "PartnerMoneyRows.h"
#include "PrintDBAdapter.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VipCardText.h"

#include <cwchar>

using namespace vel::vipcard;

namespace {

// A column's position here is its number in the COL_ constants and in LoadHistory's literal
// indexes, so the three must change together. The last value is the share of the list's width; the
// shares add up to 1.00, and a column with 0 only holds data or lends its text to a spanned
// neighbour.
const vel::controls::ListColumn kHisCols[CVipCardHisDlg::COL_COUNT] = {
    {L"行号", LVCFMT_CENTER, 0.04}, {L"卡号", LVCFMT_LEFT, 0.12},     {L"类型", LVCFMT_LEFT, 0.08},
    {L"免单", LVCFMT_RIGHT, 0},     {L"店铺", LVCFMT_LEFT, 0.09},     {L"日期", LVCFMT_LEFT, 0.08},
    {L"充值/消费", LVCFMT_RIGHT, 0.12}, {L"赠送", LVCFMT_RIGHT, 0},   {L"期限", LVCFMT_LEFT, 0.12},
    {L"期限", LVCFMT_LEFT, 0},      {L"折扣(%)", LVCFMT_RIGHT, 0},    {L"金额", LVCFMT_RIGHT, 0},
    {L"金额", LVCFMT_RIGHT, 0},     {L"备注", LVCFMT_LEFT, 0.12},     {L"操作员", LVCFMT_LEFT, 0.08},
    {L"操作", LVCFMT_LEFT, 0.05},   {L"操作", LVCFMT_LEFT, 0.05},     {L"操作", LVCFMT_LEFT, 0.05},
    {L"ID", LVCFMT_LEFT, 0},        {L"CardType", LVCFMT_LEFT, 0},
};

// The position is the type number that ReadFilters hands to the query: picking 充值 gives 2. The
// same names fill the filter list, so the text shown and the text compared cannot drift apart.
const wchar_t* const kTypeNames[] = {L"开卡", L"消费", L"充值", L"退卡", L"挂失", L"解挂", L"停用", L"启用"};

CString Fmt(const wchar_t* format, double v)
{
    CString s;
    s.Format(format, v);
    return s;
}

// The cast drops the fraction instead of rounding, so 12.9 shows as 12.
CString FmtInt(const wchar_t* format, double v)
{
    CString s;
    s.Format(format, static_cast<int>(v));
    return s;
}

// Chooses the print report by the operation name shown in the list. Only a top-up also depends on
// the card kind, as period cards have a report of their own; a name outside the table gets the
// consumption report.
CString ReportOf(const CString& optName, int nCardType)
{
    if (optName == L"充值") return nCardType == kPeriodCard ? L"会员卡充值2" : L"会员卡充值";
    const struct {
        const wchar_t* name;
        const wchar_t* report;
    } names[] = {{L"消费", L"会员卡消费"}, {L"开卡", L"会员卡开卡"}, {L"退卡", L"会员卡退卡"}, {L"挂失", L"会员卡挂失"},
                 {L"解挂", L"会员卡解挂"}, {L"停用", L"会员卡停用"}, {L"启用", L"会员卡启用"}};
    for (const auto& n : names)
        if (optName == n.name) return n.report;
    return L"会员卡消费";
}

} // namespace

CVipCardHisDlg::CVipCardHisDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_QUERY, &CVipCardHisDlg::OnQueryClicked);
    MapCommand(IDC_EXPORT, &CVipCardHisDlg::Export);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CVipCardHisDlg::OnListLink);
}

CVipCardHisDlg::~CVipCardHisDlg() = default;

// The 10 by 10 rectangles are placeholders that Layout replaces. The filter boxes, date pickers
// and list are not in the template but created in OnInitDialog. The dialog is a child without
// WS_VISIBLE, so its owner has to show it.
DialogTemplate CVipCardHisDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 800, 300);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"类型", IDC_TYPE_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"店铺", IDC_SHOP_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"日期", IDC_FROM_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"至", IDC_TO_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"BUTTON", L"查询(&S)", IDC_QUERY, CRect(0, 0, 10, 10), vis | WS_TABSTOP | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"导出", IDC_EXPORT, CRect(0, 0, 10, 10), vis | WS_TABSTOP | BS_OWNERDRAW});
    return t;
}

BOOL CVipCardHisDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_typeLabel.SubclassDlgItem(IDC_TYPE_LABEL, this);
    m_shopLabel.SubclassDlgItem(IDC_SHOP_LABEL, this);
    m_fromLabel.SubclassDlgItem(IDC_FROM_LABEL, this);
    m_toLabel.SubclassDlgItem(IDC_TO_LABEL, this);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnExport.SubclassDlgItem(IDC_EXPORT, this);
    m_type.Create(this, IDC_TYPE, 7, 1);
    CStringArray types;
    // The blank first row lets the clerk clear the filter again: empty text matches no type name
    // and leaves the type at -1.
    types.Add(L"||||");
    for (const wchar_t* name : kTypeNames) types.Add(CString(name) + L"|" + name + L"||");
    m_type.SetListData(types);
    m_shop.Create(this, IDC_SHOP, 7, 1);
    m_from.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 10, 10), this, IDC_FROM);
    m_to.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 10, 10), this, IDC_TO);
    // The start date is set far back so that the first query is not cut off by the picker's own
    // initial date.
    m_from.SetTime(COleDateTime(2000, 1, 1, 0, 0, 0));
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(24);
    vel::controls::InsertColumns(m_list, kHisCols, COL_COUNT);
    Layout();
    return TRUE;
}

// Enter reloads the list from whichever field has the focus. Escape is swallowed, so it does not
// reach the dialog's cancel handling.
BOOL CVipCardHisDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        if (pMsg->wParam == VK_RETURN) {
            LoadHistory();
            return TRUE;
        }
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Does not load anything: the caller has to follow with LoadHistory. Setting the same card again
// returns early and so keeps the shop filter.
void CVipCardHisDlg::SetCardID(const CString& strCardID)
{
    if (strCardID == m_strCardID) return;
    m_strCardID = strCardID;
    // Another card's shops mean nothing here.
    if (m_shop.IsWindow()) m_shop.SetWindowTextW(L"");
}

void CVipCardHisDlg::Tip(const CString& text)
{
    m_strLastMessage = text;
    CardTip(this, text);
}

// The direct parent is the tab strip and the card window is the strip's parent. Gives null when
// there is no strip, so callers test the result.
CWnd* CVipCardHisDlg::CardWindow()
{
    CWnd* strip = GetParent();
    return strip ? strip->GetParent() : nullptr;
}

CVipCardHisDlg::Filters CVipCardHisDlg::ReadFilters() const
{
    Filters f;
    CString type;
    m_type.GetWindowTextW(type);
    // The limit 8 is the length of kTypeNames and must follow it. Text that equals none of the
    // names keeps the default -1.
    for (int i = 0; i < 8; ++i)
        if (type == kTypeNames[i]) f.type = i;
    COleDateTime from, to;
    m_from.GetTime(from);
    m_to.GetTime(to);
    f.from = CUtil::COleDateTime2CString(from);
    f.to = CUtil::COleDateTime2CString(to);
    m_shop.GetWindowTextW(f.shop);
    return f;
}

void CVipCardHisDlg::OnQueryClicked()
{
    if (m_strCardID.IsEmpty()) return Tip(L"请先读卡！");
    LoadHistory();
}

// Rebuilds both the list and the shop filter from one pass over the query. It may be called before
// the window exists, when it does nothing, and without a card, when it just leaves the list empty.
void CVipCardHisDlg::LoadHistory()
{
    if (!m_list.IsWindow()) return;
    // Cleared before the card test, so that losing the card also removes the previous card's rows.
    m_list.DeleteAllItems();
    if (m_strCardID.IsEmpty()) return;
    const Filters f = ReadFilters();
    CppSQLite3Query q = CVelDataCommon::GetVipOptHis(m_strCardID, f.type, f.shop, f.from, f.to);
    CStringArray shops;
    shops.Add(L"||||");
    CString lastShop;
    for (int row = 0; !q.eof(); q.nextRow(), ++row) {
        const int cardType = q.getIntField(L"CardType", 0);
        const int optType = q.getIntField(L"OptType", 0);
        CString no;
        no.Format(L"%d", row + 1);
        m_list.InsertItem(row, no);
        // Spans let two cells share one visible column: the type with the free mark, the start
        // date with the end date, the original with the discounted amount. Only issues and top-ups
        // also fill the gift in column 7, so only they span 6 to 7.
        m_list.SetColSpan(row, 2, 3);
        m_list.SetColSpan(row, 8, 9);
        m_list.SetColSpan(row, 11, 12);
        if (optType == kIssue || optType == kTopUp) m_list.SetColSpan(row, 6, 7);
        m_list.SetItemText(row, 1, q.getStringField(L"CardNo", L""));
        m_list.SetItemText(row, 2, q.getStringField(L"OptName", L""));
        m_list.SetItemText(row, 3, q.getStringField(L"IsFree", L""));
        const CString shop = q.getStringField(L"ShopName", L"");
        m_list.SetItemText(row, 4, shop);
        // A shop is added when it differs from the row before it, so rows A, A, B add two entries
        // after the blank one. An empty name on the first rows adds none, as lastShop starts
        // empty.
        if (shop != lastShop) {
            shops.Add(shop + L"|" + shop + L"||");
            lastShop = shop;
        }
        const CString created = q.getStringField(L"CreateDate", L"");
        // Takes the time of day from the creation stamp by skipping its ten date characters: a
        // stamp of 2024-03-05 14:20:00 adds " 14:20:00" to the operation date. A shorter stamp
        // adds nothing.
        m_list.SetItemText(row, 5, q.getStringField(L"OptDate", L"") + created.Mid(10));
        const double add = q.getFloatField(L"AddAmount", 0.0);
        // Issue, top-up and return carry bill amounts and a discount; a return has neither gift
        // nor validity. The other operations show one plain amount.
        if (optType == kIssue || optType == kTopUp || optType == kReturn) {
            if (optType == kReturn) {
                m_list.SetItemText(row, 6, FmtInt(L"退:%d", add));
            } else {
                m_list.SetItemText(row, 6, FmtInt(L"充:%d", add));
                m_list.SetItemText(row, 7, FmtInt(L"赠:%d", q.getFloatField(L"FreeAmount", 0.0)));
                m_list.SetItemText(row, 8, L"起:" + q.getStringField(L"StartDate", L""));
                m_list.SetItemText(row, 9, L"止:" + q.getStringField(L"EndDate", L""));
            }
            // The rate is stored as a fraction, so 0.85 appears as 85.00.
            m_list.SetItemText(row, 10, Fmt(L"%.02lf", q.getFloatField(L"Discount", 0.0) * 100));
            m_list.SetItemText(row, 11, Fmt(L"原:%.02lf", q.getFloatField(L"BillAmount", 0.0)));
            m_list.SetItemText(row, 12, Fmt(L"折:%.02lf", q.getFloatField(L"GetAmount", 0.0)));
        } else {
            // Count and period cards are shown in whole units, other kinds as money with two
            // decimals.
            const bool whole = cardType == kCountCard || cardType == kPeriodCard;
            m_list.SetItemText(row, 6, whole ? FmtInt(L"%d", add) : Fmt(L"%.02lf", add));
        }
        m_list.SetItemText(row, 13, q.getStringField(L"Remark", L""));
        m_list.SetItemText(row, 14, q.getStringField(L"UserName", L""));
        m_list.SetLinkItemText(row, COL_DELETE, L"删除", 1);
        m_list.SetLinkItemText(row, COL_PREVIEW, L"预览", 1);
        m_list.SetLinkItemText(row, COL_PRINT, L"打印", 1);
        // The id and the card type are kept as text in the row itself, so a click needs no second
        // lookup table that could get out of step with the list.
        m_list.SetItemText(row, COL_ID, q.getStringField(L"OptID", L""));
        CString type;
        type.Format(L"%d", cardType);
        m_list.SetItemText(row, COL_TYPE, type);
    }
    q.finalize();
    // The selected shop stays as it was typed or picked.
    CString shopText;
    m_shop.GetWindowTextW(shopText);
    m_shop.SetListData(shops);
    m_shop.SetWindowTextW(shopText);
}

// wParam is the row and lParam the column. The range test drops a click whose row is no longer in
// the list; columns without a link are ignored.
LRESULT CVipCardHisDlg::OnListLink(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam);
    if (row < 0 || row >= m_list.GetItemCount()) return 0;
    switch (static_cast<int>(lParam)) {
    case COL_DELETE: DeleteRecord(row); break;
    case COL_PREVIEW: PrintRecord(row, true); break;
    case COL_PRINT: PrintRecord(row, false); break;
    default: break;
    }
    return 0;
}

// Follows the card id to its bill line, then the bill code to the sale. True with an empty
// strSaleID means there is no bill to remove; true with an id means the card is the bill's only
// line; false means other goods are on the bill, and strWhy says so.
bool CVipCardHisDlg::FindCardBill(const CString& strCardID, CString& strSaleID, CString& strWhy)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    // The card was sold on the line whose extension row carries its id.
    CppSQLite3Query line = db->QueryBound(L"SELECT BillID,BillItemID FROM T_BillListExtend WHERE BillListExID=?", {strCardID});
    if (line.eof()) return true; // an imported card has no bill
    const CString billCode = line.getStringField(0, L"");
    const int lineID = line.getIntField(1, 0);
    line.finalize();
    strSaleID = db->ScalarBound(L"SELECT SaleID FROM T_Sale WHERE BillCode=?", {billCode}, L"");
    if (strSaleID.IsEmpty()) return true;
    // The card's own line is left out of the count, so a bill of the card plus one other item
    // gives 1 and is refused.
    const CString others = db->ScalarBound(L"SELECT COUNT(*) FROM T_SaleList WHERE SaleID=? AND ID<>?",
                                           {strSaleID, lineID}, L"0");
    if (std::wcstol(others.GetString(), nullptr, 10) > 0) {
        strWhy.Format(L"销售单[%s]还有其他货品，不能删除开卡记录，请先修改该销售单！", billCode.GetString());
        // Emptied so that a refused bill cannot be deleted by a caller that looks only at the id.
        strSaleID.Empty();
        return false;
    }
    return true;
}

// Checks run from cheap to costly before anything is written: privilege, own shop, the clerk's
// answer, and for an issue the sale bill. Each refusal leaves the data as it was.
void CVipCardHisDlg::DeleteRecord(int nRow)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    if (!db->CheckPrivilege(L"012005")) return Tip(L"您没有权限，请联系管理员！");
    // Copied out of the list first, because the messages to the card window further down may lead
    // to the list being refilled while these texts are still needed.
    const CString optID = m_list.GetCellText(nRow, COL_ID), optName = m_list.GetCellText(nRow, COL_NAME),
                  cardNo = m_list.GetCellText(nRow, COL_NO), shop = m_list.GetCellText(nRow, COL_SHOP);
    if (shop != CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L""))
        return Tip(L"该条记录不是在本店发生，不能删除！");
    const bool issue = optName == L"开卡";
    CString question;
    if (issue) question = L"删除开卡记录，将删除卡的消费充值等所有记录。卡片需要重新开卡后才能使用！是否继续删除？";
    else question.Format(L"您正在删除卡号[%s] \r\n的%s记录，确定吗？", cardNo.GetString(), optName.GetString());
    m_strLastMessage = question;
    if (ShowMessageBox(question, 32, 1, nullptr) != 1) return;

    CString saleID, why;
    if (issue) {
        // The card is reachable only through its operation row, so its id must be read before that
        // row is deleted.
        const CString cardID = db->ScalarBound(L"SELECT CardID FROM T_VipCardOptList WHERE OptID=?", {optID}, L"");
        if (!FindCardBill(cardID, saleID, why)) return Tip(why);
    }
    // A false from any step makes the whole deletion fail, so the record, its sale bill and the
    // web file request stand or fall together.
    const bool done = InTransaction([&] {
        if (!CVelDataCommon::DeleteVipOpt(optID)) return false;
        // A locked period refuses the bill: then the card stays too.
        if (!saleID.IsEmpty() && m_bll.DeleteSaleBill(saleID, 0, 0) == 0) return false;
        CString log;
        log.Format(L"删除卡号[%s]的%s记录!", cardNo.GetString(), optName.GetString());
        db->WriteOperateLog(L"客户", L"会员卡记录", L"删除", log);
        return CVelDataCommon::MakeWebVipOptFile(optID, 1, L"") != 0;
    });
    if (!done) return Tip(L"删除会员卡记录失败!");
    CVelGetSelData::ClearVipCard();
    CWnd* cardWnd = CardWindow();
    // The mobile service forgets the card only once it is gone here.
    if (issue && cardWnd) cardWnd->SendMessage(MSG_CARD_CHANGED, 1, reinterpret_cast<LPARAM>(cardNo.GetString()));
    // Sent for every kind of record, and after the issue message. SendMessage returns only when
    // the receiver is done, which keeps the pointer to cardNo valid in the call above.
    if (cardWnd) cardWnd->SendMessage(MSG_CARD_CHANGED, 0, 0);
    Tip(L"删除会员卡记录成功!");
    ::PostMessage(CUtil::GetVelMainDlgHwnd(), 5033, 1, 1017);
}

// Reads the operation afresh by its id instead of printing the list's formatted texts. The report
// name has to be the same for storing the data and for the message that prints it.
void CVipCardHisDlg::PrintRecord(int nRow, bool bPreview)
{
    const CString optID = m_list.GetCellText(nRow, COL_ID);
    const int cardType = static_cast<int>(std::wcstol(m_list.GetCellText(nRow, COL_TYPE).GetString(), nullptr, 10));
    CppSQLite3Query q = m_bll.GetVipCardOpt(optID);
    if (q.eof()) return Tip(L"数据错误，无法打印！");
    const CString report = ReportOf(m_list.GetCellText(nRow, COL_NAME), cardType);
    if (!CPrintDBAdapter::GetInstance()->SavePrintData(report, q, TRUE)) return Tip(L"数据错误，无法打印！");
    const HWND main = CUtil::GetVelMainDlgHwnd();
    // The main window gets a pointer into the local report string, so this has to be SendMessage;
    // a posted message would be read after the string is gone.
    if (bPreview) ::SendMessage(main, 5032, 1, reinterpret_cast<LPARAM>(report.GetString()));
    else ::SendMessage(main, 5031, static_cast<WPARAM>(PrintCopies()), reinterpret_cast<LPARAM>(report.GetString()));
}

void CVipCardHisDlg::Export()
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"012006")) return Tip(L"您没有权限，请联系管理员！");
    const Filters f = ReadFilters();
    const CString cardNo = CVelDataCommon::GetTableFieldStr(L"CardNo", L"T_VipCard", L"CardID", m_strCardID);
    CString title;
    title.Format(L"%s的消费记录", cardNo.GetString());
    // Runs its own query with the filters as they stand now, not as they stood when the list was
    // filled. Titles, field names and format codes match by position, 14 of each: 2 stands on the
    // amount columns and -1 on the others.
    CUtil::WriteExcel(title, CVelDataCommon::GetVipOptHis(m_strCardID, f.type, f.shop, f.from, f.to),
                      L"卡号,类型,免单,店铺,日期,充值/消费,赠送,开始日期,结束日期,金额,折扣(%),收款,操作员,备注",
                      L"CardNo,OptName,IsFree,ShopName,OptDate,AddAmount,FreeAmount,StartDate,EndDate,BillAmount,Discount,"
                      L"GetAmount,UserName,Remark",
                      L"-1,-1,-1,-1,-1,2,2,-1,-1,2,2,2,-1,-1");
}

// Size messages can come before OnInitDialog has attached the controls, hence the window test; a
// minimised window has no useful size.
void CVipCardHisDlg::Layout()
{
    if (!m_btnQuery.IsWindow() || IsIconic()) return;
    CRect rc;
    GetClientRect(&rc);
    const int y = 5;
    m_typeLabel.MoveWindow(10, y + 2, 30, 20);
    m_type.MoveWindow(50, y, 100, 24);
    m_shopLabel.MoveWindow(160, y + 2, 30, 20);
    m_shop.MoveWindow(200, y, 100, 24);
    m_fromLabel.MoveWindow(310, y + 2, 50, 20);
    m_from.MoveWindow(360, y, 100, 24);
    m_toLabel.MoveWindow(462, y + 2, 18, 20);
    m_to.MoveWindow(480, y, 120, 24);
    m_btnQuery.MoveWindow(610, y, 80, 24);
    m_btnExport.MoveWindow(700, y, 80, 24);
    // The filter row takes the top 34 pixels. In a client area only 20 high the difference would
    // be -14, so the height is held at 0.
    m_list.MoveWindow(0, 34, rc.Width(), std::max(0, static_cast<int>(rc.Height()) - 34));
    vel::controls::FitColumns(m_list, kHisCols, COL_COUNT, rc.Width());
}

void CVipCardHisDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    Layout();
}

void CVipCardHisDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // Has to fill everything, since OnEraseBkgnd claims the erasing is already done.
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
}
