// The writers of partner, product, card, service, employee, settings and
// fund packets on a seeded database: file name, envelope and Data of each,
// and what each does when its record is missing.
#include "NewKeyCheck.h"
#include "PacketTestFixture.h"
#include "VelDataCommonPacket.h"

#include <atomic>
#include <functional>
#include <regex>
#include <thread>

namespace vel::testing {
namespace {

// The fixture is set up anew for each test, so the packet numbers in the expected file names start
// from 1 and do not depend on which tests ran before.
class PacketWriterTest : public PacketTest {
protected:
    void SetUp() override
    {
        // The base comes first: it prepares the database that Seed writes to and the settings and
        // main window that the writers use.
        PacketTest::SetUp();
        // Several rows exist for one case. Two contacts share a name and company, and the later
        // phone 222 wins. P1 has an item while P2 has none. Card CC1 has a receipt through bill
        // KK1 while CC2 has none. One parts row has a NULL item, to be written as "". Changing or
        // reordering rows shifts the expected values in the tests below.
        Seed({
                 L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,Remark) VALUES "
                 L"(1,'C1','张三','ZS',12.5,NULL),(2,'S1','供应商','GYS',0,'')",
                 L"INSERT INTO T_CustomerPriceSet(CompanyType,CompanyCode,CompanySaleType,DiscountRate) VALUES "
                 L"(1,'C1',2,0.9)",
                 L"INSERT INTO T_Contact(ContactName,CompanyCode,ContactPhone) VALUES ('李四','C1','111'),"
                 L"('李四','C1','222')",
                 L"INSERT INTO T_Communicate(FileKey,CompanyCode,ComContent,ContactID,ContactName,ContactTel) VALUES ('FK1','C1','回访',1,'李四','111')",
                 L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SKUID,SalePrice,Status) VALUES "
                 L"('P1','A001','衬衫','K1',99,'1'),('P2','A002','袜子','',5,'1')",
                 L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUVal,Status) VALUES "
                 L"('P1','I1','A001-1','红|L','1')",
                 L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal) VALUES ('K1','颜色','红'),('K1','尺码','L')",
                 L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('UX','箱')",
                 L"INSERT INTO T_ProdType(ProdTypeID,ProdTypeName) VALUES ('TX','服装')",
                 L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate) VALUES ('P1','U1','UX',12),"
                 L"('P2','U1','UX',6)",
                 L"INSERT INTO T_ProdBOM(MainProdID,MainProdItemID,RelProdID,RelProdItemID,NumCount) VALUES "
                 L"('P1','I1','P2','',3),('P1','I1','P3',NULL,1.5)",
                 L"INSERT INTO T_ProdStock(ProdID,FileKey,ProdItemID,Count) VALUES ('P1','SF1','I1',2),"
                 L"('P2','SF1','',-1)",
                 L"INSERT INTO T_ReqStoreItem(FileKey,ProdID,ProdItemID) VALUES ('RQ1','P1','I1'),('RQ1','P2','')",
                 L"INSERT INTO T_VipCard(CardID,CardNo,CustCode,CustName,ShopName,LeaveAmount) VALUES ('VC1','8001','C1','张三','本店',50)",
                 L"INSERT INTO T_VipCardOptList(OptID,CardID,ShopName,AddAmount) VALUES ('OP1','VC1','本店',100)",
                 L"INSERT INTO T_Services(ServiceID,TypeID,ServiceCode,ServiceName,SalePrice) VALUES ('SV1','T1','S01','洗头',30)",
                 L"INSERT INTO T_CustSerCard(CSCID,CustID,BillCode,ProdID,TotalTime) VALUES ('CC1','C1','KK1','SV1',10),"
                 L"('CC2','C1','KK2','SV1',5)",
                 L"INSERT INTO T_CSRecords(CSRecordID,BillCode,CustID,CSCID) VALUES ('CR1','FW1','C1','CC1')",
                 L"INSERT INTO T_ReceiptsMain(RecCode,BillCode,BillType,BillID) VALUES ('SK9','KK1',11,0),('SK8','FW1',9,0)",
                 L"INSERT INTO T_Receipts(RecCode,BillCode,BillType,BillID,AmountType,AccountName,RecAmount) VALUES "
                 L"('SK9','KK1',11,0,1,'现金',100),('SK8','FW1',9,0,1,'微信',30)",
                 L"INSERT INTO T_User(ID,UserName) VALUES (70,'小王'),(71,'小李')",
                 L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (70,'010101'),(70,'010404')",
                 L"INSERT INTO T_Account(AccID,AccName,CurAmount) VALUES (90,'备用金',8.25)",
                 L"INSERT INTO T_Project(ID,ProjectName) VALUES (91,'房租')",
                 L"INSERT INTO T_BillExtendSet(ExtendID,BillType,Caption) VALUES ('EX1','销售单','车牌')",
                 L"INSERT INTO T_MonthBalance(BillType,BalDate,Remark) VALUES (1,'2026-11-30','十一月')",
        });
    }
};

