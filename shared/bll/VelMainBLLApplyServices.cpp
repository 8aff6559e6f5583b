// Received course and box cards, service records and service-item
// deletions. Cards and records are saved again through the operations the
// service windows use, own ones too: a client takes the host's receipt of
// them over that way. Only a foreign change is passed on by the host.
#include "VelMainBLLApply.h"

#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "VelDataCommon.h"

#include <memory>
#include <vector>

namespace vel::apply {

namespace {

using vel::packet::ToInt;

CString ServiceWhole(int value)
{
    CString s;
    s.Format(L"%d", value);
    return s;
}

struct ServiceRecordPacket {
    CString id;
    std::vector<CString> fields;
    double paid = 0;
};

Step ParseServiceRecord(const Envelope& env)
{
    const Fields d(env.data);
    auto r = std::make_shared<ServiceRecordPacket>();
    r->id = d.Text("CSRecordID");
    if (r->id.IsEmpty()) throw Refusal("SERRECORD without CSRecordID");
    for (const char* m : {"Times", "SalePrice", "DiscountPrice", "GetAmount"}) CheckNumber(d.Text(m), m);
    const char* wholes[] = {"AdviserID", "DoUserID", "IsFree", "IsClient"};
    for (const char* m : wholes) ToInt(d.Text(m), 0, m);
    for (const char* m : {"CustID", "CSCID", "ServiceID", "Times", "SalePrice", "DiscountPrice", "GetAmount", "DoneDate",
                          "NextDate", "Remark", "AdviserID", "DoUserID", "IsFree", "AccountName", "IsClient",
                          "ClientNo"})
        r->fields.push_back(d.Text(m));
    r->paid = vel::packet::ToNumber(r->fields[6], "GetAmount");
    return [r, &env] {
        CCustomerBLL cust;
        CString id = r->id;
        if (!cust.SaveCustServiceRecord(id, r->fields)) {
            Log(L"ApplySyncFile SERRECORD: the record was not saved " + r->id);
            return 0;
        }
        // Points are booked where the record is; a customer who earns none
        // is no failure of the record.
        cust.SaveBillScore(cust.GetCompanyNameByCode(r->fields[0]), r->id, 3, L"", r->paid, 0);
        if (env.Relays() && !CVelDataCommon::MakeSerRecordFile(r->id, 1, env.dataKey)) return 0;
        return 1;
    };
}

struct ServiceCardPacket {
    int kind = 0;
    CString id, custID, prodID, adviserID;
    std::vector<CString> fields;
    double price = 0;
};

Step ParseServiceCard(const Envelope& env)
{
    const Fields d(env.data);
    auto c = std::make_shared<ServiceCardPacket>();
    c->kind = ToInt(d.Text("SerCardType", L"0"), 0, "SerCardType");
    c->id = d.Text("CSCID", L"0");
    if (c->id.IsEmpty() || c->id == L"0") throw Refusal("SERCARD without CSCID");
    c->custID = d.Text("CustID");
    c->prodID = d.Text("ProdID");
    // Put into the look-up as a number only.
    c->adviserID = ServiceWhole(ToInt(d.Text("AdviserID", L"1"), 1, "AdviserID"));
    ToInt(d.Text("TotalTime"), 0, "TotalTime");
    ToInt(d.Text("IsClient"), 0, "IsClient");
    for (const char* m : {"SalePrice", "DiscountPrice", "GetAmount"}) CheckNumber(d.Text(m), m);
    c->price = vel::packet::ToNumber(d.Text("DiscountPrice"), "DiscountPrice");
    // Names are resolved here when the card is saved.
    c->fields = {d.Text("ProdID"),    d.Text("ProdItemID"), L"",
                 d.Text("ServiceContent"), d.Text("StartDate"), d.Text("EndDate"),
                 d.Text("TotalTime"), d.Text("SalePrice"),  d.Text("DiscountPrice"),
                 d.Text("GetAmount"), L"",                  d.Text("AccountName"),
                 d.Text("IsClient"),  d.Text("ClientNo")};
    return [c, &env] {
        CDBAdapter& db = *CDBAdapter::GetInstance();
        auto first = [&db](const wchar_t* sql, const CString& key) {
            CString v = db.ScalarBound(sql, {key});
            v.Trim();
            return v;
        };
        const CString custName = first(L"SELECT CustName FROM T_Customer WHERE CustCode=?", c->custID);
        std::vector<CString> fields = c->fields;
        fields[2] = first(L"SELECT ProdName FROM T_Prod WHERE ProdID=?", c->prodID);
        fields[10] = first(L"SELECT UserName FROM T_User WHERE ID=?", c->adviserID);
        CString id = c->id;
        CCustomerBLL cust;
        const int saved = cust.SaveCustCardItem(c->kind, custName, id, fields);
        if (saved <= 0) {
            Log(L"ApplySyncFile SERCARD: the card was not saved " + c->id);
            return 0;
        }
        const CString billCode = db.ScalarBound(L"SELECT BillCode FROM T_CustSerCard WHERE CSCID=?", {c->id});
        cust.SaveBillScore(custName, billCode, 3, L"", c->price, 0);
        if (env.Relays() && !CVelDataCommon::MakeSerCardFile(c->id, 1, env.dataKey)) return 0;
        return 1;
    };
}

// The item is marked deleted here when records here still name it, else
// removed; an own deletion has happened here already.
Step ParseServiceItemDelete(const Envelope& env)
{
    const CString id = Fields(env.data).Text("ID");
    if (env.own || id.IsEmpty()) return [] { return 1; };
    return [id, &env] {
        CCustomerBLL cust;
        if (!cust.DeleteService(id, cust.IsServiceUsed(id))) {
            Log(L"ApplySyncFile: deletion failed SERITEM " + id);
            return 0;
        }
        if (env.Relays() && !CVelDataCommon::MakeDelServiceItemFile(id, 1, env.dataKey)) return 0;
        return 1;
    };
}

} // namespace

void AddServiceHandlers(HandlerTable& t)
{
    t.update.push_back({L"SERCARD", &ParseServiceCard, true});
    t.update.push_back({L"SERRECORD", &ParseServiceRecord, true});
    t.deletes.push_back({L"SERITEM", &ParseServiceItemDelete});
}

} // namespace vel::apply
