// Saving a purchase bill: the header, the lines with their stock, cost and
// the purchase orders they receive against, the payment made with the bill,
// the supplier's amounts, the extension values, the numbering and the
// packets. The save runs whole inside the caller's transaction and never
// ends it: on failure it answers "0" and the caller's rollback leaves
// nothing behind (packets and mobile records are published only at commit).
#include "BillNumbers.h"
#include "SupplierBll.h"

#include "SupplierBllPurCommon.h"
#include "SupplierBllSupCommon.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "JsonHelper.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <cmath>
#include <cwchar>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

CDBAdapter& SupplierBllPurSaveDb() { return *CDBAdapter::GetInstance(); }

const int kPurBillKind = 2;  // bill numbering of purchase bills
const int kPaymentKind = 6;  // bill numbering of payments
const int kSupplierBllPurSavePurPayment = 2;   // payment made with the bill
const int kSupplierBllPurSaveFromBalance = 19; // the part of it taken from the prepaid balance
// Order states written when goods are received: partly as soon as a bill line is booked against an
// order line, received once no line of the order is short.
const int kSupplierBllPurSaveOrderPartly = 1;
const int kSupplierBllPurSaveOrderReceived = 5;
const LPCTSTR kPurchaseIn = L"采购进货";

// A step that failed: the message, or none to keep the error text as it is.
struct SaveFailed {
    CString message;
    // When set, SavePurBill's handler leaves strError as it stands instead of overwriting it with
    // an empty message.
    bool keepText = false;
};
// Meant for the steps inside SavePurBill's try block, whose first handler catches SaveFailed. The
// throw also unwinds the lookup scope, so its thread pointer is cleared on failure too.
[[noreturn]] void SupplierBllPurSaveFail(LPCTSTR message) { throw SaveFailed{message, false}; }
const wchar_t kBillNotFinite[] = L"单据中的数量、价格或金额不是有效的数字！";
[[noreturn]] void FailQuietly() { throw SaveFailed{CString(), true}; }

using vel::purchase::Field;
using vel::purchase::Num;
using vel::purchase::UnitID;
// Ids travel as text, and both an empty text and "0" stand for no record. Test ids through here,
// since comparing with one of the two forms misses the other.
bool NoId(const CString& s) { return s.IsEmpty() || s == L"0"; }
CString Now() { return CUtil::GetCurDateTimeString(1); }

int SupplierBllPurSaveIsClientValue()
{
    const CString v = CUtil::GetMemoryValue(L"_ISCLIENT");
    return v.IsEmpty() ? 0 : vel::cust::ToInt(v);
}

void SupplierBllPurSaveLogFailure(LPCTSTR what, const CString& sql) { CSuperLog::WriteLog(CString(what) + sql, 1, true); }

// Runs the kept statement; a failure is logged after the message, with the
// row it was for.
bool SupplierBllPurSaveExecBound(LPCTSTR sql, std::initializer_list<CppSQLite3Value> values, LPCTSTR failure,
                                 const CString& row)
{
    // A negative result is the failure sign. A statement that changes no row gives 0 and still
    // counts as success.
    if (SupplierBllPurSaveDb().ExecBound(sql, values) >= 0) return true;
    SupplierBllPurSaveLogFailure(failure, CString(sql) + L" " + row);
    return false;
}

// The fees of the bill spread over its lines: each line's unit cost rises by
// this fraction. Fee amounts are in their accounts' currencies.
double FeeRatio(const Json::Value& extend, double dAfterDiscount, double dRate)
{
    if (extend.isNull() || !extend.isObject() || !extend.isMember("Fee") || extend["Fee"].isNull()) return 0;
    // Without an amount to spread over, the division at the end would have no finite result.
    if (!(std::fabs(static_cast<float>(dAfterDiscount)) > 0.00000001)) return 0;
    const Json::Value& fees = extend["Fee"];
    CSuperLog::WriteLog(CJsonHelper::JsonValue2CString(fees), 1, true);
    if (!fees.isArray()) return 0;
    double sum = 0;
    for (const Json::Value& fee : fees) {
        // A missing key of a const Json::Value reads as null and then as an empty text, so an
        // entry without IsFee is passed over like one marked otherwise.
        if (!fee.isObject() || fee["IsFee"].asString() != "1") continue;
        const double value = std::wcstod(CString(fee["Value"].asString()).GetString(), nullptr);
        if (value == 0) continue;
        // The account's rate takes the fee to the shop's currency and dividing by dRate takes it
        // on to the bill's, the currency of dAfterDiscount. The key's spelling "AccoutName" must
        // match the incoming JSON.
        sum += value * CVelDataCommon::GetAccountRateByName(CString(fee["AccoutName"].asString())) / dRate;
    }
    return sum / dAfterDiscount;
}

