#include "VelDataCommon.h"

#include "DBAdapter.h"
#include "JsonHelper.h"
#include "SqlEscape.h"
#include "Util.h"
#include "AccountBLL.h"
#include "CompactJson.h"
#include "VelDataCommonBillHelpers.h"

#include <string>
#include <string_view>
#include <vector>

using namespace vel::billdata;

namespace {

// The bill's currency when it has no extension row: the seeded base currency.
const LPCTSTR kVelDataCommonBillExtendBaseCurID = L"d6e0b5daab6546948ef7019caa4109ee";
const LPCTSTR kVelDataCommonBillExtendBaseCurName = L"人民币";
const LPCTSTR kBaseExRate = L"1.00";

const int kFeeRecordType = 6; // other expense

// The value columns of T_BillExtend, in their stored spelling. A field key is
// a column name and cannot be quoted: only these names reach a statement.
const std::vector<CString>& ValueColumns()
{
    static const std::vector<CString> cols = [] {
        std::vector<CString> v = {L"CurID", L"CurName", L"ExRate", L"PaymentTime"};
        CString s;
        for (int i = 1; i <= 20; ++i) {
            s.Format(L"Text%d", i);
            v.push_back(s);
        }
        for (int i = 1; i <= 20; ++i) {
            s.Format(L"Num%d", i);
            v.push_back(s);
        }
        return v;
    }();
    return cols;
}

// The column a field key names, or empty text when it names none.
CString ValueColumn(const CString& strKey)
{
    for (const CString& c : ValueColumns()) {
        if (c.CompareNoCase(strKey) == 0) return c;
    }
    return CString();
}

bool HasCurrency(const CString& strBillType)
{
    return strBillType == L"销售单" || strBillType == L"进货单" || strBillType == L"销售订单" ||
           strBillType == L"采购订单";
}

Json::Value Item(LPCTSTR szKey, LPCTSTR szCaption, LPCTSTR szDataType, LPCTSTR szDot, LPCTSTR szIsFee,
                 LPCTSTR szValue, LPCTSTR szAccount)
{
    Json::Value item(Json::objectValue);
    item["FieldKey"] = CJsonHelper::CString2stdString(szKey);
    item["DataType"] = CJsonHelper::CString2stdString(szDataType);
    item["Caption"] = CJsonHelper::CString2stdString(szCaption);
    item["DecimalDot"] = CJsonHelper::CString2stdString(szDot);
    item["IsFee"] = CJsonHelper::CString2stdString(szIsFee);
    item["Value"] = CJsonHelper::CString2stdString(szValue);
    item["AccoutName"] = CJsonHelper::CString2stdString(szAccount);
    return item;
}

void SetText(Json::Value& item, const char* key, const CString& strText)
{
    item[key] = CJsonHelper::CString2stdString(strText);
}

// A value column of the current row, or empty text when the key names none.
CString ColumnText(CppSQLite3Query& q, const CString& strKey)
{
    const CString col = ValueColumn(strKey);
    return col.IsEmpty() ? CString() : q.getStringField(col, L"");
}

} // namespace

namespace {

// The shown fields of a page of the bill kind's extension, with the bill's
// values: an empty array when the page shows none.
Json::Value BillExtendItems(LPCTSTR szBillNo, LPCTSTR szBillType, int nPageType)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    const CString strBillNo = szBillNo ? szBillNo : L"";
    Json::Value items(Json::arrayValue);
    CString sql;
    try {
        sql = nPageType != 0 ? L"select * from T_BillExtendSet where BillType =? And PageType = ? And IsShow = 1;"
                             : L"select * from T_BillExtendSet where BillType =? And IsShow = 1;";
        CppSQLite3Query q = nPageType != 0 ? db->QueryBound(sql, {szBillType, nPageType}) : db->QueryBound(sql, {szBillType});
        for (; !q.eof(); q.nextRow()) {
            const CString strDataType = nPageType == 2 ? CString(L"日期") : q.getStringField(L"DataType", L"");
            const CString strIsFee = nPageType == 3 ? CString(L"1") : q.getStringField(L"IsFee", L"");
            items.append(Item(q.getStringField(L"FieldKey", L""), q.getStringField(L"Caption", L""), strDataType,
                              q.getStringField(L"DecimalDot", L""), strIsFee, L"", L""));
        }
        q.finalize();

        if (items.size() > 0 && !strBillNo.IsEmpty()) {
            sql = L"select * from T_BillExtend where BillID = ? limit 1;";
            CppSQLite3Query row = db->QueryBound(sql, {strBillNo});
            if (!row.eof()) {
                for (Json::Value& item : items) {
                    SetText(item, "Value", ColumnText(row, JsonText(item, "FieldKey")));
                }
            }
            row.finalize();

            // A fee's account is found again through its expense record,
            // whose project is the field's caption.
            sql = L"select * from T_BillExtend a inner join T_Receipts b on a.BillID=b.BillCode where a.BillID = ? "
                  L"And b.BillType=?;";
            CppSQLite3Query fees = db->QueryBound(sql, {strBillNo, kFeeRecordType});
            for (; !fees.eof(); fees.nextRow()) {
                const CString strProject = fees.getStringField(L"ProjectName", L"");
                for (Json::Value& item : items) {
                    if (JsonText(item, "Caption") != strProject) continue;
                    SetText(item, "Value", ColumnText(fees, JsonText(item, "FieldKey")));
                    SetText(item, "AccoutName", fees.getStringField(L"AccountName", L""));
                    break;
                }
            }
            fees.finalize();
        }
    } catch (CppSQLite3Exception&) {
        Log(L"CVelDataCommon::GetBillExtend");
    }
    return items;
}

