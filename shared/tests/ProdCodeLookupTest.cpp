// Barcode look-ups of the product list: the same rows as a filter on the whole
// list, found through the code indexes.
#include "ProdCodeLookup.h"
#include "SaleQueryFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace vel::testing {
namespace {

class ProdCodeLookupTest : public SaleQueryTest {
protected:
    void SetUp() override
    {
        SaleQueryTest::SetUp();
        Exec(L"DELETE FROM T_Prod; DELETE FROM T_ProdItem;");
        AddProd(L"P5", L"Later made, smaller id", L"DUP");       // a simple product
        AddProd(L"P1", L"Plain", L"690001");
        AddProd(L"P2", L"Shirt", L"SHIRT", L"111", L"DFT100");  // with attributes: its items' codes count
        AddItem(L"P2", L"I2b", L"S-02", L"红");
        AddItem(L"P2", L"I2a", L"S-01", L"蓝");
        AddItem(L"P2", L"I2c", L"DUP", L"白");                 // the simple product's code again
        AddItem(L"P2", L"I2d", L"", L"黑");                    // an item without a code
        AddProd(L"P3", L"Zero template", L"Z0", L"111", L"0");  // SKUID 0: a simple product
        AddProd(L"P4", L"Left items", L"LEFT");                 // simple, with items left from before
        AddItem(L"P4", L"I4b", L"OLD-B", L"");
        AddItem(L"P4", L"I4a", L"OLD-A", L"");
        AddProd(L"P6", L"Quote", L"O''1");     // written as an SQL text
        AddProd(L"P7", L"No items yet", L"", L"111", L"DFT100");
        AddProd(L"P8", L"Case", L"abc");
    }

    // Every column of every row, in order.
    std::wstring AllRows(CppSQLite3Query q)
    {
        std::wstring out;
        for (; !q.eof(); q.nextRow()) {
            for (int c = 0; c < q.numFields(); ++c)
                out += q.fieldName(c).GetString() + std::wstring(L"=") + q.getStringField(c, L"<null>").GetString() + L";";
            out += L"\n";
        }
        q.finalize();
        return out;
    }
    std::wstring ScanRows(const CString& code)
    {
        CString sql;
        sql.Format(L"SELECT * FROM V_PRODLISTEX WHERE ProdCode='%s'", SqlEscape(code).GetString());
        return AllRows(m_db->m_db.execQuery(sql));
    }
};

TEST_F(ProdCodeLookupTest, SameRowsAsAScanOfTheList)
{
    struct Case {
        const wchar_t* code;
        const wchar_t* ids; // ProdID/ProdItemID of the rows, in order
    } cases[] = {
        {L"690001", L"P1/"},
        {L"S-01", L"P2/I2a"},
        {L"S-02", L"P2/I2b"},
        {L"SHIRT", L""},                  // a product with attributes answers by its items' codes only
        {L"DUP", L"P5/|P2/I2c"},          // in the order the products were made
        {L"Z0", L"P3/"},
        {L"LEFT", L"P4/I4a|P4/I4b"},
        {L"OLD-A", L""},                  // a simple product's items carry the product's code
        {L"O'1", L"P6/"},
        {L"ABC", L""},
        {L"abc", L"P8/"},
        {L"", L"P2/I2d|P7/"},
        {L"x' OR '1'='1", L""},
        {L"none", L""},
    };
    for (const Case& c : cases) {
        const std::wstring scan = ScanRows(c.code);
        EXPECT_EQ(AllRows(m_db->m_db.execQuery(vel::db::ProdListByCodeSql(c.code))), scan) << c.code;
        std::wstring ids;
        CppSQLite3Query q = m_db->m_db.execQuery(vel::db::ProdListByCodeSql(c.code));
        for (; !q.eof(); q.nextRow())
            ids += (ids.empty() ? L"" : L"|") + std::wstring(q.getStringField(L"ProdID", L"").GetString()) + L"/" +
                   q.getStringField(L"ProdItemID", L"").GetString();
        q.finalize();
        EXPECT_EQ(ids, c.ids) << c.code;
        // Bound to the kept statement: the same rows, twice over, and with a
        // look-up of its own still held open.
        EXPECT_EQ(AllRows(vel::db::ProdListByCode(*m_db, c.code)), scan) << c.code;
        {
            CppSQLite3Query held = vel::db::ProdListByCode(*m_db, L"DUP");
            EXPECT_EQ(AllRows(vel::db::ProdListByCode(*m_db, c.code)), scan) << c.code;
            EXPECT_EQ(AllRows(held), ScanRows(L"DUP"));
        }
        if (CString(c.code).IsEmpty() || CString(c.code).Find(L'\'') >= 0) continue; // cleaned by the callers
        // The three look-ups give those rows.
        EXPECT_EQ(AllRows(cust.GetProdByCodeQ(c.code)), scan) << c.code;
        EXPECT_EQ(AllRows(bll.GetProdByCode(c.code)), scan) << c.code;
        CString prod = L"unset", item = L"unset";
        cust.GetProdIDByCode(c.code, prod, item);
        const std::wstring first = std::wstring(c.ids).substr(0, std::wstring(c.ids).find(L'|'));
        EXPECT_EQ(first.empty() ? std::wstring(L"unset/unset") : first,
                  std::wstring(prod.GetString()) + L"/" + item.GetString())
            << c.code;
    }
}

TEST_F(ProdCodeLookupTest, FoundThroughTheCodeIndexes)
{
    CppSQLite3Query q = m_db->m_db.execQuery(L"EXPLAIN QUERY PLAN " + vel::db::ProdListByCodeSql(L"6901"));
    CString plan;
    for (; !q.eof(); q.nextRow()) plan += CString(q.getStringField(3, L"")) + L"\n";
    q.finalize();
    EXPECT_NE(plan.Find(L"PROD_CODEINDEX"), -1) << plan.ToUtf8();
    EXPECT_NE(plan.Find(L"PRODITEM_CODEINDEX"), -1) << plan.ToUtf8();
    // No step reads a whole table.
    EXPECT_EQ(plan.Find(L"SCAN A"), -1) << plan.ToUtf8();
    EXPECT_EQ(plan.Find(L"SCAN T_Prod"), -1) << plan.ToUtf8();
    EXPECT_EQ(plan.Find(L"SCAN B"), -1) << plan.ToUtf8();
}

} // namespace
} // namespace vel::testing
