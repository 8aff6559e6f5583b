// The card-number rule of a card product: where in a card number the code of
// the card product stands, and how long card numbers are.
#pragma once

#include "ProdModalDlg.h"

class CProdCardRuleSetDlg : public CProdModalDlg {
public:
    enum {
        IDD = 4057, IDC_START = 4154, IDC_LENGTH = 4155, IDC_VALUE = 4156, IDC_CARDLEN = 4157, IDC_PREVIEW = 4268,
        IDC_KIND = 4041, IDC_PREVIEW_BTN = 4269, IDC_SAVE = 4241, IDC_CLOSE = 4062
    };
    CProdCardRuleSetDlg(CString strProdID, CString strItemID, int nTypeFlag, CString strText, CWnd* pParent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnPreview();
    void OnSave();
    static CString MakePreview(int nStart, int nLength, CString strValue, int nCardLength);

private:
    CString m_strProdID, m_strItemID, m_strText;
    int m_nTypeFlag;
};
