// The funds statistics report: the money lines of a period by account, kind
// and item with their income, expense and net; or, in the report centre's
// business-report mode, the day business report of the period. A row's
// "详细" opens what the line came from beside it.
#pragma once

#include "AccDetailPopups.h"
#include "AfxWin.h"
#include "Dialog.h"
#include "RptOpenList.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

#include <memory>

class CRptAccListDlg : public CDialog {
public:
    enum {
        IDD = 10023, IDC_KIND_LABEL = 7030, IDC_KIND = 18015, IDC_ITEM = 18005, IDC_ACC_LABEL = 7036,
        IDC_ACC = 18014, IDC_DATE_LABEL = 10043, IDC_FROM = 10041, IDC_TO_LABEL = 10044, IDC_TO = 10042,
        IDC_QUERY = 10045, IDC_LIST = 10046,
    };
    enum {
        COL_NO, COL_ACCOUNT, COL_KIND, COL_CODE, COL_ITEM, COL_DATE, COL_AMOUNT, COL_REMARK, COL_DETAIL, COL_EMPTY,
        COL_BILLCODE, COL_BILLTYPE, COL_DAY_ITEM, COL_DAY_CASH, COL_DAY_POS, COL_DAY_TOTAL, COL_COUNT
    };
    CRptAccListDlg();
    ~CRptAccListDlg() override;

    // As the button does.
    void RunStatistics();
    // A click on "详细" of the row (or a double-click on it).
    void OpenDetail(int nRow);

    CRptOpenList<CVelListCtrlNew>& List() { return m_list; }
    CVelSelectWnd& Kind() { return m_selKind; }
    CVelSelectWnd& Item() { return m_selItem; }
    CVelSelectWnd& Account() { return m_selAcc; }
    CVelDateTime& From() { return m_from; }
    CVelDateTime& To() { return m_to; }
    const CString& AccountFilter() const { return m_strAccID; }
    bool BusinessMode() const { return m_bBusiness; }
    CAccDetailDlg* BillPopup() const { return m_pBill.get(); }
    CAccRPDetailDlg* RecordPopup() const { return m_pRecord.get(); }
    CAccSerItemDetailDlg* ServicePopup() const { return m_pService.get(); }
    CAccNewCardDetailDlg* CardPopup() const { return m_pCard.get(); }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnDestroy() override;

private:
    LRESULT OnPageCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnPicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnListClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnListDblClick(WPARAM wParam, LPARAM lParam);
    void OnQuery();
    void FillItems(const CString& strKind);
    int KindCode();
    CString ItemName();
    bool ModeFromMain();
    void SetColumnWidths();
    void FillNormal();
    void FillBusiness();
    void Export();
    void Print(bool bPreview);
    // The pop-up's place beside the row.
    void PlacePopup(CWnd& popup, int nRow, int cx, int cy);

    CVelStatic m_lblKind, m_lblAcc, m_lblDate, m_lblTo;
    CVelSelectWnd m_selKind, m_selItem, m_selAcc;
    CVelDateTime m_from, m_to;
    CVelBtn m_btnQuery;
    CRptOpenList<CVelListCtrlNew> m_list;
    CString m_strAccID;
    bool m_bBusiness = false;
    std::unique_ptr<CAccDetailDlg> m_pBill;
    std::unique_ptr<CAccRPDetailDlg> m_pRecord;
    std::unique_ptr<CAccSerItemDetailDlg> m_pService;
    std::unique_ptr<CAccNewCardDetailDlg> m_pCard;
};
