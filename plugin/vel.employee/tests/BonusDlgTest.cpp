// The commission settings driven as a user does: the kinds the industry
// offers, each kind's rule read when it is chosen, percentages of 100 or
// more refused, the tiers filled in the way the reports read them.
#include "EmpTestFixture.h"

#include "EmpSetBonusDlg.h"

namespace vel::testing {
namespace {

// Works the dialog through clicks and keystrokes, then reads T_BonusSetting directly, so that what
// is shown and what is stored are checked apart from each other.
class BonusDlgTest : public EmpWindowTest {
protected:
    // Runs the dialog modally as the home page does; the steps act on it.
    void Run(const std::function<void(CEmpSetBonusDlg&)>& steps)
    {
        // Shows that the handler was really called; otherwise a dialog that never opened would
        // skip the expectations in the steps unnoticed.
        bool ran = false;
        // Registered before DoModal, which does not return until the dialog is closed; the steps
        // therefore run from inside that call.
        m_answers->Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CEmpSetBonusDlg*>(d);
            EXPECT_NE(nullptr, dlg);
            Pump();
            if (dlg) steps(*dlg);
            ran = true;
            // Clicked even when the cast failed, as the modal loop would otherwise never end.
            // Closing this way gives the IDCANCEL expected below.
            Click(d->GetDlgItem(CEmpSetBonusDlg::IDC_CLOSE)->GetSafeHwnd());
        });
        CEmpSetBonusDlg dlg(&m_hostWnd);
        EXPECT_EQ(IDCANCEL, dlg.DoModal());
        EXPECT_TRUE(ran);
    }
    static std::vector<CString> Kinds(CEmpSetBonusDlg& d)
    {
        std::vector<CString> codes;
        // Code and caption are joined, as in "CZ=客户充值提成", so one comparison covers codes, captions
        // and order.
        for (const tagSettingItem* i : d.Navigation().GetAllItems()) codes.push_back(i->strID + L"=" + i->strCaption);
        return codes;
    }
    static void Choose(CEmpSetBonusDlg& d, const wchar_t* code)
    {
        for (const tagSettingItem* i : d.Navigation().GetAllItems())
            if (i->strID == code) {
                // The kinds are areas of one navigation window, so the click goes to the centre of
                // the item's rectangle within it.
                Click(d.Navigation().GetSafeHwnd(), i->rcItem.CenterPoint());
                Pump();
                return;
            }
        ADD_FAILURE() << "no kind " << CString(code).ToUtf8();
    }
    static void Type(CEmpSetBonusDlg& d, UINT id, const std::wstring& text)
    {
        CWnd& edit = d.Edit(id);
        edit.SetFocus();
        // Selects the whole text, so that one backspace empties the box; typing an empty string
        // thus leaves it empty.
        edit.SendMessage(EM_SETSEL, 0, -1);
        KeyPress(edit.GetSafeHwnd(), VK_BACK);
        TypeText(edit.GetSafeHwnd(), text);
        Pump();
    }
    static CString Text(CEmpSetBonusDlg& d, UINT id) { return d.Edit(id).GetWindowStr(); }
    // Comparing as numbers makes "5" and "5.00" equal. Empty text also gives 0, so a test that
    // cares about the difference must check IsEmpty itself.
    static double Number(const CString& text) { return std::wcstod(text, nullptr); }
    static double Number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }
    // A radio button is clicked on its mark.
    static void Pick(CEmpSetBonusDlg& d, UINT radio)
    {
        Click(d.Radio(radio).GetSafeHwnd(), POINT{7, 10});
        Pump();
    }
    void Save(CEmpSetBonusDlg& d)
    {
        // Removes the tip of an earlier save, so that ToolTipText cannot report an old message as
        // the result of this one.
        CVelToolTips::DestroyInstance();
        Click(d.GetDlgItem(CEmpSetBonusDlg::IDC_SAVE)->GetSafeHwnd());
        Pump();
    }
    CString Stored(int type, const char* column)
    {
        // The fallback text tells a missing row from a row with an empty value. The column name is
        // pasted into the statement because a column cannot be bound as a value.
        return CDBAdapter::GetInstance()->ScalarBound(
            CString(L"SELECT ") + CString(column) + L" FROM T_BonusSetting WHERE TypeID=?", {type}, L"<none>");
    }
};

