// The system's controls: their messages, styles and notifications to the parent.
#include "UiTest.h"
#include "UiQt.h"

#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

using namespace vel::testing;

namespace {

// A parent that writes down every notification it gets.
class Host : public CWnd {
public:
    // Filled by OnCommand, so tests can ask afterwards what arrived, in the order it arrived.
    // Count searches it for an exact pair.
    std::vector<std::pair<UINT, UINT>> commands; // (id, code)
    std::vector<std::pair<UINT_PTR, UINT>> notes;   // (id, code)
    // This and the next three vectors hold copies of the notification structures, because the
    // pointer in lp belongs to the sender and need not outlive the call.
    std::vector<NMLISTVIEW> changed;
    std::vector<NMITEMACTIVATE> clicks;
    std::vector<NMLVCUSTOMDRAW> draws;
    std::vector<SYSTEMTIME> dates;
    // One text per LVN_GETDISPINFO, so its size tells how often the list asked for a cell.
    std::vector<std::wstring> dispRequests;
    DWORD customDraw = CDRF_DODEFAULT;

    // A popup without caption or border, so client coordinates start at the window's corner and a
    // child's rectangle can be used directly to pick pixels from a grabbed image. At 420 by 300 it
    // leaves room beside small children, such as the point (300, 200) that tests use to move the
    // mouse off a control.
    BOOL Make()
    {
        return CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 420, 300, nullptr, nullptr);
    }
    // Records first and then hands on to CWnd, so the ordinary routing still takes place. A menu
    // choice has 0 in the high word, which is why it is looked up as Count(501, 0).
    BOOL OnCommand(WPARAM wp, LPARAM lp) override
    {
        commands.emplace_back(LOWORD(wp), HIWORD(wp));
        return CWnd::OnCommand(wp, lp);
    }
    // Notes the id and code of every notification, then copies the larger structure that belongs
    // to the code. The casts are valid only because each of these structures begins with an NMHDR
    // and the code says which one it is. All codes but NM_CUSTOMDRAW go on to CWnd.
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* r) override
    {
        auto* h = reinterpret_cast<NMHDR*>(lp);
        notes.emplace_back(h->idFrom, h->code);
        switch (h->code) {
        case LVN_ITEMCHANGED: changed.push_back(*reinterpret_cast<NMLISTVIEW*>(lp)); break;
        case NM_CLICK:
        case NM_DBLCLK: clicks.push_back(*reinterpret_cast<NMITEMACTIVATE*>(lp)); break;
        case DTN_DATETIMECHANGE: dates.push_back(reinterpret_cast<NMDATETIMECHANGE*>(lp)->st); break;
        // Answers an owner-data list with a text made from the cell's own indices, so a test can
        // tell which cell was asked for: item 99999, subitem 1 gives "行99999列1". The text is
        // written into the buffer the control supplies, with cchTextMax as the bound.
        case LVN_GETDISPINFO: {
            auto* di = reinterpret_cast<NMLVDISPINFO*>(lp);
            std::wstring t = L"行" + std::to_wstring(di->item.iItem) + L"列" + std::to_wstring(di->item.iSubItem);
            dispRequests.push_back(t);
            wcsncpy(di->item.pszText, t.c_str(), static_cast<size_t>(di->item.cchTextMax));
            break;
        }
        // Custom draw goes down one level at a time: the answer to one stage decides whether the
        // next is sent. Without CDRF_NOTIFYITEMDRAW at the start there would be no row stages, and
        // without CDRF_NOTIFYSUBITEMDRAW no cell stages, so the red cell would never be reached.
        case NM_CUSTOMDRAW: {
            auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lp);
            // Copied before the colour is changed below, so the record shows what the control sent
            // and not the answer.
            draws.push_back(*cd);
            if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) *r = CDRF_NOTIFYITEMDRAW;
            else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) *r = CDRF_NOTIFYSUBITEMDRAW;
            else if (cd->nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
                // Row 1 gets a red background in its second column.
                if (cd->nmcd.dwItemSpec == 1 && cd->iSubItem == 1) cd->clrTextBk = RGB(255, 0, 0);
                *r = CDRF_DODEFAULT;
            }
            // TRUE marks the notification as handled, so the value in *r becomes the answer. Going
            // on to CWnd could replace it.
            return TRUE;
        }
        }
        return CWnd::OnNotify(wp, lp, r);
    }
    // Counts exact (id, code) pairs over the whole life of the host or since the test last cleared
    // commands, so expected numbers add up from step to step.
    size_t Count(UINT id, UINT code) const
    {
        return static_cast<size_t>(std::count(commands.begin(), commands.end(), std::make_pair(id, code)));
    }
};

class ControlTest : public UiTest {};

