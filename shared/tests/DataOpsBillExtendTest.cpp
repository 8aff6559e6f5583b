// Bill extension values: set-up to items, saving with fee records, reading
// back, deleting, line extensions, and what a bill or packet may not do to
// the statements.
#include "DBAdapterFixture.h"
#include "NewKeyCheck.h"

#include "CompactJson.h"
#include "JsonHelper.h"
#include "VelDataCommon.h"
#include "Util.h"
#include "VelDataCommonBillHelpers.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>

namespace vel::testing {
namespace {

// Builds one extension item in the shape SaveBillExtend takes. Every member is a string, the flag
// and the decimal count too, so a fee is marked by "1" and not by a JSON true. The fee flag
// defaults to "0", so a caller has to ask for an expense record. An empty account stands for the
// default account.
Json::Value Field(const char* key, const char* caption, const char* type, const char* value,
                  const char* isFee = "0", const char* account = "")
{
    Json::Value v(Json::objectValue);
    v["FieldKey"] = key;
    v["Caption"] = caption;
    v["DataType"] = type;
    v["DecimalDot"] = "2";
    v["IsFee"] = isFee;
    v["Value"] = value;
    v["AccoutName"] = account;
    return v;
}

// Keeps the order given, which matters because DealJsonToSql writes its column and value lists in
// item order. No items give an empty array, which is not the same as a null page.
Json::Value Items(std::initializer_list<Json::Value> items)
{
    Json::Value a(Json::arrayValue);
    for (const Json::Value& v : items) a.append(v);
    return a;
}

// Sets up extension fields for the sale bill alone, so a test can use another kind of bill to see
// what happens without set-up rows, or add rows of its own.
class BillExtendTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: the inserts below need the tables and create none
        // themselves.
        DBAdapterTest::SetUp();
        // The sale bill shows two text fields (one hidden field besides), a
        // date field whose set-up says text, and two number fields on the
        // fee page, of which the set-up marks only one as a fee.
        Exec(L"INSERT INTO T_BillExtendSet(BillType,PageType,Caption,FieldKey,DataType,DecimalDot,IsFee,IsShow) VALUES "
             L"('销售单',1,'业务单号','Text1','文本',0,0,1),"
             L"('销售单',1,'付款期','PaymentTime','文本',0,0,1),"
             L"('销售单',1,'隐藏','Text2','文本',0,0,0),"
             L"('销售单',2,'交货日期','Text11','文本',0,0,1),"
             L"('销售单',3,'运费','Num1','小数',2,1,1),"
             L"('销售单',3,'包装费','Num2','小数',2,0,1)");
        // A second account that is not the default. A fee naming 银行 must move this one, while a
        // fee naming no account moves account 1, so the two bookings can be told apart.
        Exec(L"INSERT INTO T_Account(AccID,AccType,AccName,IsDefault,CurAmount) VALUES (2,'银行','银行',0,0)");
    }

    // Empty text counts as 0, because std::stod throws when it finds no number at its start.
    double Number(const wchar_t* sql)
    {
        const CString s = Scalar(sql);
        return s.IsEmpty() ? 0.0 : std::stod(s.ToUtf8());
    }
    // A NULL amount reads as 0. A paid fee lowers the balance, so the tests expect negative
    // numbers after a save.
    double Balance(int acc)
    {
        CString sql;
        sql.Format(L"SELECT IFNULL(CurAmount,0) FROM T_Account WHERE AccID=%d", acc);
        return Number(sql);
    }
    // Reads one page of a sale bill; the kind is fixed. Page 0 asks for all pages together, and an
    // empty bill number gives the set-up without saved values.
    Json::Value Page(const wchar_t* bill, int page)
    {
        return CJsonHelper::ParseJsonData(CVelDataCommon::GetBillExtend(bill, L"销售单", page));
    }
    // Returns a copy of the first match. An unknown key gives a null value, whose members read as
    // empty text.
    static Json::Value Find(const Json::Value& items, const char* key)
    {
        for (const Json::Value& v : items) {
            if (v["FieldKey"].asString() == key) return v;
        }
        return Json::Value();
    }
    // Each page may be an array or null. Passing {} for a page makes a null value and not an empty
    // array.
    Json::Value Extension(Json::Value text, Json::Value date, Json::Value fee)
    {
        Json::Value e(Json::objectValue);
        e["Text"] = text;
        e["Date"] = date;
        e["Fee"] = fee;
        return e;
    }
};