// What every line of one bill looks up, read once per bill: unit ids by
// name and the type flags of the lines' existing products. Set while
// SavePurBill writes its lines; other callers of InsertPurchaseItem read
// per line.
struct SupplierBllPurSaveLookups {
    std::map<CString, CString> unitIDs;
    std::map<std::pair<std::wstring, std::wstring>, CString> typeFlags; // of every product asked for
    // Remembers which products were queried, so that one without a matching row is answered with
    // "0" from memory instead of being read again.
    std::set<std::wstring> asked;
};
// Null means that no bill is being saved on this thread, and the readers below then go to the
// database. Being per thread, it never shows one save's lookups to another thread.
thread_local SupplierBllPurSaveLookups* tlsPurSaveLookups = nullptr;

// Holds the lookups for one save and publishes them through the thread pointer. The destructor
// sets that pointer to null and not to an earlier value, so two scopes must not be nested on one
// thread.
class SupplierBllPurSaveLookupScope {
public:
    explicit SupplierBllPurSaveLookupScope(const std::vector<std::vector<CString>>& lines)
    {
        Json::Value ids(Json::arrayValue);
        for (const std::vector<CString>& line : lines) {
            const CString prod = Field(line, 15);
            // Skips rows without a name, as SavePurBill does, lines whose product is yet to be
            // created, and repeated products, for which insert reports false. New products
            // therefore stay out of asked, and GetProdTypeFlag reads them after AddPurStock has
            // made them.
            if (Field(line, 0).IsEmpty() || NoId(prod) || !m_lookups.asked.insert(prod.str()).second) continue;
            ids.append(prod.ToUtf8());
        }
        if (!ids.empty()) {
            // The ids go in as one JSON array, so a single bound parameter serves any number of
            // products.
            CppSQLite3Query q = SupplierBllPurSaveDb().QueryBound(
                L"SELECT A.ProdID,IFNULL(B.ProdItemID,''),(A.TypeFlag | IFNULL(B.TypeFlag,0)) FROM T_Prod A LEFT JOIN "
                L"T_ProdItem B ON A.ProdID=B.ProdID WHERE A.ProdID IN (SELECT value FROM json_each(?))",
                {CString(CJsonHelper::JsonValue2CString(ids))});
            // A product with items gives one row per item, hence the key of product and item id.
            // emplace keeps the first row of a repeated key, in line with the LIMIT 1 of the
            // single read in GetProdTypeFlag.
            for (; !q.eof(); q.nextRow())
                m_lookups.typeFlags.emplace(std::make_pair(q.getStringField(0, L"").str(), q.getStringField(1, L"").str()),
                                            q.getStringField(2, L"0"));
        }
        // Set last on purpose: if the query throws, the destructor of this half-built object does
        // not run, and a pointer set earlier would be left dangling.
        tlsPurSaveLookups = &m_lookups;
    }
    ~SupplierBllPurSaveLookupScope() { tlsPurSaveLookups = nullptr; }
    // A copy would clear the shared pointer when it is destroyed, while the first scope is still
    // in use.
    SupplierBllPurSaveLookupScope(const SupplierBllPurSaveLookupScope&) = delete;
    SupplierBllPurSaveLookupScope& operator=(const SupplierBllPurSaveLookupScope&) = delete;

private:
    SupplierBllPurSaveLookups m_lookups;
};

// Asks for each unit name once per bill, then answers from the map, an empty result included.
// Outside a save it passes straight through to UnitID.
CString SupplierBllPurSaveUnitID(const CString& name)
{
    if (!tlsPurSaveLookups) return UnitID(name);
    auto it = tlsPurSaveLookups->unitIDs.find(name);
    if (it == tlsPurSaveLookups->unitIDs.end()) it = tlsPurSaveLookups->unitIDs.emplace(name, UnitID(name)).first;
    return it->second;
}

} // namespace

