// The spreadsheet import as a user meets it: 5030/101 at the main window
// opens the dialog of the kind, the file is chosen with the browse button
// and imported with "导入"; then the stored partners, products, stock,
// packets and the lists' reload commands are checked.
#include "ImportDialogFixture.h"

#include "ShellUi.h"

namespace vel::testing {
namespace {

// ------------------------------------------------------------------ partners

TEST_F(DataImportTest, PartnersAreFoundByTheirTitlesInAnyOrder)
{
    struct Case {
        int kind;
        const wchar_t* nameTitle;
        const wchar_t* levelTitle;
        const wchar_t* billTable; // where the opening debt is booked
    };
    const Case cases[] = {{1, L"客户名称", L"客户类别", L"T_Sale"}, {2, L"供应商名称", L"供应商类别", L"T_Purchase"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string file = WriteSheet("partners" + std::to_string(c.kind) + ".xlsx",
                                            {{L"手机", c.nameTitle, L"初始积分", L"联系电话", L"初始欠款", c.levelTitle,
                                              L"联系人", L"备注"},
                                             {L"13900000001", L"甲商行", L"30", L"020-1234", L"100", L"金卡", L"老王", L"首批"},
                                             {L"", L"乙商店", L"", L"", L"", L"", L"", L""}});
        // The commands recorded for the customers are dropped, so that the suppliers' reloads are
        // counted from zero.
        m_state.commands.clear();
        // Answers the result box, which opens before Import returns, so the answer has to be
        // waiting.
        Answer(1);
        EXPECT_TRUE(Import(c.kind, file));
        EXPECT_EQ(LastBox(), CString(L"您共处理2条记录,其中：2条增加，0条更新！"));
        CString sql;
        // The sheet's titles and the columns differ in name: the mobile number (手机) is kept in
        // Email and the partner's category in VipTypeName.
        sql.Format(L"SELECT Email||'/'||Tel||'/'||InitAmount||'/'||InitScore||'/'||VipTypeName||'/'||Remark FROM "
                   L"T_Customer WHERE CustName='甲商行' AND CustType=%d",
                   c.kind);
        // Suppliers have no points: their sheet's points column is ignored.
        EXPECT_EQ(Scalar(sql), CString(c.kind == 1 ? L"13900000001/020-1234/100/30/金卡/首批"
                                                   : L"13900000001/020-1234/100/0/金卡/首批"));
        sql.Format(L"SELECT c.ContactName FROM T_Contact c JOIN T_Customer p ON p.CustCode=c.CompanyCode "
                   L"WHERE p.CustName='乙商店' AND p.CustType=%d",
                   c.kind);
        EXPECT_EQ(Scalar(sql), CString(L"乙商店")); // the name stands in for a missing contact
        sql.Format(L"SELECT COUNT(*) FROM T_Contact c JOIN T_Customer p ON p.CustCode=c.CompanyCode "
                   L"WHERE p.CustName='甲商行' AND c.ContactName='老王' AND p.CustType=%d",
                   c.kind);
        EXPECT_EQ(Count(sql), 1);
        // An opening debt of 100 becomes a system bill, among the sales for a customer and among
        // the purchases for a supplier.
        sql.Format(L"SELECT COUNT(*) FROM %s WHERE CompanyName='甲商行' AND IsSystem=1 AND DiscountAmount=100",
                   c.billTable);
        EXPECT_EQ(Count(sql), 1);
        sql.Format(L"SELECT COUNT(*) FROM T_VipMemberScore WHERE Score=30 AND CompanyCode=(SELECT CustCode FROM "
                   L"T_Customer WHERE CustName='甲商行' AND CustType=%d)",
                   c.kind);
        EXPECT_EQ(Count(sql), c.kind == 1 ? 1 : 0);
        sql.Format(L"SELECT CustCode FROM T_Customer WHERE CustName='乙商店' AND CustType=%d", c.kind);
        // The packet is named after the code the partner received, so the code has to be read from
        // the database first. One packet is expected for the partner.
        EXPECT_EQ(Packets("M01_CUST_" + Scalar(sql).ToUtf8()), 1);
        EXPECT_EQ(Reloads(), 3);
    }
}

TEST_F(DataImportTest, PartnerRowsAreCountedAndRefusedRowsSayWhy)
{
    struct Case {
        const char* what;
        Rows rows;
        const wchar_t* box;
        const wchar_t* check; // SQL whose answer follows
        const wchar_t* want;
    };
    // Refused rows don't stop the run. In the first case both the row without a name and the row
    // of empty texts count as invalid, 2 of 4. A repeated name updates the partner stored a row
    // earlier, so 丙 ends as one record with telephone 2. "十元" refuses its row and is not read as
    // zero, and 戊 after it is still stored.
    const Case cases[] = {
        {"an empty name and a blank row",
         {{L"客户名称", L"联系电话"}, {L"甲", L"1"}, {L"", L"5"}, {L"", L""}, {L"乙", L"2"}},
         L"您共处理4条记录,其中：2条增加，0条更新,2条无效\r\n第3行 客户名称为空！\r\n第4行 客户名称为空！",
         L"SELECT COUNT(*) FROM T_Customer WHERE CustType=1 AND CustName IN ('甲','乙')", L"2"},
        {"a name twice",
         {{L"客户名称", L"联系电话"}, {L"丙", L"1"}, {L"丙", L"2"}},
         L"您共处理2条记录,其中：1条增加，1条更新！",
         L"SELECT COUNT(*)||'/'||max(Tel) FROM T_Customer WHERE CustName='丙'", L"1/2"},
        {"an apostrophe",
         {{L"客户名称", L"联系地址"}, {L"O'Brien", L"King's Road"}},
         L"您共处理1条记录,其中：1条增加，0条更新！",
         L"SELECT Addr FROM T_Customer WHERE CustName='O''Brien'", L"King's Road"},
        {"a debt that is no number",
         {{L"客户名称", L"初始欠款"}, {L"丁", L"十元"}, {L"戊", L"5"}},
         L"您共处理2条记录,其中：1条增加，0条更新,1条无效\r\n第2行 初始欠款[十元]不是有效的数字",
         L"SELECT group_concat(CustName) FROM T_Customer WHERE CustName IN ('丁','戊')", L"戊"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer(1);
        EXPECT_TRUE(Import(1, WriteSheet("rows" + std::to_string(++n) + ".xlsx", c.rows)));
        EXPECT_EQ(LastBox(), CString(c.box));
        EXPECT_EQ(Scalar(c.check), CString(c.want));
    }
}

TEST_F(DataImportTest, AnUpdateKeepsWhatTheSheetLeavesOutOrEmpty)
{
    Answer(1);
    // The first run fills all the fields that the second sheet leaves out or leaves empty, so that
    // any loss shows up in the comparison.
    ASSERT_TRUE(Import(1, WriteSheet("first.xlsx", {{L"客户名称", L"手机", L"传真号码", L"QQ号码", L"联系地址", L"客户类别",
                                                    L"初始欠款", L"联系电话"},
                                                   {L"老客户", L"13800000000", L"F1", L"777", L"北街1号", L"银卡", L"50",
                                                    L"020-1"}})));
    // No mobile column, empty fax and debt: the stored values stay; the
    // telephone the row carries replaces the stored one.
    Answer(1);
    ASSERT_TRUE(Import(1, WriteSheet("second.xlsx", {{L"客户名称", L"传真号码", L"联系电话", L"初始欠款"},
                                                    {L"老客户", L"", L"020-9", L""},
                                                    {L"新客户", L"", L"020-8", L""}})));
    EXPECT_EQ(LastBox(), CString(L"您共处理2条记录,其中：1条增加，1条更新！"));
    EXPECT_EQ(Scalar(L"SELECT Email||'/'||Fax||'/'||QQ||'/'||Addr||'/'||VipTypeName||'/'||InitAmount||'/'||Tel "
                     L"FROM T_Customer WHERE CustName='老客户'"),
              CString(L"13800000000/F1/777/北街1号/银卡/50/020-9"));
    // The new customer follows the updated one in the same sheet. An empty mobile number shows
    // that nothing was carried over from the row before.
    EXPECT_EQ(Scalar(L"SELECT Email FROM T_Customer WHERE CustName='新客户'"), CString(L""));
    // The unchanged debt was not booked a second time.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale WHERE CompanyName='老客户' AND IsSystem=1"), 1);
}

TEST_F(DataImportTest, TheBrandMatchesByNameAndTelephone)
{
    // This value changes how partners are matched: by name and telephone together, where the name
    // alone decides otherwise. 张三 with 222 is therefore a second partner, stored as 张三_222, and
    // the third row updates that one: 2 added, 1 updated.
    CUtil::CreateMemoryMapping(L"_VELCUSTVER", L"TAMWERIK");
    Answer(1);
    ASSERT_TRUE(Import(1, WriteSheet("brand.xlsx", {{L"客户名称", L"联系电话", L"备注"},
                                                   {L"张三", L"111", L"一"},
                                                   {L"张三", L"222", L"二"},
                                                   {L"张三", L"222", L"三"}})));
    EXPECT_EQ(LastBox(), CString(L"您共处理3条记录,其中：2条增加，1条更新！"));
    EXPECT_EQ(Scalar(L"SELECT group_concat(CustName||':'||Tel||':'||Remark, ',') FROM (SELECT * FROM T_Customer "
                     L"WHERE CustName LIKE '张三%' ORDER BY CustName)"),
              CString(L"张三:111:一,张三_222:222:三"));
}

TEST_F(DataImportTest, ARunThatStoresNothingLeavesTheDialogOpenAndTheListsAlone)
{
    // Read through WPS: storing nothing there is no reason to offer WPS.
    vel::office::SetProgramInstalled(L"Excel", false);
    // Set up before the import so that any page or program the run opens is recorded; none is
    // expected.
    ProcessRecorder processes;
    Answer(1);
    bool sawOpen = false;
    // The last callback sees the dialog after the run. A run that stored something would count as
    // done, but this one returns false with the window still up.
    EXPECT_FALSE(Import(1, WriteSheet("none.xlsx", {{L"客户名称", L"联系电话"}, {L"", L"1"}}), {},
                        [&](CDataImport* dlg) { sawOpen = dlg->IsWindowVisible() != FALSE; }));
    EXPECT_TRUE(sawOpen);
    EXPECT_EQ(m_boxTexts, std::vector<CString>{L"您共处理1条记录,其中：0条增加，0条更新,1条无效\r\n第2行 客户名称为空！"});
    EXPECT_TRUE(processes.OpenedTargets().empty());
    EXPECT_EQ(Reloads(), 0);
}

// ------------------------------------------------------------------ products

TEST_F(DataImportTest, ProductRowsBecomeProductsStockAndPackets)
{
    ExecSql(L"DELETE FROM T_SKU");
    // The sheet's property columns come from this one default template, so 颜色 and 尺码 are the
    // titles the import expects.
    ExecSql(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES('DFT100','默认行业模版','颜色|尺码',1)");
    // The red T恤 has no retail price: it is worked out from the purchase price and the margin, 30
    // plus 50% = 45. The blue one states 45 itself. Two rows with one name become one product with
    // two items.
    const std::string file = ProductSheet(
        "products.xlsx",
        {{{L"货品条码", L"6901234567890"}, {L"货品名称", L"毛巾"}, {L"类别", L"日用"}, {L"单位", L"条"},
          {L"零售价", L"12.5"}, {L"进货价", L"8"}, {L"当前库存", L"20"}},
         {{L"货品条码", L"T-RED-L"}, {L"货品名称", L"T恤"}, {L"颜色", L"红"}, {L"尺码", L"L"}, {L"进货价", L"30"},
          {L"毛利率%", L"50"}, {L"当前库存", L"4"}},
         {{L"货品条码", L"T-BLU-M"}, {L"货品名称", L"T恤"}, {L"颜色", L"蓝"}, {L"尺码", L"M"}, {L"零售价", L"45"},
          {L"当前库存", L"6"}}});
    Answer(1);
    EXPECT_TRUE(Import(3, file));
    EXPECT_EQ(LastBox(), CString(L"共处理3条记录,全部成功"));
    EXPECT_EQ(Scalar(L"SELECT p.ProdCode||'/'||p.SalePrice||'/'||p.CurStock||'/'||t.ProdTypeName||'/'||u.UnitName "
                     L"FROM T_Prod p JOIN T_ProdType t ON t.ProdTypeID=p.TypeID JOIN T_Unit u ON u.UnitID=p.UnitID "
                     L"WHERE p.ProdName='毛巾'"),
              CString(L"6901234567890/12.5/20/日用/条"));
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdItemCode||':'||SalePrice||':'||CurStock, ',') FROM (SELECT i.* FROM "
                     L"T_ProdItem i JOIN T_Prod p ON p.ProdID=i.ProdID WHERE p.ProdName='T恤' ORDER BY ProdItemCode)"),
              CString(L"T-BLU-M:45:6,T-RED-L:45:4"));
    // The product's own stock is the sum of its items: 4 + 6 = 10.
    EXPECT_EQ(Scalar(L"SELECT CurStock FROM T_Prod WHERE ProdName='T恤'"), CString(L"10"));
    // One opening entry for each row: one for 毛巾 and one for each item of the T恤.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock s JOIN T_Prod p ON p.ProdID=s.ProdID WHERE s.ChangeType='初始库存'"),
              3);
    const CString id = Scalar(L"SELECT ProdID FROM T_Prod WHERE ProdName='毛巾'");
    EXPECT_EQ(Packets("M01_BPROD_" + id.ToUtf8()), 1);
    EXPECT_EQ(Reloads(), 3);
}

TEST_F(DataImportTest, ProductCellsFollowThePartsRules)
{
    struct Case {
        const char* what;
        bool excel; // Excel installed (else WPS reads)
        std::vector<Record> rows;
        const wchar_t* check;
        const wchar_t* want;
    };
    // The margin is added to the purchase price, not taken as a share of the retail price: 10 at
    // 20% gives 12 and not 12.5, and at -20% it gives 8. In the category cases the program that
    // reads the sheet decides what an empty cell means.
    const Case cases[] = {
        {"margin 20", true, {{{L"货品名称", L"甲"}, {L"进货价", L"10"}, {L"毛利率%", L"20"}}},
         L"SELECT SalePrice FROM T_Prod WHERE ProdName='甲'", L"12"},
        {"margin -20 lowers the price", true, {{{L"货品名称", L"乙"}, {L"进货价", L"10"}, {L"毛利率%", L"-20"}}},
         L"SELECT SalePrice FROM T_Prod WHERE ProdName='乙'", L"8"},
        {"Excel: an empty category takes the one above",
         true,
         {{{L"货品名称", L"丙1"}, {L"类别", L"饮料"}}, {{L"货品名称", L"丙2"}}},
         L"SELECT group_concat(n) FROM (SELECT t.ProdTypeName AS n FROM T_Prod p JOIN T_ProdType t ON "
         L"t.ProdTypeID=p.TypeID WHERE p.ProdName IN ('丙1','丙2') ORDER BY p.ProdName)",
         L"饮料,饮料"},
        {"WPS: an empty category is the first one",
         false,
         {{{L"货品名称", L"丁1"}, {L"类别", L"零食"}}, {{L"货品名称", L"丁2"}}},
         L"SELECT group_concat(n) FROM (SELECT t.ProdTypeName AS n FROM T_Prod p JOIN T_ProdType t ON "
         L"t.ProdTypeID=p.TypeID WHERE p.ProdName IN ('丁1','丁2') ORDER BY p.ProdName)",
         nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vel::office::SetProgramInstalled(L"Excel", c.excel);
        Answer(1);
        EXPECT_TRUE(Import(3, ProductSheet("cells" + std::to_string(++n) + ".xlsx", c.rows)));
        CString box;
        // WPS writes its counts with full-width commas.
        box.Format(c.excel ? L"共处理%d条记录,全部成功" : L"共处理%d条记录，全部成功", static_cast<int>(c.rows.size()));
        EXPECT_EQ(LastBox(), box);
        // Without a fixed answer the expected text is built from the database: 零食 for the first
        // product, and for the second the category with the lowest ID.
        const CString want = c.want ? CString(c.want)
                                    : Scalar(L"SELECT '零食,'||ProdTypeName FROM T_ProdType WHERE TypeType=0 "
                                             L"ORDER BY ProdTypeID LIMIT 1");
        EXPECT_EQ(Scalar(c.check), want);
    }
}

TEST_F(DataImportTest, FilesSavedByASpreadsheetProgramImport)
{
    // Without property templates a product sheet has no colour or size columns, which is the form
    // of the saved product file used below.
    ExecSql(L"DELETE FROM T_SKU");
    const std::string folder = VEL_IMPORT_FIXTURES;
    // Titles in row 3 in another order, a blank row, numbers and a date.
    Answer(1);
    EXPECT_TRUE(Import(1, folder + "/partners.xlsx"));
    // The titles are in row 3, so the data starts at row 4. Reported rows are counted from the top
    // of the sheet, which makes the nameless record row 5.
    EXPECT_EQ(LastBox(), CString(L"您共处理3条记录,其中：2条增加，0条更新,1条无效\r\n第5行 客户名称为空！"));
    // The date cell must arrive in the remark as readable text and not as the number a spreadsheet
    // keeps for a date.
    EXPECT_EQ(Scalar(L"SELECT Tel||'/'||Email||'/'||InitAmount||'/'||Remark FROM T_Customer WHERE CustName='O''Neil商行'"),
              CString(L"88886666/13900000001/120.5/2024-03-05"));
    // The first partner has no contact in the sheet, so its own name is used, apostrophe included.
    EXPECT_EQ(Scalar(L"SELECT group_concat(c.ContactName) FROM T_Contact c JOIN T_Customer p ON "
                     L"p.CustCode=c.CompanyCode WHERE p.CustName IN ('O''Neil商行','周记')"),
              CString(L"O'Neil商行,周老板"));
    // A bar code and prices as numbers; the second row's category inherited
    // and its retail price from the margin.
    Answer(1);
    EXPECT_TRUE(Import(3, folder + "/products.xls"));
    EXPECT_EQ(LastBox(), CString(L"共处理2条记录,全部成功"));
    EXPECT_EQ(Scalar(L"SELECT group_concat(v, ',') FROM (SELECT p.ProdName||':'||p.ProdCode||':'||p.SalePrice||':'||"
                     L"p.CurStock||':'||t.ProdTypeName||':'||p.Remark AS v FROM T_Prod p JOIN T_ProdType t ON "
                     L"t.ProdTypeID=p.TypeID ORDER BY p.ProdName)"),
              CString(L"矿泉水:6901234567890:2.5:48:饮料:2025-01-31,薯片::5:12:饮料:"));
}

TEST_F(DataImportTest, TheHeaderMustMatchTheTemplate)
{
    struct Case {
        const char* what;
        std::map<std::wstring, std::wstring> retitle;
        bool passes;
    };
    // The short title 条码 is accepted in place of 货品条码, but a title that merely begins with the
    // expected one is not. Swapped titles are refused too, even though all of them are there: the
    // order counts.
    const Case cases[] = {
        {"条码 under 货品条码", {{L"货品条码", L"条码"}}, true},
        {"a title with more characters", {{L"货品名称", L"货品名称全称"}}, false},
        {"two titles swapped", {{L"零售价", L"批发价"}, {L"批发价", L"零售价"}}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name serves for the file and for the product in it, so the count at the end finds
        // this case's product only.
        const std::string name = "head" + std::to_string(++n);
        const std::string file = ProductSheet(name + ".xlsx", {{{L"货品名称", W(name)}}}, c.retitle);
        if (c.passes) {
            Answer(1);
            EXPECT_TRUE(Import(3, file));
        } else {
            CString tip;
            EXPECT_FALSE(Import(3, file, {}, [&](CDataImport*) { tip = CVelPopupTips::GetInstance()->GetText(); }));
            EXPECT_EQ(tip, CString(L"您选择的货品导入文件和Brenmora要求的模板列不一致！请下载导入模板文件，|"
                                   L"按照模板格式要求整理数据后再导入！"));
        }
        CString sql;
        sql.Format(L"SELECT COUNT(*) FROM T_Prod WHERE ProdName='%s'", W(name).c_str());
        EXPECT_EQ(Count(sql), c.passes ? 1 : 0);
    }
}

TEST_F(DataImportTest, TheTickedBoxAddsTheImportedStock)
{
    struct Case {
        bool ticked;
        const wchar_t* stock;
    };
    // The same product is imported twice, with 3 and then 5 in stock. Ticked, the second count is
    // added and gives 8. Unticked, it replaces the first and gives 5, for which the ledger needs 3
    // and then a change of 2.
    for (const Case& c : {Case{true, L"8"}, Case{false, L"5"}}) {
        SCOPED_TRACE(c.ticked);
        // Both tables are emptied for each case. Otherwise the second case would start with the 8
        // left by the first, in the product and in the ledger.
        ExecSql(L"DELETE FROM T_Prod");
        ExecSql(L"DELETE FROM T_ProdStock");
        Answer(1);
        ASSERT_TRUE(Import(3, ProductSheet("stock0.xlsx", {{{L"货品名称", L"水杯"}, {L"当前库存", L"3"}}})));
        Answer(1);
        // The first callback runs before the import is started, so the box can be set in time.
        ASSERT_TRUE(Import(3, ProductSheet("stock1.xlsx", {{{L"货品名称", L"水杯"}, {L"当前库存", L"5"}}}),
                           [&](CDataImport* dlg) {
                               EXPECT_TRUE(dlg->AddStockBox().IsWindowVisible());
                               // The box starts unticked, and a click would toggle it; the
                               // unticked case leaves it alone and checks that it reads 0.
                               if (c.ticked) Click(dlg->AddStockBox().GetSafeHwnd());
                               Pump();
                               EXPECT_EQ(dlg->AddStockBox().GetCheck(), c.ticked ? 1 : 0);
                           }));
        EXPECT_EQ(LastBox(), CString(L"共处理1条记录,全部成功"));
        EXPECT_EQ(Scalar(L"SELECT CurStock FROM T_Prod WHERE ProdName='水杯'"), CString(c.stock));
        // The stock ledger holds the opening count and the change.
        EXPECT_EQ(Scalar(L"SELECT SUM(Count) FROM T_ProdStock s JOIN T_Prod p ON p.ProdID=s.ProdID WHERE "
                         L"p.ProdName='水杯'"),
                  CString(c.stock));
    }
}

TEST_F(DataImportTest, RefusedProductRowsAreListedByRowWithTheirReasons)
{
    // A service item of that name, and a bar code another product holds.
    Answer(1);
    ASSERT_TRUE(Import(3, ProductSheet("seed.xlsx", {{{L"货品条码", L"111"}, {L"货品名称", L"洗车"}},
                                                     {{L"货品条码", L"222"}, {L"货品名称", L"牙刷"}}})));
    // Turns the seeded product into a service item, so that the first refused row meets a name
    // held by another kind of goods.
    ExecSql(L"UPDATE T_Prod SET TypeFlag=16 WHERE ProdName='洗车'");
    // Makes a bar code held by another product a reason to refuse the row. It is emptied again
    // right after the import.
    CUtil::CreateMemoryMapping(L"ProdCodeRepeat", L"1");
    std::vector<Record> rows = {{{L"货品名称", L"洗车"}},
                                {{L"货品条码", L"222"}, {L"货品名称", L"牙膏"}},
                                {{L"货品名称", L"毛巾"}, {L"零售价", L"abc"}}};
    // With the three rows above this makes 25, in sheet rows 2 to 26: more than the box lists.
    for (int i = 0; i < 22; ++i) rows.push_back({{L"进货价", L"1"}}); // no name
    Answer(1);
    EXPECT_TRUE(Import(3, ProductSheet("refused.xlsx", rows)));
    CUtil::CreateMemoryMapping(L"ProdCodeRepeat", L"");
    CString want = L"共处理25条记录,其中：0条成功,25条失败\r\n第2行 [洗车]该货品名称已经存在，且为服务项目！"
                   L"\r\n第3行 货品[牙膏]的条码[222]已经存在！\r\n第4行 零售价[abc]不是有效的数字";
    // The box lists 20 reasons at most: the three above and rows 5 to 21. The five remaining rows
    // are covered by the dots.
    for (int row = 5; row <= 21; ++row) {
        CString line;
        line.Format(L"\r\n第%d行 货品名称为空！", row);
        want += line;
    }
    want += L"\r\n......";
    EXPECT_EQ(LastBox(), want);
    // Only the two seeded products are there; none of the 25 rows got in.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Prod"), 2);
}

TEST_F(DataImportTest, AnErrorInTheRunLeavesNothing)
{
    std::vector<Record> rows;
    // The failing row comes late on purpose: 699 rows have gone before it, so there is something
    // to undo.
    for (int i = 1; i <= 800; ++i) {
        CString name;
        name.Format(L"P%d", i);
        rows.push_back({{L"货品名称", name.GetString()}, {L"当前库存", L"1"}});
    }
    const std::string file = ProductSheet("long.xlsx", rows);
    // Row 700 (sheet row 701) meets a failing write.
    ExecSql(L"CREATE TEMP TRIGGER FailAt700 BEFORE INSERT ON T_Prod WHEN NEW.ProdName='P700' "
            L"BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;");
    Answer(1);
    EXPECT_FALSE(Import(3, file));
    ExecSql(L"DROP TRIGGER FailAt700");
    EXPECT_EQ(m_boxTexts, std::vector<CString>{L"导入资料失败，请重试！"});
    // The products stored before the failure must be gone as well. The run succeeds or fails as a
    // whole, unlike rows with bad content, which are refused one by one.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Prod WHERE ProdName LIKE 'P%'"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock"), 0);
    // No packet and no reload either: nothing may announce products that were taken back.
    EXPECT_EQ(Packets("M01_BPROD_"), 0);
    EXPECT_EQ(Reloads(), 0);
}

TEST_F(DataImportTest, FilesAndProgramsThatCannotBeUsed)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"WPSDownloadUrl", L"https://download.example/spreadsheet");
    const std::string good = WriteSheet("good.xlsx", {{L"客户名称"}, {L"甲"}});
    // The file begins with the bytes of an .xls and goes on with filler, so it looks like a
    // workbook at its start but can't be read as one.
    WriteFileBytes(Path("damaged.xls"), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, 'x'));
    struct Case {
        const char* what;
        std::string file;
        bool excel, wps;
        const wchar_t* box;
        bool page;
    };
    // Only a missing program leads to the download page. A damaged file fails with both programs
    // installed, and then no page is opened.
    const Case cases[] = {
        {"a damaged .xls", Path("damaged.xls"), true, true, L"导入资料失败，请重试！", false},
        {"neither program", good, false, false, L"无法使用WPS表格，请下载WPS并安装在 D 盘再试！", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vel::office::SetProgramInstalled(L"Excel", c.excel);
        vel::office::SetProgramInstalled(L"ET", c.wps);
        ProcessRecorder processes;
        m_boxTexts.clear();
        Answer(1);
        EXPECT_FALSE(Import(1, c.file));
        EXPECT_EQ(m_boxTexts, std::vector<CString>{c.box});
        EXPECT_EQ(processes.OpenedTargets(),
                  c.page ? std::vector<std::string>{"https://download.example/spreadsheet"} : std::vector<std::string>{});
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustName='甲'"), 0);
        // A failed import must also let go of the spreadsheet program it started.
        EXPECT_EQ(vel::office::LiveApplications(), 0);
    }
    EXPECT_EQ(Reloads(), 0);
}

TEST_F(DataImportTest, AnEmptyOrMissingFileStoresNothing)
{
    // The dialog is driven by hand here because the file is typed into the box and not picked with
    // the browse button. The handler is queued first, since the message below opens the dialog and
    // runs it.
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CDataImport*>(d);
        ASSERT_NE(dlg, nullptr);
        // For the first press, made while no file has been chosen.
        Answer(1);
        Click(dlg->GetDlgItem(CDataImport::IDC_IMPORT)->GetSafeHwnd());
        const std::string missing = Path("nowhere.xlsx");
        dlg->FileEdit().SetFocus();
        TypeText(dlg->FileEdit().GetSafeHwnd(), W(missing));
        Answer(1);
        Click(dlg->GetDlgItem(CDataImport::IDC_IMPORT)->GetSafeHwnd());
        CString second;
        second.Format(L"不能打开%s，\r\n 请确认该文件是否存在？", W(missing).c_str());
        // Both presses are checked together, in order: first nothing chosen, then a file that does
        // not exist.
        EXPECT_EQ(m_boxTexts, (std::vector<CString>{L"请选择需要导入的数据!", second}));
        EXPECT_TRUE(dlg->IsWindowVisible());
        // Neither box closes the dialog, so the handler has to cancel it before the message that
        // opened it can return.
        Click(dlg->GetDlgItem(IDCANCEL)->GetSafeHwnd());
    });
    m_main->SendMessage(WM_VEL_OPENFUNCMSG, 101, 1);
    Pump();
    EXPECT_EQ(Reloads(), 0);
}

