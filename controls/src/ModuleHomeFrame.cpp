/*
 * Builds and arranges a module's home page: a large ring of function tiles on the left, a report
 * list and an applications panel in a column on the right. The Add functions turn JSON rows into
 * items, the layout functions compute positions from the page size, and PaintModuleHome draws the
 * dividers and captions that belong between those positions. Layout and painting share no
 * constants, so a changed offset in one has to be matched in the other.
 */
#include "ModuleHomeFrame.h"

#include "Util.h"
#include "VelBtn.h"
#include "VelFuncItemWnd.h"
#include "VelRelFuncItemWnd.h"

#include <json/json.h>

#include <algorithm>

namespace vel::controls {

namespace {
// A missing member reads as null and so gives an empty string, as do arrays and objects; a number
// comes back as its text.
CString Field(const Json::Value& row, const char* name)
{
    const Json::Value& v = row[name];
    return v.isNull() || v.isArray() || v.isObject() ? CString() : CString(v.asString().c_str());
}
// Empty or non-numeric text gives 0, because wcstol finds no digits.
int IntField(const Json::Value& row, const char* name) { return std::wcstol(Field(row, name), nullptr, 10); }
} // namespace

// Of the five buttons, 2013 alone starts visible; the others stay hidden until something shows
// them.
DialogTemplate ModuleHomeTemplate()
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 900, 600);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.items.push_back({L"BUTTON", L"更多", 2012, CRect(700, 8, 760, 28), WS_CHILD | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"更多", 2013, CRect(840, 462, 900, 482), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW});
    for (UINT id : {2015u, 2016u, 2017u}) t.items.push_back({L"BUTTON", L"", id, CRect(0, 0, 20, 20), WS_CHILD | BS_OWNERDRAW});
    return t;
}

void StyleModuleMoreLink(CVelBtn& button)
{
    const COLORREF blue = RGB(66, 167, 223), grey = RGB(190, 190, 190);
    button.SetBackgroundImage(L"", L"", L"");
    button.SetTextColor(blue, blue, blue, blue, grey);
}

// Tests whether the two fields hold anything, not what they hold. A row without IsPrivCode is
// allowed; one with it also needs a non-empty IsEnable.
bool ModuleFuncAllowed(const Json::Value& row)
{
    return Field(row, "IsPrivCode").IsEmpty() || !Field(row, "IsEnable").IsEmpty();
}

void AddModuleTiles(CVelFuncItemWnd& ring, const Json::Value& rows)
{
    if (!rows.isArray()) return;
    for (const Json::Value& r : rows)
        if (ModuleFuncAllowed(r))
            ring.AddItem(Field(r, "FuncName"), Field(r, "FuncCode"), IntField(r, "FuncType"), IntField(r, "FuncStyle"),
                         Field(r, "FuncDesp"), Field(r, "ParentCode"), Field(r, "BigIco"), Field(r, "FuncFlag"), 0);
}

// Returns the ParentCode of the last row that passed ModuleFuncAllowed, or an empty string if none
// did.
CString AddModuleReports(CVelRelFuncItemWnd& reports, const Json::Value& rows)
{
    CString parent;
    if (!rows.isArray()) return parent;
    for (const Json::Value& r : rows) {
        if (!ModuleFuncAllowed(r)) continue;
        parent = Field(r, "ParentCode");
        reports.AddItem(Field(r, "FuncName"), Field(r, "FuncCode"), IntField(r, "FuncType"), IntField(r, "FuncStyle"),
                        Field(r, "FuncDesp"), parent, Field(r, "SmallIco"));
    }
    return parent;
}

// App rows are not filtered by ModuleFuncAllowed, and they all receive the one parentCode passed
// in.
void AddModuleApps(CVelRelFuncItemWnd& apps, const Json::Value& rows, const CString& parentCode)
{
    if (!rows.isArray()) return;
    for (const Json::Value& r : rows)
        apps.AddItem(Field(r, "AppName"), Field(r, "AppCode"), 2, 2, Field(r, "AppDesp"), parentCode,
                     CUtil::GetSmallIco(Field(r, "AppLogo")));
}

// For a page of 1000 by 700 the ring spans x 20 to 774 and y 30 to 675, the reports x 802 to 999
// and y 35 to 550, and the applications y 580 to 699. The max calls keep sizes from going negative
// on a very small page.
void LayOutModuleHome(int cx, int cy, CWnd& ring, CWnd& reports, CWnd* moreApps, CWnd* apps)
{
    ring.MoveWindow(20, 30, std::max(0, cx - 246), std::max(0, cy - 55));
    reports.MoveWindow(cx - 198, 35, 197, std::max(0, cy - 150 - 35));
    // Level with the "推荐功能" caption, just above the applications panel.
    if (moreApps && moreApps->IsWindow()) moreApps->MoveWindow(cx - 60, cy - 141, 60, 20);
    if (apps && apps->IsWindow()) apps->MoveWindow(cx - 198, cy - 120, 197, 119);
}

void PlaceModuleSetButton(int cx, CWnd& button)
{
    if (!button.IsWindow()) return;
    constexpr int kWidth = 76, kHeight = 24;
    // Repeats the ring's right edge from LayOutModuleHome, so the button lines up with it: cx 1000
    // gives right 774 and left 698. On a narrow page the left edge stops at 20.
    const int right = 20 + std::max(0, cx - 246);
    button.MoveWindow(std::max(20, right - kWidth), 3, kWidth, kHeight);
    button.ShowWindow(SW_SHOW);
}

void PaintModuleHome(CDC& dc, const CRect& rc, CFont* font)
{
    const int cx = rc.Width(), cy = rc.Height();
    dc.FillSolidRect(&rc, RGB(248, 249, 254));
    // At 1000 by 700 this line stands at x 794, between ring and right column, and the next one
    // lies at y 555, between reports and applications.
    dc.FillSolidRect(cx - 206, 0, 1, cy, RGB(220, 224, 230));
    dc.FillSolidRect(cx - 200, cy - 145, 199, 1, RGB(220, 224, 230));
    CFont* old = dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(96, 96, 96));
    CRect top(cx - 190, 15, cx - 10, 30), bottom(cx - 190, cy - 135, cx - 10, cy - 120);
    const UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_LEFT;
    dc.DrawText(L"相关报表", &top, fmt);
    dc.DrawText(L"推荐功能", &bottom, fmt);
    dc.SelectObject(old);
}

CString ModuleClickedCode(WPARAM wParam)
{
    const auto* item = reinterpret_cast<const tagPLUGINFUNCITEM*>(wParam);
    return item ? item->strCode : CString();
}

LPARAM ModuleScreenPoint(CWnd& page, LPARAM lParam)
{
    CPoint origin(0, 0);
    page.ClientToScreen(&origin);
    // The cast to short keeps the sign: a coordinate of -5 arrives as 65531 in LOWORD and would
    // otherwise land far to the right. The result is packed into 16 bits again, so its reader must
    // treat both halves as signed too.
    const int x = static_cast<short>(LOWORD(lParam)) + origin.x;
    const int y = static_cast<short>(HIWORD(lParam)) + origin.y;
    return MAKELPARAM(x, y);
}

} // namespace vel::controls
