// Mobile-report change files in MobData and the records they carry.
#include "VelDataCommonPacket.h"

#include "CompactJson.h"
#include "DBAdapter.h"
#include "JsonHelper.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

using namespace vel::packet;

namespace {

using MobColumnMap = std::initializer_list<std::pair<const char*, LPCTSTR>>;

// A record's members written straight as text: every member of a record is a
// string but "items" (a written array). They come out in the order of their
// names with the suite's line breaks, the bytes a tree of the same members
// gives (a tree keeps its members sorted), without the tree's allocations.
class MobRecord {
public:
    void Text(const char* name, const char* value, size_t length)
    {
        const size_t begin = m_values.size();
        AppendJsonString(m_values, value, length);
        m_members.push_back({name, begin, m_values.size()});
    }
    void Text(const char* name, const std::string& value) { Text(name, value.data(), value.size()); }
    // A value already written as JSON.
    void Written(const char* name, const std::string& json)
    {
        const size_t begin = m_values.size();
        m_values += json;
        m_members.push_back({name, begin, m_values.size()});
    }
    void Clear()
    {
        m_values.clear();
        m_members.clear();
    }
    // The object's text after out's end. A name given twice keeps its last
    // value, as a tree would.
    void AppendTo(std::string& out)
    {
        const Layout& layout = LayoutOf();
        // Sized once and copied into: a bill's lines make thousands of
        // records, each of a score of pieces.
        size_t size = 2;
        for (const auto& [at, head] : layout.written) size += head.size() + m_members[at].end - m_members[at].begin;
        const size_t start = out.size();
        out.resize(start + size);
        char* to = out.data() + start;
        *to++ = '{';
        for (const auto& [at, head] : layout.written) {
            const Member& m = m_members[at];
            std::memcpy(to, head.data(), head.size());
            to += head.size();
            std::memcpy(to, m_values.data() + m.begin, m.end - m.begin);
            to += m.end - m.begin;
        }
        *to = '}';
    }
    std::string Object()
    {
        std::string out;
        AppendTo(out);
        return out;
    }

private:
    struct Member {
        std::string_view name;
        size_t begin, end;
    };
    // The members written, in the order of their names, each with the text
    // before its value, for one sequence of member names.
    struct Layout {
        std::vector<std::string_view> names;
        std::vector<std::pair<size_t, std::string>> written;
    };

    bool Fits(const Layout& layout) const
    {
        if (layout.names.size() != m_members.size()) return false;
        for (size_t i = 0; i < m_members.size(); ++i)
            if (layout.names[i].data() != m_members[i].name.data() || layout.names[i].size() != m_members[i].name.size())
                return false;
        return true;
    }

    // The layout of the members' names. Records of one kind name the same
    // members in the same order, each name a text of the program's own
    // (static, so the same name is the same address every time): a few
    // layouts serve every record, found by the names' addresses.
    const Layout& LayoutOf() const
    {
        constexpr size_t kKept = 32;
        thread_local std::vector<std::unique_ptr<Layout>> kept;
        for (const std::unique_ptr<Layout>& layout : kept)
            if (Fits(*layout)) return *layout;
        auto layout = std::make_unique<Layout>();
        // A record has a score of members: sorted by insertion, later ones
        // after earlier ones of the same name.
        std::vector<size_t> order;
        for (size_t i = 0; i < m_members.size(); ++i) {
            layout->names.push_back(m_members[i].name);
            size_t j = order.size();
            order.push_back(i);
            for (; j > 0 && m_members[i].name < m_members[order[j - 1]].name; --j) order[j] = order[j - 1];
            order[j] = i;
        }
        for (size_t k = 0; k < order.size(); ++k) {
            const std::string_view name = m_members[order[k]].name;
            if (k + 1 < order.size() && name == m_members[order[k + 1]].name) continue;
            // Member names are the program's own plain ASCII: nothing to escape.
            std::string head = layout->written.empty() ? "\"" : ",\r\n\"";
            head += name;
            head += "\":";
            layout->written.emplace_back(order[k], std::move(head));
        }
        if (kept.size() == kKept) kept.erase(kept.begin());
        kept.push_back(std::move(layout));
        return *kept.back();
    }

    std::string m_values;
    std::vector<Member> m_members;
};

// The records of a change file as its "contents" array, one record at a
// time; "" while there is none.
class MobArray {
public:
    void Add(MobRecord& rec)
    {
        m_text += m_text.empty() ? "[" : ",\r\n";
        rec.AppendTo(m_text);
    }
    std::string Take() { return m_text.empty() ? std::string() : std::move(m_text) + "]"; }

private:
    std::string m_text;
};

// The text of a tree as a member value: the suite's layout without the
// file's last line break.
std::string TreeText(const Json::Value& v)
{
    std::string text = SuiteJson(v);
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    return text;
}

// A record written as text, as a tree (null for "").
Json::Value ParseRecord(const std::string& text)
{
    Json::Value v;
    if (text.empty()) return v;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &v, &errors)) return Json::Value();
    return v;
}

using RowValues = std::vector<std::string_view>;

// The current row's values in one call: a whole number's text is written
// without the engine's conversion (an allocation each), the same digits.
// Valid until the next call on this thread.
const RowValues& RowBytes(CppSQLite3Query& q)
{
    thread_local RowValues values;
    q.getRowBytes(values);
    return values;
}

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

    // Every member a string: the column's text, taken as the engine's UTF-8
    // (RowBytes).
    void Copy(MobRecord& rec, const RowValues& values) const
    {
        for (const auto& [member, at] : m_at) {
            const std::string_view text = at < 0 ? std::string_view() : values[static_cast<size_t>(at)];
            rec.Text(member, text.empty() ? "" : text.data(), text.size());
        }
    }
    void Copy(MobRecord& rec, CppSQLite3Query& q) const { Copy(rec, RowBytes(q)); }

private:
    std::vector<std::pair<const char*, int>> m_at;
};

void CopyColumns(MobRecord& rec, CppSQLite3Query& q, MobColumnMap map) { MobColumns(q, map).Copy(rec, q); }

