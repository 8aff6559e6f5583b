// Course and box cards, service records and service items of a service
// shop: what a save books (stock, receipts, accounts, the customer's debt,
// card uses, reminders) and that a save which fails half way leaves nothing.
#include "CustMoneyFixture.h"

#include "Util.h"

#include <vector>

namespace vel::testing {
namespace {

// Runs the card, service record and service item methods of `bll` against a small seeded shop and
// checks the result with SQL. CardFields and RecordFields build the positional lists the saves
// take, so a test spells out only the values it varies. Footprint condenses the booked state into
// one string, taken before a call that must fail and compared after it. The case tables run in
// order on one database: accounts, debt, stock and card uses carry over from row to row, so
// inserting or moving a row changes the expected figures below it.
class ServiceShopTest : public CustMoneyFixture {
protected:
    void SetUp() override
    {
        CustMoneyFixture::SetUp();
        // The tests start as a host that is not applying received data. SavingServiceRecords
        // switches both values for its client case.
        SetValue(L"_ISCLIENT", L"0");
        SetValue(L"_CLIENT_UPDATE", L"0");
        SetValue(L"MACHNO", L"M01");
        SetValue(L"_CURLOGIN", L"1");
        // Product and SKU item both start with 2 in stock, so one box taken out reads 1/1. SV1
        // (SerType 1) is the course sold on cards, SV2 (SerType 0) the service that records refer
        // to.
        Exec(L"INSERT INTO T_Prod(ProdID,ProdName,CurStock,Status,SalePrice) VALUES ('P1','面霜套盒',2,'1',80);"
             L"INSERT INTO T_ProdItem(ProdID,ProdItemID,CurStock,Status) VALUES ('P1','I1',2,'1');"
             L"INSERT INTO T_Services(SerType,ServiceID,TypeID,ServiceCode,ServiceName) VALUES "
             L"(1,'SV1','','LC1','美白疗程'),(0,'SV2','','FW2','面部护理');");
        // Only the date part, ten characters, is kept, because PayEndDate is compared with it as a
        // plain string.
        m_today = CUtil::GetCurDateTimeString().Left(10);
    }
    // A card's field list: item, SKU item, name, content, dates, uses, list
    // price, price, paid now, adviser, account.
    static std::vector<CString> CardFields(const wchar_t* item, const wchar_t* skuItem, const wchar_t* uses,
                                           const wchar_t* price, const wchar_t* paid, const wchar_t* account,
                                           const wchar_t* content = L"十次")
    {
        // The save reads these by position. Index 8 is the price, 9 the amount paid now, 11 the
        // account name, and 12 ends up in IsClient; a test overwrites index 12 directly, so an
        // entry added before it would shift that test too.
        return {item, skuItem, L"面霜套盒", content, L"2024-05-01", L"2025-05-01", uses, L"500", price, paid,
                L"店员", account, L"0", L"M01"};
    }
    // `due` and `paid` decide the debt: 100 and 60 leave 40 owed. `card` may be empty for a
    // service without a card, and `free` set to 1 marks a use that costs nothing.
    static std::vector<CString> RecordFields(const wchar_t* card, const wchar_t* due, const wchar_t* paid,
                                             const wchar_t* free, const wchar_t* account = L"银行",
                                             const wchar_t* remark = L"")
    {
        // Sixteen entries, again read by position: the customer and card key lead, 2024-05-10 is
        // the date the customer's reminder names, and the account's name stands third from the
        // end.
        return {L"C1", card, L"SV2", L"2", L"120", due, paid, L"2024-05-03", L"2024-05-10", remark, L"2", L"1", free,
                account, L"0", L"M01"};
    }
    // What a save may have touched, for "nothing stored" checks.
    CString Footprint()
    {
        // The number series in T_BillCode are part of the string, so a failed save may not use up
        // a bill number either. UsedTime is in it to show a card use that was taken or given back
        // by mistake.
        return Scalar(L"SELECT (SELECT COUNT(*) FROM T_CustSerCard)||'/'||(SELECT COUNT(*) FROM T_CSRecords)||'/'||"
                      L"(SELECT COUNT(*) FROM T_Receipts)||'/'||(SELECT COUNT(*) FROM T_ReceiptsMain)||'/'||"
                      L"(SELECT COUNT(*) FROM T_ProdStock)||'/'||(SELECT COUNT(*) FROM T_Warning)||'/'||"
                      L"(SELECT group_concat(CurStock) FROM (SELECT CurStock FROM T_Prod UNION ALL SELECT CurStock "
                      L"FROM T_ProdItem))||'/'||(SELECT group_concat(CurAmount) FROM T_Account)||'/'||"
                      L"(SELECT CurAmount FROM T_Customer WHERE CustCode='C1')||'/'||"
                      L"(SELECT IFNULL(group_concat(BillType||LastNO),'') FROM T_BillCode)||'/'||"
                      L"(SELECT group_concat(UsedTime) FROM T_CustSerCard)");
    }
    CString m_today;
};

TEST_F(ServiceShopTest, OpeningACardBooksItsStockReceiptAndDebt)
{
    // Both accounts start at 100 and the customer owes nothing. Row one sells for 300 and takes
    // 100 in cash: cash 200, owed 200. Row two adds 300 to the debt, giving 500. Row three takes
    // 50 for nothing, so cash is 250 and the debt 450.
    struct Case {
        const char* name;
        int kind;
        std::vector<CString> fields;
        int result;
        // The middle figure is 1 only for the card paid in full, whose PayEndDate is the day of
        // the save. An overpaid card, at -50.0, gets no such date.
        const wchar_t* card;     // OweAmount/PayEndDate set/UsedTime
        // One when money was paid, zero when nothing was; the card is stored in both cases.
        int receiptLines;        // of the card's bill
        double cash, bank, owed; // accounts and the customer's CurAmount afterwards
        const wchar_t* stock;    // product/SKU item
    } cases[] = {
        {"course card, part paid", 1, CardFields(L"SV1", L"", L"10", L"300", L"100", L"现金"), 1, L"200.0/0/0", 1, 200,
         100, 200, L"2/2"},
        {"nothing paid: no receipt, all owed", 1, CardFields(L"SV1", L"", L"10", L"300", L"0", L"现金"), 1,
         L"300.0/0/0", 0, 200, 100, 500, L"2/2"},
        // The money taken reaches its account and the customer is owed it
        // back, so the debt only moves by money an account received.
        {"no price: the money paid is still booked", 1, CardFields(L"SV1", L"", L"10", L"0", L"50", L"现金"), 1,
         L"-50.0/0/0", 1, 250, 100, 450, L"2/2"},
        {"box card paid in full takes one box out", 0, CardFields(L"P1", L"I1", L"5", L"400", L"400", L"银行"), 1,
         L"0.0/1/0", 1, 250, 500, 450, L"1/1"},
        {"no item: refused", 1, CardFields(L"0", L"", L"10", L"300", L"100", L"现金"), -1, nullptr, 0, 250, 500, 450,
         L"1/1"},
        // The money would reach no account: nothing of the card stays, also
        // not the box taken out before.
        {"unknown account", 0, CardFields(L"P1", L"I1", L"5", L"400", L"100", L"保险柜"), 0, nullptr, 0, 250, 500, 450,
         L"1/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CString before = Footprint();
        CString id;
        // The result tells the outcomes apart: 1 is stored, -1 is a card without an item, 0 is a
        // save that was started and undone. `id` goes in empty and comes back with the new card's
        // key.
        ASSERT_EQ(bll.SaveCustCardItem(c.kind, L"顾客", id, c.fields), c.result);
        if (c.result != 1) {
            EXPECT_EQ(Footprint(), before);
        } else {
            CString sql;
            // The doubled percent sign survives Format as a single one, which SQLite's own printf
            // then reads. The comparison with today's date yields 1 or 0 in SQLite.
            sql.Format(L"SELECT printf('%%.1f',OweAmount)||'/'||(PayEndDate='%s')||'/'||UsedTime FROM T_CustSerCard "
                       L"WHERE CSCID='%s'",
                       m_today.GetString(), id.GetString());
            EXPECT_EQ(Scalar(sql), c.card);
            // Type 11 with AmountType 1 is the payment made at the opening. The line has to carry
            // the card's bill number and also its key in SrcBillFileKey.
            sql.Format(L"SELECT COUNT(*) FROM T_Receipts r JOIN T_CustSerCard k ON r.BillCode=k.BillCode WHERE "
                       L"k.CSCID='%s' AND r.BillType=11 AND r.AmountType=1 AND r.SrcBillFileKey=k.CSCID",
                       id.GetString());
            EXPECT_EQ(Count(sql), c.receiptLines);
            sql.Format(L"SELECT BillCode FROM T_CustSerCard WHERE CSCID='%s'", id.GetString());
            EXPECT_EQ(Scalar(sql).Left(4), L"FWKK");
        }
        // The balances are checked after refused cases too, where they must equal those of the row
        // before.
        EXPECT_DOUBLE_EQ(Account(1), c.cash);
        EXPECT_DOUBLE_EQ(Account(2), c.bank);
        EXPECT_DOUBLE_EQ(Cust(L"CurAmount"), c.owed);
        EXPECT_EQ(Scalar(L"SELECT p.CurStock||'/'||i.CurStock FROM T_Prod p JOIN T_ProdItem i ON p.ProdID=i.ProdID"),
                  c.stock);
    }
    // Every card took a number of its own, and every receipt too.
    EXPECT_EQ(Count(L"SELECT COUNT(DISTINCT BillCode) FROM T_CustSerCard"), 4);
    // Four cases store a card, but the second of them paid nothing, which leaves three receipts.
    EXPECT_EQ(Count(L"SELECT COUNT(DISTINCT RecCode) FROM T_ReceiptsMain"), 3);
}

TEST_F(ServiceShopTest, AnEditedCardKeepsItsNumberUsesAndLaterPayments)
{
    CString id;
    ASSERT_EQ(bll.SaveCustCardItem(1, L"顾客", id, CardFields(L"SV1", L"", L"10", L"300", L"100", L"现金")), 1);
    const CString number = Scalar(L"SELECT BillCode FROM T_CustSerCard");
    const CString opening = Scalar(L"SELECT RecCode FROM T_Receipts WHERE AmountType=1");
    // Later: one use and a payment of 50 received into the bank.
    CString sql;
    // The later payment is written by hand as the database would hold it: type 12 with AmountType
    // 2, against type 11 and AmountType 1 for the opening. Debt, bank and customer are moved along
    // with it (200 - 50 = 150), so the edit starts from figures that agree.
    sql.Format(L"UPDATE T_CustSerCard SET UsedTime=1,LastPayAmount=50,OweAmount=150;"
               L"UPDATE T_Customer SET CurAmount=150 WHERE CustCode='C1';"
               L"UPDATE T_Account SET CurAmount=150 WHERE AccID=2;"
               L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount) VALUES "
               L"('SKD-LATER',0,'%s',12,'C1','顾客',50);"
               L"INSERT INTO T_Receipts(RecCode,BillID,BillCode,BillType,CompanyCode,AmountType,RecAmount,AccountID,"
               L"AccountName) VALUES ('SKD-LATER',0,'%s',12,'C1',2,50,2,'银行');"
               L"INSERT INTO T_CSRecords(CSRecordID,BillCode,CustID,CSCID,BonusPrice) VALUES ('R1','FWJL1','C1','%s',30)",
               number.GetString(), number.GetString(), id.GetString());
    Exec(sql);
    const CString series = Scalar(L"SELECT group_concat(BillType||LastNO) FROM T_BillCode WHERE BillType LIKE 'FWKK%'");

    // A filled key makes the save an edit. It is passed by reference, hence the copy, which shows
    // that the key comes back unchanged.
    CString edited = id;
    ASSERT_EQ(bll.SaveCustCardItem(1, L"顾客", edited, CardFields(L"SV1", L"", L"12", L"400", L"150", L"现金")), 1);
    EXPECT_EQ(edited, id);
    // The new debt counts both payments: 400 - 150 - 50 = 200. The trailing COUNT(*) of 1 shows
    // that the edit changed the card's row and did not add a second one.
    EXPECT_EQ(Scalar(L"SELECT CSCID||'/'||BillCode||'/'||UsedTime||'/'||TotalTime||'/'||printf('%.0f/%.0f/%.0f',"
                     L"GetAmount,LastPayAmount,OweAmount)||'/'||COUNT(*) FROM T_CustSerCard"),
              id + L"/" + number + L"/1/12/150/50/200/1");
    // The opening receipt was replaced under a new number; the later one stays.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts WHERE RecCode='SKD-LATER'"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts WHERE AmountType=1"), 1);
    // A card's opening receipt gets a new number on every edit, unlike the first payment of a
    // service record, which keeps its number.
    EXPECT_NE(Scalar(L"SELECT RecCode FROM T_Receipts WHERE AmountType=1"), opening);
    // Cash started at 100 and took 100 at the opening; the edit gives that back and books 150,
    // which makes 250.
    EXPECT_DOUBLE_EQ(Account(1), 100 - 100 + 100 + 150);
    // The 50 in the bank belongs to the later payment, so the edit must leave it alone.
    EXPECT_DOUBLE_EQ(Account(2), 150);
    // The customer owed 150. Price less opening payment rises from 200 to 250, and that difference
    // of 50 is what the edit adds.
    EXPECT_DOUBLE_EQ(Cust(L"CurAmount"), 200);
    // The card's number is kept: its series does not move.
    EXPECT_EQ(Scalar(L"SELECT group_concat(BillType||LastNO) FROM T_BillCode WHERE BillType LIKE 'FWKK%'"), series);
    // The record made under this card follows the edit: its BonusPrice goes from 30 to the card's
    // new price of 400.
    EXPECT_EQ(Scalar(L"SELECT printf('%.0f',BonusPrice) FROM T_CSRecords"), L"400");
}

TEST_F(ServiceShopTest, ACardSaveThatFailsInsideATransactionTakesOnlyItsOwnWork)
{
    const CString before = Footprint();
    // The caller owns this transaction. A failing save inside it has to undo its own rows and
    // leave the transaction open, or the next save and the commit would have nothing to work in.
    db().BeginTransaction();
    CString failed, stored;
    // The account name is unknown, so the save fails after the box has left the stock.
    EXPECT_EQ(bll.SaveCustCardItem(0, L"顾客", failed, CardFields(L"P1", L"I1", L"5", L"400", L"100", L"保险柜")), 0);
    EXPECT_EQ(Footprint(), before);
    // A second save in the same transaction must still work and survive the commit; it is the one
    // card counted afterwards.
    ASSERT_EQ(bll.SaveCustCardItem(1, L"顾客", stored, CardFields(L"SV1", L"", L"10", L"300", L"100", L"现金")), 1);
    db().CommitTransaction();
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CustSerCard"), 1);
    // The failed save's box is back, and a course card takes nothing out of stock.
    EXPECT_EQ(Scalar(L"SELECT p.CurStock||'/'||i.CurStock FROM T_Prod p JOIN T_ProdItem i ON p.ProdID=i.ProdID"),
              L"2/2");
    EXPECT_NE(LogText().find(L"CCustomerBLL::SaveCustCardItem:"), std::wstring::npos);
}

TEST_F(ServiceShopTest, HostileTextsAreStoredAsTheyCame)
{
    // The text closes a string and a bracket and then adds a statement. Stored as a value it reads
    // back character for character, and the customer and account rows are still there.
    const wchar_t* hostile = L"O'Brien'); DROP TABLE T_Customer;--";
    CString card, record;
    std::vector<CString> fields = CardFields(L"SV1", L"", L"10", L"300", L"100", L"现金", hostile);
    // This entry is meant to be a number. It starts with 0, and 0 is what IsClient must hold
    // afterwards, with the rest of the text dropped.
    fields[12] = L"0); DELETE FROM T_Account;--";
    ASSERT_EQ(bll.SaveCustCardItem(1, L"顾客", card, fields), 1);
    ASSERT_TRUE(bll.SaveCustServiceRecord(record, RecordFields(card, L"100", L"0", L"0", L"银行", hostile)));
    EXPECT_EQ(Scalar(L"SELECT ServiceContent FROM T_CustSerCard"), hostile);
    EXPECT_EQ(Scalar(L"SELECT IsClient FROM T_CustSerCard"), L"0");
    EXPECT_EQ(Scalar(L"SELECT Remark FROM T_CSRecords"), hostile);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Account"), 2);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustCode='C1'"), 1);
}

