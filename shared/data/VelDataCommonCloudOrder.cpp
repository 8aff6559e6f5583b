// Orders sent between shops of one cloud account: the records of sent and
// received orders, the mapping of the sender's products to local ones, the
// order file a shop sends and the status it reports to the server.
#include "VelDataCommon.h"

#include "AESHelper.h"
#include "CloudOrderFile.h"
#include "CompactJson.h"
#include "DBAdapter.h"
#include "DBTransaction.h"
#include "FileSystem.h"
#include "HttpHelper.h"
#include "ProdCodeLookup.h"
#include "ProductBLLTransferCommon.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelServerUrlEx.h"

#include <json/json.h>

#include <cmath>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

CDBAdapter& CloudDB() { return *CDBAdapter::GetInstance(); }

void CloudLog(const CString& text) { CSuperLog::WriteLog(text, 1, true); }

} // namespace

// ---------------------------------------------------------------- the store

BOOL CVelDataCommon::IsCloudOrderSent(CString strCloudID, CString strShopName, CString strToCloudID,
                                      CString strToShopName, CString strOrderCode)
{
    // Asks by sender, receiver and order code, not by order key, so the same order sent to another
    // shop is not found here.
    try {
        return CloudDB()
                   .ScalarBound(L"SELECT COUNT(0) FROM T_CloudOrderMain WHERE CloudID=? AND ShopName=? AND OrderCode=? "
                                L"AND ToCloudID=? AND ToShopName=?",
                                {strCloudID, strShopName, strOrderCode, strToCloudID, strToShopName}, L"0") != L"0";
    } catch (const CppSQLite3Exception&) {
        // A failed read gives the same answer as an order that was not sent.
        return FALSE;
    }
}

// The first save of a key inserts the order. A later one changes its status and nothing else,
// whatever the other arguments hold. An empty key is refused.
BOOL CVelDataCommon::SaveSentCloudOrder(CString strOrderKey, CString strCloudID, CString strShopName,
                                        CString strToCloudID, CString strToShopName, CString strFileKey,
                                        CString strOrderCode, CString strRemark, int iOrderType, double dOrderAmount,
                                        double dOrderCount, int iStatus)
{
    if (strOrderKey.IsEmpty()) return FALSE;
    CDBAdapter& db = CloudDB();
    try {
        if (db.ScalarBound(L"SELECT COUNT(0) FROM T_CloudOrderMain WHERE OrderKey=?", {strOrderKey}, L"0") != L"0") {
            db.ExecBound(L"UPDATE T_CloudOrderMain SET OrderStatus=? WHERE OrderKey=?", {iStatus, strOrderKey});
            return TRUE;
        }
        // Infinity and NaN have no fixed decimal text to store. The test comes after the status
        // update because a known order does not use these amounts.
        if (!std::isfinite(dOrderAmount) || !std::isfinite(dOrderCount)) return FALSE;
        db.ExecBound(L"INSERT INTO T_CloudOrderMain(OrderKey,CloudID,ShopName,ToCloudID,ToShopName,OrderCode,FileKey,"
                     L"OrderAmount,OrderCount,Remark,OrderType,OrderStatus,CreateDate) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                     {strOrderKey, strCloudID, strShopName, strToCloudID, strToShopName, strOrderCode, strFileKey,
                      CppSQLite3Value::Fixed(dOrderAmount, 6), CppSQLite3Value::Fixed(dOrderCount, 6), strRemark,
                      iOrderType, iStatus, CUtil::GetCurDateTimeString(1)});
        return TRUE;
    } catch (const CppSQLite3Exception&) {
        return FALSE;
    }
}

