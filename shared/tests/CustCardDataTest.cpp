// Member-card checks and look-ups, web card data, one-column updates and the
// small look-ups of the customer module.
#include "DBAdapterFixture.h"
#include "JsonHelper.h"
#include "VelDataCommon.h"

namespace vel::testing {
namespace {

// Runs CVelDataCommon against database tables: a test writes its rows with Exec or Card, calls the
// function, then checks the returned query or reads the tables back through Scalar and Count. Rows
// stay in place for the rest of a test, so later expectations depend on earlier inserts and on
// their order. Input variants sit in local case tables whose loops print the case on failure.
// Several checks pass text containing quotes, to show that it is matched or stored as plain text
// and never becomes part of a statement.
class CustCardDataTest : public DBAdapterTest {
protected:
    // The arguments are pasted into the SQL text as they are, so a quote in a name has to arrive
    // doubled (O''Neil), and leave must be a valid SQL number because it stands unquoted. All
    // cards share customer code C1, the shop and the phone number, which goes into InitPassWord.
    void Card(const wchar_t* id, int type, const wchar_t* leave, const wchar_t* end, const wchar_t* no = L"N0",
              const wchar_t* cust = L"持卡人", int status = 1)
    {
        CString sql;
        sql.Format(L"INSERT INTO T_VipCard(CardID,CustCode,CustName,CardNo,CardType,ShopName,InitPassWord,LeaveAmount,"
                   L"EndDate,Status) VALUES ('%s','C1','%s','%s',%d,'本店','13900000000',%s,'%s',%d)",
                   id, cust, no, type, leave, end, status);
        Exec(sql);
    }
    Json::Value Parse(const char* text) { return CJsonHelper::ParseJsonData(CString(text)); }
    // Keeps two empty outcomes apart: -1 for a null query, meaning no result set exists, and 0 for
    // one without rows. The null test has to come before eof() and nextRow().
    static int Rows(CppSQLite3Query q)
    {
        if (q.isNull()) return -1;
        int n = 0;
        for (; !q.eof(); q.nextRow()) ++n;
        return n;
    }
};

// The end date is the last valid day: COUNT ends on 2030-06-30 and passes that day but fails on
// 07-01, with the same text as too few times. An empty end date means no expiry for the 1024 card,
// yet the 512 card counts as expired without one. PERIOD2 passes with a remaining amount of 0, so
// only the date matters there. The whole balance may be spent: 100.5 passes, 100.51 does not.
TEST_F(CustCardDataTest, CardUseIsCheckedByKindAmountAndDate)
{
    Card(L"COUNT", 256, L"5", L"2030-06-30");
    Card(L"COUNTOLD", 256, L"5", L"2020-01-01");
    Card(L"VALUE", 1024, L"100.5", L"");
    Card(L"PERIOD", 512, L"0", L"");
    Card(L"PERIOD2", 512, L"0", L"2030-06-30");
    Card(L"NONE", 1, L"5", L"");
    const wchar_t* kMoreTimes = L"剩余次数小于本次次数，请充值或输入合适次数！";
    const wchar_t* kZeroTimes = L"本次消费不能为0，请输入合适次数！";
    const wchar_t* kMoreMoney = L"剩余金额小于本次消费，请充值或者重新购买！";
    struct Case {
        const wchar_t* card;
        const wchar_t* value;
        const wchar_t* date;
        bool allowed;
        const wchar_t* message; // nullptr: the error text stays untouched
    } cases[] = {
        {L"COUNT", L"5", L"2030-06-30", true, nullptr},
        {L"COUNT", L"6", L"2030-06-30", false, kMoreTimes},
        {L"COUNT", L"0", L"2030-06-30", false, kZeroTimes},
        {L"COUNT", L"1", L"2030-07-01", false, kMoreTimes},
        {L"COUNTOLD", L"1", L"2024-01-01", false, kMoreTimes},
        {L"VALUE", L"100.5", L"2099-01-01", true, nullptr},
        {L"VALUE", L"100.51", L"2024-01-01", false, kMoreMoney},
        {L"VALUE", L"-1", L"2024-01-01", false, kMoreMoney},
        {L"VALUE", L"0", L"2024-01-01", false, L"本次消费不能为0，请输入合适的金额！"},
        {L"PERIOD", L"1", L"2024-01-01", false, L"会员卡已到期，请续费或者重新购买！"},
        {L"PERIOD2", L"1", L"2024-01-01", true, nullptr},
        {L"NONE", L"1", L"2024-01-01", false, nullptr},
        {L"MISSING", L"1", L"2024-01-01", false, nullptr},
    };
    for (const Case& c : cases) {
        // Seeded with a marker so that a refusal without a message, as for NONE and MISSING, can
        // be told from one that clears the text.
        CString error = L"untouched";
        EXPECT_EQ(CVelDataCommon::VipCardValidate(c.card, c.value, c.date, error) != FALSE, c.allowed)
            << CString(c.card).GetString() << L" " << c.value;
        EXPECT_EQ(error, c.message ? c.message : L"untouched") << CString(c.card).GetString() << L" " << c.value;
    }
}

TEST_F(CustCardDataTest, SerialPasswordsSoldCardsAndLookups)
{
    Exec(L"INSERT INTO T_ProdIMEI(IMEINO,IMEIPwd,ProdID) VALUES ('SN1','123','P'),('SN2',NULL,'P')");
    // Starts non-empty to prove that the NULL password of SN2 overwrites it with an empty string.
    CString pwd = L"x";
    // TRUE means the serial number exists, not that it has a password; the caller has to look at
    // pwd for that. SN3, which has no row, gives FALSE.
    EXPECT_TRUE(CVelDataCommon::VipCardIsHavePsw(L"SN2", pwd));
    EXPECT_EQ(pwd, L"");
    EXPECT_TRUE(CVelDataCommon::VipCardIsHavePsw(L"SN1", pwd));
    EXPECT_EQ(pwd, L"123");
    EXPECT_FALSE(CVelDataCommon::VipCardIsHavePsw(L"SN3", pwd));

    Card(L"K1", 256, L"5", L"2099-01-01", L"8001");
    Card(L"K2", 256, L"5", L"2099-01-01", L"8002", L"持卡人");
    // Ties card K1 to bill XSD-A; BillListExID holds the card's ID, while the check below is asked
    // by card number.
    Exec(L"INSERT INTO T_BillListExtend(BillListExID,BillID) VALUES ('K1','XSD-A')");
    // A card counts as used only when a bill other than the given one holds it. 8001 is on XSD-A,
    // so XSD-B finds it taken, while XSD-A itself may be saved again.
    EXPECT_TRUE(CVelDataCommon::VipCardIsUsed(L"8001", L"XSD-B"));
    EXPECT_FALSE(CVelDataCommon::VipCardIsUsed(L"8001", L"XSD-A"));
    EXPECT_FALSE(CVelDataCommon::VipCardIsUsed(L"8002", L"XSD-B"));

    // K1 and K2 carry the same holder name, and the card inserted second is the one expected.
    EXPECT_EQ(CVelDataCommon::GetVIPCardNoByCustName(L"持卡人"), L"8002");
    EXPECT_EQ(CVelDataCommon::GetVIPCardNoByCustName(L""), L"");
    // With neither number nor ID there is no query at all, hence -1 and not 0. Callers must test
    // isNull() before reading.
    EXPECT_EQ(Rows(CVelDataCommon::GetVipCardInfo(L"", L"")), -1);
    // Number and ID name two different cards here. One row shows that a single key decides:
    // matching either would give 2, matching both would give 0.
    EXPECT_EQ(Rows(CVelDataCommon::GetVipCardInfo(L"8002", L"K1")), 1);
    CppSQLite3Query byNo = CVelDataCommon::GetVipCardInfo(L"8002", L"");
    ASSERT_FALSE(byNo.eof());
    EXPECT_EQ(byNo.getStringField(L"CardID"), L"K2");
}

TEST_F(CustCardDataTest, CardListSearchTextIsData)
{
    Card(L"L1", 1024, L"10", L"2099-01-01", L"A100");
    // Expired in 2000, so it drops out when the second argument of GetCustCardList is 0 and
    // appears when it is 1. The doubled quote is stored as O'Neil.
    Card(L"L2", 256, L"3", L"2000-01-01", L"A200", L"O''Neil");
    CString sql;
    EXPECT_EQ(Rows(CVelDataCommon::GetCustCardList(L"A", 0, sql)), 1);   // live cards only
    EXPECT_EQ(Rows(CVelDataCommon::GetCustCardList(L"A", 1, sql)), 2);
    EXPECT_EQ(Rows(CVelDataCommon::GetCustCardList(L"O'Neil", 1, sql)), 1);
    EXPECT_EQ(Rows(CVelDataCommon::GetCustCardList(L"' OR 1=1 --", 1, sql)), 0);
    CppSQLite3Query q = CVelDataCommon::GetCustCardList(L"A100", 1, sql);
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getStringField(L"LeaveAmountTxt"), L"10元");
    EXPECT_EQ(q.getStringField(L"CardStatus"), L"正常");
    // The number was written only to InitPassWord by Card, so the list's Tel column must show that
    // field when no customer row supplies a phone.
    EXPECT_EQ(q.getStringField(L"Tel"), L"13900000000");

