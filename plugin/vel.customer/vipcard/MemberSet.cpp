/*
 * Lets the user change one customer's opening points and the shop-wide amount of money that earns
 * a point, and recompute the points of all customers. The caller sets m_strCustName before the
 * dialog opens, because OnInitDialog already queries by it. Both settings follow one pattern: a
 * label and a hidden edit share a spot, and the caption of the button beside them tells which is
 * in use. LoadData refills labels and edits from the customer's row and the SYSCONFIG setting, so
 * it runs at the start, after a save of the opening points and after a recompute.
 */
#include "MemberSet.h"

#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommonBillHelpers.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelSubClassWnd.h"

#include <cmath>

namespace {

// Top edges of the rows in client pixels. Edits and buttons are taller than labels and are shifted
// up to stay level with them: in row 2 the label starts at 62, the edit at 60 and the button at
// 58.
const int kRow1 = 38, kRow2 = 62, kRowHead = 87, kRow4 = 114, kRow5 = 156;

} // namespace

CMemberSet::CMemberSet(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_INIT_BTN, &CMemberSet::OnInitButton);
    MapCommand(IDC_RATE_BTN, &CMemberSet::OnRateButton);
    MapCommand(IDC_REFRESH, &CMemberSet::OnRefreshClicked);
    MapMessage(CVelSubClassWnd::MSG_PAINT_TOP, &CMemberSet::OnPaintTop);
}

CMemberSet::~CMemberSet() = default;

DialogTemplate CMemberSet::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 460, 206);
    t.inPixels = true;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    // No WS_VISIBLE here, so both edits start hidden and the dialog opens with the labels showing.
    // The 10 by 10 rectangles below are placeholders until LayoutControls runs.
    const DWORD edit = WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL;
    t.items.push_back({L"STATIC", L"客户名称：", IDC_NAME_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"", IDC_NAME, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"当前积分：", IDC_HELD_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"0", IDC_HELD, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"初始积分：", IDC_INIT_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"0", IDC_INIT, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"EDIT", L"0", IDC_INIT_EDIT, CRect(0, 0, 10, 10), edit, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"修改", IDC_INIT_BTN, CRect(0, 0, 10, 10), vis | WS_TABSTOP | BS_OWNERDRAW});
    t.items.push_back({L"STATIC", L"积分规则设置", IDC_RULE_HEAD, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"客户消费", IDC_RULE_PRE, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"1", IDC_RATE, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"元获得1个积分", IDC_RULE_POST, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"EDIT", L"1", IDC_RATE_EDIT, CRect(0, 0, 10, 10), edit, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"设置", IDC_RATE_BTN, CRect(0, 0, 10, 10), vis | WS_TABSTOP | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"刷新积分", IDC_REFRESH, CRect(0, 0, 10, 10), vis | WS_TABSTOP | BS_OWNERDRAW});
    t.items.push_back({L"STATIC", L"(根据积分规则计算客户消费所产生的积分)", IDC_REFRESH_NOTE, CRect(0, 0, 10, 10), vis});
    return t;
}

