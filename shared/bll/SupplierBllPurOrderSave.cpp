// Saving a purchase order: header, lines, the total ordered count, the
// extension values, the numbering and the deposit paid with the order. An
// order books no stock; purchase bills receive against its lines by RowID.
// Like the bill save it runs inside the caller's transaction and never ends
// it.
#include "SupplierBll.h"

#include "SupplierBllPurCommon.h"
#include "SupplierBllSupCommon.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <cwchar>
#include <exception>
#include <map>

namespace {

// Saves a purchase order from the window's texts. SavePurOrder drives the work: an existing order
// is deleted and written anew under a new id, so the received counts are read before the delete
// and put back by RowID afterwards. Header and lines go in first, then the totals, the extension
// values, the numbering and the deposit, since the later steps need the id and rows of the earlier
// ones. A failing step throws OrderFailed, which SavePurOrder turns into an error text and the
// result 0.
CDBAdapter& SupplierBllPurOrderSaveDb() { return *CDBAdapter::GetInstance(); }

// The kind under which order codes are drawn and advanced. GetNewBillCode and IncBillCodeNo must
// get the same one, or the wrong sequence moves.
const int kOrderKind = 15;
const int kSupplierBllPurOrderSavePaymentKind = 6;
const int kSupplierBllPurOrderSaveOrderPartly = 1;
// Set when nothing is left to receive. The lists use the same number as kOrderClosed.
const int kOrderReceived = 5;

// Not derived from std::exception, so it needs its own catch, and its message reaches strError
// without any prefix.
struct OrderFailed {
    CString message;
};
[[noreturn]] void SupplierBllPurOrderSaveFail(LPCTSTR message) { throw OrderFailed{message}; }

using vel::purchase::Field;
using vel::purchase::Num;
using vel::purchase::UnitID;

// What purchase bills received of an order's lines, by RowID.
struct Received {
    // Keyed by RowID because the line's database ID changes when the order is written anew.
    std::map<CString, double> byRow;
    // False when no line has a count, and SavePurOrder then keeps the status given by the caller.
    bool any = false;
};

Received ReadReceived(int nPurID)
{
    Received r;
    CString sql;
    // Lines without a RowID are left out, as there would be nothing to find them by after the
    // save.
    sql.Format(L"SELECT RowID,IFNULL(RecCount,0) FROM T_PurOrderItem WHERE PurID=%d AND IFNULL(RowID,'')<>''", nPurID);
    CppSQLite3Query q = SupplierBllPurOrderSaveDb().ExecQuery(sql);
    for (; !q.eof(); q.nextRow()) {
        const double count = q.getFloatField(1, 0.0);
        if (count == 0) continue;
        // Lines sharing a RowID are added up: counts of 3 and 2 are kept as 5.
        r.byRow[q.getStringField(0, L"")] += count;
        r.any = true;
    }
    return r;
}

} // namespace

