// The memo-data panel of the service-shop customer card: a form the shop
// defines in T_CustData (rows of CustID '0'), generated into controls, and
// each customer's values in it.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"

#include <memory>
#include <vector>

struct CustDataField {
    CString strSpare;
    CString strDataType; // the group's label
    CString strDataName; // its section title
    CString strDataVal;  // the JSON document of its items
    UINT nLabelID = 0;
    int nReserved = 0;
    CRect rcLabel{0, 0, 0, 0};
    std::vector<UINT> itemIDs; // 0 for an item that makes no control
};

class CCustPropertyDlg : public CDialog {
public:
    enum { IDD = 2053, IDC_SAVE = 2121, MSG_DRAW_TITLES = 1555 };

    CCustPropertyDlg();
    ~CCustPropertyDlg() override;

    void SetCustName(const CString& name) { m_strCustName = name; }
    void LoadFields();
    void SaveFields();
    CSize GetSize();
    UINT CreateFieldControl(const CString& caption, const CString& type, const CString& values, int width, int height);

    const std::vector<std::unique_ptr<CustDataField>>& Groups() const { return m_groups; }
    CWnd* Control(UINT nID) { return GetDlgItem(nID); }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnPaint() override;
    void OnDestroy() override;
    void OnOK() override { SaveFields(); }
    void OnCancel() override {}

private:
    LRESULT OnDrawTitles(WPARAM wParam, LPARAM lParam);
    void DrawSectionTitles(CDC* pDC);
    void Layout();

    CCustomerBLL m_bll;
    CString m_strCustName;
    CFont m_fontTitle, m_fontEdit;
    int m_nWidth = 520, m_nHeight = 580;
    CVelBtn m_save;
    std::vector<std::unique_ptr<CustDataField>> m_groups;
    std::vector<std::unique_ptr<CWnd>> m_controls;
};
