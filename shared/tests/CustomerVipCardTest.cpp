// Member card, coupon and product-type look-ups, card numbers registered from
// card-number rules or the mobile service, and card deletions sent to it.
#include "DBAdapterFixture.h"

#include "CustomerBLL.h"
#include "MobServiceStandIn.h"
#include "Util.h"
#include "VelServerUrlEx.h"

#include <chrono>
#include <memory>
#include <string>

namespace vel::testing {
namespace {

class VipCardLookupTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        // One row for each owner case: a name with its telephone, the same name stored as
        // name_tel, a row of CustType 2, and a customer with an empty telephone.
        Exec(L"INSERT INTO T_Customer(ID,CustType,CustCode,CustName,SearchCode,Tel) VALUES "
             L"(41,1,'C1','张三','zs','13800000001'),(42,1,'C2','张三_13900000002','zs','13900000002'),"
             L"(43,2,'S1','李四','ls','13700000003'),(44,1,'C4','王五','ww','')");
    }
    // The number goes into the SQL as it is, so a caller doubles any quote in it. In SQLite one
    // NULL column makes the whole joined text NULL, so the row must have all four columns filled
    // for the parts to show.
    CString CardState(const wchar_t* cardNo)
    {
        CString sql;
        sql.Format(L"SELECT CustCode||'|'||CustName||'|'||InitPassword||'|'||UpdateDate FROM T_VipCard WHERE CardNo='%s'",
                   cardNo);
        return Scalar(sql);
    }
};

// The answer depends on CardType: rows of type 256 and 512 leave it false, and one row of type
// 1024 turns it true.
TEST_F(VipCardLookupTest, OnlyStoredValueCardsCount)
{
    CCustomerBLL bll;
    Exec(L"INSERT INTO T_VipCard(CardID,CardNo,CardType,CustCode,CustName,ShopName) VALUES ('K1','1001',256,'C0','n','s'),('K2','1002',512,'C0','n','s')");
    EXPECT_FALSE(bll.GetVipCardCount());
    Exec(L"INSERT INTO T_VipCard(CardID,CardNo,CardType,CustCode,CustName,ShopName) VALUES ('K3','1003',1024,'C0','n','s')");
    EXPECT_TRUE(bll.GetVipCardCount());
}

// The path goes from BillID to BillListExID, which the operation row holds in CardID. O-use is
// inserted before O-issue on the same card, so a look-up that ignored OptType 0 could return the
// wrong one. XSD2 has an extension row without operations, XSD3 has neither, and the quote in X'1
// must not break the SQL.
TEST_F(VipCardLookupTest, TheIssueOfTheCardSoldOnABill)
{
    Exec(L"INSERT INTO T_BillListExtend(BillListExID,BillID) VALUES ('EX1','XSD1'),('EX2','XSD2');"
         L"INSERT INTO T_VipCardOptList(OptID,CardID,CardNo,OptType,ShopName) VALUES ('O-use','EX1','1001',1,'s'),"
         L"('O-issue','EX1','1001',0,'s');");
    const struct {
        const wchar_t* bill;
        const wchar_t* opt;
    } cases[] = {{L"XSD1", L"O-issue"}, {L"XSD2", L""}, {L"XSD3", L""}, {L"X'1", L""}};
    for (const auto& c : cases) EXPECT_EQ(CCustomerBLL().GetCardOptIDByBillCode(c.bill), c.opt) << c.bill;
}

