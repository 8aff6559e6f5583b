// The cashier's two best sellers follow the sale lines written after they
// were read, and are read again when a product beyond the ones read may
// have caught up.
#include "PosFixture.h"

namespace vel::testing {
namespace {

class TopSellersTest : public PosTest {
protected:
    void Sell(const wchar_t* prod, const wchar_t* name, double count, int flag = 0)
    {
        CString sql;
        sql.Format(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,SaleCount,"
                   L"ProdSNOFlag) VALUES(1,'X1','M1','%s','','%s',%f,'%d')",
                   prod, name, count, flag);
        Exec(sql);
    }
    std::vector<CString> Top(vel::pos::CPosTopSellers& top)
    {
        top.Refresh(m_bll);
        std::vector<CString> names;
        CString id, item, name;
        for (int n = 0; n < 2 && top.Get(n, id, item, name); ++n) names.push_back(id);
        return names;
    }
    CCustomerBLL m_bll;
};

TEST_F(TopSellersTest, FollowTheLinesWrittenSinceTheyWereRead)
{
    Sell(L"PA", L"可乐", 10);
    Sell(L"PB", L"面包", 8);
    Sell(L"PS", L"苹果", 5);
    // Only the first two are read with their sums: 苹果 is beyond them.
    vel::pos::CPosTopSellers top(2);
    using Ids = std::vector<CString>;
    EXPECT_EQ((Ids{L"PA", L"PB"}), Top(top));
    struct Step {
        const wchar_t* prod;
        const wchar_t* name;
        double count;
        int flag;
        Ids want;
    } const steps[] = {
        {L"PB", L"面包", 3, 0, {L"PB", L"PA"}},     // read: 11 against 10
        {L"PS", L"苹果", 4, 0, {L"PB", L"PA"}},     // 9 may pass 10: read again, it does not
        {L"PS", L"苹果", 3, 0, {L"PS", L"PB"}},     // 12 may pass 10: read again, it does
        {L"PA", L"可乐", 9, 256, {L"PS", L"PB"}},   // a line the sums leave out
        {L"PA", L"可乐删除", 9, 0, {L"PS", L"PB"}}, // a deleted line
        {L"PN", L"手机", 30, 0, {L"PN", L"PS"}},    // a product never sold before
    };
    for (const Step& s : steps) {
        Sell(s.prod, s.name, s.count, s.flag);
        EXPECT_EQ(s.want, Top(top)) << CString(s.prod).ToUtf8() << " " << s.count;
    }
    // What a fresh read finds agrees.
    vel::pos::CPosTopSellers fresh(2);
    EXPECT_EQ(Top(top), Top(fresh));
}

} // namespace
} // namespace vel::testing
