// Orders sent between shops: the records of sent and received orders, their
// status report to the server, the storing of a received order file and the
// order file a shop sends.
#include "JsonHelper.h"
#include "MobServiceStandIn.h"
#include "DBTransaction.h"
#include "DiskErrorWalk.h"
#include "FileSystem.h"
#include "IndexUpgradeFixture.h"
#include "PacketTestFixture.h"
#include "ProgramFolder.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace vel::testing {
namespace {

Json::Value ParseJson(const std::string& text)
{
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errors;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    // An ASSERT needs a void function, so a text that does not parse only marks the test as failed
    // and the caller goes on with whatever v holds. The error and the text are printed to show
    // which input it was.
    EXPECT_TRUE(r->parse(text.data(), text.data() + text.size(), &v, &errors)) << errors << "\n" << text;
    return v;
}

// Keys of the query's rows in its order, "," after each.
std::wstring Keys(CppSQLite3Query q, const wchar_t* column)
{
    std::wstring keys;
    // A null field reads as empty text and still gets its comma, so the commas count the rows:
    // "裤子,," is two rows, the second without a name, while an empty result means no rows.
    for (; !q.eof(); q.nextRow()) keys += std::wstring(q.getStringField(column, L"").GetString()) + L",";
    return keys;
}

// Tests below count on exactly these rows, such as 3 products after a refused order or 1 customer
// after one already known. A product or customer added to the seed changes their expected numbers.
class CloudOrderTest : public PacketTest {
protected:
    void SetUp() override
    {
        PacketTest::SetUp();
        // 衬衫 has two colours under one code; 裤子 and 帽子 are plain.
        Seed({
            L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('K1','颜色','颜色',1)",
            L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('U1','件'),('U2','条')",
            L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SKUID,UnitID,SalePrice,WholeSalePrice,InPrice,Status) VALUES "
            L"('P1','C100','衬衫','K1','U1',99,80,50,'1'),('P2','C200','裤子','','U2',60,50,30,'1'),"
            L"('P3','C300','帽子','','U1',20,15,8,'1')",
            L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUVal,SalePrice,Status) VALUES "
            L"('P1','I1','C100','红',99,'1'),('P1','I2','C100','蓝',98,'1')",
            L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Tel) VALUES (1,'C1','张三','ZS','111')",
        });
    }
    // Callers join several columns with '|' in SQL to check a whole row in one call. In SQLite a
    // null operand makes the joined text null, so a column that is unexpectedly null fails the
    // comparison too.
    CString Text(const CString& sql) { return Scalar(sql); }
};

// ---------------------------------------------------------------- the store

TEST_F(CloudOrderTest, SentOrderIsRecordedOnceAndThenOnlyMovesItsStatus)
{
    using D = CVelDataCommon;
    // Nothing is stored yet, so this is the answer for an order without a record.
    EXPECT_FALSE(D::IsCloudOrderSent(L"A", L"甲店", L"B", L"乙店", L"XD1"));
    // An empty key is refused with a false result and must not leave a row, as such a row could
    // not be found by its key again.
    EXPECT_FALSE(D::SaveSentCloudOrder(L"", L"A", L"甲店", L"B", L"乙店", L"F1", L"XD1", L"r", 7, 1, 1, 1));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CloudOrderMain"), 0);

    // The last four arguments are type, amount, count and status: 7, 12.5, 3 and 1. The row below
    // joins them in another order, with the status second.
    ASSERT_TRUE(D::SaveSentCloudOrder(L"K1", L"A", L"甲店", L"B", L"乙店", L"F1", L"XD1", L"加急", 7, 12.5, 3, 1));
    EXPECT_EQ(Text(L"SELECT OrderType||'|'||OrderStatus||'|'||OrderAmount||'|'||OrderCount||'|'||Remark||'|'||FileKey "
                   L"FROM T_CloudOrderMain WHERE OrderKey='K1'"),
              L"7|1|12.5|3|加急|F1");
    // 19 characters is a date with its time, as in 2026-12-01 08:00:00, the form the list test
    // below filters by day.
    EXPECT_EQ(Text(L"SELECT LENGTH(CreateDate) FROM T_CloudOrderMain"), L"19");
    // Each false row differs from the true one in a single field: the receiving shop, the
    // receiving cloud, the order code, then the sending cloud. A lookup that dropped one of these
    // from its condition would answer true for that row.
    struct Sent {
        const wchar_t *cloud, *shop, *to, *toShop, *code;
        bool sent;
    } sent[] = {
        {L"A", L"甲店", L"B", L"乙店", L"XD1", true}, {L"A", L"甲店", L"B", L"丙店", L"XD1", false},
        {L"A", L"甲店", L"C", L"乙店", L"XD1", false}, {L"A", L"甲店", L"B", L"乙店", L"XD2", false},
        {L"X", L"甲店", L"B", L"乙店", L"XD1", false},
    };
    // Whether an order was sent must not depend on how far it has come, so the same rows are asked
    // again after each change of status.
    for (int status : {1, 3, 4}) {
        ASSERT_TRUE(D::SetCloudOrderStatus(L"K1", status));
        for (const Sent& s : sent)
            EXPECT_EQ(bool(D::IsCloudOrderSent(s.cloud, s.shop, s.to, s.toShop, s.code)), s.sent)
                << status << " " << CString(s.toShop) << CString(s.code);
    }

    // A known key: only the status moves.
    ASSERT_TRUE(D::SaveSentCloudOrder(L"K1", L"Z", L"z", L"Y", L"y", L"F9", L"XD9", L"另", 8, 99, 9, 2));
    // The loop left status 4 and the second save passed 2, which is the only change. AXD1 is
    // CloudID A followed by OrderCode XD1, so neither Z nor XD9 was written.
    EXPECT_EQ(Text(L"SELECT OrderType||'|'||OrderStatus||'|'||OrderAmount||'|'||OrderCount||'|'||Remark||'|'||"
                   L"CloudID||OrderCode FROM T_CloudOrderMain"),
              L"7|2|12.5|3|加急|AXD1");
    EXPECT_EQ(D::GetCloudOrderStatus(L"K1"), 2);
    // 0 stands for no such order, and an empty key gets the same answer. A caller cannot tell the
    // two apart by the result.
    EXPECT_EQ(D::GetCloudOrderStatus(L"K2"), 0);
    EXPECT_EQ(D::GetCloudOrderStatus(L""), 0);
}

