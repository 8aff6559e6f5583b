// Bill packets: header, lines, line extensions, money and extension values
// of each kind, the receipt packet that follows, and transactions.
#include "PacketTestFixture.h"

#include "DBAdapter.h"

#include <functional>

namespace vel::testing {
namespace {

// Checks the bill packets that CVelDataCommon writes: their file names, their JSON members and how
// often an upload is asked for. SetUp seeds bills of several kinds; a test then calls a writer by
// bill code and looks at the up folder, the JSONVER setting, the notices and the log. A sale or
// purchase bill that has a receipt is followed by a second packet for that receipt. The number
// that ends a file name comes from JSONVER, which persists between calls, so the table-driven test
// resets it before each case.
class PacketBillTest : public PacketTest {
protected:
    void SetUp() override
    {
        PacketTest::SetUp();
        // The gaps in these rows matter as much as the rows: unit U404 has no T_Unit entry, XS2
        // has a line extension but no receipt, and DJ1 pays DD1 in T_Receipts without an entry in
        // T_ReceiptsMain.
        Seed({
                 L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('UX','箱')",
                 L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,BillAmount,IsSystem) VALUES "
                 L"(5,'XS1','C1','张三',12.5,0),(6,'XS2','C1','张三',3,0)",
                 L"INSERT INTO T_SaleList(SaleBillCode,CompanyCode,SaleCode,SaleShowUnitCode,SaleShowCount) VALUES "
                 L"('XS1','C1','P1','UX',2),('XS1','C1','P2','U404',1),('XS2','C1','P1','UX',1)",
                 L"INSERT INTO T_BillListExtend(BillListExID,BillID,SKUVal0) VALUES ('LE1','XS2','红')",
                 L"INSERT INTO T_ReceiptsMain(RecCode,BillCode,BillType,BillID) VALUES ('SK1','XS1',1,5),('FK1','JH1',2,3)",
                 L"INSERT INTO T_Receipts(RecCode,BillCode,BillType,BillID,AccountID,AccountName,RecAmount,BalanceAmount) "
                 L"VALUES ('SK1','XS1',1,5,1,'现金',10,0),('SK1','XS1',1,5,2,'微信',2.5,0),"
                 L"('FK1','JH1',2,3,1,'现金',100,0),('DJ1','DD1',17,0,1,'现金',50,0)",
                 L"INSERT INTO T_Purchase(PurID,BillCode,CompanyCode) VALUES (3,'JH1','S1')",
                 L"INSERT INTO T_PurchaseList(PurBillCode,CompanyCode,ProdCode) VALUES ('JH1','S1','P1')",
                 L"INSERT INTO T_SaleOrderMain(BillCode,FileKey) VALUES ('DD1','FKD1')",
                 L"INSERT INTO T_SaleOrderItem(BillCode,CompanyCode,ProdID) VALUES ('DD1','C1','P1')",
                 L"INSERT INTO T_PurOrderMain(BillCode,FileKey) VALUES ('CG1','FKC1')",
                 L"INSERT INTO T_SaleOfferMain(BillCode,FileKey) VALUES ('BJ1','FKB1')",
                 L"INSERT INTO T_SaleOfferItem(BillCode,CompanyCode,ProdID) VALUES ('BJ1','C1','P1'),('BJ1','C1','P2')",
        });
    }
};

TEST_F(PacketBillTest, SaleBillCarriesEverythingAndIsFollowedByItsReceipt)
{
    CString path;
    // The notice flag is 0 here and the new-bill flag 1. The path handed back is the bill's file,
    // not that of the receipt written after it.
    ASSERT_EQ(CVelDataCommon::MakeSaleBillFile(L"XS1", path, 0, L"SHOPB", 1), 1);
    EXPECT_EQ(Files(), (std::vector<std::string>{"M01_SALEBILL_XS1_1.json", "M01_ZRECBILL_SK1_2.json"}));
    EXPECT_TRUE(std::string(path.ToUtf8()).ends_with("\\CSDataUp\\M01_SALEBILL_XS1_1.json"));

    Json::Value bill = Packet("M01_SALEBILL_");
    EXPECT_EQ(bill["DataType"], "SALEBILL");
    EXPECT_EQ(bill["DataKey"], "SHOPB");
    // A const reference keeps operator[] from inserting a null member, so the isMember checks
    // below see just what the packet held.
    const Json::Value& d = bill["Data"];
    // The five members beside the columns are BillData, BillListExtend, RecData, BillExtend and
    // IsNew.
    EXPECT_EQ(d.size(), static_cast<unsigned>(ColumnCount(L"T_Sale") + 5));
    EXPECT_EQ(d["BillAmount"], "12.5");
    EXPECT_EQ(d["IsNew"], "1");
    ASSERT_EQ(d["BillData"].size(), 2u);
    EXPECT_EQ(d["BillData"][0]["ShowUnitName"], "箱");
    // The second line is sold in U404, which has no unit row, so its name comes out empty and the
    // line is still sent.
    EXPECT_EQ(d["BillData"][1]["ShowUnitName"], "");
    EXPECT_EQ(d["BillData"][0].size(), static_cast<unsigned>(ColumnCount(L"T_SaleList") + 1));
    EXPECT_TRUE(d.isMember("BillListExtend"));
    EXPECT_TRUE(d["BillListExtend"].isNull());
    ASSERT_EQ(d["RecData"].size(), 2u);
    EXPECT_EQ(d["RecData"][0].size(), 4u);
    EXPECT_EQ(d["RecData"][1]["AccountName"], "微信");
    EXPECT_TRUE(d["BillExtend"].isMember("Text"));
    EXPECT_EQ(d["BillExtend"], CVelDataCommon::GetBillExtendJson(L"XS1", L"销售单"));

    // The money travels under the bill's key (a relayed bill's receipt goes
    // back to its origin as its own) and asks for the upload.
    Json::Value rec = Packet("M01_ZRECBILL_");
    EXPECT_EQ(rec["DataType"], "RECBILL");
    EXPECT_EQ(rec["DataKey"], "SHOPB");
    EXPECT_EQ(rec["Data"]["BillCode"], "XS1");
    EXPECT_EQ(rec["Data"]["BillData"].size(), 2u);
    EXPECT_FALSE(rec["Data"].isMember("RecData"));
    // The bill was written with flag 0, so the single notice is the receipt's.
    EXPECT_EQ(Notices(), 1);
}

TEST_F(PacketBillTest, LineExtensionsAndTheNoticeFlag)
{
    ASSERT_EQ(CVelDataCommon::MakeSaleBillFile(L"XS2", 1, L"", 0), 1);
    Json::Value d = Packet("M01_SALEBILL_XS2_")["Data"];
    EXPECT_EQ(d["IsNew"], "0");
    ASSERT_EQ(d["BillListExtend"].size(), 1u);
    EXPECT_EQ(d["BillListExtend"][0]["SKUVal0"], "红");
    // No receipt: RecData null and no second packet.
    EXPECT_TRUE(d["RecData"].isNull());
    EXPECT_EQ(Files().size(), 1u);
    EXPECT_EQ(Notices(), 1);
}

struct KindCase {
    const char* name;
    std::function<int(CString&)> write;
    const char* file;
    std::vector<std::string> present;  // members beside the header's columns
    std::vector<std::string> absent;
    unsigned recRows;
    // Members in one RecData row: 3 for a purchase bill, 4 for a sale order. It is checked just
    // where recRows is not 0.
    unsigned recMembers;
    // Packets written in total, so 2 where a receipt follows the bill.
    size_t files;
};

TEST_F(PacketBillTest, EachBillKindHasItsMembers)
{
    using C = CVelDataCommon;
    // Each call passes notice flag 1 and an empty key. The sale order has one RecData row, from
    // DJ1, yet expects a single file.
    const KindCase cases[] = {
        {"purchase bill", [](CString& p) { return C::MakePurBillFile(L"JH1", p, 1, L""); }, "M01_PURBILL_JH1_1.json",
         {"BillData", "RecData", "BillExtend"}, {"BillListExtend", "IsNew"}, 1, 3, 2},
        {"sale order", [](CString& p) { return C::MakeSaleOrderFile(L"DD1", p, 1, L""); }, "M01_SALEORDER_DD1_1.json",
         {"BillData", "BillListExtend", "RecData", "BillExtend"}, {"IsNew"}, 1, 4, 1},
        {"purchase order", [](CString& p) { return C::MakePurOrderFile(L"CG1", p, 1, L""); },
         "M01_PURORDER_CG1_1.json", {"BillData", "RecData", "BillExtend"}, {"BillListExtend", "IsNew"}, 0, 0, 1},
        {"quotation", [](CString& p) { return C::MakeSaleOfferFile(L"BJ1", p, 1, L""); },
         "M01_SALEOFFER_BJ1_1.json", {"BillData"}, {"BillListExtend", "RecData", "BillExtend", "IsNew"}, 0, 0, 1},
        {"receipt", [](CString& p) { return C::MakeRecBillFile(L"FK1", p, 1, L""); }, "M01_ZRECBILL_FK1_1.json",
         {"BillData"}, {"BillListExtend", "RecData", "BillExtend", "IsNew"}, 0, 0, 1},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(UpFolder());
        // Starting again from 0 makes the bill's own packet number 1, which the expected names
        // rely on.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"0");
        CString path;
        ASSERT_EQ(c.write(path), 1);
        EXPECT_EQ(Files().size(), c.files);
        EXPECT_TRUE(std::string(path.ToUtf8()).ends_with(std::string("\\CSDataUp\\") + c.file)) << path.ToUtf8();
        Json::Value d = Parse(ReadFileBytes(UpFolder() + "/" + c.file))["Data"];
        for (const std::string& m : c.present) EXPECT_TRUE(d.isMember(m)) << m;
        for (const std::string& m : c.absent) EXPECT_FALSE(d.isMember(m)) << m;
        // Keep this after the absent checks: d is not const, so indexing it adds a null RecData
        // where there was none. A null value has size 0, which serves the kinds with no payments.
        EXPECT_EQ(d["RecData"].size(), c.recRows);
        if (c.recRows) {
            EXPECT_EQ(d["RecData"][0].size(), c.recMembers);
        }
        // With flag 1 both the bill and its receipt ask for the upload: 2 for the purchase bill, 1
        // for the other kinds.
        EXPECT_EQ(Notices(), static_cast<int>(c.files));
    }
}

TEST_F(PacketBillTest, BillThatIsNotThereWritesNothing)
{
    // Filled beforehand to prove that the writer clears it when the bill is not found.
    CString path = L"old";
    EXPECT_EQ(CVelDataCommon::MakeSaleBillFile(L"XS9", path, 1, L"", 1), 0);
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(CVelDataCommon::MakePurOrderFile(L"CG9", 1, L""), 0);
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(Notices(), 0);
    // Still unset, so a failed call uses up no packet number.
    EXPECT_EQ(Ini(L"JSONVER"), L"");
    EXPECT_NE(LogText().find(L"SELECT * FROM T_Sale WHERE BillCode='XS9' 找不到单据！"), std::wstring::npos);
}

TEST_F(PacketBillTest, ReadThatFailsWritesNothing)
{
    // BJ1's header can still be read; it is the read of its lines that throws, before a file or a
    // number is used.
    Exec(L"DROP TABLE T_SaleOfferItem");
    EXPECT_THROW(CVelDataCommon::MakeSaleOfferFile(L"BJ1", 1, L""), CppSQLite3Exception);
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(Ini(L"JSONVER"), L"");
}

TEST_F(PacketBillTest, BillSavedInARolledBackTransactionIsNotSent)
{
    // Rollback goes first, so XS7 and SK7 are gone again when the second round inserts them.
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        std::filesystem::remove_all(UpFolder());
        db().BeginTransaction();
        db().ExecDML(L"INSERT INTO T_Sale(BillCode,IsSystem) VALUES ('XS7',0)");
        db().ExecDML(L"INSERT INTO T_ReceiptsMain(RecCode,BillCode,BillType,BillID) VALUES ('SK7','XS7',1,0)");
        // The call already returns 1 inside the transaction, while the notices wait for the
        // commit.
        ASSERT_EQ(CVelDataCommon::MakeSaleBillFile(L"XS7", 1, L"", 1), 1);
        EXPECT_EQ(Notices(), 0);
        if (commit)
            db().CommitTransaction();
        else
            db().RollbackTransaction();
        const std::vector<std::string> files = Files();
        if (commit) {
            ASSERT_EQ(files.size(), 2u);
            // Just the start of the name is compared, since JSONVER is not reset between the
            // rounds.
            EXPECT_EQ(files[0].rfind("M01_SALEBILL_XS7_", 0), 0u);
            EXPECT_EQ(files[1].rfind("M01_ZRECBILL_SK7_", 0), 0u);
            EXPECT_EQ(Notices(), 2);
        } else {
            EXPECT_TRUE(files.empty());
            EXPECT_EQ(Notices(), 0);
        }
    }
}

} // namespace
} // namespace vel::testing
