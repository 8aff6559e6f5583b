// Delete and close packets: kind, AUD, label and the one member of each;
// applying received settings and month-balance marks.
#include "PacketTestFixture.h"

#include <functional>

namespace vel::testing {
namespace {

using PacketDeleteTest = PacketTest;

// One row of the delete table: a packet writer and what its packet must say. The label goes into
// the file name and can differ from DataType, as PRODTYPE is written under APRODTYPE.
struct DeleteCase {
    // Hides the two writer signatures behind one call: some take key and data key only, others
    // also a notice flag between them, which the rows fix at 0.
    std::function<int(const CString& key, const CString& dataKey)> write;
    const char* dataType;
    const char* aud;
    const char* label;
    const char* member;
    bool notifies;  // with the notice flag 0 where the writer has one
};

TEST_F(PacketDeleteTest, EachDeleteAndClosePacketCarriesItsKey)
{
    using C = CVelDataCommon;
    const DeleteCase cases[] = {
        {[](auto& k, auto& d) { return C::MakeDelCustFile(k, d); }, "CUST", "D", "CUST", "CustCode", true},
        {[](auto& k, auto& d) { return C::MakeSaleBILL(k, d); }, "SALE", "D", "SALE", "BillCode", true},
        {[](auto& k, auto& d) { return C::MakePURBILL(k, d); }, "PUR", "D", "PUR", "BillCode", true},
        {[](auto& k, auto& d) { return C::MakeDelRecFile(k, d); }, "REC", "D", "REC", "BillCode", true},
        {[](auto& k, auto& d) { return C::MakeSALEORDERBILL(k, d); }, "SALEORDER", "D", "SALEORDER", "BillCode", true},
        {[](auto& k, auto& d) { return C::MakePURORDERBILL(k, d); }, "PURORDER", "D", "PURORDER", "BillCode", true},
        {[](auto& k, auto& d) { return C::MakeSALEOFFERBILL(k, d); }, "SALEOFFER", "D", "SALEOFFER", "BillCode", true},
        {[](auto& k, auto& d) { return C::MakeDelAccountFile(k, d); }, "ACCOUNT", "D", "ACCOUNT", "AccID", true},
        {[](auto& k, auto& d) { return C::MakeDelEmpDataFile(k, d); }, "AEMPDATA", "D", "AEMPDATA", "ID", true},
        {[](auto& k, auto& d) { return C::MakeDelTypeFile(k, 0, d); }, "PRODTYPE", "D", "APRODTYPE", "ProdTypeID",
         false},
        {[](auto& k, auto& d) { return C::MakeDelUnitFile(k, 0, d); }, "PRODUNIT", "D", "APRODUNIT", "UnitID", false},
        {[](auto& k, auto& d) { return C::MakeDelStockChangeFile(k, 0, d); }, "STOCKCHANGE", "D", "STOCKCHANGE",
         "FileKey", false},
        {[](auto& k, auto& d) { return C::MakeDelProjectFile(k, 0, d); }, "PROJECT", "D", "APROJECT", "ID", false},
        {[](auto& k, auto& d) { return C::MakeDelServiceItemFile(k, 0, d); }, "SERITEM", "D", "ASERITEM", "ID", false},
        {[](auto& k, auto& d) { return C::MakeDelSerCardFile(k, 0, d); }, "SERCARD", "D", "ASERCARD", "ID", false},
        {[](auto& k, auto& d) { return C::MakeDelSerRecordFile(k, 0, d); }, "SERRECORD", "D", "SERRECORD", "ID",
         false},
        {[](auto& k, auto& d) { return C::MakePurOrderClosedFile(k, d); }, "PURORDERCLOSED", "U", "PURORDERCLOSED",
         "FileKey", true},
        {[](auto& k, auto& d) { return C::MakeSaleOrderClosedFile(k, d); }, "SALEORDERCLOSED", "U",
         "SALEORDERCLOSED", "FileKey", true},
    };
    // As a client the writers number their files from CLTJSONVER, the counter the loop sets.
    SetValue(L"_ISCLIENT", L"1");
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.dataType + std::string(" ") + c.label);
        // Each case starts with an empty folder, so a packet of the case before cannot be found in
        // its place.
        std::filesystem::remove_all(UpFolder());
        // Set back to 6 for each case, so a counted packet is 7 whatever the cases before it used
        // up.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLTJSONVER", L"6");
        // The quote in the key must reach both the file name and the member unchanged.
        ASSERT_EQ(c.write(L"K'1", L"SHOPB"), 1);
        // On a client these two labels take no number: their file ends in 0, where SERCARD, for
        // example, ends in 7.
        const bool counted = std::string(c.label) != "APRODTYPE" && std::string(c.label) != "APRODUNIT";
        std::string name;
        Json::Value p = Packet(std::string("M01_") + c.label + "_K'1_", &name);
        EXPECT_EQ(name, std::string("M01_") + c.label + "_K'1_" + (counted ? "7" : "0") + ".json");
        EXPECT_EQ(p["DataType"], c.dataType);
        EXPECT_EQ(p["AUD"], c.aud);
        EXPECT_EQ(p["DataKey"], "SHOPB");
        // One member exactly: a delete packet names the record and carries none of its other
        // fields.
        ASSERT_EQ(p["Data"].size(), 1u);
        EXPECT_EQ(p["Data"][c.member], "K'1");
        EXPECT_EQ(Notices(), c.notifies ? 1 : 0);
    }
}

