#include "PurBillFrame.h"

#include "CharsetTransfer.h"
#include "DBAdapter.h"
#include "MemDC.h"
#include "PrintDBAdapter.h"
#include "PurLineEditor.h"
#include "VelImage.h"
#include "VelImageMgr.h"

namespace vel::purbill {

void DrawBillSheet(CDC& dc, const CRect& rc, CFont& totalsFont, const CString& count, const CString& amount,
                   const TotalsPlaces& places)
{
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(rc, RGB(236, 240, 245));
    CVelImageMgr* images = CVelImageMgr::GetInstance();
    const CRect sheet(rc.left + 65, rc.top + 60, rc.right - 65, rc.bottom - 15);
    if (CVelImage* bk = images->GetImage(L"\\images\\salebill\\bill_top_bk.png"))
        bk->Draw9grid(mem.m_hDC, sheet, CRect(10, 10, 10, 10));
    else
        mem.FillSolidRect(sheet, RGB(255, 255, 255));
    if (CVelImage* pin = images->GetImage(L"\\images\\customer\\Pin.png")) pin->Draw(mem.m_hDC, rc.left + 65, rc.top + 52, 24, 24);
    if (CVelImage* band = images->GetImage(L"\\images\\customer\\common_top_bg.png"))
        band->Draw9grid(mem.m_hDC, CRect(rc.left + 65, rc.bottom - 85, rc.right - 65, rc.bottom - 18), CRect(5, 5, 5, 5));
    const CRect totals(rc.left + 65, rc.bottom - 110, rc.right - 65, rc.bottom - 83);
    mem.FillSolidRect(totals, RGB(245, 248, 252));
    CFont* old = mem.SelectObject(&totalsFont);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(static_cast<COLORREF>(3506974));
    const UINT fmt = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    CRect label(totals.left + 15, totals.top, totals.left + 120, totals.bottom);
    mem.DrawText(L"合计", -1, &label, DT_LEFT | fmt);
    const int w = rc.Width() - 16;
    auto at = [&](double from, double to) {
        return CRect(totals.left + static_cast<int>(from * w), totals.top, totals.left + static_cast<int>(to * w),
                     totals.bottom);
    };
    CRect c = at(places.countFrom, places.countTo), a = at(places.amountFrom, places.amountTo);
    mem.DrawText(count, -1, &c, DT_RIGHT | fmt);
    mem.DrawText(amount, -1, &a, DT_RIGHT | fmt);
    mem.SelectObject(old);
}

std::vector<CString> AddPrintTools(CVelToolBar& bar, const CString& code, const wchar_t* defaultName, CString& current)
{
    const Json::Value rpts = CPrintDBAdapter::GetRptList(code);
    std::vector<CString> names;
    if (!rpts.isArray()) return names;
    for (const Json::Value& r : rpts)
        names.push_back(r.isObject() && r["RptName"].isString()
                            ? CCharsetTransfer::UTF8ToUnicodeString(r["RptName"].asString().c_str())
                            : CString());
    CDBAdapter* dba = CDBAdapter::GetInstance();
    bar.AddItem(200, L"打印", L"\\images\\toolbar\\print.png", L"打印", CSize(100, 27), 0, 1, 1);
    bar.AddItem(201, L"预览", L"", L"预览", CSize(66, 27), 0, 0, 1);
    current = dba->GetDefaultReport(code);
    if (current.IsEmpty()) {
        current = defaultName;
        dba->SaveDefaultReport(code, current);
    }
    if (names.size() > 1)
        for (size_t n = 0; n < names.size(); ++n)
            bar.AddDropDownList(200, 1000 + static_cast<int>(n), names[n], names[n] == current, 0);
    return names;
}

bool FillPrintTable(const std::function<int(std::vector<CString>&)>& make)
{
    std::vector<CString> statements;
    if (make(statements) <= 0 || statements.empty()) return false;
    CStringArray sql;
    for (const CString& s : statements) sql.Add(s);
    return CPrintDBAdapter::GetInstance()->ExecSqlList(sql) != 0;
}

void EnableForLock(CWnd& page, bool locked)
{
    static const wchar_t* const kinds[] = {L"Button", L"Edit", L"SysDateTimePick32", L"SysListView32", L"VelSelectWnd",
                                           L"VelEditPanel"};
    for (CWnd* w = page.GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
        wchar_t cls[64] = {};
        ::GetClassName(w->m_hWnd, cls, 64);
        for (const wchar_t* k : kinds)
            if (CString(cls).CompareNoCase(k) == 0) w->EnableWindow(!locked);
    }
}

void SelectLastRow(CVelListCtrlNew& list)
{
    const int last = list.GetItemCount() - 1;
    if (last < 0) return;
    list.SetItemState(last, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.EnsureVisible(last, FALSE);
}

void StartNewLine(CVelEditPanel& panel, CPurLineEditor* editor)
{
    panel.ShowWindowEx(TRUE);
    panel.ShowEditWnd(TRUE, FALSE);
    if (!editor) return;
    editor->RefreshLine();
    editor->FocusSoon(100);
}

int PanelTopForRow(CVelListCtrlNew& list, int row)
{
    CRect rc, client;
    list.GetItemRect(row, &rc, LVIR_BOUNDS);
    list.GetClientRect(&client);
    return client.Height() - 2 * rc.Height() < rc.bottom ? rc.top - 190 : rc.bottom;
}

} // namespace vel::purbill