// Joins the flag bits of product and item with a bitwise or: 8 and 1 give 9. An unknown product,
// an unmatched item or a failed read gives "0", so a caller cannot tell an error from a product
// without flags.
CString CSupplierBll::GetProdTypeFlag(LPCTSTR szProdID, LPCTSTR szProdItemID)
{
    const CString prod = szProdID ? szProdID : L"";
    if (prod.IsEmpty()) return L"0";
    // The test is on asked and not on typeFlags, so products the bill itself created fall through
    // to the database read below.
    if (tlsPurSaveLookups && tlsPurSaveLookups->asked.count(prod.str())) {
        const auto it = tlsPurSaveLookups->typeFlags.find({prod.str(), szProdItemID ? szProdItemID : L""});
        return it == tlsPurSaveLookups->typeFlags.end() ? CString(L"0") : it->second;
    }
    try {
        // The product list view's value, read from its base tables.
        CppSQLite3Query q = SupplierBllPurSaveDb().QueryBound(
            L"SELECT (A.TypeFlag | IFNULL(B.TypeFlag,0)) FROM T_Prod A LEFT JOIN T_ProdItem B ON A.ProdID=B.ProdID "
            L"WHERE A.ProdID=? AND IFNULL(B.ProdItemID,'')=? LIMIT 1",
            {prod, CString(szProdItemID ? szProdItemID : L"")});
        return q.eof() ? CString(L"0") : CString(q.getStringField(0, L"0"));
    } catch (...) {
        return L"0";
    }
}

// Returns the given number if no purchase bill holds it, otherwise the first free one the counter
// offers. On an edit it has to run after the old bill is deleted, or the bill would collide with
// itself.
CString CSupplierBll::GetUniquePurBillCode(LPCTSTR szBillCode, LPCTSTR szBillDate)
{
    CDBAdapter& db = SupplierBllPurSaveDb();
    CString code = szBillCode ? szBillCode : L"";
    for (;;) {
        // A count that cannot be read counts as none, as it always did.
        CString taken;
        try {
            taken = db.ScalarBound(L"select count(1) from T_Purchase where BillCode = ?;", {code}, L"0");
        } catch (CppSQLite3Exception&) {
            taken = L"0";
        }
        if (taken == L"0") return code;
        // The counter is moved on before a new number is asked for; the loop depends on this to
        // get past a number that is taken.
        db.IncBillCodeNo(kPurBillKind, szBillDate, 0);
        code = db.GetNewBillCode(kPurBillKind, szBillDate, 0);
    }
}

// Writes the header and returns its new PurID, or an empty text on failure. OweAmount is derived
// here: 1000 after discount, 300 paid with the bill and 200 paid later leave 500. SavePurBill
// passes the fee ratio as dAvgCost, which is the fraction the AvgCost column then holds.
CString CSupplierBll::InsertPurchase(LPCTSTR szBillCode, LPCTSTR szBillDate, LPCTSTR szCompanyCode,
                                     LPCTSTR szCompanyName, LPCTSTR szUserName, LPCTSTR szRemark, LPCTSTR szSendAddr,
                                     double dBillAmount, double dDiscountAmount, double dDiscountRate,
                                     double dGetAmount, double dPayBillGetAmount, double dAvgCost, double dBalAmount)
{
    CDBAdapter& db = SupplierBllPurSaveDb();
    const int userID = vel::supplier::UserID(szUserName);
    const CString now = Now();
    using V = CppSQLite3Value;
    // The fee ratio keeps its decimals: it is a fraction well below 1.
    if (db.ExecBound(L"Insert into T_Purchase(BillCode,BillDate,CompanyCode,CompanyName,BillAmount,DiscountAmount,"
                     L"DiscountRate,GetAmount,PayBillGetAmount,OweAmount,BalAmount,UserID,UserName,Remark,SendAddr,"
                     L"CreateDate,LastUpdateDate,IsClient,ClientBillCode,ClientNo,AvgCost)values(?,?,?,?,?,?,?,?,?,?,?,?,"
                     L"?,?,?,?,?,?,?,?,?);",
                     {szBillCode, szBillDate, szCompanyCode, szCompanyName, V::Fixed(dBillAmount, 2),
                      V::Fixed(dDiscountAmount, 2), V::Fixed(dDiscountRate, 6), V::Fixed(dGetAmount, 2),
                      V::Fixed(dPayBillGetAmount, 2), V::Fixed(dDiscountAmount - dGetAmount - dPayBillGetAmount, 2),
                      V::Fixed(dBalAmount, 2), userID, szUserName, szRemark, szSendAddr, now, now,
                      SupplierBllPurSaveIsClientValue(), szBillCode, CUtil::GetMemoryValue(L"MACHNO"),
                      V::Fixed(dAvgCost, 8)}) == -1)
        return CString();
    // Must directly follow the insert: another insert on this connection would replace the last
    // row id. The id is 64 bits wide, hence the cast and %lld.
    CString id;
    id.Format(L"%lld", static_cast<long long>(db.m_db.lastRowId()));
    return id;
}

