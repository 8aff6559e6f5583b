// The optician's counter sale: a customer, the spectacle prescription, up
// to four products (right lens, left lens, frame, other) and the money
// received, stored with one OK as the customer, the prescription set and a
// sale bill with its receipt, in that order, each in its own transaction.
#pragma once

#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"
#include "VelRadioBox.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The product chosen in one product row.
struct GlassLineProduct {
    CString strProdID;
    CString strProdItemID;
    CString strSKUText;
    CString strUnit;
    int nTypeFlags = 0;
};

class CSaleGlassDlg : public CCustPluginDlg {
public:
    enum {
        IDD = 2090, IDC_CUST_HEAD = 4234, IDC_CUST = 17001, IDC_TEL = 2019, IDC_QQ = 2021, IDC_MALE = 4192,
        IDC_FEMALE = 4193, IDC_ADDR = 2020, IDC_REMARK = 2030, IDC_FAR = 4265, IDC_NEAR = 4266, IDC_GRID = 2127,
        IDC_CELL = 2004, IDC_LENS_HEAD = 4267, IDC_FILTER = 4272, IDC_TOTAL = 2064, IDC_BILLRATE = 2048,
        IDC_RECEIVED = 2063, IDC_USER = 17002, IDC_CASH = 2260, IDC_CARD = 2262, IDC_OK = 2078, IDC_CANCEL = 2012
    };
    enum { ROW_RIGHT = 0, ROW_LEFT, ROW_FRAME, ROW_OTHER, ROW_COUNT };
    // The controls of one product row.
    struct RowIds {
        UINT label, sel, count, price, rate, amount;
    };
    static const RowIds kRows[ROW_COUNT];

    CSaleGlassDlg();
    ~CSaleGlassDlg() override;

    // The text of one prescription grid row as stored; bHasData tells
    // whether any of its six cells held text before trimming.
    CString GetPrescriptionRowText(int nRow, bool* bHasData = nullptr) const;
    void RefreshPrescriptionGrid();
    // One row (ROW_*), or all four with -1.
    void FilterProducts(int nRow = -1);
    // The product filter of a row as appended to the product list query.
    CString ProductFilter(int nRow) const;
    void OnSave();

    CVelSelectWnd& Selector(UINT nID);
    CVelNumberEdit& Number(UINT nID);
    CVelEdit& Edit(UINT nID);
    CVelRadioBox& Radio(UINT nID);
    CVelListCtrl& Grid() { return m_grid; }
    CVelEdit& CellEdit() { return m_cell; }
    const GlassLineProduct& Product(int nRow) const { return m_products[static_cast<size_t>(nRow)]; }
    CString CustCode() const { return m_strCustCode; }
    CString GlassBillCode() const { return m_strGlassBillCode; }
    CVelBtn& OkButton() { return m_ok; }
    int SepLine1Y() const { return m_nSepLine1Y; }
    int SepLine2Y() const { return m_nSepLine2Y; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) override;

private:
    void Layout();
    bool FarSight() const;
    void OnCustomerChosen();
    void ReadStoredCustomer(const CString& strName, const CString& strCode);
    void OnProductChosen(int nRow, const CString& text);
    void OnQuickAddProduct(int nRow);
    void OnNumberChanged(UINT nID);
    void RecalcTotals();
    void OnCardPayment();
    void OnGridCellClick(int nRow, int nCol);
    void OnCellChange();
    void OnCellKillFocus();
    void OnSightChanged();
    void OnFilter();
    void OnCancelClicked();
    void OnAmountChange();
    bool SaveSteps();
    void PrintTicket(const CString& strBillCode);
    void Tip(const CString& text);
    void Popup(CWnd& at, const CString& text);
    double Value(UINT nID);
    void SetValue(UINT nID, double v);
    int RowOfControl(UINT nID, int which) const;

    LRESULT OnPick(WPARAM wParam, LPARAM lParam);
    LRESULT OnSelectorAdd(WPARAM wParam, LPARAM lParam);
    LRESULT OnGridClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnNumberLeft(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaintBack(WPARAM wParam, LPARAM lParam);

    CCustomerBLL m_bll;
    CString m_strCustCode;
    CString m_strGlassBillCode;
    // What the window does not show of the stored customer, sent back with its save.
    std::map<std::string, CString> m_stored;
    std::vector<CString> m_arrGridHeaders;
    int m_nEditRow = -1, m_nEditCol = -1;
    int m_nSepLine1Y = 0, m_nSepLine2Y = 0;
    GlassLineProduct m_products[ROW_COUNT];
    bool m_bCalc = false;

    CFont m_headFont;
    CBrush m_back;
    CVelSelectWnd m_cust, m_user, m_prod[ROW_COUNT];
    CVelEdit m_tel, m_qq, m_addr, m_remark, m_cell;
    CVelRadioBox m_male, m_female, m_far, m_near, m_cash, m_card;
    CVelListCtrl m_grid;
    CVelBtn m_filter, m_ok, m_cancel;
    CVelNumberEdit m_count[ROW_COUNT], m_price[ROW_COUNT], m_rate[ROW_COUNT], m_amount[ROW_COUNT];
    CVelNumberEdit m_total, m_billRate, m_received;
};
