// The totals row under a report list: a borderless top-level window owned by
// the list, moved, shown and hidden with it through a hook on the main window.
#pragma once

#include "AfxWin.h"

#include <list>

class CVelListSumCtrl : public CWnd {
public:
    enum { MSG_SHOW = 0x1BC0, MSG_TABSHOW = 0x1BC2, MSG_PLACE = 0x2344 };
    struct Cell {
        int nFirstCol = 0;
        int nLastCol = 0;
        int nLeft = 0;
        int nWidth = 0;
        CString strText;
        COLORREF crText = RGB(60, 60, 60);
        unsigned nFormat = 2;
    };

    CVelListSumCtrl();
    ~CVelListSumCtrl() override;

    BOOL CreateFor(CWnd* list);
    void AddCell(const Cell& cell) { m_cells.push_back(cell); }
    void ReplaceCells(const std::list<Cell>& cells);
    void RemoveAllCells() { m_cells.clear(); }
    const std::list<Cell>& Cells() const { return m_cells; }
    void SetSumFont(CFont* font);
    void SetVisibleFlag(int visible) { m_bVisible = visible; }
    int GetVisibleFlag() const { return m_bVisible; }
    // Whether the window hook of the totals rows is in place (for tests).
    static bool HookInstalled();

protected:
    void OnPaint() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
    void Unregister();

    HWND m_hList = nullptr;
    CFont m_font;
    COLORREF m_crBorder = RGB(202, 210, 223);
    COLORREF m_crBack = RGB(254, 254, 156);
    int m_bVisible = 1;
    std::list<Cell> m_cells;
};
