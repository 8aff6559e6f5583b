// Mobile-report change files in MobData and the records they carry.
#include "VelDataCommonPacket.h"

#include "DBAdapter.h"
#include "JsonHelper.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace vel::packet;

namespace {

using MobColumnMap = std::initializer_list<std::pair<const char*, LPCTSTR>>;

// The map's columns found in the query once (a column it lacks gives ""), so
// a bill's lines do not look every name up again on every row.
class MobColumns {
public:
    MobColumns(CppSQLite3Query& q, MobColumnMap map) : MobColumns(q, map.begin(), map.size()) {}
    MobColumns(CppSQLite3Query& q, const std::pair<const char*, LPCTSTR>* map, size_t nCount)
    {
        std::vector<CString> names;
        for (int i = 0; i < q.numFields(); ++i) names.push_back(q.fieldName(i));
        m_at.reserve(nCount);
        for (size_t k = 0; k < nCount; ++k) {
            const auto& [member, column] = map[k];
            // A whole table's columns are many: names of another length are
            // passed over without the case-blind comparison.
            const int nLength = static_cast<int>(std::wcslen(column));
            int at = -1;
            for (int i = 0; i < static_cast<int>(names.size()) && at < 0; ++i)
                if (names[i].GetLength() == nLength && names[i].CompareNoCase(column) == 0) at = i;
            m_at.emplace_back(member, at);
        }
    }

