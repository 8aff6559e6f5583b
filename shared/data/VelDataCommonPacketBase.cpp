// Packets of partners, contacts, communication records, products and their
// base data (categories, units, templates, multiple units, parts lists, cost
// and stock changes).
#include "VelDataCommonPacket.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "VelDataCommon.h"

#include <map>
#include <string>

using namespace vel::packet;

namespace {

// Reads rows by key, shapes them as JSON and hands them to the shared packet writers. Partners and
// products are read with bound queries; the other queries are built as text, with their keys put
// through SqlEscape. The path that comes back decides the result: an empty one becomes a log line
// and 0, any other becomes 1. Inside an open transaction a 1 means that the packet goes out with
// the commit, not that its file is already there. Some writers stop with 0 when no row is found,
// while others pass on whatever the read gave, null included.
const LPCTSTR kWriteError = L"WRITE DATA ERROE";

// The frame's end for the writers whose failure line is their own.
int Finish(const CString& path, const CString& failure)
{
    // An empty path is how WritePacket, WritePacketText and WriteEnvelope report that nothing was
    // written. It carries no reason, so the log shows only the text the caller built.
    if (path.IsEmpty()) {
        Log(failure);
        return 0;
    }
    return 1;
}

} // namespace

Json::Value CVelDataCommon::GetCustJson(CString strCustCode)
{
    // Written for every partner a host passes on: bound keys keep the
    // statements prepared, and the rows move into the packet. Rows of one
    // code are merged, a later row's column over an earlier one's.
    CDBAdapter& db = *CDBAdapter::GetInstance();
    Json::Value rows = RowArray(db.QueryBound(L"SELECT * FROM T_Customer  WHERE  CustCode =?", {strCustCode}));
    Json::Value data(Json::objectValue);
    // A null from RowArray has size 0, so an unknown code skips the loop and data stays an empty
    // object. With two rows the second overwrites column by column, and since a NULL is read as
    // "", a column holding 5 in the first row and NULL in the second ends up empty.
    for (Json::ArrayIndex i = 0; i < rows.size(); ++i) {
        if (i == 0) {
            data = std::move(rows[i]);
            continue;
        }
        for (const std::string& name : rows[i].getMemberNames()) data[name] = std::move(rows[i][name]);
    }
    Json::Value price = FirstRow(db.QueryBound(L"SELECT * FROM T_CustomerPriceSet WHERE CompanyCode=?", {strCustCode}));
    // The member is there in every case: the price row as an object, or an empty string when the
    // partner has none. A reader of the packet must therefore expect two types under this name.
    data["CustPriceSet"] = price.isNull() ? Json::Value("") : std::move(price);
    return data;
}

int CVelDataCommon::MakeCustFile(CString& strPath, CString strCustCode, int iNotify, CString strDataKey)
{
    strPath.Empty();
    strPath = WritePacket(L"CUST", L"U", L"CUST", strCustCode, GetCustJson(strCustCode), strDataKey, iNotify != 0);
    CString failure;
    failure.Format(L"MakeCustFileERROR CustCode=%s", strCustCode.GetString());
    return Finish(strPath, failure);
}

int CVelDataCommon::MakeCustFile(CString strCustCode, int iNotify, CString strDataKey)
{
    CString path;
    return MakeCustFile(path, strCustCode, iNotify, strDataKey);
}

int CVelDataCommon::MakeCustContactFile(CString strCompanyCode, CString strContactName, int iNotify,
                                        CString strDataKey)
{
    CString sql;
    sql.Format(L"select * from T_Contact where CompanyCode='%s' And ContactName='%s';",
               SqlEscape(strCompanyCode).GetString(), SqlEscape(strContactName).GetString());
    // The file is named by a new GUID rather than by the company code, so packets for two contacts
    // of one company, or two changes of the same contact, do not share a file name. The contact is
    // identified only by the columns inside Data.
    const CString path =
        WritePacket(L"CUSTCONTACT", L"U", L"CUSTCONTACT", NewKey(), MergedRows(sql), strDataKey, iNotify != 0);
    return Finish(path, L"MakeCustContactFileError CustCode=" + strCompanyCode + strContactName);
}

