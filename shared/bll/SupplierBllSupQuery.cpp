// Payables: what is owed to suppliers, their payment and deposit records.
#include "SupplierBll.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "CustomerBLLCustCommon.h"
#include "SuperLog.h"

namespace {

CDBAdapter& SupplierBllSupQueryDb() { return *CDBAdapter::GetInstance(); }

// BillType numbers as stored in T_Receipts and T_ReceiptsMain. They are written into the
// statements below with %d, so a changed number here would stop matching the rows already saved.
const int kPurPayment = 2;
const int kLaterPayment = 4;
const int kSupplierBllSupQueryDeposit = 18;
const int kSupplierBllSupQueryFromBalance = 19;

// Runs a list statement for the screens: when ExecQuery raises, the operation name and the full
// SQL go to the log and the caller gets a default-constructed query object instead of the
// exception.
CppSQLite3Query Logged(LPCTSTR szOperation, const CString& sql)
{
    try {
        return SupplierBllSupQueryDb().ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        CString text;
        text.Format(L"%s_Error SQL:%s", szOperation, sql.GetString());
        CSuperLog::WriteLog(text, 1, true);
        return CppSQLite3Query();
    }
}

} // namespace

// Joins three parts into one list: opening debts (type 1), purchase bills with something owed
// (type 2) and deposits (type 5), sorted by type first and date second. Opening debts appear
// whatever szDate is. A deposit's LeaveAmount is the sum of its lines' BalanceAmount, so one whose
// lines add up to zero, or that has no lines, drops out at LeaveAmount<>0.
CppSQLite3Query CSupplierBll::GetSupOweList(LPCTSTR szName, LPCTSTR szDate, int bOnlyDue)
{
    CString cur;
    {
        CppSQLite3Query q = GetSupplierByName(szName);
        if (!q.eof()) cur = q.getStringField(L"CurName", L"");
    }
    // The supplier's currency is the fallback for bills whose T_BillExtend row is absent or has
    // none; deposit rows always show it.
    if (cur.IsEmpty()) cur = L"人民币";
    const CString eCur = SqlEscape(cur), eDate = SqlEscape(szDate);
    CString filter;
    // A bill is due once its age reaches PaymentTime: billed on 1 January with 30 days, it is 30
    // days old and listed on 31 January, but not on 30 January at 29 days. A null PaymentTime
    // counts as 0. This condition goes into the purchase part alone; deposits are cut off by
    // RecDate in both modes.
    if (bOnlyDue)
        filter.Format(L" And (julianday('%s')-julianday(a.BillDate))>= IFNULL(b.PaymentTime,0)", eDate.GetString());
    else
        filter.Format(L" And BillDate <= '%s' ", eDate.GetString());
    // Each part filters by the supplier itself, so the indexes on the
    // partner's name serve it.
    const CString eName = SqlEscape(szName);
    CString sql;
    sql.Format(L"select * from ( select 1 as type,'期初' as TypeName,IFNULL(b.CurName,'%s') as CurName,PurID,'———' as "
               L"BillDate,'期初' as BillCode,CompanyName,DiscountAmount,  (GetAmount+PayBillGetAmount) as GetAmount,"
               L"OweAmount as LeaveAmount   from T_Purchase a left join T_BillExtend b on a.BillCode = b.BillID where "
               L"a.CompanyName='%s' And IsSystem=1 And OweAmount<>0  Union All   select 2 as type,'进货' as TypeName,"
               L"IFNULL(b.CurName,'%s') as CurName,PurID,BillDate,BillCode,CompanyName,DiscountAmount,  "
               L"(GetAmount+PayBillGetAmount) as GetAmount,OweAmount as LeaveAmount   from T_Purchase a left join "
               L"T_BillExtend b on a.BillCode=b.BillID  where a.CompanyName='%s' And IsSystem=0  And OweAmount<>0 %s   "
               L"Union All   select 5 as type,'订金' as TypeName,'%s',a.ID as SaleID,a.RecDate,a.RecCode,a.CompanyName,"
               L"(-1)*a.RecAmount as DiscountAmount,  sum(case when b.BillType in(%d,%d) then b.BalanceAmount else 0 "
               L"end) as GetAmount,sum(b.BalanceAmount) as LeaveAmount  from T_ReceiptsMain a left join T_Receipts b On "
               L"b.RecCode=a.RecCode where a.CompanyName='%s' And a.BillType = %d And  a.RecDate <= '%s'  group by "
               L"a.ID)  t  where CompanyName='%s' And LeaveAmount<>0  Order by type,BillDate",
               eCur.GetString(), eName.GetString(), eCur.GetString(), eName.GetString(), filter.GetString(),
               eCur.GetString(), kPurPayment, kLaterPayment, eName.GetString(), kSupplierBllSupQueryDeposit, eDate.GetString(),
               eName.GetString());
    return Logged(L"CSupplierBll::GetSupOweList", sql);
}

