// The shop every report test starts from: a few products in a small
// category tree, customers and a supplier, sale and purchase bills, money
// records of every kind, deposits, stock and cost changes, member cards and
// their operations, a course card with a service record, and reminders, all
// written by the program's own writers as the windows write them.
//
// To give a report what it needs: add a function for the new part (its data
// as a table the test can sum), call it from Build(), and keep the tables
// below the source of every expected figure.
#pragma once

#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "SupplierBll.h"

#include <vector>

namespace vel::testing {

struct ShopSale {
    const wchar_t* date;
    const wchar_t* cust;
    const wchar_t* prod;
    const wchar_t* item;
    double count, price, paid; // paid in cash
};
struct ShopPurchase {
    const wchar_t* date;
    const wchar_t* prod;
    const wchar_t* item;
    double count, price, paid; // paid in cash with the bill
};
// A June bill of the sales reports' part: a discount, copies, a system
// bill, card lines (flag 1024) alone or with a product, and a quote in a
// product's name.
struct ShopSalesLine {
    const wchar_t* prod;
    const wchar_t* name;
    const wchar_t* flag; // "1024" sells a stored-value card
    const wchar_t* sno;  // the card's number
    double count, price, copies;
};
struct ShopSalesBill {
    const wchar_t* date;
    const wchar_t* cust;
    double rate;       // the bill's discount
    double cash, bank; // received
    bool system;       // a system bill, left out of the sales reports
    std::vector<ShopSalesLine> lines;
};
struct ShopMoney {
    int billType; // 5, 13 in; 6, 14 out
    const wchar_t* account;
    const wchar_t* project;
    const wchar_t* date;
    double amount;
};

// One stock-ledger row of the stock reports' products (category 仓储 and
// its sub-category): the product, its SKU item (may be empty), the row.
struct ShopStockChange {
    const wchar_t* prod;
    const wchar_t* item;
    const wchar_t* type;
    const wchar_t* bill;
    const wchar_t* date;
    double count, price;
};
// A product of the stock warning report: stock and its two levels.
struct ShopStockLevel {
    const wchar_t* name;
    double stock, low, high;
    bool listed;
    const wchar_t* arrow;
};
// A SKU item with its dates in the SKU fields (production date, shelf life,
// expiry date), for the expiry report.
struct ShopExpiry {
    const wchar_t* name;
    const wchar_t* expiry;
    double stock;
    const wchar_t* type;
};

class CRptShop {
public:
    // Every part, in order; false (with the reason in Error()) when a writer refused.
    bool Build();

    bool Basics();
    bool Purchases();
    bool Sales();
    bool MoneyRecords();
    bool Deposits();
    bool StockAndCost();
    bool Cards();
    bool Care();
    bool Reminders();
    // Not part of Build(): what the funds report and the statements need
    // besides (adjustments, a transfer, a supplier deposit, an initial debt
    // with a receipt against it, service records of 顾客乙).
    bool FundsExtras();
    // The stock reports' own products, ledger, cost rows and bills (not part of Build()).
    bool StockLedger();
    bool StockLevels();
    bool ExpiryItems();
    // Not part of Build(): the June bills of SalesBills(), with their
    // products 红茶 (P3), O'Neil衬衫 (P4), the card 储值卡 (PK) and 顾客丙.
    bool SalesReports();

    const CString& Error() const { return m_error; }

    static const std::vector<ShopSale>& SaleRows();
    static const std::vector<ShopPurchase>& PurchaseRows();
    static const std::vector<ShopMoney>& MoneyRows();
    // The ledger rows of StockLedger(), a sale bill of discount kStockSaleRate
    // ("KX1") and a purchase bill of kStockPurRate ("KJ1"); cost rows of "库存甲".
    static const std::vector<ShopStockChange>& StockChanges();
    static constexpr double kStockSaleRate = 0.9, kStockPurRate = 0.5;
    static const std::vector<ShopStockLevel>& StockLevelRows();
    static const std::vector<ShopExpiry>& ExpiryRows();
    static const std::vector<ShopSalesBill>& SalesBills();
    // The supplier is paid this much later, in cash, against the first purchase.
    static constexpr double kSupplierPayment = 30;
    // Deposits of 顾客甲, in cash: amount and gift.
    static constexpr double kDeposit = 200, kDepositGift = 20;
    // A stock adjustment of P1 and its cost.
    static constexpr double kAdjustCount = 5, kAdjustCost = 7;
    // The stored-value card of 顾客甲: opened with, topped up, used.
    static constexpr double kCardOpen = 100, kCardTopUp = 50, kCardUse = 30;
    // The course card of 顾客乙: uses and price, paid in cash; one record.
    static constexpr double kCoursePrice = 300, kCoursePaid = 100;
    static constexpr int kCourseUses = 10;
    static constexpr int kReminders = 3;
    // Opening cash and bank.
    static constexpr double kCash = 1000, kBank = 500;
    static constexpr double kOpeningStock = 100;
    // FundsExtras: adjustments of 现金 through the item 账户调整 (current,
    // opening), a transfer from 现金 to 银行, a deposit paid to 供应商甲, the
    // initial debt of 顾客乙 and what was received against it, a paid and a
    // free service of 顾客乙.
    static constexpr double kAdjustCurrent = 50, kAdjustOpening = -20, kTransfer = 70, kSupplierDeposit = 60;
    static constexpr double kInitialDebt = 120, kInitialDebtPaid = 40, kServicePrice = 30, kFreeServicePrice = 25;

private:
    bool Fail(const CString& what);
    CCustomerBLL m_cust;
    CSupplierBll m_sup;
    CString m_error;
    CString m_firstPurchase;
};

} // namespace vel::testing