// Runs the dialog twice: with the fixture's own industry setting, which offers one kind, and with
// "MER", which offers five.
TEST_F(BonusDlgTest, TheIndustryDecidesTheKindsAndKindThreeAloneHasTheAmountPerService)
{
    Run([&](CEmpSetBonusDlg& d) {
        EXPECT_EQ(std::vector<CString>{L"XSCP=销售产品提成"}, Kinds(d));
        EXPECT_EQ(1, d.CurrentKind());
        EXPECT_FALSE(d.Radio(CEmpSetBonusDlg::IDC_PER_SERVICE).IsWindowVisible());
    });
    SetValue(L"_VELSOFTVER", L"MER");
    Run([&](CEmpSetBonusDlg& d) {
        EXPECT_EQ((std::vector<CString>{L"XSCP=销售产品提成", L"KHKK=客户开卡提成", L"HLYJ=消费业绩提成", L"HLFW=手工服务提成",
                                        L"CZ=客户充值提成"}),
                  Kinds(d));
        struct Case {
            const wchar_t* code;
            int kind;
        };
        // The kind number is not the position in the list: HLYJ stands third but is kind 4, and
        // HLFW stands fourth but is kind 3. HLFW comes twice, so its extra controls must appear,
        // vanish and appear again.
        for (const Case& c : {Case{L"HLFW", 3}, Case{L"HLYJ", 4}, Case{L"CZ", 5}, Case{L"HLFW", 3}, Case{L"XSCP", 1}}) {
            SCOPED_TRACE(CString(c.code).ToUtf8());
            Choose(d, c.code);
            EXPECT_EQ(c.kind, d.CurrentKind());
            // The window calls return BOOL, so they are compared with FALSE before being matched
            // against this bool.
            const bool perService = c.kind == 3;
            EXPECT_EQ(perService, d.Radio(CEmpSetBonusDlg::IDC_PER_SERVICE).IsWindowVisible() != FALSE);
            EXPECT_EQ(perService, d.Edit(CEmpSetBonusDlg::IDC_PER_SERVICE_AMT).IsWindowVisible() != FALSE);
            EXPECT_EQ(perService, ::IsWindowVisible(d.PerServiceLabel()) != FALSE);
        }
        Choose(d, L"HLFW");
        Pick(d, CEmpSetBonusDlg::IDC_PER_SERVICE);
        Type(d, CEmpSetBonusDlg::IDC_PER_SERVICE_AMT, L"15.5");
        Save(d);
        EXPECT_EQ(CString(L"提成设置保存成功！"), ToolTipText());
    });
    // The rule went to kind 3 alone; kind 1, shown when the dialog opened, still has no row.
    EXPECT_EQ(CString(L"固定金额"), Stored(3, "BonusType"));
    EXPECT_EQ(15.5, Number(Stored(3, "BonusVal")));
    EXPECT_EQ(CString(L"<none>"), Stored(1, "BonusType"));
}

TEST_F(BonusDlgTest, AFixedPercentageBelowAHundredIsSaved)
{
    // The cases share one dialog and one row, so their order matters: a refused entry must leave
    // the value of the save before it.
    struct Case {
        const wchar_t* typed;
        const wchar_t* tip;
        const wchar_t* stored; // the value afterwards
    };
    // 99.99 is saved; 100 and 250.5 are refused and leave 99.99; an empty box then saves 0, and
    // 7.5 replaces that.
    const Case cases[] = {
        {L"99.99", L"提成设置保存成功！", L"99.99"},
        {L"100", L"提成比例不能大于等于100%", L"99.99"},
        {L"250.5", L"提成比例不能大于等于100%", L"99.99"},
        {L"", L"提成设置保存成功！", L"0"},
        {L"7.5", L"提成设置保存成功！", L"7.5"},
    };
    Run([&](CEmpSetBonusDlg& d) {
        // A new database: the fixed percentage, at 0.
        EXPECT_TRUE(d.Radio(CEmpSetBonusDlg::IDC_FIXED).GetRadioCheck());
        EXPECT_EQ(CString(L"0"), Text(d, CEmpSetBonusDlg::IDC_FIXED_RATE));
        for (const Case& c : cases) {
            SCOPED_TRACE(CString(c.typed).ToUtf8());
            Type(d, CEmpSetBonusDlg::IDC_FIXED_RATE, c.typed);
            Save(d);
            EXPECT_EQ(CString(c.tip), ToolTipText());
            EXPECT_EQ(CString(L"固定比例"), Stored(1, "BonusType"));
            EXPECT_EQ(Number(CString(c.stored)), Number(Stored(1, "BonusVal")));
        }
        // A database that refuses the write.
        Exec(L"CREATE TRIGGER refuse BEFORE UPDATE ON T_BonusSetting BEGIN SELECT RAISE(ABORT,'refused'); END");
        // The trigger fires on updates only, which is enough: the saves above created the row, so
        // SaveBonusSetting takes its update branch. The error must show as a tip and leave 7.5 in
        // place.
        Type(d, CEmpSetBonusDlg::IDC_FIXED_RATE, L"8");
        Save(d);
        EXPECT_EQ(CString(L"保存提成设置失败，请重启Brenmora再试。"), ToolTipText());
        EXPECT_EQ(7.5, Number(Stored(1, "BonusVal")));
    });
    // Opened again, the stored rule shows.
    Run([&](CEmpSetBonusDlg& d) {
        // A new dialog object has nothing but the table to read from, so this checks the loading.
        EXPECT_TRUE(d.Radio(CEmpSetBonusDlg::IDC_FIXED).GetRadioCheck());
        EXPECT_EQ(7.5, Number(Text(d, CEmpSetBonusDlg::IDC_FIXED_RATE)));
    });
}

