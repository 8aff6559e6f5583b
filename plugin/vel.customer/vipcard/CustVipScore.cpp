/*
 * Shows the points held by one customer with the movements behind them, and books an exchange as a
 * movement with a negative score. Everything is looked up by m_strCustName: LoadScoreList fills
 * the balance and the list, and DoScoreExchange saves and then calls it again to show the new
 * state. m_bEmbedded decides the window style, the layout and who does the first load, so it has
 * to be set before the window is created. Both page classes share one constructor and differ in
 * the dialog number and the query button.
 */
#include "CustVipScore.h"

#include "MemDC.h"
#include "PaintDC.h"
#include "VelControlApi.h"
#include "VelDataCommonBillHelpers.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelSubClassWnd.h"

#include <algorithm>
#include <cmath>

namespace {

struct CustVipScoreCol {
    const wchar_t* header;
    int fmt;
    double width;
};
// The position is the column number LoadScoreList writes to. Widths are shares that add up to 1;
// the ID column has 0 and is filled but not seen.
const CustVipScoreCol kCustVipScoreCols[8] = {
    // Date and type get room for a whole date-time and four characters
    // at the 600-pixel width of the page alone.
    {L"行号", LVCFMT_CENTER, 0.06}, {L"日期", LVCFMT_LEFT, 0.21}, {L"类型", LVCFMT_LEFT, 0.11},
    {L"单据号", LVCFMT_LEFT, 0.17}, {L"金额", LVCFMT_RIGHT, 0.1}, {L"积分", LVCFMT_RIGHT, 0.07},
    {L"备注", LVCFMT_LEFT, 0.28},   {L"ID", LVCFMT_LEFT, 0},
};

// Any value other than 1 or 2 reads as 消费增加, including the 0 that LoadScoreList uses as its
// default.
CString ScoreTypeText(int nType)
{
    if (nType == 1) return L"积分兑换";
    if (nType == 2) return L"期初调整";
    return L"消费增加";
}

} // namespace

CCustVipScore::CCustVipScore(CWnd* pParent) : CCustVipScore(IDD, pParent, true) {}

// The button flag is kept because GetTemplate, OnInitDialog and LayoutControls must all agree on
// it: without the template item there is no control to subclass or place.
CCustVipScore::CCustVipScore(UINT nIDD, CWnd* pParent, bool bQueryButton)
    : CDialog(nIDD, pParent), m_bQueryButton(bQueryButton)
{
    MapCommand(IDC_EXCHANGE, &CCustVipScore::OnExchangeClicked);
    if (bQueryButton) MapCommand(IDC_QUERY, &CCustVipScore::OnQueryClicked);
}

CCustVipScore::~CCustVipScore() = default;

CCustVipScorePOP::CCustVipScorePOP(CWnd* pParent) : CCustVipScore(IDD, pParent, false) {}

DialogTemplate CCustVipScore::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 600, 400);
    t.inPixels = true;
    // A page inside a host's tab is its child from the start.
    if (m_bEmbedded) t.style = WS_CHILD;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"当前积分", IDC_CUR_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"0", IDC_CUR, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"STATIC", L"兑换积分", IDC_POINTS_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"EDIT", L"", IDC_POINTS, CRect(0, 0, 10, 10), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"STATIC", L"兑换说明", IDC_NOTE_LABEL, CRect(0, 0, 10, 10), vis});
    t.items.push_back({L"EDIT", L"", IDC_NOTE, CRect(0, 0, 10, 10), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"兑换积分", IDC_EXCHANGE, CRect(0, 0, 10, 10), vis | WS_TABSTOP | BS_OWNERDRAW});
    if (m_bQueryButton)
        t.items.push_back({L"BUTTON", L"查询", IDC_QUERY, CRect(0, 0, 10, 10), vis | WS_TABSTOP | BS_OWNERDRAW});
    return t;
}