    // Every member a string: the column's text, taken as the engine's UTF-8.
    void Copy(Json::Value& rec, CppSQLite3Query& q) const
    {
        for (const auto& [member, at] : m_at) {
            int len = 0;
            const unsigned char* text = at < 0 ? nullptr : q.getBlobField(at, len);
            // The members are literals: their names are not copied per record.
            const char* begin = text ? reinterpret_cast<const char*>(text) : "";
            rec[Json::StaticString(member)] = Json::Value(begin, begin + (text ? len : 0));
        }
    }

private:
    std::vector<std::pair<const char*, int>> m_at;
};

void CopyColumns(Json::Value& rec, CppSQLite3Query& q, MobColumnMap map) { MobColumns(q, map).Copy(rec, q); }

double VelDataCommonPacketMobNumber(CppSQLite3Query& q, LPCTSTR column) { return std::wcstod(Column(q, column).GetString(), nullptr); }

CString VelDataCommonPacketMobMoney(double value) { return CUtil::GetFormatString(value, 2, 0); }

Json::Value OneRecord(Json::Value rec)
{
    Json::Value data(Json::objectValue);
    data["contents"].append(std::move(rec));
    return data;
}

// Writes one change file under the version number given; the records are
// moved into it, not copied.
int WriteMobContents(int iDataType, Json::Value contents, const CString& strKey, long long dbVer)
{
    static const LPCTSTR kTypes[] = {L"", L"销售", L"进货", L"货品", L"客户", L"资金"};
    Json::Value file(Json::objectValue);
    file["datatype"] = U8(iDataType >= 1 && iDataType <= 5 ? kTypes[iDataType] : L"");
    CString ver;
    ver.Format(L"%lld", dbVer);
    file["DBVer"] = U8(ver);
    file["contents"] = std::move(contents);
    const std::string text = CJsonHelper::JsonValue2Utf8(file);
    const CString folder = CUtil::GetCurrentPath() + L"\\MobData";
    if (!CUtil::DirIsExist(folder, 1)) {
        Log(L"Open MobDB Err,Cann't Create MobData Dir");
        return 0;
    }
    const CString path = folder + L"\\" + SafeFileKey(strKey) + L".json";
    if (!PublishFile(path, text, false)) {
        Log(L"MakeMobJsonData   ERR  " + path);
        return 0;
    }
    Log(L"MakeMobJsonData   OK    " + path);
    return 1;
}

// The records of one file, or null when there is nothing to write.
using MobBuilder = std::function<Json::Value()>;

struct MobRequest {
    unsigned long long id;
    long long dbVer;
    int type;
    MobBuilder build;
    bool built = false;
    Json::Value contents; // once built
};

// The open collection. Only its owner thread touches the requests; the
// actions at a transaction's end run on the thread that holds it.
struct MobCollection {
    std::atomic<std::thread::id> owner{};
    unsigned long long lastID = 0;
    std::map<std::wstring, std::vector<MobRequest>> pending; // per file key, latest last
    std::vector<std::wstring> unbuilt;                        // keys asked for since the last build
};

MobCollection& MobCollectionState()
{
    static MobCollection c;
    return c;
}

bool MobCollectingHere()
{
    return MobCollectionState().owner.load() == std::this_thread::get_id();
}

// Reads the request's records, once. A record that cannot be read is
// logged and left out: the mobile report is not worth the change it
// reports.
void BuildMobRequest(const std::wstring& key, MobRequest& request)
{
    if (request.built) return;
    request.built = true;
    try {
        request.contents = request.build();
    } catch (CppSQLite3Exception& e) {
        Log(L"MakeMobJsonData   ERR  " + CString(key.c_str()) + L" " + CString(e.errorMessage()));
    } catch (const std::exception& e) {
        Log(L"MakeMobJsonData   ERR  " + CString(key.c_str()) + L" " + CString(std::string(e.what())));
    }
    request.build = nullptr;
}

// Reads the records of the keys asked for since the last build, each as
// its latest request left it.
void BuildPendingMob()
{
    MobCollection& c = MobCollectionState();
    std::vector<std::wstring> keys;
    keys.swap(c.unbuilt);
    for (const std::wstring& key : keys) {
        auto at = c.pending.find(key);
        if (at != c.pending.end() && !at->second.empty()) BuildMobRequest(key, at->second.back());
    }
}

// Writes the latest request of every key, in the order of their numbers,
// and forgets the rest.
void WritePendingMob()
{
    MobCollection& c = MobCollectionState();
    std::map<std::wstring, std::vector<MobRequest>> pending;
    pending.swap(c.pending);
    c.unbuilt.clear();
    std::vector<std::pair<const std::wstring*, MobRequest*>> latest;
    for (auto& [key, requests] : pending)
        if (!requests.empty()) latest.emplace_back(&key, &requests.back());
    std::sort(latest.begin(), latest.end(),
              [](const auto& a, const auto& b) { return a.second->dbVer < b.second->dbVer; });
    for (auto& [key, request] : latest) {
        BuildMobRequest(*key, *request);
        if (!request->contents.isNull())
            WriteMobContents(request->type, std::move(request->contents), CString(key->c_str()), request->dbVer);
    }
}

// A request undone with its savepoint or transaction is taken back (an
// earlier one of the key stands again); one whose transaction committed
// without a flush is written now, with everything else still pending.
void EndMobRequest(const std::wstring& key, unsigned long long id, bool committed)
{
    auto& pending = MobCollectionState().pending;
    auto at = pending.find(key);
    if (at == pending.end()) return;
    auto& requests = at->second;
    auto it = std::find_if(requests.begin(), requests.end(), [id](const MobRequest& r) { return r.id == id; });
    if (it == requests.end()) return;
    if (committed) {
        WritePendingMob();
        return;
    }
    const bool wasLatest = it + 1 == requests.end();
    requests.erase(it);
    if (requests.empty()) {
        pending.erase(at);
    } else if (wasLatest && !requests.back().built) {
        // The earlier request stands again and is read at the next build.
        MobCollectionState().unbuilt.push_back(key);
    }
}

// One record file: written at once, or inside an open collection once per
// key at the flush. The version number is taken now either way, after the
// record was read when written at once.
int EmitMob(int type, const CString& key, MobBuilder build)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    sqlite3* h = db.m_db.getHandle();
    if (!MobCollectingHere() || h == nullptr || sqlite3_get_autocommit(h) != 0) {
        Json::Value contents = build();
        if (contents.isNull()) return 0;
        return WriteMobContents(type, std::move(contents), key, NextCounter(L"DBVer"));
    }
    MobCollection& c = MobCollectionState();
    const long long dbVer = NextCounter(L"DBVer");
    const unsigned long long id = ++c.lastID;
    const std::wstring k = key.GetString();
    c.pending[k].push_back({id, dbVer, type, std::move(build)});
    c.unbuilt.push_back(k);
    db.AtTransactionEnd([k, id](bool committed) { EndMobRequest(k, id, committed); });
    return 1;
}

Json::Value MobContentsOf(const Json::Value& data) { return data.isObject() ? data["contents"] : Json::Value(); }