int CVelDataCommon::MakeCustCommFile(CString strFileKey, int iNotify, CString strDataKey)
{
    CString sql;
    sql.Format(L"select * from T_Communicate where FileKey='%s';", SqlEscape(strFileKey).GetString());
    const CString path =
        WritePacket(L"CUSTCOMM", L"U", L"CUSTCOMM", strFileKey, MergedRows(sql), strDataKey, iNotify != 0);
    return Finish(path, L"MakeCustCommFile ERROR  " + strFileKey);
}

// Gives null when the product is missing, otherwise an array with exactly one product object;
// MakeProdByReqBillSend relies on both. SKUVal has three states: left as the product row has it
// when no item ID is given, "" when the ID finds no row, and a one-element array when it does.
// MakeProdFile builds the same shape as text, so a change here has to be made there too.
Json::Value CVelDataCommon::MakeProdJson(CString strProdID, CString strProdItemID)
{
    // Bound keys keep one prepared statement per table; the rows move into
    // the packet rather than being copied.
    CDBAdapter& db = *CDBAdapter::GetInstance();
    Json::Value prod = FirstRow(db.QueryBound(L"SELECT * FROM T_Prod  WHERE  ProdID =?", {strProdID}));
    if (prod.isNull()) return Json::Value();
    if (!strProdItemID.IsEmpty()) {
        Json::Value item = FirstRow(db.QueryBound(L"SELECT * FROM T_ProdItem WHERE ProdItemID=? ", {strProdItemID}));
        if (item.isNull()) {
            prod["SKUVal"] = "";
        } else {
            prod["SKUVal"] = Json::Value(Json::arrayValue);
            prod["SKUVal"].append(std::move(item));
        }
    }
    Json::Value data(Json::arrayValue);
    data.append(std::move(prod));
    return data;
}

Json::Value CVelDataCommon::GetProdJson(CString strProdID, CString strProdItemID)
{
    return MakeProdJson(strProdID, strProdItemID);
}

int CVelDataCommon::MakeProdFile(CString strProdID, CString strProdItemID, int iNotify, CString strDataKey)
{
    CString failure;
    failure.Format(L"MakeProdFile ERROR ProdID=%s ProdItemID=%s", strProdID.GetString(), strProdItemID.GetString());
    // MakeProdJson's rows written as text without the tree, in its members'
    // order: every received product and every imported row writes one.
    CDBAdapter& db = *CDBAdapter::GetInstance();
    std::map<std::string, std::string> more;
    // The item is read before the product because RowObjectText needs the finished SKUVal text
    // while it writes the product row. For product P1 with item I7 the Data text becomes
    // [{...,"SKUVal":[{...}]}]; if I7 has no row, the member is the two quote characters of an
    // empty JSON string. Without an item ID the map stays empty and adds no member.
    if (!strProdItemID.IsEmpty()) {
        const std::string item =
            RowObjectText(db.QueryBound(L"SELECT * FROM T_ProdItem WHERE ProdItemID=? ", {strProdItemID}), {});
        more["SKUVal"] = item.empty() ? "\"\"" : "[" + item + "]";
    }
    const std::string prod = RowObjectText(db.QueryBound(L"SELECT * FROM T_Prod  WHERE  ProdID =?", {strProdID}), more);
    // A product that is gone has nothing to send: the other machines learn
    // of it from the delete packet.
    if (prod.empty()) {
        Log(failure);
        return 0;
    }
    const CString path =
        WritePacketText(L"PROD", L"U", L"BPROD", strProdID + strProdItemID, "[" + prod + "]", strDataKey, iNotify != 0);
    return Finish(path, failure);
}

int CVelDataCommon::MakeProdSkuExFile(CString strSKUID, int iNotify, CString strDataKey)
{
    CString sql;
    sql.Format(L"SELECT * FROM T_SKU WHERE SKUID='%s'", SqlEscape(strSKUID).GetString());
    // RowArray gives null for an unknown key and that is passed on as Data without a check, so a 0
    // from here tells of a failed write and not of a missing row.
    const CString path =
        WritePacket(L"PRODSKUEX", L"U", L"PRODSKUEX", strSKUID, RowArray(sql), strDataKey, iNotify != 0);
    return Finish(path, L"MakeProdFile ERROR SKUID=" + strSKUID);
}

