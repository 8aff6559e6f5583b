// CProductBLL: transfer bill records, their JSON file and the bill list.
#include "ProductBLL.h"

#include "CompactJson.h"
#include "JsonHelper.h"
#include "MD5Checksum.h"
#include "ProductBLLStockCommon.h"
#include "ProductBLLTransferCommon.h"
#include "SqlEscape.h"
#include "Util.h"

#include <cmath>

using namespace vel::stock;
using namespace vel::transfer;

namespace vel::transfer {

// Reads a whole number; blank text counts as 0 and succeeds. 3.5 is refused because it differs
// from its floor of 3. The range test has to come before the cast, since converting a double that
// does not fit an int is undefined. On failure value is 0.
bool ReadInt(const CString& text, int& value)
{
    double d = 0;
    value = 0;
    CString s(text);
    s.Trim();
    if (s.IsEmpty()) return true;
    if (!ParseNumber(s, d) || d != std::floor(d) || std::fabs(d) > 2147483647.0) return false;
    value = static_cast<int>(d);
    return true;
}

// Like ReadInt, blank text is a valid 0, but fractions are allowed and there is no range limit
// here.
bool ReadNumber(const CString& text, double& value)
{
    CString s(text);
    s.Trim();
    value = 0;
    return s.IsEmpty() || ParseNumber(s, value);
}

// Only builds the path; MakeReqStoreFile creates the folder when it is absent.
CString FolderOf(LPCTSTR szName)
{
    CString path;
    path.Format(L"%s\\%s", CUtil::GetCurrentPath(), szName);
    return path;
}

std::string CompactJsonLine(const Json::Value& value) { return vel::packet::CompactJson(value) + "\n"; }

} // namespace vel::transfer

namespace {

// GetNewBillCode and IncBillCodeNo must both get this type, or the counter that moves on is not
// the one the code came from.
const int kProductBLLTransferBillTransferBillType = 14; // "DBD"

// Positions in the arrHead array of SaveReqStoreBillData. Whoever fills the array has to keep this
// order, and kHeadFields, here 18, is the smallest size accepted.
enum Head {
    hType,
    hFileKey,
    hBillCode,
    hSendShopName,
    hRecShopName,
    hSendDate,
    hRecDate,
    hSendRemark,
    hRecRemark,
    hSendProdCount,
    hSendProdAmount,
    hRecProdCount,
    hStatus,
    hCreateDate,
    hUpdateDate,
    hMD5,
    hDataType,
    hReqFileKey,
    kHeadFields
};

// Positions in each line array, at least kLineFields (26) long. The save does not read lBillCode:
// each line gets the bill code of the header, which may have just been created.
enum Line {
    lBillCode,
    lSendDate,
    lRecDate,
    lProdID,
    lProdItemID,
    lProdCode,
    lProdName,
    lProdItemCode,
    lSKUVal,
    lTypeName,
    lUnitName,
    lPrice,
    lSalePrice,
    lWholeSalePrice,
    lInPrice,
    lSendProdCount,
    lSendProdAmount,
    lRecProdCount,
    lSendRemark,
    lRecRemark,
    lStatus,
    lCreateDate,
    lUpdateDate,
    lTypeFlag,
    lServiceConfig,
    lRuleConfig,
    kLineFields
};

// Each name serves both as a column of T_ReqStore and as a member of the JSON file, so a rename
// changes the file format too. MD5 is not listed, as it is computed from the finished file.
const wchar_t* const kHeadMembers[] = {L"BillCode",      L"FileKey",       L"SendShopName", L"RecShopName",
                                       L"SendDate",      L"RecDate",       L"SendRemark",   L"RecRemark",
                                       L"SendProdCount", L"SendProdAmount", L"RecProdCount", L"Status",
                                       L"DataType",      L"ReqFileKey"};

// ProdCode is missing on purpose: MakeReqStoreFile works it out from two columns and adds it
// itself.
const wchar_t* const kLineMembers[] = {L"FileKey",        L"BillCode",      L"SendDate",       L"RecDate",
                                       L"ProdItemCode",   L"ProdID",        L"ProdItemID",     L"ProdName",
                                       L"SKUVal",         L"TypeName",      L"UnitName",       L"TypeFlag",
                                       L"Price",          L"SalePrice",     L"WholeSalePrice", L"InPrice",
                                       L"SendProdCount",  L"SendProdAmount", L"RecProdCount",  L"SendRemark",
                                       L"RecRemark",      L"Status",        L"ServiceConfig",  L"RuleConfig"};

std::string Utf8(const CString& s) { return s.ToUtf8(); }

// A number of a received bill as SQL text; false when it is none.
bool ProductBLLTransferBillNumberSql(const CString& text, CString& sql)
{
    double d = 0;
    if (!ReadNumber(text, d)) return false;
    // The number is printed afresh, 2.5 as 2.50000000, because it goes into the statement without
    // quotes. The received text itself never gets there.
    sql.Format(L"%0.8lf", d);
    return true;
}

// Always returns false, so that a check can log and leave in one statement.
bool Refuse(const CString& what, const CString& text)
{
    Log(L"SaveReqStoreBill ERROR " + what + L" is no number: " + text);
    return false;
}

} // namespace

