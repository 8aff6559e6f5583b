/*
 * Shows one user's rights as a ticked tree and writes the edited result to T_User_Privilege.
 * LoadPrivilegeTree fills the tree, then records its boxes in m_loadedStates and the user's codes
 * in m_loadedCodes as the baseline. On save, CodesToSave has Collect find the boxes that differ
 * from that baseline and falls back on the loaded codes for the rest; OnSavePrivileges then
 * replaces the rows in one transaction. SetEmployee has to come first, because m_strUserID names
 * the user a save writes to, even while another user's rights are displayed.
 */
#include "EmpPrivilegeDlg.h"

#include "DBAdapter.h"
#include "EmpPages.h"
#include "EmployeeData.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelSubClassWnd.h"

#include <set>

namespace {

void Tip(CWnd* wnd, const wchar_t* text) { ShowToolTips(text, wnd, 96, 0, 0, 1000, 380, 32); }

// Shows the wait cursor for the lifetime of the object, so an exception or early return still puts
// the old one back.
class CWaitCursor {
public:
    CWaitCursor() : m_old(::SetCursor(::LoadCursor(nullptr, IDC_WAIT))) {}
    // SetCursor returns null when no cursor was shown before; the arrow is used then.
    ~CWaitCursor() { ::SetCursor(m_old ? m_old : ::LoadCursor(nullptr, IDC_ARROW)); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    HCURSOR m_old;
};

} // namespace

CEmpPrivilegeDlg::CEmpPrivilegeDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_SAVE, &CEmpPrivilegeDlg::OnSavePrivileges);
    MapCommand(IDC_CLOSE, &CEmpPrivilegeDlg::OnCloseButton);
    MapCommand(IDC_ALL, &CEmpPrivilegeDlg::OnSelectAll);
    MapControl(CBN_SELCHANGE, IDC_REFERENCE, &CEmpPrivilegeDlg::OnReferenceChanged);
    MapNotify(TVN_SELCHANGED, IDC_TREE, &CEmpPrivilegeDlg::OnTreeSelChanged);
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CEmpPrivilegeDlg::OnFrameClose);
    MapMessage(CVelSubClassWnd::MSG_PAINT_BACK, &CEmpPrivilegeDlg::OnFramePaint);
}

CEmpPrivilegeDlg::~CEmpPrivilegeDlg() = default;

DialogTemplate CEmpPrivilegeDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 566, 413);
    t.inPixels = true;
    t.style = WS_POPUP | WS_CLIPCHILDREN;
    t.fontFace = L"MS Shell Dlg";
    t.fontSize = 8;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"", IDC_HEADING, CRect(15, 5, 200, 30), vis});
    t.items.push_back({L"STATIC", L"参考员工权限：", IDC_REFERENCE_LABEL, CRect(260, 12, 350, 32), vis});
    t.items.push_back({L"SysTreeView32", L"", IDC_TREE, CRect(30, 50, 536, 363),
                       vis | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS});
    t.items.push_back({L"BUTTON", L"全选", IDC_ALL, CRect(30, 383, 130, 403), vis | WS_TABSTOP | BS_AUTOCHECKBOX});
    t.items.push_back({L"BUTTON", L"保存", IDC_SAVE, CRect(376, 376, 451, 403), vis | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"关闭", IDC_CLOSE, CRect(461, 376, 536, 403), vis | WS_TABSTOP});
    return t;
}

void CEmpPrivilegeDlg::SetEmployee(const CString& strUserID, const CString& strUserName)
{
    m_strUserID = strUserID;
    m_strUserName = strUserName;
}

void CEmpPrivilegeDlg::SetHeading()
{
    CString text;
    text.Format(L"请为：“%s”设置权限：", m_strUserName.GetString());
    m_heading.SetWindowTextW(text);
}

