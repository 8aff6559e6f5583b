// A customer's opening debt and prepaid balance: a change is written as an
// opening document of the difference, never as a bare overwrite.
#include "CustomerBLL.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"

namespace {

CDBAdapter* CustomerBLLInitAmountDB() { return CDBAdapter::GetInstance(); }

// Bill-number series of opening sale bills and opening receipts.
const int kOpeningSaleCodeType = 1;
const int kOpeningReceiptCodeType = 5;

} // namespace

// Posts only the difference between dAmount and the stored opening value: going from 100 to 250
// posts 150. Mode 1 compares with InitBalAmount and writes a receipt; other modes compare with
// InitAmount and write a sale bill. The result is 1 when the line was written or nothing changed,
// and 0 when the customer is missing or an insert failed.
int CCustomerBLL::ChangeInitialAmount(int nMode, LPCTSTR szCustName, double dAmount)
{
    const CString name(szCustName ? szCustName : L"");
    CString sql;
    sql.Format(L"select * from t_customer where CustName='%s'  And CustType=1", SqlEscape(name).GetString());
    CString code;
    double stored = 0;
    {
        // The block ends the read before any document is written; code and stored are copied out
        // for the steps after it.
        CppSQLite3Query q = CustomerBLLInitAmountDB()->ExecQuery(sql);
        if (q.eof()) return 0;
        code = q.getStringField(L"CustCode", L"");
        stored = q.getFloatField(nMode == 1 ? L"InitBalAmount" : L"InitAmount");
    }
    const double d = dAmount - stored;
    if (d == 0) return 1;
    const CString today = vel::cust::TodayText();
    int userID = 0;
    CString user;
    CUtil::GetCurrentUser(&CustomerBLLInitAmountDB()->m_db, userID, user);

    if (nMode == 1) {
        // Drawing the number and moving the series on are two calls, so IncBillCodeNo below must
        // get the same type and day as this one.
        const CString recCode = CustomerBLLInitAmountDB()->GetNewBillCode(kOpeningReceiptCodeType, today, 0);
        const CString remark = L"修改客户期初数据系统自动添加";
        // The receipt carries the difference with its sign turned: a balance raised from 100 to
        // 300 gives d = 200 and an amount of -200.
        const CString head =
            InsertReceiptMain(recCode, L"0", L"", 17, code, name, user, remark, today, 0, -d, 0, 0);
        int line = -1;
        if (!head.IsEmpty() && head != L"0")
            line = InsertReceiptItem(head, recCode, L"0", L"", 17, code, name, 2, today, remark, 0, L"", 3,
                                     L"收订金/欠款", 0, 0, 0, -d, 0);
        CustomerBLLInitAmountDB()->IncBillCodeNo(kOpeningReceiptCodeType, today, 0);
        return line > 0 ? 1 : 0;
    }
    const CString billCode = CustomerBLLInitAmountDB()->GetNewBillCode(kOpeningSaleCodeType, today, 0);
    const CString saleID = InsertSaleMain(billCode, L"1", today, code, name, user, L"修改客户期初欠款系统自动生成", L"", L"",
                                          L"", L"", d, d, 1, 0, 0, 1, 0);
    // Stays -1 when the header insert gave no usable ID, which turns into a result of 0 at the
    // end.
    int line = -1;
    if (!saleID.IsEmpty() && saleID != L"0") {
        const int id = vel::cust::ToInt(saleID);
        line = InsertSaleItem(id, billCode, code, name, L"", L"期初欠款修改", L"", L"", L"", L"", today, L"", L"", L"",
                              L"", L"", 0, 1, 1, 1, d, d, d, d, 1, 1, 0, 0, 0);
        // Both updates match by SaleID, so they have to run after the line is inserted, or
        // T_SaleList would have no row to mark.
        sql.Format(L"Update T_Sale Set IsSystem = 1 where SaleID=%d;", id);
        CustomerBLLInitAmountDB()->ExecDML(sql);
        sql.Format(L"Update T_SaleList Set IsSystem = 1 where SaleID=%d;", id);
        CustomerBLLInitAmountDB()->ExecDML(sql);
    }
    CustomerBLLInitAmountDB()->IncBillCodeNo(kOpeningSaleCodeType, today, 0);
    return line > 0 ? 1 : 0;
}

// A plain write of one column, with no document behind it. The value is stored with two decimals,
// and the result is 1 whether or not a customer matched.
int CCustomerBLL::UpdateCustAmountField(LPCTSTR szCustName, LPCTSTR szField, double dValue)
{
    // The column is the caller's own (InitAmount, InitBalAmount, ...), never a user's text.
    CString sql;
    sql.Format(L"Update t_customer set %s=%.02lf where CustName='%s'  And CustType=1", szField, dValue,
               SqlEscape(szCustName ? szCustName : L"").GetString());
    CustomerBLLInitAmountDB()->ExecDML(sql);
    return 1;
}
