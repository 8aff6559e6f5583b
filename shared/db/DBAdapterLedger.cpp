// CDBAdapter: the stock journal and the cost ledger.
#include "DBAdapter.h"

#include "DBAdapterLog.h"
#include "SqlEscape.h"
#include "Util.h"

#include <cmath>
#include <vector>

namespace {

const LPCTSTR kDBAdapterLedgerPurchaseIn = L"采购进货";

CString DatePart(LPCTSTR szDate)
{
    CString s(szDate ? szDate : L"");
    return s.GetLength() > 10 ? s.Left(10) : s;
}

} // namespace

BOOL CDBAdapter::UpdateProdCostPrice(LPCTSTR szProdID, LPCTSTR szProdItemID, double dCount, double dPrice,
                                     LPCTSTR szChangeType, LPCTSTR szBillCode, LPCTSTR szDate, LPCTSTR szRemark)
{
    PathSet path;
    return UpdateProdCostPriceOnPath(szProdID, szProdItemID, dCount, dPrice, szChangeType, szBillCode, szDate,
                                     szRemark, path);
}

BOOL CDBAdapter::UpdateProdCostPriceOnPath(LPCTSTR szProdID, LPCTSTR szProdItemID, double dCount, double dPrice,
                                           LPCTSTR szChangeType, LPCTSTR szBillCode, LPCTSTR szDate,
                                           LPCTSTR szRemark, PathSet& path)
{
    if (std::fabs(dPrice) < 0.000001) return TRUE;
    auto hold = Lock();
    const CString strProd(szProdID ? szProdID : L"");
    const CString strItem(szProdItemID ? szProdItemID : L"");
    const CString strType(szChangeType ? szChangeType : L"");
    const CString strDate = DatePart(szDate);
    const CString prod = SqlEscape(strProd), item = SqlEscape(strItem), type = SqlEscape(strType);
    const CString bill = SqlEscape(szBillCode), date = SqlEscape(strDate), remark = SqlEscape(szRemark);
    const CString strPrice = CUtil::GetFormatString(dPrice, CUtil::GetPriceDecimalDot(), FALSE);
    CString sql;

    if (strType != kDBAdapterLedgerPurchaseIn) {
        sql.Format(L"DELETE FROM T_ProdCost WHERE ProdID='%s' AND ProdItemID='%s' AND ChangeType='%s' AND "
                   L"ChangeDate='%s' ",
                   prod, item, type, date);
        ExecDML(sql);
        sql.Format(L"INSERT INTO T_ProdCost(ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,InPrice,ProdCount,Price,"
                   L"Status,Remark)\t\t\t\t\t  VALUES ('%s','%s','%s','%s','%s',%s,%0.6lf,%s,1,'%s')",
                   date, type, bill, prod, item, strPrice, dCount, strPrice, remark);
        if (ExecDML(sql) < 0) {
            vel::db::WriteDBLog(L"INSERT PRODSTOCK ERR" + vel::db::SqlForLog(sql));
            CString strLog;
            strLog.Format(L"%s Chane Error ！ ProdID=%s,ProdItem=%s", strType, strProd, strItem);
            vel::db::WriteDBLog(strLog);
            return FALSE;
        }
    } else {
        bool hasLast = false;
        double dLast = 0;
        {
            CppSQLite3Query q =
                !strItem.IsEmpty()
                    ? QueryBound(L"SELECT A.Price FROM T_ProdCost AS A WHERE A.ProdItemID=?  AND A.ChangeDate <=? ORDER "
                                 L"BY A.ChangeDate DESC,A.ID DESC LIMIT 1;",
                                 {strItem, strDate})
                    : QueryBound(L"SELECT A.Price FROM T_ProdCost AS A WHERE A.ProdID=?  AND A.ChangeDate <=? ORDER BY "
                                 L"A.ChangeDate DESC,A.ID DESC LIMIT 1;",
                                 {strProd, strDate});
            if (!q.eof()) {
                hasLast = true;
                dLast = q.getFloatField(0, 0.0);
            }
            q.finalize();
        }
        double dBefore = 0;
        {
            CppSQLite3Query q = !strItem.IsEmpty()
                                    ? QueryBound(L"SELECT CurStock FROM T_ProdItem  WHERE ProdItemID=?", {strItem})
                                    : QueryBound(L"SELECT CurStock FROM T_Prod  WHERE ProdID=?", {strProd});
            // The caller has already added the purchase to CurStock.
            if (!q.eof()) dBefore = q.getFloatField(0, 0.0) - dCount;
            q.finalize();
        }
        double dNew = dPrice;
        if (hasLast && std::fabs(dBefore) + std::fabs(dCount) >= 0.00001)
            dNew = (std::fabs(dBefore * dLast) + std::fabs(dCount * dPrice)) / (std::fabs(dBefore) + std::fabs(dCount));

        int nLater = 0;
        try {
            nLater = std::wcstol(
                (!strItem.IsEmpty()
                     ? ScalarBound(L"SELECT  COUNT(1) FROM T_ProdCost WHERE ProdID=? AND ProdItemID=? AND ChangeType=? "
                                   L"AND ChangeDate >? ;",
                                   {strProd, strItem, strType, strDate}, L"0")
                     : ScalarBound(L"SELECT COUNT(1) FROM T_ProdCost WHERE ProdID=? AND ChangeType=? AND ChangeDate >?;",
                                   {strProd, strType, strDate}, L"0"))
                    .GetString(),
                nullptr, 10);
        } catch (CppSQLite3Exception&) {
            // Logged; counted as none, as a failed count always was.
        }

        const CppSQLite3Value newCost = CppSQLite3Value::Fixed(dNew, 2);
        int nRet = ExecBound(L"INSERT INTO T_ProdCost(ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,InPrice,ProdCount,"
                             L"Price,Status,Remark) VALUES (?,?,?,?,?,?,?,?,?,?)",
                             {strDate, strType, CString(szBillCode ? szBillCode : L""), strProd, strItem,
                              CppSQLite3Value::Fixed(dPrice, 6), CppSQLite3Value::Fixed(dCount, 6), newCost,
                              nLater == 0 ? 1 : 0, CString(szRemark ? szRemark : L"")});
        if (nRet >= 0) {
            nRet = !strItem.IsEmpty()
                       ? ExecBound(L"UPDATE T_ProdItem SET CostPrice=? WHERE ProdID=? AND ProdItemID=?",
                                   {newCost, strProd, strItem})
                       : ExecBound(L"UPDATE T_Prod SET CostPrice=? WHERE ProdID=?", {newCost, strProd});
        }
        if (nRet < 0) {
            CString strLog;
            strLog.Format(L"Update CostPrice  Error！BillCode=%s, ProdID=%s,ProdItem=%s", szBillCode ? szBillCode : L"",
                          strProd, strItem);
            vel::db::WriteDBLog(strLog);
            return FALSE;
        }
    }

    if (CUtil::GetMemoryValue(L"_COMPRODCOST") == L"1") {
        std::vector<std::pair<std::wstring, std::wstring>> mains;
        sql.Format(L"SELECT MainProdID,MainProdItemID FROM T_ProdBom WHERE RelProdID='%s' AND RelProdItemID='%s'", prod,
                   item);
        {
            CppSQLite3Query q = ExecQuery(sql);
            for (; !q.eof(); q.nextRow()) mains.emplace_back(q.getStringField(0, L"").str(), q.getStringField(1, L"").str());
            q.finalize();
        }
        // A parts list that leads back to a product already being costed
        // would never end: that step is left out.
        auto self = path.emplace(strProd.str(), strItem.str());
        for (const auto& m : mains) {
            if (path.count(m)) {
                CString strLog;
                strLog.Format(L"配件清单循环，跳过: ProdID=%s,ProdItem=%s", m.first, m.second);
                vel::db::WriteDBLog(strLog);
                continue;
            }
            SetProdCostPriceOnPath(m.first.c_str(), m.second.c_str(), path);
        }
        if (self.second) path.erase(self.first);
    }
    return TRUE;
}

