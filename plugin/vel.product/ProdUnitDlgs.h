// The unit windows of a product: the editor of one additional unit, the
// multiple-unit page on the product page (with the auxiliary pricing unit),
// and the unit dictionary.
#pragma once

#include "ProdModalDlg.h"
#include "ProductBLL.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"

// One additional unit of a product: unit, rate and prices.
class CProdMuUnitDLG : public CProdModalDlg {
public:
    enum {
        IDD = 4023, IDC_MAIN_UNIT = 4017, IDC_UNIT = 18004, IDC_RATE = 4101, IDC_EQUALS = 4102, IDC_MAIN_UNIT2 = 4151,
        IDC_SALE = 4010, IDC_WHOLE = 4036, IDC_IN = 4008, IDC_SAVE = 4100, IDC_ALL = 4226, IDC_SHOW = 4229,
        TIMER_AT_UNIT = 10, TIMER_AT_RATE = 20
    };
    struct Input {
        CString prodID, id, unitID, unitName, muUnitID, muUnitName, sale, whole, in, rate;
        int isShowStock = 0;
    };

    CProdMuUnitDLG(const Input& input, CWnd* pParent);
    BOOL OnInitDialog() override;

    void OnSave();
    CVelSelectWnd& UnitSelector() { return m_selUnit; }
    CString PendingNotice() const { return m_strNotice; }

protected:
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    LRESULT OnUnitPick(WPARAM wParam, LPARAM lParam);
    void OnRateChange();
    void OnAllClicked();
    void OnShowClicked();
    void Notice(const CString& text, UINT nTimer);
    void SetPrice(int nID, double dValue);

    Input m_in;
    double m_dSale = 0, m_dWhole = 0, m_dIn = 0;
    CString m_strNotice;
    CVelSelectWnd m_selUnit;
    CVelNumberEdit m_rate, m_sale, m_whole, m_inPrice;
    CVelBtn m_btnSave;
    CVelCheckBox m_chkAll, m_chkShow;
    // Plain labels: a skinned one copies its parent's picture at every paint.
    CStatic m_mainUnit2;
    CProductBLL m_bll;
};

// The multiple-unit page of the product page.
class CProdUnitDlg : public CDialog {
public:
    enum {
        IDD = 4007, IDC_LIST = 4094, IDC_ADD = 4099, IDC_MAIN_LABEL = 4122, IDC_MAIN_NAME = 4123, IDC_SEC = 4245,
        IDC_SEC_UNIT = 18004, IDC_PRICE_LABEL = 4247, IDC_PRICE = 4246, IDC_SEC_SAVE = 4248
    };
    enum { COL_NO, COL_UNIT, COL_RATE, COL_SALE, COL_WHOLE, COL_IN, COL_EDIT, COL_DELETE, COL_UNITID, COL_MUUNITID,
           COL_ID, COL_COUNT };

    explicit CProdUnitDlg(CWnd* pParent);
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The product being edited: id, main unit and kind bits.
    void SetProduct(const CString& strProdID, const CString& strUnitID, const CString& strUnitName, int nTypeFlag);
    void LoadUnits();
    void OnAdd();
    void OnSecCheck();
    void OnSecSave();
    void ClickLink(int nRow, int nCol);

    CVelListCtrl& List() { return m_list; }
    CVelSelectWnd& SecUnit() { return m_selSec; }

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    // The editor of one unit; a test may answer for it.
    virtual void RunUnitEditor(const CProdMuUnitDLG::Input& input);

private:
    LRESULT OnLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnDblClick(WPARAM wParam, LPARAM lParam);
    bool RefuseKind(int nBits, const wchar_t* szText);
    void ShowPricing(BOOL bShow);

    CString m_strProdID, m_strUnitID, m_strUnitName;
    int m_nTypeFlag = 1;
    CVelListCtrl m_list;
    CVelBtn m_btnAdd, m_btnSecSave;
    CVelCheckBox m_chkSec;
    CVelSelectWnd m_selSec;
    CVelEdit m_price;
    CProductBLL m_bll;
};

// The unit dictionary.
class CProdUnitEditDlg : public CProdModalDlg {
public:
    enum { IDD = 4017, IDC_LABEL = 4039, IDC_NAME = 4105, IDC_SAVE = 4100, IDC_CLEAR = 4106, IDC_LIST = 4104 };
    enum { COL_NO, COL_NAME, COL_UP, COL_DOWN, COL_EDIT, COL_DELETE, COL_UNITID, COL_SORTID, COL_COUNT };

    explicit CProdUnitEditDlg(CWnd* pParent);
    BOOL OnInitDialog() override;

    void LoadUnits();
    void OnSave();
    void OnClear();
    void ClickLink(int nRow, int nCol);
    CVelListCtrl& List() { return m_list; }
    CString CurrentUnit() const { return m_strUnitID; }

protected:
    void OnSize(UINT nType, int cx, int cy) override;

private:
    LRESULT OnLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnDblClick(WPARAM wParam, LPARAM lParam);

    CString m_strUnitID;
    CVelEdit m_name;
    CVelBtn m_btnSave, m_btnClear;
    CVelListCtrl m_list;
    CProductBLL m_bll;
};
