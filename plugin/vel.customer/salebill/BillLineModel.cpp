/*
 * Keeps a bill line as a map of texts under record keys and turns it into JSON. A line starts from
 * Clear, is filled by Load from an owner's vector or by TakeProductRow from a picked row, and
 * leaves through Record, or through PartRecord for a part of an assembled product. Numbers stay
 * texts in the map and are parsed only where arithmetic needs them. SNOFlag carries the product
 * flags as decimal text and decides which summaries ApplyPropertySummary writes.
 */
#include "BillLineModel.h"

#include "CharsetTransfer.h"
#include "Encode.h"
#include "JsonHelper.h"
#include "Util.h"

#include <chrono>
#include <cstdio>

namespace vel::saleentry {

namespace {

// The position is the field number in the owner's vector, so the order must not change. Slot 0 is
// null because the name is passed separately and Load starts at 1. A 20-field vector ends at SNO,
// a 36-field one at EndDate.
const char* const kVectorKeys[] = {nullptr,      "SaleProperty", "SaleUnit",          "SaleShowUnit", "Coffient",
                                   "SaleCount",  "SaleShowCount", "SalePrice",        "SaleShowPrice", "SaleDiscountRate",
                                   "SaleDiscountPrice", "SaleAmount", "Remark",       "SalePic",      "ProdItemID",
                                   "ProdID",     "SaleCost",      "Bonus",            "SNOFlag",      "SNO",
                                   "SKUVal0",    "SKUVal1",       "SKUVal2",          "SKUVal3",      "SKUVal4",
                                   "SKUVal5",    "SKUVal6",       "SKUVal7",          "SecUnitName",  "SecCount",
                                   "SecPrice",   "AddAmount",     "FreeAmount",       "LeaveAmount",  "StartDate",
                                   "EndDate",    "RowID",         "DeductCount"};

CString Today() { return CUtil::GetCurDateTimeString(1).Left(10); }

std::string SkuKey(int i) { return "SKUVal" + std::to_string(i); }

// Accepts unpadded months and days and ignores text after the day, such as a time. The ok() test
// turns down days the calendar lacks, such as 30 February.
bool ParseDate(const CString& s, std::chrono::year_month_day& out)
{
    int y = 0, m = 0, d = 0;
    if (std::swscanf(s.GetString(), L"%d-%d-%d", &y, &m, &d) != 3) return false;
    out = std::chrono::year{y} / m / d;
    return out.ok();
}

CString DateText(const std::chrono::year_month_day& d)
{
    CString s;
    s.Format(L"%d-%02d-%02d", static_cast<int>(d.year()), static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return s;
}

} // namespace

const std::vector<std::string>& LineKeys()
{
    // Built once on first use. Clear and Record both walk this list, so a key added here gets an
    // empty default and appears in the record without further code.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k = {"SaleContent", "SalePic",         "SaleProperty",      "SaleUnit",   "SaleShowUnit",
                                      "Coffient",    "SaleCount",       "SaleShowCount",     "SalePrice",  "SaleShowPrice",
                                      "SaleDiscountRate", "SaleDiscountPrice", "SaleAmount", "SaleCost",  "Bonus"};
        for (int i = 0; i < 8; ++i) k.push_back(SkuKey(i));
        for (const char* s : {"SecUnitName", "SecCount", "SecPrice", "AddAmount", "FreeAmount", "LeaveAmount", "StartDate",
                              "EndDate", "RowID", "DeductCount", "SNOFlag", "SNO", "Remark", "ProdItemID", "ProdID"})
            k.push_back(s);
        return k;
    }();
    return keys;
}

// The order of the tests decides when several flags are set: 0x120 holds both the second-unit and
// the count-card bit and gives SecUnit with height 200, not Card with 230. Deduct counts come
// last, so they show only for products without special rows.
KindChoice ChooseKind(int flags, bool hasProduct, int attrNames, bool deductOn, bool orderMode)
{
    if (!hasProduct) return {LineKind::Plain, 160};
    if (flags & kFlagSkuAttrs) return {LineKind::SkuAttrs, attrNames > 0 ? 230 : 160};
    if (flags & kFlagSerials) return {LineKind::Serials, 200};
    if (flags & kFlagSecUnit) return {LineKind::SecUnit, 200};
    if (IsCard(flags)) return {LineKind::Card, 230};
    if (deductOn && !orderMode) return {LineKind::DeductCount, 200};
    return {LineKind::Plain, 160};
}

