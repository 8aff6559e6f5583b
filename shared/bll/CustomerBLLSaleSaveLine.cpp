// Sale lines: the T_SaleList row, the stock it takes off the product or SKU
// item with its ledger row, the product a line creates, the delivered counts
// of the sale order it comes from, and giving all of it back.
#include "CustomerBLL.h"
#include "CustomerBLLSaleRows.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommonBillHelpers.h"

#include <cmath>
#include <cwchar>
#include <vector>

using namespace vel::billdata;

namespace {

// Products that keep no stock: per-line SKU attributes (16) and the member
// cards (count 256, period 512, stored value 1024), which are sold as lines
// but are no goods: a card sold must not leave the shelf at -1.
const int kNoStockFlag = 16 | 256 | 512 | 1024;
// Both deliveries and give-backs write this status, so an order whose stock comes back leaves the
// closed status again.
const int kOrderShipping = 1;
const int kCustomerBLLSaleSaveLineOrderClosed = 5;
const LPCTSTR kSaleOut = L"销售出货";

// The two null guards differ in ownership. This one returns its own copy, while the next hands
// back the caller's pointer or an empty literal, so that result is only good as long as the
// caller's buffer lives.
CString CustomerBLLSaleSaveLineText(LPCTSTR s) { return s ? CString(s) : CString(); }
LPCTSTR CustomerBLLSaleSaveLineOr(LPCTSTR s) { return s ? s : L""; }

// The order's key is its FileKey: the RowID of an order line is that key, a
// "-" and the line's number.
CString OrderKeyOfRow(const CString& strRowID)
{
    // The cut is at the last dash because the key may hold dashes itself: "A-7-3" gives "A-7". A
    // RowID without a dash gives an empty key, which RestoreSaleBillStock takes as no order to
    // correct.
    const int nDash = strRowID.ReverseFind(L'-');
    return nDash >= 0 ? strRowID.Left(nDash) : CString();
}

void CustomerBLLSaleSaveLineLogFailure(LPCTSTR szMessage, const CString& sql) { Log(CString(szMessage) + sql); }

// Raises the delivered count of the order line and its order; the order
// closes when nothing of it is left to deliver. The result of the last
// statement run.
int DeliverOrderLine(CDBAdapter& db, const CString& strRowID, double dShowCount)
{
    CString sql;
    // The count is added to what is stored, so several sale bills can deliver one order line in
    // parts. A negative count lowers it.
    sql.Format(L"UPDATE T_SaleOrderItem SET RecCount = RecCount+(%0.8lf),OrderStatus=%d  WHERE RowID='%s' ",
               dShowCount, kOrderShipping, SqlEscape(strRowID));
    int n = db.ExecDML(sql);
    // Read for the order's closing, which happens whatever it says.
    db.GetSysSetting(L"PURORDERAUTOCLOSED", L"0");
    sql.Format(L"SELECT  BillCode FROM T_SaleOrderMain WHERE FileKey='%s'", SqlEscape(OrderKeyOfRow(strRowID)));
    const CString strOrderCode = FirstText(db, sql);
    // Without an order header of that key there is no total to renew and nothing to close, so the
    // line's own update result is the answer.
    if (strOrderCode.IsEmpty()) return n;
    const CString eCode = SqlEscape(strOrderCode);
    // The header's total is summed anew from the lines instead of being raised by this delivery,
    // so it agrees with them even if it had drifted before.
    sql.Format(L"SELECT SUM(RecCount) AS RecCount FROM T_SaleOrderItem  WHERE BillCode='%s' ", eCode);
    const double dTotal = TextToNumber(FirstText(db, sql, L"0"));
    sql.Format(L"UPDATE T_SaleOrderMain SET RecCount = (%0.8lf) ,OrderStatus=%d  WHERE  BillCode='%s'  ", dTotal,
               kOrderShipping, eCode);
    n = db.ExecDML(sql);
    // Lines are judged one by one, not by the totals. With 10 and 5 ordered and 10 and 3
    // delivered, one line is still short and the order stays open; 2 more bring the count to 0 and
    // close it. Too much delivered on one line does not make up for another.
    sql.Format(L"SELECT COUNT(0) FROM  T_SaleOrderItem WHERE  BillCode='%s' AND RecCount<OrderCount  ", eCode);
    if (db.ExecForScalarInt(sql) == 0) {
        sql.Format(L"UPDATE T_SaleOrderMain SET OrderStatus=%d  WHERE BillCode='%s' ", kCustomerBLLSaleSaveLineOrderClosed, eCode);
        db.ExecDML(sql);
        // Every line of a closed order is closed with it, not only the one
        // delivered last.
        sql.Format(L"UPDATE T_SaleOrderItem SET OrderStatus=%d  WHERE BillCode='%s' ", kCustomerBLLSaleSaveLineOrderClosed, eCode);
        n = db.ExecDML(sql);
    }
    return n;
}

// A ledger row of a sale line: held with its bill's rows while SaveSaleBill
// writes the lines, else written at once.
BOOL SaleLineStockRow(CDBAdapter& db, std::vector<CDBAdapter::ProdStockRow>* held, LPCTSTR szProdID,
                      LPCTSTR szProdItemID, LPCTSTR szChangeType, LPCTSTR szBillCode, LPCTSTR szDate,
                      LPCTSTR szRemark, double dCount, double dPrice)
{
    // The pointer alone decides the mode. With a list, TRUE means only that the row is queued;
    // SaleRows::Write hands the queue to the database later. Without one, the result is that of
    // the insert itself.
    if (held == nullptr)
        return db.InsertProdStock(szProdID, szProdItemID, szChangeType, szBillCode, szDate, szRemark, dCount, dPrice);
    held->push_back(
        CDBAdapter::MakeProdStockRow(szProdID, szProdItemID, szChangeType, szBillCode, szDate, szRemark, dCount, dPrice));
    return TRUE;
}

// A product the line names that does not exist yet: made with one unit and
// an opening ledger row, then sold into negative stock.
CString CreateSoldProduct(CDBAdapter& db, std::vector<CDBAdapter::ProdStockRow>* held, const CString& strName,
                          const CString& strUnitID, const CString& strBillCode, const CString& strBillDate,
                          double dSalePrice, double dDiscountPrice, double dCount)
{
    const CString strProdID = CUtil::GetMiliSecondTime();
    const CString strNow = CUtil::GetCurDateTimeString();
    CString sql;
    // The sale price is the only figure the new product gets from the line; the other prices and
    // the stock levels start at 0. The product ID also goes into the Img column.
    sql.Format(L"Insert into T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,InPrice,SalePrice,CostPrice,"
               L"WholeSalePrice,InitStock,CurStock,HightStock,LowStock,CheckStock,Remark,Status,Img,CreateDate,"
               L"UpdateDate) values('%s','','%s','%s','121','%s','',%0.8lf,%0.8lf,%0.8lf,%0.8lf,%0.8lf,%0.8lf,%0.8lf,"
               L"%0.8lf,'','','1','%s','%s','%s')",
               strProdID, SqlEscape(strName), SqlEscape(CUtil::GetFirstLetter(strName)), SqlEscape(strUnitID), 0.0,
               dSalePrice, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, strProdID, strNow, strNow);
    // An empty string is the failure answer throughout this function, and InsertSaleItem turns it
    // into -1. Statements that ran before the failure are not undone here.
    if (db.ExecDML(sql) < 0) {
        CustomerBLLSaleSaveLineLogFailure(L"新增货品资料失败！", sql);
        return CString();
    }
    // The product's own unit is entered as a multi-unit of itself at rate 1.
    // UpdateProdStockForSale puts in a default unit when the line has none, so products made
    // through it get this row.
    if (!strUnitID.IsEmpty()) {
        sql.Format(L"Insert into T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,SalePrice,InPrice,WholeSalePrice,CreateDate,"
                   L"UpdateDate) values('%s','%s','%s',1,%0.8lf,0,0,'%s','%s')",
                   strProdID, SqlEscape(strUnitID), SqlEscape(strUnitID), dSalePrice, strNow, strNow);
        if (db.ExecDML(sql) < 0) {
            CustomerBLLSaleSaveLineLogFailure(L"创建多单位失败！", sql);
            return CString();
        }
    }
    CString strRemark;
    strRemark.Format(L"由单据[%s]创建初始库存", strBillCode.GetString());
    // The opening row counts 0 and carries no bill code; the bill is named in the remark only.
    // RestoreSaleBillStock deletes ledger rows by bill code, so this row outlives the bill, as
    // does the product.
    if (!SaleLineStockRow(db, held, strProdID, L"", L"手动调整", L"", strBillDate, strRemark, 0.0, dDiscountPrice))
        return CString();
    // The stock starts at 0, so selling 3 leaves -3, and the ledger row below records the same -3.
    // Giving the bill back adds 3 and brings the product to 0.
    sql.Format(L"UPDATE T_Prod SET CurStock=CurStock-(%0.8lf) WHERE ProdID='%s'", dCount, strProdID);
    if (db.ExecDML(sql) < 0) {
        CustomerBLLSaleSaveLineLogFailure(L"更新货品当前库存失败！", sql);
        return CString();
    }
    if (!SaleLineStockRow(db, held, strProdID, L"", kSaleOut, strBillCode, strBillDate, L"", -dCount, dDiscountPrice))
        return CString();
    if (!strProdID.IsEmpty()) return strProdID;
    sql.Format(L"Select ProdID from T_Prod where ProdName='%s';", SqlEscape(strName));
    return FirstText(db, sql);
}

} // namespace