TEST_F(ControlTest, StaticsDrawTheirMnemonicMarksAsWindowsDoes)
{
    Host host;
    ASSERT_TRUE(host.Make());
    const struct {
        const wchar_t* text;
        DWORD style;
        const char* shown;
    } cases[] = {
        {L"文件夹(&F):", 0, "文件夹(F):"},
        {L"R&&D 部", 0, "R&D 部"},
        {L"末尾&", 0, "末尾"},
        {L"文件夹(&F):", SS_NOPREFIX, "文件夹(&F):"},
    };
    // Incremented before each use, so the statics get 3001, 3002 and so on, and no two share an
    // id.
    UINT id = 3000;
    for (const auto& c : cases) {
        CStatic s;
        ASSERT_TRUE(s.Create(c.text, WS_CHILD | WS_VISIBLE | c.style, CRect(0, 0, 200, 20), &host, ++id));
        // The cast gives null if the static is backed by some other widget, and the assertion
        // stops the test before label is used.
        auto* label = qobject_cast<QLabel*>(vel::ui::WindowWidget(s.GetSafeHwnd()));
        ASSERT_NE(label, nullptr);
        // The shown text is compared as UTF-8. A single & disappears, && leaves one, and a
        // trailing & with nothing to mark is dropped; with SS_NOPREFIX the text is shown
        // untouched.
        EXPECT_EQ(label->text().toStdString(), c.shown);
        // Set later, the same; the window keeps the text it was given.
        s.SetWindowText(c.text);
        EXPECT_EQ(label->text().toStdString(), c.shown);
        // Reading back must give the marks as well: "R&&D 部" is shown as "R&D 部" but returned with
        // both ampersands.
        CString back;
        s.GetWindowText(back);
        EXPECT_EQ(back, CString(c.text));
        s.DestroyWindow();
    }
}

TEST_F(ControlTest, QtsOwnButtonsSpeakChinese)
{
    // Loaded before the message box exists, so that its standard buttons take their texts from the
    // translation.
    ASSERT_TRUE(vel::ui::LoadChineseTranslations()) << "qt6-translations-l10n is not installed";
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Only the beginning is compared, which leaves room for a mnemonic or other ending after the
    // Chinese word. The box is never shown; its buttons exist as soon as they are set.
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QString::fromUtf8("是")))
        << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().startsWith(QString::fromUtf8("取消")))
        << box.button(QMessageBox::Cancel)->text().toStdString();
}

TEST_F(ControlTest, ButtonsClickCheckAndGroupRadios)
{
    Host host;
    ASSERT_TRUE(host.Make());
    CButton push, check, r1, r2, r3, other;
    ASSERT_TRUE(push.Create(L"保存", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 90, 35), &host, 1001));
    ASSERT_TRUE(check.Create(L"启用", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 40, 90, 60), &host, 1002));
    // WS_GROUP starts a radio group that runs until the next control with that style. So r1 and r2
    // form one group and r3 opens another, and creation order matters here.
    ASSERT_TRUE(r1.Create(L"A", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(10, 70, 60, 90), &host, 1003));
    ASSERT_TRUE(r2.Create(L"B", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(70, 70, 120, 90), &host, 1004));
    ASSERT_TRUE(r3.Create(L"C", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, CRect(130, 70, 180, 90), &host, 1005));
    ASSERT_TRUE(other.Create(L"手动", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, CRect(10, 100, 90, 120), &host, 1006));
    Pump();

    Click(push.m_hWnd);
    EXPECT_EQ(host.Count(1001, BN_CLICKED), 1u);

    Click(check.m_hWnd);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    EXPECT_EQ(host.Count(1002, BN_CLICKED), 1u);

    // Checked before the other group is clicked, so that a click which wrongly cleared buttons
    // across groups would show up in r3.
    r3.SetCheck(BST_CHECKED);
    Click(r1.m_hWnd);
    Click(r2.m_hWnd);
    // Clicking r2 clears r1 without any help from the parent, since both have the automatic style
    // and share a group.
    EXPECT_EQ(r1.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(r2.GetCheck(), BST_CHECKED);
    // Another group is left alone.
    EXPECT_EQ(r3.GetCheck(), BST_CHECKED);

    // Without the automatic style the click is reported but the state is the parent's.
    Click(other.m_hWnd);
    EXPECT_EQ(other.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(host.Count(1006, BN_CLICKED), 1u);

    // A disabled button reports nothing.
    push.EnableWindow(FALSE);
    Click(push.m_hWnd);
    // Still the one click from the start of the test; a second would mean the disabled button had
    // reported.
    EXPECT_EQ(host.Count(1001, BN_CLICKED), 1u);
}

// An owner-drawn button that fills itself with one colour per state.
class ColourButton : public CButton {
public:
    // The itemState of each paint in order, so the last entry tells how the button was most
    // recently drawn.
    std::vector<UINT> states;
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        states.push_back(dis->itemState);
        CDC* dc = CDC::FromHandle(dis->hDC);
        // Disabled is tested before selected, so a button that has both flags is painted grey.
        const COLORREF c = (dis->itemState & ODS_DISABLED) ? RGB(190, 190, 190)
                           : (dis->itemState & ODS_SELECTED) ? RGB(0, 0, 200) : RGB(0, 160, 0);
        dc->FillSolidRect(&dis->rcItem, c);
    }
};

