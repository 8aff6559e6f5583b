// CProductBLL: the stock of a transfer bill leaving and coming back, and
// storing a bill version received from the server.
#include "ProductBLL.h"

#include "JsonHelper.h"
#include "MD5Checksum.h"
#include "ProductBLLStockCommon.h"
#include "ProductBLLTransferCommon.h"
#include "SqlEscape.h"
#include "Util.h"

#include <stdexcept>

using namespace vel::stock;
using namespace vel::transfer;

namespace {

// One bill line as far as stock needs it. count is the sent count as stored; the direction is
// applied later by MoveBillStock.
struct StockLine {
    CString prodID, itemID;
    double count = 0, price = 0;
    int typeFlag = 0;
};

// Appends the bill's lines and gives false when there are none, so a bill without lines fails to
// move stock instead of passing as done.
bool ReadStockLines(const CString& strFileKey, std::vector<StockLine>& lines)
{
    CString sql;
    sql.Format(L"SELECT * FROM T_ReqStoreItem WHERE FileKey='%s'", SqlEscape(strFileKey));
    CppSQLite3Query q = DB().ExecQuery(sql);
    for (; !q.eof(); q.nextRow()) {
        StockLine l;
        l.prodID = q.getStringField(L"ProdID", L"");
        l.itemID = q.getStringField(L"ProdItemID", L"");
        // The sent count is used for leaving and for coming back alike, so a withdrawal gives back
        // what the sending took, as long as the lines are unchanged.
        l.count = ToNumber(q.getStringField(L"SendProdCount", L""));
        l.price = ToNumber(q.getStringField(L"Price", L""));
        l.typeFlag = q.getIntField(L"TypeFlag", 0);
        lines.push_back(l);
    }
    if (lines.empty()) Log(L"ResStoreStock ERROR  CANN'T FINDE BILL");
    return !lines.empty();
}

// Moves the stock of one line by dCount (product, and the item when its id
// is a real one).
bool ProductBLLTransferStockMoveStock(const StockLine& l, double dCount)
{
    CDBAdapter& db = DB();
    CString sql;
    // The database adds to the present value, so no earlier read can go stale: a dCount of -2.5
    // gives CurStock+(-2.50000000).
    sql.Format(L"UPDATE T_Prod SET CurStock=(CurStock+(%0.8lf)) WHERE ProdID='%s'", dCount, SqlEscape(l.prodID));
    if (db.ExecDML(sql) < 0) {
        Log(L"ResStoreStock ERROR " + sql);
        return false;
    }
    CString item(l.itemID);
    item.Trim();
    // An id of five characters or fewer, such as "0" or an empty one, moves the product alone; a
    // longer one moves the product and the item by the same amount.
    if (item.GetLength() > 5) {
        sql.Format(L"UPDATE T_ProdItem SET CurStock=(CurStock+(%0.8lf)) WHERE ProdID='%s' AND ProdItemID='%s'", dCount,
                   SqlEscape(l.prodID), SqlEscape(l.itemID));
        if (db.ExecDML(sql) < 0) {
            Log(L"ResStoreStock ERROR " + sql);
            return false;
        }
    }
    return true;
}

CString ProductBLLTransferStockToday() { return Now().Left(10); }

} // namespace

namespace {

// Moves the stock of every line that keeps stock by the line's count times
// nSign and writes its ledger row; a row that cannot be written fails.
bool MoveBillStock(const CString& strFileKey, const CString& strBillCode, int nSign, const CString& remark)
{
    // There is no transaction in here: when the third line fails, the first two are already moved.
    // The caller must hold one open and roll back on false, as SendReqStoreBill does.
    std::vector<StockLine> lines;
    if (!ReadStockLines(strFileKey, lines)) return false;
    CDBAdapter& db = DB();
    for (const StockLine& l : lines) {
        // Service lines keep no stock: they leave on sending and come back on
        // withdrawing neither.
        if (l.typeFlag & 0x10) continue;
        // A count of 3 becomes -3 on sending and 3 on coming back.
        if (!ProductBLLTransferStockMoveStock(l, nSign * l.count)) return false;
        // The ledger rows take the count itself, not nSign times it, so nSign must be 1 or -1. The
        // outgoing row carries strFileKey, and SendReqStoreBill counts the T_ProdStock rows of
        // that key to decide whether there is a stock change to tell.
        const BOOL logged =
            nSign < 0 ? db.InsertProdStockEx(strFileKey, l.prodID, l.itemID, -l.count, l.price, L"调拨出库", strBillCode,
                                             ProductBLLTransferStockToday(), remark)
                      : db.InsertProdStock(l.prodID, l.itemID, L"库存入库", strBillCode, ProductBLLTransferStockToday(), remark, l.count, l.price);
        if (!logged) {
            Log(L"ResStoreStock ERROR ledger " + l.prodID);
            return false;
        }
    }
    return true;
}

} // namespace