// The range is given in bare days while the rows carry times, so the upper end has to take in its
// whole day. The expected keys also fix the sorting, newest first.
TEST_F(CloudOrderTest, ListTakesBothEndDaysAndOpenOrdersUnlessAll)
{
    // The rows sit on the edges of 1 to 3 December: L5 is the last second before it, L2 its last
    // second and L6 the first second after it.
    Seed({L"INSERT INTO T_CloudOrderMain(OrderKey,OrderStatus,CreateDate) VALUES "
          L"('L1',1,'2026-12-01 08:00:00'),('L2',2,'2026-12-03 23:59:59'),('L3',3,'2026-12-02 10:00:00'),"
          L"('L4',4,'2026-12-02 11:00:00'),('L5',1,'2026-11-30 23:59:59'),('L6',2,'2026-12-04 00:00:00')"});
    // Without "all" the rows with status 3 and 4 drop out. For 2 December alone that leaves
    // nothing, since L3 and L4 are its only rows; with "all" both come, L4 first because 11:00 is
    // later than 10:00.
    struct Case {
        const wchar_t *from, *to;
        BOOL all;
        const wchar_t* keys;
    } cases[] = {
        {L"2026-12-01", L"2026-12-03", TRUE, L"L2,L4,L3,L1,"},
        {L"2026-12-01", L"2026-12-03", FALSE, L"L2,L1,"},
        {L"2026-12-03", L"2026-12-03", FALSE, L"L2,"},
        {L"2026-12-02", L"2026-12-02", FALSE, L""},
        {L"2026-12-02", L"2026-12-02", TRUE, L"L4,L3,"},
        {L"2026-11-01", L"2026-12-31", FALSE, L"L6,L2,L1,L5,"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Keys(CVelDataCommon::GetCloudOrderList(c.from, c.to, c.all), L"OrderKey"), c.keys)
            << CString(c.from) << ".." << CString(c.to) << " all " << c.all;
}

// Deleting takes the order's header and its lines together. An empty key counts as success with
// nothing to do, unlike saving, where it is refused.
TEST_F(CloudOrderTest, DeleteRemovesOneKeyAndAnEmptyKeyNothing)
{
    // Rows with an empty key are seeded on purpose: without them, a delete that simply compared
    // the key with '' would remove nothing and pass unnoticed.
    Seed({L"INSERT INTO T_CloudOrderMain(OrderKey,OrderStatus) VALUES ('D1',1),('D2',2),('',1)",
          L"INSERT INTO T_CloudOrderItem(OrderKey,ProdID) VALUES ('D1','a'),('D1','b'),('D2','c'),('','d')"});
    EXPECT_TRUE(CVelDataCommon::DeleteCloudOrder(L""));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CloudOrderMain"), 3);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CloudOrderItem"), 4);
    EXPECT_TRUE(CVelDataCommon::DeleteCloudOrder(L"D1"));
    // The empty key sorts first and shows up as the leading comma, followed by D2.
    EXPECT_EQ(Keys(CppSQLite3Query(db().ExecQuery(L"SELECT OrderKey FROM T_CloudOrderMain ORDER BY OrderKey")),
                   L"OrderKey"),
              L",D2,");
    EXPECT_EQ(Keys(CppSQLite3Query(db().ExecQuery(L"SELECT ProdID FROM T_CloudOrderItem ORDER BY ProdID")), L"ProdID"),
              L"c,d,");
}

TEST_F(CloudOrderTest, ProductMapKeepsTheLastMappingAndSurvivesAFailedInsert)
{
    using D = CVelDataCommon;
    // The other shop's pair of product and item is what identifies a mapping. CP/CI goes to P1 and
    // then to P2, so P1 disappears; CP/CJ is another pair and stands beside it.
    ASSERT_TRUE(D::SaveCloudProdMap(L"P1", L"I1", L"CP", L"CI"));
    ASSERT_TRUE(D::SaveCloudProdMap(L"P2", L"", L"CP", L"CI"));
    ASSERT_TRUE(D::SaveCloudProdMap(L"P3", L"", L"CP", L"CJ"));
    // GROUP_CONCAT joins rows as they arrive, so the inner select sorts them first to give a
    // steady text.
    EXPECT_EQ(Text(L"SELECT GROUP_CONCAT(ProdID||'/'||ProdItemID||'>'||CloudProdID||'/'||CloudProdItemID,' ') FROM "
                   L"(SELECT * FROM T_CloudProd ORDER BY CloudProdItemID)"),
              L"P2/>CP/CI P3/>CP/CJ");
    // The insert after the delete fails: the earlier mapping stays.
    Seed({L"CREATE TRIGGER T_NoBadMap BEFORE INSERT ON T_CloudProd WHEN NEW.ProdID='BAD' "
          L"BEGIN SELECT RAISE(ABORT,'refused'); END"});
    // RAISE(ABORT) undoes only the statement that failed, not the delete before it. P2 can
    // therefore still be there only if delete and insert are rolled back as one unit.
    EXPECT_FALSE(D::SaveCloudProdMap(L"BAD", L"", L"CP", L"CI"));
    EXPECT_EQ(Text(L"SELECT ProdID FROM T_CloudProd WHERE CloudProdID='CP' AND CloudProdItemID='CI'"), L"P2");
}

