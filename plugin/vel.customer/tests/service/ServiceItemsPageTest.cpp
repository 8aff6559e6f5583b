// The service items page as a shop owner uses it: items and course cards
// typed in, refused names, edits, deletes of items in use and not, the
// export and the picture of the list.
#include "ServiceFixture.h"

#include "service/ServiceEditDlg.h"
#include "service/ServicesListDlg.h"

#include <functional>
#include <string>

namespace vel::testing {
namespace {

// Works on the fixture's two services, SV1 (SerType 0) and SV2 (SerType 1). The page is driven
// through toolbar command numbers and the link cells of its list. Editor handlers and message box
// answers are queued in m_answers before the command or click that needs them, because the window
// comes up and is dealt with inside that call.
class ServiceItemsPageTest : public ServiceShopWindowTest {
protected:
    // Waits until exactly the two seeded services are listed, so a test that adds or removes
    // services before calling this fails here. The page may come back null, hence the ASSERT_NE in
    // each caller.
    CServicesListDlg* OpenPage()
    {
        auto* page = Open<CServicesListDlg>(L"FFWXM");
        if (page) EXPECT_TRUE(PumpUntil([&] { return page->List().GetItemCount() == 2; }));
        return page;
    }
    // Fills the editor's fields by typing and clicks 保存.
    static std::function<void(CDialog*)> FillAndSave(ServiceItemsPageTest* t, const wchar_t* name, const wchar_t* code,
                                                     const wchar_t* price, const wchar_t* hours,
                                                     CString* shownTitle = nullptr, CString* refused = nullptr)
    {
        // Captures by value because the handler runs after FillAndSave has returned. Only the
        // pointers are copied: the strings behind shownTitle and refused must live until the
        // editor has closed.
        return [=](CDialog* d) {
            auto* ed = dynamic_cast<CServiceEditDlg*>(d);
            ASSERT_NE(nullptr, ed);
            if (shownTitle) d->GetWindowText(*shownTitle);
            t->Enter(*d->GetDlgItem(CServiceEditDlg::IDC_NAME), name);
            t->Enter(*d->GetDlgItem(CServiceEditDlg::IDC_CODE), code);
            // A null price or hours leaves the field as the editor filled it, while an empty
            // string would clear it, since Enter deletes the old text before typing.
            if (price) t->Enter(*d->GetDlgItem(CServiceEditDlg::IDC_PRICE), price);
            if (hours) t->Enter(*d->GetDlgItem(CServiceEditDlg::IDC_TIMES), hours);
            Click(d->GetDlgItem(CServiceEditDlg::IDC_SAVE)->GetSafeHwnd());
            Pump();
            // Passing refused means the test expects the save to fail. Without it nothing here
            // closes the editor, so the save has to do so itself or the command that opened it
            // never returns.
            if (refused) {
                *refused = t->PopupText();
                // Still open with what was typed: the owner cancels.
                EXPECT_TRUE(::IsWindowVisible(d->GetSafeHwnd()));
                d->EndDialog(IDCANCEL);
            }
        };
    }
};

// Command 101 adds a plain item and 104 a course card through the same editor; the kind shows in
// the window title and in SerType. Both rounds use the code AM1, so a repeated code is accepted
// where a repeated name is not.
TEST_F(ServiceItemsPageTest, NewItemsAndCourseCardsAreTypedSavedListedAndSent)
{
    auto* page = OpenPage();
    ASSERT_NE(nullptr, page);
    const struct {
        int tool;
        const wchar_t* name;
        const wchar_t* title;
        int serType;
    } cases[] = {{101, L"头部按摩", L"服务项目编辑", 0}, {104, L"瘦身疗程", L"疗程卡编辑", 1}};
    for (const auto& c : cases) {
        CString title;
        m_answers->Dialog(FillAndSave(this, c.name, L"AM1", L"88.5", L"1.25", &title));
        page->SendMessage(CVelToolBar::MSG_COMMAND, c.tool, 0);
        EXPECT_EQ(CString(c.title), title);
        EXPECT_EQ(CString(L"保存成功！"), ToolTipText());
        // The id is made during the save, so it is looked up by name; the names in the table must
        // therefore differ from each other and from the seeded ones.
        const CString id = Scalar(CString(L"SELECT ServiceID FROM T_Services WHERE ServiceName='") + c.name + L"'");
        ASSERT_FALSE(id.IsEmpty()) << CString(c.name).ToUtf8();
        EXPECT_EQ(c.serType, Count(L"SELECT SerType FROM T_Services WHERE ServiceID='" + id + L"'"));
        // The trailing bar shows that TypeID was stored as an empty string. In SQLite a NULL in
        // any of the four columns would turn the whole concatenation into NULL.
        EXPECT_EQ(CString(L"88.5|1.25|AM1|"),
                  Scalar(L"SELECT SalePrice||'|'||Times||'|'||ServiceCode||'|'||TypeID FROM T_Services WHERE ServiceID='" +
                         id + L"'"));
        // The packet's name carries the new id, and its AUD is U although the row has just been
        // added.
        const Json::Value p = Packet("M01_ASERITEM_" + CString(id).ToUtf8() + "_");
        EXPECT_EQ("U", p["AUD"].asString());
        EXPECT_EQ(CString(c.name).ToUtf8(), p["Data"]["ServiceName"].asString());
    }
    EXPECT_EQ(4, page->List().GetItemCount());
    EXPECT_NE(-1, Column(page->List(), CServicesListDlg::COL_NAME).Find(L"瘦身疗程"));
    EXPECT_NE(-1, Column(page->List(), CServicesListDlg::COL_TYPE).Find(L"服务疗程卡"));
    Picture(page->GetSafeHwnd(), "service_items_page.png");
}

// Adding an item or a course card and changing one set the shop's prices:
// without the code 012501 the owner is told, no editor opens and nothing
// changes; with it the editor opens.
TEST_F(ServiceItemsPageTest, AddingAndEditingAskTheRightToSaveServiceItems)
{
    auto* page = OpenPage();
    ASSERT_NE(nullptr, page);
    // With _ISADMIN at 0 the outcome depends on the rows of T_User_Privilege, which every step
    // rewrites.
    SetValue(L"_ISADMIN", L"0");
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"new item", [&] { page->SendMessage(CVelToolBar::MSG_COMMAND, 101, 0); }},
        {"new course card", [&] { page->SendMessage(CVelToolBar::MSG_COMMAND, 104, 0); }},
        {"edit link", [&] { ClickCell(page->List(), 0, CServicesListDlg::COL_EDIT); }},
    };
    // Names and prices joined into one value. It must stay the same in the held steps too, because
    // the editor is cancelled there.
    const CString before = Scalar(L"SELECT group_concat(ServiceName||SalePrice) FROM T_Services");
    for (const Case& c : cases) {
        for (const bool held : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (held ? " held" : " lacking"));
            // Clears the right granted by the previous case's held step; otherwise the next
            // lacking step would start with it.
            Exec(L"DELETE FROM T_User_Privilege");
            if (held) Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'012501')");
            int opened = 0;
            if (!held)
                // Left pending when nothing opens; the held step's editor takes it.
                m_answers->Dialog([&opened](CDialog* d) {
                    opened += dynamic_cast<CServiceEditDlg*>(d) != nullptr;
                    d->EndDialog(IDCANCEL);
                });
            opened = 0;
            c.act();
            Pump();
            EXPECT_EQ(opened, held ? 1 : 0);
            EXPECT_EQ(m_answers->Pending(), held ? 0u : 1u);
            if (!held) EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
            EXPECT_EQ(Scalar(L"SELECT group_concat(ServiceName||SalePrice) FROM T_Services"), before);
        }
    }
}

