// CSupplierBll: suppliers, payables, payments and purchase bills. Stateless,
// like the other business classes: created on the stack, works through
// CDBAdapter.
#pragma once

#include "afx.h"
#include "CppSQLite3U.h"
#include "PartnerRecordFilter.h"
#include "PurBillLine.h"
#include <json/json.h>

#include <vector>

class CSupplierBll {
public:
    CSupplierBll() = default;
    virtual ~CSupplierBll() = default;

    // ---- Purchase bills and payments: removal, and look-ups by the client
    //      bill code of another machine ----
    // (shared/bll/SupplierBllPur*.cpp)

    // Removes a purchase bill with its payments (accounts given back, the
    // prepaid balance they used back in the deposits; a later payment that
    // also paid other bills keeps their lines), its effect on the supplier's
    // amounts, its stock, the received counts of the purchase orders it
    // received against, its cost and price rows (the cost price falls back
    // to the newest remaining cost row), lines, serial numbers and
    // extension, and makes its mobile record and (unless it is being
    // rewritten or another machine's change is applied) its delete packet,
    // both published at commit. With bKeepLaterPayments the later payments
    // (kind 4) stay whole. FALSE when the latest purchase-period lock covers
    // the bill (unless bSkipLockCheck, or while another machine's data is
    // applied) or a cost row cannot be removed; the caller rolls back. TRUE
    // also when there is no such bill. Database errors pass to the caller.
    BOOL DeletePurBill(LPCTSTR szPurID, int bKeepLaterPayments, int bSkipLockCheck);
    // Removes the payment or deposit that the T_Receipts row of that ID
    // belongs to and reverses it on the paid bills or order, the accounts,
    // the deposits it used and the supplier. FALSE
    // when there is no such row.
    BOOL DeleteReceipt(LPCTSTR szRecLineID);
    // Removes a purchase order with its lines and extension, and its deposit
    // record: the deposit leaves the supplier's prepaid balance and goes
    // back to the account it was paid from. TRUE also when there is no such
    // order. Database errors pass to the caller.
    BOOL DeletePurOrder(LPCTSTR szPurID);

    // ---- Saving a purchase bill (shared/bll/SupplierBllPurSave.cpp) ----
    // Header: PurID ("0" new), number (empty: a new one), supplier name,
    // date, remark, delivery address, user, amount, discount rate, amount
    // after discount, paid with the bill, of which from the prepaid balance,
    // and optionally the exchange rate. Lines of 21 texts (name, property,
    // unit, shown unit, coefficient, count, shown count, price, shown price,
    // discount rate, discounted price, amount, remark, picture, item id,
    // product id, order id, -, -, serial numbers, order RowID). Accounts of
    // 3 texts (name, amount, id). Runs whole inside the caller's transaction
    // and never ends it: the new PurID, or "0" with strError set (the caller
    // rolls back). An edited bill keeps its file key, origin and later
    // payments. Packets are published when the caller commits.
    CString SavePurBill(CString& strError, const std::vector<CString>& head,
                        const std::vector<std::vector<CString>>& lines,
                        const std::vector<std::vector<CString>>& accounts, const Json::Value& extend);
    // The header row; its PurID, or empty when the insert failed.
    CString InsertPurchase(LPCTSTR szBillCode, LPCTSTR szBillDate, LPCTSTR szCompanyCode, LPCTSTR szCompanyName,
                           LPCTSTR szUserName, LPCTSTR szRemark, LPCTSTR szSendAddr, double dBillAmount,
                           double dDiscountAmount, double dDiscountRate, double dGetAmount, double dPayBillGetAmount,
                           double dAvgCost, double dBalAmount);
    struct PurLineRow {
        CString purID, billCode, companyCode, companyName, prodID, prodName, prodItemID, property, unitName,
            showUnitName, billDate, remark, picture, sno, orderID, rowID;
        bool bookStock = true; // false: the line books no stock (opening amounts)
        double coefficient = 1, count = 0, showCount = 0, price = 0, showPrice = 0, amount = 0, discountPrice = 0,
               discountRate = 1, billDiscountRate = 1, feeRatio = 0, rate = 1;
    };
    // One line with its stock and the order line it receives against; -1
    // when the stock could not be booked.
    int InsertPurchaseItem(const PurLineRow& line);
    // Stock and cost of one line in base units; the product id (a new one
    // when the line's product did not exist), or empty on failure. Every
    // line moves T_Prod's stock, service items included, as the delete
    // takes it back.
    CString AddPurStock(CString strProdID, LPCTSTR szProdName, CString strProdItemID, CString strUnitID,
                        LPCTSTR szBillCode, LPCTSTR szBillDate, double dPrice, double dDisPrice, double dCount,
                        double dBillDisRate, double dFeeRatio, double dRate);
    CString GetProdTypeFlag(LPCTSTR szProdID, LPCTSTR szProdItemID);
    // The number, or a fresh one (the counter advanced) when a bill has it.
    CString GetUniquePurBillCode(LPCTSTR szBillCode, LPCTSTR szBillDate);

