// The day business report: the statements that rebuild R_DAYSALERPT of the
// print database for a period, from the sales, card operations and their
// money in the shop database.
#include "DBAdapter.h"

#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

namespace {

// Card lines carry a card kind in ProdSNOFlag (count 256, period 512,
// stored value 1024).
#define DAYRPT_CARD_BITS L"1792"

// The sale bills of the period with their card share: the part of the
// bill's line amounts (discounted already) that sells cards (by line count when the lines have
// no amount). A bill's receipts are split by it, so a bill that sells both
// products and cards counts its money once: the card part under the cards,
// the rest as project income.
const wchar_t kBillShares[] =
    L"WITH B AS MATERIALIZED (SELECT S.SaleID AS SaleID,S.BillCode AS BillCode,SUM(L.SaleAmount) AS Total,"
    L"COUNT(*) AS Lines,SUM(CASE WHEN (IFNULL(L.ProdSNOFlag,0) & " DAYRPT_CARD_BITS L")<>0 THEN 1 ELSE 0 END) AS CardLines "
    L"FROM T_Sale S INNER JOIN T_SaleList L ON L.SaleID=S.SaleID WHERE S.BillDate BETWEEN ?1 AND ?2 GROUP BY S.SaleID),"
    L"W AS MATERIALIZED (SELECT B.BillCode AS BillCode,IFNULL(L.SaleContent,'') AS Name,SUM(CASE WHEN B.Total<>0 THEN "
    L"1.0*L.SaleAmount/B.Total ELSE 1.0/B.Lines END) AS Share FROM B INNER JOIN T_SaleList L ON "
    L"L.SaleID=B.SaleID WHERE B.CardLines>0 AND (IFNULL(L.ProdSNOFlag,0) & " DAYRPT_CARD_BITS L")<>0 "
    L"GROUP BY B.BillCode,Name) ";

// The money of the cards: each receipt of a card operation of the period
// (a payment counts negative) and each receipt of a sale bill of the period
// that sells a card, its card part per card name; rows without a receipt
// have account 0.
const wchar_t kCardMoney[] =
    L"SELECT R.BillCode AS BillCode,IFNULL(V.CardName,'') AS Name,IFNULL(R.AccountID,0) AS AccountID,"
    L"CASE WHEN R.BillType=6 THEN -IFNULL(R.RecAmount,0) ELSE IFNULL(R.RecAmount,0) END AS Amount "
    L"FROM T_VipCardOptList O LEFT JOIN T_VipCard V ON V.CardID=O.CardID LEFT JOIN T_Receipts R ON R.BillCode=O.OptID "
    L"WHERE IFNULL(O.IsDelete,0)=0 AND O.OptDate BETWEEN ?1 AND ?2 %s "
    L"UNION ALL SELECT R.BillCode,W.Name,IFNULL(R.AccountID,0),IFNULL(R.RecAmount,0)*W.Share "
    L"FROM W INNER JOIN T_Receipts R ON R.BillCode=W.BillCode";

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
        double cashTotal = 0, posTotal = 0;
        {
            // Project income: the receipts of the period's bills that sell
            // products, less the card part of a bill that sells cards too.
            CString sql;
            sql.Format(L"%sSELECT IFNULL(SUM(CASE WHEN R.AccountID=1 THEN R.RecAmount*P.Share ELSE 0 END),0),"
                       L"IFNULL(SUM(CASE WHEN R.AccountID>1 THEN R.RecAmount*P.Share ELSE 0 END),0) FROM T_Receipts R "
                       L"INNER JOIN (SELECT B.BillCode AS BillCode,1-IFNULL(C.Share,0) AS Share FROM B LEFT JOIN "
                       L"(SELECT BillCode,SUM(Share) AS Share FROM W GROUP BY BillCode) C ON C.BillCode=B.BillCode "
                       L"WHERE B.Lines>B.CardLines) P ON R.BillCode=P.BillCode",
                       kBillShares);
            CppSQLite3Query q = QueryBound(sql, {from, to});
            cashTotal = q.eof() ? 0 : q.getFloatField(0, 0.0);
            posTotal = q.eof() ? 0 : q.getFloatField(1, 0.0);
            row(L"项目收入", Money(cashTotal), Money(posTotal), Money(cashTotal + posTotal));
        }
        {
            CppSQLite3Query q = QueryBound(
                // Summed per product first: a year's million lines meet the
                // product view a hundred thousand times instead.
                L"SELECT B.ProdTypeName,SUM(G.Amount) FROM (SELECT L.SaleCode AS ProdID,L.SaleItemID AS ItemID,"
                L"SUM(L.SaleAmount*L.SaleDiscountRate*S.DiscountRate) AS Amount FROM T_SaleList L INNER JOIN T_Sale S ON "
                L"S.SaleID=L.SaleID WHERE S.BillDate BETWEEN ?1 AND ?2 AND (IFNULL(L.ProdSNOFlag,0) & " DAYRPT_CARD_BITS L")=0 "
                L"GROUP BY L.SaleCode,L.SaleItemID) G INNER JOIN V_PRODLISTEX B ON G.ProdID=B.ProdID AND "
                L"G.ItemID=B.ProdItemID GROUP BY B.ProdTypeName ORDER BY B.ProdTypeName",
                {from, to});
            for (; !q.eof(); q.nextRow())
                row(CString(L" *") + q.getStringField(0, L""), CString(), CString(), Money(q.getFloatField(1, 0.0)));
        }
        {
            CString sql, money;
            money.Format(kCardMoney, L"");
            sql.Format(L"%sSELECT IFNULL(SUM(CASE WHEN AccountID=1 THEN Amount ELSE 0 END),0),IFNULL(SUM(CASE WHEN "
                       L"AccountID>1 THEN Amount ELSE 0 END),0) FROM (%s)",
                       kBillShares, money.GetString());
            CppSQLite3Query q = QueryBound(sql, {from, to});
            const double cash = q.eof() ? 0 : q.getFloatField(0, 0.0), pos = q.eof() ? 0 : q.getFloatField(1, 0.0);
            row(L"会员办卡", Money(cash), Money(pos), Money(cash + pos));
            cashTotal += cash;
            posTotal += pos;
        }
        {
            CString money;
            money.Format(kCardMoney, L"AND R.AccountID>0");
            CString sql;
            sql.Format(L"%sSELECT Name,SUM(CASE WHEN AccountID=1 THEN Amount ELSE 0 END) AS Cash,SUM(CASE WHEN "
                       L"AccountID>1 THEN Amount ELSE 0 END) AS Pos FROM (%s) GROUP BY Name ORDER BY Name",
                       kBillShares, money.GetString());
            CppSQLite3Query q = QueryBound(sql, {from, to});
            for (; !q.eof(); q.nextRow()) {
                const double cash = q.getFloatField(1, 0.0), pos = q.getFloatField(2, 0.0);
                if (cash == 0) continue;
                row(CString(L" *") + q.getStringField(0, L""), Money(cash), Money(pos), Money(cash + pos));
            }
        }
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
