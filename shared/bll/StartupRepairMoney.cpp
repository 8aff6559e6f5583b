// Start-up repairs of receipts, bill keys and the money tables.
#include "VelMainBLL.h"

#include "CustomerBLL.h"
#include "JsonHelper.h"
#include "MainBLLSupport.h"
#include "Util.h"

#include <cwchar>

using namespace vel::mainbll;

namespace {

// Runs statements in order inside one savepoint; the first failure rolls all
// of them back, writes "<prefix><statement>" or the error line, and reports failure.
BOOL RunAllOrNothing(const wchar_t* name, const std::vector<CString>& statements, const wchar_t* failPrefix)
{
    // Kept outside the try so that the handler can name the statement that was running when the
    // exception came.
    CString current;
    try {
        // Declared inside the try: an exception destroys the savepoint, and so undoes the
        // statements, before the handler writes its log line.
        Savepoint sp(name);
        for (const CString& sql : statements) {
            current = sql;
            Db().ExecDML(sql);
        }
        // Reached only when every statement has run; leaving the block without it gives the
        // changes up.
        sp.Release();
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        // With a prefix the log gets the statement but not the engine's message; with nullptr it
        // gets both through LogSqlError.
        if (failPrefix)
            Log(CString(failPrefix) + current);
        else
            LogSqlError(e.errorMessage(), current);
        return FALSE;
    }
}

bool HasColumn(const wchar_t* table, const wchar_t* column)
{
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM pragma_table_info('%s') WHERE name='%s' COLLATE NOCASE", table, column);
    return static_cast<int>(ScalarDouble(sql)) > 0;
}

} // namespace

