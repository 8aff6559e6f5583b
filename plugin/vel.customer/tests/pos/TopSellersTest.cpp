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

TEST_F(TopSellersTest, ProductsClimbAndFallPastSeveralOthers)
{
    // Every product sold is tracked: each line moves its product past the
    // ones it now outsells (or, returned, behind the ones that outsell it).
    // One id is not ASCII: its later lines find it among those read.
    Sell(L"P1", L"一", 50);
    Sell(L"P2", L"二", 40);
    Sell(L"品3", L"三", 30);
    Sell(L"P4", L"四", 20);
    Sell(L"P5", L"五", 10);
    vel::pos::CPosTopSellers top;
    using Ids = std::vector<CString>;
    EXPECT_EQ((Ids{L"P1", L"P2"}), Top(top));
    struct Step {
        const wchar_t* prod;
        double count;
        Ids want;
    } const steps[] = {
        {L"P5", 35, {L"P1", L"P5"}},  // 45: past three others
        {L"P4", 40, {L"P4", L"P1"}},  // 60: past all four
        {L"P4", -45, {L"P1", L"P5"}}, // returned, 15: down to the last but one
        {L"P6", 70, {L"P6", L"P1"}},  // new, straight to the top
        {L"品3", 41, {L"品3", L"P6"}},  // 71
        {L"P4", 1, {L"品3", L"P6"}},   // another product: the order of the others stays
        {L"P6", 2, {L"P6", L"品3"}},   // 72
    };
    for (const Step& s : steps) {
        Sell(s.prod, L"货", s.count);
        EXPECT_EQ(s.want, Top(top)) << CString(s.prod).ToUtf8() << " " << s.count;
    }
    vel::pos::CPosTopSellers fresh;
    EXPECT_EQ(Top(top), Top(fresh));
}

} // namespace
} // namespace vel::testing