// The product view's values of a mobile product record, read from its base
// tables (A the product, B its item): the whole view costs a bill's save many
// times more.
const LPCTSTR kMobProdColumns =
    L"SELECT CASE WHEN LENGTH(A.SKUID) > 0 AND A.SKUID <> '0' THEN IFNULL(B.ProdItemCode,'') ELSE A.ProdCode END"
    L" AS ProdCode, A.ProdName AS ProdName, D.UnitName AS UnitName,"
    L" IFNULL(B.InPrice,A.InPrice) AS InPrice, IFNULL(B.WholeSalePrice,A.WholeSalePrice) AS WholeSalePrice,"
    L" IFNULL(B.CurStock,A.CurStock) AS CurStock, IFNULL(B.LowStock,A.LowStock) AS LowStock,"
    L" IFNULL(B.Remark,A.Remark) AS Remark, (A.TypeFlag | IFNULL(B.TypeFlag,0)) AS TypeFlag,"
    L" IFNULL(B.SalePrice,A.SalePrice) AS SalePrice, IFNULL(B.HightStock,A.HightStock) AS HightStock,"
    L" E.Remark AS ProdTypeFullName, IFNULL(B.SKUVal,'') AS SKUVal";
const LPCTSTR kMobProdJoins = L" LEFT JOIN T_ProdItem B ON A.ProdID = B.ProdID"
                              L" LEFT JOIN T_Unit D ON A.UnitID = D.UnitID"
                              L" LEFT JOIN T_ProdType E ON A.TypeID = E.ProdTypeID";

// The record of the product row the query stands on; its columns are found
// once per statement text.
void FillMobProd(Json::Value& rec, CppSQLite3Query& q, const MobColumns& columns, int nSKUVal,
                 const std::string& prodID, const std::string& itemID)
{
    rec[Json::StaticString("OperateType")] = "U";
    rec[Json::StaticString("ProdID")] = prodID;
    rec[Json::StaticString("ProdItemID")] = itemID;
    columns.Copy(rec, q);
    rec[Json::StaticString("ProdExtProp")] = U8(CUtil::GetProdSKUValSpeed(q.getStringField(nSKUVal, L"")));
}

const std::pair<const char*, LPCTSTR> kMobProdColumnMap[] = {
    {"ProdCode", L"ProdCode"}, {"ProdName", L"ProdName"}, {"UnitName", L"UnitName"},
    {"InPrice", L"InPrice"}, {"WholeSalePrice", L"WholeSalePrice"}, {"CurStock", L"CurStock"},
    {"LowStock", L"LowStock"}, {"Remark", L"Remark"}, {"TypeFlag", L"TypeFlag"},
    {"OutPrice", L"SalePrice"}, {"HighStock", L"HightStock"}, {"ProdTypeName", L"ProdTypeFullName"}};

MobColumns MobProdColumns(CppSQLite3Query& q) { return MobColumns(q, kMobProdColumnMap, std::size(kMobProdColumnMap)); }

// The one query for the products of all a bill's lines. The lines (LineNo,
// LineProdID, LineItemID, bill number as the parameter) are joined to the
// product; each line keeps the first row the per-product query would give,
// the rows being ordered as that query walks them.
CString MobBillProdQuery(LPCTSTR szLines)
{
    return CString(kMobProdColumns) + L", L.LineNo AS LineNo, L.LineProdID AS LineProdID, L.LineItemID AS LineItemID FROM (" +
           szLines + L") L JOIN T_Prod A ON A.ProdID = L.LineProdID" + kMobProdJoins +
           L" WHERE IFNULL(B.ProdItemID,'') = L.LineItemID AND IFNULL(B.Status,A.Status)='1'"
           L" ORDER BY L.LineNo, A.rowid, B.rowid, D.rowid, E.rowid";
}

