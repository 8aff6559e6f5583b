// Received purchase orders, sale orders and quotations, and order closes:
// an own packet takes the final number over, a foreign one is saved whole
// through the module's save, stamped with its origin and passed on by the
// host.
#include "VelMainBLLApply.h"

#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "SupplierBll.h"
#include "VelDataCommon.h"

#include <cwchar>
#include <memory>

namespace vel::apply {

namespace {

// Turns a received order packet into a Step in two phases. Parsing reads and checks the packet
// without touching the database and throws Refusal on data it can't use, so a refused packet has
// written nothing. The returned step then does the database work and answers 1 when done or 0 when
// a save or relay failed. One set of code serves the three order types, steered by constant
// records that hold table names, statements and relay function. The steps for foreign packets hold
// the envelope by reference, so it must outlive them.
enum class OrderWhich { Pur, Sale, Offer };

// What differs between the three order types. The constants below are passed as template arguments
// by reference, so they must stay at namespace scope.
struct OrderKind {
    OrderWhich which;
    LPCTSTR table, idColumn;
    LPCTSTR renameHead, renameLines; // (final number, id)
    int codeType;
    int (*relay)(CString, int, CString);
};

// The rename statements are kept whole for each type because the columns differ: purchase lines
// hold the number in PurBillCode, the other two in BillCode.
const OrderKind kPurOrderKind = {OrderWhich::Pur, L"T_PurOrderMain", L"PurID",
                                 L"Update T_PurOrderMain set BillCode=? where PurID=?",
                                 L"Update T_PurOrderItem set PurBillCode=? where PurID=?", 15,
                                 &CVelDataCommon::MakePurOrderFile};
const OrderKind kSaleOrderKind = {OrderWhich::Sale, L"T_SaleOrderMain", L"OrderID",
                                  L"Update T_SaleOrderMain set BillCode=? where OrderID=?",
                                  L"Update T_SaleOrderItem set BillCode=? where OrderID=?", 16,
                                  &CVelDataCommon::MakeSaleOrderFile};
const OrderKind kOfferKind = {OrderWhich::Offer, L"T_SaleOfferMain", L"SaleID",
                              L"Update T_SaleOfferMain set BillCode=? where SaleID=?",
                              L"Update T_SaleOfferItem set BillCode=? where SaleID=?", 18,
                              &CVelDataCommon::MakeSaleOfferFile};

// Line members in the order of the save's line record.
const char* const kOrderLine[] = {"ProdName",          "ProdProperty", "ProdUnitCode", "ProdShowUnitCode",
                                  "Coefficient",       "ProdCount",    "ProdShowCount", "ProdPrice",
                                  "ProdShowPrice",     "ProdDiscountRate", "ProdDiscountPrice", "ProdAmount",
                                  "Remark",            "ProdPicture",  "ProdItemID"};
// ReadOrder copies these by position into a record of 14, so their number and order must fit that
// size. ProdName must stay first and the two unit codes in places 2 and 3, since SaveForeignOrder
// reaches them by index, here and in the order list above.
const char* const kOfferLine[] = {"ProdName",  "ProdProperty",  "ProdUnitCode", "ProdShowUnitCode", "Coefficient",
                                  "ProdCount", "ProdShowCount", "ProdPrice",    "ProdShowPrice",    "ProdAmount",
                                  "Remark",    "ProdPicture",   "ProdItemID",   "ProdID"};
// Quotation lines are checked against this list too, though they store no discount members; a
// member that is absent is passed over.
const char* const kOrderNumbers[] = {"Coefficient",   "ProdCount",        "ProdShowCount",     "ProdPrice",
                                     "ProdShowPrice", "ProdDiscountRate", "ProdDiscountPrice", "ProdAmount"};

// An order as read from its packet. For an own packet only the kind, the two numbers and the file
// key are filled.
struct OrderPacket {
    const OrderKind* kind = nullptr;
    CString billCode, fileKey, clientBillCode, companyName, billDate, stampClientNo;
    // SaveForeignOrder puts the local id and the number in front, so the company name ends up in
    // place 2.
    std::vector<CString> main; // from index 2 on
    std::vector<std::vector<CString>> lines;
    Json::Value extend;
    std::vector<Json::Value> lineExtends;
    std::vector<CString> lineStatuses; // a sale order's, by line
};

// Reads and checks everything the step will need, so that bad numbers or lists are refused before
// the first write.
OrderPacket ReadOrder(const OrderKind& kind, const Envelope& env)
{
    const Fields d(env.data);
    OrderPacket o;
    o.kind = &kind;
    o.billCode = d.Text("BillCode");
    o.fileKey = d.Text("FileKey");
    o.clientBillCode = d.Text("ClientBillCode");
    // An own order is already stored here, and the number takeover needs no more than these three
    // texts.
    if (env.own) return o;

    o.companyName = d.Text("CompanyName");
    o.billDate = d.Text("BillDate");
    o.stampClientNo = d.Text("ClientNo", L"1");
    o.main = {o.companyName, o.billDate, d.Text("Remark"), d.Text("SendAddr"), d.Text("UserName"),
              d.Text("BillAmount"), d.Text("DiscountRate"), d.Text("DiscountAmount")};
    for (const char* m : {"BillAmount", "DiscountRate", "DiscountAmount"}) CheckNumber(d.Text(m), m);
    const bool offer = kind.which == OrderWhich::Offer;
    if (offer) {
        // A quotation's record ends in three values and an order's in four, so with the id and
        // number in front they come to 13 and 14 places.
        o.main.insert(o.main.end(), {L"1", L"1", o.fileKey});
    } else {
        CheckNumber(d.Text("GetAmount"), "GetAmount");
        // The result is dropped; the call is there for its check, and the text itself goes into
        // the record below.
        vel::packet::ToInt(d.Text("OrderStatus", L"3"), 3, "OrderStatus");
        CString account;
        const Json::Value& money = d.Value("RecData");
        if (money.isArray()) {
            // The record has one place for an account, so the last entry's name stays: entries on
            // accounts A and B leave B.
            for (const Json::Value& e : money) account = Fields(e, "RecData").Text("AccountName");
        } else if (!money.isNull() && !money.isString()) {
            // A string in place of the list counts as no payments, while a number or an object is
            // refused.
            throw Refusal("RecData is not a list");
        }
        o.main.insert(o.main.end(), {d.Text("GetAmount"), o.fileKey, account, d.Text("OrderStatus", L"3")});
    }

    const Json::Value& lines = d.Value("BillData");
    if (!lines.isNull() && !lines.isArray()) throw Refusal("BillData is not a list");
    for (const Json::Value& e : lines) {
        const Fields l(e, "line");
        // An order line has the 15 members of kOrderLine plus the product's code or id in place 15
        // and RowID in 16.
        std::vector<CString> rec(offer ? 14 : 17);
        // A line without a product name is still added, as an empty record. That keeps the
        // positions of lines and statuses equal, and the later loops skip it by its empty first
        // place.
        if (!l.Text("ProdName").IsEmpty()) {
            if (offer) {
                for (size_t i = 0; i < std::size(kOfferLine); ++i) rec[i] = l.Text(kOfferLine[i]);
            } else {
                for (size_t i = 0; i < std::size(kOrderLine); ++i) rec[i] = l.Text(kOrderLine[i]);
                rec[15] = l.Text(kind.which == OrderWhich::Pur ? "ProdCode" : "ProdID");
                rec[16] = l.Text("RowID");
            }
            for (const char* n : kOrderNumbers)
                if (l.Has(n)) CheckNumber(l.Text(n), n);
        }
        // Pushed for nameless lines too, so index i means the same line in both lists.
        if (kind.which == OrderWhich::Sale) o.lineStatuses.push_back(l.Text("OrderStatus"));
        o.lines.push_back(std::move(rec));
    }
    if (!offer) {
        o.extend = d.Value("BillExtend");
        if (!o.extend.isNull() && !o.extend.isObject() && !o.extend.isString()) throw Refusal("BillExtend");
        // A string here stands for no extension values, so the save gets a null value instead.
        if (o.extend.isString()) o.extend = Json::Value();
    }
    if (kind.which == OrderWhich::Sale) {
        const Json::Value& ext = d.Value("BillListExtend");
        if (ext.isArray())
            for (const Json::Value& e : ext) o.lineExtends.push_back(e);
        else if (!ext.isNull() && !ext.isString())
            throw Refusal("BillListExtend is not a list");
    }
    return o;
}

// Gives the order this machine sent the number it came back with. A missing file key or an order
// not found here is no failure: there is nothing to rename, and the answer is 1.
int TakeOrderNumberOver(const OrderPacket& o)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const OrderKind& k = *o.kind;
    if (o.fileKey.IsEmpty()) return 1;
    // An empty text converts to 0, which the next test treats as not found.
    const int id = static_cast<int>(
        std::wcstol(CVelDataCommon::GetFieldByFileKey(o.fileKey, k.table, k.idColumn).GetString(), nullptr, 10));
    if (id <= 0) return 1;
    db.ExecBound(k.renameHead, {o.billCode, id});
    db.ExecBound(k.renameLines, {o.billCode, id});
    // Quotations stop here, and so does an order whose number did not change. Otherwise a sale
    // order entered as L12 and returned as 345 has its receipts and extension rows moved from L12
    // to 345 below.
    if (k.which == OrderWhich::Offer || o.clientBillCode.IsEmpty() || o.clientBillCode == o.billCode) return 1;
    // The deposit and the extension values follow the order's number.
    for (LPCTSTR sql :
         {L"Update T_Receipts set BillCode=? where BillCode=?", L"Update T_ReceiptsMain set BillCode=? where BillCode=?",
          L"Update T_BillExtend set BillID=? where BillID=?", L"Update T_BillListExtend set BillID=? where BillID=?"})
        db.ExecBound(sql, {o.billCode, o.clientBillCode});
    return 1;
}

// Takes the packet by value because the unit codes in its lines are overwritten. Database order
// matters: partner first, then the save, then line statuses and stamp, and the relay last.
int SaveForeignOrder(OrderPacket o, const Envelope& env)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const OrderKind& k = *o.kind;
    // The first argument is true for sale orders and quotations, whose partner is a customer, and
    // false for purchase orders.
    if (!EnsurePartner(k.which != OrderWhich::Pur, o.companyName)) return 0;