TEST_F(ControlTest, OwnerDrawnButtonPaintsThroughDrawItem)
{
    Host host;
    ASSERT_TRUE(host.Make());
    ColourButton b;
    ASSERT_TRUE(b.Create(L"x", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(20, 20, 100, 50), &host, 7));
    QImage img = Grab(host.m_hWnd);
    // (60, 35) is the centre of the button's rectangle, 20 to 100 across and 20 to 50 down, well
    // away from its edges.
    EXPECT_EQ(img.pixelColor(60, 35), QColor(0, 160, 0));
    ASSERT_FALSE(b.states.empty());
    b.EnableWindow(FALSE);
    img = Grab(host.m_hWnd);
    EXPECT_EQ(img.pixelColor(60, 35), QColor(190, 190, 190));
    EXPECT_TRUE(b.states.back() & ODS_DISABLED);
}

// A skinned button in the system's manner: attached to a template button,
// owner-drawn from then on, tracking the mouse and telling its parent.
class SkinButton : public CButton {
public:
    // True from the first mouse move over the button until the leave message. It both chooses the
    // paint colour and keeps further moves from asking for tracking again.
    bool tracking = false;
    int paints = 0;
    // Runs while the window is being attached, and swaps the button type for BS_OWNERDRAW. The
    // type is a value within BS_TYPEMASK and not a single flag, so the whole mask is cleared
    // first. Without this change DrawItem would not be called for a button created as a plain one.
    void PreSubclassWindow() override { ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW); }
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        ++paints;
        CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, tracking ? RGB(255, 128, 0) : RGB(20, 20, 120));
    }
    // Leave and hover messages come only on request, and a request ends once the leave is
    // delivered. So the first move in asks for both, with a hover time of 40 ms, and OnMouseLeave
    // resets the flag so that the next entry asks again.
    void OnMouseMove(UINT f, CPoint p) override
    {
        if (!tracking) {
            tracking = true;
            TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE | TME_HOVER, m_hWnd, 40};
            TrackMouseEvent(&t);
            Invalidate(FALSE);
        }
        CButton::OnMouseMove(f, p);
    }
    // Tells the parent with message 9025: the button's id in WPARAM, and 1 in LPARAM for hover.
    // OnMouseLeave sends the same message with 0.
    void OnMouseHover(UINT, CPoint) override { GetParent()->SendMessage(9025, GetDlgCtrlID(), 1); }
    void OnMouseLeave() override
    {
        tracking = false;
        Invalidate(FALSE);
        GetParent()->SendMessage(9025, GetDlgCtrlID(), 0);
    }
};

class SkinHost : public Host {
public:
    std::vector<std::pair<WPARAM, LPARAM>> hover;
    // Routes 9025 to OnHover for this object, which is how the button's SendMessage calls end up
    // in the hover list.
    SkinHost() { MapMessage(9025, &SkinHost::OnHover); }
    LRESULT OnHover(WPARAM w, LPARAM l)
    {
        hover.emplace_back(w, l);
        return 0;
    }
};

TEST_F(ControlTest, SubclassedButtonGetsTheControlsMessagesAndPaintsIt)
{
    SkinHost host;
    ASSERT_TRUE(host.Make());
    // Created through the system call and not through a wrapper, as a dialog template's button
    // would be. For a child window the menu argument carries the control id, here 1, which
    // SubclassDlgItem looks up and the hover messages later repeat.
    HWND plain = CreateWindowEx(0, L"BUTTON", L"确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 30, 30, 100, 30, host.m_hWnd,
                                reinterpret_cast<HMENU>(1), nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    SkinButton b;
    ASSERT_TRUE(b.SubclassDlgItem(1, &host));
    EXPECT_EQ(b.GetButtonStyle() & BS_TYPEMASK, static_cast<UINT>(BS_OWNERDRAW));
    QImage img = Grab(host.m_hWnd);
    // Here 100 and 30 are width and height, so the button spans 30 to 130 and 30 to 60 and its
    // centre is (80, 45).
    EXPECT_EQ(img.pixelColor(80, 45), QColor(20, 20, 120));

    MouseMove(b.m_hWnd, POINT{10, 10});
    // The hover arrives only after its time has run out, so messages are pumped until it does.
    ASSERT_TRUE(PumpUntil([&] { return host.hover.size() == 1; }));
    EXPECT_EQ(host.hover[0], std::make_pair(WPARAM{1}, LPARAM{1}));
    img = Grab(host.m_hWnd);
    EXPECT_EQ(img.pixelColor(80, 45), QColor(255, 128, 0));

    // Clicks still reach the parent as the button's command.
    Click(b.m_hWnd, POINT{10, 10});
    EXPECT_EQ(host.Count(1, BN_CLICKED), 1u);

    // (300, 200) is inside the host but outside the button, which brings about the leave message
    // and the return to the dark colour.
    MouseMove(host.m_hWnd, POINT{300, 200});
    ASSERT_TRUE(PumpUntil([&] { return host.hover.size() == 2; }));
    EXPECT_EQ(host.hover[1], std::make_pair(WPARAM{1}, LPARAM{0}));
    img = Grab(host.m_hWnd);
    EXPECT_EQ(img.pixelColor(80, 45), QColor(20, 20, 120));
}

TEST_F(ControlTest, EditsReportChangesAndKeepTheirLimits)
{
    Host host;
    ASSERT_TRUE(host.Make());
    CEdit name, number, pass;
    ASSERT_TRUE(name.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 200, 32), &host, 11));
    ASSERT_TRUE(number.Create(WS_CHILD | WS_VISIBLE | ES_NUMBER, CRect(10, 40, 200, 62), &host, 12));
    ASSERT_TRUE(pass.Create(WS_CHILD | WS_VISIBLE | ES_PASSWORD, CRect(10, 70, 200, 92), &host, 13));

    TypeText(name.m_hWnd, L"张三");
    CString s;
    name.GetWindowText(s);
    EXPECT_EQ(s, CString(L"张三"));
    // One EN_CHANGE for each typed character, so two characters give two.
    EXPECT_EQ(host.Count(11, EN_CHANGE), 2u);
    // Text set by the program is a change as well (single line).
    name.SetWindowText(L"李四");
    EXPECT_EQ(host.Count(11, EN_CHANGE), 3u);
    EXPECT_EQ(name.GetWindowTextLength(), 2);

    // The end of a selection is exclusive: 0 to 1 covers just the first character, so replacing it
    // turns "李四" into "王四".
    name.SetSel(0, 1);
    int a = -1, b = -1;
    name.GetSel(a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    name.ReplaceSel(L"王");
    name.GetWindowText(s);
    EXPECT_EQ(s, CString(L"王四"));

    // The limit counts what is already there. With two characters in the field only the first of
    // the three typed still fits.
    name.SetLimitText(3);
    TypeText(name.m_hWnd, L"五六七");
    name.GetWindowText(s);
    EXPECT_EQ(s.GetLength(), 3);

    // With ES_NUMBER the letters are refused one at a time and the digits around them are kept.
    TypeText(number.m_hWnd, L"1a2b3");
    number.GetWindowText(s);
    EXPECT_EQ(s, CString(L"123"));

    pass.SetWindowText(L"secret");
    // The password style hides only what is displayed; the program reads the real text.
    pass.GetWindowText(s);
    EXPECT_EQ(s, CString(L"secret"));

    name.SetReadOnly(TRUE);
    EXPECT_TRUE(name.GetStyle() & ES_READONLY);
    // The count is taken here because the replacement and the typing above have added changes of
    // their own. What matters is that typing into a read-only field adds none.
    const size_t before = host.Count(11, EN_CHANGE);
    TypeText(name.m_hWnd, L"X");
    EXPECT_EQ(host.Count(11, EN_CHANGE), before);

    // Focus notifications.
    number.SetFocus();
    name.SetFocus();
    // Focus goes to number and then to name, so number reports the loss and name the gain. At
    // least one is asked for, since earlier steps may have moved the focus too.
    EXPECT_GE(host.Count(12, EN_KILLFOCUS), 1u);
    EXPECT_GE(host.Count(11, EN_SETFOCUS), 1u);
}

