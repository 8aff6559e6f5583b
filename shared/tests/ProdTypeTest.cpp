// The product category tree.
#include "ProdFixture.h"
#include "NewKeyCheck.h"

namespace vel::testing {
namespace {

using ProdTypeTest = ProdTest;

// The stored path in Remark is what gets extended. A new category takes its parent's Remark, then
// "->" and its own name; the parent's name is never used, so "Tea" under T3 (named Odd, empty
// Remark) stays "Tea".
TEST_F(ProdTypeTest, PathsAndSearchCodesFollowTheParent)
{
    Exec(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,ParentID,Remark) VALUES "
         L"(0,'T1','饮料','0','饮料'),(0,'T2','啤酒','T1','饮料->啤酒'),(0,'T3','Odd','0','')");
    // The parents are inserted without a SearchCode, so the expected codes must come from the text
    // of the path: 饮料->啤酒->黑啤 gives yl->pj->hp, each part shortened to its first letters, while
    // Latin text is only lowercased.
    struct {
        const wchar_t *name, *parent, *path, *search;
    } cases[] = {
        {L"黑啤", L"T2", L"饮料->啤酒->黑啤", L"yl->pj->hp"},
        {L"Tea", L"", L"Tea", L"tea"},
        {L"Tea", L"T3", L"Tea", L"tea"}, // a parent without a path
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.path, bll.MakeProdTypePath(c.name, c.parent).str());
        // An empty id asks for a new category. SaveProdType writes the key it made back into it,
        // and the query below needs that key.
        CString id;
        ASSERT_TRUE(bll.SaveProdType(c.name, c.parent, L"5", id));
        // ParentID is stored just as it was passed, even when empty: the second case reads back as
        // "Tea|tea||5".
        EXPECT_EQ(std::wstring(c.path) + L"|" + c.search + L"|" + c.parent + L"|5",
                  Joined(L"SELECT Remark||'|'||SearchCode||'|'||ParentID||'|'||SNOCode FROM T_ProdType WHERE "
                         L"ProdTypeID='" + id + L"'"));
    }
    // Without a name there is no path at all, not the parent's path with a dangling arrow.
    EXPECT_EQ(L"", bll.MakeProdTypePath(L"", L"T1").str());
}

TEST_F(ProdTypeTest, NewCategoriesCountProductCategoriesAndUpdatesKeepTheirPlace)
{
    // Counted before the saves because SortID is expected to be this number plus one; rows of the
    // other TypeType must stay out of it.
    const int before = Count(L"SELECT COUNT(*) FROM T_ProdType WHERE TypeType=0");
    CString top, child;
    ASSERT_TRUE(bll.SaveProdType(L"Top", L"0", L"1", top));
    ASSERT_TRUE(bll.SaveProdType(L"Child", top, L"", child));
    EXPECT_TRUE(IsNewKey(top));
    EXPECT_EQ(before + 1, Count(L"SELECT SortID FROM T_ProdType WHERE ProdTypeID='" + top + L"'"));
    EXPECT_EQ(before + 2, Count(L"SELECT SortID FROM T_ProdType WHERE ProdTypeID='" + child + L"'"));
    EXPECT_EQ(L"Top->Child", std::wstring(Scalar(L"SELECT Remark FROM T_ProdType WHERE ProdTypeID='" + child + L"'")));

    // A key that already has a row turns the save into an update of that row.
    CString same = top;
    ASSERT_TRUE(bll.SaveProdType(L"Head", L"0", L"1", same));
    EXPECT_EQ(top, same);
    // The place stays at before + 1, although counting again at this point would give before + 3.
    EXPECT_EQ(L"Head|" + std::to_wstring(before + 1),
              Joined(L"SELECT ProdTypeName||'|'||SortID FROM T_ProdType WHERE ProdTypeID='" + top + L"'"));
    // Sub-categories keep the path they were saved with.
    EXPECT_EQ(L"Top->Child", std::wstring(Scalar(L"SELECT Remark FROM T_ProdType WHERE ProdTypeID='" + child + L"'")));

    // A caller may bring its own id for a new category.
    CString given = L"G1";
    ASSERT_TRUE(bll.SaveProdType(L"Given", L"0", L"", given));
    EXPECT_EQ(L"G1", given.str());
    CString none;
    // An empty name is refused.
    EXPECT_FALSE(bll.SaveProdType(L"", L"0", L"", none));
}

TEST_F(ProdTypeTest, ChecksSearchesAndDeletion)
{
    Exec(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,ParentID,Remark,SearchCode,SNOCode) VALUES "
         L"(0,'T1','Drinks','0','Drinks','drinks','7'),(0,'T2','Beer','T1','Drinks->Beer','drinks->beer',''),"
         L"(0,'T3','Food','0','Food','food',''),(1,'T9','Beer','0','Beer','beer','')");
    AddProd(L"P1", L"Ale");
    // Has no WHERE, so it must run before P2 is added; otherwise P2 would land in T2 as well.
    Exec(L"UPDATE T_Prod SET TypeID='T2'");
    AddProd(L"P2", L"Gone", L"", L"111", L"", 0, 1, L"0");
    Exec(L"UPDATE T_Prod SET TypeID='T3' WHERE ProdID='P2'");

    EXPECT_TRUE(bll.IsProdTypeInUse(L"T1"));  // has a child
    EXPECT_TRUE(bll.IsProdTypeInUse(L"T2"));  // has a product
    EXPECT_FALSE(bll.IsProdTypeInUse(L"T3")); // only a deleted product
    EXPECT_FALSE(bll.IsProdTypeInUse(L""));

    // The first argument is the category being edited, which is left out of the comparison. T3 may
    // not take the name because T2 has it.
    EXPECT_TRUE(bll.ExistsProdTypeName(L"T3", L"Beer"));
    EXPECT_FALSE(bll.ExistsProdTypeName(L"T2", L"Beer")); // itself; the other list does not count
    EXPECT_FALSE(bll.ExistsProdTypeName(L"T2", L""));

    // T9 is also called Beer but has TypeType 1, so only T2 may come back.
    Json::Value found = bll.SearchProdTypes(L"beer");
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ("T2", found[0]["ProdTypeID"].asString());
    // T1 holds the 7 in SNOCode alone, so this shows that the search reads that column too.
    EXPECT_EQ(1u, bll.SearchProdTypes(L"7").size());
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdType WHERE TypeType=0"), static_cast<int>(bll.SearchProdTypes(L"").size()));
    EXPECT_EQ("Drinks->Beer", bll.GetProdTypeJson(L"T2")[0]["Remark"].asString());

    // The deleted product P2 still points at T3 and does not block the deletion.
    EXPECT_TRUE(bll.DeleteProdType(L"T3"));
    EXPECT_FALSE(bll.DeleteProdType(L""));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ProdType WHERE ProdTypeID='T3'"));
}

} // namespace
} // namespace vel::testing