// Both days are included: only the first ten characters of CreateDate are compared, so an order of
// 2024-03-05 23:50 still falls under an end date of 2024-03-05. The bounds must have that same
// ten-character form, since this is a comparison of text. Database errors are not caught here and
// go to the caller.
CppSQLite3Query CVelDataCommon::GetCloudOrderList(CString strDateFrom, CString strDateTo, BOOL bAll)
{
    if (bAll)
        return CloudDB().QueryBound(L"SELECT * FROM T_CloudOrderMain WHERE SUBSTR(CreateDate,1,10) >=? AND "
                                    L"SUBSTR(CreateDate,1,10) <=? ORDER BY CreateDate DESC",
                                    {strDateFrom, strDateTo});
    // Without bAll only orders in status 1 or 2 are listed, and 2 is what a newly received order
    // is stored with.
    return CloudDB().QueryBound(L"SELECT * FROM T_CloudOrderMain WHERE SUBSTR(CreateDate,1,10) >=? AND "
                                L"SUBSTR(CreateDate,1,10) <=? AND OrderStatus IN(1,2) ORDER BY CreateDate DESC",
                                {strDateFrom, strDateTo});
}

// An unknown key and a failed read both give 0, so a caller cannot tell them from an order whose
// stored status is 0.
int CVelDataCommon::GetCloudOrderStatus(CString strOrderKey)
{
    try {
        const CString status =
            CloudDB().ScalarBound(L"SELECT OrderStatus FROM T_CloudOrderMain WHERE OrderKey=?", {strOrderKey}, L"0");
        return static_cast<int>(std::wcstol(status.GetString(), nullptr, 10));
    } catch (const CppSQLite3Exception&) {
        return 0;
    }
}

CppSQLite3Query CVelDataCommon::GetCloudOrderMain(CString strOrderKey)
{
    return CloudDB().QueryBound(L"SELECT * FROM T_CloudOrderMain WHERE OrderKey=?", {strOrderKey});
}

// Gives each line as the sender wrote it, next to the local product it is mapped to. The columns
// beginning with L and TypeFlag come from the local product and are NULL while no mapping exists
// or the mapped product is gone, since both joins keep the line. Sorting by rowid returns the
// lines in the order they were stored.
CppSQLite3Query CVelDataCommon::GetCloudOrderItems(CString strOrderKey)
{
    return CloudDB().QueryBound(
        L"SELECT A.ProdID,A.ProdItemID,A.ProdName,A.ProdCode,A.ProdProperty,A.SKUVal,A.ProdCount,A.ProdAmount,"
        L"A.UnitName,A.SKUVal0,A.SKUVal1,A.SKUVal2,A.SKUVal3,A.SKUVal4,A.SKUVal5,A.SKUVal6,A.SKUVal7,A.SecUnitID,"
        L"A.SecUnitName,A.AddAmount,A.FreeAmount,A.LeaveAmount,A.StartDate,A.EndDate,A.Remark AS ItemRemark,"
        L"B.ProdID AS LProdID,B.ProdItemID AS LProdItemID,B.ProdName AS LProdName,B.ProdCode AS LProdCode,"
        L"B.SKUVal AS LSKUVal,B.UnitName AS LUnitName,B.SalePrice AS LSalePrice,"
        L"B.WholeSalePrice AS LWholeSalePrice,B.InPrice AS LInPrice,B.TypeFlag AS TypeFlag "
        L"FROM T_CloudOrderItem A LEFT JOIN T_CloudProd C ON A.ProdID=C.CloudProdID AND "
        L"A.ProdItemID=C.CloudProdItemID LEFT JOIN V_PRODLISTEX B ON B.ProdID=C.ProdID AND "
        L"B.ProdItemID=C.ProdItemID WHERE A.OrderKey=? ORDER BY A.rowid",
        {strOrderKey});
}

BOOL CVelDataCommon::DeleteCloudOrder(CString strOrderKey)
{
    // The result is TRUE on every path, so it does not tell whether a row was removed.
    if (strOrderKey.IsEmpty()) return TRUE;
    try {
        CDBAdapter& db = CloudDB();
        // Lines go before the header, so if the second delete fails no lines are left without
        // their order.
        db.ExecBound(L"DELETE FROM T_CloudOrderItem WHERE OrderKey=?", {strOrderKey});
        db.ExecBound(L"DELETE FROM T_CloudOrderMain WHERE OrderKey=?", {strOrderKey});
    } catch (const CppSQLite3Exception&) {
        // Only a sender's unsent key is removed; nothing depends on it.
    }
    return TRUE;
}

