// Checks of a sale bill's lines before it is saved: negative stock, member
// cards already used, prices under the lowest sale price.
#include "CustomerBLL.h"

#include "CustomerBLLCustCommon.h"
#include "CustomerBLLSaleQueryCommon.h"
#include "DBAdapter.h"
#include "SqlEscape.h"

#include <cwchar>
#include <map>
#include <string>
#include <utility>

using vel::salequery::DB;

namespace {

using Line = std::vector<CString>;

// Positions in a sale line.
enum : size_t {
    kName = 0,
    kCoefficient = 4,
    kCount = 5,
    kDiscountPrice = 10,
    kItemID = 14,
    kProdID = 15,
    kSNO = 20,
};

constexpr int kMaxFailures = 5;

CString CustomerBLLSaleQueryCheckField(const Line& line, size_t i) { return i < line.size() ? line[i] : CString(); }
double CustomerBLLSaleQueryCheckNumber(const Line& line, size_t i) { return std::wcstod(CustomerBLLSaleQueryCheckField(line, i).GetString(), nullptr); }

// Blank rows and products still to be created are not checked.
bool IsChecked(const Line& line)
{
    if (CustomerBLLSaleQueryCheckField(line, kName).IsEmpty()) return false;
    const CString strProd = CustomerBLLSaleQueryCheckField(line, kProdID);
    return !strProd.IsEmpty() && strProd != L"0";
}

// The SKU item id as stored: "0" means none.
CString ItemOf(const Line& line)
{
    CString strItem = CustomerBLLSaleQueryCheckField(line, kItemID);
    return strItem == L"0" ? CString() : strItem;
}

// Records one failing line; false once the check has seen enough.
bool AddFailure(int nRow, LPCTSTR szFormat, int& nFirstRow, CString& strMsg, int& nFailures)
{
    if (nFirstRow == 0) nFirstRow = nRow;
    CString one;
    one.Format(szFormat, nRow);
    strMsg += one;
    return ++nFailures < kMaxFailures;
}

} // namespace

BOOL CCustomerBLL::CheckNegativeStock(LPCTSTR szSaleID, int& nFirstRow, CString& strMsg,
                                      const std::vector<std::vector<CString>>& lines)
{
    nFirstRow = 0;
    const int nSaleID = vel::cust::ToInt(szSaleID);
    using Key = std::pair<std::wstring, std::wstring>;
    auto keyOf = [](const Line& line) {
        return Key(CustomerBLLSaleQueryCheckField(line, kProdID).GetString(), ItemOf(line).GetString());
    };
    // Returns on the bill put stock back whatever their place among the
    // lines; sales are added up line by line, so the line that takes more
    // than is left is the one named.
    std::map<Key, double> taken;
    for (const Line& line : lines) {
        if (IsChecked(line) && CustomerBLLSaleQueryCheckNumber(line, kCount) < 0) taken[keyOf(line)] += CustomerBLLSaleQueryCheckNumber(line, kCount);
    }
    int nFailures = 0;
    try {
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& line = lines[i];
            if (!IsChecked(line)) continue;
            const double dCount = CustomerBLLSaleQueryCheckNumber(line, kCount);
            if (dCount < 0) continue;
            const Key key = keyOf(line);
            taken[key] += dCount;

            const CString strProd = SqlEscape(CustomerBLLSaleQueryCheckField(line, kProdID));
            const CString strItem = SqlEscape(ItemOf(line));
            CString sql;
            if (strItem.IsEmpty())
                sql.Format(L"SELECT CurStock FROM T_Prod WHERE ProdID='%s' And (TypeFlag&%d)=0", strProd.GetString(),
                           16);
            else
                sql.Format(L"SELECT A.CurStock FROM T_ProdItem AS A LEFT JOIN T_Prod AS P ON A.ProdID=P.ProdID "
                           L"WHERE A.ProdID='%s' And A.ProdItemID='%s' And ((A.TypeFlag|IFNULL(P.TypeFlag,0))&%d)=0",
                           strProd.GetString(), strItem.GetString(), 16);
            CppSQLite3Query q = DB()->ExecQuery(sql);
            // A missing product, or one that keeps no stock, passes.
            if (q.eof()) continue;
            const double dStock = q.getFloatField(0, 0.0);
            q.finalize();

            // An edited bill gives back what its stored lines took.
            double dStored = 0;
            if (nSaleID != 0) {
                if (strItem.IsEmpty())
                    sql.Format(L"SELECT IFNULL(SUM(SaleCount),0) FROM T_SaleList WHERE SaleID=%d AND SaleCode='%s'",
                               nSaleID, strProd.GetString());
                else
                    sql.Format(L"SELECT IFNULL(SUM(SaleCount),0) FROM T_SaleList WHERE SaleID=%d AND SaleCode='%s' "
                               L"AND SaleItemID='%s'",
                               nSaleID, strProd.GetString(), strItem.GetString());
                CppSQLite3Query qs = DB()->ExecQuery(sql);
                if (!qs.eof()) dStored = qs.getFloatField(0, 0.0);
            }
            if (dStock + dStored - taken[key] < -1e-9 &&
                !AddFailure(static_cast<int>(i) + 1, L"第【%d】行货品出现负库存出库。|", nFirstRow, strMsg, nFailures))
                break;
        }
    } catch (CppSQLite3Exception&) {
        strMsg = L"检查货品负库存出库出现错误！";
        return FALSE;
    }
    return nFailures == 0;
}

