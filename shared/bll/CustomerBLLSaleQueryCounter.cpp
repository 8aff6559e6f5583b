// Held cashier bills, the counter's product look-ups and the money accounts
// a bill can be paid into.
#include "CustomerBLL.h"

#include "CustomerBLLCustCommon.h"
#include "CustomerBLLSaleQueryCommon.h"
#include "DBAdapter.h"
#include "JsonHelper.h"
#include "ProdCodeLookup.h"
#include "SqlEscape.h"
#include "Util.h"

#include <algorithm>
#include <cwchar>

using vel::salequery::DB;

namespace {

// Reads just the first row, so a statement that can match several rows needs its own ORDER BY if
// it matters which one wins. No row and a NULL field both give an empty string.
CString FirstField(const CString& sql, LPCTSTR szField)
{
    CppSQLite3Query q = DB()->ExecQuery(sql);
    return q.eof() ? CString() : q.getStringField(szField, L"");
}

} // namespace

// A plain INSERT: nothing here looks for or replaces a bill already held under the same key. The
// key is stored as BillCode, by which GetTempPosBillQ and DeleteTempPosBill find the bill again.
int CCustomerBLL::SaveTempPosBill(LPCTSTR szKey, LPCTSTR szCustName, LPCTSTR szAmount, LPCTSTR szBillItem)
{
    CString sql;
    // The bill is held by the operator logged in.
    const CString now = CUtil::GetCurDateTimeString(1);
    // One time value fills both BillDate and CreateDate, so the two always agree. A login value
    // that is empty or not a number is stored as user 0.
    sql.Format(L"  INSERT INTO T_TempPosBill(BillCode,CustName,BillDate,Amount,UserID,UserName,CreateDate,BillItem)"
               L"VALUES('%s','%s','%s','%s',%d,'%s','%s','%s');",
               SqlEscape(szKey).GetString(), SqlEscape(szCustName).GetString(), now.GetString(),
               SqlEscape(szAmount).GetString(),
               static_cast<int>(std::wcstol(CUtil::GetMemoryValue(L"_CURLOGIN").GetString(), nullptr, 10)),
               SqlEscape(CUtil::GetMemoryValue(L"_CURUSERNAME")).GetString(), now.GetString(),
               SqlEscape(szBillItem).GetString());
    // Only a negative result counts as failure.
    return DB()->ExecDML(sql) < 0 ? 0 : 1;
}

int CCustomerBLL::DeleteTempPosBill(LPCTSTR szKey)
{
    CString sql;
    // A null or empty key removes every held bill, whichever operator held it. A caller that means
    // one bill must make sure its key is filled.
    if (!szKey || !*szKey)
        sql = L"DELETE FROM T_TempPosBill;";
    else
        sql.Format(L"DELETE FROM T_TempPosBill WHERE BillCode='%s';", SqlEscape(szKey).GetString());
    // A result of 0 is also reported as 1, so the return value doesn't prove that a bill was there
    // to delete.
    return DB()->ExecDML(sql) < 0 ? 0 : 1;
}

CppSQLite3Query CCustomerBLL::GetTempPosBillListQ()
{
    return DB()->ExecQuery(L"SELECT *  FROM T_TempPosBill ORDER BY BillCode DESC;");
}

CppSQLite3Query CCustomerBLL::GetTempPosBillQ(LPCTSTR szKey)
{
    CString sql;
    // The first BillCode, after the table name, is only an alias for the table; the one in the
    // WHERE is the column.
    sql.Format(L"SELECT *  FROM T_TempPosBill BillCode WHERE BillCode='%s'", SqlEscape(szKey).GetString());
    return DB()->ExecQuery(sql);
}

// Both outputs are left untouched when the code is empty or matches nothing, so the caller should
// empty them first or it may read the ids of an earlier look-up. When several products match, the
// first row is taken.
void CCustomerBLL::GetProdIDByCode(LPCTSTR szCode, CString& strProdID, CString& strProdItemID)
{
    if (!szCode || !*szCode) return;
    CppSQLite3Query q = vel::db::ProdListByCode(*DB(), szCode);
    if (q.eof()) return;
    strProdID = q.getStringField(L"ProdID", L"");
    strProdItemID = q.getStringField(L"ProdItemID", L"");
}

int CCustomerBLL::IsProdBomItem(LPCTSTR szProdID, LPCTSTR szProdItemID)
{
    if (!szProdID || !*szProdID) return 0;
    // Asked at every line a cashier adds: the statement stays prepared.
    CppSQLite3Query q = DB()->QueryBound(L"select count(*) from  V_PRODLISTEX where ProdID=? and ProdItemID=? and "
                                         L"(TypeFlag&64)>0 and (TypeFlag&128)>0 ",
                                         {CppSQLite3Value(szProdID), CppSQLite3Value(szProdItemID)});
    // Both flag bits must be set on the same product: a TypeFlag of 192 (64 + 128) gives 1, while
    // 64 or 128 alone gives 0.
    return !q.eof() && q.getIntField(0, 0) > 0 ? 1 : 0;
}