BOOL CCustVipScore::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"客户积分兑换");
    // The image stays with the image manager; this class only keeps the pointer and never deletes
    // it. OnPaint checks it for null.
    m_pTop = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\common_top_bg.png");
    m_curLabel.SubclassDlgItem(IDC_CUR_LABEL, this);
    m_cur.SubclassDlgItem(IDC_CUR, this);
    m_pointsLabel.SubclassDlgItem(IDC_POINTS_LABEL, this);
    m_points.SubclassDlgItem(IDC_POINTS, this);
    m_noteLabel.SubclassDlgItem(IDC_NOTE_LABEL, this);
    m_note.SubclassDlgItem(IDC_NOTE, this);
    m_btnExchange.SubclassDlgItem(IDC_EXCHANGE, this);
    m_btnExchange.SetRedBtn(1);
    if (m_bQueryButton) m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_cur.SetTextColor(RGB(230, 60, 40));
    m_cur.SetFontSize(16, 0, 1, 0);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(24);
    for (int i = 0; i < 8; ++i) m_list.InsertColumn(i, kCustVipScoreCols[i].header, kCustVipScoreCols[i].fmt, 0);
    m_cur.SetWindowTextW(L"0");
    if (m_bEmbedded) {
        // The host places and loads the page.
        LayoutControls();
        return TRUE;
    }
    MoveWindow(0, 0, 600, 400);
    CenterWindow();
    LayoutControls();
    LoadScoreList();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CCustVipScore::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // The list is the last control made in OnInitDialog, so once its window exists the others are
    // ready to be moved as well.
    if (m_list.IsWindow()) LayoutControls();
}

void CCustVipScore::LayoutControls()
{
    CRect rc;
    GetClientRect(&rc);
    // Alone, the skinned frame's title band is part of the client area.
    const int top = m_bEmbedded ? 0 : 30;
    const int strip = m_bEmbedded ? 48 : 55;
    // Centres a 26-pixel line in the strip: alone 30 + 29 / 2 gives 44, embedded 22 / 2 gives 11.
    // Other heights are centred on that line by place, so a 20-pixel label sits 3 lower and a
    // 28-pixel button 1 higher.
    const int y = top + (strip - 26) / 2;
    int x = 10;
    auto place = [&](CWnd& w, int width, int height = 26) {
        w.MoveWindow(x, y + (26 - height) / 2, width, height);
        x += width + 4;
    };
    const int buttons = 80 + (m_bQueryButton ? 64 + 4 : 0) + 10;
    place(m_curLabel, 52, 20);
    place(m_cur, 60, 22);
    x += 6;
    place(m_pointsLabel, 52, 20);
    place(m_points, 70);
    place(m_noteLabel, 52, 20);
    // The note takes what is left, but at least 60. With a client width of 600 and the query
    // button, x is 322 and buttons is 158, which leaves 116; the last button then ends at 586,
    // before the right margin.
    place(m_note, std::max(60, static_cast<int>(rc.Width()) - x - buttons - 4));
    place(m_btnExchange, 80, 28);
    if (m_bQueryButton) place(m_btnQuery, 64, 28);
    m_list.MoveWindow(0, top + strip, rc.Width(), std::max(0, static_cast<int>(rc.Height()) - top - strip));
    const int lw = rc.Width() - 16;
    for (int i = 0; i < 8; ++i) m_list.SetColumnWidth(i, static_cast<int>(lw * kCustVipScoreCols[i].width));
}

void CCustVipScore::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    // Two pixels are cut from each side, so an image of 4 pixels or less would leave nothing to
    // stretch.
    if (m_pTop && m_pTop->GetWidth() > 4 && m_pTop->GetHeight() > 4) {
        // Stretched over the width at its own height, without its 2-pixel border.
        m_pTop->StretchBlt(mem.GetSafeHdc(), 0, m_bEmbedded ? 0 : 30, rc.Width(), m_pTop->GetHeight(), 2, 2,
                           m_pTop->GetWidth() - 4, m_pTop->GetHeight() - 4);
    }
}