// Rebuilds the money figures from the receipt lines upwards: missing headers, the bill each
// receipt belongs to, the amount received or paid per bill, the debt per bill, then the balances
// of partners and accounts. Each stage reads what the one before wrote, so the order of the list
// must stay. The statements are only collected here and run together at the end.
BOOL CVelMainBLL::RebuildReceiptHeads()
{
    std::vector<CString> statements;
    // Lines with MainBillID 0 count here too. When they are the only ones, the insert below adds
    // no header and just the relinking has an effect.
    if (static_cast<int>(ScalarDouble(
            L"select count(1) from T_Receipts where MainBillID Not in(select ID from T_ReceiptsMain);")) > 0) {
        // One header for each missing MainBillID, its other columns taken from a line of the
        // group. For a bill of 100 with lines of 40 cash plus 10 balance and 20 cash, RecAmount
        // becomes 70 and OweAmount 30. Lines with MainBillID 0 or NULL are left out, as they would
        // all fall into one group.
        statements.push_back(
            L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,BillAmount,RecAmount,"
            L"OweAmount,RecDate,UserID,UserName) SELECT RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,"
            L"BillAmount,SUM(IFNULL(RecAmount,0))+SUM(IFNULL(BalanceAmount,0)),"
            L"IFNULL(BillAmount,0)-(SUM(IFNULL(RecAmount,0))+SUM(IFNULL(BalanceAmount,0))),RecDate,1,'老板' "
            L"FROM T_Receipts WHERE MainBillID NOT IN (SELECT ID FROM T_ReceiptsMain) AND IFNULL(MainBillID,0)<>0 "
            L"GROUP BY MainBillID;");
        // The insert names no ID, so a new header need not carry the number its lines refer to.
        // The lines are therefore tied to headers again by RecCode, and a line whose code has no
        // header gets 0.
        statements.push_back(L"Update T_Receipts Set MainBillID=IFNULL((Select ID from T_ReceiptsMain where "
                             L"T_Receipts.RecCode=T_ReceiptsMain.RecCode),0);");
    }
    // Every statement touches only rows whose value differs, so a database
    // that was already right reports no change.
    const wchar_t* saleID = L"(SELECT SaleID FROM T_Sale s WHERE s.BillCode=%s.BillCode ORDER BY SaleID LIMIT 1)";
    // The table name fills the placeholder in the subquery, which ties it to the row being
    // updated. If several sales share a bill code, the lowest SaleID wins, so repeated runs give
    // the same result. Receipts whose code is not in T_Sale keep their BillID.
    for (const wchar_t* table : {L"T_ReceiptsMain", L"T_Receipts"}) {
        CString sub, sql;
        sub.Format(saleID, table);
        // IS NOT compares NULL as a value, so an empty BillID is filled as well; with <> such a
        // row would be passed over.
        sql.Format(L"UPDATE %s SET BillID=%s WHERE BillCode IN (SELECT BillCode FROM T_Sale) AND BillID IS NOT %s;",
                   table, sub, sub);
        statements.push_back(sql);
    }
    // Headers of type 3 are summed for sales and those of type 4 for purchases. The match is by
    // BillID, which is why the BillID updates come earlier in the list.
    const wchar_t* recSum = L"(SELECT SUM(IFNULL(RecAmount,0)) FROM T_ReceiptsMain m WHERE m.BillType=3 AND "
                            L"m.BillID=T_Sale.SaleID)";
    const wchar_t* paySum = L"(SELECT SUM(IFNULL(RecAmount,0)) FROM T_ReceiptsMain m WHERE m.BillType=4 AND "
                            L"m.BillID=T_Purchase.PurID)";
    const wchar_t* saleDebt = L"(SELECT SUM(IFNULL(OweAmount,0)) FROM T_Sale s WHERE s.CompanyCode=T_Customer.CustCode)";
    const wchar_t* purDebt =
        L"(SELECT SUM(IFNULL(OweAmount,0)) FROM T_Purchase p WHERE p.CompanyCode=T_Customer.CustCode)";
    // Types 1, 3, 7 and 8 add to the account and other types subtract. A type 3 line of 100 and a
    // type 4 line of 30 leave 70.
    const wchar_t* accSum = L"(SELECT SUM(CASE WHEN r.BillType IN (1,3,7,8) THEN 1 ELSE -1 END*(IFNULL(r.RecAmount,0)+"
                            L"IFNULL(r.BalanceAmount,0))) FROM T_Receipts r WHERE r.AccountID=T_Account.AccID)";
    CString sql;
    sql.Format(L"UPDATE T_Sale SET RecBillGetAmount=%s WHERE SaleID IN (SELECT BillID FROM T_ReceiptsMain WHERE "
               L"BillType=3) AND RecBillGetAmount IS NOT %s;",
               recSum, recSum);
    statements.push_back(sql);
    sql.Format(L"UPDATE T_Purchase SET PayBillGetAmount=%s WHERE PurID IN (SELECT BillID FROM T_ReceiptsMain WHERE "
               L"BillType=4) AND PayBillGetAmount IS NOT %s;",
               paySum, paySum);
    statements.push_back(sql);
    // Needs the RecBillGetAmount written just before: a discounted amount of 100 with 30 paid at
    // once and 50 by later receipts leaves 20 owed. The partner debts below sum this column.
    statements.push_back(L"Update T_Sale set OweAmount=DiscountAmount-GetAmount-RecBillGetAmount WHERE OweAmount IS NOT "
                         L"(DiscountAmount-GetAmount-RecBillGetAmount);");
    statements.push_back(L"Update T_Purchase set OweAmount=DiscountAmount-GetAmount-PayBillGetAmount WHERE OweAmount IS "
                         L"NOT (DiscountAmount-GetAmount-PayBillGetAmount);");
    // A partner that is both customer and supplier ends with its purchase debt.
    sql.Format(L"UPDATE T_Customer SET CurAmount=%s WHERE CustCode IN (SELECT CompanyCode FROM T_Sale) AND CustCode NOT "
               L"IN (SELECT CompanyCode FROM T_Purchase) AND CurAmount IS NOT %s;",
               saleDebt, saleDebt);
    statements.push_back(sql);
    sql.Format(L"UPDATE T_Customer SET CurAmount=%s WHERE CustCode IN (SELECT CompanyCode FROM T_Purchase) AND CurAmount "
               L"IS NOT %s;",
               purDebt, purDebt);
    statements.push_back(sql);
    // Accounts without a receipt line are not selected and keep their amount; the sum over no
    // lines would be NULL.
    sql.Format(L"UPDATE T_Account SET CurAmount=%s WHERE AccID IN (SELECT AccountID FROM T_Receipts) AND CurAmount IS NOT "
               L"%s;",
               accSum, accSum);
    statements.push_back(sql);
    return RunAllOrNothing(L"RepairReceiptHeads", statements, nullptr);
}