// Takes a line's count off the stock and answers with the product's ID, or an empty string on
// failure. The IDs choose the route: product and item together go through the SKU item, a product
// alone is changed directly, and no product ID creates one from the name. A negative count puts
// stock back by the same arithmetic.
CString CCustomerBLL::UpdateProdStockForSale(LPCTSTR szProdID, LPCTSTR szProdName, LPCTSTR szProdItemID,
                                             LPCTSTR szUnitID, LPCTSTR szBillCode, LPCTSTR szBillDate,
                                             double dSalePrice, double dDiscountPrice, double dCount)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    CString strProdID = CustomerBLLSaleSaveLineText(szProdID), strItemID = CustomerBLLSaleSaveLineText(szProdItemID), strUnitID = CustomerBLLSaleSaveLineText(szUnitID);
    // "0" stands for no ID, just like an empty string. Left as it is, it would choose the wrong
    // route below and look for a product or item numbered 0.
    if (strProdID == L"0") strProdID.Empty();
    if (strItemID == L"0") strItemID.Empty();
    // The default matters only for a product created below; the routes for existing products do
    // not use the unit.
    if (strUnitID.IsEmpty()) strUnitID = L"111";
    // Counts come from floating-point arithmetic, so one that should be 0 may miss it by a hair.
    // Anything within 1e-11 counts as no movement.
    const bool bMoves = std::fabs(dCount) > 1e-11;
    using V = CppSQLite3Value;
    const LPCTSTR kSetProdStock = L"UPDATE T_Prod SET CurStock=? WHERE ProdID=?";
    // A row whose stock is written gets its first price in the same write.
    const bool bFirstPrice = dSalePrice > 0;
    // Only the ledger rows wait for the bill's batch. The stock columns are written at once in
    // both modes, so a later line with the same product already sees what this one took.
    std::vector<CDBAdapter::ProdStockRow>* held = m_pSaleRows ? &m_pSaleRows->stock : nullptr;

    if (!strProdID.IsEmpty() && !strItemID.IsEmpty()) {
        if (bMoves) {
            // The item's new stock is worked out here from a fresh read: 10 in stock less 3 sold
            // writes 7. The read must stay directly before the write, since an earlier line of the
            // bill may have changed the same item.
            const double dStock = TextToNumber(
                db.ScalarBound(L"SELECT CurStock FROM T_ProdItem  WHERE  ProdItemID=?", {strItemID}, L"0"));
            if (bFirstPrice)
                db.ExecBound(L"UPDATE T_ProdItem SET CurStock=?,SalePrice=CASE WHEN SalePrice<0.01 THEN ? ELSE "
                             L"SalePrice END WHERE ProdItemID=?",
                             {V::Fixed(dStock - dCount, 8), V::Fixed(dSalePrice, 8), strItemID});
            else
                db.ExecBound(L"UPDATE T_ProdItem SET CurStock=? WHERE ProdItemID=?",
                             {V::Fixed(dStock - dCount, 8), strItemID});
        } else if (bFirstPrice) {
            // With nothing moved, the price can still be filled in, but only where none is set yet
            // (below 0.01).
            db.ExecBound(L"UPDATE T_ProdItem SET SalePrice=? WHERE ProdItemID=? AND SalePrice<0.01",
                         {V::Fixed(dSalePrice, 8), strItemID});
        }
        // A product with SKU items has no stock of its own to count down; it is the sum of its
        // items with status 1. Items at 7 and 4 give 11. The sum must follow the item's update, or
        // it would miss this sale.
        const double dTotal = TextToNumber(db.ScalarBound(
            L" SELECT SUM(CurStock) AS CurStock FROM T_ProdItem WHERE ProdID=? AND Status='1'", {strProdID}, L"0"));
        db.ExecBound(kSetProdStock, {V::Fixed(dTotal, 8), strProdID});
        // On this route the ledger row is written even when the count is 0, unlike the product
        // route below.
        if (!SaleLineStockRow(db, held, strProdID, strItemID, kSaleOut, szBillCode, szBillDate, L"", -dCount,
                              dDiscountPrice))
            return CString();
        return strProdID;
    }

    if (!strProdID.IsEmpty()) {
        // The stock is computed where the row is found (vel_stock_less): a
        // product that keeps none changes nothing and gets no ledger row.
        bool bWritten = false;
        if (bMoves) {
            // The flag test sits in the WHERE clause, so a product that keeps no stock matches no
            // row: TypeFlag 256 shares a bit with the mask, the update changes 0 rows and bWritten
            // stays false. The ledger row and the separate price update below both depend on that.
            bWritten = (bFirstPrice ? db.ExecBound(L"UPDATE T_Prod SET CurStock=vel_stock_less(CurStock,?1),SalePrice="
                                                   L"CASE WHEN SalePrice<0.01 THEN ?2 ELSE SalePrice END WHERE "
                                                   L"(TypeFlag&?3)=0 AND ProdID=?4",
                                                   {dCount, V::Fixed(dSalePrice, 8), kNoStockFlag, strProdID})
                                    : db.ExecBound(L"UPDATE T_Prod SET CurStock=vel_stock_less(CurStock,?1) WHERE "
                                                   L"(TypeFlag&?2)=0 AND ProdID=?3",
                                                   {dCount, kNoStockFlag, strProdID})) > 0;
        }
        // Covers the cases where the combined update wrote nothing, a count of 0 or a product
        // without stock, so that these get their first price too.
        if (bFirstPrice && !bWritten)
            db.ExecBound(L"UPDATE T_Prod SET SalePrice=? WHERE ProdID=? AND SalePrice<0.01",
                         {V::Fixed(dSalePrice, 8), strProdID});
        if (bWritten && !SaleLineStockRow(db, held, strProdID, L"", kSaleOut, szBillCode, szBillDate, L"", -dCount,
                                          dDiscountPrice))
            return CString();
        // A product that keeps no stock still answers with its ID. An empty answer would make
        // InsertSaleItem reject the line.
        return strProdID;
    }

    // An item ID that came without a product ID is not used; the new product has no SKU items.
    return CreateSoldProduct(db, held, CustomerBLLSaleSaveLineText(szProdName), strUnitID, CustomerBLLSaleSaveLineText(szBillCode), CustomerBLLSaleSaveLineText(szBillDate), dSalePrice,
                             dDiscountPrice, dCount);
}