BOOL CEmpPrivilegeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, false, true, false, CString());
    m_heading.SubclassDlgItem(IDC_HEADING, this);
    m_heading.SetTextColor(RGB(0, 0, 255));
    SetHeading();
    m_save.SubclassDlgItem(IDC_SAVE, this);
    m_save.SetBackgroundImage(L"\\images\\btn\\public\\redbtn_normal.png", L"\\images\\btn\\public\\redbtn_on.png",
                              L"\\images\\btn\\public\\redbtn_down.png");
    m_save.SetTextColor(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                        RGB(190, 190, 190));
    m_close.SubclassDlgItem(IDC_CLOSE, this);
    m_all.SubclassDlgItem(IDC_ALL, this);
    m_tree.SubclassDlgItem(IDC_TREE, this);

    // Created here and not by the template, so it needs the dialog font set by hand. The 200
    // pixels of height include the dropped list.
    m_reference.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(350, 8, 536, 208),
                       this, IDC_REFERENCE);
    m_reference.SetFont(GetFont());
    m_reference.InsertString(0, L"请选择参考员工");
    const Json::Value others = GetOperatorsExcept(m_strUserName);
    if (others.isArray())
        for (const Json::Value& row : others) m_reference.AddString(CString(row["UserName"].asString().c_str()));
    m_reference.SetCurSel(0);

    CBitmap states;
    if (states.LoadBitmap(CUtil::GetCurrentPath() + L"\\images\\employee\\privtree_state.bmp")) {
        // The tree uses the image list without owning it, so m_states is a member. If the bitmap
        // can't be loaded, the tree is still filled.
        m_states.Create(13, 13, ILC_COLOR24 | ILC_MASK, 4, 0);
        m_states.Add(&states, RGB(255, 0, 255));
        m_tree.SetImageList(&m_states, TVSIL_STATE);
    }
    LoadPrivilegeTree(m_strUserID);
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

// Ties the tree to all four sides and the buttons to the bottom. At 566 by 413 pixels this gives
// the template's own places: the tree is 506 by 313 and the close button starts at 461, 376.
void CEmpPrivilegeDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // A size message can arrive before OnInitDialog has attached the controls; OnInitDialog calls
    // this again once they exist.
    if (!m_tree.IsWindow() || !m_save.IsWindow()) return;
    m_heading.MoveWindow(15, 5, 185, 25);
    m_tree.MoveWindow(30, 50, cx - 60, cy - 100);
    m_all.MoveWindow(30, cy - 30, 100, 20);
    m_close.MoveWindow(cx - 105, cy - 37, 75, 27);
    m_save.MoveWindow(cx - 190, cy - 37, 75, 27);
}

// Rebuilds the tree from the rows of strUserID, which may be the reference user and not
// m_strUserID. The query has to list a parent before its children, since a row is hung under the
// latest row of the level above. An empty ID leaves the present tree and baseline as they are.
void CEmpPrivilegeDlg::LoadPrivilegeTree(const CString& strUserID)
{
    if (strUserID.IsEmpty() || !m_tree.IsWindow()) return;
    SetHeading();
    m_tree.SetRedraw(FALSE);
    m_tree.DeleteAllItems();
    HTREEITEM level1 = nullptr, level2 = nullptr;
    CppSQLite3Query q = GetUserPrivilegeList(strUserID);
    for (; !q.eof(); q.nextRow()) {
        const int level = q.getIntField(L"Level", 0);
        HTREEITEM parent;
        if (level == 1) parent = TVI_ROOT;
        else if (level == 2 && level1) parent = level1;
        else if (level == 3 && level2) parent = level2;
        else continue;
        HTREEITEM item = m_tree.InsertItem(q.getStringField(L"Name", L""), parent);
        m_tree.CTreeCtrl::SetItemState(item, INDEXTOSTATEIMAGEMASK(CVelTreeCtrl::STATE_UNCHECKED), TVIS_STATEIMAGEMASK);
        m_tree.SetItemData(item, static_cast<DWORD_PTR>(q.getIntField(L"ID", 0)));
        // A new first-level row forgets the second-level one, so a level 3 row that follows
        // directly is skipped and doesn't land under the former branch.
        if (level == 1) level1 = item, level2 = nullptr;
        else if (level == 2) level2 = item;
        // Only leaves read IsSelect, so a right held by a parent row itself is known from
        // m_loadedCodes alone.
        if (q.getIntField(L"IsLeaf", 0) == 1) {
            const UINT state = q.getIntField(L"IsSelect", 0) == 1 ? CVelTreeCtrl::STATE_CHECKED : CVelTreeCtrl::STATE_UNCHECKED;
            m_tree.SetItemState(item, INDEXTOSTATEIMAGEMASK(state), TVIS_STATEIMAGEMASK, 1);
        }
    }
    q.finalize();
    m_loadedStates.clear();
    m_nAllClicked = 0;
    // Taken after the last row is in, since the boxes of parents may still change while leaves are
    // being ticked.
    RememberStates(m_tree.GetRootItem());
    m_loadedCodes = UserPrivilegeCodes(strUserID);
    m_tree.SetRedraw(TRUE);
    m_tree.Invalidate();
}

