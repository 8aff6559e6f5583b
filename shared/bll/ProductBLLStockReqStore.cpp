// CProductBLL: saving transfer bills and applying received ones.
#include "ProductBLL.h"

#include "ProductBLLStockCommon.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommon.h"

using namespace vel::stock;

namespace {

// Saves transfer bills between shops and applies bills that come back refused or arrive from
// another shop. SaveReqStoreBill stores the head and copies the product data into each line, so
// that a receiving shop can create a product it does not have. SaveProdStockByRecStore goes
// through such lines, has GetReqStoreProdItemID or GetReqStoreProdID find or create the local
// product, and then books stock or updates prices. These methods open no transaction: a FALSE can
// come after some rows were written, and undoing them is up to the caller.
const int kTransferBillType = 14; // "DBD"

// A price or count of a bill as a number literal for SQL.
CString NumberSql(const CString& text)
{
    CString s;
    // The result is digits, a point and perhaps a minus sign, so it can stand unquoted in a
    // statement. Text that is no number becomes 0.00000000.
    s.Format(L"%0.8lf", ToNumber(text));
    return s;
}

CString UserName() { return CUtil::GetMemoryValue(L"_CURUSERNAME"); }

// A product with an empty or "0" SKUID is a simple one without item variants. The two GetReqStore
// methods use this to refuse mixing both kinds under one name.
bool IsSimpleTemplate(const CString& strSKUID) { return strSKUID.IsEmpty() || strSKUID == L"0"; }

} // namespace