    // The file key finds an earlier copy of the same order. An id of 0 marks the order as new, and
    // its local number then stays empty.
    CString localID = CVelDataCommon::GetFieldByFileKey(o.fileKey, k.table, k.idColumn);
    CString localNumber;
    if (o.fileKey.IsEmpty() || localID.IsEmpty() || localID == L"0")
        localID = L"0";
    else
        localNumber = db.ScalarBound(CString(L"SELECT BillCode FROM ") + k.table + L" WHERE " + k.idColumn + L"=?",
                                     {static_cast<int>(std::wcstol(localID.GetString(), nullptr, 10))});
    CString number = NumberForReceived(k.codeType, localNumber, o.billCode, o.clientBillCode, o.billDate);

    std::vector<CString> main = {localID, number};
    main.insert(main.end(), o.main.begin(), o.main.end());
    CCustomerBLL cust;
    for (auto& line : o.lines) {
        if (line[0].IsEmpty()) continue;
        // The packet carries unit codes; each is replaced by what GetUnitName finds for it before
        // the lines reach the save.
        line[2] = cust.GetUnitName(line[2]);
        line[3] = cust.GetUnitName(line[3]);
    }
    CString error;
    CString saved;
    if (k.which == OrderWhich::Pur) {
        CSupplierBll sup;
        saved = sup.SavePurOrder(error, number, main, o.lines, o.extend);
    } else if (k.which == OrderWhich::Sale) {
        saved = cust.SaveSaleOrderBill(main, o.lines, o.extend, o.lineExtends, error, number);
    } else {
        saved = cust.SaveSaleOfferBill(main, o.lines, error);
    }
    // The answer is the saved order's id as text, used as OrderID below; empty or 0 means the save
    // failed.
    if (saved.IsEmpty() || saved == L"0") {
        Log(L"ApplySyncFile: the order was not saved " + number + L" " + error);
        return 0;
    }
    // The save starts every line as new; a submitted order's lines must
    // keep the sender's status to be shipped here as there.
    for (size_t i = 0; i < o.lineStatuses.size() && i < o.lines.size(); ++i) {
        // Statuses are read for sale orders alone, so for the other two types the loop ends at
        // once.
        if (o.lines[i][0].IsEmpty() || o.lineStatuses[i].IsEmpty()) continue;
        CString rowID = o.lines[i][16];
        // A line without RowID is sought as file key, dash and zero-based position, nameless lines
        // counted: key K and the third line give K-2. The update matches only if the stored row
        // carries the same text.
        if (rowID.IsEmpty()) rowID.Format(L"%s-%d", o.fileKey.GetString(), static_cast<int>(i));
        db.ExecBound(L"UPDATE T_SaleOrderItem SET OrderStatus=? WHERE OrderID=? AND RowID=?",
                     {static_cast<int>(std::wcstol(o.lineStatuses[i].GetString(), nullptr, 10)),
                      static_cast<int>(std::wcstol(saved.GetString(), nullptr, 10)), rowID});
    }
    CString stamp;
    // A table name can't be a bound parameter, so it is formatted in from the constant, while the
    // values stay bound.
    stamp.Format(L"Update %s set ClientNo=?,ClientBillCode=? where BillCode=?", k.table);
    db.ExecBound(stamp, {o.stampClientNo, o.clientBillCode, number});
    // Comes after the stamp, so the origin is already in the row when the relay function is called
    // by number.
    if (env.Relays() && !k.relay(number, 1, env.dataKey)) return 0;
    return 1;
}

