// The drop-down half of a selector: a top-most pop-up owned by a
// CVelSelectWnd that keeps all the rows it was given, shows those that match
// the typed text in a report grid whose columns follow the list type, and
// hands the picked rows back to its owner as one text (message 0x2291).
#pragma once

#include "AfxWin.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelListCtrl.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class CVelPicPopupDlg;
class CVelProdRows;
namespace vel::select {
class RowStore;
}

// The fields of the text a product selector (list type 1) hands its owner
// for a picked row, joined by "|" and ended by "~": taken from the row of
// CVelGetSelData::GetProdList in this order. A row's texts carry no "|" or
// "~" of their own (the list shows them as "｜" and "*"), so no field moves.
namespace vel::select {
enum ProdPickField {
    PROD_PICK_CODE = 0,
    PROD_PICK_NAME = 1,
    PROD_PICK_SKU_CODE = 2, // "SKU text;code", or the code alone for a product without SKU
    PROD_PICK_UNIT = 3,
    PROD_PICK_PRICE = 4,
    PROD_PICK_REMARK = 5,
    PROD_PICK_PICTURE = 6,
    PROD_PICK_ITEM_ID = 7,
    PROD_PICK_PROD_ID = 8,
    PROD_PICK_TYPE = 9,
    PROD_PICK_PRICE2 = 10,
    PROD_PICK_FLAG = 11,
    PROD_PICK_FIELDS = 12
};
} // namespace vel::select

class CVelSelectWndEx : public CWnd {
public:
    enum { MSG_PICK = 0x2291, MOVE_DOWN = 20, MOVE_UP = 10, MAX_PROD_LINES = 50 };

    CVelSelectWndEx();
    ~CVelSelectWndEx() override;

    // Pop-up owned by the selector, hidden; 1 when its controls exist.
    BOOL Create(CWnd* owner, int listType);

    void SetRows(const CStringArray& rows);
    // A list shown by several selectors: they share one store of it.
    void SetRows(const std::shared_ptr<const CVelProdRows>& rows);
    // The list read only when a row is first wanted (the drop-down opened,
    // a text typed or named): a page that is made but never picked from
    // costs neither the reading nor the store.
    using RowSource = std::function<std::shared_ptr<const CVelProdRows>()>;
    void SetRowSource(RowSource source);
    void DeleteAllRows();
    int RowCount() const;
    CString Row(int index) const;
    // The first row whose first field is the text, -1 when none.
    int FindFirstField(const CString& text) const;
    bool SharesRowsWith(const CVelSelectWndEx& other) const;

    void SetMultiSel(int multi);
    int IsMultiSel() const { return m_bMulti; }
    // Whether a click on a row's text picks that row while nothing is
    // ticked (a list whose ticks are only an extra way to take several).
    void SetClickPicks(int on) { m_bClickPicks = on; }

    // Rebuilds the grid for the text; 1 when a line shows.
    int Filter(CString text);
    // Moves the current line (MOVE_DOWN / MOVE_UP), wrapping; 0 with no lines.
    int MoveCurrent(int direction);
    // Ticks only the highlighted line and picks it (Enter in the owner's edit).
    void PickHighlighted();
    // Builds the pick text and sends it to the owner.
    void Pick();

    CString GetCurrentID() const { return m_strCurID; }
    void SetCurrentID(const CString& id) { m_strCurID = id; }
    int GetCurrentRow() const { return m_nCurRow; }
    int GetShownCount() const { return m_nShown; }
    int GetSelectAllState() const { return m_chkAll.m_hWnd ? m_chkAll.GetCheck() : 0; }

    CVelListCtrl& Grid() { return m_list; }
    CVelCheckBox& SelectAllBox() { return m_chkAll; }
    CVelBtn& OkButton() { return m_btnOK; }
    CVelPicPopupDlg* PicturePopup() const { return m_pic.get(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;

private:
    struct Column {
        const wchar_t* title;
        double width;
        int format;
    };
    int UnsearchedFields() const;
    void SetupColumns();
    void ApplyWidths();
    void AddLine(size_t row);
    void MakeCurrent(int line);
    void ShowLinePicture(int line);
    void HidePicture();
    // The searched part of a row, upper-cased, and its initials.
    bool SearchHas(size_t row, std::string_view word) const;
    bool InitialsHas(size_t row, std::string_view word) const;
    CString LineText(int line, const int* cols, int count) const;
    // The rows, read from the source first if they have not been.
    const vel::select::RowStore& Rows() const;

    std::unique_ptr<CVelPicPopupDlg> m_pic;
    int m_nCurRow = -1;
    int m_nListType = 0;
    HWND m_hOwner = nullptr;
    int m_bMulti = 0;
    int m_bClickPicks = 0;
    CVelListCtrl m_list;
    CVelCheckBox m_chkAll;
    CVelBtn m_btnOK;
    mutable std::shared_ptr<const vel::select::RowStore> m_rows; // never changed: replaced
    mutable RowSource m_source;
    std::vector<size_t> m_lineRows;
    int m_nShown = 0;
    CString m_strCurID;
    std::vector<double> m_widths;
    int m_bWidthOf20 = 0;
};