DeductSetting ParseDeductSetting(const CString& base64)
{
    DeductSetting s;
    // The decoded text is "mode|value": "1|50" gives mode 1 and value 50. Empty text or a single
    // part leaves both at 0, which makes DeductCountFor return 0.
    if (base64.IsEmpty()) return s;
    const CString plain = CEncode::DecodeBase64(base64, base64.GetLength());
    CStringArray parts;
    if (CUtil::splitString(plain, '|', parts) >= 2) {
        s.mode = static_cast<int>(std::wcstol(parts[0].GetString(), nullptr, 10));
        s.value = Num(parts[1]);
    }
    return s;
}

// With mode 1 and value 50 a count of 4 deducts 2. With mode 0 the value itself is the deduct
// count, whatever the line's count.
double DeductCountFor(const DeductSetting& s, double count) { return s.mode != 0 ? count * s.value / 100.0 : s.value; }

CString CardEndDate(const CString& start, int days)
{
    using namespace std::chrono;
    year_month_day d{};
    // A start that does not parse comes back unchanged instead of as an invented date.
    if (!ParseDate(start, d)) return start;
    if (days == 0) {
        // Only 29 February can fail here: from the year 2000 it would land in 2100, which is no
        // leap year, so the last day of that month, the 28th, is taken.
        year_month_day later = (d.year() + years{100}) / d.month() / d.day();
        if (!later.ok()) later = (d.year() + years{100}) / d.month() / last;
        return DateText(later);
    }
    // The start day counts as the first valid day, hence the minus one: 30 days from 1 January end
    // on 30 January.
    return DateText(year_month_day{sys_days{d} + std::chrono::days{days - 1}});
}

// Spreads the second unit's total over the main count: 3 second units at 20 make 60, and a count
// of 12 gives a price of 5. A count of 0 gives price 0 instead of a division by zero.
Amounts OnSecondLeft(double count, double secCount, double secPrice)
{
    const double t = secPrice * secCount;
    Amounts a;
    a.price = PriceText(count != 0 ? t / count : 0.0);
    a.secAmount = MoneyText(t);
    return a;
}

void CBillLine::Clear()
{
    m_f.clear();
    // Every key gets an entry first, so those without a default below, such as Remark and RowID,
    // are present but empty.
    for (const std::string& k : LineKeys()) m_f[k] = CString();
    m_f["Coffient"] = L"1.0";
    m_f["SaleCount"] = m_f["SaleShowCount"] = CountText(1);
    m_f["SalePrice"] = m_f["SaleShowPrice"] = m_f["SaleDiscountPrice"] = PriceText(0);
    m_f["SaleDiscountRate"] = L"100.00";
    m_f["SaleAmount"] = m_f["SaleCost"] = m_f["Bonus"] = L"0.00";
    m_f["ProdItemID"] = m_f["ProdID"] = L"0";
    m_f["SNOFlag"] = L"0";
    m_f["SecCount"] = m_f["SecPrice"] = L"0.00";
    m_f["AddAmount"] = m_f["FreeAmount"] = m_f["LeaveAmount"] = L"0";
    m_f["StartDate"] = m_f["EndDate"] = Today();
    m_f["DeductCount"] = CountText(0);
}