// A column's text as it comes back from the program's own text: the
// engine's bytes where they are plain ASCII, as keys mostly are.
std::string KeyText(CppSQLite3Query& q, int at)
{
    int len = 0;
    const unsigned char* text = q.getBlobField(at, len);
    for (int i = 0; i < len; ++i)
        if (text[i] == 0 || text[i] >= 0x80) return U8(q.getStringField(at, L""));
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(len)) : std::string();
}

double VelDataCommonPacketMobNumber(CppSQLite3Query& q, LPCTSTR column) { return std::wcstod(Column(q, column).GetString(), nullptr); }

CString VelDataCommonPacketMobMoney(double value) { return CUtil::GetFormatString(value, 2, 0); }

// The contents of a file of one record ("" for none).
std::string OneRecord(const std::string& rec) { return rec.empty() ? rec : "[" + rec + "]"; }

// While the records of a collection are written, their lines reach the
// log file together after the last (each written alone took a write and a
// look at the file).
thread_local int t_mobLogHeld = 0;

class MobLogHeld {
public:
    MobLogHeld() { ++t_mobLogHeld; }
    ~MobLogHeld()
    {
        if (--t_mobLogHeld != 0) return;
        try {
            CSuperLog::WriteLogToFile();
        } catch (...) {
        }
    }
    MobLogHeld(const MobLogHeld&) = delete;
    MobLogHeld& operator=(const MobLogHeld&) = delete;
};

// Writes one change file under the version number given, its contents
// written already: {"DBVer", "contents", "datatype"} in the suite's layout.
int WriteMobContents(int iDataType, const std::string& contents, const CString& strKey, long long dbVer)
{
    static const char* const kTypes[] = {"", "销售", "进货", "货品", "客户", "资金"};
    const char* type = iDataType >= 1 && iDataType <= 5 ? kTypes[iDataType] : "";
    const std::string ver = std::to_string(dbVer);
    std::string text;
    text.reserve(contents.size() + 64);
    text += "{\"DBVer\":";
    AppendJsonString(text, ver.data(), ver.size());
    text += ",\r\n\"contents\":";
    text += contents;
    text += ",\r\n\"datatype\":";
    AppendJsonString(text, type, std::strlen(type));
    text += "}\r\n";
    const CString folder = CUtil::GetCurrentPath() + L"\\MobData";
    if (!FolderThere(folder)) {
        Log(L"Open MobDB Err,Cann't Create MobData Dir");
        return 0;
    }
    const CString path = folder + L"\\" + SafeFileKey(strKey) + L".json";
    if (!PublishFile(path, text, false)) {
        Log(L"MakeMobJsonData   ERR  " + path);
        return 0;
    }
    CSuperLog::WriteLog(L"MakeMobJsonData   OK    " + path, CSuperLog::enLogInfoNormal, t_mobLogHeld == 0);
    return 1;
}

// The contents of one file (its records' array as text), or "" when there
// is nothing to write.
using MobBuilder = std::function<std::string()>;

