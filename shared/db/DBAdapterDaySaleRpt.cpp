// The day business report: the statements that rebuild R_DAYSALERPT of the
// print database for a period, from the sales, card operations and their
// money in the shop database.
#include "DBAdapter.h"

#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

#include <array>
#include <vector>

namespace {

// Card lines carry a card kind in ProdSNOFlag (count 256, period 512,
// stored value 1024). Written as the card-line index's condition is, so
// that the look-ups below use it.
#define DAYRPT_CARD_LINE(alias) L"(IFNULL(" alias L".ProdSNOFlag,0) & 1792)<>0"

// The money of the period in one statement, so that the bills are read
// once: part 0 the project income (cash, POS), part 1 the card money, part
// 2 the card money per card name.
//
// K: the period's bills that sell a card, with their line total, line count
// and card lines; only these are read line by line (through the card-line
// index), a year's other bills are not. W: per such bill and card name the
// card share of its lines' amounts (discounted already), by line count when
// the lines have no amount. A bill's receipts are split by it, so a bill
// that sells both products and cards counts its money once: the card part
// under the cards, the rest as project income. P: the bills with a product
// line and their project share (1 for a bill without card lines).
// M: each receipt of a card operation of the period (a payment counts
// negative; rows without a receipt have account 0) and each receipt of a
// bill of K, its card part per card name.
const wchar_t kMoney[] =
    L"WITH K AS MATERIALIZED (SELECT S.SaleID AS SaleID,S.BillCode AS BillCode,SUM(L.SaleAmount) AS Total,"
    L"COUNT(*) AS Lines,SUM(CASE WHEN " DAYRPT_CARD_LINE(L"L") L" THEN 1 ELSE 0 END) AS CardLines "
    L"FROM T_Sale S INNER JOIN T_SaleList L ON L.SaleID=S.SaleID WHERE S.BillDate BETWEEN ?1 AND ?2 AND S.SaleID IN "
    L"(SELECT C.SaleID FROM T_SaleList C WHERE " DAYRPT_CARD_LINE(L"C") L") GROUP BY S.SaleID),"
    L"W AS MATERIALIZED (SELECT K.BillCode AS BillCode,IFNULL(L.SaleContent,'') AS Name,SUM(CASE WHEN K.Total<>0 "
    L"THEN 1.0*L.SaleAmount/K.Total ELSE 1.0/K.Lines END) AS Share FROM K INNER JOIN T_SaleList L ON "
    L"L.SaleID=K.SaleID WHERE " DAYRPT_CARD_LINE(L"L") L" GROUP BY K.BillCode,Name),"
    L"P AS (SELECT S.BillCode AS BillCode,1 AS Share FROM T_Sale S WHERE S.BillDate BETWEEN ?1 AND ?2 AND "
    L"S.SaleID NOT IN (SELECT SaleID FROM K) AND EXISTS (SELECT 1 FROM T_SaleList L WHERE L.SaleID=S.SaleID) "
    L"UNION ALL SELECT K.BillCode,1-IFNULL((SELECT SUM(W.Share) FROM W WHERE W.BillCode=K.BillCode),0) FROM K "
    L"WHERE K.Lines>K.CardLines),"
    L"M AS MATERIALIZED (SELECT R.BillCode AS BillCode,IFNULL(V.CardName,'') AS Name,IFNULL(R.AccountID,0) AS "
    L"AccountID,CASE WHEN R.BillType=6 THEN -IFNULL(R.RecAmount,0) ELSE IFNULL(R.RecAmount,0) END AS Amount "
    L"FROM T_VipCardOptList O LEFT JOIN T_VipCard V ON V.CardID=O.CardID LEFT JOIN T_Receipts R ON R.BillCode=O.OptID "
    L"WHERE IFNULL(O.IsDelete,0)=0 AND O.OptDate BETWEEN ?1 AND ?2 "
    L"UNION ALL SELECT R.BillCode,W.Name,IFNULL(R.AccountID,0),IFNULL(R.RecAmount,0)*W.Share "
    L"FROM W INNER JOIN T_Receipts R ON R.BillCode=W.BillCode) "
    L"SELECT 0 AS Part,'' AS Name,IFNULL(SUM(CASE WHEN R.AccountID=1 THEN R.RecAmount*P.Share ELSE 0 END),0),"
    L"IFNULL(SUM(CASE WHEN R.AccountID>1 THEN R.RecAmount*P.Share ELSE 0 END),0) FROM P INNER JOIN T_Receipts R ON "
    L"R.BillCode=P.BillCode "
    L"UNION ALL SELECT 1,'',IFNULL(SUM(CASE WHEN AccountID=1 THEN Amount ELSE 0 END),0),"
    L"IFNULL(SUM(CASE WHEN AccountID>1 THEN Amount ELSE 0 END),0) FROM M "
    L"UNION ALL SELECT 2,Name,SUM(CASE WHEN AccountID=1 THEN Amount ELSE 0 END),"
    L"SUM(CASE WHEN AccountID>1 THEN Amount ELSE 0 END) FROM M GROUP BY Name ORDER BY 1,2";

// Product sales per product type. Summed per product first: a year's
// million lines meet the product view a hundred thousand times instead.
const wchar_t kTypes[] =
    L"SELECT B.ProdTypeName,SUM(G.Amount) FROM (SELECT L.SaleCode AS ProdID,L.SaleItemID AS ItemID,"
    L"SUM(L.SaleAmount*L.SaleDiscountRate*S.DiscountRate) AS Amount FROM T_SaleList L INNER JOIN T_Sale S ON "
    L"S.SaleID=L.SaleID WHERE S.BillDate BETWEEN ?1 AND ?2 AND (IFNULL(L.ProdSNOFlag,0) & 1792)=0 "
    L"GROUP BY L.SaleCode,L.SaleItemID) G INNER JOIN V_PRODLISTEX B ON G.ProdID=B.ProdID AND "
    L"G.ItemID=B.ProdItemID GROUP BY B.ProdTypeName ORDER BY B.ProdTypeName";

CString Money(double v)
{
    CString s;
    s.Format(L"%0.2lf", v);
    return s;
}

} // namespace

