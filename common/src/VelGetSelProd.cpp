// The product pickers' rows (and their caches).
#include <cmath>
#include <cwctype>
#include <filesystem>
#include <string>
#include <unordered_set>

#include "CppSQLite3U.h"
#include "FileSystem.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelGetSelData.h"

namespace {

// Open order quantities per product item: purchase orders bring stock in,
// sale orders take it out; orders already turned into bills count only
// what the bill did not take.
const wchar_t* const kOrderCountSql =
    L"SELECT %s, t.OrderCount as OrderCount FROM V_PRODLISTEX PEX LEFT JOIN ("
    L"SELECT ProdID, ProdItemID, SUM(InCount) - SUM(OutCount) AS OrderCount FROM ("
    L" SELECT I.ProdCode AS ProdID, I.ProdItemID AS ProdItemID, I.ProdCount AS InCount, 0 AS OutCount"
    L"  FROM T_PurOrderItem I JOIN T_PurOrderMain M ON I.PurID = M.PurID WHERE M.OrderStatus = 3"
    L" UNION ALL"
    L" SELECT I.ProdCode, I.ProdItemID, I.ProdCount - L.ProdCount, 0"
    L"  FROM T_PurOrderItem I JOIN T_PurOrderMain M ON I.PurID = M.PurID"
    L"  JOIN S_Bill2BillLog G ON G.FromID = I.PurBillCode AND G.ExBillType = 5"
    L"  JOIN T_PurchaseList L ON L.PurBillCode = G.ToID AND L.ProdCode = I.ProdCode AND L.ProdItemID = I.ProdItemID"
    L"  WHERE M.OrderStatus = 1"
    L" UNION ALL"
    L" SELECT I.ProdID, I.ProdItemID, 0, I.ProdCount"
    L"  FROM T_SaleOrderItem I JOIN T_SaleOrderMain M ON I.OrderID = M.OrderID WHERE M.OrderStatus = 3"
    L" UNION ALL"
    L" SELECT I.ProdID, I.ProdItemID, 0, I.ProdCount - L.SaleCount"
    L"  FROM T_SaleOrderItem I JOIN T_SaleOrderMain M ON I.OrderID = M.OrderID"
    L"  JOIN S_Bill2BillLog G ON G.FromID = I.BillCode AND G.ExBillType = 1"
    L"  JOIN T_SaleList L ON L.SaleBillCode = G.ToID AND L.SaleCode = I.ProdID AND L.SaleItemID = I.ProdItemID"
    L"  WHERE M.OrderStatus = 1"
    L") GROUP BY ProdID, ProdItemID) t ON PEX.ProdID = t.ProdID AND PEX.ProdItemID = t.ProdItemID"
    L" WHERE PEX.Status='1' %s ORDER BY SearchCode,TypeID,SKUVal";

std::wstring Lower(std::wstring s)
{
    for (auto& c : s)
        c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

// Picture paths for one list: the picture folder is read once, and only
// codes that have a file there are looked up one by one, so a long list
// does not cost a folder search per product.
class Pictures {
public:
    Pictures() : m_default(CUtil::GetProdPicByCode(CString()))
    {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(vel::NativePath(CUtil::GetPicturePath()), ec))
            m_names.insert(Lower(e.path().filename().wstring()));
    }
    CString For(const CString& code)
    {
        if (code.IsEmpty() || !m_names.count(Lower(code.str() + L".jpg")))
            return m_default;
        return CUtil::GetProdPicByCode(code);
    }

private:
    CString m_default;
    std::unordered_set<std::wstring> m_names;
};

CString SkuAndCode(const CString& skuVal, const CString& code)
{
    CString sku = CUtil::GetProdSKUValSpeed(skuVal);
    return sku.IsEmpty() ? code : sku + L";" + code;
}

CString OrderField(double count, int decimals)
{
    if (count > 0)
        return L"+ " + CUtil::GetFormatString(count, decimals, 0);
    if (count < 0)
        return L"- " + CUtil::GetFormatString(std::fabs(count), decimals, 0);
    return CString();
}

// Only the columns a row shows: the sort then moves far less data.
const wchar_t* const kListColumns =
    L"PEX.ProdName, PEX.SKUVal, PEX.SearchCode, PEX.ProdCode, PEX.ProdTypeName, PEX.CurStock, PEX.UnitName,"
    L" PEX.SalePrice, PEX.InPrice, PEX.Remark, PEX.ProdSup, PEX.Img, PEX.ProdItemID, PEX.ProdID, PEX.TypeFlag";
enum ListColumn { cName, cSku, cSearch, cCode, cType, cStock, cUnit, cSale, cIn, cRemark, cSup, cImg, cItem, cProd,
                  cFlag, cOrder };

void AppendField(std::wstring& row, const CString& value)
{
    row.append(value.GetString(), static_cast<size_t>(value.GetLength()));
    row += L'|';
}

UINT ProductRows(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter, bool purchase, int showInPrice,
                 CStringArray& cache, bool& stored)
{
    rows.RemoveAll();
    stored = false;
    CString f = filter ? CString(filter) : CString();
    bool counting = CUtil::GetMemoryValue(L"_PRODLIST_ORDER") == L"1";
    CString sql;
    if (counting)
        sql.Format(kOrderCountSql, kListColumns, f.GetString());
    else
        sql.Format(L"SELECT %s, 0 as OrderCount FROM V_PRODLISTEX PEX where PEX.Status='1' %s ORDER BY SearchCode,TypeID,SKUVal",
                   kListColumns, f.GetString());
    int countDot = CUtil::GetCountDecimalDot(), priceDot = CUtil::GetPriceDecimalDot();
    Pictures pictures;
    try {
        CppSQLite3Query q = db->execQuery(sql);
        std::wstring row;
        for (; !q.eof(); q.nextRow()) {
            CString code = q.getStringField(cCode, L"");
            CString salePrice = CUtil::GetFormatString(q.getFloatField(cSale, 0), priceDot, 0);
            CString inPrice = CUtil::GetFormatString(q.getFloatField(cIn, 0), priceDot, 0);
            row.clear();
            AppendField(row, q.getStringField(cName, L""));
            AppendField(row, SkuAndCode(q.getStringField(cSku, L""), code));
            AppendField(row, q.getStringField(cSearch, L""));
            AppendField(row, code);
            AppendField(row, q.getStringField(cType, L""));
            AppendField(row, CUtil::GetFormatString(q.getFloatField(cStock, 0), countDot, 0));
            AppendField(row, counting ? OrderField(q.getFloatField(cOrder, 0), countDot) : CString());
            AppendField(row, q.getStringField(cUnit, L""));
            AppendField(row, purchase ? inPrice : salePrice);
            AppendField(row, purchase ? salePrice : (showInPrice ? inPrice : CString(L"*")));
            AppendField(row, q.getStringField(cRemark, L""));
            AppendField(row, q.getStringField(cSup, L""));
            AppendField(row, pictures.For(q.getStringField(cImg, L"")));
            AppendField(row, q.getStringField(cItem, L""));
            AppendField(row, q.getStringField(cProd, L""));
            const CString flag = q.getStringField(cFlag, L"");
            row.append(flag.GetString(), static_cast<size_t>(flag.GetLength()));
            rows.Add(CString(row.c_str()));
        }
        q.finalize();
    } catch (CppSQLite3Exception& e) {
        if (!purchase)
            CSuperLog::WriteLog(e.errorMessage(), CSuperLog::enLogInfoNormal, true);
        return static_cast<UINT>(rows.GetSize());
    }
    if (f.IsEmpty()) {
        cache.Copy(rows);
        stored = true;
    }
    return static_cast<UINT>(rows.GetSize());
}

int g_cachedInPrice = -1;

} // namespace

