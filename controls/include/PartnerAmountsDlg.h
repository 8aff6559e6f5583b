// A partner's (customer's or supplier's) owed detail (mode 0) or prepaid
// balance records (mode 1) with its initial amount: the window both
// partner kinds share. The partner's window reads and books through its
// own business class in the hooks below.
#pragma once

#include "AfxWin.h"
#include "CppSQLite3U.h"
#include "Dialog.h"
#include "PartnerMoneyRows.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"
#include "VelStatic.h"

class CPartnerAmountsDlg : public CDialog {
public:
    enum { IDC_NAME = 2018, IDC_TOTAL_LABEL = 2069, IDC_TOTAL = 2108, IDC_INIT_LABEL = 2109, IDC_INIT_SHOW = 2033,
           IDC_INIT_EDIT = 2003, IDC_MODIFY = 2110, IDC_LIST = 2107, IDC_OWE_ONLY = 2057, IDC_EXPORT = 2139 };
    enum { COL_TYPE = 3, COL_AMOUNT = 4, COL_LINK = 6, COL_ID = 7, COL_EXTRA = 8 };

    // The texts that name the partner kind.
    struct Texts {
        const wchar_t* nameLabel;     // "客户名称："
        const wchar_t* owedCaption;   // the window's caption in mode 0
        const wchar_t* balanceCaption; // its caption in mode 1, also the total's label there
        const wchar_t* oweOnly;       // the unpaid-only check box
        const wchar_t* iniSection;    // where the unpaid-only choice is kept
        const wchar_t* extraColumn;   // the caption of the hidden column 8
    };
    CPartnerAmountsDlg(UINT nIDTemplate, const Texts& texts, CWnd* pParent);
    ~CPartnerAmountsDlg() override;

    int m_nMode = 0;

    // Lists the detail again and shows the totals.
    void LoadList();
    void OnModifyClicked();
    void OnShowOweOnlyClicked();
    CVelListCtrl& List() { return m_list; }
    CVelNumberEdit& InitEdit() { return m_initEdit; }
    CVelCheckBox& OweOnly() { return m_oweOnly; }
    CString Text(UINT nID) const;
    // The last tip this window showed.
    CString LastMessage() const { return m_strLastMessage; }

protected:
    // The partner's name shown.
    virtual CString PartnerName() const = 0;
    // The detail: the owed bills and payments (mode 0, with bUnpaidOnly) or
    // the balance records (mode 1).
    virtual CppSQLite3Query ReadDetail(bool bUnpaidOnly) = 0;
    // Marks a row read (the ID, the extra column, the delete link).
    virtual void FillRow(const vel::controls::MoneyRow& row, CppSQLite3Query& q) = 0;
    // After a complete read only: the running total of every row listed
    // becomes the partner's stored running amount. A read cut short by a
    // database error stores nothing: its rows are not the whole detail.
    virtual void StoreRunning(double dRunning) = 0;
    // After every load: the initial amount and the total to show.
    virtual void AfterLoad(double& dInitial, double& dTotal) = 0;
    // Books the new initial amount with its packets; false shows "保存失败！".
    virtual bool SaveInitial(double dAmount) = 0;
    // A click on the delete link of a row.
    virtual void OnDeleteLink(int nRow) = 0;
    virtual void OnExportClicked() = 0;

    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}
    void LayoutControls();
    LRESULT OnListLinkClicked(WPARAM wParam, LPARAM lParam);
    void Tip(const CString& text);
    void Remember(const CString& text) { m_strLastMessage = text; }

private:
    void OnExportCommand() { OnExportClicked(); }

    Texts m_texts;
    CVelStatic m_nameLabel, m_name, m_totalLabel, m_total, m_initLabel, m_initShow;
    CVelNumberEdit m_initEdit;
    CVelBtn m_btnModify, m_btnExport;
    CVelCheckBox m_oweOnly;
    CVelListCtrl m_list;
    CString m_strLastMessage;
};