// One writer call and what its packet must look like. The members that the writers share are
// checked by the loop, so check needs to look just at what is particular to the case.
struct WriterCase {
    const char* name;
    // Returns the writer's own result, which the loop requires to be 1.
    std::function<int()> write;
    std::string file;  // name pattern (regular expression) of the one packet written
    // Kept apart from the file pattern because the two can differ: a unit's file name says
    // APRODUNIT while its DataType is PRODUNIT.
    const char* dataType;
    // "U" for the packets here, except the removed month balance, which carries "D".
    const char* aud;
    // Receives the fixture because the customer case asks the database for a column count. That
    // call goes through a PacketWriterTest reference, which compiles because ColumnCount is
    // public.
    std::function<void(const Json::Value& env, PacketWriterTest& t)> check;
};

// Stands in the file pattern where a writer puts a newly made key, whose value cannot be known
// beforehand. It is a regular expression, not a literal text.
const std::string kGuid = kNewKeyPattern;

// Runs one table of writers through the same steps, so a new writer needs just a row here and,
// where necessary, a seeded record.
TEST_F(PacketWriterTest, EachWriterWritesItsPacket)
{
    const WriterCase cases[] = {
        {"customer", [] { return CVelDataCommon::MakeCustFile(L"C1", 1, L""); }, "M01_CUST_C1_1", "CUST", "U",
         [](const Json::Value& e, PacketWriterTest& t) {
             const Json::Value& d = e["Data"];
             // One member for each column of T_Customer plus the nested CustPriceSet. Counting the
             // columns in the database keeps the check right when the table gains one.
             EXPECT_EQ(d.size(), static_cast<unsigned>(t.ColumnCount(L"T_Customer") + 1));
             EXPECT_EQ(d["CustName"], "张三");
             // Numbers travel as text without padding, so the real 12.5 becomes "12.5". The NULL
             // in Remark becomes an empty string and not a JSON null.
             EXPECT_EQ(d["CurAmount"], "12.5");
             EXPECT_EQ(d["Remark"], "");
             // The row of T_CustomerPriceSet is nested as an object under the customer; the
             // supplier case below has no such row.
             EXPECT_EQ(d["CustPriceSet"]["DiscountRate"], "0.9");
             EXPECT_EQ(d["CustPriceSet"]["CompanySaleType"], "2");
         }},
        {"supplier without price row", [] { return CVelDataCommon::MakeCustFile(L"S1", 1, L""); },
         "M01_CUST_S1_1", "CUST", "U",
         [](const Json::Value& e, PacketWriterTest&) {
             // Without a price row the member stays, but as an empty string instead of an object.
             // A reader therefore has to test its type before looking inside.
             EXPECT_TRUE(e["Data"]["CustPriceSet"].isString());
             EXPECT_EQ(e["Data"]["CustPriceSet"], "");
         }},
        {"contact rows merged", [] { return CVelDataCommon::MakeCustContactFile(L"C1", L"李四", 1, L""); },
         "M01_CUSTCONTACT_" + kGuid + "_1", "CUSTCONTACT", "U",
         [](const Json::Value& e, PacketWriterTest&) { EXPECT_EQ(e["Data"]["ContactPhone"], "222"); }},
        {"contact gone", [] { return CVelDataCommon::MakeCustContactFile(L"C1", L"王五", 1, L""); },
         "M01_CUSTCONTACT_" + kGuid + "_1", "CUSTCONTACT", "U",
         [](const Json::Value& e, PacketWriterTest&) { EXPECT_TRUE(e["Data"].isNull()); }},
        {"communication", [] { return CVelDataCommon::MakeCustCommFile(L"FK1", 1, L""); }, "M01_CUSTCOMM_FK1_1",
         "CUSTCOMM", "U",
         [](const Json::Value& e, PacketWriterTest&) { EXPECT_EQ(e["Data"]["ComContent"], "回访"); }},
        {"whole product", [] { return CVelDataCommon::MakeProdFile(L"P2", L"", 1, L""); }, "M01_BPROD_P2_1", "PROD",
         "U",
         [](const Json::Value& e, PacketWriterTest&) {
             // Data is an array here even for a single product, unlike the customer's Data, which
             // is an object.
             ASSERT_EQ(e["Data"].size(), 1u);
             EXPECT_EQ(e["Data"][0]["ProdName"], "袜子");
             EXPECT_EQ(e["Data"][0]["SalePrice"], "5");
             // With an empty item key the SKUVal member is absent altogether. When an item is
             // named but not found, as with I9 below, it is present and empty.
             EXPECT_FALSE(e["Data"][0].isMember("SKUVal"));
         }},
        {"product item", [] { return CVelDataCommon::MakeProdFile(L"P1", L"I1", 1, L""); }, "M01_BPROD_P1I1_1", "PROD",
         "U",
         [](const Json::Value& e, PacketWriterTest&) {
             // The name SKUVal occurs at two levels: the outer one is the list of item rows, the
             // inner one is the column of that name in T_ProdItem, here the item's attribute
             // values.
             ASSERT_TRUE(e["Data"][0]["SKUVal"].isArray());
             EXPECT_EQ(e["Data"][0]["SKUVal"][0]["SKUVal"], "红|L");
         }},
        {"product item gone", [] { return CVelDataCommon::MakeProdFile(L"P1", L"I9", 1, L""); }, "M01_BPROD_P1I9_1",
         "PROD", "U", [](const Json::Value& e, PacketWriterTest&) { EXPECT_EQ(e["Data"][0]["SKUVal"], ""); }},
        {"attribute template", [] { return CVelDataCommon::MakeProdSkuExFile(L"K1", 1, L""); }, "M01_PRODSKUEX_K1_1",
         "PRODSKUEX", "U",
         [](const Json::Value& e, PacketWriterTest&) {
             // K1 has two rows in T_SKU and both are written, in the order they were seeded.
             ASSERT_EQ(e["Data"].size(), 2u);
             EXPECT_EQ(e["Data"][1]["SKUName"], "尺码");
         }},
        {"attribute template gone", [] { return CVelDataCommon::MakeProdSKUFile(L"K9", 1, L""); },
         "M01_PRODSKUEX_K9_1", "PRODSKUEX", "U",
         [](const Json::Value& e, PacketWriterTest&) { EXPECT_TRUE(e["Data"].isNull()); }},
        {"unit", [] { return CVelDataCommon::MakeUnitFile(L"UX", 1, L""); }, "M01_APRODUNIT_UX_1", "PRODUNIT", "U",
         [](const Json::Value& e, PacketWriterTest&) { EXPECT_EQ(e["Data"]["UnitName"], "箱"); }},
        {"category", [] { return CVelDataCommon::MakeProdTypeFile(L"TX", 1, L""); }, "M01_APRODTYPE_TX_1",
         "PRODTYPE", "U",
         [](const Json::Value& e, PacketWriterTest&) { EXPECT_EQ(e["Data"]["ProdTypeName"], "服装"); }},
        {"multiple units of one product", [] { return CVelDataCommon::MakeProMuUnitFile(L"P1", 1, L""); },
         "M01_CPROMUUNITEX_PROMUUNITEX_1", "PROMUUNITEX", "U",
         [](const Json::Value& e, PacketWriterTest&) {
             // Pins the number of envelope members, so that one added or lost by accident shows
             // up. ProdID stands in the envelope beside Data, not inside it.
             EXPECT_EQ(e.size(), 7u);
             EXPECT_EQ(e["ProdID"], "P1");
             // T_MultiUnit also holds a row of P2; a single entry shows that the product key
             // narrowed the selection.
             ASSERT_EQ(e["Data"].size(), 1u);
             EXPECT_EQ(e["Data"][0]["ExRate"], "12");
         }},
        {"multiple units of all products", [] { return CVelDataCommon::MakeProdMuUnitFile(L"", 1, L""); },
         "M01_CPROMUUNITEX_PROMUUNITEX_1", "PROMUUNITEX", "U",
         [](const Json::Value& e, PacketWriterTest&) {
             // An empty product key takes the rows of all products. The file name is the same as
             // for one product, so the empty ProdID in the envelope is what tells the two packets
             // apart.
             EXPECT_EQ(e["ProdID"], "");
             EXPECT_EQ(e["Data"].size(), 2u);
         }},
        {"parts list", [] { return CVelDataCommon::MakeProdBomFile(L"P1", L"I1", L"4", 1, L""); },
         "M01_PRODBOM_P1I1_1", "PRODBOM", "U",
         [](const Json::Value& e, PacketWriterTest&) {
             const Json::Value& d = e["Data"];
             EXPECT_EQ(d["OperateType"], "U");
             // The count beside BomType is the writer's third argument, "4". The counts inside
             // BomList come from the rows of T_ProdBOM.
             EXPECT_EQ(d["NumCount"], "4");
             // BomType repeats the fourth argument: 1 here, and 0 in the disassembly case below,
             // which writes under the same file name.
             EXPECT_EQ(d["BomType"], "1");
             ASSERT_EQ(d["BomList"].size(), 2u);
             // In the list ProdID means the part, taken from RelProdID, and not the main product
             // P1.
             EXPECT_EQ(d["BomList"][0]["ProdID"], "P2");
             EXPECT_EQ(d["BomList"][0]["NumCount"], "3");
             // This part was seeded with a NULL item key, which is written as an empty string.
             EXPECT_EQ(d["BomList"][1]["ProdItemID"], "");
             EXPECT_EQ(d["BomList"][1]["NumCount"], "1.5");
         }},
        {"disassembly", [] { return CVelDataCommon::MakeProdBomFile(L"P1", L"I1", L"1", 0, L""); },
         "M01_PRODBOM_P1I1_1", "PRODBOM", "U",
         [](const Json::Value& e, PacketWriterTest&) { EXPECT_EQ(e["Data"]["BomType"], "0"); }},
        {"category move", [] { return CVelDataCommon::MakeChangeProdType(L"'P1','P2'", L"TX", 1, L""); },
         "M01_CHANGETYPE_" + kGuid + "_1", "CHANGETYPE", "U",
         [](const Json::Value& e, PacketWriterTest&) {
             // The list of keys is passed on exactly as given, quotes and comma included, so the
             // caller has to supply it in that form.
             EXPECT_EQ(e["Data"]["ProdIDs"], "'P1','P2'");
             EXPECT_EQ(e["Data"]["TypeID"], "TX");
         }},
        {"cost change", [] { return CVelDataCommon::MakeProdCostChangeFile(L"P1", L"I1", L"2026-12-01", L"", 12.5); },
         "M01_PRODCOSTCHANGE_P1I1_1", "PRODCOSTCHANGE", "U",
         [](const Json::Value& e, PacketWriterTest&) {
             // The price is a double argument and not a database column, so it is written with six
             // decimals: 12.5 becomes "12.500000", where the customer's amount of the same value
             // stays "12.5".
             EXPECT_EQ(e["Data"]["Price"], "12.500000");
             EXPECT_EQ(e["Data"]["Date"], "2026-12-01");
         }},
        {"cost change, product module's order",
         [] { return CVelDataCommon::MakeProdCostChangeFile(L"P2", L"", 0.125, L"2026-12-02", L""); },
         "M01_PRODCOSTCHANGE_P2_1", "PRODCOSTCHANGE", "U",
         [](const Json::Value& e, PacketWriterTest&) { EXPECT_EQ(e["Data"]["Price"], "0.125000"); }},
        {"stock change", [] { return CVelDataCommon::MakeStockChangeFile(L"SF1", 1, L""); }, "M01_STOCKCHANGE_SF1_1",
         "STOCKCHANGE", "U",
         [](const Json::Value& e, PacketWriterTest&) {
             // Both rows with file key SF1 go into one packet, and a negative count keeps its
             // sign.
             ASSERT_EQ(e["Data"].size(), 2u);
             EXPECT_EQ(e["Data"][1]["Count"], "-1");
         }},
        {"transfer bill products", [] { return CVelDataCommon::MakeProdByReqBillSend(L"RQ1", 1, L""); },
         "M01_BPROD_RQ1_1", "PROD", "U",
         [](const Json::Value& e, PacketWriterTest&) {
             // The bill names item I1 of P1 and the whole of P2, so the packet carries the two
             // products themselves, the first with its item row, and not the lines of the bill.
             ASSERT_EQ(e["Data"].size(), 2u);
             EXPECT_EQ(e["Data"][0]["SKUVal"][0]["ProdItemCode"], "A001-1");
             EXPECT_EQ(e["Data"][1]["ProdID"], "P2");
         }},
        {"member card", [] { return CVelDataCommon::MakeWebVipCardFile(L"VC1", 1, L""); },
         "M01_WEBVIPCARDINFO_" + kGuid + "_1", "WEBVIPCARDINFO", "U",
         [](const Json::Value& e, PacketWriterTest&) { EXPECT_EQ(e["Data"]["LeaveAmount"], "50"); }},
        {"member card operation", [] { return CVelDataCommon::MakeWebVipOptFile(L"OP1", 1, L""); },
         "M01_WEBVIPCARDOPTLIST_" + kGuid + "_1", "WEBVIPCARDOPTLIST", "U",
         [](const Json::Value& e, PacketWriterTest&) { EXPECT_EQ(e["Data"]["AddAmount"], "100"); }},
        {"service item", [] { return CVelDataCommon::MakeServiceItemFile(L"SV1", 1, L""); }, "M01_ASERITEM_SV1_1",
         "SERITEM", "U",
         [](const Json::Value& e, PacketWriterTest&) { EXPECT_EQ(e["Data"]["ServiceName"], "洗头"); }},
        {"service card without receipt", [] { return CVelDataCommon::MakeSerCardFile(L"CC2", 1, L""); },
         "M01_ASERCARD_CC2_1", "SERCARD", "U",
         [](const Json::Value& e, PacketWriterTest&) {
             // CC2 has no receipt, which leaves the account name empty; the card is written all
             // the same.
             EXPECT_EQ(e["Data"]["AccountName"], "");
             EXPECT_EQ(e["Data"]["TotalTime"], "5");
         }},
        {"setting", [] { return CVelDataCommon::MakeSysSetFile(L"SYSCONFIG", L"_PRICEDOT", L"3", 1, L""); },
         "M01_SYSSET_" + kGuid + "_1", "SYSSET", "U",
         [](const Json::Value& e, PacketWriterTest&) {
             // The file name holds a new key and not the setting's name, so the setting can be
             // identified from Data alone.
             EXPECT_EQ(e["Data"]["SetRoot"], "SYSCONFIG");
             EXPECT_EQ(e["Data"]["SetType"], "_PRICEDOT");
             EXPECT_EQ(e["Data"]["SetVal"], "3");
         }},
        {"month balance", [] { return CVelDataCommon::MakeMonthBal(1, L"2026-11-30", 0, L""); },
         "M01_MONTHBAL_120261130_1", "MONTHBAL", "U",
         [](const Json::Value& e, PacketWriterTest&) {
             // The key in the file name is the type followed by the date without its dashes: type
             // 1 and 2026-11-30 give 120261130.
             EXPECT_EQ(e["Data"]["Remark"], "十一月");
             EXPECT_EQ(e["Data"]["BillType"], "1");
         }},
        {"month balance removed", [] { return CVelDataCommon::MakeMonthBal(2, L"2026-10-31", 1, L""); },
         "M01_MONTHBAL_220261031_1", "MONTHBAL", "D",
         [](const Json::Value& e, PacketWriterTest&) {
             // A removal needs no stored record: no balance of type 2 is seeded. Data therefore
             // holds just the operation and the two values that identify the balance.
             EXPECT_EQ(e["Data"].size(), 3u);
             EXPECT_EQ(e["Data"]["OperateType"], "D");
             EXPECT_EQ(e["Data"]["BalDate"], "2026-10-31");
             EXPECT_EQ(e["Data"]["BillType"], "2");
         }},
        {"account", [] { return CVelDataCommon::MakeAccountFile(L"90", L""); }, "M01_ACCOUNT_90_1", "ACCOUNT", "U",
         [](const Json::Value& e, PacketWriterTest&) { EXPECT_EQ(e["Data"]["CurAmount"], "8.25"); }},
        {"income or expense item", [] { return CVelDataCommon::MakeProjectFile(L"91", 1, L""); }, "M01_APROJECT_91_1",
         "PROJECT", "U", [](const Json::Value& e, PacketWriterTest&) { EXPECT_EQ(e["Data"]["ProjectName"], "房租"); }},
        {"extension field", [] { return CVelDataCommon::MakeBillExtendSetFile(L"EX1", 1, L""); },
         "M01_BILLEXTEND_EX1_1", "BILLEXTEND", "U",
         [](const Json::Value& e, PacketWriterTest&) { EXPECT_EQ(e["Data"]["Caption"], "车牌"); }},
    };
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied so that the one file found below is this case's own.
        std::filesystem::remove_all(UpFolder());
        // Setting the counter back to 0 makes each packet number 1, which is why the patterns end
        // in _1 wherever a case stands in the table.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"0");
        // Discards notices left in the queue, which would otherwise be added to this case's count.
        Notices();
        // An ASSERT ends the whole test, so after a writer fails here the remaining cases are not
        // run.
        ASSERT_EQ(c.write(), 1);
        const std::vector<std::string> files = Files();
        // Guards files[0] below and shows that the writer made no second packet.
        ASSERT_EQ(files.size(), 1u);
        // regex_match has to cover the whole name, so extra text before or after the pattern fails
        // too.
        EXPECT_TRUE(std::regex_match(files[0], std::regex(c.file + "\\.json"))) << files[0];
        Json::Value env = Parse(ReadFileBytes(UpFolder() + "/" + files[0]));
        EXPECT_EQ(env["DataType"], c.dataType);
        EXPECT_EQ(env["AUD"], c.aud);
        EXPECT_EQ(env["ClientNo"], "M01");
        // These cases pass an empty data key, and the packet then carries the value set as
        // _DATAKEY_ by the fixture.
        EXPECT_EQ(env["DataKey"], "HOSTKEY");
        // Some cases for a record that is gone expect a null Data. AllStrings would answer false
        // for it, since null is not a string.
        if (!env["Data"].isNull()) {
            EXPECT_TRUE(AllStrings(env["Data"]));
        }
        c.check(env, *this);
        // Exactly one notice: none would leave the packet without a call for upload, and two would
        // ask twice for the same one.
        EXPECT_EQ(Notices(), 1);
    }
}