BOOL CDBAdapter::SaveDaySaleRpt(CStringArray& arrSql, LPCTSTR szDateFrom, LPCTSTR szDateTo)
{
    arrSql.RemoveAll();
    const CString from(szDateFrom ? szDateFrom : L""), to(szDateTo ? szDateTo : L"");
    const CString user = SqlEscape(CUtil::GetMemoryValue(L"_CURUSERNAME"));
    const CString shop = SqlEscape(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L""));
    const CString qFrom = SqlEscape(from), qTo = SqlEscape(to);
    auto row = [&](const CString& type, const CString& cash, const CString& pos, const CString& total) {
        CString sql;
        sql.Format(L"INSERT INTO R_DAYSALERPT(TypeName,CashAmount,POSAmount,TotalAmount,UserName,RptDateStart,RptDate,"
                   L"ShopName) VALUES ('%s','%s','%s','%s','%s','%s','%s','%s');",
                   SqlEscape(type).GetString(), cash.GetString(), pos.GetString(), total.GetString(), user.GetString(),
                   qFrom.GetString(), qTo.GetString(), shop.GetString());
        arrSql.Add(sql);
    };
    try {
        arrSql.Add(L"DELETE FROM R_DAYSALERPT;");
        // Project income, then the card money and its rows per card name:
        // those follow the product types, so they wait here.
        double cashTotal = 0, posTotal = 0;
        std::vector<std::array<CString, 4>> cardRows;
        {
            CppSQLite3Query q = QueryBound(kMoney, {from, to});
            for (; !q.eof(); q.nextRow()) {
                const int part = q.getIntField(0, 0);
                const double cash = q.getFloatField(2, 0.0), pos = q.getFloatField(3, 0.0);
                if (part == 0) {
                    row(L"项目收入", Money(cash), Money(pos), Money(cash + pos));
                } else if (part == 1) {
                    cardRows.push_back({L"会员办卡", Money(cash), Money(pos), Money(cash + pos)});
                } else if (cash != 0) { // a card name without cash gets no row
                    cardRows.push_back(
                        {CString(L" *") + q.getStringField(1, L""), Money(cash), Money(pos), Money(cash + pos)});
                }
                if (part <= 1) {
                    cashTotal += cash;
                    posTotal += pos;
                }
            }
        }
        {
            CppSQLite3Query q = QueryBound(kTypes, {from, to});
            for (; !q.eof(); q.nextRow())
                row(CString(L" *") + q.getStringField(0, L""), CString(), CString(), Money(q.getFloatField(1, 0.0)));
        }
        for (const auto& r : cardRows) row(r[0], r[1], r[2], r[3]);
        {
            CppSQLite3Query q = QueryBound(
                L"SELECT CASE WHEN (IFNULL(V.CardType,O.CardType) & 1024)=0 THEN ' *次数' ELSE ' *金额' END AS Kind,"
                L"SUM(O.AddAmount) FROM T_VipCardOptList O LEFT JOIN T_VipCard V ON V.CardID=O.CardID WHERE O.OptType=1 AND "
                L"O.IsTongji=1 AND IFNULL(O.IsDelete,0)=0 AND O.OptDate BETWEEN ?1 AND ?2 GROUP BY Kind ORDER BY Kind DESC",
                {from, to});
            bool first = true;
            for (; !q.eof(); q.nextRow()) {
                if (first) row(L"划卡合计", CString(), CString(), CString());
                first = false;
                row(q.getStringField(0, L""), Money(q.getFloatField(1, 0.0)), CString(), CString());
            }
        }
        CString totals;
        totals.Format(L"UPDATE R_DAYSALERPT SET CashTotal='%0.2lf' ,POSTotal='%0.2lf'", cashTotal, posTotal);
        arrSql.Add(totals);
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        CString log;
        log.Format(L"%s:Error +%s", L"CDBAdapter::SaveDaySaleRpt", e.errorMessage());
        CSuperLog::WriteLog(log, 1, true);
        arrSql.RemoveAll();
        return FALSE;
    }
}
