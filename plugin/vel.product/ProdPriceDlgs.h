// The two price windows: the batch price change of a chosen set of products
// and SKU items, and the hand-set cost price of one product or item.
#pragma once

#include "ProdModalDlg.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelNumberEdit.h"

class CProdChangePriceDlg : public CProdModalDlg {
public:
    enum { IDD = 4035 };
    // One row of the window: a number box and its "执行" button.
    struct Row {
        int button, box, integers, kind, method;
        const wchar_t *label, *unit, *initial, *confirm, *failure, *refusal;
    };
    static const Row kRows[13];

    CProdChangePriceDlg(const CString& strSelection, CWnd* pParent);
    BOOL OnInitDialog() override;
    BOOL DoChangePrice(const CString& strSelection, int nKind, int nMethod, double dValue);
    // A press on the row of this button.
    void Apply(int nButton);

    int m_bChanged = 0;

private:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    CString m_strSelection;
    CVelNumberEdit m_boxes[13];
    CVelBtn m_buttons[13];
};

class CProdChangeCostPriceDlg : public CProdModalDlg {
public:
    enum { IDD = 4033, IDC_DATE = 4140, IDC_COST = 4154, IDC_SAVE = 4100, IDC_CANCEL = 4155 };

    CProdChangeCostPriceDlg(const CString& strProdID, const CString& strProdItemID, CWnd* pParent);
    BOOL OnInitDialog() override;
    void OnSave();

    CVelDateTime& DatePicker() { return m_date; }

private:
    void OnCancelBtn() { Close(IDCANCEL); }
    CString m_strProdID, m_strProdItemID;
    CVelDateTime m_date;
    CVelNumberEdit m_cost;
    CVelBtn m_btnSave, m_btnCancel;
};
