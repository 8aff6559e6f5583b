// "会员卡操作": one operation on the card the card window shows (use, top-up,
// return, loss and its cancel, stop and enable), checked, confirmed, stored
// with its money in one transaction, then printed and sent for upload.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelRadioBox.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

// A child page whose buttons lead to two entry points: settling goes through SettleOperation and
// cancelling through InitOperation, so code outside can drive the same paths without a click. The
// owner hands in the card's ID and type, and the page keeps them for the operations that follow.
// Controls are members that live as long as the dialog, and the accessors give out the live
// objects, not copies.
class CVipCardOptDlg : public CDialog {
public:
    enum { IDD = 2082 };
    enum {
        IDC_USE = 4215, IDC_TOPUP = 4216, IDC_RETURN = 4217, IDC_LOSS = 4260, IDC_STOP = 4261, IDC_SETTLE = 2121,
        IDC_CANCEL = 2012, IDC_START_LABEL = 4213, IDC_START = 4214, IDC_END_LABEL = 4218, IDC_END = 2066,
        IDC_ADD_LABEL = 4207, IDC_ADD = 4209, IDC_FREE_LABEL = 4208, IDC_FREE = 4210, IDC_AMOUNT_LABEL = 2069,
        IDC_AMOUNT = 2052, IDC_DISCOUNT_LABEL = 2038, IDC_DISCOUNT = 2037, IDC_GET_LABEL = 2102, IDC_GET = 2054,
        IDC_REMARK_LABEL = 2029, IDC_REMARK = 2030, IDC_USE_LABEL = 4234, IDC_USE_VALUE = 4235, IDC_FREEUSE = 4241,
        IDC_CASH = 2260, IDC_BANK = 2262, IDC_KIND_LABEL = 4221, IDC_KIND = 19001
    };
    // A number edit that lost the focus tells its parent (wParam its id).
    enum { MSG_EDIT_LEFT = 8859 };

    explicit CVipCardOptDlg(CWnd* pParent = nullptr);
    ~CVipCardOptDlg() override;

    // Stores the ID and nothing more: no control is refreshed here, so what the page shows stays
    // as it was until another call changes it.
    void SetCardID(const CString& strCardID) { m_strCardID = strCardID; }
    void SetCardType(int nCardType);
    void InitOperation(bool bLayout);
    void LoadCardKind(const CString& strProdID);
    void SettleOperation();

    // What the page shows, for its window and tests.
    CString CardID() const { return m_strCardID; }
    int CardType() const { return m_nCardType; }
    UINT Selected() const;
    void Select(UINT nID);
    CString Text(UINT nID) const;
    void SetText(UINT nID, const CString& text);
    CVelSelectWnd& KindSelector() { return m_kind; }
    CVelDateTime& StartPicker() { return m_start; }
    CVelDateTime& EndPicker() { return m_end; }
    CVelCheckBox& FreeUse() { return m_freeUse; }
    CString LastMessage() const { return m_strLastMessage; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    // TRUE tells Windows that the background is done, so OnPaint has to cover the whole client
    // area itself.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    // Empty on purpose in effect: the base version would end the dialog, and Enter must not make
    // the page vanish.
    void OnOK() override {}
    void OnCancel() override {}

private:
    // A default Card has state 0, which is kNoCard in VipCardText.h, so a result that was never
    // filled reads as no card.
    struct Card {
        int state = 0;
        CString cardNo, custCode, custName, password, endDate, leave;
        double rate = 1;
    };
    Card ReadCard() const;
    void OnOperationClicked();
    void OnTopUpClicked();
    void OnSettleClicked() { SettleOperation(); }
    // Passes false for bLayout and leaves the page open; cancelling resets the operation, it does
    // not close anything.
    void OnCancelClicked() { InitOperation(false); }
    void OnBankCardClicked();
    LRESULT OnEditLeft(WPARAM wParam, LPARAM lParam);
    LRESULT OnKindPicked(WPARAM wParam, LPARAM lParam);
    void Layout();
    void Tip(const CString& text);
    void Bubble(CWnd& at, const CString& text);
    bool Ask(const CString& text, int nButtons = 1);
    bool PasswordMatches(const Card& card);
    COleDateTime PickerDate(const CVelDateTime& picker) const;
    double Number(UINT nID) const;
    CWnd* CardWindow();
    void SetDecimals(bool bWhole);

    CString m_strCardID;
    CString m_strKindProd;
    int m_nCardType = 0;
    CCustomerBLL m_bll;
    // One box for each of IDC_USE, IDC_TOPUP, IDC_RETURN, IDC_LOSS and IDC_STOP; cancelling a loss
    // and enabling have no id of their own.
    CVelRadioBox m_opts[5];
    CVelRadioBox m_cash, m_bank;
    CVelBtn m_btnSettle, m_btnCancel;
    // As many as there are ids ending in _LABEL; a further label needs a larger array too.
    CVelStatic m_labels[10];
    CVelDateTime m_start, m_end;
    CVelNumberEdit m_add, m_free, m_amount, m_discount, m_get, m_use;
    CVelEdit m_remark;
    CVelCheckBox m_freeUse;
    CVelSelectWnd m_kind;
    CString m_strLastMessage;
};