TEST_F(VipCardLookupTest, PrintDataOfAnOperation)
{
    // SumAddAmount is AddAmount plus FreeAmount: 100+20=120 for K1 and 1+0=1 for K2. K2 holds a
    // balance of 7, yet its expected SumLeaveAmount is 0.
    Exec(L"INSERT INTO T_VipCard(CardID,CardNo,CardName,CardType,AddAmount,FreeAmount,UsedAmount,LeaveAmount,StartDate,"
         L"EndDate,CustCode,CustName,ShopName) VALUES ('K1','1001','储值卡',1024,100,20,30,90,'2024-01-01','2025-01-01','C0','n','s'),"
         L"('K2','2002','年卡',512,1,0,3,7,'2024-01-01','2024-12-31','C0','n','s')");
    // The printed name loses surrounding spaces and the digits, underscore or dash at its end:
    // 张三_13 becomes 张三, and 123_45 leaves nothing. Digits inside a name stay, as A1b shows. IsFree
    // reads 是 when IsTongji is 0.
    struct Case {
        const wchar_t* owner;
        const wchar_t* card;
        int type, tongji;
        const wchar_t* row; // CustName|AddAmount|IsFree|SumAddAmount|SumLeaveAmount|CardName
    } cases[] = {
        {L"张三_13", L"K1", 2, 1, L"张三|50|否|120|90|储值卡"},
        {L"张三-5", L"K1", 1, 0, L"张三|50|是|120|90|储值卡"},
        {L"123_45", L"K1", 1, 1, L"|50|否|120|90|储值卡"},
        {L"A1b", L"K1", 1, 1, L"A1b|50|否|120|90|储值卡"},
        {L" 张三丰 ", L"K1", 1, 1, L"张三丰|50|否|120|90|储值卡"},
        // A use of a period card shows no amount and no balance.
        {L"O'Brien7", L"K2", 1, 1, L"O'Brien|0|否|1|0|年卡"},
        {L"王五", L"K2", 2, 1, L"王五|50|否|1|0|年卡"},
    };
    int n = 0;
    for (const Case& c : cases) {
        CString sql, opt;
        opt.Format(L"OPT%d", ++n);
        CString owner = c.owner;
        owner.Replace(L"'", L"''");
        // CardNo 'x' matches no card, so the expected card name and sums can only be found through
        // CardID. The std::wstring makes the K2 test compare text; two plain pointers would
        // compare addresses.
        sql.Format(L"INSERT INTO T_VipCardOptList(OptID,CustName,CardID,CardNo,CardType,OptType,AddAmount,IsTongji,ShopName) "
                   L"VALUES ('%s','%s','%s','x',%d,%d,50,%d,'s')",
                   opt.GetString(), owner.GetString(), c.card, c.card == std::wstring(L"K2") ? 512 : 1024, c.type,
                   c.tongji);
        Exec(sql);
        CppSQLite3Query q = CCustomerBLL().GetVipCardOpt(opt);
        ASSERT_FALSE(q.eof()) << c.owner;
        CString row;
        // A NULL amount reads as -1 here, so it cannot pass for the 0 expected of a period card.
        // %g drops trailing zeros, which is why the rows say 50 and not 50.000000.
        row.Format(L"%s|%g|%s|%g|%g|%s", q.getStringField(L"CustName", L""), q.getFloatField(L"AddAmount", -1),
                   q.getStringField(L"IsFree", L""), q.getFloatField(L"SumAddAmount", -1),
                   q.getFloatField(L"SumLeaveAmount", -1), q.getStringField(L"CardName", L""));
        EXPECT_EQ(row, c.row) << c.owner;
    }
    // An empty operation ID gives a query without columns, so a caller can tell it from a result
    // by numFields.
    EXPECT_EQ(CCustomerBLL().GetVipCardOpt(L"").numFields(), 0);
}

TEST_F(VipCardLookupTest, ANewOwnerForACard)
{
    // The stored number is 88'01. SQL written in the test doubles the quote, while the method is
    // given the plain number and has to escape it itself.
    Exec(L"INSERT INTO T_VipCard(CardID,CardNo,CustCode,CustName,UpdateDate,ShopName) VALUES ('K1','88''01','C0','旧','2024','s')");
    Exec(L"INSERT INTO T_VipCardOptList(OptID,CardID,CardNo,CustCode,CustName,UpdateDate,ShopName) VALUES ('O1','K1','88''01','C0',"
         L"'旧','2024','s')");
    EXPECT_TRUE(CCustomerBLL().UpdateVipCardCust(L"88'01", L"C9", L"O'Neil", L"139'0"));
    // The telephone argument ends up in InitPassword, and UpdateDate goes from 2024 to empty in
    // the card and in its operations alike.
    EXPECT_EQ(CardState(L"88''01"), L"C9|O'Neil|139'0|");
    EXPECT_EQ(Scalar(L"SELECT CustCode||'|'||CustName||'|'||UpdateDate FROM T_VipCardOptList"), L"C9|O'Neil|");
    // When the operations cannot follow, the caller hears of it.
    Exec(L"CREATE TRIGGER keep_owner BEFORE UPDATE ON T_VipCardOptList BEGIN SELECT RAISE(ABORT,'refused'); END;");
    // The trigger refuses only the update of T_VipCardOptList, so the FALSE comes from the second
    // table although the card's own row could be written.
    EXPECT_FALSE(CCustomerBLL().UpdateVipCardCust(L"88'01", L"C1", L"张三", L"1"));
    EXPECT_NE(LogText().find(L"UpdateVipCardCust"), std::wstring::npos);
}

