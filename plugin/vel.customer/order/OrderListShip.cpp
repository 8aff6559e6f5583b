// The sale-order list's ways of shipping: one order at once into a saved
// sale bill, ticked lines handed to a new sale bill, and the delivery note.
#include "OrderListDlg.h"

#include "BillSave.h"
#include "CharsetTransfer.h"
#include "DBAdapter.h"
#include "JsonHelper.h"
#include "OrderLines.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"

#include <cwchar>

namespace {

const wchar_t kDeliveryNote[] = L"发货单";

CString ShipNum(const wchar_t* format, double v)
{
    CString s;
    s.Format(format, v);
    return s;
}

std::string ShipUtf8(const CString& s) { return CJsonHelper::CString2stdString(s); }

} // namespace

// ---- quick shipping ----

void COrderListDlg::QuickShip()
{
    CWaitCursorScope wait;
    CString orderID, code;
    // The two texts are the refusals for an order still in draft and for a closed one.
    if (!FirstTickedOrder(orderID, code, L"您选择的订单有草案状态的，需要先提交为发货状态才能进行发货！",
                          L"您选择的订单有已关闭状态的，不允许再次发货！"))
        return;
    // ShipOrder has already told the user why when it returns 0, so nothing more is shown here.
    if (ShipOrder(orderID) != 1) return;
    if (ShowMessageBox(L"订单发货成功！\r\n\r\n是否立即打印发货单？\r\n\r\n点【是】立即打印！", 32, 4, this) == 1)
        PrintDeliveryNote(CVelDataCommon::GetTableFieldStr(L"BillCode", L"T_SaleOrderMain", L"ClientBillCode", code), 200);
    // The reload runs whether or not the note is printed, because the rows on show were read
    // before the shipment.
    LoadOrderList();
}

