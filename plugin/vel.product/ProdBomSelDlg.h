// The product multi-select list: products searched by keyword and category,
// several ticked and handed to the opener in one batch of line records
// (message 9030) per "确定"; it stays open for more until closed. In
// transfer mode ("调拨") a count per product can be set, or the whole stock.
#pragma once

#include "ProdModalDlg.h"
#include "ProductBLL.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelListCtrlNew.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"

class CProdBomSelDlg : public CProdModalDlg {
public:
    enum {
        IDD = 4038, IDC_NAME_LABEL = 4039, IDC_KEYWORD = 2003, IDC_TYPE_LABEL = 2043, IDC_TYPE = 13417,
        IDC_QUERY = 2011, IDC_LIST = 4113, IDC_ALL = 4216, IDC_ALL_STOCK = 4224, IDC_COUNT = 4154, IDC_OK = 4191,
        MSG_LINES = 9030
    };
    enum {
        COL_NO, COL_CHECK, COL_NAME, COL_PROP, COL_TYPE, COL_STOCK, COL_COUNT, COL_UNIT, COL_PROD, COL_ITEM,
        COL_CODE, COL_ICODE, COL_SALE, COL_WHOLE, COL_IN, COL_FLAG, COL_COUNT_ALL
    };

    explicit CProdBomSelDlg(CWnd* pOpener);
    // "调拨" switches transfer mode on; set before DoModal.
    void SetMode(const CString& strMode) { m_strMode = strMode; }
    bool TransferMode() const { return m_strMode == L"调拨"; }

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void SearchProducts();
    // The view's columns the search reads: those the list shows or hands over.
    static const wchar_t* SearchColumns();
    void OnBtnOK();
    // The record of a row as the opener reads it (16 fields).
    CString RowRecord(int nRow);

    CVelListCtrlNew& List() { return m_list; }
    CVelSelectWnd& TypeSelector() { return m_selType; }
    CVelNumberEdit& CountEdit() { return m_editCount; }
    CString TypeID() const { return m_strTypeID; }
    int EditRow() const { return m_nEditRow; }

protected:
    void OnSize(UINT nType, int cx, int cy) override;

private:
    LRESULT OnSelectDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnListClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnCountEditDone(WPARAM wParam, LPARAM lParam);
    void OnChkAll();
    void OnChkAllStock();
    void CommitCount();
    void OpenCountEditor(int nRow);
    void MoveEditor(int nStep);
    void Layout(int cx, int cy);

    CWnd* m_pOpener;
    CString m_strMode;
    CString m_strTypeID;
    CString m_strBatch;
    int m_nEditRow = -1;
    CStatic m_lblName, m_lblType;
    CVelEdit m_editKeyword;
    CVelSelectWnd m_selType;
    CVelBtn m_btnQuery, m_btnOK;
    CVelListCtrlNew m_list;
    CVelCheckBox m_chkAll, m_chkAllStock;
    CVelNumberEdit m_editCount;
    CProductBLL m_bll;
};
