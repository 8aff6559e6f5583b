/*
 * Supplies the painting, tips, list filling and template building that the service pages and
 * editors call. The functions keep no state of their own and work on the windows handed to them.
 * FillRows is the central one: it runs the caller's query, lets the caller fill one row at a time,
 * and gives the list the finished rows in a single step.
 */
#include "ServicePageKit.h"

#include "SuperLog.h"
#include "Util.h"
#include "VelListCtrlData.h"
#include "VelControlApi.h"
#include "VelImageMgr.h"

#include <vector>

namespace vel::service {

CString PickField(const std::vector<CString>& fields, size_t n) { return n < fields.size() ? fields[n] : CString(); }

CString PickedDay(CVelDateTime& picker)
{
    COleDateTime t;
    picker.GetTime(t);
    CString s;
    // Month and day are padded to two digits, so 3 May 2024 gives "2024-05-03" and such texts sort
    // in date order.
    s.Format(L"%d-%02d-%02d", t.GetYear(), t.GetMonth(), t.GetDay());
    return s;
}

CString SelectorText(CVelSelectWnd& s)
{
    CString text;
    s.GetWindowTextW(text);
    text.Trim();
    return text;
}

void PaintBand(CWnd* page, int bandHeight)
{
    CPaintDC paint(page);
    CRect rc;
    page->GetClientRect(&rc);
    CDC& dc = paint;
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    // Without the picture the page simply stays white.
    if (CVelImage* top = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\common_top_bg.png")) {
        CRect band(rc.left, rc.top, rc.right, rc.top + bandHeight);
        top->Draw(dc.GetSafeHdc(), band);
    }
}

void Notice(CWnd* wnd, const CString& text) { ShowToolTips(text, wnd, 96, 0, 0, 1000, 380, 32); }

void TipBelow(CWnd* dlg, CWnd* control, const CString& text)
{
    // With no window to point at, the text is still shown, as a notice over the dialog.
    if (!control || !control->GetSafeHwnd()) {
        Notice(dlg, text);
        return;
    }
    CRect rc;
    control->GetWindowRect(&rc);
    dlg->ScreenToClient(&rc);
    ShowPopupTips(text, dlg, rc.left + 15, rc.bottom, ARROW_TOP_LEFT, L"", 2000);
    control->SetFocus();
}

void FillRows(vel::vipcard::CCardRowList& list, int nCols, const std::function<CppSQLite3Query()>& query,
              const std::function<void(CppSQLite3Query&, CVelListCtrlData&, int n)>& fill)
{
    list.DeleteAllItems();
    std::vector<CVelListRow> rows;
    try {
        CppSQLite3Query q = query();
        if (q.numFields() > 0)
            for (int n = 1; !q.eof(); q.nextRow(), ++n) {
                CVelListCtrlData r(nCols);
                // Each query row gets its own one-row data object, so the filler addresses row 0
                // whatever n is.
                if (r.InsertItem(0, L"", RGB(60, 60, 60), RGB(255, 255, 255)) < 0) break;
                fill(q, r, n);
                rows.push_back(r.GetData());
            }
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(e.errorMessage(), 1, true);
        // An error halfway drops the rows gathered so far, so a partial result is not mistaken for
        // the full one.
        rows.clear();
    }
    if (!rows.empty()) list.SetAllItems(std::move(rows));
    list.Invalidate(FALSE);
}

void CreateMonthRange(CWnd* page, CVelDateTime& from, UINT fromID, CVelDateTime& to, UINT toID)
{
    from.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 100, 25), page, fromID);
    to.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 100, 25), page, toID);
    const COleDateTime now = COleDateTime::GetCurrentTime();
    from.SetTime(COleDateTime(now.GetYear(), now.GetMonth(), 1, 0, 0, 0));
    to.SetTime(now);
    for (CVelDateTime* d : {&from, &to}) d->SetFormat(L"yyyy-MM-dd");
}

void SetShares(vel::vipcard::CCardRowList& list, const double* shares, int count, int cx)
{
    // With cx at 1000, w is 984 and a share of 0.05 gives 49 pixels after truncation. A share of 0
    // gives the column no width.
    const double w = cx - 16;
    for (int i = 0; i < count; ++i) list.SetColumnWidth(i, static_cast<int>(w * shares[i]));
}

DialogTemplate MakeTemplate(bool pageChild, const CRect& rect, const wchar_t* caption,
                            std::initializer_list<Control> controls)
{
    DialogTemplate t;
    t.rect = rect;
    t.inPixels = true;
    t.style = pageChild ? WS_CHILD | WS_CLIPCHILDREN : WS_POPUP | WS_CAPTION | WS_SYSMENU;
    if (caption) t.caption = caption;
    t.fontFace = L"微软雅黑";
    t.fontSize = 9;
    // Position and size are placeholders; the window's OnSize has to place the controls.
    for (const Control& c : controls)
        t.items.push_back({c.cls, c.text, c.id, CRect(0, 0, 10, 10), DWORD{WS_CHILD | WS_VISIBLE} | c.style, c.exStyle});
    return t;
}

} // namespace vel::service