// Products of a bill's lines that are still active, one record per line.
Json::Value ActiveProducts(CppSQLite3Query q)
{
    Json::Value contents;
    if (q.eof()) return contents;
    static const MobColumns kColumns = MobProdColumns(q);
    static const int kSKUVal = q.fieldIndex(L"SKUVal");
    static const int kLineNo = q.fieldIndex(L"LineNo");
    static const int kLineProd = q.fieldIndex(L"LineProdID");
    static const int kLineItem = q.fieldIndex(L"LineItemID");
    bool bFirst = true;
    long long nLast = 0;
    for (; !q.eof(); q.nextRow()) {
        const long long nLine = q.getInt64Field(kLineNo, 0);
        if (!bFirst && nLine == nLast) continue;
        bFirst = false;
        nLast = nLine;
        Json::Value rec(Json::objectValue);
        FillMobProd(rec, q, kColumns, kSKUVal, U8(q.getStringField(kLineProd, L"")),
                    U8(q.getStringField(kLineItem, L"")));
        contents.append(std::move(rec));
    }
    q.finalize();
    return contents;
}

// The lines of a sale bill with their products' columns. The products are
// found through their unique keys, as the save itself finds them: the pages
// of those indexes are in memory after a save, the wider list indexes the
// planner would take instead are mostly not. A shop file without those
// indexes runs the same join without the hint (the failed one is logged).
CppSQLite3Query MobSaleLinesQuery(const CString& strBillCode)
{
    const auto text = [](bool bHinted) {
        return CString(L"SELECT A.SaleBillCode,A.ID,A.SaleCode,A.SaleItemID,"
                       L"CASE WHEN P.ProdID IS NULL THEN NULL WHEN LENGTH(P.SKUID) > 0 AND P.SKUID <> '0'"
                       L" THEN IFNULL(I.ProdItemCode,'') ELSE P.ProdCode END AS ProdCode,"
                       L"A.SaleContent,"
                       L"CASE WHEN P.ProdID IS NULL THEN NULL ELSE IFNULL(I.SKUVal,'') END AS SKUVal,"
                       L"(P.TypeFlag | IFNULL(I.TypeFlag,0)) AS TypeFlag,"
                       L"C.UnitName,A.SaleShowPrice,A.SaleShowCount,A.SaleShowCount*A.SaleShowPrice AS Amount,"
                       L"A.SaleAmount,A.Remark,A.SaleDiscountRate,B.DiscountRate FROM T_SaleList A "
                       L"LEFT JOIN T_Sale B ON A.SaleBillCode=B.BillCode "
                       L"LEFT JOIN T_Unit C ON A.SaleShowUnitCode=C.UnitID LEFT JOIN T_ProdItem I") +
               (bHinted ? L" INDEXED BY PRODITEM_IDINDEX" : L"") +
               L" ON I.ProdID=A.SaleCode AND I.ProdItemID=A.SaleItemID LEFT JOIN T_Prod P" +
               (bHinted ? L" INDEXED BY PROD_IDINDEX" : L"") +
               L" ON P.ProdID=A.SaleCode AND (I.ProdID IS NOT NULL OR (A.SaleItemID='' AND NOT EXISTS"
               L" (SELECT 1 FROM T_ProdItem X WHERE X.ProdID=A.SaleCode))) "
               L"WHERE A.SaleBillCode=? AND A.IsSystem=0";
    };
    static const CString kHinted = text(true), kPlain = text(false);
    CDBAdapter& db = *CDBAdapter::GetInstance();
    try {
        return db.QueryBound(kHinted, {strBillCode});
    } catch (CppSQLite3Exception&) {
        return db.QueryBound(kPlain, {strBillCode});
    }
}

// The queries take the bill's number as their one parameter; the keys are
// formats of it.
struct BillQueries {
    LPCTSTR recCode, prodLines, prodKey, partner, billKey;
    int type;
    Json::Value (*record)(CString, int);
};

int WriteBillFiles(const BillQueries& b, const CString& code, int isDelete)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    const CString recCode = db->ScalarBound(b.recCode, {code});
    if (!recCode.IsEmpty()) CVelDataCommon::MakeMobRecFile(recCode, isDelete);

    CString key;
    key.Format(b.prodKey, code.GetString());
    EmitMob(3, key, [&b, code] { return ActiveProducts(CDBAdapter::GetInstance()->QueryBound(b.prodLines, {code})); });

    const CString partner = db->ScalarBound(b.partner, {code});
    if (!partner.IsEmpty()) CVelDataCommon::MakeMobCustFile(partner, 0);

    key.Format(b.billKey, code.GetString());
    return EmitMob(b.type, key, [&b, code, isDelete] {
        Json::Value rec = b.record(code, isDelete);
        if (rec.isNull()) return Json::Value();
        Json::Value contents(Json::arrayValue);
        contents.append(std::move(rec));
        return contents;
    });
}

} // namespace