struct MissingCase {
    const char* name;
    std::function<int()> write;
    // Not 0 throughout: a service item or service card with an empty key answers 1 although
    // nothing is written, while an empty employee or account key answers 0.
    int result;
    // A part of the expected log text, not all of it; it is searched for in what the call added.
    const wchar_t* logged;  // nullptr: nothing is logged
};

// A writer without a record must leave no trace but its log entry: no file, no notice and no
// packet number used up.
TEST_F(PacketWriterTest, MissingRecordsWriteNothing)
{
    // Two keys are no numbers although they begin with one. "70 OR 1=1" must be refused as a
    // whole, even though employee 70 exists, and the log shows the key as it was given.
    const MissingCase cases[] = {
        {"unit", [] { return CVelDataCommon::MakeUnitFile(L"U9", 1, L""); }, 0,
         L"SELECT * FROM T_Unit WHERE UnitID='U9' 找不到单位！"},
        {"category", [] { return CVelDataCommon::MakeProdTypeFile(L"T9", 1, L""); }, 0,
         L"SELECT * FROM T_ProdType WHERE ProdTypeID='T9' "},
        {"product", [] { return CVelDataCommon::MakeProdFile(L"P9", L"", 1, L""); }, 0,
         L"MakeProdFile ERROR ProdID=P9 ProdItemID="},
        {"stock change", [] { return CVelDataCommon::MakeStockChangeFile(L"SF9", 1, L""); }, 0, L"其他出入库记录！"},
        {"parts list", [] { return CVelDataCommon::MakeProdBomFile(L"P2", L"", L"1", 1, L""); }, 0, nullptr},
        {"cost change without product", [] { return CVelDataCommon::MakeProdCostChangeFile(L"", L"", L"", L"", 1); },
         0, nullptr},
        {"transfer bill without key", [] { return CVelDataCommon::MakeProdByReqBillSend(L"", 0, L""); }, 0, nullptr},
        {"member card", [] { return CVelDataCommon::MakeWebVipCardFile(L"VC9", 1, L""); }, 0, L"找不到单据！"},
        {"service item key empty", [] { return CVelDataCommon::MakeServiceItemFile(L"", 1, L""); }, 1, nullptr},
        {"service item", [] { return CVelDataCommon::MakeServiceItemFile(L"SV9", 1, L""); }, 0, L"找不到服务项目单位！"},
        {"service card key empty", [] { return CVelDataCommon::MakeSerCardFile(L"", 1, L""); }, 1, nullptr},
        {"service record", [] { return CVelDataCommon::MakeSerRecordFile(L"CR9", 1, L""); }, 0,
         L"找不到服务项目记录！"},
        {"employee key empty", [] { return CVelDataCommon::MakeEmpDataFile(L"", 1, L""); }, 0, nullptr},
        {"employee", [] { return CVelDataCommon::MakeEmpDataFile(L"99", 1, L""); }, 0, L"找不到员工资料！"},
        {"employee key that is no number", [] { return CVelDataCommon::MakeEmpDataFile(L"70 OR 1=1", 1, L""); }, 0,
         L"MakeEmpDataFile ERROR KEY=70 OR 1=1"},
        {"privileges of nobody", [] { return CVelDataCommon::MakeEmpPrivDataFile(L"99", 1, L""); }, 0,
         L"MakeEmpPrivDataFile DATA ERROE"},
        {"account key empty", [] { return CVelDataCommon::MakeAccountFile(L"", L""); }, 0, nullptr},
        {"account", [] { return CVelDataCommon::MakeAccountFile(L"99", L""); }, 0, L"找不到账户！"},
        {"account key that is no number", [] { return CVelDataCommon::MakeAccountFile(L"1;DELETE FROM T_Account", L""); },
         0, L"MakeAccountFile ERROR"},
        {"project", [] { return CVelDataCommon::MakeProjectFile(L"99", 1, L""); }, 0,
         L"SELECT * FROM T_Project WHERE ID=99 "},
        {"month balance", [] { return CVelDataCommon::MakeMonthBal(1, L"2026-01-31", 0, L""); }, 0, L"找不到数据！"},
        {"extension field", [] { return CVelDataCommon::MakeBillExtendSetFile(L"EX9", 1, L""); }, 0, L"找不到数据！"},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Remembers how long the log was, so that the text of earlier cases is not taken for this
        // one's.
        const std::wstring logBefore = LogText();
        EXPECT_EQ(c.write(), c.result);
        // The folder is not emptied between cases, so a file written by one of them would make the
        // later ones fail as well.
        EXPECT_TRUE(Files().empty());
        EXPECT_EQ(Notices(), 0);
        // Cuts off the old part by its length, which relies on the log just growing during the
        // test.
        const std::wstring added = LogText().substr(logBefore.size());
        if (c.logged) {
            EXPECT_NE(added.find(c.logged), std::wstring::npos) << std::string(CString(added.c_str()).ToUtf8());
        } else {
            // Cases without a text must stay silent, so something newly logged fails them.
            EXPECT_EQ(added, L"");
        }
    }
    // No sequence number was spent on any of them.
    EXPECT_EQ(Ini(L"JSONVER"), L"");
}