BOOL CMemberSet::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"客户积分设置");
    m_pLine = CVelImageMgr::GetInstance()->GetImage(L"\\mainframe\\skin\\CloudLogin\\line.png");
    m_nameLabel.SubclassDlgItem(IDC_NAME_LABEL, this);
    m_name.SubclassDlgItem(IDC_NAME, this);
    m_heldLabel.SubclassDlgItem(IDC_HELD_LABEL, this);
    m_held.SubclassDlgItem(IDC_HELD, this);
    m_initLabel.SubclassDlgItem(IDC_INIT_LABEL, this);
    m_init.SubclassDlgItem(IDC_INIT, this);
    m_initEdit.SubclassDlgItem(IDC_INIT_EDIT, this);
    m_btnInit.SubclassDlgItem(IDC_INIT_BTN, this);
    m_ruleHead.SubclassDlgItem(IDC_RULE_HEAD, this);
    m_rulePre.SubclassDlgItem(IDC_RULE_PRE, this);
    m_rate.SubclassDlgItem(IDC_RATE, this);
    m_rulePost.SubclassDlgItem(IDC_RULE_POST, this);
    m_rateEdit.SubclassDlgItem(IDC_RATE_EDIT, this);
    m_btnRate.SubclassDlgItem(IDC_RATE_BTN, this);
    m_btnRefresh.SubclassDlgItem(IDC_REFRESH, this);
    m_refreshNote.SubclassDlgItem(IDC_REFRESH_NOTE, this);
    m_btnRefresh.SetRedBtn(1);
    m_initEdit.SetPositiveNumber(1);
    m_rateEdit.SetPositiveNumber(1);
    m_name.SetWindowTextW(m_strCustName);
    m_held.SetWindowTextW(L"0");
    m_init.SetWindowTextW(L"0");
    m_initEdit.SetWindowTextW(L"0");
    m_initEdit.ShowWindow(SW_HIDE);
    m_rateEdit.SetWindowTextW(L"1");
    m_rateEdit.ShowWindow(SW_HIDE);
    m_rate.SetWindowTextW(L"1");
    m_rate.SetTextColor(RGB(74, 154, 227));
    m_refreshNote.SetTextColor(RGB(128, 128, 128));
    // Handed to the heading by pointer, so the font is a member and lives as long as the dialog.
    m_headFont.CreateFont(13, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"宋体");
    m_ruleHead.SetTextFont(&m_headFont);
    // Places the controls for the default rate "1". LoadData then calls PlaceRate again, as the
    // stored rate may have more digits.
    LayoutControls();
    LoadData();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CMemberSet::LayoutControls()
{
    CRect rc;
    GetClientRect(&rc);
    m_nameLabel.MoveWindow(30, kRow1, 75, 20);
    m_name.MoveWindow(110, kRow1, rc.Width() - 140, 20); // clear of the 修改 button below
    m_heldLabel.MoveWindow(30, kRow2, 75, 22);
    m_held.MoveWindow(110, kRow2, 80, 22);
    m_initLabel.MoveWindow(200, kRow2, 75, 22);
    m_init.MoveWindow(280, kRow2, 80, 22);
    m_initEdit.MoveWindow(280, kRow2 - 2, 80, 24);
    m_btnInit.MoveWindow(370, kRow2 - 4, 60, 28);
    m_ruleHead.MoveWindow(20, kRowHead, 90, 18);
    m_rulePre.MoveWindow(30, kRow4, 60, 22);
    PlaceRate(6 * Text(IDC_RATE).GetLength() + 6);
    m_btnRate.MoveWindow(370, kRow4 - 4, 60, 28);
    m_btnRefresh.MoveWindow(30, kRow5, 90, 30);
    m_refreshNote.MoveWindow(130, kRow5 + 6, rc.Width() - 150, 22);
}

// Callers pass 6 pixels per character plus 6: "100" gives 24, and the words after it start at 90 +
// 24 + 6 = 120. While the edit is visible its fixed 120 counts instead and they start at 216. The
// state is read from the window, so show or hide the edit before calling this.
void CMemberSet::PlaceRate(int nValueWidth)
{
    const bool editing = m_rateEdit.IsWindowVisible() != FALSE;
    const int width = editing ? 120 : nValueWidth;
    m_rate.MoveWindow(90, kRow4, nValueWidth, 22);
    m_rateEdit.MoveWindow(90, kRow4 - 2, 120, 24);
    m_rulePost.MoveWindow(90 + width + 6, kRow4, 120, 22);
}

LRESULT CMemberSet::OnPaintTop(WPARAM wParam, LPARAM lParam)
{
    const RECT* rc = reinterpret_cast<const RECT*>(lParam);
    // The line starts at 110, where the heading's box ends, and stops 20 short of the right edge:
    // a width of 460 gives a line of 330.
    if (!m_pLine || !wParam || !rc) return 0;
    // The separator under the rule heading.
    m_pLine->Draw(reinterpret_cast<HDC>(wParam), 110, 95, (rc->right - rc->left) - 130, 2);
    return 0;
}

CString CMemberSet::Text(UINT nID) const
{
    CString s;
    if (const CWnd* w = GetDlgItem(nID)) w->GetWindowText(s);
    return s;
}

void CMemberSet::Tip(const CString& text)
{
    m_strLastMessage = text;
    ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32);
}