// Gives T_Project a fixed layout by copying its rows out to T_ProjectB and back into a newly
// created table. Table creation and dropping are transactional in SQLite, so a failure at any step
// brings the old table back with its rows.
BOOL CVelMainBLL::RebuildProjectTable()
{
    const wchar_t* cols = L"ID,ProjectName,SearchCode,AccountType,ProjectType,IsDisable,IsDelete,IsSystem,CreateDate,"
                          L"LastUpdateDate";
    const wchar_t* layout = L"(ID INTEGER NOT NULL, ProjectName VARCHAR(100) NOT NULL, SearchCode VARCHAR(30), "
                            L"AccountType VARCHAR(30), ProjectType INTEGER, IsDisable INTEGER DEFAULT 0, IsDelete "
                            L"INTEGER DEFAULT 0, IsSystem INTEGER DEFAULT 0, CreateDate VARCHAR(30), LastUpdateDate "
                            L"VARCHAR(30))";
    std::vector<CString> s;
    s.push_back(CString(L"CREATE TABLE T_ProjectB") + layout + L";");
    // Columns are named on both sides, so their order in the old table does not matter. A row with
    // a NULL ID or ProjectName breaks the NOT NULL rule and stops the whole rebuild.
    s.push_back(CString(L"INSERT INTO T_ProjectB(") + cols + L") SELECT " + cols + L" FROM T_Project;");
    s.push_back(L"DROP TABLE T_Project;");
    s.push_back(CString(L"CREATE TABLE T_Project") + layout + L";");
    s.push_back(CString(L"INSERT INTO T_Project(") + cols + L") SELECT " + cols + L" FROM T_ProjectB;");
    s.push_back(L"DROP TABLE T_ProjectB;");
    return RunAllOrNothing(L"RepairProject", s, L"RepairProjectItem ERROR ");
}