TEST_F(ControlTest, ComboBoxItemsDataAndSelection)
{
    Host host;
    ASSERT_TRUE(host.Make());
    CComboBox list, sorted;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 200, 200), &host, 21));
    ASSERT_TRUE(sorted.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_SORT, CRect(10, 50, 200, 200), &host, 22));
    // The window is the closed box, not the list height.
    CRect r;
    list.GetWindowRect(&r);
    // The rectangle given to Create is 190 high, but that height includes the dropped list.
    EXPECT_LT(r.Height(), 40);

    EXPECT_EQ(list.AddString(L"现金"), 0);
    EXPECT_EQ(list.AddString(L"银行卡"), 1);
    // Inserting at 1 moves "银行卡" from 1 to 2, which is the index the item data and the searches
    // below use.
    EXPECT_EQ(list.InsertString(1, L"微信"), 1);
    EXPECT_EQ(list.GetCount(), 3);
    // Adding items selects nothing.
    EXPECT_EQ(list.GetCurSel(), CB_ERR);
    list.SetItemData(2, 0xBEEF);
    EXPECT_EQ(list.GetItemData(2), 0xBEEFu);
    CString t;
    list.GetLBText(1, t);
    EXPECT_EQ(t, CString(L"微信"));
    // A start index of -1 searches from the first item. FindStringExact needs the whole text,
    // while FindString on the next line is satisfied with a beginning.
    EXPECT_EQ(list.FindStringExact(-1, L"银行卡"), 2);
    EXPECT_EQ(list.FindString(-1, L"银"), 2);
    EXPECT_EQ(list.FindStringExact(-1, L"支付宝"), CB_ERR);
    EXPECT_EQ(list.SetCurSel(2), 2);
    list.GetWindowText(t);
    EXPECT_EQ(t, CString(L"银行卡"));
    // Selection by the program sends no notification.
    EXPECT_EQ(host.Count(21, CBN_SELCHANGE), 0u);
    // An index past the end is not just refused: it also clears the selection that was on item 2.
    EXPECT_EQ(list.SetCurSel(5), CB_ERR);
    EXPECT_EQ(list.GetCurSel(), -1);

    // By the keyboard it does.
    list.SetCurSel(0);
    KeyPress(list.m_hWnd, VK_DOWN);
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(host.Count(21, CBN_SELCHANGE), 1u);

    sorted.AddString(L"b");
    sorted.AddString(L"C");
    // The order ignores case: a, b, C. Sorted by character code, "C" would come first and "a"
    // would land at 1 instead of 0.
    EXPECT_EQ(sorted.AddString(L"a"), 0);
    sorted.GetLBText(2, t);
    EXPECT_EQ(t, CString(L"C"));
    TypeText(sorted.m_hWnd, L"x");
    EXPECT_GE(host.Count(22, CBN_EDITCHANGE), 1u);
    // The return value is the number of items left, two of three, and not the deleted index.
    EXPECT_EQ(list.DeleteString(0), 2);
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(ControlTest, ListBoxSingleAndMultipleSelection)
{
    Host host;
    ASSERT_TRUE(host.Make());
    CListBox one, many;
    // LBS_NOTIFY is what makes the list box report LBN_SELCHANGE, which the click further down
    // relies on.
    ASSERT_TRUE(one.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(10, 10, 150, 150), &host, 31));
    ASSERT_TRUE(many.Create(WS_CHILD | WS_VISIBLE | LBS_MULTIPLESEL, CRect(160, 10, 300, 150), &host, 32));
    for (const wchar_t* s : {L"一", L"二", L"三"}) {
        one.AddString(s);
        many.AddString(s);
    }
    one.SetItemData(1, 77);
    EXPECT_EQ(one.GetItemData(1), 77u);
    EXPECT_EQ(one.SetCurSel(2), 2);
    EXPECT_EQ(one.GetCurSel(), 2);
    EXPECT_EQ(one.SetSel(0, TRUE), LB_ERR); // single selection has no SetSel
    EXPECT_EQ(many.SetSel(0, TRUE), 0);
    EXPECT_EQ(many.SetSel(2, TRUE), 0);
    EXPECT_EQ(many.GetSelCount(), 2);
    // The buffer has more room than there are selected items; the return value says how many
    // entries were filled, and the rest keep their -1.
    int items[4] = {-1, -1, -1, -1};
    EXPECT_EQ(many.GetSelItems(4, items), 2);
    EXPECT_EQ(items[0], 0);
    EXPECT_EQ(items[1], 2);
    CRect r;
    // The click point is taken from the item's own rectangle, so the test does not depend on the
    // font's row height.
    ASSERT_NE(one.GetItemRect(0, &r), LB_ERR);
    Click(one.m_hWnd, POINT{r.CenterPoint().x, r.CenterPoint().y});
    EXPECT_EQ(one.GetCurSel(), 0);
    EXPECT_GE(host.Count(31, LBN_SELCHANGE), 1u);
    CString t;
    one.GetText(0, t);
    EXPECT_EQ(t, CString(L"一"));
}

