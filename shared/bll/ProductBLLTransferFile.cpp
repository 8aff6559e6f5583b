// The text of a transfer bill file received from the server, read into the
// header and lines that CProductBLL::SaveReqStoreBillData stores.
#include "ProductBLLTransferCommon.h"

#include "JsonHelper.h"

#include <stdexcept>

namespace vel::transfer {

namespace {

// A member as text: missing or null gives the default; any other kind than
// a string refuses the file.
CString TransferFileMember(const Json::Value& obj, const char* name, const wchar_t* def = L"")
{
    // A null member counts as missing. Nothing is converted: a count written as 5 instead of "5"
    // throws, and ReadBillFileText turns that into BAD MEMBER.
    if (!obj.isMember(name) || obj[name].isNull()) return def;
    if (!obj[name].isString()) throw std::runtime_error(std::string("member is no text: ") + name);
    return CString(obj[name].asString().c_str());
}

} // namespace

// Both outputs are filled by position only, so the order of the Add calls is the contract with
// SaveReqStoreBillData. They are cleared here and again wherever reading fails after the first
// Add, so a refused file leaves them empty.
bool ReadBillFileText(const CString& text, const CString& strFileKey, const CString& strShop, const CString& strNow,
                      const CString& strMD5, CStringArray& head, std::vector<CStringArray>& lines, CString& why)
{
    head.RemoveAll();
    lines.clear();
    Json::Value bill;
    // The isObject test has to come before the BillData lookup, because jsoncpp takes a lookup by
    // name on an array or a number as an error, and this line is outside the try.
    if (!CJsonHelper::ParseJsonData(text, bill) || !bill.isObject() || !bill["BillData"].isArray()) {
        why = L"DBD解析失败！";
        return false;
    }
    try {
        if (TransferFileMember(bill, "FileKey") != strFileKey) {
            why = L"FILE KEY NOT EQUAL";
            return false;
        }
        // "1" marks a bill this shop sent, "2" any other.
        head.Add(TransferFileMember(bill, "SendShopName") == strShop ? L"1" : L"2");
        for (const char* m : {"FileKey", "BillCode", "SendShopName", "RecShopName", "SendDate", "RecDate", "SendRemark",
                              "RecRemark", "SendProdCount"})
            head.Add(TransferFileMember(bill, m));
        head.Add(TransferFileMember(bill, "SendProdAmount", L"0"));
        head.Add(TransferFileMember(bill, "RecProdCount"));
        head.Add(TransferFileMember(bill, "Status"));
        head.Add(strNow);
        head.Add(strNow);
        head.Add(strMD5);
        head.Add(TransferFileMember(bill, "DataType", L"0"));
        head.Add(TransferFileMember(bill, "ReqFileKey"));

        for (const Json::Value& e : bill["BillData"]) {
            if (!e.isObject()) throw std::runtime_error("line is no object");
            CStringArray l;
            // Index 2 is BillCode, after Type at 0 and FileKey at 1. A header value added before
            // it would put something else into each line.
            l.Add(head[2]);
            for (const char* m : {"SendDate", "RecDate", "ProdID", "ProdItemID", "ProdCode", "ProdName",
                                  "ProdItemCode", "SKUVal", "TypeName", "UnitName"})
                l.Add(TransferFileMember(e, m));
            l.Add(TransferFileMember(e, "Price", L"0"));
            l.Add(TransferFileMember(e, "SalePrice"));
            l.Add(TransferFileMember(e, "WholeSalePrice", L"0"));
            l.Add(TransferFileMember(e, "InPrice"));
            l.Add(TransferFileMember(e, "SendProdCount"));
            l.Add(TransferFileMember(e, "SendProdAmount", L"0"));
            for (const char* m : {"RecProdCount", "SendRemark", "RecRemark", "Status"}) l.Add(TransferFileMember(e, m));
            l.Add(strNow);
            l.Add(strNow);
            l.Add(TransferFileMember(e, "TypeFlag", L"0"));
            l.Add(TransferFileMember(e, "ServiceConfig"));
            l.Add(TransferFileMember(e, "RuleConfig"));
            lines.push_back(l);
        }
    } catch (const std::exception&) {
        // One bad member refuses the whole bill: if the third line is bad, the two already read
        // are dropped too.
        why = L"BAD MEMBER";
        head.RemoveAll();
        lines.clear();
        return false;
    }
    // An empty BillData array passes the array test above and is refused here.
    if (lines.empty()) {
        why = L"NO LINES";
        head.RemoveAll();
        return false;
    }
    return true;
}

} // namespace vel::transfer
