// Batch management of products: tick products or SKU items in a searchable
// list, then delete them, change their prices or move them to a category.
#pragma once

#include "ProdModalDlg.h"
#include "ProductBLL.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelListCtrlNew.h"
#include "VelSelectWnd.h"

class CProdMuMgrDlg : public CProdModalDlg {
public:
    enum {
        IDD = 4053, IDC_NAME_LABEL = 4039, IDC_SEARCH = 2003, IDC_TYPE_LABEL = 2043, IDC_TYPE = 13417,
        IDC_QUERY = 2011, IDC_ALL = 4216, IDC_DELETE = 4191, IDC_PRICE = 4222, IDC_TARGET_LABEL = 4237,
        IDC_TARGET = 13418, IDC_MOVE = 4238, IDC_LIST = 4113
    };
    enum {
        COL_NO, COL_TICK, COL_NAME, COL_CODE, COL_PRODCODE, COL_TYPE, COL_UNIT, COL_IN, COL_WHOLE, COL_EMPTY9,
        COL_SALE, COL_STOCK, COL_PROD, COL_ITEM, COL_COUNT
    };

    explicit CProdMuMgrDlg(CWnd* pParent);
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void LoadProdList();
    void OnBatchDelete();
    void OnBatchPrice();
    void OnBatchMove();

    CVelListCtrlNew& List() { return m_list; }
    CVelSelectWnd& Filter() { return m_selType; }
    CVelSelectWnd& Target() { return m_selTarget; }
    CString TargetType() const { return m_strTarget; }

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    // The price window; a test may answer for it.
    virtual BOOL RunPriceDlg(const CString& strSelection);

private:
    LRESULT OnSelectorPick(WPARAM wParam, LPARAM lParam);
    LRESULT OnFrameBackground(WPARAM wParam, LPARAM lParam);
    void OnTickAll();
    bool CheckSelection();
    std::vector<int> TickedRows();

    // Plain labels: a skinned one copies its parent's picture at every paint.
    CStatic m_lblName, m_lblType, m_lblTarget;
    CVelEdit m_search;
    CVelSelectWnd m_selType, m_selTarget;
    CVelBtn m_btnQuery, m_btnDelete, m_btnPrice, m_btnMove;
    CVelCheckBox m_chkAll;
    CVelListCtrlNew m_list;
    CString m_strFilter, m_strTarget;
    CProductBLL m_bll;
};
