/*
 * A window for picking contacts, with a tab per contact group, a keyword search and a tree whose
 * items carry check pictures. A tab click or a search refills the tree through FillTree, and each
 * item keeps its contact's ID as item data. Ticks are written through CCustomerBLL at once, not
 * gathered on confirmation, so the owner is merely told that picking is finished. Confirming,
 * cancelling and closing the frame all just hide the window, which keeps its state for the next
 * time it is shown.
 */
#include "CustCareBookDlg.h"

#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelSubClassWnd.h"

// The dialog gets no parent window. The owner is kept as a plain pointer used only to send
// MSG_PICKED, and this class does not manage its lifetime.
CCustCareBookDlg::CCustCareBookDlg(CWnd* pOwner) : CDialog(IDD, nullptr), m_pOwner(pOwner)
{
    MapMessage(CVelTabBar::MSG_CLICK, &CCustCareBookDlg::OnTabClick);
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CCustCareBookDlg::OnFrameClose);
    MapMessage(CVelSubClassWnd::MSG_PAINT_BACK, &CCustCareBookDlg::OnFramePaint);
    MapCommand(IDC_SEARCH, &CCustCareBookDlg::OnSearch);
    MapCommand(IDC_ALL, &CCustCareBookDlg::OnSelectAll);
    MapCommand(IDC_OK, &CCustCareBookDlg::OnConfirm);
    MapCommand(IDC_HIDE, &CCustCareBookDlg::OnHide);
    MapNotify(NM_CLICK, IDC_TREE, &CCustCareBookDlg::OnTreeClick);
}

CCustCareBookDlg::~CCustCareBookDlg() = default;

DialogTemplate CCustCareBookDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"通讯录";
    t.rect = CRect(0, 0, 520, 560);
    t.inPixels = true;
    t.style = WS_POPUP | WS_CLIPCHILDREN;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"客户：", IDC_GROUP, CRect(56, 100, 200, 122), vis});
    t.items.push_back({L"EDIT", L"", IDC_KEY, CRect(150, 40, 420, 66), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"", IDC_SEARCH, CRect(424, 38, 484, 68), vis | BS_OWNERDRAW});
    t.items.push_back({L"SysTreeView32", L"", IDC_TREE, CRect(56, 126, 500, 490),
                       vis | WS_TABSTOP | WS_BORDER | TVS_SHOWSELALWAYS | TVS_FULLROWSELECT});
    t.items.push_back({L"BUTTON", L"全选", IDC_ALL, CRect(56, 508, 140, 530), vis | BS_AUTOCHECKBOX});
    t.items.push_back({L"BUTTON", L"确定", IDC_OK, CRect(320, 502, 400, 534), vis | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"取消", IDC_HIDE, CRect(410, 502, 490, 534), vis | BS_OWNERDRAW});
    return t;
}

BOOL CCustCareBookDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // 1. The skinned frame; nothing picked yet.
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, false, true, false, CString());
    // Picks are stored outside the window and can outlast an earlier one, so they are cleared
    // before the user can tick anything.
    m_bll.ClearContactChecks();
    m_group.SubclassDlgItem(IDC_GROUP, this);
    m_groupFont.CreateFont(14, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"宋体");
    m_group.SetTextFont(&m_groupFont);
    m_key.SubclassDlgItem(IDC_KEY, this);
    m_search.SubclassDlgItem(IDC_SEARCH, this);
    m_search.SetBackgroundImage(L"\\images\\customer\\phonebook\\search_normal.png",
                                L"\\images\\customer\\phonebook\\search_on.png",
                                L"\\images\\customer\\phonebook\\search_press.png");
    m_search.SetWindowTextW(L"搜索");
    m_tree.SubclassDlgItem(IDC_TREE, this);
    m_all.SubclassDlgItem(IDC_ALL, this);
    m_ok.SubclassDlgItem(IDC_OK, this);
    m_ok.SetRedBtn(1);
    m_hide.SubclassDlgItem(IDC_HIDE, this);
    // 2. One tab per contact group.
    m_tabs.Create(CRect(20, 100, 50, 500), this, IDC_TABS);
    const Json::Value groups = m_bll.GetContactGroups();
    // IDs count only the tabs added: with the groups A, one without a name and C, A gets 1 and C
    // gets 2. OnTabClick goes by the caption, so the IDs need not match anything stored.
    int id = 1;
    if (groups.isArray())
        for (const Json::Value& g : groups)
            if (g.isMember("BaseName") && !g["BaseName"].isNull()) m_tabs.AddItem(id++, CString(g["BaseName"].asString()));
    // 3. The check pictures, then the customers.
    CBitmap states;
    // The bitmap is a strip of 13×13 pictures in which magenta is transparent. If it cannot be
    // loaded the tree still works, but without check pictures.
    if (states.LoadBitmap(CUtil::GetCurrentPath() + L"\\images\\customer\\phonebook\\treestates.bmp")) {
        m_states.Create(13, 13, ILC_COLOR24 | ILC_MASK, 4, 0);
        m_states.Add(&states, RGB(255, 0, 255));
        m_tree.SetImageList(&m_states, TVSIL_STATE);
    }
    FillTree(L"客户", L"");
    return TRUE;
}