bool CBillLine::Load(const CString& name, const std::vector<CString>& fields)
{
    Clear();
    // Without a name the line counts as new: the fields are ignored and the defaults from Clear
    // stay.
    if (name.IsEmpty()) return true;
    const size_t n = fields.size();
    // Sizes from 21 to 35 would cut the attribute, second-unit or card fields short, so they are
    // refused before anything is copied.
    if (n < 20 || (n > 20 && n < 36)) return false;
    m_f["SaleContent"] = name;
    // A short vector leaves the later keys at their defaults, and fields beyond the table are
    // ignored.
    const size_t upto = std::min<size_t>(n, std::size(kVectorKeys));
    for (size_t i = 1; i < upto; ++i) m_f[kVectorKeys[i]] = fields[i];
    if (n >= 38) m_f["DeductCount"] = CountText(Num(fields[37]));
    // Rewrites the flags as a plain integer; empty or non-numeric text becomes "0".
    m_f["SNOFlag"].Format(L"%d", static_cast<int>(std::wcstol(m_f["SNOFlag"].GetString(), nullptr, 10)));
    return true;
}

bool CBillLine::TakeProductRow(const CString& row)
{
    CStringArray f;
    // A row with fewer than 12 fields leaves the line untouched, since field 11, the flags, is
    // needed below.
    if (CUtil::splitString(row, '|', f) < 12) return false;
    m_f["SaleContent"] = f[1];
    m_f["SaleProperty"] = f[2];
    m_f["SaleUnit"] = m_f["SaleShowUnit"] = f[3];
    SetFlags(static_cast<int>(std::wcstol(f[11].GetString(), nullptr, 10)));
    m_f["Coffient"] = L"1.00";
    m_f["SaleCount"] = m_f["SaleShowCount"] = CountText(1);
    // The count was just set to 1 and the rate is 100 percent, so price, discount price and amount
    // are all the same text. RowID and DeductCount are not reset here and keep their earlier
    // values.
    m_f["SalePrice"] = m_f["SaleShowPrice"] = m_f["SaleDiscountPrice"] = m_f["SaleAmount"] = f[4];
    m_f["SaleDiscountRate"] = L"100.00";
    m_f["Remark"] = f[5];
    m_f["SalePic"] = f[6];
    m_f["ProdItemID"] = f[7];
    m_f["ProdID"] = f[8];
    m_f["SaleCost"] = m_f["Bonus"] = L"0.0";
    m_f["SNO"].Empty();
    for (int i = 0; i < 8; ++i) m_f[SkuKey(i)].Empty();
    m_f["SecUnitName"].Empty();
    m_f["SecCount"] = m_f["SecPrice"] = L"0.00";
    m_f["AddAmount"] = m_f["FreeAmount"] = m_f["LeaveAmount"] = L"0";
    m_f["StartDate"] = m_f["EndDate"] = Today();
    return true;
}

void CBillLine::ClearProduct()
{
    // ID "0" makes HasProduct false. The typed name, the prices and SNOFlag stay as they are.
    m_f["ProdItemID"] = m_f["ProdID"] = L"0";
    m_f["SaleProperty"].Empty();
    m_f["SalePic"].Empty();
    m_f["Coffient"] = L"1.0";
}

CString CBillLine::Get(const std::string& key) const
{
    // Uses find because operator[] would insert the missing key; an unknown key reads as empty.
    const auto it = m_f.find(key);
    return it == m_f.end() ? CString() : it->second;
}

void CBillLine::SetFlags(int flags) { m_f["SNOFlag"].Format(L"%d", flags); }

bool CBillLine::HasProduct() const
{
    const CString id = Get("ProdID");
    return !id.IsEmpty() && id != L"0";
}

void CBillLine::ApplyPropertySummary()
{
    const int flags = Flags();
    auto append = [this](const CString& summary) {
        CString& prop = m_f["SaleProperty"];
        // Cutting at the first bracket lets the summary be applied again after an edit: the old
        // one is replaced, not followed by a second.
        const int open = prop.Find(L'(');
        if (open >= 0) prop = prop.Left(open);
        prop += summary;
    };
    if (flags & kFlagSkuAttrs) {
        CString s = L"(";
        // Empty slots are skipped, so values "红" in slot 0 and "XL" in slot 2 give "(红;XL;)".
        for (int i = 0; i < 8; ++i)
            if (!m_f[SkuKey(i)].IsEmpty()) s += m_f[SkuKey(i)] + L";";
        append(s + L")");
    }
    if (flags & kFlagSecUnit) {
        CString s;
        // LeaveAmount is shown as the second unit's amount.
        s.Format(L"(单位:%s 数量:%s 价格:%s 金额:%s)", m_f["SecUnitName"].GetString(), m_f["SecCount"].GetString(),
                 m_f["SecPrice"].GetString(), m_f["LeaveAmount"].GetString());
        append(s);
    }
    if (IsCard(flags)) {
        CString s;
        s.Format(L"(卡:%s充:%s送:%s起:%s止:%s)", m_f["SNO"].GetString(), m_f["AddAmount"].GetString(),
                 m_f["FreeAmount"].GetString(), m_f["StartDate"].GetString(), m_f["EndDate"].GetString());
        append(s);
    }
}