BOOL CDBAdapter::SetProdCostPrice(LPCTSTR szMainProdID, LPCTSTR szMainProdItemID)
{
    PathSet path;
    return SetProdCostPriceOnPath(szMainProdID, szMainProdItemID, path);
}

BOOL CDBAdapter::SetProdCostPriceOnPath(LPCTSTR szMainProdID, LPCTSTR szMainProdItemID, PathSet& path)
{
    auto hold = Lock();
    const CString strMain(szMainProdID ? szMainProdID : L"");
    const CString strItem(szMainProdItemID ? szMainProdItemID : L"");
    CString sql;
    sql.Format(L"SELECT IFNULL(SUM(B.CostPrice*A.NumCount),0) AS CostPrice\t\t\t\t\t FROM T_ProdBom AS A\t\t\t\t\t "
               L"INNER JOIN V_PRODLISTEX AS B ON A.RelProdID=B.ProdID AND A.RelProdItemID=B.ProdItemID\t\t\t\t\t "
               L"WHERE A.MainProdID='%s' AND A.MainProdItemID='%s'",
               SqlEscape(strMain), SqlEscape(strItem));
    CString strCost = ExecForScalarStr(sql);
    // Only a number may go into the statement unquoted.
    wchar_t* end = nullptr;
    const double dCost = std::wcstod(strCost.GetString(), &end);
    if (strCost.IsEmpty() || end == nullptr || *end != L'\0') strCost = L"0";
    if (!strItem.IsEmpty())
        sql.Format(L"UPDATE T_ProdItem SET CostPrice=%s WHERE ProdItemID='%s'", strCost, SqlEscape(strItem));
    else
        sql.Format(L"UPDATE T_Prod SET CostPrice=%s WHERE ProdID='%s'", strCost, SqlEscape(strMain));
    ExecDML(sql);
    const CString strToday = CUtil::GetCurDateTimeString(TRUE).Left(10);
    UpdateProdCostPriceOnPath(strMain, strItem, 0, dCost, L"手动调整", L"", strToday, L"配件成本变动", path);
    return TRUE;
}