// Rebuilds T_Account through T_AccountB, as RebuildProjectTable does, but first looks at which
// columns the old table has, so that the copy never names one of the four optional columns when it
// is absent.
BOOL CVelMainBLL::RebuildAccountTable()
{
    const wchar_t* eleven = L"AccID, AccType, AccName, AccBankNo, AccBankName, InitAmount, CurAmount, Remark, IsDefault, "
                            L"IsPOS, Status";
    const wchar_t* first = L"AccID INTEGER NOT NULL, AccType nvarchar(50), AccName nvarchar(100), AccBankNo "
                           L"nvarchar(100), AccBankName nvarchar(100), InitAmount decimal(10,5) DEFAULT 0, CurAmount "
                           L"decimal(10,5) DEFAULT 0, Remark nvarchar(100), IsDefault INTEGER DEFAULT 0, IsPOS INTEGER "
                           L"DEFAULT 0, Status int DEFAULT 0";
    // RepairMobShopName stands earlier in the repair list and may fill this setting from the
    // database, so moving it after this repair could leave accounts without a shop name.
    const CString strShop = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    // What an account of the newer layout already holds is kept; only the
    // columns an old layout lacked get their first values.
    CString strCopyFrom;
    try {
        const bool hasNew = HasColumn(L"T_Account", L"CurID");
        const bool hasGuid = HasColumn(L"T_Account", L"AccGuid");
        const bool hasShop = HasColumn(L"T_Account", L"ShopName");
        const bool hasCurName = HasColumn(L"T_Account", L"CurName");
        // Builds the last six values of the copy. NULLIF turns '' into NULL and IFNULL then puts
        // in the default: a ShopName of 'A' stays 'A', while '' or NULL becomes the configured
        // shop. CreateDate and UpdateDate are read without a check, so a table lacking them fails
        // the copy and is left as it was.
        strCopyFrom.Format(L"%s, %s, %s, %s, %s", hasGuid ? L"IFNULL(AccGuid,'')" : L"''",
                           hasShop ? CString(L"IFNULL(NULLIF(ShopName,''),'") + Q(strShop) + L"')"
                                   : CString(L"'") + Q(strShop) + L"'",
                           hasNew ? L"IFNULL(NULLIF(CurID,''),'d6e0b5daab6546948ef7019caa4109ee')"
                                  : L"'d6e0b5daab6546948ef7019caa4109ee'",
                           hasCurName ? L"IFNULL(NULLIF(CurName,''),'人民币')" : L"'人民币'",
                           L"CreateDate, UpdateDate");
    } catch (CppSQLite3Exception& e) {
        LogSqlError(e.errorMessage(), L"T_Account");
        return FALSE;
    }
    std::vector<CString> s;
    s.push_back(CString(L"CREATE TABLE T_AccountB(") + first + L", AccGuid nvarchar(30) DEFAULT '', ShopName "
                L"nvarchar(100) DEFAULT '', CurID nvarchar(100) DEFAULT '', CurName nvarchar(100) DEFAULT '', "
                L"CreateDate datetime, UpdateDate datetime);");
    // No column list here: values go in by position, eleven from the first part and six from
    // strCopyFrom. A column added or moved in the layout must be changed in the same place in the
    // select.
    s.push_back(CString(L"INSERT INTO T_AccountB SELECT ") + eleven + L", " + strCopyFrom + L" FROM T_Account;");
    s.push_back(L"DROP TABLE T_Account;");
    s.push_back(CString(L"CREATE TABLE T_Account(") + first + L", AccGuid nvarchar(30) DEFAULT '', ShopName "
                L"nvarchar(100) DEFAULT '', CurID nvarchar(100) DEFAULT '', CurName nvarchar(100) DEFAULT '', "
                L"CreateDate datetime, UpdateDate datetime);");
    // SELECT * depends on both CREATE statements having the same columns in the same order.
    s.push_back(L"INSERT INTO T_Account SELECT * FROM T_AccountB;");
    s.push_back(L"DROP TABLE T_AccountB;");
    return RunAllOrNothing(L"RepairAccount", s, L"RepairProjectItem ERROR ");
}

