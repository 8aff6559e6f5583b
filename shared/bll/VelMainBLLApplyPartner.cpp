// Received customers and suppliers: saved through the partner card's own
// save, then amounts, finance data, price policy and origin stamp, all in
// the packet's one transaction.
#include "VelMainBLLApply.h"

#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "SupplierBll.h"
#include "VelDataCommon.h"

#include <memory>

namespace vel::apply {

namespace {

// Reads a customer or supplier packet into one record, then saves it in a step run later. The
// partner's name ties the step together: a clash with another local partner is settled first,
// because the writes and lookups after the card's save find the row by that name. Customers and
// suppliers share one table, told apart by CustType, but go through different save classes.
// Nothing is written until the step runs, and a failed save or relay makes it answer 0.
struct PartnerPacket {
    bool customer = true;
    CString clientNo, name, custCode, isClientText;
    // Positional values for the card's save. The name is in place 0 and the partner code is last,
    // for customers and suppliers alike.
    std::vector<CString> fields;
    double initAmount = 0, initBal = 0, curAmount = 0, balance = 0;
    CString curID, curName, taxRate, invoiceName, paymentTime, isBoth;
    bool hasPrice = false;
    std::vector<CString> price; // CompanySaleType, PriceSet, DiscountRate
    int isClient = 1;
};

// Builds the whole record before any write. Whether the partner is a customer must be settled
// first, since it decides the layout of the positional list.
PartnerPacket VelMainBLLApplyPartnerRead(const Envelope& env)
{
    const Fields d(env.data);
    PartnerPacket p;
    p.clientNo = d.Text("ClientNo");
    // Only 1 makes a customer; any other type, or none, is read as a supplier.
    p.customer = vel::packet::ToInt(d.Text("CustType"), 0, "CustType") == 1;
    p.name = d.Text("CustName");
    p.custCode = d.Text("CustCode");
    const CString addr = d.Text("Addr"), tel = d.Text("Tel"), post = d.Text("PostCode"), card = d.Text("VipCard"),
                  level = d.Text("VipTypeName"), init = d.Text("InitAmount"), remark = d.Text("Remark");
    if (p.customer) {
        const CString sex = d.Text("Sex");
        // A customer's list has 18 places and a supplier's 14. They agree up to place 11 except
        // for place 3, fax here and QQ there. An empty sex is sent as 0.
        p.fields = {p.name, addr, tel, d.Text("Fax"), post, card, level, init, remark, L"100.0", L"0", L"",
                    d.Text("PersonNo"), sex.IsEmpty() ? CString(L"0") : sex, d.Text("BirthDay"), d.Text("QQ"),
                    d.Text("Email"), p.custCode};
    } else {
        // The supplier save's own order: QQ in place 3, mobile (kept as
        // Email) in 12.
        p.fields = {p.name, addr, tel, d.Text("QQ"), post, card, level, init, remark, L"100.0", L"0", L"",
                    d.Text("Email"), p.custCode};
    }
    p.initAmount = d.Number("InitAmount");
    p.initBal = d.Number("InitBalAmount");
    p.curAmount = d.Number("CurAmount");
    p.balance = d.Number("BalanceAmount");
    p.curID = d.Text("CurID");
    p.curName = d.Text("CurName");
    p.taxRate = d.Text("TaxRate");
    p.invoiceName = d.Text("InvoiceName");
    p.paymentTime = d.Text("PaymentTime");
    p.isBoth = d.Text("IsBoth");
    p.isClient = vel::packet::ToInt(d.Text("IsClient", L"1"), 0, "IsClient");
    p.clientNo = d.Text("ClientNo", L"1");
    // A row saved before machines were numbered: the sender is the envelope's.
    if (p.clientNo.IsEmpty()) p.clientNo = env.clientNo;
    const Json::Value& price = d.Value("CustPriceSet");
    // An object brings a price policy. Null or a string means there is none, and anything else
    // refuses the packet.
    if (price.isObject()) {
        const Fields ps(price, "CustPriceSet");
        p.hasPrice = true;
        p.price = {ps.Text("CompanySaleType"), ps.Text("PriceSet"), ps.Text("DiscountRate")};
    } else if (!price.isNull() && !price.isString()) {
        throw Refusal("CustPriceSet");
    }
    return p;
}

// Works on the packet read for its one step, as it is applied once.
int SavePartner(PartnerPacket& p, const Envelope& env)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    CCustomerBLL cust;
    CSupplierBll sup;
    // The CustType value of the row, used in each statement below so that a customer and a
    // supplier of the same name or code stay apart.
    const int type = p.customer ? 1 : 2;
    const CString local = p.customer ? cust.GetCustCodeByName(p.name) : sup.GetSupplierCodeByName(p.name);
    // The name is taken here by a partner with another code, or the packet has no code to compare.
    // If North is C2 here and arrives as C7 from machine 3, the newcomer is saved as North_3. The
    // same name with the same code is the same partner and keeps its name.
    if (!local.IsEmpty() && (p.custCode.IsEmpty() || local != p.custCode)) {
        CString renamed;
        renamed.Format(L"%s_%s", p.name.GetString(), p.clientNo.GetString());
        p.name = renamed;
        // Both copies must change: the list goes to the save, while p.name finds the row
        // afterwards.
        p.fields[0] = renamed;
    }
    // A partner held here already owes and holds what the bills and
    // receipts applied here moved; the packet's amounts are those of the
    // moment it was written, so a late or repeated copy keeps them.
    if (!p.custCode.IsEmpty()) {
        CppSQLite3Query q =
            db.QueryBound(L"SELECT CurAmount,BalanceAmount FROM T_Customer WHERE CustCode=? AND CustType=?",
                          {p.custCode, type});
        // Must run before the card's save and the update below, which would otherwise put the
        // packet's amounts over the local ones. The opening amounts are not kept this way and come
        // from the packet.
        if (!q.eof()) {
            p.curAmount = q.getFloatField(0, 0.0);
            p.balance = q.getFloatField(1, 0.0);
        }
    }
    CString code, error;
    int saved = 0;
    if (p.customer) {
        CStringArray arr;
        for (const CString& f : p.fields) arr.Add(f);
        saved = cust.SaveCustomer(code, error, arr);
    } else {
        saved = sup.SaveSupplier(code, error, p.fields);
    }
    if (!saved) {
        Log(L"ApplySyncFile CUST " + p.name + L" " + error);
        return 0;
    }
    // Finds the row by name and type, which is why a clashing name had to be changed before the
    // save. Amounts are written with two decimals.
    db.ExecBound(L"Update T_Customer set InitAmount=?,CurAmount=?,InitBalAmount=?,BalanceAmount=?,CurID=?,CurName=?,"
                 L"TaxRate=?,InvoiceName=?,PaymentTime=?,IsBoth=? where CustName=? And CustType=?",
                 {CppSQLite3Value::Fixed(p.initAmount, 2), CppSQLite3Value::Fixed(p.curAmount, 2),
                  CppSQLite3Value::Fixed(p.initBal, 2), CppSQLite3Value::Fixed(p.balance, 2), p.curID, p.curName,
                  p.taxRate, p.invoiceName, p.paymentTime, p.isBoth, p.name, type});
    if (p.hasPrice) {
        bool ok = false;
        if (p.customer) {
            CStringArray arr;
            arr.Add(p.name);
            for (const CString& f : p.price) arr.Add(f);
            ok = cust.SaveCustPriceSet(arr) != FALSE;
        } else {
            // The supplier's policy takes only PriceSet and DiscountRate; CompanySaleType is for
            // customers.
            ok = sup.SaveSupplierPriceSet({p.name, p.price[1], p.price[2]});
        }
        // A price policy that can't be written is logged, and the partner is still kept and
        // relayed.
        if (!ok) Log(p.customer ? L"写入客户价格策略失败！" : L"写入供应商价格策略失败！");
    }
    // Looked up by the final name because the packet may have come without a code.
    const CString savedCode = p.customer ? cust.GetCustCodeByName(p.name) : sup.GetSupplierCodeByName(p.name);
    db.ExecBound(L"Update T_Customer set IsClient=?,ClientNo=? where CustCode=? And CustType=?",
                 {p.isClient, p.clientNo, savedCode, type});
    // A failed relay fails the whole step, while the result of the call after it is not looked at.
    if (env.Relays() && !CVelDataCommon::MakeCustFile(savedCode, 1, env.dataKey)) return 0;
    CVelDataCommon::MakeMobCustFile(savedCode, 0);
    return 1;
}

Step ParsePartner(const Envelope& env)
{
    if (env.own) return [] { return 1; };
    auto p = std::make_shared<PartnerPacket>(VelMainBLLApplyPartnerRead(env));
    // A partner without a name can't be stored or found again, so the packet is answered as done.
    // Its values have been read by then, so malformed ones are still refused.
    if (p->name.IsEmpty()) return [] { return 1; };
    return [p, &env] { return SavePartner(*p, env); };
}

} // namespace

// One handler serves customers and suppliers; the packet's CustType tells them apart.
void AddPartnerHandlers(HandlerTable& t) { t.update.push_back({L"CUST", &ParsePartner, true}); }

} // namespace vel::apply
