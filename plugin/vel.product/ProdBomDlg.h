// Assembly and disassembly: a product's parts list (which products go into
// one unit of it, and how many), fixed at its first use, then used to build
// units of the product out of its parts or to take them apart again.
#pragma once

#include "ProdModalDlg.h"
#include "ProductBLL.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

class CProdBomDlg : public CProdModalDlg {
public:
    enum {
        IDD = 4036, IDC_PROD_LABEL = 4170, IDC_PROD = 18415, IDC_COUNT_LABEL = 4169, IDC_COUNT = 4171,
        IDC_ASSEMBLE = 4100, IDC_DISASSEMBLE = 4181, IDC_RELEASE = 4264, IDC_CUR_LABEL = 4039, IDC_NAME = 4176,
        IDC_ATTR = 4180, IDC_TYPE_LABEL = 4040, IDC_TYPE = 4177, IDC_UNIT = 4178, IDC_STOCK_LABEL = 4042,
        IDC_STOCK = 4179, IDC_EXPAND = 4244, IDC_LIST_LABEL = 4173, IDC_REF_LABEL = 4183, IDC_REF = 18414,
        IDC_LIST = 4172, IDC_RATIO = 4185, IDC_ADD = 4184, IDC_TOTAL_LABEL = 4187, IDC_TOTAL = 4189,
        MSG_PARTS = 9030
    };
    enum {
        COL_NO, COL_NAME, COL_PROP, COL_TYPE, COL_RATIO, COL_STOCK, COL_UNIT, COL_ADD, COL_EDIT, COL_DEL, COL_PROD,
        COL_ITEM, COL_COUNT, COL_COUNT_ALL
    };

    explicit CProdBomDlg(CWnd* pParent);

    BOOL OnInitDialog() override;
    // 1 after stock was moved or a list was stored: the opener reloads.
    int Changed() const { return m_nChanged; }

    void DoAssemble(int bAssemble);
    void OnBtnRelease();
    void OnBtnAddParts();
    void OnPickedParts(const CString& strText);

    CVelSelectWnd& ProdSelector() { return m_selProd; }
    CVelSelectWnd& RefSelector() { return m_selRef; }
    CVelListCtrl& List() { return m_list; }
    CVelNumberEdit& RatioEdit() { return m_editRatio; }
    CVelCheckBox& ExpandBox() { return m_chkExpand; }
    bool Saved() const { return m_bSaved; }
    CString Cell(int nRow, int nCol) { return m_list.GetItemText(nRow, nCol); }

protected:
    void OnSize(UINT nType, int cx, int cy) override;

private:
    LRESULT OnSelectDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnPartsMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnListClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnFocusLeft(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaintBack(WPARAM wParam, LPARAM lParam);
    void OnAssemble() { DoAssemble(1); }
    void OnDisassemble() { DoAssemble(0); }
    void OnRatioChange();
    void OnChkAutoExpand();
    void ChooseProduct(const CString& strRecord);
    void ChooseReference(const CString& strRecord);
    void LoadProdInfo();
    void LoadPartsList();
    // One row from a stored assembly list; bReference takes the reference's
    // ratios and shows the code with the attributes.
    void AppendStoredRow(CppSQLite3Query& q, bool bReference);
    void AppendRow(const CString& strName, const CString& strProp, const CString& strType, const CString& strRatio,
                   const CString& strStock, const CString& strUnit, const CString& strProd, const CString& strItem);
    bool Listed(const CString& strProd, const CString& strItem);
    void ApplyServiceRule(int nPartFlag);
    // The list rows as the business class stores them; false (and said)
    // when a ratio is not above 0.
    bool BomLines(CStringArray& lines);
    // The list and the cost it gives: part of the caller's transaction.
    bool WriteBom(const CStringArray& lines);
    // The window after its list was stored.
    void BomStored();
    // A change of the expand box of a stored list, stored alone.
    void KeepExpandBox();
    bool CheckPartsStock(double dCount);
    void UpdateTotal();
    void OpenRatioEditor(int nRow);
    void HideRatioEditor();
    void ShowInfo(bool bShow);
    void SetWidths();
    void Layout(int cx, int cy);
    void AfterRowsChanged();

    CString m_strProdID, m_strItemID;
    int m_nTypeFlag = 0;
    double m_dStock = 0;
    bool m_bSaved = false;
    bool m_bForced = false;
    int m_nEditRow = -1;
    int m_nChanged = 0;
    bool m_bFilling = false;

    CStatic m_lblProd, m_lblCount, m_lblList, m_lblRef, m_lblTotal;
    CVelStatic m_lblCur, m_lblName, m_lblAttr, m_lblType, m_lblTypeText, m_lblUnit, m_lblStock, m_lblStockText,
        m_lblTotalText;
    CVelSelectWnd m_selProd, m_selRef;
    CVelNumberEdit m_editCount, m_editRatio;
    CVelBtn m_btnAssemble, m_btnDisassemble, m_btnRelease, m_btnAdd;
    CVelCheckBox m_chkExpand;
    CVelListCtrl m_list;
    CProductBLL m_bll;
};
