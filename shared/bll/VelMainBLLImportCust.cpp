// CVelMainBLL: opening debt bills, opening points, and the customer and
// supplier import rows.
#include "VelMainBLL.h"

#include "MainBLLImportSupport.h"
#include "MainBLLSupport.h"
#include "OleDateTime.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <cmath>

using namespace vel::mainbll;

namespace {

// Stored together with kBaseCurName on each partner ImportNewCustomer adds; change the two as a
// pair.
const wchar_t kBaseCurID[] = L"d6e0b5daab6546948ef7019caa4109ee";
const wchar_t kBaseCurName[] = L"人民币";
// Stands in the product name column of the single line on an opening debt bill.
const wchar_t kDebtLine[] = L"期初欠款修改";

CString VelMainBLLImportCustToday() { return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime(), 0); }

// GetCurrentUser is handed the raw connection and not the Db() wrapper, so the lock is taken here
// and held until the name has been read.
CString OperatorName()
{
    int nID = 0;
    CString strName;
    auto hold = Db().Lock();
    CUtil::GetCurrentUser(&Db().m_db, nID, strName);
    return strName;
}

// nType 1 customer (opening sale bill), 2 supplier (opening purchase bill).
BOOL SetInitDebt(int nType, const CString& strName, double dDebt)
{
    const bool bSupplier = nType == 2;
    // The bill number series: 3 for purchases, 1 for sales. GetNewBillCode and IncBillCodeNo must
    // get the same index and date, or the wrong series would move on.
    const int nBillIndex = bSupplier ? 3 : 1;
    const CString strDate = VelMainBLLImportCustToday();
    const CString strUser = OperatorName();
    CString sql;
    // The kind is part of the search because a customer and a supplier may have the same name.
    // With no match the old debt counts as 0 and the partner code stays empty.
    sql.Format(L"select * from t_customer where CustName='%s'  And CustType=%d", Q(strName), nType);
    double dOld = 0;
    CString strCode;
    {
        CppSQLite3Query q = Db().ExecQuery(sql);
        if (!q.eof()) {
            dOld = q.getFloatField(L"InitAmount", 0);
            strCode = q.getStringField(L"CustCode", L"");
        }
    }
    // The bill carries the change, not the total: from 100 to 250 it is 150, from 100 to 40 it is
    // -60. InitAmount is only read here. The caller must store the new total afterwards, otherwise
    // a second call would bill the same difference again.
    const double dDiff = dDebt - dOld;
    // An unchanged debt is a success and makes no bill.
    if (dDiff == 0) return TRUE;
    const CString strRemark = bSupplier ? L"修改供应商期初欠款系统自动生成" : L"修改客户期初欠款系统自动生成";
    const CString strBillCode = Db().GetNewBillCode(nBillIndex, strDate, 0);
    CString strKey;
    if (bSupplier)
        strKey = CVelMainBLL::InsertPurchase(strBillCode, strDate, strCode, strName, strUser, strRemark, L"", dDiff, dDiff,
                                             1, 0, 0);
    else
        strKey = CVelMainBLL::InsertSaleBill(strBillCode, L"1", strDate, strCode, strName, strUser, strRemark, L"", L"",
                                             L"", L"", dDiff, dDiff, 1, 0, 0, 1);
    // The bill functions return the key as text. An empty text becomes 0 here, which agrees with
    // the test below.
    const int nKey = static_cast<int>(std::wcstol(strKey.GetString(), nullptr, 10));
    bool bLine = false;
    // One line of quantity 1 at price dDiff, so that the line amount equals the bill amount. The
    // line needs the header's key, so the header has to be inserted first.
    if (!strKey.IsEmpty() && strKey != L"0") {
        if (bSupplier)
            CVelMainBLL::InsertPurchaseItem(nKey, strBillCode, strCode, strName, kDebtLine, 1, dDiff, strDate, strRemark);
        else
            CVelMainBLL::InsertSaleItem(nKey, strBillCode, strCode, strName, kDebtLine, 1, dDiff, strDate, strRemark);
        bLine = true;
    }
    // The insert functions have no parameter for IsSystem, so header and line are marked in a
    // second step, found by the key just returned.
    if (bSupplier) {
        sql.Format(L"Update T_Purchase Set IsSystem = 1 where PurID=%d;", nKey);
        Db().ExecDML(sql);
        sql.Format(L"Update T_PurchaseList Set IsSystem = 1 where PurID=%d;", nKey);
        Db().ExecDML(sql);
    } else {
        sql.Format(L"Update T_Sale Set IsSystem = 1 where SaleID=%d;", nKey);
        Db().ExecDML(sql);
        sql.Format(L"Update T_SaleList Set IsSystem = 1 where SaleID=%d;", nKey);
        Db().ExecDML(sql);
    }
    // Comes after the bill is written, with the same arguments GetNewBillCode was given.
    Db().IncBillCodeNo(nBillIndex, strDate, 0);
    return bLine ? TRUE : FALSE;
}