TEST_F(ControlTest, ListCtrlItemsSelectionAndNotifications)
{
    Host host;
    ASSERT_TRUE(host.Make());
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 400, 250), &host, 41));
    // Full-row selection lets a click in the second column select the row, and the checkbox style
    // is needed for GetCheck and SetCheck.
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    EXPECT_EQ(list.InsertColumn(0, L"编号", LVCFMT_LEFT, 80), 0);
    EXPECT_EQ(list.InsertColumn(1, L"名称", LVCFMT_LEFT, 150), 1);
    EXPECT_EQ(list.InsertColumn(2, L"金额", LVCFMT_RIGHT, 100), 2);
    EXPECT_EQ(list.GetColumnWidth(1), 150);
    for (int i = 0; i < 5; ++i) {
        const int at = list.InsertItem(i, (L"A" + std::to_wstring(i)).c_str());
        EXPECT_EQ(at, i);
        list.SetItemText(at, 1, (L"商品" + std::to_wstring(i)).c_str());
        list.SetItemText(at, 2, std::to_wstring(i * 10).c_str());
        // Data of 100 plus the row stays with its item when rows move, so it identifies the item
        // in the notification and after sorting.
        list.SetItemData(at, static_cast<DWORD_PTR>(100 + i));
    }
    EXPECT_EQ(list.GetItemCount(), 5);
    EXPECT_EQ(list.GetItemText(3, 1), CString(L"商品3"));
    EXPECT_EQ(list.GetItemData(4), 104u);
    // A row that does not exist gives an empty text.
    EXPECT_EQ(list.GetItemText(9, 1), CString());

    // Inserting in the middle moves the later rows.
    list.InsertItem(1, L"新");
    EXPECT_EQ(list.GetItemText(2, 0), CString(L"A1"));
    EXPECT_TRUE(list.DeleteItem(1));
    EXPECT_EQ(list.GetItemText(1, 0), CString(L"A1"));

    // Cleared so that only the selection below is counted, without changes reported while the rows
    // were filled.
    host.changed.clear();
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
    ASSERT_EQ(host.changed.size(), 1u);
    EXPECT_EQ(host.changed[0].iItem, 2);
    EXPECT_EQ(host.changed[0].uNewState & LVIS_SELECTED, static_cast<UINT>(LVIS_SELECTED));
    // The notification carries the item's data: 100 + 2 for row 2.
    EXPECT_EQ(host.changed[0].lParam, 102);

    list.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);
    POSITION pos = list.GetFirstSelectedItemPosition();
    std::vector<int> sel;
    while (pos) sel.push_back(list.GetNextSelectedItem(pos));
    EXPECT_EQ(sel, (std::vector<int>{2, 4}));

    EXPECT_FALSE(list.GetCheck(0));
    EXPECT_TRUE(list.SetCheck(0, TRUE));
    EXPECT_TRUE(list.GetCheck(0));

    // A click on a row: the selection moves to it and the parent hears NM_CLICK with the row.
    CRect rc;
    ASSERT_TRUE(list.GetItemRect(3, &rc, LVIR_BOUNDS));
    host.clicks.clear();
    // With columns 80 and 150 wide, x = 200 falls in the second one (80 to 230), hence subitem 1
    // below. The click replaces the selection of rows 2 and 4 by row 3 alone.
    Click(list.m_hWnd, POINT{200, rc.CenterPoint().y});
    ASSERT_TRUE(PumpUntil([&] { return !host.clicks.empty(); }));
    EXPECT_EQ(host.clicks.back().iItem, 3);
    EXPECT_EQ(host.clicks.back().iSubItem, 1);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 3);
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    EXPECT_EQ(list.HitTest(CPoint(200, rc.CenterPoint().y)), 3);
    // y = 245 is still inside the list, which is 250 high, but below its last row.
    EXPECT_EQ(list.HitTest(CPoint(200, 245)), -1);

    // Sorting by item data, descending.
    list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return a < b ? 1 : a > b ? -1 : 0; }, 0);
    // The comparison gets the items' data, not their indices. In descending order 104 comes first,
    // so "A4" is at the top and 100 ends in row 4.
    EXPECT_EQ(list.GetItemText(0, 0), CString(L"A4"));
    EXPECT_EQ(list.GetItemData(4), 100u);

    ASSERT_NE(list.GetHeaderCtrl(), nullptr);
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 3);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(ControlTest, ListCtrlOwnerDataAsksTheParentForTexts)
{
    Host host;
    ASSERT_TRUE(host.Make());
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, CRect(0, 0, 300, 200), &host, 42));
    list.InsertColumn(0, L"a", LVCFMT_LEFT, 100);
    list.InsertColumn(1, L"b", LVCFMT_LEFT, 100);
    // Only the number of rows is stored; the texts come from the parent when they are needed.
    list.SetItemCount(100000);
    EXPECT_EQ(list.GetItemCount(), 100000);
    EXPECT_EQ(list.GetItemText(99999, 1), CString(L"行99999列1"));
    // Reading the text above was itself a request, so it is removed before the painting is
    // measured.
    host.dispRequests.clear();
    Grab(host.m_hWnd);
    // Only the visible rows are asked for.
    EXPECT_FALSE(host.dispRequests.empty());
    // The list is 200 pixels high and has two columns, so few cells are visible. The limit is
    // generous, yet far below the 200000 cells that exist.
    EXPECT_LT(host.dispRequests.size(), 200u);
}