// A result that is not an array, or an empty one, shows zeros; with several rows the last one
// wins.
void CMemberSet::LoadData()
{
    const Json::Value rows = m_bll.GetCustomerByName(m_strCustName);
    CString init = L"0", held = L"0";
    if (rows.isArray()) {
        for (const Json::Value& row : rows) {
            init.Format(L"%.0lf", vel::billdata::JsonNumber(row, "InitScore"));
            // Points held are the opening points, already rounded to a whole number, plus the
            // earned ones: 100 and 25 show as "125".
            held.Format(L"%.0lf", std::wcstod(init, nullptr) + vel::billdata::JsonNumber(row, "CurScore"));
        }
    }
    m_initEdit.SetWindowTextW(init);
    m_init.SetWindowTextW(init);
    m_held.SetWindowTextW(held);
    CString rate;
    rate.Format(L"%.0lf", vel::billdata::TextToNumber(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"1")));
    m_rate.SetWindowTextW(rate);
    m_rateEdit.SetWindowTextW(rate);
    PlaceRate(6 * rate.GetLength() + 6);
}

// The caption is the state: the first press opens the edit, the second saves and closes it.
// Changing the caption texts means changing the comparison too.
void CMemberSet::OnInitButton()
{
    if (Text(IDC_INIT_BTN) == L"修改") {
        m_btnInit.SetWindowText(L"保存");
        m_initEdit.ShowWindow(SW_SHOW);
        m_initEdit.SetFocus();
        m_init.ShowWindow(SW_HIDE);
        return;
    }
    const double dNew = m_initEdit.GetDouble();
    // The hidden label still holds the value last loaded, which serves as the old value here.
    const CString strOld = Text(IDC_INIT);
    CString op, remark;
    op.Format(L" 操作:%s", CUtil::GetMemoryValue(L"_CURUSERNAME").GetString());
    remark.Format(L"初始积分从[%s]调整为[%.0lf],%s", strOld.GetString(), dNew, op.GetString());
    // The last argument is the change, not the new total: going from 100 to 150 passes 50, and
    // going down passes a negative number.
    const BOOL ok = m_bll.SaveBillScore(m_strCustName, L"", 2, remark, 0, dNew - std::wcstod(strOld, nullptr));
    Tip(ok ? L"修改客户初始积分成功！" : L"修改客户初始积分失败！");
    m_initEdit.ShowWindow(SW_HIDE);
    m_init.ShowWindow(SW_SHOW);
    m_btnInit.SetWindowText(L"修改");
    // Runs after a failure too, so that the label and the edit return to the stored value.
    LoadData();
}

void CMemberSet::OnRateButton()
{
    if (Text(IDC_RATE_BTN) == L"设置") {
        m_btnRate.SetWindowText(L"保存");
        m_rateEdit.ShowWindow(SW_SHOW);
        m_rateEdit.SetFocus();
        m_rate.ShowWindow(SW_HIDE);
        PlaceRate(6 * Text(IDC_RATE).GetLength() + 6);
        return;
    }
    const double dRate = m_rateEdit.GetDouble();
    CString strRate;
    // Rounded to a whole number before the check: 0.4 is above zero but becomes "0", so both the
    // number and its text are tested. A refused entry leaves the edit open for another try.
    strRate.Format(L"%.0lf", dRate);
    // A rate stored as "0" would earn nothing at all.
    if (!(dRate > 0) || std::wcstod(strRate, nullptr) <= 0) {
        Tip(L"请输入不为零的数！");
        return;
    }
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", strRate);
    m_rate.SetWindowTextW(strRate);
    m_rate.ShowWindow(SW_SHOW);
    m_rateEdit.SetWindowTextW(strRate);
    m_rateEdit.ShowWindow(SW_HIDE);
    m_btnRate.SetWindowText(L"设置");
    PlaceRate(6 * strRate.GetLength() + 6);
}

void CMemberSet::OnRefreshClicked()
{
    // An answer other than 1 cancels, since the recompute touches every customer and not just the
    // one shown.
    if (ShowMessageBox(L"是否要更新所有客户消费积分？", 32, 4, this) != 1) return;
    if (!m_bll.RefreshAllCustScore()) return;
    Tip(L"更新客户积分完成！");
    LoadData();
}