// Stores a new bill or rewrites an unsent one by deleting and reinserting its head and lines. For
// a new bill strFileKey and strBillCode are filled in for the caller. On a refusal or a missing
// product strError holds the message for the user; an SQL exception is not caught here.
BOOL CProductBLL::SaveReqStoreBill(CString& strFileKey, CString& strBillCode, CString strSendShopName,
                                   CString strRecShopName, CString strSendDate, CString strSendRemark,
                                   double dSendProdCount, double dSendProdAmount,
                                   const std::vector<CStringArray>& arrLines, CString& strError, CString strDataType,
                                   CString strReqFileKey)
{
    CDBAdapter& db = DB();
    CString sql;
    // If either the key or the code is missing, both are made anew and nothing old is deleted.
    const bool bNew = strBillCode.IsEmpty() || strFileKey.IsEmpty();
    if (!bNew) {
        // A bill that has left this shop (sent, received, refused) is the
        // peers' too: rewriting it would set it back to unsent, so that it
        // could be sent and its stock taken out again.
        sql.Format(L"SELECT COUNT(*) FROM T_ReqStore WHERE FileKey='%s' AND IFNULL(Status,0)<>0", SqlEscape(strFileKey));
        // ExecQuery raises on an error (the save fails), where the scalar
        // helper would answer 0.
        CppSQLite3Query sent = db.ExecQuery(sql);
        // A count that cannot be read is taken as 1, so in doubt the bill is refused rather than
        // overwritten.
        const int nSent = sent.eof() ? 1 : sent.getIntField(0, 1);
        sent.finalize();
        if (nSent != 0) {
            strError = L"调拨单已经调出，不能再修改！";
            Log(L"SaveReqStoreBill REFUSED SENT BILL " + strFileKey);
            return FALSE;
        }
        sql.Format(L"DELETE FROM T_ReqStore WHERE FileKey='%s'", SqlEscape(strFileKey));
        db.ExecDML(sql);
        // The lines are removed as a whole because the loop below inserts each line of the edited
        // bill again.
        sql.Format(L"DELETE FROM T_ReqStoreItem WHERE FileKey='%s'", SqlEscape(strFileKey));
        db.ExecDML(sql);
    } else {
        strFileKey = NewKey();
        // This only reads the next number. It is advanced at the end of the method, once the lines
        // are stored, so a save that fails earlier does not use it up.
        strBillCode = db.GetNewBillCode(kTransferBillType, strSendDate, 0);
    }
    const CString user = SqlEscape(CUtil::GetCurUser());
    const CString key = SqlEscape(strFileKey), code = SqlEscape(strBillCode), date = SqlEscape(strSendDate);
    // Status 0 marks the bill as unsent, which the check above requires for a later edit.
    // CreateDate and UpdateDate take the send date, not the current time.
    sql.Format(L"INSERT INTO T_ReqStore(Type,DataType,FileKey,BillCode,SendShopName,RecShopName,SendDate,SendRemark,"
               L"SendProdCount,SendProdAmount,Status,UserID,ReqFileKey,CreateDate,UpdateDate) VALUES "
               L"(1,%d,'%s','%s','%s','%s','%s','%s',%lf,%lf,0,'%s','%s','%s','%s')",
               ToInt(strDataType), key, code, SqlEscape(strSendShopName), SqlEscape(strRecShopName), date,
               SqlEscape(strSendRemark), dSendProdCount, dSendProdAmount, user, SqlEscape(strReqFileKey), date, date);
    db.ExecDML(sql);

    for (const CStringArray& line : arrLines) {
        // A line holds product id, item id, price, count and amount in positions 0 to 4, and in 5
        // the text that names the product in the error message.
        const CString prod = SqlEscape(line.GetAt(0)), item = SqlEscape(line.GetAt(1));
        // The two subqueries follow the way GetReqStoreProdID stores templates: the service
        // configuration under the product id as SKUID, the rule under the product id as SKUName
        // with type 4. A product without them gives empty texts.
        sql.Format(L"SELECT A.InPrice,A.ProdCode,A.ProdName,A.SKUVal,A.UnitName,A.SalePrice,A.WholeSalePrice,"
                   L"A.ProdTypeName,A.TypeFlag,A.Status,"
                   L"IFNULL((SELECT S.SKUVal FROM T_SKU AS S WHERE S.SKUID=A.ProdID LIMIT 1),'') AS ServiceConfig,"
                   L"IFNULL((SELECT R.SKUVal FROM T_SKU AS R WHERE R.SKUName=A.ProdID AND R.Type=4 LIMIT 1),'') AS "
                   L"RuleConfig FROM V_PRODLISTEX AS A WHERE A.ProdID='%s' AND A.ProdItemID='%s' LIMIT 1",
                   prod, item);
        CppSQLite3Query q = db.ExecQuery(sql);
        // A product deleted since the line was entered fails the whole bill, after the head and
        // any earlier lines were written.
        if (q.eof()) {
            q.finalize();
            strError.Format(L"错误信息：货品[%s],是不是已经删除？", line.GetAt(5));
            Log(sql + L"找不到对应货品 : ");
            return FALSE;
        }
        CString ins;
        ins.Format(L"INSERT INTO T_ReqStoreItem(FileKey,BillCode,SendDate,ProdID,ProdItemID,Price,InPrice,ProdCode,"
                   L"ProdName,ProdItemCode,SKUVal,TypeName,TypeFlag,UnitName,SalePrice,WholeSalePrice,SendProdcount,"
                   L"SendProdAmount,Status,ServiceConfig,RuleConfig,UserID,CreateDate,UpdateDate) VALUES "
                   L"('%s','%s','%s','%s','%s',%s,'%s','%s','%s','','%s','%s',%d,'%s','%s','%s',%s,%s,'%s','%s','%s',"
                   L"'%s','%s','%s')",
                   key, code, date, prod, item, NumberSql(line.GetAt(2)), SqlEscape(q.getStringField(L"InPrice", L"")),
                   SqlEscape(q.getStringField(L"ProdCode", L"")), SqlEscape(q.getStringField(L"ProdName", L"")),
                   SqlEscape(q.getStringField(L"SKUVal", L"")), SqlEscape(q.getStringField(L"ProdTypeName", L"")),
                   q.getIntField(L"TypeFlag", 0), SqlEscape(q.getStringField(L"UnitName", L"")),
                   SqlEscape(q.getStringField(L"SalePrice", L"")), SqlEscape(q.getStringField(L"WholeSalePrice", L"")),
                   NumberSql(line.GetAt(3)), NumberSql(line.GetAt(4)), SqlEscape(q.getStringField(L"Status", L"")),
                   SqlEscape(q.getStringField(L"ServiceConfig", L"")), SqlEscape(q.getStringField(L"RuleConfig", L"")),
                   user, date, date);
        // The fields are read from q while ins is being built, so the query can be closed only
        // now; the insert then runs with no read open.
        q.finalize();
        db.ExecDML(ins);
    }
    // The same series GetNewBillCode read, also on a client machine.
    if (bNew) db.IncBillCodeNo(kTransferBillType, strSendDate, 0);
    return TRUE;
}

