// Receiving and confirming a transfer bill: the receiving shop signs or
// refuses the lines of a stock bill, signs a price bill or answers a
// request; the sending shop confirms the refused lines. Nothing is written
// before "确认完成", the price signing or the rejection; then the bill's
// rows, the stock or prices and the server's status change together.
#pragma once

#include "ProdModalDlg.h"
#include "ProductBLL.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"
#include "VelStatic.h"
#include "VelToolBar.h"

#include <vector>

class CPluginMain;

class CProdReqStoreConfrimDlg : public CProdModalDlg {
public:
    enum {
        IDD = 4044, IDC_SEND_SHOP = 4214, IDC_REC_SHOP = 4207, IDC_BILLNO = 4215, IDC_SEND_DATE = 4139,
        IDC_AMOUNT = 4225, IDC_TOTAL = 4218, IDC_SPACER = 2043, IDC_LIST = 4104, IDC_COUNT = 3003,
        IDC_REMARK = 4030, IDC_DONE = 4191, IDC_HINT = 4194, IDC_TOOLBAR = 198201
    };
    enum {
        COL_NO, COL_CHECK, COL_NAME, COL_PROP, COL_TYPE, COL_UNIT, COL_SEND, COL_PRICE, COL_AMOUNT, COL_REC,
        COL_REMARK, COL_STATE, COL_SIGN, COL_REFUSE, COL_PROD, COL_ITEM, COL_DO_STATUS, COL_ITEM_STATUS,
        COL_REC_DATE, COL_PROD_DATA, COL_COUNT_ALL
    };
    enum { TOOL_FIRST = 101, TOOL_SECOND = 102, TOOL_PRINT = 200, TOOL_PREVIEW = 201 };
    enum { ACTION_SIGN = 12, ACTION_REFUSE = 13, TIMER_LINES = 10 };

    // pMain: the host of the list that opened the dialog (its cloud account,
    // printing, the editor); null when there is none.
    CProdReqStoreConfrimDlg(CWnd* pParent, CPluginMain* pMain, const CString& strFileKey);

    BOOL OnInitDialog() override;

    void LoadBill(bool bLines);
    void ApplyRowAction(int nAction, int nRow);
    bool CollectChanges();
    bool ApplyConfirmation();
    void OnBtnConfirmDone();
    // The new status of the bill: empty when nothing is to be done.
    CString NewBillStatus() const;

    // What the list and tests read.
    int Changed() const { return m_bChanged; }
    bool Pending() const { return m_bPending; }
    CVelListCtrl& List() { return m_list; }
    CVelToolBar& ToolBar() { return m_toolbar; }
    CVelNumberEdit& CountEdit() { return m_editCount; }
    CVelEdit& RemarkEdit() { return m_editRemark; }
    CString HintText() const;
    int DataType() const { return m_nDataType; }
    int Type() const { return m_nType; }
    int Status() const { return m_nStatus; }
    const std::vector<CStringArray>& Changes() const { return m_changes; }

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnPaint() override;
    bool CanClose() override;

private:
    LRESULT OnToolbarCmd(WPARAM wParam, LPARAM lParam);
    LRESULT OnCheckAll(WPARAM wParam, LPARAM lParam);
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnListClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnEditDone(WPARAM wParam, LPARAM lParam);
    void OnCountEditChange();
    void OnRemarkEditChange();
    void HideEditors();
    void OpenEditor(CWnd& edit, int nRow, int nCol);
    void BuildToolBar();
    void RejectRequest();
    void Print(bool bPreview);
    void ClearChecks();
    void Layout(int cx, int cy);
    CString Cell(int nRow, int nCol) { return m_list.GetItemText(nRow, nCol); }

    CPluginMain* m_pMain;
    CString m_strUser, m_strPassword;
    // The bill's head as read.
    CString m_strFileKey, m_strBillCode, m_strSendShop, m_strRecShop, m_strSendDate, m_strMD5, m_strReqFileKey;
    CString m_strSendRemark, m_strRecRemark;
    int m_nType = 0, m_nStatus = 0, m_nDataType = 0;
    double m_dSendAmount = 0;
    // The lines' send remarks, by row.
    std::vector<CString> m_lineSendRemarks;

    double m_dTotalSend = 0, m_dTotalRec = 0;
    bool m_bRefused = false;
    int m_nEditRow = -1;
    int m_bChanged = 0;
    bool m_bPending = false;
    std::vector<CStringArray> m_changes;

    CStatic m_lblSendShop, m_lblRecShop, m_lblBillNo, m_lblSendDate, m_lblAmount, m_lblTotal, m_lblSpacer;
    CVelStatic m_lblHint;
    CVelListCtrl m_list;
    CVelNumberEdit m_editCount;
    CVelEdit m_editRemark;
    CVelBtn m_btnDone;
    CVelToolBar m_toolbar;
    CProductBLL m_bll;
};
