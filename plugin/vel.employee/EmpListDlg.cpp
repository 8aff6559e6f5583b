/*
 * Shows the employees as cards in a list with a search box, a tool bar and a side panel for the
 * clicked card. LoadList queries the database and hands the cards to the list; it runs at opening
 * and through OnSearch, which the find button, the Enter key and the show-disabled switch share.
 * The list and the tool bar report back through mapped messages, whose handlers act here (delete,
 * privileges) or ask the host for the editor, SMS and report pages by slot code. The side panel
 * paints from its own copy of the clicked card, so it stays valid when the list is refilled.
 */
#include "EmpListDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "EmpPages.h"
#include "EmpPrivilegeDlg.h"
#include "EmployeeApp.h"
#include "EmployeeData.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelImage.h"
#include "VelImageMgr.h"

using namespace vel::employee;

namespace {

// A NULL column comes back as an empty string, so the card fields need no separate null handling.
CString Column(CppSQLite3Query& q, const wchar_t* name) { return q.getStringField(name, L""); }

} // namespace

CEmpListDlg::CEmpListDlg() : CEmpPluginDlg(IDD)
{
    MapMessage(CVelToolBar::MSG_COMMAND, &CEmpListDlg::OnToolBarCommand);
    MapMessage(CVelToolBar::MSG_CHECK, &CEmpListDlg::OnCheckAll);
    MapMessage(MSG_CARD_CLICK, &CEmpListDlg::OnCardClick);
    MapMessage(MSG_CARD_LINK, &CEmpListDlg::OnCardLink);
    MapMessage(MSG_CHECKED, &CEmpListDlg::OnChecked);
    MapCommand(IDC_FIND, &CEmpListDlg::OnSearch);
}

CEmpListDlg::~CEmpListDlg()
{
    // The privilege dialog is owned by the page's top window, not by the page, so it does not go
    // away with this window. Its window is closed here, before m_privilege deletes the object
    // behind it.
    if (m_privilege && m_privilege->IsWindow()) m_privilege->DestroyWindow();
}

DialogTemplate CEmpListDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 640);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.items.push_back({L"STATIC", L"查询条件：", IDC_LABEL, CRect(15, 10, 75, 26), WS_CHILD | WS_VISIBLE});
    t.items.push_back({L"EDIT", L"", IDC_SEARCH, CRect(90, 30, 340, 53), WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                       WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"查询", IDC_FIND, CRect(355, 30, 415, 53), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"更多条件", IDC_MORE, CRect(430, 30, 500, 53), WS_CHILD | BS_OWNERDRAW});
    // The rows are virtual (LVS_OWNERDATA) and drawn by the control, so their content comes from
    // the cards it holds. The rectangles in this template are starting values; OnSize moves the
    // main controls afterwards.
    t.items.push_back({L"SysListView32", L"", IDC_LIST, CRect(0, 110, 795, 640),
                       WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_OWNERDATA | LVS_SINGLESEL});
    t.items.push_back({L"STATIC", L"[查看]", IDC_LINK, CRect(0, 0, 40, 18), WS_CHILD | SS_NOTIFY});
    return t;
}

BOOL CEmpListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Enters the page under the same code that SlotCode returns. OnDestroy of the base compares
    // the two and empties the slot only while it still holds this page.
    CVelEmployeeApp::Get().SetSlot(L"FYGLB01", this);
    m_fontName.CreateFont(14, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"宋体");
    m_fontText.CreateFont(12, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"宋体");
    m_pTop = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\common_top_bg.png");
    m_pFrame = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\costomer_head.png");

    m_label.SubclassDlgItem(IDC_LABEL, this);
    m_search.SubclassDlgItem(IDC_SEARCH, this);
    m_btnFind.SubclassDlgItem(IDC_FIND, this);
    m_btnMore.SubclassDlgItem(IDC_MORE, this);
    m_link.SubclassDlgItem(IDC_LINK, this);
    m_list.SubclassDlgItem(IDC_LIST, this);
    // The list opens filled only for an operator who may look at it.
    if (CDBAdapter::GetInstance()->CheckPrivilege(L"050201")) LoadList(CString());

    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    m_toolBar.SetSaveBtn(0);
    m_toolBar.EnableCheckBox(1);
    struct Item {
        int id;
        const wchar_t *caption, *icon, *tip;
        int width;
    };
    const Item items[] = {
        {ITEM_ADD, L"新增员工", L"add_red.png", L"新增员工", 86},
        {ITEM_SMS, L"发短信", L"sms.png", L"发短信", 78},
        {ITEM_REPORT, L"查看业绩报表", L"rpt.png", L"查看业绩报表", 112},
        {ITEM_PRIVILEGE, L"员工权限", L"custlist.png", L"设置员工权限", 86},
        {ITEM_DISABLED, L"显示停用员工", L"rpt.png", L"显示停用员工", 112},
    };
    for (const Item& it : items)
        m_toolBar.AddItem(it.id, it.caption, CString(L"\\images\\toolbar\\") + it.icon, it.tip, CSize(it.width, 27),
                          it.id == ITEM_ADD ? 1 : 0, 0, 0);

    m_btnFind.SetRedBtn(1);
    m_btnMore.SetBackgroundImage(L"\\images\\toolbar\\btn_on.png", L"\\images\\toolbar\\btn_press.png",
                                 L"\\images\\toolbar\\btn_press.png");
    m_btnMore.SetTextColor(RGB(112, 119, 127), RGB(112, 119, 127), RGB(112, 119, 127), RGB(112, 119, 127),
                           RGB(190, 190, 190));
    m_search.SetTips(L"请输入员工姓名或者拼音首字母进行查询");
    m_link.SetHyLink(CString(), RGB(74, 154, 227));
    m_link.ShowWindow(SW_HIDE);
    CRect rc;
    GetClientRect(&rc);
    // A size message that arrived before the controls were attached was ignored by OnSize, so the
    // first layout is made by hand once everything exists.
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

