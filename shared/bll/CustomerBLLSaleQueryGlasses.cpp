// Optician prescriptions of customers and the cashiers' product look-ups.
#include "CustomerBLL.h"

#include "CustomerBLLSaleQueryCommon.h"
#include "DBAdapter.h"
#include "ProdCodeLookup.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

#include <cwctype>

using vel::salequery::DB;

namespace {

// Bill-number kind of prescription sets ("PJLS").
constexpr int kPrescriptionCode = 10;

// The six digits of year and month in a number: the first digits after its
// prefix, whatever the prefix of the machine that drew it.
CString YearMonthOfCode(const CString& strCode)
{
    for (int i = 0; i < strCode.GetLength(); ++i) {
        // With "PJLS2024050012" the first digit is at index 4, so Mid(4, 6) gives "202405".
        if (std::iswdigit(strCode[i])) return strCode.Mid(i, 6);
    }
    // A number without digits yields an empty string, which differs from the month of a real date,
    // so the caller draws a new number.
    return CString();
}

// Brings a date into the form YearMonthOfCode returns, so that the two compare as plain text:
// "2024-05-17" becomes "20240517" and then "202405". A null date gives an empty string.
CString YearMonthOfDate(LPCTSTR szDate)
{
    CString strDate(szDate ? szDate : L"");
    strDate.Remove(L'-');
    return strDate.Left(6);
}

// The product look-ups take codes typed or scanned at the counter.
CString CleanText(LPCTSTR sz)
{
    // Null counts as empty text. Escaping comes last so that it covers the text as it finally
    // enters the statement.
    CString strText(sz ? sz : L"");
    CUtil::GetSafeString(strText);
    return SqlEscape(strText);
}

} // namespace

// Saves a prescription set as a whole: the rows under an existing number are deleted and arrRows
// is inserted anew, all in one transaction. An empty strBillCode asks for a new number, which the
// caller gets back through the reference. With no rows, an existing set is simply deleted and the
// call still succeeds.
BOOL CCustomerBLL::SaveGlassesHistory(CString& strBillCode, LPCTSTR szCustName, LPCTSTR szDate, LPCTSTR szModel,
                                      const CStringArray& arrRows)
{
    CDBAdapter* db = DB();
    try {
        db->BeginTransaction();
    } catch (CppSQLite3Exception&) {
        // Another transaction is open on the connection: it is not ours to end.
        return FALSE;
    }
    bool bOk = true;
    try {
        // Three cases: no number yet, an old set that cannot be deleted, and an old set whose
        // month has changed. In the last case the old rows are already gone when the new number is
        // drawn, so the set does not remain under both numbers.
        if (strBillCode.IsEmpty()) {
            strBillCode = db->GetNewBillCode(kPrescriptionCode, szDate, 0);
        } else if (!DeleteGlassesHistory(strBillCode, szCustName)) {
            bOk = false;
        } else if (YearMonthOfCode(strBillCode) != YearMonthOfDate(szDate)) {
            // A set moved to another month takes a number of that month.
            strBillCode = db->GetNewBillCode(kPrescriptionCode, szDate, 0);
        }
        if (strBillCode.IsEmpty()) bOk = false;
        // Stops at the first row that fails. Rows are numbered from 1 in the order of arrRows.
        for (int i = 0; bOk && i < arrRows.GetSize(); ++i) {
            if (!InsertGlassesHistory(szCustName, szDate, strBillCode, szModel, i + 1, arrRows[i], L"")) bOk = false;
        }
        if (bOk) {
            // The counter moves on before the commit, within the same transaction as the rows it
            // belongs to.
            db->IncBillCodeNo(kPrescriptionCode, szDate, 0);
            db->CommitTransaction();
            return TRUE;
        }
    } catch (CppSQLite3Exception&) {
    }
    // Reached after a refused step as well as after an exception. The rollback has its own try
    // because SQLite may already have ended the transaction itself after a serious error, and a
    // second rollback then fails.
    try {
        db->RollbackTransaction();
    } catch (CppSQLite3Exception&) {
    }
    return FALSE;
}

