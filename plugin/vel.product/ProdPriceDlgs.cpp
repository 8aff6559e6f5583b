/*
 * Runs two modal price windows that leave the actual change to CProductBLL. The batch window is
 * driven by the table kRows: the constructor, OnInitDialog, OnCommand and Apply read the same
 * rows, so a press leads from its button ID to a number box, a price kind and a method. The cost
 * price window checks one typed cost and saves it with a date in a transaction. Both close with
 * IDOK after success and stay open with a tip after a failed change.
 */
#include "ProdPriceDlgs.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "ProdUi.h"
#include "ProductBLL.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"

using namespace vel::product;

namespace {

const wchar_t* const kPct99 = L"调整幅度数值有误(允许输入[0-99.99])，请确认！";
const wchar_t* const kPct999 = L"调整幅度数值有误(允许输入[0-999.99])，请确认！";
const wchar_t* const kAdd = L"调整幅度数值有误(允许输入[-999.99--9999.99])，请确认！";
const wchar_t* const kSet = L"调整幅度数值有误(允许输入[0-9999.99])，请确认！";
const wchar_t* const kSaleFail = L"销售价批量调整失败!";
const wchar_t* const kWholeFail = L"批发价批量调整失败!";
const wchar_t* const kInFail = L"进货价批量调整失败!";

} // namespace

// Fields run button, box, integer digits, kind, method, then the texts in the order of Row. Kind 1
// is the sale price, 2 the wholesale price and 3 the purchase price. Methods: 1 is a percentage of
// the old price, 2 an amount added, 3 a fixed price, 4 a percentage of the purchase price, 5 the
// purchase price plus an amount. Each confirm text takes exactly one %s, the typed number.
const CProdChangePriceDlg::Row CProdChangePriceDlg::kRows[13] = {
    {4165, 4163, 3, 1, 1, L"销售价：调整为原价的", L"%", L"100.00", L"您确认要将所选货品的销售价调整为原来%s%%", kSaleFail, kPct99},
    {4062, 3005, 3, 2, 1, L"批发价：调整为原价的", L"%", L"100.00", L"您确认要将所选货品的批发价调整为原来%s%%", kWholeFail, kPct999},
    {4109, 3002, 3, 3, 1, L"进货价：调整为原价的", L"%", L"100.00", L"您确认要将所选货品的进货价调整为原来%s%%", kInFail, kPct999},
    {4170, 4171, 4, 1, 2, L"销售价：原价增加幅度", L"元", L"", L"您确认要将所选货品的销售价增加%s元吗", kSaleFail, kAdd},
    {4064, 3006, 4, 2, 2, L"批发价：原价增加幅度", L"元", L"", L"您确认要将所选货品的批发价增加%s元吗？", kWholeFail, kAdd},
    {4097, 3003, 4, 3, 2, L"进货价：原价增加幅度", L"元", L"", L"您确认要将所选货品的进货价增加%s元吗？", kInFail, kAdd},
    {4177, 4178, 4, 1, 3, L"销售价：调整原价至", L"元", L"", L"您确认要将所选货品的销售价调整为%s元吗？", kSaleFail, kSet},
    {4074, 3007, 4, 2, 3, L"批发价：调整原价至", L"元", L"", L"您确认要将所选货品的批发价调整为%s元吗？", kWholeFail, kSet},
    {4075, 3004, 4, 3, 3, L"进货价：调整原价至", L"元", L"", L"您确认要将所选货品的进货价调整为%s元吗？", kInFail, kSet},
    {4188, 4189, 3, 1, 4, L"销售价：调整为进货价的", L"%", L"100.00", L"您确认要将所选货品的销售价调整为进货价的%s%%", kSaleFail, kPct99},
    {4076, 3008, 3, 2, 4, L"批发价：调整为进货价的", L"%", L"100.00", L"您确认要将所选货品的批发价调整为进货价%s%%", kWholeFail, kPct99},
    {4193, 4194, 4, 1, 5, L"销售价：调整为进货价加", L"元", L"", L"您确认要将所选货品的销售调整为进货价加%s元吗？", kSaleFail, kSet},
    {4078, 3009, 4, 2, 5, L"批发价：调整为进货价加", L"元", L"", L"您确认要将所选货品的批发价调整为进货价加%s元吗？", kWholeFail, kSet},
};

CProdChangePriceDlg::CProdChangePriceDlg(const CString& strSelection, CWnd* pParent)
    : CProdModalDlg(IDD, pParent, L"批量调整价格", CSize(470, 60 + 13 * 32)), m_strSelection(strSelection)
{
    // The count 13 is repeated in the window height, the loops and the member arrays, so a new row
    // must change them together. The last row starts at y 45 + 12 * 32 = 429 and ends at 454,
    // inside the height of 476.
    for (int i = 0; i < 13; ++i) {
        const Row& r = kRows[i];
        const int y = 45 + i * 32;
        AddItem(L"STATIC", r.label, 0xFFFF, CRect(20, y + 4, 190, y + 24), SS_RIGHT);
        AddItem(L"EDIT", L"", r.box, CRect(195, y, 315, y + 25), WS_TABSTOP | ES_AUTOHSCROLL | ES_RIGHT);
        AddItem(L"STATIC", r.unit, 0xFFFF, CRect(320, y + 4, 345, y + 24));
        AddItem(L"BUTTON", L"执行", r.button, CRect(360, y, 440, y + 25), BS_OWNERDRAW | WS_TABSTOP);
    }
}

