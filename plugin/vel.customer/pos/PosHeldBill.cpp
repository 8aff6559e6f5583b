/*
 * Turns a cashier's bill into JSON text and back, and moves that text in and out of the held-bill
 * store. StoreHeldBill picks a free number and saves what HeldBillToText writes; HeldBillTextOf
 * fetches the text by number, and HeldBillFromText makes a bill of it again. Writing and reading
 * share one key table, indexed by CashierColumn, so a column moved in the enum must move there
 * too, and a renamed key leaves that cell empty in bills already held.
 */
#include "PosHeldBill.h"

#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "JsonHelper.h"
#include "SuperLog.h"

namespace vel::pos {
namespace {

// The JSON key of each column from 1 on.
const char* const kHeldLineKeys[COL_COUNT_ALL] = {
    nullptr,         "_SaleProduct",  "_SaleProperty", "_SaleItemCount", "_SaleItemShowCount", "_SaleUnit",
    "_SaleShowUnit", "_SaleCoff",     "_SalePrice",    "_SaleShowPrice", "_SaleDisPrice",      "_SaleDiscount",
    "_SaleAmount",   "_SaleRemark",   "_ProdSNOFlag",  "_ProdSNO",       "_SaleItemID",        "_SaleProdID"};

const char kHeldOptionsKey[] = "_SaleOptions";

std::string HeldUtf8(const CString& s) { return CJsonHelper::CString2stdString(s); }

// Numbers and booleans are turned into text, so a stored 12 reads as "12"; a missing key, null,
// object or array gives an empty string.
CString HeldText(const Json::Value& v, const char* key)
{
    if (!v.isObject() || !v.isMember(key)) return CString();
    const Json::Value& m = v[key];
    if (m.isString()) return CString(m.asCString());
    if (m.isNull() || m.isObject() || m.isArray()) return CString();
    return CString(m.asString().c_str());
}

} // namespace

CString HeldBillToText(const HeldCashierBill& bill)
{
    Json::Value root(Json::objectValue);
    root["BillCode"] = HeldUtf8(bill.billCode);
    root["CustName"] = HeldUtf8(bill.custName);
    root["BillDate"] = HeldUtf8(bill.billDate);
    root["BillAmount"] = HeldUtf8(bill.billAmount);
    if (!bill.lines.empty()) {
        Json::Value items(Json::arrayValue);
        for (size_t i = 0; i < bill.lines.size(); ++i) {
            const CashierLine& line = bill.lines[i];
            Json::Value item(Json::objectValue);
            // Starts at column 1 because the row number has no key, and a line shorter than the
            // table is padded with empty cells.
            for (int c = COL_PRODUCT; c < COL_COUNT_ALL; ++c)
                item[kHeldLineKeys[c]] = HeldUtf8(c < static_cast<int>(line.size()) ? line[c] : CString());
            Json::Value options;
            // The options are parsed so that they nest as an object, not as quoted text. Text that
            // does not parse to an object is left out, and the line is kept without options.
            if (i < bill.options.size() && !bill.options[i].IsEmpty() &&
                CJsonHelper::ParseJsonData(bill.options[i], options) && options.isObject())
                item[kHeldOptionsKey] = options;
            items.append(item);
        }
        root["BillItem"] = items;
    }
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return CString((Json::writeString(b, root) + "\n").c_str());
}

bool HeldBillFromText(const CString& text, HeldCashierBill& bill)
{
    Json::Value root;
    if (!CJsonHelper::ParseJsonData(text, root) || !root.isObject()) return false;
    // Cleared only once the text has parsed, so the caller's bill survives unreadable text; a
    // BillItem of the wrong type fails later, with the header fields already replaced.
    bill = HeldCashierBill();
    bill.billCode = HeldText(root, "BillCode");
    bill.custName = HeldText(root, "CustName");
    bill.billDate = HeldText(root, "BillDate");
    bill.billAmount = HeldText(root, "BillAmount");
    // HeldBillToText leaves the key out for a bill without lines, so its absence is a success.
    if (!root.isMember("BillItem")) return true;
    const Json::Value& items = root["BillItem"];
    if (!items.isArray()) return false;
    for (const Json::Value& item : items) {
        CashierLine line(COL_COUNT_ALL);
        for (int c = COL_PRODUCT; c < COL_COUNT_ALL; ++c) line[c] = HeldText(item, kHeldLineKeys[c]);
        bill.lines.push_back(line);
        const bool withOptions = item.isObject() && item.isMember(kHeldOptionsKey) && item[kHeldOptionsKey].isObject();
        // Pushed for each line, even when empty, to keep options and lines at the same index.
        bill.options.push_back(withOptions ? CJsonHelper::JsonValue2CString(item[kHeldOptionsKey]) : CString());
    }
    return true;
}

CString HeldBillTextOf(CCustomerBLL& bll, const CString& code)
{
    try {
        CppSQLite3Query q = bll.GetTempPosBillQ(code);
        if (!q.eof()) return q.getStringField(L"BillItem", L"");
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(e.errorMessage(), 1, true);
    }
    return CString();
}

bool StoreHeldBill(CCustomerBLL& bll, const HeldCashierBill& bill, const CString& resumedCode, CString& tip)
{
    if (bill.lines.empty()) {
        tip = L"请录入一个货品！";
        return false;
    }
    bool stored = false;
    CString code = bill.billCode;
    try {
        stored = InTransaction([&] {
            // Deleted before the search for a free number: a resumed bill held again under its own
            // number then finds it free and gets no "-2".
            if (!resumedCode.IsEmpty() && !bll.DeleteTempPosBill(resumedCode)) return false;
            // The number is the time to the second: a second bill held in the
            // same second gets a suffix, else resuming or checking out one of
            // them would take the other along.
            for (int n = 2; !bll.GetTempPosBillQ(code).eof(); ++n) code.Format(L"%s-%d", bill.billCode.GetString(), n);
            return bll.SaveTempPosBill(code, bill.custName, bill.billAmount, HeldBillToText(bill)) == 1;
        });
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(e.errorMessage(), 1, true);
    }
    tip = stored ? L"单据已经挂起, 请继续下一个单！时间：" + code : CString(L"单据挂起失败，请继续下一个单！");
    return stored;
}

} // namespace vel::pos