BOOL CVelDataCommon::SaveCloudProdMap(CString strProdID, CString strProdItemID, CString strCloudProdID,
                                      CString strCloudProdItemID)
{
    try {
        // Whole: an insert that fails after the delete would lose the
        // earlier mapping.
        return vel::db::RunWhole([&] {
            CDBAdapter& db = CloudDB();
            // A sender's product maps to one local product only. The line query joins on this
            // pair, and a second mapping would make an order line appear twice.
            db.ExecBound(L"DELETE FROM T_CloudProd WHERE CloudProdID=? AND CloudProdItemID=?",
                         {strCloudProdID, strCloudProdItemID});
            return db.ExecBound(L"INSERT INTO T_CloudProd(ProdID,ProdItemID,CloudProdID,CloudProdItemID) "
                                L"VALUES (?,?,?,?)",
                                {strProdID, strProdItemID, strCloudProdID, strCloudProdItemID}) > 0;
        });
    } catch (const CppSQLite3Exception&) {
        return FALSE;
    }
}

// Looks for the local product from the strictest match to the loosest: code, name and SKU, then
// code and name, then name alone, and last the code alone. The first step with a hit decides. If
// the shop has the code and name but only another SKU, the second step returns that product. The
// result can hold several rows.
CppSQLite3Query CVelDataCommon::MatchLocalProduct(CString strProdName, CString strProdCode, CString strSKUVal)
{
    CDBAdapter& db = CloudDB();
    // Counts the rows for one condition. Each condition is written again in the query after it,
    // and the two have to stay alike, or a step could be chosen on rows its query does not return.
    auto any = [&](LPCTSTR where, std::initializer_list<CppSQLite3Value> values) {
        return db.ScalarBound(CString(L"SELECT COUNT(*) FROM V_PRODLISTEX WHERE ") + where, values, L"0") != L"0";
    };
    if (any(L"ProdCode=? AND ProdName=? AND SKUVal=?", {strProdCode, strProdName, strSKUVal}))
        return db.QueryBound(L"SELECT * FROM V_PRODLISTEX WHERE ProdCode=? AND ProdName=? AND SKUVal=?",
                             {strProdCode, strProdName, strSKUVal});
    if (any(L"ProdCode=? AND ProdName=?", {strProdCode, strProdName}))
        return db.QueryBound(L"SELECT * FROM V_PRODLISTEX WHERE ProdCode=? AND ProdName=?", {strProdCode, strProdName});
    if (any(L"ProdName=?", {strProdName}))
        return db.QueryBound(L"SELECT * FROM V_PRODLISTEX WHERE ProdName=?", {strProdName});
    CppSQLite3Query byCode = vel::db::ProdListByCode(db, strProdCode);
    if (!byCode.eof()) return byCode;
    return CppSQLite3Query();
}

// TRUE means the statement ran, not that an order with this key exists.
BOOL CVelDataCommon::SetCloudOrderStatus(CString strOrderKey, int iStatus)
{
    try {
        CloudDB().ExecBound(L"UPDATE T_CloudOrderMain SET OrderStatus=? WHERE OrderKey=?", {iStatus, strOrderKey});
        return TRUE;
    } catch (const CppSQLite3Exception&) {
        return FALSE;
    }
}