// Replaces the whole list with the employees matching strSearch; an empty text is what the opening
// page passes. Disabled employees are included according to m_bShowDeleted.
void CEmpListDlg::LoadList(const CString& strSearch)
{
    m_list.ClearAllItem();
    // Declared outside the try block so that rows read before a database error still reach the
    // list.
    std::vector<tagEmployeeListItemInfo*> cards;
    try {
        // The text is looked for as typed: quotes, "%" and "_" only match themselves.
        CppSQLite3Query q = GetEmployeeList(strSearch, m_bShowDeleted);
        // A query without columns has no rows to step through, so numFields is tested before eof.
        for (; q.numFields() > 0 && !q.eof(); q.nextRow()) {
            auto* c = new tagEmployeeListItemInfo;
            c->strID = Column(q, L"ID");
            c->strEmployeeNo = Column(q, L"EmployeeNo");
            c->strUserName = Column(q, L"UserName");
            c->strSex = Column(q, L"Sex");
            c->strBirthday = Column(q, L"Birthday");
            c->strTel = Column(q, L"Tel");
            c->strEmail = Column(q, L"Email");
            c->strPosition = Column(q, L"Position");
            c->strAddr = Column(q, L"Addr");
            c->strRemark = Column(q, L"Remark");
            c->strHeadPic = Column(q, L"HeadPic");
            c->strImg = Column(q, L"Img");
            cards.push_back(c);
        }
    } catch (CppSQLite3Exception&) {
        // Logged by the adapter: the list shows what was read.
    }
    // The cards go over as raw pointers and are not deleted here, so nothing in this method may
    // free them after the call.
    m_list.AddVelList(cards);
    // The first load runs in OnInitDialog before the tool bar is created, hence the window test.
    // Later loads clear the select-all box, because a tick set for the former cards says nothing
    // about the new ones.
    if (m_toolBar.IsWindow()) m_toolBar.SetCheckBox(0);
}

void CEmpListDlg::OnSearch()
{
    // The use is counted before the privilege test, so refused searches count as well.
    CountUsage(this, L"050201");
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"050201")) {
        Tip(this, kNoRight);
        return;
    }
    LoadList(m_search.GetWindowStr());
}