// What the cashiers keep of a sale bill's payment in Num14 to Num20 (cash
// handed over, bank card, member card, points, points money, coupons,
// change). These fields are seldom shown, and a packet carries only the
// shown ones: those that hold a value travel too, as no fee, so that the
// receiver stores them without booking an expense.
void AppendCashierNumbersOf(const CString (&values)[7], Json::Value& fees)
{
    static const wchar_t* const kCaptions[] = {L"收款", L"刷卡", L"充值卡", L"扣积分", L"积分抵扣", L"优惠券", L"找零"};
    for (int i = 0; i < 7; ++i) {
        // Mostly all zero: the field's key is made only for a value.
        const CString& value = values[i];
        if (TextToNumber(value) == 0) continue;
        CString key;
        key.Format(L"Num%d", 14 + i);
        bool shown = false;
        for (const Json::Value& item : fees) shown = shown || JsonText(item, "FieldKey") == key;
        if (!shown) fees.append(Item(key, kCaptions[i], L"小数", L"2", L"0", value, L""));
    }
}

void AppendCashierNumbers(LPCTSTR szBillNo, Json::Value& fees)
{
    const CString strBillNo = szBillNo ? szBillNo : L"";
    if (strBillNo.IsEmpty()) return;
    try {
        CppSQLite3Query row = CDBAdapter::GetInstance()->QueryBound(
            L"select Num14,Num15,Num16,Num17,Num18,Num19,Num20 from T_BillExtend where BillID = ? limit 1;", {strBillNo});
        if (row.eof()) return;
        CString values[7];
        for (int i = 0; i < 7; ++i) values[i] = row.getStringField(i, L"");
        AppendCashierNumbersOf(values, fees);
    } catch (CppSQLite3Exception&) {
        Log(L"CVelDataCommon::GetBillExtendText");
    }
}

// What one look at a bill's extension finds: the pages its kind shows and,
// for a kind with a currency, the values of the bill's extension row that
// the packet takes.
struct ExtendLook {
    bool shown[3] = {true, true, true};
    bool row = false;    // the bill has an extension row
    CString currency[3]; // CurID, CurName, ExRate
    CString cashier[7];  // Num14 to Num20
};