namespace {

// Positions of the fields in a received record, so the order is part of the data format. A new
// field belongs just before kRecordFields, which is the number of fields and the smallest size
// accepted.
enum RecordField {
    kProdID,
    kProdItemID,
    kProdCode,
    kProdName,
    kProdItemCode,
    kSKUVal,
    kTypeName,
    kUnitName,
    kSalePrice,
    kWholeSalePrice,
    kInPrice,
    kPrice,
    kTypeFlag,
    kServiceConfig,
    kRuleConfig,
    kRecordFields
};

// Adds dCount to the stock of the product and, for an item id longer than 5
// characters, of the item. Returns the failing statement's error tag, or
// nullptr.
LPCTSTR AddStock(CDBAdapter& db, const CString& strProdID, const CString& strProdItemID, double dCount,
                 LPCTSTR szProdTag, LPCTSTR szItemTag)
{
    CString sql;
    // Product and item get the same delta in two statements, so the product total moves in step
    // with its items without being summed again.
    sql.Format(L"UPDATE T_Prod SET CurStock=CurStock+%0.8lf WHERE ProdID='%s'", dCount, SqlEscape(strProdID));
    // Only a negative result is an error. An update that matches no row passes as success.
    if (db.ExecDML(sql) < 0) {
        Log(CString(szProdTag) + sql);
        return szProdTag;
    }
    if (strProdItemID.GetLength() > 5) {
        sql.Format(L"UPDATE T_ProdItem SET CurStock=CurStock+%0.8lf WHERE ProdID='%s' AND ProdItemID='%s'", dCount,
                   SqlEscape(strProdID), SqlEscape(strProdItemID));
        if (db.ExecDML(sql) < 0) {
            Log(CString(szItemTag) + sql);
            return szItemTag;
        }
    }
    return nullptr;
}

} // namespace

