// Money of sale bills that the save reads: later receipts, and the bill's
// business status.
#include "CustomerBLL.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "VelDataCommonBillHelpers.h"

using namespace vel::billdata;

double CCustomerBLL::GetSaleBillLaterRecAmount(LPCTSTR szSaleID)
{
    // Only lines of later receipts: a purchase payment's balance line, or a
    // deposit's use line, names a bill of another table by the same number.
    CString sql;
    sql.Format(L"Select Sum(ifnull(a.RecAmount,0)) as RecAmount from T_Receipts a inner join T_ReceiptsMain b on "
               L"a.MainBillID=b.ID Where a.AmountType=%d And a.BillType in(%d,%d) And b.BillType=%d And a.BillID = %d ;",
               2, 3, 19, 3, static_cast<int>(std::wcstol(szSaleID ? szSaleID : L"0", nullptr, 10)));
    return TextToNumber(FirstText(*CDBAdapter::GetInstance(), sql, L"0"));
}

CString CCustomerBLL::GetSaleBizStatus(LPCTSTR szBillCode)
{
    CString sql;
    sql.Format(L"select BizStatus from T_Sale where BillCode='%s' ", SqlEscape(szBillCode));
    return FirstText(*CDBAdapter::GetInstance(), sql);
}

int CCustomerBLL::SetSaleBizStatus(LPCTSTR szBillCode, LPCTSTR szStatus)
{
    CString sql;
    sql.Format(L"Update T_Sale Set BizStatus='%s' where BillCode='%s' ", SqlEscape(szStatus), SqlEscape(szBillCode));
    return CDBAdapter::GetInstance()->ExecDML(sql);
}