    // O1 tops up 50 and is counted (IsTongji 1); O2 is a later use of 5 with IsTongji 0. The
    // different dates make the order of the history testable.
    Exec(L"INSERT INTO T_VipCardOptList(OptID,CardID,CardNo,CardType,OptType,OptDate,CreateDate,ShopName,AddAmount,"
         L"GetAmount,IsDelete,IsTongji) VALUES ('O1','L1','A100',1024,2,'2024-03-01','2024-03-01 10:11:12','本店',50,50,0,1),"
         L"('O2','L1','A100',1024,1,'2024-03-02','2024-03-02 09:00:00','本店',5,5,0,0)");
    // Type -1 and an empty shop switch those filters off. The first row must be O2, so the newest
    // operation comes first, and its amount reads 免单 because IsTongji is 0, although GetAmount is
    // 5.
    CppSQLite3Query his = CVelDataCommon::GetVipOptHis(L"L1", -1, L"", L"2024-01-01", L"2024-12-31");
    ASSERT_FALSE(his.eof());
    EXPECT_EQ(his.getStringField(L"OptName"), L"消费");
    EXPECT_EQ(his.getStringField(L"GetAmountTxt"), L"免单");
    EXPECT_EQ(Rows(CVelDataCommon::GetVipOptHis(L"L1", 2, L"本店", L"2024-01-01", L"2024-12-31")), 1);
    // The quote in the card number is compared as text and matches nothing; the same call with
    // A100 below finds both operations.
    CppSQLite3Query stat = CVelDataCommon::GetVipOptStat(-1, L"2024-01-01", L"2024-12-31", L"A1'00", 0, 0, sql);
    EXPECT_TRUE(stat.eof());
    stat = CVelDataCommon::GetVipOptStat(-1, L"2024-01-01", L"2024-12-31", L"A100", 0, 1, sql);
    int groups = 0;
    for (; !stat.eof(); stat.nextRow()) {
        ++groups;
        // The top-up contributes its 50, while the use, stored with IsTongji 0, contributes 0 and
        // not its 5.
        const double expected = stat.getStringField(L"OptName") == L"充值" ? 50.0 : 0.0;
        EXPECT_DOUBLE_EQ(stat.getFloatField(L"RelGetAmount"), expected);
    }
    // Without this count the loop above would also pass on an empty result.
    EXPECT_EQ(groups, 2);
}

TEST_F(CustCardDataTest, CardNumberRulesFindTheCardProduct)
{
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,Status,TypeFlag) VALUES ('PR1','次卡','c1','1',256),"
         L"('PR2','储值卡','c2','1',1024)");
    // A rule is stored under the product ID plus -CARDRULE with Type 4. For 3|2|88|10 the two
    // characters from position 3 must be 88 and the number 10 long: 1288567890 fits, 1277567890
    // has 77 there. The second rule, 1|1|9, gives no length, so a leading 9 is not enough: 9000 is
    // found because it is a serial number of PR2, and 9001 is not.
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('PR1-CARDRULE','PR1','3|2|88|10',4),"
         L"('PR2-CARDRULE','PR2','1|1|9',4)");
    Exec(L"INSERT INTO T_ProdIMEI(IMEINO,ProdID,BillType) VALUES ('9000','PR2','手动添加')");
    struct Case {
        const wchar_t* number;
        const wchar_t* prod; // nullptr: no product
    } cases[] = {
        {L"1288567890", L"PR1"},
        {L"128856789", nullptr}, // wrong length
        {L"1277567890", nullptr},
        {L"9000", L"PR2"},       // rule without length: found through the serial number
        {L"9001", nullptr},
    };
    for (const Case& c : cases) {
        CppSQLite3Query q = CVelDataCommon::GetVipInfoByNo(c.number);
        // An unmatched number still returns a usable query that is simply at its end, unlike
        // GetVipCardInfo with empty keys.
        ASSERT_FALSE(q.isNull());
        if (!c.prod) {
            EXPECT_TRUE(q.eof()) << c.number;
            continue;
        }
        ASSERT_FALSE(q.eof()) << c.number;
        EXPECT_EQ(q.getStringField(L"ProdID"), c.prod);
    }
}