// Rebuilds the tree from one query. Drawing is off while rows are added and comes back on after
// the catch block, so a failed query cannot leave the tree frozen. Rows added before a failure
// stay.
void CCustCareBookDlg::FillTree(CString strGroup, CString strKey)
{
    if (strGroup.IsEmpty()) strGroup = L"客户";
    CUtil::GetSafeString(strKey);
    m_tree.SetRedraw(FALSE);
    m_tree.DeleteAllItems();
    try {
        CppSQLite3Query q = m_bll.GetContactsByGroup(strGroup, strKey);
        // numFields is tested first, so a query without a result set ends the loop before eof is
        // asked.
        for (; q.numFields() > 0 && !q.eof(); q.nextRow()) {
            const CString vip = q.getStringField(L"VipTypeName", L"");
            // The label reads " card type / company / contact / phone". Without a card type that
            // part and its slash are left out, giving " company / contact / phone".
            CString text = L" ";
            if (!vip.IsEmpty()) text += vip + L" / ";
            text += q.getStringField(L"CompanyName", L"") + CString(L" / ") + q.getStringField(L"ContactName", L"") +
                    L" / " + q.getStringField(L"ContactPhone", L"");
            // Items are inserted without a parent, so the tree is flat. OnSelectAll depends on
            // that, since it walks only the root item and its siblings.
            HTREEITEM item = m_tree.InsertItem(text);
            m_tree.SetItemData(item, static_cast<DWORD_PTR>(q.getIntField(L"ID", 0)));
            // The state picture index has to be shifted into the state bits, which the macro does.
            // The qualified call uses the plain CTreeCtrl version and not that of CVelTreeCtrl.
            m_tree.CTreeCtrl::SetItemState(item, INDEXTOSTATEIMAGEMASK(CVelTreeCtrl::STATE_UNCHECKED), TVIS_STATEIMAGEMASK);
        }
    } catch (CppSQLite3Exception&) {
    }
    m_tree.SetRedraw(TRUE);
    m_tree.Invalidate();
}

// Remembers the group, because OnSearch and OnSelectAll both work on m_strGroup.
LRESULT CCustCareBookDlg::OnTabClick(WPARAM wParam, LPARAM)
{
    const auto* item = reinterpret_cast<const tagTabBarItem*>(wParam);
    if (!item) return 0;
    m_strGroup = item->strCaption;
    m_group.SetWindowTextW(m_strGroup + L"：");
    // The keyword box keeps its text; the new group is shown whole.
    FillTree(m_strGroup, L"");
    return 0;
}

// Searches within the group chosen last; an empty box shows the whole group again.
void CCustCareBookDlg::OnSearch()
{
    m_strKey = m_key.GetWindowStr();
    FillTree(m_strGroup, m_strKey);
}