// The kind is a template argument so that each type yields a plain function for the handler table.
// The packet is read here, not in the step, and shared with it by pointer.
template <const OrderKind& K>
Step ParseOrder(const Envelope& env)
{
    auto o = std::make_shared<OrderPacket>(ReadOrder(K, env));
    if (env.own) return [o] { return TakeOrderNumberOver(*o); };
    return [o, &env] { return SaveForeignOrder(*o, env); };
}

// The statements and relay function of one close type; both statements bind the file key alone.
struct CloseKind {
    LPCTSTR closeHead, closeLines;
    int (*relay)(CString, CString);
};

// The lines have no file key of their own and are found through the head's id. Closing the head
// first leaves its FileKey unchanged, so the subquery still finds it.
const CloseKind kPurClose = {
    L"UPDATE T_PurOrderMain SET OrderStatus=5 WHERE FileKey=?",
    L"UPDATE T_PurOrderItem SET OrderStatus=5 WHERE PurID IN (SELECT PurID FROM T_PurOrderMain WHERE FileKey=?)",
    &CVelDataCommon::MakePurOrderClosedFile};
const CloseKind kSaleClose = {
    L"UPDATE T_SaleOrderMain SET OrderStatus=5 WHERE FileKey=?",
    L"UPDATE T_SaleOrderItem SET OrderStatus=5 WHERE OrderID IN (SELECT OrderID FROM T_SaleOrderMain WHERE FileKey=?)",
    &CVelDataCommon::MakeSaleOrderClosedFile};