// The look in one statement, as each page's and each value's own read would
// find them: a packet is written for every bill, and most kinds show no
// page, so the pages' reads are mostly spared. False where it fails: then
// everything is read apart.
bool LookAtExtend(LPCTSTR szBillType, const CString& strBillNo, bool bCurrency, ExtendLook& look)
{
    try {
        CDBAdapter* db = CDBAdapter::GetInstance();
        if (!bCurrency) {
            CppSQLite3Query q = db->QueryBound(
                L"select max(PageType = 1),max(PageType = 2),max(PageType = 3) from T_BillExtendSet "
                L"where BillType =? And IsShow = 1;",
                {szBillType});
            if (q.eof()) return false;
            for (int i = 0; i < 3; ++i) look.shown[i] = q.getIntField(i, 0) != 0;
            return true;
        }
        // The pages as bits of one number; the row joined to a constant one
        // (a join to a read of the row would build a table of it at every
        // run), the first of the bill's as its own read takes it.
        CppSQLite3Query q = db->QueryBound(
            L"select (select ifnull(max(PageType = 1),0)+2*ifnull(max(PageType = 2),0)+4*ifnull(max(PageType = 3),0) "
            L"from T_BillExtendSet where BillType =? And IsShow = 1),E.ID is not null,E.CurID,E.CurName,E.ExRate,"
            L"E.Num14,E.Num15,E.Num16,E.Num17,E.Num18,E.Num19,E.Num20 from (select 1) left join T_BillExtend E "
            L"on E.BillID = ? limit 1",
            {szBillType, strBillNo});
        if (q.eof()) return false;
        const int pages = q.getIntField(0, 0);
        for (int i = 0; i < 3; ++i) look.shown[i] = (pages >> i & 1) != 0;
        if (q.getIntField(1, 0) != 0) {
            look.row = true;
            for (int i = 0; i < 3; ++i) look.currency[i] = q.getStringField(2 + i, L"");
            for (int i = 0; i < 7; ++i) look.cashier[i] = q.getStringField(5 + i, L"");
        }
        return true;
    } catch (CppSQLite3Exception&) {
        look = ExtendLook();
        return false;
    }
}

// The three pages of a bill's extension (each an array, empty where the
// page shows nothing), a sale bill's cashier numbers among its fees; true
// with its currency where the kind has one.
bool ReadPages(LPCTSTR szBillNo, LPCTSTR szBillType, Json::Value (&pages)[3], CString& strCurID,
               CString& strCurName, CString& strExRate)
{
    const CString type = szBillType ? szBillType : L"";
    const CString billNo = szBillNo ? szBillNo : L"";
    const bool sale = szBillType && type == L"销售单";
    const bool currency = HasCurrency(type);
    ExtendLook look;
    const bool looked = LookAtExtend(szBillType, billNo, currency, look);
    for (int i = 0; i < 3; ++i)
        pages[i] = look.shown[i] ? BillExtendItems(szBillNo, szBillType, i + 1) : Json::Value(Json::arrayValue);
    if (!looked) {
        if (sale) AppendCashierNumbers(szBillNo, pages[2]);
        if (currency) CVelDataCommon::GetExtendOtherInfo(szBillNo, strCurID, strCurName, strExRate);
        return currency;
    }
    if (sale && !billNo.IsEmpty() && look.row) AppendCashierNumbersOf(look.cashier, pages[2]);
    if (!currency) return false;
    strCurID = look.row ? look.currency[0] : CString(kVelDataCommonBillExtendBaseCurID);
    strCurName = look.row ? look.currency[1] : CString(kVelDataCommonBillExtendBaseCurName);
    strExRate = look.row ? look.currency[2] : CString(kBaseExRate);
    return true;
}

} // namespace

CString CVelDataCommon::GetBillExtend(LPCTSTR szBillNo, LPCTSTR szBillType, int nPageType)
{
    const Json::Value items = BillExtendItems(szBillNo, szBillType, nPageType);
    if (items.size() == 0) return CString();
    return CJsonHelper::JsonValue2CString(items);
}

BOOL CVelDataCommon::GetExtendOtherInfo(LPCTSTR szBillNo, CString& strCurID, CString& strCurName,
                                        CString& strExRate)
{
    strCurID = kVelDataCommonBillExtendBaseCurID;
    strCurName = kVelDataCommonBillExtendBaseCurName;
    strExRate = kBaseExRate;
    const CString billNo = szBillNo ? szBillNo : L"";
    // Read for every bill's packet: the three columns only, not the names
    // of all of them.
    CString sql = L"select CurID,CurName,ExRate from T_BillExtend where BillID = ? limit 1;";
    try {
        CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(sql, {billNo});
        if (!q.eof()) {
            strCurID = q.getStringField(0, L"");
            strCurName = q.getStringField(1, L"");
            strExRate = q.getStringField(2, L"");
        }
        q.finalize();
    } catch (CppSQLite3Exception&) {
        CString strLog;
        strLog.Format(L"%s+%s", L"CVelDataCommon::GetExtendOtherInfo", sql.GetString());
        Log(strLog);
    }
    return TRUE;
}

