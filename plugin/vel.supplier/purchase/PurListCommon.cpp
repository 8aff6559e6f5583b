/*
 * Builds the parts the purchase list pages have in common: cell writing, money and log texts, the
 * page template and the filter row with its keys. It holds no state; a page passes its controls in
 * a FilterRow, and layout and key handling work on that. The label ids fixed in the template must
 * be the ones a page puts into its FilterRow.
 */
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

CString Money(double v, const wchar_t* unit)
{
    CString s;
    s.Format(L"%.02lf%s", v, unit);
    return s;
}

void LogFailure(const wchar_t* source, const wchar_t* operation, int line)
{
    CString text;
    text.Format(L"%s %s %d 出错", source, operation, line);
    CSuperLog::WriteLog(text, 1, true);
}

DialogTemplate ListPageTemplate(UINT prodLabel, UINT keyword, UINT query, std::initializer_list<PageCheck> checks)
{
    DialogTemplate t = vel::billlist::PageFrame();
    vel::billlist::AddLabels(t, {{2093, L"供应商"}, {prodLabel, L"货品"}, {2063, L"日期"}, {2087, L"至"}});
    vel::billlist::AddKeywordAndQuery(t, keyword, query);
    for (const PageCheck& c : checks) vel::billlist::AddCheck(t, c.id, c.text, 80);
    return t;
}

// Places the controls from left to right, x moving on past each one. At a width of 1000 a selector
// gets 1000 / 5 - 30 = 170, the product label starts at 234, the keyword at 446 and the button
// ends at 948. Below a width of 550 the selectors stay at 80 and the row no longer shrinks.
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
    return vel::billlist::FilterKeys(
        pMsg, {f.supp, f.prod},
        {{f.supp,
          [&] {
              // The product is a selector, so the focus goes to its edit field rather than to the
              // selector window.
              if (afterSupplier == f.prod) f.prod->SetEditFocus();
              else afterSupplier->SetFocus();
          }},
         {f.prod,
          [&] {
              if (afterProduct) afterProduct->SetFocus();
          }},
         {f.end, [&] { f.query->SetFocus(); }},
         {f.start, [&] { f.end->SetFocus(); }},
         {f.query, search}});
}

} // namespace vel::purlist