// Saves one sale line in three steps: stock, line row, order delivery. The stock comes first
// because it may create the product whose ID the row stores. Answers with the new row's ID, 0 when
// the row is only held for the bill's batch, and -1 on failure, so a caller must not read 0 as an
// error.
int CCustomerBLL::InsertSaleItem(int nSaleID, LPCTSTR szBillCode, LPCTSTR szCustCode, LPCTSTR szCustName,
                                 LPCTSTR szProdID, LPCTSTR szProdName, LPCTSTR szProdItemID, LPCTSTR szProperty,
                                 LPCTSTR szUnitName, LPCTSTR szShowUnitName, LPCTSTR szBillDate, LPCTSTR szRemark,
                                 LPCTSTR szPicture, LPCTSTR szTypeFlag, LPCTSTR szSNO, LPCTSTR szRowID, int bStock,
                                 double dCoefficient, double dCount, double dShowCount, double dPrice,
                                 double dShowPrice, double dAmount, double dDiscountPrice, double dDiscountRate,
                                 double dCopies, double dCost, double dBonus, double dDeductCount)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    LPCTSTR szItemID = CustomerBLLSaleSaveLineOr(szProdItemID);
    if (std::wcscmp(szItemID, L"0") == 0) szItemID = L"";
    const CString strUnitID = SaleUnitID(szUnitName);
    // Most lines show the unit they count in: one look-up for both.
    const CString strShowUnitID =
        std::wcscmp(CustomerBLLSaleSaveLineOr(szShowUnitName), CustomerBLLSaleSaveLineOr(szUnitName)) == 0
            ? strUnitID
            : SaleUnitID(szShowUnitName);
    // Copies are stored whole, and the stock given back on deletion is
    // counted from what is stored: take off the same.
    const int nCopies = static_cast<int>(dCopies);
    CString strProdID = CustomerBLLSaleSaveLineText(szProdID);
    if (bStock) {
        // The ledger is given the discount price divided by the coefficient: 24 with a coefficient
        // of 12 is booked as 2. The coefficient must therefore not be 0. The count is the one for
        // all copies less the deduction: 5 in 2 copies less 1 takes off 9.
        strProdID = UpdateProdStockForSale(strProdID, szProdName, szItemID, strUnitID, szBillCode, szBillDate, dPrice,
                                           dDiscountPrice / dCoefficient, dCount * nCopies - dDeductCount);
        if (strProdID.IsEmpty() || strProdID == L"0") return -1;
    }
    LPCTSTR szName = CustomerBLLSaleSaveLineOr(szProdName);
    const auto text = [](LPCTSTR s) { return CString(CustomerBLLSaleSaveLineOr(s)); };
    // The values are matched to the members of Line by position alone. Many neighbours share a
    // type, so a swapped pair would compile and land in the wrong columns.
    SaleRows::Line line{nSaleID,          nCopies,          text(szBillCode), text(szCustCode), text(szCustName),
                        strProdID,        szItemID,         CUtil::GetFirstLetter(szName),      szName,
                        text(szProperty), strUnitID,        strShowUnitID,    text(szBillDate), text(szRemark),
                        text(szPicture),  text(szTypeFlag), text(szSNO),      text(szRowID),    dCoefficient,
                        dCount,           dShowCount,       dPrice,           dShowPrice,       dAmount,
                        dDiscountPrice,   dDiscountRate,    dCost,            dBonus,           dDeductCount};
    long long nLineID = 0;
    // A held line has no ID yet; the IDs come from SaleRows::Write once the whole bill is written.
    if (m_pSaleRows != nullptr) {
        m_pSaleRows->lines.push_back(std::move(line));
    } else {
        nLineID = SaleRows::WriteLines(db, {line}).front();
        if (nLineID <= 0) return -1;
    }

    // A RowID of fewer than two characters, such as "0", refers to no order line. The delivery is
    // booked at once even while the sale line is held, which works because DeliverOrderLine reads
    // the order tables only. It books the shown count, not multiplied by the copies.
    LPCTSTR szRow = CustomerBLLSaleSaveLineOr(szRowID);
    if (szRow[0] != L'\0' && szRow[1] != L'\0' && DeliverOrderLine(db, szRow, dShowCount) < 0) return -1;
    return static_cast<int>(nLineID);
}