TEST_F(ControlTest, ListCtrlCustomDrawStagesAndColours)
{
    Host host;
    ASSERT_TRUE(host.Make());
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host, 43));
    list.InsertColumn(0, L"a", LVCFMT_LEFT, 100);
    list.InsertColumn(1, L"b", LVCFMT_LEFT, 100);
    for (int i = 0; i < 3; ++i) {
        list.InsertItem(i, L"x");
        // The second column is left empty so that no letter can cover the background at the
        // sampled pixel.
        list.SetItemText(i, 1, L"");
    }
    host.draws.clear();
    const QImage img = Grab(host.m_hWnd);
    ASSERT_FALSE(host.draws.empty());
    EXPECT_EQ(host.draws.front().nmcd.dwDrawStage, static_cast<DWORD>(CDDS_PREPAINT));
    // Looks for a recorded notification with this stage, row and column anywhere in the sequence,
    // so the test does not depend on how often or in what order cells are painted.
    auto has = [&](DWORD stage, int item, int sub) {
        return std::any_of(host.draws.begin(), host.draws.end(), [&](const NMLVCUSTOMDRAW& d) {
            return d.nmcd.dwDrawStage == stage && static_cast<int>(d.nmcd.dwItemSpec) == item && d.iSubItem == sub;
        });
    };
    EXPECT_TRUE(has(CDDS_ITEMPREPAINT, 1, 0));
    EXPECT_TRUE(has(CDDS_ITEMPREPAINT | CDDS_SUBITEM, 1, 1));
    CRect cell;
    ASSERT_TRUE(list.GetSubItemRect(1, 1, LVIR_BOUNDS, cell));
    // The list sits at the host's origin, so its cell coordinates are also those of the image.
    // Adding 50 gives the middle of a column 100 wide.
    EXPECT_EQ(img.pixelColor(cell.left + 50, cell.CenterPoint().y), QColor(255, 0, 0));
    CRect other;
    ASSERT_TRUE(list.GetSubItemRect(0, 1, LVIR_BOUNDS, other));
    // The same column one row up must not be red: the colour set for one cell may not spread to
    // others.
    EXPECT_NE(img.pixelColor(other.left + 50, other.CenterPoint().y), QColor(255, 0, 0));
}