// A name whose telephone matches gives that customer. If the telephone differs, the name is looked
// up again as name_tel: 张三 with 13900000002 finds 张三_13900000002, ID 42. With 13500000000 there is
// no such row, so the ID is -1 but the code is C1, which sets this case apart from an unknown
// name, where both are blank.
TEST_F(VipCardLookupTest, TheOwnerOfANewCard)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* tel;
        int id;
        const wchar_t* code;
    } cases[] = {
        {L"张三", L"13800000001", 41, L"C1"},
        // The name is taken by another telephone, and name_tel exists.
        {L"张三", L"13900000002", 42, L"C2"},
        // Taken, and no name_tel yet: the code tells the caller so.
        {L"张三", L"13500000000", -1, L"C1"},
        {L"李四", L"13700000003", -1, L""}, // a supplier is no owner
        {L"赵六", L"1", -1, L""},
        {L"王五", L"", 44, L"C4"},
        {L"x' OR '1'='1", L"", -1, L""},
    };
    for (const Case& c : cases) {
        // Starting from a stale text shows that the method clears the code when it finds nobody,
        // so a caller may pass a used variable.
        CString code = L"stale";
        EXPECT_EQ(CCustomerBLL().FindCardOwner(c.name, c.tel, code), c.id) << c.name << c.tel;
        EXPECT_EQ(code, c.code) << c.name << c.tel;
    }
}

TEST_F(VipCardLookupTest, ReturnedCardsAreFoundByTheirNumber)
{
    // A returned card keeps its number followed by -退卡 and a time stamp. K2 would match but for
    // its 11 characters, and K3 but for its Status of 1.
    Exec(L"INSERT INTO T_VipCard(CardID,CardNo,Status,CustCode,CustName,ShopName) VALUES ('K1','123456789012-退卡202403051230',2,'C0','n','s'),"
         L"('K2','12345678901-退卡202403051230',2,'C0','n','s'),('K3','999999999999-退卡202403051230',1,'C0','n','s'),"
         L"('K4','12345_789012-退卡202403051230',2,'C0','n','s')");
    // Taken as a pattern, 12345%789012 would match the returned 123456789012, with % standing for
    // the 6. The underscore is likewise compared as itself and finds K4.
    const struct {
        const wchar_t* no;
        BOOL refunded;
    } cases[] = {
        {L"123456789012", TRUE},
        {L"12345678901", FALSE}, // 11 characters: never asked
        {L"999999999999", FALSE}, // not returned
        {L"1234567890", FALSE},
        {L"12345%789012", FALSE}, // no pattern characters
        {L"12345_789012", TRUE},
        {L"123456789013", FALSE},
    };
    for (const auto& c : cases) EXPECT_EQ(CCustomerBLL().VipCardIsRefund(c.no), c.refunded) << c.no;
}

