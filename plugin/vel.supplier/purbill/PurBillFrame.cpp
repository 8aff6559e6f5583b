/*
 * Draws, lays out and drives the parts that the purchase editors have in common, without holding a
 * bill itself. The pages pass in their windows, lines and callbacks, and get back positions, names
 * or a handled flag. Only CBillSheet keeps state, its cached background. The edit panel's place
 * takes two steps: PanelTopForRow proposes a top relative to the grid, and LayoutPage limits it to
 * the grid's height. Import and scan go through the Seams hooks, which may be unset.
 */
#include "PurBillFrame.h"

#include "CharsetTransfer.h"
#include "DBAdapter.h"
#include "PrintDBAdapter.h"
#include "PurLineEditor.h"
#include "SupplierSeams.h"
#include "VelDataCommon.h"
#include "VelImage.h"
#include "VelImageMgr.h"

#include <algorithm>

namespace vel::purbill {

namespace {

// The sheet's side margin on a purchase page.
const int kPurSheetSide = 65;

} // namespace

void CBillSheet::Draw(CDC& dc, const CRect& rc, CFont& totalsFont, const CString& count, const CString& amount,
                      const TotalsPlaces& places)
{
    CDC back;
    if (!back.CreateCompatibleDC(&dc)) return;
    // The cached bitmap is reused only while the size is the same; a resize by one pixel in either
    // direction rebuilds it.
    const bool kept = m_back.GetSafeHandle() && m_size == rc.Size();
    if (!kept) {
        m_back.DeleteObject();
        // The size is cleared before the new bitmap is made, so a failed creation cannot leave a
        // size that passes for a valid cache on the next call.
        m_size = CSize();
        if (!m_back.CreateCompatibleBitmap(&dc, rc.Width(), rc.Height())) return;
        m_size = rc.Size();
    }
    CBitmap* oldBack = back.SelectObject(&m_back);
    if (!kept) vel::billedit::DrawSheet(back, CRect(0, 0, rc.Width(), rc.Height()), kPurSheetSide);
    dc.BitBlt(rc.left, rc.top, rc.Width(), rc.Height(), &back, 0, 0, SRCCOPY);
    // The bitmap must leave the temporary DC before that DC is destroyed, since it lives on in
    // m_back and is selected again on the next draw.
    back.SelectObject(oldBack);
    // The totals go straight onto dc and never into the cached bitmap, so a changed count or
    // amount needs no rebuild.
    vel::billedit::DrawTotals(dc, vel::billedit::TotalsBand(rc, kPurSheetSide), rc.Width() - 16, totalsFont, count, amount,
                              places);
}

// The returned names keep the catalogue's order. Drop-down command 1000 + n stands for names[n],
// so a caller can turn a command back into a template: 1002 is the third name. An entry without a
// usable RptName is kept as an empty string, which keeps these positions in step.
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
    // An empty list counts as failure even when make reports success.
    if (make(statements) <= 0 || statements.empty()) return false;
    CStringArray sql;
    for (const CString& s : statements) sql.Add(s);
    return CPrintDBAdapter::GetInstance()->ExecSqlList(sql) != 0;
}

