// Barcode labels: of one product or SKU item, of products picked from a
// list, and the list of the highest code used per code prefix. Labels are
// rows of R_BARCODE in PrintDB.db, printed by the main window.
#pragma once

#include "ProdModalDlg.h"
#include "ProductBLL.h"
#include "VelListCtrl.h"
#include "VelSelectWnd.h"

namespace vel::product {
// The report of the labels.
extern const wchar_t kBarcodeReport[];
}

class CProdBarCodePrint : public CProdModalDlg {
public:
    enum { IDD = 4045, IDC_NAME = 4039, IDC_SKU = 4040, IDC_STOCK = 4205, IDC_COPIES = 3003, IDC_PREVIEW = 1,
           IDC_PRINT = 2 };

    CProdBarCodePrint(CString strProdID, CString strItemID, CString strName, CString strSKUText, double dStock,
                      const CStringArray& arrValues, CWnd* pParent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // 1 preview, 0 print.
    void Print(BOOL bPreview);

private:
    CString m_strProdID, m_strItemID, m_strName, m_strSKUText;
    double m_dStock;
    CStringArray m_arrValues;
    HWND m_hParent = nullptr;
    CProductBLL m_bll;
};

class CProdBarCodeListPrint : public CProdModalDlg {
public:
    enum { IDD = 4047, IDC_TYPE = 13417, IDC_FILTER = 2003, IDC_QUERY = 2011, IDC_ALL = 4216, IDC_PRINT = 4191,
           IDC_COPIES = 3003, IDC_LIST = 4104, TIMER_QUERY = 10 };
    enum { COL_NO, COL_CHECK, COL_NAME, COL_SKU, COL_TYPE, COL_COUNT, COL_UNIT, COL_PROD, COL_ITEM, COL_CODE, COL_ICODE,
           COL_PRICE1, COL_PRICE2, COL_COLUMNS };

    explicit CProdBarCodeListPrint(HWND hHost, CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void Query();
    void PrintChecked();
    void CheckAll(BOOL bCheck);
    CVelListCtrl& List() { return m_list; }
    CVelSelectWnd& TypeSelector() { return m_selType; }
    CString m_strTypeID;

protected:
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    LRESULT OnTypePicked(WPARAM wParam, LPARAM lParam);
    void OnAllClicked() { CheckAll(IsDlgButtonChecked(IDC_ALL)); }

    HWND m_hHost;
    CVelListCtrl m_list;
    CVelSelectWnd m_selType;
    CProductBLL m_bll;
};

class CProdBarCodeList : public CProdModalDlg {
public:
    enum { IDD = 4046, IDC_LIST = 4104 };
    explicit CProdBarCodeList(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    CVelListCtrl& List() { return m_list; }

private:
    CVelListCtrl m_list;
};