// Gives bills and receipt headers their file keys, fills empty client bill codes and renumbers
// receipts that have no bill code. The first half only reads and collects statements; the writing
// is done at the end in one savepoint, so no row is changed while a query is still walking its
// table.
BOOL CVelMainBLL::RepairBillFileKeys()
{
    const CString strMach = Q(CUtil::GetMemoryValue(L"MACHNO"));
    std::vector<CString> s;
    try {
        CString sql;
        // A bill without a file key gets one, and the receipt lines of its
        // bill code point at it.
        for (auto [table, idColumn] : {std::pair{L"T_Sale", L"SaleID"}, std::pair{L"T_Purchase", L"PurID"}}) {
            sql.Format(L"select * from %s where IFNULL(FileKey,'')='';", table);
            CppSQLite3Query q = Db().ExecQuery(sql);
            for (; !q.eof(); q.nextRow()) {
                // Taken once per bill and used in both statements, so that SrcBillFileKey in the
                // receipt lines equals the bill's own FileKey.
                const CString key = CUtil::GetMiliSecondTime();
                CString line;
                line.Format(L"Update %s set FileKey='%s' Where %s = %d;", table, key, idColumn,
                            q.getIntField(idColumn, 0));
                s.push_back(line);
                line.Format(L"Update T_Receipts set SrcBillFileKey='%s' Where BillCode='%s';", key,
                            Q(q.getStringField(L"BillCode", L"")));
                s.push_back(line);
            }
        }
        {
            CppSQLite3Query q = Db().ExecQuery(L"select * from T_ReceiptsMain where IFNULL(FileKey,'')='';");
            for (; !q.eof(); q.nextRow()) {
                sql.Format(L"Update T_ReceiptsMain set FileKey='%s' Where ID = %d;", CUtil::GetMiliSecondTime(),
                           q.getIntField(L"ID", 0));
                s.push_back(sql);
            }
        }
        // The test ='' does not match NULL. Rows with a NULL ClientBillCode are left to
        // RepairClientBillCodes, which comes later in the repair list.
        for (const wchar_t* fmt : {L"Update T_Sale set ClientBillCode=BillCode,ClientNo='%s' where ClientBillCode =''",
                                   L"Update T_Purchase set ClientBillCode=BillCode,ClientNo='%s' where ClientBillCode =''",
                                   L"Update T_ReceiptsMain set ClientBillCode=RecCode,ClientNo='%s' where ClientBillCode =''",
                                   L"Update T_Receipts set ClientBillCode=RecCode,ClientNo='%s' where ClientBillCode =''"}) {
            sql.Format(fmt, strMach);
            s.push_back(sql);
        }
        // Type 3 becomes 17 and type 4 becomes 18, in headers and lines alike, where BillCode is
        // empty. A type 3 receipt that names a bill keeps its type.
        for (auto [to, from] : {std::pair{17, 3}, std::pair{18, 4}}) {
            sql.Format(L"Update T_ReceiptsMain set BillType = %d where BillType =%d And BillCode=''", to, from);
            s.push_back(sql);
            sql.Format(L"Update T_Receipts set BillType = %d where BillType =%d And BillCode=''", to, from);
            s.push_back(sql);
        }
    } catch (CppSQLite3Exception&) {
        // Nothing has been written at this point, so there is nothing to undo.
        Log(L"RepairGUID ERROR");
        return FALSE;
    }
    // The nullptr prefix has the failing statement logged with the engine's message; the line
    // below then marks the repair as a whole.
    if (RunAllOrNothing(L"RepairGUID", s, nullptr)) return TRUE;
    Log(L"RepairGUID ERROR");
    return FALSE;
}

// Like the client code step of RepairBillFileKeys, but NULL counts as empty too. It also gives
// file keys to T_Communicate rows that have none. Codes already filled are not touched, and
// neither is their ClientNo.
BOOL CVelMainBLL::RepairClientBillCodes()
{
    const CString strMach = Q(CUtil::GetMemoryValue(L"MACHNO"));
    std::vector<CString> s;
    CString sql;
    for (const wchar_t* fmt :
         {L"Update T_Sale set ClientBillCode=BillCode,ClientNo='%s' where ifNull(ClientBillCode,'') =''",
          L"Update T_Purchase set ClientBillCode=BillCode,ClientNo='%s' where ifNull(ClientBillCode,'') =''",
          L"Update T_ReceiptsMain set ClientBillCode=RecCode,ClientNo='%s' where ifNull(ClientBillCode,'') =''",
          L"Update T_Receipts set ClientBillCode=RecCode,ClientNo='%s' where ifNull(ClientBillCode,'') =''"}) {
        sql.Format(fmt, strMach);
        s.push_back(sql);
    }
    // The query lives only within this block, so it is closed before the collected updates run.
    try {
        CppSQLite3Query q = Db().ExecQuery(L"select * from T_Communicate where IFNULL(FileKey,'')='';");
        for (; !q.eof(); q.nextRow()) {
            sql.Format(L"Update T_Communicate set FileKey='%s' Where ID = %d;", CUtil::GetMiliSecondTime(), q.getIntField(L"ID", 0));
            s.push_back(sql);
        }
    } catch (CppSQLite3Exception& e) {
        LogSqlError(e.errorMessage(), L"select * from T_Communicate where IFNULL(FileKey,'')='';");
        return FALSE;
    }
    return RunAllOrNothing(L"RepairClientCode", s, nullptr);
}

