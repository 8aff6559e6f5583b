// Mobile-report change files in MobData and their records; serial numbers of
// purchase bills.
#include "NewKeyCheck.h"
#include "JsonHelper.h"
#include "PacketTestFixture.h"

#include <filesystem>
#include <regex>

namespace vel::testing {
namespace {

// Checks the JSON change files that CVelDataCommon writes to MobData and the records inside them,
// plus the serial-number rows saved for a purchase bill. The fixture seeds one small shop before
// each test; a test then calls a Make…File or Make…Data method and reads back the file, the
// returned value or the DBVer setting. File methods return 1 when they wrote something and 0 when
// there was nothing to write, while data methods return a JSON value that is null in that case.
// The int argument picks the kind of change: 0 gives OperateType "U" and 1 gives "D". Each written
// file takes the next DBVer, so the tests depend on the start value set in SetUp and on the order
// of writing.
class PacketMobileTest : public PacketTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the seeding below needs the database it
        // prepares.
        PacketTest::SetUp();
        // P1 is active with one item, I1, whereas P2 is inactive and has no item. XS1 sells both,
        // so tests can tell what a bill line carries from what a product file carries. In the bill
        // line tables SaleCode and the purchase ProdCode hold product IDs such as 'P1', not codes
        // such as 'A001'. JH0 is marked IsSystem, and the receipts SK2 and SK3 are of kinds that
        // give no record.
        Seed({
                 L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SKUID,SalePrice,HightStock,Status) VALUES "
                 L"('P1','A001','衬衫','K1',99,50,'1'),('P2','A002','旧袜','',5,0,'0')",
                 L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUVal,SalePrice,HightStock,Status) VALUES "
                 L"('P1','I1','A001-1','',99,50,'1')",
                 L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('UX','箱')",
                 L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Sex,QQ,BalanceAmount) VALUES "
                 L"(1,'C1','张三','ZS',1,'fax1',7.5),(1,'C2','李四','LS',2,'',0),(1,'C3','王五','WW',0,'',0)",
                 L"INSERT INTO T_CustomerPriceSet(CompanyType,CompanyCode,CompanySaleType,DiscountRate) VALUES "
                 L"(1,'C1',2,0.9)",
                 L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,GetAmount,RecBillGetAmount,IsSystem,"
                 L"DiscountRate) VALUES (5,'XS1','C1','张三',10,2.5,0,0.95)",
                 L"INSERT INTO T_SaleList(ID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,SaleShowUnitCode,"
                 L"SaleShowCount,SaleShowPrice,SaleAmount,IsSystem) VALUES "
                 L"(1,'XS1','C1','P1','I1','衬衫','UX',2,3,5.7,0),(2,'XS1','C1','P2','','旧袜','',1,5,5,0)",
                 L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillCode,BillType,BillAmount,BillID) VALUES "
                 L"(8,'SK1','XS1',1,12.5,5),(9,'SK2','',3,20,0),(10,'SK3','',7,1,0)",
                 L"INSERT INTO T_Receipts(RecCode,BillCode,BillType,BillID,AccountID,RecAmount,ProjectID) VALUES "
                 L"('SK1','XS1',1,5,1,10,NULL),('SK1','XS1',1,5,2,2.5,NULL),('SK2','',3,0,1,20,3),('SK3','',7,0,1,1,NULL)",
                 L"INSERT INTO T_Purchase(PurID,BillCode,CompanyCode,GetAmount,PayBillGetAmount,IsSystem) VALUES "
                 L"(3,'JH1','S1',100,0.5,0),(4,'JH0','S1',1,1,1)",
                 L"INSERT INTO T_PurchaseList(ID,PurBillCode,CompanyCode,ProdCode,ProdItemID,ProdName,ProdShowCount,"
                 L"ProdShowPrice,ProdCount,ProdSNO,BillDate,IsSystem) VALUES "
                 L"(11,'JH1','S1','P1','I1','衬衫',2,4,2,'A1, A2;;A3 ','2026-12-01',0),"
                 L"(12,'JH1','S1','P2','','旧袜',-1,5,-1,'B1','2026-12-01',0),"
                 L"(13,'JH1','S1','P1','I1','衬衫',1,4,1,'  ','2026-12-01',0)",
                 L"INSERT INTO T_ProdStock(ProdID,ProdItemID,FileKey,Count) VALUES ('P1','I1','SF1',1),"
                 L"('P1','I1','SF1',2),('P2','','SF1',1)",
        });
        // Version numbers are counted up from here: the first file written in a test gets DBVer 2,
        // the second 3. Tests that expect an exact number break if this start value changes.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"DBVer", L"1");
    }
    Json::Value Mob(const std::string& name) { return Packet(name + ".json", nullptr, "MobData"); }
    // The product record of each line the query gives (product, item) that
    // has one, each read alone.
    Json::Value ProductsAlone(const wchar_t* lines)
    {
        Json::Value records(Json::arrayValue);
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(lines);
        for (; !q.eof(); q.nextRow()) {
            // A NULL item number is read as an empty string, so a line without an item asks for
            // the product with item ''.
            Json::Value rec = CVelDataCommon::MakeMobProdData(q.getStringField(0, L""), q.getStringField(1, L""), 0);
            // Lines whose product is gone or inactive give null and are skipped, so positions in
            // the result match the records of a product file and not the lines of the bill.
            if (!rec.isNull()) records.append(rec);
        }
        return records;
    }
};

