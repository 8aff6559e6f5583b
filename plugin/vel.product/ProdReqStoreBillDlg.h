// The transfer bill editor (function FDBDMX): one stock, price or request
// bill addressed to one or more other branch shops, its lines picked from
// the product list, scanned or imported, saved and sent per shop.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "PluginItem.h"
#include "ProductBLL.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"
#include "Util.h"

#include <vector>

namespace vel::product {
// The price a new line takes under the ReqStorePrice setting, from the
// purchase, wholesale and retail price texts of a line record.
double ReqStoreLinePrice(const CString& strSetting, const CString& strIn, const CString& strWhole,
                         const CString& strSale);
// The receiving-shop rows offered for a shop list ("a|b|"): every other
// shop in lower case as "name|||", the own shop (any case) left out.
std::vector<CString> ReqStoreShopRows(const CString& strShopList, const CString& strOwnAlias);
} // namespace vel::product

class CProdReqStoreBillDlg : public CDialog, public CPluginItem {
public:
    enum {
        IDD = 4043, IDC_KIND = 4227, IDC_SHOP_LABEL = 4198, IDC_SHOPS = 18006, IDC_REFRESH = 4197,
        IDC_DATE_LABEL = 4139, IDC_DATE = 4140, IDC_BILLNO = 4221, IDC_LIST = 4104, IDC_ADD = 4202,
        IDC_COUNT = 4205, IDC_PRICE = 4206, IDC_REMARK_LABEL = 4203, IDC_REMARK = 4030, IDC_SAVE = 4061,
        IDC_SEND = 4100, IDC_TOOLBAR = 198201
    };
    enum {
        COL_NO, COL_NAME, COL_PROP, COL_TYPE, COL_UNIT, COL_PRICE, COL_COUNT, COL_AMOUNT, COL_ADD, COL_EDIT,
        COL_DELETE, COL_PROD, COL_ITEM, COL_COUNT_ALL
    };
    enum { TOOL_NEW = 101, TOOL_LIST = 103, TOOL_PRINT = 200, TOOL_PREVIEW = 201 };
    enum { MSG_LINES = 9030, MSG_LINK = CVelListCtrlBase::MSG_CLICK_ACTIVE, MSG_CELL = CVelListCtrlBase::MSG_CLICK };
    // Fields of a line record read here; a record needs the count field.
    enum { REC_NAME = 1, REC_PROP = 2, REC_UNIT = 3, REC_IN = 4, REC_ITEM = 7, REC_PROD = 8, REC_TYPE = 9,
           REC_SALE = 11, REC_WHOLE = 12, REC_COUNT = 13, REC_MIN_FIELDS = 14 };

    explicit CProdReqStoreBillDlg(CWnd* pParent = nullptr);
    ~CProdReqStoreBillDlg() override;

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    // Opens a bill: a key (or a request's key when bFromRequest), a kind.
    void OpenBill(const CString& strText, int nKind, bool bFromRequest);
    void SaveBill(bool bSend);
    bool CheckShopAlias(CString& strAlias);
    bool FillShopList(const CString& strShopList, const CString& strAlias);
    void RecalcTotals();
    void Print(bool bPreview);

    // What tests look at.
    CVelListCtrl& List() { return m_list; }
    CWnd* AddButton() { return &m_btnAdd; }
    CVelSelectWnd& Shops() { return m_selShops; }
    CVelNumberEdit& CountEdit() { return m_editCount; }
    CVelNumberEdit& PriceEdit() { return m_editPrice; }
    CVelToolBar& ToolBar() { return m_toolbar; }
    CString CellText(int nRow, int nCol) { return m_list.GetItemText(nRow, nCol); }
    int RowCount() const { return m_list.IsWindow() ? m_list.GetItemCount() : 0; }
    CString FileKey() const { return m_strFileKey; }
    CString BillCode() const { return m_strBillCode; }
    CString ShopText() const;
    int Kind() const { return m_nKind; }
    bool IsNewBill() const { return m_bNewBill; }
    double TotalCount() const { return m_dTotalCount; }
    double TotalAmount() const { return m_dTotalAmount; }
    int EditRow() const { return m_nEditRow; }

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void PostNcDestroy() override;

private:
    LRESULT OnAddLines(WPARAM wParam, LPARAM lParam);
    LRESULT OnSelectDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnToolbarCmd(WPARAM wParam, LPARAM lParam);
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnListClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnEditDone(WPARAM wParam, LPARAM lParam);
    void OnBtnSave() { SaveBill(false); }
    void OnBtnSend() { SaveBill(true); }
    void OnBtnRefreshShops();
    void OnBtnAddLines();
    void OnCountChange() { OnEditChange(m_editCount, COL_COUNT, CUtil::GetCountDecimalDot()); }
    void OnPriceChange() { OnEditChange(m_editPrice, COL_PRICE, CUtil::GetPriceDecimalDot()); }
    void OnCountKillFocus() { OnEditLeft(m_editCount); }
    void OnPriceKillFocus() { OnEditLeft(m_editPrice); }
    void OnEditChange(CVelNumberEdit& edit, int nCol, int nDot);
    void OnEditLeft(CVelNumberEdit& edit);
    void OpenEditor(CVelNumberEdit& edit, int nRow, int nCol);
    void HideEditors();
    void ClearBill();
    void LoadBill();
    void LoadRequestLines();
    void AddRowFromRecord(const CStringArray& f, const CString& strPriceSetting);
    void SetLinks(int nRow, bool bOn);
    void SetKindTexts(bool bLoaded);
    void ShowButtons(bool bShow);
    // A receiving shop whose bill did not go, with the bill kept for it
    // (key and number empty when nothing was stored).
    struct UnsentBill {
        CString shop, key, code;
    };
    bool HoldUnsent(const std::vector<UnsentBill>& unsent, bool bNew);
    void ShopTip(const CString& strText);
    void RunScan();
    void RunImport();
    CString CloudText(int nIndex) const;
    void Layout(int cx, int cy);

    CStatic m_lblKind, m_lblShop, m_lblDate, m_lblBillNo, m_lblRemark;
    CVelSelectWnd m_selShops;
    CVelBtn m_btnRefresh, m_btnAdd, m_btnSave, m_btnSend;
    CVelDateTime m_date;
    CVelListCtrl m_list;
    CVelNumberEdit m_editCount, m_editPrice;
    CVelEdit m_editRemark;
    CVelToolBar m_toolbar;

    CString m_strFileKey, m_strBillCode, m_strAlias, m_strReqFileKey;
    int m_nKind = 0;
    bool m_bNewBill = true;
    bool m_bFromRequest = false;
    double m_dTotalCount = 0, m_dTotalAmount = 0;
    int m_nEditRow = -1;
    bool m_bCellChanged = false;
    bool m_bScanning = false;
    bool m_bImporting = false;
    CProductBLL m_bll;
};