// Asking for a single page applies that page's rules over the set-up: Text11 turns from text into
// a date, and Num2 becomes a fee although its row says 0. Page 0 returns the set-up's own type and
// flag, so there Text11 is text and Num2 is no fee. Text2 is left out throughout, since its IsShow
// is 0.
TEST_F(BillExtendTest, PagesReportTheShownFieldsWithThePageRules)
{
    struct Case {
        int page;
        std::string keys;      // FieldKeys in order
        std::string dataTypes; // DataType of each
        std::string isFee;     // IsFee of each
    } cases[] = {
        {1, "Text1,PaymentTime,", "文本,文本,", "0,0,"},
        {2, "Text11,", "日期,", "0,"},
        {3, "Num1,Num2,", "小数,小数,", "1,1,"},
        {0, "Text1,PaymentTime,Text11,Num1,Num2,", "文本,文本,文本,小数,小数,", "0,0,0,1,0,"},
    };
    for (const Case& c : cases) {
        const Json::Value items = Page(L"", c.page);
        // Joining the members into one text lets a single comparison catch a missing field, an
        // extra one or a changed order.
        std::string keys, types, fees;
        for (const Json::Value& v : items) {
            keys += v["FieldKey"].asString() + ",";
            types += v["DataType"].asString() + ",";
            fees += v["IsFee"].asString() + ",";
            EXPECT_EQ(v["Value"].asString(), "") << c.page;
            EXPECT_EQ(v["AccoutName"].asString(), "") << c.page;
        }
        EXPECT_EQ(keys, c.keys) << c.page;
        EXPECT_EQ(types, c.dataTypes) << c.page;
        EXPECT_EQ(fees, c.isFee) << c.page;
    }
    // A kind with no set-up rows answers with empty text, not with the text of an empty array.
    EXPECT_EQ(CVelDataCommon::GetBillExtend(L"", L"进货单", 1), L"");
}

// Follows one extension through a save: the values go to a single T_BillExtend row, each fee also
// becomes an expense that moves an account, and reading back joins the two, since the paying
// account comes from the expense record.
TEST_F(BillExtendTest, SavedValuesAndFeeAccountsComeBack)
{
    const Json::Value ext = Extension(Items({Field("Text1", "业务单号", "文本", "REF-7"),
                                             Field("PaymentTime", "付款期", "文本", "30")}),
                                      Items({Field("Text11", "交货日期", "日期", "2024-03-05")}),
                                      Items({Field("Num1", "运费", "小数", "12.5", "1", "银行"),
                                             Field("Num2", "包装费", "小数", "3", "1")}));
    ASSERT_TRUE(CVelDataCommon::SaveBillExtend(L"XSD1", L"2024-03-05", ext));

    EXPECT_EQ(Scalar(L"SELECT Text1||'|'||PaymentTime||'|'||Text11||'|'||Num1||'|'||Num2 FROM T_BillExtend WHERE "
                     L"BillID='XSD1'"),
              L"REF-7|30|2024-03-05|12.5|3");
    // One expense per non-zero fee: the bank pays the freight, the default
    // account (cash) the packing.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillCode='XSD1' AND BillType=6"), 2);
    // Both balances start at 0, so each now equals its fee with the sign turned: 12.5 for the bank
    // and 3 for the default account.
    EXPECT_DOUBLE_EQ(Balance(2), -12.5);
    EXPECT_DOUBLE_EQ(Balance(1), -3);
    // The field's caption becomes the project name of the expense, and the remark names the bill
    // it came from.
    EXPECT_EQ(Scalar(L"SELECT Remark FROM T_Receipts WHERE ProjectName='运费'"), L"单据[XSD1]费用生成");

    const Json::Value fees = Page(L"XSD1", 3);
    EXPECT_EQ(Find(fees, "Num1")["Value"].asString(), "12.5");
    EXPECT_EQ(Find(fees, "Num1")["AccoutName"].asString(), "银行");
    // Paid from the default account: the record names no account.
    EXPECT_EQ(Find(fees, "Num2")["AccoutName"].asString(), "");
    EXPECT_EQ(Find(Page(L"XSD1", 1), "Text1")["Value"].asString(), "REF-7");
    EXPECT_EQ(Find(Page(L"XSD1", 2), "Text11")["Value"].asString(), "2024-03-05");
}