    // ---- Saving a purchase order (shared/bll/SupplierBllPurOrderSave.cpp) ----
    // Header: PurID ("0" new), number shown, supplier name, date, remark,
    // delivery address, user, amount, discount rate, amount after discount,
    // deposit, file key, deposit account name, status. Lines of 17 texts
    // (as a bill line's first 16, then the RowID; a line without one gets
    // "<file key>-<position>"). strBillCode in/out. Inside the caller's
    // transaction, never ending it: the new PurID, or "0" with strError.
    // An edited order keeps what bills received against its lines (by
    // RowID) and its received status; its deposit is given back and paid
    // again, so the account pays it once.
    CString SavePurOrder(CString& strError, CString& strBillCode, const std::vector<CString>& head,
                         const std::vector<std::vector<CString>>& lines, const Json::Value& extend);
    CString InsertPurOrderMain(LPCTSTR szBillCode, LPCTSTR szBillDate, LPCTSTR szCompanyCode, LPCTSTR szCompanyName,
                               LPCTSTR szUserName, LPCTSTR szRemark, LPCTSTR szSendAddr, LPCTSTR szFileKey,
                               int nOrderStatus, double dBillAmount, double dDiscountAmount, double dDiscountRate,
                               double dGetAmount, double dPayBillGetAmount);
    int InsertPurOrderItem(const PurLineRow& line, int nOrderStatus);
    // 1 when the order and its lines took the status, else 0.
    int UpdatePurOrderStatus(LPCTSTR szPurID, int nStatus);

    // ---- A supplier's initial amounts (shared/bll/SupplierBllPurInit.cpp).
    //      Both run inside the caller's one transaction. ----
    // Books the change of the initial owed amount (mode 0: a system purchase
    // bill of the difference, no stock) or of the initial prepaid balance
    // (other modes: an opening deposit record). 1 booked or unchanged, 0
    // when nothing could be written.
    int ModifyInitData(int nMode, LPCTSTR szName, double dNewAmount);
    // Stores InitAmount or InitBalAmount of the supplier of that name; 0 for
    // another column or a failed statement.
    int UpdateSupplierField(LPCTSTR szName, LPCTSTR szColumn, double dValue);

    // ---- Print rows of B_PURBILL (shared/bll/SupplierBllPurPrint.cpp) ----
    // Appends "DELETE FROM B_PURBILL;" and one insert per printable line,
    // every value quoted; 1, or 0 with nothing appended when the bill or
    // order has no printable line.
    int MakePurBillPrintData(std::vector<CString>& statements, LPCTSTR szBillCode);
    int MakePurOrderPrintData(std::vector<CString>& statements, LPCTSTR szBillCode);

    // ---- Opening data and small repairs (shared/bll/SupplierBllPurClear.cpp) ----
    // Removes the supplier's opening bills (period lock skipped) and opening
    // deposit records, moves the initial owed amount into the current one
    // and zeroes both initial amounts; touches only the supplier (CustType
    // 2) of that name. 1 done, 0 with nothing changed.
    int ClearSupplierInitData(LPCTSTR szName);
    // Links payment rows without a header (MainBillID 0) to the header of
    // their record code.
    void RepairReceiptMainBillID();
    void UpdateContactField(int nContactID, LPCTSTR szColumn, int nValue);