CString CCustVipScore::Text(UINT nID) const
{
    CString s;
    if (const CWnd* w = GetDlgItem(nID)) w->GetWindowText(s);
    return s;
}

void CCustVipScore::Tip(const CString& text)
{
    m_strLastMessage = text;
    ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32);
}

// Also empties the points and note edits, so input that has been dealt with is not left standing
// for another exchange.
void CCustVipScore::LoadScoreList()
{
    m_list.DeleteAllItems();
    m_points.SetWindowTextW(L"");
    m_note.SetWindowText(L"");
    if (m_strCustName.IsEmpty()) return;
    const Json::Value rows = m_bll.GetCustomerByName(m_strCustName);
    CString held;
    if (rows.isArray()) {
        // With several rows of the name the last one counts.
        for (const Json::Value& row : rows) {
            // The opening score is rounded before the current score is added: 10.5 and 20 give 11
            // + 20 = 31, while rounding only the sum 30.5 in the format could give 30. If no row
            // is found the balance is shown blank, not as 0.
            const double init = std::round(vel::billdata::JsonNumber(row, "InitScore"));
            held.Format(L"%.0lf", init + vel::billdata::JsonNumber(row, "CurScore"));
        }
    }
    m_cur.SetWindowTextW(held);
    try {
        CppSQLite3Query q = m_bll.GetVipScoreList(m_strCustName);
        int n = 0;
        for (; !q.eof(); q.nextRow()) {
            CString text;
            text.Format(L"%d", n + 1);
            m_list.InsertItem(n, text);
            m_list.SetItemText(n, 1, q.getStringField(L"CreateDate", L""));
            m_list.SetItemText(n, 2, ScoreTypeText(q.getIntField(L"ScoreType", 0)));
            m_list.SetItemText(n, 3, q.getStringField(L"ScoreBillCode", L""));
            text.Format(L"%.2lf", q.getFloatField(L"Amount", 0.0));
            m_list.SetItemText(n, 4, text);
            text.Format(L"%.0lf", q.getFloatField(L"Score", 0.0));
            m_list.SetItemText(n, 5, text);
            m_list.SetItemText(n, 6, q.getStringField(L"Remark", L""));
            m_list.SetItemText(n, 7, q.getStringField(L"ID", L""));
            ++n;
        }
    } catch (CppSQLite3Exception&) {
        // Rows read before the failure stay in the list.
        Tip(L"读取积分记录失败！");
    }
}

void CCustVipScore::DoScoreExchange(bool bQuiet)
{
    // The typed number is what the customer gives up, so its sign is turned: 50 is saved as -50.
    // An input of 0 becomes -0, which still compares equal to 0 below.
    const double dPoints = m_points.GetDouble() * -1;
    const CString strNote = [&] {
        CString s;
        m_note.GetWindowText(s);
        return s;
    }();
    if (dPoints == 0) {
        if (!bQuiet) Tip(L"积分兑换失败，积分不能为零！");
        return;
    }
    // The 1 is the value that ScoreTypeText shows as 积分兑换.
    const BOOL ok = m_bll.SaveBillScore(m_strCustName, L"", 1, strNote, 0, dPoints);
    Tip(ok ? L"积分兑换成功！" : L"积分兑换失败！");
    // Runs after a failed save too, so the edits are cleared either way and a repeated click stops
    // at the zero check.
    LoadScoreList();
}

void CCustVipScore::OnExchangeClicked()
{
    DoScoreExchange(false);
    if (!m_bEmbedded) return;
    // The card hosting the tab shows the customer's points too.
    CWnd* pTab = GetParent();
    // The page's parent is the tab and the tab's parent is the card. The message is sent whatever
    // the exchange came to, even when zero points were refused, so the card should just read the
    // points again.
    CWnd* pCard = pTab ? pTab->GetParent() : nullptr;
    if (pCard) pCard->SendMessage(MSG_SCORE_CHANGED, SCORE_CHANGED_WPARAM, 0);
}