// The id of the row the insert made: the highest id may be another writer's
// (the synchronisation worker, another machine's connection) by the time it
// is read.
CString InsertedID(const CString& insert)
{
    // The lock spans both calls. lastRowId belongs to the connection, so an insert by another
    // thread between the two would replace the value that is wanted.
    auto hold = Db().Lock();
    Db().ExecDML(insert);
    CString id;
    id.Format(L"%lld", static_cast<long long>(Db().m_db.lastRowId()));
    return id;
}

// Lets a short row be read as if its missing cells were empty. Only the upper bound is tested, so
// i must not be negative.
CString Cell(const CStringArray& arr, int i) { return i < arr.GetSize() ? arr[i] : CString(); }

} // namespace

// Like the customer version below, this posts a bill for the change only; storing dDebt as the
// partner's InitAmount is left to the caller.
BOOL CVelMainBLL::SetSupplierInitDebt(CString strName, double dDebt) { return SetInitDebt(2, strName, dDebt); }

BOOL CVelMainBLL::SetCustomerInitDebt(CString strName, double dDebt) { return SetInitDebt(1, strName, dDebt); }

// Writes the bill header alone and returns its new PurID as text; the lines are added afterwards
// with InsertPurchaseItem and that ID.
CString CVelMainBLL::InsertPurchase(CString strBillCode, CString strBillDate, CString strCompanyCode,
                                    CString strCompanyName, CString strUserName, CString strRemark,
                                    CString strSendAddr, double dBillAmount, double dDiscountAmount,
                                    double dDiscountRate, double dGetAmount, double dPayBillGetAmount)
{
    CString sql;
    sql.Format(L"Select ID from T_User where UserName='%s'", Q(strUserName));
    const int nUserID = static_cast<int>(ScalarDouble(sql));
    const CString strNow = CUtil::GetCurDateTimeString(1);
    // OweAmount is worked out from the discounted amount: 500 less 200 paid and 100 paid through
    // payment bills leaves 200 owed. Amounts are rounded to two decimals and the rate to six.
    sql.Format(L"Insert into T_Purchase(BillCode,BillDate,CompanyCode,CompanyName,BillAmount,DiscountAmount,DiscountRate,"
               L"GetAmount,PayBillGetAmount,OweAmount,UserID,UserName,Remark,SendAddr,CreateDate,LastUpdateDate)values("
               L"'%s','%s','%s','%s',%.02lf,%.02lf,%.06lf,%.02lf,%.02lf,%.02lf,%d,'%s','%s','%s','%s','%s');",
               Q(strBillCode), Q(strBillDate), Q(strCompanyCode), Q(strCompanyName), dBillAmount, dDiscountAmount,
               dDiscountRate, dGetAmount, dPayBillGetAmount, dDiscountAmount - dGetAmount - dPayBillGetAmount, nUserID,
               Q(strUserName), Q(strRemark), Q(strSendAddr), strNow, strNow);
    return InsertedID(sql);
}

