/*
 * Writes, removes and looks up serial numbers in T_ProdIMEI, where BillType tells purchase, sale
 * and hand-added rows apart. A sale bill's rows are derived from its lines in T_SaleList: saving
 * clears the bill's old rows and builds them anew, so the lines must be stored first. The check
 * for a recorded number counts hand-added and purchase rows but not sale rows.
 */
#include "VelDataCommon.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommonBillHelpers.h"

#include <vector>

using namespace vel::billdata;

// Matches on BillType as well as the code, so sale rows under the same code stay. The answer is
// TRUE even when no row matched.
BOOL CVelDataCommon::DeletePurBillIMEI(LPCTSTR szBillCode)
{
    CString sql;
    sql.Format(L"DELETE FROM T_ProdIMEI WHERE BillType='进货单' AND BillCode='%s'", SqlEscape(szBillCode));
    CDBAdapter::GetInstance()->ExecDML(sql);
    return TRUE;
}

BOOL CVelDataCommon::DeleteSaleBillIMEI(LPCTSTR szBillCode)
{
    // Run with every received sale bill: bound, the statement stays prepared.
    CDBAdapter::GetInstance()->ExecBound(L"DELETE FROM T_ProdIMEI WHERE BillType='销售单' AND BillCode=?",
                                         {CString(szBillCode ? szBillCode : L"")});
    return TRUE;
}

BOOL CVelDataCommon::SaveSaleBillIMEI(LPCTSTR szBillCode)
{
    // Clearing first lets a bill be saved repeatedly without doubling its rows.
    DeleteSaleBillIMEI(szBillCode);
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString sql;
    // Filled while the query is open and run only after finalize, so T_ProdIMEI is not written in
    // the middle of the read.
    std::vector<CString> inserts;
    const CString strNow = Now();
    // Kept prepared, and only the lines that carry serial numbers: a
    // received bill runs this for each of its saves.
    CppSQLite3Query q = db->QueryBound(L"SELECT SaleCode,SaleItemID,CompanyCode,SaleDate,ProdSNO,SaleShowCount "
                                       L"FROM T_SaleList WHERE SaleBillCode=? AND IFNULL(ProdSNO,'')<>''",
                                       {CString(szBillCode ? szBillCode : L"")});
    for (; !q.eof(); q.nextRow()) {
        CString strSNO = q.getStringField(L"ProdSNO", L"");
        strSNO.Trim();
        if (strSNO.IsEmpty()) continue;
        strSNO.Replace(L",", L";");
        // Whole units: a fractional count below 1 is no sale.
        const int nMove = static_cast<int>(q.getFloatField(L"SaleShowCount", 0.0)) <= 0 ? 1 : -1;
        int pos = 0;
        // The text "A1,A2;;A3" arrives here as "A1;A2;;A3" and gives three rows, the empty piece
        // being skipped. After the last piece pos lies beyond the length, which ends the loop.
        // Each row carries 1 or -1 whatever the line's quantity: a count of 2 gives -1, a count of
        // -2 gives 1.
        while (pos <= strSNO.GetLength()) {
            int end = strSNO.Find(L';', pos);
            if (end < 0) end = strSNO.GetLength();
            CString strNo = strSNO.Mid(pos, end - pos);
            pos = end + 1;
            strNo.Trim();
            if (strNo.IsEmpty()) continue;
            sql.Format(L"INSERT INTO T_ProdIMEI(ProdID,ProdItemID,CustID,BillType,BillCode,BillDate,IMEINO,IMEICount,"
                       L"CreateDate,UpdateDate)\t\t\t\t\t\t\t VALUES('%s','%s','%s','销售单','%s','%s','%s',%d,'%s','%s');",
                       SqlEscape(q.getStringField(L"SaleCode", L"")), SqlEscape(q.getStringField(L"SaleItemID", L"")),
                       SqlEscape(q.getStringField(L"CompanyCode", L"")), SqlEscape(szBillCode),
                       SqlEscape(q.getStringField(L"SaleDate", L"")), SqlEscape(strNo), nMove, strNow, strNow);
            inserts.push_back(sql);
        }
    }
    q.finalize();
    for (const CString& s : inserts) db->ExecDML(s);
    return TRUE;
}

BOOL CVelDataCommon::IsIMEIRecorded(LPCTSTR szIMEI)
{
    // The same cleaning as in AddIMEI, so that a number is searched in the form in which it was
    // stored there.
    CString strNo = szIMEI ? szIMEI : L"";
    CUtil::GetSafeString(strNo);
    strNo.Trim();
    if (strNo.IsEmpty()) return FALSE;
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM T_ProdIMEI WHERE IMEINO='%s' AND (BillType='手动添加' OR BillType='进货单')",
               SqlEscape(strNo));
    CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
    const int n = q.eof() ? 0 : q.getIntField(0, 0);
    q.finalize();
    return n > 0 ? TRUE : FALSE;
}

BOOL CVelDataCommon::AddIMEI(LPCTSTR szProdID, LPCTSTR szProdItemID, LPCTSTR szIMEI, LPCTSTR szPassWord)
{
    CString strNo = szIMEI ? szIMEI : L"";
    CUtil::GetSafeString(strNo);
    strNo.Trim();
    if (strNo.IsEmpty()) return FALSE;
    const CString strNow = Now();
    CString sql;
    // A hand-added number belongs to no bill: BillCode stays empty and BillDate is the date part
    // of Now, its first ten characters.
    sql.Format(L"INSERT INTO T_ProdIMEI(ProdID,ProdItemID,BillType,BillCode,BillDate,IMEINO,IMEIPwd,IMEICount,CreateDate,"
               L"UpdateDate)VALUES('%s','%s','%s','','%s','%s','%s',1,'%s','%s');",
               SqlEscape(szProdID), SqlEscape(szProdItemID), L"手动添加", strNow.Left(10), SqlEscape(strNo),
               SqlEscape(szPassWord), strNow, strNow);
    CDBAdapter::GetInstance()->ExecDML(sql);
    return TRUE;
}