// Checks the header and all lines, then writes the header row and one row per line. An empty bill
// code marks a new bill, which gets a code; otherwise the rows stored under the same FileKey are
// replaced. The method opens no savepoint, so when a statement fails halfway, undoing the earlier
// ones is up to the caller.
BOOL CProductBLL::SaveReqStoreBillData(const CStringArray& arrHead, const std::vector<CStringArray>& arrLines)
{
    if (arrHead.GetSize() < kHeadFields) return Refuse(L"header", L"");
    int nType = 0, nDataType = 0, nStatus = 0;
    CString sendCount, sendAmount, recCount;
    if (!ReadInt(arrHead[hType], nType)) return Refuse(L"Type", arrHead[hType]);
    if (!ReadInt(arrHead[hDataType], nDataType)) return Refuse(L"DataType", arrHead[hDataType]);
    if (!ReadInt(arrHead[hStatus], nStatus)) return Refuse(L"Status", arrHead[hStatus]);
    if (!ProductBLLTransferBillNumberSql(arrHead[hSendProdCount], sendCount)) return Refuse(L"SendProdCount", arrHead[hSendProdCount]);
    if (!ProductBLLTransferBillNumberSql(arrHead[hSendProdAmount], sendAmount)) return Refuse(L"SendProdAmount", arrHead[hSendProdAmount]);
    if (!ProductBLLTransferBillNumberSql(arrHead[hRecProdCount], recCount)) return Refuse(L"RecProdCount", arrHead[hRecProdCount]);

    // Every line is checked before the first statement, so that a bad line
    // leaves nothing half written even for a caller that does not roll back.
    struct LineNumbers {
        CString price, sale, whole, in, sendCount, sendAmount, recCount;
        int status = 0, typeFlag = 0;
    };
    // Entry i belongs to arrLines[i]; the insert loop relies on this.
    std::vector<LineNumbers> numbers;
    for (const CStringArray& line : arrLines) {
        if (line.GetSize() < kLineFields) return Refuse(L"line", L"");
        LineNumbers n;
        // Pairs each numeric field with its target in n. The pointers hold for this pass only, and
        // n is copied into the vector after they have been used.
        const std::pair<int, CString*> fields[] = {{lPrice, &n.price},         {lSalePrice, &n.sale},
                                                   {lWholeSalePrice, &n.whole}, {lInPrice, &n.in},
                                                   {lSendProdCount, &n.sendCount}, {lSendProdAmount, &n.sendAmount},
                                                   {lRecProdCount, &n.recCount}};
        for (const auto& [index, out] : fields)
            if (!ProductBLLTransferBillNumberSql(line[index], *out)) return Refuse(L"line number", line[index]);
        if (!ReadInt(line[lStatus], n.status)) return Refuse(L"line Status", line[lStatus]);
        if (!ReadInt(line[lTypeFlag], n.typeFlag)) return Refuse(L"TypeFlag", line[lTypeFlag]);
        // A flag that is blank or 0 is derived from the line: 1 without an SKUVal, 2 with one.
        if (n.typeFlag == 0) n.typeFlag = line[lSKUVal].IsEmpty() ? 1 : 2;
        numbers.push_back(n);
    }

    CDBAdapter& db = DB();
    const CString key = SqlEscape(arrHead[hFileKey]);
    CString code = arrHead[hBillCode];
    CString sql;
    // Must be noted before code is filled in, as it also decides at the end whether the counter
    // moves on.
    const bool bNew = code.IsEmpty();
    if (!bNew) {
        // Header and lines both go, so lines dropped from the new version of the bill do not
        // linger.
        sql.Format(L"DELETE FROM T_ReqStore WHERE FileKey='%s';", key);
        db.ExecDML(sql);
        sql.Format(L"DELETE FROM T_ReqStoreItem WHERE FileKey='%s';", key);
        db.ExecDML(sql);
    } else {
        code = db.GetNewBillCode(kProductBLLTransferBillTransferBillType, arrHead[hSendDate], 0);
    }
    const CString user = SqlEscape(CUtil::GetCurUser());
    sql.Format(L"INSERT INTO T_ReqStore(Type,DataType,FileKey,BillCode,SendShopName,RecShopName,SendDate,RecDate,"
               L"SendRemark,RecRemark,SendProdCount,SendProdAmount,RecProdCount,Status,MD5,UserID,ReqFileKey,CreateDate,"
               L"UpdateDate) VALUES (%d,%d,'%s','%s','%s','%s','%s','%s','%s','%s',%s,%s,%s,%d,'%s','%s','%s','%s','%s')",
               nType, nDataType, key, SqlEscape(code), SqlEscape(arrHead[hSendShopName]),
               SqlEscape(arrHead[hRecShopName]), SqlEscape(arrHead[hSendDate]), SqlEscape(arrHead[hRecDate]),
               SqlEscape(arrHead[hSendRemark]), SqlEscape(arrHead[hRecRemark]), sendCount, sendAmount, recCount,
               nStatus, SqlEscape(arrHead[hMD5]), user, SqlEscape(arrHead[hReqFileKey]),
               SqlEscape(arrHead[hCreateDate]), SqlEscape(arrHead[hUpdateDate]));
    if (db.ExecDML(sql) < 0) {
        Log(L"SaveReqStoreBill ERROR " + sql);
        return FALSE;
    }
    for (std::size_t i = 0; i < arrLines.size(); ++i) {
        const CStringArray& line = arrLines[i];
        const LineNumbers& n = numbers[i];
        CString itemCode = line[lProdItemCode];
        itemCode.Trim();
        // The item code wins over the product code and is stored as ProdCode, while the
        // ProdItemCode column is written empty. With product code "A1" and item code "A1-R", the
        // row gets "A1-R". QueryReqStoreItemsByProd joins both columns and so still finds a single
        // code.
        const CString prodCode = itemCode.IsEmpty() ? line[lProdCode] : itemCode;
        // The columns put RecProdCount before SendProdAmount, unlike the Line enum; the arguments
        // must follow the column list.
        sql.Format(L"INSERT INTO T_ReqStoreItem(BillCode,FileKey,SendDate,RecDate,ProdID,ProdItemID,ProdCode,ProdName,"
                   L"ProdItemCode,TypeFlag,SKUVal,TypeName,UnitName,Price,SalePrice,WholeSalePrice,InPrice,SendProdCount,"
                   L"RecProdCount,SendProdAmount,SendRemark,RecRemark,Status,ServiceConfig,RuleConfig,UserID,CreateDate,"
                   L"UpdateDate) VALUES ('%s','%s','%s','%s','%s','%s','%s','%s','',%d,'%s','%s','%s',%s,%s,%s,%s,%s,%s,"
                   L"%s,'%s','%s',%d,'%s','%s','%s','%s','%s')",
                   SqlEscape(code), key, SqlEscape(line[lSendDate]), SqlEscape(line[lRecDate]),
                   SqlEscape(line[lProdID]), SqlEscape(line[lProdItemID]), SqlEscape(prodCode),
                   SqlEscape(line[lProdName]), n.typeFlag, SqlEscape(line[lSKUVal]), SqlEscape(line[lTypeName]),
                   SqlEscape(line[lUnitName]), n.price, n.sale, n.whole, n.in, n.sendCount, n.recCount, n.sendAmount,
                   SqlEscape(line[lSendRemark]), SqlEscape(line[lRecRemark]), n.status,
                   SqlEscape(line[lServiceConfig]), SqlEscape(line[lRuleConfig]), user, SqlEscape(line[lCreateDate]),
                   SqlEscape(line[lUpdateDate]));
        if (db.ExecDML(sql) < 0) {
            Log(L"SaveReqStoreBill ERROR " + sql);
            return FALSE;
        }
    }
    // Comes last, so a save that returned early has not moved the counter on.
    if (bNew) db.IncBillCodeNo(kProductBLLTransferBillTransferBillType, arrHead[hSendDate], 0);
    return TRUE;
}

