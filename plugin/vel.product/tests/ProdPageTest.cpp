// The product page's own behaviour: kinds, the scale and serial boxes, the
// unit change, walking through products, opening by host command, the tools.
#include "ProdTestFixture.h"
#include "ToolBarClick.h"

#include "Util.h"
#include "VelPopupTips.h"

#include <QTest>

using namespace vel::testing;

namespace {

// Drives the product page the way its user and its host do, and checks the results in the
// controls, in the page's own members and in the database. The tests with stored products follow
// one order: rows go in first, OpenPage makes m_page usable, then Open sends host command 101 and
// pumps messages until the page has settled. Notices, side calls and the main window's commands
// are recorded in lists that grow, so the tests compare sizes, read the last entry or clear the
// list before looking for a new one.
class ProdPageTest : public ProdWindowTest {
protected:
    // A null argument travels as 0 and not as a pointer to empty text, so a test can leave out the
    // product id and give only the third parameter. The local copies keep the text alive until the
    // command and the pumping are done.
    void Open(const wchar_t* id, const wchar_t* third = nullptr)
    {
        const CString p(id ? id : L""), t(third ? third : L"");
        m_page->OnHostCommand(101, 0, id ? reinterpret_cast<INT_PTR>(p.GetString()) : 0,
                              third ? reinterpret_cast<INT_PTR>(t.GetString()) : 0, 0);
        Pump();
    }
    bool Visible(int nID) { return m_page->GetDlgItem(nID)->IsWindowVisible() != FALSE; }
    bool Ticked(int nID) { return m_page->IsDlgButtonChecked(nID) == BST_CHECKED; }
    std::wstring Name()
    {
        CString t;
        m_page->GetDlgItemText(CProdEditExDlg::IDC_NAME, t);
        return t.GetString();
    }
    std::wstring UnitShown() { return m_page->GetUnitName().GetString(); }
};

// The table ends on the simple kind, so the click on the service box after the loop is a real
// change and not a repeat of the last row.
TEST_F(ProdPageTest, EachKindBoxSetsTheFlagsAndTheBoxesOfANewProduct)
{
    const struct {
        int box;
        const wchar_t* style;
        int flags;
        bool scale, serial;
    } kinds[] = {{CProdEditExDlg::IDC_KIND_ADVANCED, L"1", 0x2, false, true},
                 {CProdEditExDlg::IDC_KIND_SERVICE, L"2", 0x10, false, false},
                 {CProdEditExDlg::IDC_KIND_CARD, L"3", 0x100, false, false},
                 {CProdEditExDlg::IDC_KIND_SIMPLE, L"0", 0x1, true, true}};
    OpenPage();
    for (const auto& k : kinds) {
        ClickButton(m_page.get(), k.box);
        EXPECT_EQ(k.flags, m_page->m_nTypeFlag) << k.style;
        // The click itself must store the digit, before any save: that entry outlives the page's
        // state and matches what NewProduct takes up below.
        EXPECT_EQ(k.style, CUtil::GetVelClientINIVal(L"SYSCONFIG", L"PRODSTYLE", L"").str());
        EXPECT_EQ(k.scale, Visible(CProdEditExDlg::IDC_SCALE)) << k.style;
        EXPECT_EQ(k.serial, Visible(CProdEditExDlg::IDC_SERIAL)) << k.style;
        EXPECT_EQ(k.flags == 0x2, Visible(CProdEditExDlg::IDC_STOCK_TOTAL)) << k.style;
    }
    // A new page starts on the kind chosen last.
    ClickButton(m_page.get(), CProdEditExDlg::IDC_KIND_SERVICE);
    m_page->NewProduct();
    EXPECT_TRUE(Ticked(CProdEditExDlg::IDC_KIND_SERVICE));
    EXPECT_EQ(0x10, m_page->m_nTypeFlag);
}

TEST_F(ProdPageTest, TheScaleBoxTakesOnlyKilogramUnits)
{
    // The selector finds names whatever their case: one spelling of kg.
    Exec(L"INSERT INTO T_Unit(UnitID,UnitName,SearchCode,SortID) VALUES('201','kG','kg',20)");
    // A new page is opened after the insert, so whatever it loads from T_Unit includes the added
    // unit.
    m_page.reset();
    OpenPage();
    const struct {
        const wchar_t* unit;
        bool taken;
    } units[] = {{L"kG", true}, {L"公斤", true}, {L"个", false}, {L"包", false}};
    for (const auto& u : units) {
        Pick(m_page->UnitSelector(), u.unit);
        ASSERT_EQ(std::wstring(u.unit), UnitShown());
        // Box and flag bit are both reset by hand, because CheckDlgButton changes the tick without
        // a click notification. Without the reset, the second row would begin ticked from "kG" and
        // its click would untick the box.
        m_page->CheckDlgButton(CProdEditExDlg::IDC_SCALE, BST_UNCHECKED);
        m_page->m_nTypeFlag &= ~0x4;
        // The list keeps the notices of earlier rounds, so an accepted unit is judged by the count
        // staying the same.
        const size_t shown = vel::product::Notices().size();
        m_page->GetDlgItem(CProdEditExDlg::IDC_SCALE)->SendMessage(BM_CLICK, 0, 0);
        EXPECT_EQ(u.taken, Ticked(CProdEditExDlg::IDC_SCALE)) << CString(u.unit).str();
        EXPECT_EQ(u.taken, (m_page->m_nTypeFlag & 0x4) != 0) << CString(u.unit).str();
        if (!u.taken) EXPECT_EQ(L"需要电子秤称重的商品，单位必须是KG或公斤！", LastNotice());
        else EXPECT_EQ(shown, vel::product::Notices().size());
    }
}

// The box acts at once on a saved product: the question comes up inside the click, so the answer
// has to be scripted before BM_CLICK is sent. Answer 2 must undo the tick the click made, and
// answer 1 must write bit 0x8 without a press of the save button.
TEST_F(ProdPageTest, TheSerialQuestionOfASavedProductStoresOrRestores)
{
    AddProd(L"P1", L"手机");
    OpenPage();
    Open(L"P1");
    ASSERT_FALSE(Ticked(CProdEditExDlg::IDC_SERIAL));
    {
        ScriptedAnswers answers;
        answers.ShowMessageBox(2);
        m_page->GetDlgItem(CProdEditExDlg::IDC_SERIAL)->SendMessage(BM_CLICK, 0, 0);
        ASSERT_EQ(1u, answers.MessageTexts().size());
        EXPECT_EQ(L"您确认要设置该货品为有串号的货品吗？\r\n", answers.MessageTexts()[0].str());
    }
    // "No": nothing stored, and the box says so.
    EXPECT_FALSE(Ticked(CProdEditExDlg::IDC_SERIAL));
    EXPECT_EQ(1, Count(L"SELECT TypeFlag FROM T_Prod WHERE ProdID='P1'"));
    {
        ScriptedAnswers answers;
        answers.ShowMessageBox(1);
        m_page->GetDlgItem(CProdEditExDlg::IDC_SERIAL)->SendMessage(BM_CLICK, 0, 0);
    }
    EXPECT_TRUE(Ticked(CProdEditExDlg::IDC_SERIAL));
    // Masked with 8, the query looks at the serial bit alone; the kind bit that stood at 1 above
    // does not enter into it.
    EXPECT_EQ(0x8, Count(L"SELECT TypeFlag&8 FROM T_Prod WHERE ProdID='P1'"));
}

// P1 has only the row of its main unit, where UnitID and MuUnitID are the same, so its change is
// allowed and must rewrite T_Prod and both columns of that row, from 111 to 119. P2 also has unit
// 112 at 10, so its change is refused and selector, member and table all stay on 111.
TEST_F(ProdPageTest, TheMainUnitOfASavedProductChangesInOneTransactionUnlessItHasMoreUnits)
{
    AddProd(L"P1", L"绿茶", L"", L"111");
    AddUnitRow(L"P1", L"111", L"111", 1);
    AddProd(L"P2", L"红茶", L"", L"111");
    AddUnitRow(L"P2", L"111", L"111", 1);
    AddUnitRow(L"P2", L"111", L"112", 0, 10);
    OpenPage();
    Open(L"P1");
    Pick(m_page->UnitSelector(), L"公斤");
    EXPECT_EQ(L"119", Scalar(L"SELECT UnitID FROM T_Prod WHERE ProdID='P1'").str());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID='P1' AND UnitID='119' AND MuUnitID='119'"));
    EXPECT_EQ(L"119", m_page->m_strUnitID.str());
    EXPECT_FALSE(vel::product::SideCalls().empty());
    EXPECT_EQ(L"units:P1", vel::product::SideCalls().back().str());

    Open(L"P2");
    Pick(m_page->UnitSelector(), L"公斤");
    EXPECT_EQ(L"111", Scalar(L"SELECT UnitID FROM T_Prod WHERE ProdID='P2'").str());
    EXPECT_EQ(L"个", UnitShown());
    EXPECT_EQ(L"111", m_page->m_strUnitID.str());
    // The refusal shows a moment later at the selector.
    ASSERT_TRUE(PumpUntil([] { return !vel::product::Notices().empty(); }));
    EXPECT_EQ(L"该货品已经启用了多单位，不允许修改主单位，以免造成库存计算不准！", LastNotice());
}

TEST_F(ProdPageTest, AFailedUnitChangePutsTheSelectorBackOnTheStoredUnit)
{
    AddProd(L"P1", L"绿茶", L"", L"111");
    AddUnitRow(L"P1", L"111", L"111", 1);
    // The trigger lets the update of T_MultiUnit fail. In SQLite, ABORT backs out only the failing
    // statement, so an earlier write to T_Prod would stay unless the whole transaction is rolled
    // back; the stored 111 below shows that no half change remains.
    Exec(L"CREATE TRIGGER NoUnit BEFORE UPDATE OF UnitID ON T_MultiUnit BEGIN SELECT RAISE(ABORT,'busy'); END");
    OpenPage();
    Open(L"P1");
    Pick(m_page->UnitSelector(), L"公斤");
    EXPECT_EQ(L"111", Scalar(L"SELECT UnitID FROM T_Prod WHERE ProdID='P1'").str());
    EXPECT_EQ(L"个", UnitShown());
    EXPECT_EQ(L"111", m_page->m_strUnitID.str());
}

// P3 is added before P2 and both are named "b", so insertion order and name order cannot give the
// expected walk. Ties must be broken by id: a step that compared the code alone would skip one of
// the two or stay between them.
TEST_F(ProdPageTest, PreviousAndNextVisitProductsSharingASearchCodeOnce)
{
    AddProd(L"P1", L"a");
    AddProd(L"P3", L"b");
    AddProd(L"P2", L"b");
    AddProd(L"P4", L"c");
    OpenPage();
    // From a new product: previous has nothing, next is the first product.
    m_page->StepProduct(0);
    EXPECT_EQ(L"没有了！", LastNotice());
    m_page->StepProduct(1);
    EXPECT_EQ(L"P1", m_page->m_strProdID.str());
    std::wstring walked = L"P1";
    for (int i = 0; i < 3; ++i) {
        m_page->StepProduct(1);
        walked += L"," + std::wstring(m_page->m_strProdID.GetString());
    }
    EXPECT_EQ(L"P1,P2,P3,P4", walked);
    EXPECT_EQ(L"c", Name());
    // The same notice was already given at the start of the test; without clearing, the check
    // would pass on the old one.
    vel::product::Notices().clear();
    m_page->StepProduct(1);
    EXPECT_EQ(L"没有了！", LastNotice());
    walked = L"P4";
    // The refused step left the page on P4, so the walk back starts there and must mirror the walk
    // forward.
    for (int i = 0; i < 3; ++i) {
        m_page->StepProduct(0);
        walked += L"," + std::wstring(m_page->m_strProdID.GetString());
    }
    EXPECT_EQ(L"P4,P3,P2,P1", walked);
    vel::product::Notices().clear();
    m_page->StepProduct(0);
    EXPECT_EQ(L"没有了！", LastNotice());
    EXPECT_EQ(L"P1", m_page->m_strProdID.str());
}

TEST_F(ProdPageTest, TheHostOpensAProductOrANewOneUnderAName)
{
    AddProd(L"P1", L"绿茶");
    OpenPage();
    // With no id, the third parameter is tried as a product's id and otherwise becomes the name of
    // a new product: "白茶" matches no id and fills the name box, while "P1" below opens the stored
    // product.
    Open(nullptr, L"白茶");
    EXPECT_TRUE(m_page->m_strProdID.IsEmpty());
    EXPECT_EQ(L"白茶", Name());
    Open(nullptr, L"P1");
    EXPECT_EQ(L"P1", m_page->m_strProdID.str());
    EXPECT_EQ(L"绿茶", Name());
    EXPECT_EQ(L"简单货品", [&] {
        CString t;
        m_page->GetDlgItemText(CProdEditExDlg::IDC_KIND_LABEL, t);
        return t;
    }().str());
    // Other commands are answered 0 and change nothing.
    EXPECT_EQ(0, m_page->OnHostCommand(118, 0, 0, 0, 0));
    EXPECT_EQ(L"P1", m_page->m_strProdID.str());
}

// 新建货品 on the tool bar empties the page and gives the name box the
// keyboard: the next keys typed name the new product.
TEST_F(ProdPageTest, NewProductOnTheToolBarGivesTheNameTheKeyboard)
{
    AddProd(L"P1", L"绿茶");
    OpenPage();
    Open(L"P1");
    // The keyboard is elsewhere on the page when the tool bar is clicked.
    CWnd* other = m_page->GetDlgItem(CProdEditExDlg::IDC_TYPE_EDIT);
    ASSERT_NE(other, nullptr);
    ::SetFocus(other->GetSafeHwnd());
    // Waiting here makes sure the keyboard has left the name box, so the later check cannot pass
    // just because it was there all along.
    ASSERT_TRUE(PumpUntilKeyboardAt(other->GetSafeHwnd()));
    ClickToolItem(m_page->ToolBar(), CProdEditExDlg::TOOL_NEW);
    ASSERT_TRUE(PumpUntilKeyboardAt(m_page->GetDlgItem(CProdEditExDlg::IDC_NAME)->GetSafeHwnd()));
    // The keys go to whichever window holds the keyboard, not to the name box by its id, so the
    // text arrives only if the focus really moved.
    QTest::keyClicks(KeyboardFocus(), "Tea");
    Pump();
    EXPECT_EQ(L"Tea", Name());
    EXPECT_TRUE(m_page->m_strProdID.IsEmpty());
}

TEST_F(ProdPageTest, TheToolsDeleteListAndRefuseItemsOfASimpleProduct)
{
    AddProd(L"P1", L"绿茶");
    OpenPage();
    Open(L"P1");
    // The tools are run by sending the page the tool bar's command message with the item's id, so
    // no item has to be visible or hit by the mouse.
    m_page->SendMessage(CVelToolBar::MSG_COMMAND, CProdEditExDlg::TOOL_NEW_ITEM, 0);
    EXPECT_EQ(L"您选择的不是高级货品！不能新建高级货品明细。", LastNotice());
    m_page->SendMessage(CVelToolBar::MSG_COMMAND, CProdEditExDlg::TOOL_LIST, 0);
    ASSERT_FALSE(m_main->m_commands.empty());
    EXPECT_EQ(101, m_main->m_commands.back().nCmd);
    EXPECT_EQ(L"FHPLB01", m_main->m_commands.back().text1.str());
    {
        ScriptedAnswers answers;
        answers.ShowMessageBox(1);
        m_page->SendMessage(CVelToolBar::MSG_COMMAND, CProdEditExDlg::TOOL_DELETE, 0);
        ASSERT_EQ(1u, answers.MessageTexts().size());
        EXPECT_EQ(L"确认要删除该货品的资料吗？", answers.MessageTexts()[0].str());
    }
    EXPECT_EQ(L"货品资料删除成功！", LastNotice());
    // Deleting keeps the row and sets its Status to 0, so the product can still be read by its id.
    EXPECT_EQ(L"0", Scalar(L"SELECT Status FROM T_Prod WHERE ProdID='P1'").str());
    EXPECT_TRUE(m_page->m_strProdID.IsEmpty());
}

// The stock row adds a second question in front of the usual one. The answers are used in order: 1
// passes the first question, 2 declines the second, and Status stays 1.
TEST_F(ProdPageTest, DeletingNeedsItsRightAndAProductWithBillsAsksTwice)
{
    AddProd(L"P1", L"绿茶");
    AddStockRow(L"P1", L"", L"销售", -1, L"XS001");
    OpenPage();
    Open(L"P1");
    {
        ScriptedAnswers answers;
        answers.ShowMessageBox(1).ShowMessageBox(2);
        m_page->SendMessage(CVelToolBar::MSG_COMMAND, CProdEditExDlg::TOOL_DELETE, 0);
        ASSERT_EQ(2u, answers.MessageTexts().size());
        EXPECT_EQ(L"该货品已发生进货或销售业务，您确认要删除该货品资料吗？", answers.MessageTexts()[0].str());
    }
    EXPECT_EQ(L"1", Scalar(L"SELECT Status FROM T_Prod WHERE ProdID='P1'").str());
    // The login is changed while the page is open, so the right has to be looked up at the time of
    // the delete and not remembered from the opening.
    SetValue(L"_CURLOGIN", L"5");
    SetValue(L"_ISADMIN", L"0");
    m_page->SendMessage(CVelToolBar::MSG_COMMAND, CProdEditExDlg::TOOL_DELETE, 0);
    EXPECT_EQ(L"您没有权限，请联系管理员！", LastNotice());
    EXPECT_EQ(L"1", Scalar(L"SELECT Status FROM T_Prod WHERE ProdID='P1'").str());
}

TEST_F(ProdPageTest, TheDictionaryButtonsOpenTheirWindowAndTellTheOtherPages)
{
    OpenPage();
    ScriptedAnswers answers;
    std::vector<std::wstring> captions;
    // Both answers are queued before the clicks, since each window is modal and the click returns
    // only once the callback has ended it.
    for (int i = 0; i < 2; ++i)
        answers.Dialog([&captions](CDialog* d) {
            CString caption;
            d->GetWindowText(caption);
            captions.push_back(caption.GetString());
            d->EndDialog(IDCANCEL);
        });
    ClickButton(m_page.get(), CProdEditExDlg::IDC_TYPE_EDIT);
    ClickButton(m_page.get(), CProdEditExDlg::IDC_UNIT_EDIT);
    EXPECT_EQ((std::vector<std::wstring>{L"货品类别管理", L"货品单位管理"}), captions);
    std::vector<std::wstring> calls;
    // Side calls of other kinds may be in the list too, so only the entries of the dictionary
    // windows are compared, in order.
    for (const CString& c : vel::product::SideCalls())
        if (c.Find(L"dlg") >= 0) calls.push_back(c.GetString());
    EXPECT_EQ((std::vector<std::wstring>{L"typedlg:", L"unitdlg:"}), calls);
    ASSERT_GE(m_main->m_commands.size(), 2u);
    // The types' command 120 comes before the units' 119, as the buttons were clicked. Both are
    // sent although the windows ended with IDCANCEL.
    EXPECT_EQ(120, m_main->m_commands[m_main->m_commands.size() - 2].nCmd);
    EXPECT_EQ(119, m_main->m_commands.back().nCmd);
}

} // namespace