namespace vel::packet {

bool BeginMobCollect()
{
    std::thread::id none;
    return MobCollectionState().owner.compare_exchange_strong(none, std::this_thread::get_id());
}

void BuildMobCollect()
{
    if (MobCollectingHere()) BuildPendingMob();
}

void FlushMobCollect()
{
    if (!MobCollectingHere()) return;
    WritePendingMob();
    MobCollectionState().owner.store(std::thread::id());
}

void DropMobCollect()
{
    if (!MobCollectingHere()) return;
    MobCollectionState().pending.clear();
    MobCollectionState().unbuilt.clear();
    MobCollectionState().owner.store(std::thread::id());
}

} // namespace vel::packet

CString CVelDataCommon::GetNextMobDBVer()
{
    CString next;
    next.Format(L"%lld", NextCounter(L"DBVer"));
    return next;
}

int CVelDataCommon::WriteMobDataFile(int iDataType, const Json::Value& data, CString strKey)
{
    return WriteMobContents(iDataType, MobContentsOf(data), strKey, NextCounter(L"DBVer"));
}

Json::Value CVelDataCommon::MakeMobProdData(CString strProdID, CString strProdItemID, int isDelete)
{
    Json::Value rec(Json::objectValue);
    if (isDelete) {
        rec["OperateType"] = "D";
        rec["ProdID"] = U8(strProdID);
        rec["ProdItemID"] = U8(strProdItemID);
        return rec;
    }
    static const CString kQuery = CString(kMobProdColumns) + L" FROM T_Prod A" + kMobProdJoins +
                                  L" WHERE A.ProdID=? AND IFNULL(B.ProdItemID,'')=? AND IFNULL(B.Status,A.Status)='1'"
                                  L" LIMIT 1";
    CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(kQuery, {strProdID, strProdItemID});
    if (q.eof()) return Json::Value();
    // The statement's columns are fixed: found once for every product.
    static const MobColumns kColumns = MobProdColumns(q);
    static const int kSKUVal = q.fieldIndex(L"SKUVal");
    FillMobProd(rec, q, kColumns, kSKUVal, U8(strProdID), U8(strProdItemID));
    q.finalize();
    return rec;
}

Json::Value CVelDataCommon::MakeMobCustData(CString strCustCode, int isDelete)
{
    Json::Value rec(Json::objectValue);
    if (isDelete) {
        rec["OperateType"] = "D";
        rec["CustCode"] = U8(strCustCode);
        return rec;
    }
    CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(
        L"SELECT * FROM T_Customer WHERE  CustCode=?;",
        {strCustCode});
    if (q.eof()) return Json::Value();
    rec["OperateType"] = "U";
    CopyColumns(rec, q,
                {{"CustCode", L"CustCode"}, {"CustID", L"ID"}, {"CustType", L"CustType"}, {"CustName", L"CustName"},
                 {"SearchCode", L"SearchCode"}, {"Addr", L"Addr"}, {"Tel", L"Tel"}, {"Email", L"Email"},
                 {"PostCode", L"PostCode"}, {"InitAmount", L"InitAmount"}, {"CurAmount", L"CurAmount"},
                 {"InitBalAmount", L"InitBalAmount"}, {"Remark", L"Remark"}, {"CreateDate", L"CreateDate"},
                 {"Fax", L"QQ"}, {"CurBalAmount", L"BalanceAmount"}, {"Birthday", L"BirthDay"},
                 {"CustPic", L"CustPhotoName"}});
    rec["Sex"] = U8(q.getIntField(q.fieldIndex(L"Sex"), 0) == 1 ? L"男" : L"女");
    q.finalize();
    return rec;
}

