// Received member-card data: card and operation rows of another machine,
// operations of other shops and card numbers to register.
#include "SyncApplyFixture.h"

namespace vel::testing {
namespace {

// Amounts go in as JSON text, not numbers. FreeAmount stays "0", so the paid amount alone moves
// the card's balance.
Json::Value CardAmounts(const char* add)
{
    Json::Value o(Json::objectValue);
    o["AddAmount"] = add;
    o["FreeAmount"] = "0";
    return o;
}

// A top-up (operation type 2) counted on the card.
const wchar_t* kCardState = L"SELECT printf('%g|%g|%g|%s',AddAmount,LeaveAmount,UsedAmount,PassWord)||'|'||COUNT(*) "
                            L"FROM T_VipCard WHERE CardID='K1'";

TEST_F(SyncApplyTest, ACardAndItsOperationsReachTheHostAsOneRowEach)
{
    // Exec, Scalar, Rows and TakePackets work on the machine chosen last, so the client must be
    // chosen before its rows are made.
    Use(m_client);
    Exec(L"INSERT INTO T_VipCard(CardID,CustCode,CustName,CardNo,CardName,CardType,ShopName,PassWord,AddAmount,LeaveAmount,"
         L"UsedAmount,Status) VALUES('K1','C1','顾客','8801','储值卡',1,'店','pw',0,0,0,1)");
    // The card's packet is made while its amounts are still 0; the 100 on the host has to come
    // from the operation's packet.
    ASSERT_EQ(CVelDataCommon::MakeWebVipCardFile(L"K1", 1, L""), 1);
    ASSERT_TRUE(CVelDataCommon::SaveVipCardOpt(L"OP1", L"C1", L"K1", L"老板", L"店", 2, L"2024-05-01", L"充值", 1, 0, 0,
                                               CardAmounts("100"), 0, 1, 100));
    ASSERT_EQ(CVelDataCommon::MakeWebVipOptFile(L"OP1", 1, L""), 1);
    const std::vector<CarriedPacket> fromClient = TakePackets();
    // The state text ends with the row count, so a second card row on the host would break the
    // later comparison too.
    const CString clientCard = Scalar(kCardState);
    // Row ids and time stamps are left out because each machine sets its own.
    const std::string clientOps = Rows(L"T_VipCardOptList", {L"ID", L"CreateDate", L"UpdateDate"});

    Use(m_host);
    // ApplyAll gives 0 when every packet went through, whereas Apply and ApplyText give 1 for an
    // applied packet and 0 for a refused one.
    ASSERT_EQ(ApplyAll(fromClient), 0) << CString(LogText().c_str()).ToUtf8();
    EXPECT_EQ(Scalar(kCardState), clientCard);
    ExpectSameRows(Rows(L"T_VipCardOptList", {L"ID", L"CreateDate", L"UpdateDate"}), clientOps);
    const std::vector<CarriedPacket> relayed = TakePackets();
    // Comparing the whole key list also proves that the host passes on exactly one packet of each
    // kind.
    EXPECT_EQ(KeysOf(relayed, "WEBVIPCARDINFO"), std::vector<std::string>{"CLIENTKEY"});
    EXPECT_EQ(KeysOf(relayed, "WEBVIPCARDOPTLIST"), std::vector<std::string>{"CLIENTKEY"});

    // The operation taken back.
    ASSERT_EQ(Apply(WithData(OfKind(fromClient, "WEBVIPCARDOPTLIST")[0], "IsDelete", "1")), 1);
    EXPECT_EQ(Scalar(L"SELECT printf('%g',LeaveAmount) FROM T_VipCard WHERE CardID='K1'"), L"0");
    // The card sent again, changed: still one row, updated.
    ASSERT_EQ(Apply(WithData(OfKind(fromClient, "WEBVIPCARDINFO")[0], "PassWord", "new")), 1);
    EXPECT_EQ(Scalar(L"SELECT PassWord||'/'||COUNT(*) FROM T_VipCard WHERE CardID='K1'"), L"new/1");
    // Without an operation id nothing is written.
    const std::string dump = Dump();
    // The packet is parsed afresh from the client's unchanged text, which leaves the missing OptID
    // as the only reason to refuse it.
    Json::Value v = Parse(OfKind(fromClient, "WEBVIPCARDOPTLIST")[0].text);
    v["Data"].removeMember("OptID");
    EXPECT_EQ(ApplyText(Json::writeString(Json::StreamWriterBuilder(), v)), 0);
    EXPECT_EQ(Dump(), dump);
}

TEST_F(SyncApplyTest, OperationsOfOtherShopsApplyToTheCardsHereOnly)
{
    Exec(L"INSERT INTO T_VipCard(CardID,CustCode,CustName,CardNo,CardType,ShopName,PassWord,AddAmount,LeaveAmount,UsedAmount,"
         L"Status) VALUES('K1','C1','顾客','8801',1,'店','pw',0,0,0,1)");
    // S1 brings the card from 0 to 50.5 and sets the password p2, S2 names a card that is not
    // here, and S3 adds 10, giving 60.5. The amounts come both as a JSON number and as text, and
    // both forms must count.
    const std::string list =
        R"({"DataType":"VIPOPTLIST","AUD":"U","DataKey":"SERVER","Data":{"cardOptList":[)"
        R"({"optID":"S1","cardID":"K1","custCode":"C1","optType":2,"isTongji":1,"addAmount":50.5,"getAmount":"50.5","password":"p2"},)"
        R"({"optID":"S2","cardID":"NOCARD","custCode":"C1","optType":2,"isTongji":1,"addAmount":"9"},)"
        R"({"optID":"S3","cardID":"K1","custCode":"C1","optType":2,"isTongji":1,"addAmount":"10"}]}})";
    ASSERT_EQ(ApplyText(list, "SERVER_VIPOPTLIST_1"), 1) << CString(LogText().c_str()).ToUtf8();
    // The card without a password in its last operation keeps the one before.
    EXPECT_EQ(Scalar(kCardState), L"60.5|60.5|0|p2|1");
    // An unknown card skips its own operation without failing the list, which still returned 1.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCardOptList WHERE OptID='S2'"), 0);
    // Operations that came from the server are not passed on.
    EXPECT_TRUE(TakePackets().empty());

    // The packet carries no amount, so the 10 to take off must come from the stored S3 row: 60.5 -
    // 10 = 50.5. The password stays p2.
    const std::string taken =
        R"({"DataType":"VIPOPTLIST","AUD":"U","DataKey":"SERVER","Data":{"cardOptList":[)"
        R"({"optID":"S3","cardID":"K1","isDelete":1}]}})";
    ASSERT_EQ(ApplyText(taken), 1);
    EXPECT_EQ(Scalar(kCardState), L"50.5|50.5|0|p2|1");

    // A list with one operation that has no id is applied not at all.
    const std::string dump = Dump();
    // S4 is complete and stands before the faulty entry, so applying row by row would leave it
    // behind and change the dump.
    EXPECT_EQ(ApplyText(R"({"DataType":"VIPOPTLIST","AUD":"U","DataKey":"SERVER","Data":{"cardOptList":[)"
                        R"({"optID":"S4","cardID":"K1","optType":2,"isTongji":1,"addAmount":"1"},{"cardID":"K1","addAmount":"2"}]}})"),
              0);
    // 1e999 is beyond the range of a double (about 1.8e308), and such an amount must never reach a
    // card's balance.
    EXPECT_EQ(ApplyText(R"({"DataType":"VIPOPTLIST","AUD":"U","DataKey":"SERVER","Data":{"cardOptList":[)"
                        R"({"optID":"S5","cardID":"K1","addAmount":1e999}]}})"),
              0);
    EXPECT_EQ(Dump(), dump);
}

TEST_F(SyncApplyTest, CardNumbersAreRegisteredByRuleOrProductName)
{
    // The first number below has 88 as its third and fourth characters and is ten characters long,
    // in agreement with this rule. The second has 88 in the same place but is eleven long.
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES('R1','P1','3|2|88|10',4)");
    const struct {
        const char* no;
        const char* name;
        const wchar_t* prod; // registered under, or empty
    } cases[] = {
        {"1288000000", "", L"P1"},    // the rule
        {"12880000001", "", L""},     // one character too many, no product of that name
        {"5500000000", "衬衫", L"P2"}, // by product name
        {"5500000001", "无此货品", L""},
    };
    Json::Value data(Json::objectValue);
    for (const auto& c : cases) {
        Json::Value row(Json::objectValue);
        row["cardNo"] = c.no;
        row["cardName"] = c.name;
        row["initPassWord"] = "1234";
        // Appending to a member that does not exist yet turns it into a JSON array.
        data["cardInfoList"].append(row);
    }
    Json::Value packet(Json::objectValue);
    packet["DataType"] = "VIPCARDBASEINFO";
    packet["AUD"] = "U";
    packet["DataKey"] = "SERVER";
    packet["Data"] = data;
    // Two of the four numbers match no product, yet the packet counts as applied: such numbers are
    // left out one by one.
    ASSERT_EQ(ApplyText(Json::writeString(Json::StreamWriterBuilder(), packet)), 1);
    for (const auto& c : cases) {
        CString sql;
        // Bill type and password are part of the condition, so a product id comes back only if
        // those were stored as well. An unregistered number finds no row and reads as empty text.
        sql.Format(L"SELECT ProdID FROM T_ProdIMEI WHERE IMEINO='%s' AND BillType='手动添加' AND IMEIPwd='1234'",
                   CString(c.no).GetString());
        EXPECT_EQ(Scalar(sql), c.prod) << c.no;
    }
    // A packet without a card list still counts as applied and leaves one line in the log.
    EXPECT_EQ(ApplyText(R"({"DataType":"VIPCARDBASEINFO","AUD":"U","DataKey":"SERVER","Data":{}})"), 1);
    EXPECT_EQ(LogLines(L"没有会员卡内容！"), 1);
}

} // namespace
} // namespace vel::testing