TEST_F(CloudOrderTest, LocalProductMatchPrefersFullThenNameThenCode)
{
    // Each row shows where the search falls back. With 蓝 the item I2 fits exactly; with 绿 none
    // does and the first item I1 comes. 帽子 belongs to P3 and C200 to P2, and the name wins. When
    // only the code fits, the SKU is not used: 别名 with 蓝 gives I1, not the blue I2. In the last
    // row the quotes must stay part of the text searched for, or the OR would match rows.
    struct Case {
        const char* what;
        const wchar_t *name, *code, *sku;
        const wchar_t* first; // ProdID/ProdItemID of the first row, empty for none
    } cases[] = {
        {"code, name and SKU", L"衬衫", L"C100", L"蓝", L"P1/I2"},
        {"code and name, no such SKU: the first", L"衬衫", L"C100", L"绿", L"P1/I1"},
        {"name over code", L"帽子", L"C200", L"", L"P3/"},
        {"code alone", L"不存在", L"C200", L"", L"P2/"},
        {"code alone, SKU items", L"别名", L"C100", L"蓝", L"P1/I1"},
        {"nothing", L"不存在", L"X9", L"", L""},
        {"a quote matches nothing", L"衬衫'--", L"C100' OR '1'='1", L"", L""},
    };
    for (const Case& c : cases) {
        CppSQLite3Query q = CVelDataCommon::MatchLocalProduct(c.name, c.code, c.sku);
        CString first;
        // Only the first row is compared, so the order of the result matters. A product without
        // items gives an empty second part, as in "P3/", and no row at all leaves the text empty.
        if (!q.eof()) first = q.getStringField(L"ProdID", L"") + L"/" + q.getStringField(L"ProdItemID", L"");
        EXPECT_EQ(first, CString(c.first)) << c.what;
    }
}

// ---------------------------------------------------------------- status report

class CloudOrderStatusTest : public PacketTest {
protected:
    void SetUp() override
    {
        PacketTest::SetUp();
        UseMobServer(server);
    }
    // googletest builds a new fixture for each test, so the request counts start from zero.
    StandInServer server;
};

// Success is decided by exclusion: an empty reply, Error, 001, 002 and 003 are failures, while a
// free text such as 已更新 passes. Blanks and line ends around the reply do not count.
TEST_F(CloudOrderStatusTest, OnlyANonFailureReplyIsSuccess)
{
    const std::string path = "/velhubMob/intf_updateFeid";
    struct Case {
        std::string reply;
        bool ok;
    } cases[] = {
        {"000", true},  {" 000 \r\n", true}, {"Error", false}, {"001", false},
        {"002", false}, {"003", false},      {"", false},      {"已更新", true},
    };
    // Requests expected so far. Comparing it after each send shows that one call makes exactly one
    // request, with no second try after a failure.
    int n = 0;
    for (const Case& c : cases) {
        server.SetAnswerOnce(path, MobReply(c.reply));
        EXPECT_EQ(bool(CVelDataCommon::SendCloudOrderStatus(L"K'1", 4)), c.ok) << "reply [" << c.reply << "]";
        ++n;
        // This has to stop the test, because Last would otherwise show the request of an earlier
        // case.
        ASSERT_EQ(server.Count(path), n);
        const StandInRequest seen = server.Last(path);
        EXPECT_TRUE(seen.paramOk);
        // The quote in the key must arrive unchanged, neither doubled as for SQL nor dropped.
        EXPECT_EQ(seen.Field("fileKey"), "K'1");
        EXPECT_EQ(seen.Field("fileStatus"), "4");
        EXPECT_EQ(seen.Field("userName"), "");
        EXPECT_EQ(seen.Field("shopName"), "");
        // Only a failure that came with a reply text is held to a log entry naming the service;
        // the empty reply is left out.
        if (!c.ok && !c.reply.empty()) EXPECT_NE(LogText().find(L"intf_updateFeid"), std::wstring::npos);
    }
    EXPECT_TRUE(server.Problems().empty());
    // A key that would add a field of its own is never sent.
    EXPECT_FALSE(CVelDataCommon::SendCloudOrderStatus(L"K|fileStatus=3", 4));
    // The count is still the eight of the loop, so the refusal came before any request went out.
    EXPECT_EQ(server.Count(path), n);
}

// ---------------------------------------------------------------- receiving

Json::Value ReceivedOrder()
{
    // The first line is a product known here under the same key; the second exists only at the
    // sender and leaves out amount, unit and remark. The header's 20.5 is not the sum of the
    // lines, 8 + 3 × 2.5 = 15.5, so a stored 20.5 shows that the amount is taken over, not
    // recomputed. Figures are texts, as in the files a shop sends.
    return ParseJson(R"({"OrderKey":"OK1","CloudID":"A","ShopName":"甲店","ToCloudID":"B","ToShopName":"乙店",
        "FileKey":"FK1","BillCode":"XD001","CompanyCode":"C9","CompanyName":"客户九","BillAmount":"20.5",
        "OrderCount":"5","SendAddr":"一路1号","Remark":"急","BillDate":"2026-12-01",
        "BillItem":[
          {"ProdID":"P2","ProdItemID":"","ProdName":"裤子","ProdCode":"C200","ProdCount":"2","ProdPrice":"4",
           "ProdAmount":"8","UnitName":"条","SKUVal0":"s0","AddAmount":"1","Remark":"行一"},
          {"ProdID":"RP","ProdItemID":"RI","ProdName":"远端货","ProdCode":"R1","ProdCount":"3","ProdPrice":"2.5"}]})");
}

class CloudOrderSaveTest : public CloudOrderTest {
protected:
    // SetUp runs once for a test, not for each of its cases, so this brings back the seeded state
    // between them. It covers what storing an order can add: header, lines, mappings, customers
    // other than C1, and packet files. Products are left as they are, since a case checks that
    // they stay.
    void Reset()
    {
        Seed({L"DELETE FROM T_CloudOrderMain", L"DELETE FROM T_CloudOrderItem", L"DELETE FROM T_CloudProd",
              L"DELETE FROM T_Customer WHERE CustCode<>'C1'"});
        std::error_code ec;
        for (const char* f : {"CSDataUp", "MobData"})
            for (const std::string& name : Files(f)) std::filesystem::remove(Path(std::string(f) + "/" + name), ec);
        // A template left by an earlier case would turn the attribute texts of later cases into
        // objects.
        SetValue(L"SKUVAL", L"");
    }
    // Files of the folder whose name holds the text.
    int FilesWith(const char* folder, const std::string& text)
    {
        int n = 0;
        // The comparison is a bool and adds 1 for each name that holds the text.
        for (const std::string& f : Files(folder)) n += f.find(text) != std::string::npos;
        return n;
    }
    // The column may be any SQL expression, such as several columns joined with '|' or a printf.
    // Both arguments go into the statement unescaped, so callers pass plain keys.
    CString Line(const wchar_t* prodID, const wchar_t* column)
    {
        CString sql;
        sql.Format(L"SELECT %s FROM T_CloudOrderItem WHERE ProdID='%s'", column, prodID);
        return Text(sql);
    }
};

