// What the retail and the service-shop customer card do alike: a save
// without a name is refused at the name edit, and the category button runs
// the categories' dialog for those allowed, after which the selector offers
// what it added and the save stores the category chosen.
#include "CardTestFixture.h"

#include "cards/CustEditDlg.h"
#include "cards/CustEditDlgMer.h"
#include "cards/CustVipSet.h"

namespace vel::testing {
namespace {

using CardEditorsTest = CardWindowTest;

TEST_F(CardEditorsTest, NameAndCategoryAtBothCards)
{
    struct Case {
        const char* card;
        const wchar_t* func;
        const wchar_t* edition;
        UINT nameID, typeBtn;
    } const cases[] = {
        {"retail", L"FKHGLXZ01", L"", CCustEditDlg::IDC_NAME, CCustEditDlg::IDC_TYPE_BTN},
        {"service", L"FKHGLXZ02", L"MER", CCustEditDlgMer::IDC_NAME, CCustEditDlgMer::IDC_TYPE_BTN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        Exec(L"DELETE FROM T_Customer");
        Exec(L"DELETE FROM T_VipLevelSet WHERE LevelName='批发大户'");
        SetValue(L"_VELSOFTVER", c.edition);
        SetValue(L"_ISADMIN", L"1");
        auto* card = Open<CCustCardDlg>(c.func);
        ASSERT_NE(nullptr, card);
        auto save = [&] { card->SendMessage(CCustEditDlg::MSG_COMMAND, 911, 0); };

        Type(card->GetDlgItem(c.nameID), L"");
        save();
        EXPECT_EQ(CString(L"请输入客户名称！"), PopupText());
        EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_Customer"));

        SetValue(L"_ISADMIN", L"0");
        card->SendMessage(WM_COMMAND, c.typeBtn, 0);
        EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), Tip());
        SetValue(L"_ISADMIN", L"1");
        bool ran = false;
        m_answers->Dialog([&](CDialog* d) {
            ran = dynamic_cast<CCustVipSet*>(d) != nullptr;
            Exec(L"INSERT INTO T_VipLevelSet(LevelType,LevelName,SearchCode) VALUES (1,'批发大户','PFDH')");
            d->EndDialog(IDOK);
        });
        card->SendMessage(WM_COMMAND, c.typeBtn, 0);
        EXPECT_TRUE(ran);
        card->Category().SetSelItemWithSelOK(L"批发大户", 0);
        EXPECT_EQ(CString(L"批发大户"), card->Text(CCustCardDlg::IDC_CATEGORY));

        Type(card->GetDlgItem(c.nameID), L"王五");
        save();
        EXPECT_EQ(CString(L"批发大户"), Cust(L"VipTypeName", L"王五"));
        card->DestroyWindow();
        Pump();
    }
}

// A name typed in Chinese through an input method, in two words (the first
// composed before it is committed), is the name the card saves.
TEST_F(CardEditorsTest, ANameCommittedByAnInputMethodIsSaved)
{
    auto* card = Open<CCustCardDlg>(L"FKHGLXZ01");
    ASSERT_NE(nullptr, card);
    CWnd* name = card->GetDlgItem(CCustEditDlg::IDC_NAME);
    ASSERT_NE(nullptr, name);
    name->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == name->m_hWnd; }));
    CommitInput(L"可乐", L"kele");
    CommitInput(L"超市");
    EXPECT_EQ(CString(L"可乐超市"), card->Text(CCustEditDlg::IDC_NAME));
    card->SendMessage(CCustEditDlg::MSG_COMMAND, 911, 0);
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Customer"));
    EXPECT_EQ(CString(L"可乐超市"), Scalar(L"SELECT CustName FROM T_Customer"));
    card->DestroyWindow();
    Pump();
}

} // namespace
} // namespace vel::testing
