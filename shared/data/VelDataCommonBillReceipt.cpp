/*
 * Books money coming in or going out as a receipt record: a head in T_ReceiptsMain, one line in
 * T_Receipts and a matching change of the account's balance. The step first settles account,
 * project and partner, creating the last two when they are missing, then takes back an old record
 * or obtains a new code, and only then writes the rows and moves the balance. It runs through
 * RunWhole because these writes belong together. The look-ups at the end read an exchange rate or
 * a single field and turn database errors into fallback values.
 */
#include "VelDataCommon.h"

#include "AccountBLL.h"
#include "DBAdapter.h"
#include "DBTransaction.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommonBillHelpers.h"

#include <cwchar>

using namespace vel::billdata;

namespace {

// Seeded base currency of partners created here.
const LPCTSTR kVelDataCommonBillReceiptBaseCurID = L"d6e0b5daab6546948ef7019caa4109ee";
const LPCTSTR kVelDataCommonBillReceiptBaseCurName = L"人民币";

// Kinds of code number. GetNewBillCode and the later IncBillCodeNo must get the same kind, or the
// code is taken from one series and counted in another.
const int kCodeReceipt = 4;  // "SKD"
const int kCodePayment = 6;  // "FKD"
const int kCodeTransfer = 8; // "SDTZ"

BOOL SaveBillReceiptStep(int nBillType, LPCTSTR szRecCode, LPCTSTR szBillCode, LPCTSTR szAccName,
                         LPCTSTR szProjectName, LPCTSTR szDate, LPCTSTR szRemark, LPCTSTR szCompanyName,
                         double dAmount, int nAccountID);

} // namespace

BOOL CVelDataCommon::SaveBillReceipt(int nBillType, LPCTSTR szRecCode, LPCTSTR szBillCode, LPCTSTR szAccName,
                                     LPCTSTR szProjectName, LPCTSTR szDate, LPCTSTR szRemark,
                                     LPCTSTR szCompanyName, double dAmount, int nAccountID)
{
    // A record saved again is first taken back: alone, both go in one
    // transaction, so that a failure part-way never loses the old record.
    return vel::db::RunWhole([&] {
        // FALSE from the step becomes false for RunWhole; database errors leave the step as
        // exceptions instead.
        return SaveBillReceiptStep(nBillType, szRecCode, szBillCode, szAccName, szProjectName, szDate, szRemark,
                                   szCompanyName, dAmount, nAccountID) != FALSE;
    });
}