// Books the received goods into stock and cost and returns the product's id, which is a new one if
// the line named no existing product. An empty result means failure. dCount and the prices are per
// base unit, which InsertPurchaseItem has worked out beforehand.
CString CSupplierBll::AddPurStock(CString strProdID, LPCTSTR szProdName, CString strProdItemID, CString strUnitID,
                                  LPCTSTR szBillCode, LPCTSTR szBillDate, double dPrice, double dDisPrice,
                                  double dCount, double dBillDisRate, double dFeeRatio, double dRate)
{
    CDBAdapter& db = SupplierBllPurSaveDb();
    if (strProdID == L"0") strProdID.Empty();
    if (strProdItemID == L"0") strProdItemID.Empty();
    if (strUnitID.IsEmpty()) strUnitID = L"111";
    const CString now = Now();
    // The line's cost after the bill's discount and its share of the fees, in the shop's currency:
    // 9 * 0.9 * (1 + 0.05) * 1 = 8.505. dRate must be the same rate the fee ratio was worked out
    // with.
    const double unitCost = dDisPrice * dBillDisRate * (1 + dFeeRatio) * dRate;

    if (strProdID.IsEmpty()) {
        strProdID = CUtil::GetMiliSecondTime();
        using V = CppSQLite3Value;
        const V inPrice = V::Fixed(dPrice * dRate, 8);
        // Kept statements: a new product's insert also runs the product
        // search triggers, which a statement made from text compiles anew.
        if (!SupplierBllPurSaveExecBound(
                L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,InPrice,SalePrice,"
                L"CostPrice,WholeSalePrice,InitStock,CurStock,HightStock,LowStock,CheckStock,Remark,Status,Img,"
                L"CreateDate,UpdateDate) VALUES (?,'',?,?,'121',?,'',?,0,0,0,0,0,0,0,'','','1','',?,?)",
                {strProdID, szProdName, CUtil::GetFirstLetter(szProdName ? szProdName : L""), strUnitID, inPrice, now,
                 now},
                L"新增货品资料失败！", strProdID))
            return CString();
        // The new product's own unit also gets a unit row, with a ratio of 1 and the same purchase
        // price.
        if (!SupplierBllPurSaveExecBound(L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,SalePrice,InPrice,"
                                         L"WholeSalePrice,CreateDate,UpdateDate) VALUES (?,?,?,1,0,?,0,?,?)",
                                         {strProdID, strUnitID, strUnitID, inPrice, now, now}, L"创建多单位失败！",
                                         strProdID))
            return CString();
        // The product starts with a stock of 0, and dCount enters through BookPurchaseIn below.
        // Giving the count in both places would book the goods twice.
        if (!db.InsertProdStock(strProdID, L"", L"手动调整", L"", szBillDate, L"", 0, dDisPrice * dRate)) return CString();
        db.InsertProdPriceLog(strProdID, L"", L"采购进货价", szBillCode, szBillDate, L"");
        // Its purchase price is the one just written.
        if (!db.BookPurchaseIn(strProdID, L"", dCount, 0, unitCost, dDisPrice * dRate, szBillCode, szBillDate))
            return CString();
        return strProdID;
    }

    // Purchase prices are kept in the shop's currency, for items as for
    // products.
    if (!db.BookPurchaseIn(strProdID, strProdItemID, dCount, dPrice > 0 ? dPrice * dRate : 0, unitCost,
                           dDisPrice * dRate, szBillCode, szBillDate)) {
        SupplierBllPurSaveLogFailure(strProdItemID.IsEmpty() ? L"更新货品资料失败！" : L"更新主货品资料失败！", strProdID);
        return CString();
    }
    db.InsertProdPriceLog(strProdID, strProdItemID, L"采购进货价", szBillCode, szBillDate, L"");
    return strProdID;
}