// Ships what is still open on one order as a saved sale bill. It gathers the open lines, fills the
// bill's main fields from the order, then saves it all in one transaction. It returns 1 when saved
// and 0 after showing the reason.
int COrderListDlg::ShipOrder(const CString& strOrderID)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    std::vector<CCustomerBLL::SaleBillLineFields> lines;
    // m_lineExtends runs in step with lines: entry i holds the extra fields of line i, and both go
    // to SaveSaleBill. Entries left from an earlier call would break that pairing.
    m_lineExtends.clear();
    CString custName, sendAddr, orderCode;
    double orderAmount = 0, orderDiscount = 0, discountRate = 1, shipped = 0;
    bool first = true;
    {
        // The query lives in its own block, so it is closed before the transaction below starts
        // writing.
        CppSQLite3Query q = m_bll.GetSaleOrderBillDetailQ(strOrderID);
        for (; q.numFields() > 0 && !q.eof(); q.nextRow()) {
            // The order's own fields are taken from its first row. The flag is cleared even if
            // that row is then skipped as received in full, so afterwards it tells "no such order"
            // from "nothing left to ship".
            if (first) {
                orderAmount = q.getFloatField(L"BillAmount", 0);
                orderDiscount = q.getFloatField(L"DiscountAmount", 0);
                discountRate = q.getFloatField(L"DiscountRate", 1);
                sendAddr = q.getStringField(L"SendAddr", L"");
                custName = q.getStringField(L"CompanyName", L"");
                orderCode = q.getStringField(L"BillCode", L"");
                first = false;
            }
            // What is left of the line goes; a line received in full stays out.
            const double ordered = q.getFloatField(L"ItemOrderCount", 0);
            const double left = ordered - q.getFloatField(L"ItemRecCount", 0);
            if (left < 0.000001) continue;
            // The open part scales the stored amounts. With 10 ordered and 4 received, left is 6
            // and share is 0.6, so a ProdAmount of 200 ships as 120. The test on ordered avoids
            // dividing by zero.
            const double share = ordered > 0 ? left / ordered : 1;
            const double amount = q.getFloatField(L"ProdAmount", 0) * share;
            shipped += amount;
            CCustomerBLL::SaleBillLineFields l(CCustomerBLL::SALELINE_COUNT_ALL);
            l[CCustomerBLL::SALELINE_NAME] = q.getStringField(L"ProdName", L"");
            l[CCustomerBLL::SALELINE_PROPERTY] = q.getStringField(L"ProdProperty", L"");
            l[CCustomerBLL::SALELINE_UNIT] = q.getStringField(L"UnitName", L"");
            l[CCustomerBLL::SALELINE_SHOWUNIT] = q.getStringField(L"ShowUnitName", L"");
            l[CCustomerBLL::SALELINE_COEFFICIENT] = q.getStringField(L"Coefficient", L"1");
            // ProdCount is scaled by the share while the shown count is what is left itself. If
            // ProdCount is 120 for 10 ordered, 6 left gives 72 here and 6 below.
            l[CCustomerBLL::SALELINE_COUNT] = ShipNum(L"%.08lf", q.getFloatField(L"ProdCount", 0) * share);
            l[CCustomerBLL::SALELINE_SHOWCOUNT] = ShipNum(L"%.08lf", left);
            l[CCustomerBLL::SALELINE_PRICE] = q.getStringField(L"ProdPrice", L"0");
            l[CCustomerBLL::SALELINE_SHOWPRICE] = q.getStringField(L"ProdShowPrice", L"0");
            // The order holds this rate in percent and the bill as a factor: 95 becomes 0.95.
            l[CCustomerBLL::SALELINE_DISCOUNTRATE] = ShipNum(L"%0.2lf", q.getFloatField(L"ProdDiscountRate", 0) / 100);
            l[CCustomerBLL::SALELINE_DISCOUNTPRICE] = q.getStringField(L"ProdDiscountPrice", L"0");
            l[CCustomerBLL::SALELINE_AMOUNT] = ShipNum(L"%.02lf", amount);
            l[CCustomerBLL::SALELINE_REMARK] = q.getStringField(L"ItemRemark", L"");
            l[CCustomerBLL::SALELINE_PICTURE] = q.getStringField(L"ProdPicture", L"");
            l[CCustomerBLL::SALELINE_ITEMID] = q.getStringField(L"ProdItemID", L"");
            l[CCustomerBLL::SALELINE_PRODID] = q.getStringField(L"ProdID", L"");
            l[CCustomerBLL::SALELINE_COPIES] = L"1";
            l[CCustomerBLL::SALELINE_COST] = L"0";
            l[CCustomerBLL::SALELINE_BONUS] = L"0";
            l[CCustomerBLL::SALELINE_TYPEFLAG] = q.getStringField(L"TypeFlag", L"0");
            l[CCustomerBLL::SALELINE_ROWID] = q.getStringField(L"RowID", L"");
            l[CCustomerBLL::SALELINE_DEDUCTCOUNT] = L"0";
            lines.push_back(std::move(l));
            // This must come after the skip of finished lines, so that only lines that go get an
            // entry.
            Json::Value ext(Json::objectValue);
            vel::order::AddLineExtension(ext, q);
            m_lineExtends.push_back(ext);
        }
    }
    if (first) {
        Tip(L"请勾选需要发货的订单！");
        return 0;
    }
    if (lines.empty()) {
        Tip(L"该订单的货品已经全部发货，没有需要发货的货品！");
        return 0;
    }
    // The bill's discount is the order's, in proportion to what goes.
    const double discounted = orderAmount > 0 ? orderDiscount * shipped / orderAmount : shipped * discountRate;
    CCustomerBLL::SaleBillMainFields main(CCustomerBLL::SALEMAIN_COUNT);
    main[CCustomerBLL::SALEMAIN_CUSTNAME] = custName;
    main[CCustomerBLL::SALEMAIN_BILLDATE] = CUtil::GetCurDateTimeString(1).Left(10);
    main[CCustomerBLL::SALEMAIN_REMARK].Format(L"订单号：%s", orderCode.GetString());
    main[CCustomerBLL::SALEMAIN_SENDADDR] = sendAddr;
    int userID = 0;
    // The user's name is written straight into the bill's field; the ID is only there because the
    // call returns it too.
    CUtil::GetCurrentUser(&db.m_db, userID, main[CCustomerBLL::SALEMAIN_USERNAME]);
    main[CCustomerBLL::SALEMAIN_BILLAMOUNT] = ShipNum(L"%0.2lf", shipped);
    main[CCustomerBLL::SALEMAIN_DISCOUNTRATE] = ShipNum(L"%0.6lf", discountRate);
    // With an order amount of 200, a DiscountAmount of 180 and 50 going now, this is 180 * 50 /
    // 200 = 45. The order's rate is used only when its amount is not above zero.
    main[CCustomerBLL::SALEMAIN_DISCOUNTAMOUNT] = ShipNum(L"%0.2lf", discounted);
    main[CCustomerBLL::SALEMAIN_GETAMOUNT] = L"0";
    main[CCustomerBLL::SALEMAIN_BILLTYPE] = L"1";
    main[CCustomerBLL::SALEMAIN_COPIES] = L"1";
    main[CCustomerBLL::SALEMAIN_BALAMOUNT] = L"0";
    const Json::Value extend = CVelDataCommon::GetBillExtendJson(orderCode, L"销售单");

    CString error, billCode;
    // The bill with its serial numbers, its log row, its points and its link
    // to the order go in together, or nothing does.
    const bool saved = InTransaction([&] {
        const CString saleID = m_bll.SaveSaleBill(error, main, lines, {}, extend, m_lineExtends);
        // An empty ID or "0" means the bill was not saved. Returning false here, as in the steps
        // below, makes InTransaction undo the work.
        if (saleID.IsEmpty() || saleID == L"0") return false;
        // The save hands back only the ID, while the serial numbers, points, log and link below go
        // by the bill's code, so the code is read back inside the same transaction.
        billCode = db.ScalarBound(L"SELECT BillCode FROM T_Sale WHERE SaleID=?", {static_cast<int>(std::wcstol(saleID, nullptr, 10))});
        if (billCode.IsEmpty() || !CVelDataCommon::SaveSaleBillIMEI(billCode)) return false;
        // Nothing is received with it, so the bill earns no points yet; the
        // booking is the sale bill's own, as its editor makes it.
        if (!m_bll.ReplaceBillScore(custName, billCode, 0)) return false;
        CString log;
        log.Format(L"订单转销售发货  销售单号%s 订单号%s 金额%.02lf  折后:%.02lf 收:%.02lf", billCode.GetString(),
                   orderCode.GetString(), shipped, 0.0, 0.0);
        // The log row counts as part of the shipment: if it cannot be written, the bill is given
        // up too.
        if (!db.WriteOperateLog(L"客户", L"记销售", L"新增", log)) return false;
        CVelDataCommon::SaveBill2BillLog(orderCode, billCode, 1);
        return true;
    }, &error);
    // Steps such as ReplaceBillScore are not handed the error string, so it can still be empty
    // after a failure. The general message with the service number then takes its place.
    if (!saved) {
        Tip(error.IsEmpty() ? L"单据保存失败，请联系Brenmora客服确认问题 " + CUtil::GetMemoryValue(L"_SERVICETEL") : error);
        return 0;
    }
    return 1;
}