int CVelDataCommon::MakeProdSKUFile(CString strSKUID, int iNotify, CString strDataKey)
{
    return MakeProdSkuExFile(strSKUID, iNotify, strDataKey);
}

int CVelDataCommon::MakeUnitFile(CString strUnitID, int iNotify, CString strDataKey)
{
    CString sql;
    sql.Format(L"SELECT * FROM T_Unit WHERE UnitID='%s' ", SqlEscape(strUnitID).GetString());
    return WriteRowPacket(sql, L"找不到单位！", L"PRODUNIT", L"APRODUNIT", strUnitID, iNotify != 0, strDataKey,
                          kWriteError);
}

int CVelDataCommon::MakeProdTypeFile(CString strProdTypeID, int iNotify, CString strDataKey)
{
    CString sql;
    sql.Format(L"SELECT * FROM T_ProdType WHERE ProdTypeID='%s' ", SqlEscape(strProdTypeID).GetString());
    // The empty not-found text leaves just the query in the log when the category is missing; the
    // result is 0 either way.
    return WriteRowPacket(sql, L"", L"PRODTYPE", L"APRODTYPE", strProdTypeID, iNotify != 0, strDataKey,
                          kWriteError);
}

int CVelDataCommon::MakeProMuUnitFile(CString strProdID, int iNotify, CString strDataKey)
{
    CString sql;
    // An empty product ID selects the whole table, so one packet then carries the multiple units
    // of all products, and its ProdID member is an empty string.
    if (strProdID.IsEmpty())
        sql = L"SELECT * FROM T_MultiUnit ";
    else
        sql.Format(L"SELECT * FROM T_MultiUnit WHERE ProdID='%s' ", SqlEscape(strProdID).GetString());
    // The envelope is built here instead of in WritePacket because ProdID has to stand beside
    // Data, not inside it. The key part of the name is a fixed text, so the product cannot be told
    // from it.
    Json::Value env = MakeSyncHeader(L"PROMUUNITEX", RowArray(sql), L"U", strDataKey);
    env["ProdID"] = U8(strProdID);
    return Finish(WriteEnvelope(env, L"CPROMUUNITEX", L"PROMUUNITEX", iNotify != 0), kWriteError);
}

int CVelDataCommon::MakeProdMuUnitFile(CString strProdID, int iNotify, CString strDataKey)
{
    return MakeProMuUnitFile(strProdID, iNotify, strDataKey);
}

int CVelDataCommon::MakeProdBomFile(CString strProdID, CString strProdItemID, CString strCount, int iAssembly,
                                    CString strDataKey)
{
    CString sql;
    sql.Format(L"SELECT * FROM T_ProdBOM WHERE MainProdID='%s' AND MainProdItemID='%s' ",
               SqlEscape(strProdID).GetString(), SqlEscape(strProdItemID).GetString());
    // Starts as null and turns into an array with the first append, so the isNull test below means
    // that the product has no parts. That case returns 0 with no log line and no packet.
    Json::Value list;
    {
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
        for (; !q.eof(); q.nextRow()) {
            Json::Value part(Json::objectValue);
            part["ProdID"] = U8(Column(q, L"RelProdID"));
            part["ProdItemID"] = U8(Column(q, L"RelProdItemID"));
            part["NumCount"] = U8(Column(q, L"NumCount"));
            list.append(part);
        }
        q.finalize();
    }
    if (list.isNull()) return 0;
    Json::Value data(Json::objectValue);
    data["OperateType"] = "U";
    data["ProdID"] = U8(strProdID);
    data["ProdItemID"] = U8(strProdItemID);
    // This count is the caller's, for the main product; the NumCount inside each BomList entry
    // comes from the parts list row and is not multiplied by it.
    data["NumCount"] = U8(strCount);
    data["BomType"] = iAssembly ? "1" : "0";
    data["BomList"] = list;
    return Finish(WritePacket(L"PRODBOM", L"U", L"PRODBOM", strProdID + strProdItemID, data, strDataKey, true),
                  L"MakeProdBomFile ERROR  " + strProdID + strProdItemID);
}