// An expense needs three things together: a decimal type, the fee flag "1" and a value that is not
// zero. Each case after the two fees breaks one of them. Text that is no number counts like zero
// and does not fail the save.
TEST_F(BillExtendTest, OnlyNonZeroDecimalFeesMakeExpenseRecords)
{
    struct Case {
        const char* name;
        Json::Value fee;
        int records;
        // Balance of account 1 after the save. The fee is subtracted, so 5 gives -5 and -4 gives
        // 4.
        double cash;
    } cases[] = {
        {"fee", Field("Num1", "运费", "小数", "5", "1"), 1, -5},
        {"negative fee raises the account", Field("Num1", "运费", "小数", "-4", "1"), 1, 4},
        {"zero", Field("Num1", "运费", "小数", "0", "1"), 0, 0},
        {"text type", Field("Num1", "运费", "文本", "5", "1"), 0, 0},
        {"not a fee", Field("Num1", "运费", "小数", "5", "0"), 0, 0},
        {"not a number", Field("Num1", "运费", "小数", "abc", "1"), 0, 0},
    };
    for (const Case& c : cases) {
        // The cases share a bill number and an account, so records and balance left from one case
        // would be counted in the next.
        Exec(L"DELETE FROM T_ReceiptsMain; DELETE FROM T_Receipts; UPDATE T_Account SET CurAmount=0;");
        Json::Value fee = c.fee;
        ASSERT_TRUE(CVelDataCommon::SaveBillExtend(L"XSD2", L"2024-03-05", Extension(Json::Value(), Json::Value(),
                                                                                       Items({fee}))))
            << c.name;
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts WHERE BillCode='XSD2' AND BillType=6"), c.records) << c.name;
        EXPECT_DOUBLE_EQ(Balance(1), c.cash) << c.name;
    }
    // A missing IsFee never counts as a fee.
    Json::Value noFlag = Field("Num1", "运费", "小数", "5");
    noFlag.removeMember("IsFee");
    Exec(L"DELETE FROM T_Receipts;");
    ASSERT_TRUE(CVelDataCommon::SaveBillExtend(L"XSD2", L"2024-03-05",
                                               Extension(Json::Value(), Json::Value(), Items({noFlag}))));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts"), 0);
}

// With both settings on, the extension row is still written but no expense is booked.
TEST_F(BillExtendTest, AClientApplyingHostDataMakesNoFeeRecords)
{
    const Json::Value ext = Extension(Json::Value(), Json::Value(), Items({Field("Num1", "运费", "小数", "5", "1")}));
    // The second half switches off _ISCLIENT and leaves _CLIENT_UPDATE at 1, which shows that the
    // latter alone does not hold back the fee. The client save runs first, so the single record
    // counted at the end can come only from the second save.
    SetValue(L"_ISCLIENT", L"1");
    SetValue(L"_CLIENT_UPDATE", L"1");
    ASSERT_TRUE(CVelDataCommon::SaveBillExtend(L"XSD3", L"2024-03-05", ext));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_BillExtend WHERE BillID='XSD3'"), 1);
    // The host itself applying a client's packet does record the fee.
    SetValue(L"_ISCLIENT", L"0");
    ASSERT_TRUE(CVelDataCommon::SaveBillExtend(L"XSD3", L"2024-03-05", ext));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts"), 1);
}

// An empty object and a null are different orders to SaveBillExtend: the first says the bill has
// no extension and removes the row, the second says nothing about it and keeps what is stored.
TEST_F(BillExtendTest, EmptyObjectReplacesTheRowWithNone)
{
    ASSERT_TRUE(CVelDataCommon::SaveBillExtend(L"XSD4", L"2024-03-05",
                                               Extension(Items({Field("Text1", "业务单号", "文本", "A")}), {}, {})));
    // Makes sure there is a row to remove; without it the count of 0 below would prove nothing.
    ASSERT_EQ(Count(L"SELECT COUNT(*) FROM T_BillExtend WHERE BillID='XSD4'"), 1);
    ASSERT_TRUE(CVelDataCommon::SaveBillExtend(L"XSD4", L"2024-03-05", Json::Value(Json::objectValue)));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_BillExtend WHERE BillID='XSD4'"), 0);
    // A null extension leaves everything alone.
    ASSERT_TRUE(CVelDataCommon::SaveBillExtend(L"XSD4", L"2024-03-05",
                                               Extension(Items({Field("Text1", "业务单号", "文本", "A")}), {}, {})));
    ASSERT_TRUE(CVelDataCommon::SaveBillExtend(L"XSD4", L"2024-03-05", Json::Value()));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_BillExtend WHERE BillID='XSD4'"), 1);
}