Json::Value CVelDataCommon::GetBillExtendJson(LPCTSTR szBillNo, LPCTSTR szBillType)
{
    // Each page as GetBillExtend gives it (null when it shows no field),
    // without its text written and read again: every packet of a bill
    // carries them.
    Json::Value pages[3];
    CString strCurID, strCurName, strExRate;
    const bool currency = ReadPages(szBillNo, szBillType, pages, strCurID, strCurName, strExRate);
    for (Json::Value& page : pages)
        if (page.size() == 0) page = Json::Value();

    if (currency) {
        if (!pages[0].isArray()) pages[0] = Json::Value(Json::arrayValue);
        pages[0].append(Item(L"CurID", L"ID", L"文本", L"0", L"0", strCurID, L""));
        pages[0].append(Item(L"CurName", L"ID", L"文本", L"0", L"0", strCurName, L""));
        pages[0].append(Item(L"ExRate", L"ID", L"小数", L"0", L"0", strExRate, L""));
    }
    Json::Value ext(Json::objectValue);
    ext["Text"] = std::move(pages[0]);
    ext["Date"] = std::move(pages[1]);
    ext["Fee"] = std::move(pages[2]);
    return ext;
}

std::string CVelDataCommon::GetBillExtendText(LPCTSTR szBillNo, LPCTSTR szBillType)
{
    // Every bill packet carries it, mostly the currency items alone: those
    // are written straight, in the members' order (as the tree orders them).
    std::string pages[3];
    Json::Value items[3];
    CString strCurID, strCurName, strExRate;
    const bool currency = ReadPages(szBillNo, szBillType, items, strCurID, strCurName, strExRate);
    for (int i = 0; i < 3; ++i) pages[i] = items[i].size() > 0 ? vel::packet::CompactJson(items[i]) : std::string();
    if (currency) {
        std::string& text = pages[0];
        if (text.empty()) text += '[';
        else text.back() = ',';
        const auto item = [&text](const char* key, const char* dataType, const CString& value) {
            text += "{\"AccoutName\":\"\",\"Caption\":\"ID\",\"DataType\":\"";
            text += dataType;
            text += "\",\"DecimalDot\":\"0\",\"FieldKey\":\"";
            text += key;
            text += "\",\"IsFee\":\"0\",\"Value\":";
            const std::string v = value.ToUtf8();
            vel::packet::AppendJsonString(text, v.data(), v.size());
            text += '}';
        };
        item("CurID", "文本", strCurID);
        text += ',';
        item("CurName", "文本", strCurName);
        text += ',';
        item("ExRate", "小数", strExRate);
        text += ']';
    }
    const auto page = [](const std::string& t) -> const std::string& {
        static const std::string null = "null";
        return t.empty() ? null : t;
    };
    return "{\"Date\":" + page(pages[1]) + ",\"Fee\":" + page(pages[2]) + ",\"Text\":" + page(pages[0]) + "}";
}

namespace {

// The extension's columns and their values for one kept insert: a number
// as the text "%0.8lf" would have given it, anything else as text. FALSE
// (logged) for a field key that is no column.
struct BillExtendRow {
    CString columns;
    std::vector<CString> texts;
    std::vector<double> numbers;
    std::vector<bool> isNumber;
};

BOOL CollectBillExtendRow(BillExtendRow& row, const Json::Value& items)
{
    if (!items.isArray()) return TRUE;
    for (const Json::Value& item : items) {
        const CString strKey = JsonText(item, "FieldKey");
        const CString col = ValueColumn(strKey);
        if (col.IsEmpty()) {
            CString strLog;
            strLog.Format(L"%s:Error unknown field key [%s]", L"CVelDataCommon::DealJsonToSql", strKey.GetString());
            Log(strLog);
            return FALSE;
        }
        row.columns += L"," + col;
        const CString strValue = JsonText(item, "Value");
        const bool number = JsonText(item, "DataType") == L"小数";
        row.isNumber.push_back(number);
        row.numbers.push_back(number ? TextToNumber(strValue) : 0.0);
        row.texts.push_back(number ? CString() : strValue);
    }
    return TRUE;
}

} // namespace

BOOL CVelDataCommon::DealJsonToSql(CString& strColumns, CString& strValues, const Json::Value& items)
{
    strColumns.Empty();
    strValues.Empty();
    BillExtendRow row;
    if (!CollectBillExtendRow(row, items)) return FALSE;
    CString strVals, part;
    for (size_t i = 0; i < row.texts.size(); ++i) {
        if (row.isNumber[i]) part.Format(L"%0.8lf,", row.numbers[i]);
        else part.Format(L"'%s',", SqlEscape(row.texts[i]).GetString());
        strVals += part;
    }
    if (!row.columns.IsEmpty()) strColumns = row.columns.Mid(1) + L",";
    strValues = strVals;
    return TRUE;
}

