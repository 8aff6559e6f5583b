// The packet of a saved sale bill and of its receipt, byte for byte: other
// machines read them, so their text must be what the rows give when every
// column is read through the wide text and the tree is written by jsoncpp.
#include "SaleSaveFixture.h"

#include "DBAdapter.h"
#include "JsonHelper.h"
#include "VelDataCommonPacket.h"

#include <filesystem>
#include <functional>

namespace vel::testing {
namespace {

using Accounts = std::vector<std::vector<CString>>;

// Each test saves a bill, reads the packet file it left as raw bytes, and compares it with a text
// built here from the rows now in the database. Because the expected text is made after the save,
// it follows whatever numbers and amounts the save stored. Packets are found by the start of their
// name, so earlier ones must be cleared when they could share it.
class SaleBillPacketTextTest : public SaleSaveTest {
protected:
    // One extension field for each page type: 1 is listed under Text, 2 under Date and 3 under
    // Fee. The first caption has quotation marks, so captions need escaping too. The base set-up
    // comes first, as the inserts need its database.
    void SetUp() override
    {
        SaleSaveTest::SetUp();
        Exec(L"INSERT INTO T_BillExtendSet(BillType,PageType,Caption,FieldKey,DataType,DecimalDot,IsFee,IsShow) VALUES "
             L"('销售单',1,'车牌 \"号\"','Text1','文本',0,0,1),('销售单',2,'交货日期','Text11','文本',0,0,1),"
             L"('销售单',3,'运费','Num1','小数',2,1,1)");
        Exec(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('UB','箱') ");
    }

    // The rows of a query, each column read as wide text: null without a row.
    Json::Value PlainRows(const wchar_t* sql, const CString& key)
    {
        Json::Value rows;
        CppSQLite3Query q = db().QueryBound(sql, {key});
        for (; !q.eof(); q.nextRow()) {
            Json::Value row(Json::objectValue);
            // Each value goes in as a JSON string, numeric columns included, under the name the
            // query gives the column.
            for (int c = 0; c < q.numFields(); ++c)
                row[CJsonHelper::CString2stdString(q.fieldName(c))] = CJsonHelper::CString2stdString(q.getStringField(c));
            rows.append(row);
        }
        return rows;
    }

    static std::string Text(const Json::Value& data, const char* dataType)
    {
        Json::Value envelope(Json::objectValue);
        envelope["CLTDBVER"] = "56";
        envelope["DataType"] = dataType;
        envelope["ClientNo"] = "M01";
        envelope["AUD"] = "U";
        envelope["DataKey"] = "HOSTKEY";
        envelope["Data"] = data;
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        builder["emitUTF8"] = true;
        return Json::writeString(builder, envelope) + "\n";
    }

    // What the sale bill's packet must hold, from the stored rows.
    std::string ExpectedBill(const CString& code, const char* isNew)
    {
        // The bill's columns are members of Data itself, next to the lists added below, so the
        // first and only row is taken out of its array.
        Json::Value data = PlainRows(L"SELECT * FROM T_Sale WHERE BillCode=?", code)[0];
        // The left join keeps lines whose unit is not in T_Unit.
        data["BillData"] = PlainRows(L"SELECT a.*,b.UnitName as ShowUnitName FROM T_SaleList a left join T_Unit b on "
                                     L"a.SaleShowUnitCode=b.UnitID WHERE SaleBillCode=?",
                                     code);
        data["BillListExtend"] = PlainRows(L"SELECT * FROM T_BillListExtend WHERE BillID=?", code);
        data["RecData"] = PlainRows(
            L"SELECT AccountName,RecAmount,AccountID,BalanceAmount FROM T_Receipts WHERE BillCode=? AND BillType=1",
            code);
        // This part comes from the program's own function, so it is checked below against the
        // three pages read one at a time.
        data["BillExtend"] = CVelDataCommon::GetBillExtendJson(code, L"销售单");
        // Its pages are those the editor's fields show, the currency after
        // the first.
        const Json::Value& ext = data["BillExtend"];
        EXPECT_EQ(ext["Date"], CJsonHelper::ParseJsonData(CVelDataCommon::GetBillExtend(code, L"销售单", 2)));
        EXPECT_EQ(ext["Fee"], CJsonHelper::ParseJsonData(CVelDataCommon::GetBillExtend(code, L"销售单", 3)));
        const Json::Value text = CJsonHelper::ParseJsonData(CVelDataCommon::GetBillExtend(code, L"销售单", 1));
        // Three currency members follow the page's own fields, so the loop below compares just the
        // first text.size() entries.
        EXPECT_EQ(ext["Text"].size(), text.size() + 3);
        for (Json::ArrayIndex i = 0; i < text.size(); ++i) EXPECT_EQ(ext["Text"][i], text[i]);
        data["IsNew"] = isNew;
        return Text(data, "SALEBILL");
    }

    // The receipt's head and its lines are tied by the same RecCode.
    std::string ExpectedReceipt(const CString& recCode)
    {
        Json::Value data = PlainRows(L"SELECT * FROM T_ReceiptsMain WHERE RecCode=?", recCode)[0];
        data["BillData"] = PlainRows(L"SELECT * FROM T_Receipts WHERE RecCode=?", recCode);
        return Text(data, "RECBILL");
    }

    // The text of the one packet whose name starts with the prefix.
    std::string PacketText(const std::string& prefix)
    {
        // The name stays empty when no packet is found. The result is then an empty text, and the
        // comparison fails with the expected packet shown.
        std::string name;
        Packet(prefix, &name);
        return name.empty() ? std::string() : ReadFileBytes(UpFolder() + "/" + name);
    }

    // PacketText expects one packet for a prefix, and a bill edited under its own number writes a
    // second one with the same prefix.
    void ClearPackets()
    {
        for (const std::string& f : Files()) std::filesystem::remove(UpFolder() + "/" + f);
    }
};

TEST_F(SaleBillPacketTextTest, EveryKindOfBillGivesTheTextOfItsRows)
{
    // Gives the customer the prepaid balance from which a later case pays 20.
    Deposit(500);
    Json::Value extend;
    // Each value goes into the list of its page: Text11 into Date, Num1 into Fee, and the currency
    // values and Text1 into Text. Text1 holds quotes and backslashes, so the value is escaped more
    // than once on its way through JSON.
    for (const auto& [key, value] : {std::pair{"CurName", "人民币"}, {"ExRate", "1.25"}, {"Text1", "粤B \"12\\345\""},
                                     {"Text11", "2024-06-01"}, {"Num1", "12.5"}}) {
        Json::Value e;
        e["FieldKey"] = key;
        e["Value"] = value;
        extend[std::string(key) == "Text11" ? "Date" : std::string(key) == "Num1" ? "Fee" : "Text"].append(e);
    }
    Json::Value sku(Json::objectValue);
    sku["SKUVal0"] = "红";
    sku["SKUVal1"] = "XL \"大\"";
    Json::Value card(Json::objectValue);
    card["AddAmount"] = "100";
    card["FreeAmount"] = "20";

    // isNew is the IsNew member the packet must hold: "0" just for a bill edited under its own
    // number, "1" for a bill that gets a new number, even when it was edited.
    struct Case {
        const char* what;
        const char* isNew;
        // Saves the bill (and what it needs first); its SaleID.
        std::function<CString()> save;
    } cases[] = {
        {"texts that need escaping, several units, one account", "1",
         [&] {
             return Save({.get = 30},
                         {{.name = L"苹果 \"特级\" a\\b\ttab", .showUnit = L"箱", .coef = 12, .showCount = 2,
                           .showPrice = 120},
                          {.name = L"衬衫", .prod = L"P2", .item = L"I1", .showCount = 1, .showPrice = 50.5},
                          {.name = L"退货", .showCount = -2, .showPrice = 12.345}},
                         {{L"现金", L"30", L"1"}});
         }},
        {"a new customer, no money", "1", [&] { return Save({.cust = L"新客 \"乙\"\n二行"}, {{.showCount = 3, .showPrice = 0.1}}); }},
        {"money over two accounts and the prepaid balance, a member card sold", "1",
         [&] {
             // The 150 received is made up of 100 and 30 on the two accounts and 20 from the
             // prepaid balance.
             return Save({.get = 150, .bal = 20},
                         {{.name = L"储值卡", .prod = L"SV", .showPrice = 100, .flag = L"1024", .sno = L"VIP001"},
                          {.showCount = 5, .showPrice = 14}},
                         {{L"现金", L"100", L"1"}, {L"银行", L"30", L"2"}}, Json::Value(), {card});
         }},
        {"extension values, line extensions and serial numbers", "1",
         [&] {
             // Two serial numbers for a count of 2, and one sku object for each of the two lines.
             // No money is received here.
             return Save({.get = 0},
                         {{.name = L"衬衫", .prod = L"P2", .item = L"I2", .showCount = 2, .showPrice = 50,
                           .sno = L"SN001;SN002"},
                          {.showCount = 1, .cost = 3.3, .bonus = 0.25}},
                         {}, extend, {sku, sku});
         }},
        {"edited under its own number", "0",
         [&] {
             // The edit below is given the number this save stored, which is what makes it an edit
             // under its own number.
             const CString first = Save({.get = 10}, {{.showCount = 1}}, {{L"现金", L"10", L"1"}}, extend, {sku});
             // Puts another client's values in the row, so the packet must follow what the stored
             // bill holds after the edit.
             Exec(L"UPDATE T_Sale SET ClientBillCode='M9-0001',ClientNo='M9'");
             // The first save's packet carries the same bill number, and only the edit's packet
             // may be found.
             ClearPackets();
             return Save({.saleID = first, .code = Of(first, L"BillCode"), .get = 20},
                         {{.showCount = 2}, {.name = L"衬衫", .prod = L"P2", .item = L"I1", .showPrice = 50}},
                         {{L"银行", L"20", L"2"}}, extend, {sku, sku});
         }},
        {"edited under a new number", "1",
         [&] {
             // Takes the number that the edit of the second bill asks for. The packets of these
             // two saves can stay, since the edited bill gets another number and so another file
             // name.
             Save({.code = L"XSD-A"}, {{.showCount = 1}});
             const CString b = Save({.code = L"XSD-B", .get = 5}, {{.showCount = 1}}, {{L"现金", L"5", L"1"}});
             // The number it is saved under belongs to the other bill.
             return Save({.saleID = b, .code = L"XSD-A", .get = 5}, {{.showCount = 4}}, {{L"现金", L"5", L"1"}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearPackets();
        const CString id = c.save();
        // A save that fails returns "0" and leaves its reason in m_error.
        ASSERT_NE(id, L"0") << m_error.GetString();
        CString sql;
        // Looked up by SaleID, since the bill may have been stored under a number other than the
        // one asked for.
        sql.Format(L"SELECT RecCode FROM T_ReceiptsMain WHERE BillType=1 AND BillCode=(SELECT BillCode FROM T_Sale "
                   L"WHERE SaleID=%s)",
                   id.GetString());
        const CString code = Of(id, L"BillCode"), recCode = Scalar(sql);
        EXPECT_EQ(PacketText("M01_SALEBILL_" + code.ToUtf8() + "_"), ExpectedBill(code, c.isNew));
        // A bill without a receipt must leave no receipt packet at all. rfind with position 0
        // tests the start of the name: 0 means it begins with the prefix.
        if (recCode.IsEmpty()) {
            for (const std::string& f : Files()) EXPECT_NE(f.rfind("M01_ZRECBILL_", 0), 0u) << f;
        } else {
            EXPECT_EQ(PacketText("M01_ZRECBILL_" + recCode.ToUtf8() + "_"), ExpectedReceipt(recCode));
        }
    }
}

TEST_F(SaleBillPacketTextTest, AddedMembersTakeThePlaceOfTheHeadsAndANumberIsWrittenAsJsoncppWritesIt)
{
    const CString id = Save({.get = 10}, {{.showCount = 1}}, {{L"现金", L"10", L"1"}});
    ASSERT_NE(id, L"0") << m_error.GetString();
    const CString code = Of(id, L"BillCode");
    // The first name goes into the packet's DataType and the second into the file name, which is
    // why the packet is looked for as TESTBILL and compared as SALEBILL. The line query has no
    // unit join, so there is no ShowUnitName here.
    const vel::packet::BillKind kind = {L"SALEBILL", L"TESTBILL", L"SELECT * FROM T_Sale WHERE BillCode=?",
                                        L"SELECT * FROM T_SaleList WHERE SaleBillCode=?", false, nullptr, nullptr};
    struct Case {
        const char* what;
        // 2.75 is exact in binary and must appear as a bare number, unlike the head's columns,
        // which are written as strings.
        Json::Value value; // of the member Remark, which the head has too
    } cases[] = {{"a text", Json::Value("新的 \"备注\"")}, {"a floating-point number", Json::Value(2.75)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearPackets();
        CString path;
        // The callback adds one member the head already has and one it has not: Remark must
        // replace the stored value and appear once, Zone is simply added.
        ASSERT_EQ(vel::packet::WriteBill(kind, code, path, 0, L"", [&](Json::Value& added) {
                      added["Remark"] = c.value;
                      added["Zone"] = "东区";
                  }),
                  1);
        Json::Value data = PlainRows(L"SELECT * FROM T_Sale WHERE BillCode=?", code)[0];
        data["BillData"] = PlainRows(L"SELECT * FROM T_SaleList WHERE SaleBillCode=?", code);
        // Set after the head's columns, so it overwrites Remark just as the packet must.
        data["Remark"] = c.value;
        data["Zone"] = "东区";
        EXPECT_EQ(PacketText("M01_TESTBILL_"), Text(data, "SALEBILL"));
    }
}

} // namespace
} // namespace vel::testing