TEST_F(PacketMobileTest, SaleBillWritesReceiptProductsCustomerAndBill)
{
    // One call writes four files, and the versions checked below show their order: receipt 2,
    // products 3, customer 4 and the bill itself last with 5. Code that adds a file or changes the
    // order shifts these numbers.
    ASSERT_EQ(CVelDataCommon::MakeMobSaleBillFile(L"XS1", 0), 1);
    EXPECT_EQ(Files("MobData"),
              (std::vector<std::string>{"CUST_C1.json", "PROD_SALEBILL_XS1.json", "REC_SK1.json", "SALE_XS1.json"}));
    EXPECT_EQ(Mob("REC_SK1")["DBVer"], "2");
    EXPECT_EQ(Mob("PROD_SALEBILL_XS1")["DBVer"], "3");
    EXPECT_EQ(Mob("CUST_C1")["DBVer"], "4");
    // The stored setting must have reached at least the number given to the last file; otherwise a
    // later file could get a version that is already used.
    EXPECT_GE(std::wcstoll(Ini(L"DBVer").c_str(), nullptr, 10), 5);

    const std::string text = ReadFileBytes(Path("MobData/SALE_XS1.json"));
    // rfind with position 0 matches only at the very start, so this is a starts-with test. It
    // fixes the raw layout, DBVer first and a CR LF after the comma, which a parsed value would no
    // longer show.
    EXPECT_EQ(text.rfind("{\"DBVer\":\"5\",\r\n\"contents\":[{", 0), 0u) << text;
    Json::Value sale = Mob("SALE_XS1");
    EXPECT_EQ(sale["datatype"], "销售");
    ASSERT_EQ(sale["contents"].size(), 1u);
    const Json::Value& bill = sale["contents"][0];
    EXPECT_EQ(bill["OperateType"], "U");
    EXPECT_EQ(bill["SaleID"], "5");
    // The amount is the sum of two columns, GetAmount 10 and RecBillGetAmount 2.5, written with
    // two decimals.
    EXPECT_EQ(bill["GetAmount"], "12.50");
    EXPECT_EQ(bill["BillType"], "2");
    ASSERT_EQ(bill["items"].size(), 2u);
    EXPECT_EQ(bill["items"][0]["UnitName"], "箱");
    // Amount is count times price, 2 * 3 = 6, before any discount. DiscountAmount is the stored
    // SaleAmount, 5.7, which is 6 at the bill's rate of 0.95.
    EXPECT_EQ(bill["items"][0]["Amount"], "6");
    EXPECT_EQ(bill["items"][0]["DiscountAmount"], "5.7");
    EXPECT_EQ(bill["items"][0]["ProdCode"], "A001-1");
    // The rate comes from the bill (0.95) and not from the customer's price setting, which is
    // seeded as 0.9.
    EXPECT_EQ(bill["items"][0]["DiscountRate"], "0.95");
    // The second line has an empty unit code; it stays in the bill with an empty unit name.
    EXPECT_EQ(bill["items"][1]["UnitName"], "");

    // Only the active product item goes to the product file.
    Json::Value products = Mob("PROD_SALEBILL_XS1");
    EXPECT_EQ(products["datatype"], "货品");
    ASSERT_EQ(products["contents"].size(), 1u);
    EXPECT_EQ(products["contents"][0]["ProdID"], "P1");
    // OutPrice and HighStock are the record's names for the columns SalePrice and HightStock.
    EXPECT_EQ(products["contents"][0]["OutPrice"], "99");
    EXPECT_EQ(products["contents"][0]["HighStock"], "50");

    Json::Value rec = Mob("REC_SK1");
    EXPECT_EQ(rec["datatype"], "资金");
    // SK1 was paid into two accounts, 10 and 2.5, and each T_Receipts row becomes an entry of its
    // own under the same receipt code.
    ASSERT_EQ(rec["contents"].size(), 2u);
    EXPECT_EQ(rec["contents"][1]["RecAmount"], "2.5");
    EXPECT_EQ(rec["contents"][1]["RecPayCode"], "SK1");
}

// The files are written as text straight from the rows: each must be, byte
// for byte, what the suite's JSON writer makes of the values it holds
// (members in the order of their names, a line break after each comma,
// strings escaped), with texts that need escaping in every kind of record.
TEST_F(PacketMobileTest, EveryFileIsTheSuitesTextOfItsValues)
{
    // The texts mix quotes, backslashes, control characters and commas. In the T_SaleList remark
    // the C++ text \\n reaches the database as a backslash followed by the letter n, which must
    // not come back as a line break.
    Seed({
        L"UPDATE T_Customer SET Addr='路\"1\\'||char(10)||char(9)||char(1)||'号',Remark='a,b' WHERE CustCode='C1'",
        L"UPDATE T_Sale SET Remark='\"急\", 送'||char(13)||char(10)||'到' WHERE BillCode='XS1'",
        L"UPDATE T_SaleList SET Remark='\\n'||char(31)||'尾' WHERE ID=1",
        L"UPDATE T_Prod SET ProdName='衬衫 \"大\"',Remark=char(8)||char(12) WHERE ProdID='P1'",
        L"UPDATE T_ProdItem SET SKUVal='红' WHERE ProdItemID='I1'",
        L"UPDATE T_ReceiptsMain SET Remark='收,款\\' WHERE RecCode='SK1'",
        L"UPDATE T_PurchaseList SET Remark='\"a\"'||char(10) WHERE ID=11",
    });
    ASSERT_EQ(CVelDataCommon::MakeMobSaleBillFile(L"XS1", 0), 1);
    ASSERT_EQ(CVelDataCommon::MakeMobPurBillFile(L"JH1", 0), 1);
    ASSERT_EQ(CVelDataCommon::MakeMobProdFile(L"P1", L"I1", 0), 1);
    ASSERT_EQ(CVelDataCommon::MakeMobCustFile(L"C2", 1), 1);
    ASSERT_EQ(CVelDataCommon::MakeMobStockChangeFile(L"SF1"), 1);
    const std::vector<std::string> files = Files("MobData");
    // Four files come from the sale bill, two from the purchase bill (the bill and its products),
    // and one each from the product, customer and stock change calls.
    ASSERT_EQ(files.size(), 9u);
    int escaped = 0;
    for (const std::string& f : files) {
        const std::string text = ReadFileBytes(Path("MobData/" + f));
        const Json::Value values = Parse(text);
        ASSERT_TRUE(values.isObject()) << f;
        // Parsing the file and writing the values again must give the same bytes. A wrong member
        // order, a missing break or a differently escaped character shows up here even though the
        // file still parses.
        EXPECT_EQ(text, CJsonHelper::JsonValue2Utf8(values)) << f;
        if (text.find('\\') != std::string::npos) ++escaped;
    }
    // Without this count the comparison could pass on files that hold nothing to escape.
    EXPECT_GE(escaped, 6); // the seeded texts reached the files
    const Json::Value customer = Mob("CUST_C1")["contents"][0];
    // The value is checked after parsing too, since the byte comparison alone would also hold if a
    // character had been lost before the file was written.
    EXPECT_EQ(customer["Addr"], "路\"1\\\n\t\x01号");
    EXPECT_EQ(Mob("SALE_XS1")["contents"][0]["items"][0]["Remark"], "\\n\x1f尾");
}