int CVelDataCommon::MakeChangeProdType(CString strProdIDs, CString strTypeID, int iNotify, CString strDataKey)
{
    Json::Value data(Json::objectValue);
    data["TypeID"] = U8(strTypeID);
    data["ProdIDs"] = U8(strProdIDs);
    // One packet covers the whole list of products, which travels as the caller's text without
    // being split. A new GUID names the file, as no single product could stand for the change.
    return Finish(WritePacket(L"CHANGETYPE", L"U", L"CHANGETYPE", NewKey(), data, strDataKey, iNotify != 0),
                  L"MakeChangeProdType");
}

int CVelDataCommon::MakeProdCostChangeFile(CString strProdID, CString strProdItemID, CString strDate,
                                           CString strDataKey, double dPrice)
{
    if (strProdID.IsEmpty()) return 0;
    CString price;
    // Six decimals are written whatever the value: 12.5 is sent as 12.500000. The price travels as
    // text, like the other members.
    price.Format(L"%lf", dPrice);
    Json::Value data(Json::objectValue);
    data["ProdID"] = U8(strProdID);
    data["ProdItemID"] = U8(strProdItemID);
    data["Price"] = U8(price);
    data["Date"] = U8(strDate);
    return Finish(WritePacket(L"PRODCOSTCHANGE", L"U", L"PRODCOSTCHANGE", strProdID + strProdItemID, data,
                              strDataKey, true),
                  kWriteError);
}

int CVelDataCommon::MakeProdCostChangeFile(CString strProdID, CString strProdItemID, double dPrice, CString strDate,
                                           CString strDataKey)
{
    // The overloads differ in where the price stands. Passing it last is what selects the other
    // one; in this function's own order the call would come back here without end.
    return MakeProdCostChangeFile(strProdID, strProdItemID, strDate, strDataKey, dPrice);
}

int CVelDataCommon::MakeStockChangeFile(CString strFileKey, int iNotify, CString strDataKey)
{
    CString sql;
    sql.Format(L"SELECT * FROM T_ProdStock WHERE FileKey='%s' ", SqlEscape(strFileKey).GetString());
    Json::Value rows = RowArray(sql);
    // Without rows nothing is sent: the query is logged and the result is 0, before a packet is
    // named.
    if (rows.isNull()) {
        Log(sql + L"其他出入库记录！");
        return 0;
    }
    return Finish(WritePacket(L"STOCKCHANGE", L"U", L"STOCKCHANGE", strFileKey, rows, strDataKey, iNotify != 0),
                  kWriteError);
}

int CVelDataCommon::MakeProdByReqBillSend(CString strFileKey, int /*iReceived*/, CString strDataKey)
{
    if (strFileKey.IsEmpty()) return 0;
    CString sql;
    sql.Format(L"SELECT ProdID,ProdItemID FROM T_ReqStoreItem WHERE FileKey='%s'", SqlEscape(strFileKey).GetString());
    Json::Value data;
    {
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
        for (; !q.eof(); q.nextRow()) {
            const CString prodID = q.getStringField(0, L"");
            Json::Value prod = MakeProdJson(prodID, q.getStringField(1, L""));
            // One product that cannot be read gives up the whole packet, including the products
            // already collected, so a request never goes out with part of its products. The query
            // is finalized first because this return leaves the loop early.
            if (!prod.isArray()) {
                q.finalize();
                Log(L"MakeProdByReqBillSend  MakeProdJson ERROR--->ProdID:" + prodID);
                return 0;
            }
            // Takes the product out of its one-element array, so Data is a flat list in the form
            // MakeProdFile sends, under the same data type and label. Three request lines give
            // three entries, and a product on two lines appears twice.
            data.append(prod[0]);
        }
        q.finalize();
    }
    return Finish(WritePacket(L"PROD", L"U", L"BPROD", strFileKey, data, strDataKey, true),
                  L"MakeProdByReqBillSend ERROR REQFILEKEY");
}