// Applies the lines of a bill to the local shop. Type "1" puts refused goods back into the
// sender's stock, and type "2" takes in goods or prices from another shop. Each line carries the
// product record, its status and its count in positions 0 to 2. Lines whose status does not fit
// the type are skipped, while the first real failure ends the call with FALSE; strMessage is
// filled only when finding or creating a product fails with a text.
BOOL CProductBLL::SaveProdStockByRecStore(CString strFileKey, CString strType, CString strDataType,
                                          CString strBillCode, CString strShop, CString& strMessage,
                                          const std::vector<CStringArray>& arrLines)
{
    strMessage.Empty();
    CString strLog;
    // Data type "1" carries prices and no stock, so a refused bill of that kind has nothing to put
    // back.
    if (strType == L"1" && strDataType == L"1") {
        strLog.Format(L"SaveProdStockByRecStore BACK Type=%s DataType=%s", strType, strDataType);
        Log(strLog);
        return TRUE;
    }
    strLog.Format(L"BEGIN REQSTOREK BILLCODE=%s,SHOP=%s", strBillCode, strShop);
    Log(strLog);
    CDBAdapter& db = DB();
    for (const CStringArray& line : arrLines) {
        const int nStatus = ToInt(line.GetAt(1));
        const double dCount = ToNumber(line.GetAt(2));
        CStringArray rec;
        // The record uses a single quote as its separator, so its fields are split on that.
        CUtil::splitString(line.GetAt(0), '\'', rec);
        // A record with too few fields fails the bill, since the reads below index up to
        // kRuleConfig.
        if (rec.GetSize() < kRecordFields) {
            Log(L"SaveProdStockByRecStore ERROR record " + line.GetAt(0));
            return FALSE;
        }
        // These are copies because the lookup below may replace them with the ids this shop uses.
        // From then on only the local ids may go into statements.
        CString strProdID = rec[kProdID], strProdItemID = rec[kProdItemID];
        const int nTypeFlag = ToInt(rec[kTypeFlag]);
        const double dPrice = ToNumber(rec[kPrice]);
        if (strType == L"1") {
            // Only status 5 returns goods, and products with flag bit 0x10 are left out because no
            // stock is kept for them here.
            if (nStatus != 5 || (nTypeFlag & 0x10)) continue;
            if (AddStock(db, strProdID, strProdItemID, dCount, L"SaveProdStockByRecStore ERROR1 ",
                         L"SaveProdStockByRecStore ERROR2 "))
                return FALSE;
            CString strRemark;
            strRemark.Format(L"调拨单拒签确认回库[%s %s]", strBillCode, strShop);
            // The stock record follows the stock update and carries the same count, so the history
            // accounts for the change.
            if (!db.InsertProdStockEx(strFileKey, strProdID, strProdItemID, dCount, dPrice, L"调拨入库", strBillCode,
                                      Now(), strRemark))
                return FALSE;
        } else if (strType == L"2") {
            // Only lines of status 2 or 3 are taken in; others create no product and move no
            // stock.
            if (nStatus != 2 && nStatus != 3) continue;
            // A SKU text means that the line is a variant, so both a product and an item are
            // needed. Without it the simple product alone is looked up or created.
            if (!rec[kSKUVal].IsEmpty()) {
                if (!GetReqStoreProdItemID(strProdID, strProdItemID, rec[kProdName], nTypeFlag, rec[kProdCode],
                                           rec[kSKUVal], rec[kTypeName], rec[kUnitName], rec[kSalePrice],
                                           rec[kWholeSalePrice], rec[kInPrice], strMessage)) {
                    Log(L"GetReqStoreProdItemID ERROR " + strMessage);
                    return FALSE;
                }
            } else if (!GetReqStoreProdID(strProdID, rec[kProdName], nTypeFlag, rec[kProdCode], rec[kTypeName],
                                          rec[kUnitName], rec[kSalePrice], rec[kWholeSalePrice], rec[kInPrice],
                                          rec[kServiceConfig], rec[kRuleConfig], strMessage)) {
                Log(L"GetReqStoreProdID ERROR " + strMessage);
                return FALSE;
            }
            if (strDataType != L"1") {
                // Checked after the lookup, so a product with bit 0x10 is still created here
                // although no stock is booked for it.
                if (nTypeFlag & 0x10) continue;
                strLog.Format(L"BEGIN REQSTOREK PRODID=%s,PRODITEMID=%s", strProdID, strProdItemID);
                Log(strLog);
                if (AddStock(db, strProdID, strProdItemID, dCount, L"SaveProdStockByRecStore ERROR3 ",
                             L"SaveProdStockByRecStore ERROR4 "))
                    return FALSE;
                CString strRemark;
                strRemark.Format(L"调拨签收入库[%s]", strBillCode);
                if (!db.InsertProdStockEx(strFileKey, strProdID, strProdItemID, dCount, dPrice, L"调拨入库",
                                          strBillCode, Now(), strRemark)) {
                    Log(L"SaveProdStockByRecStore ChangStock ERROR " + strRemark);
                    return FALSE;
                }
                strLog.Format(L"END REQSTOREK  PRODID=%s,PRODITEMID=%s", strProdID, strProdItemID);
                Log(strLog);
            } else {
                // The prices arrive as texts from another shop: only their
                // numbers go into the statement.
                const CString sale = NumberSql(rec[kSalePrice]), whole = NumberSql(rec[kWholeSalePrice]),
                              in = NumberSql(rec[kInPrice]);
                CString sql;
                // The prices go to the item when the line has one, and the product's own prices
                // then stay as they are. A price text that is no number is written as 0.
                if (!strProdItemID.IsEmpty())
                    sql.Format(L"UPDATE T_ProdItem SET SalePrice=%s,WholeSalePrice=%s,InPrice=%s WHERE ProdID='%s' AND "
                               L"ProdItemID='%s'",
                               sale, whole, in, SqlEscape(strProdID), SqlEscape(strProdItemID));
                else
                    sql.Format(L"UPDATE T_Prod SET SalePrice=%s,WholeSalePrice=%s,InPrice=%s WHERE ProdID='%s'", sale,
                               whole, in, SqlEscape(strProdID));
                if (db.ExecDML(sql) < 0) {
                    Log(L"GetReqStoreProdItemID ERROR " + sql);
                    return FALSE;
                }
                const CString strDay = Now().Left(10);
                // One entry for each of the three price columns just set. Their results are not
                // checked, so a failed entry does not fail the bill.
                db.InsertProdPriceLog(strProdID, strProdItemID, L"手动调整零售价", L"", strDay, L"调拨更新零售价");
                db.InsertProdPriceLog(strProdID, strProdItemID, L"手动调整批发价", L"", strDay, L"调拨更新批发价");
                db.InsertProdPriceLog(strProdID, strProdItemID, L"手动调整进货价", L"", strDay, L"调拨更新进货价");
            }
        }
    }
    strLog.Format(L"END REQSTOREK BILLCODE=%s,SHOP=%s", strBillCode, strShop);
    Log(strLog);
    return TRUE;
}