// Splits receipts that mixed cash and balance: the balance part is taken out of the line's
// RecAmount, entered as a line of its own and passed on to the customer's balance. The query skips
// headers that already have a type 19 line with a balance, so a receipt split before is not split
// again. SUM(BillType=19) works as a count, since the comparison gives 1 or 0.
BOOL CVelMainBLL::RepairBalanceLines()
{
    // Receipt lines that took both cash and prepaid balance, under headers
    // that have no balance line (bill type 19) yet.
    CString current = L"SELECT a.ID,a.MainBillID,a.RecCode,a.BillID,a.BillCode,a.CompanyCode,a.CompanyName,a.RecDate,"
                      L"a.BillAmount,a.BalanceAmount,a.BillType,a.AccountID FROM T_Receipts a JOIN T_ReceiptsMain b ON "
                      L"a.MainBillID=b.ID WHERE a.BalanceAmount>0 AND a.RecAmount>0 AND a.MainBillID NOT IN (SELECT "
                      L"MainBillID FROM T_Receipts WHERE BalanceAmount>0 GROUP BY MainBillID HAVING SUM(BillType=19)>0) "
                      L"GROUP BY a.ID ORDER BY a.ID";
    try {
        // The whole result is read into memory first, because the loop updates and adds to
        // T_Receipts, the table the query reads.
        const Json::Value rows = CJsonHelper::Query2JsonVal(Db().ExecQuery(current));
        if (!rows.isArray()) return TRUE;
        auto text = [](const Json::Value& row, const char* key) {
            return CString(vel::Utf8ToWide(row[key].asString()).c_str());
        };
        // Covers all rows together: either return FALSE in the loop leaves without Release and so
        // also undoes the rows already split.
        Savepoint sp(L"RepairBalance");
        CCustomerBLL cust;
        for (const Json::Value& row : rows) {
            const CString strID = text(row, "ID"), strMain = text(row, "MainBillID"), strRec = text(row, "RecCode");
            const CString strCust = text(row, "CompanyCode"), strDate = text(row, "RecDate");
            const double dBal = std::wcstod(text(row, "BalanceAmount").GetString(), nullptr);
            const int nType = static_cast<int>(std::wcstol(text(row, "BillType").GetString(), nullptr, 10));
            // A line with RecAmount 100 and BalanceAmount 30 becomes 70, and the 30 goes into the
            // new line below. Only lines of account 1 are reduced, and the amount is written with
            // two decimals.
            current.Format(L"Update T_Receipts set RecAmount=RecAmount-%.02lf where ID='%s' And AccountID=1", dBal,
                           Q(strID));
            Db().ExecDML(current);
            CString strRemark;
            strRemark.Format(L"扣余额%.02lf", dBal);
            // The calls below run SQL of their own, so for the log this text names the step and
            // the receipt line instead of a statement.
            current = L"InsertReceiptItem " + strID;
            if (cust.InsertReceiptItem(strMain, strRec, text(row, "BillID"), text(row, "BillCode"), 19, strCust,
                                       text(row, "CompanyName"), 1, strDate, strRemark, 0, L"", 3, L"收订金/欠款",
                                       std::wcstod(text(row, "BillAmount").GetString(), nullptr), dBal, 0, dBal,
                                       0) < 0)
                return FALSE;
            current = L"UpdateAccountByCustBalance " + strID;
            // Gets the type of the original line, not 19. Here -1 alone means failure, while
            // InsertReceiptItem is judged by any negative result.
            if (cust.UpdateAccountByCustBalance(strCust, static_cast<int>(std::wcstol(strMain.GetString(), nullptr, 10)),
                                                strRec, nType, strDate, dBal) == -1)
                return FALSE;
        }
        sp.Release();
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        LogSqlError(e.errorMessage(), current);
        return FALSE;
    }
}