UINT CVelGetSelData::GetProdList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter, int showInPrice)
{
    bool plain = !filter || !*filter;
    int wanted = showInPrice ? 1 : 0;
    if (plain && m_strArrProdList.GetSize() > 0 && g_cachedInPrice == wanted) {
        rows.Copy(m_strArrProdList);
        return 1;
    }
    bool stored = false;
    UINT n = ProductRows(db, rows, filter, false, wanted, m_strArrProdList, stored);
    if (stored)
        g_cachedInPrice = wanted;
    return n;
}

UINT CVelGetSelData::GetPurProdList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter, int /*flag*/)
{
    if ((!filter || !*filter) && m_strArrPurProdList.GetSize() > 0) {
        rows.Copy(m_strArrPurProdList);
        return 1;
    }
    bool stored = false;
    return ProductRows(db, rows, filter, true, 1, m_strArrPurProdList, stored);
}

UINT CVelGetSelData::GetProdHasBOMList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter)
{
    rows.RemoveAll();
    CString sql = L"SELECT DISTINCT A.MainProdID AS ProdID, A.MainProdItemID AS ProdItemID, B.ProdName, B.ProdCode, B.Img,"
                  L" B.SearchCode, B.ProdTypeName, B.Remark, B.CurStock, B.UnitName, B.SKUVal, B.SalePrice"
                  L" FROM T_ProdBOM A LEFT JOIN V_PRODLISTEX B ON A.MainProdID=B.ProdID AND A.MainProdItemID=B.ProdItemID"
                  L" WHERE B.Status='1' ORDER BY B.ProdName";
    if (filter)
        sql += filter;
    int countDot = CUtil::GetCountDecimalDot(), priceDot = CUtil::GetPriceDecimalDot();
    try {
        CppSQLite3Query q = db->execQuery(sql);
        for (; !q.eof(); q.nextRow()) {
            CString code = q.getStringField(L"ProdCode", L"");
            CString price = CUtil::GetFormatString(q.getFloatField(L"SalePrice", 0), priceDot, 0);
            CString row;
            row.Format(L"%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s", q.getStringField(L"ProdName", L"").GetString(),
                       SkuAndCode(q.getStringField(L"SKUVal", L""), code).GetString(),
                       q.getStringField(L"SearchCode", L"").GetString(), code.GetString(),
                       q.getStringField(L"ProdTypeName", L"").GetString(),
                       CUtil::GetFormatString(q.getFloatField(L"CurStock", 0), countDot, 0).GetString(),
                       q.getStringField(L"UnitName", L"").GetString(), price.GetString(), price.GetString(),
                       q.getStringField(L"Remark", L"").GetString(),
                       CUtil::GetProdPicByCode(q.getStringField(L"Img", L"")).GetString(),
                       q.getStringField(L"ProdItemID", L"").GetString(), q.getStringField(L"ProdID", L"").GetString());
            rows.Add(row);
        }
        q.finalize();
    } catch (CppSQLite3Exception&) {
    }
    return static_cast<UINT>(rows.GetSize());
}