// ---- ticked lines to a new sale bill ----

bool COrderListDlg::MakeOrderItemJson(const CString& code, const CString& name, const CString& skuVal,
                                      const CString& unit, const CString& count, const CString& price, SaleLine& line,
                                      CString& error)
{
    // The result is a SaleLine, which the caller turns into JSON. False with an empty error means
    // a line without a product name, to be passed over; false with a text means the product or its
    // unit was not found. After false, line may be partly filled and must not be used.
    error.Empty();
    line = SaleLine();
    // The arguments are constant, so trimmed copies are used from here on. The SKU text goes to
    // the lookup as it came.
    CString prodCode = code, prodName = name, unitName = unit, qty = count, listed = price;
    prodCode.Trim();
    prodName.Trim();
    unitName.Trim();
    qty.Trim();
    listed.Trim();
    if (prodName.IsEmpty()) return false;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    CppSQLite3Query p = db.FindProdByCodeName(prodCode, prodName, skuVal);
    if (p.numFields() == 0 || p.eof()) {
        error.Format(L"改名称[%s %s %s]不存在,请先添加到货品资料中！", prodCode.GetString(), prodName.GetString(),
                     skuVal.GetString());
        return false;
    }
    const int pd = CUtil::GetPriceDecimalDot(), cd = CUtil::GetCountDecimalDot();
    line.content = prodName;
    // Both counts start equal, with a coefficient of 1, which holds for a line in the product's
    // own unit. The unit branch at the end changes them when another unit was ordered.
    line.count = line.showCount = qty;
    line.unit = p.getStringField(L"UnitName", L"");
    line.showUnit = unitName.IsEmpty() ? line.unit : unitName;
    line.price = line.showPrice = CUtil::GetFormatString(p.getFloatField(L"SalePrice", 0), pd);
    line.pic = p.getStringField(L"Img", L"");
    // The price passed in is the order's price after discount; the standard price comes from the
    // product record above.
    const double discountPrice = std::wcstod(listed, nullptr);
    line.discountPrice = CUtil::GetFormatString(discountPrice, pd);
    line.coefficient = L"1";
    const double showCount = std::wcstod(qty, nullptr);
    // The amount uses the discount price as formatted, not the raw number, so it agrees with the
    // price on the line: a count of 10 at 3.46 gives 34.60.
    line.amount = ShipNum(L"%0.2lf", showCount * std::wcstod(line.discountPrice, nullptr));
    line.prodItemID = p.getStringField(L"ProdItemID", L"");
    line.prodID = p.getStringField(L"ProdID", L"");
    line.typeFlag = p.getStringField(L"TypeFlag", L"");
    CString skuID = p.getStringField(L"SKUID", L"");
    skuID.Trim();
    const CString ownCode = p.getStringField(L"ProdCode", L"");
    // A product with a SKU shows its SKU text and code, as in "Red;A1"; one without shows just
    // "A1".
    if (!skuID.IsEmpty()) {
        const CString sku = CUtil::GetProdSKUValSpeed(p.getStringField(L"SKUVal", L""));
        line.property = sku.IsEmpty() ? CString() : sku + L";" + ownCode;
    } else {
        line.property = ownCode;
    }
    const double standard = std::wcstod(line.showPrice, nullptr);
    // The rate is the discount price over the standard one, so 45 against 50 gives 0.90. The test
    // keeps a product without a sale price from dividing by zero.
    line.discountRate = standard > 0 ? ShipNum(L"%0.2lf", std::wcstod(line.discountPrice, nullptr) / standard) : L".0";
    if (line.showUnit != line.unit) {
        CppSQLite3Query u = db.GetMultiUnitByName(line.prodID, line.showUnit);
        if (u.numFields() == 0 || u.eof()) {
            error.Format(L"货品[%s]的单位[%s]不存在！", prodName.GetString(), line.showUnit.GetString());
            return false;
        }
        const double rate = u.getFloatField(L"ExRate", 1);
        line.coefficient = CUtil::GetFormatString(rate, 3);
        // The bill's count is converted to the product's own unit, while showCount stays as
        // ordered: 3 boxes at a rate of 12 give 36. The amount needs no change, since it was
        // worked out from the shown count and the price for that unit.
        line.count = CUtil::GetFormatString(showCount * rate, cd);
        // The standard price of a line in another unit is that unit's own
        // sale price, for the bill as for its shown price.
        line.showPrice = u.getStringField(L"SalePrice", L"0");
        // The rate above was measured against the product's own unit price, so it is worked out
        // again from this unit's price.
        const double unitPrice = u.getFloatField(L"SalePrice", 0);
        line.price = CUtil::GetFormatString(unitPrice, pd);
        line.discountRate = unitPrice > 0 ? ShipNum(L"%0.2lf", std::wcstod(line.discountPrice, nullptr) / unitPrice) : L"1.0";
    }
    return true;
}