TEST_F(CustCardDataTest, WebCardKeepsTheOwnersBooks)
{
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Fax,QQ,CurAmount,InitAmount,BalanceAmount,"
         L"CurScore,Discount) VALUES (1,'WC1','网客','wk','','12345',30,5,80,7,95)");
    // Numbers arrive both as JSON numbers and as strings ("256", "2.5"), and either form has to be
    // accepted. The addAmount and leaveAmount in cardInfo differ on purpose from what the
    // operation totals add up to.
    const char* reply = R"({"cardInfo":{"cardID":"WEB1","custCode":"WC1","c_CustName":"网客","c_shopName":"总店",
        "cardNo":"9901","cardType":"256","shopName":"总店","addAmount":10,"leaveAmount":"4",
        "c_CustCode":"WC1","c_Tel":"1380","c_Fax":"0755-8","c_Sex":"男","c_InitAmount":99},
        "cardOptTypeList":[{"cardType":256,"optType":0,"addAmount":10,"freeAmount":2,"startDate":"2024-01-01",
        "endDate":"2025-01-01"},{"cardType":"256","optType":"2","addAmount":5.9,"freeAmount":0,"endDate":"2026-01-01"},
        {"cardType":256,"optType":1,"addAmount":3.5}],
        "cardOptList":[{"optID":"OP1","cardID":"WEB1","optType":1,"freeAmount":"2.5","isTongji":"0"}]})";
    ASSERT_TRUE(CVelDataCommon::SaveWebVipCardInfo(Parse(reply)));
    // Contact data comes from the reply: the name gains the shop as a suffix, and 男 is stored as
    // 1. QQ, the amounts, score and discount stay as they were locally, so the server's opening
    // debt of 99 must not replace the 5.
    EXPECT_EQ(Scalar(L"SELECT CustName||'|'||Fax||'|'||QQ||'|'||Tel||'|'||Sex||'|'||CurAmount||'|'||InitAmount||'|'||"
                     L"BalanceAmount||'|'||CurScore||'|'||Discount FROM T_Customer WHERE CustCode='WC1'"),
              L"网客_总店|0755-8|12345|1380|1|30|5|80|7|95");
    // The totals replace the figures of cardInfo. A 256 card drops fractions per entry: added 10 +
    // 5 (from 5.9) = 15, free 2, used 3 (from 3.5), left 15 + 2 - 3 = 14. The end date is the
    // later of the two sent.
    EXPECT_EQ(Scalar(L"SELECT AddAmount||'|'||FreeAmount||'|'||UsedAmount||'|'||LeaveAmount||'|'||EndDate FROM T_VipCard "
                     L"WHERE CardID='WEB1'"),
              L"15|2|3|14|2026-01-01");
    // The reply has no discount for this operation, so the stored value falls back to 1.
    EXPECT_EQ(Scalar(L"SELECT FreeAmount||'|'||IsTongji||'|'||Discount FROM T_VipCardOptList WHERE OptID='OP1'"),
              L"2.5|0|1");

    // A new owner is inserted with the server's opening debt.
    const char* other = R"({"cardInfo":{"cardID":"WEB2","c_CustName":"新网客","c_CustCode":"WC2","c_InitAmount":9,
        "c_Fax":"f"},"cardOptTypeList":[]})";
    ASSERT_TRUE(CVelDataCommon::SaveWebVipCardInfo(Parse(other)));
    // Without c_shopName the name gets no suffix.
    EXPECT_EQ(Scalar(L"SELECT CustName||'|'||InitAmount||'|'||Fax FROM T_Customer WHERE CustCode='WC2'"), L"新网客|9|f");
}

