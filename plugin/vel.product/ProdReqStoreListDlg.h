// The transfer bill list (function FDBDLB): the bills this shop sent or
// receives, new bills through the editor, receiving and confirming,
// withdrawals and deletions, and the bills other shops changed fetched from
// the server and applied.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "PluginItem.h"
#include "ProductBLL.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelListCtrl.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"

#include <json/json.h>

// The dialog holds its controls and its data helper as plain members, so they live exactly as long
// as the dialog object does. The private handlers taking WPARAM and LPARAM have the signature of
// window message handlers; the public methods can be called directly.
class CProdReqStoreListDlg : public CDialog, public CPluginItem {
public:
    enum {
        IDD = 4042, IDC_SHOP_LABEL = 4198, IDC_SHOPS = 18006, IDC_REFRESH = 4197, IDC_DATE_LABEL = 10043,
        IDC_TO_LABEL = 10044, IDC_FROM = 4140, IDC_TO = 4141, IDC_QUERY = 4142, IDC_PENDING = 4216,
        IDC_TOOLBAR = 198201, IDC_LIST = 4104
    };
    // The order is the column index, counted from 0: COL_STATE is 11, COL_OPEN 12 and COL_REMOVE
    // 13, the last two being the numbers OnLinkClick is described with. A column put in before
    // them shifts each later index. COL_COUNT_ALL must stay last so that it equals the number of
    // columns, here 17.
    enum {
        COL_NO, COL_KIND, COL_CODE, COL_SEND_SHOP, COL_ARROW, COL_REC_SHOP, COL_SEND_DATE, COL_REC_DATE, COL_SEND_COUNT,
        COL_REC_COUNT, COL_AMOUNT, COL_STATE, COL_OPEN, COL_REMOVE, COL_STATUS, COL_TYPE, COL_FILEKEY, COL_COUNT_ALL
    };
    enum { TOOL_STOCK = 101, TOOL_CHECK = 102, TOOL_PRICE = 103, TOOL_REQUEST = 104 };
    enum { MSG_STEP = 5036, TIMER_LOAD = 20 };

    explicit CProdReqStoreListDlg(CWnd* pParent = nullptr);
    ~CProdReqStoreListDlg() override;

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    void LoadList();
    bool FillShopSelector(const CString& strList, const CString& strShop);
    void CheckServerUpdates();
    // The bill of the row opened (column 12), withdrawn or deleted (column 13).
    void OnLinkClick(int nRow, int nCol);
    bool WithdrawBill(const CString& strFileKey, const CString& strBillCode);
    void OnBtnRefreshShops();

    // What tests look at.
    CVelListCtrl& List() { return m_list; }
    // These accessors return references to the live controls, so a change made through them acts
    // on the dialog itself, and no reference may outlive it.
    CVelSelectWnd& Shops() { return m_selShops; }
    CVelToolBar& ToolBar() { return m_toolbar; }
    CVelDateTime& FromDate() { return m_dateFrom; }
    CString CellText(int nRow, int nCol) { return m_list.GetItemText(nRow, nCol); }
    int RowOf(const CString& strFileKey);

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void PostNcDestroy() override;

private:
    LRESULT OnToolbarCmd(WPARAM wParam, LPARAM lParam);
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnListDblClk(WPARAM wParam, LPARAM lParam);
    LRESULT OnStep(WPARAM wParam, LPARAM lParam);
    // Runs the whole load again rather than hiding rows, so LoadList has to cope with a list that
    // is already filled.
    void OnPendingCheck() { LoadList(); }
    void DownloadChanged();
    void ApplyChanged();
    void RebuildTotals();
    void Layout(int cx, int cy);
    CString ShopName() const;

    CString m_strUser, m_strPassword, m_strShop;
    int m_nChanged = 0;
    Json::Value m_contents;
    CString m_strSearchTime;

    CStatic m_lblShop, m_lblDate, m_lblTo;
    CVelSelectWnd m_selShops;
    CVelBtn m_btnRefresh, m_btnQuery;
    CVelDateTime m_dateFrom, m_dateTo;
    CVelCheckBox m_chkPending;
    CVelToolBar m_toolbar;
    CVelListCtrl m_list;
    CProductBLL m_bll;
};