namespace {

BOOL SaveBillReceiptStep(int nBillType, LPCTSTR szRecCode, LPCTSTR szBillCode, LPCTSTR szAccName,
                         LPCTSTR szProjectName, LPCTSTR szDate, LPCTSTR szRemark, LPCTSTR szCompanyName,
                         double dAmount, int nAccountID)
{
    if (nBillType != 5 && nBillType != 6 && nBillType != 13 && nBillType != 14) return FALSE;
    // Nothing to book counts as success, and no row is written. Negative amounts go on with their
    // sign: -50 under type 5 lowers the balance by 50.
    if (dAmount == 0) return TRUE;
    // Types 5 and 13 bring money in, 6 and 14 take it out. This one flag later picks the account
    // type of a new project, the partner type, the code series and the sign of the balance change,
    // so these cannot disagree.
    const bool bIn = nBillType == 5 || nBillType == 13;
    const CString strAccName = szAccName ? szAccName : L"";
    const CString strProject = szProjectName ? szProjectName : L"";
    const CString strCompany = szCompanyName ? szCompanyName : L"";
    const CString strDate = szDate ? szDate : L"";
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString sql;

    // Kept statements: a purchase save books its fees through here.
    CString strAccID;
    // An account id wins over a name, and the default account serves only when neither is given.
    // In the first two branches sql is just the readable statement for the log below; the bound
    // one does the look-up.
    if (nAccountID > 0) {
        sql.Format(L"SELECT AccID FROM T_Account WHERE AccID=%d", nAccountID);
        strAccID = db->ScalarBound(L"SELECT AccID FROM T_Account WHERE AccID=?", {nAccountID}, L"0");
    } else if (!strAccName.IsEmpty()) {
        sql.Format(L"SELECT AccID FROM T_Account WHERE AccName='%s'", SqlEscape(strAccName));
        strAccID = db->ScalarBound(L"SELECT AccID FROM T_Account WHERE AccName=?", {strAccName}, L"0");
    } else {
        sql = L"SELECT AccID FROM T_Account WHERE IsDefault=1";
        strAccID = FirstText(*db, sql, L"0");
    }
    // Money booked on no account would be reported as booked and be lost.
    const int nAccID = static_cast<int>(std::wcstol(strAccID.GetString(), nullptr, 10));
    // A look-up without a result yields "0" and ends here, before anything has been written.
    if (nAccID <= 0) {
        Log(CString(L"CVelDataCommon::SaveBillReceipt:没有账户 ") + sql);
        return FALSE;
    }

    // The fallback name only serves to find or create the project; the receipt line below stores
    // strProject as the caller gave it.
    const CString strProjectName = strProject.IsEmpty() ? CString(L"其他经营支出") : strProject;
    CString strProjectID = db->ScalarBound(L"SELECT ID FROM T_Project WHERE ProjectName=?", {strProjectName});
    if (strProjectID.IsEmpty()) {
        // The next id is taken inside the insert itself.
        CString strName = strProjectName;
        sql.Format(L"INSERT INTO  [T_Project](ID,[ProjectName] ,[ProjectType] ,[SearchCode] ,[AccountType], [IsSystem] "
                   L",[CreateDate] ,[LastUpdateDate]) SELECT IFNULL(MAX(ID),0)+1,'%s',3,'%s','%s',1,'%s','%s' FROM "
                   L"T_Project;",
                   SqlEscape(strName), SqlEscape(CUtil::GetFirstLetter(strName)), bIn ? L"收入" : L"支出", SqlEscape(strDate),
                   SqlEscape(strDate));
        // The statement works out the ID, so its value is not known here. The row is found again
        // by its rowid and the ID read back: with 41 as the highest ID the new project gets 42,
        // and in an empty table 1.
        const long long rowid = InsertRow(*db, sql);
        sql.Format(L"SELECT ID FROM T_Project WHERE rowid=%lld", rowid);
        strProjectID = db->ExecForScalarStr(sql);
    }
    const int nProjectID = static_cast<int>(std::wcstol(strProjectID.GetString(), nullptr, 10));

    CString strCompanyCode;
    if (!strCompany.IsEmpty()) {
        // Partners are matched by name and type together. A name known only as type 2 is not found
        // for incoming money, and a second partner of type 1 is created under it. Without a name
        // no partner is made and the code stays empty.
        const int nCustType = bIn ? 1 : 2;
        CppSQLite3Query q =
            db->QueryBound(L"SELECT CustCode FROM T_Customer WHERE CustName=? And CustType=?", {strCompany, nCustType});
        if (!q.eof()) strCompanyCode = q.getStringField(0, L"");
        q.finalize();
        if (strCompanyCode.IsEmpty()) {
            strCompanyCode = CUtil::GetMiliSecondTime();
            sql.Format(L"Insert into T_Customer(CustType,CustCode,CustName,SearchCode,CurID,CurName)values(%d,'%s','%s',"
                       L"'%s','%s','%s');",
                       nCustType, strCompanyCode, SqlEscape(strCompany), SqlEscape(CUtil::GetFirstLetter(strCompany)),
                       kVelDataCommonBillReceiptBaseCurID, kVelDataCommonBillReceiptBaseCurName);
            db->ExecDML(sql);
        }
    }

    CString strRecCode = szRecCode ? szRecCode : L"";
    bool bNewCode = false;
    // A given code is kept for the new rows, so the old record has to go before they are inserted;
    // afterwards both would carry the same code.
    if (!strRecCode.IsEmpty()) {
        // The record saved again: the old one is taken back first, every
        // line off its own account in its own direction.
        CAccountBLL().DeleteRecPayRecord(strRecCode);
    } else {
        strRecCode = db->GetNewBillCode(bIn ? kCodeReceipt : kCodePayment, strDate, 0);
        bNewCode = true;
    }

    const CString strNow = Now();
    CString strIsClient = CUtil::GetMemoryValue(L"_ISCLIENT");
    // Missing shared values have defaults: an empty _ISCLIENT counts as 0, and an empty _CURLOGIN
    // books the record under user 1.
    const int nIsClient = strIsClient.IsEmpty() ? 0 : static_cast<int>(std::wcstol(strIsClient.GetString(), nullptr, 10));
    const CString strMachNo = CUtil::GetMemoryValue(L"MACHNO");
    const CString strLogin = CUtil::GetMemoryValue(L"_CURLOGIN");
    const int nUserID = strLogin.IsEmpty() ? 1 : static_cast<int>(std::wcstol(strLogin.GetString(), nullptr, 10));

    using V = CppSQLite3Value;
    const CString strBillCode = szBillCode ? szBillCode : L"", strRemark = szRemark ? szRemark : L"";
    CString strBillType;
    strBillType.Format(L"%d", nBillType); // the head's type goes in as text, as it always did
    long long nMainID = 0;
    {
        // The same hold as in InsertRow, done by hand because that helper takes finished text and
        // not bound values. Another insert on this connection before the read would give the wrong
        // id, and the line below would hang on a foreign head.
        auto hold = db->Lock();
        // BillID is a literal 0, so the values skip that column and otherwise follow the column
        // list. The record's own code is stored twice, as RecCode and as ClientBillCode, the
        // latter forming the origin mark together with the machine number.
        db->ExecBound(L"INSERT INTO T_ReceiptsMain(BillType,BillID,BillCode,RecCode,CompanyCode,CompanyName,RecAmount,"
                      L"RecDate,Remark,UserID,CreateDate,LastUpdateDate,IsClient,ClientBillCode,ClientNo,FileKey) "
                      L"VALUES(?,0,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                      {strBillType, strBillCode, strRecCode, strCompanyCode, strCompany, V::Fixed(dAmount, 8), strDate,
                       strRemark, nUserID, strNow, strNow, nIsClient, strRecCode, strMachNo,
                       CUtil::GetMiliSecondTime()});
        nMainID = db->m_db.lastInsertRowId();
    }