    // ---- Purchase lists, closing orders, period locks and small look-ups
    //      (shared/bll/SupplierBllPurList.cpp). Texts from a person are
    //      quoted; a failing list is an empty query. ----
    CppSQLite3Query GetPurBillList(LPCTSTR szFrom, LPCTSTR szTo, LPCTSTR szSupplier, LPCTSTR szProduct,
                                   LPCTSTR szKeyword);
    CppSQLite3Query GetPurItemListQ(LPCTSTR szFrom, LPCTSTR szTo, LPCTSTR szSupplier, LPCTSTR szProduct,
                                    LPCTSTR szKeyword);
    CppSQLite3Query GetPurItemListQByID(LPCTSTR szFrom, LPCTSTR szTo, LPCTSTR szSupplier, LPCTSTR szProdID,
                                        LPCTSTR szProdItemID, LPCTSTR szKeyword);
    // Orders with a line in the range matching the supplier and product
    // (exact names) and the keyword; szHideClosed "1" leaves closed ones out.
    CppSQLite3Query GetPurOrderList(LPCTSTR szFrom, LPCTSTR szTo, LPCTSTR szSupplier, LPCTSTR szProduct,
                                    LPCTSTR szKeyword, LPCTSTR szHideClosed);
    CppSQLite3Query GetPurOrderItemList(LPCTSTR szFrom, LPCTSTR szTo, LPCTSTR szSupplier, LPCTSTR szProduct,
                                        LPCTSTR szKeyword, LPCTSTR szHideClosed);
    CppSQLite3Query GetPrevNextPurBill(LPCTSTR szBillCode, int bNext);
    // Closes the orders of a comma-separated PurID list; 1.
    int SetPurOrderStatusByIDs(LPCTSTR szIDs);
    // True when no line (texts as the bill editor's) names a deleted
    // product; else the first bad row and up to five messages.
    bool CheckProdDeleted(int& nFirstBadRow, CString& strMsg, const std::vector<std::vector<CString>>& lines);
    // Purchase period locks (T_MonthBalance, BillType 2). 1 added, 0 when
    // that date is locked already.
    int AddMonthBalance(LPCTSTR szDate, LPCTSTR szRemark);
    // Removes the purchase lock and the purchase locks after it; sale locks
    // stay. 0 for no such purchase lock.
    int DeleteMonthBalance(LPCTSTR szID);
    CString GetSKUValByID(LPCTSTR szSKUID);
    CppSQLite3Query GetProdByName(LPCTSTR szName);

    // ---- Look-ups of the purchase bill and order editors; order lines
    //      handed to a new purchase bill (shared/bll/SupplierBllPurQuery.cpp) ----
    // One row per line of the bill, header columns with each line. Lines
    // whose product is gone come with empty product columns. An empty query
    // on a database error.
    CppSQLite3Query GetPurBillByID(LPCTSTR szPurID);
    // One row per line of the order, with LeaveCount (still to receive),
    // RowID and the account of the order's deposit (AccountID).
    CppSQLite3Query GetPurOrderByID(LPCTSTR szPurID);
    // The accounts that paid the bill when it was saved, newest first.
    Json::Value GetPurBillAccounts(LPCTSTR szPurID);
    CString GetProdNameByID(LPCTSTR szProdID);
    CppSQLite3Query GetLowStockProdList();
    // One row per line of the sale order of that number, each with the
    // order's header, priced at the current purchase prices (ProdPrice per
    // base unit, ProdShowPrice of the line's unit). Lines of deleted
    // products come with empty product columns. An empty query (logged) on
    // a database error.
    CppSQLite3Query GetSaleOrderByCode(LPCTSTR szBillCode);
    // The lines text of the order's lines with what is still to receive,
    // each received against its order row, for a new purchase bill.
    CString MakeOrderLinesText(LPCTSTR szPurID, LPCTSTR szSupplierName);
    // One ticked order line (product code, name, SKU value, unit, count,
    // discounted price) as a bill line at the product's current purchase
    // price. False when the name is empty, or with strError when the product
    // or its unit no longer exists.
    bool BuildOrderLine(CString strCode, CString strName, LPCTSTR szSKUVal, CString strUnit, CString strCount,
                        CString strPrice, vel::purline::PurBillLine& line, CString& strError);

    CString GetPurIDByClientBillCode(LPCTSTR szClientBillCode, LPCTSTR szClientNo);
    CString GetPurIDByCode(LPCTSTR szBillCode);
    BOOL DeletePurBillByClientCode(LPCTSTR szCode, LPCTSTR szClientNo, int bKeepLaterPayments, int bSkipLockCheck);
    BOOL DeletePaymentByClientCode(LPCTSTR szCode, LPCTSTR szClientNo);