// Quotes in a value, an account name and the bill number must stay data through saving, reading
// and deleting.
TEST_F(BillExtendTest, ValuesAndBillNumbersCannotChangeTheStatements)
{
    // Pasted unescaped into a statement, the quote and bracket would end the insert, and the rest
    // would run as a statement of its own. It has to come back character for character.
    const char* hostile = "x'); DELETE FROM T_Sale; --";
    // Gives that DELETE a row to hit, so the count of 1 after the save shows that it did not run.
    Exec(L"INSERT INTO T_Sale(BillCode) VALUES ('XSD9')");
    // The fee's account exists: a fee booked on no account fails the save.
    Exec(L"INSERT INTO T_Account(AccID,AccName,CurAmount) VALUES (7,'no''such',0)");
    const wchar_t* bill = L"XS'D5";
    ASSERT_TRUE(CVelDataCommon::SaveBillExtend(
        bill, L"2024-03-05",
        Extension(Items({Field("Text1", "业务单号", "文本", hostile)}), {},
                  Items({Field("Num1", "运费", "小数", "2", "1", "no'such")}))));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale"), 1);
    EXPECT_EQ(Find(Page(bill, 1), "Text1")["Value"].asString(), hostile);
    EXPECT_EQ(Find(Page(bill, 3), "Num1")["AccoutName"].asString(), "no'such");
    // Deleting must find both the extension row and the fee record by the quoted number, or one of
    // the counts below stays above 0.
    ASSERT_TRUE(CVelDataCommon::DeleteBillExtend(bill));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_BillExtend"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts"), 0);
}

// A field key becomes a column name in the statement, where quoting it as a value is no help, so
// it must match a value column exactly apart from letter case. Real columns that hold no extension
// value, such as BillID, are refused too.
TEST_F(BillExtendTest, FieldKeysThatAreNoValueColumnFailTheSave)
{
    // This row must survive each refused save, so a bad key may not cost the bill the values it
    // already had.
    ASSERT_TRUE(CVelDataCommon::SaveBillExtend(L"XSD6", L"2024-03-05",
                                               Extension(Items({Field("Text1", "业务单号", "文本", "kept")}), {}, {})));
    const char* keys[] = {"Text1) values ('a'); DELETE FROM T_BillExtend; --", "BillID", "ID", "Text21", "", "Num1,Text2"};
    for (const char* key : keys) {
        Json::Value bad = Field("Text1", "业务单号", "文本", "new");
        bad["FieldKey"] = key;
        // A good item stands before the bad one: one unknown key refuses the whole set, and the
        // items before it are not saved alone.
        EXPECT_FALSE(CVelDataCommon::SaveBillExtend(L"XSD6", L"2024-03-05",
                                                    Extension(Items({Field("Text2", "b", "文本", "b"), bad}), {}, {})))
            << key;
        EXPECT_EQ(Scalar(L"SELECT Text1 FROM T_BillExtend WHERE BillID='XSD6'"), L"kept") << key;
        // Both texts start filled to show that a refusal clears them, so a caller is not left with
        // half a column list.
        CString cols = L"x", vals = L"y";
        Json::Value items = Items({bad});
        EXPECT_FALSE(CVelDataCommon::DealJsonToSql(cols, vals, items)) << key;
        EXPECT_EQ(cols, L"") << key;
        EXPECT_EQ(vals, L"") << key;
    }
    // A key in another letter case names the column all the same.
    CString cols, vals;
    // The output takes the column's own spelling, so num3 becomes Num3. Decimals are written with
    // eight places, text is quoted with inner quotes doubled, and both lists end in a comma that
    // the caller has to allow for.
    EXPECT_TRUE(CVelDataCommon::DealJsonToSql(cols, vals, Items({Field("num3", "c", "小数", "1.5"),
                                                                 Field("TEXT4", "d", "文本", "it's")})));
    EXPECT_EQ(cols, L"Num3,Text4,");
    EXPECT_EQ(vals, L"1.50000000,'it''s',");
}

