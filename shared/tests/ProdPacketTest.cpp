// What the product operations announce to the shop's other machines and the
// mobile reports: the packets appear when the change commits and not at all
// when it fails.
#include "PacketTestFixture.h"

#include "ProductBLL.h"

#include <functional>

namespace vel::testing {
namespace {

// Runs product operations on a small seeded catalogue, then looks at the packet files, the
// mobile-report files and the number of notices they leave behind. The table-driven test runs each
// operation twice inside a transaction of its own, once rolled back and once committed. The other
// tests call the operations without an outer transaction and read the packet contents. Database
// rows, folders and the notice count carry over from one step to the next, so rows are seeded
// again and folders cleared before a new case is judged.
class ProdPacketTest : public PacketTest {
protected:
    void SetUp() override
    {
        PacketTest::SetUp();
        SetValue(L"_CURUSERNAME", L"老板");
        SetValue(L"_COUNTDOT", L"2");
        SetValue(L"_PRICEDOT", L"2");
        SetValue(L"SKUID", L"DFT100");
        SeedProducts();
    }
    // Two products: P1 simple, A with three items (A1 and A3 without a code).
    void SeedProducts()
    {
        // Clearing the tables first lets the seeding run again for each case. Without it, rows
        // changed by an earlier committed case, such as the deleted P1, would reach the next one.
        for (const wchar_t* table : {L"T_Prod", L"T_ProdItem", L"T_ProdStock", L"T_ProdCost", L"T_ProdPrice",
                                     L"T_MultiUnit", L"T_ProdSKU"})
            Exec(CString(L"DELETE FROM ") + table);
        // A's stock of 9 is the sum of its items, 4 + 5 + 0. Later cases depend on these numbers:
        // P1 holds 3, A1 holds 4 and A3 holds none.
        Seed({
            L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID,CurStock,TypeFlag,Status,TypeID,SearchCode,"
            L"SalePrice,InPrice) VALUES('P1','甲','100','111','',3,1,'1','121','j',10,6)",
            L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID,CurStock,TypeFlag,Status,TypeID,SearchCode,"
            L"SalePrice,InPrice) VALUES('A','乙','','111','DFT100',9,3,'1','121','y',20,12)",
            L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUID,SKUVal,CurStock,Status,SalePrice) "
            L"VALUES('A','A1','','DFT100','{\"颜色\":\"红\"}',4,'1',20)",
            L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUID,SKUVal,CurStock,Status,SalePrice) "
            L"VALUES('A','A2','B2','DFT100','{\"颜色\":\"蓝\"}',5,'1',20)",
            L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUID,SKUVal,CurStock,Status,SalePrice) "
            L"VALUES('A','A3','','DFT100','{\"颜色\":\"白\"}',0,'1',20)",
        });
    }
    // Names in the folder that start with the prefix.
    int WithPrefix(const std::string& prefix, const char* folder = "CSDataUp") const
    {
        int n = 0;
        // Searching backwards from position 0 can match at the start of the name alone. A waiting
        // packet begins with "~" and is therefore not counted under its final prefix.
        for (const std::string& f : Files(folder))
            if (f.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    // Packets under their own names; a packet of an open transaction waits
    // under a temporary one.
    std::vector<std::string> Published(const char* folder = "CSDataUp") const
    {
        std::vector<std::string> names;
        for (const std::string& f : Files(folder))
            if (f.rfind("~", 0) != 0) names.push_back(f);
        return names;
    }
    // Gives the next check a clean start. Reading the notice count also resets it, so the call to
    // Notices() is made for that effect and its result is dropped; otherwise old notices would be
    // added to the next count.
    void ClearFolders()
    {
        std::filesystem::remove_all(UpFolder());
        std::filesystem::remove_all(Path("MobData"));
        Notices();
    }
    CProductBLL bll;
};

// One operation with its expected traces. Packets are given as prefixes because the rest of the
// name varies, while mobile files are given in full and compared as a whole list, order included.
struct PacketCase {
    const char* what;
    // Called twice for each case, so it must not keep anything between calls. The ids and error
    // texts are therefore locals inside the lambdas.
    std::function<bool(CProductBLL&)> run;
    std::vector<std::string> packets;  // one packet of each prefix, nothing else
    std::vector<std::string> mobile;   // mobile-report files
    int notices;
};

TEST_F(ProdPacketTest, EachChangeIsAnnouncedOnlyWhenItCommits)
{
    // Packet names join the product and item ids: A with A1 gives AA1, and a simple product gives
    // just P1. The numbering case expects 2 because A1 and A3 lack a code; A's own empty code does
    // not count.
    const PacketCase cases[] = {
        {"deleting a simple product",
         [](CProductBLL& b) {
             CString e;
             return b.DeleteProd(L"P1", e) != FALSE;
         },
         {"M01_BPROD_P1_"}, {"PROD_P1.json"}, 1},
        {"deleting an advanced product",
         [](CProductBLL& b) {
             // An advanced product is announced item by item, with A3 included although it has no
             // stock and no packet for A itself. The three packets still make a single notice.
             CString e;
             return b.DeleteProd(L"A", e) != FALSE;
         },
         {"M01_BPROD_AA1_", "M01_BPROD_AA2_", "M01_BPROD_AA3_"}, {"PROD_AA1.json", "PROD_AA2.json", "PROD_AA3.json"},
         1},
        {"deleting an item with stock",
         [](CProductBLL& b) {
             CString e;
             return b.DeleteProdItem(L"A", L"A2", e) != FALSE;
         },
         {"M01_BPROD_AA2_"}, {"PROD_AA2.json"}, 1},
        {"deleting an item without stock",
         [](CProductBLL& b) {
             CString e;
             return b.DeleteProdItem(L"A", L"A3", e) != FALSE;
         },
         // Other machines learn of it although no stock changed.
         {"M01_BPROD_AA3_"}, {"PROD_AA3.json"}, 1},
        {"purging a product",
         [](CProductBLL& b) {
             // A purge is announced under M01_PROD_, not the M01_BPROD_ of a deletion, so neither
             // packet can pass for the other.
             CString e;
             return b.PurgeProd(L"P1", e) != FALSE;
         },
         {"M01_PROD_P1_"}, {"PROD_P1.json"}, 1},
        {"counting the stock of a product",
         [](CProductBLL& b) { return b.SetProdCurStock(L"P1", L"", 1, 7) != FALSE; }, {"M01_STOCKCHANGE_"},
         {"PROD_P1.json"}, 1},
        {"counting the stock of an item",
         [](CProductBLL& b) { return b.SetProdCurStock(L"A", L"A1", 0, 1.5) != FALSE; }, {"M01_STOCKCHANGE_"},
         {"PROD_AA1.json"}, 1},
        {"saving a unit",
         [](CProductBLL& b) {
             CString id = L"U9";
             return b.SaveUnit(L"测试箱", id) != FALSE;
         },
         {"M01_APRODUNIT_U9_"}, {}, 1},
        {"numbering products without a code",
         [](CProductBLL& b) { return b.FillMissingProdCodes() == 2; }, {"M01_BPROD_AA1_", "M01_BPROD_AA3_"}, {}, 1},
        {"receiving a new simple product",
         [](CProductBLL& b) {
             // Data that was received raises no notice and writes no mobile file, though a packet
             // is still made. The last comparison makes sure that the given id was kept and not
             // replaced by a new one.
             CString id = L"R1", msg;
             return b.GetReqStoreProdID(id, L"丙", 1, L"300", L"", L"", L"5", L"4", L"3", L"", L"", msg) && id == L"R1";
         },
         {"M01_BPROD_R1_"}, {}, 0},
        {"receiving a new item of a new product",
         [](CProductBLL& b) {
             CString id = L"R2", item = L"R2I", msg;
             return b.GetReqStoreProdItemID(id, item, L"丁", 3, L"400", L"{\"颜色\":\"黑\"}", L"", L"", L"5", L"4",
                                            L"3", msg) &&
                    id == L"R2" && item == L"R2I";
         },
         {"M01_BPROD_R2R2I_"}, {}, 0},
    };
    for (const PacketCase& c : cases) {
        SCOPED_TRACE(c.what);
        SeedProducts();
        ClearFolders();
        // The caller's transaction fails after the operation: nothing is announced.
        db().BeginTransaction();
        ASSERT_TRUE(c.run(bll));
        // The rollback also restores the rows, so the second run starts from the same state.
        // Numbering, for instance, can find its two items without a code again.
        db().RollbackTransaction();
        EXPECT_TRUE(Files().empty());
        EXPECT_TRUE(Files("MobData").empty());
        EXPECT_EQ(Notices(), 0);

        db().BeginTransaction();
        ASSERT_TRUE(c.run(bll));
        // Nothing is published before the commit.
        EXPECT_TRUE(Published().empty());
        // Published() is used here and not Files(), because packets of the open transaction may
        // already be in the folder under temporary names.
        EXPECT_TRUE(Published("MobData").empty());
        db().CommitTransaction();
        for (const std::string& p : c.packets) EXPECT_EQ(WithPrefix(p), 1) << p;
        // Files() also counts temporary names. One match per prefix and an equal total together
        // prove that there is no extra packet and that none was left under a temporary name.
        EXPECT_EQ(Files().size(), c.packets.size());
        EXPECT_EQ(Files("MobData"), c.mobile);
        EXPECT_EQ(Notices(), c.notices);
    }
}

TEST_F(ProdPacketTest, PacketsCarryTheStateAfterTheChange)
{
    CString error;
    // There is no outer transaction here, so the deletion commits by itself and its packet can be
    // read as soon as the call returns.
    ASSERT_TRUE(bll.DeleteProd(L"P1", error));
    const Json::Value prod = Packet("M01_BPROD_P1_");
    EXPECT_EQ(prod["DataType"], "PROD");
    EXPECT_EQ(prod["Data"][0]["Status"], "0");
    // P1 was seeded with 3, so a packet built from the row before the deletion would still show 3
    // here.
    EXPECT_EQ(prod["Data"][0]["CurStock"], "0");

    ASSERT_TRUE(bll.SetProdCurStock(L"A", L"A1", 1, 6));
    const Json::Value change = Packet("M01_STOCKCHANGE_");
    ASSERT_EQ(change["Data"].size(), 1u);
    EXPECT_EQ(change["Data"][0]["ChangeType"], "手动调整");
    EXPECT_EQ(change["Data"][0]["ProdItemID"], "A1");
    // The packet carries the difference and not the new total: A1 goes from 4 to 6, which gives 2.
    EXPECT_DOUBLE_EQ(std::stod(change["Data"][0]["Count"].asString()), 2.0);
}

TEST_F(ProdPacketTest, AnUnchangedCountSendsNoStockChange)
{
    // P1 already holds 3, so counting 3 gives a difference of 0.
    ASSERT_TRUE(bll.SetProdCurStock(L"P1", L"", 1, 3));
    EXPECT_EQ(WithPrefix("M01_STOCKCHANGE_"), 0);
    // The mobile reports still learn of the check mark.
    EXPECT_EQ(Files("MobData"), std::vector<std::string>{"PROD_P1.json"});
}

TEST_F(ProdPacketTest, AUnitReceivedFromAnotherMachineIsNotSentBack)
{
    // With this value at 1 the save still succeeds and stores the unit, but leaves no file, not
    // even a temporary one. Set back to 0, a save of the same id is announced with the new name.
    SetValue(L"_CLIENT_UPDATE", L"1");
    CString id = L"U7";
    ASSERT_TRUE(bll.SaveUnit(L"盒", id));
    EXPECT_TRUE(Files().empty());
    SetValue(L"_CLIENT_UPDATE", L"0");
    ASSERT_TRUE(bll.SaveUnit(L"大盒", id));
    const Json::Value unit = Packet("M01_APRODUNIT_U7_");
    EXPECT_EQ(unit["Data"]["UnitName"], "大盒");
}

TEST_F(ProdPacketTest, BatchPricesAnnounceEveryEntryAfterTheCommit)
{
    // Entries are separated by "|", and each is a product id, a dash and an item id. Nothing after
    // the dash means the product itself, as in "P1-".
    ASSERT_TRUE(bll.ChangeProdPrice(3, L"P1-|A-A1", 1, 8));
    EXPECT_EQ(WithPrefix("M01_BPROD_P1_"), 1);
    const Json::Value item = Packet("M01_BPROD_AA1_");
    // An item's price sits in a list under SKUVal, not beside the product's own fields. The type
    // is asserted first because the next line indexes into that list.
    ASSERT_TRUE(item["Data"][0]["SKUVal"].isArray());
    EXPECT_DOUBLE_EQ(std::stod(item["Data"][0]["SKUVal"][0]["SalePrice"].asString()), 8.0);
    EXPECT_EQ(Files("MobData"), (std::vector<std::string>{"PROD_AA1.json", "PROD_P1.json"}));
    // Two entries were changed, but the batch raises one notice.
    EXPECT_EQ(Notices(), 1);

    // A failing entry rolls the batch back and nothing is announced.
    ClearFolders();
    // The trigger stops A1 alone. P1 could be changed without trouble, so the empty folders below
    // show that its announcement is dropped together with the failed entry.
    Exec(L"CREATE TRIGGER NoA1 BEFORE UPDATE OF SalePrice ON T_ProdItem WHEN NEW.ProdItemID='A1' BEGIN "
         L"SELECT RAISE(ABORT,'locked'); END");
    EXPECT_FALSE(bll.ChangeProdPrice(3, L"P1-|A-A1", 1, 9));
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(Files("MobData").empty());
    EXPECT_EQ(Notices(), 0);
}

} // namespace
} // namespace vel::testing
