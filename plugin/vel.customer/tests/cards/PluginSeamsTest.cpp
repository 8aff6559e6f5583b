// The plug-in connects the cards to the real points page and the sale
// windows to the real dialogs of the other areas.
#include "CardTestFixture.h"

#include "CustomerSeams.h"
#include "cards/CustEditDlg.h"
#include "cards/CustEditDlgMer.h"
#include "service/CSRecordEditDlg.h"
#include "service/CustNewCard.h"
#include "salebill/SaleEntrySeams.h"
#include "vipcard/CustVipScore.h"
#include "vipcard/MemberSet.h"

namespace vel::testing {
namespace {

// Installs the plug-in's own seams in place of the recording one and opens the customer cards on
// top of them. Command 101 puts a customer into a card; the tests then look at the points page
// inside it, or click and send commands that open modal dialogs. Handlers registered beforehand
// copy what a dialog shows and close it, and the checks follow once it has gone. The sale window
// seams are global, so they are emptied after each test.
class PluginSeamsTest : public CardWindowTest {
protected:
    void TearDown() override
    {
        vel::saleentry::Seams() = {};
        CardWindowTest::TearDown();
    }
};

TEST_F(PluginSeamsTest, TheRetailCardShowsTheCustomersPointsOnTheRealPage)
{
    AddCustomer(L"A1", L"甲", 0, 0, 0, L"", L"", L"a");
    AddCustomer(L"B1", L"乙", 0, 0, 0, L"", L"", L"b");
    Exec(L"UPDATE T_Customer SET InitScore=100,CurScore=320 WHERE CustCode='A1'");
    Exec(L"INSERT INTO T_VipMemberScore(CompanyCode,CompanyName,ScoreBillCode,ScoreType,Amount,Score,Remark,CreateDate) "
         L"VALUES ('A1','甲','XS0001',3,320,320,'单据[XS0001]产生积分[320]','2024-03-02 10:15:00')");
    // Comes before the card is opened, because the card's points page is made through the seam.
    vel::customer::InstallCustomerSeams();
    auto& sale = vel::saleentry::Seams();
    EXPECT_TRUE(sale.quickProd && sale.cardPassword && sale.monthBalance);

    auto* card = Open<CCustEditDlg>(L"FKHGLXZ01");
    ASSERT_NE(nullptr, card);
    // The cast gives null for a page of any other class, so passing it shows that the real points
    // page was built.
    auto* points = dynamic_cast<CCustVipScore*>(card->PointsPage());
    ASSERT_NE(nullptr, points);
    card->OnHostCommand(101, reinterpret_cast<INT_PTR>(L"FKHGLXZ01"), reinterpret_cast<INT_PTR>(L"Modify"),
                        reinterpret_cast<INT_PTR>(L"甲"), reinterpret_cast<INT_PTR>(L"A1"));
    Pump();
    EXPECT_EQ(CString(L"甲"), points->GetCustName());
    // Initial and current score are added: 100 + 320 = 420.
    EXPECT_EQ(L"420", points->Text(CCustVipScore::IDC_CUR));
    EXPECT_EQ(1, points->List().GetItemCount());
    // The next customer's page holds nothing of the first.
    card->SendMessage(CCustEditDlg::MSG_NAV, 0, 1);
    Pump();
    EXPECT_EQ(CString(L"乙"), points->GetCustName());
    // The one score row belongs to A1, so B1's list must be empty; a row here would be left over
    // from the first customer.
    EXPECT_EQ(0, points->List().GetItemCount());
}

TEST_F(PluginSeamsTest, ThePointsSettingsFromEitherCardShowItsCustomer)
{
    AddCustomer(L"A1", L"甲");
    Exec(L"UPDATE T_Customer SET InitScore=5,CurScore=15 WHERE CustCode='A1'");
    vel::customer::InstallCustomerSeams();
    for (const bool service : {false, true}) {
        SCOPED_TRACE(service ? "service card" : "retail card");
        // The edition value is set before the card opens, MER for the service card and empty for
        // the retail card.
        SetValue(L"_VELSOFTVER", service ? L"MER" : L"");
        CCustPluginDlg* card = service ? static_cast<CCustPluginDlg*>(Open<CCustEditDlgMer>(L"FKHGLXZ02"))
                                       : static_cast<CCustPluginDlg*>(Open<CCustEditDlg>(L"FKHGLXZ01"));
        ASSERT_NE(nullptr, card);
        card->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(L"Modify"), reinterpret_cast<INT_PTR>(L"甲"),
                            reinterpret_cast<INT_PTR>(L"A1"));
        Pump();
        // Filled inside the handler because the dialog is gone by the time of the checks. If no
        // dialog opens, both stay empty and the checks fail.
        CString name, held;
        m_answers->Dialog([&](CDialog* d) {
            auto* set = dynamic_cast<CMemberSet*>(d);
            ASSERT_NE(nullptr, set);
            name = set->Text(CMemberSet::IDC_NAME);
            held = set->Text(CMemberSet::IDC_HELD);
            d->EndDialog(IDCANCEL);
        });
        CWnd* link = card->GetDlgItem(service ? int(CCustEditDlgMer::IDC_POINTS) : int(CCustEditDlg::IDC_RULES));
        ASSERT_NE(nullptr, link);
        Click(link->GetSafeHwnd());
        Pump();
        EXPECT_EQ(CString(L"甲"), name);
        // Initial and current score together: 5 + 15 = 20.
        EXPECT_EQ(CString(L"20"), held);
        card->DestroyWindow();
        Pump();
    }
}

TEST_F(PluginSeamsTest, TheServiceCardOpensItsCardAndCareDialogsForItsCustomer)
{
    SetValue(L"_VELSOFTVER", L"MER");
    AddCustomer(L"C1", L"美美");
    vel::customer::InstallCustomerSeams();
    auto* card = Open<CCustEditDlgMer>(L"FKHGLXZ02");
    ASSERT_NE(nullptr, card);
    card->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(L"Modify"), reinterpret_cast<INT_PTR>(L"美美"),
                        reinterpret_cast<INT_PTR>(L""));
    Pump();
    // The command named the customer by name; the code must be resolved by now, as the care dialog
    // below is checked against it.
    ASSERT_EQ(CString(L"C1"), card->CustCode());
    // The card opening dialog of the kind, for the card's customer, and no tip.
    const struct {
        // The command sent to the card, followed by the kind its dialog must report: 103 opens
        // kind 0 and 108 opens kind 1.
        int id;
        int kind;
    } cases[] = {{103, 0}, {108, 1}};
    for (const auto& c : cases) {
        CString name;
        // No case expects -1, so it remains and fails the check if no dialog opens or one of
        // another class does.
        int kind = -1;
        m_answers->Dialog([&](CDialog* d) {
            if (auto* dlg = dynamic_cast<CCustNewCard*>(d)) {
                dlg->Cust().GetWindowTextW(name);
                kind = dlg->Kind();
            }
            d->EndDialog(IDCANCEL);
        });
        // Clears any earlier tip, so text found after the command can come only from that command.
        CVelToolTips::DestroyInstance();
        card->SendMessage(CCustEditDlgMer::MSG_COMMAND, c.id, 0);
        EXPECT_EQ(CString(L"美美"), name) << c.id;
        EXPECT_EQ(c.kind, kind) << c.id;
        EXPECT_EQ(CString(), ToolTipText()) << c.id;
    }
    // The care record is built: the card opens its editor for its customer.
    CString shownFor;
    m_answers->Dialog([&](CDialog* d) {
        // The customer is copied only from the care record editor; another dialog is closed too
        // but leaves shownFor empty, which fails the check for C1.
        if (auto* ed = dynamic_cast<CCSRecordEditDlg*>(d)) shownFor = ed->CustID();
        d->EndDialog(IDCANCEL);
    });
    CVelToolTips::DestroyInstance();
    card->SendMessage(CCustEditDlgMer::MSG_COMMAND, 104, 0);
    EXPECT_EQ(CString(L"C1"), shownFor);
    EXPECT_EQ(CString(), ToolTipText());
}

} // namespace
} // namespace vel::testing