// Returns the new PurID as text, or an empty text when the insert fails. The order's own code is
// also stored as ClientBillCode.
CString CSupplierBll::InsertPurOrderMain(LPCTSTR szBillCode, LPCTSTR szBillDate, LPCTSTR szCompanyCode,
                                         LPCTSTR szCompanyName, LPCTSTR szUserName, LPCTSTR szRemark,
                                         LPCTSTR szSendAddr, LPCTSTR szFileKey, int nOrderStatus, double dBillAmount,
                                         double dDiscountAmount, double dDiscountRate, double dGetAmount,
                                         double dPayBillGetAmount)
{
    using V = CppSQLite3Value;
    CDBAdapter& db = SupplierBllPurOrderSaveDb();
    const int userID = vel::supplier::UserID(szUserName);
    // Taken once, so the creation and update times of a new header are equal.
    const CString now = CUtil::GetCurDateTimeString(1);
    const CString machine = CUtil::GetMemoryValue(L"MACHNO");
    // OweAmount is worked out here and not passed in: 950 after discount with 200 paid and 0 paid
    // by bills leaves 750.
    if (db.ExecBound(L"Insert into T_PurOrderMain(BillCode,BillDate,CompanyCode,CompanyName,BillAmount,DiscountAmount,"
                     L"DiscountRate,GetAmount,PayBillGetAmount,OweAmount,UserID,UserName,Remark,SendAddr,CreateDate,"
                     L"LastUpdateDate,OrderStatus,AuditStatus,FileKey,ClientBillCode,ClientNo)values(?,?,?,?,?,?,?,?,?,?,"
                     L"?,?,?,?,?,?,?,?,?,?,?)",
                     {szBillCode, szBillDate, szCompanyCode, szCompanyName, V::Fixed(dBillAmount, 2),
                      V::Fixed(dDiscountAmount, 2), V::Fixed(dDiscountRate, 6), V::Fixed(dGetAmount, 2),
                      V::Fixed(dPayBillGetAmount, 2), V::Fixed(dDiscountAmount - dGetAmount - dPayBillGetAmount, 2),
                      userID, szUserName, szRemark, szSendAddr, now, now, nOrderStatus, 3, szFileKey, szBillCode,
                      machine}) == -1)
        return CString();
    CString id;
    // Must follow the insert directly on the same connection, because another insert would change
    // the last row id.
    id.Format(L"%lld", static_cast<long long>(db.m_db.lastRowId()));
    return id;
}

int CSupplierBll::InsertPurOrderItem(const PurLineRow& l, int nOrderStatus)
{
    // An id of 0 is stored as empty, the form in which the line lists expect a product without
    // items.
    const CString itemID = l.prodItemID == L"0" ? CString() : l.prodItemID;
    // Only a setting of exactly 0 gives status 3; a missing or different value gives 2.
    const int audit = CUtil::GetMemoryValue(L"PurOrderAudit") == L"0" ? 3 : 2;
    using V = CppSQLite3Value;
    const CString searchCode = CUtil::GetFirstLetter(l.prodName), unit = UnitID(l.unitName),
                  showUnit = UnitID(l.showUnitName);
    // showCount is bound twice, as ProdShowCount and as OrderCount. With a count of 24 and a show
    // count of 2, OrderCount is 2, and that is what RecCount is compared with.
    return SupplierBllPurOrderSaveDb().ExecBound(
        L"Insert into T_PurOrderItem(PurID,PurBillCode,CompanyCode,CompanyName,ProdCode,ProdItemID,ProdSearchCode,"
        L"ProdName,ProdProperty,ProdUnitCode,ProdShowUnitCode,Coefficient,ProdCount,ProdShowCount,OrderCount,"
        L"ProdPrice,ProdShowPrice,ProdAmount,ProdDiscountPrice,ProdDiscountRate,BillDate,Remark,RowID,ProdPicture,"
        L"OrderStatus,AuditStatus) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {vel::cust::ToInt(l.purID), l.billCode, l.companyCode, l.companyName, l.prodID, itemID, searchCode, l.prodName,
         l.property, unit, showUnit, V::Fixed(l.coefficient, 8), V::Fixed(l.count, 8), V::Fixed(l.showCount, 8),
         V::Fixed(l.showCount, 8), V::Fixed(l.price, 8), V::Fixed(l.showPrice, 8), V::Fixed(l.amount, 2),
         V::Fixed(l.discountPrice, 8), V::Fixed(l.discountRate, 8), l.billDate, l.remark, l.rowID, l.picture,
         nOrderStatus, audit});
}

// Sets header and lines to the same status. A failure at the header returns 0 before the lines are
// touched, so the caller must undo the work when it gets 0.
int CSupplierBll::UpdatePurOrderStatus(LPCTSTR szPurID, int nStatus)
{
    CDBAdapter& db = SupplierBllPurOrderSaveDb();
    const int id = vel::cust::ToInt(szPurID);
    CString sql;
    sql.Format(L"UPDATE T_PurOrderMain SET OrderStatus=%d WHERE PurID=%d;", nStatus, id);
    if (db.ExecDML(sql) < 0) return 0;
    sql.Format(L"UPDATE T_PurOrderItem SET OrderStatus=%d WHERE PurID=%d;", nStatus, id);
    return db.ExecDML(sql) < 0 ? 0 : 1;
}

