// The line editor of the purchase bill and order editors, a child of their
// edit panel: one line at a time (product, unit, count, prices, amount,
// remark or serial numbers), proposed prices from the supplier's policy, and
// each finished line handed to the owner as a bill-line record (3024
// through the panel's relay). It never writes the database.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "PurBillLine.h"
#include "PurLineEditor.h"
#include "SupplierBll.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

#include <vector>

class CPluginMain;

// Changes typed into the boxes reach m_line only through OnSave; until then Line() returns the
// values last loaded or picked.
class CVelBillEditDlg : public CDialog, public CPurLineEditor {
public:
    enum {
        IDD = 8011,
        IDC_PROP = 2298, IDC_PROD = 17010, IDC_UNIT = 17011, IDC_COUNT = 2042, IDC_PRICE = 2053, IDC_RATE = 2037,
        IDC_DISCPRICE = 2003, IDC_AMOUNT = 2052, IDC_REMARK = 2030, IDC_SNO = 8004, IDC_SNOBTN = 2297,
        IDC_PREV = 2012, IDC_POS = 2017, IDC_NEXT = 2013, IDC_SAVE = 2121, IDC_NEWLINE = 2128, IDC_CONTINUE = 2057,
        IDC_COLLAPSE = 2080,
        IDS_PROD = 2083, IDS_UNIT = 2122, IDS_COUNT = 2068, IDS_PRICE = 2123, IDS_RATE = 2038, IDS_DISCPRICE = 2091,
        IDS_AMOUNT = 2069, IDS_REMARK = 2029, IDS_SNO = 8003, IDS_POS = 2074,
    };
    // MSG_LINE and MSG_SHOW_LINE travel wrapped in MSG_RELAY, while MSG_USAGE and MSG_CLOSE go
    // straight to the parent window.
    enum { MSG_LINE = 3024, MSG_SHOW_LINE = 3025, MSG_USAGE = 3028, MSG_RELAY = 9026, MSG_CLOSE = 9027 };
    // Used as one-shot delays: OnTimer kills each timer before acting on it.
    enum { TIMER_FOCUS_PROD = 1, TIMER_SELECT_PROD = 3, TIMER_RETURN_TIP = 4, TIMER_FOCUS_COUNT = 5 };

    CVelBillEditDlg();
    ~CVelBillEditDlg() override;

    // CPurLineEditor
    CWnd* Window() override { return this; }
    // An empty name starts a new line and ignores fields; otherwise the line counts as existing
    // and is saved as a change.
    void SetLineData(int nRow, const CString& name, const std::vector<CString>& fields) override;
    void SetLineCount(int nCount) override;
    void RefreshLine() override;
    // Only stores the name. Prices already shown stay; the supplier's price is looked up at the
    // next product or unit choice.
    void SetCompanyName(const CString& name) override { m_strCompany = name; }
    void RefreshProdList() override;
    void FocusSoon(UINT nElapse) override;
    // Takes effect when the entry is next switched, so a line already on screen keeps its serial
    // box until then.
    void DisableSerialNumbers() override { m_bNoSerial = true; }

    // What tests and owners look at.
    const vel::purline::PurBillLine& Line() const { return m_line; }
    bool Adding() const { return m_bAdding; }
    int Row() const { return m_nRow; }
    CVelSelectWnd& Prod() { return m_prod; }
    CVelSelectWnd& Unit() { return m_unit; }
    CVelNumberEdit& Edit(UINT nID);
    CVelEdit& Remark() { return m_remark; }
    CVelEdit& Serial() { return m_sno; }
    CVelCheckBox& Continuous() { return m_continue; }
    CString LabelText(UINT nID) const;

    // The commands, as the buttons and keys run them.
    void OnSave();
    void OnPrev();
    void OnNext();

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) override;

private:
    void ShowLine();
    void ShowSerialEntry(bool show);
    void Layout();
    void LayoutButtons();
    // Expects "name|coefficient|price", not the field order the unit selector sends.
    void ApplyUnitRow(const CString& row);
    void TakeProductRow(vel::purline::PurBillLine& line, const CStringArray& f);
    void SendLine();
    void Unbind();
    bool RunQuickProduct(const CString& name);
    CPluginMain* Host() const;

    LRESULT OnPick(WPARAM wParam, LPARAM lParam);
    LRESULT OnSelectorAdd(WPARAM wParam, LPARAM lParam);
    LRESULT OnNumberLeft(WPARAM wParam, LPARAM lParam);
    void OnPriceChanged();
    void OnRateChanged();
    void OnCountChanged();
    void OnSerialLeft();
    void OnContinuous();
    void OnCollapse();
    void OnSaveClicked();

    LRESULT ToOwner(UINT message, WPARAM wParam, LPARAM lParam);
    void Usage(const wchar_t* code);
    void ClosePanel();
    // Sets the rate without triggering the recalculation that a typed rate causes.
    void SetRateField(const CString& text);
    void Tip(const CString& text, int cx = 380, int ms = 1000, int x = 0, int y = 0);
    double Field(UINT nID);
    // A product counts as chosen only with an id other than empty or "0"; a typed name alone is
    // not enough.
    bool HasProduct() const { return !m_line.prodID.IsEmpty() && m_line.prodID != L"0"; }

    CSupplierBll m_bll;
    vel::purline::PurBillLine m_line;
    // Decides the new-line mark in the sent record, the button layout and what happens after
    // saving.
    bool m_bAdding = true;
    bool m_bNoSerial = false;
    // Tells the Enter key and the focus timer whether the serial box or another field comes next.
    bool m_bSerialShown = false;
    // True only during a save started with F5, which shows a shorter message.
    bool m_bF5 = false;
    bool m_bReturnTipShown = false;
    // False only while SetRateField writes the box.
    bool m_bRateCalc = true;
    // Zero-based; equal to m_nCount for a blank line after the last, and -1 while several picked
    // products are sent.
    int m_nRow = -1;
    // Not counted here: it is whatever SetLineCount last received.
    int m_nCount = 0;
    CString m_strCompany;
    std::vector<CString> m_unitRows; // "name|rate|price|id" of the unit selector

    CVelStatic m_prop;
    // Owned here and deleted in the destructor.
    std::vector<CVelStatic*> m_labels;
    CVelSelectWnd m_prod, m_unit;
    CVelNumberEdit m_count, m_price, m_rate, m_discPrice, m_amount;
    CVelEdit m_remark, m_sno;
    CVelBtn m_snoBtn, m_prev, m_pos, m_next, m_save, m_newLine, m_collapse;
    CVelCheckBox m_continue;
    // Returned to Windows from OnCtlColor, so it must exist as long as the window does.
    CBrush m_back;
};
