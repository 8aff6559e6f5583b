#include "PurListCommon.h"

#include "SuperLog.h"
#include "Util.h"

#include <algorithm>

namespace vel::purlist {

void SetListCell(CVelListCtrlData& row, int col, const wchar_t* text, COLORREF color)
{
    row.SetItemText(0, col, text, color, color == kListRed ? RGB(255, 255, 255) : kListBack);
}

void SetListLink(CVelListCtrlData& row, int col, const wchar_t* text, unsigned style)
{
    row.SetLinkItemText(0, col, text, style, kListText, kListBack);
}

CString WindowText(const CVelSelectWnd& w)
{
    CString s;
    w.GetWindowTextW(s);
    return s;
}

CString PickerDate(const CVelDateTime& d)
{
    COleDateTime t;
    const_cast<CVelDateTime&>(d).GetTime(t);
    return CUtil::COleDateTime2CString(t, 0);
}

CString Money(double v, const wchar_t* unit)
{
    CString s;
    s.Format(L"%.02lf%s", v, unit);
    return s;
}

bool HasFocusIn(const CWnd& w, HWND focus)
{
    return w.m_hWnd && focus && (focus == w.m_hWnd || ::IsChild(w.m_hWnd, focus));
}

void LogFailure(const wchar_t* source, const wchar_t* operation, int line)
{
    CString text;
    text.Format(L"%s %s %d 出错", source, operation, line);
    CSuperLog::WriteLog(text, 1, true);
}

DialogTemplate ListPageTemplate(UINT prodLabel, UINT keyword, UINT query, std::initializer_list<PageCheck> checks)
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 600);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"微软雅黑";
    t.fontSize = 9;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    for (const PageCheck& l : {PageCheck{2093, L"供应商"}, PageCheck{prodLabel, L"货品"}, PageCheck{2063, L"日期"},
                               PageCheck{2087, L"至"}})
        t.items.push_back({L"STATIC", l.text, l.id, CRect(0, 0, 25, 16), vis});
    t.items.push_back({L"EDIT", L"", keyword, CRect(0, 0, 100, 23), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"查询(&S)", query, CRect(0, 0, 70, 25), vis | WS_TABSTOP});
    for (const PageCheck& c : checks)
        t.items.push_back({L"BUTTON", c.text, c.id, CRect(0, 0, 80, 16), vis | BS_AUTOCHECKBOX});
    return t;
}

void LayoutFilterRow(const FilterRow& f, int cx)
{
    // A selector or the keyword takes about a fifth of the width.
    const int cell = std::max(80, cx / 5 - 30);
    const int top = 24;
    int x = 10;
    f.page->GetDlgItem(f.suppLabel)->MoveWindow(x, top + 4, 40, 16);
    f.supp->MoveWindow(x + 42, top, cell, 23);
    x += 42 + cell + 12;
    f.page->GetDlgItem(f.prodLabel)->MoveWindow(x, top + 4, 28, 16);
    f.prod->MoveWindow(x + 30, top, cell, 23);
    x += 30 + cell + 12;
    f.key->MoveWindow(x, top, cell, 23);
    x += cell + 12;
    f.page->GetDlgItem(f.dateLabel)->MoveWindow(x, top + 4, 28, 16);
    f.start->MoveWindow(x + 30, top, 95, 23);
    f.page->GetDlgItem(f.toLabel)->MoveWindow(x + 129, top + 4, 14, 16);
    f.end->MoveWindow(x + 145, top, 95, 23);
    f.query->MoveWindow(x + 250, top - 1, 70, 25);
}

int FilterRowKey(const FilterRow& f, const MSG* pMsg, CWnd* afterSupplier, CWnd* afterProduct,
                 const std::function<void()>& search)
{
    if (pMsg->message != WM_KEYDOWN) return -1;
    if (pMsg->wParam == VK_ESCAPE) return TRUE;
    if (pMsg->wParam != VK_RETURN) return -1;
    const HWND focus = ::GetFocus();
    for (CVelSelectWnd* s : {f.supp, f.prod})
        if (HasFocusIn(*s, focus) && s->IsListShown() && s->GetDropWnd().IsWindowVisible()) return FALSE;
    if (HasFocusIn(*f.supp, focus)) {
        if (afterSupplier == f.prod) f.prod->SetEditFocus();
        else afterSupplier->SetFocus();
    } else if (HasFocusIn(*f.prod, focus)) {
        if (afterProduct) afterProduct->SetFocus();
    } else if (HasFocusIn(*f.end, focus)) {
        f.query->SetFocus();
    } else if (HasFocusIn(*f.start, focus)) {
        f.end->SetFocus();
    } else if (HasFocusIn(*f.query, focus)) {
        search();
    }
    return TRUE;
}

} // namespace vel::purlist