// Bands 1 to 3 store what was typed, with 0 for an empty box. Band 4 takes its amount, and its
// rate when none is given, from the bands below.
TEST_F(BonusDlgTest, TiersAreStoredAsFourBandsTheLastTakingOverTheBandBelow)
{
    SetValue(L"_VELSOFTVER", L"MER");
    struct Band {
        const wchar_t* amount;
        const wchar_t* rate;
    };
    struct Case {
        const char* what;
        Band typed[4]; // band 4's amount cannot be typed
        const char* tip;
        Band stored[4];
    };
    // In the first case band 4 becomes 2000 at 8, from band 2, because band 3 is empty. In the
    // third its amount is band 3's 3000, but its rate is band 1's 5, since the rates of bands 2
    // and 3 are 0 and its own 0 counts as not given. The last two cases are refused, so they
    // expect the rows of the third again.
    const Case cases[] = {
        {"band 3 and band 4's rate empty", {{L"1000", L"5"}, {L"2000", L"8"}, {L"", L""}, {L"", L""}}, "提成设置保存成功！",
         {{L"1000", L"5"}, {L"2000", L"8"}, {L"0", L"0"}, {L"2000", L"8"}}},
        {"every band", {{L"1000", L"5"}, {L"2000", L"8"}, {L"5000", L"10"}, {L"", L"12.5"}}, "提成设置保存成功！",
         {{L"1000", L"5"}, {L"2000", L"8"}, {L"5000", L"10"}, {L"5000", L"12.5"}}},
        {"band 4's rate 0", {{L"1000", L"5"}, {L"", L""}, {L"3000", L""}, {L"", L"0"}}, "提成设置保存成功！",
         {{L"1000", L"5"}, {L"0", L"0"}, {L"3000", L"0"}, {L"3000", L"5"}}},
        {"a band's rate of 100", {{L"1000", L"5"}, {L"2000", L"100"}, {L"", L""}, {L"", L""}}, "提成比例不能大于等于100%",
         {{L"1000", L"5"}, {L"0", L"0"}, {L"3000", L"0"}, {L"3000", L"5"}}},
        {"band 4's rate of 100", {{L"1000", L"5"}, {L"", L""}, {L"", L""}, {L"", L"100"}}, "提成比例不能大于等于100%",
         {{L"1000", L"5"}, {L"0", L"0"}, {L"3000", L"0"}, {L"3000", L"5"}}},
    };
    const UINT ids[4][2] = {{CEmpSetBonusDlg::IDC_BAND1_AMT, CEmpSetBonusDlg::IDC_BAND1_RATE},
                            {CEmpSetBonusDlg::IDC_BAND2_AMT, CEmpSetBonusDlg::IDC_BAND2_RATE},
                            {CEmpSetBonusDlg::IDC_BAND3_AMT, CEmpSetBonusDlg::IDC_BAND3_RATE},
                            {CEmpSetBonusDlg::IDC_BAND4_AMT, CEmpSetBonusDlg::IDC_BAND4_RATE}};
    Run([&](CEmpSetBonusDlg& d) {
        // Choosing the tiers must also clear the fixed percentage's button, which a new database
        // starts with.
        Pick(d, CEmpSetBonusDlg::IDC_TIERED);
        EXPECT_TRUE(d.Radio(CEmpSetBonusDlg::IDC_TIERED).GetRadioCheck());
        EXPECT_FALSE(d.Radio(CEmpSetBonusDlg::IDC_FIXED).GetRadioCheck());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            for (int i = 0; i < 4; ++i) {
                // All the boxes are retyped for each case, empty ones included, so nothing typed
                // for the previous case remains; band 4's amount is left out.
                if (i < 3) Type(d, ids[i][0], c.typed[i].amount);
                Type(d, ids[i][1], c.typed[i].rate);
            }
            Save(d);
            EXPECT_EQ(CString(CString(c.tip)), ToolTipText());
            EXPECT_EQ(CString(L"阶梯比例"), Stored(1, "BonusType"));
            const Json::Value bands = Parse(Stored(1, "BonusVal").ToUtf8());
            // Asserted because the indexing below relies on it. A failure leaves only this lambda,
            // after which Run still closes the dialog.
            ASSERT_TRUE(bands.isArray());
            ASSERT_EQ(4u, bands.size());
            for (Json::ArrayIndex i = 0; i < 4; ++i) {
                // Three members and no more: rowno, RefAmt and BonusRate. The row number is text
                // and counts from 1, while the array index starts at 0.
                EXPECT_EQ(3u, bands[i].size());
                EXPECT_EQ(std::to_string(i + 1), bands[i]["rowno"].asString());
                // The edits may have formatted what was typed ("5" shows as "5.00").
                EXPECT_EQ(Number(c.stored[i].amount), Number(bands[i]["RefAmt"].asString())) << i;
                EXPECT_EQ(Number(c.stored[i].rate), Number(bands[i]["BonusRate"].asString())) << i;
            }
        }
        Picture(d.GetSafeHwnd(), "employee_commission_dialog.png");
    });
    // Opened again, the bands show as stored.
    Run([&](CEmpSetBonusDlg& d) {
        EXPECT_TRUE(d.Radio(CEmpSetBonusDlg::IDC_TIERED).GetRadioCheck());
        // The rows of the third case, the last one that was saved.
        const wchar_t* shown[4][2] = {{L"1000", L"5"}, {L"0", L"0"}, {L"3000", L"0"}, {L"3000", L"5"}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Number(CString(shown[i][0])), Number(Text(d, ids[i][0]))) << i;
            EXPECT_EQ(Number(CString(shown[i][1])), Number(Text(d, ids[i][1]))) << i;
            // Needed besides the comparison above, since an empty box would also read as 0; a
            // stored 0 has to be visible.
            EXPECT_FALSE(Text(d, ids[i][1]).IsEmpty()) << i;
        }
        // The percentage box belongs to the other way of reckoning and stays blank when the stored
        // rule is tiered.
        EXPECT_TRUE(Text(d, CEmpSetBonusDlg::IDC_FIXED_RATE).IsEmpty());
    });
}

