// Transfer bills: stock leaving and coming back, status changes, and storing
// received files.
#include "TransferFixture.h"

#include "MD5Checksum.h"

#include <filesystem>

namespace vel::testing {
namespace {

// Runs transfer bills through the business layer on a database and checks the stock, ledger rows
// and bill rows they leave. The fixture puts known goods in stock; the tests store bill K1, then
// either move its goods out and back or make a file of it, clear the bill tables and read the file
// in again. The file is made from the stored bill, so that step comes before the deletes. bll and
// db() share one database, so a stock step can be undone by a transaction opened in the test.
class TransferStockTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        AddProd(L"P1", L"甲", 10);
        // 0x11 is 17, the TypeFlag that the bill's SV line carries as well. Such a product keeps
        // no stock, so its 0 has to stay 0 through every movement.
        AddProd(L"SV", L"洗护", 0, 0x11);
        AddItem(L"Y", L"ITEM01", 5);
        AddItem(L"Y", L"Y2", 1);
        // The product's own count is the sum of its items, 5 + 1 = 6, so both levels agree before
        // a bill moves them.
        Exec(L"UPDATE T_Prod SET CurStock=6 WHERE ProdID='Y'");
    }
    // The first line names no product and gets the default of Line, which the checks below show to
    // be P1. A failed ASSERT leaves only this helper: the calling test goes on without a stored
    // bill.
    void StoreStockBill(const wchar_t* dataType = L"0")
    {
        ASSERT_TRUE(Store(Head({{L"DataType", dataType}}),
                          {Line({{L"SendProdCount", L"2.5"}}),
                           Line({{L"ProdID", L"SV"}, {L"TypeFlag", L"17"}, {L"SendProdCount", L"1"}}),
                           Line({{L"ProdID", L"Y"}, {L"ProdItemID", L"ITEM01"}, {L"SendProdCount", L"3"}}),
                           Line({{L"ProdID", L"Y"}, {L"ProdItemID", L" Y2 "}, {L"SendProdCount", L"1"}})}));
    }
    // Puts a file into RSUpdate and gives its digest.
    CString Received(const char* name, const std::string& bytes)
    {
        // The digest is computed from the file on disk, so the write comes first. It matches
        // whatever bytes were passed, damaged ones too, so a refusal of such a file has to come
        // from its content.
        WriteFileBytes(Path(std::string("RSUpdate/") + name), bytes);
        return CMD5Checksum::GetMD5(Folder() + L"\\RSUpdate\\" + CString(name));
    }
    bool InUpdate(const char* name) { return std::filesystem::exists(Path(std::string("RSUpdate/") + name)); }
    // A made file of bill K1 as the other shop would receive it.
    std::string MadeFile()
    {
        CString path, send, rec, md5;
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failure is recorded
        // and the read goes on. Of the four results only the path is needed.
        EXPECT_TRUE(bll.MakeReqStoreFile(L"K1", path, send, rec, md5));
        return ReadFileBytes(NativePath(path));
    }
    // Changes the first occurrence only. A pattern that is no longer in the file fails the test;
    // otherwise an unchanged, good file would be tried in place of the damaged one.
    static std::string Replace(std::string s, const std::string& from, const std::string& to)
    {
        const auto at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) s.replace(at, from.size(), to);
        return s;
    }
};