// The sales counterpart of InsertPurchase, returning the new SaleID as text. The amounts passed in
// are for one copy and are stored that way, but the debt counts all copies: 3 copies of 100 with
// 50 received leave 250 owed. A caller with a single bill must therefore pass 1, since 0 would
// wipe out the debt.
CString CVelMainBLL::InsertSaleBill(CString strBillCode, CString strBillType, CString strBillDate,
                                    CString strCompanyCode, CString strCompanyName, CString strUserName,
                                    CString strRemark, CString strSendAddr, CString strEmpName,
                                    CString strPaymentType, CString strLogisticsName, double dBillAmount,
                                    double dDiscountAmount, double dDiscountRate, double dGetAmount,
                                    double dRecBillGetAmount, int nCopies)
{
    const CString strNow = CUtil::GetCurDateTimeString(1);
    CString sql;
    // strBillType arrives as text and is stored as a number. UserID and EmpID are written as 0, so
    // the operator and the employee are recorded by name only.
    sql.Format(L"Insert into T_Sale(BillCode,BillType,BillDate,CompanyCode,CompanyName,BillAmount,DiscountAmount,"
               L"DiscountRate,GetAmount,RecBillGetAmount,OweAmount,UserID,UserName,Remark,SendAddr,CreateDate,"
               L"LastUpdateDate,Copies,EmpID,EmpName,PaymentType,LogisticsName)values('%s',%d,'%s','%s','%s',%.02lf,"
               L"%.02lf,%.06lf,%.02lf,%.02lf,%.02lf,%d,'%s','%s','%s','%s','%s',%d,%d,'%s','%s','%s');",
               Q(strBillCode), static_cast<int>(std::wcstol(strBillType.GetString(), nullptr, 10)), Q(strBillDate),
               Q(strCompanyCode), Q(strCompanyName), dBillAmount, dDiscountAmount, dDiscountRate, dGetAmount,
               dRecBillGetAmount, nCopies * dDiscountAmount - dGetAmount - dRecBillGetAmount, 0, Q(strUserName),
               Q(strRemark), Q(strSendAddr), strNow, strNow, nCopies, 0, Q(strEmpName), Q(strPaymentType),
               Q(strLogisticsName));
    return InsertedID(sql);
}

// Adds a free-text line: product code, item ID and units stay empty. With the coefficient fixed at
// 1, the count and the shown count are the same, as are the two prices. The price keeps eight
// decimals while the amount is rounded to two, so 3 at 0.333 gives 1.00. The header's totals are
// not touched.
int CVelMainBLL::InsertPurchaseItem(int nPurID, CString strBillCode, CString strCompanyCode, CString strCompanyName,
                                    CString strProdName, double dCount, double dPrice, CString strBillDate,
                                    CString strRemark)
{
    CString sql;
    sql.Format(L"Insert into T_PurchaseList(PurID,PurBillCode,CompanyCode,CompanyName,ProdCode,ProdItemID,ProdSearchCode,"
               L"ProdName,ProdProperty,ProdUnitCode,ProdShowUnitCode,Coefficient,ProdCount,ProdShowCount,ProdPrice,"
               L"ProdShowPrice,ProdAmount,ProdDiscountPrice,ProdDiscountRate,BillDate,Remark,ProdPicture) values (%d,'%s',"
               L"'%s','%s','','','','%s','','','',%.08lf,%.08lf,%.08lf,%.08lf,%.08lf,%.02lf,%.08lf,%.08lf,'%s','%s','')",
               nPurID, Q(strBillCode), Q(strCompanyCode), Q(strCompanyName), Q(strProdName), 1.0, dCount, dCount, dPrice,
               dPrice, dCount * dPrice, dPrice, 1.0, Q(strBillDate), Q(strRemark));
    return Db().ExecDML(sql);
}