// The tree handles the click first and reports whether it fell on a check picture. A click on the
// text leaves the stored picks as they are.
void CCustCareBookDlg::OnTreeClick(NMHDR*, LRESULT* pResult)
{
    if (pResult) *pResult = 0;
    LRESULT onIcon = 0;
    m_tree.OnStateIconClick(nullptr, &onIcon);
    if (!onIcon) return;
    // The click notification carries no position, so the item is found from the cursor, converted
    // to the tree's coordinates.
    CPoint pt;
    ::GetCursorPos(&pt);
    m_tree.ScreenToClient(&pt);
    UINT flags = 0;
    HTREEITEM hit = m_tree.HitTest(pt, &flags);
    if (!hit) return;
    const int id = static_cast<int>(m_tree.GetItemData(hit));
    // Read after the tree has handled the click, so what is stored matches the picture now shown.
    m_bll.SetContactChecked(id, m_tree.GetCheckIndex(hit) == CVelTreeCtrl::STATE_CHECKED ? 1 : 0);
    m_tree.SelectItem(hit);
}

// With a keyword in the box each item shown is stored on its own. With an empty box the loop
// changes only pictures, and one call after it stores the group.
void CCustCareBookDlg::OnSelectAll()
{
    const int on = m_all.GetCheck() ? 1 : 0;
    const UINT state = on ? CVelTreeCtrl::STATE_CHECKED : CVelTreeCtrl::STATE_UNCHECKED;
    const bool whole = m_key.GetWindowStr().IsEmpty();
    for (HTREEITEM h = m_tree.GetRootItem(); h; h = m_tree.GetNextSiblingItem(h)) {
        m_tree.SetItemState(h, INDEXTOSTATEIMAGEMASK(state), TVIS_STATEIMAGEMASK, 1);
        if (!whole) m_bll.SetContactChecked(static_cast<int>(m_tree.GetItemData(h)), on);
    }
    // Without a keyword the whole group, the contacts not shown included.
    if (whole) m_bll.SetGroupContactsChecked(m_strGroup, on);
}

void CCustCareBookDlg::OnConfirm()
{
    // SendMessage returns only after the owner has handled the message, so the picks are read
    // before the window disappears.
    if (m_pOwner && m_pOwner->IsWindow()) m_pOwner->SendMessage(MSG_PICKED, 0, 0);
    ShowWindow(SW_HIDE);
}

LRESULT CCustCareBookDlg::OnFrameClose(WPARAM, LPARAM)
{
    // Hidden, not destroyed, so the same object can be shown again. A dialog procedure passes a
    // message's result through DWLP_MSGRESULT, hence the value is set there too.
    ShowWindow(SW_HIDE);
    ::SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, 1);
    return 1;
}

// Enter searches when the keyword box has the focus and is swallowed elsewhere, so it cannot set
// off a default button. Other keys, Escape included, go on to the base class.
BOOL CCustCareBookDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        if (pMsg->hwnd == m_key.GetSafeHwnd()) OnSearch();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Under the frame's title: the header skin across the width, the book's
// icon, the search box's back and the line under the header.
LRESULT CCustCareBookDlg::OnFramePaint(WPARAM wParam, LPARAM lParam)
{
    const HDC hdc = reinterpret_cast<HDC>(wParam);
    const RECT* frame = reinterpret_cast<const RECT*>(lParam);
    if (!hdc || !frame) return 0;
    const int width = frame->right - frame->left;
    CVelImageMgr* images = CVelImageMgr::GetInstance();
    images->GetImage(L"\\images\\customer\\phonebook\\bg.png")->Draw(hdc, CRect(0, 0, width, 89));
    images->GetImage(L"\\images\\customer\\phonebook\\通讯录.png")->Draw(hdc, CRect(20, 40, 44, 64));
    // This back surrounds both the keyword box (x 150 to 420) and the search button (x 424 to 484)
    // of the template, so moving either means moving it too.
    images->GetImage(L"\\images\\customer\\phonebook\\search_bg.png")->Draw(hdc, CRect(146, 36, 488, 70));
    CDC* dc = CDC::FromHandle(hdc);
    dc->FillSolidRect(CRect(0, 89, width, 90), RGB(210, 210, 210));
    return 1;
}