TEST_F(ControlTest, DateTimePickerReadsSetsAndNotifies)
{
    Host host;
    ASSERT_TRUE(host.Make());
    CDateTimeCtrl date;
    ASSERT_TRUE(date.Create(WS_CHILD | WS_VISIBLE | DTS_SHORTDATEFORMAT, CRect(10, 10, 160, 34), &host, 51));
    ASSERT_TRUE(date.SetTime(COleDateTime(2024, 2, 29, 0, 0, 0)));
    COleDateTime t;
    EXPECT_EQ(date.GetTime(t), static_cast<DWORD>(GDT_VALID));
    EXPECT_EQ(t.GetYear(), 2024);
    EXPECT_EQ(t.GetMonth(), 2);
    EXPECT_EQ(t.GetDay(), 29);
    CString text;
    date.GetWindowText(text);
    EXPECT_EQ(text, CString(L"2024-02-29"));
    // Setting the date from the program does not notify the parent.
    EXPECT_TRUE(host.dates.empty());
    // The user steps the day: the parent hears the new date.
    date.SetFocus();
    KeyPress(date.m_hWnd, VK_UP);
    ASSERT_FALSE(host.dates.empty());
    date.GetTime(t);
    // Compared with what the control now holds, so the test does not fix which date the key press
    // leads to.
    EXPECT_EQ(host.dates.back().wYear, t.GetYear());
    EXPECT_EQ(host.dates.back().wMonth, t.GetMonth());
    EXPECT_EQ(host.dates.back().wDay, t.GetDay());
    EXPECT_TRUE(date.SetFormat(L"yyyy年MM月dd日"));
    date.GetWindowText(text);
    // Month and day are padded to two digits, as MM and dd require: 1 March 2024 would read
    // "2024年03月01日".
    EXPECT_EQ(text, CString(std::to_wstring(t.GetYear()) + L"年" + (t.GetMonth() < 10 ? L"0" : L"") +
                            std::to_wstring(t.GetMonth()) + L"月" + (t.GetDay() < 10 ? L"0" : L"") +
                            std::to_wstring(t.GetDay()) + L"日"));
}

// A menu whose second item is drawn by the owner.
class MenuHost : public Host {
public:
    std::vector<UINT> measured;
    std::vector<UINT> drawn;
    // Gives owner-drawn menu items a fixed size and records their ids; requests from other kinds
    // of control go to CWnd.
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis) override
    {
        if (mis->CtlType == ODT_MENU) {
            measured.push_back(mis->itemID);
            mis->itemWidth = 120;
            mis->itemHeight = 26;
            return;
        }
        CWnd::OnMeasureItem(id, mis);
    }
    void OnDrawItem(int id, LPDRAWITEMSTRUCT dis) override
    {
        if (dis->CtlType == ODT_MENU) {
            drawn.push_back(dis->itemID);
            CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, RGB(200, 0, 200));
            return;
        }
        CWnd::OnDrawItem(id, dis);
    }
};

TEST_F(ControlTest, PopupMenuReturnsTheChosenCommandAndDrawsOwnerItems)
{
    MenuHost host;
    ASSERT_TRUE(host.Make());
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 501, L"复制");
    // For an owner-drawn item the last argument is a value for the owner and not a string, so it
    // need not point to anything.
    menu.AppendMenu(MF_OWNERDRAW, 502, reinterpret_cast<LPCTSTR>(0x1234));
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING | MF_GRAYED, 503, L"删除");
    EXPECT_EQ(menu.GetMenuItemCount(), 4u);
    EXPECT_EQ(menu.GetMenuItemID(1), 502u);
    EXPECT_TRUE(menu.GetMenuState(503, MF_BYCOMMAND) & MF_GRAYED);
    menu.CheckMenuItem(501, MF_CHECKED);
    EXPECT_TRUE(menu.GetMenuState(501, MF_BYCOMMAND) & MF_CHECKED);

    ScriptedAnswers answers;
    QImage shown;
    // Answers are prepared in advance because TrackPopupMenu does not return until a choice is
    // made. This one takes a picture of the menu while it is open and then chooses 502; the next
    // serves the second call.
    answers.Menu([&](HMENU, QWidget* w) {
        shown = w->grab().toImage();
        return 502u;
    });
    answers.Menu(501u);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 100, 100, &host), 502);
    // Only the owner-drawn item is measured, and only once.
    EXPECT_EQ(host.measured, std::vector<UINT>{502});
    ASSERT_FALSE(host.drawn.empty());
    ASSERT_FALSE(shown.isNull());
    bool magenta = false;
    // Searches the whole picture for the owner's colour, as the item's place depends on the height
    // of the item above, and stops at the first match.
    for (int y = 0; y < shown.height() && !magenta; ++y)
        for (int x = 0; x < shown.width() && !magenta; ++x) magenta = shown.pixelColor(x, y) == QColor(200, 0, 200);
    EXPECT_TRUE(magenta);

    // Without TPM_RETURNCMD the choice comes to the owner as a command.
    host.commands.clear();
    EXPECT_TRUE(menu.TrackPopupMenu(0, 100, 100, &host));
    // The command may arrive after the call has returned, so messages are pumped until it does.
    // Its code is 0 because it comes from a menu.
    ASSERT_TRUE(PumpUntil([&] { return host.Count(501, 0) == 1; }));
}

} // namespace