TEST_F(DataImportTest, KindsWithoutARoutineStoreNothing)
{
    // A valid customer sheet, so that a kind wrongly handled as customers would store 甲 and be
    // noticed.
    const std::string file = WriteSheet("any.xlsx", {{L"客户名称"}, {L"甲"}});
    for (int kind : {4, 10}) {
        SCOPED_TRACE(kind);
        CString title;
        EXPECT_FALSE(Import(kind, file, [&](CDataImport* dlg) { dlg->GetWindowText(title); }));
        // Kind 4 still has its own caption although it imports nothing; kind 10 has just the
        // general one.
        EXPECT_EQ(title, kind == 4 ? CString(L"通讯录导入") : CString(L"导入"));
    }
    EXPECT_TRUE(m_boxTexts.empty());
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustName='甲'"), 0);
    EXPECT_EQ(Reloads(), 0);
}

TEST_F(DataImportTest, TheLinkSavesTheKindsTemplateAndOpensIt)
{
    ExecSql(L"DELETE FROM T_SKU");
    // These two properties must turn up as columns in the saved product template.
    ExecSql(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES('DFT100','默认行业模版','颜色|尺码',1)");
    std::filesystem::create_directories(Path("ImportTemplate"));
    // Only the customers' template is put on disk. The product titles expected below include the
    // shop's own properties, and kind 4 has no template, so its link can only report that.
    vel::office::Book book;
    book.sheets.resize(1);
    book.sheets[0].name = L"Sheet1";
    book.sheets[0].cells[{1, 1}] = MakeCell(L"客户名称");
    ASSERT_TRUE(vel::office::WriteBook(Path("ImportTemplate/客户资料导入模板.xls"), book, vel::office::FileFormat::Xls));
    struct Case {
        int kind;
        const char* saveAs;
        const wchar_t* firstTitles; // of the saved copy, "" when none is made
        const wchar_t* box;
        bool noOpener = false; // the desktop has no program for the file
    };
    // Written but not opened, or not written at all: the box says which.
    const std::string kept = Path("saved_客户2.xls"), nowhere = Path("saved_nofolder/客户3.xls");
    const CString keptBox = (L"客户资料导入模板已保存到" + W(kept) + L"，但没有能打开它的程序。").c_str();
    const CString nowhereBox = (L"不能保存客户资料导入模板到" + W(nowhere) + L"！").c_str();
    const Case cases[] = {
        {1, "客户2.xls", L"客户名称", keptBox.GetString(), true},
        {1, "nofolder/客户3.xls", L"", nowhereBox.GetString()},
        {1, "客户.xls", L"客户名称", nullptr},
        {3, "货品.xls", L"货品条码|货品名称|颜色|尺码|类别|单位|零售价|批发价|进货价|毛利率%|成本价|当前库存|最高库存|最低库存|备注|货源",
         nullptr},
        {4, nullptr, L"", L"不能打开通讯录导入模板，请确认指定的文件是否存在？"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ProcessRecorder processes;
        processes.SetOpenResult(!c.noOpener);
        m_boxTexts.clear();
        // The third name lies in a folder that is never created, so that saving there fails.
        const std::string target = c.saveAs ? Path(std::string("saved_") + c.saveAs) : std::string();
        // No file is given: the callback does the work on the link, and the import itself is
        // expected to return false.
        EXPECT_FALSE(Import(c.kind, "", [&](CDataImport* dlg) {
            CString link;
            dlg->Link().GetWindowText(link);
            EXPECT_EQ(link, L"点此下载" + CDataImport::KindCaption(c.kind) + L"导入模板");
            CString label;
            dlg->GetDlgItem(CDataImport::IDC_LABEL_FILE)->GetWindowText(label);
            EXPECT_EQ(label, L"请选择需要导入的文件：");
            // An answer for the save dialog is queued only where a target is given; for kind 4 the
            // missing template is reported and no file name is needed.
            if (c.saveAs) m_answers->File(W(target));
            if (c.box) Answer(1);
            CRect r;
            dlg->Link().GetClientRect(&r);
            Click(dlg->Link().GetSafeHwnd(), POINT{10, r.Height() / 2});
            Pump();
            // Nothing chosen to import: the import button says so.
            Answer(1);
        }));
        if (c.box) {
            ASSERT_FALSE(m_boxTexts.empty());
            // The first box is the link's own. The last one would be the import button's complaint
            // about the missing file.
            EXPECT_EQ(m_boxTexts.front(), CString(c.box));
            if (!c.noOpener) {
                EXPECT_TRUE(processes.OpenedTargets().empty());
                // The copy could not be written, so no file may be left at the target, and nothing
                // was opened.
                if (c.saveAs) EXPECT_FALSE(std::filesystem::exists(target));
                continue;
            }
            EXPECT_TRUE(std::filesystem::exists(target));
            continue;
        }
        // Exactly one thing is opened, and it is the saved copy, not the template in the program
        // folder.
        EXPECT_EQ(processes.OpenedTargets(), std::vector<std::string>{target});
        vel::office::Book saved;
        ASSERT_TRUE(vel::office::ReadBook(target, saved));
        ASSERT_FALSE(saved.sheets.empty());
        std::wstring titles;
        // Walks along row 1 from column 1 until a cell is missing, so a gap between titles would
        // cut the text short and fail the comparison.
        for (long col = 1; const vel::office::Cell* cell = saved.sheets[0].At(1, col); ++col)
            titles += (col > 1 ? L"|" : L"") + cell->text;
        EXPECT_EQ(titles, std::wstring(c.firstTitles));
    }
}

TEST_F(DataImportTest, PicturesOfTheProductDialogAndAResultWithRowLines)
{
    // Both rows are refused, one for its price and one for its missing name, so that the result
    // box has reasons to show.
    const std::string file = ProductSheet("pic.xlsx", {{{L"货品名称", L"杯子"}, {L"零售价", L"x"}}, {{L"进货价", L"1"}}});
    // The result box shows as a window here, to be looked at.
    vel::ui::SetSkinnedBoxAnswer(nullptr);
    CString caption;
    bool grabbed = false;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CDataImport*>(d);
        ASSERT_NE(dlg, nullptr);
        dlg->GetWindowText(caption);
        EXPECT_TRUE(OverlappingControls(dlg->GetSafeHwnd()).empty());
        EXPECT_TRUE(GrabToPng(dlg->GetSafeHwnd(), OutputFolder() + "/import-products.png"));
        // The file name is queued before the click because the browse button opens its dialog at
        // once.
        m_answers->File(W(file));
        Click(dlg->GetDlgItem(CDataImport::IDC_BROWSE)->GetSafeHwnd());
        Pump();
        // Queued inside the first handler, just before the import starts: the next dialog to open
        // is then the result box. It has to be ended here or the click on the import button would
        // not return.
        m_answers->Dialog([&](CDialog* box) {
            grabbed = GrabToPng(box->GetSafeHwnd(), OutputFolder() + "/import-result.png");
            box->EndDialog(1);
        });
        Click(dlg->GetDlgItem(CDataImport::IDC_IMPORT)->GetSafeHwnd());
        Pump();
    });
    m_main->SendMessage(WM_VEL_OPENFUNCMSG, 101, 3);
    Pump();
    EXPECT_EQ(caption, CString(L"货品资料导入"));
    EXPECT_TRUE(grabbed);
}