TEST_F(TransferStockTest, SendingTakesTheGoodsOutOnceAndWithdrawingPutsExactlyThemBack)
{
    StoreStockBill();
    ASSERT_TRUE(bll.TakeOutReqStoreStock(L"K1", L"DBD2026120001", L"分店"));
    EXPECT_DOUBLE_EQ(ProdStock(L"P1"), 7.5);
    EXPECT_DOUBLE_EQ(ProdStock(L"SV"), 0) << "a service item keeps no stock";
    // Both Y lines count against the product, 6 - 3 - 1 = 2, while of the two items only ITEM01
    // moves, 5 - 3 = 2.
    EXPECT_DOUBLE_EQ(ProdStock(L"Y"), 2);
    EXPECT_DOUBLE_EQ(ItemStock(L"ITEM01"), 2);
    EXPECT_DOUBLE_EQ(ItemStock(L"Y2"), 1) << "an item id of five characters or fewer moves only the product";
    EXPECT_EQ(Ledger(L"P1"), L"调拨出库:-2.5");
    EXPECT_EQ(Ledger(L"SV"), L"");
    // GROUP_CONCAT joins several rows with commas, so the comparison also proves that there is
    // exactly one ledger row for P1.
    EXPECT_EQ(Scalar(L"SELECT GROUP_CONCAT(FileKey||'|'||BillCode||'|'||Remark) FROM T_ProdStock WHERE ProdID='P1'"),
              L"K1|DBD2026120001|往分店[分店]调出 单号:DBD2026120001");

    // Withdrawing adds a second ledger row with the opposite amount and leaves the first one in
    // place. Y2 stays at 1 here too: were the two directions to treat short item ids differently,
    // it would end at 2.
    ASSERT_TRUE(bll.ReturnReqStoreStock(L"K1", L"DBD2026120001"));
    EXPECT_DOUBLE_EQ(ProdStock(L"P1"), 10);
    EXPECT_DOUBLE_EQ(ProdStock(L"SV"), 0);
    EXPECT_DOUBLE_EQ(ProdStock(L"Y"), 6);
    EXPECT_DOUBLE_EQ(ItemStock(L"ITEM01"), 5);
    EXPECT_DOUBLE_EQ(ItemStock(L"Y2"), 1);
    EXPECT_EQ(Ledger(L"P1"), L"调拨出库:-2.5,库存入库:2.5");
    EXPECT_EQ(Ledger(L"SV"), L"");
}

TEST_F(TransferStockTest, WithdrawingAPriceOrRequestBillMovesNothingAndABillWithoutLinesFails)
{
    // Both rounds store the same bill K1, so the tables are emptied first. For these two data
    // types success means that there was nothing to move.
    for (const wchar_t* kind : {L"1", L"2"}) {
        Exec(L"DELETE FROM T_ReqStore");
        Exec(L"DELETE FROM T_ReqStoreItem");
        StoreStockBill(kind);
        EXPECT_TRUE(bll.ReturnReqStoreStock(L"K1", L"DBD2026120001")) << kind;
    }
    EXPECT_DOUBLE_EQ(ProdStock(L"P1"), 10);
    EXPECT_EQ(Rows(L"T_ProdStock WHERE ChangeType='库存入库'"), 0);
    Exec(L"DELETE FROM T_ReqStoreItem");
    // The last round left a bill of type 2, which returns true without moving anything. Type 0
    // makes it a stock bill again, so the missing lines are what fails the two calls.
    Exec(L"UPDATE T_ReqStore SET DataType=0");
    EXPECT_FALSE(bll.ReturnReqStoreStock(L"K1", L"DBD2026120001"));
    EXPECT_FALSE(bll.TakeOutReqStoreStock(L"K1", L"DBD2026120001", L"分店"));
}

TEST_F(TransferStockTest, ALedgerRowThatCannotBeWrittenFailsTheStepAndTheCallerRollsBack)
{
    StoreStockBill();
    // The trigger stops only rows of product Y, whose lines come after that of P1. ABORT undoes
    // just the failing statement, so changes already made for P1 stay in the open transaction
    // until the caller rolls it back.
    Exec(L"CREATE TRIGGER NoLedger BEFORE INSERT ON T_ProdStock WHEN NEW.ProdID='Y' BEGIN SELECT RAISE(ABORT,'full'); END");
    for (int withdraw = 0; withdraw < 2; ++withdraw) {
        db().BeginTransaction();
        // The step may report the failure by returning false or by throwing. Both count as failure
        // here, and the rollback below runs in either case.
        bool ok = true;
        try {
            ok = withdraw ? bll.ReturnReqStoreStock(L"K1", L"DBD2026120001")
                          : bll.TakeOutReqStoreStock(L"K1", L"DBD2026120001", L"分店");
        } catch (CppSQLite3Exception&) {
            ok = false;
        }
        EXPECT_FALSE(ok) << withdraw;
        db().RollbackTransaction();
        EXPECT_DOUBLE_EQ(ProdStock(L"P1"), 10);
        EXPECT_DOUBLE_EQ(ItemStock(L"ITEM01"), 5);
    }
}

