/*
 * Shows and edits one prescription set at a time in a grid of four rows, with a list of bill codes
 * for stepping through the stored sets. The current set is held twice, as m_strBillCode and as the
 * index m_nPos into m_codes, and both have to move together. To show a customer, call SetCustName
 * and ResetPosition, then LoadBillCodeList, which picks a code, and then LoadGlassesGrid(0), which
 * reads the set under that code. Typing goes through one floating edit that copies its text into
 * the clicked cell, and saving reads the grid, not the edit.
 */
#include "CustExGlasses.h"

#include "CardCommon.h"
#include "Util.h"

using namespace vel::cards;

namespace {

// Titles 2 to 7 are also the keys under which the values are stored. Changing one makes rows
// already saved come back empty in that column.
const wchar_t* const kTitles[8] = {L"", L"", L"S 球镜", L"C 柱镜", L"AX轴位", L"PD瞳位", L"PH瞳高", L"ADD下加光"};
// Shares of the grid width; they add up to 1.00 (0.06 + 0.10 + 6 x 0.14).
const double kWidths[8] = {0.06, 0.10, 0.14, 0.14, 0.14, 0.14, 0.14, 0.14};
// The two characters of each pair run down two rows, so rows 0 and 1 are distance, rows 2 and 3
// near, right eye before left.
const wchar_t* const kCol0[4] = {L"远", L"用", L"近", L"用"};
const wchar_t* const kCol1[4] = {L"R 右", L"L 左", L"R 右", L"L 左"};

} // namespace

DialogTemplate CCustExGlasses::GetTemplate() const
{
    DialogTemplate t = ChildTemplate(760, 200);
    AddCtl(t, L"STATIC", L"日期", 2062);
    AddCtl(t, L"SysDateTimePick32", L"", IDC_DATE, WS_TABSTOP);
    AddCtl(t, L"STATIC", L"镜片品种型号", 2161);
    AddCtl(t, L"EDIT", L"", IDC_MODEL, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddCtl(t, L"BUTTON", L"保存", IDC_SAVE, WS_TABSTOP | BS_OWNERDRAW);
    AddCtl(t, L"BUTTON", L"新配镜", IDC_NEW, WS_TABSTOP | BS_OWNERDRAW);
    AddCtl(t, L"BUTTON", L"<", IDC_PREV, WS_TABSTOP | BS_OWNERDRAW);
    AddCtl(t, L"STATIC", L"", IDC_POS);
    AddCtl(t, L"BUTTON", L">", IDC_NEXT, WS_TABSTOP | BS_OWNERDRAW);
    return t;
}

BOOL CCustExGlasses::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_dateLabel.SubclassDlgItem(2062, this);
    m_modelLabel.SubclassDlgItem(2161, this);
    m_pos.SubclassDlgItem(IDC_POS, this);
    m_date.SubclassDlgItem(IDC_DATE, this);
    m_date.SetFormat(L"yyyy-MM-dd");
    m_model.SubclassDlgItem(IDC_MODEL, this);
    m_save.SubclassDlgItem(IDC_SAVE, this);
    m_save.SetRedBtn(1);
    m_new.SubclassDlgItem(IDC_NEW, this);
    m_prev.SubclassDlgItem(IDC_PREV, this);
    m_next.SubclassDlgItem(IDC_NEXT, this);
    m_grid.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), this, IDC_GRID);
    m_grid.SetHeaderShow(1, 24);
    m_grid.SetItemHeight(24);
    for (int i = 0; i < 8; ++i) m_grid.InsertColumn(i, kTitles[i], i < 2 ? LVCFMT_CENTER : LVCFMT_RIGHT, 0);
    // The in-place editor floats over the grid's cell.
    m_cell.Create(WS_CHILD | ES_AUTOHSCROLL, CRect(0, 0, 10, 21), this, IDC_CELL);
    MapCommand(IDC_SAVE, &CCustExGlasses::OnSaveClicked);
    MapCommand(IDC_NEW, &CCustExGlasses::OnNewSet);
    MapCommand(IDC_PREV, &CCustExGlasses::OnPrev);
    MapCommand(IDC_NEXT, &CCustExGlasses::OnNext);
    MapMessage(CVelListCtrlBase::MSG_CLICK, &CCustExGlasses::OnCellClick);
    MapControl(EN_CHANGE, IDC_CELL, &CCustExGlasses::OnCellChange);
    MapControl(EN_KILLFOCUS, IDC_CELL, &CCustExGlasses::OnCellKillFocus);
    LoadGlassesGrid(1);
    return TRUE;
}