TEST_F(VipCardLookupTest, CouponsUsedByABill)
{
    Exec(L"INSERT INTO T_Coupons(CouponNo,Amount,Status) VALUES ('Q1',10,0),('Q2',20,0),('Q''3',5,0),('Q4',5,0)");
    CStringArray nos;
    nos.Add(L"Q1");
    nos.Add(L"Q'3");
    nos.Add(L"NONE");
    // A number without a coupon, such as NONE, is passed over and the call still succeeds.
    EXPECT_TRUE(CCustomerBLL().SaveCoupons(L"XSD'1", nos));
    // Without ifnull the NULL columns of an unused coupon would make its whole text NULL, and
    // group_concat would skip it. Q2 and Q4 must show up untouched, as Q2::0:0. A used coupon gets
    // the bill, Status 1 and a date of 19 characters.
    EXPECT_EQ(Scalar(L"SELECT group_concat(CouponNo||':'||ifnull(BillCode,'')||':'||Status||':'||ifnull(length(UsedDate)=19,0),' ') "
                     L"FROM (SELECT * FROM T_Coupons ORDER BY ID)"),
              L"Q1:XSD'1:1:1 Q2::0:0 Q'3:XSD'1:1:1 Q4::0:0");
    EXPECT_TRUE(CCustomerBLL().SaveCoupons(L"XSD2", CStringArray()));
    {
        // The block ends the query before the table is dropped below; SQLite refuses to drop a
        // table that an open statement is still reading.
        CppSQLite3Query q = CCustomerBLL().GetCouponsInfo(L"Q'3");
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.getFloatField(L"Amount", 0), 5);
    }
    // An error is a failure, logged, and reaches no caller.
    Exec(L"DROP TABLE T_Coupons");
    // Both methods catch the database error themselves: one answers FALSE, the other a query
    // without columns.
    EXPECT_FALSE(CCustomerBLL().SaveCoupons(L"XSD3", nos));
    EXPECT_EQ(CCustomerBLL().GetCouponsInfo(L"Q1").numFields(), 0);
    EXPECT_NE(LogText().find(L"CCustomerBLL::SaveCoupons:Error +"), std::wstring::npos);
}

// The list leaves out the type asked for, quotes each ID and doubles quotes inside it, so it can
// be placed in an SQL IN list. Depth first means that A1 and A2 follow A before B appears. In the
// loop, L1 leads to L2 and back to L1, which is listed once before the walk stops.
TEST_F(VipCardLookupTest, ProductTypesBelowATypeDepthFirst)
{
    Exec(L"INSERT INTO T_ProdType(ProdTypeID,ProdTypeName,ParentID) VALUES ('T','顶','0'),('A','甲','T'),('B','乙','T'),"
         L"('A1','甲一','A'),('A2','甲二','A'),('B1','乙一','B'),('X''1','怪','B1'),"
         // A loop in the data ends the walk instead of the program.
         L"('L1','环一','L2'),('L2','环二','L1')");
    const struct {
        const wchar_t* type;
        const wchar_t* list;
    } cases[] = {
        {L"T", L"'A','A1','A2','B','B1','X''1'"},
        {L"B", L"'B1','X''1'"},
        {L"A1", L""},
        {L"", L""},
        {L"L1", L"'L2','L1'"},
    };
    for (const auto& c : cases) {
        CString list;
        CCustomerBLL().GetProdTypeTree(c.type, list);
        EXPECT_EQ(list, c.list) << c.type;
    }
    Exec(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('U1','张')");
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,UnitID) VALUES ('P1','会员''卡','U1')");
    // The unit's name is not in T_Prod; it has to be fetched from T_Unit through UnitID U1.
    CppSQLite3Query q = CCustomerBLL().GetProdByName(L"会员'卡");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(CString(q.getStringField(L"UnitName", L"")), L"张");
}

// ---- card numbers from rules and from the mobile service ----

class VipCardWebTest : public DBAdapterTest {
protected:
    static constexpr const char* kBasePath = "/velhubMob/intf_queryVipcardBaseInfo";
    static constexpr const char* kDeletePath = "/velhubMob/intf_updateVipcard";
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        server = std::make_unique<StandInServer>();
        // The server must exist first, because its address is what the program is pointed at.
        UseMobServer(*server);
        SetValue(L"APPACCOUNT", L"boss");
        // Rule: from position 3, two characters "88", ten characters in all.
        Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('R0','P-none','',4),('R1','P-three','3|2|88',4),"
             L"('R2','P-rule','3|2|88|10',4),('R3','P-later','1|1|9|10',4)");
        // P-later has a rule but no product row. A rule registers its SKUName directly as the
        // product ID, so that is enough.
        Exec(L"INSERT INTO T_Prod(ProdID,ProdName) VALUES ('P-web','金卡'),('P-rule','规则卡')");
    }
    void TearDown() override
    {
        // The settings are loaded through a static call and outlive this object, so they are read
        // again last, after the base fixture has cleared its values.
        server.reset();
        DBAdapterTest::TearDown();
        CVelServerUrlEx::LoadSettings();
    }
    std::string CardData(const std::string& json) const { return MobCardData(*server, json); }
    // BillDate is the day of the run, so only its length is compared; 10 fits a form such as
    // 2024-03-05. A number that was not registered gives an empty text.
    CString Registered(const wchar_t* no)
    {
        CString sql;
        sql.Format(L"SELECT ProdID||'|'||BillType||'|'||IMEIPwd||'|'||IMEICount||'|'||length(BillDate) FROM T_ProdIMEI "
                   L"WHERE IMEINO='%s'",
                   no);
        return Scalar(sql);
    }
    std::unique_ptr<StandInServer> server;
};