// One row of the stock journal; the file key column only when one is given.
static BOOL InsertStockRow(CDBAdapter& db, LPCTSTR szFileKey, LPCTSTR szProdID, LPCTSTR szProdItemID,
                           LPCTSTR szChangeType, LPCTSTR szBillCode, LPCTSTR szDate, LPCTSTR szRemark, double dCount,
                           double dPrice)
{
    using V = CppSQLite3Value;
    const CString date = DatePart(szDate), now = CUtil::GetCurDateTimeString(TRUE);
    if (szFileKey != nullptr)
        db.ExecBound(L"INSERT INTO T_ProdStock(FileKey,ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,Count,Price,"
                     L"Remark,CreateDate) VALUES (?,?,?,?,?,?,?,?,?,?)",
                     {szFileKey, date, szChangeType, szBillCode, szProdID, szProdItemID, V::Fixed(dCount, 6),
                      V::Fixed(dPrice, 6), szRemark, now});
    else
        db.ExecBound(L"INSERT INTO T_ProdStock(ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,Count,Price,Remark,"
                     L"CreateDate) VALUES (?,?,?,?,?,?,?,?,?)",
                     {date, szChangeType, szBillCode, szProdID, szProdItemID, V::Fixed(dCount, 6), V::Fixed(dPrice, 6),
                      szRemark, now});
    return TRUE;
}

BOOL CDBAdapter::InsertProdStock(LPCTSTR szProdID, LPCTSTR szProdItemID, LPCTSTR szChangeType, LPCTSTR szBillCode,
                                 LPCTSTR szDate, LPCTSTR szRemark, double dCount, double dPrice)
{
    return InsertStockRow(*this, nullptr, szProdID, szProdItemID, szChangeType, szBillCode, szDate, szRemark, dCount,
                          dPrice);
}

BOOL CDBAdapter::InsertProdStockEx(LPCTSTR szFileKey, LPCTSTR szProdID, LPCTSTR szProdItemID, double dCount,
                                   double dPrice, LPCTSTR szChangeType, LPCTSTR szBillCode, LPCTSTR szDate,
                                   LPCTSTR szRemark)
{
    return InsertStockRow(*this, szFileKey ? szFileKey : L"", szProdID, szProdItemID, szChangeType, szBillCode, szDate,
                          szRemark, dCount, dPrice);
}

BOOL CDBAdapter::InsertProdPriceLog(LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR)
{
    // Price changes are not journalled; callers treat FALSE as a failed save.
    return TRUE;
}

BOOL CDBAdapter::DeleteProdCostByBill(LPCTSTR szProdID, LPCTSTR szProdItemID, LPCTSTR, LPCTSTR szBillCode)
{
    const CString strItem(szProdItemID ? szProdItemID : L"");
    CString sql;
    if (!strItem.IsEmpty())
        sql.Format(L"DELETE FROM T_ProdCost  WHERE ProdID='%s' AND ProdItemID='%s'AND BillCode='%s'",
                   SqlEscape(szProdID), SqlEscape(strItem), SqlEscape(szBillCode));
    else
        sql.Format(L"DELETE FROM T_ProdCost  WHERE ProdID='%s' AND BillCode='%s'", SqlEscape(szProdID),
                   SqlEscape(szBillCode));
    if (ExecDML(sql) < 0) {
        CString strLog;
        strLog.Format(L"DELETE PRODCOSTPRICE ERROR BillCODE=%s,ProdID=%s,ProdItem=%s", szBillCode ? szBillCode : L"",
                      szProdID ? szProdID : L"", strItem);
        vel::db::WriteDBLog(strLog);
        return FALSE;
    }
    return TRUE;
}