struct MobRequest {
    unsigned long long id;
    long long dbVer;
    int type;
    MobBuilder build;
    bool built = false;
    std::string contents{}; // once built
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

// A pass of reading records one after another, with no change of the
// database between them: a read made in it for one file may serve another
// file of the same pass (while the connection's change count says nothing
// was written meanwhile). Passes do not outlive their scope; an inner one is
// a pass of its own.
thread_local unsigned long long t_mobPasses = 0;
thread_local unsigned long long t_mobOpenPass = 0;

class MobReadPass {
public:
    MobReadPass() : m_outer(t_mobOpenPass) { t_mobOpenPass = ++t_mobPasses; }
    ~MobReadPass() { t_mobOpenPass = m_outer; }
    MobReadPass(const MobReadPass&) = delete;
    MobReadPass& operator=(const MobReadPass&) = delete;

private:
    unsigned long long m_outer;
};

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
    const MobReadPass pass;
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
    const MobReadPass pass;
    MobCollection& c = MobCollectionState();
    std::map<std::wstring, std::vector<MobRequest>> pending;
    pending.swap(c.pending);
    c.unbuilt.clear();
    std::vector<std::pair<const std::wstring*, MobRequest*>> latest;
    for (auto& [key, requests] : pending)
        if (!requests.empty()) latest.emplace_back(&key, &requests.back());
    std::sort(latest.begin(), latest.end(),
              [](const auto& a, const auto& b) { return a.second->dbVer < b.second->dbVer; });
    // All read before any is written: a file written notes its name in the
    // database, which would end the pass's reads kept for the next file.
    for (auto& [key, request] : latest) BuildMobRequest(*key, *request);
    const MobLogHeld logHeld;
    for (auto& [key, request] : latest)
        if (!request->contents.empty())
            WriteMobContents(request->type, request->contents, CString(key->c_str()), request->dbVer);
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

// True when a record asked for now is read and written at once.
bool MobWritesNow()
{
    sqlite3* h = CDBAdapter::GetInstance()->m_db.getHandle();
    return !MobCollectingHere() || h == nullptr || sqlite3_get_autocommit(h) != 0;
}

// One record file: written at once, or inside an open collection once per
// key at the flush. The version number is taken now either way, after the
// record was read when written at once.
int EmitMob(int type, const CString& key, MobBuilder build)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    if (MobWritesNow()) {
        const std::string contents = build();
        if (contents.empty()) return 0;
        return WriteMobContents(type, contents, key, NextCounter(L"DBVer"));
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

// The text of a product's SKU values in its column at. Most products have
// none: a text without a value's opening (':' and a quote) gives none,
// without the trip through wide text.
std::string MobExtProp(CppSQLite3Query& q, int at)
{
    int len = 0;
    const unsigned char* bytes = q.getBlobField(at, len);
    const std::string_view text(bytes ? reinterpret_cast<const char*>(bytes) : "", bytes ? static_cast<size_t>(len) : 0);
    if (text.find(":\"") == std::string_view::npos) return std::string();
    return U8(CUtil::GetProdSKUValSpeed(q.getStringField(at, L"")));
}

// The record of the product row the query stands on; its columns are found
// once per statement text.
void FillMobProd(MobRecord& rec, const RowValues& row, const MobColumns& columns, const std::string& extProp,
                 const std::string& prodID, const std::string& itemID)
{
    rec.Text("OperateType", "U", 1);
    rec.Text("ProdID", prodID);
    rec.Text("ProdItemID", itemID);
    columns.Copy(rec, row);
    rec.Text("ProdExtProp", extProp);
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

// The records of the products of a bill's lines that are still active, one
// per line, added to contents.
void AddActiveProducts(MobArray& contents, CppSQLite3Query& q)
{
    if (q.eof()) return;
    static const MobColumns kColumns = MobProdColumns(q);
    static const int kSKUVal = q.fieldIndex(L"SKUVal");
    static const int kLineNo = q.fieldIndex(L"LineNo");
    static const int kLineProd = q.fieldIndex(L"LineProdID");
    static const int kLineItem = q.fieldIndex(L"LineItemID");
    bool bFirst = true;
    long long nLast = 0;
    MobRecord rec;
    for (; !q.eof(); q.nextRow()) {
        const long long nLine = q.getInt64Field(kLineNo, 0);
        if (!bFirst && nLine == nLast) continue;
        bFirst = false;
        nLast = nLine;
        rec.Clear();
        const std::string extProp = MobExtProp(q, kSKUVal), prodID = KeyText(q, kLineProd),
                          itemID = KeyText(q, kLineItem);
        FillMobProd(rec, RowBytes(q), kColumns, extProp, prodID, itemID);
        contents.Add(rec);
    }
    q.finalize();
}

// Products of a bill's lines that are still active, one record per line.
std::string ActiveProducts(CppSQLite3Query q)
{
    MobArray contents;
    AddActiveProducts(contents, q);
    return contents.Take();
}

// The members of a sale bill's line record and the columns they come from.
const std::pair<const char*, LPCTSTR> kMobSaleLineColumnMap[] = {
    {"BillCode", L"SaleBillCode"},   {"SaleItemID", L"ID"},         {"ProdID", L"SaleCode"},
    {"ProdItemID", L"SaleItemID"},   {"ProdCode", L"ProdCode"},     {"ProdName", L"SaleContent"},
    {"ProdTypeFlag", L"TypeFlag"},   {"UnitName", L"UnitName"},     {"Price", L"SaleShowPrice"},
    {"Num", L"SaleShowCount"},       {"Amount", L"Amount"},         {"DiscountAmount", L"SaleAmount"},
    {"Remark", L"Remark"},           {"SaleDiscountRate", L"SaleDiscountRate"},
    {"DiscountRate", L"DiscountRate"}};

// The first text a query gives for a key, asked once per key: the units and
// types of a bill's products are few. Kept no longer than the reading of one
// bill.
class MobLookup {
public:
    explicit MobLookup(LPCTSTR szQuery) : m_query(szQuery) {}
    // The text for the key in the query's column at (none for NULL, as a
    // join finds no row for it).
    const std::string& Of(CppSQLite3Query& q, int at)
    {
        static const std::string kNone;
        std::string key;
        if (!Key(q, at, key)) return kNone;
        if (const std::string* known = Found(key)) return *known;
        std::string text;
        {
            CppSQLite3Query r = CDBAdapter::GetInstance()->QueryBound(m_query, {q.getStringField(at, L"")});
            if (!r.eof()) text = FirstText(r, 0);
        }
        m_found.emplace_back(std::move(key), std::move(text));
        return m_found.back().second;
    }
    // Whether Of gives the text for the key in column at without a read.
    bool Knows(CppSQLite3Query& q, int at)
    {
        std::string key;
        return !Key(q, at, key) || Found(key) != nullptr;
    }
    // Takes the text read for the key in column at.
    void Learn(CppSQLite3Query& q, int at, std::string text)
    {
        std::string key;
        if (Key(q, at, key) && Found(key) == nullptr) m_found.emplace_back(std::move(key), std::move(text));
    }
    // The text of a read's column, its bytes as the engine gives them ("" for NULL).
    static std::string FirstText(CppSQLite3Query& r, int column)
    {
        int n = 0;
        const unsigned char* t = r.getBlobField(column, n);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(n)) : std::string();
    }

private:
    // The key's bytes; false for NULL.
    static bool Key(CppSQLite3Query& q, int at, std::string& key)
    {
        int len = 0;
        const unsigned char* bytes = q.getBlobField(at, len);
        if (bytes == nullptr && q.fieldIsNull(at)) return false;
        key.assign(bytes ? reinterpret_cast<const char*>(bytes) : "", bytes ? static_cast<size_t>(len) : 0);
        return true;
    }
    const std::string* Found(const std::string& key) const
    {
        for (const auto& [k, text] : m_found)
            if (k == key) return &text;
        return nullptr;
    }

    LPCTSTR m_query;
    std::vector<std::pair<std::string, std::string>> m_found;
};

// A bill's first product line needs its unit's name and its type's full
// name both: read in one statement, each as its own lookup reads it.
void LookUpUnitAndType(MobLookup& units, int unitAt, MobLookup& types, int typeAt, CppSQLite3Query& q)
{
    if (units.Knows(q, unitAt) || types.Knows(q, typeAt)) return;
    CppSQLite3Query r = CDBAdapter::GetInstance()->QueryBound(
        L"SELECT (SELECT UnitName FROM T_Unit WHERE UnitID=? ORDER BY rowid LIMIT 1),"
        L"(SELECT Remark FROM T_ProdType WHERE ProdTypeID=? ORDER BY rowid LIMIT 1)",
        {q.getStringField(unitAt, L""), q.getStringField(typeAt, L"")});
    if (r.eof()) return;
    units.Learn(q, unitAt, MobLookup::FirstText(r, 0));
    types.Learn(q, typeAt, MobLookup::FirstText(r, 1));
}

// A sale line's record from the row's values.
void AddSaleLine(MobArray& items, MobRecord& item, const RowValues& row, const MobColumns& columns,
                 const std::string& extProp)
{
    item.Clear();
    columns.Copy(item, row);
    item.Text("ProdExtProp", extProp);
    items.Add(item);
}

// A sale bill's lines as its two files hold them: the products file (the
// records of the active products, one per line, in the order of the lines)
// and the "items" of the bill's record ("" for none of either).
struct SaleLinesText {
    std::string products, items;
};

// The columns of a sale line's record but its bill's discount rate, from A
// the line, C its shown unit, I its item and P its product (joined by
// MobSaleLineJoins).
const wchar_t kMobSaleLineColumns[] =
    L"SELECT A.SaleBillCode,A.ID,A.SaleCode,A.SaleItemID,"
    L"CASE WHEN P.ProdID IS NULL THEN NULL WHEN LENGTH(P.SKUID) > 0 AND P.SKUID <> '0'"
    L" THEN IFNULL(I.ProdItemCode,'') ELSE P.ProdCode END AS ProdCode,"
    L"A.SaleContent,"
    L"CASE WHEN P.ProdID IS NULL THEN NULL ELSE IFNULL(I.SKUVal,'') END AS SKUVal,"
    L"(P.TypeFlag | IFNULL(I.TypeFlag,0)) AS TypeFlag,"
    L"C.UnitName,A.SaleShowPrice,A.SaleShowCount,A.SaleShowCount*A.SaleShowPrice AS Amount,"
    L"A.SaleAmount,A.Remark,A.SaleDiscountRate,";

// A line names its product's item, or no item of a product that has none;
// a line naming anything else has no product. Hinted, the product and item
// are found through their unique keys. The bill's own join, if any, comes
// first.
CString MobSaleLineJoins(bool bHinted, LPCTSTR szBillJoin = L"")
{
    return CString(L" FROM T_SaleList A") + szBillJoin +
           L" LEFT JOIN T_Unit C ON A.SaleShowUnitCode=C.UnitID LEFT JOIN T_ProdItem I" +
           (bHinted ? L" INDEXED BY PRODITEM_IDINDEX" : L"") +
           L" ON I.ProdID=A.SaleCode AND I.ProdItemID=A.SaleItemID LEFT JOIN T_Prod P" +
           (bHinted ? L" INDEXED BY PROD_IDINDEX" : L"") +
           L" ON P.ProdID=A.SaleCode AND (I.ProdID IS NOT NULL OR (A.SaleItemID='' AND NOT EXISTS"
           L" (SELECT 1 FROM T_ProdItem X WHERE X.ProdID=A.SaleCode)))";
}

// Both read the way they were read apart, for a shop file without the
// product key indexes: there a product or item may stand twice.
SaleLinesText ReadSaleLinesApart(const CString& strBillCode)
{
    static const CString kProds =
        MobBillProdQuery(L"SELECT ID AS LineNo,IFNULL(SaleCode,'') AS LineProdID,IFNULL(SaleItemID,'') AS LineItemID"
                         L" FROM T_SaleList WHERE SaleBillCode=?");
    static const CString kLines = CString(kMobSaleLineColumns) + L"B.DiscountRate" +
                                  MobSaleLineJoins(false, L" LEFT JOIN T_Sale B ON A.SaleBillCode=B.BillCode") +
                                  L" WHERE A.SaleBillCode=? AND A.IsSystem=0";
    CDBAdapter& db = *CDBAdapter::GetInstance();
    SaleLinesText text;
    text.products = ActiveProducts(db.QueryBound(kProds, {strBillCode}));
    CppSQLite3Query q = db.QueryBound(kLines, {strBillCode});
    const MobColumns columns(q, kMobSaleLineColumnMap, std::size(kMobSaleLineColumnMap));
    const int skuVal = q.fieldIndex(L"SKUVal");
    MobArray items;
    MobRecord item;
    for (; !q.eof(); q.nextRow()) {
        const std::string extProp = MobExtProp(q, skuVal);
        AddSaleLine(items, item, RowBytes(q), columns, extProp);
    }
    q.finalize();
    text.items = items.Take();
    return text;
}

// A sale bill's lines with their products in one walk, each product and
// item found once through its unique key, as the save itself finds them
// (the pages of those indexes are in memory after a save; the wider list
// indexes the planner would take instead are mostly not). A line names its
// product's item, or no item of a product that has none; a line naming
// anything else has no product columns. The products file's rule (a line's
// product is its item's, or the product itself when it has no items, while
// active) gives the same row but where a text is missing or empty; such a
// line is asked of that rule alone (ProdRecord 2). A shop file without the
// unique indexes is read apart.
SaleLinesText ReadSaleLines(const CString& strBillCode)
{
    static const CString kLines =
        CString(kMobSaleLineColumns) +
        L"(SELECT DiscountRate FROM T_Sale WHERE BillCode=?1) AS DiscountRate,"
        L"A.IsSystem=0 AS InBill,"
        L"CASE WHEN A.SaleCode IS NULL OR A.SaleItemID IS NULL"
        L" OR (A.SaleItemID='' AND (I.ProdID IS NOT NULL OR P.ProdID IS NULL)) THEN 2"
        L" WHEN P.ProdID IS NOT NULL AND IFNULL(I.Status,P.Status)='1' THEN 1 ELSE 0 END AS ProdRecord,"
        L"P.ProdName AS PProdName,"
        L"P.UnitID AS PUnitID,"
        L"IFNULL(I.InPrice,P.InPrice) AS PInPrice,IFNULL(I.WholeSalePrice,P.WholeSalePrice) AS PWholeSalePrice,"
        L"IFNULL(I.CurStock,P.CurStock) AS PCurStock,IFNULL(I.LowStock,P.LowStock) AS PLowStock,"
        L"IFNULL(I.Remark,P.Remark) AS PRemark,IFNULL(I.SalePrice,P.SalePrice) AS PSalePrice,"
        L"IFNULL(I.HightStock,P.HightStock) AS PHightStock,"
        L"P.TypeID AS PTypeID" +
        MobSaleLineJoins(true) + L" WHERE A.SaleBillCode=?1";
    static const CString kOneLine =
        MobBillProdQuery(L"SELECT ID AS LineNo,IFNULL(SaleCode,'') AS LineProdID,IFNULL(SaleItemID,'') AS LineItemID"
                         L" FROM T_SaleList WHERE ID=?");
    // The unit's name and the type's full name are those of the first row
    // of each by key, as the products file's rule joins them.
    static const std::pair<const char*, LPCTSTR> kProdColumnMap[] = {
        {"ProdCode", L"ProdCode"},   {"ProdName", L"PProdName"},     {"InPrice", L"PInPrice"},
        {"WholeSalePrice", L"PWholeSalePrice"},                     {"CurStock", L"PCurStock"},
        {"LowStock", L"PLowStock"},  {"Remark", L"PRemark"},         {"TypeFlag", L"TypeFlag"},
        {"OutPrice", L"PSalePrice"}, {"HighStock", L"PHightStock"}};
    MobLookup units(L"SELECT UnitName FROM T_Unit WHERE UnitID=? ORDER BY rowid LIMIT 1");
    MobLookup types(L"SELECT Remark FROM T_ProdType WHERE ProdTypeID=? ORDER BY rowid LIMIT 1");
    CDBAdapter& db = *CDBAdapter::GetInstance();
    CppSQLite3Query q;
    try {
        q = db.QueryBound(kLines, {strBillCode});
    } catch (CppSQLite3Exception&) {
        return ReadSaleLinesApart(strBillCode);
    }
    // The statement's columns are fixed: found once.
    static const MobColumns kLineColumns(q, kMobSaleLineColumnMap, std::size(kMobSaleLineColumnMap));
    static const MobColumns kProdColumns(q, kProdColumnMap, std::size(kProdColumnMap));
    static const int kID = q.fieldIndex(L"ID"), kSaleCode = q.fieldIndex(L"SaleCode"),
                     kSaleItem = q.fieldIndex(L"SaleItemID"), kSKUVal = q.fieldIndex(L"SKUVal"),
                     kInBill = q.fieldIndex(L"InBill"), kProdRecord = q.fieldIndex(L"ProdRecord"),
                     kUnitID = q.fieldIndex(L"PUnitID"), kTypeID = q.fieldIndex(L"PTypeID");
    MobArray products, items;
    MobRecord rec, item; // apart: each keeps the order of its members' names
    bool bFirst = true;
    long long nLast = 0;
    for (; !q.eof(); q.nextRow()) {
        // The line's and its product's records show the same SKU values.
        const std::string extProp = MobExtProp(q, kSKUVal);
        // Both records of the line take its values from one call.
        const RowValues& row = RowBytes(q);
        if (q.getIntField(kInBill, 0) != 0) AddSaleLine(items, item, row, kLineColumns, extProp);
        // A line stands on several rows only when its shown unit does.
        const long long nLine = q.getInt64Field(kID, 0);
        if (!bFirst && nLine == nLast) continue;
        bFirst = false;
        nLast = nLine;
        const int kind = q.getIntField(kProdRecord, 0);
        if (kind == 1) {
            rec.Clear();
            const std::string prodID = KeyText(q, kSaleCode), itemID = KeyText(q, kSaleItem);
            FillMobProd(rec, row, kProdColumns, extProp, prodID, itemID);
            LookUpUnitAndType(units, kUnitID, types, kTypeID, q);
            rec.Text("UnitName", units.Of(q, kUnitID));
            rec.Text("ProdTypeName", types.Of(q, kTypeID));
            products.Add(rec);
        } else if (kind == 2) {
            CppSQLite3Query one = db.QueryBound(kOneLine, {nLine});
            AddActiveProducts(products, one);
        }
    }
    q.finalize();
    return {products.Take(), items.Take()};
}

// A sale bill's lines, read once in a pass for both its files while the
// connection changed nothing (a read outside a pass is not kept).
const SaleLinesText& SaleLines(const CString& strBillCode)
{
    struct Kept {
        unsigned long long pass = 0;
        sqlite3* db = nullptr;
        sqlite3_int64 changes = 0;
        int version = 0;
        CString code;
        SaleLinesText text;
    };
    thread_local Kept kept;
    sqlite3* h = CDBAdapter::GetInstance()->m_db.getHandle();
    // The data version tells of other connections' commits, the change
    // count of this one's own writes.
    int version = 0;
    if (h != nullptr) sqlite3_file_control(h, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    const sqlite3_int64 changes = h != nullptr ? sqlite3_total_changes64(h) : 0;
    if (t_mobOpenPass != 0 && kept.pass == t_mobOpenPass && kept.db == h && kept.changes == changes &&
        kept.version == version && kept.code == strBillCode)
        return kept.text;
    kept.pass = 0;
    kept.text = ReadSaleLines(strBillCode);
    kept.pass = t_mobOpenPass;
    kept.db = h;
    kept.changes = changes;
    kept.version = version;
    kept.code = strBillCode;
    return kept.text;
}

// A product's record, "" when it is not active.
std::string ProdRecordText(const CString& strProdID, const CString& strProdItemID, int isDelete)
{
    MobRecord rec;
    if (isDelete) {
        rec.Text("OperateType", "D", 1);
        rec.Text("ProdID", U8(strProdID));
        rec.Text("ProdItemID", U8(strProdItemID));
        return rec.Object();
    }
    static const CString kQuery = CString(kMobProdColumns) + L" FROM T_Prod A" + kMobProdJoins +
                                  L" WHERE A.ProdID=? AND IFNULL(B.ProdItemID,'')=? AND IFNULL(B.Status,A.Status)='1'"
                                  L" LIMIT 1";
    CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(kQuery, {strProdID, strProdItemID});
    if (q.eof()) return std::string();
    // The statement's columns are fixed: found once for every product.
    static const MobColumns kColumns = MobProdColumns(q);
    static const int kSKUVal = q.fieldIndex(L"SKUVal");
    const std::string extProp = MobExtProp(q, kSKUVal);
    FillMobProd(rec, RowBytes(q), kColumns, extProp, U8(strProdID), U8(strProdItemID));
    q.finalize();
    return rec.Object();
}

// A customer's record, "" when there is none.
std::string CustRecordText(const CString& strCustCode, int isDelete)
{
    MobRecord rec;
    if (isDelete) {
        rec.Text("OperateType", "D", 1);
        rec.Text("CustCode", U8(strCustCode));
        return rec.Object();
    }
    // The columns the record takes, named: found once. A shop file that
    // lacks one of them takes the row whole, where a missing column reads
    // as empty.
    static const std::pair<const char*, LPCTSTR> kMap[] = {
        {"CustCode", L"CustCode"},   {"CustID", L"ID"},         {"CustType", L"CustType"},
        {"CustName", L"CustName"},   {"SearchCode", L"SearchCode"}, {"Addr", L"Addr"},
        {"Tel", L"Tel"},             {"Email", L"Email"},       {"PostCode", L"PostCode"},
        {"InitAmount", L"InitAmount"}, {"CurAmount", L"CurAmount"}, {"InitBalAmount", L"InitBalAmount"},
        {"Remark", L"Remark"},       {"CreateDate", L"CreateDate"}, {"Fax", L"QQ"},
        {"CurBalAmount", L"BalanceAmount"}, {"Birthday", L"BirthDay"}, {"CustPic", L"CustPhotoName"}};
    CDBAdapter& db = *CDBAdapter::GetInstance();
    CppSQLite3Query q;
    bool bNamed = true;
    try {
        q = db.QueryBound(L"SELECT CustCode,ID,CustType,CustName,SearchCode,Addr,Tel,Email,PostCode,InitAmount,"
                          L"CurAmount,InitBalAmount,Remark,CreateDate,QQ,BalanceAmount,BirthDay,CustPhotoName,Sex"
                          L" FROM T_Customer WHERE CustCode=?",
                          {strCustCode});
    } catch (CppSQLite3Exception&) {
        bNamed = false;
        q = db.QueryBound(L"SELECT * FROM T_Customer WHERE  CustCode=?;", {strCustCode});
    }
    if (q.eof()) return std::string();
    rec.Text("OperateType", "U", 1);
    int sex = 0;
    if (bNamed) {
        static const MobColumns kColumns(q, kMap, std::size(kMap));
        static const int kSex = q.fieldIndex(L"Sex");
        kColumns.Copy(rec, q);
        sex = kSex;
    } else {
        MobColumns(q, kMap, std::size(kMap)).Copy(rec, q);
        sex = q.fieldIndex(L"Sex");
    }
    rec.Text("Sex", U8(q.getIntField(sex, 0) == 1 ? L"男" : L"女"));
    q.finalize();
    return rec.Object();
}

// A sale bill's record with its lines, "" when there is no such bill.
std::string SaleBillRecordText(const CString& strBillCode, int isDelete)
{
    MobRecord rec;
    if (isDelete) {
        rec.Text("OperateType", "D", 1);
        rec.Text("SaleID", "", 0);
        rec.Text("BillCode", U8(strBillCode));
        return rec.Object();
    }
    {
        CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(
            L"SELECT A.SaleID,A.BillCode,A.BillDate,A.CompanyCode,A.CompanyName,A.BillAmount,A.DiscountAmount,"
            L"A.GetAmount,A.RecBillGetAmount,A.UserID,A.UserName,A.Remark,A.CreateDate,A.DiscountRate,"
            L"IFNULL(B.CompanySaleType,1) AS BillType FROM T_Sale A LEFT JOIN T_CustomerPriceSet B "
            L"ON A.CompanyCode=B.CompanyCode WHERE A.BillCode=? AND A.IsSystem=0",
            {strBillCode});
        if (q.eof()) return std::string();
        rec.Text("OperateType", "U", 1);
        // The statement's columns are fixed: found once.
        static const MobColumns kColumns(
            q, {{"SaleID", L"SaleID"}, {"BillCode", L"BillCode"}, {"BillDate", L"BillDate"},
                {"BillType", L"BillType"}, {"CompanyCode", L"CompanyCode"}, {"CompanyName", L"CompanyName"},
                {"BillAmount", L"BillAmount"}, {"DiscountAmount", L"DiscountAmount"}, {"Remark", L"Remark"},
                {"UserID", L"UserID"}, {"UserName", L"UserName"}, {"DiscountRate", L"DiscountRate"},
                {"CreateDate", L"CreateDate"}});
        static const int kGet = q.fieldIndex(L"GetAmount"), kLater = q.fieldIndex(L"RecBillGetAmount");
        kColumns.Copy(rec, q);
        const auto number = [&q](int at) { return std::wcstod(q.getStringField(at, L"").GetString(), nullptr); };
        rec.Text("GetAmount", U8(VelDataCommonPacketMobMoney(number(kGet) + number(kLater))));
        q.finalize();
    }
    // The product columns come from the product view's base tables (same
    // values): joined whole, the view would be built for every product of the
    // shop.
    const std::string& lines = SaleLines(strBillCode).items; // a bill without lines has no "items"
    if (!lines.empty()) rec.Written("items", lines);
    return rec.Object();
}

// A purchase bill's record with its lines, "" when there is no such bill.
std::string PurBillRecordText(const CString& strBillCode, int isDelete)
{
    MobRecord rec;
    if (isDelete) {
        rec.Text("OperateType", "D", 1);
        rec.Text("PurID", "", 0);
        rec.Text("BillCode", U8(strBillCode));
        return rec.Object();
    }
    {
        CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(
            L"SELECT * FROM T_Purchase WHERE BillCode=? AND IsSystem=0;",
            {strBillCode});
        if (q.eof()) return std::string();
        rec.Text("OperateType", "U", 1);
        CopyColumns(rec, q,
                    {{"PurID", L"PurID"}, {"BillCode", L"BillCode"}, {"BillDate", L"BillDate"},
                     {"CompanyCode", L"CompanyCode"}, {"CompanyName", L"CompanyName"}, {"BillAmount", L"BillAmount"},
                     {"DiscountAmount", L"DiscountAmount"}, {"Remark", L"Remark"}, {"UserID", L"UserID"},
                     {"UserName", L"UserName"}, {"CreateDate", L"CreateDate"}});
        rec.Text("PayAmount", U8(VelDataCommonPacketMobMoney(VelDataCommonPacketMobNumber(q, L"GetAmount") + VelDataCommonPacketMobNumber(q, L"PayBillGetAmount"))));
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
    MobArray items;
    MobRecord item;
    const MobColumns columns(q, {{"BillCode", L"PurBillCode"}, {"PurItemID", L"ID"}, {"ProdCode", L"ProdCode"},
                                 {"ProdName", L"ProdName"}, {"UnitName", L"UnitName"}, {"Price", L"ProdShowPrice"},
                                 {"Num", L"ProdShowCount"}, {"Amount", L"Amount"}, {"DiscountAmount", L"ProdAmount"},
                                 {"Remark", L"Remark"}, {"ProdTypeFlag", L"TypeFlag"}, {"ProdID", L"LineProdID"},
                                 {"ProdItemID", L"ProdItemID"}});
    constexpr int kSKUVal = 4; // the query's column of the line's SKU values
    for (; !q.eof(); q.nextRow()) {
        item.Clear();
        columns.Copy(item, q);
        item.Text("ProdExtProp", MobExtProp(q, kSKUVal));
        items.Add(item);
    }
    q.finalize();
    const std::string lines = items.Take();
    if (!lines.empty()) rec.Written("items", lines);
    return rec.Object();
}

// The records of a receipt's lines as a file's contents, "" when it has none
// that the report shows.
std::string RecPayContentsText(const CString& strRecCode, int isDelete)
{
    MobArray contents;
    MobRecord rec;
    if (isDelete) {
        rec.Text("OperateType", "D", 1);
        rec.Text("RecPayID", "", 0);
        rec.Text("RecPayCode", U8(strRecCode));
        contents.Add(rec);
        return contents.Take();
    }
    CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(
        L"SELECT A.ID,A.RecCode,A.BillCode,A.BillType,A.CompanyName,A.BillAmount,A.RecDate,A.UserName,"
        L"A.Remark,B.RecAmount,B.OweAmount,C.ID AS ProjectID,C.ProjectName,D.AccID,D.AccName "
        L"FROM T_ReceiptsMain A LEFT JOIN T_Receipts B ON A.RecCode=B.RecCode "
        L"LEFT JOIN T_Project C ON B.ProjectID=C.ID LEFT JOIN T_Account D ON B.AccountID=D.AccID "
        // The kinds left out compared one by one: a list of three or more
        // makes the engine build a table of it at every run, which cost
        // twice the rest of the query.
        L"WHERE A.RecCode=? AND A.BillType<>7 AND A.BillType<>8 AND A.BillType<>15 AND A.BillType<>16"
        L" AND IFNULL(B.ProjectID,0)<>3 AND IFNULL(B.ProjectID,0)<>4 AND IFNULL(B.ProjectID,0)<>19",
        {strRecCode});
    if (q.eof()) return std::string();
    // The statement's columns are fixed: found once.
    static const MobColumns columns(q, {{"RecPayID", L"ID"}, {"RecPayCode", L"RecCode"}, {"BillCode", L"BillCode"},
                                 {"BillType", L"BillType"}, {"CompanyName", L"CompanyName"},
                                 {"BillAmount", L"BillAmount"}, {"RecDate", L"RecDate"}, {"UserName", L"UserName"},
                                 {"Remark", L"Remark"}, {"RecAmount", L"RecAmount"}, {"OweAmount", L"OweAmount"},
                                 {"ProjectID", L"ProjectID"}, {"ProjectName", L"ProjectName"}, {"AccID", L"AccID"},
                                 {"AccName", L"AccName"}});
    for (; !q.eof(); q.nextRow()) {
        rec.Clear();
        rec.Text("OperateType", "U", 1);
        columns.Copy(rec, q);
        contents.Add(rec);
    }
    q.finalize();
    return contents.Take();
}

// The queries take the bill's number as their one parameter (both, the
// receipt's number and the partner, twice); the keys are formats of it.
struct BillQueries {
    LPCTSTR both;
    std::string (*products)(const CString&); // the records of the lines' products
    LPCTSTR prodKey, billKey;
    int type;
    std::string (*record)(const CString&, int); // the bill's record, "" for none
};

int WriteBillFiles(const BillQueries& b, const CString& code, int isDelete)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    MobBuilder products = [&b, code] { return b.products(code); };
    MobBuilder record = [&b, code, isDelete] { return OneRecord(b.record(code, isDelete)); };
    if (MobWritesNow()) {
        // Both read one after the other, which lets them read the bill's
        // lines once, and before any file is written (a file written notes
        // its name in the database). Nothing they read changes meanwhile.
        const MobReadPass pass;
        products = [text = products()]() mutable { return std::move(text); };
        record = [text = record()]() mutable { return std::move(text); };
    }
    // The receipt and the partner in one statement: the receipt's record
    // written between them changes no bill.
    CString recCode, partner;
    {
        CppSQLite3Query q = db->QueryBound(b.both, {code, code});
        if (!q.eof()) {
            recCode = q.getStringField(0, L"");
            partner = q.getStringField(1, L"");
        }
    }
    if (!recCode.IsEmpty()) CVelDataCommon::MakeMobRecFile(recCode, isDelete);

    CString key;
    key.Format(b.prodKey, code.GetString());
    EmitMob(3, key, std::move(products));

    if (!partner.IsEmpty()) CVelDataCommon::MakeMobCustFile(partner, 0);

    key.Format(b.billKey, code.GetString());
    return EmitMob(b.type, key, std::move(record));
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

namespace {

thread_local int t_mobDeferScopes = 0;
// Committed notes may wait in T_PendingMob (set at their commit).
std::atomic<bool> g_mobDeferred{false};

const wchar_t kMobDeferTable[] =
    L"CREATE TABLE IF NOT EXISTS T_PendingMob(ID INTEGER PRIMARY KEY,Code TEXT NOT NULL)";

bool MobDeferTableExists(CDBAdapter& db)
{
    return db.ScalarBound(L"SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='T_PendingMob'", {},
                          L"0") != L"0";
}

// Notes a saved bill whose records wait for WriteDeferredMob; false when the
// records are to be written at once.
bool DeferSaleMob(const CString& code, int isDelete)
{
    if (t_mobDeferScopes == 0 || isDelete != 0 || code.IsEmpty() || MobCollectingHere()) return false;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const CDBAdapter::ConnectionHold hold = db.Lock();
    sqlite3* h = db.m_db.getHandle();
    if (h == nullptr || sqlite3_get_autocommit(h) != 0) return false;
    const auto note = [&db, &code] { db.ExecBound(L"INSERT INTO T_PendingMob(Code) VALUES(?)", {code}); };
    try {
        note();
    } catch (CppSQLite3Exception& e) {
        bool noted = false;
        try {
            // The first note of this database makes the table, in the bill's
            // transaction.
            if (!MobDeferTableExists(db)) {
                db.ExecDML(kMobDeferTable);
                note();
                noted = true;
            }
        } catch (CppSQLite3Exception&) {
        }
        if (!noted) {
            // The records are written at once, as ever.
            Log(L"MakeMobJsonData   deferred ERR " + code + L" " + CString(e.errorMessage()));
            return false;
        }
    }
    db.AtTransactionEnd([](bool committed) {
        if (committed) g_mobDeferred.store(true);
    });
    return true;
}

} // namespace

MobDeferScope::MobDeferScope() { ++t_mobDeferScopes; }

MobDeferScope::~MobDeferScope() { --t_mobDeferScopes; }

bool MobDeferredWaiting() { return g_mobDeferred.load(); }

int WriteDeferredMob(bool bLook)
{
    if (!bLook && !g_mobDeferred.load()) return 0;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    std::vector<CString> codes;
    long long last = 0;
    try {
        const CDBAdapter::ConnectionHold hold = db.Lock();
        sqlite3* h = db.m_db.getHandle();
        // Inside a transaction of this thread the notes wait for the next call.
        if (h == nullptr || sqlite3_get_autocommit(h) == 0) return 0;
        g_mobDeferred.store(false);
        if (bLook && !MobDeferTableExists(db)) return 0;
        CppSQLite3Query q = db.QueryBound(L"SELECT ID,Code FROM T_PendingMob ORDER BY ID", {});
        for (; !q.eof(); q.nextRow()) {
            last = q.getInt64Field(0, 0);
            const CString code = q.getStringField(1, L"");
            // A bill noted twice is written once, in the place of its last note.
            codes.erase(std::remove(codes.begin(), codes.end(), code), codes.end());
            codes.push_back(code);
        }
        q.finalize();
        if (codes.empty()) return 0;
        // One transaction: the records read as of one moment, their files
        // named and the notes dropped at its commit.
        db.BeginTransaction();
        try {
            for (const CString& code : codes) CVelDataCommon::MakeMobSaleBillFile(code, 0);
            db.ExecBound(L"DELETE FROM T_PendingMob WHERE ID<=?", {last});
            db.CommitTransaction();
        } catch (...) {
            // Also a commit that failed leaves the transaction open.
            if (sqlite3_get_autocommit(h) == 0) db.RollbackTransaction();
            throw;
        }
    } catch (CppSQLite3Exception& e) {
        Log(L"MakeMobJsonData   deferred ERR " + CString(e.errorMessage()));
        g_mobDeferred.store(true);
        return 0;
    }
    return static_cast<int>(codes.size());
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
    return WriteMobContents(iDataType, TreeText(MobContentsOf(data)), strKey, NextCounter(L"DBVer"));
}

Json::Value CVelDataCommon::MakeMobProdData(CString strProdID, CString strProdItemID, int isDelete)
{
    return ParseRecord(ProdRecordText(strProdID, strProdItemID, isDelete));
}

Json::Value CVelDataCommon::MakeMobCustData(CString strCustCode, int isDelete)
{
    return ParseRecord(CustRecordText(strCustCode, isDelete));
}

Json::Value CVelDataCommon::MakeMobSaleBillData(CString strBillCode, int isDelete)
{
    return ParseRecord(SaleBillRecordText(strBillCode, isDelete));
}

Json::Value CVelDataCommon::MakeMobPurBillData(CString strBillCode, int isDelete)
{
    return ParseRecord(PurBillRecordText(strBillCode, isDelete));
}

Json::Value CVelDataCommon::MakeMobRecPayData(CString strRecCode, int isDelete)
{
    const std::string contents = RecPayContentsText(strRecCode, isDelete);
    if (contents.empty()) return Json::Value();
    Json::Value data(Json::objectValue);
    data["contents"] = ParseRecord(contents);
    return data;
}

int CVelDataCommon::MakeMobProdFile(CString strProdID, CString strProdItemID, int isDelete)
{
    return EmitMob(3, L"PROD_" + strProdID + strProdItemID, [strProdID, strProdItemID, isDelete] {
        return OneRecord(ProdRecordText(strProdID, strProdItemID, isDelete));
    });
}

int CVelDataCommon::MakeMobCustFile(CString strCustCode, int isDelete)
{
    return EmitMob(4, L"CUST_" + strCustCode,
                   [strCustCode, isDelete] { return OneRecord(CustRecordText(strCustCode, isDelete)); });
}

int CVelDataCommon::MakeMobRecFile(CString strRecCode, int isDelete)
{
    return EmitMob(5, L"REC_" + strRecCode,
                   [strRecCode, isDelete] { return RecPayContentsText(strRecCode, isDelete); });
}

int CVelDataCommon::MakeMobSaleBillFile(CString strBillCode, int isDelete)
{
    if (DeferSaleMob(strBillCode, isDelete)) return 1;
    static const BillQueries kSale = {
        L"SELECT (SELECT RecCode FROM T_ReceiptsMain WHERE BillCode=?),"
        L"(SELECT CompanyCode FROM T_Sale WHERE BillCode=?)",
        [](const CString& code) { return SaleLines(code).products; },
        L"PROD_SALEBILL_%s",
        L"SALE_%s",
        1,
        &SaleBillRecordText};
    return WriteBillFiles(kSale, strBillCode, isDelete);
}

int CVelDataCommon::MakeMobPurBillFile(CString strBillCode, int isDelete)
{
    if (strBillCode.IsEmpty()) return 0;
    static const BillQueries kPurchase = {
        L"SELECT (SELECT RecCode FROM T_ReceiptsMain WHERE BillCode=?),"
        L"(SELECT CompanyCode FROM T_Purchase WHERE BillCode=?)",
        [](const CString& code) {
            static const CString kProds = MobBillProdQuery(
                L"SELECT ID AS LineNo,IFNULL(ProdCode,'') AS LineProdID,IFNULL(ProdItemID,'') AS LineItemID"
                L" FROM T_PurchaseList WHERE PurBillCode=?");
            return ActiveProducts(CDBAdapter::GetInstance()->QueryBound(kProds, {code}));
        },
        L"PROD_PURBILL_%s",
        L"PUR_%s",
        2,
        &PurBillRecordText};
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