namespace {

// The opening stock row, opening cost and the three price-log entries of a
// product or item created from a transfer bill.
BOOL InitNewProd(CDBAdapter& db, const CString& strProdID, const CString& strProdItemID, double dInPrice,
                 const CString& strSuffix, bool bStockRow)
{
    // The opening row has a count of 0 because the transferred goods are booked afterwards by
    // SaveProdStockByRecStore; a count here would add them twice to the history. The opening cost
    // is the purchase price. A failed stock row or cost ends with FALSE, while the results of the
    // price entries are not checked.
    const CString now = Now();
    if (bStockRow && !db.InsertProdStock(strProdID, strProdItemID, L"初始库存", L"", now, L"初始化库存" + strSuffix, 0, 0))
        return FALSE;
    if (!db.UpdateProdCostPrice(strProdID, strProdItemID, 0, dInPrice, L"手动调整", L"", now, L"初始化成本价" + strSuffix))
        return FALSE;
    db.InsertProdPriceLog(strProdID, strProdItemID, L"手动调整零售价", L"", now, L"初始化零售价" + strSuffix);
    db.InsertProdPriceLog(strProdID, strProdItemID, L"手动调整批发价", L"", now, L"初始化批发价" + strSuffix);
    db.InsertProdPriceLog(strProdID, strProdItemID, L"手动调整进货价", L"", now, L"初始化进货价" + strSuffix);
    return TRUE;
}

// The base unit row of a new product.
int InsertMainUnit(CDBAdapter& db, const CString& strProdID, const CString& strUnitID, double dSale, double dWhole,
                   double dIn)
{
    const CString now = Now();
    CString sql;
    // UnitID and MuUnitID are the same and the rate is 1, which makes this the unit that others
    // convert to. The columns put the purchase price before the wholesale price, unlike the
    // parameters, so the argument order below matters.
    sql.Format(L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,SalePrice,InPrice,WholeSalePrice,CreateDate,"
               L"UpdateDate) VALUES ('%s','%s','%s',1,%0.8lf,%0.8lf,%0.8lf,'%s','%s')",
               SqlEscape(strProdID), SqlEscape(strUnitID), SqlEscape(strUnitID), dSale, dIn, dWhole, now, now);
    return db.ExecDML(sql);
}

// Tells whether an id sent by another shop can be used for a new product here or already belongs
// to one.
bool ProdIDTaken(CDBAdapter& db, const CString& strProdID)
{
    CString sql;
    sql.Format(L"SELECT COUNT(0) FROM T_Prod WHERE ProdID='%s'", SqlEscape(strProdID));
    return db.ExecForScalarInt(sql) > 0;
}

CString ProdSKUID(CDBAdapter& db, const CString& strProdID)
{
    CString sql;
    sql.Format(L"SELECT SKUID FROM T_Prod WHERE ProdID='%s'", SqlEscape(strProdID));
    return db.ExecForScalarStr(sql);
}

} // namespace

