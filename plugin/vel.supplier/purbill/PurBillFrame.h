// What the purchase bill and purchase order editors share: the sheet their
// page draws with its totals line, the print items of their tool bar and
// the fill of the print table.
#pragma once

#include "AfxWin.h"
#include "VelEditPanel.h"
#include "VelListCtrlNew.h"
#include "VelToolBar.h"

#include <functional>
#include <vector>

// The wait cursor while a bill or order loads or saves.
class CPurWaitCursor {
public:
    CPurWaitCursor() : m_old(::SetCursor(::LoadCursor(nullptr, IDC_WAIT))) {}
    ~CPurWaitCursor() { ::SetCursor(m_old ? m_old : ::LoadCursor(nullptr, IDC_ARROW)); }
    CPurWaitCursor(const CPurWaitCursor&) = delete;
    CPurWaitCursor& operator=(const CPurWaitCursor&) = delete;

private:
    HCURSOR m_old;
};

class CPurLineEditor;

// The lines grid of a purchase editor.
class CPurBillGrid : public CVelListCtrlNew {
public:
    CString Cell(int nRow, int nCol) const { return nRow >= 0 && nRow < RowCount() ? CellText(nRow, nCol) : CString(); }
};

namespace vel::purbill {

// Where the totals line shows the count and the amount, as fractions of the
// page width less 16.
struct TotalsPlaces {
    double countFrom, countTo, amountFrom, amountTo;
};

// The background, the sheet with its pin and lower band, and the totals
// line ("合计", count, amount) of an editor page.
void DrawBillSheet(CDC& dc, const CRect& rc, CFont& totalsFont, const CString& count, const CString& amount,
                   const TotalsPlaces& places);

// Print (200, with one drop-down entry per template when there are several)
// and preview (201) after the tool bar's last item, when the report
// catalogue lists the function code. current becomes the stored default
// template, or defaultName (then stored). The catalogue's names; empty
// without a catalogue.
std::vector<CString> AddPrintTools(CVelToolBar& bar, const CString& code, const wchar_t* defaultName, CString& current);

// Runs make's statements on the print database. False when make gives no
// printable row or the print database refuses them: nothing may print then.
bool FillPrintTable(const std::function<int(std::vector<CString>&)>& make);

// Every edit, button, date picker, grid, selector and edit panel directly
// on the page enabled, or disabled for a locked document; the rest (the
// tool bar) stays as it is.
void EnableForLock(CWnd& page, bool locked);

void SelectLastRow(CVelListCtrlNew& list);

// The edit panel shown with a new empty line after the last one.
void StartNewLine(CVelEditPanel& panel, CPurLineEditor* editor);

// The top of the edit panel opened for a row: under it, or above it when
// the row is too near the grid's bottom.
int PanelTopForRow(CVelListCtrlNew& list, int row);

} // namespace vel::purbill