// Flattens the lines into one list of values and inserts them together, answering with the new row
// IDs. A new column has to be added in the value list, the column list and both places that say
// 29.
std::vector<long long> CCustomerBLL::SaleRows::WriteLines(CDBAdapter& db, const std::vector<Line>& lines)
{
    using V = CppSQLite3Value;
    std::vector<V> values;
    values.reserve(lines.size() * 29);
    for (const Line& l : lines) {
        // The order here is that of the column list below, not that of the struct. Amount, cost
        // and bonus are fixed to 2 decimals; counts, prices, rate and coefficient to 8.
        for (const V& v : {V(l.saleID), V(l.billCode), V(l.custCode), V(l.custName), V(l.prodID), V(l.itemID),
                           V(l.searchCode), V(l.name), V(l.property), V(l.unitID), V(l.showUnitID),
                           V::Fixed(l.coefficient, 8), V::Fixed(l.count, 8), V::Fixed(l.showCount, 8),
                           V::Fixed(l.price, 8), V::Fixed(l.showPrice, 8), V::Fixed(l.amount, 2),
                           V::Fixed(l.discountPrice, 8), V::Fixed(l.discountRate, 8), V(l.date), V(l.remark),
                           V(l.picture), V(l.copies), V::Fixed(l.cost, 2), V::Fixed(l.bonus, 2), V(l.typeFlag),
                           V(l.sno), V(l.rowID), V::Fixed(l.deduct, 8)})
            values.push_back(v);
    }
    // The 29 tells where one row ends in the flat list: two lines make 58 values and two rows.
    return db.InsertRows(
        L"Insert into T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleSearchCode,"
        L"SaleContent,SaleProperty,SaleUnitCode,SaleShowUnitCode,Coefficient,SaleCount,SaleShowCount,SalePrice,"
        L"SaleShowPrice,SaleAmount,SaleDiscountPrice,SaleDiscountRate,SaleDate,Remark,SalePicture,Copies,SaleCost,"
        L"Bonus,ProdSNOFlag,ProdSNO,RowID,DeductCount) values ",
        29, values);
}