TEST_F(BonusDlgTest, InputNotSavedIsLostWhenAnotherKindIsChosen)
{
    SetValue(L"_VELSOFTVER", L"MER");
    // Only kind 2 starts with a row, so its 3 can be told from the 0 shown for a kind without one.
    CDBAdapter::GetInstance()->ExecBound(L"INSERT INTO T_BonusSetting(TypeID,BonusType,BonusVal) VALUES (2,'固定比例','3')", {});
    Run([&](CEmpSetBonusDlg& d) {
        Type(d, CEmpSetBonusDlg::IDC_FIXED_RATE, L"12");
        Choose(d, L"KHKK");
        EXPECT_EQ(2, d.CurrentKind());
        EXPECT_EQ(CString(L"3"), Text(d, CEmpSetBonusDlg::IDC_FIXED_RATE));
        Choose(d, L"XSCP");
        // Neither the 12 typed earlier nor kind 2's 3 may remain; kind 1 has no row and so shows
        // 0.
        EXPECT_EQ(CString(L"0"), Text(d, CEmpSetBonusDlg::IDC_FIXED_RATE));
        EXPECT_TRUE(d.Radio(CEmpSetBonusDlg::IDC_FIXED).GetRadioCheck());
        // What is saved goes to the kind shown.
        Choose(d, L"CZ");
        // CZ is kind 5, chosen after two other kinds, so a save that still held an earlier kind
        // would write to the wrong row.
        Type(d, CEmpSetBonusDlg::IDC_FIXED_RATE, L"4");
        Save(d);
    });
    // Had leaving kind 1 saved the 12, a row would exist here.
    EXPECT_EQ(CString(L"<none>"), Stored(1, "BonusVal"));
    EXPECT_EQ(CString(L"3"), Stored(2, "BonusVal"));
    EXPECT_EQ(4.0, Number(Stored(5, "BonusVal")));
}

} // namespace
} // namespace vel::testing