// The same kind of free-text line for a sale. It also fills the search code from the name, and
// sets one copy with no cost and no bonus.
int CVelMainBLL::InsertSaleItem(int nSaleID, CString strBillCode, CString strCompanyCode, CString strCompanyName,
                                CString strProdName, double dCount, double dPrice, CString strBillDate,
                                CString strRemark)
{
    CString sql;
    sql.Format(L"Insert into T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleSearchCode,"
               L"SaleContent,SaleProperty,SaleUnitCode,SaleShowUnitCode,Coefficient,SaleCount,SaleShowCount,SalePrice,"
               L"SaleShowPrice,SaleAmount,SaleDiscountPrice,SaleDiscountRate,SaleDate,Remark,SalePicture,Copies,SaleCost,"
               L"Bonus) values (%d,'%s','%s','%s','','','%s','%s','','','',%.08lf,%.08lf,%.08lf,%.08lf,%.08lf,%.02lf,"
               L"%.08lf,%.08lf,'%s','%s','',%d,%.02lf,%.02lf)",
               nSaleID, Q(strBillCode), Q(strCompanyCode), Q(strCompanyName), Q(CUtil::GetFirstLetter(strProdName)),
               Q(strProdName), 1.0, dCount, dCount, dPrice, dPrice, dCount * dPrice, dPrice, 1.0, Q(strBillDate),
               Q(strRemark), 1, 0.0, 0.0);
    return Db().ExecDML(sql);
}

