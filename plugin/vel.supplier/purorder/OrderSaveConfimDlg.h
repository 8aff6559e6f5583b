// The question before a purchase order is stored: as a draft (status 0,
// still changeable, not receivable) or submitted (status 3, receivable, no
// longer changeable). Only the choice comes back; closing the dialog
// chooses none.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelStatic.h"

class COrderSaveConfimDlg : public CDialog {
public:
    enum { IDD = 8027, IDC_DRAFT = 2017, IDC_SUBMIT = 2012, IDC_ASK = 2232, IDC_LINE1 = 2233, IDC_LINE2 = 2234 };
    enum { CHOICE_NONE = -1, CHOICE_DRAFT = 0, CHOICE_SUBMIT = 1 };

    explicit COrderSaveConfimDlg(CWnd* pParent = nullptr);

    int m_nChoice = CHOICE_NONE;

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    void OnDraft() { Choose(CHOICE_DRAFT); }
    void OnSubmit() { Choose(CHOICE_SUBMIT); }
    void Choose(int n);

    CVelStatic m_ask, m_line1, m_line2;
    CVelBtn m_draft, m_submit;
};
