/*
 * Shows what a customer consumed on a chosen day and hands the same data to another window for
 * printing. Query and PrintTicket each read the rows for the picker's day themselves, so the list
 * is only for viewing and the ticket does not depend on it. Printing goes in a fixed order: the
 * template must exist, the rows go into the print table, and then the printing window is told.
 * Both dialog buttons, OK and cancel, are taken by print and preview, so the frame's close is what
 * ends the dialog.
 */
#include "CustPrintMer.h"

#include "PrintDBAdapter.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelSubClassWnd.h"

#include <cwchar>

namespace {
// The same name serves the file check, the stored print data and the message to the printing
// window, so the three cannot drift apart.
const wchar_t kTicket[] = L"美容销售小票58";
} // namespace

// The printer window is borrowed, not owned. It may be null: PrintTicket then still fills the
// print table but sends nothing.
CCustPrintMer::CCustPrintMer(CWnd* pParent, const CString& strCustCode, HWND hPrinter)
    : CDialog(IDD, pParent), m_strCustCode(strCustCode), m_hPrinter(hPrinter)
{
    MapCommand(IDC_QUERY, &CCustPrintMer::Query);
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CCustPrintMer::OnFrameClose);
}

DialogTemplate CCustPrintMer::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"打印小票";
    t.rect = CRect(0, 0, 460, 480);
    t.inPixels = true;
    t.style = WS_POPUP | WS_CLIPCHILDREN;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"消费日期：", 2062, CRect(20, 52, 100, 72), vis});
    t.items.push_back({L"SysDateTimePick32", L"", IDC_DATE, CRect(100, 48, 240, 74), vis | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"查询", IDC_QUERY, CRect(250, 47, 320, 75), vis | WS_TABSTOP | BS_OWNERDRAW});
    t.items.push_back({L"STATIC", L"消费记录", 2240, CRect(20, 86, 200, 104), vis});
    // The gap between 108 and 390 is left for the list, which OnInitDialog creates because it is
    // not a template item.
    t.items.push_back({L"STATIC", L"合计：0.00", IDC_TOTAL, CRect(20, 398, 440, 418), vis});
    t.items.push_back({L"BUTTON", L"打印(&P)", IDOK, CRect(250, 432, 340, 464), vis | WS_TABSTOP | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"预览", IDCANCEL, CRect(350, 432, 440, 464), vis | WS_TABSTOP | BS_OWNERDRAW});
    return t;
}

BOOL CCustPrintMer::OnInitDialog()
{
    CDialog::OnInitDialog();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, false, true, true, CString());
    m_labels[0].SubclassDlgItem(2062, this);
    m_labels[1].SubclassDlgItem(2240, this);
    m_total.SubclassDlgItem(IDC_TOTAL, this);
    m_date.SubclassDlgItem(IDC_DATE, this);
    m_date.SetFormat(L"yyyy-MM-dd");
    // The picker starts on today, but the list stays empty until Query runs.
    m_date.SetTime(COleDateTime::GetCurrentTime());
    m_query.SubclassDlgItem(IDC_QUERY, this);
    m_print.SubclassDlgItem(IDOK, this);
    m_print.SetRedBtn(1);
    m_preview.SubclassDlgItem(IDCANCEL, this);
    const CRect rc(20, 108, 440, 390);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, rc, this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(26);
    static const struct {
        const wchar_t* title;
        int align;
        double share;
    } kCols[COL_ALL] = {{L"行号", LVCFMT_CENTER, 0.1}, {L"名称", LVCFMT_LEFT, 0.28}, {L"折后价", LVCFMT_RIGHT, 0.2},
                        {L"数量", LVCFMT_RIGHT, 0.2},  {L"金额", LVCFMT_RIGHT, 0.2}};
    // The index is both the column number and the place in the table, so the table must keep the
    // COL_ order. The width is 420, which leaves 398 to share: 39, 111 and three times 79 pixels
    // after the fractions are cut.
    for (int c = 0; c < COL_ALL; ++c)
        // The shares leave room for the scroll bar.
        m_list.InsertColumn(c, kCols[c].title, kCols[c].align, static_cast<int>((rc.Width() - 22) * kCols[c].share));
    CenterWindow();
    return TRUE;
}

void CCustPrintMer::Tip(const CString& text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }

CString CCustPrintMer::DayText()
{
    COleDateTime d;
    m_date.GetTime(d);
    return CUtil::COleDateTime2CString(d);
}

CString CCustPrintMer::TotalText() const
{
    CString s;
    m_total.GetWindowText(s);
    return s;
}

void CCustPrintMer::Query()
{
    // Emptied first, so a repeated query replaces the rows instead of adding to them.
    m_list.DeleteAllItems();
    double total = 0;
    CppSQLite3Query q = m_bll.GetCustDayPrintData(m_strCustCode, DayText());
    for (int row = 0; !q.eof(); q.nextRow(), ++row) {
        CString no;
        no.Format(L"%d", row + 1);
        const double amount = q.getFloatField(L"BillAmount", 0);
        // Sums the amounts before formatting, so the total can differ from the rows as shown: two
        // amounts of 1.004 are listed as 1.00 each and total 2.01.
        total += amount;
        m_list.InsertItem(row, no);
        m_list.SetItemText(row, COL_NAME, q.getStringField(L"ProdName", L""));
        // Price and count follow the configured decimals, while amounts have two.
        m_list.SetItemText(row, COL_PRICE,
                           CUtil::GetFormatString(q.getFloatField(L"DisPrice", 0), CUtil::GetPriceDecimalDot()));
        m_list.SetItemText(row, COL_COUNT,
                           CUtil::GetFormatString(q.getFloatField(L"ItemCount", 0), CUtil::GetCountDecimalDot()));
        m_list.SetItemText(row, COL_AMOUNT, CUtil::GetFormatString(amount, 2));
    }
    CString line;
    line.Format(L"合计：%.02lf", total);
    m_total.SetWindowTextW(line);
}

// Returns 0 when the template is missing, the day has no rows or the print data cannot be saved;
// no message is sent then.
int CCustPrintMer::PrintTicket(bool bPreview)
{
    if (!CUtil::CheckRptFileExist(kTicket)) {
        CString tip;
        tip.Format(L"您选择的默认打印模板[%s]不存在，请重新选择打印模板！", kTicket);
        Tip(tip);
        return 0;
    }
    // The picker's day is read again: printing needs no "查询" first.
    CppSQLite3Query q = m_bll.GetCustDayPrintData(m_strCustCode, DayText());
    // Only tests for a first row and does not advance, so SavePrintData still gets the query from
    // its start.
    if (q.eof()) {
        Tip(L"没有打印数据,无法启动打印！");
        return 0;
    }
    CPrintDBAdapter* print = CPrintDBAdapter::GetInstance();
    if (!print || !print->SavePrintData(kTicket, q, TRUE)) return 0;
    // Text that is not a number, or an empty setting, gives 0 copies.
    const int copies = static_cast<int>(std::wcstol(CUtil::GetMemoryValue(L"_SalePrintN"), nullptr, 10));
    // The template name travels as a bare pointer, so the window must belong to this process.
    // SendMessage returns once the window has handled the request.
    if (m_hPrinter) ::SendMessage(m_hPrinter, bPreview ? 5032 : 5031, static_cast<WPARAM>(copies), reinterpret_cast<LPARAM>(kTicket));
    return 1;
}

LRESULT CCustPrintMer::OnFrameClose(WPARAM, LPARAM)
{
    // Ends the dialog directly, because OnCancel is taken by the preview.
    EndDialog(IDCANCEL);
    return 1;
}