BOOL CCustomerBLL::CheckBillItems(int& nFirstRow, CString& /*strMsg*/,
                                  const std::vector<std::vector<CString>>& /*lines*/)
{
    nFirstRow = 0;
    return TRUE;
}

BOOL CCustomerBLL::CheckVipCardItemUsed(LPCTSTR /*szSaleID*/, int& nFirstRow, CString& strMsg,
                                        const std::vector<std::vector<CString>>& lines)
{
    nFirstRow = 0;
    int nFailures = 0;
    try {
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& line = lines[i];
            if (!IsChecked(line)) continue;
            // Without a card number the line sells no card; asking would scan every sale line.
            if (CustomerBLLSaleQueryCheckField(line, kSNO).IsEmpty()) continue;
            CString sql;
            sql.Format(L"select count(1) as Cnt from T_SaleList a  inner join T_VipCard b on a.ProdSNO = b.CardNo  "
                       L"left join T_VipCardOptList c on b.CardID=c.CardID  where SaleCode='%s' And b.CardNo='%s' And "
                       L"c.OptType>0 And c.IsDelete=0;",
                       SqlEscape(CustomerBLLSaleQueryCheckField(line, kProdID)).GetString(), SqlEscape(CustomerBLLSaleQueryCheckField(line, kSNO)).GetString());
            if (vel::salequery::QueryInt(sql) > 0 &&
                !AddFailure(static_cast<int>(i) + 1, L"第【%d】行关联会员卡已经消费，请先删除会员卡记录再保存！|",
                            nFirstRow, strMsg, nFailures))
                break;
        }
    } catch (CppSQLite3Exception&) {
        strMsg = L"检查货品已经删除出现错误！";
        return FALSE;
    }
    return nFailures == 0;
}

BOOL CCustomerBLL::CheckLowSalePrice(int& nFirstRow, CString& strMsg, const std::vector<std::vector<CString>>& lines)
{
    nFirstRow = 0;
    int nFailures = 0;
    try {
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& line = lines[i];
            if (!IsChecked(line)) continue;
            // The line's price is per shown unit and the lowest price per
            // base unit: compare both for the shown unit.
            double dCoefficient = CustomerBLLSaleQueryCheckNumber(line, kCoefficient);
            if (dCoefficient <= 0) dCoefficient = 1;
            const double dPrice = CustomerBLLSaleQueryCheckNumber(line, kDiscountPrice);
            const CString strItem = ItemOf(line);
            CString sql;
            if (strItem.IsEmpty())
                sql.Format(L"select count(1) from T_Prod where ProdID='%s' And LowSalePrice*%.08lf<=%.08lf",
                           SqlEscape(CustomerBLLSaleQueryCheckField(line, kProdID)).GetString(), dCoefficient, dPrice + 1e-7);
            else
                sql.Format(L"select count(1) from T_ProdItem where ProdItemID='%s' And LowSalePrice*%.08lf<=%.08lf",
                           SqlEscape(strItem).GetString(), dCoefficient, dPrice + 1e-7);
            if (vel::salequery::QueryInt(sql) == 0 &&
                !AddFailure(static_cast<int>(i) + 1, L"第【%d】行货品价格低于最低售价！|", nFirstRow, strMsg,
                            nFailures))
                break;
        }
    } catch (CppSQLite3Exception&) {
        strMsg = L"检查货品销售价格出现错误！";
        return FALSE;
    }
    return nFailures == 0;
}