// Writes what the lines of a bill left waiting, the ledger rows and then the sale lines. The lines
// are not removed from the list here, so a second call would insert them again.
std::vector<long long> CCustomerBLL::SaleRows::Write(CDBAdapter& db)
{
    db.InsertProdStockRows(stock);
    return WriteLines(db, lines);
}

CString CCustomerBLL::SaleUnitID(LPCTSTR szUnitName)
{
    const auto lookUp = [szUnitName] {
        return CDBAdapter::GetInstance()->ScalarBound(L"Select UnitID from T_Unit where UnitName=?;", {szUnitName});
    };
    // The look-up is remembered only while a list is set; otherwise each call asks the database.
    if (m_pSaleUnits == nullptr) return lookUp();
    LPCTSTR szName = CustomerBLLSaleSaveLineOr(szUnitName);
    for (const auto& [name, id] : *m_pSaleUnits) {
        if (name == szName) return id;
    }
    // A name that was not found is remembered as well, with the empty ID the look-up gave, so it
    // is not searched again for every line.
    m_pSaleUnits->emplace_back(szName, lookUp());
    return m_pSaleUnits->back().second;
}

// Gives back what the bill's lines took, from the rows stored in T_SaleList, so it must run before
// those rows are deleted or replaced. Answers -1 on failure, else the result of the last
// statement, which for a bill without lines is that of the ledger delete.
int CCustomerBLL::RestoreSaleBillStock(LPCTSTR szBillCode)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    CString sql;
    sql.Format(L"select SaleCode,SaleItemID,Copies,SaleCount,DeductCount,RowID,SaleShowCount from T_SaleList where "
               L"SaleBillCode='%s'",
               SqlEscape(szBillCode));
    // The updates are collected while reading and run only after the block has closed the query,
    // so no table is written while the cursor is open.
    std::vector<CString> statements;
    {
        CppSQLite3Query q = db.ExecQuery(sql);
        for (; !q.eof(); q.nextRow()) {
            const CString strProdID = q.getStringField(0, L"");
            const CString strItemID = q.getStringField(1, L"");
            // The same sum InsertSaleItem took off: 2 copies of 5 less 1 deducted give back 9. The
            // two formulas have to change together.
            const double dCount = q.getIntField(2, 0) * q.getFloatField(3, 0.0) - q.getFloatField(4, 0.0);
            const CString strRowID = q.getStringField(5, L"");
            const double dShowCount = q.getFloatField(6, 0.0);
            const CString strOrderKey = strRowID.IsEmpty() ? CString() : OrderKeyOfRow(strRowID);
            // The same mask as in the sale keeps products without stock from gaining units they
            // never lost.
            sql.Format(L"UPDATE T_Prod SET CurStock=CurStock+(%0.8lf) WHERE (TypeFlag&%d)=0 AND ProdID='%s'", dCount,
                       kNoStockFlag, SqlEscape(strProdID));
            statements.push_back(sql);
            if (!strItemID.IsEmpty() && strItemID != L"0") {
                // The item gets its count back beside the product's own update above, so the
                // product need not be summed again from its items.
                sql.Format(L"UPDATE T_ProdItem SET CurStock=CurStock+(%0.8lf) WHERE ProdItemID='%s'", dCount,
                           SqlEscape(strItemID));
                statements.push_back(sql);
            }
            if (!strRowID.IsEmpty() && !strOrderKey.IsEmpty() && dCount > 0) {
                // The delivered count falls by the shown count, as that is what DeliverOrderLine
                // added. The header below is lowered by the same figure, and both return to the
                // status of an order still being delivered.
                sql.Format(L"UPDATE T_SaleOrderItem SET RecCount = RecCount -(%0.8lf), OrderStatus=%d  WHERE RowID='%s' ",
                           dShowCount, kOrderShipping, SqlEscape(strRowID));
                statements.push_back(sql);
                sql.Format(L"UPDATE T_SaleOrderMain SET RecCount = RecCount -(%0.8lf), OrderStatus=%d WHERE FileKey='%s' ",
                           dShowCount, kOrderShipping, SqlEscape(strOrderKey));
                statements.push_back(sql);
            }
        }
    }
    sql.Format(L"Delete from T_ProdStock where BillCode='%s';", SqlEscape(szBillCode));
    int n = db.ExecDML(sql);
    if (n < 0) return -1;
    // The first failure ends the run with the ledger rows already gone and earlier updates in
    // place. The caller needs a transaction around this call to get back to the state before it.
    for (const CString& s : statements) {
        n = db.ExecDML(s);
        if (n < 0) return -1;
    }
    return n;
}