void CEmpPrivilegeDlg::RememberStates(HTREEITEM hItem)
{
    for (; hItem; hItem = m_tree.GetNextSiblingItem(hItem)) {
        m_loadedStates[static_cast<int>(m_tree.GetItemData(hItem))] = m_tree.GetCheckIndex(hItem);
        RememberStates(m_tree.GetChildItem(hItem));
    }
}

// Records a decision only for rows that changed or lie under a changed one, and for ID 1; rows
// left out keep their loaded right. Example: a parent was partly ticked, with child A ticked and B
// not. When the parent and B become ticked, both count as changed and get true; A's box is the
// same as before but gets true from inherited = 1.
void CEmpPrivilegeDlg::Collect(HTREEITEM hItem, std::map<int, bool>& rows, int inherited) const
{
    for (; hItem; hItem = m_tree.GetNextSiblingItem(hItem)) {
        const int id = static_cast<int>(m_tree.GetItemData(hItem));
        const UINT state = m_tree.GetCheckIndex(hItem);
        const auto loaded = m_loadedStates.find(id);
        const bool changed = m_nAllClicked != 0 || loaded == m_loadedStates.end() || loaded->second != state;
        // A box ticked or unticked whole carries its subtree with it; a box
        // that changed only to partly ticked decides itself alone.
        int below = inherited;
        // The row with ID 1 is always given, whatever its box shows.
        if (id == 1) rows[id] = true;
        else if (changed) rows[id] = state != CVelTreeCtrl::STATE_UNCHECKED;
        else if (inherited >= 0) rows[id] = inherited == 1;
        if (changed && state != CVelTreeCtrl::STATE_PARTIAL) below = state == CVelTreeCtrl::STATE_CHECKED ? 1 : 0;
        Collect(m_tree.GetChildItem(hItem), rows, below);
    }
}

// The tree knows IDs and the rights are codes, so the catalogue is read to link them and to find
// parents. Suppose X is held but not shown, and its parent P is shown: unticking P drops X, while
// leaving P and its ancestors alone keeps X only if P was among the loaded codes.
std::set<CString> CEmpPrivilegeDlg::CodesToSave() const
{
    std::map<int, bool> changed;
    Collect(m_tree.GetRootItem(), changed, -1);
    std::map<CString, CString> parentOf;
    std::map<CString, int> idOf;
    for (CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(L"SELECT ID,Code,ParentCode FROM T_Privilege", {});
         !q.eof(); q.nextRow()) {
        const CString code = q.getStringField(1, L"");
        idOf[code] = q.getIntField(0, 0);
        parentOf[code] = q.getStringField(2, L"");
    }
    // A shown row: given or taken when its box changed, else as loaded.
    auto decided = [&](const CString& code, bool* held) {
        const auto id = idOf.find(code);
        if (id == idOf.end() || !m_loadedStates.count(id->second)) return false;
        const auto c = changed.find(id->second);
        *held = c != changed.end() ? c->second : m_loadedCodes.count(code) > 0;
        return true;
    };
    std::set<CString> codes;
    for (const auto& [code, id] : idOf) {
        bool held = false;
        if (decided(code, &held) && held) codes.insert(code);
    }
    // A code the tree does not show follows its nearest shown ancestor: kept
    // while that stays held; with none shown it stays as it was.
    for (const CString& code : m_loadedCodes) {
        bool held = false;
        if (decided(code, &held)) continue;
        // Stays true when the walk finds no shown ancestor, as decided leaves the flag untouched
        // when it returns false. A code outside the catalogue has no parent entry and is kept this
        // way.
        bool ancestorHeld = true;
        for (CString up = parentOf.count(code) ? parentOf[code] : CString(); !up.IsEmpty();
             up = parentOf.count(up) ? parentOf[up] : CString())
            if (decided(up, &ancestorHeld)) break;
        if (ancestorHeld) codes.insert(code);
    }
    return codes;
}