    // ---- end of purchase bills and payments ----


    // ---- Supplier module: suppliers, categories, price policies, payables ----
    // (shared/bll/SupplierBllSup*.cpp)

    // Suppliers are T_Customer rows of CustType 2. The operations open no
    // transaction; their callers own it. Packets hang on the transaction's
    // end and are never written while received data is applied.

    // Fields: name, address, telephone, QQ, post code, number, category,
    // initial owed amount, remark, discount, photo id, photo name, mobile,
    // code (empty for a new supplier). 1 saved; 0 refused or failed with
    // strMsg set and nothing written.
    int SaveSupplier(CString& strCode, CString& strMsg, std::vector<CString> fields);
    // Removes the supplier of that code (found by name when the code is
    // empty) with its contacts, communication records and price policy.
    // 1 done (also when there was no such supplier), 0 on a database error
    // with nothing removed.
    int DeleteSupplier(LPCTSTR szName, LPCTSTR szCode);
    CString GetSupplierCodeByName(LPCTSTR szName);
    CString GetSupplierNameByCode(LPCTSTR szCode);
    Json::Value GetSupplierJsonByName(LPCTSTR szName);
    // Active suppliers with TotalCurAmount (owed now) and TotalBalanceAmount
    // (prepaid balance held); szWhere is empty or " And ..." built from
    // quoted values.
    CppSQLite3Query GetSupplierListEx(LPCTSTR szWhere);
    // The same rows chosen by values bound into the statement.
    CppSQLite3Query GetActiveSuppliers(const vel::SupplierListFilter& filter);
    CppSQLite3Query GetSupplierList(LPCTSTR szWhere);
    CppSQLite3Query GetSupplierByName(LPCTSTR szName);
    // 1 stored; 0 with strMsg when the name or currency is empty or unknown,
    // or no supplier has that name. Database errors pass to the caller.
    int SaveSupplierFinance(LPCTSTR szName, LPCTSTR szCurName, LPCTSTR szInvoiceName, int nTaxRate,
                            int nPaymentTime, CString& strMsg);

    // Fields: id (empty or "0" when new), supplier name, contact name, phone,
    // birthday, QQ, greeting flag.
    int SaveContact(CString& strMsg, std::vector<CString> fields);
    int DeleteContact(LPCTSTR szSupplierName, LPCTSTR szContactName);
    Json::Value GetSupplierContactJson(LPCTSTR szName);
    // Fields: file key (empty when new), supplier name, content, date,
    // follow-up, status, contact name.
    int SaveCommunicate(CString& strMsg, std::vector<CString> fields);
    // TRUE when the record took the status; FALSE when it could not be
    // changed (a database failure) or is no longer there.
    BOOL SetCommunicateStatus(int nStatus, LPCTSTR szFileKey);
    // As the customers' list of the same records (CCustomerBLL).
    CppSQLite3Query GetCommunicateList(LPCTSTR szName, BOOL bOpenOnly);

    // Fields: name first, id last (empty when new).
    int SaveSupplierLevel(CString& strMsg, std::vector<CString> fields);
    int DeleteSupplierLevel(int nID);
    Json::Value GetSupplierLevelList();
    CString GetDefaultSupplierLevel();

    // ---- Payment records, payments, deposits and the prepaid balance ----
    // A supplier's prepaid balance lives in its deposit records (BillType
    // 18): a deposit holds minus the sum of its lines' BalanceAmount.

    // The new header's ID, "0" when dRecAmount is 0 (nothing written).
    CString InsertReceiptsMain(LPCTSTR szRecCode, LPCTSTR szBillID, LPCTSTR szBillCode, int nBillType,
                               LPCTSTR szCompanyCode, LPCTSTR szCompanyName, LPCTSTR szUserName, LPCTSTR szRemark,
                               LPCTSTR szRecDate, double dBillAmount, double dRecAmount, double dOweAmount);
    // The new line's ID; -1 when both amounts are 0 (nothing written).
    int InsertReceipts(LPCTSTR szMainBillID, LPCTSTR szRecCode, LPCTSTR szBillID, LPCTSTR szBillCode, int nBillType,
                       LPCTSTR szCompanyCode, LPCTSTR szCompanyName, int nAmountType, LPCTSTR szRecDate,
                       LPCTSTR szRemark, int nAccountID, LPCTSTR szAccountName, int nProjectID, LPCTSTR szProjectName,
                       double dBillAmount, double dRecAmount, double dOweAmount, double dBalanceAmount);
    int DecAccountAmount(int nAccID, LPCTSTR szAccName, double dAmount);
    // The supplier's code; a supplier of that name is created when missing.
    CString GetOrAddSupplierCode(LPCTSTR szName);
    CString GetPurBillCodeByID(LPCTSTR szPurID);
    CString GetCustAccount(LPCTSTR szName);
    CString GetSupplierAccount(LPCTSTR szCode);