TEST_F(PacketDeleteTest, ProductDeletePacketIsAnArrayWithTheCallersKey)
{
    ASSERT_EQ(CVelDataCommon::MakeDelProdFile(L"P1", L"", 1, L""), 1);
    // The item code follows the product code in the name with nothing between them: P1 and I2 give
    // P1I2.
    ASSERT_EQ(CVelDataCommon::MakeDelProdFile(L"P1", L"I2", 0, L""), 1);
    // The later packet is listed first because 'I' sorts before '_'.
    EXPECT_EQ(Files(), (std::vector<std::string>{"M01_PROD_P1I2_2.json", "M01_PROD_P1_1.json"}));
    Json::Value whole = Packet("M01_PROD_P1_1");
    EXPECT_EQ(whole["AUD"], "D");
    // An empty data key from the caller becomes the host's own in the envelope, while the copy
    // inside the record stays empty, as checked below.
    EXPECT_EQ(whole["DataKey"], "HOSTKEY");
    ASSERT_TRUE(whole["Data"].isArray());
    ASSERT_EQ(whole["Data"].size(), 1u);
    EXPECT_EQ(whole["Data"][0]["ProdID"], "P1");
    EXPECT_EQ(whole["Data"][0]["ProdItemID"], "");
    EXPECT_EQ(whole["Data"][0]["DataKey"], "");
    // Two packets but one notice: only the first call passed the flag as 1.
    EXPECT_EQ(Notices(), 1);
}