// Stores one line, after booking its stock if bookStock is set, and then counts it against its
// purchase order. The result -1 is what SavePurBill treats as failure.
int CSupplierBll::InsertPurchaseItem(const PurLineRow& l)
{
    CDBAdapter& db = SupplierBllPurSaveDb();
    const CString unitID = SupplierBllPurSaveUnitID(l.unitName), showUnitID = SupplierBllPurSaveUnitID(l.showUnitName);
    const double rate = std::fabs(l.rate) < 0.00000001 ? 1.0 : l.rate;
    CString prodID = l.prodID;
    if (l.bookStock) {
        // The discounted price is per shown unit and stock is kept per base unit, so 21.6 for a
        // unit of 12 is booked as 1.8. The returned id replaces the line's own, so that a line
        // with a newly created product is stored under that product.
        prodID = AddPurStock(l.prodID, l.prodName, l.prodItemID, unitID, l.billCode, l.billDate, l.price,
                             l.coefficient != 0 ? l.discountPrice / l.coefficient : l.discountPrice, l.count,
                             l.billDiscountRate, l.feeRatio, rate);
        if (NoId(prodID)) return -1;
    }
    // An item id of "0" becomes empty, the form GetProdTypeFlag compares with for a product
    // without an item.
    const CString itemID = l.prodItemID == L"0" ? CString() : l.prodItemID;
    CString orderID = l.orderID;
    orderID.Trim();
    if (orderID.IsEmpty()) orderID = L"0";
    using V = CppSQLite3Value;
    int result = db.ExecBound(
        L"INSERT INTO T_PurchaseList(PurID,PurBillCode,CompanyCode,CompanyName,ProdCode,ProdItemID,ProdSearchCode,"
        L"ProdName,ProdProperty,ProdUnitCode,ProdShowUnitCode,Coefficient,ProdCount,ProdShowCount,ProdPrice,"
        L"ProdShowPrice,ProdAmount,ProdDiscountPrice,ProdDiscountRate,BillDate,Remark,ProdPicture,ProdSNOFlag,ProdSNO,"
        L"PurOrderID,RowID) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {vel::cust::ToInt(l.purID), l.billCode, l.companyCode, l.companyName, prodID, itemID,
         CUtil::GetFirstLetter(l.prodName), l.prodName, l.property, unitID, showUnitID, V::Fixed(l.coefficient, 8),
         V::Fixed(l.count, 8), V::Fixed(l.showCount, 8), V::Fixed(l.price, 8), V::Fixed(l.showPrice, 8),
         V::Fixed(l.amount, 2), V::Fixed(l.discountPrice, 8), V::Fixed(l.discountRate, 8), l.billDate, l.remark,
         l.picture, GetProdTypeFlag(prodID, itemID), l.sno, vel::cust::ToInt(orderID), l.rowID});
    if (l.rowID.IsEmpty()) return result;

    // Receiving against an order line; the order's file key is the RowID
    // without its last "-" part.
    db.ExecBound(L"UPDATE T_PurOrderItem SET RecCount=RecCount+(?),OrderStatus=? WHERE RowID=?",
                 {V::Fixed(l.showCount, 8), kSupplierBllPurSaveOrderPartly, l.rowID});
    // For a RowID "K1-7-3" the key is "K1-7". The test for above 0 turns away both a text without
    // a dash, where ReverseFind gives -1, and one that begins with it.
    const int dash = l.rowID.ReverseFind(L'-');
    const CString orderKey = dash > 0 ? l.rowID.Left(dash) : CString();
    CString orderCode =
        orderKey.IsEmpty()
            ? CString()
            : db.ScalarBound(L"SELECT BillCode FROM T_PurOrderMain WHERE FileKey=? AND FileKey<>''", {orderKey}, L"");
    orderCode.Trim();
    if (orderCode.IsEmpty()) return 1;
    double received = 0;
    int open = 0;
    {
        // Runs after the RecCount update above, so this receipt is already in the sum. With lines
        // received 10 of 10, 5 of 5 and 2 of 4, open is 1 and the order stays partly received.
        CppSQLite3Query q = db.QueryBound(L"SELECT IFNULL(SUM(RecCount),0),COUNT(CASE WHEN RecCount<OrderCount THEN 1 "
                                          L"END) FROM T_PurOrderItem WHERE PurBillCode=?",
                                          {orderCode});
        if (!q.eof()) {
            received = q.getFloatField(0, 0.0);
            open = q.getIntField(1, 0);
        }
    }
    // Every line received in full: the order, and this line, are received.
    result = db.ExecBound(L"UPDATE T_PurOrderMain SET RecCount=?,OrderStatus=? WHERE BillCode=?",
                          {V::Fixed(received, 8),
                           open == 0 ? kSupplierBllPurSaveOrderReceived : kSupplierBllPurSaveOrderPartly, orderCode});
    if (open == 0)
        result = db.ExecBound(L"UPDATE T_PurOrderItem SET OrderStatus=? WHERE RowID=?",
                              {kSupplierBllPurSaveOrderReceived, l.rowID});
    return result;
}