void SelectLastRow(CVelListCtrlNew& list)
{
    const int last = list.GetItemCount() - 1;
    if (last < 0) return;
    list.SetItemState(last, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.EnsureVisible(last, FALSE);
}

void MoveIfMade(CWnd* w, int x, int y, int cx, int cy)
{
    // Only the width is raised to 1; the height is passed on as given.
    if (w && w->m_hWnd) w->MoveWindow(x, y, cx > 0 ? cx : 1, cy);
}

LowerRows LayoutPage(const PageParts& p, int cx, int cy, int titleWidth, const double* widths, int columns, int panelTop)
{
    const int W = cx, right = cx, bottom = cy;
    // A third of the width left after 140 is taken off: a page 1040 wide gives d = 300, so the
    // currency starts at 385 and the number at 655.
    const int d = (W - 140) / 3;
    // Title, currency and rate, number.
    int y = 65;
    MoveIfMade(p.title, 85, y, titleWidth, 30);
    MoveIfMade(p.curLabel, 85 + d - 40, y + 6, 40, 18);
    MoveIfMade(p.currency, 85 + d, y + 2, d / 2 - 10, 24);
    MoveIfMade(p.exRate, 85 + d + d / 2, y + 5, 60, 20);
    MoveIfMade(p.exRateEdit, 85 + d + d / 2, y + 2, 60, 22);
    MoveIfMade(p.billNo, right - 85 - d, y + 2, d - 34, 28);
    MoveIfMade(p.textBtn, right - 85 - 30, y + 2, 28, 22);
    // Supplier, owed, date.
    y = 101;
    MoveIfMade(p.suppLabel, 100, y + 3, 55, 18);
    MoveIfMade(p.supp, 155, y, d - 55, 23);
    MoveIfMade(p.owedLabel, 110 + d, y + 3, 40, 18);
    MoveIfMade(p.owed, 150 + d, y + 3, d - 150, 18);
    MoveIfMade(p.dateLabel, right - 85 - d + 20, y + 3, 40, 18);
    MoveIfMade(p.date, right - 85 - d + 60, y, d - 100, 23);
    MoveIfMade(p.dateBtn, right - 85 - 30, y, 28, 23);
    // The grid, with the edit panel over its lower part when it is open.
    const int gridTop = y + 33, gridBottom = bottom - 110;
    // The list is moved first because the column widths and the add button below are worked out
    // from its new client size.
    p.list->MoveWindow(65, gridTop, W - 130, gridBottom - gridTop);
    CRect lc;
    p.list->GetClientRect(&lc);
    const int lw = lc.Width() - 16;
    for (int c = 0; c < columns; ++c) p.list->SetColumnWidth(c, static_cast<int>(lw * widths[c]));
    MoveIfMade(p.addLine, (lc.Width() - 152) / 2, (lc.Height() - 53) / 2, 152, 53);
    if (p.panel && p.panel->m_hWnd) {
        // Keeps the 170 high panel inside the grid. With cy = 700 the grid runs from 134 to 590,
        // so top is at most 286 and a panelTop of 400 becomes 286. A negative panelTop, or a grid
        // lower than 170, gives 0.
        const int top = std::max(0, std::min(panelTop, gridBottom - gridTop - 170));
        p.panel->SetWindowPos(nullptr, 65 + (W - 130) / 4, gridTop + top, (W - 130) - (W - 130) / 4, 170,
                              SWP_NOACTIVATE | SWP_NOZORDER);
    }
    // The lower rows, four columns: remark and salesman, then the address.
    const LowerRows rows{(W - 180) / 4, 90, bottom - 80};
    int by = rows.top + 24;
    MoveIfMade(p.remarkLabel, rows.x0, by + 3, 70, 18);
    MoveIfMade(p.remark, rows.x0 + 70, by, 2 * rows.col - 80, 20);
    MoveIfMade(p.userLabel, rows.x0 + 2 * rows.col, by + 3, 70, 18);
    MoveIfMade(p.user, rows.x0 + 2 * rows.col + 70, by, rows.col - 80, 20);
    by += 24;
    MoveIfMade(p.addrLabel, rows.x0, by + 3, 70, 18);
    MoveIfMade(p.addr, rows.x0 + 70, by, 2 * rows.col - 80, 20);
    return rows;
}

void AppendCurrency(Json::Value& text, const CString& curName, const CString& exRate)
{
    // Builds one value in the same shape for all three fields; only key, type and value differ.
    auto item = [](const char* key, const char* type, const CString& value) {
        Json::Value f;
        f["FieldKey"] = key;
        f["DataType"] = type;
        f["Caption"] = "ID";
        f["IsFee"] = "0";
        f["Value"] = CJsonHelper::CString2stdString(value);
        f["AccoutName"] = "";
        return f;
    };
    text.append(item("CurID", "文本", CVelDataCommon::GetCurrencyID(curName)));
    text.append(item("CurName", "文本", curName));
    text.append(item("ExRate", "小数", exRate));
}

void StartNewLine(CVelEditPanel& panel, CPurLineEditor* editor)
{
    // The panel is shown before the editor is refreshed, and the focus is asked for last, with 100
    // as its delay argument.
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
    // With a client height of 400 and rows of 30 the limit is 340: a row ending at 330 returns
    // 330, while one from 330 to 360 returns 140, 190 above its top. The result can be negative
    // for a row near the top of a low grid; LayoutPage raises that to 0.
    return client.Height() - 2 * rc.Height() < rc.bottom ? rc.top - 190 : rc.bottom;
}

bool RunLineImport(CWnd* page, int& importing)
{
    if (!vel::supplier::Seams().purImportDialog) return false;
    // The flag is the caller's own variable, so its message handlers can see it while the dialog
    // runs; without a dialog it is left untouched.
    importing = 1;
    vel::supplier::Seams().purImportDialog(page);
    importing = 0;
    return true;
}

void RunScanDialog(CWnd* page)
{
    if (vel::supplier::Seams().purScanDialog) vel::supplier::Seams().purScanDialog(page);
}

int HandlePageKey(const MSG& msg, const PageKeys& keys)
{
    if (msg.message != WM_KEYDOWN) return -1;
    const HWND focus = ::GetFocus();
    // A window also counts as focused when one of its children has the focus, and one not yet
    // created never does.
    auto in = [focus](const CWnd& w) { return w.m_hWnd && (focus == w.m_hWnd || ::IsChild(w.m_hWnd, focus)); };
    switch (msg.wParam) {
    case VK_TAB:
    case VK_RETURN:
        // Enter in an open list picks from it first.
        if (msg.wParam == VK_RETURN &&
            std::any_of(keys.lists.begin(), keys.lists.end(),
                        [&in](const CVelSelectWnd* w) { return in(*w) && w->IsListShown(); }))
            return FALSE;
        // Only the first match runs, so the order of chain decides when windows are nested. Tab
        // and Enter are swallowed even when nothing matches.
        for (const auto& [from, next] : keys.chain) {
            if (in(*from)) {
                next();
                break;
            }
        }
        return TRUE;
    case VK_ESCAPE: return TRUE;
    case VK_UP:
    case VK_DOWN: {
        if (!in(*keys.cell)) return -1;
        keys.list->SetFocus(); // ends the edit
        // editRow is the copy held in keys, so whatever the page does when the edit ends cannot
        // shift the target. Up on row 0 gives -1: the edit still ends, but no other row is opened.
        const int to = msg.wParam == VK_UP ? keys.editRow - 1 : keys.editRow + 1;
        if (to >= 0 && to < keys.list->GetItemCount()) {
            keys.list->SetItemState(to, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            keys.list->EnsureVisible(to, FALSE);
            keys.editRowAt(to);
        }
        return TRUE;
    }
    case VK_F5: keys.addLine(); return TRUE;
    case 0x75: keys.scan(); return TRUE;   // F6
    case 0x76: keys.import(); return TRUE; // F7
    }
    return -1;
}

} // namespace vel::purbill
