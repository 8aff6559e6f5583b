// Which product kinds the shop works with (the shop-wide PRODSTYLE setting).
#pragma once

#include "ProdModalDlg.h"

class CProdDataStyleDlg : public CProdModalDlg {
public:
    enum { IDD = 4032, IDC_SIMPLE = 4145, IDC_COMPLEX = 4146, IDC_BOTH = 4147, IDC_SAVE = 4100 };
    explicit CProdDataStyleDlg(CWnd* pParent);
    BOOL OnInitDialog() override;
    void OnSave();
};
