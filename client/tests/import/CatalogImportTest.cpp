// Product categories (kind 13) and coupons (kind 14) imported through the
// dialog the main window opens for 5030/101.
#include "ImportDialogFixture.h"

namespace vel::testing {
namespace {

using CatalogImportTest = DataImportTest;

TEST_F(CatalogImportTest, CategoryCodesAreCutNumberedOrTakenFree)
{
    ExecSql(L"DELETE FROM T_ProdType WHERE TypeType=0");
    Answer(1);
    EXPECT_TRUE(Import(13, WriteSheet("types.xlsx", {{L"类别名称", L"类别编码"},
                                                     {L"饮料", L"7"},
                                                     {L"零食", L"1234"},
                                                     {L"日用", L"A12"},
                                                     {L"水果", L""},
                                                     {L"蔬菜", L""},
                                                     {L"饮料", L"9"},
                                                     {L"", L"5"}})));
    EXPECT_EQ(LastBox(), CString(L"您共处理7条记录,其中：6条成功,1条无效\r\n第8行 类别名称为空！"));
    // A name met twice is one category with the later code; the free codes
    // follow the highest code stored so far in the run.
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdTypeName||':'||SNOCode, ',') FROM (SELECT * FROM T_ProdType WHERE "
                     L"TypeType=0 ORDER BY SNOCode)"),
              CString(L"饮料:009,零食:123,日用:124,水果:125,蔬菜:126"));
    // Each stored row sends its category: the name met twice twice.
    for (const auto& [name, want] : {std::pair{L"饮料", 2}, {L"日用", 1}, {L"蔬菜", 1}}) {
        SCOPED_TRACE(CString(name).ToUtf8());
        CString sql;
        sql.Format(L"SELECT ProdTypeID FROM T_ProdType WHERE ProdTypeName='%s'", name);
        const std::string id = Scalar(sql).ToUtf8();
        ASSERT_FALSE(id.empty());
        int packets = 0;
        std::string names;
        for (const auto& e : std::filesystem::directory_iterator(Path("CSDataUp"))) {
            names += e.path().filename().string() + " ";
            packets += e.path().filename().string().find("PRODTYPE_" + id) != std::string::npos;
        }
        EXPECT_EQ(packets, want) << names;
    }
}

TEST_F(CatalogImportTest, CategorySheetsAreCountedOrRefusedByTheirHeader)
{
    struct Case {
        Rows rows;
        bool stored;
        const wchar_t* box; // empty: the header was refused with a tip
    };
    const Case cases[] = {
        {{{L"类别名称", L"类别编码"}, {L"甲类", L"1"}, {L"乙类", L"2"}, {L"丙类", L"3"}}, true, L"您共处理3条记录！"},
        {{{L"类别编码", L"类别名称"}, {L"4", L"丁类"}}, false, L""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        m_boxTexts.clear();
        if (c.stored) Answer(1);
        const int before = Count(L"SELECT COUNT(*) FROM T_ProdType");
        EXPECT_EQ(Import(13, WriteSheet("head" + std::to_string(++n) + ".xlsx", c.rows)), c.stored);
        EXPECT_EQ(LastBox(), CString(c.box));
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdType") - before, c.stored ? 3 : 0);
    }
}

TEST_F(CatalogImportTest, CouponsAreFoundByTitleAndAnExistingNumberUpdated)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"本店");
    Answer(1);
    ASSERT_TRUE(Import(14, WriteSheet("coupons1.xlsx", {{L"金额", L"券号"}, {L"12元", L"Q001"}, {L"50", L"Q002"},
                                                        {L"八元", L"Q003"}, {L"5", L""}})));
    EXPECT_EQ(LastBox(), CString(L"您共处理4条记录,其中：3条成功,1条无效\r\n第5行 券号为空！"));
    Answer(1);
    ASSERT_TRUE(Import(14, WriteSheet("coupons2.xlsx", {{L"备注", L"券号", L"券类别", L"金额", L"开始日期", L"结束日期"},
                                                        {L"改过", L"Q002", L"满减", L"30", L"2025-01-01", L"2025-12-31"}})));
    EXPECT_EQ(LastBox(), CString(L"您共处理1条记录！"));
    EXPECT_EQ(Scalar(L"SELECT group_concat(v, ',') FROM (SELECT CouponNo||':'||CouponType||':'||CAST(Amount AS INT)||':'"
                     L"||StartDate||':'||EndDate||':'||Remark||':'||ShopName AS v FROM T_Coupons ORDER BY CouponNo)"),
              CString(L"Q001::12::::本店,Q002:满减:30:2025-01-01:2025-12-31:改过:本店,Q003::0::::本店"));
}

} // namespace
} // namespace vel::testing