BOOL CVelDataCommon::SaveBillExtend(LPCTSTR szBillNo, LPCTSTR szBillDate, const Json::Value& extend)
{
    if (extend.isNull() || (extend.isNumeric() && extend.asDouble() == 0)) return TRUE;
    if (!extend.isObject()) {
        Log(L"CVelDataCommon::SaveBillExtend:Error extension is not an object");
        return FALSE;
    }
    CDBAdapter* db = CDBAdapter::GetInstance();
    const CString strBillNo = szBillNo ? szBillNo : L"";
    CString sql;
    try {
        BillExtendRow row;
        for (const char* member : {"Text", "Date", "Fee"}) {
            if (!CollectBillExtendRow(row, extend[member])) {
                CString strLog;
                strLog.Format(L"%s:Error +%s", L"CVelDataCommon::SaveBillExtend", strBillNo.GetString());
                Log(strLog);
                return FALSE;
            }
        }

        sql = L"Delete from T_BillExtend where BillID=?";
        db->ExecBound(sql, {strBillNo});
        if (row.columns.IsEmpty()) return TRUE;
        std::vector<CppSQLite3Value> values;
        values.reserve(row.texts.size() + 1);
        values.emplace_back(strBillNo);
        CString marks = L"?";
        for (size_t i = 0; i < row.texts.size(); ++i) {
            values.push_back(row.isNumber[i] ? CppSQLite3Value::Fixed(row.numbers[i], 8)
                                             : CppSQLite3Value(row.texts[i]));
            marks += L",?";
        }
        sql = L"Insert into T_BillExtend(BillID" + row.columns + L") values (" + marks + L")";
        db->ExecBoundList(sql, values);

        // A client applying the host's data gets the host's expense records
        // in their own packets.
        if (IsSet(L"_ISCLIENT") && IsSet(L"_CLIENT_UPDATE")) return TRUE;
        const Json::Value& fees = extend["Fee"];
        if (!fees.isArray()) return TRUE;
        for (const Json::Value& fee : fees) {
            const double dAmount = TextToNumber(JsonText(fee, "Value"));
            if (JsonText(fee, "DataType", L"文本") != L"小数" || JsonText(fee, "IsFee") != L"1" || dAmount == 0)
                continue;
            CString strRemark;
            strRemark.Format(L"单据[%s]费用生成", strBillNo.GetString());
            sql.Format(L"SaveBillReceipt %s", JsonText(fee, "Caption").GetString());
            if (!SaveBillReceipt(kFeeRecordType, L"", strBillNo, JsonText(fee, "AccoutName"),
                                 JsonText(fee, "Caption"), szBillDate, strRemark, L"", dAmount)) {
                throw CppSQLite3Exception(CPPSQLITE_ERROR, L"fee record not written");
            }
        }
    } catch (CppSQLite3Exception&) {
        CString strLog;
        strLog.Format(L"%s:Error +%s", L"CVelDataCommon::SaveBillExtend", sql.GetString());
        Log(strLog);
        return FALSE;
    }
    return TRUE;
}

BOOL CVelDataCommon::DeleteBillExtend(LPCTSTR szBillNo)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString sql;
    try {
        sql.Format(L"Delete from  T_BillExtend where BillID='%s';", SqlEscape(szBillNo));
        db->ExecDML(sql);
        sql.Format(L"Select RecCode from T_ReceiptsMain where BillCode='%s' And BillType=%d", SqlEscape(szBillNo),
                   kFeeRecordType);
        std::vector<CString> codes;
        CppSQLite3Query q = db->ExecQuery(sql);
        for (; !q.eof(); q.nextRow()) codes.push_back(q.getStringField(0, L""));
        q.finalize();
        for (const CString& code : codes) CAccountBLL().DeleteRecPayRecord(code);
    } catch (CppSQLite3Exception&) {
        CString strLog;
        strLog.Format(L"%s:Error +%s", L"CVelDataCommon::DeleteBillExtend", sql.GetString());
        Log(strLog);
        return FALSE;
    }
    return TRUE;
}