TEST_F(ServiceShopTest, GettingACardNamesItsItemAdviserCustomerAndAccount)
{
    CString course, box;
    ASSERT_EQ(bll.SaveCustCardItem(1, L"顾客", course, CardFields(L"SV1", L"", L"10", L"300", L"100", L"银行")), 1);
    // Nothing is paid on the box card, so there is no receipt to take an account from: its
    // AccountName is expected empty although the list names one.
    ASSERT_EQ(bll.SaveCustCardItem(0, L"顾客", box, CardFields(L"P1", L"I1", L"5", L"400", L"0", L"现金")), 1);
    struct Case {
        CString id;
        const wchar_t* expected; // item/adviser/customer/account
    } cases[] = {{course, L"美白疗程/店员/顾客/银行"}, {box, L"面霜套盒/店员/顾客/"}};
    // The course's name comes from T_Services and the box's from T_Prod, yet both are read as
    // ProdName.
    for (const Case& c : cases) {
        CppSQLite3Query q = bll.GetCustCardItemByID(c.id);
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(CString(q.getStringField(L"ProdName", L"")) + L"/" + q.getStringField(L"UserName", L"") + L"/" +
                      q.getStringField(L"CustName", L"") + L"/" + q.getStringField(L"AccountName", L""),
                  c.expected);
        EXPECT_EQ(CString(q.getStringField(L"CSCID", L"")), c.id);
    }
    // Taken as part of the condition, this key would match every card; taken as a value it matches
    // none.
    EXPECT_TRUE(bll.GetCustCardItemByID(L"x' OR '1'='1").eof());
}

