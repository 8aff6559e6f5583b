// Products received in a batch are found by the product list's search once
// the batch is in, and a packet undone in the batch leaves nothing in the
// words or their index.
#include "ProductBLL.h"
#include "SyncApplyFixture.h"

#include <json/json.h>

#include <string>
#include <vector>

namespace vel::testing {
namespace {

class SyncApplyWordsTest : public SyncApplyTest {
protected:
    // The first column of every row, joined with "|".
    std::wstring Joined(const CString& sql)
    {
        std::wstring out;
        CppSQLite3Query q = db().ExecQuery(sql);
        for (; !q.eof(); q.nextRow()) out += std::wstring(q.getStringField(0, L"<null>")) + L"|";
        return out;
    }
    // Products of the fast search (the words index) for a keyword, with the
    // plain search's rows alike.
    int Found(const wchar_t* keyword)
    {
        CProductBLL bll;
        const CString fast = bll.MakeProdListSQL(keyword, L"", 1, 0, 0);
        const CString plain = bll.MakeProdListSQL(keyword, L"", 1, 0, 0, 0);
        EXPECT_EQ(Joined(L"SELECT ProdID||'/'||IFNULL(ProdItemID,'') FROM (" + fast + L") ORDER BY 1"),
                  Joined(L"SELECT ProdID||'/'||IFNULL(ProdItemID,'') FROM (" + plain + L") ORDER BY 1"))
            << CString(keyword).ToUtf8();
        return Count(L"SELECT COUNT(DISTINCT ProdID) FROM (" + fast + L")");
    }
    // The index holds the words table's rows exactly (no entry left over,
    // none missing).
    void ExpectIndexWhole()
    {
        try {
            Exec(L"INSERT INTO T_ProdWordsFTS(T_ProdWordsFTS,rank) VALUES('integrity-check',1)");
        } catch (CppSQLite3Exception& e) {
            ADD_FAILURE() << CString(e.errorMessage()).ToUtf8();
        }
    }
    std::string Triggers()
    {
        return CString(Joined(L"SELECT name||':'||sql FROM sqlite_master WHERE type='trigger' ORDER BY name")).ToUtf8();
    }
    // Written on the client: a product of two SKU items (one packet each),
    // a plain product, and a new name for a product both machines have.
    std::vector<CarriedPacket> ClientProducts()
    {
        Use(m_client);
        Exec(L"INSERT INTO T_Prod(ProdID,ProdName,UnitID,SKUID,TypeFlag,SalePrice,InPrice,CostPrice,CurStock,Status) "
             L"VALUES ('SK1','羊绒大衣','111','SKU1',3,50,20,20,30,'1')");
        for (const wchar_t* item : {L"SK1-0", L"SK1-1"}) {
            CString sql;
            sql.Format(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,ProdItemName,SKUID,SKUVal,InPrice,"
                       L"SalePrice,CostPrice,CurStock,Status) VALUES ('SK1','%s','%s','色','SKU1','驼色%s',20,50,20,10,"
                       L"'1')",
                       item, item, item);
            Exec(sql);
            EXPECT_EQ(CVelDataCommon::MakeProdFile(L"SK1", item, 0, L""), 1);
        }
        Exec(L"INSERT INTO T_Prod(ProdID,ProdName,UnitID,SKUID,TypeFlag,SalePrice,InPrice,CurStock,Status) "
             L"VALUES ('NP1','青花瓷碗','111','',1,10,6,5,'1')");
        EXPECT_EQ(CVelDataCommon::MakeProdFile(L"NP1", L"", 0, L""), 1);
        Exec(L"UPDATE T_Prod SET ProdName='红富士大果' WHERE ProdID='P1'");
        EXPECT_EQ(CVelDataCommon::MakeProdFile(L"P1", L"", 0, L""), 1);
        std::vector<CarriedPacket> packets = OfKind(TakePackets(), "PROD");
        Use(m_host);
        return packets;
    }
};

TEST_F(SyncApplyWordsTest, ProductsReceivedInABatchAreFoundOnceItIsIn)
{
    const std::vector<CarriedPacket> packets = ClientProducts();
    ASSERT_EQ(packets.size(), 4u);
    const std::string triggers = Triggers();
    const CString oldName = Scalar(L"SELECT ProdName FROM T_Prod WHERE ProdID='P1'");
    ASSERT_GE(oldName.GetLength(), 2);
    ASSERT_EQ(Found(oldName), 1);
    for (int round = 0; round < 2; ++round) {
        // The second round restates every product: nothing changes.
        SCOPED_TRACE(round);
        ASSERT_TRUE(CVelMainBLL::BeginSyncApplyBatch());
        EXPECT_EQ(ApplyAll(packets), 0);
        ASSERT_TRUE(CVelMainBLL::EndSyncApplyBatch(TRUE));
        EXPECT_EQ(Found(L"羊绒大衣"), 1);
        EXPECT_EQ(Found(L"驼色SK1-1"), 1);
        EXPECT_EQ(Found(L"青花瓷碗"), 1);
        EXPECT_EQ(Found(L"红富士大果"), 1);
        EXPECT_EQ(Found(oldName), 0) << "the old name is still in the index";
        ExpectIndexWhole();
        EXPECT_EQ(Triggers(), triggers);
    }
    // Changed afterwards outside a batch, the index follows as before.
    Exec(L"UPDATE T_Prod SET ProdName='白瓷碗' WHERE ProdID='NP1'");
    EXPECT_EQ(Found(L"青花瓷碗"), 0);
    EXPECT_EQ(Found(L"白瓷碗"), 1);
    ExpectIndexWhole();
}

// A packet that fails after its first product went in is undone alone: its
// product has neither rows nor words nor index entries, the others stay.
TEST_F(SyncApplyWordsTest, APacketUndoneInABatchLeavesNoWords)
{
    const std::vector<CarriedPacket> packets = ClientProducts();
    ASSERT_EQ(packets.size(), 4u);
    // The plain product's packet carries a second product that the host
    // refuses to store, after the first is in.
    Json::Value root = Parse(packets[2].text);
    ASSERT_EQ(root["Data"].size(), 1u);
    Json::Value second = root["Data"][0];
    second["ProdID"] = "BAD";
    second["ProdName"] = "拒收货品";
    root["Data"].append(second);
    const std::string failing = Json::writeString(Json::StreamWriterBuilder(), root);
    Exec(L"CREATE TRIGGER TR_TEST_REFUSE BEFORE INSERT ON T_Prod WHEN NEW.ProdID='BAD' BEGIN "
         L"SELECT RAISE(ABORT,'refused'); END");
    const int wordsBefore = Count(L"SELECT COUNT(*) FROM T_ProdWords");

    ASSERT_TRUE(CVelMainBLL::BeginSyncApplyBatch());
    EXPECT_EQ(Apply(packets[0]), 1);
    EXPECT_EQ(ApplyText(failing, packets[2].name.c_str()), 0);
    EXPECT_EQ(Apply(packets[1]), 1);
    EXPECT_EQ(Apply(packets[3]), 1);
    ASSERT_TRUE(CVelMainBLL::EndSyncApplyBatch(TRUE));

    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Prod WHERE ProdID IN ('NP1','BAD')"), 0);
    EXPECT_EQ(Found(L"青花瓷碗"), 0);
    EXPECT_EQ(Found(L"拒收货品"), 0);
    EXPECT_EQ(Found(L"羊绒大衣"), 1);
    EXPECT_EQ(Found(L"红富士大果"), 1);
    // The product and its two items.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdWords"), wordsBefore + 3);
    ExpectIndexWhole();

    // A batch rolled back leaves the words and the index as they were.
    const int words = Count(L"SELECT COUNT(*) FROM T_ProdWords");
    ASSERT_TRUE(CVelMainBLL::BeginSyncApplyBatch());
    EXPECT_EQ(Apply(packets[2]), 1);
    EXPECT_FALSE(CVelMainBLL::EndSyncApplyBatch(FALSE));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdWords"), words);
    EXPECT_EQ(Found(L"青花瓷碗"), 0);
    ExpectIndexWhole();
    // Applied again in a batch of its own, it is found.
    ASSERT_TRUE(CVelMainBLL::BeginSyncApplyBatch());
    EXPECT_EQ(Apply(packets[2]), 1);
    ASSERT_TRUE(CVelMainBLL::EndSyncApplyBatch(TRUE));
    EXPECT_EQ(Found(L"青花瓷碗"), 1);
    ExpectIndexWhole();
}

} // namespace
} // namespace vel::testing