// Returns the id of the saved order, which differs from the one passed in when an order is
// replaced. On failure it returns 0 with strError set. strBillCode is also an output: an empty one
// is filled with a new code.
CString CSupplierBll::SavePurOrder(CString& strError, CString& strBillCode, const std::vector<CString>& head,
                                   const std::vector<std::vector<CString>>& lines, const Json::Value& extend)
{
    CDBAdapter& db = SupplierBllPurOrderSaveDb();
    try {
        const CString purIDIn = Field(head, 0), name = Field(head, 2), date = Field(head, 3), remark = Field(head, 4),
                      sendAddr = Field(head, 5), user = Field(head, 6), fileKey = Field(head, 11),
                      account = Field(head, 12);
        const double amount = Num(Field(head, 7)), discountRate = Num(Field(head, 8)),
                     afterDiscount = Num(Field(head, 9)), deposit = Num(Field(head, 10));
        const int status = vel::cust::ToInt(Field(head, 13));

        // Depends on the order id alone, so a new order advances the numbering even if the caller
        // supplied the code.
        bool newCode = true;
        if (strBillCode.IsEmpty()) strBillCode = db.GetNewBillCode(kOrderKind, date, 0);
        Received received;
        if (purIDIn != L"0" && !purIDIn.IsEmpty()) {
            newCode = false;
            // What bills received against the old lines stays with the lines
            // of the same RowID: those bills still count it.
            received = ReadReceived(vel::cust::ToInt(purIDIn));
            // Must come after ReadReceived, since the old lines hold the received counts.
            if (!DeletePurOrder(purIDIn)) SupplierBllPurOrderSaveFail(L"删除原单据失败！");
        }

        CString companyCode = GetSupplierCodeByName(name);
        if (companyCode.IsEmpty()) {
            // An unknown supplier is created during the save and gets a finance account with zero
            // amounts. A known one skips both steps.
            companyCode = GetOrAddSupplierCode(name);
            if (companyCode.IsEmpty()) SupplierBllPurOrderSaveFail(L"保存供应商资料失败!");
            CString msg;
            if (!SaveSupplierFinance(name, L"人民币", name, 0, 0, msg)) SupplierBllPurOrderSaveFail(msg);
        }

        // The deposit is stored as the header's GetAmount, and nothing is paid by bills yet.
        const CString purID = InsertPurOrderMain(strBillCode, date, companyCode, name, user, remark, sendAddr, fileKey,
                                                 status, amount, afterDiscount, discountRate, deposit, 0);
        if (purID.IsEmpty() || purID == L"0") SupplierBllPurOrderSaveFail(L"保存采购订单明细失败!");
        const int nPurID = vel::cust::ToInt(purID);
        CString sql;
        // Clears any lines already stored under the new id, which would otherwise enter the sums
        // below.
        if (db.ExecBound(L"Delete from T_PurOrderItem where PurID=?", {nPurID}) < 0)
            SupplierBllPurOrderSaveFail(L"删掉订单明细失败!");
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::vector<CString>& line = lines[i];
            // A blank row is skipped, but i still counts it, so generated row ids may have gaps.
            if (Field(line, 0).IsEmpty()) continue;
            PurLineRow r = vel::purchase::LineFromTexts(line);
            r.purID = purID;
            r.billCode = strBillCode;
            r.companyCode = companyCode;
            r.companyName = name;
            r.billDate = date;
            // A line that already has a RowID keeps it, and this is how received counts and
            // purchase bills find it again. A new line gets the file key and its index: key K and
            // the third row give K-2.
            r.rowID = Field(line, 16);
            if (r.rowID.IsEmpty()) r.rowID.Format(L"%s-%d", fileKey.GetString(), static_cast<int>(i));
            if (InsertPurOrderItem(r, status) == -1) SupplierBllPurOrderSaveFail(L"保存采购订单明细失败!");
        }

        if (received.any) {
            for (const auto& [row, count] : received.byRow) {
                // With 10 ordered, 10 received gives status 5 and 4 received gives 1. A row id
                // that is no longer among the lines updates nothing, so its count is dropped.
                sql.Format(L"UPDATE T_PurOrderItem SET RecCount=%0.8lf,OrderStatus=CASE WHEN %0.8lf>=OrderCount THEN %d "
                           L"ELSE %d END WHERE PurID=%d AND RowID='%s'",
                           count, count, kOrderReceived, kSupplierBllPurOrderSaveOrderPartly, nPurID, SqlEscape(row).GetString());
                db.ExecDML(sql);
            }
            // Runs after the lines because it sums their new counts. One line still short makes
            // the whole order partly received; this replaces the status given by the caller.
            sql.Format(L"UPDATE T_PurOrderMain SET RecCount=(SELECT IFNULL(SUM(RecCount),0) FROM T_PurOrderItem WHERE "
                       L"PurID=%d),OrderStatus=CASE WHEN EXISTS(SELECT 1 FROM T_PurOrderItem WHERE PurID=%d AND "
                       L"IFNULL(RecCount,0)<OrderCount) THEN %d ELSE %d END WHERE PurID=%d",
                       nPurID, nPurID, kSupplierBllPurOrderSaveOrderPartly, kOrderReceived, nPurID);
            db.ExecDML(sql);
        }
        double ordered = 0;
        {
            // The query ends with this block, so the read is closed before the header is updated.
            CppSQLite3Query q = db.QueryBound(L"SELECT IFNULL(SUM(OrderCount),0) FROM T_PurOrderItem WHERE PurID=?", {nPurID});
            if (!q.eof()) ordered = q.getFloatField(0, 0.0);
        }
        // The total as the count's shown decimals give it.
        const CString orderedText = CUtil::GetFormatString(ordered, CUtil::GetCountDecimalDot(), FALSE);
        // The formatted text is turned back into a number, so 12.50 is stored as 12.5.
        db.ExecBound(L"UPDATE T_PurOrderMain SET OrderCount=? WHERE PurID=?",
                     {std::wcstod(orderedText.GetString(), nullptr), nPurID});
        if (!CVelDataCommon::SaveBillExtend(strBillCode, date, extend)) SupplierBllPurOrderSaveFail(L"保存保存采购订单失败!");
        // Replacing an order leaves the numbering alone because its code was counted before.
        // Standing after the steps above, it is not reached when one of them fails.
        if (newCode) db.IncBillCodeNo(kOrderKind, date, 0);

        // A zero deposit books no payment, and neither does a save made during a client update.
        if (deposit != 0 && !vel::cust::IsClientUpdate()) {
            // The deposit advances the payment numbering itself.
            const CString recCode = db.GetNewBillCode(kSupplierBllPurOrderSavePaymentKind, date, 0);
            // A result of -1 or less fails the whole save, although the order itself is already
            // written.
            if (PayDeposit(name, recCode, purID, strBillCode, account, remark, date, user, 0, deposit) <= -1)
                SupplierBllPurOrderSaveFail(L"保存采购订金支出失败!");
        }
        return purID;
    } catch (OrderFailed& f) {
        strError = f.message;
    } catch (CppSQLite3Exception&) {
        strError = L"保存保存采购订单失败!";
    } catch (std::exception& e) {
        strError.Format(L"保存采购订单失败！错误信息%s", CString(e.what()).GetString());
    }
    // By now the old order may be deleted and the new one half written, so the caller must roll
    // its transaction back on 0.
    return L"0";
}
