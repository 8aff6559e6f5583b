// Changing a supplier's initial owed amount or prepaid balance: the booking,
// the stored amount, and one transaction for both.
#include "DBAdapterFixture.h"

#include "SupplierBll.h"

namespace vel::testing {
namespace {

class PurInitTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        SetValue(L"_CURUSERNAME", L"老板");
        // A customer has the supplier's name too; it is never touched.
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,InitAmount,InitBalAmount) VALUES "
             L"(2,'S1','甲厂','jc',40,100,20),(1,'C1','甲厂','jc',0,7,7);"
             L"INSERT INTO T_Prod(ProdID,ProdName,UnitID,CurStock,Status) VALUES ('P1','茶','111',5,'1')");
    }
    CString Booked()
    {
        return Scalar(L"SELECT IFNULL((SELECT group_concat(substr(BillCode,1,5)||':'||printf('%g',DiscountAmount)||':'||"
                      L"printf('%g',OweAmount)||':'||IsSystem||':'||(SELECT group_concat(ProdName||'/'||printf('%g',"
                      L"ProdAmount)||'/'||IsSystem) FROM T_PurchaseList l WHERE l.PurID=p.PurID),' ') FROM T_Purchase "
                      L"p),'-')||' '||IFNULL((SELECT group_concat(substr(r.RecCode,1,5)||':'||r.BillType||':'||printf('%g',"
                      L"r.BalanceAmount)||':'||r.AccountID,' ') FROM T_Receipts r),'-')||' '||(SELECT printf('%g/%g/%g',"
                      L"InitAmount,InitBalAmount,CurAmount) FROM T_Customer WHERE CustCode='S1')||' '||(SELECT "
                      L"printf('%g/%g',InitAmount,InitBalAmount) FROM T_Customer WHERE CustCode='C1')||' stock:'||(SELECT "
                      L"printf('%g',CurStock) FROM T_Prod)");
    }
    CSupplierBll bll;
};

TEST_F(PurInitTest, AChangeIsBookedAndStored)
{
    struct Case {
        const char* name;
        int mode;
        double amount;
        const wchar_t* booked;
    } cases[] = {
        {"unchanged", 0, 100, L"- - 100/20/40 7/7 stock:5"},
        {"owed raised", 0, 150, L"QCJHD:50:50:1:期初欠款修改/50/1 - 150/20/40 7/7 stock:5"},
        {"owed lowered", 0, 70, L"QCJHD:-30:-30:1:期初欠款修改/-30/1 - 70/20/40 7/7 stock:5"},
        {"prepaid raised", 1, 70, L"- QCFKD:18:-50:0 100/70/40 7/7 stock:5"},
        {"prepaid lowered", 1, -10, L"- QCFKD:18:30:0 100/-10/40 7/7 stock:5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().BeginTransaction();
        ASSERT_EQ(bll.ModifyInitData(c.mode, L"甲厂", c.amount), 1);
        ASSERT_EQ(bll.UpdateSupplierField(L"甲厂", c.mode == 0 ? L"InitAmount" : L"InitBalAmount", c.amount), 1);
        EXPECT_EQ(Booked(), c.booked);
        db().RollbackTransaction();
    }
}

TEST_F(PurInitTest, AFailureLeavesNeitherTheBookingNorTheAmount)
{
    const CString before = Booked();
    db().BeginTransaction();
    ASSERT_EQ(bll.ModifyInitData(0, L"甲厂", 150), 1);
    // Only the initial amounts may be set this way.
    EXPECT_EQ(bll.UpdateSupplierField(L"甲厂", L"CurAmount=0,InitAmount", 150), 0);
    db().RollbackTransaction();
    EXPECT_EQ(Booked(), before);
}

} // namespace
} // namespace vel::testing