namespace {

TEST_F(ControlTest, TreeItemsChecksAndSelection)
{
    Host host;
    ASSERT_TRUE(host.Make());
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_CHECKBOXES | TVS_HASBUTTONS | TVS_LINESATROOT,
                            CRect(0, 0, 250, 250), &host, 61));
    HTREEITEM root = tree.InsertItem(L"全部商品");
    HTREEITEM drinks = tree.InsertItem(L"饮料", root);
    HTREEITEM snacks = tree.InsertItem(L"零食", root);
    // Inserted last but placed first, so the children read first, drinks, snacks.
    HTREEITEM first = tree.InsertItem(L"冷饮", root, TVI_FIRST);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree.GetCount(), 4u);
    EXPECT_EQ(tree.GetRootItem(), root);
    EXPECT_EQ(tree.GetChildItem(root), first);
    EXPECT_EQ(tree.GetNextSiblingItem(first), drinks);
    EXPECT_EQ(tree.GetNextSiblingItem(snacks), nullptr);
    EXPECT_EQ(tree.GetParentItem(snacks), root);
    EXPECT_TRUE(tree.ItemHasChildren(root));
    EXPECT_EQ(tree.GetItemText(drinks), CString(L"饮料"));
    tree.SetItemData(snacks, 99);
    EXPECT_EQ(tree.GetItemData(snacks), 99u);

    EXPECT_FALSE(tree.GetCheck(drinks));
    EXPECT_TRUE(tree.SetCheck(drinks, TRUE));
    EXPECT_TRUE(tree.GetCheck(drinks));

    host.notes.clear();
    EXPECT_TRUE(tree.SelectItem(snacks));
    EXPECT_EQ(tree.GetSelectedItem(), snacks);
    // The code is cast to UINT because notification codes are negative numbers kept in an unsigned
    // field, and the pair must have the same types as the entries in notes.
    EXPECT_NE(std::find(host.notes.begin(), host.notes.end(), std::make_pair(UINT_PTR{61}, UINT(TVN_SELCHANGED))),
              host.notes.end());

    // A deleted item's handle finds nothing.
    EXPECT_TRUE(tree.DeleteItem(first));
    EXPECT_EQ(tree.GetCount(), 3u);
    EXPECT_EQ(tree.GetItemText(first), CString());
    EXPECT_FALSE(tree.SetCheck(first, TRUE));
    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetRootItem(), nullptr);
}

TEST_F(ControlTest, ProgressRangePositionAndSteps)
{
    Host host;
    ASSERT_TRUE(host.Make());
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 20), &host, 71));
    bar.SetRange32(0, 50);
    // SetPos returns the position before the call, not the new one.
    EXPECT_EQ(bar.SetPos(20), 0);
    EXPECT_EQ(bar.GetPos(), 20);
    // A position beyond the range is held at its end, 50.
    bar.SetPos(80);
    EXPECT_EQ(bar.GetPos(), 50);
    bar.SetPos(0);
    bar.SetStep(20);
    bar.StepIt();
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 40);
    bar.StepIt(); // past the end it wraps round
    // 40 + 20 is 60, which is past 50; the range of 50 is taken off and 10 remains.
    EXPECT_EQ(bar.GetPos(), 10);
    int lo = -1, hi = -1;
    bar.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 50);
}

TEST_F(ControlTest, ToolTipShowsAfterTheDelayOverItsToolAndHidesOnLeaving)
{
    Host host;
    ASSERT_TRUE(host.Make());
    CButton b;
    ASSERT_TRUE(b.Create(L"提示", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &host, 81));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&host));
    ASSERT_TRUE(tip.AddTool(&b, L"保存当前单据"));
    tip.SetDelayTime(TTDT_INITIAL, 400);
    EXPECT_EQ(tip.GetToolCount(), 1);
    // Moves over the tool are relayed, as a button's PreTranslateMessage does.
    const int relay = AfxAddPreTranslateFilter([&](MSG* m) {
        // The tip learns of the mouse only through these relayed messages. Those of the host are
        // needed too, as they tell it that the mouse has left the button.
        if (m->hwnd == b.m_hWnd || m->hwnd == host.m_hWnd) tip.RelayEvent(m);
        return FALSE;
    });
    MouseMove(b.m_hWnd, POINT{20, 10});
    // Checked directly after the move, while the 400 ms have not yet passed.
    EXPECT_FALSE(tip.IsWindowVisible());
    ASSERT_TRUE(PumpUntil([&] { return tip.IsWindowVisible() != FALSE; }));
    ASSERT_TRUE(PumpUntil([&] {
        return QString::fromStdWString(vel::ui::WindowWidget(tip.m_hWnd)->property("text").toString().toStdWString()) ==
               QString::fromStdWString(L"保存当前单据");
    }));
    MouseMove(host.m_hWnd, POINT{300, 200});
    // No pumping in between: leaving the tool hides the tip at once.
    EXPECT_FALSE(tip.IsWindowVisible());
    // A tip that is switched off must stay hidden even when the mouse rests on its tool, so the
    // test moves there again and waits out the delay.
    tip.Activate(FALSE);
    MouseMove(b.m_hWnd, POINT{30, 10});
    // Past the delay after which an active tip shows.
    ASSERT_TRUE(PumpPastTicks(400, 2));
    EXPECT_FALSE(tip.IsWindowVisible());
    // The filter refers to the local tip, button and host, so it is taken out before they go out
    // of scope.
    AfxRemovePreTranslateFilter(relay);
}

} // namespace
