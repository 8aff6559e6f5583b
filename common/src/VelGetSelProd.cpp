// The product pickers' rows (and their caches).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "FixedDigits.h"
#include "CppSQLite3U.h"
#include "FileSystem.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelGetSelData.h"
#include "VelProdRows.h"

namespace {

// Open order quantities per product item: purchase orders bring stock in,
// sale orders take it out; orders already turned into bills (linked to them
// in S_Bill2BillLog) count only what those bills, all of them together, did
// not take, an order line no bill took counting whole. A bill line received
// or shipped against an order line names it by RowID; one that names none
// is matched by product.
const wchar_t* const kOrderCountSql =
    L"SELECT %s, t.OrderCount as OrderCount FROM V_PRODLISTEX PEX LEFT JOIN ("
    L"SELECT ProdID, ProdItemID, SUM(InCount) - SUM(OutCount) AS OrderCount FROM ("
    L" SELECT I.ProdCode AS ProdID, I.ProdItemID AS ProdItemID, I.ProdCount AS InCount, 0 AS OutCount"
    L"  FROM T_PurOrderItem I JOIN T_PurOrderMain M ON I.PurID = M.PurID WHERE M.OrderStatus = 3"
    L" UNION ALL"
    L" SELECT I.ProdCode, I.ProdItemID, I.ProdCount - IFNULL((SELECT SUM(L.ProdCount) FROM S_Bill2BillLog G"
    L"  JOIN T_PurchaseList L ON L.PurBillCode = G.ToID AND (L.RowID = I.RowID OR (IFNULL(L.RowID, '') = ''"
    L"  AND L.ProdCode = I.ProdCode AND L.ProdItemID = I.ProdItemID))"
    L"  WHERE G.FromID = I.PurBillCode AND G.ExBillType = 5), 0), 0"
    L"  FROM T_PurOrderItem I JOIN T_PurOrderMain M ON I.PurID = M.PurID"
    L"  WHERE M.OrderStatus = 1"
    L"  AND EXISTS (SELECT 1 FROM S_Bill2BillLog G WHERE G.FromID = I.PurBillCode AND G.ExBillType = 5)"
    L" UNION ALL"
    L" SELECT I.ProdID, I.ProdItemID, 0, I.ProdCount"
    L"  FROM T_SaleOrderItem I JOIN T_SaleOrderMain M ON I.OrderID = M.OrderID WHERE M.OrderStatus = 3"
    L" UNION ALL"
    L" SELECT I.ProdID, I.ProdItemID, 0, I.ProdCount - IFNULL((SELECT SUM(L.SaleCount) FROM S_Bill2BillLog G"
    L"  JOIN T_SaleList L ON L.SaleBillCode = G.ToID AND (L.RowID = I.RowID OR (IFNULL(L.RowID, '') = ''"
    L"  AND L.SaleCode = I.ProdID AND L.SaleItemID = I.ProdItemID))"
    L"  WHERE G.FromID = I.BillCode AND G.ExBillType = 1), 0)"
    L"  FROM T_SaleOrderItem I JOIN T_SaleOrderMain M ON I.OrderID = M.OrderID"
    L"  WHERE M.OrderStatus = 1"
    L"  AND EXISTS (SELECT 1 FROM S_Bill2BillLog G WHERE G.FromID = I.BillCode AND G.ExBillType = 1)"
    L") GROUP BY ProdID, ProdItemID) t ON PEX.ProdID = t.ProdID AND PEX.ProdItemID = t.ProdItemID"
    L" WHERE PEX.Status='1' %s ORDER BY SearchCode,TypeID,SKUVal";

std::wstring VelGetSelProdLower(std::wstring s)
{
    for (auto& c : s)
        c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

// Appends UTF-8 text as the wrapper's getStringField would decode it; plain
// ASCII, the bulk of codes and numbers, needs no temporary string.
void AppendUtf8(std::wstring& out, const unsigned char* bytes, int length)
{
    for (int i = 0; i < length; ++i) {
        if (bytes[i] >= 0x80) {
            out.append(vel::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(bytes + i),
                                                        static_cast<size_t>(length - i))));
            return;
        }
        out += static_cast<wchar_t>(bytes[i]);
    }
}

