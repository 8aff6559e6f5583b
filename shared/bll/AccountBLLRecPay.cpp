#include "AccountBLL.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "SqlEscape.h"
#include "VelDataCommon.h"
#include "VelDataCommonBillHelpers.h"

#include <vector>

int CAccountBLL::AccountSign(int nBillType)
{
    switch (nBillType) {
    case 1:  // sale receipt
    case 3:  // business receipt
    case 5:  // other income
    case 7:  // adjustment of the current amount, signed
    case 8:  // adjustment of the opening amount, signed
    case 9:  // service receipt
    case 10: // later service receipt
    case 11: // card receipt
    case 12: // later card receipt
    case 13: // transfer into the account
    case 17: // customer deposit
        return 1;
    default:
        return -1;
    }
}

double CAccountBLL::LineAmount(int nBillType, double dRecAmount, double dBalanceAmount)
{
    return nBillType == 17 || nBillType == 18 ? -dBalanceAmount : dRecAmount;
}

BOOL CAccountBLL::DeleteRecPayRecord(LPCTSTR szRecCode)
{
    const CString strCode = szRecCode ? szRecCode : L"";
    if (strCode.IsEmpty()) return FALSE;
    // Alone, the balances and the rows go together or not at all.
    return vel::db::RunWhole([&] { return DeleteRecPayStep(strCode) != FALSE; });
}

BOOL CAccountBLL::DeleteRecPayStep(const CString& strCode)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    struct Line {
        double amount;
        int account;
    };
    std::vector<Line> lines;
    CppSQLite3Query q =
        db->QueryBound(L"SELECT RecAmount,AccountID,BillType,BalanceAmount FROM T_Receipts WHERE RecCode=?", {strCode});
    for (; !q.eof(); q.nextRow()) {
        const int type = q.getIntField(2, 0);
        lines.push_back({AccountSign(type) * LineAmount(type, q.getFloatField(0, 0.0), q.getFloatField(3, 0.0)),
                         q.getIntField(1, 0)});
    }
    q.finalize();
    if (lines.empty()) return FALSE;

    // A record split over several accounts gives each account its own line back.
    for (const Line& l : lines)
        db->ExecBound(L"UPDATE T_Account SET CurAmount=IFNULL(CurAmount,0)-(?) WHERE AccID=?",
                      {CppSQLite3Value::Fixed(l.amount, 8), l.account});
    db->ExecBound(L"DELETE FROM T_ReceiptsMain WHERE RecCode=?", {strCode});
    db->ExecBound(L"DELETE FROM T_Receipts WHERE RecCode=?", {strCode});
    return TRUE;
}

BOOL CAccountBLL::DeleteRecPayByClientBillCode(LPCTSTR szClientBillCode, LPCTSTR szClientNo)
{
    const CString strCode = szClientBillCode ? szClientBillCode : L"";
    if (strCode.IsEmpty()) return FALSE;
    CString sql;
    sql.Format(L"SELECT RecCode FROM T_ReceiptsMain WHERE ClientBillCode='%s'  And ClientBillCode<>'' And ClientNo='%s'",
               SqlEscape(strCode), SqlEscape(szClientNo ? szClientNo : L""));
    const CString strRecCode = vel::billdata::FirstText(*CDBAdapter::GetInstance(), sql);
    if (strRecCode.IsEmpty()) return TRUE;
    // The mobile report drops the record; a record of what is about to go
    // would keep it there.
    CVelDataCommon::MakeMobRecFile(strRecCode, 1);
    DeleteRecPayRecord(strRecCode);
    return TRUE;
}
