/*
 * Turns the JSON of a received cloud order into a ReceivedOrder, or refuses it with a reason.
 * ReadCloudOrderText parses bytes and passes the value to ReadCloudOrder, which runs the checks of
 * ReadCloudOrderKey and then fills the order through ReadOrder, ReadLine and ReadCustomer. Those
 * helpers take members through CloudText and CloudNumber, which throw CloudUnreadable at the first
 * unusable one; the public readers catch it and return false with its text in why. The file list
 * of the order service has its own reader, which does not use that exception. The one state read
 * from outside the arguments is the SKUVAL memory value.
 */
#include "CloudOrderFile.h"

#include "JsonHelper.h"
#include "Util.h"

#include <cmath>
#include <cwchar>
#include <memory>
#include <stdexcept>

namespace vel::cloudorder {

namespace {

// Ends the reading of a file that is no order of ours.
struct CloudUnreadable : std::runtime_error {
    explicit CloudUnreadable(const std::string& why) : std::runtime_error(why) {}
};

// A member as text: absent or null gives the default; strings, numbers and
// booleans their text. An object or array where a text belongs is no order
// file of ours.
CString CloudText(const Json::Value& object, const char* name, const wchar_t* def = L"")
{
    // The object must be a JSON object or null, since JsonCpp's find accepts no other kind;
    // ReadLine, ReadCustomer and ReadCloudOrderKey check this before they ask for members. A
    // missing member comes back as a null pointer, and nothing is added to the object.
    const Json::Value* v = object.find(name, name + std::char_traits<char>::length(name));
    if (!v || v->isNull()) return def;
    if (v->isString()) return CString(v->asString());
    if (v->isBool()) return v->asBool() ? L"true" : L"false";
    if (v->isNumeric()) return CString(v->asString());
    throw CloudUnreadable(std::string("member ") + name + " is no text");
}

// A number of the file; absent or empty reads 0, and only a finite number
// is taken.
double CloudNumber(const Json::Value& object, const char* name)
{
    CString text = CloudText(object, name);
    text.Trim();
    if (text.IsEmpty()) return 0;
    wchar_t* end = nullptr;
    const double value = std::wcstod(text.GetString(), &end);
    // The whole text has to be the number: "12abc" stops at the a and is refused, and so is a
    // boolean, which arrives here as "true". The finite test refuses "nan" and "1e999", which
    // wcstod reads as infinity.
    if (!end || *end != L'\0' || !std::isfinite(value))
        throw CloudUnreadable(std::string("member ") + name + " is no number");
    return value;
}

// The line's attributes as {"name":"value",...} under the names of the
// current SKU template; unchanged when empty, already an object, or when
// there is no template.
CString CloudPropertyObject(const CString& property)
{
    if (property.IsEmpty()) return property;
    const int open = property.Find(L'{');
    const int close = property.Find(L'}');
    if (open >= 0 && close > 0) return property;
    const CString names = CUtil::GetMemoryValue(L"SKUVAL");
    if (names.IsEmpty()) return property;
    CStringArray nameList, valueList;
    // Names are separated by "|" and values by ";", paired by position. With the names Color|Size,
    // the property Red;L becomes {"Color":"Red","Size":"L"}. A name without a value gets an empty
    // text, and values beyond the last name are dropped.
    CUtil::splitString(names, '|', nameList);
    CUtil::splitString(property, ';', valueList);
    // The members stay in the template's order, so the object is written
    // here rather than by the JSON library (which sorts them); each name and
    // value is a JSON string of the library's own quoting.
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    w["emitUTF8"] = true;
    std::string text = "{";
    for (int i = 0; i < nameList.GetSize(); ++i) {
        const CString value = i < valueList.GetSize() ? valueList[i] : CString();
        if (i) text += ",";
        text += Json::writeString(w, Json::Value(nameList[i].ToUtf8())) + ":" +
                Json::writeString(w, Json::Value(value.ToUtf8()));
    }
    text += "}";
    return CString(text);
}

ReceivedLine ReadLine(const Json::Value& line)
{
    if (!line.isObject()) throw CloudUnreadable("a line is no object");
    ReceivedLine l;
    l.count = CloudNumber(line, "ProdCount");
    l.price = CloudNumber(line, "ProdPrice");
    // An absent amount is the line's count times its price, to the cent.
    if (line.isMember("ProdAmount") && !line["ProdAmount"].isNull()) {
        // A sent amount is taken as it stands and not compared with count times price. An empty
        // text counts as sent, so it gives 0 and not the product.
        l.amount = CloudNumber(line, "ProdAmount");
    } else {
        const double product = l.count * l.price;
        // Two finite factors can still overflow: 1e200 times 1e200 is infinite, so the product is
        // tested before it is formatted.
        if (!std::isfinite(product)) throw CloudUnreadable("a line's amount is no number");
        // Rounding goes through the two-decimal text and back: 3 times 0.333 is 0.999, which
        // becomes 1.00.
        l.amount = std::wcstod(CUtil::GetFormatString(product, 2).GetString(), nullptr);
        if (!std::isfinite(l.amount)) throw CloudUnreadable("a line's amount is no number");
    }
    l.prodID = CloudText(line, "ProdID");
    l.prodItemID = CloudText(line, "ProdItemID");
    l.prodName = CloudText(line, "ProdName");
    l.prodCode = CloudText(line, "ProdCode");
    l.prodProperty = CloudPropertyObject(CloudText(line, "ProdProperty"));
    l.skuVal = CloudText(line, "SKUVal");
    l.unitName = CloudText(line, "UnitName");
    static const char* const kSkuNames[8] = {"SKUVal0", "SKUVal1", "SKUVal2", "SKUVal3",
                                             "SKUVal4", "SKUVal5", "SKUVal6", "SKUVal7"};
    for (int i = 0; i < 8; ++i) l.skuVals[i] = CloudText(line, kSkuNames[i]);
    l.secUnitID = CloudText(line, "SecUnitID");
    l.secUnitName = CloudText(line, "SecUnitName");
    // The default "0" stands in for an absent or null member; an empty text in the file stays
    // empty.
    l.addAmount = CloudText(line, "AddAmount", L"0");
    l.freeAmount = CloudText(line, "FreeAmount", L"0");
    l.leaveAmount = CloudText(line, "LeaveAmount", L"0");
    l.startDate = CloudText(line, "StartDate");
    l.endDate = CloudText(line, "EndDate");
    l.remark = CloudText(line, "Remark");
    return l;
}

ReceivedCustomer ReadCustomer(const Json::Value& cust)
{
    if (!cust.isObject()) throw CloudUnreadable("the customer is no object");
    ReceivedCustomer c;
    c.code = CloudText(cust, "CustCode");
    c.name = CloudText(cust, "CustName");
    c.tel = CloudText(cust, "Tel");
    c.addr = CloudText(cust, "Addr");
    c.email = CloudText(cust, "Email");
    c.postCode = CloudText(cust, "PostCode");
    c.birthDay = CloudText(cust, "BirthDay");
    c.qq = CloudText(cust, "QQ");
    c.vipCard = CloudText(cust, "VipCard");
    c.remark = CloudText(cust, "Remark");
    return c;
}

// Fills the order in place and may throw halfway, with some members and lines already set;
// ReadCloudOrder then clears it.
void ReadOrder(const Json::Value& file, ReceivedOrder& o)
{
    o.key = CloudText(file, "OrderKey");
    o.fileKey = CloudText(file, "FileKey");
    o.orderCode = CloudText(file, "BillCode");
    // The sender's file has its date in "BillDate"; an "OrderDate" of its
    // own wins.
    o.orderDate = file.isMember("OrderDate") ? CloudText(file, "OrderDate") : CloudText(file, "BillDate");
    o.cloudID = CloudText(file, "CloudID");
    o.shopName = CloudText(file, "ShopName");
    o.toCloudID = CloudText(file, "ToCloudID");
    o.toShopName = CloudText(file, "ToShopName");
    o.companyName = CloudText(file, "CompanyName");
    o.companyCode = CloudText(file, "CompanyCode");
    o.amount = CloudNumber(file, "BillAmount");
    o.count = CloudNumber(file, "OrderCount");
    o.sendAddr = CloudText(file, "SendAddr");
    o.remark = CloudText(file, "Remark");
    const Json::Value& items = file["BillItem"];
    // ReadCloudOrderKey has already refused a BillItem of another kind, so what is skipped here is
    // an absent or null one, and the order then has no lines.
    if (items.isArray())
        for (const Json::Value& line : items) o.lines.push_back(ReadLine(line));
    const Json::Value& custInfo = file["CustInfo"];
    // An empty or missing CustInfo is accepted and leaves hasCustomer false, but a first row that
    // is no object refuses the whole order.
    if (custInfo.isArray() && !custInfo.empty()) {
        o.customer = ReadCustomer(custInfo[0]);
        o.hasCustomer = true;
    }
}

} // namespace

bool ReadCloudOrderKey(const Json::Value& file, CString& key, CString& why)
{
    key.Empty();
    // This test comes first because JsonCpp allows the member lookup below on objects and null
    // alone.
    if (!file.isObject()) {
        why = L"no order object";
        return false;
    }
    const Json::Value& items = file["BillItem"];
    if (!items.isNull() && !items.isArray()) {
        why = L"BillItem Empty！";
        return false;
    }
    try {
        // A file without an OrderKey still succeeds, with an empty key, so the caller has to test
        // for that itself.
        key = CloudText(file, "OrderKey");
        return true;
    } catch (const CloudUnreadable& e) {
        why = CString(e.what());
        return false;
    }
}

bool ReadCloudOrder(const Json::Value& file, ReceivedOrder& order, CString& why)
{
    order = ReceivedOrder();
    CString key;
    // Run for its checks; the key itself is read again into the order by ReadOrder.
    if (!ReadCloudOrderKey(file, key, why)) return false;
    try {
        ReadOrder(file, order);
        return true;
    } catch (const CloudUnreadable& e) {
        order = ReceivedOrder();
        why = CString(e.what());
        return false;
    }
}

bool ReadCloudOrderText(const std::string& bytes, ReceivedOrder& order, CString& why)
{
    order = ReceivedOrder();
    // On fewer than three bytes compare looks at what is there and finds it unequal, so short or
    // empty input needs no length test.
    const bool bom = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const char* begin = bytes.data() + (bom ? 3 : 0);
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value file;
    std::string errors;
    bool parsed = false;
    try {
        // JsonCpp reports bad syntax by returning false but throws when the nesting is too deep;
        // both end as the same refusal below.
        parsed = reader->parse(begin, bytes.data() + bytes.size(), &file, &errors);
    } catch (const std::exception& e) {
        errors = e.what();
    }
    if (!parsed) {
        why = CString(("no JSON: " + errors).c_str());
        return false;
    }
    return ReadCloudOrder(file, order, why);
}

bool ReadCloudOrderList(const CString& reply, OrderFileList& list, CString& why)
{
    list = OrderFileList();
    Json::Value root;
    if (!CJsonHelper::ParseJsonData(reply, root) || !root.isObject()) {
        why = L"no JSON object";
        return false;
    }
    // root is not const, so looking up a missing member adds a null one to this local value; null
    // is neither array nor string and fails the test below.
    const Json::Value& contents = root["contents"];
    const Json::Value& searchTime = root["searchTime"];
    if (!contents.isArray() || !searchTime.isString()) {
        why = L"no contents array or searchTime text";
        return false;
    }
    list.searchTime = CString(searchTime.asString().c_str());
    list.contents = contents;
    return true;
}

// Unlike CloudText, this gives an empty text for numbers and booleans too and does not throw
// CloudUnreadable, so one odd entry does not end the reading of a list.
CString ListedText(const Json::Value& entry, const char* name)
{
    if (!entry.isObject()) return CString();
    const Json::Value& v = entry[name];
    return v.isString() ? CString(v.asString().c_str()) : CString();
}

} // namespace vel::cloudorder
