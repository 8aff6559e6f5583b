/*
 * Edits the rule that says where a card number carries its type value: start position, length, the
 * value itself and the length of the whole number. OnInitDialog fills the fields from defaults or
 * the stored rule, and OnCommand redraws the mask whenever a field loses the focus. OnSave reads
 * the fields afresh, checks them and stores them as one '|' separated text. The window stays open
 * after saving, and its close button ends it with IDCANCEL either way.
 */
#include "ProdCardRuleSetDlg.h"

#include "ProdUi.h"
#include "ProductBLL.h"

// The captions share the id 0xffff because no code looks them up; the kind and the preview have
// ids since their text is set later.
CProdCardRuleSetDlg::CProdCardRuleSetDlg(CString strProdID, CString strItemID, int nTypeFlag, CString strText,
                                         CWnd* pParent)
    : CProdModalDlg(IDD, pParent, L"卡号规则设置", CSize(420, 300)), m_strProdID(strProdID), m_strItemID(strItemID),
      m_strText(strText), m_nTypeFlag(nTypeFlag)
{
    const DWORD edit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    AddItem(L"STATIC", L"卡类型：", 0xffff, CRect(30, 40, 130, 60), SS_RIGHT);
    AddItem(L"STATIC", L"", IDC_KIND, CRect(135, 40, 380, 60));
    AddItem(L"STATIC", L"开始位置：", 0xffff, CRect(30, 70, 130, 90), SS_RIGHT);
    AddItem(L"EDIT", L"", IDC_START, CRect(135, 68, 200, 92), edit | ES_NUMBER);
    AddItem(L"STATIC", L"长度：", 0xffff, CRect(210, 70, 280, 90), SS_RIGHT);
    AddItem(L"EDIT", L"", IDC_LENGTH, CRect(285, 68, 350, 92), edit);
    AddItem(L"STATIC", L"卡类型值：", 0xffff, CRect(30, 105, 130, 125), SS_RIGHT);
    AddItem(L"EDIT", L"", IDC_VALUE, CRect(135, 103, 200, 127), edit);
    AddItem(L"STATIC", L"卡号长度：", 0xffff, CRect(210, 105, 280, 125), SS_RIGHT);
    AddItem(L"EDIT", L"", IDC_CARDLEN, CRect(285, 103, 350, 127), edit);
    AddItem(L"BUTTON", L"预览", IDC_PREVIEW_BTN, CRect(30, 145, 100, 170), BS_PUSHBUTTON);
    AddItem(L"STATIC", L"××××1×××××××", IDC_PREVIEW, CRect(110, 148, 380, 168));
    AddItem(L"BUTTON", L"保存", IDC_SAVE, CRect(100, 220, 190, 250), BS_PUSHBUTTON);
    AddItem(L"BUTTON", L"关闭", IDC_CLOSE, CRect(220, 220, 310, 250), BS_PUSHBUTTON);
}

BOOL CProdCardRuleSetDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    CString kind = m_strText;
    // Used only when the caller gave no text. The 0x200 bit is tested first, so a flag of 0x600
    // shows 期限卡.
    if (kind.IsEmpty()) kind = (m_nTypeFlag & 0x200) ? L"期限卡" : (m_nTypeFlag & 0x400) ? L"充值卡" : L"次卡";
    SetDlgItemText(IDC_KIND, kind);
    // Limits typing to two characters, so at most 99; text set by the program is not cut by this.
    for (int id : {IDC_START, IDC_LENGTH, IDC_CARDLEN}) GetDlgItem(id)->SendMessage(EM_LIMITTEXT, 2, 0);
    GetDlgItem(IDC_VALUE)->SendMessage(EM_LIMITTEXT, 5, 0);
    // These stand for a product with neither id, where no stored rule is asked for. The value
    // stays empty, so the user has to enter one before saving.
    CString start = L"5", length = L"1", value, cardLength = L"12";
    if (!m_strProdID.IsEmpty() || !m_strItemID.IsEmpty())
        CProductBLL().GetCardRule(m_strProdID, m_strItemID, start, length, value, cardLength);
    SetDlgItemText(IDC_START, start);
    SetDlgItemText(IDC_LENGTH, length);
    SetDlgItemText(IDC_VALUE, value);
    SetDlgItemText(IDC_CARDLEN, cardLength);
    OnPreview();
    return TRUE;
}