TEST_F(CloudOrderSaveTest, ReceivedOrderFilesAreStoredAsTheyShould)
{
    // "change" edits a fresh copy of the order and may also prepare the database, "status" is
    // handed to the save, and "check" runs after refused orders as well as stored ones.
    struct Case {
        const char* what;
        std::function<void(Json::Value&)> change;
        int status;
        bool ok;
        std::function<void()> check;
    } cases[] = {
        {"no BillItem: the header alone", [](Json::Value& f) { f.removeMember("BillItem"); }, 2, true,
         [&] {
             // A missing BillItem is a valid order without lines, whereas a BillItem of another
             // kind, further down, is refused.
             EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CloudOrderItem"), 0);
             // The file holds no type: 9 is what the save gives a received order, against the 7
             // passed for sent ones here. BillCode is stored as OrderCode.
             EXPECT_EQ(Text(L"SELECT OrderType||'|'||OrderStatus||'|'||OrderAmount||'|'||OrderCount||'|'||OrderCode||'|'"
                            L"||CompanyName||'|'||CompanyCode||'|'||SendAddr||'|'||Remark||'|'||FileKey||'|'||CloudID||"
                            L"ShopName||ToCloudID||ToShopName FROM T_CloudOrderMain WHERE OrderKey='OK1'"),
                       L"9|2|20.5|5|XD001|客户九|C9|一路1号|急|FK1|A甲店B乙店");
         }},
        {"a known key takes the status only",
         [&](Json::Value&) {
             // The key is already on record as a sent order of type 7, so the received file meets
             // an existing row.
             ASSERT_TRUE(CVelDataCommon::SaveSentCloudOrder(L"OK1", L"A", L"甲店", L"B", L"乙店", L"F", L"XD001",
                                                            L"原", 7, 1, 1, 1));
         },
         3, true,
         [&] {
             // Type and remark keep the values of the earlier record and only the passed 3 is
             // taken. The file's lines and product mappings are skipped as well.
             EXPECT_EQ(Text(L"SELECT OrderType||'|'||OrderStatus||'|'||Remark FROM T_CloudOrderMain"), L"7|3|原");
             EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CloudOrderItem"), 0);
             EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CloudProd"), 0);
         }},
        {"a new order passed status 4 is stored waiting", [](Json::Value&) {}, 4, true,
         [&] {
             EXPECT_EQ(Text(L"SELECT OrderStatus FROM T_CloudOrderMain"), L"2");
             // Each line repeats the header's type, status, key, code and file key, and it takes
             // the corrected status 2, not the 4 that was passed.
             EXPECT_EQ(Text(L"SELECT GROUP_CONCAT(OrderType||'/'||OrderStatus||'/'||OrderKey||'/'||OrderCode||'/'||"
                            L"FileKey) FROM T_CloudOrderItem"),
                       L"9/2/OK1/XD001/FK1,9/2/OK1/XD001/FK1");
             // FreeAmount is absent from the file and becomes 0, while the AddAmount that was
             // given is kept.
             EXPECT_EQ(Line(L"P2", L"ProdCount||'|'||ProdPrice||'|'||ProdAmount||'|'||SKUVal0||'|'||AddAmount||'|'||"
                                   L"FreeAmount||'|'||Remark"),
                       L"2|4|8|s0|1|0|行一");
         }},
        {"a line without an amount: count times price", [](Json::Value&) {}, 2, true,
         [&] { EXPECT_EQ(Line(L"RP", L"printf('%.2f',ProdAmount)"), L"7.50"); }},
        {"attributes become an object under the template's names",
         [&](Json::Value& f) {
             // Names are split at '|' and values at ';', then paired by position: 颜色 gets 红, 尺码
             // gets L, and 款式, for which no value is left, gets an empty text.
             SetValue(L"SKUVAL", L"颜色|尺码|款式");
             f["BillItem"][1]["ProdProperty"] = "红;L";
         },
         2, true, [&] { EXPECT_EQ(Line(L"RP", L"ProdProperty"), L"{\"颜色\":\"红\",\"尺码\":\"L\",\"款式\":\"\"}"); }},
        {"attribute texts holding quotes stay valid JSON",
         [&](Json::Value& f) {
             // Name and value both hold characters that JSON must escape, so pasting either into
             // the object unescaped would break the text.
             SetValue(L"SKUVAL", L"颜\"色|尺\\码");
             f["BillItem"][1]["ProdProperty"] = "红\"x;L\\";
         },
         2, true,
         [&] {
             // The stored text is parsed back instead of compared, since what counts is that a
             // reader gets the original names and values.
             const Json::Value obj = ParseJson(Line(L"RP", L"ProdProperty").ToUtf8());
             EXPECT_EQ(obj["颜\"色"].asString(), "红\"x");
             EXPECT_EQ(obj["尺\\码"].asString(), "L\\");
         }},
        {"an object is kept",
         [&](Json::Value& f) {
             // A value that is already an object is not split again, nor filled up with the
             // template's missing 尺码.
             SetValue(L"SKUVAL", L"颜色|尺码");
             f["BillItem"][1]["ProdProperty"] = "{\"颜色\":\"红\"}";
         },
         2, true, [&] { EXPECT_EQ(Line(L"RP", L"ProdProperty"), L"{\"颜色\":\"红\"}"); }},
        {"no template: attributes unchanged",
         [&](Json::Value& f) { f["BillItem"][1]["ProdProperty"] = "红;L"; }, 2, true,
         [&] { EXPECT_EQ(Line(L"RP", L"ProdProperty"), L"红;L"); }},
        {"a customer without code whose name has another telephone",
         [](Json::Value& f) {
             // 张三 is known here with telephone 111. The same name with 222 is taken as another
             // person, so the row of C1 must not be reused or changed.
             Json::Value c;
             c["CustCode"] = "";
             c["CustName"] = "张三";
             c["Tel"] = "222";
             c["Addr"] = "二路";
             c["Remark"] = "老客";
             f["CustInfo"].append(c);
         },
         2, true,
         [&] {
             // The code is made up during the save and not known beforehand, so it is read back
             // through the new name, which is the old one with the telephone added: 张三222.
             const CString code = Text(L"SELECT CustCode FROM T_Customer WHERE CustName='张三222'");
             EXPECT_FALSE(code.IsEmpty());
             EXPECT_NE(code, L"C1");
             // The remark gets a mark of its origin appended. The search code is the one for 张三,
             // without the telephone.
             EXPECT_EQ(Text(L"SELECT Tel||'|'||Addr||'|'||Remark||'|'||SearchCode FROM T_Customer WHERE CustCode='" +
                            code + L"'"),
                       L"222|二路|老客 [云订单客户]|" + CUtil::GetFirstLetter(L"张三"));
             // The order is filed under the customer's stored name, not under the 客户九 of the file,
             // so that order and customer can be matched by name.
             EXPECT_EQ(Text(L"SELECT CompanyName FROM T_CloudOrderMain"), L"张三222");
             EXPECT_EQ(FilesWith("CSDataUp", "_CUST_" + code.ToUtf8() + "_"), 1);
             EXPECT_EQ(FilesWith("MobData", code.ToUtf8()), 1);
         }},
        {"a customer whose name and telephone are known",
         [](Json::Value& f) {
             Json::Value c;
             c["CustCode"] = "C77";
             c["CustName"] = "张三";
             c["Tel"] = "111";
             f["CustInfo"].append(c);
         },
         2, true,
         [&] {
             // Name and telephone together find the existing row although the code differs, so C77
             // adds no customer.
             EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer"), 1);
             EXPECT_EQ(Text(L"SELECT CompanyName FROM T_CloudOrderMain"), L"张三");
             // The received code has no row here: the packet names it; the
             // mobile record, made from the row, has nothing to carry.
             EXPECT_EQ(FilesWith("CSDataUp", "_CUST_C77_"), 1);
         }},
        {"a customer whose code is known is left alone",
         [](Json::Value& f) {
             Json::Value c;
             c["CustCode"] = "C1";
             c["CustName"] = "别名";
             f["CustInfo"].append(c);
         },
         2, true,
         [&] {
             // A known code ends the search: 别名 does not rename the customer, the order keeps the
             // company name of its header, and no packet is written.
             EXPECT_EQ(Text(L"SELECT GROUP_CONCAT(CustName) FROM T_Customer"), L"张三");
             EXPECT_EQ(Text(L"SELECT CompanyName FROM T_CloudOrderMain"), L"客户九");
             EXPECT_TRUE(Files("CSDataUp").empty());
         }},
        {"keys shared with local products map to themselves", [](Json::Value&) {}, 2, true,
         [&] {
             // P2 exists here under the sender's key and is mapped to itself. RP does not exist,
             // so it gets no mapping row.
             EXPECT_EQ(Text(L"SELECT GROUP_CONCAT(ProdID||'/'||ProdItemID||'>'||CloudProdID||'/'||CloudProdItemID) "
                            L"FROM T_CloudProd"),
                       L"P2/>P2/");
             // The line of RP is still listed, with an empty local name, so an unmapped line is
             // not lost from the order.
             CppSQLite3Query q = CVelDataCommon::GetCloudOrderItems(L"OK1");
             EXPECT_EQ(Keys(q, L"LProdName"), L"裤子,,");
         }},
        {"BillItem that is no array", [](Json::Value& f) { f["BillItem"] = "x"; }, 2, false,
         [&] { EXPECT_NE(LogText().find(L"SaveCloudOrder ERROR! BillItem Empty"), std::wstring::npos); }},
        {"a count that is no number", [](Json::Value& f) { f["BillItem"][1]["ProdCount"] = "3); DELETE FROM T_Prod;--"; },
         2, false, [] {}},
        {"an amount that is no number", [](Json::Value& f) { f["BillAmount"] = "1e999"; }, 2, false, [] {}},
        {"a line whose count times price is beyond any number",
         [](Json::Value& f) {
             // Each figure is a valid number on its own, but the product would be 1e400 and a
             // double ends near 1.8e308. The check has to look at the computed amount as well as
             // at the inputs.
             f["BillItem"][1]["ProdCount"] = "1e200";
             f["BillItem"][1]["ProdPrice"] = "1e200";
         },
         2, false, [] {}},
        {"an absent count is 0", [](Json::Value& f) { f["BillItem"][1].removeMember("ProdCount"); }, 2, true,
         [&] { EXPECT_EQ(Line(L"RP", L"ProdCount||'|'||ProdAmount"), L"0|0"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This must come before "change", because some changes write to the database themselves,
        // such as the earlier order or the template.
        Reset();
        Json::Value file = ReceivedOrder();
        c.change(file);
        // Taken after "change", so that a row it may have stored is not mistaken for one left by
        // the refused save.
        const int mainBefore = Count(L"SELECT COUNT(*) FROM T_CloudOrderMain");
        EXPECT_EQ(bool(CVelDataCommon::SaveCloudOrder(c.status, file)), c.ok);
        // A refused order must leave nothing, even when the faulty line is the second one and the
        // header and first line were fine. The 3 products are the seeded ones: one case carries a
        // DELETE on T_Prod inside its count, which must never run.
        if (!c.ok) {
            EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CloudOrderMain"), mainBefore);
            EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CloudOrderItem"), 0);
            EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Prod"), 3);
        }
        c.check();
    }
}

TEST_F(CloudOrderSaveTest, ASecondOrderMapsOnlyKeysThatExistHere)
{
    ASSERT_TRUE(CVelDataCommon::SaveCloudOrder(2, ReceivedOrder()));
    Json::Value second = ReceivedOrder();
    // A new key is needed, since a known one would only move the status and store no lines.
    second["OrderKey"] = "OK2";
    second["BillItem"][0]["ProdID"] = "P1";
    second["BillItem"][0]["ProdItemID"] = "I2";
    ASSERT_TRUE(CVelDataCommon::SaveCloudOrder(2, second));
    // P1/I2 exists here as a product with an item, so the pair is mapped as a whole. The mapping
    // of P2 comes from the first order and stays, and RP is again left out.
    EXPECT_EQ(Text(L"SELECT GROUP_CONCAT(ProdID||'/'||ProdItemID||'>'||CloudProdID||'/'||CloudProdItemID,' ') FROM "
                   L"(SELECT * FROM T_CloudProd ORDER BY ProdID)"),
              L"P1/I2>P1/I2 P2/>P2/");
    EXPECT_EQ(Keys(CVelDataCommon::GetCloudOrderItems(L"OK2"), L"LProdItemID"), L"I2,,");
}

// Lets the save meet disk errors and checks after them that an order is stored whole or not at
// all, together with its customer and packet files.
TEST_F(CloudOrderSaveTest, ADiskErrorLeavesNoOrderCustomerOrPacketBehind)
{
    ReopenThroughFaultVfs(db(), Folder() + L"/VelDB.db");
    int n = 0;
    DiskErrorWalk walk;
    walk.save = [&](CString& message) {
        // Each save a new order with a new customer, as the download stores it.
        Json::Value file = ReceivedOrder();
        // The number grows with every attempt, failed ones included, so none meets a key or
        // customer of an earlier one. A known key would only move the status and skip most of the
        // writing this test is about.
        file["OrderKey"] = "DK" + std::to_string(++n);
        Json::Value c;
        c["CustCode"] = "DC" + std::to_string(n);
        c["CustName"] = "新客" + std::to_string(n);
        c["Tel"] = "9";
        file["CustInfo"].append(c);
        // Turning the result into a bool lets the surrounding transaction see a refused save as a
        // failure, not only an error raised inside it.
        const bool saved =
            vel::db::InTransaction([&] { return CVelDataCommon::SaveCloudOrder(2, file) != FALSE; }, &message);
        // The save can return false without leaving a message, so a text is filled in and a
        // failure always carries one.
        if (!saved && message.IsEmpty()) message = L"云订单保存失败";
        return saved;
    };
    // Both packet folders belong to the state, because rolling back the database does not by
    // itself remove files already written.
    walk.state = [&] { return ShopState(db(), {Path("CSDataUp"), Path("MobData")}); };
    walk.check = [&] {
        ExpectSoundConnection(db());
        // A stored order is whole: both lines, and its customer kept.
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CloudOrderMain M WHERE (SELECT COUNT(*) FROM T_CloudOrderItem I "
                        L"WHERE I.OrderKey=M.OrderKey)<>2"),
                  0);
        // CompanyName was set to the name of the customer saved with the order, so an order
        // without a matching customer means that only half was kept.
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CloudOrderMain M WHERE NOT EXISTS (SELECT 1 FROM T_Customer C "
                        L"WHERE C.CustName=M.CompanyName)"),
                  0);
    };
    walk.ci = 2;
    // If no error ever reached the save, the checks above would have proved nothing, so at least
    // one failed save is required.
    EXPECT_GT(WalkDiskErrors("received order with a new customer", walk), 0) << "no error made the save fail";
}

// ---------------------------------------------------------------- sending

class CloudOrderFileTest : public CloudOrderTest {
protected:
    void SetUp() override
    {
        CloudOrderTest::SetUp();
        // XD1 is the full order, with a null address, two lines, and extra values for the order
        // and for its first line. XD2 names a customer, product and unit that do not exist, XD3
        // has no lines, and CG1 is a purchase order.
        Seed({
            L"INSERT INTO T_SaleOrderMain(FileKey,BillCode,CompanyCode,CompanyName,BillAmount,BillDate,OrderCount,"
            L"Remark,SendAddr) VALUES ('SF1','XD1','C1','张三',256,'2026-12-01',3,'备注',NULL),"
            L"('SF2','XD2','NOPE','无名',1,'2026-12-02',1,'',''),('SF3','XD3','C1','张三',0,'2026-12-03',0,'','')",
            L"INSERT INTO T_SaleOrderItem(CompanyCode,ID,BillCode,ProdID,ProdItemID,ProdProperty,BillDate,ProdShowCount,ProdAmount,"
            L"ProdShowUnitCode,ProdDiscountPrice,Remark) VALUES "
            L"('C1',1,'XD1','P1','I2','蓝','2026-12-01',2,196,'U1',98,'行一'),"
            L"('C1',2,'XD1','P2','',NULL,'2026-12-01',1,60,'U2',60,''),"
            L"('NOPE',3,'XD2','GONE','',NULL,'2026-12-02',1,1,'UX',1,'')",
            L"INSERT INTO T_BillExtend(BillID,CurName) VALUES ('XD1','人民币')",
            L"INSERT INTO T_BillListExtend(BillListExID,BillID,BillItemID,SKUVal0,AddAmount) VALUES ('BX1','XD1',1,'v0','2')",
            L"INSERT INTO T_PurOrderMain(FileKey,BillCode,CompanyCode,CompanyName,SendAddr,BillAmount) VALUES "
            L"('PF1','CG1','S1','供应商','供方地址',50)",
            L"INSERT INTO T_PurOrderItem(CompanyCode,ID,PurBillCode,ProdCode,ProdItemID,ProdShowCount,ProdAmount,"
            L"ProdShowUnitCode,ProdDiscountPrice) VALUES ('S1',1,'CG1','P3','',5,50,'U1',10)",
        });
    }
    // Sender and receiver are fixed so that tests vary only the order and the key. The key becomes
    // the file's name, so a second call with the same key writes to the same file.
    static CString Sale(const wchar_t* code, const wchar_t* key)
    {
        return CVelDataCommon::MakeSaleOrderExchangeData(code, L"A", L"甲店", L"B", L"乙店", key);
    }
    Json::Value Read(const CString& path)
    {
        EXPECT_FALSE(path.IsEmpty());
        return ParseJson(ReadFileBytes(NativePath(path)));
    }
};

TEST_F(CloudOrderFileTest, OrderFilesCarryTheOrderItsLinesAndItsPartner)
{
    struct Case {
        const char* what;
        std::function<CString()> make;
        std::function<void(const Json::Value&)> check;
    } cases[] = {
        {"sale order with its customer", [] { return Sale(L"XD1", L"K1"); },
         [](const Json::Value& f) {
             EXPECT_EQ(f["BillCode"], "XD1");
             EXPECT_EQ(f["FileKey"], "SF1");
             // The address is null in the row and goes out as empty text, not as a JSON null.
             EXPECT_EQ(f["SendAddr"], "");
             EXPECT_EQ(f["BillAmount"], "256");
             EXPECT_EQ(f["OrderKey"].asString() + f["CloudID"].asString() + f["ShopName"].asString() +
                           f["ToCloudID"].asString() + f["ToShopName"].asString(),
                       "K1A甲店B乙店");
             EXPECT_EQ(f["ExtData"]["CurName"], "人民币");
             // The size is asserted before the entries are looked at, so a missing customer ends
             // the check here.
             ASSERT_EQ(f["CustInfo"].size(), 1u);
             EXPECT_EQ(f["CustInfo"][0]["CustName"], "张三");
             EXPECT_EQ(f["CustInfo"][0]["Tel"], "111");
             ASSERT_EQ(f["BillItem"].size(), 2u);
             const Json::Value& a = f["BillItem"][0];
             // The fields come from several tables: name and code from the product, SKUVal from
             // the item, SKUVal0 and AddAmount from the line's extension, UnitName from the unit.
             // ProdCount is the order's shown count and ProdPrice its discount price: 2 × 98 =
             // 196.
             EXPECT_EQ(a["BillCode"].asString() + "|" + a["ProdID"].asString() + "|" + a["ProdItemID"].asString() +
                           "|" + a["ProdName"].asString() + "|" + a["ProdCode"].asString() + "|" +
                           a["SKUVal"].asString() + "|" + a["ProdProperty"].asString() + "|" +
                           a["ProdCount"].asString() + "|" + a["ProdAmount"].asString() + "|" +
                           a["ProdPrice"].asString() + "|" + a["UnitCode"].asString() + "|" +
                           a["UnitName"].asString() + "|" + a["SKUVal0"].asString() + "|" +
                           a["AddAmount"].asString() + "|" + a["Remark"].asString() + "|" + a["BillDate"].asString(),
                       "XD1|P1|I2|衬衫|C100|蓝|蓝|2|196|98|U1|件|v0|2|行一|2026-12-01");
             EXPECT_EQ(f["BillItem"][1]["ProdName"], "裤子");
             EXPECT_EQ(f["BillItem"][1]["ProdProperty"], "");
             EXPECT_EQ(f["BillItem"][1]["SKUVal0"], "");
         }},
        {"sale order whose customer is not kept here", [] { return Sale(L"XD2", L"K2"); },
         [](const Json::Value& f) {
             // An unknown customer leaves the member out entirely, while missing extension data is
             // present as null. A reader has to expect both forms.
             EXPECT_FALSE(f.isMember("CustInfo"));
             ASSERT_EQ(f["BillItem"].size(), 1u);
             // The line is written although its product and unit are unknown here; only the names
             // looked up for it are empty.
             EXPECT_EQ(f["BillItem"][0]["ProdName"], "");
             EXPECT_EQ(f["BillItem"][0]["UnitName"], "");
             EXPECT_TRUE(f.isMember("ExtData"));
             EXPECT_TRUE(f["ExtData"].isNull());
         }},
        {"purchase order: the sender is the partner",
         [] {
             // The last two arguments, the shop's own name and address, replace the supplier's,
             // because to the receiver the buying shop is the customer.
             return CVelDataCommon::MakePurOrderExchangeData(L"CG1", L"A", L"甲店", L"B", L"乙店", L"K3", L"我店",
                                                             L"我址");
         },
         [](const Json::Value& f) {
             EXPECT_EQ(f["CompanyCode"], "");
             EXPECT_EQ(f["CompanyName"], "我店");
             EXPECT_EQ(f["SendAddr"], "我址");
             EXPECT_FALSE(f.isMember("CustInfo"));
             ASSERT_EQ(f["BillItem"].size(), 1u);
             // The purchase line keeps the product's key in its ProdCode column, and that P3 goes
             // out as ProdID.
             EXPECT_EQ(f["BillItem"][0]["ProdID"], "P3");
             EXPECT_EQ(f["BillItem"][0]["BillCode"], "CG1");
             EXPECT_EQ(f["BillItem"][0]["ProdName"], "帽子");
             // Purchase lines carry no amount. The storing side fills it in as count times price,
             // here 5 × 10 = 50, the amount of the order row.
             EXPECT_FALSE(f["BillItem"][0].isMember("ProdAmount"));
         }},
        {"an order without lines", [] { return Sale(L"XD3", L"K4"); },
         [](const Json::Value& f) {
             // Without lines the member is left out, not written as an empty array, and the
             // storing side takes that as a header alone.
             EXPECT_FALSE(f.isMember("BillItem"));
             EXPECT_TRUE(f["ExtData"].isNull());
             EXPECT_EQ(f["CustInfo"].size(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CString path = c.make();
        ASSERT_FALSE(path.IsEmpty()) << CString(LogText().c_str());
        const Json::Value f = Read(path);
        // Figures also travel as texts, such as "256", so no value may be a bare JSON number.
        // These three members hold nested data and are searched through; the others must be
        // strings themselves.
        for (const char* m : {"BillItem", "CustInfo", "ExtData"})
            if (!f[m].isNull()) EXPECT_TRUE(AllStrings(f[m])) << m;
        for (const std::string& m : f.getMemberNames())
            if (m != "BillItem" && m != "CustInfo" && m != "ExtData") EXPECT_TRUE(f[m].isString()) << m;
        c.check(f);
    }
    // An empty or unknown order code gives an empty path and no file, which is why K5 is missing
    // from the folder list below.
    EXPECT_TRUE(Sale(L"", L"K5").IsEmpty());
    EXPECT_TRUE(Sale(L"NOSUCH", L"K5").IsEmpty());
    EXPECT_NE(LogText().find(L"找不到云订单主单数据！"), std::wstring::npos);
    EXPECT_EQ(Files("CloudSend"), (std::vector<std::string>{"K1.json", "K2.json", "K3.json", "K4.json"}));
}

TEST_F(CloudOrderFileTest, ARepeatedKeyReplacesItsFileAndAFailedWriteLeavesTheEarlierOne)
{
    ASSERT_FALSE(Sale(L"XD1", L"K1").IsEmpty());
    ASSERT_FALSE(Sale(L"XD2", L"K1").IsEmpty());
    // Both calls used the key K1, and the later order XD2 is the one found in the file.
    EXPECT_EQ(ParseJson(ReadFileBytes(Path("CloudSend/K1.json")))["BillCode"], "XD2");
    const std::string whole = ReadFileBytes(Path("CloudSend/K1.json"));
    // The temporary name cannot be written: the key's earlier file stays
    // whole and nothing else is left.
    std::filesystem::create_directories(Path("CloudSend/K1.json.tmp/x"));
    // The folder at the temporary name holds another one, so it can neither be opened as a file
    // nor removed by a plain delete. The save must fail before it touches the finished file.
    EXPECT_TRUE(Sale(L"XD1", L"K1").IsEmpty());
    EXPECT_EQ(ReadFileBytes(Path("CloudSend/K1.json")), whole);
    EXPECT_NE(LogText().find(L"MakeSaleOrderExchangeData ERROR REQFILEKEY"), std::wstring::npos);
    // A key that would leave the folder is refused.
    EXPECT_TRUE(Sale(L"XD1", L"../K9").IsEmpty());
    // Seen from CloudSend, "../K9" points to the program folder, so that is where a stray file
    // would appear.
    EXPECT_FALSE(std::filesystem::exists(Path("K9.json")));
}

// The file one shop writes is what another shop stores: a second program
// folder with a database of its own.
TEST_F(CloudOrderFileTest, AnOrderFileSentIsStoredByTheOtherShopWithItsLines)
{
    const std::string other = MakeTempFolder("velpeer");
    // VACUUM INTO writes a full copy of the open database to a new file, which gives the second
    // shop the same tables without closing the first. The target must not exist with content yet.
    Exec((L"VACUUM INTO '" + CString((other + "/VelDB.db").c_str()) + L"'").GetString());
    // The receiver keeps P2 only, under the same keys.
    const CString path = Sale(L"XD1", L"RT1");
    ASSERT_FALSE(path.IsEmpty());
    const std::string text = ReadFileBytes(Path("CloudSend/RT1.json"));

    // One connection serves both shops in turn. It is closed before the program folder changes, so
    // that database and packet files belong to the same shop when the order is stored.
    db().CloseDB();
    vel::SetProgramFolder(CString(other.c_str()));
    db().OpenDB(CString(other.c_str()) + L"/VelDB.db");
    // Removing the items, the other products and the customers makes this a shop that cannot
    // resolve P1/I2 and has to add the customer from the file.
    Exec(L"DELETE FROM T_ProdItem");
    Exec(L"DELETE FROM T_Prod WHERE ProdID<>'P2'");
    Exec(L"DELETE FROM T_Customer");
    const bool saved = CVelDataCommon::SaveCloudOrder(2, ParseJson(text));
    // The results are copied into plain variables while the second database is open, and checked
    // only after the switch back. A failing ASSERT in between would return with the program still
    // on the other folder.
    std::vector<std::wstring> lines = AllRowsAsText(CVelDataCommon::GetCloudOrderItems(L"RT1"));
    const CString company = Scalar(L"SELECT CompanyName FROM T_CloudOrderMain WHERE OrderKey='RT1'");
    const int customers = Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustCode='C1' AND Remark LIKE '%云订单客户%'");
    db().CloseDB();
    vel::SetProgramFolder(Folder());
    db().OpenDB(Folder() + L"/VelDB.db");
    // Removed only after the connection has left it, since an open database file can block the
    // deletion.
    RemoveTree(other);

    EXPECT_TRUE(saved);
    EXPECT_EQ(company, L"张三");
    EXPECT_EQ(customers, 1);
    // Both lines are indexed below, and reading past the end of a vector is undefined, so a wrong
    // count has to stop the test.
    ASSERT_EQ(lines.size(), 2u);
    // P1 is unknown to the receiver: name, code and unit come from the file, and the local product
    // is null.
    for (const wchar_t* part : {L"ProdID=P1|", L"ProdItemID=I2|", L"ProdName=衬衫|", L"ProdCode=C100|",
                                L"ProdCount=2|", L"ProdAmount=196|", L"UnitName=件|", L"SKUVal0=v0|",
                                L"ItemRemark=行一|", L"LProdID=<null>|"})
        EXPECT_NE(lines[0].find(part), std::wstring::npos) << CString(part) << "\n" << CString(lines[0].c_str());
    // P2 is known under the same key, so the line also shows the receiver's own name and sale
    // price.
    for (const wchar_t* part : {L"ProdID=P2|", L"ProdName=裤子|", L"ProdAmount=60|", L"LProdID=P2|", L"LProdName=裤子|",
                                L"LSalePrice=60|"})
        EXPECT_NE(lines[1].find(part), std::wstring::npos) << CString(part) << "\n" << CString(lines[1].c_str());
}

// ---------------------------------------------------------------- indexes

using CloudOrderIndexTest = IndexUpgradeTest;

TEST_F(CloudOrderIndexTest, StoreLooksItsRowsUpByIndexOnNewAndOlderDatabases)
{
    // Each pair is an index and a query meant to use it. The last one joins lines to mappings by
    // the other shop's product and item; without an index on that pair, each line of an order
    // could need a scan of the whole mapping table.
    ExpectOpeningMakesIndexes({
        {L"CLOUDORDER_KEYINDEX", L"SELECT * FROM T_CloudOrderMain WHERE OrderKey='k'"},
        {L"CLOUDORDERITEM_KEYINDEX", L"SELECT * FROM T_CloudOrderItem WHERE OrderKey='k'"},
        {L"CLOUDPROD_CLOUDINDEX",
         L"SELECT * FROM T_CloudOrderItem A LEFT JOIN T_CloudProd C ON A.ProdID=C.CloudProdID AND "
         L"A.ProdItemID=C.CloudProdItemID WHERE A.OrderKey='k'"},
    });
}

} // namespace
} // namespace vel::testing
