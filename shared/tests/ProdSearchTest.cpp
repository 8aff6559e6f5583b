// Searching the product list through the words table finds exactly the rows
// of the plain search, whatever the word and however the rows got there.
#include "ProdFixture.h"

namespace vel::testing {
namespace {

class ProdSearchTest : public ProdTest {
protected:
    // Every column of every row, in a fixed order.
    std::wstring Rows(const CString& sql)
    {
        std::wstring out;
        CppSQLite3Query q = m_db->m_db.execQuery(sql + L" ORDER BY TSearchCode,SKUVal,ProdID,ProdItemID");
        for (; !q.eof(); q.nextRow()) {
            for (int i = 0; i < q.numFields(); ++i) out += std::wstring(q.getStringField(i, L"<null>")) + L"\x1f";
            out += L"\n";
        }
        q.finalize();
        return out;
    }
    int Products(const CString& sql)
    {
        return Count(L"SELECT COUNT(DISTINCT ProdID) FROM (" + sql + L")");
    }
    void AddRemarked(const wchar_t* id, const wchar_t* name, const wchar_t* code, const wchar_t* search,
                     const wchar_t* remark, const wchar_t* sup)
    {
        CString sql;
        sql.Format(L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID,TypeFlag,Status,TypeID,SearchCode,Remark,"
                   L"ProdSup) VALUES('%s','%s','%s','111','',1,'1','121','%s','%s','%s')",
                   id, name, code, search, remark, sup);
        Exec(sql);
    }

