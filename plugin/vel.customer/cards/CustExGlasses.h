// The prescription page of the retail customer card (optician shops): the
// customer's prescription sets, newest first, one grid of four rows each.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelStatic.h"

#include <vector>

class CCustExGlasses : public CDialog {
public:
    enum { IDD = 2039, IDC_DATE = 2065, IDC_MODEL = 2042, IDC_SAVE = 2121, IDC_NEW = 2078, IDC_PREV = 2012,
           IDC_NEXT = 2013, IDC_POS = 2163, IDC_GRID = 2127, IDC_CELL = 2003 };

    void SetCustName(const CString& name) { m_strCustName = name; }
    // What the card clears before it loads another customer.
    void ResetPosition()
    {
        m_strBillCode.Empty();
        m_nPos = 0;
        m_nRow = m_nCol = -1;
    }
    void LoadBillCodeList();
    void LoadGlassesGrid(int bNewSet);
    // 1 stored.
    int SaveGlasses();
    // The stored text of one grid row.
    CString MakeRowJson(int row) const;
    void OnPrev();
    void OnNext();
    void OnNewSet();
    void OnSaveClicked();
    LRESULT OnCellClick(WPARAM wParam, LPARAM lParam);

    CVelListCtrl& Grid() { return m_grid; }
    CVelEdit& CellEdit() { return m_cell; }
    CString BillCode() const { return m_strBillCode; }
    int Count() const { return static_cast<int>(m_codes.size()); }
    int Position() const { return m_nPos; }
    CString PositionText() const;

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnCellChange();
    void OnCellKillFocus();
    void ShowPosition();

    CCustomerBLL m_bll;
    CString m_strCustName, m_strBillCode;
    std::vector<CString> m_codes;
    int m_nPos = 0, m_nRow = -1, m_nCol = -1;
    CStatic m_dateLabel, m_modelLabel, m_pos;
    CVelDateTime m_date;
    CVelEdit m_model, m_cell;
    CVelBtn m_save, m_new, m_prev, m_next;
    CVelListCtrl m_grid;
};