CString CVelDataCommon::SaveBillListEx(LPCTSTR szBillNo, int nBillItemID, const Json::Value& line, LPCTSTR szStamp)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    // The statement that failed, for the log.
    LPCTSTR szSql = L"";
    try {
        // A line names few of the members read: its own members are matched
        // to them in one pass rather than each looked up.
        enum { kSecUnitName = 8, kID, kSecCount, kSecPrice, kLeave, kAdd, kFree, kStart, kEnd, kKeys };
        static const std::string_view kNames[kKeys] = {
            "SKUVal0",  "SKUVal1",  "SKUVal2",     "SKUVal3",   "SKUVal4",    "SKUVal5",
            "SKUVal6",  "SKUVal7",  "SecUnitName", "BillListExID", "SecCount", "SecPrice",
            "LeaveAmount", "AddAmount", "FreeAmount", "StartDate", "EndDate"};
        const Json::Value* found[kKeys] = {};
        if (line.isObject()) {
            for (auto it = line.begin(); it != line.end(); ++it) {
                const char* end = nullptr;
                const char* name = it.memberName(&end);
                const std::string_view member(name, static_cast<size_t>(end - name));
                for (int k = 0; k < kKeys; ++k) {
                    if (member == kNames[k]) {
                        found[k] = &*it;
                        break;
                    }
                }
            }
        }
        CString sku[8];
        for (int i = 0; i < 8; ++i) sku[i] = JsonValueText(found[i]);
        const CString strSecUnitName = JsonValueText(found[kSecUnitName]);
        CString strID = JsonValueText(found[kID]);
        const double dSecCount = JsonValueNumber(found[kSecCount]);
        const double dSecPrice = JsonValueNumber(found[kSecPrice]);
        const double dLeave = JsonValueNumber(found[kLeave]);
        const double dAdd = JsonValueNumber(found[kAdd]);
        const double dFree = JsonValueNumber(found[kFree]);
        // The day of the moment the row is stamped with ("%Y-%m-%d ..."), without
        // a second reading of the clock for every line.
        const CString strNow = szStamp != nullptr ? CString(szStamp) : Now();
        const CString strToday = strNow.Left(10);
        const CString strStart = JsonValueText(found[kStart], strToday);
        const CString strEnd = JsonValueText(found[kEnd], strToday);

        CString strSecUnitID;
        if (!strSecUnitName.IsEmpty()) {
            szSql = L"select UnitID from T_Unit where UnitName=?;";
            strSecUnitID = db->ScalarBound(szSql, {strSecUnitName});
            strSecUnitID.Trim();
        }
        if (strID.IsEmpty()) strID = CUtil::GetMiliSecondTime();

        using V = CppSQLite3Value;
        szSql = L"Insert into T_BillListExtend(BillListExID,BillID,BillItemID,SKUVal0,SKUVal1,SKUVal2,SKUVal3,SKUVal4,"
              L"SKUVal5,SKUVal6,SKUVal7,  SecUnitID,SecUnitName,SecCount,SecPrice,AddAmount,FreeAmount,LeaveAmount,"
              L"StartDate,EndDate,CreateDate,LastUpdateDate) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
        db->ExecBound(szSql, {strID, szBillNo, nBillItemID, sku[0], sku[1], sku[2], sku[3], sku[4], sku[5], sku[6],
                              sku[7], strSecUnitID, strSecUnitName, V::Fixed(dSecCount, 8), V::Fixed(dSecPrice, 8),
                              V::Fixed(dAdd, 8), V::Fixed(dFree, 8), V::Fixed(dLeave, 8), strStart, strEnd, strNow,
                              strNow});
        return strID;
    } catch (CppSQLite3Exception&) {
        CString strLog;
        strLog.Format(L"%s:Error +%s", L"CVelDataCommon::SaveBillListEx", szSql);
        Log(strLog);
        return CString();
    }
}

BOOL CVelDataCommon::DeleteBillListEx(LPCTSTR szBillNo)
{
    CString sql;
    sql.Format(L"delete from T_BillListExtend where BillID='%s'", SqlEscape(szBillNo));
    try {
        CDBAdapter::GetInstance()->ExecDML(sql);
    } catch (CppSQLite3Exception&) {
        CString strLog;
        strLog.Format(L"%s:Error +%s", L"CVelDataCommon::DeleteBillListEx", sql.GetString());
        Log(strLog);
        return FALSE;
    }
    return TRUE;
}