// Without T_Project the expense cannot be recorded. The save must then report failure and log it,
// since success would leave a fee on the bill that no account paid.
TEST_F(BillExtendTest, AFailingFeeRecordFailsTheSave)
{
    Exec(L"DROP TABLE T_Project");
    EXPECT_FALSE(CVelDataCommon::SaveBillExtend(
        L"XSD7", L"2024-03-05", Extension({}, {}, Items({Field("Num1", "运费", "小数", "5", "1")}))));
    EXPECT_NE(LogText().find(L"CVelDataCommon::SaveBillExtend:Error"), std::wstring::npos);
}

TEST_F(BillExtendTest, DeletingGivesTheFeesBackToTheirAccounts)
{
    ASSERT_TRUE(CVelDataCommon::SaveBillExtend(
        L"XSD8", L"2024-03-05",
        Extension({}, {}, Items({Field("Num1", "运费", "小数", "7", "1", "银行"), Field("Num2", "包装费", "小数", "2", "1")}))));
    ASSERT_DOUBLE_EQ(Balance(2), -7);
    // The second round deletes a bill that has nothing left. It must still succeed, and must not
    // pay the fees back again: the bank goes from -7 to 0 and stays there.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(CVelDataCommon::DeleteBillExtend(L"XSD8"));
        EXPECT_DOUBLE_EQ(Balance(2), 0) << round;
        EXPECT_DOUBLE_EQ(Balance(1), 0) << round;
        // Counts cannot be negative, so a sum of 0 means that each of the three tables is empty.
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain") + Count(L"SELECT COUNT(*) FROM T_Receipts") +
                      Count(L"SELECT COUNT(*) FROM T_BillExtend"),
                  0)
            << round;
    }
}

// Currency travels as three extra items at the end of the Text page. A bill without a stored row
// gets the default currency at rate 1.00, a purchase bill with no set-up carries the currency
// alone, and a quotation carries none.
TEST_F(BillExtendTest, PacketObjectCarriesTheCurrency)
{
    Exec(L"INSERT INTO T_BillExtend(BillID,CurID,CurName,ExRate,Text1) VALUES ('XSD9','usd','美元',7.1,'R')");
    // The quote, backslash and tab all need escaping in JSON, which tests that the directly
    // written text matches the serialised tree.
    Exec(L"INSERT INTO T_BillExtend(BillID,CurID,CurName,ExRate,Text1) VALUES ('XSD7','eur','欧\"元\\',0.5,'S\t')");
    struct Case {
        const wchar_t* bill;
        const wchar_t* kind;
        std::string textKeys;
        std::string currency; // CurID|CurName|ExRate, empty when none
        bool dateNull;
    } cases[] = {
        {L"XSD9", L"销售单", "Text1,PaymentTime,CurID,CurName,ExRate,", "usd|美元|7.1", false},
        {L"XSD7", L"销售单", "Text1,PaymentTime,CurID,CurName,ExRate,", "eur|欧\"元\\|0.5", false},
        {L"NEW", L"销售单", "Text1,PaymentTime,CurID,CurName,ExRate,", "d6e0b5daab6546948ef7019caa4109ee|人民币|1.00",
         false},
        {L"JHD1", L"进货单", "CurID,CurName,ExRate,", "d6e0b5daab6546948ef7019caa4109ee|人民币|1.00", true},
        {L"BJD1", L"报价单", "", "", true},
    };
    for (const Case& c : cases) {
        const Json::Value ext = CVelDataCommon::GetBillExtendJson(c.bill, c.kind);
        std::string keys, currency;
        for (const Json::Value& v : ext["Text"]) {
            keys += v["FieldKey"].asString() + ",";
            // The currency items are recognised by their caption "ID", which the shown fields do
            // not use.
            if (v["Caption"].asString() == "ID") currency += v["Value"].asString() + "|";
        }
        // Drops the last separator. The check is needed because pop_back on an empty string is
        // undefined, and the quotation leaves it empty.
        if (!currency.empty()) currency.pop_back();
        EXPECT_EQ(keys, c.textKeys) << CString(c.bill);
        EXPECT_EQ(currency, c.currency) << CString(c.bill);
        EXPECT_EQ(ext["Date"].isNull(), c.dateNull) << CString(c.bill);
        // The member has to be there even when its page is null.
        EXPECT_TRUE(ext.isMember("Fee"));
        // The packets' text of it is the tree's.
        EXPECT_EQ(CVelDataCommon::GetBillExtendText(c.bill, c.kind), vel::packet::CompactJson(ext)) << CString(c.bill);
    }
    // The rate is a decimal like a fee, so its flag must say 0 to keep it from passing as one.
    const Json::Value rate = Find(CVelDataCommon::GetBillExtendJson(L"XSD9", L"销售单")["Text"], "ExRate");
    EXPECT_EQ(rate["DataType"].asString(), "小数");
    EXPECT_EQ(rate["IsFee"].asString(), "0");
}

