/*
 * Common parts of the pages that list open amounts, either receivable or payable. A page creates
 * its dialog from OweListTemplate, attaches the top controls with SetUpOweListTop, then creates
 * the list with CreateOweList and refits its columns with FitOweList. OweSide selects the wording,
 * while the column order, widths and exported fields are the same for both sides.
 */
#include "OweListFrame.h"

#include "MemDC.h"
#include "PaintDC.h"
#include "Util.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelControlApi.h"
#include "VelDateTime.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelListCtrl.h"
#include "VelStatic.h"
#include "VelToolBar.h"

#include <array>

namespace vel::controls {

namespace {

constexpr int kOweListColumns = 12;

// The arrays are static, so the returned pointer stays valid after the call. The visible widths
// are fractions adding up to 0.99; BillID and BillType have width 0 and carry data without being
// seen.
const ListColumn* OweListCols(OweSide side)
{
    static const std::array<ListColumn, kOweListColumns> receivable = {{
        {L"行号", LVCFMT_CENTER, 0.06}, {L"类型", LVCFMT_LEFT, 0.07},    {L"日期", LVCFMT_LEFT, 0.1},
        {L"单据号", LVCFMT_LEFT, 0.12}, {L"币别", LVCFMT_LEFT, 0.1},     {L"金额", LVCFMT_RIGHT, 0.14},
        {L"已收款", LVCFMT_RIGHT, 0.14}, {L"应收款", LVCFMT_RIGHT, 0.14}, {L"操作", LVCFMT_CENTER, 0.06},
        {L"操作", LVCFMT_CENTER, 0.06}, {L"BillID", LVCFMT_LEFT, 0},     {L"BillType", LVCFMT_LEFT, 0},
    }};
    // Copied from the receivable columns with two headers replaced, so it must be defined after
    // them. Inserting a column before index 6 or 7 would put these headers on the wrong columns.
    static const std::array<ListColumn, kOweListColumns> payable = [] {
        std::array<ListColumn, kOweListColumns> cols = receivable;
        cols[6].header = L"已付款";
        cols[7].header = L"应付款";
        return cols;
    }();
    return side == OweSide::Receivable ? receivable.data() : payable.data();
}

} // namespace

// The ids 2106 and 7031 are repeated in SetUpOweListTop, and queryId and dueId must equal the ids
// in its OweListTop; otherwise the controls are not found there.
DialogTemplate OweListTemplate(const wchar_t* partnerCaption, UINT queryId, UINT dueId)
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 640);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", partnerCaption, 2106, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"截止日期", 7031, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"BUTTON", L"查询", queryId, CRect(0, 0, 10, 10), vis | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"仅显示到期结算单据 ", dueId, CRect(0, 0, 10, 10), vis | BS_AUTOCHECKBOX});
    return t;
}

// The labels, the query button and the check box come from the template and are subclassed; the
// date box and tool bar are not in it and are created here, each before its first setting. The
// band picture is returned for PaintOweListPage, which copes with null.
CVelImage* SetUpOweListTop(CDialog& page, const wchar_t* title, const OweListTop& top)
{
    page.SetWindowText(title);
    CVelImage* band = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\common_top_bg.png");
    top.partnerLabel.SubclassDlgItem(2106, &page);
    top.dateLabel.SubclassDlgItem(7031, &page);
    top.query.SubclassDlgItem(top.queryId, &page);
    top.query.SetRedBtn(1);
    top.due.SubclassDlgItem(top.dueId, &page);
    top.date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 10, 10), &page, top.dateId);
    top.date.SetTime(CUtil::CString2COleDateTime(CUtil::GetCurDateTimeString()));
    top.toolBar.Create(CRect(0, 0, 100, 40), &page, top.toolBarId);
    top.toolBar.SetSaveBtn(0);
    return band;
}

void CreateOweList(CVelListCtrl& list, CWnd* parent, UINT id, OweSide side)
{
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), parent, id);
    list.SetHeaderShow(1, 24);
    list.SetItemHeight(24);
    list.SetSumShow(1, 24);
    // Columns can be inserted only once the list window exists, so Create comes first.
    InsertColumns(list, OweListCols(side), kOweListColumns);
}

void FitOweList(CVelListCtrl& list, OweSide side, int listWidth)
{
    FitColumns(list, OweListCols(side), kOweListColumns, listWidth);
}

// To be called while handling WM_PAINT, since CPaintDC begins and ends the painting. The memory DC
// is declared after the paint DC and is therefore destroyed before it. Without a band picture the
// page stays plain white.
void PaintOweListPage(CWnd& page, CVelImage* top, int bandHeight)
{
    CPaintDC dc(&page);
    CRect rc;
    page.GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    if (top) top->Draw(mem.GetSafeHdc(), CRect(0, 0, rc.Width(), bandHeight));
}

CString OweListDate(const CVelDateTime& date)
{
    COleDateTime when;
    date.GetTime(when);
    return CUtil::COleDateTime2CString(when, 0);
}

void PopOweListTip(CWnd* page, CWnd& partnerBox, const CString& text)
{
    // Window coordinates on the screen: the tip's point lies 10 pixels in from the left of the
    // partner box, at its lower edge.
    CRect rc;
    partnerBox.GetWindowRect(&rc);
    ShowPopupTips(text, page, rc.left + 10, rc.bottom, ARROW_TOP_LEFT, L"", 2000);
}

void ExportOweList(const CString& partner, const CString& date, CppSQLite3Query rows, OweSide side)
{
    const bool receivable = side == OweSide::Receivable;
    CString title;
    // For partner X and date D the receivable title is "X应收款截止D". GetString is needed because
    // Format takes variable arguments and %s expects a plain pointer.
    title.Format(receivable ? L"%s应收款截止%s" : L"%s应付款截止%s", partner.GetString(), date.GetString());
    // Seven columns, seven number formats.
    CUtil::WriteExcel(title, rows, receivable ? L"类型,日期,单据号,币别,金额,已收款,应收款" : L"类型,日期,单据号,币别,金额,已付款,应付款",
                      L"TypeName,BillDate,BillCode,CurName,DiscountAmount,GetAmount,LeaveAmount", L"-1,-1,-1,-1,2,2,2");
}

} // namespace vel::controls
