// The mobile-report records a sale bill's save, edit and deletion leave:
// each file holds what its records read once the transaction is over.
#include "SaleSaveFixture.h"

#include "VelDataCommon.h"

#include <filesystem>

namespace vel::testing {
namespace {

class SaleSaveMobileTest : public SaleSaveTest {
protected:
    Json::Value Mob(const CString& key)
    {
        const std::string path = Path("MobData/" + key.ToUtf8() + ".json");
        if (!std::filesystem::exists(path)) return Json::Value();
        return Parse(ReadFileBytes(path))["contents"];
    }
    // The records of the bill's lines' products, each read alone, in the
    // order of the lines.
    Json::Value ProductsOfLines(const CString& code)
    {
        Json::Value records(Json::arrayValue);
        CppSQLite3Query q =
            db().QueryBound(L"SELECT SaleCode,SaleItemID FROM T_SaleList WHERE SaleBillCode=? ORDER BY ID", {code});
        for (; !q.eof(); q.nextRow()) {
            Json::Value rec = CVelDataCommon::MakeMobProdData(q.getStringField(0, L""), q.getStringField(1, L""), 0);
            if (!rec.isNull()) records.append(rec);
        }
        return records;
    }
    // The bill's files hold what its records are now.
    void ExpectCurrent(const CString& code)
    {
        SCOPED_TRACE(code.ToUtf8());
        const Json::Value products = ProductsOfLines(code);
        EXPECT_EQ(Mob(L"PROD_SALEBILL_" + code), products);
        const Json::Value bill = Mob(L"SALE_" + code);
        ASSERT_EQ(bill.size(), 1u);
        EXPECT_EQ(bill[0], CVelDataCommon::MakeMobSaleBillData(code, 0));
        EXPECT_EQ(bill[0]["items"].size(), static_cast<Json::ArrayIndex>(products.size()));
    }
    // The stock in a product record of the file, by product and item.
    std::string StockIn(const Json::Value& records, const char* prod, const char* item)
    {
        for (const Json::Value& r : records)
            if (r["ProdID"] == prod && r["ProdItemID"] == item) return r["CurStock"].asString();
        return "none";
    }
};

TEST_F(SaleSaveMobileTest, SaveEditUnderAnotherNumberAndDeletionLeaveCurrentRecords)
{
    // A new customer; the same product on two lines; both SKU items of P2.
    const std::vector<SaleLineSpec> lines = {{.showCount = 3},
                                             {.showCount = 2},
                                             {.name = L"衬衫", .prod = L"P2", .item = L"I1", .showCount = 1},
                                             {.name = L"衬衫", .prod = L"P2", .item = L"I2", .showCount = 2}};
    const CString first = Save({.cust = L"新客"}, lines);
    ASSERT_NE(first, L"0") << m_error.GetString();
    const CString code = Of(first, L"BillCode");
    const CString cust = Scalar(L"SELECT CustCode FROM T_Customer WHERE CustName='新客'");
    ASSERT_FALSE(cust.IsEmpty());
    ExpectCurrent(code);
    const Json::Value products = Mob(L"PROD_SALEBILL_" + code);
    ASSERT_EQ(products.size(), 4u);
    // Read after the last line took its stock, for every line of the product.
    EXPECT_EQ(products[0]["CurStock"], "95");
    EXPECT_EQ(products[1]["CurStock"], "95");
    EXPECT_EQ(StockIn(products, "P2", "I2"), "3");
    Json::Value customer(Json::arrayValue);
    customer.append(CVelDataCommon::MakeMobCustData(cust, 0));
    EXPECT_EQ(Mob(L"CUST_" + cust), customer);

    // The same bill saved again under its number, then under another: the
    // files of the number it leaves tell of its deletion, with the stock
    // given back.
    struct Edit {
        const wchar_t* code; // nullptr: the bill's own
        double count;
        const char* stock;   // of P1 in the new number's records
    };
    const Edit edits[] = {{nullptr, 4, "96"}, {L"XSD-EDIT", 1, "99"}};
    CString id = first, now = code;
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.code ? CString(e.code).ToUtf8() : "own number");
        const CString target = e.code ? CString(e.code) : now;
        id = Save({.saleID = id, .code = target, .cust = L"新客"},
                  {{.showCount = e.count}, {.name = L"衬衫", .prod = L"P2", .item = L"I1", .showCount = 1}});
        ASSERT_NE(id, L"0") << m_error.GetString();
        ASSERT_EQ(Of(id, L"BillCode"), target);
        ExpectCurrent(target);
        EXPECT_EQ(StockIn(Mob(L"PROD_SALEBILL_" + target), "P1", ""), e.stock);
        if (target != now) {
            EXPECT_EQ(Mob(L"SALE_" + now)[0]["OperateType"], "D");
            EXPECT_EQ(StockIn(Mob(L"PROD_SALEBILL_" + now), "P1", ""), "100");
        }
        now = target;
    }

    db().BeginTransaction();
    ASSERT_EQ(m_bll.DeleteSaleBill(id, 0, 1), 1);
    db().CommitTransaction();
    const Json::Value gone = Mob(L"SALE_" + now);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0]["OperateType"], "D");
    EXPECT_EQ(gone[0]["BillCode"], now.ToUtf8());
    const Json::Value restored = Mob(L"PROD_SALEBILL_" + now);
    EXPECT_EQ(StockIn(restored, "P1", ""), "100");
    EXPECT_EQ(StockIn(restored, "P2", "I1"), "10");
}

} // namespace
} // namespace vel::testing