// Writes the bill with its lines to a JSON file under RSData and returns the path, both shop names
// and the MD5. It then reads the file back, and succeeds only if the text parses to an object with
// a BillCode.
BOOL CProductBLL::MakeReqStoreFile(CString strFileKey, CString& strPath, CString& strSendShopName,
                                   CString& strRecShopName, CString& strMD5)
{
    strMD5.Empty();
    CDBAdapter& db = DB();
    const CString key = SqlEscape(strFileKey);
    CString sql;
    sql.Format(L"SELECT * FROM T_ReqStore WHERE FileKey='%s' ", key);
    Json::Value bill(Json::objectValue);
    CString status;
    {
        // The block closes this query before the same table is updated further down.
        CppSQLite3Query q = db.ExecQuery(sql);
        if (q.eof()) {
            Log(L"找不到单据！" + sql);
            return FALSE;
        }
        // Every value is written as a string, numbers included, and a NULL column becomes "".
        for (const wchar_t* m : kHeadMembers) bill[Utf8(m)] = Utf8(q.getStringField(m, L""));
        strSendShopName = q.getStringField(L"SendShopName", L"");
        strRecShopName = q.getStringField(L"RecShopName", L"");
        status = q.getStringField(L"Status", L"");
        strMD5 = q.getStringField(L"MD5", L"");
    }
    sql.Format(L"SELECT * FROM T_ReqStoreItem WHERE FileKey='%s'", key);
    {
        CppSQLite3Query q = db.ExecQuery(sql);
        for (; !q.eof(); q.nextRow()) {
            Json::Value line(Json::objectValue);
            for (const wchar_t* m : kLineMembers) line[Utf8(m)] = Utf8(q.getStringField(m, L""));
            CString code = q.getStringField(L"ProdCode", L"");
            code.Trim();
            // Rows without a ProdCode fall back to ProdItemCode. The file then carries the one
            // code in ProdCode and leaves ProdItemCode empty, the same layout the save uses.
            if (code.IsEmpty()) {
                code = q.getStringField(L"ProdItemCode", L"");
                code.Trim();
            }
            line["ProdCode"] = Utf8(code);
            line["ProdItemCode"] = "";
            bill["BillData"].append(line);
        }
    }
    // A bill without lines still has the member, with the value null and not an empty array.
    if (!bill.isMember("BillData")) bill["BillData"] = Json::Value();

    const CString folder = FolderOf(L"RSData");
    // CreateDirectory makes only the last level, so the parent folder has to exist.
    if (!PathFileExists(folder)) CreateDirectory(folder, nullptr);
    strPath.Format(L"%s\\%s.json", folder, CUtil::GetMiliSecondTime());
    if (PathFileExists(strPath)) DeleteFile(strPath);
    if (!CUtil::WriteUTF8DataToFile(strPath, CString(CompactJsonLine(bill).c_str()))) {
        Log(L"WRITE REQSTORE DATA ERROE");
        return FALSE;
    }
    Log(L"MAKR FILE OK  " + strPath);
    // The hash is taken once, from the written file, and stored with the bill. It needs status 1
    // and no earlier MD5: a stored one is returned unchanged, and a bill in another status without
    // one returns an empty strMD5.
    if (strMD5.IsEmpty() && status == L"1") {
        strMD5 = CMD5Checksum::GetMD5(strPath);
        sql.Format(L"UPDATE T_ReqStore SET MD5='%s' WHERE FileKey='%s'", SqlEscape(strMD5), key);
        if (db.ExecDML(sql) < 0) return FALSE;
    }
    const CString text = CUtil::ReadDataFromUFT8File(strPath);
    Json::Value back;
    if (!CJsonHelper::ParseJsonData(text, back) || !back.isObject()) {
        Log(L"TEST ERROR!" + text);
        return FALSE;
    }
    if (!back.isMember("BillCode")) {
        Log(L"TEST ERROR! BILLCODE IS NULL " + text);
        return FALSE;
    }
    return TRUE;
}