Json::Value CVelDataCommon::MakeMobSaleBillData(CString strBillCode, int isDelete)
{
    Json::Value rec(Json::objectValue);
    if (isDelete) {
        rec["OperateType"] = "D";
        rec["SaleID"] = "";
        rec["BillCode"] = U8(strBillCode);
        return rec;
    }
    {
        CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(
            L"SELECT A.SaleID,A.BillCode,A.BillDate,A.CompanyCode,A.CompanyName,A.BillAmount,A.DiscountAmount,"
            L"A.GetAmount,A.RecBillGetAmount,A.UserID,A.UserName,A.Remark,A.CreateDate,A.DiscountRate,"
            L"IFNULL(B.CompanySaleType,1) AS BillType FROM T_Sale A LEFT JOIN T_CustomerPriceSet B "
            L"ON A.CompanyCode=B.CompanyCode WHERE A.BillCode=? AND A.IsSystem=0",
            {strBillCode});
        if (q.eof()) return Json::Value();
        rec["OperateType"] = "U";
        CopyColumns(rec, q,
                    {{"SaleID", L"SaleID"}, {"BillCode", L"BillCode"}, {"BillDate", L"BillDate"},
                     {"BillType", L"BillType"}, {"CompanyCode", L"CompanyCode"}, {"CompanyName", L"CompanyName"},
                     {"BillAmount", L"BillAmount"}, {"DiscountAmount", L"DiscountAmount"}, {"Remark", L"Remark"},
                     {"UserID", L"UserID"}, {"UserName", L"UserName"}, {"DiscountRate", L"DiscountRate"},
                     {"CreateDate", L"CreateDate"}});
        rec["GetAmount"] = U8(VelDataCommonPacketMobMoney(VelDataCommonPacketMobNumber(q, L"GetAmount") + VelDataCommonPacketMobNumber(q, L"RecBillGetAmount")));
        q.finalize();
    }
    // The product columns come from the product view's base tables (same
    // values): joined whole, the view would be built for every product of the
    // shop. A line names its product's item, or no item of a product that has
    // none; a line naming anything else has no product columns.
    CppSQLite3Query q = MobSaleLinesQuery(strBillCode);
    const MobColumns columns(q, {{"BillCode", L"SaleBillCode"}, {"SaleItemID", L"ID"}, {"ProdID", L"SaleCode"},
                                 {"ProdItemID", L"SaleItemID"}, {"ProdCode", L"ProdCode"}, {"ProdName", L"SaleContent"},
                                 {"ProdTypeFlag", L"TypeFlag"}, {"UnitName", L"UnitName"}, {"Price", L"SaleShowPrice"},
                                 {"Num", L"SaleShowCount"}, {"Amount", L"Amount"}, {"DiscountAmount", L"SaleAmount"},
                                 {"Remark", L"Remark"}, {"SaleDiscountRate", L"SaleDiscountRate"},
                                 {"DiscountRate", L"DiscountRate"}});
    const int skuVal = q.fieldIndex(L"SKUVal");
    Json::Value* items = nullptr; // made with the first line
    for (; !q.eof(); q.nextRow()) {
        Json::Value item(Json::objectValue);
        columns.Copy(item, q);
        item[Json::StaticString("ProdExtProp")] = U8(CUtil::GetProdSKUValSpeed(q.getStringField(skuVal, L"")));
        if (items == nullptr) items = &rec["items"];
        items->append(std::move(item));
    }
    q.finalize();
    return rec;
}