// The taken name belongs to SV2, a course card, while command 101 adds a plain item, so names are
// compared across both kinds. After both refusals the table still has two rows and no packet was
// written.
TEST_F(ServiceItemsPageTest, AnEmptyOrTakenNameIsRefusedAndTheEditorStaysOpen)
{
    auto* page = OpenPage();
    ASSERT_NE(nullptr, page);
    const struct {
        const wchar_t* name;
        const wchar_t* tip;
    } cases[] = {{L"", L"名称不能为空！"}, {L"美白疗程", L"名称已经存在，请修改！"}};
    for (const auto& c : cases) {
        CString refused;
        m_answers->Dialog(FillAndSave(this, c.name, L"X1", nullptr, nullptr, nullptr, &refused));
        page->SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
        EXPECT_EQ(CString(c.tip), refused);
    }
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_Services"));
    EXPECT_TRUE(Files().empty());
}

// Only the price is retyped. Saving under the unchanged name shows that the taken-name check does
// not count the edited service's own row.
TEST_F(ServiceItemsPageTest, EditingFromTheLinkKeepsTheKindAndItsOwnName)
{
    auto* page = OpenPage();
    ASSERT_NE(nullptr, page);
    int row = -1;
    // The row is searched by id, so the test does not depend on the list's sort order.
    for (int r = 0; r < page->List().GetItemCount(); ++r)
        if (page->List().Cell(r, CServicesListDlg::COL_ID) == L"SV2") row = r;
    ASSERT_GE(row, 0);
    CString title, loadedName;
    m_answers->Dialog([&](CDialog* d) {
        d->GetWindowText(title);
        d->GetDlgItemText(CServiceEditDlg::IDC_NAME, loadedName);
        Enter(*d->GetDlgItem(CServiceEditDlg::IDC_PRICE), L"450");
        Click(d->GetDlgItem(CServiceEditDlg::IDC_SAVE)->GetSafeHwnd());
    });
    ClickCell(page->List(), row, CServicesListDlg::COL_EDIT);
    EXPECT_EQ(CString(L"疗程卡编辑"), title);
    EXPECT_EQ(CString(L"美白疗程"), loadedName);
    // printf fixes the price at two decimals, so 450 compares as 450.00 whether SQLite holds it as
    // an integer or a real.
    EXPECT_EQ(CString(L"1|450.00|美白疗程"),
              Scalar(L"SELECT SerType||'|'||printf('%.2f',SalePrice)||'|'||ServiceName FROM T_Services WHERE ServiceID='SV2'"));
}

