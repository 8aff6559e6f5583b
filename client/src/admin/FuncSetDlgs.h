// Two set-up dialogs the modules open through the main window: the extension
// fields of a bill kind (name, group, decimal places, on or off) and where
// each function of a module shows (main screen, more-functions menu, nowhere).
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelFuncItemWnd.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

class CVelImage;
class CVelMainDlg;

class CExtendSetDlg : public CDialog {
public:
    enum { IDD = 206, IDC_LIST = 2125, IDC_NAME = 1104, IDC_DECIMALS = 1105, IDC_GROUP = 18111, IDC_STATE = 18112,
           IDC_SAVE = 1017, IDC_CLOSE = 1028, IDC_X = 1001, IDC_LABEL_FIRST = 2130,
           MSG_LIST_CLICK = 4078, MSG_LIST_DBLCLK = 4085 };

    CExtendSetDlg(int nBillKind, CWnd* pParent = nullptr);

    // The bill kind's BillType text, empty for an unknown kind.
    static CString BillType(int nBillKind);

    void LoadFieldList();
    void OpenField(const CString& strExtendID);
    void OnSave();

    CVelListCtrl& List() { return m_list; }
    CVelEdit& NameEdit() { return m_edName; }
    CVelNumberEdit& DecimalsEdit() { return m_edDecimals; }
    CVelSelectWnd& GroupSelector() { return m_selGroup; }
    CVelSelectWnd& StateSelector() { return m_selState; }
    CString OpenedField() const { return m_strExtendID; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    LRESULT OnListClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnListDblClk(WPARAM wParam, LPARAM lParam);
    void OnClose() override { EndDialog(IDCANCEL); }

    int m_nBillKind;
    CString m_strExtendID;
    CString m_strDataType = L"文本";
    CVelListCtrl m_list;
    CVelEdit m_edName;
    CVelNumberEdit m_edDecimals;
    CVelSelectWnd m_selGroup, m_selState;
    CVelBtn m_btnSave, m_btnClose, m_btnX;
    CVelStatic m_lbl[4];
    CVelImage* m_pBack = nullptr;
    CVelImage* m_pTop = nullptr;
};

class CFuncSetDlg : public CDialog {
public:
    enum { IDD = 156, IDC_PREVIEW = 1584, IDC_LIST = 1066, IDC_X = 1001, MSG_LIST_CLICK = 4078,
           MSG_SET_STYLE = 7527, CMD_MAIN = 8001, CMD_MORE = 8002, CMD_HIDE = 8003, CMD_LAST = 8007 };

    CFuncSetDlg(CString strModule, CWnd* pParent);
    ~CFuncSetDlg() override;

    // The main window's one pop-up: the previous one is destroyed first.
    static CFuncSetDlg* Open(CVelMainDlg* pMain, const CString& strModule);
    static CFuncSetDlg*& Current();

    void LoadTilePreview();
    void LoadFuncList();
    // Applies a style ("2" main screen, "1" more menu, "0" or "-1" none); 0 for an empty style.
    LRESULT SetStyle(const CString& strCode, const CString& strStyle);
    // Asks the host to refresh the module's tiles, then closes.
    void CloseAndRefresh();
    // The texts of the row menu of a row, in order (what the user is offered).
    static std::vector<std::pair<UINT, CString>> MenuItems(int nStyle);

    CVelListCtrl& List() { return m_list; }
    CVelFuncSetWnd& Preview() { return m_preview; }
    CString Module() const { return m_strModule; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnCancel() override { CloseAndRefresh(); }
    void OnOK() override {}
    void PostNcDestroy() override;

private:
    LRESULT OnListClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetStyleMessage(WPARAM wParam, LPARAM lParam);
    void OnMenu(UINT nID);

    CString m_strModule;
    CString m_strMenuCode;
    int m_bRefresh = 1;
    CVelFuncSetWnd m_preview{1};
    CVelListCtrl m_list;
    CVelBtn m_btnX;
    CBitmap m_bmp[3];
    CVelImage* m_pBack = nullptr;
    CVelImage* m_pTop = nullptr;
};