void COrderListDlg::OrdersToSaleBill()
{
    // The ticked rows are all checked before anything is built, and the first draft, closed or
    // foreign-customer row ends the call with a message. What passes becomes one JSON array, an
    // object for each line.
    CString customer;
    std::vector<int> ticked;
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        if (!Ticked(row)) continue;
        const CString status = m_list.Cell(row, COL_STATUS), name = m_list.Cell(row, COL_CUST);
        if (status == L"草案") {
            Tip(L"您选择的订单有【草案】状态的，需要先提交为发货状态才能进行发货！");
            return;
        }
        if (status == L"已关闭") {
            Tip(L"您选择的订单有【已关闭】状态的，需要先提交为发货状态才能进行发货！");
            return;
        }
        // The first name that is not blank sets the customer. Rows with a blank name pass, so "",
        // "A", "" is accepted, while "A", "B" is refused.
        if (customer.IsEmpty()) customer = name;
        else if (!name.IsEmpty() && name != customer) {
            Tip(L"系统不允许同时签收不同供应商的订单，请选择同一个供应商的订单签收！");
            return;
        }
        ticked.push_back(row);
    }
    if (ticked.empty()) {
        Tip(L"请勾选需要签收的订单货品！");
        return;
    }
    Json::Value doc(Json::arrayValue);
    auto add = [&](const CString& code, const CString& name, const CString& sku, const CString& unit,
                   const CString& count, const CString& price, const CString& orderID, const CString& rowID,
                   const CString& cust) {
        SaleLine s;
        CString error;
        if (!MakeOrderItemJson(code, name, sku, unit, count, price, s, error)) {
            // A line that cannot be matched to a product or unit is logged and left out, and the
            // other lines still go. A blank product name leaves no log entry.
            if (!error.IsEmpty()) CSuperLog::WriteLog(L"订单签收错误：" + error, 1, true);
            return;
        }
        if (s.content.IsEmpty()) return;
        Json::Value l(Json::objectValue);
        l["SaleContent"] = ShipUtf8(s.content);
        l["SalePic"] = ShipUtf8(s.pic);
        l["SaleProperty"] = ShipUtf8(s.property);
        l["SaleUnit"] = ShipUtf8(s.unit);
        l["SaleShowUnit"] = ShipUtf8(s.showUnit);
        l["Coffient"] = ShipUtf8(s.coefficient);
        l["SaleCount"] = ShipUtf8(s.count);
        l["SaleShowCount"] = ShipUtf8(s.showCount);
        l["SalePrice"] = ShipUtf8(s.price);
        l["SaleShowPrice"] = ShipUtf8(s.showPrice);
        l["SaleDiscountRate"] = ShipUtf8(s.discountRate);
        l["SaleDiscountPrice"] = ShipUtf8(s.discountPrice);
        l["SaleAmount"] = ShipUtf8(s.amount);
        l["Remark"] = "";
        l["ProdItemID"] = ShipUtf8(s.prodItemID);
        l["ProdID"] = ShipUtf8(s.prodID);
        l["OrderID"] = ShipUtf8(orderID);
        l["RowID"] = ShipUtf8(rowID);
        l["CustName"] = ShipUtf8(cust);
        // The extra fields are looked up by the order line's row ID and added to the same object;
        // a line without such data goes without them.
        CppSQLite3Query ext = m_bll.GetOrderItemExtDataByRowID(rowID);
        if (ext.numFields() > 0 && !ext.eof()) vel::order::AddLineExtension(l, ext);
        doc.append(l);
    };
    const int cd = CUtil::GetCountDecimalDot(), pd = CUtil::GetPriceDecimalDot();
    if (DetailMode()) {
        for (int row : ticked) {
            // In the detail view a row is an order line, so its values come from the list's cells
            // as text. A line with nothing left still goes, with a count of 0, unlike in
            // ShipOrder, which drops it.
            CString left = m_list.Cell(row, COL_LEFT);
            if (std::wcstod(left, nullptr) < 0.000001) left = L"0";
            add(m_list.Cell(row, COL_PRODCODE), m_list.Cell(row, COL_PRODNAME), m_list.Cell(row, COL_SKU),
                m_list.Cell(row, COL_UNIT), left, m_list.Cell(row, COL_PRICE), m_list.Cell(row, COL_ID),
                m_list.Cell(row, COL_ROWID), m_list.Cell(row, COL_CUST));
        }
    } else {
        for (int row : ticked) {
            // In the order view a row stands for a whole order, so its lines are read from the
            // database and one tick can add several. A line received beyond its order is held at
            // 0.
            CppSQLite3Query q = m_bll.GetSaleOrderBillDetailQ(m_list.Cell(row, COL_ID));
            for (; q.numFields() > 0 && !q.eof(); q.nextRow()) {
                double left = q.getFloatField(L"ItemOrderCount", 0) - q.getFloatField(L"ItemRecCount", 0);
                if (left < 0) left = 0;
                add(q.getStringField(L"ProdCode", L""), q.getStringField(L"ProdName", L""),
                    q.getStringField(L"SKUVal", L""), q.getStringField(L"ShowUnitName", L""),
                    CUtil::GetFormatString(left, cd),
                    CUtil::GetFormatString(q.getFloatField(L"ProdDiscountPrice", 0), pd), CString(),
                    q.getStringField(L"RowID", L""), customer);
            }
        }
    }
    // The array can be empty although rows were ticked, when no line matched a product or the
    // orders have no lines.
    if (doc.empty()) {
        Tip(L"请选择有效的订单签收！");
        return;
    }
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    w["emitUTF8"] = true;
    const CString text = CCharsetTransfer::UTF8ToUnicodeString(Json::writeString(w, doc).c_str());
    // Nothing is saved by this method itself: the lines go to the host as a command argument.
    HostCommand(122, Arg(CString(L"FKHXSD02")), 0, 1, Arg(text));
}

// ---- the delivery note ----

void COrderListDlg::PrintDeliveryNote(const CString& strBillCode, int nCmd)
{
    // A blank code, such as a lookup in QuickShip that finds nothing, ends the call without a
    // message. Only an nCmd of 201 sets the flag passed to PrintBill; the 200 from QuickShip
    // leaves it false.
    if (strBillCode.IsEmpty()) return;
    // Rows that cannot be made refuse the print: the table would print the
    // note filled before.
    vel::billedit::PrintBill(
        {true, kDeliveryNote, strBillCode, L"客户", L"销售订单",
         [this, &strBillCode] {
             // The bill code is captured by reference, so these callbacks must run before this
             // method returns and must not be stored for later.
             return vel::billedit::FillPrintRows(
                 [this, &strBillCode](CStringArray& sql) { return m_bll.MakeSaleOrderPrintData(sql, strBillCode); });
         },
         L"生产打印数据失败，请联系客服！"},
        nCmd == 201, [this](const CString& text) { Tip(text); },
        [this](int command, const CString& name) { HostCommand(command, Arg(name), 1, 0, 0); });
}
