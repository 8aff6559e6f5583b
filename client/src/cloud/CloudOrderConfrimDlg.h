// The window in which the receiving shop handles one received cloud order:
// its head and lines, each line mapped to a local product (by hand with the
// product picker or all at once by the smart match), and then accepted into
// a new sale order or refused. Mappings are stored as they are made; the
// refusal stores status 4 only when the server took the report.
#pragma once

#include "Dialog.h"
#include "VelListCtrl.h"
#include "VelStatic.h"
#include "VelToolBar.h"

class CPluginMain;

class CCloudOrderConfrimDlg : public CDialog {
public:
    enum {
        IDD = 211,
        IDC_FROM = 1266,
        IDC_TO = 1267,
        IDC_CODE = 1268,
        IDC_TIME = 1269,
        IDC_COUNT = 1270,
        IDC_AMOUNT = 1246,
        IDC_COMPANY = 1032,
        IDC_REMARK = 1271,
        IDC_STATUS = 1186,
        IDC_LIST = 1233,
        IDC_TOOLBAR = 19209,
    };
    enum { TOOL_ACCEPT = 101, TOOL_REFUSE = 102, TOOL_MATCH = 103 };
    enum {
        COL_NO, COL_NAME, COL_PROPERTY, COL_UNIT, COL_COUNT, COL_AMOUNT, COL_LNAME, COL_LDESC, COL_PICK, COL_PROD,
        COL_ITEM, COL_LPROD, COL_LITEM, COL_SKU, COL_CODE, COL_SPARE, COL_COUNT_ALL
    };
    enum { TIMER_LOAD = 10 };
    static constexpr COLORREF kMapped = RGB(214, 237, 197);
    static constexpr COLORREF kUnmapped = RGB(255, 204, 153);

    // pMain: the host that opens the sale order editor (the main window).
    CCloudOrderConfrimDlg(CWnd* pParent, CPluginMain* pMain, CString strOrderKey, int nStatus);

    void LoadCloudOrder();
    void ResizeColumns();

    CVelListCtrl& List() { return m_list; }
    CVelToolBar& ToolBar() { return m_toolbar; }
    CString LabelText(UINT nID) const;

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnOK() override {}

private:
    LRESULT OnToolbarCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnListLinkClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnListDblClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnFrameClose(WPARAM wParam, LPARAM lParam);
    void Accept();
    void Refuse();
    // Accepting and refusing an order is signing for it (011902).
    bool MaySign();
    void SmartMatch();
    void PickProduct(int nRow);
    void MarkRow(int nRow, bool bMapped);
    CString Cell(int nRow, int nCol) const { return m_list.GetCellText(nRow, nCol); }

    CPluginMain* m_pMain;
    CString m_strOrderKey;
    int m_nStatus;
    CVelStatic m_lblFrom, m_lblTo, m_lblCode, m_lblTime, m_lblCount, m_lblAmount, m_lblCompany, m_lblRemark,
        m_lblStatus;
    CVelListCtrl m_list;
    CVelToolBar m_toolbar;
};

namespace vel::cloud {

// Where the cloud order list opens a received order (type 9) with its key
// and its current status. The list, with the sending of an order and the
// download of order files, is still to come and will call this; true when
// the window ended with OK (accepted or refused), on which it reloads.
bool ConfirmReceivedOrder(CWnd* pParent, CPluginMain* pMain, const CString& strOrderKey, int nStatus);

} // namespace vel::cloud