TEST_F(VipCardWebTest, RulesRegisterNumbersWithoutAsking)
{
    // In 1288567890 the third and fourth characters are 88 and the length is 10, so P-rule takes
    // it. 9288567890 also begins with 9 as P-later wants, but P-rule stands earlier. The
    // nine-character number shows that P-three, whose rule lacks a length, takes nothing.
    const struct {
        const wchar_t* no;
        const wchar_t* importSetting;
        BOOL known;
        const wchar_t* row;
    } cases[] = {
        {L"1288567890", L"1", TRUE, L"P-rule|手动添加||1|10"},
        {L"128856789", L"1", FALSE, L""}, // nine characters
        {L"12885678901", L"1", FALSE, L""},
        {L"1289567890", L"1", FALSE, L""},
        {L"9288567890", L"1", TRUE, L"P-rule|手动添加||1|10"}, // the first matching rule wins
        {L"9000000000", L"1", TRUE, L"P-later|手动添加||1|10"},
        {L"2288567890", L"0", FALSE, L""}, // rules off: the service is asked
    };
    server->SetAnswer(kBasePath, MobReply("0-3"));
    for (const auto& c : cases) {
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"IMPORTCARDNO", c.importSetting);
        EXPECT_EQ(CCustomerBLL().GetVipCardBaseInfo(c.no), c.known) << c.no;
        EXPECT_EQ(Registered(c.no), c.row) << c.no;
    }
    // Four numbers were asked for: the three that fit no rule, and the one tried with the rules
    // off.
    EXPECT_EQ(server->Count(kBasePath), 4);
    // A number already known is answered at once, even without an account.
    SetValue(L"APPACCOUNT", L"");
    EXPECT_TRUE(CCustomerBLL().GetVipCardBaseInfo(L"1288567890"));
    EXPECT_EQ(server->Count(kBasePath), 4);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdIMEI WHERE IMEINO='1288567890'"), 1);
}