TEST_F(TransferStockTest, AStatusIsChangedWhenMissingWithdrawnOrDifferent)
{
    StoreStockBill();
    // A local -1 counts as changed even against the same -1, and 4 against 04 differs because the
    // statuses are compared as text, not as numbers. A null local status stands for a bill that is
    // not stored and must not reach the wstring built below.
    struct Case {
        const wchar_t* local;
        const wchar_t* server;
        bool changed;
    } cases[] = {{L"1", L"1", false}, {L"1", L"2", true}, {L"-1", L"-1", true}, {L"4", L"04", true}, {nullptr, L"1", true}};
    for (const Case& c : cases) {
        if (c.local) {
            Exec((std::wstring(L"UPDATE T_ReqStore SET Status=") + c.local).c_str());
            EXPECT_EQ(bll.IsReqStoreStatusChanged(L"K1", c.server), c.changed) << c.local << " " << c.server;
        } else {
            EXPECT_EQ(bll.IsReqStoreStatusChanged(L"NOBILL", c.server), c.changed);
        }
    }
}

TEST_F(TransferStockTest, AReceivedFileReplacesTheBillWithTheServersDigest)
{
    StoreStockBill();
    ASSERT_TRUE(bll.SetReqStoreStatus(1, L"K1"));
    const std::string file = MadeFile();
    // Taken before the deletes and ordered by ID, so that the lines read from the file can be
    // compared with the stored ones in value and in order.
    const CString before = Scalar(L"SELECT GROUP_CONCAT(ProdID||ProdItemID||Price||SendProdCount||TypeFlag||Status) FROM "
                                  L"(SELECT * FROM T_ReqStoreItem ORDER BY ID)");
    Exec(L"DELETE FROM T_ReqStore");
    Exec(L"DELETE FROM T_ReqStoreItem");
    // The shop name decides the stored Type: under a name other than the bill's own shop the bill
    // becomes type 2, under its own name type 1.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"分店");
    const CString md5 = Received("k1.json", file);
    ASSERT_TRUE(bll.SaveRSJsonData(L"k1.json", L"K1", md5));
    EXPECT_EQ(Scalar(L"SELECT Type||'|'||BillCode||'|'||Status||'|'||MD5 FROM T_ReqStore"),
              L"2|DBD2026120001|1|" + md5);
    EXPECT_EQ(Scalar(L"SELECT GROUP_CONCAT(ProdID||ProdItemID||Price||SendProdCount||TypeFlag||Status) FROM "
                     L"(SELECT * FROM T_ReqStoreItem ORDER BY ID)"),
              before);
    EXPECT_TRUE(InUpdate("k1.json")) << "an applied file stays";
    EXPECT_DOUBLE_EQ(ProdStock(L"P1"), 10) << "storing a received bill moves no stock";

    // Its own bill coming back is stored as this shop's.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
    ASSERT_TRUE(bll.SaveRSJsonData(L"k1.json", L"K1", md5));
    EXPECT_EQ(Scalar(L"SELECT Type FROM T_ReqStore"), L"1");
    // The second save replaced the bill stored by the first one under the same key; an added row
    // would make this 2.
    EXPECT_EQ(Rows(L"T_ReqStore"), 1);
}

TEST_F(TransferStockTest, TheReceiverRefusesTheFileOfABillWithoutLines)
{
    // A bill without lines can be stored and made into a file; it is the reading side that refuses
    // it. The digest matches, so the file stays in RSUpdate.
    ASSERT_TRUE(Store(Head({{L"Status", L"1"}}), {}));
    const std::string file = MadeFile();
    Exec(L"DELETE FROM T_ReqStore");
    const CString md5 = Received("empty.json", file);
    EXPECT_FALSE(bll.SaveRSJsonData(L"empty.json", L"K1", md5));
    EXPECT_EQ(Rows(L"T_ReqStore"), 0);
    EXPECT_TRUE(InUpdate("empty.json"));
}