    // A catalogue written in the ways the program writes it: products with
    // and without items, items saved before their product, rows changed and
    // deleted afterwards, deleted products and items.
    void MakeCatalogue()
    {
        try {
            WriteCatalogue();
        } catch (CppSQLite3Exception& e) {
            FAIL() << CString(e.errorMessage()).ToUtf8();
        }
    }
    void WriteCatalogue()
    {
        AddRemarked(L"P1", L"华美衬衫", L"6901", L"hmcs", L"", L"");
        AddRemarked(L"P2", L"金星长裤", L"ABC-7", L"jxck", L"夏季 新款", L"");
        AddRemarked(L"P3", L"O''Neil 外套", L"", L"oneilwt", L"", L"百分百_纯棉");
        AddRemarked(L"P4", L"蓝天衬衫加长", L"6904", L"ltcsjc", L"", L"");
        AddRemarked(L"P5", L"已删衬衫", L"6905", L"yscs", L"", L"");
        Exec(L"UPDATE T_Prod SET Status='0' WHERE ProdID='P5'");
        for (int i = 0; i < 12; ++i) {
            CString id, name, code;
            id.Format(L"Q%02d", i);
            name.Format(L"百佳毛巾%d号", i);
            code.Format(L"69%04d", i * 7);
            AddProd(id, name, code);
        }
        // An advanced product whose items were saved before the product.
        AddItem(L"A", L"A1", L"A-RED", L"{\"颜色\":\"红\",\"尺码\":\"36\"}", 2);
        AddItem(L"A", L"A2", L"A-GREY", L"{\"颜色\":\"灰\",\"尺码\":\"38\"}", 0);
        AddItem(L"A", L"A3", L"", L"{\"颜色\":\"白\",\"尺码\":\"40\"}", 1, L"0");
        AddProd(L"A", L"东方毛衣", L"", L"111", L"DFT100", 3, 3);
        AddItem(L"B", L"B1", L"B-1", L"{\"颜色\":\"黑\",\"尺码\":\"XL\"}", 5);
        AddProd(L"B", L"长城围巾", L"", L"111", L"DFT100", 5, 3);
        // Changes after saving.
        Exec(L"UPDATE T_Prod SET ProdName='长城围巾（羊毛）', SearchCode='ccwj' WHERE ProdID='B'");
        Exec(L"UPDATE T_ProdItem SET SKUVal='{\"颜色\":\"灰\",\"尺码\":\"XXL\"}' WHERE ProdItemID='B1'");
        Exec(L"UPDATE T_ProdItem SET ProdItemCode='A-GRAY' WHERE ProdItemID='A2'");
        Exec(L"DELETE FROM T_ProdItem WHERE ProdItemID='A3'");
        Exec(L"DELETE FROM T_Prod WHERE ProdID='Q11'");
        Exec(L"UPDATE T_Prod SET ProdID='Q10B' WHERE ProdID='Q10'");
    }
};

TEST_F(ProdSearchTest, SearchesFindExactlyThePlainQuerysRows)
{
    MakeCatalogue();
    struct Case {
        const wchar_t* keyword;
        const wchar_t* model;  // _QUERYMODEL: "1" searches up to three words each on its own
        int products;          // products the plain item-level list finds
    };
    const Case cases[] = {
        {L"", L"", 17},
        {L"衬衫", L"", 2},         // two characters; the deleted product stays out
        {L"衬", L"", 2},           // one character
        {L"华美衬衫", L"", 1},     // the trigram index
        {L"hmcs", L"", 1},         // first letters
        {L"HMCS", L"", 1},         // LIKE ignores the case of Latin letters
        {L"abc-7", L"", 1},
        {L"ck", L"", 1},
        {L"毛巾", L"", 11},        // more than a first page of two
        {L"百佳毛巾1", L"", 2},    // 1 and 10 (now Q10B)
        {L"690070", L"", 1},
        {L"灰", L"", 2},           // attribute values, one changed after saving
        {L"a-gr", L"", 1},         // an item code changed after saving
        {L"a-grey", L"", 0},
        {L"\"白", L"", 0},         // only the deleted item had it
        {L"羊毛", L"", 1},         // a renamed product
        {L"ccwj", L"", 1},
        {L"新款", L"", 1},         // remark
        {L"纯棉", L"", 1},         // supplier text
        {L"O'Neil", L"", 1},
        {L"o'n", L"", 1},
        {L"%", L"", 17},           // LIKE wildcards keep their meaning
        {L"_", L"", 17},
        {L"百分百_", L"", 1},
        {L"衬_加", L"", 1},
        {L"衬衫加长", L"", 1},
        {L"衫华", L"", 0},         // across two products' words
        {L"6901hmcs", L"", 0},     // across two columns of one product
        {L"不存在", L"", 0},
        {L"衬衫 6904", L"1", 1},
        {L"毛 36", L"1", 1},
        {L"毛巾 号 69", L"1", 11},
        {L"长城 灰 XXL", L"1", 1},
        {L"长城 红", L"1", 0},
    };
    for (const Case& c : cases) {
        SetValue(L"_QUERYMODEL", c.model);
        for (int itemLevel : {1, 0})
            for (int limit : {0, 2, 50}) {
                SCOPED_TRACE(CString(c.keyword).ToUtf8() + " item level " + std::to_string(itemLevel) + " limit " +
                             std::to_string(limit));
                const CString fast = bll.MakeProdListSQL(c.keyword, L"", itemLevel, 0, limit);
                const CString plain = bll.MakeProdListSQL(c.keyword, L"", itemLevel, 0, limit, 0);
                EXPECT_EQ(Rows(fast), Rows(plain));
                if (itemLevel == 1 && limit == 0) {
                    EXPECT_EQ(Products(plain), c.products);
                }
            }
    }
}

TEST_F(ProdSearchTest, CategoryAndStockConditionsStillApply)
{
    MakeCatalogue();
    Exec(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,ParentID) VALUES(0,'T9','衣服','0')");
    Exec(L"UPDATE T_Prod SET TypeID='T9' WHERE ProdID IN ('P1','A')");
    for (const wchar_t* keyword : {L"衬衫", L"毛", L"华美衬衫", L"灰"})
        for (int nonZero : {0, 1}) {
            SCOPED_TRACE(CString(keyword).ToUtf8() + " " + std::to_string(nonZero));
            EXPECT_EQ(Rows(bll.MakeProdListSQL(keyword, L"T9", 1, nonZero, 2)),
                      Rows(bll.MakeProdListSQL(keyword, L"T9", 1, nonZero, 2, 0)));
        }
    EXPECT_EQ(Products(bll.MakeProdListSQL(L"毛", L"T9", 1, 0, 0)), 1);
}

TEST_F(ProdSearchTest, TheFirstPageIsTheFirstProductsInTableOrder)
{
    MakeCatalogue();
    // Q00..Q09 and Q10B hold "毛巾"; the first two saved are Q00 and Q01.
    EXPECT_EQ(Joined(L"SELECT DISTINCT ProdID FROM (" + bll.MakeProdListSQL(L"毛巾", L"", 1, 0, 2) +
                     L") ORDER BY ProdID"),
              L"Q00|Q01");
    EXPECT_EQ(Joined(L"SELECT DISTINCT ProdID FROM (" + bll.MakeProdListSQL(L"百佳毛巾", L"", 1, 0, 2) +
                     L") ORDER BY ProdID"),
              L"Q00|Q01");
}

} // namespace
} // namespace vel::testing