TEST_F(ServiceItemsPageTest, DeletingAsksAndAnItemInUseIsKeptMarked)
{
    // The record names SV1 and so puts it in use; SV2 stays unused and is removed outright.
    AddRecord(L"C1", L"", L"120", L"120", L"0", L"2024-05-03");
    auto* page = OpenPage();
    ASSERT_NE(nullptr, page);
    // Empties the packet folder so that the count at the end takes in only what the deletes write.
    for (const std::string& f : Files()) std::filesystem::remove(Path(("CSDataUp/" + f).c_str()));
    // The order matters. SV1 is first declined (2, IDCANCEL) and must still be listed for the
    // second round, where it is confirmed (1, IDOK) and leaves the list.
    const struct {
        const wchar_t* id;
        int answer;
        const wchar_t* question;
        const wchar_t* after; // Status|name start, or "" when the row is gone
    } cases[] = {{L"SV1", 2, L"该服务项目已经发生了交易业务，是否确认要删除？", L"0|面部护理"},
                 {L"SV1", 1, L"该服务项目已经发生了交易业务，是否确认要删除？", L"1|面部护理-删除"},
                 {L"SV2", 1, L"是否确认要删除该服务项目？", L""}};
    size_t asked = 0;
    for (const auto& c : cases) {
        int row = -1;
        for (int r = 0; r < page->List().GetItemCount(); ++r)
            if (page->List().Cell(r, CServicesListDlg::COL_ID) == c.id) row = r;
        ASSERT_GE(row, 0) << CString(c.id).ToUtf8();
        m_answers->ShowMessageBox(c.answer);
        ClickCell(page->List(), row, CServicesListDlg::COL_DELETE);
        // MessageTexts grows over the whole test, so the running count proves one question per
        // click.
        ASSERT_EQ(++asked, m_answers->MessageTexts().size());
        EXPECT_EQ(CString(c.question), m_answers->MessageTexts().back());
        // Four characters cover the plain name, seven the name plus its three-character mark;
        // whatever follows the mark is not compared. For a deleted row the query finds nothing and
        // gives an empty text.
        EXPECT_EQ(CString(c.after), Scalar(CString(L"SELECT Status||'|'||substr(ServiceName,1,") +
                                           (c.after[0] == L'1' ? L"7" : L"4") + L") FROM T_Services WHERE ServiceID='" +
                                           c.id + L"'"));
    }
    // SV1 is still in the table with Status 1, but the list leaves it out.
    EXPECT_EQ(0, page->List().GetItemCount());
    // Two delete packets: the kept item and the removed one.
    int deletes = 0;
    for (const std::string& f : Files())
        if (Packet(f)["AUD"].asString() == "D") ++deletes;
    // The declined round wrote none.
    EXPECT_EQ(2, deletes);
}