// A page with no shown field is null, even if the row holds values for it. The order has Num14=7
// but no fee page, and the purchase bill's hidden Text2 is left out. The sale bill also gets
// Num14, Num16 and Num20, which have no set-up rows.
TEST_F(BillExtendTest, PacketPagesAreThoseTheKindShowsWithTheBillsValues)
{
    // Kinds that show some pages only; a sale bill's cashier numbers apart
    // from one another.
    Exec(L"INSERT INTO T_BillExtendSet(BillType,PageType,Caption,FieldKey,DataType,DecimalDot,IsFee,IsShow) VALUES "
         L"('销售订单',2,'交货日期','Text11','文本',0,0,1),('进货单',3,'运费','Num1','小数',2,1,1),"
         L"('进货单',1,'隐藏','Text2','文本',0,0,0)");
    Exec(L"INSERT INTO T_BillExtend(BillID,CurID,Text11,Num14) VALUES ('DD9','C3','2024-06-01',7)");
    Exec(L"INSERT INTO T_BillExtend(BillID,CurName,Text2,Num1) VALUES ('JH9','港币','h',4.5)");
    Exec(L"INSERT INTO T_BillExtend(BillID,ExRate,Text1,Num1,Num14,Num16,Num20) "
         L"VALUES ('XS9',6.5,'A1',8.5,100,30,-2.5)");
    struct Case {
        const wchar_t* bill;
        const wchar_t* kind;
        // In a stored row, unset currency texts stay empty and the rate reads 1, unlike a bill
        // with no row, which gets the full default currency.
        std::string text, date, fee; // key=value of each item, "null" for none
    } cases[] = {
        {L"DD9", L"销售订单", "CurID=C3,CurName=,ExRate=1,", "Text11=2024-06-01,", "null"},
        {L"JH9", L"进货单", "CurID=,CurName=港币,ExRate=1,", "null", "Num1=4.5,"},
        {L"XS9", L"销售单", "Text1=A1,PaymentTime=0,CurID=,CurName=,ExRate=6.5,", "Text11=,",
         "Num1=8.5,Num2=0,Num14=100,Num16=30,Num20=-2.5,"},
    };
    // Writes "null" for a null page, so that it differs from an empty array, which gives empty
    // text.
    const auto items = [](const Json::Value& page) {
        if (page.isNull()) return std::string("null");
        std::string text;
        for (const Json::Value& v : page) text += v["FieldKey"].asString() + "=" + v["Value"].asString() + ",";
        return text;
    };
    for (const Case& c : cases) {
        const Json::Value ext = CVelDataCommon::GetBillExtendJson(c.bill, c.kind);
        EXPECT_EQ(items(ext["Text"]), c.text) << CString(c.bill);
        EXPECT_EQ(items(ext["Date"]), c.date) << CString(c.bill);
        EXPECT_EQ(items(ext["Fee"]), c.fee) << CString(c.bill);
        EXPECT_EQ(CVelDataCommon::GetBillExtendText(c.bill, c.kind), vel::packet::CompactJson(ext)) << CString(c.bill);
    }
}