// Lists the payment lines behind one row of GetSupOweList. Kind 5, the deposit type there, takes
// szCode as a receipt code and shows each line's BalanceAmount under the name RecAmount, with the
// type test on the line itself. Any other kind takes it as a bill code and tests the type of the
// receipt head. The BillCode<>'' test keeps an empty code from matching all lines that name no
// bill.
CppSQLite3Query CSupplierBll::GetPurRecepts(LPCTSTR szCode, int nKind)
{
    CString sql;
    if (nKind == 5)
        sql.Format(L"select a.ID,c.AccName,a.RecDate,a.RecCode,IFNULL(a.BalanceAmount,0) as RecAmount,a.Remark,"
                   L"b.UserName from T_Receipts a left join T_ReceiptsMain b on a.RecCode=b.RecCode left join T_Account "
                   L"c on a.AccountID=c.AccID where a.RecCode='%s' And a.BillType in(%d,%d) order by a.ID",
                   SqlEscape(szCode).GetString(), kPurPayment, kLaterPayment);
    else
        sql.Format(L"select a.ID,c.AccName,a.RecDate,a.RecCode,IFNULL(a.RecAmount,0) as RecAmount,a.Remark,b.UserName "
                   L"from T_Receipts a inner join T_ReceiptsMain b on a.RecCode=b.RecCode left join T_Account c on "
                   L"a.AccountID=c.AccID where a.BillCode='%s' And a.BillCode<>'' And b.BillType in(%d,%d) order by a.ID",
                   SqlEscape(szCode).GetString(), kPurPayment, kLaterPayment);
    return Logged(L"CSupplierBll::GetPurRecepts", sql);
}

// Gives one row for each receipt head. With min() as the only aggregate, SQLite takes the other
// plain columns of a from the line that holds the smallest BalanceAmount, so adding a second
// aggregate could change which line is shown. The match conditions stand outside the grouping and
// therefore see only that chosen line.
CppSQLite3Query CSupplierBll::GetSupDepositList(const vel::PartnerRecordFilter& filter)
{
    CString sql;
    sql.Format(L"select * from (select a.ID,a.BillID,a.RecCode,a.BillCode,a.CompanyCode,a.CompanyName,a.RecDate,"
               L"a.Remark,min(a.BalanceAmount) as BalanceAmount,b.BillType from T_Receipts a inner join T_ReceiptsMain b "
               L"on a.RecCode=b.RecCode where a.BillType in(%d,%d) group by b.ID) t where %s and %s order by RecDate",
               kSupplierBllSupQueryDeposit, kSupplierBllSupQueryFromBalance, vel::PartnerRecordMatch(),
               vel::PartnerBalanceMatch());
    // Values are bound by position, so their order must follow the parameter numbers used in the
    // two match conditions.
    return SupplierBllSupQueryDb().QueryBound(sql, {vel::PartnerRecordValue(filter.companyCode),
                                                    vel::PartnerRecordValue(filter.companyName),
                                                    vel::PartnerRecordValue(filter.billCode), filter.balanceMoves});
}