// Finds or creates the product by name and then the item by its SKU text, and returns both local
// ids through strProdID and strProdItemID. An item that already exists is returned unchanged. A
// new one gets its row, a data file and the opening entries, and a new product also gets its base
// unit.
BOOL CProductBLL::GetReqStoreProdItemID(CString& strProdID, CString& strProdItemID, CString strProdName,
                                        int iTypeFlag, CString strProdCode, CString strSKUVal, CString strTypeName,
                                        CString strUnitName, CString strSalePrice, CString strWholeSalePrice,
                                        CString strInPrice, CString& strMessage)
{
    strMessage.Empty();
    if (strSKUVal.IsEmpty()) return FALSE;
    CDBAdapter& db = DB();
    const CString strTemplate = CUtil::GetMemoryValue(L"SKUID");
    // The search uses the name alone because strProdCode belongs to the item: it is stored as
    // ProdItemCode, and the product row is inserted with an empty code.
    const CString strFound = GetProdIDByName(strProdName, L"");
    const bool bInsertProd = strFound.IsEmpty();
    if (!bInsertProd) {
        // A simple product of the same name cannot take variants, so the line is refused instead
        // of changing the kind of that product.
        if (IsSimpleTemplate(ProdSKUID(db, strFound))) {
            strMessage.Format(L"货品名称[%s]为简单货品，不能添加高级货品明细[%s]！", strProdName, strSKUVal);
            Log(strMessage);
            return FALSE;
        }
        // The id of the bill is kept for a new product as long as it is free here; an empty or
        // taken one is replaced by a new key. A product found by name keeps its local id.
        strProdID = strFound;
    } else if (strProdID.IsEmpty() || ProdIDTaken(db, strProdID)) {
        strProdID = NewKey();
    }
    const CString strUnitID = GetOrAddUnitID(strUnitName);
    const CString strTypeID = GetOrAddProdTypeID(strTypeName, 0);
    const CString now = Now();
    const double dSale = ToNumber(strSalePrice), dWhole = ToNumber(strWholeSalePrice), dIn = ToNumber(strInPrice);

    // A flag of 0 becomes 2 for a product with items. Bit 0x40 is moved from the product to the
    // item, where SetProdBomFlag also puts it when an item owns the list. With 0x42 the product
    // gets 0x02 and the item 0x40; if 0x80 is set as well, the item gets 0xC0.
    int nProdFlag = iTypeFlag == 0 ? 2 : iTypeFlag;
    int nItemFlag = 0;
    if (iTypeFlag & 0x40) {
        nProdFlag &= ~0x40;
        nItemFlag = (iTypeFlag & 0x80) ? 0xC0 : 0x40;
    }
    CString sql;
    if (bInsertProd) {
        // Stock starts at 0 and the cost and lowest sale price start at the purchase price. Img
        // holds the product's own id.
        sql.Format(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,TypeFlag,InPrice,"
                   L"SalePrice,CostPrice,WholeSalePrice,LowSalePrice,InitStock,CurStock,HightStock,LowStock,CheckStock,"
                   L"Remark,Status,Img,CreateDate,UpdateDate) VALUES ('%s','','%s','%s','%s','%s','%s',%d,%0.8lf,"
                   L"%0.8lf,%0.8lf,%0.8lf,%0.8lf,0,0,0,0,'','','1','%s','%s','%s')",
                   SqlEscape(strProdID), SqlEscape(strProdName), SqlEscape(CUtil::GetFirstLetter(strProdName)),
                   SqlEscape(strTypeID), SqlEscape(strUnitID), SqlEscape(strTemplate), nProdFlag, dIn, dSale, dIn,
                   dWhole, dIn, SqlEscape(strProdID), now, now);
        if (db.ExecDML(sql) < 0) {
            strMessage.Format(L"新增货品资料失败[%s]！", strProdName);
            Log(strMessage);
            return FALSE;
        }
    }
    // Searched after strProdID is settled, since an item is looked up within its product.
    const CString strItemFound = GetProdItemIDBySKU(strProdID, strProdCode, strSKUVal);
    if (!strItemFound.IsEmpty()) {
        strProdItemID = strItemFound;
        // An existing item needs no opening entries. Its prices are left for the caller, which
        // changes them only for data type "1".
        return TRUE;
    }
    if (strProdItemID.IsEmpty()) {
        strProdItemID = NewKey();
    } else {
        // Item ids must be unique across products, because other stock updates find an item by its
        // id alone. An id already in use is therefore replaced.
        sql.Format(L"SELECT COUNT(0) FROM T_ProdItem WHERE ProdItemID='%s'", SqlEscape(strProdItemID));
        if (db.ExecForScalarInt(sql) > 0) strProdItemID = NewKey();
    }
    sql.Format(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,ProdItemName,TypeFlag,SearchCode,SKUID,SKUVal,"
               L"InPrice,SalePrice,CostPrice,WholeSalePrice,LowSalePrice,InitStock,CurStock,HightStock,LowStock,"
               L"CheckStock,Remark,Status,Img,CreateDate,UpdateDate) VALUES ('%s','%s','%s','',%d,'%s','%s','%s',"
               L"%0.8lf,%0.8lf,%0.8lf,%0.8lf,0,0,0,0,0,'','','1','%s','%s','%s')",
               SqlEscape(strProdID), SqlEscape(strProdItemID), SqlEscape(strProdCode), nItemFlag,
               SqlEscape(CUtil::GetFirstLetter(strProdCode)), SqlEscape(strTemplate), SqlEscape(strSKUVal), dIn, dSale,
               dIn, dWhole, SqlEscape(strProdItemID), now, now);
    const int nRet = db.ExecDML(sql);
    db.SaveProdSKU(strProdItemID, strSKUVal);
    if (nRet < 0) {
        strMessage.Format(L"调拨新增货品资料失败[%s] [%s]！", strProdName, strSKUVal);
        Log(strMessage);
        return FALSE;
    }
    CVelDataCommon::MakeProdFile(strProdID, strProdItemID, 0, CString());
    // Only a product created in this call needs a base unit row. A unit that could not be found or
    // added has an empty id, and the row is then left out.
    if (!strUnitID.IsEmpty() && bInsertProd && InsertMainUnit(db, strProdID, strUnitID, dSale, dWhole, dIn) < 0) {
        strMessage.Format(L"调拨新增货品资料单位失失败[%s] [%s]！", strProdName, strSKUVal);
        Log(strMessage);
        return FALSE;
    }
    CString strSuffix;
    strSuffix.Format(L" 库存调拨 操作:%s", UserName());
    return InitNewProd(db, strProdID, strProdItemID, dIn, strSuffix, true);
}