// The card list: six cards of one customer, named by their content.
TEST_F(ServiceShopTest, ListingOpenedCardsFiltersByCustomerItemKeywordDebtAndUse)
{
    // This course has the same name as product P1, so filtering by that name must find cards of
    // both kinds.
    Exec(L"INSERT INTO T_Services(SerType,ServiceID,TypeID,ServiceCode,ServiceName) VALUES (1,'SV3','','LC3','面霜套盒')");
    struct Card {
        int kind;
        const wchar_t *item, *skuItem, *price, *paid, *content, *start, *end;
        bool usedUp;
    } cards[] = {
        {1, L"SV1", L"", L"300", L"100", L"肩颈十次", L"2024-05-01", L"2099-01-01", false},
        {0, L"P1", L"I1", L"400", L"400", L"面霜一盒", L"2024-05-10", L"2099-01-01", false},
        {1, L"SV1", L"", L"300", L"300", L"六月卡", L"2024-06-01", L"2099-01-01", false},
        {1, L"SV1", L"", L"300", L"300", L"用完", L"2024-05-20", L"2099-01-01", true},
        {1, L"SV1", L"", L"300", L"300", L"过期", L"2024-05-02", L"2024-05-30", false},
        {1, L"SV3", L"", L"300", L"300", L"同名疗程", L"2024-05-15", L"2099-01-01", false},
    };
    for (const Card& c : cards) {
        CString id;
        ASSERT_EQ(bll.SaveCustCardItem(c.kind, L"顾客", id,
                                       CardFields(c.item, c.skuItem, L"3", c.price, c.paid, L"现金", c.content)),
                  1);
        CString sql;
        // The dates and uses are written afterwards because CardFields has fixed dates and a new
        // card starts with no use. Three uses of three make a card used up, one of three leaves it
        // usable.
        sql.Format(L"UPDATE T_CustSerCard SET StartDate='%s',EndDate='%s',UsedTime=%d WHERE CSCID='%s'", c.start,
                   c.end, c.usedUp ? 3 : 1, id.GetString());
        Exec(sql);
    }
    struct Case {
        const char* name;
        const wchar_t *customer, *item, *keyword;
        // 0 lists everything in the range, 1 only cards with a debt, 2 only cards that have uses
        // left and whose end date has not passed.
        int flags;
        // The opening dates run 05-20, 05-15, 05-10, 05-02, 05-01; the June card falls outside the
        // range in every case. Flag 1 leaves the one card sold at 300 with 100 paid, and flag 2
        // drops the used up and the expired one.
        const wchar_t* expected; // contents, latest opening first
    } cases[] = {
        {"the month's cards", L"", L"", L"", 0, L"用完,同名疗程,面霜一盒,过期,肩颈十次"},
        {"by customer", L"顾客", L"", L"", 0, L"用完,同名疗程,面霜一盒,过期,肩颈十次"},
        {"another customer", L"别人", L"", L"", 0, L""},
        {"box and course card of one name", L"", L"面霜套盒", L"", 0, L"同名疗程,面霜一盒"},
        {"course item", L"", L"美白疗程", L"", 0, L"用完,过期,肩颈十次"},
        {"keyword inside the content", L"", L"", L"十次", 0, L"肩颈十次"},
        {"owed only", L"", L"", L"", 1, L"肩颈十次"},
        {"usable only", L"", L"", L"", 2, L"同名疗程,面霜一盒,肩颈十次"},
        {"a quote in the customer", L"x' OR '1'='1", L"", L"", 0, L""},
        {"a wildcard keyword", L"", L"", L"%", 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The keyword is matched inside the content as plain text: a lone % finds nothing, where a
        // LIKE wildcard would find every card.
        CppSQLite3Query q = bll.GetOpenedCardList(L"2024-05-01", L"2024-05-31", c.customer, c.item, c.keyword, c.flags);
        CString got;
        while (!q.eof()) {
            if (!got.IsEmpty()) got += L",";
            got += q.getStringField(L"ServiceContent", L"");
            // Every row names its customer, item and adviser.
            EXPECT_EQ(CString(q.getStringField(L"CustName", L"")), L"顾客");
            EXPECT_EQ(CString(q.getStringField(L"UserName", L"")), L"店员");
            EXPECT_FALSE(CString(q.getStringField(L"ProdName", L"")).IsEmpty());
            q.nextRow();
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(ServiceShopTest, ACardsUsesAreItsOwnRecordsNewestFirst)
{
    CString card, other;
    ASSERT_EQ(bll.SaveCustCardItem(1, L"顾客", card, CardFields(L"SV1", L"", L"10", L"300", L"300", L"现金")), 1);
    ASSERT_EQ(bll.SaveCustCardItem(1, L"顾客", other, CardFields(L"SV1", L"", L"10", L"300", L"300", L"现金")), 1);
    const CString adviser = Scalar(L"SELECT ID FROM T_User WHERE UserName='店员'");
    CString sql;
    // R2 is the newest record of the card and R1 and R3 share a day, with R3 expected first. R3
    // has neither adviser nor worker and must still be listed, with empty names. R4 is newer than
    // all of them but belongs to the other card, so it must not appear.
    sql.Format(L"INSERT INTO T_CSRecords(CSRecordID,BillCode,CustID,CSCID,ServiceID,DoneDate,IsFree,AdviserID,DoUserID) "
               L"VALUES ('R1','B1','C1','%s','SV2','2024-05-03','1','%s','%s'),"
               L"('R2','B2','C1','%s','SV2','2024-05-09','0','%s',''),"
               L"('R3','B3','C1','%s','SV2','2024-05-03','0','',''),"
               L"('R4','B4','C1','%s','SV2','2024-05-20','0','','')",
               card.GetString(), adviser.GetString(), adviser.GetString(), card.GetString(), adviser.GetString(),
               card.GetString(), other.GetString());
    Exec(sql);
    CString got;
    // IsFree comes back ready for display: a check mark for 1 and an empty text for 0.
    for (CppSQLite3Query q = bll.GetCustCardUsedItemByID(card, L"C1"); !q.eof(); q.nextRow())
        got += CString(q.getStringField(L"CSRID", L"")) + L":" + q.getStringField(L"ServiceName", L"") + L":" +
               q.getStringField(L"IsFree", L"") + L":" + q.getStringField(L"AdvUserName", L"") + L":" +
               q.getStringField(L"DoUserName", L"") + L";";
    EXPECT_EQ(got, L"R2:面部护理::店员:;R3:面部护理:::;R1:面部护理:\u221a:店员:店员;");
    // The customer has to match as well; the right card with another customer's code gives no
    // rows.
    EXPECT_TRUE(bll.GetCustCardUsedItemByID(card, L"C2").eof());
}

TEST_F(ServiceShopTest, SavingServiceRecords)
{
    CString cardA, cardB;
    // Both cards are paid in full in cash, so the debt starts at 0 and the bank at 100, and the
    // cases can follow those two figures from there.
    ASSERT_EQ(bll.SaveCustCardItem(1, L"顾客", cardA, CardFields(L"SV1", L"", L"10", L"300", L"300", L"现金")), 1);
    ASSERT_EQ(bll.SaveCustCardItem(1, L"顾客", cardB, CardFields(L"SV1", L"", L"4", L"100", L"100", L"现金")), 1);
    struct Case {
        const char* name;
        const wchar_t* record; // key, or empty for a new one
        // The card key of the fourth case has blanks around it and must still find card B. That
        // save also gives card A its use back, turning 1/0 into 0/1.
        std::vector<CString> fields;
        const wchar_t* clientUpdate, * isClient;
        const wchar_t* row;   // IsFree/OweAmount/BonusPrice
        const wchar_t* uses;  // of card A / card B
        int firstPayments;    // AmountType 1 lines of the record
        // Paying 60 of 100 brings the bank to 160 and the debt to 40. Saving the same record with
        // 70 replaces the 60, so the bank shows 170 and not 230, and the debt 30.
        double bank, owed;
        const wchar_t* payNumberSameAs; // the record whose first payment number this one keeps
    } cases[] = {
        {"free use of a card", L"R1", RecordFields(cardA, L"30", L"0.00", L"1"), L"0", L"0", L"1/0.00/30.00", L"1/0", 0,
         100, 0, nullptr},
        {"paid in part, no card", L"R2", RecordFields(L"", L"100", L"60", L"0"), L"0", L"0", L"0/40.00/100.00", L"1/0",
         1, 160, 40, nullptr},
        {"the same paid more", L"R2", RecordFields(L"", L"100", L"70", L"0"), L"0", L"0", L"0/30.00/100.00", L"1/0", 1,
         170, 30, L"R2"},
        {"moved from card A to card B", L"R1", RecordFields(L" " + cardB + L" ", L"25", L"0.00", L"1"), L"0", L"0",
         L"1/0.00/25.00", L"0/1", 0, 170, 30, nullptr},
        // A client applying received data books no receipt: the host's
        // follows in its own packet.
        {"on a client applying", L"R3", RecordFields(L"", L"50", L"50", L"0"), L"1", L"1", L"0/0.00/50.00", L"0/1", 0,
         170, 30, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in each case and not only in the client one, because the settings persist in the
        // database from one case to the next.
        SetValue(L"_CLIENT_UPDATE", c.clientUpdate);
        SetValue(L"_ISCLIENT", c.isClient);
        CString payNumber;
        // Read before the save, since the save replaces the record's first receipt.
        if (c.payNumberSameAs)
            payNumber = Scalar((L"SELECT r.RecCode FROM T_Receipts r JOIN T_CSRecords s ON r.BillCode=s.BillCode "
                                L"WHERE r.AmountType=1 AND s.CSRecordID='" + CString(c.payNumberSameAs) + L"'"));
        CString id = c.record;
        // The key is given even for records that do not exist yet: the save then creates the
        // record under that key and hands it back unchanged.
        ASSERT_TRUE(bll.SaveCustServiceRecord(id, c.fields)) << CString(LogText().c_str()).ToUtf8();
        EXPECT_EQ(id, c.record);
        const CString where = L" WHERE CSRecordID='" + id + L"'";
        EXPECT_EQ(Scalar(L"SELECT IsFree||'/'||printf('%.2f/%.2f',OweAmount,BonusPrice) FROM T_CSRecords" + where),
                  c.row);
        CString sql;
        sql.Format(L"SELECT (SELECT UsedTime FROM T_CustSerCard WHERE CSCID='%s')||'/'||(SELECT UsedTime FROM "
                   L"T_CustSerCard WHERE CSCID='%s')",
                   cardA.GetString(), cardB.GetString());
        EXPECT_EQ(Scalar(sql), c.uses);
        // Type 9 with AmountType 1 is the payment taken with the record itself. A free use books
        // none, and neither does the client case.
        const CString lines = L"SELECT COUNT(*) FROM T_Receipts r JOIN T_CSRecords s ON r.BillCode=s.BillCode "
                              L"AND r.BillType=9 AND r.AmountType=1 AND r.AccountName='银行'" + where;
        EXPECT_EQ(Count(lines), c.firstPayments);
        EXPECT_DOUBLE_EQ(Account(2), c.bank);
        EXPECT_DOUBLE_EQ(Cust(L"CurAmount"), c.owed);
        if (c.payNumberSameAs) {
            EXPECT_EQ(Scalar((L"SELECT r.RecCode FROM T_Receipts r JOIN T_CSRecords s ON r.BillCode=s.BillCode WHERE "
                              L"r.AmountType=1 AND s.CSRecordID='" + id + L"'")),
                      payNumber);
        }
        // Two reminders, replaced on every save.
        EXPECT_EQ(Scalar(L"SELECT group_concat(FrmType||':'||WarningDate) FROM (SELECT * FROM T_Warning WHERE "
                         L"FrmCode='" + id + L"' ORDER BY FrmType)"),
                  L"0:2024-05-09,1:2024-05-10");
    }
    // Reminder kind 1 is the one that speaks of the customer's next visit; its text must hold the
    // customer's name and the date from the field list.
    EXPECT_EQ(Scalar(L"SELECT WarningContent FROM T_Warning WHERE FrmCode='R2' AND FrmType=1"),
              L"客户[顾客]将在[2024-05-10]进行护理服务，请提前预约！");
    // Five saves made three records, so the two edits kept the bill number their record already
    // had.
    EXPECT_EQ(Count(L"SELECT COUNT(DISTINCT BillCode) FROM T_CSRecords WHERE BillCode LIKE 'FWJL%' OR BillCode LIKE 'LFWJL%'"), 3);
}

TEST_F(ServiceShopTest, AnEditedRecordKeepsItsLaterPaymentsAndFirstNumber)
{
    CString id;
    // With an empty key the save makes one up and returns it in `id`, which the edit below depends
    // on.
    ASSERT_TRUE(bll.SaveCustServiceRecord(id, RecordFields(L"", L"100", L"60", L"0")));
    const CString bill = Scalar(L"SELECT BillCode FROM T_CSRecords");
    const CString first = Scalar(L"SELECT RecCode FROM T_Receipts");
    // A later payment of 30 (kind 10) under a number of its own, ahead of
    // the first receipt in the table's order.
    CString sql;
    // ID 0 sorts the later receipt before the first one, so a save that simply took the bill's
    // first receipt would pick the wrong number. The 30 also lowers the debt by hand, from 40 to
    // 10, on the record and on the customer.
    sql.Format(L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,CompanyCode,RecAmount) VALUES "
               L"(0,'SKD-LATER',0,'%s',10,'C1',30);"
               L"INSERT INTO T_Receipts(RecCode,BillID,BillCode,BillType,CompanyCode,AmountType,RecAmount,AccountID) "
               L"VALUES ('SKD-LATER',0,'%s',10,'C1',2,30,1);"
               L"UPDATE T_Account SET CurAmount=CurAmount+30 WHERE AccID=1;"
               L"UPDATE T_Customer SET CurAmount=CurAmount-30;"
               L"UPDATE T_CSRecords SET OweAmount=10,LastPayAmount=30;",
               bill.GetString(), bill.GetString());
    Exec(sql);
    ASSERT_TRUE(bll.SaveCustServiceRecord(id, RecordFields(L"", L"100", L"70", L"0"))) << CString(LogText().c_str()).ToUtf8();
    // 70 now and 30 later cover the 100 due. Without the later payment the record would show 30.
    EXPECT_EQ(Scalar(L"SELECT printf('%.2f',OweAmount) FROM T_CSRecords"), L"0.00");
    EXPECT_EQ(Scalar(L"SELECT RecCode FROM T_Receipts WHERE AmountType=1"), first);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE RecCode='SKD-LATER'"), 1);
    // Two in all: the replaced first receipt and the later one, with no leftover of the old first
    // receipt.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReceiptsMain"), 2);
    // 100 at the start, 60 in, 60 back, 70 in. The later 30 went to the other account.
    EXPECT_DOUBLE_EQ(Account(2), 170);
    EXPECT_DOUBLE_EQ(Cust(L"CurAmount"), 0);
}

TEST_F(ServiceShopTest, ARecordSaveThatFailsLeavesNothing)
{
    CString card;
    ASSERT_EQ(bll.SaveCustCardItem(1, L"顾客", card, CardFields(L"SV1", L"", L"10", L"300", L"300", L"现金")), 1);
    CString kept;
    // This record uses the card once and leaves 40 owed, so the edit that fails below has a use, a
    // receipt and a debt it could wrongly give back.
    ASSERT_TRUE(bll.SaveCustServiceRecord(kept, RecordFields(card, L"100", L"60", L"0")));
    const CString before = Footprint();
    struct Case {
        const char* name;
        // Empty stands for a new record, and the key of `kept` for an edit that would also take
        // the record off its card.
        CString id;
        std::vector<CString> fields;
    } cases[] = {
        // The payment would reach no account.
        {"new", L"", RecordFields(card, L"100", L"60", L"0", L"保险柜")},
        {"edited", kept, RecordFields(L"", L"90", L"80", L"0", L"保险柜")},
        {"short list", L"", {L"C1", card}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The save takes the key by reference, so it gets a copy and the table stays as written.
        CString id = c.id;
        EXPECT_FALSE(bll.SaveCustServiceRecord(id, c.fields));
        EXPECT_EQ(Footprint(), before);
    }
}

TEST_F(ServiceShopTest, ADeletionThatFailsAtItsLastStepLeavesTheCardOrRecordWhole)
{
    CString box, record;
    ASSERT_EQ(bll.SaveCustCardItem(0, L"顾客", box, CardFields(L"P1", L"I1", L"5", L"400", L"100", L"现金")), 1);
    ASSERT_TRUE(bll.SaveCustServiceRecord(record, RecordFields(box, L"100", L"60", L"0")));
    // A row trigger fires only when a row is deleted. Without this callback the last step of the
    // record's deletion would find nothing and succeed.
    Exec(L"INSERT INTO T_Callback(CSRecordID) VALUES ('" + record + L"')");
    // The last statement of each deletion fails, after stock, receipts,
    // accounts, debt and card uses were already given back.
    Exec(L"CREATE TEMP TRIGGER apply_keep_card BEFORE DELETE ON T_CustSerCard BEGIN SELECT RAISE(ABORT,'kept'); END;"
         L"CREATE TEMP TRIGGER apply_keep_callback BEFORE DELETE ON T_Callback BEGIN SELECT RAISE(ABORT,'kept'); END;");
    // Taken with everything booked: stock 1/1, cash 200, bank 160 and a debt of 340, made of 300
    // for the card and 40 for the record.
    const CString before = Footprint();
    // The two deletions report failure differently: the card's returns FALSE, the record's lets
    // the exception through to the caller. Both must put everything back first.
    EXPECT_FALSE(bll.DeleteCustCardItem(box, FALSE));
    EXPECT_EQ(Footprint(), before);
    EXPECT_THROW(bll.DeleteServiceRecord(record), CppSQLite3Exception);
    EXPECT_EQ(Footprint(), before);
    Exec(L"DROP TRIGGER apply_keep_card; DROP TRIGGER apply_keep_callback;");
    // With the triggers gone the same calls succeed, which shows that the failed attempts left
    // rows that can still be deleted. The record goes before the card it used.
    ASSERT_EQ(bll.DeleteServiceRecord(record), 1);
    ASSERT_TRUE(bll.DeleteCustCardItem(box, FALSE));
    EXPECT_EQ(Scalar(L"SELECT p.CurStock||'/'||i.CurStock FROM T_Prod p JOIN T_ProdItem i ON p.ProdID=i.ProdID"),
              L"2/2");
    // The 100 paid for the card left cash again and the 60 for the record left the bank, so both
    // accounts are back at their starting 100 and no debt remains.
    EXPECT_DOUBLE_EQ(Account(1), 100);
    EXPECT_DOUBLE_EQ(Account(2), 100);
    EXPECT_DOUBLE_EQ(Cust(L"CurAmount"), 0);
}

TEST_F(ServiceShopTest, DeletingServiceItems)
{
    // This record makes SV2 a used service. SV1 has none, so it can be removed outright, while SV2
    // is only renamed and set to status 1.
    Exec(L"INSERT INTO T_CSRecords(CSRecordID,BillCode,CustID,CSCID,ServiceID) VALUES ('R1','FWJL1','C1','','SV2')");
    struct Case {
        const wchar_t* id;
        BOOL result;
        const wchar_t* left; // the items afterwards: name/status
    } cases[] = {
        {L"", FALSE, L"美白疗程/0,面部护理/0"},
        {L"SV1", TRUE, L"面部护理/0"},
        {L"SV2", TRUE, L"面部护理-删除/1"},
        // Marked once only.
        {L"SV2", TRUE, L"面部护理-删除/1"},
    };
    for (const Case& c : cases) {
        // The caller passes on whether the service is used, and that picks between removing and
        // marking. An empty key changes nothing and gives FALSE; marking SV2 a second time still
        // gives TRUE.
        EXPECT_EQ(bll.DeleteService(c.id, bll.IsServiceUsed(c.id)), c.result) << CString(c.id).ToUtf8();
        // The time after the mark differs in every run, so the name is cut behind it: the hyphen
        // stands at position 5 of SV2's name, and 5 + 2 keeps the seven characters up to the end
        // of the mark. Names without a mark are kept up to 100 characters.
        EXPECT_EQ(Scalar(L"SELECT group_concat(substr(ServiceName,1,CASE WHEN instr(ServiceName,'-删除')>0 THEN "
                         L"instr(ServiceName,'-删除')+2 ELSE 100 END)||'/'||Status) FROM (SELECT * FROM T_Services "
                         L"ORDER BY ServiceID)"),
                  c.left)
            << CString(c.id).ToUtf8();
    }
    // The mark carries the time of the deletion, to the second.
    EXPECT_EQ(Scalar(L"SELECT (length(ServiceName)-length('面部护理-删除'))||'/'||(substr(ServiceName,8) NOT GLOB "
                     L"'*[^0-9]*') FROM T_Services"),
              L"14/1");
}

} // namespace
} // namespace vel::testing