CppSQLite3Query CCustomerBLL::GetProdBomListQ(LPCTSTR szProdID, LPCTSTR szProdItemID)
{
    if (!szProdID || !*szProdID) return CppSQLite3Query();
    CString sql;
    // The left join keeps a component whose product is no longer in the view, with its product
    // columns NULL. The main item id must match exactly, so components stored for another item of
    // the same product are not listed.
    sql.Format(L"select * from T_ProdBOM A left join V_PRODLISTEX B on A.RelProdID=B.ProdID and "
               L"A.RelProdItemID=B.ProdItemID where A.MainProdID='%s' and A.MainProdItemID='%s'",
               SqlEscape(szProdID).GetString(), SqlEscape(szProdItemID).GetString());
    return DB()->ExecQuery(sql);
}

CppSQLite3Query CCustomerBLL::GetTouchPosProdListQ(LPCTSTR szTypeID)
{
    const CString type(szTypeID ? szTypeID : L"");
    // The type filter has to go into each of the three selects, as each reads the view on its own.
    const CString strWhere = type.IsEmpty() ? CString() : L" AND TypeID='" + SqlEscape(type) + L"'";
    // Products in stock and services first; products that ran out last. Card
    // products and second-unit products are never sold from the tiles.
    CString sql;
    // Stock 3 gets SortKey 0; stock 0 gets 0 with bit 16 set and 2 without it. The outer select is
    // there to order the three parts together, by SearchCode within each key.
    sql.Format(L"SELECT * FROM (SELECT *,0 AS SortKey FROM V_PRODLISTEX WHERE Status='1' AND CurStock>0 AND "
               L"(TypeFlag&32)=0 AND (TypeFlag&256)=0 AND (TypeFlag&512)=0 AND (TypeFlag&1024)=0 %s "
               L"UNION SELECT *,0 AS SortKey FROM V_PRODLISTEX WHERE Status='1' AND CurStock=0 AND (TypeFlag&16)>0 AND "
               L"(TypeFlag&32)=0 AND (TypeFlag&256)=0 AND (TypeFlag&512)=0 AND (TypeFlag&1024)=0 %s "
               L"UNION SELECT *,2 AS SortKey FROM V_PRODLISTEX WHERE Status='1' AND CurStock<=0 AND (TypeFlag&16)=0 AND "
               L"(TypeFlag&32)=0 AND (TypeFlag&256)=0 AND (TypeFlag&512)=0 AND (TypeFlag&1024)=0 %s) "
               L"ORDER BY SortKey,SearchCode",
               strWhere.GetString(), strWhere.GetString(), strWhere.GetString());
    return DB()->ExecQuery(sql);
}

void CCustomerBLL::GetTopSaleProdList(CString& strProdID1, CString& strItemID1, CString& strName1,
                                      CString& strProdID2, CString& strItemID2, CString& strName2)
{
    // With fewer than two products found, the remaining outputs keep what the caller passed in.
    const std::vector<TopSaleProd> top = GetTopSaleProds(2);
    if (top.size() > 0) {
        strProdID1 = top[0].prodID;
        strItemID1 = top[0].itemID;
        strName1 = top[0].name;
    }
    if (top.size() > 1) {
        strProdID2 = top[1].prodID;
        strItemID2 = top[1].itemID;
        strName2 = top[1].name;
    }
}

// A negative LIMIT means no limit in SQLite, so a negative count is raised to 0 and gives an empty
// list. The doubled %% is Format's escape and reaches SQL as one %, which leaves out names ending
// in 删除. Lines are totalled per product and item, so negative counts lower the total.
std::vector<CCustomerBLL::TopSaleProd> CCustomerBLL::GetTopSaleProds(int nCount)
{
    std::vector<TopSaleProd> top;
    try {
        CString sql;
        // Lines of system bills (an opening debt, 期初欠款修改) sell nothing.
        sql.Format(L"select SaleCode, SaleItemID,SaleContent,sum(SaleCount) as TotalSaleCount from T_SaleList "
                   L"where (CAST(ProdSNOFlag AS INTEGER)&(32|128|256|512|1024))=0 And SaleContent NOT LIKE '%%删除' "
                   L"And IFNULL(IsSystem,0)=0 "
                   L"group by SaleCode,SaleItemID order by TotalSaleCount desc limit %d",
                   std::max(nCount, 0));
        CppSQLite3Query q = DB()->ExecQuery(sql);
        for (; !q.eof(); q.nextRow())
            top.push_back({q.getStringField(L"SaleCode", L""), q.getStringField(L"SaleItemID", L""),
                           q.getStringField(L"SaleContent", L""), q.getFloatField(L"TotalSaleCount", 0.0)});
    } catch (CppSQLite3Exception&) {
    }
    // An error is swallowed above: the caller gets the rows read before it, possibly none, and
    // can't tell that from a shop without sales.
    return top;
}

CString CCustomerBLL::GetProdNameByID(LPCTSTR szProdID)
{
    CString sql;
    sql.Format(L"select ProdName from T_Prod where ProdID='%s'", SqlEscape(szProdID).GetString());
    return FirstField(sql, L"ProdName");
}