TEST_F(PacketMobileTest, DeletedSaleBillKeepsItsOtherRecordsCurrent)
{
    ASSERT_EQ(CVelDataCommon::MakeMobSaleBillFile(L"XS1", 1), 1);
    Json::Value bill = Mob("SALE_XS1")["contents"][0];
    // A deleted bill is reduced to three members; the client finds it by BillCode, as SaleID is
    // left empty even though the row with ID 5 is still there.
    EXPECT_EQ(bill.size(), 3u);
    EXPECT_EQ(bill["OperateType"], "D");
    EXPECT_EQ(bill["SaleID"], "");
    EXPECT_EQ(bill["BillCode"], "XS1");
    // The delete flag passes on to the receipt of the bill but not to its customer or products,
    // which go on existing and are reported with their current state.
    EXPECT_EQ(Mob("REC_SK1")["contents"][0]["OperateType"], "D");
    EXPECT_EQ(Mob("CUST_C1")["contents"][0]["OperateType"], "U");
    EXPECT_EQ(Mob("PROD_SALEBILL_XS1")["contents"][0]["OperateType"], "U");
}

TEST_F(PacketMobileTest, RecordsThatAreMissingOrInactiveWriteNoFile)
{
    // P2 exists but has Status '0', while C9 in the next line has no row at all; both end in 0 and
    // no file.
    EXPECT_EQ(CVelDataCommon::MakeMobProdFile(L"P2", L"", 0), 0);
    EXPECT_EQ(CVelDataCommon::MakeMobCustFile(L"C9", 0), 0);
    EXPECT_EQ(CVelDataCommon::MakeMobRecFile(L"SK2", 0), 0);  // deposit lines only
    EXPECT_EQ(CVelDataCommon::MakeMobRecFile(L"SK3", 0), 0);  // balance adjustment
    EXPECT_EQ(CVelDataCommon::MakeMobPurBillFile(L"", 0), 0);
    // JH0 has a row, but its IsSystem is 1, and that is enough to give no record.
    EXPECT_TRUE(CVelDataCommon::MakeMobPurBillData(L"JH0", 0).isNull());  // opening bill
    EXPECT_TRUE(Files("MobData").empty());
    // A call that writes no file must not use up a version number either.
    EXPECT_EQ(Ini(L"DBVer"), L"1");
}