    // MainBillID ties the line to the head just written. Head, line and balance all take the
    // amount through the same Fixed call with 8, so they agree.
    db->ExecBound(L"INSERT INTO T_Receipts(BillType,BillID,BillCode,MainBillID,RecCode,CompanyCode,CompanyName,RecAmount,"
                  L"RecDate,Remark,AccountID,AccountName,ProjectID,ProjectName,CreateDate,LastUpdateDate,IsClient,"
                  L"ClientBillCode,ClientNo) VALUES(?,0,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                  {nBillType, strBillCode, nMainID, strRecCode, strCompanyCode, strCompany, V::Fixed(dAmount, 8),
                   strDate, strRemark, nAccID, strAccName, nProjectID, strProject, strNow, strNow, nIsClient,
                   strRecCode, strMachNo});

    sql.Format(L"UPDATE T_Account Set CurAmount=IFNULL(CurAmount,0)%s(%0.8lf) WHERE AccID=%d", bIn ? L"+" : L"-",
               dAmount, nAccID);
    // An empty balance counts as 0. With 1000 on the account, an amount of 250 leaves 1250 when it
    // comes in and 750 when it goes out.
    const int moved = bIn ? db->ExecBound(L"UPDATE T_Account Set CurAmount=IFNULL(CurAmount,0)+(?) WHERE AccID=?",
                                          {V::Fixed(dAmount, 8), nAccID})
                          : db->ExecBound(L"UPDATE T_Account Set CurAmount=IFNULL(CurAmount,0)-(?) WHERE AccID=?",
                                          {V::Fixed(dAmount, 8), nAccID});
    // Head and line are already in place, so a balance that did not move is raised as an error and
    // not passed over; the steps below are not reached.
    if (moved <= 0) throw CppSQLite3Exception(CPPSQLITE_ERROR, L"account not moved");

    // A code obtained above is counted under its own kind and date. Types 13 and 14 that bring
    // their code count under kCodeTransfer, while 5 and 6 with a given code count nothing.
    if (bNewCode) {
        db->IncBillCodeNo(bIn ? kCodeReceipt : kCodePayment, strDate, 0);
    } else if (nBillType == 13 || nBillType == 14) {
        db->IncBillCodeNo(kCodeTransfer, strDate, 0);
    }
    // A record that came from the host is not sent back to it.
    if (!IsSet(L"_CLIENT_UPDATE")) CVelDataCommon::MakeRecBillFile(strRecCode, 1, CString());
    // Made for every booked record, including one that came from the host.
    CVelDataCommon::MakeMobRecFile(strRecCode, 0);
    return TRUE;
}

} // namespace