// Returns the new PurID as text, or "0" with strError set by most failures. An edit deletes the
// old bill and writes it anew, so the PurID changes and whatever must survive is read before the
// deletion. The order of steps matters throughout: number, supplier, header, lines, links of later
// payments, file key, payment, supplier amounts.
CString CSupplierBll::SavePurBill(CString& strError, const std::vector<CString>& head,
                                  const std::vector<std::vector<CString>>& lines,
                                  const std::vector<std::vector<CString>>& accounts, const Json::Value& extend)
{
    CDBAdapter& db = SupplierBllPurSaveDb();
    try {
        // Amounts of the head (7 to 12) and counts, prices and amounts of the
        // lines (4 to 11) must be numbers before anything is written.
        bool finite = vel::bill::FieldsFinite(head, {7, 8, 9, 10, 11, 12});
        for (const std::vector<CString>& line : lines)
            finite = finite && vel::bill::FieldsFinite(line, {4, 5, 6, 7, 8, 9, 10, 11});
        if (!finite) SupplierBllPurSaveFail(kBillNotFinite);
        const CString purIDIn = Field(head, 0);
        CString billCode = Field(head, 1);
        const CString name = Field(head, 2), billDate = Field(head, 3), remark = Field(head, 4),
                      sendAddr = Field(head, 5), user = Field(head, 6);
        const double billAmount = Num(Field(head, 7)), discountRate = Num(Field(head, 8)),
                     afterDiscount = Num(Field(head, 9)), paid = Num(Field(head, 10)), fromBalance = Num(Field(head, 11));
        // A head of 12 fields carries no exchange rate and counts as being in the shop's currency.
        double rate = head.size() > 12 ? Num(head[12]) : 1.0;
        // A rate too small to divide by counts as 1, for the fees as for the lines.
        if (std::fabs(rate) < 0.00000001) rate = 1.0;
        const bool applying = vel::cust::IsClientUpdate();

        const double feeRatio = FeeRatio(extend, afterDiscount, rate);
        if (billCode.IsEmpty()) billCode = db.GetNewBillCode(kPurBillKind, billDate, 0);
        // A new bill keeps this fresh key. An edited one takes over the old key below, by which
        // its later payments are found again.
        CString fileKey = CUtil::GetMiliSecondTime();

        double laterPaid = 0;
        CString oldCode, oldClientCode, oldClientNo;
        const bool editing = !NoId(purIDIn);
        if (editing) {
            // Read before DeletePurBill removes the row, as are the old number, the client's
            // number and the file key.
            laterPaid = GetBillRecAmount(purIDIn);
            oldCode = GetPurBillCodeByID(purIDIn);
            CVelDataCommon::GetClientBillCode(oldCode, L"T_Purchase", oldClientCode, oldClientNo);
            CString oldKey;
            if (CVelDataCommon::GetBillField(oldCode, L"T_Purchase", L"FileKey", oldKey)) fileKey = oldKey;
            // The number stays when no other bill holds it; the supplier's
            // code is found by name before and after the deletion alike.
            vel::purchase::RewrittenBill rewritten;
            if (!applying && db.ScalarBound(L"SELECT COUNT(1) FROM T_Purchase WHERE BillCode=? AND PurID<>?",
                                            {billCode, vel::cust::ToInt(purIDIn)}, L"1") == L"0") {
                rewritten.billCode = billCode;
                rewritten.supplierCode = GetSupplierCodeByName(name);
            }
            // The scope covers the deletion alone and ends with this block. rewritten is declared
            // before it and so outlives the pointer handed over.
            const vel::purchase::RewrittenBillScope scope(&rewritten);
            if (!DeletePurBill(purIDIn, 1, 0)) SupplierBllPurSaveFail(L"删除原单据失败！");
        }
        const CString uniqueCode = GetUniquePurBillCode(billCode, billDate);
        // Remembered for the end of the save: a new or replaced number moves the counter on, a
        // kept one must not.
        const bool newCode = !editing || uniqueCode != billCode;
        billCode = uniqueCode;

        CString companyCode = GetSupplierCodeByName(name);
        if (companyCode.IsEmpty()) {
            companyCode = GetOrAddSupplierCode(name);
            if (companyCode.IsEmpty()) SupplierBllPurSaveFail(L"保存供应商资料失败!");
            CString msg;
            if (!SaveSupplierFinance(name, L"人民币", name, 0, 0, msg)) SupplierBllPurSaveFail(msg);
        }

        // The header goes first because the lines and the payment need its PurID. laterPaid is
        // carried over so that the rewritten bill does not show already settled money as owed.
        const CString purID = InsertPurchase(billCode, billDate, companyCode, name, user, remark, sendAddr, billAmount,
                                             afterDiscount, discountRate, paid, laterPaid, feeRatio, fromBalance);
        if (NoId(purID)) SupplierBllPurSaveFail(L"保存进货单失败!");
        if (db.ExecBound(L"Delete from T_PurchaseList where PurID=?", {vel::cust::ToInt(purID)}) < 0)
            SupplierBllPurSaveFail(L"保存进货支出失败!");
        // Lives until the end of the try block and is cleared on a throw as well, so
        // InsertPurchaseItem finds the cached units and flags for all lines below.
        const SupplierBllPurSaveLookupScope lookups(lines);
        int orderID = 0; // the first order a line is received against
        for (const std::vector<CString>& line : lines) {
            if (Field(line, 0).IsEmpty()) continue;
            // The first positive order id is kept: lines with 0, 12 and 15 give 12. Each line
            // still stores its own order id.
            if (orderID <= 0) orderID = vel::cust::ToInt(Field(line, 16));
            PurLineRow r = vel::purchase::LineFromTexts(line);
            r.purID = purID;
            r.billCode = billCode;
            r.companyCode = companyCode;
            r.companyName = name;
            r.billDate = billDate;
            r.sno = Field(line, 19);
            r.bookStock = true;
            r.orderID = Field(line, 16);
            r.rowID = Field(line, 20);
            r.billDiscountRate = discountRate;
            r.feeRatio = feeRatio;
            r.rate = rate;
            if (InsertPurchaseItem(r) == -1) SupplierBllPurSaveFail(L"保存进货单失败!");
        }
        // The header names the order it was received from, as its lines do.
        if (orderID > 0 &&
            db.ExecBound(L"UPDATE T_Purchase SET PurOrderID=? WHERE PurID=?", {orderID, vel::cust::ToInt(purID)}) < 0)
            SupplierBllPurSaveFail(L"保存进货单失败!");

        // Later payments and their headers follow the rewritten bill.
        const int purNo = vel::cust::ToInt(purID);
        // The file key outlives the rewrite while PurID and number may change, so it is the link
        // used. The test for an empty key keeps unrelated payments without one from being moved to
        // this bill.
        if (db.ExecBound(L"Update T_Receipts Set BillID=?,BillCode=?,CompanyCode=?,CompanyName=? where "
                         L"SrcBillFileKey=? AND SrcBillFileKey<>''",
                         {purNo, billCode, companyCode, name, fileKey}) < 0)
            FailQuietly();
        // A bill keeps its number unless it was taken meanwhile.
        const CString headCode = !oldCode.IsEmpty() && oldCode != billCode ? oldCode : billCode;
        if (db.ExecBound(L"Update T_ReceiptsMain Set BillID=?,BillCode=?,CompanyCode=?,CompanyName=? where BillCode=?",
                         {purNo, billCode, companyCode, name, headCode}) < 0)
            FailQuietly();
        // Stored before the payment: its lines take their SrcBillFileKey from it.
        if (!CVelDataCommon::UpdateFileKey(billCode, L"T_Purchase", L"BillCode", fileKey)) FailQuietly();

        CString payRemark;
        // paid includes the part taken from the prepaid balance, so the cash is the difference:
        // 300 paid with 100 from the balance gives 200.
        payRemark.Format(L"单据付现款%.02lf", paid - fromBalance);
        const double owe = afterDiscount - paid;
        // Carries a failed balance booking (-1) forward: the supplier update is then skipped, and
        // the check after the extension values ends the save.
        int status = 0;
        if (!applying) {
            const CString recCode = db.GetNewBillCode(kPaymentKind, billDate, 0);
            const CString mainID = InsertReceiptsMain(recCode, purID, billCode, kSupplierBllPurSavePurPayment, companyCode, name, user,
                                                      payRemark, billDate, afterDiscount, paid, owe);
            if (paid != 0 && mainID != L"0") {
                for (const std::vector<CString>& acc : accounts) {
                    const double amount = Num(Field(acc, 1));
                    // Accounts left at zero get no payment line and are not touched.
                    if (std::fabs(amount) < 0.000000001) continue;
                    const int accID = vel::cust::ToInt(Field(acc, 2));
                    const CString accName = Field(acc, 0);
                    if (InsertReceipts(mainID, recCode, purID, billCode, kSupplierBllPurSavePurPayment, companyCode, name, 1, billDate,
                                       payRemark, accID, accName, 2, L"进货支出", afterDiscount, amount, owe,
                                       fromBalance) <= -1)
                        SupplierBllPurSaveFail(L"保存进货支出失败!");
                    // An account of that id and name that does not exist would
                    // lose the money: that is a failure too.
                    if (DecAccountAmount(accID, accName, amount) <= 0) SupplierBllPurSaveFail(L"保存进货支出失败!");
                }
                // The prepaid part gets a line of its own kind, with account id 0 and no name,
                // since no cash account pays it in this line.
                if (fromBalance != 0) {
                    CString balRemark;
                    balRemark.Format(L"扣余额%.02lf", fromBalance);
                    InsertReceipts(mainID, recCode, purID, billCode, kSupplierBllPurSaveFromBalance, companyCode, name, 1, billDate,
                                   balRemark, 0, L"", 3, L"收订金/欠款", afterDiscount, fromBalance, owe, fromBalance);
                    status = UpdateAccountByCustBalance(companyCode, vel::cust::ToInt(mainID), recCode, kSupplierBllPurSavePurPayment,
                                                        billDate, fromBalance);
                }
                db.IncBillCodeNo(kPaymentKind, billDate, 0);
            }
        }
        if (status != -1) {
            using V = CppSQLite3Value;
            // The debt grows by what is still open: 1000 - 300 - 200 = 500. The balance falls by
            // fromBalance, which is already part of paid and so must not be taken from the debt a
            // second time.
            status = db.ExecBound(L" Update t_customer set CurAmount=CurAmount+(?),BalanceAmount=BalanceAmount-(?) "
                                  L"where CustCode=?;",
                                  {V::Fixed(afterDiscount - paid - laterPaid, 2), V::Fixed(fromBalance, 2), companyCode});
        }
        // Keyed by the bill number, so it has to wait until the final number is settled.
        if (!CVelDataCommon::SaveBillExtend(billCode, billDate, extend)) SupplierBllPurSaveFail(L"保存进货单失败!");
        if (status == -1) SupplierBllPurSaveFail(L"保存进货单失败!");

        // InsertPurchase wrote the bill's own number and this machine's number as the client's. A
        // bill that keeps its number gets its former client values back here.
        if (newCode)
            db.IncBillCodeNo(kPurBillKind, billDate, 0);
        else if (!oldClientCode.IsEmpty())
            CVelDataCommon::UpdateClientBillCode(billCode, L"T_Purchase", oldClientCode, oldClientNo);
        // While a client's update is being applied, no packets are made, just as no payment was
        // written above.
        if (!applying) {
            // A bill rewritten under another number is gone under the old one.
            if (!oldCode.IsEmpty() && oldCode != billCode) CVelDataCommon::MakePURBILL(oldCode, CString());
            CVelDataCommon::MakePurBillFile(billCode, 1, CString());
            CVelDataCommon::MakeMobPurBillFile(billCode, 0);
        }
        return purID;
    } catch (SaveFailed& f) {
        if (!f.keepText) strError = f.message;
    } catch (CppSQLite3Exception&) {
        // A database error gives one general message in place of its own text.
        strError = L"保存进货单失败!";
    } catch (std::exception& e) {
        strError.Format(L"保存进货单失败！错误信息%s", CString(e.what()).GetString());
    }
    return L"0";
}