BOOL CProdCardRuleSetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == EN_KILLFOCUS && (id == IDC_START || id == IDC_LENGTH || id == IDC_VALUE || id == IDC_CARDLEN)) OnPreview();
    if (code == BN_CLICKED) {
        if (id == IDC_PREVIEW_BTN) OnPreview();
        else if (id == IDC_SAVE) OnSave();
        else if (id == IDC_CLOSE) EndDialog(IDCANCEL);
        if (id == IDC_PREVIEW_BTN || id == IDC_SAVE || id == IDC_CLOSE) return TRUE;
    }
    return CProdModalDlg::OnCommand(wParam, lParam);
}

// Positions count from 1. Start 5, length 1, value "1" and card length 12 give 4 crosses, the
// value, then 12 - 1 - 5 + 1 = 7 crosses: 12 characters. A value longer than nLength is cut; a
// shorter one is not padded, so the mask gets shorter. With a card length of 0 or less, seven
// crosses follow the value.
CString CProdCardRuleSetDlg::MakePreview(int nStart, int nLength, CString strValue, int nCardLength)
{
    if (strValue.GetLength() > nLength) strValue = strValue.Left(nLength < 0 ? 0 : nLength);
    CString out;
    for (int i = 0; i < nStart - 1; ++i) out += L"×";
    out += strValue;
    if (nCardLength > 0) {
        for (int i = 0; i < nCardLength - nLength - nStart + 1; ++i) out += L"×";
    } else {
        out += L"×××××××";
    }
    return out;
}

void CProdCardRuleSetDlg::OnPreview()
{
    SetDlgItemText(IDC_PREVIEW, MakePreview(std::wcstol(Text(IDC_START), nullptr, 10), std::wcstol(Text(IDC_LENGTH), nullptr, 10),
                                            Text(IDC_VALUE), std::wcstol(Text(IDC_CARDLEN), nullptr, 10)));
}

void CProdCardRuleSetDlg::OnSave()
{
    const int s = std::wcstol(Text(IDC_START), nullptr, 10), n = std::wcstol(Text(IDC_LENGTH), nullptr, 10);
    const int L = std::wcstol(Text(IDC_CARDLEN), nullptr, 10);
    CString value = Text(IDC_VALUE);
    value.Trim();
    if (value.IsEmpty()) {
        vel::product::ToolTip(this, L"卡类型值不能为空！");
        return;
    }
    // Compared after trimming, so blanks around the value do not count towards its length.
    if (n != value.GetLength()) {
        vel::product::ToolTip(this, L"卡类型值与设置的长度不一致！");
        return;
    }
    // s + n - 1 is the last position of the value and has to lie before the end of the number.
    // Start 5 and length 1 in 12 gives 5 < 12 and passes; start 12 gives 12 < 12 and is refused. A
    // card length of 0, which the preview accepts, cannot be saved.
    if (L > 0 && s + n - 1 < L) {
        CString rule;
        // Start 5, length 1, value "1" and card length 12 are stored as "5|1|1|12".
        rule.Format(L"%d|%d|%s|%d", s, n, value.GetString(), L);
        if (CProductBLL().SaveCardRule(m_strProdID, m_strItemID, rule))
            vel::product::ToolTip(this, L"卡号规则保存成功！");
        else
            vel::product::ToolTip(this, L"卡号规则保存失败或规则有重复，请修改！");
        return;
    }
    vel::product::ToolTip(this, L"卡号长度不合理！");
}