// Sets the status of a bill and all its lines. Status 1 leaves RecDate alone; every other value, 0
// included, stamps both tables with the same current time.
BOOL CProductBLL::SetReqStoreStatus(int iStatus, CString strFileKey)
{
    CDBAdapter& db = DB();
    const CString key = SqlEscape(strFileKey);
    CString items, head;
    if (iStatus == 1) {
        items.Format(L"UPDATE T_ReqStoreItem SET Status=%d WHERE FileKey='%s'", iStatus, key);
        head.Format(L"UPDATE T_ReqStore SET Status=%d WHERE FileKey='%s'", iStatus, key);
    } else {
        const CString now = CUtil::GetCurDateTimeString();
        items.Format(L"UPDATE T_ReqStoreItem SET Status=%d,RecDate='%s'WHERE FileKey='%s'", iStatus, now, key);
        head.Format(L"UPDATE T_ReqStore SET Status=%d,RecDate='%s' WHERE FileKey='%s'", iStatus, now, key);
    }
    // Lines go first; if that update fails, the header statement is not run.
    return db.ExecDML(items) >= 0 && db.ExecDML(head) >= 0;
}

// iDataType chooses the set of texts, and iType matters only for data type 0. Status 2 thus has
// three wordings, one per data type. Combinations without a text give an empty string.
CString CProductBLL::GetReqStoreStatusText(int iStatus, int iDataType, int iType)
{
    switch (iDataType) {
    case 0:
        if (iType != 1 && iType != 2) return CString();
        switch (iStatus) {
        // Only type 1 has a text for status 0; type 2 shows nothing.
        case 0: return iType == 1 ? L"等待调出" : L"";
        case 1: return L"等待签收";
        case 2: return L"已全部签收";
        case 3: return iType == 1 ? L"实际和签收有差异" : L"实际和签收数量有差异";
        case 4: return L"分店拒签或部分签收";
        case 5: return L"完成";
        default: return CString();
        }
    case 1:
    case 2:
        // Data types 1 and 2 differ only in status 2, and statuses 3 and 4 have no text here.
        switch (iStatus) {
        case 0: return L"等待调出";
        case 1: return L"等待接收";
        case 2: return iDataType == 1 ? L"已签收" : L"已审核并发货";
        case 5: return L"已被驳回";
        default: return CString();
        }
    default: return CString();
    }
}