// The counterpart of GetReqStoreProdItemID for products without variants. It returns the local id
// through strProdID, either of a product with the same name and code or of a new one built from
// the record, including its service and rule templates.
BOOL CProductBLL::GetReqStoreProdID(CString& strProdID, CString strProdName, int iTypeFlag, CString strProdCode,
                                    CString strTypeName, CString strUnitName, CString strSalePrice,
                                    CString strWholeSalePrice, CString strInPrice, CString strServiceConfig,
                                    CString strRuleConfig, CString& strMessage)
{
    strMessage.Empty();
    CDBAdapter& db = DB();
    const CString strFound = GetProdIDByName(strProdName, strProdCode);
    if (!strFound.IsEmpty()) {
        // The mirror of the check for items: a product with variants cannot receive stock as a
        // simple one.
        if (!IsSimpleTemplate(ProdSKUID(db, strFound))) {
            strMessage.Format(L"货品名称[%s]为高级货品，不能添加为简单货品！", strProdName);
            Log(strMessage);
            return FALSE;
        }
        strProdID = strFound;
        // A known product is used as it is; the templates and prices of the record are not applied
        // to it here.
        return TRUE;
    }
    if (strProdID.IsEmpty() || ProdIDTaken(db, strProdID)) strProdID = NewKey();
    const CString strUnitID = GetOrAddUnitID(strUnitName);
    const CString strTypeID = GetOrAddProdTypeID(strTypeName, 0);
    const CString now = Now();
    const double dSale = ToNumber(strSalePrice), dWhole = ToNumber(strWholeSalePrice), dIn = ToNumber(strInPrice);
    CString sql;
    // The empty SKUID is what makes IsSimpleTemplate recognise the product as simple on the next
    // transfer. The type flag is stored just as it arrived.
    sql.Format(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,TypeFlag,InPrice,"
               L"SalePrice,CostPrice,WholeSalePrice,LowSalePrice,InitStock,CurStock,HightStock,LowStock,CheckStock,"
               L"Remark,Status,Img,CreateDate,UpdateDate) VALUES ('%s','%s','%s','%s','%s','%s','',%d,%0.8lf,%0.8lf,"
               L"%0.8lf,%0.8lf,0,0,0,0,0,'','','1','%s','%s','%s')",
               SqlEscape(strProdID), SqlEscape(strProdCode), SqlEscape(strProdName),
               SqlEscape(CUtil::GetFirstLetter(strProdName)), SqlEscape(strTypeID), SqlEscape(strUnitID), iTypeFlag,
               dIn, dSale, dIn, dWhole, SqlEscape(strProdID), now, now);
    if (db.ExecDML(sql) < 0) {
        strMessage.Format(L"调入新增货品资料失败[%s]！", strProdName);
        Log(strMessage);
        return FALSE;
    }
    if (!strUnitID.IsEmpty() && InsertMainUnit(db, strProdID, strUnitID, dSale, dWhole, dIn) < 0) {
        strMessage.Format(L"调入新增货品资料单位失败[%s]！", strProdName);
        Log(strMessage);
        return FALSE;
    }
    CVelDataCommon::MakeProdFile(strProdID, CString(), 0, CString());
    CString strSuffix;
    strSuffix.Format(L" 导入操作:%s", UserName());
    // A product with bit 0x10 gets no opening stock, cost or price entries, in line with the stock
    // booking that skips it.
    if (!(iTypeFlag & 0x10) && !InitNewProd(db, strProdID, L"", dIn, strSuffix, true)) return FALSE;
    // Any one of the three bits 0x100, 0x200 and 0x400 is enough.
    const bool bCard = (iTypeFlag & 0x700) != 0;
    if (((iTypeFlag & 0x10) || bCard) && !strServiceConfig.IsEmpty()) {
        // The template is saved under the product id, where SaveReqStoreBill looks for it when
        // this shop sends the product on. If bit 0x10 and a card bit are both set, type 2 wins
        // over 3.
        CString strSKUID = strProdID;
        SaveSKUTemplate(strProdName, strServiceConfig, (iTypeFlag & 0x10) ? 2 : 3, strSKUID);
    }
    if (!strRuleConfig.IsEmpty() && bCard) {
        // The rule needs an id of its own because the product id may already be used by the
        // service template. It is found again by its name, the product id, and type 4.
        CString strSKUID = strProdID + L"-CARDRULE";
        SaveSKUTemplate(strProdID, strRuleConfig, 4, strSKUID);
    }
    return TRUE;
}