CppSQLite3Query CSupplierBll::GetSupOweDetailList(const vel::PartnerRecordFilter& filter, int bOnlyUnpaid)
{
    // The unpaid-only choice is bound as ?4: a paid bill leaves with the
    // payment lines that name it.
    const CString match = CString(L" And ") + vel::PartnerRecordMatch();
    const CString bills = match + L" And (?4=0 Or OweAmount<>0)";
    const CString payments = match + L" And (?4=0 Or BillID Not in(Select PurID from T_Purchase where OweAmount=0))";
    CString sql;
    sql.Format(L"select 0 as ID,IsSystem,PurID as BillID,'欠' as BillType,'' as RecCode,BillCode,BillDate as RecDate,"
               L"CompanyCode,CompanyName,DiscountAmount,DiscountAmount as RecAmount,OweAmount,(case when OweAmount<0 "
               L"then 0 else 1 end) as OrderType,Remark from T_Purchase  where 1=1 %s  union  select ID,0 as IsSystem,"
               L"BillID,'还' as BillType,RecCode as RecCode,(case when BillCode='' then RecCode else BillCode end) as "
               L"BillCode,RecDate,CompanyCode,CompanyName,BillAmount,IFNULL(RecAmount,0) as RecAmount,0 as OweAmount ,1 "
               L"as OrderType,Remark from T_Receipts  where 1=1 %s And RecAmount<>0 And BillType in(%d,%d,%d,%d) order "
               L"by IsSystem desc,OrderType,BillCode,ID,RecDate;",
               bills.GetString(), payments.GetString(), kLaterPayment, kPurPayment, kSupplierBllSupQueryDeposit,
               kSupplierBllSupQueryFromBalance);
    return SupplierBllSupQueryDb().QueryBound(sql, {vel::PartnerRecordValue(filter.companyCode),
                                                    vel::PartnerRecordValue(filter.companyName),
                                                    vel::PartnerRecordValue(filter.billCode), bOnlyUnpaid ? 1 : 0});
}

double CSupplierBll::GetBillRecAmount(LPCTSTR szPurID)
{
    // Only lines of later payments: a sale receipt's balance line, or a
    // deposit's use line, names a bill of another table by the same number.
    CString sql;
    sql.Format(L"select sum(IFNULL(a.RecAmount,0)) from T_Receipts a inner join T_ReceiptsMain b on a.MainBillID=b.ID "
               L"where a.AmountType=2 And a.BillType in(%d,%d) And b.BillType=%d And a.BillID=%d",
               kLaterPayment, kSupplierBllSupQueryFromBalance, kLaterPayment, vel::cust::ToInt(szPurID));
    CppSQLite3Query q = SupplierBllSupQueryDb().ExecQuery(sql);
    // A sum over no lines still returns one row, holding NULL, which the default turns into 0.0.
    return q.eof() ? 0.0 : q.getFloatField(0, 0.0);
}

// szWhere is appended as it stands after "where 1=1", so a condition must start with And. Null or
// empty text returns the lines of all purchases.
CppSQLite3Query CSupplierBll::GetPurItemList(LPCTSTR szWhere)
{
    CString sql;
    sql.Format(L"Select * from T_PurchaseList where 1=1 %s", szWhere ? szWhere : L"");
    return SupplierBllSupQueryDb().ExecQuery(sql);
}

// Returns 1 when the statement ran, also for a supplier without purchases, whose NULL sums become
// 0.0. On a database error it returns 0 and leaves dAmount and dCount as the caller set them.
// Lines of the opening bill (Issystem not 0) are not counted.
int CSupplierBll::GetSupplierPurTotal(LPCTSTR szName, double& dAmount, double& dCount)
{
    CString sql;
    sql.Format(L" select sum(ifnull(ProdShowCount,0)) as ProdCountSum,sum(ifnull(ProdAmount,0)) as ProdAmountSum from "
               L"T_PurchaseList where CompanyName = '%s'  And Issystem = 0;",
               SqlEscape(szName).GetString());
    try {
        CppSQLite3Query q = SupplierBllSupQueryDb().ExecQuery(sql);
        if (!q.eof()) {
            dAmount = q.getFloatField(1, 0.0);
            dCount = q.getFloatField(0, 0.0);
        }
        return 1;
    } catch (CppSQLite3Exception&) {
        return 0;
    }
}