// Tells the server the new status of an order. The key and status are filled into the parameter
// template, encrypted as one text and sent as part of a GET address. The local record is not
// changed here, which is the work of SetCloudOrderStatus.
BOOL CVelDataCommon::SendCloudOrderStatus(CString strOrderKey, int iStatus)
{
    using U = CVelServerUrlEx;
    CString status;
    status.Format(L"%d", iStatus);
    CString plain;
    // The first two places of the template are left empty for this call. If the template cannot be
    // filled, no request is made.
    if (!U::FillParam(plain, U::m_VELSERVER_UPDATECLOUDORDERLSTATUS_PARAM, {L"", L"", strOrderKey, status})) {
        CloudLog(L"SendCloudOrderStatus ERROR! order key " + strOrderKey);
        return FALSE;
    }
    CString path, url;
    path.Format(U::m_VELSERVER_UPDATERCLOUDORDERSTATUS_URL.GetString(), CAESHelper::EncryptParam(plain).GetString());
    url.Format(L"%s:%s%s", U::m_VELSERVER_URL_MOB_GET.GetString(), U::m_VELSERVER_MOB_PORT.GetString(),
               path.GetString());
    CString reply = CHttpHelper::SendRequestByGet(url, 0);
    // The codes below are compared as whole texts, so a line break after the reply would otherwise
    // make 000 look like something else.
    reply.Trim();
    if (reply == L"000") return TRUE;
    // "003" is the server's "file missing": the order was not updated there,
    // so it is a failure like the others, never a success.
    if (reply.IsEmpty() || reply == L"Error" || reply == L"001" || reply == L"002" || reply == L"003") {
        CloudLog(url);
        CloudLog(reply);
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------- receiving

namespace {

// The customer of a received order, made or found; the order then names
// it.
void SaveCloudOrderCustomer(CDBAdapter& db, const vel::cloudorder::ReceivedCustomer& cust, const CString& orderKey)
{
    const CString remark = cust.remark + L" [云订单客户]";
    const CString search = CUtil::GetFirstLetter(cust.name);
    // A customer sent without a code gets one made from the clock.
    const CString code = cust.code.IsEmpty() ? CUtil::GetMiliSecondTime() : cust.code;

    // A code the shop already has is left alone: its record is not overwritten, and the order
    // keeps the company name it arrived with.
    if (db.ScalarBound(L"SELECT COUNT(0) FROM T_Customer WHERE CustCode=?", {code}, L"0") != L"0") return;
    // Settles the name when the code is new. A customer here with the same name and telephone is
    // taken as the same one and nothing is inserted. With the same name but another telephone, the
    // telephone is added to keep the names apart: a second Corner Shop with telephone 222 is
    // stored as Corner Shop222. If no telephone was sent, a clock value takes its place.
    CString used = cust.name;
    bool insert = true;
    if (db.ScalarBound(L"SELECT COUNT(0) FROM T_Customer WHERE CustName=?", {cust.name}, L"0") != L"0") {
        if (db.ScalarBound(L"SELECT COUNT(0) FROM T_Customer WHERE CustName=? AND Tel=?", {cust.name, cust.tel}, L"0") !=
            L"0")
            insert = false;
        else
            used = cust.name + (cust.tel.IsEmpty() ? CUtil::GetMiliSecondTime() : cust.tel);
    }
    if (insert)
        db.ExecBound(L"INSERT INTO T_Customer(CustCode,CustName,SearchCode,Addr,Tel,Email,PostCode,Fax,BirthDay,QQ,"
                     L"VipCard,Remark) VALUES (?,?,?,?,?,?,?,'',?,?,?,?)",
                     {code, used, search, cust.addr, cust.tel, cust.email, cust.postCode, cust.birthDay, cust.qq,
                      cust.vipCard, remark});
    // The name may have been extended above, so the order takes over the one actually stored. This
    // needs the order's header row to exist already.
    db.ExecBound(L"UPDATE T_CloudOrderMain SET CompanyName=? WHERE OrderKey=?", {used, orderKey});
    // The records go with the order's transaction: a save that fails leaves
    // no packet of a customer it did not keep. Their own results do not
    // decide the order's (a received code the shop does not keep has no
    // record to write).
    CVelDataCommon::MakeCustFile(code, 1, L"");
    CVelDataCommon::MakeMobCustFile(code, 0);
}

// Lines whose sender keys are local keys too (branches kept in step) map to
// themselves.
void MapSharedProducts(CDBAdapter& db)
{
    // The pairs are read completely and the query is closed before the inserts, because the
    // inserts go into T_CloudProd, which the query itself reads.
    std::vector<std::pair<CString, CString>> pairs;
    {
        // Covers the stored lines of all orders, not just the one being saved. Only products
        // without a mapping are taken, so one chosen by hand is not replaced, and the grouping
        // gives each product once, so it gets a single mapping however many lines carry it.
        CppSQLite3Query q = db.ExecQuery(
            L"SELECT K.ProdID,K.ProdItemID FROM (SELECT A.ProdID,A.ProdItemID FROM T_CloudOrderItem A "
            L"LEFT JOIN T_CloudProd C ON A.ProdID=C.CloudProdID AND A.ProdItemID=C.CloudProdItemID "
            L"WHERE C.CloudProdID IS NULL GROUP BY A.ProdID,A.ProdItemID) K "
            L"JOIN V_PRODLISTEX V ON V.ProdID=K.ProdID AND V.ProdItemID=K.ProdItemID "
            L"GROUP BY K.ProdID,K.ProdItemID");
        for (; !q.eof(); q.nextRow()) pairs.emplace_back(q.getStringField(0, L""), q.getStringField(1, L""));
    }
    for (const auto& [prod, item] : pairs)
        db.ExecBound(L"INSERT INTO T_CloudProd(ProdID,ProdItemID,CloudProdID,CloudProdItemID) VALUES (?,?,?,?)",
                     {prod, item, prod, item});
}

// Writes a new order within the caller's transaction. The order of steps matters: the customer
// step updates the header row by its key, and the product mapping reads the lines from the table,
// so both come after the inserts. Failures leave as exceptions, which is why the result is plainly
// true.
bool StoreCloudOrder(CDBAdapter& db, const vel::cloudorder::ReceivedOrder& o)
{
    // Taken once, so the header and all its lines carry the same CreateDate.
    const CString now = CUtil::GetCurDateTimeString(1);
    // The values 9 and 2 are written into the statement, so a received order starts with OrderType
    // 9 and OrderStatus 2, and GetCloudOrderList shows it without bAll.
    db.ExecBound(L"INSERT INTO T_CloudOrderMain(OrderKey,CloudID,ShopName,ToCloudID,ToShopName,FileKey,OrderCode,"
                 L"OrderType,OrderStatus,OrderDate,CompanyName,CompanyCode,OrderAmount,OrderCount,SendAddr,Remark,"
                 L"CreateDate) VALUES (?,?,?,?,?,?,?,9,2,?,?,?,?,?,?,?,?)",
                 {o.key, o.cloudID, o.shopName, o.toCloudID, o.toShopName, o.fileKey, o.orderCode, o.orderDate,
                  o.companyName, o.companyCode, o.amount, o.count, o.sendAddr, o.remark, now});
    // The lines are inserted in the order received, which GetCloudOrderItems relies on when it
    // sorts by rowid.
    for (const vel::cloudorder::ReceivedLine& l : o.lines)
        db.ExecBound(
            L"INSERT INTO T_CloudOrderItem(OrderKey,FileKey,OrderCode,OrderType,OrderStatus,OrderDate,ProdID,"
            L"ProdItemID,ProdName,ProdCode,ProdProperty,SKUVal,UnitName,ProdCount,ProdPrice,ProdAmount,SKUVal0,"
            L"SKUVal1,SKUVal2,SKUVal3,SKUVal4,SKUVal5,SKUVal6,SKUVal7,SecUnitID,SecUnitName,AddAmount,FreeAmount,"
            L"LeaveAmount,StartDate,EndDate,Remark,CreateDate) VALUES (?,?,?,9,2,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
            L"?,?,?,?,?,?,?,?,?,?,?)",
            {o.key, o.fileKey, o.orderCode, o.orderDate, l.prodID, l.prodItemID, l.prodName, l.prodCode,
             l.prodProperty, l.skuVal, l.unitName, l.count, l.price, l.amount, l.skuVals[0], l.skuVals[1],
             l.skuVals[2], l.skuVals[3], l.skuVals[4], l.skuVals[5], l.skuVals[6], l.skuVals[7], l.secUnitID,
             l.secUnitName, l.addAmount, l.freeAmount, l.leaveAmount, l.startDate, l.endDate, l.remark, now});
    if (o.hasCustomer) SaveCloudOrderCustomer(db, o.customer, o.key);
    MapSharedProducts(db);
    return true;
}

} // namespace

// Takes in an order file from another shop. The result is TRUE when the order was stored or, for a
// known key, its status was updated. A missing key, an unreadable order or a database error gives
// FALSE and a line in the log.
BOOL CVelDataCommon::SaveCloudOrder(int iStatus, Json::Value order)
{
    // The key first: a known order only takes the status, whatever else
    // its file holds.
    CString orderKey, why;
    if (!vel::cloudorder::ReadCloudOrderKey(order, orderKey, why)) {
        CloudLog(L"SaveCloudOrder ERROR! " + why);
        return FALSE;
    }
    CDBAdapter& db = CloudDB();
    try {
        // The look-up and all writes run as one unit, so an error halfway does not leave a header
        // without its lines or a customer without the order.
        return vel::db::RunWhole([&] {
            if (db.ScalarBound(L"SELECT COUNT(0) FROM T_CloudOrderMain WHERE OrderKey=?", {orderKey}, L"0") != L"0") {
                db.ExecBound(L"UPDATE T_CloudOrderMain SET OrderStatus=? WHERE OrderKey=?", {iStatus, orderKey});
                return true;
            }
            // The full content is read only for a new key, so a known order can take its status
            // even from a file whose other parts do not read.
            vel::cloudorder::ReceivedOrder received;
            if (!vel::cloudorder::ReadCloudOrder(order, received, why)) {
                CloudLog(L"SaveCloudOrder ERROR! " + why);
                return false;
            }
            return StoreCloudOrder(db, received);
        });
    } catch (const CppSQLite3Exception& e) {
        CloudLog(L"SaveCloudOrder ERROR! " + CString(e.errorMessage()));
    }
    return FALSE;
}

// ---------------------------------------------------------------- sending

namespace {

// Every column of the current row as a JSON text member, NULL as "".
Json::Value CloudRowObject(CppSQLite3Query& q)
{
    // Members are named after the result columns, so the names and aliases in the SELECT lists are
    // the field names of the order file. Changing an alias changes the file the other shop reads.
    Json::Value row(Json::objectValue);
    for (int i = 0; i < q.numFields(); ++i)
        row[CString(q.fieldName(i)).ToUtf8()] = q.getStringField(i, L"").ToUtf8();
    return row;
}

// Separates a sale order from a purchase order for the shared writer below. The sale flag chooses
// the line query, whether the customer is added, and whether the company comes from the header or
// from the caller.
struct CloudOrderTables {
    const wchar_t* header;
    const wchar_t* lines;
    bool sale;
};

// One list serves both kinds of order, so each column here has to exist in T_SaleOrderMain and in
// T_PurOrderMain.
const wchar_t kCloudHeaderColumns[] =
    L"FileKey,MD5,BillCode,BillType,CompanyCode,CompanyName,BillAmount,DiscountAmount,DiscountRate,GetAmount,"
    L"OweAmount,PayBillGetAmount,BillDate,OrderCount,RecCount,OrderStatus,AuditStatus,Remark,SendAddr";

// Both line queries insert this list and must therefore use the same aliases: A for the order
// line, B for the product, C for the unit and D for the line's extra fields. Count, unit and price
// are the line's shown count, shown unit and discounted price, sent under plainer names.
const wchar_t kCloudLineColumns[] =
    L" B.ProdName,B.ProdCode,B.SKUVal,A.ProdProperty,A.BillDate,A.ProdShowCount AS ProdCount,"
    L"A.ProdShowUnitCode AS UnitCode,A.ProdDiscountPrice AS ProdPrice,A.Remark,C.UnitName,D.SKUVal0,D.SKUVal1,"
    L"D.SKUVal2,D.SKUVal3,D.SKUVal4,D.SKUVal5,D.SKUVal6,D.SKUVal7,D.SecUnitID,D.SecUnitName,D.AddAmount,"
    L"D.FreeAmount,D.LeaveAmount,D.StartDate,D.EndDate";

// Writes the order as a JSON file named after its key in the CloudSend folder and returns the
// path, or an empty string on failure.
CString WriteCloudOrderFile(const Json::Value& file, const CString& orderKey)
{
    const CString folder = vel::transfer::FolderOf(L"CloudSend");
    if (!PathFileExists(folder)) CUtil::CreateDirRecur(folder + L"\\");
    CString path, temp;
    path.Format(L"%s\\%s.json", folder.GetString(), orderKey.GetString());
    temp = path + L".tmp";
    // Written under another name and then renamed: a write that fails leaves
    // no half file to be sent, and an earlier file of the key stays until the
    // new one is whole.
    DeleteFile(temp);
    // The tests run from left to right and stop at the first failure: the key is checked before
    // anything is written, as a slash in it would point to another folder, and the rename is
    // reached only after a complete write.
    if (orderKey.IsEmpty() || orderKey.FindOneOf(L"/\\") >= 0 ||
        !CUtil::WriteUTF8DataToFile(temp, CString(vel::packet::CompactJson(file))) ||
        !MoveFileEx(temp, path, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFile(temp);
        CloudLog(L"MakeSaleOrderExchangeData ERROR REQFILEKEY");
        return CString();
    }
    return path;
}

// Gathers one order into a JSON object and writes it out, returning the file's path or an empty
// string. For a purchase order companyName and address must not be null, while for a sale order
// they are not read.
CString MakeCloudOrderFile(const CloudOrderTables& t, const CString& billCode, const CString& cloudID, const CString& shopName,
                      const CString& toCloudID, const CString& toShopName, const CString& orderKey,
                      const CString* companyName, const CString* address)
{
    if (billCode.IsEmpty()) return CString();
    CDBAdapter& db = CloudDB();
    try {
        Json::Value file(Json::objectValue);
        CString companyCode;
        {
            CString sql;
            sql.Format(L"SELECT %s FROM %s WHERE BillCode=?", kCloudHeaderColumns, t.header);
            CppSQLite3Query q = db.QueryBound(sql, {billCode});
            if (q.eof()) {
                CloudLog(sql + L" " + billCode + L"找不到云订单主单数据！");
                return CString();
            }
            file = CloudRowObject(q);
            // Kept aside for the customer query at the end, which runs after this one is closed.
            companyCode = q.getStringField(L"CompanyCode", L"");
        }
        // A purchase order goes out with the name and address the caller gives, in place of the
        // company in its header, and with an empty code.
        if (!t.sale) {
            file["CompanyCode"] = "";
            file["CompanyName"] = companyName->ToUtf8();
            file["SendAddr"] = address->ToUtf8();
        }
        {
            CppSQLite3Query q = db.QueryBound(L"SELECT * FROM T_BillExtend WHERE BillID=?", {billCode});
            // An order without extra fields still gets the ExtData member, as a JSON null.
            file["ExtData"] = q.eof() ? Json::Value() : CloudRowObject(q);
        }
        // These members are added after the header was read, because the assignment from
        // CloudRowObject replaces the whole object and would drop anything set earlier.
        file["OrderKey"] = orderKey.ToUtf8();
        file["CloudID"] = cloudID.ToUtf8();
        file["ShopName"] = shopName.ToUtf8();
        file["ToCloudID"] = toCloudID.ToUtf8();
        file["ToShopName"] = toShopName.ToUtf8();
        {
            // The two item tables differ: T_PurOrderItem keeps the product's id in its ProdCode
            // column, so that one is joined on and sent as ProdID, and only sale lines carry
            // ProdAmount. The left joins keep a line even when its product, unit or extra fields
            // are not found.
            CString sql;
            if (t.sale)
                sql.Format(L"SELECT A.BillCode,A.ProdID,A.ProdItemID,%s,A.ProdAmount FROM T_SaleOrderItem A "
                           L"LEFT JOIN V_PRODLISTEX B ON B.ProdID=A.ProdID AND B.ProdItemID=A.ProdItemID "
                           L"LEFT JOIN T_Unit C ON C.UnitID=A.ProdShowUnitCode "
                           L"LEFT JOIN T_BillListExtend D ON D.BillItemID=A.ID WHERE A.BillCode=? ORDER BY A.ID",
                           kCloudLineColumns);
            else
                sql.Format(L"SELECT A.PurBillCode AS BillCode,A.ProdCode AS ProdID,A.ProdItemID,%s FROM "
                           L"T_PurOrderItem A LEFT JOIN V_PRODLISTEX B ON B.ProdID=A.ProdCode AND "
                           L"B.ProdItemID=A.ProdItemID LEFT JOIN T_Unit C ON C.UnitID=A.ProdShowUnitCode "
                           L"LEFT JOIN T_BillListExtend D ON D.BillItemID=A.ID WHERE A.PurBillCode=? ORDER BY A.ID",
                           kCloudLineColumns);
            CppSQLite3Query q = db.QueryBound(sql, {billCode});
            // An order without lines leaves BillItem out altogether instead of sending an empty
            // list.
            for (; !q.eof(); q.nextRow()) file["BillItem"].append(CloudRowObject(q));
        }
        // Only a sale order carries its customer's record, as a list with an entry for each match.
        // If the code is not among the customers, CustInfo is left out.
        if (t.sale) {
            CppSQLite3Query q = db.QueryBound(L"SELECT * FROM T_Customer WHERE CustCode=?", {companyCode});
            if (!q.eof()) file["CustInfo"].append(CloudRowObject(q));
        }
        return WriteCloudOrderFile(file, orderKey);
    } catch (const CppSQLite3Exception& e) {
        CloudLog(L"MakeSaleOrderExchangeData ERROR " + CString(e.errorMessage()));
        return CString();
    }
}

} // namespace

CString CVelDataCommon::MakeSaleOrderExchangeData(CString strBillCode, CString strCloudID, CString strShopName,
                                                  CString strToCloudID, CString strToShopName, CString strOrderKey)
{
    static const CloudOrderTables kSale = {L"T_SaleOrderMain", L"T_SaleOrderItem", true};
    // The null pointers are fine here because the writer reads company name and address only when
    // the sale flag is false.
    return MakeCloudOrderFile(kSale, strBillCode, strCloudID, strShopName, strToCloudID, strToShopName, strOrderKey,
                         nullptr, nullptr);
}

CString CVelDataCommon::MakePurOrderExchangeData(CString strBillCode, CString strCloudID, CString strShopName,
                                                 CString strToCloudID, CString strToShopName, CString strOrderKey,
                                                 CString strCompanyName, CString strAddress)
{
    static const CloudOrderTables kPurchase = {L"T_PurOrderMain", L"T_PurOrderItem", false};
    // Both texts are this function's own parameters and outlive the call, so passing their
    // addresses is enough.
    return MakeCloudOrderFile(kPurchase, strBillCode, strCloudID, strShopName, strToCloudID, strToShopName, strOrderKey,
                         &strCompanyName, &strAddress);
}
