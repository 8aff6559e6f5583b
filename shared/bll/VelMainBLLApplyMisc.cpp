// Received other stock in/out bills, extension field set-ups, contacts,
// communication records and category changes.
#include "VelMainBLLApply.h"

#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "ProductBLL.h"
#include "SupplierBll.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelMainBLL.h"

#include <memory>

namespace vel::apply {

namespace {

using vel::packet::ToInt;
using vel::packet::ToNumber;

// The step for a packet with nothing to apply. It returns 1, the same result as a finished step,
// so the packet counts as done and not as failed.
Step MiscNothing() { return [] { return 1; }; }

// One row of a stock in/out bill. The bill has no record of its own here: its head data (code,
// date, type, partner, user) is repeated in each row, and fileKey ties the rows together.
struct StockLine {
    CString fileKey, billCode, remark, changeDate, changeType, custCode, userID, prodID, prodItemID, relFileKey;
    double price = 0, count = 0;
};

// The bill's lines replace what this machine has of it, in the packet's one
// transaction: a line that fails leaves the bill as it was.
Step ParseStockChange(const Envelope& env)
{
    // The test for an empty array is also what lets the step below take lines->front().
    if (env.own || !env.data.isArray() || env.data.empty()) return MiscNothing();
    auto lines = std::make_shared<std::vector<StockLine>>();
    for (const Json::Value& v : env.data) {
        const Fields f(v, "stock line");
        StockLine l{f.Text("FileKey"),  f.Text("BillCode"), f.Text("Remark"),    f.Text("ChangeDate"),
                    f.Text("ChangeType"), f.Text("CustCode"), f.Text("UserID"), f.Text("ProdID"),
                    f.Text("ProdItemID"), f.Text("RelFileKey")};
        l.price = f.Number("Price");
        l.count = f.Number("Count");
        lines->push_back(l);
    }
    // The rows are held by a shared pointer because they must outlive the parse. env is captured
    // by reference, so the envelope has to live until the step has run.
    return [lines, &env] {
        CProductBLL prod;
        // The first row's key stands for the whole bill: the delete and both files written below
        // use it alone, so the rows of a packet have to share it. With three rows under one key,
        // the bill is removed once and then three rows are saved.
        const CString fileKey = lines->front().fileKey;
        prod.DeleteOtherStockBill(fileKey);
        for (const StockLine& l : *lines) {
            // The save works on its own copy of the key, so the received one stays as it was for
            // the log line.
            CString key = l.fileKey;
            if (!prod.SaveOtherStockItem(l.billCode, l.prodID, l.prodItemID, l.changeDate, l.changeType, l.remark,
                                         l.userID, l.custCode, l.relFileKey, l.count, l.price, key)) {
                Log(l.fileKey + L"COMDATA STOCKCHANGE ERROR FileKEy");
                return 0;
            }
        }
        if (env.Relays() && !CVelDataCommon::MakeStockChangeFile(fileKey, 1, env.dataKey)) return 0;
        // Written whether or not the envelope relays, and its result does not decide the step.
        CVelDataCommon::MakeMobStockChangeFile(fileKey);
        return 1;
    };
}

// A set-up row is found by bill type and field key together. The row's ExtendID is not taken from
// the packet but looked up here, and only for the relay.
Step ParseBillExtendSet(const Envelope& env)
{
    const Fields d(env.data);
    const CString billType = d.Text("BillType"), caption = d.Text("Caption"), fieldKey = d.Text("FieldKey");
    const int pageType = ToInt(d.Text("PageType", L"0"), 0, "PageType");
    const int decimals = ToInt(d.Text("DecimalDot", L"0"), 0, "DecimalDot");
    const int isFee = ToInt(d.Text("IsFee", L"0"), 0, "IsFee");
    const int isShow = ToInt(d.Text("IsShow", L"0"), 0, "IsShow");
    if (env.own) return MiscNothing();
    return [=, &env] {
        // Has to come before the update, which changes existing rows only and adds none.
        CVelMainBLL::InitBillExtendSet(billType);
        CDBAdapter::GetInstance()->ExecBound(
            L"Update T_BillExtendSet SET Caption=?,PageType=?,DecimalDot=?,IsFee=?,IsShow=? where BillType=? And "
            L"FieldKey=?",
            {caption, pageType, decimals, isFee, isShow, billType, fieldKey});
        CString extendID = CDBAdapter::GetInstance()->ScalarBound(
            L"SELECT ExtendID FROM T_BillExtendSet WHERE BillType=? AND FieldKey=?", {billType, fieldKey});
        // When no row matches the bill type and field key, extendID is empty: nothing is passed on
        // and the step still counts as done.
        if (env.Relays() && !extendID.IsEmpty() && !CVelDataCommon::MakeBillExtendSetFile(extendID, 1, env.dataKey))
            return 0;
        return 1;
    };
}

// A code that is not in T_Customer gives no "1" either, so its contact goes to the supplier's
// save.
bool IsCustomerCode(const CString& code)
{
    return CDBAdapter::GetInstance()->ScalarBound(L"select CustType from T_Customer where CustCode=?", {code}) == L"1";
}

Step ParseContact(const Envelope& env)
{
    const Fields d(env.data);
    const CString code = d.Text("CompanyCode"), contact = d.Text("ContactName");
    // The saves take a contact id first: a received contact has none here and
    // is matched by telephone or name within its partner.
    auto fields = std::make_shared<std::vector<CString>>(std::vector<CString>{
        L"", d.Text("CompanyName"), contact, d.Text("ContactPhone"), d.Text("ContactBirth", L"1984-01-01"),
        d.Text("ContactQQ", L"0"), d.Text("IsSendMsg", L"0")});
    // The result is dropped: the call is there for its check of the value, and the saves get the
    // text. Index 6 is IsSendMsg, so this index has to follow any change in the order of the list
    // above.
    ToInt((*fields)[6], 0, "IsSendMsg");
    if (env.own) return MiscNothing();
    return [code, contact, fields, &env] {
        CString error;
        int saved = 0;
        if (IsCustomerCode(code)) {
            CStringArray arr;
            // The customer's save takes a CStringArray and the supplier's a vector, both with the
            // fields in the same order.
            for (const CString& f : *fields) arr.Add(f);
            saved = CCustomerBLL().SaveContact(error, arr);
        } else {
            saved = CSupplierBll().SaveContact(error, *fields);
        }
        if (!saved) {
            Log(L"ApplySyncFile CUSTCONTACT " + error);
            return 0;
        }
        // The relay names the contact by partner code and contact name, since the packet brings no
        // contact id.
        if (env.Relays() && !CVelDataCommon::MakeCustContactFile(code, contact, 1, env.dataKey)) return 0;
        return 1;
    };
}

struct CommPacket {
    CString code, fileKey, company, content, date, after, contact;
    int status = 0;
};

// Kept under the sender's key, customer's and supplier's alike, so that a
// later copy of the record replaces it.
int SaveCommunication(const CommPacket& c)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    // These values stay, id 0 and an empty telephone, when the partner has no contact of that
    // name. The record is saved all the same.
    int contactID = 0;
    CString phone;
    {
        // Of several contacts with the same name the lowest ID is taken. The enclosing block ends
        // the query before the writes below begin.
        CppSQLite3Query q = db.QueryBound(
            L"select ID,ContactPhone from T_Contact where CompanyCode=? And ContactName=? order by ID limit 1",
            {c.code, c.contact});
        if (!q.eof()) {
            contactID = q.getIntField(0, 0);
            phone = q.getStringField(1, L"");
        }
    }
    // The update passes with a result of 0 too, while the insert below must give more than 0. An
    // update leaves CreateDate and LastUpdateDate as they are.
    if (db.ScalarBound(L"select count(1) from T_Communicate where FileKey=?", {c.fileKey}) != L"0")
        return db.ExecBound(L"Update T_Communicate set CompanyCode=?,CompanyName=?,ComContent=?,ComDate=?,ContactID=?,"
                            L"ContactName=?,ContactTel=?,ComAfter=?,Status=? where FileKey=?",
                            {c.code, c.company, c.content, c.date, contactID, c.contact, phone, c.after, c.status,
                             c.fileKey}) >= 0;
    const CString now = CUtil::GetCurDateTimeString();
    return db.ExecBound(L"Insert into T_Communicate(FileKey,CompanyCode,CompanyName,ComContent,ComDate,ContactID,"
                        L"ContactName,ContactTel,ComAfter,Status,CreateDate,LastUpdateDate) "
                        L"values(?,?,?,?,?,?,?,?,?,?,?,?)",
                        {c.fileKey, c.code, c.company, c.content, c.date, contactID, c.contact, phone, c.after,
                         c.status, now, now}) > 0;
}

Step ParseCommunication(const Envelope& env)
{
    const Fields d(env.data);
    auto c = std::make_shared<CommPacket>();
    c->code = d.Text("CompanyCode");
    c->fileKey = d.Text("FileKey");
    c->company = d.Text("CompanyName");
    c->content = d.Text("ComContent");
    c->date = d.Text("ComDate", CUtil::GetCurDateTimeString().Left(10));
    c->after = d.Text("ComAfter");
    c->status = ToInt(d.Text("Status", L"0"), 0, "Status");
    c->contact = d.Text("ContactName");
    if (env.own) return MiscNothing();
    return [c, &env] {
        // The key has to be set before the save, which looks for an existing record by it. As c is
        // shared, the log and the relay below then name the record by this same key.
        if (c->fileKey.IsEmpty()) c->fileKey = CUtil::GetMiliSecondTime();
        if (!SaveCommunication(*c)) {
            Log(L"ApplySyncFile CUSTCOMM " + c->fileKey);
            return 0;
        }
        if (env.Relays() && !CVelDataCommon::MakeCustCommFile(c->fileKey, 1, env.dataKey)) return 0;
        return 1;
    };
}

Step ParseChangeType(const Envelope& env)
{
    const Fields d(env.data);
    CString ids = d.Text("ProdIDs"), type = d.Text("TypeID");
    ids.Trim();
    type.Trim();
    if (env.own) return MiscNothing();
    return [ids, type, &env] {
        // An ids or type text of one character or none skips the change here, but the packet is
        // still relayed. When the change is tried, a result of 0 fails the step just as a negative
        // one does.
        if (ids.GetLength() > 1 && type.GetLength() > 1 && CProductBLL().MuChangeProdType(ids, type) <= 0) return 0;
        if (env.Relays() && !CVelDataCommon::MakeChangeProdType(ids, type, 1, env.dataKey)) return 0;
        return 1;
    };
}

// A packet without Times counts as 1, while missing prices count as 0.
struct ServiceItem {
    CString id, code, name, typeID, remark;
    int serType = 0;
    double sale = 0, cost = 0, times = 1;
};

// A service item keeps its id on every machine: inserted once, updated
// afterwards.
Step ParseServiceItem(const Envelope& env)
{
    const Fields d(env.data);
    auto s = std::make_shared<ServiceItem>();
    s->serType = ToInt(d.Text("SerType", L"0"), 0, "SerType");
    s->id = d.Text("ServiceID");
    s->code = d.Text("ServiceCode");
    s->name = d.Text("ServiceName");
    s->typeID = d.Text("TypeID");
    s->sale = ToNumber(d.Text("SalePrice", L"0"), "SalePrice");
    s->cost = ToNumber(d.Text("CostPrice", L"0"), "CostPrice");
    s->times = ToNumber(d.Text("Times", L"1"), "Times");
    s->remark = d.Text("Remark");
    // An item without an id could not be matched again later, so it is neither saved nor passed
    // on.
    if (env.own || s->id.IsEmpty()) return MiscNothing();
    return [s, &env] {
        // The same save as the item editor's, so that both machines hold the
        // same row (hours with their decimals, the code in the search code).
        CString id = s->id;
        if (!CCustomerBLL().SaveService(s->serType, s->name, s->code, s->typeID, s->remark, s->sale, s->cost, s->times,
                                        id))
            return 0;
        // Relayed under the id as received, not under the local copy handed to the save.
        if (env.Relays() && !CVelDataCommon::MakeServiceItemFile(s->id, 1, env.dataKey)) return 0;
        return 1;
    };
}

} // namespace

// Enters each packet type with its parse function, which reads the envelope at once and returns
// the step that does the writing. Deletions are kept in a separate list: that of a STOCKCHANGE
// bill is entered by AddDeleteHandlers under the same type name.
void AddMiscHandlers(HandlerTable& t)
{
    t.update.push_back({L"SERITEM", &ParseServiceItem});
    t.update.push_back({L"STOCKCHANGE", &ParseStockChange});
    t.update.push_back({L"BILLEXTEND", &ParseBillExtendSet});
    t.update.push_back({L"CUSTCONTACT", &ParseContact});
    t.update.push_back({L"CUSTCOMM", &ParseCommunication});
    t.update.push_back({L"CHANGETYPE", &ParseChangeType});
}

} // namespace vel::apply