// The product records and the sale-bill lines read the product view's base
// tables; every shape of product must carry the view's own values.
TEST_F(PacketMobileTest, ProductRecordsCarryTheProductViewsValues)
{
    Seed({
        L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,Remark) VALUES (0,'T9','衣','服装/衣')",
        L"INSERT INTO T_SKU(SKUID,SKUName,Type,SKUVal) VALUES ('K2','款',1,'颜色'),('K2','款',0,'红'),('K2','款',1,'尺码')",
        L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SKUID,TypeID,UnitID,InPrice,WholeSalePrice,SalePrice,CurStock,"
        L"LowStock,HightStock,Remark,TypeFlag,Status) VALUES "
        L"('S0','B000','零码','0','T9','UX',1,2,3,4,5,6,'备注',1,'1'),"
        L"('S1','B001','单品','','NOPE','',1.5,2.5,3.5,-4,0,0,NULL,2,'1'),"
        L"('S2','B002','多款','K2','T9','UX',1,2,3,4,5,6,'主',4,'1'),"
        L"('S3','B003','停用款','K2','T9','UX',1,2,3,4,5,6,'',0,'0')",
        L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUVal,InPrice,WholeSalePrice,SalePrice,CurStock,"
        L"LowStock,HightStock,Remark,TypeFlag,Status) VALUES "
        L"('S2','J1','B002-1','红,L',11,12,13,14,15,16,'款一',8,'1'),"
        L"('S2','J2',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL),"
        L"('S2','J3','B002-3','蓝','','','','','','','',0,'0'),"
        L"('S3','J4','B003-4','绿',1,1,1,1,1,1,'',0,'1'),"
        L"('S8','J8','B008-8','紫',1,1,1,1,1,1,'',8,'1')",
        L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,IsSystem) VALUES (6,'XS9','C1','张三',0)",
        L"INSERT INTO T_SaleList(ID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,IsSystem) VALUES "
        L"(21,'XS9','C1','S0','','a',0),(22,'XS9','C1','S1','','b',0),(23,'XS9','C1','S2','J1','c',0),"
        L"(24,'XS9','C1','S2','J2','d',0),(25,'XS9','C1','S2','J3','e',0),(26,'XS9','C1','S2','','f',0),"
        L"(27,'XS9','C1','S3','J4','g',0),(28,'XS9','C1','S9','','h',0),(29,'XS9','C1','P1','I1','i',0),"
        L"(30,'XS9','C1','S1','J9','j',0),(31,'XS9','C1','S8','J8','k',0)",
    });
    // The order matters: case i is checked against bill line i, so the cases follow the line IDs
    // 21 to 31. P2 is not on the bill and has to stay last, where the loop leaves before looking
    // up a line.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"S0", L""}, {L"S1", L""}, {L"S2", L"J1"}, {L"S2", L"J2"}, {L"S2", L"J3"},
        {L"S2", L""}, {L"S3", L"J4"}, {L"S9", L""}, {L"P1", L"I1"},
        {L"S1", L"J9"},  // an item named on a product that has none
        {L"S8", L"J8"},  // an item whose product is gone
        {L"P2", L""},
    };
    // The bill is built once for all cases and keeps a line for each product, even for S9, which
    // has no product row.
    const Json::Value bill = CVelDataCommon::MakeMobSaleBillData(L"XS9", 0);
    // The loop indexes the lines by case number, so a wrong count has to stop the test here.
    ASSERT_EQ(bill["items"].size(), std::size(cases) - 1);
    int found = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& [prod, item] = cases[i];
        SCOPED_TRACE(CString(prod) + L"/" + item);
        const Json::Value rec = CVelDataCommon::MakeMobProdData(prod, item, 0);
        // The view serves as the reference. With the Status filter it gives a row just where a
        // product record is expected, so an empty result must go with a null record.
        CppSQLite3Query v = CDBAdapter::GetInstance()->QueryBound(
            L"SELECT * FROM V_PRODLISTEX WHERE ProdID=? AND ProdItemID=? AND Status='1'", {prod, item});
        if (v.eof()) {
            EXPECT_TRUE(rec.isNull());
        } else {
            ++found;
            // Pairs of record member and view column. Most share a name; the last three differ,
            // such as ProdTypeName, which carries the view's ProdTypeFullName.
            const std::pair<const char*, const wchar_t*> columns[] = {
                {"ProdCode", L"ProdCode"}, {"ProdName", L"ProdName"}, {"UnitName", L"UnitName"},
                {"InPrice", L"InPrice"}, {"WholeSalePrice", L"WholeSalePrice"}, {"CurStock", L"CurStock"},
                {"LowStock", L"LowStock"}, {"Remark", L"Remark"}, {"TypeFlag", L"TypeFlag"},
                {"OutPrice", L"SalePrice"}, {"HighStock", L"HightStock"}, {"ProdTypeName", L"ProdTypeFullName"}};
            for (const auto& [member, column] : columns)
                EXPECT_EQ(rec[member].asString(), CJsonHelper::CString2stdString(v.getStringField(column, L"")))
                    << member;
            // SKUVal is not copied as it stands: the record holds what GetProdSKUValSpeed makes of
            // it, so the reference value takes the same way.
            EXPECT_EQ(rec["ProdExtProp"].asString(),
                      CJsonHelper::CString2stdString(CUtil::GetProdSKUValSpeed(v.getStringField(L"SKUVal", L""))));
        }
        v.finalize();
        if (i + 1 == std::size(cases)) break;  // P2 has no line on the bill
        // The bill's line: the view's values whatever the product's status.
        const Json::Value& line = bill["items"][static_cast<Json::ArrayIndex>(i)];
        ASSERT_EQ(line["ProdID"].asString(), CJsonHelper::CString2stdString(prod));
        // No Status filter this time, because a bill line shows the code and properties of an
        // inactive product too. S2/J3 has Status '0', for example: it gives no product record, yet
        // its line still carries B002-3.
        CppSQLite3Query w = CDBAdapter::GetInstance()->QueryBound(
            L"SELECT ProdCode,TypeFlag,SKUVal FROM V_PRODLISTEX WHERE ProdID=? AND ProdItemID=?", {prod, item});
        // Where the view has no row, as for S9 or S1/J9, the line must show empty texts and still
        // keep its ProdID.
        const CString code = w.eof() ? CString() : w.getStringField(0, L"");
        const CString flag = w.eof() ? CString() : w.getStringField(1, L"");
        const CString sku = w.eof() ? CString() : w.getStringField(2, L"");
        w.finalize();
        EXPECT_EQ(line["ProdCode"].asString(), CJsonHelper::CString2stdString(code));
        EXPECT_EQ(line["ProdTypeFlag"].asString(), CJsonHelper::CString2stdString(flag));
        EXPECT_EQ(line["ProdExtProp"].asString(), CJsonHelper::CString2stdString(CUtil::GetProdSKUValSpeed(sku)));
    }
    // Guards against a view that returns nothing, which would let all cases pass as null. S2/J2
    // counts although its own columns are NULL, and S3/J4 counts although its product is inactive.
    EXPECT_EQ(found, 6);  // S0, S1, S2/J1, S2/J2, S3/J4 (active item), P1/I1
}