void CCustExGlasses::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // WM_SIZE can arrive before OnInitDialog has created the grid.
    if (!m_grid.GetSafeHwnd()) return;
    m_dateLabel.MoveWindow(5, 5, 28, 20);
    m_date.MoveWindow(35, 2, 100, 24);
    m_modelLabel.MoveWindow(145, 5, 85, 20);
    m_model.MoveWindow(230, 2, 150, 24);
    m_save.MoveWindow(390, 1, 60, 26);
    m_new.MoveWindow(460, 1, 60, 26);
    m_prev.MoveWindow(570, 1, 28, 26);
    // Allows 12 pixels a character: "第1条/共3条" has 7, giving 84 pixels, so the next button starts
    // at x = 684.
    const int w = 12 * PositionText().GetLength();
    m_pos.MoveWindow(600, 5, w, 20);
    m_next.MoveWindow(600 + w, 1, 28, 26);
    m_grid.MoveWindow(0, 28, cx, std::max(0, cy - 28));
    for (int i = 0; i < 8; ++i) m_grid.SetColumnWidth(i, static_cast<int>((cx - 4) * kWidths[i]));
}

BOOL CCustExGlasses::PreTranslateMessage(MSG* pMsg)
{
    // Swallows Esc and Enter before the dialog code sees them, also while the cell editor has the
    // focus.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

CString CCustExGlasses::PositionText() const
{
    CString s;
    // m_nPos counts from 0 and the text from 1; an empty list shows 0 of 0.
    s.Format(L"第%d条/共%d条", m_codes.empty() ? 0 : m_nPos + 1, static_cast<int>(m_codes.size()));
    return s;
}

void CCustExGlasses::ShowPosition()
{
    m_pos.SetWindowText(PositionText());
    CRect rc;
    GetClientRect(&rc);
    // The text can change length, for example from 9 to 10, so the label and the next button are
    // laid out again.
    OnSize(0, rc.Width(), rc.Height());
}

void CCustExGlasses::LoadBillCodeList()
{
    m_codes.clear();
    if (!m_strCustName.IsEmpty()) {
        try {
            CppSQLite3Query q = m_bll.GetGlassesBillCodeListQ(m_strCustName);
            for (; !q.eof(); q.nextRow()) {
                const CString code = q.getStringField(L"BillCode", L"");
                m_codes.push_back(code);
                // Without a current code the first one listed is taken. Otherwise the index is
                // looked up again: with codes A, B, C and current code B, m_nPos becomes 1.
                if (m_strBillCode.IsEmpty()) {
                    m_strBillCode = code;
                    m_nPos = 0;
                } else if (code == m_strBillCode) {
                    m_nPos = static_cast<int>(m_codes.size()) - 1;
                }
            }
        } catch (CppSQLite3Exception&) {
        }
    }
}

// A nonzero bNewSet gives an empty grid with today's date; 0 reads the set stored under
// m_strBillCode. The code itself is not cleared for a new set, so OnNewSet does that beforehand.
void CCustExGlasses::LoadGlassesGrid(int bNewSet)
{
    m_grid.DeleteAllItems();
    m_cell.ShowWindow(SW_HIDE);
    if (m_strCustName.IsEmpty()) {
        m_cell.SetWindowTextW(L"");
        m_strBillCode.Empty();
        m_codes.clear();
        m_nPos = 0;
    }
    for (int r = 0; r < 4; ++r) {
        m_grid.InsertItem(r, kCol0[r]);
        m_grid.SetItemText(r, 1, kCol1[r]);
    }
    COleDateTime date = COleDateTime::GetCurrentTime();
    CString model;
    if (!bNewSet && !m_strCustName.IsEmpty()) {
        try {
            CppSQLite3Query q = m_bll.GetGlassesHistoryQ(m_strCustName, m_strBillCode);
            // Reads at most four records, one for each grid row. Date and model are taken from
            // each record in turn, so the last one read decides. A record without values still
            // uses up its row, because the loop header advances both counters on continue.
            for (int r = 0; r < 4 && !q.eof(); q.nextRow(), ++r) {
                date = ParseDate(q.getStringField(L"GlassesDate", L""));
                model = q.getStringField(L"GlassesModel", L"");
                const CString info = q.getStringField(L"GlassesInfo", L"");
                if (info.IsEmpty()) continue;
                Json::Value v;
                Json::Reader reader;
                // Text that is not a JSON object is searched by column title instead, through
                // CUtil::GetSKUValBySKUName.
                const bool json = reader.parse(info.ToUtf8(), v) && v.isObject();
                for (int c = 2; c < 8; ++c)
                    m_grid.SetItemText(r, c, json ? JsonStr(v, CString(kTitles[c]).ToUtf8().c_str())
                                                  : CUtil::GetSKUValBySKUName(kTitles[c], info));
            }
        } catch (CppSQLite3Exception&) {
        }
    }
    m_date.SetTime(date);
    m_model.SetWindowTextW(model);
    if (bNewSet) m_nPos = 0;
    ShowPosition();
}

CString CCustExGlasses::MakeRowJson(int row) const
{
    // Written by the JSON writer: a quote or backslash typed into a cell
    // stays readable (the row is read back as JSON).
    std::vector<std::pair<CString, CString>> pairs;
    // Blank cells are included as empty texts, so a row carries all six titles.
    for (int c = 2; c < 8; ++c) {
        CString text = m_grid.GetItemText(row, c);
        pairs.emplace_back(kTitles[c], text.Trim());
    }
    return OrderedJson(pairs);
}

int CCustExGlasses::SaveGlasses()
{
    if (m_strCustName.IsEmpty()) {
        Tip(this, L"请先保存客户资料！");
        return 0;
    }
    COleDateTime date;
    m_date.GetTime(date);
    const CString model = WndText(&m_model);
    CStringArray rows;
    bool data = false;
    // All four rows are passed on, blank ones too, because a row's place tells which eye and
    // distance it belongs to. One filled cell among the 24 is enough to save; a date or model
    // alone is not.
    for (int r = 0; r < 4; ++r) {
        rows.Add(MakeRowJson(r));
        for (int c = 2; c < 8; ++c) {
            CString t = m_grid.GetItemText(r, c);
            if (!t.Trim().IsEmpty()) data = true;
        }
    }
    if (!data) {
        Tip(this, L"请输入配镜数据！");
        return 0;
    }
    // After OnNewSet the bill code passed here is empty; for a set picked from the list it is that
    // set's code.
    const BOOL ok = m_bll.SaveGlassesHistory(m_strBillCode, m_strCustName, CUtil::COleDateTime2CString(date), model, rows);
    Tip(this, ok ? L"保存配镜历史成功！" : L"保存配镜历史失败！");
    return ok ? 1 : 0;
}

void CCustExGlasses::OnSaveClicked()
{
    if (!SaveGlasses()) return;
    // The list comes first: after a new set the code is still empty, and LoadBillCodeList fills it
    // with the first listed code, which LoadGlassesGrid(0) then reads.
    LoadBillCodeList();
    LoadGlassesGrid(0);
}

void CCustExGlasses::OnNewSet()
{
    // Emptied so that the next save does not go out under the code of the set shown before.
    m_strBillCode.Empty();
    LoadGlassesGrid(1);
}

void CCustExGlasses::OnPrev()
{
    if (m_nPos <= 0) {
        Tip(this, L"已经是第一条！");
        return;
    }
    --m_nPos;
    m_strBillCode = m_codes[static_cast<size_t>(m_nPos)];
    LoadGlassesGrid(0);
}

void CCustExGlasses::OnNext()
{
    // Also covers an empty list, where 0 + 1 >= 0 holds, so m_codes is not indexed out of range.
    if (m_nPos + 1 >= Count()) {
        Tip(this, L"已经是最后一条！");
        return;
    }
    ++m_nPos;
    m_strBillCode = m_codes[static_cast<size_t>(m_nPos)];
    LoadGlassesGrid(0);
}

LRESULT CCustExGlasses::OnCellClick(WPARAM wParam, LPARAM lParam)
{
    // Row and column must be set before the editor gets its text below: SetWindowText raises
    // EN_CHANGE, and OnCellChange would otherwise write the new cell's text into the cell edited
    // before.
    m_nRow = static_cast<int>(wParam);
    m_nCol = static_cast<int>(lParam);
    if (m_nRow < 0 || m_nRow >= 4 || m_nCol < 2 || m_nCol > 7) {
        m_cell.ShowWindow(SW_HIDE);
        return 0;
    }
    CRect rc;
    m_grid.GetSubItemRect(m_nRow, m_nCol, LVIR_BOUNDS, rc);
    // The rectangle is relative to the grid, but the editor is a child of the dialog, so it is
    // converted by way of screen coordinates.
    m_grid.ClientToScreen(&rc);
    ScreenToClient(&rc);
    m_cell.MoveWindow(rc.left, rc.top + 1, rc.Width() - 1, 21);
    m_cell.SetWindowTextW(m_grid.GetItemText(m_nRow, m_nCol));
    m_cell.ShowWindow(SW_SHOW);
    m_cell.SetFocus();
    return 0;
}

void CCustExGlasses::OnCellChange()
{
    // The indexes are -1 until a cell is clicked and again after ResetPosition, so text set in
    // that state does not reach the grid.
    if (m_nRow >= 0 && m_nCol >= 2) m_grid.SetItemText(m_nRow, m_nCol, WndText(&m_cell));
}

void CCustExGlasses::OnCellKillFocus()
{
    // Nothing to store here: OnCellChange has already copied each change into the grid.
    m_cell.ShowWindow(SW_HIDE);
    m_grid.Invalidate();
}