// With a bill number, reads up to four rows of that set; without one, the customer's four newest
// rows, which may come from more than one set.
CppSQLite3Query CCustomerBLL::GetGlassesHistoryQ(LPCTSTR szCustName, LPCTSTR szBillCode)
{
    CString sql;
    if (szBillCode && *szBillCode)
        sql.Format(L"select * from T_GlassesHistory where CompanyName = '%s'And BillCode= '%s'  \t\t\t\t\t\t order by "
                   L"GlassesDate Desc,BillCode Desc,GlassesInfoType Asc Limit 4;",
                   SqlEscape(szCustName).GetString(), SqlEscape(szBillCode).GetString());
    else
        sql.Format(L"select * from T_GlassesHistory where CompanyName = '%s' \t\t\t\t\t\t order by GlassesDate "
                   L"Desc,BillCode Desc,GlassesInfoType Asc Limit 4;",
                   SqlEscape(szCustName).GetString());
    return DB()->ExecQuery(sql);
}

// Grouping lists each set once although it has several rows; the newest sets come first.
CppSQLite3Query CCustomerBLL::GetGlassesBillCodeListQ(LPCTSTR szCustName)
{
    CString sql;
    sql.Format(L"select BillCode from T_GlassesHistory where CompanyName = '%s' group by BillCode  \t\t\t\t\t order by "
               L"GlassesDate Desc,BillCode Desc;",
               SqlEscape(szCustName).GetString());
    return DB()->ExecQuery(sql);
}

CppSQLite3Query CCustomerBLL::GetProdByCodeQ(LPCTSTR szProdCode)
{
    CString strCode(szProdCode ? szProdCode : L"");
    CUtil::GetSafeString(strCode);
    return vel::db::ProdListByCode(*DB(), strCode);
}

// Both ids must match, so an empty item id finds only rows whose ProdItemID is itself empty.
CppSQLite3Query CCustomerBLL::GetProdByIDQ(LPCTSTR szProdID, LPCTSTR szProdItemID)
{
    CString sql;
    sql.Format(L"SELECT * FROM V_PRODLISTEX WHERE ProdID='%s' AND ProdItemID='%s'", CleanText(szProdID).GetString(),
               CleanText(szProdItemID).GetString());
    return DB()->ExecQuery(sql);
}

// Works in three steps: check the product's type flag, read its '|'-separated list of names from
// the type 2 row, then fetch the type 5 rows that carry those names. Where a step finds nothing,
// the caller gets a query with no statement behind it.
CppSQLite3Query CCustomerBLL::GetProdSerItem(LPCTSTR szProdID)
{
    const CString strProd = CleanText(szProdID);
    CString sql;
    // sql is declared outside the try so that the handler can log the statement that was being
    // built or run.
    try {
        sql.Format(L"SELECT TypeFlag FROM V_PRODLISTEX WHERE ProdID='%s' limit 1;", strProd.GetString());
        // Tests a single bit, so other flags may be set too: 18 & 16 is 16 and goes on, 15 & 16 is
        // 0 and ends here.
        if ((vel::salequery::QueryInt(sql) & 16) == 0) return CppSQLite3Query();
        sql.Format(L"SELECT SKUVal FROM T_SKU where type=%d and SKUID='%s' limit 1;", 2, strProd.GetString());
        CString strGroups;
        {
            // The inner block ends this query's life before the next statement is run.
            CppSQLite3Query q = DB()->ExecQuery(sql);
            if (!q.eof()) strGroups = q.getStringField(0, L"");
        }
        CStringArray arrNames;
        if (!strGroups.IsEmpty()) CUtil::splitString(strGroups, '|', arrNames);
        CString strIn;
        // At most the first three names are used. "A|B|C|D" becomes 'A','B','C'; each name is
        // escaped by itself because the quotes and commas between them belong to the SQL.
        for (int i = 0; i < arrNames.GetSize() && i < 3; ++i) {
            if (!strIn.IsEmpty()) strIn += L",";
            strIn += L"'" + SqlEscape(arrNames[i]) + L"'";
        }
        // An empty list would leave in() without names, which would match nothing.
        if (strIn.IsEmpty()) return CppSQLite3Query();
        sql.Format(L"SELECT * FROM T_SKU where type=%d and SKUID='%s' and SKUName in(%s);", 5, strProd.GetString(),
                   strIn.GetString());
        return DB()->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        CSuperLog::WriteLog(sql + L"CCustomerBLL::GetProdSerItem(CString strProdID) ", 1, true);
        return CppSQLite3Query();
    }
}