int CSupplierBll::SupplierHasPurBill(LPCTSTR szName, LPCTSTR szCode)
{
    // Any document that moved money or goods with the supplier (bills of
    // every kind, the opening bill, orders, payments and deposits), or an
    // amount still owed or prepaid, keeps the supplier: deleting it would
    // leave those documents and their account lines pointing at nobody. A
    // check that cannot be made keeps it as well.
    const CString name = SqlEscape(szName ? szName : L"");
    try {
        CDBAdapter& db = SupplierBllSupQueryDb();
        CString code = szCode ? szCode : L"";
        // Receipts are searched by code alone, so a caller that knows only the name needs the code
        // looked up first.
        if (code.IsEmpty()) code = GetSupplierCodeByName(szName);
        const CString ecode = SqlEscape(code);
        CString sql;
        // The five counts are added, and any sum above 0 keeps the supplier. LIMIT 1 inside the
        // first four stops each search at its first hit, so they give 0 or 1. The CompanyCode<>''
        // tests keep an empty code from matching documents that have none. Amounts below half a
        // cent, such as 0.004 left by rounding, count as zero.
        sql.Format(L"SELECT (SELECT COUNT(*) FROM (SELECT 1 FROM T_Purchase WHERE CompanyName='%s' OR "
                   L"(CompanyCode<>'' AND CompanyCode='%s') LIMIT 1))"
                   L"+(SELECT COUNT(*) FROM (SELECT 1 FROM T_PurOrderMain WHERE CompanyName='%s' OR "
                   L"(CompanyCode<>'' AND CompanyCode='%s') LIMIT 1))"
                   L"+(SELECT COUNT(*) FROM (SELECT 1 FROM T_ReceiptsMain WHERE CompanyCode<>'' AND CompanyCode='%s' "
                   L"LIMIT 1))"
                   L"+(SELECT COUNT(*) FROM (SELECT 1 FROM T_Receipts WHERE CompanyCode<>'' AND CompanyCode='%s' LIMIT 1))"
                   L"+(SELECT COUNT(*) FROM T_Customer WHERE CustType=2 AND (CustCode='%s' OR CustName='%s') AND "
                   L"(abs(IFNULL(CurAmount,0))>=0.005 OR abs(IFNULL(InitAmount,0))>=0.005 OR "
                   L"abs(IFNULL(BalanceAmount,0))>=0.005 OR abs(IFNULL(InitBalAmount,0))>=0.005))",
                   name.GetString(), ecode.GetString(), name.GetString(), ecode.GetString(), ecode.GetString(),
                   ecode.GetString(), ecode.GetString(), name.GetString());
        // ExecQuery raises on an error, where the scalar helper answers 0.
        CppSQLite3Query q = db.ExecQuery(sql);
        // A missing row, or a null through the default 1, counts as found, so doubt keeps the
        // supplier.
        const bool found = q.eof() || q.getIntField(0, 1) > 0;
        q.finalize();
        return found ? 1 : 0;
    } catch (CppSQLite3Exception&) {
        return 1;
    }
}

// Finds the receipt head that the given line belongs to and counts the lines under it that are not
// deposit lines: a head with one line of type 18 and one of type 19 gives 1, so the deposit is
// used. An unknown line ID makes the inner select NULL, which matches nothing and gives false.
bool CSupplierBll::IsDepositUsed(LPCTSTR szLineID)
{
    CString sql;
    sql.Format(L"Select count(ID) as ID from T_Receipts where MainBillID=(select MainBillID from T_Receipts where ID=%d "
               L"limit 1) And BillType<>%d;",
               vel::cust::ToInt(szLineID), kSupplierBllSupQueryDeposit);
    return SupplierBllSupQueryDb().ExecForScalarInt(sql) > 0;
}
