// A change of a supplier's initial owed amount or initial prepaid balance:
// booked as a system purchase bill or an opening deposit record, then the
// new amount stored. Both run inside the caller's one transaction, so a
// failure leaves neither the booking nor the new amount.
#include "SupplierBll.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"

namespace {

const int kInitOweBillKind = 3;    // "QCJHD"
const int kInitDepositKind = 7;    // "QCFKD"
const int kSupplierBllPurInitDeposit = 18;

} // namespace

int CSupplierBll::ModifyInitData(int nMode, LPCTSTR szName, double dNewAmount)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const CString date = CUtil::GetCurDateTimeString(1).Left(10);
    int userID = 0;
    CString user;
    CUtil::GetCurrentUser(&db.m_db, userID, user);
    const CString name = szName ? szName : L"";
    CString sql;
    sql.Format(L"select * from t_customer where CustName='%s'  And CustType=2", SqlEscape(name).GetString());
    double oldAmount = 0;
    CString code;
    {
        CppSQLite3Query q = db.ExecQuery(sql);
        if (!q.eof()) {
            oldAmount = q.getFloatField(nMode == 0 ? L"InitAmount" : L"InitBalAmount", 0.0);
            code = q.getStringField(L"CustCode", L"");
        }
    }
    const double diff = dNewAmount - oldAmount;
    if (diff == 0) return 1;
    int line = -1;
    if (nMode == 0) {
        const CString billCode = db.GetNewBillCode(kInitOweBillKind, date, 0);
        const CString purID = InsertPurchase(billCode, date, code, name, user, L"修改供应商期初欠款系统自动生成", L"",
                                             diff, diff, 1, 0, 0, 0, 0);
        if (!purID.IsEmpty() && purID != L"0") {
            PurLineRow r;
            r.purID = purID;
            r.billCode = billCode;
            r.companyCode = code;
            r.companyName = name;
            r.prodName = L"期初欠款修改";
            r.billDate = date;
            r.remark = L"修改供应商期初欠款系统自动生成";
            r.bookStock = false;
            r.orderID = L"0";
            // One piece at the difference, so that count times price is the bill's amount.
            r.count = r.showCount = 1;
            r.price = r.showPrice = r.amount = r.discountPrice = diff;
            line = InsertPurchaseItem(r);
        }
        const int id = vel::cust::ToInt(purID);
        sql.Format(L"Update T_Purchase Set IsSystem = 1 where PurID=%d;", id);
        db.ExecDML(sql);
        sql.Format(L"Update T_PurchaseList Set IsSystem = 1 where PurID=%d;", id);
        db.ExecDML(sql);
        db.IncBillCodeNo(kInitOweBillKind, date, 0);
    } else {
        const CString recCode = db.GetNewBillCode(kInitDepositKind, date, 0);
        const CString headID = InsertReceiptsMain(recCode, L"0", L"", kSupplierBllPurInitDeposit, code, name, user,
                                                  L"修改供应商期初数据系统自动添加", date, 0, -diff, 0);
        if (headID != L"0")
            line = InsertReceipts(headID, recCode, L"0", L"", kSupplierBllPurInitDeposit, code, name, 2, date,
                                  L"修改供应商期初数据系统自动添加", 0, L"", 4, L"付订金/欠款", 0, 0, 0, -diff);
        db.IncBillCodeNo(kInitDepositKind, date, 0);
    }
    return line <= 0 ? 0 : 1;
}

int CSupplierBll::UpdateSupplierField(LPCTSTR szName, LPCTSTR szColumn, double dValue)
{
    // Only the two initial amounts are columns this may set.
    const CString column = szColumn ? szColumn : L"";
    if (column != L"InitAmount" && column != L"InitBalAmount") return 0;
    CString sql;
    sql.Format(L"Update t_customer set %s=%.02lf where CustName='%s' And CustType=2", column.GetString(), dValue,
               SqlEscape(szName).GetString());
    return CDBAdapter::GetInstance()->ExecDML(sql) == -1 ? 0 : 1;
}
