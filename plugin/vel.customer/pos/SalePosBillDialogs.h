// The cashiers' small dialogs: changing a line's count or price, taking the
// serial numbers of a product, and picking the bill's member or customer.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "PosLabel.h"

#include <vector>

// "修改数量" / "修改价格": one line of the bill, the others reached by the
// arrow keys. Writes nothing.
class CSalePosBillItemModify : public CDialog {
public:
    enum {
        IDD = 2042, IDC_ROWCAP = 2119, IDC_ROWNO = 2072, IDC_PREV = 2012, IDC_NEXT = 2013, IDC_POS = 2168,
        IDC_HINT = 2074, IDC_PRODCAP = 2083, IDC_PROD = 2176, IDC_PROP = 2177, IDC_COUNTCAP = 2068,
        IDC_COUNT = 2042, IDC_UNIT = 2122, IDC_PRICECAP = 2091, IDC_PRICE = 2003, IDC_RATECAP = 2038,
        IDC_RATE = 2037, IDC_DISCCAP = 2178, IDC_DISC = 2054, IDC_REMARKCAP = 2029, IDC_REMARK = 2030
    };
    explicit CSalePosBillItemModify(CWnd* pParent = nullptr);

    int m_nMode = 1; // 1 count, else price
    int m_nCount = 0;
    int m_nIndex = 0;
    double m_dCount = 0, m_dPrice = 0, m_dDiscRate = 0, m_dDiscPrice = 0;
    // Each line: name, property, unit, count, price, rate (percent),
    // discounted price, remark (more texts are ignored).
    void SetLines(const std::vector<std::vector<CString>>& lines) { m_lines = lines; }
    CString GetRemark() const { return m_strRemark; }

    void ShowLine();
    void MoveLine(int delta);
    CVelNumberEdit& CountEdit() { return m_count; }
    CVelNumberEdit& PriceEdit() { return m_price; }
    CVelNumberEdit& RateEdit() { return m_rate; }
    CVelNumberEdit& DiscEdit() { return m_disc; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override;

private:
    void OnPrevClicked() { MoveLine(-1); }
    void OnNextClicked() { MoveLine(1); }
    void OnPriceChange();
    void OnDiscChange();
    LRESULT OnFocusLeft(WPARAM wParam, LPARAM lParam);
    void RecalcDiscPrice();
    bool LineShown() const;

    std::vector<std::vector<CString>> m_lines;
    CString m_strRemark;
    bool m_filling = false;
    vel::pos::CPosLabel m_rowCap, m_rowNo, m_pos, m_hint, m_prodCap, m_prod, m_prop, m_countCap, m_unit, m_priceCap,
        m_rateCap, m_discCap, m_remarkCap;
    CVelNumberEdit m_count, m_price, m_rate, m_disc;
    CVelEdit m_remark;
    CVelBtn m_prev, m_next, m_ok, m_cancel;
};

// "扫描串号": the serial numbers of a serial-number product.
class CSalePosBillSnoDlg : public CDialog {
public:
    enum { IDD = 2072, IDC_CAP = 2070, IDC_SNO = 2043, IDC_OK = 2124, IDC_CANCEL = 2080, IDC_HINT = 2074 };
    explicit CSalePosBillSnoDlg(CWnd* pParent = nullptr);

    // In: shown when opened; out: the cleaned numbers joined by ",", empty
    // after Cancel.
    CString m_strSNO;
    // The numbers of a typed text, cleaned and joined by ","; n their count.
    static CString CleanSerials(CString text, int& n);
    CVelEdit& Edit() { return m_edit; }
    void OnTakeSerials();
    void OnCancelSerials();

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    vel::pos::CPosLabel m_cap, m_hint;
    CVelEdit m_edit;
    CVelBtn m_ok, m_cancel;
};

// "选择会员": a customer by name, card number or mobile number.
class CSalePosBillVipCard : public CDialog {
public:
    enum { IDD = 2043, IDC_CAP = 2082, IDC_SELECT = 17003 };
    explicit CSalePosBillVipCard(CWnd* pParent = nullptr);
    CString GetCustName() const { return m_strCust; }
    CVelSelectWnd& Selector() { return m_select; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override;

private:
    CString m_strCust;
    // An arrow key moved the list's highlight since the last typed key: a
    // Return then takes that row instead of the typed text.
    bool m_bListMoved = false;
    vel::pos::CPosLabel m_cap;
    CVelSelectWnd m_select;
    CVelBtn m_ok, m_cancel;
};
