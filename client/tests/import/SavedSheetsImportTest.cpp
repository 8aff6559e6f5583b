// Service items, serial numbers, card numbers and coupons from files a
// spreadsheet program saved (fixtures/README.md): numbers, dates and long
// serials in number cells, an apostrophe, a blank row, columns in another
// order, through the dialog the main window opens for 5030/101.
#include "ImportDialogFixture.h"

namespace vel::testing {
namespace {

using SavedSheetsImportTest = DataImportTest;

TEST_F(SavedSheetsImportTest, EachKindReadsTheCellsTheProgramWrote)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"本店");
    struct Case {
        int kind;
        const char* file;
        const wchar_t* target; // PRODIMEIIMPORTID
        const wchar_t* box;
        const wchar_t* query;  // what the run stored, one text
        const wchar_t* stored;
    };
    const Case cases[] = {
        // A bar code and prices in number cells, a date as the remark,
        // empty prices stored as 0, a name with an apostrophe.
        {8, "services.xls", L"", L"您共处理2条记录,其中：2条增加，0条更新！",
         L"SELECT group_concat(v, ',') FROM (SELECT ProdCode||':'||ProdName||':'||TypeFlag||':'||SalePrice||':'||"
         L"WholeSalePrice||':'||InPrice||':'||Remark AS v FROM T_Prod WHERE ProdName IN ('洗车','O’Neil保养') "
         L"ORDER BY ProdCode)",
         L"6901001:洗车:16:35:0:0:2024-05-01,S2:O’Neil保养:16:120.5:100:80:含机油"},
        // A fifteen-digit serial in a number cell keeps every digit; the
        // blank row is passed over uncounted; the repeat is refused.
        {9, "serials.xlsx", L"P1|I1", L"您共处理3条记录,其中：2条增加，0条更新,1条无效\r\n第5行 860000000000001 已经在库存中！",
         L"SELECT group_concat(v, ',') FROM (SELECT IMEINO||':'||ProdID||':'||ProdItemID AS v FROM T_ProdIMEI "
         L"ORDER BY IMEINO)",
         L"860000000000001:P1:I1,SN-0002:P1:I1"},
        // A card number and a password in number cells.
        {11, "cards.xls", L"P2|I2", L"您共处理2条记录,其中：2条增加，0条更新！",
         L"SELECT group_concat(v, ',') FROM (SELECT IMEINO||':'||IMEIPwd||':'||ProdID AS v FROM T_ProdIMEI "
         L"WHERE ProdID='P2' ORDER BY IMEINO)",
         L"20240001:123456:P2,C-02:a’b:P2"},
        // Columns by title in another order, dates in date cells, the
        // amount read from the start of "12元" and from a number cell.
        {14, "coupons.xlsx", L"", L"您共处理2条记录！",
         L"SELECT group_concat(v, ',') FROM (SELECT CouponNo||':'||CAST(Amount AS INT)||':'||StartDate||':'||EndDate||"
         L"':'||ShopName AS v FROM T_Coupons ORDER BY CouponNo)",
         L"Q100:12:2025-01-01:2025-12-31:本店,Q101:50:::本店"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CUtil::UpdateMemoryValue(L"PRODIMEIIMPORTID", c.target);
        m_boxTexts.clear();
        Answer(1);
        EXPECT_TRUE(Import(c.kind, std::string(VEL_IMPORT_FIXTURES) + "/" + c.file));
        EXPECT_EQ(LastBox(), CString(c.box));
        EXPECT_EQ(Scalar(c.query), CString(c.stored));
    }
    CUtil::UpdateMemoryValue(L"PRODIMEIIMPORTID", L"");
}

} // namespace
} // namespace vel::testing
