// The statement of one customer or one supplier: every charge and payment
// in date order after the opening rows, with what is owed at the end.
#pragma once

#include "AfxWin.h"
#include "CppSQLite3U.h"
#include "Dialog.h"
#include "RptOpenList.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

class CRptAccountCheckingDlg : public CDialog {
public:
    enum {
        IDD = 10028, IDC_TITLE = 10054, IDC_PARTNER_LABEL = 10074, IDC_PARTNER = 16001, IDC_RANGE = 10113,
        IDC_DATE_LABEL = 10043, IDC_FROM = 10041, IDC_TO_LABEL = 10044, IDC_TO = 10042, IDC_QUERY = 10045,
        IDC_LIST = 10046,
    };
    enum { COL_COUNT = 11 };
    // Colours of charges (XSD) and payments (SKD).
    static constexpr COLORREF kChargeText = RGB(0, 0, 165), kChargeBack = RGB(255, 255, 218),
                              kOwedText = RGB(201, 93, 55), kPaidText = RGB(30, 131, 53);

    // nKind 0 customers (FHKDZD01), 1 suppliers (FGYSDZD01).
    explicit CRptAccountCheckingDlg(int nKind);
    // The page of the report code.
    explicit CRptAccountCheckingDlg(const CString& strCode) : CRptAccountCheckingDlg(strCode == L"FGYSDZD01" ? 1 : 0) {}

    void RunStatistics();
    bool IsSupplier() const { return m_nKind == 1; }
    const wchar_t* ReportName() const { return IsSupplier() ? L"供应商对账单" : L"客户对账单"; }

    CRptOpenList<CVelListCtrl>& List() { return m_list; }
    CVelSelectWnd& Partner() { return m_selPartner; }
    CVelCheckBox& Range() { return m_chkRange; }
    CVelDateTime& From() { return m_from; }
    CVelDateTime& To() { return m_to; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    LRESULT OnPageCommand(WPARAM wParam, LPARAM lParam);
    void OnQuery();
    void OnRange();
    void Layout();
    // The partner's name; empty: the tip beside the selector, and false.
    bool PartnerName(CString& strName);
    CppSQLite3Query Query();
    void Export();
    void Print(bool bPreview);
    void OpenWith(const CString& strArgument);

    int m_nKind;
    CVelStatic m_lblTitle, m_lblPartner, m_lblDate, m_lblTo;
    CVelSelectWnd m_selPartner;
    CVelCheckBox m_chkRange;
    CVelDateTime m_from, m_to;
    CVelBtn m_btnQuery;
    CRptOpenList<CVelListCtrl> m_list;
};