// One call writes two packets. Their numbers follow each other, the employee first, so the
// privileges carry the higher number.
TEST_F(PacketWriterTest, EmployeeIsFollowedByItsPrivileges)
{
    ASSERT_EQ(CVelDataCommon::MakeEmpDataFile(L"70", 1, L"SHOPB"), 1);
    // Files sorts by name, and AEMPDATA comes before AEMPPRIV, so the expected list does not
    // depend on the directory order.
    EXPECT_EQ(Files(), (std::vector<std::string>{"M01_AEMPDATA_70_1.json", "M01_AEMPPRIV_70_2.json"}));
    EXPECT_EQ(Packet("M01_AEMPDATA_")["Data"]["UserName"], "小王");
    Json::Value priv = Packet("M01_AEMPPRIV_");
    EXPECT_EQ(priv["Data"]["ID"], "70");
    // The codes are joined with a comma after each one, the last included.
    EXPECT_EQ(priv["Data"]["PrivCode"], "010101,010404,");
    // The key given for the employee is handed on to the privileges packet and replaces the
    // default HOSTKEY.
    EXPECT_EQ(priv["DataKey"], "SHOPB");
    // The privileges packet is written without its own notice.
    EXPECT_EQ(Notices(), 1);

    // Packet wants exactly one file for a prefix, so the first pair must go. The counter is left
    // alone, and the next two packets are numbered 3 and 4.
    std::filesystem::remove_all(UpFolder());
    // An employee without privileges is followed by an empty list, which
    // takes them all away on the other machines.
    ASSERT_EQ(CVelDataCommon::MakeEmpDataFile(L"71", 0, L""), 1);
    EXPECT_EQ(Files(), (std::vector<std::string>{"M01_AEMPDATA_71_3.json", "M01_AEMPPRIV_71_4.json"}));
    EXPECT_EQ(Packet("M01_AEMPPRIV_")["Data"]["PrivCode"], "");
    EXPECT_EQ(Notices(), 0);
}