BOOL CEmpListDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        // Escape and Enter are swallowed so that the dialog's default handling never sees them in
        // this page. Enter starts a search only while the search box has the focus.
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
        if (pMsg->wParam == VK_RETURN) {
            if (::GetFocus() == m_search.GetSafeHwnd()) OnSearch();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CEmpListDlg::OnToolBarCommand(WPARAM wParam, LPARAM)
{
    switch (static_cast<int>(wParam)) {
    case ITEM_ADD:
        CountUsage(this, L"050203");
        if (!CDBAdapter::GetInstance()->CheckPrivilege(L"0501")) {
            Tip(this, kNoRight);
            break;
        }
        // Arg passes a bare pointer into the temporary CString, which lives until the end of this
        // statement. The host can therefore rely on it during the call, but not afterwards.
        HostCommand(100, Arg(CString(L"FXJYG01")));
        break;
    case ITEM_SMS:
        CountUsage(this, L"050204");
        SendSms();
        break;
    case ITEM_REPORT:
        CountUsage(this, L"050106");
        HostCommand(112, Arg(CString(L"FYGYJTJBB01")));
        break;
    case ITEM_PRIVILEGE:
        CountUsage(this, L"050103");
        Privileges();
        break;
    case ITEM_DISABLED:
        CountUsage(this, L"050207");
        ToggleDisabled();
        break;
    default:
        break;
    }
    return 0;
}

// Flips the filter between 0 and 1 and names the button after what the next click will do. The
// search is then repeated with the text still in the box, including its own usage count and
// privilege test.
void CEmpListDlg::ToggleDisabled()
{
    m_bShowDeleted = !m_bShowDeleted;
    const CString caption = m_bShowDeleted ? L"隐藏停用员工" : L"显示停用员工";
    m_toolBar.SetItem(ITEM_DISABLED, caption, L"\\images\\toolbar\\rpt.png", caption, CSize(112, 27), 0, 0, 0);
    OnSearch();
}

void CEmpListDlg::SendSms()
{
    CString phones;
    // Each number is followed by a comma, the last one too: ticked cards with 111, no number and
    // 222 give "111,222,". With nothing ticked the SMS page is still requested, with an empty
    // text.
    for (const tagEmployeeListItemInfo* c : m_list.GetCheckItems())
        if (!c->strTel.IsEmpty()) phones += c->strTel + L",";
    HostCommand(101, Arg(CString(L"FKFFDX01")), Arg(phones));
}

void CEmpListDlg::Privileges()
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"050103")) {
        Tip(this, kNoRight);
        return;
    }
    // The dialog handles one employee at a time, so the first ticked card that has an ID is taken
    // and further ticks are ignored.
    const tagEmployeeListItemInfo* first = nullptr;
    for (const tagEmployeeListItemInfo* c : m_list.GetCheckItems())
        if (!c->strID.IsEmpty()) {
            first = c;
            break;
        }
    if (!first) {
        Tip(this, L"请勾选一个员工！");
        return;
    }
    // Employee 1 is the built-in administrator with every right, so there is nothing to set for
    // it.
    if (first->strID == L"1") {
        Tip(this, L"这是系统内置管理员，拥有全部权限！");
        return;
    }
    ShowPrivileges(this, m_privilege, first->strID, first->strUserName);
}

LRESULT CEmpListDlg::OnCheckAll(WPARAM wParam, LPARAM)
{
    m_list.SetCheckbox(-1, wParam ? 1 : 0);
    return 0;
}

LRESULT CEmpListDlg::OnChecked(WPARAM wParam, LPARAM)
{
    const int cards = m_list.GetRecordCount();
    // wParam is the number of ticked cards. With 3 cards, 3 ticks set the select-all box and 2
    // clear it; the test for more than 0 keeps an empty list, where 0 equals 0, from setting it.
    m_toolBar.SetCheckBox(cards > 0 && static_cast<int>(wParam) == cards ? 1 : 0);
    return 0;
}

LRESULT CEmpListDlg::OnCardClick(WPARAM, LPARAM lParam)
{
    const auto* card = reinterpret_cast<const tagEmployeeListItemInfo*>(lParam);
    if (!card) return 0;
    // A copy is kept because the list's card may be removed by a reload or a deletion while the
    // panel still shows it.
    m_pSelected = std::make_unique<tagEmployeeListItemInfo>(*card);
    m_link.ShowWindow(SW_HIDE);
    m_pending.clear();
    m_photo.reset();
    if (!m_pSelected->strHeadPic.IsEmpty()) {
        auto photo = std::make_unique<CVelImage>();
        // The picture is kept only if it loads; otherwise m_photo stays empty and OnPaint shows
        // the bare frame.
        if (photo->LoadImageW(CUtil::GetCurrentPath() + CUtil::GetPicturePathByCode(m_pSelected->strHeadPic)))
            m_photo = std::move(photo);
    }
    Invalidate();
    return 0;
}

LRESULT CEmpListDlg::OnCardLink(WPARAM wParam, LPARAM lParam)
{
    const auto* card = reinterpret_cast<const tagEmployeeListItemInfo*>(lParam);
    if (!card) return 0;
    // The card may go while its action runs: act on a copy.
    const tagEmployeeListItemInfo copy = *card;
    if (wParam == CVelEmployeeListCtrl::LINK_MODIFY) EditCard(copy);
    else if (wParam == CVelEmployeeListCtrl::LINK_DELETE) DeleteCard(copy);
    return 0;
}

void CEmpListDlg::EditCard(const tagEmployeeListItemInfo& card)
{
    // An administrator may open any card, others just their own. Unlike a deletion, a refused edit
    // is not counted.
    if (!MayOpenCard(card.strID)) {
        Tip(this, kOthersCard);
        return;
    }
    CountUsage(this, L"050206");
    HostCommand(101, Arg(CString(L"FXJYG01")), Arg(CString(L"Modify")), Arg(card.strUserName), Arg(card.strID));
}