// Only keys in LineKeys go out; anything else stored through operator[] stays behind.
Json::Value CBillLine::Record(bool isNew) const
{
    Json::Value r(Json::objectValue);
    for (const std::string& k : LineKeys()) r[k] = Get(k).ToUtf8();
    // Written over the copied text through Flags, so the receiver gets an integer even when the
    // field is empty.
    r["SNOFlag"] = [&] {
        CString s;
        s.Format(L"%d", Flags());
        return s.ToUtf8();
    }();
    r["bNewModel"] = isNew ? "1" : "0";
    return r;
}

Json::Value PartRecord(const CBillLine& line, const BomPart& part, bool isNew)
{
    // The part's count is per unit of the line: 2 per set on a line of 3 sets gives 6. At a part
    // price of 5 the amount below is 30; the line's own price plays no role.
    const double count = part.numCount * Num(line.Get("SaleCount"));
    Json::Value r(Json::objectValue);
    auto set = [&r](const char* k, const CString& v) { r[k] = v.ToUtf8(); };
    set("SaleContent", part.prodName);
    set("SalePic", CUtil::GetProdPicByCode(part.img));
    set("SaleProperty", CUtil::GetProdSKUValSpeed(part.skuVal));
    set("SaleUnit", part.unitName);
    set("SaleShowUnit", part.unitName);
    set("Coffient", L"1.0");
    set("SaleCount", CountText(count));
    set("SaleShowCount", CountText(count));
    for (const char* k : {"SalePrice", "SaleShowPrice", "SaleDiscountPrice"}) set(k, PriceText(part.salePrice));
    set("SaleDiscountRate", L"100");
    set("SaleAmount", MoneyText(count * part.salePrice));
    set("SaleCost", L"0");
    set("Bonus", L"0");
    set("RowID", line.Get("RowID"));
    set("DeductCount", line.Get("DeductCount"));
    // All eight attribute keys are written. They carry values only if the part has the
    // item-attribute flag and the vector reaches that far; otherwise they are empty.
    for (int i = 0; i < 8; ++i)
        set(SkuKey(i).c_str(), (part.typeFlag & kFlagSkuItems) && static_cast<size_t>(i) < part.skuValues.size()
                                   ? part.skuValues[static_cast<size_t>(i)]
                                   : CString());
    set("SecUnitName", CString());
    // A part has no second-unit or card data of its own, so these fields, dates included, are the
    // text "0".
    for (const char* k : {"SecCount", "SecPrice", "AddAmount", "FreeAmount", "LeaveAmount", "StartDate", "EndDate"})
        set(k, L"0");
    CString flag;
    flag.Format(L"%d", part.typeFlag);
    set("SNOFlag", flag);
    set("SNO", CString());
    set("Remark", part.remark);
    set("ProdItemID", part.relProdItemID);
    set("ProdID", part.relProdID);
    r["bNewModel"] = isNew ? "1" : "0";
    return r;
}

CString RecordText(const Json::Value& record)
{
    Json::Value arr(Json::arrayValue);
    arr.append(record);
    // The JSON is UTF-8 bytes, so it must be decoded as UTF-8 to keep Chinese names intact in the
    // wide text.
    return CCharsetTransfer::UTF8ToUnicodeString(CJsonHelper::JsonValue2Utf8(arr).c_str());
}

} // namespace vel::saleentry
