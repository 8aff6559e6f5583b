// The purchase line lists read a line's product code, item values and unit
// from the product tables, and with a keyword read only the lines that may
// hold it. On a small shop with item products, gone products and items,
// units, bill texts and extension texts, each list returns the rows the
// statement joined to the product list view returned.
#include "DBAdapterFixture.h"

#include "SupplierBll.h"
#include "Util.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vel::testing {
namespace {

// The line list as it was when it joined the product list view, with bound
// values: ?1 start, ?2 end, ?3 supplier, ?4 product text or id, ?5 keyword,
// ?6 item id.
CString PurLinesViewSql(bool byID)
{
    CString s = L"SELECT *,EX.* FROM (SELECT B.PurID AS PurID,B.BillCode AS BillCode,B.ClientBillCode AS ClientBillCode,"
                L"B.BillDate AS BillDate,B.BillType AS BillType,B.CompanyCode AS CompanyCode,B.CompanyName AS CompanyName,"
                L"B.BillAmount AS BillAmount,B.DiscountAmount AS DiscountAmount,B.DiscountRate AS DiscountRate,"
                L"B.GetAmount AS GetAmount,B.PayBillGetAmount AS PayBillGetAmount,B.OweAmount AS OweAmount,"
                L"B.UserID AS UserID,B.UserName AS UserName,B.SendAddr AS SendAddr,B.Remark AS Remark,E.Tel AS Tel,"
                L"A.ProdName AS ProdName,C.ProdCode AS ProdCode,C.SKUVal AS SKUVal,C.UnitName AS UnitName,"
                L"D.UnitName AS ShowUnitName,A.Coefficient AS Coefficient,A.ProdCount AS ItemCount,A.ProdShowCount AS "
                L"ItemShowCount,A.ProdPrice AS ItemPrice,A.ProdShowPrice AS ItemShowPrice,A.ProdDiscountRate*100.0*"
                L"B.DiscountRate AS ItemDiscount,A.ProdDiscountPrice*B.DiscountRate AS ItemDisPrice,A.ProdAmount*"
                L"B.DiscountRate AS ItemDisAmount,A.Remark AS ItemRemark,";
    s += byID ? L"A.ProdCode AS ProdID" : L"A.ProdSearchCode AS ProdSearchCode";
    s += L",A.ProdItemID AS ProdItemID,A.ProdPicture AS ProdPicture FROM T_PurchaseList A INNER JOIN T_Purchase B ON "
         L"A.PurID=B.PurID INNER JOIN V_PRODLISTEX C ON A.ProdCode=C.ProdID AND A.ProdItemID=C.ProdItemID LEFT JOIN "
         L"T_Unit D ON A.ProdShowUnitCode=D.UnitID LEFT JOIN T_Customer E ON B.CompanyCode=E.CustCode WHERE "
         L"A.IsSystem=0 AND B.BillDate BETWEEN ?1 AND ?2) T LEFT JOIN T_BillExtend EX ON T.BillCode=EX.BillID WHERE "
         L"(?3='' OR T.CompanyName LIKE '%'||?3||'%' OR T.CompanyCode LIKE '%'||?3||'%') ";
    s += byID ? L"AND (?4='' OR (T.ProdID=?4 AND T.ProdItemID=?6)) "
              : L"AND (?4='' OR T.ProdName LIKE '%'||?4||'%' OR T.ProdCode LIKE '%'||?4||'%' OR T.SKUVal LIKE "
                L"'%'||?4||'%') ";
    std::vector<const wchar_t*> columns = {L"T.BillCode", L"T.SKUVal", L"T.ProdCode", L"T.ProdName"};
    if (!byID) columns.push_back(L"T.ProdSearchCode");
    for (const wchar_t* c : {L"T.ClientBillCode", L"T.Remark", L"T.ItemRemark", L"EX.Text1", L"EX.Text2", L"EX.Text3",
                             L"EX.Text4", L"EX.Text5", L"EX.Text6"})
        columns.push_back(c);
    s += L"AND (?5=''";
    for (const wchar_t* c : columns) s += CString(L" OR ") + c + L" LIKE '%'||?5||'%'";
    s += L") ORDER BY T.BillDate DESC,T.BillCode DESC";
    return s;
}

// The rows as texts; lines of one bill have no order between them, so the
// rows are compared sorted.
std::vector<std::wstring> PurLinesRows(CppSQLite3Query q)
{
    std::vector<std::wstring> rows = AllRowsAsText(std::move(q));
    std::sort(rows.begin(), rows.end());
    return rows;
}

class PurListLinesTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Tel) VALUES "
             L"(2,'S1','甲厂','jc','138'),(2,'S2','乙厂','yc','139');"
             L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('u1','瓶'),('u2','箱');"
             L"INSERT INTO T_ProdType(ProdTypeID,ProdTypeName) VALUES ('t1','饮料');"
             L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('s1','颜色','红,蓝',1),('s1','颜色','红',0);"
             // A plain product, an item product, one whose SKUID is '0' but has
             // an item row, an item product without items, one whose unit and
             // type are gone.
             L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,UnitID,TypeID,SKUID) VALUES "
             L"('P1','6901','绿茶','lc','u1','t1',''),('P2','6902','T恤','tx','u1','t1','s1'),"
             L"('P3','6903','毛巾','mj','u2','t1','0'),('P4','6904','袜子','wz','u1','t1','s1'),"
             L"('P5','6905','雨伞','ys','u7','t9',NULL);"
             L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUVal) VALUES "
             L"('P2','I1','6902-R','红'),('P2','I2','6902-B','蓝'),('P3','I3','6903-A','大');"
             L"INSERT INTO T_Purchase(PurID,BillCode,ClientBillCode,BillDate,CompanyCode,CompanyName,BillAmount,"
             L"DiscountAmount,DiscountRate,GetAmount,OweAmount,IsSystem,Remark,SendAddr,UserName) VALUES "
             L"(1,'JHD1','L7','2024-05-10','S1','甲厂',100,90,0.9,60,30,0,'加急','东街','店员'),"
             L"(2,'JHD2','','2024-05-12','S2','乙厂',50,50,1,50,0,0,'','','老板'),"
             L"(3,'JHD3','','2024-06-01','S1','甲厂',20,20,1,20,0,0,'加急','','店员'),"
             L"(4,'QCJHD1','','2024-05-01','S1','甲厂',80,80,1,0,80,1,'','','店员');"
             L"INSERT INTO T_PurchaseList(PurID,PurBillCode,CompanyCode,CompanyName,ProdCode,ProdItemID,ProdName,"
             L"ProdSearchCode,ProdShowUnitCode,Coefficient,ProdCount,ProdShowCount,ProdPrice,ProdShowPrice,"
             L"ProdDiscountPrice,ProdDiscountRate,ProdAmount,Remark,IsSystem,BillDate) VALUES "
             L"(1,'JHD1','S1','甲厂','P1','','绿茶','lc','u2',12,12,1,3,36,3,1,36,'',0,'2024-05-10'),"
             L"(1,'JHD1','S1','甲厂','P2','I1','T恤','tx','u1',1,1,1,50,50,45,0.9,45,'送货',0,'2024-05-10'),"
             L"(1,'JHD1','S1','甲厂','P2','I2','T恤','tx','u1',1,2,2,50,50,50,1,100,'',0,'2024-05-10'),"
             L"(1,'JHD1','S1','甲厂','P2','I8','T恤','tx','u1',1,1,1,50,50,50,1,50,'',0,'2024-05-10'),"
             L"(1,'JHD1','S1','甲厂','P2','','T恤','tx','u1',1,1,1,50,50,50,1,50,'',0,'2024-05-10'),"
             L"(1,'JHD1','S1','甲厂','P9','','已删','ys','u1',1,1,1,9,9,9,1,9,'',0,'2024-05-10'),"
             L"(2,'JHD2','S2','乙厂','P3','I3','毛巾','mj','u2',1,1,1,8,8,8,1,8,'',0,'2024-05-12'),"
             L"(2,'JHD2','S2','乙厂','P3','','毛巾','mj','u2',1,1,1,8,8,8,1,8,'',0,'2024-05-12'),"
             L"(2,'JHD2','S2','乙厂','P4','','袜子','wz','',1,3,3,5,5,5,1,15,'',0,'2024-05-12'),"
             L"(2,'JHD2','S2','乙厂','P5','','雨伞','ys','',1,1,1,30,30,30,1,30,'加急',0,'2024-05-12'),"
             L"(2,'JHD2','S2','乙厂','P1','X','绿茶','lc','u1',1,1,1,3,3,3,1,3,'',0,'2024-05-12'),"
             L"(2,'JHD2','S2','乙厂','P1','','绿茶','lc','u1',1,1,1,3,3,3,1,3,'',1,'2024-05-12'),"
             L"(3,'JHD3','S1','甲厂','P1','','绿茶','lc','u1',1,1,1,3,3,3,1,3,'',0,'2024-06-01'),"
             L"(4,'QCJHD1','S1','甲厂','P1','','绿茶','lc','u1',1,1,1,3,3,3,1,3,'',0,'2024-05-01');"
             L"INSERT INTO T_BillExtend(BillID,Text1,Text3) VALUES ('JHD2','合同A7',''),('JHD3','','合同A7');");
    }
    CSupplierBll bll;
};

