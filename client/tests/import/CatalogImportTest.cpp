// Product categories (kind 13) and coupons (kind 14) imported through the
// dialog the main window opens for 5030/101.
#include "ImportDialogFixture.h"

#include "VelDataCommon.h"

namespace vel::testing {
namespace {

using CatalogImportTest = DataImportTest;

// Codes end up as three digits. "7" is padded to 007 and "1234" is cut to 123. "A12" is no number,
// so it is treated like an empty code and takes the next free one: 124, then 125 and 126 for the
// two empty cells. The second 饮料 row turns 007 into 009.
TEST_F(CatalogImportTest, CategoryCodesAreCutNumberedOrTakenFree)
{
    ExecSql(L"DELETE FROM T_ProdType WHERE TypeType=0");
    // Queued before the import because the result box appears while Import is still running.
    Answer(1);
    EXPECT_TRUE(Import(13, WriteSheet("types.xlsx", {{L"类别名称", L"类别编码"},
                                                     {L"饮料", L"7"},
                                                     {L"零食", L"1234"},
                                                     {L"日用", L"A12"},
                                                     {L"水果", L""},
                                                     {L"蔬菜", L""},
                                                     {L"饮料", L"9"},
                                                     {L"", L"5"}})));
    // Row numbers are those of the sheet, the titles being row 1, so the seventh record is row 8.
    // The repeated name counts as a success, which makes six.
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
        // With an empty ID the search below would be for "PRODTYPE_" alone and would match the
        // packets of all categories.
        ASSERT_FALSE(id.empty());
        int packets = 0;
        // Collected only for the failure message, to show which packets were there.
        std::string names;
        for (const auto& e : std::filesystem::directory_iterator(Path("CSDataUp"))) {
            names += e.path().filename().string() + " ";
            packets += e.path().filename().string().find("PRODTYPE_" + id) != std::string::npos;
        }
        EXPECT_EQ(packets, want) << names;
    }
}

TEST_F(CatalogImportTest, ACategorySheetSavedByASpreadsheetProgram)
{
    ExecSql(L"DELETE FROM T_ProdType WHERE TypeType=0");
    Answer(1);
    EXPECT_TRUE(Import(13, std::string(VEL_IMPORT_FIXTURES) + "/categories.xlsx"));
    // With no invalid row the box gives the total alone, without the counts of successes and
    // failures.
    EXPECT_EQ(LastBox(), CString(L"您共处理3条记录！"));
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdTypeName||':'||SNOCode, ',') FROM (SELECT * FROM T_ProdType WHERE "
                     L"TypeType=0 ORDER BY SNOCode)"),
              CString(L"饮料:007,零食:123,日用:124"));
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
        // A refused header shows no box, so the text of the case before would still be the last
        // one if the list were not emptied.
        m_boxTexts.clear();
        if (c.stored) Answer(1);
        // The table is not emptied in this test, so the stored rows are measured as a difference.
        const int before = Count(L"SELECT COUNT(*) FROM T_ProdType");
        // The number is raised here, after the trace was set: a failure traced as 0 belongs to
        // head1.xlsx.
        EXPECT_EQ(Import(13, WriteSheet("head" + std::to_string(++n) + ".xlsx", c.rows)), c.stored);
        EXPECT_EQ(LastBox(), CString(c.box));
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdType") - before, c.stored ? 3 : 0);
    }
}

TEST_F(CatalogImportTest, CouponsAreFoundByTitleAndAnExistingNumberUpdated)
{
    // The import writes this name into each coupon, as the last field of the final check shows.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"本店");
    Answer(1);
    // Amounts are read leniently: "12元" gives 12, and "八元", with no leading digits, gives 0 and is
    // still stored. "1e999" is beyond the range of a double and is refused, as is the row without
    // a number.
    ASSERT_TRUE(Import(14, WriteSheet("coupons1.xlsx", {{L"金额", L"券号"}, {L"12元", L"Q001"}, {L"50", L"Q002"},
                                                        {L"八元", L"Q003"}, {L"5", L""}, {L"1e999", L"Q004"}})));
    EXPECT_EQ(LastBox(), CString(L"您共处理5条记录,其中：3条成功,2条无效\r\n第5行 券号为空！\r\n第6行 金额[1e999]不是有效的数字"));
    Answer(1);
    // The columns stand in another order and Q002 is already stored, so the row updates that
    // coupon. The final list still has three coupons, and only Q002 has the type, dates and
    // remark.
    ASSERT_TRUE(Import(14, WriteSheet("coupons2.xlsx", {{L"备注", L"券号", L"券类别", L"金额", L"开始日期", L"结束日期"},
                                                        {L"改过", L"Q002", L"满减", L"30", L"2025-01-01", L"2025-12-31"}})));
    EXPECT_EQ(LastBox(), CString(L"您共处理1条记录！"));
    // The cast drops any decimal part, so the text is the same whether the amount is held as 12 or
    // 12.0.
    EXPECT_EQ(Scalar(L"SELECT group_concat(v, ',') FROM (SELECT CouponNo||':'||CouponType||':'||CAST(Amount AS INT)||':'"
                     L"||StartDate||':'||EndDate||':'||Remark||':'||ShopName AS v FROM T_Coupons ORDER BY CouponNo)"),
              CString(L"Q001::12::::本店,Q002:满减:30:2025-01-01:2025-12-31:改过:本店,Q003::0::::本店"));
}