// Returns the id of the unit with this name, adding it when it is new. An empty result after a
// failed insert makes callers leave out the base unit row.
CString CProductBLL::GetOrAddUnitID(CString strUnitName)
{
    CDBAdapter& db = DB();
    // Without a name the unit with the lowest id serves as the default, and nothing is added.
    if (strUnitName.IsEmpty()) return db.ExecForScalarStr(L"SELECT UnitID FROM T_Unit ORDER BY UnitID ASC LIMIT 1;");
    CString sql;
    sql.Format(L"SELECT UnitID FROM T_Unit WHERE UnitName='%s' ", SqlEscape(strUnitName));
    CString strID = db.ExecForScalarStr(sql);
    if (!strID.IsEmpty()) return strID;
    strID = NewKey();
    // A new unit is sorted after the existing ones: with a highest SortID of 7 it gets 8.
    const int nSort = db.ExecForScalarInt(L"SELECT MAX(SortID) FROM T_Unit ") + 1;
    // strID comes from NewKey and holds only hexadecimal digits, so it needs no escaping, unlike
    // the name.
    sql.Format(L"INSERT INTO T_Unit(UnitID,UnitName,SearchCode,SortID)VALUES('%s','%s','%s',%d)", strID,
               SqlEscape(strUnitName), SqlEscape(CUtil::GetFirstLetter(strUnitName)), nSort);
    if (db.ExecDML(sql) < 0) return CString();
    CVelDataCommon::MakeUnitFile(strID, 1, CString());
    return strID;
}

// Works like GetOrAddUnitID but within one TypeType, so the same name may exist once under each
// type with its own id and sort order.
CString CProductBLL::GetOrAddProdTypeID(CString strTypeName, int iTypeType)
{
    CDBAdapter& db = DB();
    CString sql;
    if (strTypeName.IsEmpty()) {
        sql.Format(L"SELECT ProdTypeID FROM T_ProdType WHERE TypeType=%d ORDER BY ProdTypeID ASC LIMIT 1;", iTypeType);
        return db.ExecForScalarStr(sql);
    }
    sql.Format(L"SELECT ProdTypeID FROM T_ProdType WHERE TypeType=%d AND ProdTypeName='%s'", iTypeType,
               SqlEscape(strTypeName));
    CString strID = db.ExecForScalarStr(sql);
    if (!strID.IsEmpty()) return strID;
    strID = NewKey();
    sql.Format(L"SELECT MAX(SortID) FROM T_ProdType WHERE TypeType=%d", iTypeType);
    const int nSort = db.ExecForScalarInt(sql) + 1;
    const CString name = SqlEscape(strTypeName);
    // A new type is created under parent '0', with its name also stored as the remark. SortID
    // continues the numbering of its own TypeType.
    sql.Format(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,SearchCode,ParentID,SortID,Remark) VALUES "
               L"(%d,'%s','%s','%s','0',%d,'%s')",
               iTypeType, strID, name, SqlEscape(CUtil::GetFirstLetter(strTypeName)), nSort, name);
    if (db.ExecDML(sql) < 0) return CString();
    CVelDataCommon::MakeProdTypeFile(strID, 1, CString());
    return strID;
}

// Looks for a variant within one product. A non-empty code must match together with the SKU text,
// so a variant stored here under another code is not found and the caller creates a new one.
CString CProductBLL::GetProdItemIDBySKU(CString strProdID, CString strProdItemCode, CString strSKUVal)
{
    // Without a product there is nothing to search in, and the empty result reads as not found.
    if (strProdID.IsEmpty()) return CString();
    CString sql;
    if (!strProdItemCode.IsEmpty())
        sql.Format(L"SELECT ProdItemID FROM T_ProdItem WHERE ProdID='%s' AND ProdItemCode='%s' AND SKUVal='%s' LIMIT 1",
                   SqlEscape(strProdID), SqlEscape(strProdItemCode), SqlEscape(strSKUVal));
    else
        sql.Format(L"SELECT ProdItemID FROM T_ProdItem WHERE ProdID='%s' AND SKUVal='%s' LIMIT 1", SqlEscape(strProdID),
                   SqlEscape(strSKUVal));
    return DB().ExecForScalarStr(sql);
}

// Matches the name exactly, and the code as well when one is given. Without a code several
// products may share the name, and LIMIT 1 takes whichever row SQLite returns first. Callers treat
// an empty result as a product that has to be created.
CString CProductBLL::GetProdIDByName(CString strProdName, CString strProdCode)
{
    CString sql;
    if (!strProdCode.IsEmpty())
        sql.Format(L"SELECT ProdID FROM T_Prod WHERE ProdName='%s' AND ProdCode='%s' LIMIT 1", SqlEscape(strProdName),
                   SqlEscape(strProdCode));
    else
        sql.Format(L"SELECT ProdID FROM T_Prod WHERE ProdName='%s' LIMIT 1", SqlEscape(strProdName));
    return DB().ExecForScalarStr(sql);
}