template <const CloseKind& K>
Step ParseClose(const Envelope& env)
{
    const CString fileKey = Fields(env.data).Text("FileKey");
    // A close this machine sent, or one that names no order, is answered as done without a write.
    if (env.own || fileKey.IsEmpty()) return [] { return 1; };
    // The key is copied into the step, but the envelope is only referenced.
    return [fileKey, &env] {
        CDBAdapter& db = *CDBAdapter::GetInstance();
        db.ExecBound(K.closeHead, {fileKey});
        db.ExecBound(K.closeLines, {fileKey});
        if (env.Relays() && !K.relay(fileKey, env.dataKey)) return 0;
        return 1;
    };
}

} // namespace

// The text is the packet name that leads to the handler. Orders set the third member to true and
// closes leave it at its default.
void AddOrderHandlers(HandlerTable& t)
{
    t.update.push_back({L"PURORDER", &ParseOrder<kPurOrderKind>, true});
    t.update.push_back({L"SALEORDER", &ParseOrder<kSaleOrderKind>, true});
    t.update.push_back({L"SALEOFFER", &ParseOrder<kOfferKind>, true});
    t.update.push_back({L"PURORDERCLOSED", &ParseClose<kPurClose>});
    t.update.push_back({L"SALEORDERCLOSED", &ParseClose<kSaleClose>});
}

} // namespace vel::apply