// The same kind of bill is written as host and then as client. The account name comes from the
// receipt both times, but just the host adds the receipt as a packet of its own.
TEST_F(PacketWriterTest, ServiceBillsBringTheirReceiptOnTheHostOnly)
{
    // Record CR1 belongs to bill FW1, whose receipt is SK8. That is where the account name and the
    // key of the second file come from.
    ASSERT_EQ(CVelDataCommon::MakeSerRecordFile(L"CR1", 0, L"SHOPB"), 1);
    EXPECT_EQ(Files(), (std::vector<std::string>{"M01_SERRECORD_CR1_1.json", "M01_ZRECBILL_SK8_2.json"}));
    EXPECT_EQ(Packet("M01_SERRECORD_")["Data"]["AccountName"], "微信");
    Json::Value rec = Packet("M01_ZRECBILL_");
    EXPECT_EQ(rec["DataType"], "RECBILL");
    // The receipt carries the default key although SHOPB was given for the service record, so the
    // two packets of one call can have different keys.
    EXPECT_EQ(rec["DataKey"], "HOSTKEY");
    // Only the receipt asks for the upload.
    EXPECT_EQ(Notices(), 1);

    std::filesystem::remove_all(UpFolder());
    // From here the program counts as a client. CC1 does have a receipt, SK9 through bill KK1, so
    // a missing second file is due to this setting and not to the data.
    SetValue(L"_ISCLIENT", L"1");
    ASSERT_EQ(CVelDataCommon::MakeSerCardFile(L"CC1", 1, L""), 1);
    // The number is 1 again although the host run has just used 1 and 2, so these packets do not
    // continue the host's numbering.
    EXPECT_EQ(Files(), std::vector<std::string>{"M01_ASERCARD_CC1_1.json"});
    EXPECT_EQ(Packet("M01_ASERCARD_")["Data"]["AccountName"], "现金");
    EXPECT_EQ(Notices(), 1);
}