TEST_F(CustCardDataTest, WebCardCountersAndFailures)
{
    // Expected reads added|free|used|left|status. The 1024 card keeps fractions: 10 + 5.9 = 15.9
    // and 15.9 + 2 - 3.5 = 14.4. An entry with optType 3 sets status 2; it also empties the 256
    // card, while the 512 card keeps its stored 4 and records no added or free amount.
    struct Case {
        const char* name;
        int type;
        const char* extra; // more entries of cardOptTypeList
        const wchar_t* expected;
    } cases[] = {
        {"stored value", 1024, "", L"15.9|2|3.5|14.4|1"},
        {"returned count card", 256, R"(,{"cardType":256,"optType":3})", L"15|2|3|0|2"},
        {"returned period card", 512, R"(,{"cardType":512,"optType":3})", L"0|0|3|4|2"},
    };
    for (const Case& c : cases) {
        // The Scalar query below has no WHERE clause, so exactly one card may exist per case. The
        // new row carries no CardType; the kind comes from the JSON entries.
        Exec(L"DELETE FROM T_VipCard");
        Exec(L"INSERT INTO T_VipCard(CardID,CustCode,CustName,CardNo,ShopName,LeaveAmount,Status) VALUES "
             L"('V1','c','n','1','s',4,1)");
        std::string text = std::string(R"({"cardOptTypeList":[{"cardType":)") + std::to_string(c.type) +
                           R"(,"optType":0,"addAmount":10,"freeAmount":2},{"cardType":)" + std::to_string(c.type) +
                           R"(,"optType":2,"addAmount":5.9},{"cardType":)" + std::to_string(c.type) +
                           R"(,"optType":1,"addAmount":3.5})" + c.extra + "]}";
        EXPECT_TRUE(CVelDataCommon::UpdateVipCardInfo(L"V1", Parse(text.c_str()))) << c.name;
        EXPECT_EQ(Scalar(L"SELECT AddAmount||'|'||FreeAmount||'|'||UsedAmount||'|'||LeaveAmount||'|'||Status FROM "
                         L"T_VipCard"),
                  c.expected)
            << c.name;
    }
    // Both the card's ID and the cardInfo object itself are required.
    EXPECT_FALSE(CVelDataCommon::SaveWebVipCardInfo(Parse(R"({"cardInfo":{"c_CustCode":"X"}})")));
    EXPECT_FALSE(CVelDataCommon::SaveWebVipCardInfo(Parse(R"({"other":1})")));
    // A real number where a text belongs fails the whole operation.
    EXPECT_FALSE(CVelDataCommon::SaveWebVipCardInfo(Parse(R"({"cardInfo":{"cardID":"R1","cardNo":1.5}})")));
    // An operation row without its id stops after the earlier rows.
    EXPECT_FALSE(CVelDataCommon::UpdateVipCardInfo(
        L"V1", Parse(R"({"cardOptTypeList":[],"cardOptList":[{"optID":"A1"},{"cardID":"V1"}]})")));
    // The row before the bad one remains stored, so a false result does not mean that nothing was
    // written.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCardOptList WHERE OptID='A1'"), 1);
    // Without the counters the result stays false.
    EXPECT_FALSE(CVelDataCommon::UpdateVipCardInfo(L"V1", Parse(R"({"cardOptList":[]})")));
}