// An empty key runs no SQL and returns a default-built query with no statement behind it.
CppSQLite3Query CProductBLL::QueryReqStore(CString strFileKey)
{
    if (strFileKey.IsEmpty()) return CppSQLite3Query();
    CString sql;
    sql.Format(L"SELECT * FROM T_ReqStore WHERE FileKey='%s'", SqlEscape(strFileKey));
    return DB().ExecQuery(sql);
}

// Treats an empty key as QueryReqStore does. There is no ORDER BY, so callers cannot count on a
// row order.
CppSQLite3Query CProductBLL::QueryReqStoreItems(CString strFileKey)
{
    if (strFileKey.IsEmpty()) return CppSQLite3Query();
    CString sql;
    sql.Format(L"SELECT * FROM T_ReqStoreItem WHERE FileKey='%s'", SqlEscape(strFileKey));
    return DB().ExecQuery(sql);
}

// Matches bill lines to products by name, code and SKUVal instead of by ID. Lines without a match
// drop out, and a line matching several products appears once for each.
CppSQLite3Query CProductBLL::QueryReqStoreItemsByProd(CString strFileKey)
{
    if (strFileKey.IsEmpty()) return CppSQLite3Query();
    CString sql;
    // IFNULL is needed on both sides because NULL never equals NULL in SQL. The aliases keep the
    // unit and count of the bill apart from the columns of B.
    sql.Format(L"SELECT A.UnitName AS RUnitName,A.SendProdCount AS SProdCount,B.* FROM (SELECT ProdName,"
               L"IFNULL(ProdCode,'')||IFNULL(ProdItemCode,'') AS ProdCode,IFNULL(SKUVal,'') AS SKUVal,UnitName,"
               L"SendProdCount,ID FROM T_ReqStoreItem WHERE FileKey='%s') AS A INNER JOIN V_PRODLISTEX AS B ON "
               L"A.ProdName=B.ProdName AND A.ProdCode=IFNULL(B.ProdCode,'') AND A.SKUVal=IFNULL(B.SKUVal,'') "
               L"ORDER BY A.ID",
               SqlEscape(strFileKey));
    return DB().ExecQuery(sql);
}

