// The sale-order list page (FKHDDLB01): the orders of a period, one row per
// order or one per line, with tick boxes to close or delete the ticked
// orders, ship one at once, hand ticked lines to a new sale bill and print
// an order's delivery note.
#pragma once

#include "BillListCore.h"
#include "BillListPage.h"
#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "OrderListRows.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrlNew.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"

#include <json/json.h>

#include <vector>

// The list with its cell texts readable. Its rows come from the page's kept
// rows, each made when shown; ticks and the shown order live there too, so
// that ticking, reading ticks and sorting never make every row.
class COrderListCtrl : public CBillListCtrl {
public:
    CString Cell(int nRow, int nCol) const override
    {
        if (nRow < 0 || nRow >= RowCount()) return CString();
        return m_lines ? m_lines->Text(nRow, nCol) : CellText(nRow, nCol);
    }
    // Whether the mouse is in the lower half of the cell, where the second
    // column of a two-line cell is drawn.
    bool InLowerHalf(int nRow, int nCol)
    {
        CRect rc;
        return GetSubItemRect(nRow, nCol, LVIR_BOUNDS, rc) && m_ptLast.y > rc.CenterPoint().y;
    }
    // Shows the kept rows (none for null); they must outlive their showing.
    void ShowRows(COrderListRows* lines);
    void TickAll(int state);

protected:
    int CheckState(int row, int col) override;
    bool SetCheckState(int row, int col, int state) override;
    void SortRows(int col, int direction) override;

private:
    COrderListRows* m_lines = nullptr;
};

class COrderListDlg : public CBillListPage<CCustPluginDlg> {
public:
    enum { IDD = 2068 };
    enum {
        IDC_CUST = 14178, IDC_PROD = 14179, IDC_KEY = 2003, IDC_START = 2085, IDC_END = 2096, IDC_QUERY = 2012,
        IDC_DETAIL = 2057, IDC_CLOSED = 2059, IDC_ALL = 4194, IDC_LIST = 2092, IDC_TOOLBAR = 18112,
        IDC_EXTEND = 18113
    };
    enum {
        COL_CHECK = 1, COL_CODE = 3, COL_CUST = 4, COL_PRODNAME = 5, COL_ORDERCOUNT = 7, COL_RECCOUNT = 8,
        COL_PRICE = 9, COL_AMOUNT = 10, COL_DEPOSIT = 11, COL_UNIT = 12, COL_STATUS = 16, COL_ID = 17,
        COL_PRODCODE = 21, COL_SKU = 22, COL_LEFT = 23, COL_ROWID = 26, COL_FILEKEY = 27, COL_COUNT = 28
    };
    enum { TIMER_FOCUS = 1, TIMER_LOAD = 2 };

    COrderListDlg();
    ~COrderListDlg() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void LoadOrderList();
    void CloseOrders();
    void DeleteOrders();
    void QuickShip();
    // Ships what is left of the order in a new sale bill; 1 when saved.
    int ShipOrder(const CString& strOrderID);
    void OrdersToSaleBill();
    void PrintDeliveryNote(const CString& strBillCode, int nCmd);

    COrderListCtrl& List() { return m_list; }
    CVelSelectWnd& Customer() { return m_cust; }
    CVelSelectWnd& Product() { return m_prod; }
    CVelCheckBox& ClosedCheck() { return m_closed; }
    CVelCheckBox& AllCheck() { return m_all; }
    // Where the last load spent its time, in ms: the query to its first row,
    // reading and keeping the rows, handing them to the list, the whole.
    using LoadTimes = vel::billlist::FillTimes;
    const LoadTimes& LastLoadTimes() const { return m_times; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int OpenRow(int nRow) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    void Refill() override { LoadOrderList(); }
    void OnPageTimer(UINT_PTR nIDEvent) override;

private:
    // One sale line of a ticked order line, as the sale bill takes it.
    struct SaleLine {
        CString content, pic, property, unit, showUnit, coefficient, count, showCount, price, showPrice, discountRate,
            discountPrice, amount, prodItemID, prodID, typeFlag;
    };

    bool Ticked(int nRow) { return vel::billlist::Ticked(m_list, nRow, COL_CHECK); }
    void SetColumnWidths() override;
    bool Allowed(const wchar_t* priv) { return vel::billlist::Allowed(this, priv); }
    void Tip(const CString& text) { vel::billlist::Tip(this, text); }
    // Opens the row's order in the order editor.
    void OpenOrder(int nRow);
    bool MakeOrderItemJson(const CString& code, const CString& name, const CString& skuVal, const CString& unit,
                           const CString& count, const CString& price, SaleLine& line, CString& error);
    // The order number of the first ticked order fit for shipping or printing
    // (its listed number in code); false when a message was shown.
    bool FirstTickedOrder(CString& orderID, CString& code, const wchar_t* draftMessage, const wchar_t* closedMessage);

    LRESULT OnToolBar(WPARAM wParam, LPARAM lParam);
    LRESULT OnSelOK(WPARAM wParam, LPARAM lParam);
    LRESULT OnListClick(WPARAM wParam, LPARAM lParam);
    void OnQuery();
    void OnShowDetail();
    void OnShowClosed();
    void OnSelectAll();

    CCustomerBLL m_bll;
    CVelSelectWnd m_cust, m_prod;
    CVelCheckBox m_closed, m_all;
    // The rows of the last fill, which the list shows (declared first: the
    // list goes before them).
    COrderListRows m_lines;
    COrderListCtrl m_list;
    // The line extensions of the shipment being saved.
    std::vector<Json::Value> m_lineExtends;
    LoadTimes m_times;
};
