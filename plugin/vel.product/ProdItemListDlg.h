// The SKU items of an advanced product, beside the detail editor on the
// product page: open, add, delete, hide the items without stock.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "ProductBLL.h"
#include "VelListCtrl.h"

class CProdEditExDlg;

class CProdItemListDlg : public CDialog {
public:
    enum { IDD = 4028, IDC_LIST = 4113, IDC_ADD = 4099, IDC_HIDE_ZERO = 4093 };
    enum { COL_NO, COL_PIC, COL_CODE, COL_SKU, COL_IN, COL_WHOLE, COL_EMPTY, COL_SALE, COL_STOCK, COL_REMARK,
           COL_EDIT, COL_DELETE, COL_PROD, COL_ITEM, COL_COUNT };

    explicit CProdItemListDlg(CProdEditExDlg* pPage = nullptr);
    ~CProdItemListDlg() override;

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void LoadItemList();
    int GetItemIndex(const CString& strItemID);
    void GetNeighbourItem(int nRow, CString& strItemID, int bPrevious);
    int RowCount() { return m_list.IsWindow() ? m_list.GetItemCount() : 0; }
    CVelListCtrl& List() { return m_list; }
    // A row's link (column COL_EDIT or COL_DELETE), as a click on it.
    void ClickLink(int nRow, int nCol);

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

private:
    LRESULT OnLinkClicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnRowDblClick(WPARAM wParam, LPARAM lParam);
    void OnAdd();
    void OnHideZero();
    void DeleteRow(int nRow);

    CProdEditExDlg* m_pPage = nullptr;
    CVelListCtrl m_list;
    CProductBLL m_bll;
};