// ---------------------------------------------------------------- service items

TEST_F(CatalogImportTest, ServiceItemsAreCutDefaultedOrRefusedWithTheReason)
{
    // Both are longer than what is stored: the name is cut from 40 characters to 30 and the remark
    // from 80 to 50, seen below as 16/30/50/35/0/0. The zeros are the empty wholesale and purchase
    // prices.
    const std::wstring longName(40, L'洗'), longRemark(80, L'备');
    // A product that keeps stock holds this name already.
    ExecSql(L"INSERT INTO T_Prod(ProdID,ProdName,TypeFlag,Status) VALUES('STOCKED1','机油',0,'1')");
    Answer(1);
    EXPECT_TRUE(Import(8, WriteSheet("service.xlsx", {{L"服务条码", L"名称", L"类别", L"单位", L"零售价", L"批发价", L"进货价",
                                                       L"成本价", L"备注"},
                                                      {L"S1", longName, L"服务", L"次", L"35", L"", L"", L"", longRemark},
                                                      {L"S2", L"机油", L"服务", L"次", L"20", L"", L"", L"", L""},
                                                      {L"S3", L"", L"服务", L"次", L"20", L"", L"", L"", L""},
                                                      {L"S4", L"打蜡", L"服务", L"次", L"", L"8", L"6", L"5", L""}})));
    EXPECT_EQ(LastBox(), CString(L"您共处理4条记录,其中：2条成功,2条无效\r\n第3行 该货品名称已经存在，且为库存货品！\r\n"
                                 L"第4行 服务名称为空！"));
    CString sql;
    // The row is looked up by the first 30 characters, so a name stored at any other length would
    // not be found.
    sql.Format(L"SELECT TypeFlag||'/'||length(ProdName)||'/'||length(Remark)||'/'||SalePrice||'/'||WholeSalePrice||'/'||"
               L"InPrice FROM T_Prod WHERE ProdName='%s'",
               longName.substr(0, 30).c_str());
    EXPECT_EQ(Scalar(sql), CString(L"16/30/50/35/0/0"));
    // The empty retail price becomes 0 and is not derived from the other prices. InPrice takes 6
    // from the purchase column and not 5 from the cost column.
    EXPECT_EQ(Scalar(L"SELECT TypeFlag||'/'||SalePrice||'/'||WholeSalePrice||'/'||InPrice FROM T_Prod WHERE ProdName='打蜡'"),
              CString(L"16/0/8/6"));
    // The stocked product stays as it was.
    EXPECT_EQ(Scalar(L"SELECT TypeFlag||'/'||IFNULL(ProdCode,'') FROM T_Prod WHERE ProdName='机油'"), CString(L"0/"));
}

TEST_F(CatalogImportTest, AServiceSheetWithoutTheTemplatesHeaderStoresNothing)
{
    const int before = Count(L"SELECT COUNT(*) FROM T_Prod");
    // Filled by the last callback, which reads the tip after the refused import while the dialog
    // is still at hand.
    CString tip;
    EXPECT_FALSE(Import(8, WriteSheet("badservice.xlsx", {{L"名称", L"服务条码"}, {L"洗车", L"S1"}}), {},
                        [&](CDataImport*) { tip = CVelPopupTips::GetInstance()->GetText(); }));
    EXPECT_EQ(tip, CString(L"您选择的导入文件和Brenmora要求的模板列不一致！请下载导入模板文件，|按照模板格式要求整理数据后再导入！"));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Prod"), before);
    EXPECT_TRUE(m_boxTexts.empty());
}

// ---------------------------------------------------------------- serial and card numbers