void CEmpPrivilegeDlg::OnSavePrivileges()
{
    if (m_strUserID.IsEmpty()) return;
    // Asked again here: the dialog stays open while the operator changes.
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"050103")) {
        Tip(this, vel::employee::kNoRight);
        return;
    }
    const std::set<CString> wanted = CodesToSave();
    bool saved = false;
    {
        CWaitCursor wait;
        try {
            CDBAdapter& db = *CDBAdapter::GetInstance();
            // An operator other than the administrator gives and takes only
            // the codes he holds himself; the employee's others stay.
            const bool limited = !vel::employee::IsAdministrator();
            // Example: the operator holds A and B, the employee A and C, and the ticks ask for B
            // and C. A and B are deleted, B is inserted, and C is passed over because the operator
            // lacks it, so its old row remains.
            const std::set<CString> held = limited ? UserPrivilegeCodes(CUtil::GetCurUser()) : std::set<CString>();
            // The old rights go, the new ones come and the packet is written as one.
            saved = EmpInTransaction([&] {
                // The ID is bound as a number, so text that isn't a whole number ends the save
                // before a row is deleted.
                if (!IsWholeNumberText(m_strUserID)) return false;
                const long long user = std::wcstoll(m_strUserID, nullptr, 10);
                // Codes outside the catalogue are no box of the tree: they
                // stay, unless "全选" cleared everything.
                if (!limited)
                    db.ExecBound(L"DELETE FROM T_User_Privilege WHERE UserID=? AND (?=2 OR PrivCode IN (SELECT Code "
                                 L"FROM T_Privilege))",
                                 {user, m_nAllClicked});
                for (const CString& code : held)
                    db.ExecBound(L"DELETE FROM T_User_Privilege WHERE UserID=? AND PrivCode=?", {user, code});
                // In catalogue order, as the tree listed them.
                for (CppSQLite3Query q = db.QueryBound(L"SELECT Code FROM T_Privilege ORDER BY OrderID", {}); !q.eof();
                     q.nextRow()) {
                    const CString code = q.getStringField(0, L"");
                    if (!wanted.count(code) || (limited && !held.count(code))) continue;
                    db.ExecBound(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (?,?)", {user, code});
                }
                // Made after the rows are changed and still inside the lambda, so a result other
                // than 1 makes the whole step report failure.
                return CVelDataCommon::MakeEmpPrivDataFile(m_strUserID, 1, L"") == 1;
            });
        } catch (...) {
            saved = false;
        }
    }
    // On failure the dialog stays open with its ticks, so the save can be tried again.
    if (!saved) {
        Tip(this, L"员工权限设置失败，请稍后重试！");
        return;
    }
    Tip(this, L"员工权限设置成功！");
    ShowWindow(SW_HIDE);
}

void CEmpPrivilegeDlg::OnCloseButton() { ShowWindow(SW_HIDE); }

// Loops over the first-level rows only and relies on CVelTreeCtrl to pass the state down.
// m_nAllClicked stays set until the next load, so after later single clicks every box still counts
// as changed.
void CEmpPrivilegeDlg::OnSelectAll()
{
    const UINT state = m_all.GetCheck() ? CVelTreeCtrl::STATE_CHECKED : CVelTreeCtrl::STATE_UNCHECKED;
    // Every box is the user's choice now; cleared, it clears what no box shows too.
    m_nAllClicked = m_all.GetCheck() ? 1 : 2;
    for (HTREEITEM h = m_tree.GetRootItem(); h; h = m_tree.GetNextSiblingItem(h))
        m_tree.SetItemState(h, INDEXTOSTATEIMAGEMASK(state), TVIS_STATEIMAGEMASK, 1);
}

// A load replaces m_loadedCodes but not m_strUserID. If the employee holds A and the reference B,
// an administrator who picks the reference and saves gives the employee B and takes A.
void CEmpPrivilegeDlg::OnReferenceChanged()
{
    const int sel = m_reference.GetCurSel();
    if (sel < 0) return;
    CString name;
    m_reference.GetLBText(sel, name);
    // Only what is shown changes; a save gives this employee those ticks.
    if (name.Find(L"请选择") >= 0) LoadPrivilegeTree(m_strUserID);
    else LoadPrivilegeTree(GetUserIDByName(name));
}

void CEmpPrivilegeDlg::OnTreeSelChanged(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CPoint pt;
    ::GetCursorPos(&pt);
    m_tree.ScreenToClient(&pt);
    UINT flags = 0;
    HTREEITEM hit = m_tree.HitTest(pt, &flags);
    if (hit && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))) {
        m_tree.SetFocus();
        // SelectItem raises this notification again; the comparison keeps the second pass from
        // selecting once more.
        if (m_tree.GetSelectedItem() != hit) m_tree.SelectItem(hit);
    }
}

LRESULT CEmpPrivilegeDlg::OnFrameClose(WPARAM, LPARAM)
{
    ShowWindow(SW_HIDE);
    // Kept, not ended: the opener shows it again.
    ::SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, 1);
    return 1;
}

BOOL CEmpPrivilegeDlg::PreTranslateMessage(MSG* pMsg)
{
    // Enter is swallowed before the dialog can treat it as a button press or as OK.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}