Json::Value CVelDataCommon::MakeMobPurBillData(CString strBillCode, int isDelete)
{
    Json::Value rec(Json::objectValue);
    if (isDelete) {
        rec["OperateType"] = "D";
        rec["PurID"] = "";
        rec["BillCode"] = U8(strBillCode);
        return rec;
    }
    {
        CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(
            L"SELECT * FROM T_Purchase WHERE BillCode=? AND IsSystem=0;",
            {strBillCode});
        if (q.eof()) return Json::Value();
        rec["OperateType"] = "U";
        CopyColumns(rec, q,
                    {{"PurID", L"PurID"}, {"BillCode", L"BillCode"}, {"BillDate", L"BillDate"},
                     {"CompanyCode", L"CompanyCode"}, {"CompanyName", L"CompanyName"}, {"BillAmount", L"BillAmount"},
                     {"DiscountAmount", L"DiscountAmount"}, {"Remark", L"Remark"}, {"UserID", L"UserID"},
                     {"UserName", L"UserName"}, {"CreateDate", L"CreateDate"}});
        rec["PayAmount"] = U8(VelDataCommonPacketMobMoney(VelDataCommonPacketMobNumber(q, L"GetAmount") + VelDataCommonPacketMobNumber(q, L"PayBillGetAmount")));
        q.finalize();
    }
    // The product's columns one line at a time, from the product view's base
    // tables (same values): a join would make the whole view first.
    CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(
        L"SELECT A.PurBillCode,A.ID,"
        L"(SELECT CASE WHEN LENGTH(P.SKUID) > 0 AND P.SKUID <> '0' THEN IFNULL(I.ProdItemCode,'') ELSE P.ProdCode END"
        L" FROM T_Prod P LEFT JOIN T_ProdItem I ON P.ProdID=I.ProdID"
        L" WHERE P.ProdID=A.ProdCode AND IFNULL(I.ProdItemID,'')=A.ProdItemID) AS ProdCode,"
        L"A.ProdName,"
        L"(SELECT IFNULL(I.SKUVal,'') FROM T_Prod P LEFT JOIN T_ProdItem I ON P.ProdID=I.ProdID"
        L" WHERE P.ProdID=A.ProdCode AND IFNULL(I.ProdItemID,'')=A.ProdItemID) AS SKUVal,"
        L"C.UnitName,A.ProdShowPrice,A.ProdShowCount,"
        L"A.ProdShowCount*A.ProdShowPrice AS Amount,A.ProdAmount,A.Remark,"
        L"(SELECT (P.TypeFlag | IFNULL(I.TypeFlag,0)) FROM T_Prod P LEFT JOIN T_ProdItem I ON P.ProdID=I.ProdID"
        L" WHERE P.ProdID=A.ProdCode AND IFNULL(I.ProdItemID,'')=A.ProdItemID) AS TypeFlag,"
        L"A.ProdCode AS LineProdID,A.ProdItemID FROM T_PurchaseList A "
        L"LEFT JOIN T_Unit C ON A.ProdShowUnitCode=C.UnitID "
        L"WHERE A.PurBillCode=? AND A.IsSystem=0",
        {strBillCode});
    for (; !q.eof(); q.nextRow()) {
        Json::Value item(Json::objectValue);
        CopyColumns(item, q,
                    {{"BillCode", L"PurBillCode"}, {"PurItemID", L"ID"}, {"ProdCode", L"ProdCode"},
                     {"ProdName", L"ProdName"}, {"UnitName", L"UnitName"}, {"Price", L"ProdShowPrice"},
                     {"Num", L"ProdShowCount"}, {"Amount", L"Amount"}, {"DiscountAmount", L"ProdAmount"},
                     {"Remark", L"Remark"}, {"ProdTypeFlag", L"TypeFlag"}, {"ProdID", L"LineProdID"},
                     {"ProdItemID", L"ProdItemID"}});
        item["ProdExtProp"] = U8(CUtil::GetProdSKUValSpeed(Column(q, L"SKUVal")));
        rec["items"].append(item);
    }
    q.finalize();
    return rec;
}

Json::Value CVelDataCommon::MakeMobRecPayData(CString strRecCode, int isDelete)
{
    Json::Value data(Json::objectValue);
    if (isDelete) {
        Json::Value rec(Json::objectValue);
        rec["OperateType"] = "D";
        rec["RecPayID"] = "";
        rec["RecPayCode"] = U8(strRecCode);
        data["contents"].append(rec);
        return data;
    }
    CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(
        L"SELECT A.ID,A.RecCode,A.BillCode,A.BillType,A.CompanyName,A.BillAmount,A.RecDate,A.UserName,"
        L"A.Remark,B.RecAmount,B.OweAmount,C.ID AS ProjectID,C.ProjectName,D.AccID,D.AccName "
        L"FROM T_ReceiptsMain A LEFT JOIN T_Receipts B ON A.RecCode=B.RecCode "
        L"LEFT JOIN T_Project C ON B.ProjectID=C.ID LEFT JOIN T_Account D ON B.AccountID=D.AccID "
        L"WHERE A.RecCode=? AND A.BillType NOT IN(7,8,15,16) AND IFNULL(B.ProjectID,0) NOT IN(3,4,19)",
        {strRecCode});
    if (q.eof()) return Json::Value();
    const MobColumns columns(q, {{"RecPayID", L"ID"}, {"RecPayCode", L"RecCode"}, {"BillCode", L"BillCode"},
                                 {"BillType", L"BillType"}, {"CompanyName", L"CompanyName"},
                                 {"BillAmount", L"BillAmount"}, {"RecDate", L"RecDate"}, {"UserName", L"UserName"},
                                 {"Remark", L"Remark"}, {"RecAmount", L"RecAmount"}, {"OweAmount", L"OweAmount"},
                                 {"ProjectID", L"ProjectID"}, {"ProjectName", L"ProjectName"}, {"AccID", L"AccID"},
                                 {"AccName", L"AccName"}});
    for (; !q.eof(); q.nextRow()) {
        Json::Value rec(Json::objectValue);
        rec["OperateType"] = "U";
        columns.Copy(rec, q);
        data["contents"].append(std::move(rec));
    }
    q.finalize();
    return data.isMember("contents") ? data : Json::Value();
}