TEST_F(TransferStockTest, HostileOrDamagedFilesAreRefused)
{
    StoreStockBill();
    const std::string good = MadeFile();
    Exec(L"DELETE FROM T_ReqStore");
    Exec(L"DELETE FROM T_ReqStoreItem");
    const auto linesAt = good.find("\"BillData\":");
    // Cuts out the whole member from its name to the closing bracket of the array; the + 1 keeps
    // that bracket in the part that the cases replace.
    const std::string lines = good.substr(linesAt, good.find("],\"", linesAt) + 1 - linesAt);
    std::string otherKey = good;
    // rfind picks the last FileKey of the file, and 14 is the length of the text it replaces,
    // quotes included.
    otherKey.replace(good.rfind("\"FileKey\":\"K1\""), 14, "\"FileKey\":\"K2\"");
    // A file is deleted when it is too short to be a bill, like the 3 bytes of the second case.
    // One with a matching digest but unusable content is refused and kept.
    struct Case {
        const char* what;
        std::string bytes;
        bool deleted;
    } cases[] = {
        {"not json", "{\"BillCode\":", false},
        {"too short", "{}\n", true},
        {"no lines", Replace(good, lines, "\"BillData\":[]"), false},
        {"null lines", Replace(good, lines, "\"BillData\":null"), false},
        {"line no object", Replace(good, lines, "\"BillData\":[\"x\"]"), false},
        {"other key", otherKey, false},
        {"head status", Replace(good, "\"Status\":\"0\"}\n", "\"Status\":\"0);DELETE FROM T_Prod;--\"}\n"), false},
        {"line status", Replace(good, "\"Status\":\"0\",\"TypeFlag\"", "\"Status\":\"0,0,0)--\",\"TypeFlag\""), false},
        {"count", Replace(good, "\"SendProdCount\":\"2.5\"", "\"SendProdCount\":\"2.5)+(SELECT 1\""), false},
        {"type flag", Replace(good, "\"TypeFlag\":\"17\"", "\"TypeFlag\":\"x'\""), false},
        {"data type", Replace(good, "\"DataType\":\"0\"", "\"DataType\":\"0,0)--\""), false},
        {"member kind", Replace(good, "\"Price\":\"7.5\"", "\"Price\":{\"a\":1}"), false},
    };
    // Some values carry SQL, one of them a DELETE on T_Prod. An unchanged product count shows that
    // it was not run.
    const int prods = Rows(L"T_Prod");
    for (const Case& c : cases) {
        const CString md5 = Received("bad.json", c.bytes);
        EXPECT_FALSE(bll.SaveRSJsonData(L"bad.json", L"K1", md5)) << c.what;
        EXPECT_EQ(InUpdate("bad.json"), !c.deleted) << c.what;
        // The sum covers head and lines together, so a file refused halfway must not leave part of
        // a bill behind.
        EXPECT_EQ(Rows(L"T_ReqStore") + Rows(L"T_ReqStoreItem"), 0) << c.what;
    }
    EXPECT_EQ(Rows(L"T_Prod"), prods);

    // A digest other than the server's: deleted, not applied.
    Received("k1.json", good);
    // The bytes are those of the good file, so only the digest can cause the refusal and the
    // deletion.
    EXPECT_FALSE(bll.SaveRSJsonData(L"k1.json", L"K1", L"0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(InUpdate("k1.json"));
    EXPECT_FALSE(bll.SaveRSJsonData(L"k1.json", L"K1", L"")) << "missing file";
    // A name with a folder part never reaches outside RSUpdate.
    WriteFileBytes(Path("outside.json"), good);
    // The digest belongs to the file outside and its content is good, so a name that got through
    // would store the bill. The three names cover both separators and a path that first goes down
    // into a folder.
    const CString md5 = CMD5Checksum::GetMD5(Folder() + L"\\outside.json");
    for (const wchar_t* name : {L"..\\outside.json", L"../outside.json", L"sub/../../outside.json"})
        EXPECT_FALSE(bll.SaveRSJsonData(name, L"K1", md5)) << CString(name).ToUtf8();
    EXPECT_EQ(Rows(L"T_ReqStore"), 0);
}

} // namespace
} // namespace vel::testing