TEST_F(PacketDeleteTest, ApplyingASettingGoesToTheIniOrTheDatabase)
{
    // The section decides the target: SYSCONFIG goes to the ini file, an empty section to
    // S_SysSetting. Each half also checks that the other store stayed empty.
    EXPECT_EQ(CVelDataCommon::ApplySysSet(L"SYSCONFIG", L"_PRICEDOT", L"3"), 1);
    EXPECT_EQ(Ini(L"_PRICEDOT"), L"3");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_SysSetting WHERE SetType='_PRICEDOT'"), 0);

    EXPECT_EQ(CVelDataCommon::ApplySysSet(L"", L"ShopName", L"O'Brien 店"), 1);
    EXPECT_EQ(Scalar(L"SELECT SetVal FROM S_SysSetting WHERE SetType='ShopName'"), L"O'Brien 店");
    EXPECT_EQ(Ini(L"ShopName"), L"");

    // Counted after ShopName was stored, so every refusal below is measured against the same
    // number.
    const int rows = Count(L"SELECT COUNT(*) FROM S_SysSetting");
    EXPECT_EQ(CVelDataCommon::ApplySysSet(L"", L"", L"x"), 0);
    EXPECT_EQ(CVelDataCommon::ApplySysSet(L"SYSCONFIG", L"", L"x"), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_SysSetting"), rows);

    // Other sections, and the machine's own state, keys and start-up
    // statements, are never set by a peer.
    const std::pair<const wchar_t*, const wchar_t*> refused[] = {
        {L"DATAKEY", L"PROD"},       {L"CLIENTLOGIN", L"WEBLASTUPDATETIME"}, {L"", L"VELRUNSET"},
        {L"SYSCONFIG", L"velrunset"}, {L"", L"_RECALSTOCK_"},                  {L"SYSCONFIG", L"JSONVER"},
        {L"SYSCONFIG", L"CLTJSONVER"}, {L"SYSCONFIG", L"CLTDBVER"},             {L"", L"ParamKey"},
        {L"", L"ParamIV"},           {L"SYSCONFIG", L"MOBDATASHOPNAME"},      {L"sysconfig", L"MOBDATASHOPNAME2"},
    };
    // The lower-case rows show that neither section nor key gets past the refusal by its spelling,
    // and MOBDATASHOPNAME2 that a numbered variant is refused too.
    for (const auto& [root, key] : refused) {
        SCOPED_TRACE(CString(root).ToUtf8() + "/" + CString(key).ToUtf8());
        // An empty section has no place in the ini file, so SYSCONFIG is looked at, where a
        // wrongly accepted value might land.
        const CString section = root[0] ? root : L"SYSCONFIG";
        // The default "none" tells a missing key from an empty one, so even a write of an empty
        // value would show.
        const CString before = CUtil::GetVelClientINIVal(section, key, L"none");
        EXPECT_EQ(CVelDataCommon::ApplySysSet(root, key, L"DELETE FROM T_Sale"), 0);
        EXPECT_EQ(CUtil::GetVelClientINIVal(section, key, L"none"), before);
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_SysSetting"), rows);
    }
}

// The bill type is passed as text so that a case can hand in something that is no number.
Json::Value MonthMark(const char* date, const char* type, const char* remark = "")
{
    Json::Value v(Json::objectValue);
    v["BalDate"] = date;
    v["BillType"] = type;
    v["Remark"] = remark;
    return v;
}

// The first argument of ApplyMonthBalance chooses the action: 0 adds a mark, 1 removes marks.
TEST_F(PacketDeleteTest, ApplyingMonthBalanceMarks)
{
    // The name stored with a new mark comes from this value, not from the record received.
    SetValue(L"_CURUSERNAME", L"收银员");
    // Type 2 shares 2026-11-30 with type 1, so a removal that ignored the bill type would be
    // noticed.
    Exec(L"INSERT INTO T_MonthBalance(BillType,BalDate) VALUES (1,'2026-09-30'),(1,'2026-10-31'),(1,'2026-11-30'),"
         L"(2,'2026-11-30')");
    // A mark that is there already is not inserted again.
    EXPECT_EQ(CVelDataCommon::ApplyMonthBalance(0, L"", MonthMark("2026-10-31", "1")), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_MonthBalance"), 4);
    // A new one, with a remark that holds a quote.
    EXPECT_EQ(CVelDataCommon::ApplyMonthBalance(0, L"", MonthMark("2026-12-31", "1", "it's 月结")), 1);
    EXPECT_EQ(Scalar(L"SELECT Remark||'/'||UserName||'/'||UserID FROM T_MonthBalance WHERE BalDate='2026-12-31'"),
              L"it's 月结/收银员/0");
    // A removal lifts the marks of that bill type from that date on, only those.
    EXPECT_EQ(CVelDataCommon::ApplyMonthBalance(1, L"", MonthMark("2026-10-31", "1")), 1);
    // Of five marks, type 1 loses 10-31, 11-30 and the 12-31 just added. The inner ORDER BY gives
    // group_concat its rows in a fixed order.
    EXPECT_EQ(Scalar(L"SELECT group_concat(BillType||':'||BalDate) FROM "
                     L"(SELECT * FROM T_MonthBalance ORDER BY BillType,BalDate)"),
              L"1:2026-09-30,2:2026-11-30");
    // Incomplete records change nothing; a bill type that is no number is refused.
    EXPECT_EQ(CVelDataCommon::ApplyMonthBalance(1, L"", MonthMark("", "1")), 1);
    EXPECT_EQ(CVelDataCommon::ApplyMonthBalance(0, L"", Json::Value()), 1);
    // The date lies before every mark, so if the condition text reached the statement both
    // remaining rows would go, and the count below would show it.
    EXPECT_EQ(CVelDataCommon::ApplyMonthBalance(1, L"", MonthMark("2000-01-01", "1 OR 1=1")), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_MonthBalance"), 2);
}

} // namespace
} // namespace vel::testing