// Table and column names cannot be bound as SQL parameters, so they have to match known names,
// whereas values may hold any text.
TEST_F(CustCardDataTest, FieldUpdatesTakeOnlyKnownNamesAndQuoteValues)
{
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'K1','甲','j'),(1,'K2','乙','y')");
    EXPECT_TRUE(CVelDataCommon::UpdateTableFieldStr(L"Remark", L"it's; DROP TABLE T_Sale", L"T_Customer", L"CustCode",
                                                    L"K1"));
    EXPECT_EQ(Scalar(L"SELECT Remark FROM T_Customer WHERE CustCode='K1'"), L"it's; DROP TABLE T_Sale");
    // TRUE reports that the statement ran, not that a row changed: the key is compared as one
    // literal string and matches no customer.
    EXPECT_TRUE(CVelDataCommon::UpdateTableFieldStr(L"Remark", L"x", L"T_Customer", L"CustCode", L"' OR '1'='1"));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE Remark='x'"), 0);
    EXPECT_TRUE(CVelDataCommon::UpdateTableFieldFloat(L"CurAmount", L"T_Customer", L"CustCode", L"K2", 0.1));
    EXPECT_EQ(Scalar(L"SELECT printf('%.8f',CurAmount) FROM T_Customer WHERE CustCode='K2'"), L"0.10000000");
    struct Case {
        const wchar_t* column;
        const wchar_t* table;
        const wchar_t* key;
    } refused[] = {
        {L"Remark='y',CustName", L"T_Customer", L"CustCode"},
        {L"Remark", L"T_Customer; DELETE FROM T_Sale", L"CustCode"},
        {L"NoSuchColumn", L"T_Customer", L"CustCode"},
        {L"Remark", L"T_NoSuchTable", L"CustCode"},
        {L"Remark", L"T_Customer", L"1=1 OR CustCode"},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(CVelDataCommon::UpdateTableFieldStr(c.column, L"y", c.table, c.key, L"K1")) << c.column << c.table;
        EXPECT_FALSE(CVelDataCommon::UpdateTableFieldFloat(c.column, c.table, c.key, L"K1", 1.0)) << c.column << c.table;
    }
    // Confirms that the refused calls left K1 untouched and did not merely return FALSE.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE Remark='y'"), 0);
}