// A null or empty currency name lists the accounts of all currencies. Only accounts with Status 0
// are listed, the default one first, then those with the most receipts; GroupID holds that receipt
// count.
Json::Value CCustomerBLL::GetAccountList(LPCTSTR szCurName, BOOL bPosOnly)
{
    const CString cur(szCurName ? szCurName : L"");
    CString filter;
    if (cur == L"人民币") {
        // An account of no currency (as the new database's cash account) is one of the base currency.
        filter += L" And (A.CurName='人民币' OR IFNULL(A.CurName,'')='')";
    } else if (!cur.IsEmpty()) {
        filter += L" And A.CurName='" + SqlEscape(cur) + L"'";
    }
    if (bPosOnly) filter += L" And A.IsPOS=1";
    // Each account's receipts counted through the AccountID index: joining and
    // grouping every receipt took ~40 ms a call on a shop of 50,000 receipts.
    CString sql = L"SELECT A.*,(SELECT COUNT(*) FROM T_Receipts B WHERE B.AccountID=A.AccID) as GroupID FROM "
                  L"T_Account A WHERE A.Status=0 [strFilter] order by IsDefault desc,GroupID desc";
    // The filter is empty or starts with And, so it can directly follow the Status condition.
    sql.Replace(L"[strFilter]", filter);
    return CJsonHelper::Query2JsonVal(DB()->ExecQuery(sql));
}

// An account whose Status is not 0 isn't found here, although GetAccountIDByName may still return
// its id.
Json::Value CCustomerBLL::GetAccountByID(int nAccID)
{
    // Kept prepared: the cashier reads its cash account at every checkout.
    return CJsonHelper::Query2JsonVal(DB()->QueryBound(L"SELECT * FROM T_Account WHERE Status=0 AND AccID=?", {nAccID}));
}

// Unlike GetDefaultAccountIDName, this has no fallback: with no account marked as default the
// result holds no account.
Json::Value CCustomerBLL::GetDefaultAccount()
{
    return CJsonHelper::Query2JsonVal(DB()->ExecQuery(L"SELECT * FROM T_Account WHERE Status=0 AND IsDefault=1"));
}

int CCustomerBLL::GetAccountIDByName(LPCTSTR szAccName)
{
    CString sql;
    sql.Format(L"SELECT AccID FROM T_Account WHERE AccName='%s'", SqlEscape(szAccName).GetString());
    CppSQLite3Query q = DB()->ExecQuery(sql);
    // 0 stands for an unknown name.
    return q.eof() ? 0 : q.getIntField(0, 0);
}

CString CCustomerBLL::GetCustBalanceAmount(LPCTSTR szCustName)
{
    CString sql;
    sql.Format(L"SELECT BalanceAmount FROM T_Customer WHERE CustName = '%s'; ", SqlEscape(szCustName).GetString());
    CppSQLite3Query q = DB()->ExecQuery(sql);
    // An unknown customer and a zero balance both read "0.00"; a balance of 12.5 reads "12.50".
    CString strAmount = L"0.00";
    if (!q.eof()) strAmount.Format(L"%.02lf", q.getFloatField(0, 0.0));
    return strAmount;
}

CString CCustomerBLL::GetPosAccountName()
{
    // Status isn't checked, so this can name an account that GetAccountList leaves out.
    return FirstField(L"SELECT * FROM T_Account WHERE IsPOS=1", L"AccName");
}

CString CCustomerBLL::GetDefaultAccountName()
{
    CString id, name;
    GetDefaultAccountIDName(id, name);
    return name;
}

BOOL CCustomerBLL::GetDefaultAccountIDName(CString& strAccID, CString& strAccName)
{
    strAccID.Empty();
    strAccName.Empty();
    // IsDefault=1 evaluates to 1 or 0, so a default account sorts first; with none marked, the
    // account with the lowest rowid is taken. The outputs were emptied before, so they stay empty
    // when the table has no row.
    CppSQLite3Query q = DB()->ExecQuery(L"SELECT AccID,AccName FROM T_Account ORDER BY IsDefault=1 DESC,rowid LIMIT 1");
    if (q.eof()) return FALSE;
    strAccID = q.getStringField(0, L"");
    strAccName = q.getStringField(1, L"");
    return !strAccID.IsEmpty();
}

Json::Value CCustomerBLL::GetSaleBillAccountList(LPCTSTR szSaleID)
{
    CString sql;
    // The WHERE conditions on b drop accounts without a matching receipt, so the left join acts as
    // an inner one. There is one row per receipt: an account that took two payments appears twice,
    // the higher receipt id first. Accounts are matched by name, so a receipt whose stored name
    // matches no account is not listed.
    sql.Format(L"select a.*,b.RecAmount from T_Account a left join T_Receipts b on a.AccName=b.AccountName where  "
               L"b.BillType=1 And b.BillID=%d And b.AmountType=1 order by b.id desc",
               vel::cust::ToInt(szSaleID));
    return CJsonHelper::Query2JsonVal(DB()->ExecQuery(sql));
}