TEST_F(PurListLinesTest, LinesAreTheRowsOfTheProductViewJoin)
{
    struct Case {
        bool byID;
        const wchar_t* supplier;
        const wchar_t* prod; // product text, or product id
        const wchar_t* item;
        const wchar_t* key;
        size_t rows;
    } cases[] = {
        // Gone products, gone items, an item id on a plain product, an empty
        // one on a product with items and a system line leave no row; the
        // other month neither. The opening bill's own line stays.
        {false, L"", L"", L"", L"", 7},
        {true, L"", L"", L"", L"", 7},
        // Supplier by name and by code; product by name, item code, item
        // value and the SKUID '0' product's own code.
        {false, L"乙", L"", L"", L"", 3},
        {false, L"S1", L"", L"", L"", 4},
        {false, L"", L"T恤", L"", L"", 2},
        {false, L"", L"6902-B", L"", L"", 1},
        {false, L"", L"红", L"", L"", 1},
        {false, L"", L"6903", L"", L"", 1},
        {false, L"", L"6903-A", L"", L"", 0},
        {true, L"", L"P2", L"I2", L"", 1},
        {true, L"", L"P3", L"I3", L"", 1},
        {true, L"", L"P2", L"I8", L"", 0},
        // The keyword in a line's own texts, in its product's or item's code
        // or value, in its bill's number, client number or remark, and in
        // the bill's extension texts; a code of a product without the line's
        // item, texts of lines that leave the list anyway, and a wildcard
        // (cleaned into a plain character).
        {false, L"", L"", L"", L"绿", 2},
        {false, L"", L"", L"", L"tx", 2},
        {false, L"", L"", L"", L"送货", 1},
        {false, L"", L"", L"", L"6902", 2},
        {false, L"", L"", L"", L"蓝", 1},
        {false, L"", L"", L"", L"6903", 1},
        {false, L"", L"", L"", L"6904", 0},
        {false, L"", L"", L"", L"JHD2", 3},
        {false, L"", L"", L"", L"L7", 3},
        {false, L"", L"", L"", L"加急", 4},
        {false, L"", L"", L"", L"合同A7", 3},
        {false, L"", L"", L"", L"已删", 0},
        {false, L"", L"", L"", L"JHD3", 0},
        {false, L"", L"", L"", L"%", 0},
        {false, L"", L"", L"", L"无此", 0},
        // The id list's keyword leaves out the search code; with the other
        // filters together.
        {true, L"", L"", L"", L"tx", 0},
        {true, L"", L"", L"", L"JHD1", 4},
        {true, L"", L"P2", L"I1", L"送货", 1},
        {false, L"甲", L"", L"", L"合同A7", 0},
        {false, L"乙", L"毛巾", L"", L"合同A7", 1},
    };
    const CString start = L"2024-05-01", end = L"2024-05-31";
    for (const Case& c : cases) {
        const CString label = CString(c.byID ? L"by id" : L"by text") + L" supplier " + c.supplier + L" prod " +
                              c.prod + L" key " + c.key;
        const std::vector<std::wstring> got = PurLinesRows(
            c.byID ? bll.GetPurItemListQByID(start, end, c.supplier, c.prod, c.item, c.key)
                   : bll.GetPurItemListQ(start, end, c.supplier, c.prod, c.key));
        // The lists clean a person's texts before they look for them; the id
        // is taken as it is.
        CString supplier = c.supplier, prod = c.prod, key = c.key, item = c.item;
        CUtil::GetSafeString(supplier);
        CUtil::GetSafeString(key);
        if (!c.byID) CUtil::GetSafeString(prod);
        const CString sql = PurLinesViewSql(c.byID);
        const std::vector<std::wstring> was =
            PurLinesRows(c.byID ? db().QueryBound(sql, {start, end, supplier, prod, key, item})
                                : db().QueryBound(sql, {start, end, supplier, prod, key}));
        EXPECT_EQ(was.size(), c.rows) << label.ToUtf8();
        EXPECT_EQ(got, was) << label.ToUtf8();
    }
}

} // namespace
} // namespace vel::testing