// Covers the key SaveBillListEx returns, the defaults it fills in and how it reports failure.
TEST_F(BillExtendTest, LineExtensionsFillTheirDefaults)
{
    // With no BillListExID given, a new key is made and returned.
    const CString id = CVelDataCommon::SaveBillListEx(L"XSD10", 41, Json::Value(Json::objectValue));
    ASSERT_TRUE(IsNewKey(id)) << id;
    const CString today = vel::billdata::Today();
    // Reading the expected text from the left: bill and line number, nothing for SKU value and
    // unit, 0 for both amounts, and today for both dates.
    EXPECT_EQ(Scalar(L"SELECT BillID||'|'||BillItemID||'|'||SKUVal0||SecUnitID||SecUnitName||'|'||SecCount||'|'||"
                     L"LeaveAmount||'|'||StartDate||'|'||EndDate FROM T_BillListExtend"),
              L"XSD10|41||0|0|" + today + L"|" + today);

    Json::Value line(Json::objectValue);
    line["BillListExID"] = "keep-this-id";
    line["SKUVal3"] = "红'色";
    line["SecUnitName"] = "包";
    line["SecCount"] = "2.5";
    line["StartDate"] = "2024-01-01";
    EXPECT_EQ(CVelDataCommon::SaveBillListEx(L"XSD10", 42, line), L"keep-this-id");
    // The line names the unit 包 and gives no unit id; 112 is looked up from the name.
    EXPECT_EQ(Scalar(L"SELECT SKUVal3||'|'||SecUnitID||'|'||SecCount||'|'||StartDate FROM T_BillListExtend WHERE "
                     L"BillItemID=42"),
              L"红'色|112|2.5|2024-01-01");
    // An unknown unit name does not fail the save; the unit id is just left empty. The empty
    // BillListExID counts as missing, so this line gets a new key.
    line["SecUnitName"] = "没有的单位";
    line["BillListExID"] = "";
    EXPECT_TRUE(IsNewKey(CVelDataCommon::SaveBillListEx(L"XSD10", 43, line)));
    EXPECT_EQ(Scalar(L"SELECT SecUnitID FROM T_BillListExtend WHERE BillItemID=43"), L"");

    // The lines of one bill carry the moment given for them.
    line["BillListExID"] = "stamped";
    // The fourth argument sets both the creation and the update time.
    EXPECT_EQ(CVelDataCommon::SaveBillListEx(L"XSD10", 45, line, L"2024-03-04 05:06:07"), L"stamped");
    EXPECT_EQ(Scalar(L"SELECT CreateDate||'|'||LastUpdateDate FROM T_BillListExtend WHERE BillItemID=45"),
              L"2024-03-04 05:06:07|2024-03-04 05:06:07");

    EXPECT_TRUE(CVelDataCommon::DeleteBillListEx(L"XSD10"));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_BillListExtend"), 0);
    // With the table gone, the two calls report failure in their own ways: the save by an empty
    // key, the delete by false.
    Exec(L"DROP TABLE T_BillListExtend");
    EXPECT_EQ(CVelDataCommon::SaveBillListEx(L"XSD10", 44, line), L"");
    EXPECT_FALSE(CVelDataCommon::DeleteBillListEx(L"XSD10"));
}

// Gives each member its own value, so two columns swapped in the insert would show.
TEST_F(BillExtendTest, EveryMemberOfALineExtensionReachesItsColumn)
{
    Json::Value line(Json::objectValue);
    for (int i = 0; i < 8; ++i) line["SKUVal" + std::to_string(i)] = "v" + std::to_string(i);
    line["SecUnitName"] = "箱";
    line["BillListExID"] = "all-members";
    line["SecCount"] = "1.5";
    // Amounts may arrive as JSON numbers or as text, so both forms are mixed here.
    line["SecPrice"] = 2.25;
    line["LeaveAmount"] = "3";
    line["AddAmount"] = 4;
    line["FreeAmount"] = "5.5";
    line["StartDate"] = "2024-01-02";
    line["EndDate"] = "2024-12-31";
    // A member without a column is passed over and does not fail the save.
    line["Unknown"] = "ignored";
    ASSERT_EQ(CVelDataCommon::SaveBillListEx(L"XSD11", 7, line), L"all-members");
    // The %g format drops trailing zeros, so an amount stored as 3.0 still reads as 3.
    EXPECT_EQ(Scalar(L"SELECT SKUVal0||SKUVal1||SKUVal2||SKUVal3||SKUVal4||SKUVal5||SKUVal6||SKUVal7||'|'||SecUnitID||'|'"
                     L"||SecUnitName||'|'||printf('%g|%g|%g|%g|%g',SecCount,SecPrice,LeaveAmount,AddAmount,FreeAmount)"
                     L"||'|'||StartDate||'|'||EndDate FROM T_BillListExtend WHERE BillListExID='all-members'"),
              L"v0v1v2v3v4v5v6v7|116|箱|1.5|2.25|3|4|5.5|2024-01-02|2024-12-31");
    // Not an object: every column takes its default.
    const CString id = CVelDataCommon::SaveBillListEx(L"XSD11", 8, Json::Value("text"));
    ASSERT_FALSE(id.IsEmpty());
    // Comparing the two dates with each other gives 1 in SQLite when they are equal, so the check
    // does not depend on the current day.
    EXPECT_EQ(Scalar(L"SELECT SKUVal0||'|'||SecCount||'|'||(StartDate=EndDate) FROM T_BillListExtend WHERE "
                     L"BillItemID=8"),
              L"|0|1");
}