TEST_F(ServiceItemsPageTest, TheExportCarriesTheListsColumnsOrSaysThereIsNothing)
{
    auto* page = OpenPage();
    ASSERT_NE(nullptr, page);
    page->SendMessage(CVelToolBar::MSG_COMMAND, 102, 0);
    ASSERT_EQ(1u, m_exported.size());
    // Four rows take in the headings and both services, with room to spare.
    const std::wstring all = ExportedText(4, 7);
    for (const wchar_t* want : {L"项目代码", L"成本价", L"MB01", L"面部护理", L"服务疗程卡", L"补水"})
        EXPECT_NE(std::wstring::npos, all.find(want)) << CString(want).ToUtf8();
    // A keyword that matches nothing empties the list. The export then writes no second file, so
    // m_exported stays at one, and shows a tip instead.
    Enter(page->Keyword(), L"没有这个");
    Click(page->GetDlgItem(CServicesListDlg::IDC_QUERY)->GetSafeHwnd());
    EXPECT_EQ(0, page->List().GetItemCount());
    page->SendMessage(CVelToolBar::MSG_COMMAND, 102, 0);
    EXPECT_EQ(1u, m_exported.size());
    EXPECT_EQ(CString(L"没有需要导出的数据，请重新选择查询条件！"), ToolTipText());
}

} // namespace
} // namespace vel::testing

namespace vel::testing {
namespace {

// The import runs in the main window; what it added is listed when it returns.
TEST_F(ServiceItemsPageTest, TheImportIsTheMainWindowsAndTheListShowsWhatItAdded)
{
    auto* page = OpenPage();
    ASSERT_NE(nullptr, page);
    // Stands in for the main window: the row is inserted while message 5030 is being handled, so
    // the page finds it only if it reloads after the message returns.
    m_mainRec.onMessage = [&](UINT message, WPARAM) {
        if (message == 5030)
            Exec(L"INSERT INTO T_Services(SerType,ServiceID,TypeID,ServiceCode,ServiceName,Status) VALUES "
                 L"(0,'SV9','','DR1','导入项目',0)");
    };
    page->SendMessage(CVelToolBar::MSG_COMMAND, 103, 0);
    ASSERT_EQ(1u, m_mainRec.messages.size());
    EXPECT_EQ(5030u, m_mainRec.messages[0].message);
    EXPECT_EQ(101u, m_mainRec.messages[0].wParam);
    EXPECT_EQ(8, m_mainRec.messages[0].lParam);
    EXPECT_EQ(3, page->List().GetItemCount());
    EXPECT_NE(-1, Column(page->List(), CServicesListDlg::COL_ID).Find(L"SV9"));
    // Takes the handler off so that a later message cannot insert SV9 again.
    m_mainRec.onMessage = nullptr;
}

} // namespace
} // namespace vel::testing
