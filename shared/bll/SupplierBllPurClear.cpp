// Clearing a supplier's opening data, a repair of payment rows without their
// header, and one integer column of a contact.
#include "SupplierBll.h"

#include "ProductBLLProdCommon.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"

#include <cwctype>
#include <vector>

int CSupplierBll::ClearSupplierInitData(LPCTSTR szName)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const CString name = SqlEscape(szName);
    try {
        // Whole or not at all, also inside a caller's transaction.
        vel::prod::ProdSavepoint txn(L"ClearSupplierInitData");
        CString sql;
        // Only the supplier's own opening bills: a customer may have its name.
        sql.Format(L"select PurID from T_Purchase where IsSystem=1 And CompanyName='%s' And CompanyCode IN (SELECT "
                   L"CustCode FROM T_Customer WHERE CustType=2 AND CustName='%s')",
                   name.GetString(), name.GetString());
        std::vector<CString> ids;
        {
            CppSQLite3Query q = db.ExecQuery(sql);
            for (; !q.eof(); q.nextRow()) ids.emplace_back(q.getStringField(0, L""));
        }
        for (const CString& id : ids)
            if (!DeletePurBill(id, 0, 1)) return 0;
        sql.Format(L"Update T_Customer set CurAmount=CurAmount+InitAmount where CustType=2 And CustName='%s'",
                   name.GetString());
        db.ExecDML(sql);
        sql.Format(L"Update T_Customer set InitBalAmount = 0,InitAmount = 0 where CustType=2 And CustName ='%s';",
                   name.GetString());
        db.ExecDML(sql);
        // The supplier's opening deposit records (header kind 18), not a
        // customer's of the same name.
        sql.Format(L"delete from T_Receipts where CompanyName='%s' and BillID=0 And substr(RecCode,1,5)='QCFKD' And "
                   L"RecCode IN (SELECT RecCode FROM T_ReceiptsMain WHERE BillType=18);",
                   name.GetString());
        db.ExecDML(sql);
        sql.Format(L"delete from T_ReceiptsMain where CompanyName='%s' and BillID=0 And substr(RecCode,1,5)='QCFKD' And "
                   L"BillType=18;",
                   name.GetString());
        db.ExecDML(sql);
        txn.Commit();
        return 1;
    } catch (...) {
        return 0;
    }
}

void CSupplierBll::RepairReceiptMainBillID()
{
    try {
        // The header's id, found by the record code; never the code itself.
        CDBAdapter::GetInstance()->ExecDML(
            L"Update T_Receipts Set MainBillID=(SELECT B.ID FROM T_ReceiptsMain B WHERE B.RecCode=T_Receipts.RecCode) "
            L"where MainBillID=0 AND RecCode IN (SELECT RecCode FROM T_ReceiptsMain);");
    } catch (...) {
        CSuperLog::WriteLog(L"修正期初数据失败", 1, true);
    }
}

void CSupplierBll::UpdateContactField(int nContactID, LPCTSTR szColumn, int nValue)
{
    // The column is a name from the code: only a plain name is taken.
    const CString column = szColumn ? szColumn : L"";
    if (column.IsEmpty()) return;
    for (int i = 0; i < column.GetLength(); ++i)
        if (!std::iswalnum(column[i]) && column[i] != L'_') return;
    CString sql;
    sql.Format(L"update T_Contact set %s=%d where ID=%d ;", column.GetString(), nValue, nContactID);
    try {
        CDBAdapter::GetInstance()->ExecDML(sql);
    } catch (...) {
    }
}