BOOL CProductBLL::TakeOutReqStoreStock(CString strFileKey, CString strBillCode, CString strRecShopName)
{
    CString remark;
    remark.Format(L"往分店[%s]调出 单号:%s", strRecShopName, strBillCode);
    return MoveBillStock(strFileKey, strBillCode, -1, remark);
}

// Adds the stock on every call without looking at the bill's status, so it must run once for a
// withdrawal, and only for a bill whose stock was taken out.
BOOL CProductBLL::ReturnReqStoreStock(CString strFileKey, CString strBillCode)
{
    CString sql;
    sql.Format(L"SELECT DataType FROM T_ReqStore WHERE FileKey='%s'", SqlEscape(strFileKey));
    // SendReqStoreBill takes stock out for type 0 alone, so for the other types there is nothing
    // to give back and that counts as success.
    if (DB().ExecForScalarInt(sql) >= 1) return TRUE;
    CString remark;
    remark.Format(L"调拨单撤回 单号:%s", strBillCode);
    return MoveBillStock(strFileKey, strBillCode, 1, remark);
}

// TRUE also when the bill is not stored here: "-1" stands for that. The statuses are compared as
// text, so a stored 1 equals "1" but not "01".
BOOL CProductBLL::IsReqStoreStatusChanged(CString strFileKey, CString strStatus)
{
    CString sql;
    sql.Format(L"SELECT * FROM   T_ReqStore WHERE FileKey = '%s' ", SqlEscape(strFileKey));
    CString local = L"-1";
    {
        CppSQLite3Query q = DB().ExecQuery(sql);
        if (!q.eof()) local.Format(L"%d", q.getIntField(L"Status", 0));
    }
    return local == L"-1" || local != strStatus;
}

// Takes a file that DownloadReqStoreFiles left in RSUpdate. It is read and checked completely
// before the transaction begins, so a bad file never touches the database.
BOOL CProductBLL::SaveRSJsonData(CString strFileName, CString strFileKey, CString strMD5)
{
    Log(L"BEGIN UPDATE REQBILL FILEKEY=" + strFileKey);
    const CString now = Now();
    // Compared with the bill's SendShopName to set its Type. When the setting is empty, a bill
    // that names its sender is stored as "2".
    const CString shop = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    if (!IsPlainFileName(strFileName)) {
        Log(L"SaveRSJsonData  BAD FILE NAME " + strFileName);
        return FALSE;
    }
    CString path;
    path.Format(L"%s\\%s", FolderOf(L"RSUpdate"), strFileName);
    if (!PathFileExists(path)) {
        Log(L"SaveRSJsonData  CANN'T FIND FILE " + path);
        return FALSE;
    }
    const CString fileMD5 = CMD5Checksum::GetMD5(path);
    // The digest is tested again because the file may have changed on disk since its download.
    if (fileMD5 != strMD5) {
        CString log;
        log.Format(L"SaveRSJsonData MD5 ERROR %s  FMD5=%s,CMD5=%s", path, fileMD5, strMD5);
        Log(log);
        DeleteFile(path);
        return FALSE;
    }
    const CString text = CUtil::ReadDataFromUFT8File(path);
    if (text.GetLength() < 5) {
        Log(L"FILE NOT DATA " + path);
        // The digest was right, so if the file stayed, DownloadReqStoreFiles would find it and not
        // fetch it again.
        DeleteFile(path);
        return FALSE;
    }
    CStringArray head;
    std::vector<CStringArray> lines;
    CString why;
    if (!ReadBillFileText(text, strFileKey, shop, now, strMD5, head, lines, why)) {
        Log(L"SaveRSJsonData " + why + L" FILEKEY=" + strFileKey);
        return FALSE;
    }
    CDBAdapter& db = DB();
    // Stays false when BeginTransaction itself throws, and then there is nothing to roll back.
    bool begun = false;
    try {
        db.BeginTransaction();
        begun = true;
        if (SaveReqStoreBillData(head, lines)) {
            db.CommitTransaction();
            Log(L"END UPDATE REQBILL  OK FILEKEY=" + strFileKey);
            return TRUE;
        }
        Log(L"END UPDATE REQBILL  ERROR FILEKEY=" + strFileKey);
        RollbackQuietly();
        return FALSE;
    } catch (const std::exception&) {
    } catch (const CppSQLite3Exception&) {
    }
    // Both empty handlers above fall through to here; a plain failure of the save has already
    // returned.
    Log(L"SaveRSJsonData  ERROR FILEKEY=" + strFileKey);
    if (begun) RollbackQuietly();
    return FALSE;
}