TEST_F(PacketMobileTest, SkuValuesOfAnItemReachItsLineAndProductRecords)
{
    // The values of an item's SKU text (what stands in quotes after a
    // colon), joined; none from a text without such a value.
    const struct {
        const wchar_t* item;
        // Pasted into the INSERT as it is, so a text brings its own SQL quotes and NULL stands
        // bare.
        const wchar_t* sku; // NULL for none
        const char* shown;
    } cases[] = {
        {L"K1", L"'{\"颜色\":\"红\",\"尺码\":\"XL\"}'", "红;XL"},
        {L"K2", L"'{\"颜色\":\"\",\"尺码\":\"M\"}'", "M"},
        {L"K3", L"'红,L'", ""},
        {L"K4", L"NULL", ""},
        {L"K5", L"'{\"颜色\":\"蓝'", ""},
        {L"K6", L"'a:\"b\" c:\"d\"'", "b;d"},
    };
    Seed({L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SKUID,Status) VALUES ('Q1','Q001','裙','K1','1')",
          L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,IsSystem) VALUES (7,'XS7','C1','张三',0)"});
    // Rising line IDs keep the lines in the order of the cases, and starting at 40 avoids the IDs
    // 1 and 2 seeded in SetUp.
    int line = 40;
    for (const auto& c : cases) {
        Exec(CString(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUVal,Status) VALUES ('Q1','") + c.item +
             L"','Q-" + c.item + L"'," + c.sku + L",'1')");
        CString sql;
        sql.Format(L"INSERT INTO T_SaleList(ID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,IsSystem) "
                   L"VALUES (%d,'XS7','C1','Q1','%s','裙',0)",
                   line++, c.item);
        Exec(sql);
    }
    const Json::Value bill = CVelDataCommon::MakeMobSaleBillData(L"XS7", 0);
    ASSERT_EQ(bill["items"].size(), std::size(cases));
    ASSERT_EQ(CVelDataCommon::MakeMobSaleBillFile(L"XS7", 0), 1);
    const Json::Value products = Mob("PROD_SALEBILL_XS7")["contents"];
    ASSERT_EQ(products.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(CString(cases[i].item));
        const auto at = static_cast<Json::ArrayIndex>(i);
        // The same item is read on three ways that must agree: as a bill line, as a record in the
        // bill's product file, and alone.
        EXPECT_EQ(bill["items"][at]["ProdExtProp"].asString(), cases[i].shown);
        EXPECT_EQ(products[at]["ProdExtProp"].asString(), cases[i].shown);
        EXPECT_EQ(CVelDataCommon::MakeMobProdData(L"Q1", cases[i].item, 0)["ProdExtProp"].asString(), cases[i].shown);
    }
}

TEST_F(PacketMobileTest, BillRecordIsTheSameInAShopFileWithoutTheProductKeyIndexes)
{
    // Taken while both indexes exist, as the reference for the read without them.
    const Json::Value indexed = CVelDataCommon::MakeMobSaleBillData(L"XS1", 0);
    ASSERT_EQ(indexed["items"].size(), 2u);
    EXPECT_EQ(indexed["items"][0]["ProdCode"], "A001-1");
    EXPECT_EQ(indexed["items"][1]["ProdCode"], "A002");
    // SaleBillFilesReadTogetherAreThoseReadApart drops the same two indexes to compare whole
    // files. DROP INDEX without IF EXISTS is an error in SQLite when the index is absent, so both
    // names must match the shop's schema.
    Exec(L"DROP INDEX PROD_IDINDEX");
    Exec(L"DROP INDEX PRODITEM_IDINDEX");
    EXPECT_EQ(CVelDataCommon::MakeMobSaleBillData(L"XS1", 0), indexed);
}

TEST_F(PacketMobileTest, SameProductTwiceLeavesOneFileWithTheLaterState)
{
    ASSERT_EQ(CVelDataCommon::MakeMobProdFile(L"P1", L"I1", 0), 1);
    // Only the item's price changes; the product row keeps 99. OutPrice must therefore come from
    // the item.
    Exec(L"UPDATE T_ProdItem SET SalePrice=120 WHERE ProdItemID='I1'");
    ASSERT_EQ(CVelDataCommon::MakeMobProdFile(L"P1", L"I1", 0), 1);
    // The file name is built from product and item number, so the second write replaces the first
    // file instead of adding one.
    EXPECT_EQ(Files("MobData"), std::vector<std::string>{"PROD_P1I1.json"});
    Json::Value p = Mob("PROD_P1I1");
    // Both writes took a version, 2 and then 3, and the file left over carries the later one.
    EXPECT_EQ(p["DBVer"], "3");
    EXPECT_EQ(p["contents"][0]["OutPrice"], "120");
}

TEST_F(PacketMobileTest, CustomerRecords)
{
    struct {
        const wchar_t* code;
        const char* sex;
    } cases[] = {{L"C1", "男"}, {L"C2", "女"}, {L"C3", "女"}};
    // Sex 1 gives 男; the other seeded values, 2 and also 0, give 女.
    for (const auto& c : cases) EXPECT_EQ(CVelDataCommon::MakeMobCustData(c.code, 0)["Sex"], c.sex);
    Json::Value c1 = CVelDataCommon::MakeMobCustData(L"C1", 0);
    // The fax number is stored in the column QQ.
    EXPECT_EQ(c1["Fax"], "fax1");
    EXPECT_EQ(c1["CurBalAmount"], "7.5");
    EXPECT_EQ(c1["CustName"], "张三");
    Json::Value gone = CVelDataCommon::MakeMobCustData(L"C1", 1);
    // The record of a deleted customer is cut down to two members, although the row is still in
    // the table.
    EXPECT_EQ(gone.size(), 2u);
    EXPECT_EQ(gone["OperateType"], "D");
}

TEST_F(PacketMobileTest, CustomerRecordOfAShopFileLackingAColumnReadsItEmpty)
{
    Exec(L"UPDATE T_Customer SET CustPhotoName='c1.jpg',Addr='东街' WHERE CustCode='C1'");
    // Read before the column is dropped, and not const because CustPic is blanked further down for
    // the comparison.
    Json::Value whole = CVelDataCommon::MakeMobCustData(L"C1", 0);
    EXPECT_EQ(whole["CustPic"], "c1.jpg");
    Exec(L"ALTER TABLE T_Customer DROP COLUMN CustPhotoName");
    const Json::Value lacking = CVelDataCommon::MakeMobCustData(L"C1", 0);
    EXPECT_EQ(lacking["CustPic"], "");
    EXPECT_EQ(lacking["Addr"], "东街");
    // With the one lacking member set to empty, the two records must be equal in all others: a
    // missing column may not empty or shift its neighbours.
    whole["CustPic"] = "";
    EXPECT_EQ(lacking, whole);
}

// Receipts of the kinds the report leaves out, and their lines for
// deposits, gifts and balances, give no record; every other line does.
TEST_F(PacketMobileTest, ReceiptLinesOfTheKindsLeftOut)
{
    const struct {
        int billType;           // -1: none
        const wchar_t* project; // SQL text of the line's project
        // Type 3 is not left out as such: with project 5 it is shown, while SK2 of the same type
        // with project 3 is not. A NULL project does not hide a line of type 1, but a NULL bill
        // type does.
        bool shown;
    } cases[] = {{1, L"NULL", true}, {3, L"5", true},   {7, L"NULL", false}, {8, L"NULL", false},
                 {15, L"NULL", false}, {16, L"NULL", false}, {2, L"3", false}, {2, L"4", false},
                 {2, L"19", false}, {2, L"0", true},     {-1, L"NULL", false}};
    int n = 0;
    for (const auto& c : cases) {
        CString code, sql;
        // Each case gets a receipt code of its own, RK1 to RK11, so rows of earlier cases cannot
        // make a hidden line look shown.
        code.Format(L"RK%d", ++n);
        SCOPED_TRACE(code.ToUtf8());
        // The type is inserted as bare SQL text so that -1 can become NULL in both tables.
        const CString type = c.billType < 0 ? CString(L"NULL") : CString(std::to_wstring(c.billType).c_str());
        sql.Format(L"INSERT INTO T_ReceiptsMain(RecCode,BillCode,BillType,BillID) VALUES ('%s','',%s,0)",
                   code.GetString(), type.GetString());
        Exec(sql);
        sql.Format(L"INSERT INTO T_Receipts(RecCode,BillType,BillID,AccountID,RecAmount,ProjectID) VALUES "
                   L"('%s',%s,0,1,9,%s)",
                   code.GetString(), type.GetString(), c.project);
        Exec(sql);
        // The result here is the whole file object with its contents array, unlike MakeMobProdData
        // or MakeMobCustData, which return a single record.
        const Json::Value data = CVelDataCommon::MakeMobRecPayData(code, 0);
        EXPECT_EQ(!data.isNull(), c.shown);
        if (c.shown) EXPECT_EQ(data["contents"][0]["RecAmount"], "9");
    }
}

TEST_F(PacketMobileTest, PurchaseBillRecord)
{
    ASSERT_EQ(CVelDataCommon::MakeMobPurBillFile(L"JH1", 0), 1);
    Json::Value pur = Mob("PUR_JH1");
    EXPECT_EQ(pur["datatype"], "进货");
    const Json::Value& bill = pur["contents"][0];
    // GetAmount 100 plus PayBillGetAmount 0.5, with two decimals. The line amount below, 2 * 4, is
    // written plainly as "8".
    EXPECT_EQ(bill["PayAmount"], "100.50");
    ASSERT_EQ(bill["items"].size(), 3u);
    EXPECT_EQ(bill["items"][0]["ProdID"], "P1");
    EXPECT_EQ(bill["items"][0]["ProdCode"], "A001-1");
    EXPECT_EQ(bill["items"][0]["Amount"], "8");
    // P2 is inactive, yet its line still shows the product code; status matters for product
    // records, not for bill lines.
    EXPECT_EQ(bill["items"][1]["ProdCode"], "A002");
    Json::Value gone = CVelDataCommon::MakeMobPurBillData(L"JH1", 1);
    EXPECT_EQ(gone.size(), 3u);
    // As with a sale bill, the ID is left empty on a delete.
    EXPECT_EQ(gone["PurID"], "");
}

TEST_F(PacketMobileTest, StockChangeGetsAFileOfItsOwn)
{
    // The same call is made twice on purpose: each file name holds a new key, so the second file
    // lands beside the first, unlike PROD_P1I1.json, which is replaced.
    ASSERT_EQ(CVelDataCommon::MakeMobStockChangeFile(L"SF1"), 1);
    ASSERT_EQ(CVelDataCommon::MakeMobStockChangeFile(L"SF1"), 1);
    const std::vector<std::string> files = Files("MobData");
    ASSERT_EQ(files.size(), 2u);
    for (const std::string& f : files)
        EXPECT_TRUE(std::regex_match(f, std::regex("PROD_" + kNewKeyPattern + "\\.json"))) << f;
    // Either file will do, since both were written from the same unchanged stock rows.
    Json::Value change = Parse(ReadFileBytes(Path("MobData/" + files[0])));
    // One entry per product item; the inactive one stays as null.
    ASSERT_EQ(change["contents"].size(), 2u);
    EXPECT_EQ(change["contents"][0]["ProdID"], "P1");
    EXPECT_TRUE(change["contents"][1].isNull());

    EXPECT_EQ(CVelDataCommon::MakeMobStockChangeFile(L"SF9"), 0);
    // The message must match the logged text letter for letter, spelling included.
    EXPECT_NE(LogText().find(L"MakeMobStockChangFileByRecFileKey ERROR NOTPROD"), std::wstring::npos);
    EXPECT_EQ(Files("MobData").size(), 2u);
}

TEST_F(PacketMobileTest, BillProductFileHoldsWhatEachLineAloneWouldGive)
{
    // Product types named twice, the same product on several lines,
    // lines whose item is missing, inactive or not given, and line IDs out of
    // the order they were written in.
    Seed({
        L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('UD','件')",
        L"INSERT INTO T_ProdType(ProdTypeID,ProdTypeName,Remark) VALUES ('TD','甲','甲类'),('TD','乙','乙类')",
        L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SKUID,TypeID,UnitID,SalePrice,Status) VALUES "
        L"('Q1','D001','一号','','TD','UD',7,'1'),('Q2','D002','二号','K2','TD','UD',8,'1'),"
        L"('Q3','D003','三号','','TD','',9,'0')",
        L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUVal,SalePrice,Status) VALUES "
        L"('Q2','J1','D002-1','红',8,'1'),('Q2','J2','D002-2','蓝',8,'0')",
        L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,IsSystem) VALUES (7,'XS7','C1','张三',0)",
        L"INSERT INTO T_SaleList(ID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,IsSystem) VALUES "
        L"(48,'XS7','C1','Q1','','a',0),(41,'XS7','C1','Q1','','b',0),(47,'XS7','C1','Q2','J1','c',0),"
        L"(42,'XS7','C1','Q2','J2','d',0),(46,'XS7','C1','Q2','','e',0),(43,'XS7','C1','Q3','','f',0),"
        L"(45,'XS7','C1','Q9','','g',0),(44,'XS7','C1','Q1',NULL,'h',0),(49,'XS7','C1','Q2','J1','i',0),"
        L"(40,'XS7','C1','P1','I1','j',0)",
        L"INSERT INTO T_Purchase(PurID,BillCode,CompanyCode,IsSystem) VALUES (7,'JH7','S1',0)",
        L"INSERT INTO T_PurchaseList(ID,PurBillCode,CompanyCode,ProdCode,ProdItemID,ProdName,IsSystem) "
        L"SELECT ID+100,'JH7','S1',SaleCode,SaleItemID,SaleContent,0 FROM T_SaleList WHERE SaleBillCode='XS7'",
    });
    struct Case {
        const char* file;
        const wchar_t* code;
        // Both bill writers share this signature, so one loop can run the sale and the purchase
        // bill through the same checks.
        int (*write)(CString, int);
        const wchar_t* lines;
    };
    const Case cases[] = {
        {"PROD_SALEBILL_XS7", L"XS7", &CVelDataCommon::MakeMobSaleBillFile,
         L"SELECT SaleCode,SaleItemID FROM T_SaleList WHERE SaleBillCode='XS7'"},
        {"PROD_PURBILL_JH7", L"JH7", &CVelDataCommon::MakeMobPurBillFile,
         L"SELECT ProdCode,ProdItemID FROM T_PurchaseList WHERE PurBillCode='JH7'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The purchase lines copy the sale lines with 100 added to each ID, so both bills have the
        // same products in the same order and need the same records.
        const Json::Value expected = ProductsAlone(c.lines);
        // P1/I1 (the lowest line ID), Q1 three times, Q2/J1 twice.
        ASSERT_EQ(expected.size(), 6u);
        EXPECT_EQ(expected[1]["UnitName"], "件");
        // TD has two type rows. The one written first supplies the name, and the second must not
        // double the product's records.
        EXPECT_EQ(expected[1]["ProdTypeName"], "甲类");
        ASSERT_EQ(c.write(c.code, 0), 1);
        const Json::Value got = Mob(c.file)["contents"];
        ASSERT_EQ(got.size(), expected.size());
        for (Json::ArrayIndex i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "record " << i;
    }
}

// A sale bill's products file and record read its lines together; a shop
// file without the product key indexes reads them apart, as each file did
// on its own. Lines of every shape give the same bytes either way, and each
// product record is what its line alone gives.
TEST_F(PacketMobileTest, SaleBillFilesReadTogetherAreThoseReadApart)
{
    Seed({
        // Units and types named by an empty key, or by none.
        L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('','空')",
        L"INSERT INTO T_ProdType(ProdTypeID,ProdTypeName,Remark) VALUES ('','无','无类')",
        L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SKUID,UnitID,TypeID,SalePrice,CurStock,Status) VALUES "
        L"('R1','E001','甲',NULL,'UX','',3,7,'1'),('R2','E002','乙','K2',NULL,NULL,4,8,'1'),"
        L"('R3','E003','丙','K2','','',5,9,'1')",
        L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUVal,SalePrice,CurStock,Status) VALUES "
        L"('R2','K1','E002-1','红',41,1,'1'),('R2','','E002-0','白',40,2,'1'),('R3',NULL,'E003-N','黑',50,3,'1')",
        L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,IsSystem,DiscountRate) VALUES "
        L"(8,'XS8','C1','张三',0,0.8)",
        L"INSERT INTO T_SaleList(ID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,SaleShowUnitCode,"
        L"SaleShowCount,SaleShowPrice,SaleAmount,IsSystem) VALUES "
        L"(61,'XS8','C1','R1','','a','UX',1,3,3,0),"    // a product without items
        L"(62,'XS8','C1','R2','','b','',1,4,4,0),"      // its item whose number is empty
        L"(63,'XS8','C1','R2','K1','c','UX',2,41,80,0),"
        L"(64,'XS8','C1','R1','','d','',1,3,3,1),"      // a system line: a product, not a line of the bill
        L"(65,'XS8','C1','R1',NULL,'e','',1,3,3,0),"    // no item at all
        L"(66,'XS8','C1','R9','','f','',1,1,1,0),"      // a product that is gone
        L"(67,'XS8','C1','R3','','g','',1,5,5,0),"      // an item without a number
        L"(60,'XS8','C1','R2','K1','h','UX',1,41,41,0)", // the same item again, on a lower line
    });
    // Returns the texts of the product file and the bill file and then clears the folder, so the
    // next call cannot pick up files of an earlier writing.
    const auto written = [this] {
        std::vector<std::string> texts;
        for (const char* f : {"MobData/PROD_SALEBILL_XS8.json", "MobData/SALE_XS8.json"}) {
            const std::string text = ReadFileBytes(Path(f));
            // Past the version number, which each writing takes anew.
            const size_t contents = text.find("\"contents\"");
            EXPECT_NE(contents, std::string::npos) << f;
            // The kept text begins at "contents", without the opening brace; this is why a "{" is
            // put in front before it is parsed further down.
            texts.push_back(contents == std::string::npos ? text : text.substr(contents));
        }
        // Without this, a second writing that failed to produce a file would be compared with the
        // leftover one and pass.
        std::filesystem::remove_all(Path("MobData"));
        return texts;
    };
    ASSERT_EQ(CVelDataCommon::MakeMobSaleBillFile(L"XS8", 0), 1);
    // Written while the indexes exist, so this is the joint read that the later one is compared
    // with.
    const std::vector<std::string> together = written();

    const Json::Value alone = ProductsAlone(L"SELECT SaleCode,SaleItemID FROM T_SaleList WHERE SaleBillCode='XS8' ORDER BY ID");
    // 60, 61, 62, 63, 64, 65 and 67: all but the product that is gone.
    ASSERT_EQ(alone.size(), 7u);
    // R2 has an item whose number is an empty string. A line with item '' must find that item and
    // its price 40, not the product's price 4.
    EXPECT_EQ(alone[2]["OutPrice"], "40");
    // The item number of R3 is NULL, and a line with an empty item still finds it.
    EXPECT_EQ(alone[6]["ProdCode"], "E003-N");
    // R1 has an empty TypeID, which matches the type row with the empty key. R2 below has NULL for
    // unit and type, and NULL must not match those rows.
    EXPECT_EQ(alone[1]["UnitName"].asString() + alone[1]["ProdTypeName"].asString(), "箱无类");
    EXPECT_EQ(alone[0]["UnitName"].asString() + alone[0]["ProdTypeName"].asString(), "");
    EXPECT_EQ(Parse("{" + together[0])["contents"], alone);
    const Json::Value bill = Parse("{" + together[1])["contents"][0];
    ASSERT_EQ(bill["items"].size(), 7u);
    // Lines are ordered by ID, so 60, inserted last, comes first.
    EXPECT_EQ(bill["items"][0]["SaleItemID"], "60");
    EXPECT_EQ(bill["items"][0]["DiscountRate"], "0.8");
    EXPECT_EQ(bill["items"][2]["ProdCode"], "E002-0");
    EXPECT_EQ(bill["items"][4]["SaleItemID"], "65");

    Exec(L"DROP INDEX PROD_IDINDEX");
    Exec(L"DROP INDEX PRODITEM_IDINDEX");
    // The second writing uses the same data without the two indexes. Its version numbers are
    // higher, which is why the texts are compared from "contents" on.
    ASSERT_EQ(CVelDataCommon::MakeMobSaleBillFile(L"XS8", 0), 1);
    EXPECT_EQ(written(), together);
}