// Lists bills whose sending or receiving shop contains the keyword and, if given, the shop text
// too. Both dates are inclusive. With bPendingOnly only statuses 0, 1 and 4 remain; otherwise -1
// to 5.
CppSQLite3Query CProductBLL::QueryReqStoreList(CString strKeyword, CString strShop, CString strDateFrom,
                                               CString strDateTo, int bPendingOnly)
{
    const CString keyword = CUtil::GetSafeString(strKeyword), shop = CUtil::GetSafeString(strShop);
    // Stands in when no shop is given, so that the brackets in the tail are never empty.
    CString shopCond = L"1 = 1";
    if (!shop.IsEmpty())
        shopCond.Format(L"SendShopName LIKE '%%%s%%' OR RecShopName LIKE '%%%s%%'", shop, shop);
    CString sql, tail;
    sql.Format(L"SELECT * , ''  AS StatusTips FROM T_ReqStore WHERE Status IN(%s) AND  (SendShopName LIKE '%%%s%%' "
               L"OR RecShopName LIKE '%%%s%%')",
               bPendingOnly ? L"0,1,4" : L"-1,0,1,2,3,4,5", keyword, keyword);
    // The brackets hold the OR of the shop condition together, since AND binds tighter. Comparing
    // just the first ten characters of SendDate ignores the time, so a bill sent in the evening of
    // the last day still counts.
    tail.Format(L"\t\t\t AND (%s)AND SUBSTR(SendDate,1,10) >='%s' AND SUBSTR(SendDate,1,10)<='%s' ORDER BY BillCode "
                L"DESC,Status ASC",
                shopCond, SqlEscape(strDateFrom.Left(10)), SqlEscape(strDateTo.Left(10)));
    return DB().ExecQuery(sql + tail);
}