// A text column of the current row as the wrapper's getStringField gives it
// (NULL reads as empty). A UTF-8 database hands out its bytes, decoded
// straight into the row; text kept in another encoding comes through the
// wrapper.
class Field {
public:
    Field(const CppSQLite3Query& q, int column, bool utf8)
    {
        if (utf8)
            m_bytes = q.getBlobField(column, m_length);
        else
            m_text = q.getStringField(column, L""), m_decoded = true;
    }
    bool Empty() const { return m_decoded ? m_text.IsEmpty() : m_length == 0; }
    void AppendTo(std::wstring& out) const
    {
        if (m_decoded)
            out += m_text.str();
        else
            AppendUtf8(out, m_bytes, m_length);
    }
    CString Text() const
    {
        if (m_decoded || Empty())
            return m_text;
        return CString(vel::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(m_bytes), static_cast<size_t>(m_length))));
    }

private:
    const unsigned char* m_bytes = nullptr;
    int m_length = 0;
    CString m_text;
    bool m_decoded = false;
};

// The digits CUtil::GetFormatString gives, without a string per amount.
void AppendNumber(std::wstring& out, double value, int decimals) { vel::AppendFixed(out, value, decimals); }

// Picture paths for one list: the picture folder is read once, and only
// codes that have a file there are looked up one by one, so a long list
// does not cost a folder search per product.
class Pictures {
public:
    Pictures() : m_default(CUtil::GetProdPicByCode(CString()))
    {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(vel::NativePath(CUtil::GetPicturePath()), ec))
            m_names.insert(VelGetSelProdLower(e.path().filename().wstring()));
    }
    void Append(std::wstring& out, const Field& code)
    {
        if (code.Empty() || m_names.empty()) {
            out += m_default.str();
            return;
        }
        const CString text = code.Text();
        out += m_names.count(VelGetSelProdLower(text.str() + L".jpg")) ? CUtil::GetProdPicByCode(text).str() : m_default.str();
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

void AppendOrder(std::wstring& out, double count, int decimals)
{
    if (count > 0) {
        out += L"+ ";
        AppendNumber(out, count, decimals);
    } else if (count < 0) {
        out += L"- ";
        AppendNumber(out, std::fabs(count), decimals);
    }
}

// Only the columns a row shows: the sort then moves far less data.
const wchar_t* const kListColumns =
    L"PEX.ProdName, PEX.SKUVal, PEX.SearchCode, PEX.ProdCode, PEX.ProdTypeName, PEX.CurStock, PEX.UnitName,"
    L" PEX.SalePrice, PEX.InPrice, PEX.Remark, PEX.ProdSup, PEX.Img, PEX.ProdItemID, PEX.ProdID, PEX.TypeFlag";
enum ListColumn { cName, cSku, cSearch, cCode, cType, cStock, cUnit, cSale, cIn, cRemark, cSup, cImg, cItem, cProd,
                  cFlag, cOrder };

} // namespace