TEST_F(PacketMobileTest, PurchaseSerialNumbers)
{
    // Both rows belong to JH1, but only the purchase row (进货单) may be replaced; the sale row (销售单)
    // with the same bill code has to survive.
    Exec(L"INSERT INTO T_ProdIMEI(ProdID,BillType,BillCode,IMEINO,IMEICount) VALUES ('P1','进货单','JH1','OLD',1),"
         L"('P1','销售单','JH1','KEEP',-1)");
    EXPECT_EQ(CVelDataCommon::SavePurBillIMEI(L"JH1"), 1);
    // In SQLite a NULL in any joined part makes the whole entry NULL, and group_concat skips it,
    // so a missing customer or date would show as a missing number. B1 counts -1 because its line
    // has a negative quantity.
    EXPECT_EQ(Scalar(L"SELECT group_concat(IMEINO||':'||IMEICount||':'||ProdID||':'||CustID||':'||BillDate,' ') FROM "
                     L"(SELECT * FROM T_ProdIMEI WHERE BillType='进货单' ORDER BY ID)"),
              L"A1:1:P1:S1:2026-12-01 A2:1:P1:S1:2026-12-01 A3:1:P1:S1:2026-12-01 B1:-1:P2:S1:2026-12-01");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdIMEI WHERE IMEINO='KEEP'"), 1);
    // Without serial numbers only the old rows go.
    Exec(L"UPDATE T_PurchaseList SET ProdSNO=''");
    // The call still returns 1 when there are no numbers to save, so a caller cannot tell from the
    // result whether rows were added.
    EXPECT_EQ(CVelDataCommon::SavePurBillIMEI(L"JH1"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdIMEI WHERE BillType='进货单'"), 0);
}

} // namespace
} // namespace vel::testing