TEST_F(CustCardDataTest, ReceiptByCodeGivesEveryLineBackToItsAccount)
{
    Exec(L"INSERT INTO T_Account(AccID,AccName,CurAmount) VALUES (901,'现金A',100),(902,'银行B',100),(903,'空',NULL)");
    Exec(L"INSERT INTO T_ReceiptsMain(RecCode,BillID) VALUES ('R5',0),('R6',0)");
    // R5 is split over two accounts to show that every line is reversed on its own. R6 has type 6,
    // whose reversal adds to the account instead of subtracting.
    Exec(L"INSERT INTO T_Receipts(RecCode,BillID,BillType,RecAmount,AccountID) VALUES ('R5',0,5,30,901),"
         L"('R5',0,5,20,902),('R6',0,6,15,903)");
    EXPECT_TRUE(CVelDataCommon::DeleteReceiptByCode(L"R5"));
    // 100 - 30 = 70 and 100 - 20 = 80. The ordered inner select feeds GROUP_CONCAT by AccID, which
    // keeps the joined text predictable.
    EXPECT_EQ(Scalar(L"SELECT GROUP_CONCAT(CurAmount) FROM (SELECT CurAmount FROM T_Account WHERE AccID IN (901,902) "
                     L"ORDER BY AccID)"),
              L"70,80");
    EXPECT_TRUE(CVelDataCommon::DeleteReceiptByCode(L"R6"));
    // The NULL balance is treated as 0 before 15 is added; plain SQL arithmetic would leave it
    // NULL.
    EXPECT_EQ(Scalar(L"SELECT CurAmount FROM T_Account WHERE AccID=903"), L"15");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE RecCode IN ('R5','R6')"), 0);
    // A main row without lines is refused and kept, as the last count shows.
    Exec(L"INSERT INTO T_ReceiptsMain(RecCode,BillID) VALUES ('R7',0)");
    EXPECT_FALSE(CVelDataCommon::DeleteReceiptByCode(L"R7"));
    EXPECT_FALSE(CVelDataCommon::DeleteReceiptByCode(L""));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE RecCode='R7'"), 1);
}