// An unknown account, or one whose currency has no rate, gives empty text and so 0. Only a
// database error gives 1.
double CVelDataCommon::GetAccountRateByName(LPCTSTR szAccName)
{
    const CString sql =
        L"select b.ExRate from T_Account a left join T_Currency b on a.CurID=b.CurID where a.AccName=?;";
    try {
        CString strRate;
        CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(sql, {CString(szAccName ? szAccName : L"")});
        if (!q.eof()) strRate = q.getStringField(0, L"");
        q.finalize();
        strRate.Trim();
        return TextToNumber(strRate);
    } catch (CppSQLite3Exception&) {
        CString strLog;
        strLog.Format(L"%s:Error + %s", L"CVelDataCommon::GetAccountRateByName", sql);
        Log(strLog);
        return 1.0;
    }
}

// Reads the field from the first matching row, trimmed. Empty text can mean no row, an empty field
// or a logged database error. Table and column names enter the statement as they stand; only the
// key value is escaped.
CString CVelDataCommon::GetTableFieldStr(LPCTSTR szField, LPCTSTR szTable, LPCTSTR szKeyField, LPCTSTR szKeyVal)
{
    CString sql;
    sql.Format(L"Select %s from %s where %s='%s';", szField, szTable, szKeyField, SqlEscape(szKeyVal));
    try {
        CString strVal;
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
        if (!q.eof()) strVal = q.getStringField(0, L"");
        q.finalize();
        strVal.Trim();
        return strVal;
    } catch (CppSQLite3Exception&) {
        CString strLog;
        strLog.Format(L"%s:Error +%s", L"CVelDataCommon::GetTableFieldStr", sql);
        Log(strLog);
        return CString();
    }
}

CString CVelDataCommon::GetFieldByFileKey(LPCTSTR szFileKey, LPCTSTR szTable, LPCTSTR szField)
{
    const CString strKey = szFileKey ? szFileKey : L"";
    if (strKey.IsEmpty()) return L"0";
    // The key bound: one prepared statement per table and column, which
    // every received bill, receipt and number take-over runs.
    CString sql;
    sql.Format(L"Select %s from %s where FileKey=? and FileKey<>''", szField, szTable);
    try {
        // "0" stands for no row, as it does for an empty key or a database error. A row whose
        // field is null gives empty text instead, and unlike GetTableFieldStr the value is not
        // trimmed.
        CString strVal = L"0";
        CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(sql, {strKey});
        if (!q.eof()) strVal = q.getStringField(0, L"");
        q.finalize();
        return strVal;
    } catch (CppSQLite3Exception&) {
        return L"0";
    }
}
