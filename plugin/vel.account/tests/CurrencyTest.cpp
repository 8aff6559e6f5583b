// The currencies window driven as a user does: a row chosen, its name, code
// and rate typed, the base currency ticked, the decimal places picked, a
// currency switched off and on; what it stored.
#include "AccTestFixture.h"

#include "AccCurrencyDlg.h"

namespace vel::testing {
namespace {

// Drives the modal currency window against a table of three known rows. SetUp replaces the table,
// Run opens the window and hands it to the test's action, and the helpers find rows by name, so a
// check does not depend on row order. What the user sees is checked inside the action, what was
// stored mostly after the window has closed.
class CurrencyTest : public AccWindowTest {
protected:
    void SetUp() override
    {
        AccWindowTest::SetUp();
        Exec(L"DELETE FROM T_Currency");
        // CNY is the base at rate 1, USD stands at 7.2 and HKD at 0.9 but disabled. The expected
        // results below follow from these numbers.
        Exec(L"INSERT INTO T_Currency(CurID,CurCode,CurName,IsBase,ExRate,Decimal,IsDisable) VALUES "
             L"('c1','CNY','人民币',1,1,5,0),('c2','USD','美元',0,7.2,5,0),('c3','HKD','港币',0,0.9,5,1)");
        // Ties an account to USD with its own copy of the currency name, so a rename can be
        // checked there too.
        Exec(L"UPDATE T_Account SET CurID='c2',CurName='美元' WHERE AccID=1");
    }
    void Run(const std::function<void(CAccCurrencyDlg&)>& action)
    {
        CAccCurrencyDlg dlg(&m_host);
        // The action is queued before DoModal because DoModal does not return until the dialog
        // ends. A failed ASSERT leaves only the action, so EndDialog still runs.
        m_answers->Dialog([&](CDialog* d) {
            Pump();
            action(dlg);
            d->EndDialog(IDCANCEL);
        });
        dlg.DoModal();
    }
    // Gives each row as code=rate:base, for example "USD=7.2000:0". Rates are rounded to four
    // places here, whatever precision is stored.
    CString Rates() { return Scalar(L"SELECT group_concat(CurCode||'='||printf('%.4f',ExRate)||':'||IsBase,' ') FROM T_Currency"); }
    void Choose(CAccCurrencyDlg& dlg, const wchar_t* name)
    {
        const int row = Row(dlg.List(), CAccCurrencyDlg::COL_NAME, name);
        ASSERT_GE(row, 0) << CString(name).ToUtf8();
        ClickCell(dlg.List(), row, CAccCurrencyDlg::COL_EDIT);
    }
    void PickPlaces(CAccCurrencyDlg& dlg, const wchar_t* places)
    {
        // Selecting from code does not raise CBN_SELCHANGE, so the notification a user's pick
        // would cause is sent by hand.
        dlg.Places().SelectString(-1, places);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CAccCurrencyDlg::IDC_DOT, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(dlg.Places().GetSafeHwnd()));
    }
    CString Cell(CAccCurrencyDlg& dlg, const wchar_t* name, int col)
    {
        return dlg.List().GetCellText(Row(dlg.List(), CAccCurrencyDlg::COL_NAME, name), col);
    }
};

TEST_F(CurrencyTest, ANewBaseCurrencyAndItsDecimalPlacesReachTheWholeShop)
{
    Run([&](CAccCurrencyDlg& dlg) {
        ASSERT_EQ(3, dlg.List().GetItemCount());
        EXPECT_EQ(6, dlg.Places().GetCount());
        EXPECT_EQ(CString(L"7.20000"), Cell(dlg, L"美元", CAccCurrencyDlg::COL_RATE));
        EXPECT_EQ(CString(L"否"), Cell(dlg, L"港币", CAccCurrencyDlg::COL_ENABLED));
        // The switch cell names the action on offer, not the state: a disabled row offers "启用".
        EXPECT_EQ(CString(L"启用"), Cell(dlg, L"港币", CAccCurrencyDlg::COL_SWITCH));
        Picture(dlg.GetSafeHwnd(), "funds_currencies.png");
        Choose(dlg, L"美元");
        EXPECT_EQ(CString(L"c2"), dlg.EditingID());
        Type(dlg.GetDlgItem(CAccCurrencyDlg::IDC_NAME), L"美金");
        // Ticking the base currency puts its rate to 1.
        ClickButton(&dlg, CAccCurrencyDlg::IDC_BASE);
        CString rate;
        dlg.GetDlgItem(CAccCurrencyDlg::IDC_RATE)->GetWindowText(rate);
        EXPECT_EQ(CString(L"1.0"), rate);
        PickPlaces(dlg, L"4");
        ClickButton(&dlg, CAccCurrencyDlg::IDC_SAVE);
        EXPECT_EQ(CString(L"修改币别成功！"), ToolTipText());
        // One base currency; the others re-expressed in it, shown with four places.
        EXPECT_EQ(CString(L"是"), Cell(dlg, L"美金", CAccCurrencyDlg::COL_BASE));
        EXPECT_EQ(CString(L"否"), Cell(dlg, L"人民币", CAccCurrencyDlg::COL_BASE));
        // CNY was 1 and the new base was 7.2, so 1 / 7.2 = 0.13889, shown as 0.1389. HKD becomes
        // 0.9 / 7.2 = 0.125.
        EXPECT_EQ(CString(L"0.1389"), Cell(dlg, L"人民币", CAccCurrencyDlg::COL_RATE));
        EXPECT_EQ(CString(L"0.1250"), Cell(dlg, L"港币", CAccCurrencyDlg::COL_RATE));
        Picture(dlg.GetSafeHwnd(), "funds_currencies_saved.png");
    });
    EXPECT_EQ(CString(L"CNY=0.1389:0 USD=1.0000:1 HKD=0.1250:0"), Rates());
    // The rename must also reach the name copied into the account row.
    EXPECT_EQ(CString(L"美金"), Scalar(L"SELECT CurName FROM T_Account WHERE AccID=1"));
    EXPECT_EQ(CString(L"4"), db().GetSysSetting(L"_CurrencyDot", L""));
    EXPECT_EQ(4, CUtil::GetExRateDecimalDot());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE ModelName='资金' AND OperateRemark LIKE '%美金%'"));
}

TEST_F(CurrencyTest, RefusalsNameTheReasonAndWriteNothing)
{
    Run([&](CAccCurrencyDlg& dlg) {
        const CString before = Rates();
        // Nothing chosen yet; Enter saves as the button does.
        KeyPress(dlg.GetDlgItem(CAccCurrencyDlg::IDC_NAME)->GetSafeHwnd(), VK_RETURN);
        EXPECT_EQ(CString(L"请选择要修改的币别！"), ToolTipText());
        // Enter would by default close a dialog; here it must leave the window open.
        EXPECT_TRUE(dlg.IsWindowVisible());
        struct Case {
            const wchar_t* name;
            const wchar_t* rate;
            bool base;
            const wchar_t* tip;
        };
        // Each case breaks one rule. The last takes the name of HKD, which is disabled but still
        // counts as a duplicate.
        const Case cases[] = {
            {L"", L"7", false, L"请输入币别名称！"},
            {L"美元", L"1.5", true, L"本位币的换算率必须等于1.0！"},
            {L"港币", L"7", false, L"修改币别失败，币别名称已经存在，请修改名称！"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(CString(c.tip).ToUtf8());
            Choose(dlg, L"美元");
            Type(dlg.GetDlgItem(CAccCurrencyDlg::IDC_NAME), c.name);
            // The tick comes before the rate is typed, because ticking writes 1.0 into the rate
            // box and would replace the 1.5.
            if (c.base) ClickButton(&dlg, CAccCurrencyDlg::IDC_BASE);
            Type(dlg.GetDlgItem(CAccCurrencyDlg::IDC_RATE), c.rate);
            ClickButton(&dlg, CAccCurrencyDlg::IDC_SAVE);
            EXPECT_EQ(CString(c.tip), ToolTipText());
            EXPECT_EQ(before, Rates());
            // A second click takes the tick off again, so it does not carry over into the next
            // case.
            if (c.base) ClickButton(&dlg, CAccCurrencyDlg::IDC_BASE);
        }
        // "清空" forgets the chosen currency and keeps six choices of places.
        for (int i = 0; i < 3; ++i) ClickButton(&dlg, CAccCurrencyDlg::IDC_CLEAR);
        EXPECT_TRUE(dlg.EditingID().IsEmpty());
        // If clearing refilled the box without emptying it, three presses would leave more than
        // six entries.
        EXPECT_EQ(6, dlg.Places().GetCount());
    });
}

TEST_F(CurrencyTest, ACurrencyIsSwitchedOffAndOnFromItsRow)
{
    Run([&](CAccCurrencyDlg& dlg) {
        ClickCell(dlg.List(), Row(dlg.List(), CAccCurrencyDlg::COL_NAME, L"美元"), CAccCurrencyDlg::COL_SWITCH);
        EXPECT_EQ(CString(L"否"), Cell(dlg, L"美元", CAccCurrencyDlg::COL_ENABLED));
        EXPECT_EQ(CString(L"启用"), Cell(dlg, L"美元", CAccCurrencyDlg::COL_SWITCH));
        ClickCell(dlg.List(), Row(dlg.List(), CAccCurrencyDlg::COL_NAME, L"港币"), CAccCurrencyDlg::COL_SWITCH);
        EXPECT_EQ(CString(L"是"), Cell(dlg, L"港币", CAccCurrencyDlg::COL_ENABLED));
    });
    // IsDisable is the reverse of the enabled column: USD ends at 1, HKD at 0, and the untouched
    // CNY stays at 0.
    EXPECT_EQ(CString(L"c1:0 c2:1 c3:0"), Scalar(L"SELECT group_concat(CurID||':'||IsDisable,' ') FROM T_Currency"));
}

} // namespace
} // namespace vel::testing