namespace {

using Cache = std::shared_ptr<const CVelProdRows>;

bool Holds(const Cache& cache) { return cache && cache->Size() > 0; }

// The selectors read a row's fields by position between "|" and its rows'
// marks at "~": a name, code or SKU text holding one (imported, received, or
// older than the editor's cleaning) is shown as the product editor stores
// such a text, so no field moves.
void NeutraliseSeparators(std::wstring& row, size_t from)
{
    for (size_t i = from; i < row.size(); ++i) {
        if (row[i] == L'|')
            row[i] = L'\uFF5C';
        else if (row[i] == L'~')
            row[i] = L'*';
    }
}

// Fills rows, or with shared set only the unfiltered list read (whole or,
// after an error, as far as it was read) without copying it out.
UINT ProductRows(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter, bool purchase, int showInPrice, Cache& cache,
                 bool& stored, Cache* shared = nullptr)
{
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
    // Only an unfiltered list is cached; a filtered one goes straight into
    // the caller's array, reusing the strings it holds.
    auto list = f.IsEmpty() ? std::make_shared<CVelProdRows>() : nullptr;
    INT_PTR count = 0;
    auto add = [&](const std::wstring& row) {
        if (list) {
            list->Add(row);
            return;
        }
        if (count == rows.GetSize())
            rows.SetSize(count + 1);
        rows[count++].str() = row;
    };
    auto finish = [&] {
        if (list && shared)
            *shared = list;
        else if (list)
            list->CopyTo(rows);
        else
            rows.SetSize(count);
    };
    try {
        const bool utf8 = db->execScalarStr(L"PRAGMA encoding") == L"UTF-8";
        CppSQLite3Query q = db->execQuery(sql);
        std::wstring row, code;
        for (; !q.eof(); q.nextRow()) {
            code.clear();
            const Field sku(q, cSku, utf8);
            Field(q, cCode, utf8).AppendTo(code);
            row.clear();
            auto text = [&](int column) {
                const size_t from = row.size();
                Field(q, column, utf8).AppendTo(row);
                NeutraliseSeparators(row, from);
                row += L'|';
            };
            auto number = [&](double value, int decimals) {
                AppendNumber(row, value, decimals);
                row += L'|';
            };
            text(cName);
            if (!sku.Empty()) {
                const CString desc = CUtil::GetProdSKUValSpeed(sku.Text());
                if (!desc.IsEmpty()) {
                    const size_t from = row.size();
                    row.append(desc.str());
                    NeutraliseSeparators(row, from);
                    row.append(L";");
                }
            }
            NeutraliseSeparators(code, 0);
            row.append(code).append(L"|");
            text(cSearch);
            row.append(code).append(L"|");
            text(cType);
            number(q.getFloatField(cStock, 0), countDot);
            if (counting)
                AppendOrder(row, q.getFloatField(cOrder, 0), countDot);
            row += L'|';
            text(cUnit);
            const double sale = q.getFloatField(cSale, 0), in = q.getFloatField(cIn, 0);
            number(purchase ? in : sale, priceDot);
            if (purchase || showInPrice)
                number(purchase ? sale : in, priceDot);
            else
                row.append(L"*|");
            text(cRemark);
            text(cSup);
            pictures.Append(row, Field(q, cImg, utf8));
            row += L'|';
            text(cItem);
            text(cProd);
            Field(q, cFlag, utf8).AppendTo(row);
            add(row);
        }
        q.finalize();
    } catch (CppSQLite3Exception& e) {
        if (!purchase)
            CSuperLog::WriteLog(e.errorMessage(), CSuperLog::enLogInfoNormal, true);
        finish();
        return static_cast<UINT>(rows.GetSize());
    }
    finish();
    if (list) {
        cache = std::move(list);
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
    if (plain && Holds(m_strArrProdList) && g_cachedInPrice == wanted) {
        m_strArrProdList->CopyTo(rows);
        return 1;
    }
    bool stored = false;
    UINT n = ProductRows(db, rows, filter, false, wanted, m_strArrProdList, stored);
    if (stored)
        g_cachedInPrice = wanted;
    return n;
}

std::shared_ptr<const CVelProdRows> CVelGetSelData::GetProdRows(CppSQLite3DB* db, int showInPrice)
{
    const int wanted = showInPrice ? 1 : 0;
    if (Holds(m_strArrProdList) && g_cachedInPrice == wanted)
        return m_strArrProdList;
    CStringArray unused;
    bool stored = false;
    Cache list;
    ProductRows(db, unused, nullptr, false, wanted, m_strArrProdList, stored, &list);
    if (stored)
        g_cachedInPrice = wanted;
    return list ? list : std::make_shared<const CVelProdRows>();
}

UINT CVelGetSelData::GetPurProdList(CppSQLite3DB* db, CStringArray& rows, LPCTSTR filter, int /*flag*/)
{
    if ((!filter || !*filter) && Holds(m_strArrPurProdList)) {
        m_strArrPurProdList->CopyTo(rows);
        return 1;
    }
    bool stored = false;
    return ProductRows(db, rows, filter, true, 1, m_strArrPurProdList, stored);
}

std::shared_ptr<const CVelProdRows> CVelGetSelData::GetPurProdRows(CppSQLite3DB* db)
{
    if (Holds(m_strArrPurProdList))
        return m_strArrPurProdList;
    CStringArray unused;
    bool stored = false;
    Cache list;
    ProductRows(db, unused, nullptr, true, 1, m_strArrPurProdList, stored, &list);
    return list ? list : std::make_shared<const CVelProdRows>();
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