// TextToNumber must give the very double wcstod gives. The texts include leading blanks, trailing
// letters, exponents, hexadecimal, more digits than a double holds (9007199254740993 is 2^53+1),
// and texts without a number, which read as 0.
TEST(BillDataText, NumbersReadAsWcstodReadsThem)
{
    // Bit for bit, the sign of a zero included.
    const wchar_t* const texts[] = {
        L"0", L"-0", L"+0", L"12", L"-3.50", L"+7.25", L"0.1", L"0.3", L"96.00000000", L"-0.00000000", L"1.",
        L".5", L"-.5", L"123456789012345", L"1234567.12345678", L"9007199254740993", L"0.1234567890123456789",
        L"1e3", L"2.5E-2", L"0x1A", L"-0X10", L"inf", L"-nan", L" 12", L"\t-4.5", L"12abc", L"3.5元", L"",
        L"-", L"+", L".", L"-.", L"abc", L"--1", L"+-1", L"1.2.3", L"00000000000000000001.5", L"0.123456789012345", L"-999999999999.999"};
    for (const wchar_t* t : texts) {
        const double got = vel::billdata::TextToNumber(t);
        const double want = std::wcstod(t, nullptr);
        // NaN is unequal even to itself and can have several bit patterns, so it is enough that
        // both results are NaN.
        if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(got)) << CString(t);
            continue;
        }
        // Compares the bytes, because == treats 0.0 and -0.0 as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << CString(t) << " " << got << " " << want;
    }
    // Tested apart from the list, since wcstod must not be given a null pointer.
    EXPECT_EQ(vel::billdata::TextToNumber(nullptr), 0.0);
}

// The default is for a member that is missing, null or an array. A string that is present is read
// instead, so "红'色" and "" give 0 and not -1. A true reads as the text "1" but has no number, so
// there the default is used.
TEST(BillDataText, MembersReadAsTextAndNumbers)
{
    Json::Value obj(Json::objectValue);
    obj["s"] = "红'色";
    obj["n"] = 2.5;
    obj["i"] = 7;
    obj["b"] = true;
    obj["z"] = Json::Value();
    obj["a"] = Json::Value(Json::arrayValue);
    obj["t"] = "3.25";
    obj["e"] = "";
    const struct {
        const char* key;
        const wchar_t* text;
        double number;
    } cases[] = {{"s", L"红'色", 0}, {"n", L"2.5", 2.5}, {"i", L"7", 7}, {"b", L"1", -1}, {"z", L"-", -1},
                 {"a", L"-", -1},      {"t", L"3.25", 3.25}, {"e", L"", 0}, {"missing", L"-", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(vel::billdata::JsonText(obj, c.key, L"-"), c.text) << c.key;
        EXPECT_EQ(vel::billdata::JsonNumber(obj, c.key, -1), c.number) << c.key;
    }
    // Not an object: the default.
    EXPECT_EQ(vel::billdata::JsonText(Json::Value("s"), "s", L"-"), L"-");
    EXPECT_EQ(vel::billdata::JsonNumber(Json::Value(Json::arrayValue), "s", -1), -1);
}

// The clock's texts rows are stamped with are made once a second: each reads
// as the clock read just before or just after it, also once the second has
// turned.
TEST(BillDataText, ClockTextsFollowTheClockAcrossASecond)
{
    const CString first = CUtil::GetCurDateTimeString(1);
    bool turned = false;
    // A limit of three seconds, so a clock that never moves fails the last check and does not hang
    // the test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!turned && std::chrono::steady_clock::now() < until) {
        // The clock is read on both sides of the calls under test. If the second turns in between,
        // either neighbour is a right answer, so the order of these reads must stay.
        const CString before = CUtil::GetCurDateTimeString(1);
        const CString now = vel::billdata::Now(), today = vel::billdata::Today();
        const CString after = CUtil::GetCurDateTimeString(1);
        ASSERT_TRUE(now == before || now == after) << now.ToUtf8() << " " << before.ToUtf8();
        // The first ten characters are the date part.
        ASSERT_TRUE(today == before.Left(10) || today == after.Left(10)) << today.ToUtf8();
        // Set after the checks, so the loop ends only once a pass in a later second than the first
        // has been checked too.
        turned = before != first;
        std::this_thread::yield();
    }
    EXPECT_TRUE(turned);
}

} // namespace
} // namespace vel::testing