void CEmpListDlg::DeleteCard(const tagEmployeeListItemInfo& card)
{
    CountUsage(this, L"050202");
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"050202")) {
        Tip(this, kNoRight);
        return;
    }
    // The ID is looked up before anything is deleted, since the built-in check and the packet
    // below both need it.
    const CString id = GetEmployeeID(card.strUserName);
    if (id == L"1" || id == L"2") {
        Tip(this, L"该员工是系统内置数据，请不要删除！");
        return;
    }
    CString question;
    question.Format(L"您要彻底删除员工[%s]，还是打算停用？\r\n点“是”彻底删除，点“否”停用该员工。",
                    card.strUserName.GetString());
    const int answer = ShowMessageBox(question, 32, 4, this);
    // Answer 1 deletes the employee for good and 2 disables him; any other answer leaves
    // everything as it is.
    if (answer != 1 && answer != 2) return;
    const bool hard = answer == 1;
    // The row and the packet that tells the other shops go together: a
    // failure keeps both, and the card.
    const bool done = vel::db::InTransaction([&] {
        if (!DeleteEmployee(card.strUserName, hard ? 1 : 0)) return false;
        // Without an ID no packet can be made for the employee, so the row change alone counts as
        // success.
        if (id.IsEmpty()) return true;
        return (hard ? CVelDataCommon::MakeDelEmpDataFile(id, CString())
                     : CVelDataCommon::MakeEmpDataFile(id, 1, CString())) == 1;
    });
    if (!done) {
        Tip(this, hard ? L"删除员工失败！" : L"停用员工失败！");
        return;
    }
    m_list.DeleteItem(card.strUserName);
    // The panel is emptied if it shows the removed employee, matched by name as in the deletion
    // itself.
    if (m_pSelected && m_pSelected->strUserName == card.strUserName) {
        m_pSelected.reset();
        m_photo.reset();
        Invalidate();
    }
}

void CEmpListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages can come before OnInitDialog has attached the controls, and a minimized window
    // has no useful size.
    if (!m_btnFind.IsWindow() || nType == SIZE_MINIMIZED) return;
    // The list takes what the side panel leaves: a 1000 by 640 page gives right = 795 and a list
    // 530 high, starting below the tool bar at 110.
    const int right = cx - kPanelWidth;
    if (m_toolBar.IsWindow()) m_toolBar.MoveWindow(-2, 70, right + 2, 40);
    m_list.MoveWindow(0, 110, right, cy - 110);
    m_label.MoveWindow(15, 10, 60, 16);
    m_search.MoveWindow(90, 30, 250, 23);
    m_btnFind.MoveWindow(355, 30, 60, 23);
    Invalidate();
}

// OnEraseBkgnd paints nothing, so the whole client area has to be filled here, through a memory
// DC.
void CEmpListDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    const int r = rc.right;
    // The banner reaches one pixel past the panel's edge; the dividing line is drawn after it and
    // covers that pixel.
    if (m_pTop) m_pTop->Draw(mem.GetSafeHdc(), CRect(-1, 0, r - 204, 72));
    else mem.FillSolidRect(0, 0, r - 205, 72, RGB(240, 244, 250));
    const COLORREF line = RGB(220, 224, 230);
    mem.FillSolidRect(r - kPanelWidth, 0, 1, rc.Height(), line);
    const CRect frame(r - 160, 15, r - 45, 130);
    if (m_pFrame) m_pFrame->Draw(mem.GetSafeHdc(), frame);
    if (m_photo) m_photo->Draw(mem.GetSafeHdc(), CRect(frame.left + 2, frame.top + 2, frame.right - 2, frame.bottom - 3));
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(RGB(60, 60, 60));
    CFont* old = mem.SelectObject(&m_fontName);
    CRect text(r - 190, 140, r - 15, 160);
    if (m_pSelected)
        mem.DrawText(m_pSelected->strUserName, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    mem.FillSolidRect(r - 190, 170, 175, 1, line);
    mem.SelectObject(&m_fontText);
    CString pending;
    pending.Format(L"待处理的沟通记录%d条", static_cast<int>(m_pending.size()));
    text = CRect(r - 190, 175, r - 15, 195);
    mem.DrawText(pending, &text, DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_NOPREFIX);
    // The lower line is left out when the page is 240 pixels high or less.
    if (rc.bottom - 200 > 40) mem.FillSolidRect(r - 190, 200, 175, 1, line);
    mem.SelectObject(old);
}
