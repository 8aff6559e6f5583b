// The question before a sale order is stored: as a draft (status 0, still
// changeable, not shippable) or submitted (status 3, shippable, no longer
// changeable). Only the choice comes back; closing the dialog chooses none.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelStatic.h"

class CSaleOrderSaveConfimDlg : public CDialog {
public:
    enum { IDD = 2092, IDC_DRAFT = 2017, IDC_SUBMIT = 2012, IDC_ASK = 2232, IDC_LINE1 = 2233, IDC_LINE2 = 2234 };
    enum { CHOICE_NONE = -1, CHOICE_DRAFT = 0, CHOICE_SUBMIT = 1 };

    explicit CSaleOrderSaveConfimDlg(CWnd* pParent = nullptr) : CDialog(IDD, pParent)
    {
        MapCommand(IDC_DRAFT, &CSaleOrderSaveConfimDlg::OnDraft);
        MapCommand(IDC_SUBMIT, &CSaleOrderSaveConfimDlg::OnSubmit);
    }

    int m_nChoice = CHOICE_NONE;

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    void OnDraft() { Choose(CHOICE_DRAFT); }
    void OnSubmit() { Choose(CHOICE_SUBMIT); }
    void Choose(int n)
    {
        m_nChoice = n;
        EndDialog(IDOK);
    }

    CVelStatic m_ask, m_line1, m_line2;
    CVelBtn m_draft, m_submit;
};
