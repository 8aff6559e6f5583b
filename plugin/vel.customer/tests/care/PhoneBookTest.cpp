// The phone book of the care centre: picks kept in the contacts across
// groups and searches, "全选" with and without a keyword, and "确定"
// appending every pick's number to the recipients.
#include "SmsCareFixture.h"

#include "VelTabBar.h"

namespace vel::testing {
namespace {

// Fills the contacts with five people in two groups and works the phone book by mouse and keyboard
// as it hangs off the message page. A pick is stored in the IsChecked column of T_Contact, and the
// tests read it from there, because the ticks in the tree cover only the listed group. The path
// runs from the page to the book, from clicks to stored picks, and on confirming back into the
// page's recipients. The book outlives being hidden, so picks carry over from one showing to the
// next.
class PhoneBookTest : public SmsCareTest {
protected:
    void SetUp() override
    {
        SmsCareTest::SetUp();
        Exec(L"DELETE FROM T_Contact");
        Exec(L"DELETE FROM T_ContactGroup");
        // Only 王一 carries this customer's code, so his line alone starts with the card class 金卡.
        AddCustomer(L"C1", L"甲公司", 0, 0, 0, L"金卡");
        struct {
            int id;
            const wchar_t *company, *code, *name, *phone, *group;
        } rows[] = {
            {1, L"甲公司", L"C1", L"王一", L"13900000001", L"客户"}, {2, L"乙公司", L"", L"李二", L"13900000002", L"客户"},
            {3, L"丙公司", L"", L"赵三", L"", L"客户"},             {4, L"", L"", L"周四", L"13900000004", L"朋友"},
            {5, L"", L"", L"吴五", L"13900000005", L"朋友"},
        };
        // A contact belongs to a group through a second row joined by its ID. Everyone starts with
        // IsChecked at 1, which lets the first test see that making the book clears old picks.
        for (const auto& r : rows) {
            CDBAdapter::GetInstance()->ExecBound(
                L"INSERT INTO T_Contact(ID,CompanyName,CompanyCode,ContactName,SearchCode,ContactPhone,IsChecked) VALUES (?,?,?,?,'',?,1)",
                {r.id, r.company, r.code, r.name, r.phone});
            CDBAdapter::GetInstance()->ExecBound(L"INSERT INTO T_ContactGroup(ContactID,ContactName,BaseTypeID,BaseTypeName) VALUES (?,?,'0',?)",
                                                 {r.id, r.name, r.group});
        }
    }
    // Uses EXPECT because fatal assertions need a function returning void. The result can be null,
    // so each caller asserts it.
    CCustCareBookDlg* OpenBook(CCustCareCenterSMSDlg* page)
    {
        ClickItem(page, CCustCareCenterSMSDlg::IDC_BOOK);
        CCustCareBookDlg* book = page->Book();
        EXPECT_NE(nullptr, book);
        if (book) EXPECT_TRUE(PumpUntil([&] { return book->IsWindowVisible(); }));
        return book;
    }
    std::vector<CString> Items(CCustCareBookDlg* book)
    {
        std::vector<CString> out;
        for (HTREEITEM h = book->Tree().GetRootItem(); h; h = book->Tree().GetNextSiblingItem(h))
            out.push_back(book->Tree().GetItemText(h));
        return out;
    }
    // Matches part of the text, since an item also shows company and number. The first hit wins,
    // and null means that no item holds the name.
    HTREEITEM ItemOf(CCustCareBookDlg* book, const wchar_t* name)
    {
        for (HTREEITEM h = book->Tree().GetRootItem(); h; h = book->Tree().GetNextSiblingItem(h))
            if (book->Tree().GetItemText(h).Find(name) >= 0) return h;
        return nullptr;
    }
    void ClickBox(CCustCareBookDlg* book, const wchar_t* name)
    {
        HTREEITEM h = ItemOf(book, name);
        ASSERT_NE(nullptr, h) << CString(name).ToUtf8();
        // TRUE asks for the rectangle of the text alone. The tick box lies just left of it, so the
        // click goes 7 pixels before the text at half its height.
        CRect text;
        book->Tree().GetItemRect(h, &text, TRUE);
        Click(book->Tree().GetSafeHwnd(), CPoint(text.left - 7, (text.top + text.bottom) / 2));
        Pump();
    }
    void ClickTab(CCustCareBookDlg* book, const wchar_t* group)
    {
        CVelTabBar& tabs = book->Tabs();
        for (int i = 0; i < tabs.GetItemCount(); ++i)
            if (tabs.GetItem(i)->strCaption == group) {
                const CRect rc = tabs.GetItem(i)->rcItem;
                ASSERT_FALSE(rc.IsRectEmpty());
                // The pointer moves onto the tab before the button goes down, as with a real
                // mouse.
                MouseMove(tabs.GetSafeHwnd(), rc.CenterPoint());
                Click(tabs.GetSafeHwnd(), rc.CenterPoint());
                Pump();
                return;
            }
        FAIL() << "no tab " << CString(group).ToUtf8();
    }
    // Sorted by ID, so the order in which contacts were clicked does not matter to the comparison.
    std::vector<int> Picked()
    {
        std::vector<int> ids;
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(L"SELECT ID FROM T_Contact WHERE IsChecked=1 ORDER BY ID");
        for (; !q.eof(); q.nextRow()) ids.push_back(q.getIntField(0));
        return ids;
    }
};

TEST_F(PhoneBookTest, PicksInTwoGroupsAreAppendedOnConfirm)
{
    CCustCareCenterSMSDlg* page = OpenPage();
    ASSERT_NE(nullptr, page);
    // A number typed by hand must survive, with the picked ones placed after it.
    TypeInto(page->Recipients(), L"13800000000");
    CCustCareBookDlg* book = OpenBook(page);
    ASSERT_NE(nullptr, book);
    // The earlier picks were cleared when the book was made.
    EXPECT_EQ(std::vector<int>{}, Picked());
    // One tab per contact group, in their order.
    ASSERT_GE(book->Tabs().GetItemCount(), 3);
    EXPECT_EQ(CString(L"客户"), book->Tabs().GetItem(0)->strCaption);
    // In the query's order of company names (as the database compares them).
    EXPECT_EQ((std::vector<CString>{L" 丙公司 / 赵三 / ", L" 乙公司 / 李二 / 13900000002", L" 金卡 / 甲公司 / 王一 / 13900000001"}),
              Items(book));
    ClickBox(book, L"王一");
    ClickBox(book, L"赵三");
    // The stored picks are polled, not read once, as the click and the write need not finish
    // together.
    EXPECT_TRUE(PumpUntil([&] { return Picked() == std::vector<int>{1, 3}; }));
    Picture(book->GetSafeHwnd(), "sms_phonebook.png");
    ClickTab(book, L"朋友");
    EXPECT_EQ(CString(L"朋友"), book->CurrentGroup());
    // Contacts without a company still get the separator, hence the line starting with two blanks
    // and a slash.
    EXPECT_EQ((std::vector<CString>{L"  / 吴五 / 13900000005", L"  / 周四 / 13900000004"}), Items(book));
    ClickBox(book, L"周四");
    EXPECT_TRUE(PumpUntil([&] { return Picked() == std::vector<int>{1, 3, 4}; }));
    // Back in the first group every item shows unpicked; the picks stay stored.
    ClickTab(book, L"客户");
    for (HTREEITEM h = book->Tree().GetRootItem(); h; h = book->Tree().GetNextSiblingItem(h))
        EXPECT_EQ(static_cast<UINT>(CVelTreeCtrl::STATE_UNCHECKED), book->Tree().GetCheckIndex(h));
    // Confirming goes by the stored picks 1, 3 and 4 although no item is ticked on screen. Contact
    // 3 has no number, so two numbers follow the typed one.
    ClickItem(book, CCustCareBookDlg::IDC_OK);
    EXPECT_FALSE(book->IsWindowVisible());
    // The contact without a number adds none.
    EXPECT_EQ(CString(L"13800000000,13900000001,13900000004"), Text(page->Recipients()));
    // Shown again, the same window keeps its picks.
    EXPECT_EQ(book, OpenBook(page));
    // Hiding the book without confirming closes it too, and leaves the picks stored.
    ClickItem(book, CCustCareBookDlg::IDC_HIDE);
    EXPECT_FALSE(book->IsWindowVisible());
    EXPECT_EQ((std::vector<int>{1, 3, 4}), Picked());
}

TEST_F(PhoneBookTest, SelectAllTakesTheGroupOrOnlyTheListedContacts)
{
    CCustCareCenterSMSDlg* page = OpenPage();
    ASSERT_NE(nullptr, page);
    CCustCareBookDlg* book = OpenBook(page);
    ASSERT_NE(nullptr, book);
    // With a keyword only the listed contacts.
    TypeInto(book->Key(), L"李");
    // Enter runs the search. The keyword 李 leaves 李二 as the one listed contact, so selecting all
    // picks ID 2 only.
    KeyPress(book->Key().GetSafeHwnd(), VK_RETURN);
    Pump();
    ASSERT_EQ((std::vector<CString>{L" 乙公司 / 李二 / 13900000002"}), Items(book));
    Click(book->GetDlgItem(CCustCareBookDlg::IDC_ALL)->GetSafeHwnd(), POINT{7, 10});
    Pump();
    EXPECT_EQ(std::vector<int>{2}, Picked());
    EXPECT_EQ(static_cast<UINT>(CVelTreeCtrl::STATE_CHECKED), book->Tree().GetCheckIndex(book->Tree().GetRootItem()));
    // Cleared again, with an empty keyword: the whole group, whatever the tree shows.
    Click(book->GetDlgItem(CCustCareBookDlg::IDC_ALL)->GetSafeHwnd(), POINT{7, 10});
    Pump();
    EXPECT_EQ(std::vector<int>{}, Picked());
    // The keyword is emptied without pressing Enter, so no new search is asked for. Selecting all
    // follows the keyword box and takes IDs 1, 2 and 3 of the first group.
    TypeInto(book->Key(), L"");
    Click(book->GetDlgItem(CCustCareBookDlg::IDC_ALL)->GetSafeHwnd(), POINT{7, 10});
    Pump();
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Picked());
    ClickItem(book, CCustCareBookDlg::IDC_OK);
    // The recipients were empty, so the text starts without a comma, and contact 3 again adds
    // nothing.
    EXPECT_EQ(CString(L"13900000001,13900000002"), Text(page->Recipients()));
}

} // namespace
} // namespace vel::testing
