// The bill line form inside an edit panel of a bill window: product (picked
// or typed as a new one), barcode, category, unit, prices, quantity, amount,
// remark and up to eight SKU values of an advanced product. Confirming sends
// the line as JSON to the bill window (0x0BD0 relayed by 0x2342), which may
// refuse it by storing "BILL_ERR". Bill windows drive it through BILLEDIT_*.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

#include <map>
#include <memory>
#include <vector>

// What the editor hands its panel with 0x2342: the panel passes message and
// wParam with the text as lParam to the target (0: the panel's parent).
struct tagBillEditRelay {
    const wchar_t* text;
    WPARAM wParam;
    UINT message;
    HWND target;
};

class CVelBillEditCtrl : public CDialog {
public:
    enum {
        IDD = 9008, MSG_RELAY = 0x2342, MSG_CLOSE = 0x2343, MSG_LINE = 0x0BD7, MSG_SAVE = 0x0BD0, MSG_USAGE = 0x0BD4,
        ID_PROD = 18003, ID_UNIT = 18004, ID_TYPE = 18005, ID_CODE = 4004, ID_REMARK = 4013, ID_INPRICE = 4008,
        ID_PRICE = 4010, ID_COUNT = 4011, ID_AMOUNT = 4012, ID_ADVANCED = 8005, ID_CONTINUE = 9011, ID_PROMPT = 9010,
        TIMER_FOCUS_PROD = 1, TIMER_FOCUS_COUNT = 3
    };

    explicit CVelBillEditCtrl(CWnd* pParent = nullptr);
    ~CVelBillEditCtrl() override;

    void SetListData(const CStringArray& rows, int listType);
    bool SetAllVal(CString key, CString value);
    CString GetVal(CString key) const;
    bool ShowSKUVal();
    void Refresh();
    void SetShowInfo(int index, CString name, const CStringArray& values);
    void SetCtrlVal(int id, CString text);

    // What tests look at.
    CVelSelectWnd& ProductSelector() { return m_prod; }
    CVelSelectWnd& UnitSelector() { return m_unit; }
    CVelSelectWnd& TypeSelector() { return m_type; }
    CVelCheckBox& AdvancedBox() { return m_adv; }
    CVelCheckBox& ContinueBox() { return m_cont; }
    CVelEdit& SkuEdit(int i) { return m_skuVal[static_cast<size_t>(i)]; }
    int GetLineIndex() const { return m_nIndex; }
    CString Field(const char* key) const;

    HWND m_hOwner = nullptr;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    bool Existing() const { return !m_f.at("ProdID").IsEmpty() && m_f.at("ProdID") != L"0"; }
    void ShowLine();
    LRESULT OnPick(WPARAM wParam, LPARAM lParam);
    void FillFromRow(const std::vector<CString>& f);
    int SendLine(int newModel);
    void Relay(UINT message, WPARAM wParam, const CString& text);
    void Recalc(int changedId);
    CString SkuText();
    void MakeControls();

    CFont m_boldFont;
    int m_bNewLine = 0;
    std::map<CString, CString> m_vals;
    std::map<std::string, CString> m_f;
    int m_nIndex = -1;
    int m_bAdvanced = 0;
    int m_bInCalc = 0;

    CVelStatic m_prompt;
    std::vector<std::unique_ptr<CVelStatic>> m_labels;
    CVelSelectWnd m_prod, m_type, m_unit;
    CVelEdit m_code, m_remark;
    CVelNumberEdit m_inPrice, m_price, m_count, m_amount;
    CVelCheckBox m_adv, m_cont;
    CVelStatic m_skuLabel[8];
    CVelEdit m_skuVal[8];
    CVelBtn m_ok, m_cancel;
};

extern "C" {
HWND BILLEDIT_CreateBillEidt(HWND parent);
bool BILLEDIT_SetListArr(HWND editor, CStringArray& rows, int listType);
bool BILLEDIT_SetAllVal(HWND editor, CString key, CString value);
bool BILLEDIT_ShowSKUVal(HWND editor);
void BILLEDIT_Refresh(HWND editor);
void BILLEDIT_SetShowInfo(HWND editor, int index, CString name, CStringArray values);
void BILLEDIT_SetCtrlVal(HWND editor, int id, CString text);
int BILLEDIT_DestroyBillEidt(HWND editor);
}
