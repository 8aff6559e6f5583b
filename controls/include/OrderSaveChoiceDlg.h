// The question before an order is stored: as a draft (status 0, still
// changeable) or submitted (status 3, goes on, no longer changeable). Only
// the choice comes back; closing the dialog chooses none. Each order window
// derives its own, giving the two lines that explain the states.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelStatic.h"

class COrderSaveChoiceDlg : public CDialog {
public:
    enum { IDC_DRAFT = 2017, IDC_SUBMIT = 2012, IDC_ASK = 2232, IDC_LINE1 = 2233, IDC_LINE2 = 2234 };
    enum { CHOICE_NONE = -1, CHOICE_DRAFT = 0, CHOICE_SUBMIT = 1 };

    // The two explaining lines and the right edges (in dialog units) of
    // them and of the submit button.
    struct Lines {
        const wchar_t* draft;
        int draftRight;
        const wchar_t* submit;
        int submitRight;
        int submitButtonRight;
    };

    int m_nChoice = CHOICE_NONE;

protected:
    COrderSaveChoiceDlg(UINT nIDD, CWnd* pParent, const Lines& lines);

    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    void OnDraft() { Choose(CHOICE_DRAFT); }
    void OnSubmit() { Choose(CHOICE_SUBMIT); }
    void Choose(int n);

    Lines m_lines;
    CVelStatic m_ask, m_line1, m_line2;
    CVelBtn m_draft, m_submit;
};