TEST_F(CustCardDataTest, CurrencyPricesAndBillLinks)
{
    // Clears any base currency already present, so that the empty answer and the later USD1 are
    // unambiguous.
    Exec(L"UPDATE T_Currency SET IsBase=0");
    EXPECT_EQ(CVelDataCommon::GetBaseCurrencyName(), L"");
    Exec(L"INSERT INTO T_Currency(CurID,CurName,IsBase) VALUES ('USD1','美元''s',1)");
    EXPECT_EQ(CVelDataCommon::GetBaseCurrencyName(), L"美元's");
    EXPECT_EQ(CVelDataCommon::GetCurrencyID(L"美元's"), L"USD1");

    CString unit = L"u", price = L"p";
    // The result is 1 whether or not a price exists, so it cannot signal a hit. For an unknown
    // product both output texts keep what the caller put in.
    EXPECT_EQ(CVelDataCommon::GetProdSecPrice(L"NONE", unit, price), 1);
    EXPECT_EQ(unit + price, L"up");
    Exec(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('U9','箱')");
    Exec(L"INSERT INTO T_ProdSecPrice(ProdID,UnitID,Price) VALUES ('P9','U9',12.5)");
    EXPECT_EQ(CVelDataCommon::GetProdSecPrice(L"P9", unit, price), 1);
    EXPECT_EQ(unit, L"箱");
    // Compared as a number, so the way the price text is formatted does not matter.
    EXPECT_EQ(wcstod(price, nullptr), 12.5);

    // A third argument of 0 writes nothing. Repeating the same link with 1 adds no second row,
    // while 2 counts as a different link, which gives two rows in total.
    CVelDataCommon::SaveBill2BillLog(L"A", L"B", 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_Bill2BillLog"), 0);
    CVelDataCommon::SaveBill2BillLog(L"A", L"B", 1);
    CVelDataCommon::SaveBill2BillLog(L"A", L"B", 1);
    CVelDataCommon::SaveBill2BillLog(L"A", L"B", 2);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_Bill2BillLog WHERE FromID='A' AND ToID='B'"), 2);
}

TEST_F(CustCardDataTest, ProductExistenceFollowsTheCodeSetting)
{
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,SKUID,Status) VALUES ('P1','毛巾','690','','1')");
    // CheckProdExists takes its fields by position: name at index 0, code at 1 and the SKU flag at
    // 9. Changing the order of this list would silently test other fields.
    auto fields = [](const wchar_t* name, const wchar_t* code, const wchar_t* sku) {
        return std::vector<CString>{name, code, L"1", L"1", L"2", L"个", L"0", L"0", L"", sku, L"", L"", L""};
    };
    // With ProdCodeRepeat at 1 a known code under a new name counts as existing; at 0 the same
    // input passes. A known name is refused even at 0 and without a code.
    struct Case {
        const wchar_t* repeat;
        const wchar_t* name;
        const wchar_t* code;
        const wchar_t* sku;
        bool exists;
    } cases[] = {
        {L"0", L"牙刷", L"690", L"0", false},
        {L"1", L"牙刷", L"690", L"0", true},
        {L"1", L"牙刷", L"", L"0", false},
        {L"0", L"毛巾", L"", L"0", true},
        {L"0", L"毛巾", L"", L"1", true}, // a plain product blocks an SKU item of its name
    };
    for (const Case& c : cases) {
        SetValue(L"ProdCodeRepeat", c.repeat);
        EXPECT_EQ(CVelDataCommon::CheckProdExists(fields(c.name, c.code, c.sku)) != FALSE, c.exists)
            << c.repeat << c.name << c.code << c.sku;
    }
    EXPECT_EQ(CVelDataCommon::GetProdIDByName(L"毛巾"), L"P1");
    // The quote is part of the name searched for, so no product matches and the answer is an empty
    // string.
    EXPECT_EQ(CVelDataCommon::GetProdIDByName(L"毛'巾"), L"");
}

} // namespace
} // namespace vel::testing
