// The business operations behind the service pages: the one writer of
// service items, the name rule, the item and record lists with their bound
// filters, a record's look-up with its card and account, and call-backs
// with the link to their record.
#include "ServiceFixture.h"

#include "DBTransaction.h"
#include "Util.h"

#include <cmath>

namespace vel::testing {
namespace {

// Shared set-up for the tests below, which call m_bll and then check the tables with plain SQL
// through the base fixture's helpers. Rows such as SV1, SV2, C1 and K1 are expected to exist
// before a test starts, so changing that seed data shifts the counts and lists expected here.
class ServiceBLLTest : public ServiceShopWindowTest {
protected:
    CCustomerBLL m_bll;
    // Collects one column in row order, so comparing the result checks the sorting as well as the
    // membership. NULL fields become empty strings.
    std::vector<CString> Ids(CppSQLite3Query q, const wchar_t* column)
    {
        std::vector<CString> ids;
        // A result without columns gives an empty list before eof() or any row is touched.
        if (q.numFields() == 0) return ids;
        for (; !q.eof(); q.nextRow()) ids.push_back(q.getStringField(column, L""));
        return ids;
    }
};

TEST_F(ServiceBLLTest, SavingAnItemWritesItsSearchCodeHoursAndKeepsItsKindWhenEdited)
{
    CString id;
    // The id goes in empty, which makes this a new item, and comes back filled; the later save
    // passes it in again to edit the same row.
    ASSERT_TRUE(m_bll.SaveService(1, L"肩颈理疗", L"JJ9", L"", L"十次", 300, 90, 1.25, id));
    ASSERT_FALSE(id.IsEmpty());
    // The stored search code is the initials of the name followed by the code: 肩颈理疗 gives jjll,
    // and with JJ9 that makes jjllJJ9.
    EXPECT_EQ(CString(L"1|jjllJJ9|1.25|300.00|0"),
              Scalar(L"SELECT SerType||'|'||SearchCode||'|'||Times||'|'||printf('%.2f',SalePrice)||'|'||Status FROM T_Services "
                     L"WHERE ServiceID='" + id + L"'"));
    // Read before the edit, because the second save must leave this date unchanged.
    const CString created = Scalar(L"SELECT CreateDate FROM T_Services WHERE ServiceID='" + id + L"'");
    // Saved again as a single service: the kind and creation stay.
    ASSERT_TRUE(m_bll.SaveService(0, L"肩颈理疗", L"JJ10", L"", L"", 280, 90, 2, id));
    // The edit asked for kind 0, yet the row still reads 1, while code, times and price take their
    // new values.
    EXPECT_EQ(CString(L"1|jjllJJ10|2.00|280.00|") + created,
              Scalar(L"SELECT SerType||'|'||SearchCode||'|'||printf('%.2f',Times)||'|'||printf('%.2f',SalePrice)||'|'||CreateDate FROM T_Services "
                     L"WHERE ServiceID='" + id + L"'"));
    // The two existing items plus the new one; an edit that inserted instead of updating would
    // make four.
    EXPECT_EQ(3, Count(L"SELECT COUNT(*) FROM T_Services"));
    // A number that is no number is not stored.
    CString other;
    EXPECT_FALSE(m_bll.SaveService(0, L"坏价格", L"X", L"", L"", std::nan(""), 0, 1, other));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Services WHERE ServiceName='坏价格'"));
}

TEST_F(ServiceBLLTest, ANameIsTakenOnlyByAnotherRowDeletedOnesAfterTheirStamp)
{
    // The record uses SV1, so the delete below deals with an item in use: its row stays, with
    // Status 1 and a changed name.
    AddRecord(L"C1", L"", L"120", L"120", L"0", L"2024-05-03");
    ASSERT_TRUE(m_bll.DeleteService(L"SV1", m_bll.IsServiceUsed(L"SV1")));
    const struct {
        const wchar_t* id;
        const wchar_t* name;
        BOOL taken;
    } cases[] = {
        {L"SV2", L"美白疗程", FALSE}, // its own name
        {L"", L"美白疗程", TRUE},     // a new item with another's name
        {L"SV2", L"O'Brien", FALSE},  // a quote is a name like any other
        {L"", L"面部护理", FALSE},    // the deleted item's name was stamped
    };
    for (const auto& c : cases) EXPECT_EQ(c.taken, m_bll.IsServiceNameTaken(c.id, c.name)) << CString(c.name).ToUtf8();
    // The pattern leaves the text after 删除 open and matches only the fixed start of the stamp.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Services WHERE Status=1 AND ServiceName LIKE '面部护理-删除%'"));
}

TEST_F(ServiceBLLTest, TheItemListMatchesAnyPartOfNameCodeSearchCodeOrRemark)
{
    // SV4 carries 已删 in its name but has Status 1, so searching for that name must find nothing.
    Exec(L"INSERT INTO T_Services(SerType,ServiceID,TypeID,ServiceCode,ServiceName,SearchCode,Remark,Status) VALUES "
         L"(0,'SV3','','AB''1','足疗','zl','',0),(0,'SV4','','ZZ','已删','ys','',1)");
    const struct {
        const wchar_t* key;
        const wchar_t* ids;
    } cases[] = {{L"", L"SV3,SV2,SV1"}, // by name: 足疗, 美白疗程, 面部护理 in the collation of their bytes
                 {L"疗程", L"SV2"},     {L"MB0", L"SV1"}, {L"mblc", L"SV2"},
                 {L"补", L"SV1"},       {L"AB'1", L""},   {L"已删", L""}};
    for (const auto& c : cases) {
        // Ids are joined with commas, so one string comparison covers both which items were found
        // and their order.
        CString got;
        for (const CString& id : Ids(m_bll.GetServiceList(c.key), L"ServiceID")) got += (got.IsEmpty() ? L"" : L",") + id;
        CString want = c.ids;
        if (CString(c.key).IsEmpty()) {
            // The order is the database's by name.
            want.Empty();
            for (const CString& id : Ids(CDBAdapter::GetInstance()->ExecQuery(
                                             L"SELECT ServiceID FROM T_Services WHERE Status=0 ORDER BY ServiceName"),
                                         L"ServiceID"))
                want += (want.IsEmpty() ? L"" : L",") + id;
        }
        EXPECT_EQ(want, got) << CString(c.key).ToUtf8();
    }
}

TEST_F(ServiceBLLTest, ARecordReadsItsNamesItsCardsItemAndTheAccountItWasPaidTo)
{
    // K2 is a card for a product with no item of its own, so its record takes ProdName from
    // T_Prod. The record on K1 shows a service name, 美白疗程, in the same field.
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,Status) VALUES ('P1','面霜套盒','1')");
    Exec(L"INSERT INTO T_CustSerCard(CSCID,SerCardType,CustID,ProdID,ProdItemID,TotalTime,UsedTime,DiscountPrice,"
         L"AdviserID,BillCode) VALUES ('K2',0,'C1','P1','',5,0,400,3,'KK2')");
    // One record paid with money and two taken from cards; only the first is expected to have an
    // account.
    const CString paid = AddRecord(L"C1", L"", L"120", L"100", L"0", L"2024-05-03");
    const CString course = AddRecord(L"C1", L"K1", L"120", L"0", L"1", L"2024-05-04");
    const CString box = AddRecord(L"C1", L"K2", L"120", L"0", L"1", L"2024-05-05");
    const struct {
        CString id;
        const wchar_t* want; // CustName|ServiceName|AdvUserName|DoUserName|ProdName|AccID|AccName
    } cases[] = {{paid, L"张三|面部护理|小美|阿芳||1|现金"},
                 {course, L"张三|面部护理|小美|阿芳|美白疗程||"},
                 {box, L"张三|面部护理|小美|阿芳|面霜套盒||"}};
    for (const auto& c : cases) {
        CppSQLite3Query q = m_bll.GetCSRecordByID(c.id);
        ASSERT_FALSE(q.eof());
        CString got;
        // The field order must match the order of the parts in want. The separator is added only
        // once got holds text, so the first field has to be non-empty for the bars to line up.
        for (const wchar_t* f : {L"CustName", L"ServiceName", L"AdvUserName", L"DoUserName", L"ProdName", L"AccID", L"AccName"})
            got += CString(got.IsEmpty() ? L"" : L"|") + q.getStringField(f, L"");
        EXPECT_EQ(CString(c.want), got);
        // What the receipt dialog reads stays.
        EXPECT_FALSE(CString(q.getStringField(L"BillCode", L"")).IsEmpty());
    }
    // 120 due less 100 paid leaves 20 owing.
    EXPECT_DOUBLE_EQ(20, m_bll.GetCSRecordByID(paid).getFloatField(L"OweAmount", 0.0));
}

TEST_F(ServiceBLLTest, TheRecordListFiltersAreBoundAndTheBoxesNarrowIt)
{
    const CString owing = AddRecord(L"C1", L"", L"120", L"100", L"0", L"2024-05-03");
    const CString paid = AddRecord(L"C2", L"", L"120", L"120", L"0", L"2024-05-04");
    const CString free = AddRecord(L"C1", L"K1", L"120", L"0", L"1", L"2024-05-05");
    const CString old = AddRecord(L"C2", L"", L"120", L"120", L"0", L"2024-04-30");
    // Gives the paid record a call-back, so the noCallBack case has something to leave out.
    ASSERT_TRUE(m_bll.SaveCallBack(L"", L"C2", L"1", L"2024-05-06", paid, L"满意"));
    // Expected ids run from the newest date to the oldest. The quote and % keys must find nothing,
    // which shows they are taken as plain text. 阿芳 as adviser finds nothing although the records
    // carry that name as the one who did the service. The free record paid nothing but does not
    // count as owing, and noCallBack leaves it out too.
    const struct {
        const wchar_t* cust;
        const wchar_t* adviser;
        BOOL noCallBack, owing;
        std::vector<CString> ids;
    } cases[] = {
        {L"", L"", FALSE, FALSE, {free, paid, owing}},
        {L"Neil", L"", FALSE, FALSE, {paid}},
        {L"' OR ''='", L"", FALSE, FALSE, {}},
        {L"三", L"小美", FALSE, FALSE, {free, owing}},
        {L"", L"阿芳", FALSE, FALSE, {}},
        {L"", L"", TRUE, FALSE, {owing}},
        {L"", L"", FALSE, TRUE, {owing}},
        {L"%", L"", FALSE, FALSE, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ids, Ids(m_bll.GetCustServiceRecordList(L"", c.cust, L"", c.adviser, L"", L"2024-05-01", L"2024-05-31",
                                                             c.noCallBack, c.owing),
                             L"CSRID"))
            << CString(c.cust).ToUtf8() << CString(c.adviser).ToUtf8() << c.noCallBack << c.owing;
    // The record is dated on the last day of the range, so the end date is inclusive.
    EXPECT_EQ(std::vector<CString>{old},
              Ids(m_bll.GetCustServiceRecordList(L"", L"", L"", L"", L"", L"2024-04-01", L"2024-04-30", FALSE, FALSE),
                  L"CSRID"));
}

TEST_F(ServiceBLLTest, ACallBackLinksItsRecordAndItsDeletionFreesIt)
{
    const CString rec = AddRecord(L"C1", L"", L"120", L"120", L"0", L"2024-05-03");
    CStringArray rows;
    // Lists the customer's records still waiting for a call-back; saving one takes the record off
    // the list, and deleting it puts the record back.
    EXPECT_EQ(1, m_bll.GetCallBackServiceList(L"C1", rows));
    EXPECT_EQ(CString(L"面部护理|") + rec + L"|面部护理|" + rec, rows[0]);
    ASSERT_TRUE(m_bll.SaveCallBack(L"", L"C1", L"3", L"2024-05-06", rec, L"很好"));
    const CString cb = Scalar(L"SELECT CallbackID FROM T_Callback");
    EXPECT_EQ(cb, Scalar(L"SELECT CallbackID FROM T_CSRecords WHERE CSRecordID='" + rec + L"'"));
    EXPECT_EQ(0, m_bll.GetCallBackServiceList(L"C1", rows));
    // Editing keeps customer and record; caller, date and content change.
    ASSERT_TRUE(m_bll.SaveCallBack(cb, L"C2", L"4", L"2024-05-07", L"", L"再访"));
    EXPECT_EQ(CString(L"C1|") + rec + L"|4|2024-05-07|再访",
              Scalar(L"SELECT CustID||'|'||CSRecordID||'|'||CallbackUserID||'|'||CallbackDate||'|'||CallbackContent "
                     L"FROM T_Callback"));
    // 阿芳 is passed twice, once for who did the service and once for who made the call, so the row
    // is found only after the edit has changed the caller.
    CppSQLite3Query q = m_bll.GetCallBackList(L"张", L"", L"小美", L"阿芳", L"阿芳", L"2024-05-01", L"2024-05-31");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(CString(L"面部护理|2024-05-03"), CString(q.getStringField(L"ServiceName", L"")) + L"|" + q.getStringField(L"DoneDate", L""));
    ASSERT_TRUE(m_bll.DeleteCallBack(cb));
    // The record must lose its link along with the call-back, or it would point to a deleted row
    // and stay off the waiting list.
    EXPECT_EQ(CString(), Scalar(L"SELECT CallbackID FROM T_CSRecords WHERE CSRecordID='" + rec + L"'"));
    EXPECT_EQ(1, m_bll.GetCallBackServiceList(L"C1", rows));
    EXPECT_FALSE(m_bll.DeleteCallBack(L""));
}

// The call-back and its record's link are one step: when the link cannot be
// written, no call-back is left behind.
TEST_F(ServiceBLLTest, ACallBackWhoseLinkFailsLeavesNothing)
{
    const CString rec = AddRecord(L"C1", L"", L"120", L"120", L"0", L"2024-05-03");
    // The trigger aborts every update of CallbackID, so saving the call-back fails at the step
    // that links the record.
    Exec(L"CREATE TRIGGER NoLink BEFORE UPDATE OF CallbackID ON T_CSRecords BEGIN SELECT RAISE(ABORT,'disk'); END");
    // Tried first inside a caller's transaction and then alone; the count that follows must be
    // zero for both.
    EXPECT_FALSE(vel::db::InTransaction([&] { return m_bll.SaveCallBack(L"", L"C1", L"3", L"2024-05-06", rec, L"x") != FALSE; }));
    EXPECT_FALSE(m_bll.SaveCallBack(L"", L"C1", L"3", L"2024-05-06", rec, L"x"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Callback"));
    // Without a record there is no link to fail.
    EXPECT_TRUE(m_bll.SaveCallBack(L"", L"C1", L"3", L"2024-05-06", L"", L"x"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Callback WHERE CSRecordID=''"));
}

TEST_F(ServiceBLLTest, AReceiptOfABillIsTheBillsOnlyInTheClinicEdition)
{
    // Both receipts have BillID 0 and differ in BillCode, so it is the code that marks 71 as
    // belonging to a bill. Number 99 has no row and must give FALSE.
    Exec(L"INSERT INTO T_Receipts(ID,RecCode,BillID,BillCode,RecAmount) VALUES (71,'SKD1',0,'XS9',10),(72,'SKD2',0,'',10)");
    const struct {
        const wchar_t* edition;
        int id;
        BOOL ofBill;
    } cases[] = {{L"ZHY", 71, TRUE}, {L"ZHY", 72, FALSE}, {L"ZHY", 99, FALSE}, {L"MER", 71, FALSE}, {L"STD", 71, FALSE}};
    for (const auto& c : cases) {
        // The edition changes while m_bll stays the same object, so it has to be read at each call
        // and not kept from construction.
        SetValue(L"_VELSOFTVER", c.edition);
        EXPECT_EQ(c.ofBill, m_bll.GetReceiptByID(c.id)) << CString(c.edition).ToUtf8() << c.id;
    }
}

TEST_F(ServiceBLLTest, OnlyClinicRecordsAreOfASaleBillAndActiveUsersLeaveOutTheOthers)
{
    const CString own = AddRecord(L"C1", L"", L"120", L"120", L"0", L"2024-05-03");
    CString clinic;
    // The values are positional, so their order must match what SaveCustServiceRecordZHY expects.
    // The empty clinic string receives the new record's id.
    std::vector<CString> v = {L"C1", L"", L"SV1", L"1", L"120", L"120", L"0", L"2024-05-03", L"2024-05-03",
                              L"", L"3", L"4", L"0", L"现金", L"1", L"120", L"XS1"};
    ASSERT_TRUE(m_bll.SaveCustServiceRecordZHY(clinic, v));
    EXPECT_FALSE(m_bll.IsServiceRecordOfSaleBill(own));
    EXPECT_TRUE(m_bll.IsServiceRecordOfSaleBill(clinic));
    EXPECT_FALSE(m_bll.IsServiceRecordOfSaleBill(L"none"));
    Exec(L"UPDATE T_User SET IsDisable=1 WHERE ID=4");
    Exec(L"UPDATE T_User SET IsDelete=1 WHERE ID=2");
    // User 4 is disabled and user 2 deleted; either mark is enough to drop a user, which leaves 1
    // and 3 in that order.
    EXPECT_EQ((std::vector<CString>{L"1", L"3"}), Ids(m_bll.GetActiveUsers(), L"ID"));
}

} // namespace
} // namespace vel::testing