// The templates the build puts into the program folder are Excel 97-2003
// files whose titles the imports accept.
TEST(ImportTemplates, TheProgramFolderCarriesTheTemplatesTheImportsAccept)
{
    const char* bin = std::getenv("VEL_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    // Only kinds that are imported from a sheet with a template are listed; 4 and 10, which import
    // nothing, are left out.
    for (int kind : {1, 2, 3, 8, 9, 11, 13, 14}) {
        SCOPED_TRACE(kind);
        const std::string path =
            std::string(bin) + "/ImportTemplate/" + CDataImport::KindTemplateName(kind).ToUtf8() + ".xls";
        // Compares just the first four bytes, enough to tell an .xls from the zipped .xlsx format,
        // whatever the file is called.
        ASSERT_EQ(ReadFileBytes(path).substr(0, 4), std::string("\xD0\xCF\x11\xE0", 4));
        vel::office::Book book;
        ASSERT_TRUE(vel::office::ReadBook(path, book));
        CString titles;
        for (long col = 1; const vel::office::Cell* cell = book.sheets.at(0).At(1, col); ++col)
            titles += CString(cell->text) + L"|";
        EXPECT_FALSE(titles.IsEmpty());
        // The loop above puts a bar after each title, the last one included, so the expected list
        // needs one more at its end.
        if (kind == 1 || kind == 2) EXPECT_EQ(titles, vel::import::PartnerColumnList(kind) + L"|");
        // A shop without properties: the product columns, then the source.
        if (kind == 3)
            EXPECT_EQ(titles, CString(L"货品条码|货品名称|类别|单位|零售价|批发价|进货价|毛利率%|成本价|当前库存|最高库存|"
                                      L"最低库存|备注|货源|"));
    }
}

// Whichever window starts an import, the main window asks the code of the
// kind first: a clerk without it is told and no import opens; with it the
// import's dialog opens.
TEST_F(DataImportTest, EachKindOfImportAsksItsOwnRight)
{
    ExecSql(L"UPDATE T_User SET IsAdmin=0 WHERE UserName='店员'");
    ASSERT_EQ(1, CVelMainBLL::SetCurUser(L"店员"));
    struct Case {
        int kind;
        const wchar_t* code;
    };
    // Kinds 9 and 11 share one code, so a right granted for 9 would still be there when 11 is
    // tried.
    const Case cases[] = {{1, L"010102"}, {2, L"020102"}, {3, L"030202"},  {8, L"012501"}, {9, L"030102"},
                          {11, L"030102"}, {12, L"012101"}, {13, L"030103"}, {14, L"011002"}};
    std::vector<int> opened;
    for (const Case& c : cases) {
        for (const bool held : {false, true}) {
            SCOPED_TRACE(std::to_string(c.kind) + (held ? " held" : " lacking"));
            CString sql;
            // Taken away before both steps. This gives the lacking step a clean start even for a
            // code an earlier kind was granted, and keeps the held step to a single row.
            sql.Format(L"DELETE FROM T_User_Privilege WHERE PrivCode='%s'", c.code);
            ExecSql(sql);
            if (held) {
                sql.Format(L"INSERT INTO T_User_Privilege(UserID,PrivCode) SELECT ID,'%s' FROM T_User WHERE "
                           L"UserName='店员'",
                           c.code);
                ExecSql(sql);
            } else {
                // Left pending when nothing opens; the held step's dialog takes it.
                m_answers->Dialog([&, kind = c.kind](CDialog* d) {
                    if (dynamic_cast<CDataImport*>(d)) opened.push_back(kind);
                    d->EndDialog(IDCANCEL);
                });
            }
            // Emptied for each step together with the tips, so that the checks below see only what
            // this one message caused.
            opened.clear();
            vel::client::ShownToolTips().clear();
            m_main->SendMessage(WM_VEL_OPENFUNCMSG, 101, c.kind);
            Pump();
            EXPECT_EQ(opened, held ? std::vector<int>{c.kind} : std::vector<int>{});
            // The queue shows whether any dialog came up at all, even one that is not an import:
            // the lacking step must leave its handler waiting, and the held step must use it.
            EXPECT_EQ(m_answers->Pending(), held ? 0u : 1u);
            const auto& tips = vel::client::ShownToolTips();
            // Exactly one of the two happens: the clerk is told about the missing right, or the
            // dialog opens without that tip.
            EXPECT_EQ(!tips.empty() && tips.back() == L"您没有权限，请联系管理员！", !held);
        }
    }
    // The test logged in as a clerk; both shared values are set to 1 at the end so that the
    // clerk's login does not stay behind.
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"1");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
}

} // namespace
} // namespace vel::testing