int CVelDataCommon::MakeMobProdFile(CString strProdID, CString strProdItemID, int isDelete)
{
    return EmitMob(3, L"PROD_" + strProdID + strProdItemID, [strProdID, strProdItemID, isDelete] {
        Json::Value rec = MakeMobProdData(strProdID, strProdItemID, isDelete);
        return rec.isNull() ? rec : MobContentsOf(OneRecord(std::move(rec)));
    });
}

int CVelDataCommon::MakeMobCustFile(CString strCustCode, int isDelete)
{
    return EmitMob(4, L"CUST_" + strCustCode, [strCustCode, isDelete] {
        Json::Value rec = MakeMobCustData(strCustCode, isDelete);
        return rec.isNull() ? rec : MobContentsOf(OneRecord(std::move(rec)));
    });
}

int CVelDataCommon::MakeMobRecFile(CString strRecCode, int isDelete)
{
    return EmitMob(5, L"REC_" + strRecCode,
                   [strRecCode, isDelete] { return MobContentsOf(MakeMobRecPayData(strRecCode, isDelete)); });
}

int CVelDataCommon::MakeMobSaleBillFile(CString strBillCode, int isDelete)
{
    static const CString kProds =
        MobBillProdQuery(L"SELECT ID AS LineNo,IFNULL(SaleCode,'') AS LineProdID,IFNULL(SaleItemID,'') AS LineItemID"
                         L" FROM T_SaleList WHERE SaleBillCode=?");
    static const BillQueries kSale = {
        L"SELECT RecCode  FROM T_ReceiptsMain WHERE BillCode=?",
        kProds,
        L"PROD_SALEBILL_%s",
        L"SELECT CompanyCode  FROM T_Sale WHERE BillCode=?",
        L"SALE_%s",
        1,
        &CVelDataCommon::MakeMobSaleBillData};
    return WriteBillFiles(kSale, strBillCode, isDelete);
}

int CVelDataCommon::MakeMobPurBillFile(CString strBillCode, int isDelete)
{
    if (strBillCode.IsEmpty()) return 0;
    static const CString kProds =
        MobBillProdQuery(L"SELECT ID AS LineNo,IFNULL(ProdCode,'') AS LineProdID,IFNULL(ProdItemID,'') AS LineItemID"
                         L" FROM T_PurchaseList WHERE PurBillCode=?");
    static const BillQueries kPurchase = {
        L"SELECT RecCode FROM T_ReceiptsMain WHERE BillCode=? ",
        kProds,
        L"PROD_PURBILL_%s",
        L"SELECT CompanyCode  FROM T_Purchase WHERE BillCode=?",
        L"PUR_%s",
        2,
        &CVelDataCommon::MakeMobPurBillData};
    return WriteBillFiles(kPurchase, strBillCode, isDelete);
}

int CVelDataCommon::MakeMobStockChangeFile(CString strFileKey)
{
    CString sql;
    sql.Format(L"SELECT * FROM T_ProdStock WHERE FileKey='%s' GROUP BY ProdID,ProdItemID ",
               SqlEscape(strFileKey).GetString());
    Json::Value data(Json::objectValue);
    {
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
        for (; !q.eof(); q.nextRow())
            data["contents"].append(MakeMobProdData(Column(q, L"ProdID"), Column(q, L"ProdItemID"), 0));
        q.finalize();
    }
    if (!data.isMember("contents")) {
        Log(L"MakeMobStockChangFileByRecFileKey ERROR NOTPROD");
        return 0;
    }
    return WriteMobDataFile(3, data, L"PROD_" + NewKey());
}