TEST_F(CatalogImportTest, SerialNumbersInStockOrRepeatedAreInvalid)
{
    // Names the product and the item that new numbers are filed under; SN04 to SN06 are later
    // found under P1 and I1.
    CUtil::UpdateMemoryValue(L"PRODIMEIIMPORTID", L"P1|I1");
    // These numbers belong to another product, P0. Refused rows must leave them there and not move
    // them to P1.
    for (const wchar_t* n : {L"SN01", L"SN02", L"SN03"}) ASSERT_TRUE(CVelDataCommon::AddIMEI(L"P0", L"I0", n, L""));
    Rows rows{{L"串号"}};
    // Eight rows fill sheet rows 2 to 9. The blank one at row 7 is not counted, leaving seven, but
    // it still takes up its row number, so the repeated SN04 is reported as row 9.
    for (const wchar_t* n : {L"SN01", L"SN02", L"SN03", L"SN04", L"SN05", L"", L"SN06", L"SN04"}) rows.push_back({n});
    Answer(1);
    EXPECT_TRUE(Import(9, WriteSheet("serials.xlsx", rows)));
    EXPECT_EQ(LastBox(), CString(L"您共处理7条记录,其中：3条增加，0条更新,4条无效\r\n第2行 SN01 已经在库存中！\r\n"
                                 L"第3行 SN02 已经在库存中！\r\n第4行 SN03 已经在库存中！\r\n第9行 SN04 已经在库存中！"));
    // The count per number shows that the repeated SN04 was not stored a second time.
    EXPECT_EQ(Scalar(L"SELECT group_concat(v, ',') FROM (SELECT IMEINO||':'||ProdID||':'||ProdItemID||':'||COUNT(*) AS v "
                     L"FROM T_ProdIMEI GROUP BY IMEINO ORDER BY IMEINO)"),
              CString(L"SN01:P0:I0:1,SN02:P0:I0:1,SN03:P0:I0:1,SN04:P1:I1:1,SN05:P1:I1:1,SN06:P1:I1:1"));
    CUtil::UpdateMemoryValue(L"PRODIMEIIMPORTID", L"");
}

TEST_F(CatalogImportTest, ASerialRunThatAddsNothingIsNoSuccessWhicheverProgramReadIt)
{
    CUtil::UpdateMemoryValue(L"PRODIMEIIMPORTID", L"P1|I1");
    ASSERT_TRUE(CVelDataCommon::AddIMEI(L"P0", L"I0", L"SN01", L""));
    const std::string file = WriteSheet("nothing.xlsx", {{L"串号"}, {L"SN01"}, {L""}});
    // Both passes use the same file and the same stored number. That works because the first pass
    // adds nothing.
    for (const bool excel : {true, false}) {
        SCOPED_TRACE(excel ? "Excel" : "WPS");
        vel::office::SetProgramInstalled(L"Excel", excel);
        Answer(1);
        bool open = false;
        // The callback gets the dialog after the run; finding it visible shows that a run without
        // additions does not close it.
        EXPECT_FALSE(Import(9, file, {}, [&](CDataImport* dlg) { open = dlg->IsWindowVisible() != FALSE; }));
        EXPECT_TRUE(open);
        EXPECT_EQ(LastBox(), CString(L"您共处理1条记录,其中：0条增加，0条更新,1条无效\r\n第2行 SN01 已经在库存中！"));
    }
    CUtil::UpdateMemoryValue(L"PRODIMEIIMPORTID", L"");
}

TEST_F(CatalogImportTest, CardNumbersWithPasswordsAndAMissingProduct)
{
    struct Case {
        const wchar_t* target;
        bool stored;
        const wchar_t* tip;
    };
    // A target needs both parts: "P1" without a bar and an item is refused like an empty one. The
    // accepted target comes last, because the check after each refused case expects an empty
    // table.
    const Case cases[] = {
        {L"", false, L"无法启动导入卡号，请先保存卡项资料后重试！"},
        {L"P1", false, L"无法启动导入卡号，请先保存卡项资料后重试！"},
        {L"P2|I2", true, L""},
    };
    const std::string file = WriteSheet("cardpwd.xlsx", {{L"卡号", L"密码"}, {L"C001", L"p1"}, {L"C002", L""}});
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.target).ToUtf8());
        CUtil::UpdateMemoryValue(L"PRODIMEIIMPORTID", c.target);
        if (c.stored) Answer(1);
        CString tip;
        EXPECT_EQ(Import(11, file, {}, [&](CDataImport*) { tip = CVelPopupTips::GetInstance()->GetText(); }), c.stored);
        EXPECT_EQ(tip, CString(c.tip));
        // In SQL, joining with NULL gives NULL, which group_concat skips. C002 can only appear in
        // the list if its missing password was stored as an empty text.
        EXPECT_EQ(Scalar(L"SELECT group_concat(IMEINO||':'||IMEIPwd||':'||ProdID, ',') FROM T_ProdIMEI"),
                  CString(c.stored ? L"C001:p1:P2,C002::P2" : L""));
    }
    CUtil::UpdateMemoryValue(L"PRODIMEIIMPORTID", L"");
}

} // namespace
} // namespace vel::testing