// The same card is written twice. The file name carries a new key in place of the card's own, so
// the two names differ in more than their number.
TEST_F(PacketWriterTest, TwoPacketsOfOneCardHaveTheirOwnKeyParts)
{
    ASSERT_EQ(CVelDataCommon::MakeWebVipCardFile(L"VC1", 0, L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeWebVipCardFile(L"VC1", 0, L""), 1);
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 2u);
    // The parentheses capture the key part alone. Comparing whole names would prove nothing, as
    // their numbers differ anyway.
    const std::regex name("M01_WEBVIPCARDINFO_(" + kNewKeyPattern + ")_[12]\\.json");
    std::smatch a, b;
    // The match results point into the strings of files, so that vector has to stay unchanged
    // until the comparison below.
    ASSERT_TRUE(std::regex_match(files[0], a, name));
    ASSERT_TRUE(std::regex_match(files[1], b, name));
    EXPECT_NE(a[1].str(), b[1].str());
}

// A packet counter set back (a new baseline numbers its packets from the
// start) while another thread's transaction numbers packets.
using PacketCounterResetTest = PacketTest;

// A transaction takes numbers while another thread asks for a reset. The reset must neither
// disturb the open transaction nor be overwritten when it ends.
TEST_F(PacketCounterResetTest, AResetWaitsForATransactionNumberingPacketsAndStands)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    // Starting at 57 keeps the old numbers, 58 and 59, clearly apart from those after the reset,
    // which begin at 1.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"57");
    db.BeginTransaction();
    EXPECT_EQ(vel::packet::NextCounter(L"JSONVER"), 58);
    // The push resets on its worker while the transaction is still open.
    std::atomic<int> reset{-1};
    // It does not matter whether the worker reaches the reset before or after the next line: the
    // reset waits for the transaction, so the number there is 59 either way.
    std::thread worker([&] { reset = vel::packet::ResetCounter(L"JSONVER", 0) ? 1 : 0; });
    EXPECT_EQ(vel::packet::NextCounter(L"JSONVER"), 59);
    db.CommitTransaction();
    // The join has to follow the commit. Before it, this thread would wait for the worker while
    // the worker waited for the transaction.
    worker.join();
    EXPECT_EQ(reset.load(), 1);
    // The transaction's reserved block did not land over the reset, and no
    // number from before it comes again.
    EXPECT_EQ(Ini(L"JSONVER"), L"0");
    // Numbering is checked outside a transaction and then inside a new one, since a block reserved
    // earlier could otherwise come back with a number such as 60.
    EXPECT_EQ(vel::packet::NextCounter(L"JSONVER"), 1);
    db.BeginTransaction();
    EXPECT_EQ(vel::packet::NextCounter(L"JSONVER"), 2);
    db.CommitTransaction();
}

// A reset waits for the open transaction to end, so the thread that holds it would be waiting for
// itself. The call has to answer false instead.
TEST_F(PacketCounterResetTest, TheThreadHoldingATransactionCannotReset)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"9");
    db.BeginTransaction();
    EXPECT_EQ(vel::packet::NextCounter(L"JSONVER"), 10);
    EXPECT_FALSE(vel::packet::ResetCounter(L"JSONVER", 0));
    db.CommitTransaction();
    // The refused reset changed nothing: numbering goes on from 10 to 11.
    EXPECT_EQ(vel::packet::NextCounter(L"JSONVER"), 11);
}

} // namespace
} // namespace vel::testing
