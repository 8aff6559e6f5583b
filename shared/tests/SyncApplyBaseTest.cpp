// Received partners and product base data between a client machine and the
// host, and hostile packets through the whole applier.
#include "ProductBLL.h"
#include "SyncApplyFixture.h"

namespace vel::testing {
namespace {

// Plays the exchange of packets between a client and the host and checks the rows that result. A
// test selects a machine with Use, seeds or changes data there, has packets written and collects
// them with TakePackets, then switches machine and applies them. Use has to come before the calls
// meant for that machine, and TakePackets empties what was written so far, so its place decides
// which step a packet is counted for. Apply and ApplyText give 1 for a packet that went through
// and 0 for a refused one, whereas ApplyAll gives 0 on success. Packets the host passes on keep
// the sender's DataKey, by which the client knows its own.
TEST_F(SyncApplyTest, PartnersAreSavedWithTheSendersNumberOnANameClash)
{
    Use(m_client);
    // A customer named like the host's C1 under another code, a new one, and
    // a supplier named like a customer (no clash across types).
    Seed({L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Tel,CurAmount,InitAmount,BalanceAmount,CurID,"
          L"CurName) VALUES (1,'K1','顾客','gk','111',5,5,0,'d6e0b5daab6546948ef7019caa4109ee','人民币'),"
          L"(1,'K2','李四','ls','222',7,7,0,'d6e0b5daab6546948ef7019caa4109ee','人民币'),"
          L"(2,'K3','顾客','gk','333',0,0,0,'d6e0b5daab6546948ef7019caa4109ee','人民币')"});
    for (const wchar_t* code : {L"K1", L"K2", L"K3"}) ASSERT_EQ(CVelDataCommon::MakeCustFile(code, 0, L""), 1);
    const std::vector<CarriedPacket> fromClient = TakePackets();
    ASSERT_EQ(fromClient.size(), 3u);

    Use(m_host);
    ASSERT_EQ(ApplyAll(fromClient), 0) << CString(LogText().c_str()).ToUtf8();
    // K1 loses the name clash and becomes 顾客_M02, while the host's C1 keeps its name. K3 keeps the
    // same name unchanged because it is a supplier, and K2 shows that the amount of 7 and the
    // sender's number arrive with the card.
    ExpectRows({
        {L"SELECT CustName FROM T_Customer WHERE CustCode='K1' AND CustType=1", L"顾客_M02"},
        {L"SELECT CustName FROM T_Customer WHERE CustCode='C1' AND CustType=1", L"顾客"},
        {L"SELECT CustName||'/'||CAST(CurAmount AS INT)||'/'||ClientNo FROM T_Customer WHERE CustCode='K2'",
         L"李四/7/M02"},
        {L"SELECT CustName FROM T_Customer WHERE CustCode='K3' AND CustType=2", L"顾客"},
    });
    const std::vector<CarriedPacket> relayed = TakePackets();
    ASSERT_EQ(OfKind(relayed, "CUST").size(), 3u);
    for (const CarriedPacket& p : relayed) EXPECT_EQ(Parse(p.text)["DataKey"].asString(), "CLIENTKEY");

    // Back on the client they are its own: nothing changes.
    Use(m_client);
    // K1 is called 顾客 here but 顾客_M02 on the host, so taking over the host's name would show up in
    // the dump. The empty TakePackets below also proves that the packets are not sent round in a
    // circle.
    const std::string dump = Dump();
    EXPECT_EQ(ApplyAll(relayed), 0);
    EXPECT_EQ(Dump(), dump);
    EXPECT_TRUE(TakePackets().empty());
}

// A customer's, supplier's or account's packet written before a bill that
// moved its amounts arrives again after the bill (relayed late, or sent
// again): what the bill moved here stays. The card's own fields arrive as
// they were sent.
TEST_F(SyncApplyTest, ALateCopyOfAPartnerOrAnAccountKeepsTheAmountsAppliedHere)
{
    // These fields are set before the packets are written, so that the comparison at the end
    // covers them along with the amounts.
    Exec(L"UPDATE T_Customer SET Sex=1,BirthDay='1990-01-02',PersonNo='X9' WHERE CustCode='C1';"
         L"UPDATE T_Customer SET Email='137' WHERE CustCode='S1'");
    for (const wchar_t* code : {L"C1", L"S1"}) ASSERT_EQ(CVelDataCommon::MakeCustFile(code, 1, L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeAccountFile(L"1", L""), 1);
    // Taken before the two bills, so these packets hold the amounts from before them. The bills'
    // own packets are collected separately further down.
    const std::vector<CarriedPacket> before = TakePackets();
    ASSERT_NE(Save({.get = 4, .bal = 0}, {SaleLineSpec{}}, {{L"现金", L"4", L"1"}}), L"0") << m_error.ToUtf8();
    CString error;
    // The purchase is saved inside a transaction opened by the caller, and its packets are
    // collected only after the commit. The bill has one line, 2 at 10, which makes 20.
    db().BeginTransaction();
    ASSERT_NE(CSupplierBll().SavePurBill(
                  error, {L"0", L"", L"供应商", L"2024-03-05", L"", L"", L"老板", L"20", L"1", L"20", L"0", L"0"},
                  {{L"苹果", L"", L"个", L"个", L"1", L"2", L"2", L"10", L"10", L"1", L"10", L"20", L"", L"", L"",
                    L"P1", L"", L"", L"", L"", L""}},
                  {}, Json::Value()),
              L"0")
        << error.ToUtf8();
    db().CommitTransaction();
    const std::vector<CarriedPacket> bills = TakePackets();
    // One string with the amounts and card fields of C1 and S1 and the amount of account 1. IFNULL
    // is needed because || with a NULL gives NULL in SQLite and group_concat skips NULLs, so a
    // partner with one unset field would drop out of the comparison. The inner ORDER BY keeps the
    // two partners in the same order on both machines.
    const wchar_t* const kAmounts =
        L"SELECT (SELECT group_concat(CustCode||' '||CAST(CurAmount AS INT)||' '||IFNULL(Sex,'')||' '||IFNULL(BirthDay,'')"
        L"||' '||IFNULL(PersonNo,'')||' '||IFNULL(Email,''),'/') FROM (SELECT * FROM T_Customer WHERE CustCode IN "
        L"('C1','S1') ORDER BY CustCode))||'/'||"
        L"(SELECT CAST(CurAmount AS INT) FROM T_Account WHERE AccID=1)";
    // Read on the sending machine after both bills: this is the state the receiver has to reach
    // and then keep.
    const CString sent = Scalar(kAmounts);

    Use(m_client);
    ASSERT_EQ(ApplyAll(before), 0);
    ASSERT_EQ(ApplyAll(bills), 0) << CString(MachineLog().c_str()).ToUtf8();
    // The loop works on copies because the name is changed. Under a new name the old packet
    // arrives as a further file, and it is accepted with 1 rather than refused; only the amounts
    // must not fall back to the values it carries.
    for (CarriedPacket p : before) {
        p.name = "M09_" + p.name;
        ASSERT_EQ(Apply(p), 1);
    }
    EXPECT_EQ(Scalar(kAmounts), sent);
}

TEST_F(SyncApplyTest, ProductsWithAndWithoutItemsReachTheHost)
{
    Use(m_client);
    // N1 has stock 4 and a cost of 0 although its purchase price is 3, which shows whether a zero
    // cost is kept or filled in. N2 has two items and no stock of its own, and N3 takes a name
    // that is already in use on the host.
    Seed({L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,UnitID,SKUID,TypeFlag,InPrice,SalePrice,CostPrice,CurStock,"
          L"Status) VALUES ('N1','C-N1','新品','111','',1,3,9,0,4,'1'),"
          L"('N2','C-N2','新衣','111','SK1',3,20,50,20,0,'1'),('N3','C-N3','苹果','111','',1,1,2,1,0,'1')",
          L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,ProdItemName,SKUID,SKUVal,InPrice,SalePrice,"
          L"CostPrice,CurStock,Status) VALUES ('N2','N2A','A','红','SK1','红',20,50,20,6,'1'),"
          L"('N2','N2B','B','蓝','SK1','蓝',20,55,20,2,'1')"});
    // A product with items is written item by item, so N2 needs two calls and the three products
    // make four packets. Later lines rely on this order: fromClient[0] is N1 and fromClient[1] is
    // N2A.
    ASSERT_EQ(CVelDataCommon::MakeProdFile(L"N1", L"", 0, L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeProdFile(L"N2", L"N2A", 0, L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeProdFile(L"N2", L"N2B", 0, L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeProdFile(L"N3", L"", 0, L""), 1);
    const std::vector<CarriedPacket> fromClient = TakePackets();
    ASSERT_EQ(fromClient.size(), 4u);

    Use(m_host);
    ASSERT_EQ(ApplyAll(fromClient), 0) << CString(LogText().c_str()).ToUtf8();
    // The seed has no T_MultiUnit row for N1, so the row 111 to 111 expected here comes from
    // applying the product. N2B arrives when N2 already exists and must add an item with its own
    // price of 55, with one stock row for each of the two items.
    ExpectRows({
        // Opening stock from CurStock; the cost as sent, 0 too, and the
        // opening stock valued with it.
        {L"SELECT ProdName||'/'||CAST(CurStock AS INT)||'/'||CAST(CostPrice AS INT) FROM T_Prod WHERE ProdID='N1'",
         L"新品/4/0"},
        {L"SELECT COUNT(*)||'/'||CAST(SUM(Price) AS INT) FROM T_ProdStock WHERE ProdID='N1'", L"1/0"},
        {L"SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID='N1' AND UnitID='111' AND MuUnitID='111'", L"1"},
        {L"SELECT COUNT(*) FROM T_ProdItem WHERE ProdID='N1'", L"0"},
        // The second item of a product that came with its first one.
        {L"SELECT COUNT(*) FROM T_ProdItem WHERE ProdID='N2'", L"2"},
        {L"SELECT CAST(SalePrice AS INT) FROM T_ProdItem WHERE ProdItemID='N2B'", L"55"},
        {L"SELECT COUNT(*) FROM T_ProdStock WHERE ProdID='N2'", L"2"},
        // A name another product holds gets the sender's number.
        {L"SELECT ProdName FROM T_Prod WHERE ProdID='N3'", L"苹果-"},
    });
    // One packet per product without items and per item, under the
    // client's key.
    const std::vector<CarriedPacket> relayed = TakePackets();
    EXPECT_EQ(OfKind(relayed, "PROD").size(), 4u);
    for (const CarriedPacket& p : relayed) EXPECT_EQ(Parse(p.text)["DataKey"].asString(), "CLIENTKEY");

    // A second copy keeps the cost as sent.
    ASSERT_EQ(Apply({"again_N1", fromClient[0].text}), 1);
    // An update must not fill in the cost either: 3 here would mean that the purchase price had
    // replaced the 0 that was sent.
    EXPECT_EQ(Scalar(L"SELECT CAST(CostPrice AS INT) FROM T_Prod WHERE ProdID='N1'"), L"0");

    // An item of a product new here that this machine already holds is
    // brought up to date, not inserted twice.
    Exec(L"DELETE FROM T_Prod WHERE ProdID='N2'");
    // The product row is gone but its items remain, so the packet meets a new product with a known
    // item. The price is set to 1 first so that the 50 from the packet proves an update; an insert
    // would leave two rows for N2A.
    Exec(L"UPDATE T_ProdItem SET SalePrice=1 WHERE ProdItemID='N2A'");
    ASSERT_EQ(Apply({"again_N2A", fromClient[1].text}), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdItem WHERE ProdItemID='N2A'"), 1);
    EXPECT_EQ(Scalar(L"SELECT CAST(SalePrice AS INT) FROM T_ProdItem WHERE ProdItemID='N2A'"), L"50");
}

TEST_F(SyncApplyTest, ProductDeletionOnTheHostIsPassedOnOnceUnderTheReceivedKey)
{
    Seed({L"INSERT INTO T_Prod(ProdID,ProdName,SKUID,CurStock,Status) VALUES ('D1','删品','SK',7,'1')",
          L"INSERT INTO T_ProdItem(ProdID,ProdItemID,CurStock,Status) VALUES ('D1','D1A',3,'1'),('D1','D1B',4,'1')",
          L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate) VALUES ('D1','111','111',1)"});
    // The cases build on each other and must stay in this order. Deleting D1A leaves one item and
    // takes its 3 off the product's stock of 7, which gives 1/4. Deleting D1B removes the last
    // item, and with it the product and its unit row.
    struct Case {
        const char* data;
        const wchar_t* check;
        const wchar_t* expected;
    } cases[] = {
        {R"([{"ProdID":"D1","ProdItemID":"D1A"}])", L"SELECT COUNT(*)||'/'||(SELECT CAST(CurStock AS INT) FROM T_Prod "
                                                    L"WHERE ProdID='D1') FROM T_ProdItem WHERE ProdID='D1'",
         L"1/4"},
        {R"([{"ProdID":"D1","ProdItemID":"D1B"}])",
         L"SELECT (SELECT COUNT(*) FROM T_Prod WHERE ProdID='D1')+(SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID='D1')",
         L"0"},
    };
    for (const Case& c : cases) {
        const std::string packet =
            std::string(R"({"DataType":"PROD","AUD":"D","DataKey":"CLIENTKEY","ClientNo":"M02","Data":)") + c.data + "}";
        ASSERT_EQ(ApplyText(packet), 1) << c.data;
        EXPECT_EQ(Scalar(c.check), c.expected) << c.data;
        const std::vector<CarriedPacket> out = TakePackets();
        // Exactly one packet goes out for each deletion received, also when the last item takes
        // the product with it.
        ASSERT_EQ(out.size(), 1u) << c.data;
        const Json::Value v = Parse(out[0].text);
        EXPECT_EQ(v["AUD"].asString(), "D");
        EXPECT_EQ(v["DataKey"].asString(), "CLIENTKEY");
    }
}

// A product deleted on its origin keeps its row there, marked and emptied of
// stock: the receiver empties it too, and one item of several deleted leaves
// the product the stock of the others.
TEST_F(SyncApplyTest, AProductDeletedOnItsOriginHoldsNoStockHere)
{
    // Both machines get the same rows, since a deletion can only empty what the receiver already
    // holds.
    for (Machine* m : {&m_host, &m_client}) {
        Use(*m);
        Seed({L"INSERT INTO T_Prod(ProdID,ProdName,UnitID,SKUID,CurStock,Status) VALUES ('D2','删品','111','',5,'1'),"
              L"('D3','删衣','111','SK',7,'1')",
              L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUID,SKUVal,CurStock,Status) VALUES "
              L"('D3','D3A','A','SK','红',3,'1'),('D3','D3B','B','SK','蓝',4,'1')"});
    }
    // Gives status:stock for each item of D3 in the order of their IDs, then the same for the
    // product. The seed reads 1:3,1:4/1:7; without D3A it is 0:0,1:4/1:4, as the product drops
    // from 7 to the 4 of the item that is left.
    const wchar_t* const items = L"SELECT (SELECT group_concat(s) FROM (SELECT Status||':'||CAST(CurStock AS INT) AS s "
                                 L"FROM T_ProdItem WHERE ProdID='D3' ORDER BY ProdItemID))||'/'||(SELECT "
                                 L"Status||':'||CAST(CurStock AS INT) FROM T_Prod WHERE ProdID='D3')";
    struct Case {
        const char* what;
        std::function<BOOL(CProductBLL&, CString&)> remove;
        const wchar_t* check;
        const wchar_t* expected;
    } cases[] = {
        {"without items", [](CProductBLL& p, CString& e) { return p.DeleteProd(L"D2", e); },
         L"SELECT Status||':'||CAST(CurStock AS INT) FROM T_Prod WHERE ProdID='D2'", L"0:0"},
        {"one of two items", [](CProductBLL& p, CString& e) { return p.DeleteProdItem(L"D3", L"D3A", e); }, items,
         L"0:0,1:4/1:4"},
        {"with items", [](CProductBLL& p, CString& e) { return p.DeleteProd(L"D3", e); }, items, L"0:0,0:0/0:0"},
    };
    // The last case deletes D3 after the second one has already emptied D3A, so these cases also
    // depend on their order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use(m_client);
        CProductBLL prod;
        CString error;
        // The deletion runs in the caller's transaction, which is committed before the result is
        // read and the packets are collected.
        db().BeginTransaction();
        ASSERT_TRUE(c.remove(prod, error)) << error.ToUtf8();
        db().CommitTransaction();
        // The same query with the same expected value runs on the client first and on the host
        // afterwards, so a failure shows whether the deletion or its transfer went wrong.
        EXPECT_EQ(Scalar(c.check), c.expected);
        const std::vector<CarriedPacket> sent = TakePackets();
        ASSERT_FALSE(OfKind(sent, "PROD").empty());
        Use(m_host);
        ASSERT_EQ(ApplyAll(sent), 0) << CString(LogText().c_str()).ToUtf8();
        EXPECT_EQ(Scalar(c.check), c.expected);
        // Discards what the host wrote while applying, so that it is not left over for the next
        // case.
        TakePackets();
    }
}

TEST_F(SyncApplyTest, ProductBaseDataOfEveryKindReachesTheHost)
{
    Use(m_client);
    // The box U9 holds 12 of unit 111, and one NP needs 3 of P1. The checks on the host look for
    // these same values.
    Seed({L"INSERT INTO T_ProdType(ProdTypeID,ProdTypeName,ParentID,SNOCode) VALUES ('T9','饮料','','09')",
          L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('U9','打')",
          L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('S9','颜色','红|蓝',0)",
          L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,IsShowStock,SalePrice,InPrice,WholeSalePrice) "
          L"VALUES ('P1','111','U9',12,1,100,60,80)",
          L"INSERT INTO T_ProdBOM(MainProdID,MainProdItemID,RelProdID,RelProdItemID,NumCount) VALUES "
          L"('NP','','P1','',3)"});
    // Ties a packet kind to the call that writes it and to the query that proves its arrival. The
    // write calls differ in their arguments, hence the std::function.
    struct Kind {
        const char* dataType;
        std::function<int()> write;
        const wchar_t* check;
        const wchar_t* expected;
    } kinds[] = {
        {"PRODTYPE", [] { return CVelDataCommon::MakeProdTypeFile(L"T9", 0, L""); },
         L"SELECT ProdTypeName||SNOCode FROM T_ProdType WHERE ProdTypeID='T9'", L"饮料09"},
        {"PRODUNIT", [] { return CVelDataCommon::MakeUnitFile(L"U9", 0, L""); },
         L"SELECT UnitName FROM T_Unit WHERE UnitID='U9'", L"打"},
        {"PRODSKUEX", [] { return CVelDataCommon::MakeProdSkuExFile(L"S9", 0, L""); },
         L"SELECT SKUVal FROM T_SKU WHERE SKUID='S9'", L"红|蓝"},
        {"PROMUUNITEX", [] { return CVelDataCommon::MakeProMuUnitFile(L"P1", 0, L""); },
         L"SELECT CAST(ExRate AS INT)||'/'||IsShowStock||'/'||CAST(SalePrice AS INT) FROM T_MultiUnit WHERE "
         L"ProdID='P1' AND MuUnitID='U9'",
         L"12/1/100"},
        // The parts list, and the assembly of 2 that the sender recorded.
        {"PRODBOM", [] { return CVelDataCommon::MakeProdBomFile(L"NP", L"", L"2", 1, L""); },
         L"SELECT (SELECT COUNT(*) FROM T_ProdBOM WHERE MainProdID='NP' AND RelProdID='P1' AND NumCount=3)||'/'||"
         L"(SELECT CAST(CurStock AS INT) FROM T_Prod WHERE ProdID='NP')",
         L"1/7"},
        {"PRODCOSTCHANGE", [] { return CVelDataCommon::MakeProdCostChangeFile(L"P1", L"", L"2024-05-01", L"", 7.5); },
         L"SELECT COUNT(*) FROM T_ProdCost WHERE ProdID='P1' AND ABS(Price-7.5)<0.001", L"1"},
    };
    std::vector<std::pair<const Kind*, CarriedPacket>> carried;
    // Packets are collected after each write, so that the single one found certainly belongs to
    // this kind. It is stored with a pointer into kinds, which stays valid because the array is
    // neither moved nor resized.
    for (const Kind& k : kinds) {
        ASSERT_EQ(k.write(), 1) << k.dataType;
        std::vector<CarriedPacket> p = TakePackets();
        ASSERT_EQ(p.size(), 1u) << k.dataType;
        carried.push_back({&k, p[0]});
    }
    Use(m_host);
    // The packets are applied in the order they were written, and what the host passes on is
    // collected each time, so that a kind that relays nothing or twice is named in the failure.
    for (const auto& [k, p] : carried) {
        ASSERT_EQ(Apply(p), 1) << k->dataType << CString(LogText().c_str()).ToUtf8();
        EXPECT_EQ(Scalar(k->check), k->expected) << k->dataType;
        const std::vector<CarriedPacket> relayed = TakePackets();
        ASSERT_EQ(relayed.size(), 1u) << k->dataType;
        EXPECT_EQ(Parse(relayed[0].text)["DataKey"].asString(), "CLIENTKEY") << k->dataType;
    }
    // A single template is passed on as the list kind.
    const std::string sku =
        R"({"DataType":"PRODSKU","AUD":"U","DataKey":"CLIENTKEY","Data":{"SKUID":"S8","SKUName":"尺码","SKUVal":"S|M","Type":"0"}})";
    // Data is a single object here, not a list. The packet is accepted in this form too, but
    // leaves as PRODSKUEX.
    ASSERT_EQ(ApplyText(sku), 1);
    EXPECT_EQ(Scalar(L"SELECT SKUVal FROM T_SKU WHERE SKUID='S8'"), L"S|M");
    const std::vector<CarriedPacket> skuOut = TakePackets();
    ASSERT_EQ(skuOut.size(), 1u);
    EXPECT_EQ(Parse(skuOut[0].text)["DataType"].asString(), "PRODSKUEX");
    // A category packet applied again in a later run under a new name
    // (categories share one name on a client) replaces the row once more.
    Exec(L"UPDATE T_ProdType SET ProdTypeName='旧' WHERE ProdTypeID='T9'");
    // carried[0] is the category packet only as long as PRODTYPE stays first in kinds. The name
    // was changed just above, so finding 饮料 again shows that the packet was really applied and not
    // skipped as known.
    ASSERT_EQ(Apply({"M02_APRODTYPE_T9_0x", carried[0].second.text}), 1);
    EXPECT_EQ(Scalar(L"SELECT ProdTypeName FROM T_ProdType WHERE ProdTypeID='T9'"), L"饮料");
}

// Malformed packets are refused with one log line and change nothing.
TEST_F(SyncApplyTest, HostilePacketsAreRefusedWithOneLogLineAndNoChange)
{
    // The 40 brackets are balanced, so the packet built from them is valid JSON and its nesting is
    // what stands out.
    const std::string deep = std::string(40, '[') + std::string(40, ']');
    // The texts fail at different stages: JSON that does not parse or has something after its end,
    // a kind that is unknown or in the wrong case, a key given twice, and values of the wrong type
    // or range. A price of 2.5 as a bare number is refused, since amounts travel as strings. 1e999
    // does not fit a double, and 4294967296 is 2 to the power of 32, which would turn into 0 if it
    // were cut to 32 bits.
    const std::string cases[] = {
        "",
        "not json",
        R"({"DataType":"SALEBILL","AUD":"U","DataKey":"K","Data":{"BillCode":"X"})",
        R"({"DataType":"salebill","AUD":"U","DataKey":"K","Data":{}})",
        R"({"DataType":"NOSUCHKIND","AUD":"U","DataKey":"K","Data":{}})",
        R"({"DataType":"CUST","AUD":"U","DataKey":"K","Data":{"CustName":1.5,"CustType":"1"}})",
        R"({"DataType":"CUST","AUD":"U","DataKey":"K","Data":{"CustName":["a"],"CustType":"1"}})",
        R"({"DataType":"CUST","AUD":"U","DataKey":"K","Data":{"CustName":{"a":"b"},"CustType":"1"}})",
        R"({"DataType":"CUST","AUD":"U","DataKey":"K","Data":{"CustName":"x","CustType":"1","InitAmount":"1e999"}})",
        R"({"DataType":"CUST","AUD":"U","DataKey":"K","Data":{"CustName":"x","CustType":"99999999999"}})",
        R"({"DataType":"CUST","AUD":"U","DataKey":"K","Data":{"CustName":"x","CustType":4294967296}})",
        R"({"DataType":"PROD","AUD":"U","DataKey":"K","Data":[{"ProdID":"Z","ProdName":"z","SalePrice":2.5}]})",
        R"({"DataType":"PROD","AUD":"U","DataKey":"K","Data":[{"ProdID":"Z","ProdName":"z","TypeFlag":"1 OR 1=1"}]})",
        R"({"DataType":"PROMUUNITEX","AUD":"U","DataKey":"K","ProdID":"P1","Data":[{"ProdID":"P1","ExRate":"nan"}]})",
        R"({"DataType":"PROMUUNITEX","AUD":"U","DataKey":"K","ProdID":"P1","Data":[{"ProdID":"P1","IsShowStock":"1);DROP TABLE T_Sale;--"}]})",
        R"({"DataType":"SALEBILL","AUD":"U","DataKey":"K","Data":{"BillCode":"X","BillData":[{"SaleContent":"a","SaleCount":"inf"}]}})",
        R"({"DataType":"SALEBILL","AUD":"U","DataKey":"K","Data":"text"})",
        R"({"DataType":"SALEBILL","AUD":"D","DataKey":"K","Data":{}})",
        R"({"DataType":"CUST","DataType":"PROD","AUD":"U","DataKey":"K","Data":{}})",
        R"(["DataType"])",
        R"({"DataType":"CUST","Data":)" + deep + "}",
        R"({"DataType":"CUST","AUD":"U","DataKey":"K","Data":{}} trailing)",
    };
    for (const std::string& text : cases) {
        // Dump and log count are taken anew for each text because the log grows by one line per
        // refusal.
        const std::string dump = Dump();
        const int before = LogLines(L"ApplySyncFile");
        EXPECT_EQ(ApplyText(text, "M02_X_K_1.json"), 0) << text;
        EXPECT_EQ(LogLines(L"ApplySyncFile"), before + 1) << text;
        EXPECT_EQ(Dump(), dump) << text;
        EXPECT_TRUE(TakePackets().empty()) << text;
    }
}

// Quotes, backslashes and SQL in every text are data, stored exactly.
TEST_F(SyncApplyTest, TextsWithQuotesAndSqlAreStoredExactly)
{
    // This is the text as it stands inside a JSON string, with the double quote and the backslash
    // escaped. Pasted into an SQL statement, the quote followed by a bracket and a semicolon would
    // end the value and start the DROP.
    const std::string evil = R"(a'b\"c\\d'); DROP TABLE T_Sale;--)";
    const std::wstring stored = CString(std::string(R"(a'b"c\d'); DROP TABLE T_Sale;--)")).GetString();
    auto packet = [&](const char* dataType, const std::string& data) {
        return std::string(R"({"DataType":")") + dataType + R"(","AUD":"U","ClientNo":"M02","DataKey":"CLIENTKEY","Data":)" +
               data + "}";
    };
    const std::string e = "\"" + evil + "\"";
    // The text goes into several fields of a partner, a product, a unit and a bill, and in the
    // bill into both the header and its line, since these are stored in different tables.
    const std::string cases[] = {
        packet("CUST", R"({"CustType":"1","CustCode":"E1","CustName":)" + e + R"(,"Addr":)" + e + R"(,"Remark":)" + e +
                           R"(,"CurName":)" + e + "}"),
        packet("PROD", R"([{"ProdID":"E2","ProdCode":)" + e + R"(,"ProdName":)" + e + R"(,"Remark":)" + e +
                           R"(,"UnitID":"111","SKUID":"","CurStock":"1"}])"),
        packet("PRODUNIT", R"({"UnitID":"E3","UnitName":)" + e + "}"),
        packet("SALEBILL", R"({"BillCode":"XS-E4","FileKey":"E4","BillDate":"2024-05-10","CompanyName":)" + e +
                               R"(,"Remark":)" + e + R"(,"BillData":[{"SaleContent":"苹果","SaleCode":"P1","SaleUnitCode":"111","SaleShowUnitCode":"111","Coefficient":"1","SaleCount":"1","SaleShowCount":"1","SalePrice":"10","SaleShowPrice":"10","SaleDiscountRate":"1","SaleDiscountPrice":"10","SaleAmount":"10","Remark":)" +
                               e + R"(}]})"),
    };
    for (const std::string& text : cases) ASSERT_EQ(ApplyText(text), 1) << text << CString(LogText().c_str()).ToUtf8();
    const wchar_t* checks[] = {
        L"SELECT CustName FROM T_Customer WHERE CustCode='E1'", L"SELECT Addr FROM T_Customer WHERE CustCode='E1'",
        L"SELECT Remark FROM T_Customer WHERE CustCode='E1'",   L"SELECT CurName FROM T_Customer WHERE CustCode='E1'",
        L"SELECT ProdName FROM T_Prod WHERE ProdID='E2'",       L"SELECT ProdCode FROM T_Prod WHERE ProdID='E2'",
        L"SELECT Remark FROM T_Prod WHERE ProdID='E2'",         L"SELECT UnitName FROM T_Unit WHERE UnitID='E3'",
        L"SELECT CompanyName FROM T_Sale WHERE FileKey='E4'",   L"SELECT Remark FROM T_Sale WHERE FileKey='E4'",
        L"SELECT l.Remark FROM T_SaleList l JOIN T_Sale s ON s.SaleID=l.SaleID WHERE s.FileKey='E4'",
    };
    for (const wchar_t* sql : checks) EXPECT_EQ(std::wstring(Scalar(sql).GetString()), stored) << CString(sql).ToUtf8();
    // The count also proves that T_Sale still exists, and that the bill was stored once.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale"), 1);
}

// A packet file's bytes applied as they are read: non-ASCII text stores as
// through the wide text, bytes that are not UTF-8 store as the wide text had
// them (a replacement character each), and either way the journal knows the
// packet when the wide text of the same file comes again. Bytes that are not
// UTF-8 outside a string are refused.
TEST_F(SyncApplyTest, PacketBytesReadAsTheirWideTextWas)
{
    // Builds the packet from raw bytes, so that code and name may hold sequences that are not
    // valid UTF-8.
    const auto packet = [](const std::string& code, const std::string& name) {
        return R"({"DataType":"CUST","AUD":"U","ClientNo":"M02","DataKey":"CLIENTKEY","Data":{"CustType":"1","CustCode":")" +
               code + R"(","CustName":")" + name + R"(","CurName":"人民币"}})";
    };
    // One replacement character stands for each bad byte, not for each broken sequence: the cut E4
    // B8 gives two. A valid character after a bad byte survives, so C3 followed by a bracket keeps
    // the bracket. The four bytes F0 9D 84 9E are valid and give the one character U+1D11E.
    const struct {
        const char* what;
        std::string code, name;
        const wchar_t* stored;
    } cases[] = {
        {"Chinese, Greek and a character past 16 bits", "U1", "顾客Ω\xF0\x9D\x84\x9E", L"顾客Ω\U0001D11E"},
        {"a lead byte without its follower", "U2", "a\xC3(b", L"a\uFFFD(b"},
        {"a stray follower", "U3", "\x80z", L"\uFFFDz"},
        {"a cut sequence at the end", "U4", "z\xE4\xB8", L"z\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        const std::string text = packet(c.code, c.name);
        const std::string file = "M02_CUST_" + c.code + "_1.json";
        // Starts as true so that the check below proves that the call itself resets it.
        bool databaseFailed = true;
        ASSERT_EQ(CVelMainBLL::ApplySyncFileUtf8(text, CString(file), databaseFailed), 1)
            << c.what << CString(LogText().c_str()).ToUtf8();
        EXPECT_FALSE(databaseFailed) << c.what;
        const CString where = L"FROM T_Customer WHERE CustCode='" + CString(c.code) + L"'";
        EXPECT_EQ(std::wstring(Scalar(L"SELECT CustName " + where).GetString()), std::wstring(c.stored)) << c.what;
        // The same file again as wide text is the packet already applied.
        Exec(L"UPDATE T_Customer SET CustName='changed here' WHERE CustCode='" + CString(c.code) + L"'");
        // A packet already applied also gives 1, so the return value alone does not tell whether
        // anything was written. The name changed by hand just above does: it would be overwritten
        // if the packet were applied again.
        EXPECT_EQ(ApplyText(text, file.c_str()), 1) << c.what;
        EXPECT_EQ(Scalar(L"SELECT CustName " + where), CString(L"changed here")) << c.what;
    }
    // The bad byte stands before the opening brace in one text and after the closing brace in the
    // other. Inside a string such bytes are replaced, here they make the packet refused.
    for (const std::string& bad : {std::string("\xFF") + packet("U5", "x"), packet("U6", "x") + "\xC0"}) {
        const std::string dump = Dump();
        bool databaseFailed = true;
        EXPECT_EQ(CVelMainBLL::ApplySyncFileUtf8(bad, L"M02_CUST_U5_1.json", databaseFailed), 0);
        // A refusal because of the content is not reported as a database failure, so the caller
        // can tell the two apart although both checks start from true.
        EXPECT_FALSE(databaseFailed);
        EXPECT_EQ(Dump(), dump);
    }
}

} // namespace
} // namespace vel::testing