    // Pays the supplier dAmount against the bill (or the bills of rows), of
    // which dBalance comes from the prepaid balance. 1 done; 0 with strError
    // set ("付款失败", also when the deposits hold less than dBalance).
    int SavePurPayment(LPCTSTR szName, LPCTSTR szBillID, LPCTSTR szRecCode, LPCTSTR szRemark, CString& strError,
                       LPCTSTR szUserName, LPCTSTR szDate, const Json::Value& rows, double dAmount, double dBalance);
    // Spreads the amount over the supplier's opening bills, newest first;
    // dAmount becomes what is left. Always 0.
    int PayInitOwe(LPCTSTR szName, double& dAmount);
    // 1 done, -1 failed.
    int PayDeposit(LPCTSTR szName, LPCTSTR szRecCode, LPCTSTR szBillID, LPCTSTR szBillCode, LPCTSTR szAccName,
                   LPCTSTR szRemark, LPCTSTR szDate, LPCTSTR szUserName, int bWritePacket, double dAmount);
    bool PaySupplierDeposit(LPCTSTR szName, LPCTSTR szRecCode, LPCTSTR szAccName, LPCTSTR szRemark, LPCTSTR szDate,
                            LPCTSTR szUserName, double dAmount);
    // Takes the amount from the supplier's deposits, oldest first; -1 (and
    // nothing written) when they hold less, or on a database error.
    int UpdateAccountByCustBalance(LPCTSTR szCode, int nBillID, LPCTSTR szBillCode, int nBillType, LPCTSTR szDate,
                                   double dAmount);
    // Gives back to the deposits what the payment of that code took.
    int DeleteAccountByCustBalance(LPCTSTR szBillCode);

    // Payables of the supplier up to the date (only the due bills with
    // bOnlyDue): type 1 opening, 2 purchase bill, 5 deposit with balance.
    CppSQLite3Query GetSupOweList(LPCTSTR szName, LPCTSTR szDate, int bOnlyDue);
    // The payment lines of a bill, or (kind 5) the uses of a deposit.
    CppSQLite3Query GetPurRecepts(LPCTSTR szCode, int nKind);
    // The supplier's deposits and their uses; its bills and payments (with
    // bOnlyUnpaid, not the fully paid bills nor the payment lines naming them).
    CppSQLite3Query GetSupDepositList(const vel::PartnerRecordFilter& filter);
    CppSQLite3Query GetSupOweDetailList(const vel::PartnerRecordFilter& filter, int bOnlyUnpaid = 0);
    double GetBillRecAmount(LPCTSTR szPurID);
    CppSQLite3Query GetPurItemList(LPCTSTR szWhere);
    int GetSupplierPurTotal(LPCTSTR szName, double& dAmount, double& dCount);
    int SupplierHasPurBill(LPCTSTR szName, LPCTSTR szCode = nullptr);
    bool IsDepositUsed(LPCTSTR szLineID);

    // ---- Price policy: 1 the product's purchase price, 2 the last price
    //      paid to this supplier, 3 the purchase price with a fixed discount ----
    // Fields: supplier name, policy, discount factor. False for no fields.
    bool SaveSupplierPriceSet(std::vector<CString> fields);
    CppSQLite3Query GetSupplierPriceSet(LPCTSTR szName);
    // The price the policy proposes for a line (also into strPrice, "0.00"
    // when none), with the discount percentage text in strDiscount.
    CString GetSupplierProdPrice(CString& strPrice, LPCTSTR szName, LPCTSTR szProdID, LPCTSTR szItemID,
                                 LPCTSTR szUnitName, CString& strDiscount);

    // ---- end of supplier module ----
};