BOOL CProdChangePriceDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    for (int i = 0; i < 13; ++i) {
        const Row& r = kRows[i];
        m_boxes[i].SubclassDlgItem(r.box, this);
        // The digit limits are set before the starting text goes in. Percentage rows take three
        // integer digits, amount rows four.
        m_boxes[i].SetIntegerDigits(r.integers);
        m_boxes[i].SetDecimalDigits(2);
        m_boxes[i].SetWindowTextW(r.initial);
        m_buttons[i].SubclassDlgItem(r.button, this);
        // Rows 0 to 8 change a price from itself or to a fixed value; the remaining four start
        // from the purchase price and keep the plain button.
        if (i < 9) m_buttons[i].SetRedBtn(1);
    }
    CenterWindow();
    return TRUE;
}

BOOL CProdChangePriceDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // Buttons are found in kRows, so a row needs no command mapping of its own; other commands go
    // to the base class.
    if (HIWORD(wParam) == BN_CLICKED)
        for (const Row& r : kRows)
            if (r.button == id) {
                Apply(id);
                return TRUE;
            }
    return CProdModalDlg::OnCommand(wParam, lParam);
}

BOOL CProdChangePriceDlg::DoChangePrice(const CString& strSelection, int nKind, int nMethod, double dValue)
{
    WaitCursor wait;
    CProductBLL bll;
    // ChangeProdPrice takes the method first and the kind third, the reverse of this method's
    // order. Both are int, so a swap would compile unnoticed.
    return bll.ChangeProdPrice(nMethod, strSelection, nKind, dValue);
}

void CProdChangePriceDlg::Apply(int nButton)
{
    for (const Row& r : kRows) {
        if (r.button != nButton) continue;
        const CString text = Text(r.box);
        // An empty box or text without a number parses as 0 and falls into the refusal below.
        const double v = std::wcstod(text, nullptr);
        if (v < 0.0001) {
            Notices().push_back(r.refusal);
            ::ShowMessageBox(r.refusal, 64, 0, this);
            return;
        }
        CString question;
        // The question shows the text as typed, while the change uses the parsed v: "90" in the
        // first row asks about 90% and passes kind 1, method 1 and 90.
        question.Format(r.confirm, text.GetString());
        if (!Ask(this, question)) return;
        if (DoChangePrice(m_strSelection, r.kind, r.method, v)) {
            // Set before closing, so the caller can still read it from the dialog object once the
            // window is gone.
            m_bChanged = 1;
            Close(IDOK);
        } else {
            ToolTip(this, r.failure);
        }
        return;
    }
}

CProdChangeCostPriceDlg::CProdChangeCostPriceDlg(const CString& strProdID, const CString& strProdItemID, CWnd* pParent)
    : CProdModalDlg(IDD, pParent, L"手工调整成本价", CSize(330, 190)), m_strProdID(strProdID),
      m_strProdItemID(strProdItemID)
{
    AddItem(L"STATIC", L"生效日期：", 0xFFFF, CRect(30, 54, 110, 74), SS_RIGHT);
    AddItem(L"STATIC", L"成本价：", 0xFFFF, CRect(30, 92, 110, 112), SS_RIGHT);
    AddItem(L"EDIT", L"", IDC_COST, CRect(115, 88, 290, 113), WS_TABSTOP | ES_AUTOHSCROLL);
    AddItem(L"BUTTON", L"保存", IDC_SAVE, CRect(115, 140, 195, 165), BS_OWNERDRAW | WS_TABSTOP);
    AddItem(L"BUTTON", L"取消", IDC_CANCEL, CRect(210, 140, 290, 165), BS_OWNERDRAW | WS_TABSTOP);
    MapCommand(IDC_SAVE, &CProdChangeCostPriceDlg::OnSave);
    MapCommand(IDC_CANCEL, &CProdChangeCostPriceDlg::OnCancelBtn);
}

BOOL CProdChangeCostPriceDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    // The date picker is not among the template's items, so it is made here, beside its label.
    m_date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(115, 50, 290, 75), this, IDC_DATE);
    m_cost.SubclassDlgItem(IDC_COST, this);
    m_cost.SetDecimalDigits(4);
    m_cost.SetIntegerDigits(10);
    m_btnSave.SubclassDlgItem(IDC_SAVE, this);
    m_btnSave.SetRedBtn(1);
    m_btnCancel.SubclassDlgItem(IDC_CANCEL, this);
    CenterWindow();
    return TRUE;
}

void CProdChangeCostPriceDlg::OnSave()
{
    // Without a product there is nothing to change, so the window closes as cancelled.
    if (m_strProdID.IsEmpty()) {
        Close(IDCANCEL);
        return;
    }
    CString text = Text(IDC_COST);
    text.Trim();
    if (text.IsEmpty()) {
        ToolTip(this, L"请输入成本价！");
        return;
    }
    const double cost = std::wcstod(text, nullptr);
    // Zero is a valid cost; a blank box was already turned away above, so it cannot pass as zero.
    if (cost < 0) {
        ToolTip(this, L"成本价不能为负数，请重新输入！");
        return;
    }
    COleDateTime when;
    m_date.GetTime(when);
    const CString date = CUtil::COleDateTime2CString(when);
    // A change the ledger refused is neither kept, sent to the other
    // machines nor taken for done; its packet is named only when the change
    // is committed, and a packet that cannot be written fails the change.
    const bool ok = vel::db::InTransaction([&] {
        CProductBLL bll;
        // The && keeps the order: the file is made only after the price change succeeded, and a
        // result other than 1 makes the whole step false.
        return bll.ChangeProdCostPrice(m_strProdID, m_strProdItemID, cost, date) &&
               CVelDataCommon::MakeProdCostChangeFile(m_strProdID, m_strProdItemID, cost, date, L"") == 1;
    });
    if (!ok) {
        ToolTip(this, L"成本价调整失败！");
        return;
    }
    Close(IDOK);
}