TEST_F(VipCardWebTest, EveryKindOfReply)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"IMPORTCARDNO", L"0");
    // Each case has a card number of its own, because a registered number is answered from the
    // table without a request. A log of nullptr means the log is not checked, not that it must be
    // empty.
    struct Case {
        const char* name;
        std::string body;
        const wchar_t* no;
        BOOL known;
        const wchar_t* row;
        const wchar_t* log; // expected in the log, or nullptr
    } cases[] = {
        {"no account", "001", L"A01", FALSE, L"", L"账号密码错误或不存在。"},
        {"server error", "002", L"A02", FALSE, L"", L"服务器异常。"},
        {"transport error", "xxError", L"A03", FALSE, L"", L"服务器异常。"},
        {"no such card", "0-3", L"A04", FALSE, L"", L"客户资料不存在，请稍候重试！"},
        {"-3 at the front is taken as data", "-3", L"A05", FALSE, L"", L"CVipCardDlg::GetWebVipCard()-3"},
        {"data without card base data", CardData("{\"cardInfo\":{}}"), L"A06", FALSE, L"", nullptr},
        {"card base data that is null", CardData("{\"cardBaseInfo\":null}"), L"A07", FALSE, L"", nullptr},
        {"no product of that name", CardData("{\"cardBaseInfo\":{\"cardName\":\"银卡\",\"initPassWord\":\"1\"}}"),
         L"A08", FALSE, L"", nullptr},
        {"the card name gives the product",
         CardData("{\"cardBaseInfo\":{\"cardName\":\"金卡\",\"initPassWord\":\"8'8\"}}"), L"A09", TRUE,
         L"P-web|手动添加|8'8|1|10", nullptr},
        {"an empty password stays empty", CardData("{\"cardBaseInfo\":{\"cardName\":\"金卡\"}}"), L"A10", TRUE,
         L"P-web|手动添加||1|10", nullptr},
        // Rules off for registering, still used to choose the product.
        {"the rule chooses before the name",
         CardData("{\"cardBaseInfo\":{\"cardName\":\"金卡\",\"initPassWord\":\"7\"}}"), L"3388567890", TRUE,
         L"P-rule|手动添加|7|1|10", nullptr},
    };
    for (const Case& c : cases) {
        server->SetAnswer(kBasePath, MobReply(c.body));
        EXPECT_EQ(CCustomerBLL().GetVipCardBaseInfo(c.no), c.known) << c.name;
        EXPECT_EQ(Registered(c.no), c.row) << c.name;
        if (c.log) {
            EXPECT_NE(LogText().find(c.log), std::wstring::npos) << c.name;
        }
        // The service got the account and the number, encrypted.
        const StandInRequest req = server->Last(kBasePath);
        EXPECT_TRUE(req.paramOk) << c.name;
        EXPECT_EQ(req.Field("userName"), "boss") << c.name;
        // The service receives the card number under the name fileKey.
        EXPECT_EQ(req.Field("fileKey"), CString(c.no).ToUtf8()) << c.name;
    }
    EXPECT_TRUE(server->Problems().empty());
    // Without an account nothing is sent.
    SetValue(L"APPACCOUNT", L"");
    const int sent = server->Count(kBasePath);
    EXPECT_FALSE(CCustomerBLL().GetVipCardBaseInfo(L"A99"));
    EXPECT_EQ(server->Count(kBasePath), sent);
}

TEST_F(VipCardWebTest, ASlowServiceIsGivenUpAfterFiveSeconds)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"IMPORTCARDNO", L"0");
    // The delay of 8000 ms is well beyond the five seconds, so the reply cannot arrive in time on
    // a slow machine either.
    server->SetAnswer(kBasePath, MobReply(CardData("{\"cardBaseInfo\":{\"cardName\":\"金卡\"}}"), 8000));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(CCustomerBLL().GetVipCardBaseInfo(L"B01"));
    const auto waited = std::chrono::steady_clock::now() - start;
    // The request gave up by itself (the answer would have registered it).
    EXPECT_GE(waited, std::chrono::milliseconds(4500));
    EXPECT_EQ(Registered(L"B01"), L"");
    EXPECT_NE(LogText().find(L"服务器异常。"), std::wstring::npos);
}

TEST_F(VipCardWebTest, DeletionsCarryKeyAccountAndShop)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
    CCustomerBLL().DeleteWebVipCard(L"K-1");
    StandInRequest req = server->Last(kDeletePath);
    ASSERT_TRUE(req.paramOk);
    EXPECT_EQ(req.Field("key"), "K-1");
    EXPECT_EQ(req.Field("userName"), "boss");
    EXPECT_EQ(req.Field("shopName"), "总店");
    // This check has to come before the failing replies, since the log keeps its text for the
    // whole test.
    EXPECT_EQ(LogText().find(L"错误代码"), std::wstring::npos);
    // Server errors are logged; nothing is retried.
    for (const char* body : {"002", "Error"}) {
        server->SetAnswer(kDeletePath, MobReply(body));
        CCustomerBLL().DeleteWebVipCard(L"K-2");
    }
    EXPECT_NE(LogText().find(L"错误代码：002，服务器异常。"), std::wstring::npos);
    EXPECT_NE(LogText().find(L"错误代码：Error，服务器异常。"), std::wstring::npos);
    // One request for K-1 and one for each of the two failing replies make three; a retry would
    // raise the count.
    EXPECT_EQ(server->Count(kDeletePath), 3);
    // A key that would add a field of its own is not sent.
    CCustomerBLL().DeleteWebVipCard(L"K|shopName=x");
    EXPECT_EQ(server->Count(kDeletePath), 3);
    EXPECT_TRUE(server->Problems().empty());
}

} // namespace
} // namespace vel::testing