// Adds one entry to the points history of a customer, with the code looked up by name. The total
// in T_Customer is not changed here; AddSaleScore does that as its next step. Exceptions end here
// and become FALSE, so the caller has only the result to test.
BOOL CVelMainBLL::InsertVipMemberScore(CString strName, CString strBillCode, int nType, double dAmount, double dScore,
                                       CString strRemark)
{
    try {
        CString sql;
        sql.Format(L"SELECT CustCode FROM T_Customer WHERE CustName='%s' AND CustType=1", Q(strName));
        const CString strCode = Scalar(sql);
        const CString strNow = CUtil::GetCurDateTimeString(1);
        sql.Format(L"INSERT INTO T_VipMemberScore(CompanyCode,CompanyName,ScoreBillCode,ScoreType,Amount,Score,Remark,"
                   L"CreateDate,UpdateDate) VALUES('%s','%s','%s',%d,%.06lf,%.06lf,'%s','%s','%s')",
                   Q(strCode), Q(strName), Q(strBillCode), nType, dAmount, dScore, Q(strRemark), strNow, strNow);
        return Db().ExecDML(sql) > -1 ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

// dScore is a change, not a new total, and it is added to both the history and InitScore. A change
// of 0 returns FALSE, which looks like a failure to the caller; the import functions therefore
// test for a difference before they call.
BOOL CVelMainBLL::AddSaleScore(CString strName, double dScore, CString strRemark)
{
    if (dScore == 0) return FALSE;
    const CString strDate = VelMainBLLImportCustToday();
    const CString strCode = Db().GetNewBillCode(9, strDate, 0);
    if (!InsertVipMemberScore(strName, strCode, 2, 0, dScore, strRemark)) return FALSE;
    CString sql;
    // A negative change works as well: -5 yields "InitScore+-5.00", which SQL reads as a
    // subtraction.
    sql.Format(L"Update T_Customer set InitScore=InitScore+%.02lf where CustName='%s' And CustType=1;", dScore, Q(strName));
    const BOOL bOK = Db().ExecDML(sql) > -1 ? TRUE : FALSE;
    // The bill number moves on only when both the history entry and the new total were written.
    if (bOK) Db().IncBillCodeNo(9, strDate, 0);
    return bOK;
}

// Returns the ID of the partner, or -1 when there is none, and puts the code into strCode. Test
// the result and not the code: in the variant that compares the phone too, strCode can be filled
// although the result is -1.
int CVelMainBLL::FindCustomer(int nType, CString strName, CString strTel, CString& strCode)
{
    strCode.Empty();
    int nResult = -1;
    // Without a match it leaves nResult and strCode as they are, so an earlier find survives. With
    // withResult false it reports only the code.
    auto byName = [&](const CString& name, bool withResult) {
        CString sql;
        sql.Format(L"Select ID,CustCode from T_Customer where CustName='%s' And CustType=%d ;", Q(name), nType);
        CppSQLite3Query q = Db().ExecQuery(sql);
        if (q.eof()) return;
        if (withResult) nResult = q.getIntField(0, -1);
        strCode = q.getStringField(1, L"");
    };
    // In this variant, partners of the same name are told apart by phone. Name and phone together
    // are tried first.
    if (CUtil::GetMemoryValue(L"_VELCUSTVER") == L"TAMWERIK") {
        CString sql;
        sql.Format(L"Select ID,CustCode from T_Customer where CustName='%s' And CustType=%d And Tel='%s';", Q(strName),
                   nType, Q(strTel));
        {
            CppSQLite3Query q = Db().ExecQuery(sql);
            if (!q.eof()) {
                nResult = q.getIntField(0, -1);
                strCode = q.getStringField(1, L"");
            }
        }
        if (nResult > 0) return nResult;
        // Here the name may belong to a partner with another phone, who may not be reported as the
        // match, hence false. If the name is taken, the form with the phone appended is tried: for
        // name A and phone 12 that is "A_12". If this is missing too, strCode still holds the code
        // of A while the result stays -1.
        byName(strName, false);
        if (!strCode.IsEmpty()) byName(strName + L"_" + strTel, true);
        return nResult;
    }
    // Elsewhere the name and the kind decide, and strTel plays no part.
    byName(strName, true);
    return nResult;
}

// Makes sure an imported level name exists in the level list. Levels are kept per kind, so the
// same name for customers and suppliers makes two rows.
static void EnsureLevel(const CString& strLevel, int nType)
{
    CString sql;
    sql.Format(L"select count(1) as Cnt from T_VipLevelSet where LevelName='%s' And LevelType=%d;", Q(strLevel), nType);
    if (static_cast<int>(ScalarDouble(sql)) > 0) return;
    sql.Format(L"insert into T_VipLevelSet(LevelName,SearchCode,LevelType) values('%s','%s',%d);", Q(strLevel),
               Q(CUtil::GetFirstLetter(strLevel)), nType);
    Db().ExecDML(sql);
}

// Cells 0 to 11 are name, contact, phone, fax, QQ, address, postcode, remark, opening debt,
// points, sex and birthday; 12 is the level and 13 the mobile number. The partner row must come
// first, because the debt and points steps look it up by name. The name is not checked for an
// existing partner, so the caller has to know that it is new.
BOOL CVelMainBLL::ImportNewCustomer(int nType, const CStringArray& arr, int bMobRecord)
{
    try {
        if (nType != 1 && nType != 2) return FALSE;
        if (arr.GetSize() < 12) return FALSE; // not a row of the partner sheet
        const bool bCust = nType == 1;
        // The default is for a sheet without the level column. A cell that is present but empty is
        // taken as it is.
        const CString strLevel = arr.GetSize() > 12 ? arr[12] : CString(bCust ? L"普通客户" : L"普通供应商");
        const CString strMobile = arr.GetSize() > 13 ? arr[13] : CString();
        // Ties the contact to the partner and finds the row again in the last UPDATE, where the
        // name might not be unique.
        const CString strCode = CUtil::GetMiliSecondTime();
        const CString strName = Cell(arr, 0), strContact = Cell(arr, 1);
        const CString strSearch = CUtil::GetFirstLetter(strName);
        const double dDebt = ToDouble(Cell(arr, 8));
        // Suppliers have no points, so cell 9 is ignored for them.
        const double dScore = bCust ? ToDouble(Cell(arr, 9)) : 0;
        const CString strNow = CUtil::GetCurDateTimeString(1);
        CString sql;
        // The mobile number goes to Email, the column the customer card and
        // list show as the mobile number.
        if (bCust)
            sql.Format(L"INSERT INTO T_Customer(CustType,CustCode,CustName,CurID,CurName,SearchCode,Tel,Fax,Email,QQ,Addr,"
                       L"PostCode,Remark,InitAmount,InitScore,Sex,BirthDay,VipTypeName,CreateDate,UpdateDate) VALUES(1,"
                       L"'%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s',0.0,%.08lf,%d,'%s','%s','%s','%s')",
                       Q(strCode), Q(strName), kBaseCurID, kBaseCurName, Q(strSearch), Q(Cell(arr, 2)), Q(Cell(arr, 3)),
                       Q(strMobile), Q(Cell(arr, 4)), Q(Cell(arr, 5)), Q(Cell(arr, 6)), Q(Cell(arr, 7)), dScore,
                       Cell(arr, 10) == L"男" ? 1 : 0, Q(Cell(arr, 11)), Q(strLevel), strNow, strNow);
        else
            sql.Format(L"INSERT INTO T_Customer(CustType,CustCode,CustName,CurID,CurName,SearchCode,Tel,Fax,Email,QQ,Addr,"
                       L"PostCode,Remark,InitAmount,VipTypeName,CreateDate,UpdateDate) VALUES(2,'%s','%s','%s','%s','%s',"
                       L"'%s','%s','%s','%s','%s','%s','%s',0,'%s','%s','%s')",
                       Q(strCode), Q(strName), kBaseCurID, kBaseCurName, Q(strSearch), Q(Cell(arr, 2)), Q(Cell(arr, 3)),
                       Q(strMobile), Q(Cell(arr, 4)), Q(Cell(arr, 5)), Q(Cell(arr, 6)), Q(Cell(arr, 7)), Q(strLevel),
                       strNow, strNow);
        Db().ExecDML(sql);
        EnsureLevel(strLevel, nType);
        const CString strContactSearch = CUtil::GetFirstLetter(strContact);
        // The contact is reached at both numbers, as the customer card writes
        // its first contact: the phone book lists a member known only by his
        // mobile too.
        CString strContactPhone = Cell(arr, 2);
        if (!strMobile.IsEmpty()) strContactPhone += L" " + strMobile;
        // With only a mobile number the text would start with the separating blank; this removes
        // it.
        strContactPhone.Trim();
        sql.Format(L"Insert into T_Contact(ContactName,SearchCode,CompanyCode,CompanyName,ContactPhone,ContactBirth,"
                   L"ContactQQ)values('%s','%s','%s','%s','%s','%s','%s');",
                   Q(strContact), Q(strContactSearch), Q(strCode), Q(strName), Q(strContactPhone), L"", Q(Cell(arr, 4)));
        Db().ExecDML(sql);
        // The contact just added: the newest of its name under this partner.
        sql.Format(L"select ID from T_Contact where ContactName='%s' and CompanyCode='%s' order by ID desc", Q(strContact),
                   Q(strCode));
        const int nContactID = static_cast<int>(ScalarDouble(sql));
        // 3 and 4 are paired with the names 客户 and 供应商, so ID and name have to be changed
        // together.
        sql.Format(L"Insert into T_ContactGroup(ContactID,ContactName,SearchCode,BaseTypeID,BaseTypeName)values(%d,'%s',"
                   L"'%s',%d,'%s');",
                   nContactID, Q(strContact), Q(strContactSearch), bCust ? 3 : 4, bCust ? L"客户" : L"供应商");
        Db().ExecDML(sql);
        // The partner was inserted with InitAmount 0, so the difference SetInitDebt finds is the
        // whole opening debt. Negative debts pass the test too, as the absolute value is compared.
        if (std::fabs(dDebt) > 0.0001) {
            const BOOL ok = bCust ? SetCustomerInitDebt(strName, dDebt) : SetSupplierInitDebt(strName, dDebt);
            if (!ok) {
                Log((bCust ? L"客户期初欠款失败！导入 " : L"供应商期初欠款失败！导入 ") + strName);
                return FALSE;
            }
        }
        if (bCust && std::fabs(dScore) > 0.0001) {
            CString strRemark;
            strRemark.Format(L"导入积分为[%.0lf]", dScore);
            if (!AddSaleScore(strName, dScore, strRemark)) {
                Log(L"客户期初积分失败！导入 " + strName);
                return FALSE;
            }
        }
        // Sets the final totals, and both need it. The debt helper leaves InitAmount at 0. The
        // points were inserted with the row and then added again by AddSaleScore: 100 became 200,
        // and this puts it back to 100. Points are rounded to whole numbers here.
        if (bCust)
            sql.Format(L"UPDATE T_Customer SET InitAmount=%0.2lf,InitScore=%0.0lf WHERE CustCode='%s'", dDebt, dScore,
                       Q(strCode));
        else
            sql.Format(L"UPDATE T_Customer SET InitAmount=%0.2lf WHERE CustCode='%s'", dDebt, Q(strCode));
        Db().ExecDML(sql);
        // The files come after the last UPDATE, when the row has its final debt and points.
        CVelDataCommon::MakeCustFile(strCode, 0, CString());
        if (bMobRecord) CVelDataCommon::MakeMobCustFile(strCode, 0);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// Updates a known partner from a sheet with another layout than ImportNewCustomer: contact is cell
// 2, phone 3, debt 10, points 11, level 14 and mobile 15. Bit i of nKeep means that the stored
// value wins over cell i: 1032, which is 1024 + 8, keeps the debt (bit 10) and the phone (bit 3).
BOOL CVelMainBLL::ImportUpdateCustomer(int nType, const CStringArray& arr, unsigned nKeep)
{
    if (nType < 1 || nType > 2) return FALSE;
    if (arr.GetSize() < 14) return FALSE; // not a row of the partner sheet
    const CString strName = Cell(arr, 0);
    // A sheet without the mobile column leaves the stored mobile number.
    if (arr.GetSize() <= 15) nKeep |= 1u << 15;
    auto keep = [nKeep](int field) { return (nKeep & (1u << field)) != 0; };
    try {
        // One row is all or nothing: the import around it goes on and commits
        // the rows that worked.
        Savepoint sp(L"ImportUpdateCustomer");
        // A missing level column gives the default level, which is then written unless bit 14 is
        // set. The missing mobile column is handled the other way, by keeping what is stored.
        const CString strLevel = arr.GetSize() > 14 ? arr[14] : CString(nType == 1 ? L"普通客户" : L"普通供应商");
        CString sql;
        // A customer and a supplier may share a name: only the partner of this
        // kind is the one updated.
        sql.Format(L"SELECT * FROM T_Customer WHERE CustName='%s' AND CustType=%d", Q(strName), nType);
        double dOldDebt = 0, dOldScore = 0;
        {
            CppSQLite3Query q = Db().ExecQuery(sql);
            if (q.eof()) {
                Log(L"导入更新的往来单位不存在 " + strName);
                return FALSE;
            }
            // Both old values are read before anything is written, because AddSaleScore changes
            // InitScore and the differences below need the original figures.
            dOldDebt = q.getFloatField(L"InitAmount", 0);
            dOldScore = q.getFloatField(L"InitScore", 0);
        }
        // A kept value is set to the old one. The difference is then zero, no bill or points entry
        // is made, and the UPDATE below writes the same figure back.
        const double dDebt = keep(10) ? dOldDebt : ToDouble(Cell(arr, 10));
        const double dScore = keep(11) ? dOldScore : ToDouble(Cell(arr, 11));
        // Must run before the UPDATE of T_Customer: SetInitDebt compares with the stored
        // InitAmount and would find no difference once the new one is there.
        if (std::fabs(dDebt - dOldDebt) > 0.0001) {
            const BOOL ok = nType == 1 ? SetCustomerInitDebt(strName, dDebt) : SetSupplierInitDebt(strName, dDebt);
            if (!ok) {
                Log(L"更新客户期初欠款失败！导入 " + strName);
                return FALSE;
            }
        }
        if (nType == 1) {
            // Only the change is posted: from 100 to 80 it is -20. AddSaleScore brings InitScore
            // to 80, and the UPDATE below then sets 80 as an absolute value, so the change is not
            // counted twice.
            const double dDiff = dScore - dOldScore;
            if (std::fabs(dDiff) > 0.001) {
                CString strRemark;
                strRemark.Format(L"初始积分从[%.0lf]调整为[%.0lf]", dOldScore, dScore);
                if (!AddSaleScore(strName, dDiff, strRemark)) {
                    Log(L"更新客户期初积分失败！导入 " + strName);
                    return FALSE;
                }
            }
        }
        // Only what the row carries is written over the stored partner.
        struct Column {
            int field;
            const wchar_t* name;
        };
        // The number is both the cell index and the bit in nKeep, so one entry decides what is
        // read and what can be kept. The names go into the SQL as they stand and must be real
        // columns. As on insert, the mobile number is stored in the mail column.
        static const Column kTexts[] = {{3, L"Tel"},      {4, L"Fax"},     {15, L"EMail"},      {5, L"QQ"},
                                        {6, L"Addr"},     {7, L"PostCode"}, {8, L"Remark"}, {14, L"VipTypeName"}};
        CString sets;
        for (const Column& c : kTexts) {
            if (keep(c.field)) continue;
            CString one;
            // The level is taken from strLevel, which holds the default when the column is
            // missing; Cell would give an empty text. The closing comma lets the pieces be joined
            // without a special case.
            one.Format(L"%s='%s',", c.name, Q(c.field == 14 ? strLevel : Cell(arr, c.field)).GetString());
            sets += one;
        }
        // The pieces end in a comma, so they fit in front of InitAmount in any number: with only
        // the phone written it reads "Tel='12',InitAmount=...", and with none the list simply
        // starts at InitAmount. They are passed as an argument and not as part of the format, so a
        // percent sign in a cell does no harm.
        sql.Format(L"UPDATE T_Customer SET CustName='%s',SearchCode='%s',%sInitAmount=%0.2lf,InitScore=%0.2lf,"
                   L"UpdateDate='%s' WHERE CustName='%s' AND CustType=%d",
                   Q(strName), Q(CUtil::GetFirstLetter(strName)), sets, dDebt, dScore, CUtil::GetCurDateTimeString(1),
                   Q(strName), nType);
        // Zero changed rows counts as a failure here, unlike in the other imports, since the
        // partner was found a moment ago.
        if (Db().ExecDML(sql) < 1) return FALSE;
        // The contact is found by partner name and contact name. With the phone kept, its number
        // is left alone as well. The result is not tested: a contact that is not there is neither
        // added nor treated as an error.
        if (keep(3))
            sql.Format(L"Update T_Contact set CompanyName='%s' where CompanyName='%s' And ContactName='%s'", Q(strName),
                       Q(strName), Q(Cell(arr, 2)));
        else
            sql.Format(L"Update T_Contact set CompanyName='%s',ContactPhone='%s' where CompanyName='%s' And "
                       L"ContactName='%s'",
                       Q(strName), Q(Cell(arr, 3)), Q(strName), Q(Cell(arr, 2)));
        Db().ExecDML(sql);
        // When the level is kept, strLevel was not written to the partner, so it must not be added
        // to the list either.
        if (!keep(14)) EnsureLevel(strLevel, nType);
        // The returns of FALSE after sp was created leave without this call, so the bills and
        // points already posted for the row are not kept.
        sp.Release();
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        // Database errors are logged with their own message, other exceptions only with the
        // partner's name. Neither leaves the function, so the caller can go on with the next row.
        LogSqlError(e.errorMessage(), L"ImportUpdateCustomer " + strName);
        return FALSE;
    } catch (...) {
        Log(L"ImportUpdateCustomer failed " + strName);
        return FALSE;
    }
}
