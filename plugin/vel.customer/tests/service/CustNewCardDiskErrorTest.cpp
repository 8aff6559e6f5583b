// Disk errors at every open, write and sync of a box card opened in its
// dialog, new and part paid, or edited with another amount paid: a save that
// fails tells the clerk and leaves the shop as it was; money, stock and debt
// stay whole; the next save goes through.
#include "ServiceFixture.h"

#include "DiskErrorWalk.h"
#include "MainBLLSupport.h"
#include "service/CustNewCard.h"

#include <memory>

namespace vel::testing {
namespace {

class CustNewCardDiskErrorTest : public ServiceShopWindowTest {
protected:
    void SetUp() override
    {
        ServiceShopWindowTest::SetUp();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"10");
        // Only cards opened here, each with its money.
        Exec(L"DELETE FROM T_CustSerCard");
        Exec(L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID,SalePrice,CurStock,Status,SearchCode) VALUES "
             L"('P1','面霜套盒','MS01','111','',80,50,'1','mstb')");
        Exec(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,CurStock,SalePrice,Status) VALUES ('P1','I1',50,80,'1')");
    }
};

TEST_F(CustNewCardDiskErrorTest, AFailedOpeningLeavesNothingAndTheNextOneSaves)
{
    ReopenThroughFaultVfs(db(), Folder() + L"/VelDB.db");
    std::unique_ptr<CCustNewCard> dlg;
    CString last;
    int round = 0;
    DiskErrorWalk walk;
    walk.prepare = [&] {
        // A new box card picked together, or the last one paid again, by turns.
        if (dlg) dlg->DestroyWindow();
        const bool edit = round++ % 2 == 1 && !last.IsEmpty();
        dlg = std::make_unique<CCustNewCard>(0, &m_content);
        if (edit) dlg->SetCardID(last);
        ASSERT_TRUE(dlg->Create(CCustNewCard::IDD, &m_content));
        if (edit) {
            dlg->GetAmount().SetWindowText(round % 4 == 2 ? L"70" : L"50");
            return;
        }
        HandPicks(*dlg, {{dlg->Cust(), L"张三", L"zs|张三|13800000001||C1", CCustNewCard::IDC_CUST},
                     {dlg->Item(), L"面霜套盒", L"MS01|面霜套盒|MS01|个|80.00||x.jpg|I1|P1||*|0~", CCustNewCard::IDC_ITEM},
                     {dlg->Adviser(), L"小美", L"|小美||3|", CCustNewCard::IDC_ADVISER}});
        dlg->Account().SetWindowTextW(L"银行");
        dlg->Price().SetWindowText(L"100");
        dlg->GetAmount().SetWindowText(L"60");
        dlg->Total().SetWindowText(L"5");
    };
    walk.save = [&](CString& message) {
        const bool saved = SaveAndTell([&] { return dlg->SaveCard(); }, message);
        if (saved) last = dlg->CardID();
        return saved;
    };
    walk.state = [&] { return WithoutLog(ShopState(db(), {Path("CSDataUp")})); };
    walk.check = [&] {
        ExpectSoundAndAccountsWhole();
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CustSerCard c WHERE (SELECT IFNULL(SUM(RecAmount),0) FROM T_Receipts "
                        L"WHERE BillCode=c.BillCode AND AmountType=1)<>GetAmount"),
                  0)
            << "a card whose opening payment is not on an account";
        EXPECT_NEAR(Num(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C1'"),
                    Num(L"SELECT IFNULL(SUM(OweAmount),0) FROM T_CustSerCard"), 0.005)
            << "the customer owes what the cards owe";
        const int boxes = Count(L"SELECT COUNT(*) FROM T_CustSerCard WHERE SerCardType=0");
        EXPECT_EQ(Count(L"SELECT CAST(CurStock AS INTEGER) FROM T_Prod WHERE ProdID='P1'"), 50 - boxes)
            << "one box out a box card";
        EXPECT_EQ(Count(L"SELECT CAST(CurStock AS INTEGER) FROM T_ProdItem WHERE ProdItemID='I1'"), 50 - boxes);
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE BillCode IN (SELECT BillCode FROM T_CustSerCard)"), boxes)
            << "one stock row a box card";
    };
    walk.ci = 2;
    EXPECT_GT(WalkDiskErrors("card opening dialog", walk), 0) << "no error made the save fail";
    if (dlg) dlg->DestroyWindow();
}

} // namespace
} // namespace vel::testing
