// CCustomerBLL: customer, receivable, receipt and sale-bill operations. A
// stateless class: callers create it on the stack; every operation builds its
// statements and runs them through the process's CDBAdapter.
#pragma once

#include "afx.h"
#include "CppSQLite3U.h"
#include "PartnerRecordFilter.h"

#include <json/json.h>

#include <functional>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <json/json.h>

// A row of the sale-order list's own read: the statement's current row, or
// a row kept from a statement of another connection, whose product code and
// item values may come from texts read apart from the statement (the
// statement then holds NULL in their place).
class CSaleOrderListRow {
public:
    int Columns() const;
    const char* Name(int col) const;
    bool IsNull(int col) const;
    // The column's type as the statement gives it (SQLITE_TEXT, ...).
    int Type(int col) const;
    // The column's text (empty for NULL), valid until the next call; the
    // number of a column of the statement (0 for the texts read apart).
    std::string_view Text(int col) const;
    double Number(int col) const;

    // A value of a kept row: a number, or a text or blob in the run's bytes.
    struct Kept {
        int type = 5; // SQLITE_NULL
        uint32_t size = 0;
        union {
            long long i;
            double d;
            size_t at;
        };
    };

private:
    friend class CCustomerBLL;
    struct Apart {
        int col = -1;
        const char* text = nullptr; // null for NULL
        size_t size = 0;
    };
    const Apart* Find(int col) const { return col == code.col ? &code : col == sku.col ? &sku : nullptr; }
    // The convert statement holds v as its row: a kept number's text, a
    // kept text's number, as the statement would have made them.
    bool Convert(const Kept& v) const;
    sqlite3_stmt* stmt = nullptr;
    Apart code, sku;
    const Kept* kept = nullptr;
    const char* keptBytes = nullptr;
    const std::vector<std::string>* keptNames = nullptr;
    sqlite3_stmt* convert = nullptr; // SELECT ?1
    mutable std::string converted;
};

class CCustomerBLL {
public:
    CCustomerBLL() = default;
    virtual ~CCustomerBLL() = default;

    // ---- Receipts, accounts and points used by every bill road ----
    // (shared/bll/CustomerBLLReceipt*.cpp)

    // The sender's stamps of a received receipt (origin flag, machine,
    // client number, file key): while set, its head and lines (those of
    // that number) are written with them instead of this machine's, as the
    // applier would otherwise write them over at once.
    struct ReceiptOrigin {
        CString recCode, clientNo, clientBillCode, fileKey;
        int isClient = 1;
    };
    void SetReceiptOrigin(const ReceiptOrigin* pOrigin) { m_pReceiptOrigin = pOrigin; }
    // One receipt line; -1 when there is no amount and no balance to book,
    // else the new line's ID.
    int InsertReceiptItem(LPCTSTR szMainID, LPCTSTR szRecCode, LPCTSTR szBillID, LPCTSTR szBillCode, int nBillType,
                          LPCTSTR szCustCode, LPCTSTR szCustName, int nAmountType, LPCTSTR szRecDate,
                          LPCTSTR szRemark, int nAccountID, LPCTSTR szAccountName, int nProjectID,
                          LPCTSTR szProjectName, double dBillAmount, double dRecAmount, double dOweAmount,
                          double dBalanceAmount, double dFreeAmount);
    // One receipt header; empty text when the amount is 0, else its ID.
    CString InsertReceiptMain(LPCTSTR szRecCode, LPCTSTR szBillID, LPCTSTR szBillCode, int nBillType,
                              LPCTSTR szCustCode, LPCTSTR szCustName, LPCTSTR szUserName, LPCTSTR szRemark,
                              LPCTSTR szRecDate, double dBillAmount, double dRecAmount, double dOweAmount,
                              double dFreeAmount);
    int InsertVipMemberScore(LPCTSTR szCustName, LPCTSTR szBillCode, int nScoreType, LPCTSTR szRemark,
                             double dAmount, double dScore);
    // The code of the customer of that name, created when missing.
    CString SaveBillCustomer(LPCTSTR szCustName);
    // Moves the account by the amount (found by id, and by name when one is
    // given); -1 when a non-zero amount moved no account.
    int UpdateAccountAmount(int nAccID, LPCTSTR szAccName, double dAmount);
    // Takes the amount from the customer's deposits that still hold money;
    // -1 on failure.
    int UpdateAccountByCustBalance(LPCTSTR szCustCode, int nMainID, LPCTSTR szRecCode, int nBillType,
                                   LPCTSTR szDate, double dAmount);
    // What the customer's deposits still hold for receipts of that kind.
    double GetDepositsLeft(LPCTSTR szCustCode, int nBillType);
    // A customer's later payment against a sale bill (kind 1), course card
    // (2) or service record (3), or against the bills of the list. 1 on
    // success, 0 with strError set on failure.
    int SaveSaleReceipt(LPCTSTR szCustName, LPCTSTR szBillID, LPCTSTR szRecCode, int nKind, LPCTSTR szRemark,
                        CString& strError, LPCTSTR szUserName, LPCTSTR szRecDate, const Json::Value& bills,
                        double dAmount, double dBalanceAmount);
    CString GetCustAccount(LPCTSTR szCustName);

    // ---- end of receipts ----


    // ---- Main program builds: sale-bill rows, stock roll-back, service
    //      records, quotation and sale-order rows ----
    // (shared/bll/CustomerBLLMain*.cpp)

    // What a save knows of its head before writing the lines: their totals,
    // the bill's file key and, for a bill kept under its number, the number
    // and machine of the client that first wrote it (empty: this one).
    struct SaleHeadTail {
        double totalCost = 0, totalBonus = 0;
        CString fileKey, clientBillCode, clientNo;
    };
    // Head row of a sale bill; the new SaleID, taken from the insert itself.
    // With a tail, the row is written with it at once.
    CString InsertSaleBill(LPCTSTR szBillCode, LPCTSTR szBillType, LPCTSTR szBillDate, LPCTSTR szCustCode,
                           LPCTSTR szCustName, LPCTSTR szUserName, LPCTSTR szRemark, LPCTSTR szSendAddr,
                           LPCTSTR szEmpName, LPCTSTR szPaymentType, LPCTSTR szLogisticsName, double dBillAmount,
                           double dDiscountAmount, double dDiscountRate, double dGetAmount, double dRecBillGetAmount,
                           double dCopies, double dBalAmount, const SaleHeadTail* pTail = nullptr);
    // Gives a sale bill's stock back and lowers the received counts of the
    // sale orders it came from.
    int RollbackSaleBillStock(LPCTSTR szBillCode);
    // The main program's name for SaveBillScore: 1 done, 0 nothing done.
    int AddSaleScore(LPCTSTR szCustName, LPCTSTR szBillCode, int nScoreType, LPCTSTR szRemark, double dAmount,
                     double dScore);
    CString GetUnitName(LPCTSTR szUnitID);

    // Quotation and sale-order rows; head inserts answer the new id.
    CString InsertSaleOfferMain(LPCTSTR szBillCode, LPCTSTR szBillType, LPCTSTR szBillDate, LPCTSTR szCustCode,
                                LPCTSTR szCustName, LPCTSTR szBillStatus, LPCTSTR szUserName, LPCTSTR szRemark,
                                LPCTSTR szSendAddr, LPCTSTR szFileKey, double dBillAmount, double dDiscountAmount,
                                double dDiscountRate);
    int InsertSaleOfferItem(LPCTSTR szSaleID, LPCTSTR szBillCode, LPCTSTR szCustCode, LPCTSTR szCustName,
                            LPCTSTR szProdID, LPCTSTR szProdName, LPCTSTR szProdItemID, LPCTSTR szProdProperty,
                            LPCTSTR szUnitName, LPCTSTR szShowUnitName, LPCTSTR szBillDate, LPCTSTR szRemark,
                            LPCTSTR szPicture, double dCoefficient, double dCount, double dShowCount, double dPrice,
                            double dShowPrice, double dAmount);
    CString InsertSaleOrderMain(LPCTSTR szBillCode, LPCTSTR szBillDate, LPCTSTR szCustCode, LPCTSTR szCustName,
                                LPCTSTR szUserName, LPCTSTR szRemark, LPCTSTR szSendAddr, LPCTSTR szFileKey,
                                int nOrderStatus, double dBillAmount, double dDiscountAmount, double dDiscountRate,
                                double dGetAmount, double dPayBillGetAmount);
    int InsertSaleOrderItem(LPCTSTR szOrderID, LPCTSTR szBillCode, LPCTSTR szCustCode, LPCTSTR szCustName,
                            LPCTSTR szProdID, LPCTSTR szProdName, LPCTSTR szProdItemID, LPCTSTR szProdProperty,
                            LPCTSTR szUnitName, LPCTSTR szShowUnitName, LPCTSTR szBillDate, LPCTSTR szRemark,
                            LPCTSTR szPicture, LPCTSTR szRowID, double dCoefficient, double dCount, double dShowCount,
                            double dPrice, double dShowPrice, double dAmount, double dDiscountPrice,
                            double dDiscountRate);

    // The local copy of a sale bill another machine made: by the pair
    // (ClientBillCode, ClientNo), or by the code alone without a number.
    int GetSaleIDByClientBillCode(LPCTSTR szClientBillCode, LPCTSTR szClientNo);
    // Deletes the local copy of another machine's sale bill (by the pair, or by
    // its number without a client number); TRUE when there is none.
    BOOL DeleteSaleBillByClientCode(LPCTSTR szCode, LPCTSTR szClientNo, int bKeepLaterReceipts, int bSkipLockCheck);
    // Deletes the receipt that holds the first line of another machine's
    // receipt (by the pair, or by the receipt code without a client number);
    // TRUE when there is none.
    BOOL DeleteReceiptByClientCode(LPCTSTR szCode, LPCTSTR szClientNo);
    // Removes a service record with its card use, reminders, receipts and
    // call-backs: 1 done, 0 not done.
    int DeleteServiceRecord(LPCTSTR szRecordID);

    // ---- end of main program builds ----


    // ---- Customers, contacts, categories, deposits, receivables,
    //      sale-bill deletion ----
    // (shared/bll/CustomerBLLCust*.cpp)

    // One group of a customer's memo data.
    struct CustDataGroup {
        CString strDataType;
        CString strDataName;
        CString strDataVal;
    };

    // Partners (CustType 1 rows of T_Customer)
    int SaveCustomer(CString& strCustCode, CString& strError, const CStringArray& arrFields);
    // The retail customers of that name and code; an empty one matches any.
    Json::Value GetCustomerList(LPCTSTR szCustName, LPCTSTR szCustCode);
    CppSQLite3Query GetActiveCustomers(const vel::CustomerListFilter& filter);
    CppSQLite3Query GetOwingCustomers(LPCTSTR szSearch);
    Json::Value GetCustomerByName(LPCTSTR szName);
    BOOL HasSaleBills(LPCTSTR szName);
    BOOL IsPrepaymentUsed(LPCTSTR szRecLineID);
    // 1 when the customer and everything hanging on it are gone, 0 after a
    // database error (the caller's transaction then rolls back).
    int DeleteCustomer(LPCTSTR szName, LPCTSTR szCode);
    CString GetCustCodeByID(int nID);
    CString GetCustCodeBySafeName(CString strName);
    CString GetCustCodeByName(LPCTSTR szName);
    int GetCustIDByName(CString strName);
    CString GetCustomerNameByCode(LPCTSTR szCode);
    CString GetCompanyNameByCode(LPCTSTR szCode);
    CString GetSaleIDByCode(LPCTSTR szBillCode);
    BOOL GetServiceByName(CString strName);
    CString GetServiceIDByName(CString strName);
    CppSQLite3Query GetServiceRecordsBySaleBill(CString strSaleBillCode);

    // Contacts and contact groups
    Json::Value GetContactList(LPCTSTR szCustName);
    int SaveContact(CString& strError, const CStringArray& arrFields);
    int DeleteContact(LPCTSTR szCustName, LPCTSTR szContactName);
    void UpdateCustContactList(LPCTSTR szCustName);
    void UpdateContactField(int nContactID, LPCTSTR szColumn, int nValue);
    void SetContactChecked(int nContactID, int nChecked);
    void SetGroupContactsChecked(LPCTSTR szGroup, int nChecked);
    void ClearContactChecks();
    CString GetCheckedContactPhones();
    CppSQLite3Query GetContactsByGroup(LPCTSTR szGroup, LPCTSTR szSearch);

    // Customer categories (T_VipLevelSet, LevelType 1)
    Json::Value GetCustCategories();
    int SaveCustCategory(CString& strError, const CStringArray& arrFields);
    int DeleteCustCategory(LPCTSTR szID);
    CString GetDefaultCustCategory();

    // Prescription history and memo data
    BOOL InsertGlassesHistory(LPCTSTR szCustName, LPCTSTR szDate, LPCTSTR szBillCode, LPCTSTR szModel, int nLineNo,
                              LPCTSTR szInfo, LPCTSTR szRemark);
    BOOL DeleteGlassesHistory(LPCTSTR szBillCode, LPCTSTR szCustName);
    CppSQLite3Query GetCustData(LPCTSTR szCustName, int bDefinitionsOnly);
    int SaveCustData(LPCTSTR szCustName, const std::vector<CustDataGroup>& groups);

    // Money received outside a bill's save; each runs in the caller's
    // transaction. A bill's own receipt (rows of account name, amount, id):
    // 1 done, -1 failed.
    int SaveBillReceipt(LPCTSTR szBillID, LPCTSTR szBillCode, LPCTSTR szRecCode, int nBillType, LPCTSTR szCustCode,
                        LPCTSTR szCustName, LPCTSTR szUserName, LPCTSTR szRemark, LPCTSTR szRecDate,
                        double dBillAmount, double dCopies, double dRecAmount, double dOweAmount, double dBalance,
                        const std::vector<std::vector<CString>>& accounts);
    // The points a repayment earns: the bill they are booked on and the
    // amount they are counted from (0: none). The receipt's packet carries
    // them, so that every machine books the same for the receipt.
    struct RepaymentPoints {
        CString billCode;
        double amount = 0;
    };
    // Books the points of a repayment (after its receipt is saved); false
    // when nothing was booked.
    BOOL SaveRepaymentScore(LPCTSTR szCustName, const RepaymentPoints& points);
    // nBillKind: 1 sale bill, 2 course card, 3 service record; bills: null
    // for the one bill szBillID, else a list of owed bills. pPoints: what the
    // caller books for the receipt, sent with it (none when null).
    int ReceiveBillAmount(LPCTSTR szCustName, LPCTSTR szBillID, LPCTSTR szRecCode, int nBillKind, LPCTSTR szRemark,
                          CString& strError, LPCTSTR szUserName, LPCTSTR szRecDate, Json::Value bills, double dTotal,
                          double dBalance, const RepaymentPoints* pPoints = nullptr);
    int ReceiveSaleBillPayment(LPCTSTR szCustName, LPCTSTR szSaleID, LPCTSTR szRemark, CString& strError,
                               CString& strAccName, LPCTSTR szUserName, LPCTSTR szRecDate, double dAmount,
                               double dBalance);
    // 1 done, -1 failed. The money goes into the account of nAccID when the
    // caller knows it (names need not be unique), else the named one, else
    // the default one; without such an account nothing is written.
    int ReceiveDeposit(LPCTSTR szCustName, LPCTSTR szRecCode, LPCTSTR szBillID, LPCTSTR szBillCode, CString& strAccName,
                       LPCTSTR szRemark, LPCTSTR szRecDate, LPCTSTR szUserName, int bWritePacket, double dAmount,
                       double dGift, int nAccID = 0);
    BOOL AddCustBalance(LPCTSTR szCustName, LPCTSTR szRecCode, CString& strAccName, LPCTSTR szRemark,
                        LPCTSTR szRecDate, LPCTSTR szUserName, double dAmount, double dGift);

    // Receipts of bills and their removal; all run in the caller's
    // transaction.
    // Removes a bill's receipts (with bOwnOnly only the money paid together
    // with it) and moves back all they moved; false when the deposits they
    // used could not be given back, or for an empty code (changes nothing).
    // With pBalanceTaken the prepaid balance gets back that amount (what the
    // bill's own save took) instead of what the receipts' lines record.
    bool DeleteBillReceipts(LPCTSTR szCustCode, LPCTSTR szBillCode, int bOwnOnly, double dOweAmount,
                            const double* pBalanceTaken = nullptr);
    // 1 done, 0 when the deposits the receipts used could not be given back.
    int DeleteReceiptsByBillCode(LPCTSTR szCustCode, LPCTSTR szBillCode, int bOwnOnly);
    int DeleteServiceRecordsBySaleBill(LPCTSTR szSaleBillCode);
    // Deletes the lines by which the receipt of that code used deposits up;
    // -1 after a database error.
    int DeleteAccountByCustBalance(LPCTSTR szCode);
    // Deletes the receipt that holds the line, with everything it moved.
    BOOL DeleteReceipt(LPCTSTR szRecLineID);
    CppSQLite3Query GetReceiptPrintData(LPCTSTR szRecCode, LPCTSTR szLabel);

    // Sale-bill deletion: 0 when the period lock refuses the bill (or, for
    // DeleteSaleBill, when its receipts could not be undone).
    int DeleteSaleBill(LPCTSTR szSaleID, int bKeepLaterReceipts, int bSkipLockCheck);
    int DeleteSaleBillOnly(LPCTSTR szSaleID, int bSkipLockCheck);
    // A course or box card with its stock and receipts.
    BOOL DeleteCustCardItem(LPCTSTR szCardID, BOOL bOpeningReceiptsOnly);

    // Opening data of a customer: its own transaction; 1 after the commit.
    int ClearInitData(LPCTSTR szCustName);

    // Receivables look-ups
    CppSQLite3Query GetCustSaleHistory(LPCTSTR szCustName, LPCTSTR szDateFrom, LPCTSTR szDateTo, LPCTSTR szSearch);
    double GetCustTotalOwe(LPCTSTR szCustCode);
    int GetCustSaleTotals(LPCTSTR szCustName, double& dAmount, double& dCount);
    CppSQLite3Query GetSaleBillItemList(const vel::SaleLineFilter& filter);
    // ---- hostile input: a partner's money records by values, not SQL ----
    using PartnerRecordFilter = vel::PartnerRecordFilter;
    CppSQLite3Query GetBalanceRecordList(const PartnerRecordFilter& filter);
    CppSQLite3Query GetCustDebtDetails(const PartnerRecordFilter& filter, int bOnlyUnpaid);
    CppSQLite3Query GetCustDayPrintData(LPCTSTR szCustCode, LPCTSTR szDate);
    int GetPOSAccount(CString& strAccID, CString& strAccName);
    CString GetBillCodeByID(LPCTSTR szID, int nKind);
    CString GetLastSaleBillCode();
    // The period locks of sale bills (bill type 1) or purchase bills (2),
    // or only the latest one.
    CppSQLite3Query GetLastMonthBalance(BOOL bLatestOnly, int nBillType = 1);
    // True when the latest sale-period lock covers the moment.
    bool IsSalePeriodLocked(const CString& strMoment);

    // ---- end of customers ----


    // ---- Sale bills: save, lines and stock, receipts and balance, records ----
    // (shared/bll/CustomerBLLSaleSave*.cpp)

    // A bill as the windows hand it to the save: the head and each line are
    // texts in fixed places (numbers as text; text that is no number is 0),
    // the received money is rows of (account name, amount, account id).
    using SaleBillMainFields = std::vector<CString>;
    using SaleBillLineFields = std::vector<CString>;
    using SaleBillAccountRows = std::vector<std::vector<CString>>;
    enum SaleMainIndex {
        SALEMAIN_SALEID = 0, SALEMAIN_BILLCODE, SALEMAIN_CUSTNAME, SALEMAIN_BILLDATE, SALEMAIN_REMARK,
        SALEMAIN_SENDADDR, SALEMAIN_USERNAME, SALEMAIN_BILLAMOUNT, SALEMAIN_DISCOUNTRATE, SALEMAIN_DISCOUNTAMOUNT,
        SALEMAIN_GETAMOUNT, SALEMAIN_BILLTYPE, SALEMAIN_COPIES, SALEMAIN_EMPNAME, SALEMAIN_PAYMENTTYPE,
        SALEMAIN_LOGISTICS, SALEMAIN_BALAMOUNT, SALEMAIN_COUNT
    };
    enum SaleLineIndex {
        SALELINE_NAME = 0, SALELINE_PROPERTY, SALELINE_UNIT, SALELINE_SHOWUNIT, SALELINE_COEFFICIENT, SALELINE_COUNT,
        SALELINE_SHOWCOUNT, SALELINE_PRICE, SALELINE_SHOWPRICE, SALELINE_DISCOUNTRATE, SALELINE_DISCOUNTPRICE,
        SALELINE_AMOUNT, SALELINE_REMARK, SALELINE_PICTURE, SALELINE_ITEMID, SALELINE_PRODID, SALELINE_COPIES,
        SALELINE_COST, SALELINE_BONUS, SALELINE_TYPEFLAG, SALELINE_SNO, SALELINE_ROWID, SALELINE_DEDUCTCOUNT,
        SALELINE_COUNT_ALL
    };

    // The one write path of sale bills, inside the caller's transaction
    // (never opened, committed or rolled back here): the new SaleID, or "0"
    // with strError set (not always) when the caller must roll back.
    CString SaveSaleBill(CString& strError, const SaleBillMainFields& main,
                         const std::vector<SaleBillLineFields>& lines, const SaleBillAccountRows& accounts,
                         const Json::Value& extend, const std::vector<Json::Value>& lineExtends);
    // The clinic's reduced save: no receipts, extensions, cards or packets.
    CString SaveSaleBillZHY(CString& strError, const SaleBillMainFields& main,
                            const std::vector<SaleBillLineFields>& lines, const SaleBillAccountRows& accounts);
    // The head row; the new SaleID, empty when it was not written.
    CString InsertSaleMain(LPCTSTR szBillCode, LPCTSTR szBillType, LPCTSTR szBillDate, LPCTSTR szCustCode,
                           LPCTSTR szCustName, LPCTSTR szUserName, LPCTSTR szRemark, LPCTSTR szSendAddr,
                           LPCTSTR szEmpName, LPCTSTR szPaymentType, LPCTSTR szLogisticsName, double dBillAmount,
                           double dDiscountAmount, double dDiscountRate, double dGetAmount, double dRecBillGetAmount,
                           double dCopies, double dBalAmount, const SaleHeadTail* pTail = nullptr);
    // The rows a bill's lines write, held to go in together (CustomerBLLSaleRows.h).
    struct SaleRows;
    // One line with its stock movement (when bStock) and the delivered
    // counts of the sale order it comes from; the line's ID, -1 on failure
    // (0 while SaveSaleBill holds its bill's rows to write them together).
    int InsertSaleItem(int nSaleID, LPCTSTR szBillCode, LPCTSTR szCustCode, LPCTSTR szCustName, LPCTSTR szProdID,
                       LPCTSTR szProdName, LPCTSTR szProdItemID, LPCTSTR szProperty, LPCTSTR szUnitName,
                       LPCTSTR szShowUnitName, LPCTSTR szBillDate, LPCTSTR szRemark, LPCTSTR szPicture,
                       LPCTSTR szTypeFlag, LPCTSTR szSNO, LPCTSTR szRowID, int bStock, double dCoefficient,
                       double dCount, double dShowCount, double dPrice, double dShowPrice, double dAmount,
                       double dDiscountPrice, double dDiscountRate, double dCopies, double dCost, double dBonus,
                       double dDeductCount);
    // Takes a quantity (base units) off a product or SKU item, creating a
    // product the line names that does not exist yet; the product id, empty
    // on failure.
    CString UpdateProdStockForSale(LPCTSTR szProdID, LPCTSTR szProdName, LPCTSTR szProdItemID, LPCTSTR szUnitID,
                                   LPCTSTR szBillCode, LPCTSTR szBillDate, double dSalePrice, double dDiscountPrice,
                                   double dCount);
    // Gives a stored sale bill's stock and sale-order counts back; -1 when a
    // statement failed.
    int RestoreSaleBillStock(LPCTSTR szBillCode);
    // A sale number that T_Sale does not hold yet: the given one when free.
    CString GetUniqueSaleBillCode(LPCTSTR szBillCode, LPCTSTR szBillDate);
    // Currency and invoice settings of a customer (tax rate in percent).
    BOOL UpdateCustCurrency(LPCTSTR szCustName, LPCTSTR szCurName, LPCTSTR szInvoiceName, int nTaxRate,
                            int nPaymentTime, CString& strError);
    // Money received for a sale bill after it was saved (later receipts).
    double GetSaleBillLaterRecAmount(LPCTSTR szSaleID);
    CString GetSaleBizStatus(LPCTSTR szBillCode);
    int SetSaleBizStatus(LPCTSTR szBillCode, LPCTSTR szStatus);

    // ---- end of sale bill save ----


    // ---- Sale bills: queries, print data, held bills, checks, customer
    //      prices, period locks, prescriptions (CustomerBLLSaleQuery*.cpp) ----

    // Loading, browsing and printing stored sale bills
    // (CustomerBLLSaleQuery.cpp, CustomerBLLSaleQueryPrint.cpp)
    CppSQLite3Query GetSaleBillDetailQ(LPCTSTR szSaleID);
    // Money the bill took from stored-value member cards at the cashier.
    double GetSaleBillCardPayAmount(LPCTSTR szSaleID);
    // The next (bNext non-zero) or previous bill by number: SaleID, BillCode.
    CppSQLite3Query GetSaleBillNeighbourQ(LPCTSTR szBillCode, int bNext);
    // Sale lines of one product code; every line for an empty code.
    CppSQLite3Query GetSaleListQ(LPCTSTR szSaleCode);
    // The sale lines of these row ids (ticked lines of the journal).
    CppSQLite3Query GetSaleListQByIDs(const std::vector<int>& ids);
    CString GetSysSetting(LPCTSTR szKey, LPCTSTR szDefault);
    // Fill arrSql with the statements that load B_SALEBILL of the print
    // database: 1 when the bill has lines, else 0 with arrSql empty.
    int MakeSaleBillPrintData(CStringArray& arrSql, LPCTSTR szBillCode);
    int MakeSaleOfferPrintData(CStringArray& arrSql, LPCTSTR szBillCode);
    int MakeSaleOrderPrintData(CStringArray& arrSql, LPCTSTR szBillCode);

    // Held cashier bills, counter look-ups, accounts
    // (CustomerBLLSaleQueryCounter.cpp)
    int SaveTempPosBill(LPCTSTR szKey, LPCTSTR szCustName, LPCTSTR szAmount, LPCTSTR szBillItem);
    // An empty key removes every held bill.
    int DeleteTempPosBill(LPCTSTR szKey);
    CppSQLite3Query GetTempPosBillListQ();
    CppSQLite3Query GetTempPosBillQ(LPCTSTR szKey);
    // Leaves both outs untouched when no product has the code.
    void GetProdIDByCode(LPCTSTR szCode, CString& strProdID, CString& strProdItemID);
    int IsProdBomItem(LPCTSTR szProdID, LPCTSTR szProdItemID);
    CppSQLite3Query GetProdBomListQ(LPCTSTR szProdID, LPCTSTR szProdItemID);
    // The tiles of one product category; of all for an empty category.
    CppSQLite3Query GetTouchPosProdListQ(LPCTSTR szTypeID);
    void GetTopSaleProdList(CString& strProdID1, CString& strItemID1, CString& strName1, CString& strProdID2,
                            CString& strItemID2, CString& strName2);
    CString GetProdNameByID(LPCTSTR szProdID);
    // Open accounts of one currency (all for an empty name), or only those
    // of the card terminal.
    Json::Value GetAccountList(LPCTSTR szCurName, BOOL bPosOnly = FALSE);
    // The open account of that id, or the open default account(s), as rows.
    Json::Value GetAccountByID(int nAccID);
    Json::Value GetDefaultAccount();
    int GetAccountIDByName(LPCTSTR szAccName);
    CString GetCustBalanceAmount(LPCTSTR szCustName);
    CString GetPosAccountName();
    // The account money goes to when no account is chosen: the default
    // account, else the first account. Empty when the shop has none.
    CString GetDefaultAccountName();
    // The same account's id and name; FALSE (both empty) when there is none.
    BOOL GetDefaultAccountIDName(CString& strAccID, CString& strAccName);
    Json::Value GetSaleBillAccountList(LPCTSTR szSaleID);

    // Checks of bill lines before a save (CustomerBLLSaleQueryCheck.cpp).
    // Each line is the texts of one sale line by fixed index; nFirstRow gets
    // the 1-based number of the first failing line (0 when none) and one
    // message per failing line, ending in "|", is appended to strMsg; a
    // check stops after five failing lines.
    BOOL CheckNegativeStock(LPCTSTR szSaleID, int& nFirstRow, CString& strMsg,
                            const std::vector<std::vector<CString>>& lines);
    BOOL CheckBillItems(int& nFirstRow, CString& strMsg, const std::vector<std::vector<CString>>& lines);
    BOOL CheckVipCardItemUsed(LPCTSTR szSaleID, int& nFirstRow, CString& strMsg,
                              const std::vector<std::vector<CString>>& lines);
    BOOL CheckLowSalePrice(int& nFirstRow, CString& strMsg, const std::vector<std::vector<CString>>& lines);

    // Customer rows and prices (CustomerBLLSaleQueryPrice.cpp)
    CppSQLite3Query GetCustomerQ(LPCTSTR szCustName);
    // arrFields: customer name, sale type, price rule, discount rate.
    BOOL SaveCustPriceSet(const CStringArray& arrFields);
    CppSQLite3Query GetCustPriceSetQ(LPCTSTR szCustName);
    // The customer's price of the product in the unit (empty: base unit),
    // "0.00" when the customer has no price of its own; strDiscount (percent)
    // is set by every rule but the product's own price.
    CString GetCustProdPrice(LPCTSTR szCustName, LPCTSTR szProdID, LPCTSTR szProdItemID, LPCTSTR szUnitName,
                             CString& strDiscount);

    // Period locks of sale bills; they run in the caller's transaction
    // (CustomerBLLSaleQueryLock.cpp). GetLastMonthBalance is above.
    BOOL SaveMonthBalance(LPCTSTR szBalDate, LPCTSTR szRemark);
    CppSQLite3Query GetMonthBalAmtListQ(LPCTSTR szBalID);
    // Removes the sale lock of that row ID and every later sale lock.
    BOOL DeleteMonthBalance(LPCTSTR szID);

    // Optician prescriptions and cashier product look-ups
    // (CustomerBLLSaleQueryGlasses.cpp)
    // Its own transaction; strBillCode is drawn when empty or when the date
    // moved the set to another month.
    BOOL SaveGlassesHistory(CString& strBillCode, LPCTSTR szCustName, LPCTSTR szDate, LPCTSTR szModel,
                            const CStringArray& arrRows);
    CppSQLite3Query GetGlassesHistoryQ(LPCTSTR szCustName, LPCTSTR szBillCode);
    CppSQLite3Query GetGlassesBillCodeListQ(LPCTSTR szCustName);
    CppSQLite3Query GetProdByCodeQ(LPCTSTR szProdCode);
    CppSQLite3Query GetProdByIDQ(LPCTSTR szProdID, LPCTSTR szProdItemID);
    CppSQLite3Query GetProdSerItem(LPCTSTR szProdID);

    // ---- end of sale bill queries ----

    // ---- sale-bill list (window FKHXSL01): its four queries, every filter
    //      a bound value (CustomerBLLSaleList.cpp) ----
    // One row per bill of the period; nKind 1 retail, 2 wholesale, 0 any.
    CppSQLite3Query GetSaleBillListQ(LPCTSTR szStart, LPCTSTR szEnd, LPCTSTR szCust, LPCTSTR szProd, LPCTSTR szKey,
                                     int bOwe, int nKind, LPCTSTR szUser);
    // One row per sale line, amounts after the whole-bill discount.
    CppSQLite3Query GetSaleItemListQ(LPCTSTR szStart, LPCTSTR szEnd, LPCTSTR szCust, LPCTSTR szProd, LPCTSTR szKey,
                                     int bOwe, int nKind, LPCTSTR szUser);
    CppSQLite3Query GetSaleItemListQByID(LPCTSTR szStart, LPCTSTR szEnd, LPCTSTR szCust, LPCTSTR szProdID,
                                         LPCTSTR szItemID, LPCTSTR szKey, int bOwe, int nKind, LPCTSTR szUser);
    // The lines with their cost and commission totals, card lines included.
    CppSQLite3Query GetSaleItemCostListQ(LPCTSTR szStart, LPCTSTR szEnd, LPCTSTR szCust, LPCTSTR szProd,
                                         LPCTSTR szKey, int bOwe, int nKind, LPCTSTR szUser);
    // ---- end of sale-bill list ----


    // ---- customer plug-in: statements, debt messages, cloud account, SMS
    //      signature, communication records (CustomerBLLStatement.cpp) ----
    // The owed bills, their lines and their receipts of one customer.
    CppSQLite3Query GetAccountCheckingByCust(LPCTSTR szCustName);
    // The customer's telephone; strEmail gets Email, or the QQ mailbox.
    CString GetCustSendAddress(LPCTSTR szCustName, CString& strReserved, CString& strEmail);
    // szKind "zize" (debt) or "dozi" (quotation).
    CString MakeDebtMessageText(LPCTSTR szCustName, LPCTSTR szAmount, LPCTSTR szExtra, int bWithExtra, LPCTSTR szKind);
    // The written page's full path, or empty.
    CString MakeStatementHtml(LPCTSTR szCustName);
    CppSQLite3Query QueryCurrentCloudUser();
    int GetCurCloudUser(CString& strUserName, CString& strPassword);
    CString GetSMSSign();
    BOOL SaveSMSSign(LPCTSTR szSign);
    // ---- SMS templates, blanks and contact groups (CustomerBLLSms.cpp) ----
    // The approved templates, newest first: a JSON array, null when none.
    Json::Value GetSMSTemplates();
    // A template's stored Content (Base64 of GBK) as text.
    static CString DecodeSMSContent(const CString& strStored);
    void DeleteSMSTemplate(LPCTSTR szTitle);
    // A template with that title, or else with that application number.
    bool SMSTemplateExists(LPCTSTR szText);
    // Updates the row of the application number, or inserts one.
    void SaveSMSTemplate(int nAudit, LPCTSTR szTitle, LPCTSTR szContent, LPCTSTR szOrderNo);
    // The application numbers still waiting for audit, each followed by ",".
    CString GetPendingTemplateOrderNos();
    // A blank whose setting is missing keeps what it held.
    void GetSMSBlanks(CString& strBlank1, CString& strBlank2, CString& strBlank3, CString& strBlank4, CString& strBlank5);
    void SaveSMSBlanks(LPCTSTR szBlank1, LPCTSTR szBlank2, LPCTSTR szBlank3, LPCTSTR szBlank4, LPCTSTR szBlank5);
    // The contact groups (T_BaseData, BaseType 2) in their order.
    Json::Value GetContactGroups();
    // The partner's communication records and its contacts', newest first;
    // only the open ones (Status 0) with bOpenOnly.
    CppSQLite3Query GetCommunicateList(LPCTSTR szCustName, BOOL bOpenOnly);
    // Communication records (CustomerBLLCommunicate.cpp). One record by its
    // row id; an empty query for an id of 0 or less.
    CppSQLite3Query GetCommunicateByID(int nID);
    // The care centre's log: customer (0 all), ComDate range (empty: open),
    // keyword over the texts, status (-1 any).
    CppSQLite3Query GetCommunicateListFiltered(int nCustID, LPCTSTR szFrom, LPCTSTR szTo, LPCTSTR szKey, int nStatus);
    // The card tab's save: FileKey, customer name, content, date, follow-up,
    // status, contact. 1 saved, 0 failed with strMsg set.
    int SaveCommunicate(CString& strMsg, std::vector<CString> fields);
    // The add dialog's save; strFileKey comes back with the stored key.
    // 1 saved, 0 not saved, -1 failed with strMsg set.
    int SaveCommunicateRecord(CString& strFileKey, LPCTSTR szCustName, LPCTSTR szContact, LPCTSTR szTel,
                              LPCTSTR szContent, LPCTSTR szDate, CString& strMsg);
    // True when the record's row was changed.
    BOOL SetCommunicateStatus(int nStatus, LPCTSTR szFileKey);
    // A new initial debt (nMode 0) or prepaid balance (1) recorded as an
    // opening sale bill or receipt of the difference (CustomerBLLInitAmount.cpp);
    // 1 done or nothing to do, 0 failed. Runs in the caller's transaction.
    int ChangeInitialAmount(int nMode, LPCTSTR szCustName, double dAmount);
    int UpdateCustAmountField(LPCTSTR szCustName, LPCTSTR szField, double dValue);
    // Everything the customer owes or has prepaid up to the date
    // (CustomerBLLOweList.cpp); bOnlyDue: only sale bills past their payment days.
    CppSQLite3Query GetCustOweList(LPCTSTR szCustName, LPCTSTR szDate, int bOnlyDue);
    // One course card or one service record by its key (CustomerBLLOweList.cpp).
    CppSQLite3Query GetCustCardItemByID(LPCTSTR szCardID);
    // The service records that used a card, newest first
    // (CustomerBLLServiceCards.cpp).
    CppSQLite3Query GetCustCardUsedItemByID(LPCTSTR szCardID, LPCTSTR szCustCode);
    // The cards opened between two dates, filtered by customer, item name and
    // a keyword of their content; nFlags 1 owed only, 2 usable cards only.
    CppSQLite3Query GetOpenedCardList(LPCTSTR szFrom, LPCTSTR szTo, LPCTSTR szCustName, LPCTSTR szItemName,
                                      LPCTSTR szKeyword, int nFlags);
    CppSQLite3Query GetCSRecordByID(LPCTSTR szRecordID);
    // The receipt lines of a bill (nKind 5: of a deposit receipt).
    CppSQLite3Query GetSaleRecepts(LPCTSTR szCode, int nKind);
    // ---- end of customer plug-in ----

    // ---- points and member cards (CustomerBLLScore.cpp) ----
    // Books one points movement (ScoreType 1 exchange, 2 opening adjustment,
    // 3 from a bill, 4 from a receipt). Types 1 and 2 take a new points
    // document number and book dScore; types 3 and 4 earn the amount divided
    // by the whole-number rate AMOUNTTOSCORE, rounded down; type 3 first
    // takes back the bill's earlier type-3 points from whoever holds them.
    // TRUE when stored, and for the default customer, who earns nothing.
    // Inside a caller's transaction it is a savepoint; a failure undoes only
    // its own work.
    BOOL SaveBillScore(LPCTSTR szCustName, LPCTSTR szBillCode, int nScoreType, LPCTSTR szRemark, double dAmount,
                       double dScore);
    // The points of a sale bill saved again, inside the save's transaction:
    // its type-3 and type-4 points are taken back from whoever holds them,
    // the type-4 ones (later receipts, which stay with the bill) booked again
    // for the bill's customer, and type 3 booked on the amount received now.
    // FALSE only after a database error; its own work is then undone.
    BOOL ReplaceBillScore(LPCTSTR szCustName, LPCTSTR szBillCode, double dAmount);
    // Takes the points of that bill and type back from the customer's total;
    // 1, also when there are none, or 0 after a database error (the caller
    // rolls its transaction back).
    int DeleteBillScore(LPCTSTR szCustName, LPCTSTR szBillCode, int nScoreType);
    // Takes every movement of that type booked under the code back from
    // whoever holds it now (for a receipt that goes, type 4). Nothing for an
    // empty code. Database errors pass to the caller, whose transaction
    // undoes the rest.
    static void TakeBackScore(LPCTSTR szBillCode, int nScoreType);
    // A customer's movements, newest first; database errors pass.
    CppSQLite3Query GetVipScoreList(LPCTSTR szCustName);
    // Rebuilds the points earned by bills and receipts from the receipts and
    // every customer's totals, all or nothing; FALSE (logged) on failure or
    // with a rate that is not above 0.
    BOOL RefreshAllCustScore();

    // Card, coupon and product look-ups (CustomerBLLVipCard.cpp)
    // TRUE when a stored-value card exists.
    BOOL GetVipCardCount();
    // The OptID of the issue of the card sold on that sale bill, or empty.
    CString GetCardOptIDByBillCode(LPCTSTR szBillCode);
    // Print data of one card operation with its card's totals.
    CppSQLite3Query GetVipCardOpt(LPCTSTR szOptID);
    // Gives the card and its operations a new owner (the telephone goes into
    // InitPassword); FALSE when not both changed, and the caller rolls back.
    BOOL UpdateVipCardCust(LPCTSTR szCardNo, LPCTSTR szCustCode, LPCTSTR szCustName, LPCTSTR szTel);
    // The id of the customer of that name and telephone (or of "name_tel"
    // when the plain name belongs to another telephone), or -1; strCustCode
    // is set when the plain name is taken. Database errors pass.
    int FindCardOwner(LPCTSTR szCustName, LPCTSTR szTel, CString& strCustCode);
    // TRUE when a returned card of that number exists (12 characters or more).
    BOOL VipCardIsRefund(LPCTSTR szCardNo);
    CppSQLite3Query GetCouponsInfo(LPCTSTR szCouponNo);
    // Marks the coupons used by the bill, in the caller's transaction.
    BOOL SaveCoupons(LPCTSTR szBillCode, const CStringArray& arrCouponNos);
    CppSQLite3Query GetProdByName(LPCTSTR szProdName);
    // Appends the quoted ids of every type below the type, depth first, to
    // an SQL value list. Database errors pass.
    void GetProdTypeTree(LPCTSTR szProdTypeID, CString& strIDList);

    // Server card look-up and deletion (CustomerBLLVipCardWeb.cpp)
    // TRUE when the card number is known as a serial number of a card
    // product afterwards: it was, a card-number rule gave its product, or
    // the mobile service knew the card. Blocks up to 5000 ms.
    BOOL GetVipCardBaseInfo(LPCTSTR szCardNo);
    // Tells the mobile service that the card of that key is gone; blocks its
    // thread for the request and changes no local data.
    void DeleteWebVipCard(LPCTSTR szCardKey);
    // The product whose card-number rule the number follows, or empty.
    CString FindCardRuleProduct(LPCTSTR szCardNo);
    // The address of a mobile-service request: the path format filled with
    // the encrypted parameter text (a "|" template and its values); empty
    // when a value holds "|".
    static CString MobServiceUrl(LPCTSTR szPathFormat, LPCTSTR szParamFormat, std::initializer_list<CString> values);
    // The address of an upload to the mobile service (pcUpload), its
    // parameter text filled and encrypted; empty when a value holds "|".
    static CString MobUploadUrl(LPCTSTR szParamFormat, std::initializer_list<CString> values);
    // A reply of card data: decrypted and read as UTF-8 text.
    static CString DecodeMobReply(const CString& strReply);
    // ---- end of points and member cards ----

    // ---- cashier: stored-value card payment (CustomerBLLVipCardPay.cpp) ----
    // Books the part of a saved sale paid from the card (receipt line and card
    // use) and, when bChangeToCard is set, the change kept on the card (top-up
    // and income). Runs in the caller's transaction; FALSE, logged and with
    // the reason in pstrError, when any of it could not be written: the
    // caller must roll the sale back.
    BOOL SaveVipCardPay(LPCTSTR szSaleID, LPCTSTR szCardID, LPCTSTR szCardPay, int bChangeToCard, LPCTSTR szChange,
                        CString* pstrError = nullptr);
    // The name of the first retail customer whose name, card, telephone or
    // search code is the text, or whose contacts hold it; empty for none.
    CString FindCustName(LPCTSTR szText);
    // The products sold most (by the sum of their sale lines' counts, the
    // lines GetTopSaleProdList counts), at most nCount, most first.
    struct TopSaleProd {
        CString prodID, itemID, name;
        double count = 0;
    };
    std::vector<TopSaleProd> GetTopSaleProds(int nCount);
    // ---- end of cashier card payment ----

    // ---- touch cashier: product categories for the tiles
    //      (CustomerBLLTouchPos.cpp) ----
    // The product categories of that TypeType in SearchCode order.
    CppSQLite3Query GetProdTypeList(int nTypeType);
    // ---- end of touch cashier ----

    // ---- customer cards: the usable course and box cards of a customer
    //      with their item names (CustomerBLLCards.cpp) ----
    CppSQLite3Query GetCustCardItemsList(LPCTSTR szCustCode);
    // ID, CustCode and CustName of the active customers in the order of
    // GetActiveCustomers: what the cards' previous/next navigation needs.
    CppSQLite3Query GetActiveCustomerKeys();
    // ---- end of customer cards ----

    // ---- applying downloaded packets: sale orders and quotations saved and
    //      deleted whole (CustomerBLLOrderSave.cpp). Inside the caller's
    //      transaction; the saves answer the id, or "0" with strError. ----
    // Head: OrderID ("0" new), number, customer name, date, remark, delivery
    // address, user, amount, discount rate, amount after discount, deposit,
    // file key, deposit account name, status. Lines of 17 texts (as a
    // purchase order's, ProdID in place 15). A saved order keeps its id.
    // Saved outside a packet's application (_CLIENT_UPDATE not "1"), a new
    // order without a number or file key gets them, moves its month's order
    // series on, gives a customer it creates the document's currency
    // ("CurName" of its Text entries) and books a deposit as a receipt of
    // its own; a deposit above the amount after discount is refused.
    // pBillCode, when given, receives the number the order was saved under.
    CString SaveSaleOrderBill(const std::vector<CString>& head, const std::vector<std::vector<CString>>& lines,
                              const Json::Value& extend, const std::vector<Json::Value>& lineExtends,
                              CString& strError, CString strBillCode, CString* pBillCode = nullptr);
    // ---- one sale order for its editor (CustomerBLLOrderQuery.cpp) ----
    // Header and lines to nStatus; 1 when the header changed, else 0.
    int SetSaleOrderStatus(LPCTSTR szOrderID, int nStatus);
    // The header row; a database error reaches the caller.
    CppSQLite3Query GetSaleOrderQ(LPCTSTR szOrderID);
    // The lines with the header, extension, customer, product and deposit
    // account (AccountID) columns the editor shows; no rows on an error.
    CppSQLite3Query GetSaleOrderBillDetailQ(LPCTSTR szOrderID);
    // The lines with everything a sale bill delivering against them needs.
    CppSQLite3Query GetSaleOrder2BillItem(LPCTSTR szOrderID);
    // The extension values of the order line with that row key.
    CppSQLite3Query GetOrderItemExtDataByRowID(LPCTSTR szRowID);
    // ---- the sale-order list (CustomerBLLOrderList.cpp) ----
    // Orders with a line of the period (both ends included) that matches:
    // the customer's and the product's name exactly when given, the keyword
    // anywhere in the order's texts, and not closed when szHideClosed is "1".
    // Every text is a bound value. No rows on an error.
    CppSQLite3Query GetSaleOrderListQ(LPCTSTR szStart, LPCTSTR szEnd, LPCTSTR szCust, LPCTSTR szProd, LPCTSTR szKey,
                                      LPCTSTR szHideClosed);
    // The lines of those orders whose product still exists, for the list's
    // line view.
    CppSQLite3Query GetSaleOrderItemListQ(LPCTSTR szStart, LPCTSTR szEnd, LPCTSTR szCust, LPCTSTR szProd,
                                          LPCTSTR szKey, LPCTSTR szHideClosed);
    // The list's own read of either view (lines or orders), row by row: the
    // same rows in the same order as the two queries above, the line view
    // with only the columns the list shows, by the same names. A line view
    // of at least nMapFromLines lines in the period takes its products'
    // codes and item values from the product lists read once, not from two
    // index look-ups per line. False, after rows perhaps, on a failure.
    static constexpr int kSaleOrderListMapFromLines = 60000;
    static bool ReadSaleOrderList(bool bLines, LPCTSTR szStart, LPCTSTR szEnd, LPCTSTR szCust, LPCTSTR szProd,
                                  LPCTSTR szKey, LPCTSTR szHideClosed,
                                  const std::function<void(const CSaleOrderListRow&)>& each,
                                  int nMapFromLines = kSaleOrderListMapFromLines);
    // The header row; no rows on an error.
    CppSQLite3Query GetSaleOrderByIDQ(LPCTSTR szOrderID);
    // Closes the orders of a comma-separated list of ids, header and lines.
    // 1 when done; 0, with nothing changed, for an empty list or one with
    // anything but whole numbers in it.
    int SetSaleOrderListStatus(LPCTSTR szOrderIDs);
    // Head: SaleID ("0" new), number, customer name, date, remark, delivery
    // address, user, amount, discount rate, amount after discount, bill type,
    // status, file key. Lines of 14 texts (name, property, unit name, shown
    // unit name, coefficient, count, shown count, price, shown price, amount,
    // remark, picture, item id, product id).
    CString SaveSaleOfferBill(const std::vector<CString>& head, const std::vector<std::vector<CString>>& lines,
                              CString& strError);
    // ---- quotations read for their editor, list and page (CustomerBLLOffer.cpp) ----
    // The lines of one quotation whose product and customer still exist,
    // each with the head's columns and the customer's; no rows on an error.
    CppSQLite3Query GetSaleOfferDetailQ(LPCTSTR szSaleID);
    // Heads dated in the range (days, inclusive) with CustTypeName and Tel;
    // the search text in number, remark or a line's search code or remark,
    // the customer text in the customer's name or code.
    CppSQLite3Query GetSaleOfferListQ(LPCTSTR szStartDate, LPCTSTR szEndDate, LPCTSTR szCust, LPCTSTR szSearch);
    // One row per line whose product still exists, as the list's line view
    // and its export read them.
    CppSQLite3Query GetSaleOfferItemListQ(LPCTSTR szStartDate, LPCTSTR szEndDate, LPCTSTR szCust,
                                          LPCTSTR szSearch);
    // The quotation as a page from the template ImportTemplate\bill\tmpl_quote.html;
    // its path, or empty.
    CString MakeQuoteHtml(LPCTSTR szCustName, LPCTSTR szSaleID);
    // TRUE also when there is no such order.
    BOOL DeleteSaleOrderBill(LPCTSTR szOrderID);
    // Head and lines go together; TRUE when there was such a quotation and
    // it is gone, FALSE when there was none or it could not be deleted.
    BOOL DeleteSaleOfferBill(LPCTSTR szSaleID);
    // ---- end of applying downloaded packets ----

    // ---- sale-bill editor: a purchase bill taken over as a new sale bill,
    //      and the services of a clinic visit (CustomerBLLSaleEditor.cpp) ----
    // The lines of the purchase bill with that number, each with the bill's
    // extension (CurName, ExRate; a bill without one yields no lines), its
    // head (MainRemark, SendAddr, BillDate), the unit names, the product's
    // TypeFlag and its sale price of the base unit (SalePrice) and of the
    // line's shown unit (SaleShowPrice). Lines of a product removed since
    // still come, with the price 0. A null query on a database error.
    CppSQLite3Query GetPurBillDetailQ(LPCTSTR szPurBillCode);
    // One row of T_Services with its type's name (TypeName); a null query on
    // a database error.
    CppSQLite3Query GetServiceByID(LPCTSTR szServiceID);
    // Writes one service record of a clinic visit: 17 texts (customer code,
    // card id, ServiceID, Times, SalePrice, DiscountPrice, GetAmount,
    // DoneDate, NextDate, Remark, AdviserID, DoUserID, IsFree, account name,
    // SaleCount, Amount, SaleBillCode). An empty strRecordID inserts a new
    // record (and gets its new id), else that record is updated. No receipt,
    // owed amount or reminder: the visit's money stays on its sale bill.
    // false on a database error (logged).
    bool SaveCustServiceRecordZHY(CString& strRecordID, const std::vector<CString>& values);
    // ---- end of sale-bill editor ----

    // ---- service shops: course and box cards, service records and service
    //      items (CustomerBLLServiceCards.cpp, CustomerBLLServiceRecords.cpp).
    //      Each save is all or nothing: a savepoint inside the caller's
    //      transaction. ----
    // Opens a card (empty card id: a new one, filled in) or re-opens it after
    // an edit, keeping its number, uses and later payments. Fields: item id,
    // SKU item id, item name, content, start date, end date, uses, list
    // price, price, paid now, adviser name, account name, IsClient, ClientNo.
    // 1 stored, 0 failed (nothing stored), -1 refused for a missing item id.
    int SaveCustCardItem(int nCardType, LPCTSTR szCustName, CString& strCardID, const std::vector<CString>& fields);
    // BonusPrice of every service record of the card; FALSE on a database
    // error.
    BOOL UpdateCardRecordBonusPrice(LPCTSTR szCardID, double dBonusPrice);
    // Saves a service record (empty id: a new one, filled in). Fields:
    // CustID, CSCID, ServiceID, Times, SalePrice, DiscountPrice, GetAmount,
    // DoneDate, NextDate, Remark, AdviserID, DoUserID, IsFree, account name,
    // IsClient, ClientNo. false when anything failed (nothing stored).
    bool SaveCustServiceRecord(CString& strRecordID, const std::vector<CString>& fields);
    // The first payment of a service record (a new receipt number when none
    // is given); false when the money reached no account.
    bool SaveServiceRecordReceipt(CString strRecCode, LPCTSTR szCustID, LPCTSTR szBillCode, LPCTSTR szDoneDate,
                                  LPCTSTR szAccID, LPCTSTR szAccName, LPCTSTR szRemark, double dDue, double dPaid);
    // TRUE when a service record names the item.
    BOOL IsServiceUsed(LPCTSTR szServiceID);
    // An item in use is marked deleted (its name stamped once), any other is
    // removed; FALSE for an empty id or a database error.
    BOOL DeleteService(LPCTSTR szServiceID, BOOL bInUse);
    // Writes a service item or course card (empty id: a new one, filled in);
    // an existing row keeps its kind and creation date. The one writer of
    // T_Services. FALSE on a database error (logged).
    BOOL SaveService(int nSerType, CString strName, CString strCode, CString strTypeID, CString strRemark,
                     double dSalePrice, double dCostPrice, double dTimes, CString& strServiceID);
    // TRUE when another row (deleted ones included) carries the name.
    BOOL IsServiceNameTaken(LPCTSTR szServiceID, LPCTSTR szName);
    // The active items and course cards by name; a keyword matches a part of
    // the name, code, search code or remark.
    CppSQLite3Query GetServiceList(LPCTSTR szKeyword);
    // One customer's course or box card.
    CppSQLite3Query GetCustSerCardRow(LPCTSTR szCardID);
    // The service record list: name filters (empty: any), the done-date
    // range, and the not-called-back and owing flags; newest first.
    CppSQLite3Query GetCustServiceRecordList(LPCTSTR szType, LPCTSTR szCust, LPCTSTR szService, LPCTSTR szAdviser,
                                             LPCTSTR szDoUser, LPCTSTR szFrom, LPCTSTR szTo, BOOL bNoCallBack,
                                             BOOL bOwing);
    // TRUE when the record came from a clinic sale bill.
    BOOL IsServiceRecordOfSaleBill(LPCTSTR szRecordID);
    // TRUE when, in the clinic edition, the receipt line belongs to a bill
    // (it is then deleted with that bill, not on its own).
    BOOL GetReceiptByID(int nReceiptID);
    // Users who are neither deleted nor disabled.
    CppSQLite3Query GetActiveUsers();
    // ---- call-backs (CustomerBLLCallBacks.cpp) ----
    // The one writer of T_Callback. An existing call-back takes the caller,
    // date and content; a new one is inserted and linked to its record,
    // both or neither. FALSE on a database error (logged).
    BOOL SaveCallBack(LPCTSTR szCallBackID, LPCTSTR szCustID, LPCTSTR szCallerID, LPCTSTR szDate,
                      LPCTSTR szRecordID, LPCTSTR szContent);
    // Removes the call-back and empties its record's link; FALSE for an
    // empty key or a database error.
    BOOL DeleteCallBack(LPCTSTR szCallBackID);
    CppSQLite3Query GetCallBackList(LPCTSTR szCust, LPCTSTR szService, LPCTSTR szAdviser, LPCTSTR szDoUser,
                                    LPCTSTR szCaller, LPCTSTR szFrom, LPCTSTR szTo);
    CppSQLite3Query GetCallBackByID(LPCTSTR szCallBackID);
    // Selector rows "name|record key|name|record key": the customer's
    // records without call-back, or every service item (empty key) when no
    // customer is given. The number of rows.
    int GetCallBackServiceList(LPCTSTR szCustID, CStringArray& rows);
    // ---- appointments (CustomerBLLAppointments.cpp) ----
    // One employee's (empty: any) appointments of a day (empty: any day),
    // with the customer's telephone; only names of customers (CustType 1).
    CppSQLite3Query GetAppointmentList(LPCTSTR szEmpName, LPCTSTR szDate);
    // The appointment's fields; nothing for an id of 0 or less or a missing row.
    void GetAppointmentByID(int nID, CString& strCust, CString& strEmp, CString& strDate, CString& strFrom,
                            CString& strTo, CString& strRemark);
    // Updates the row of nID (its status kept) or inserts one; nID comes back
    // as the id of the row written. FALSE when the statement failed.
    BOOL SaveAppointment(LPCTSTR szCust, LPCTSTR szEmp, LPCTSTR szDate, LPCTSTR szFrom, LPCTSTR szTo,
                         LPCTSTR szRemark, int& nID);
    BOOL DeleteAppointment(int nID);
    BOOL SetAppointmentStatus(int nID, int nStatus);
    // The reminder text of the appointment; empty for an id of 0 or less.
    CString GetAppointmentSMSText(int nID);
    // ---- end of service shops ----

private:
    // Unit ids by name that the lines of the bill being saved looked up (a
    // bill's lines mostly share a few units); set only while a save runs.
    std::vector<std::pair<CString, CString>>* m_pSaleUnits = nullptr;
    CString SaleUnitID(LPCTSTR szUnitName);
    // The stock-ledger and line rows of the bill whose lines SaveSaleBill is
    // writing, held to be written together once its lines are done; set
    // only then.
    SaleRows* m_pSaleRows = nullptr;
    const ReceiptOrigin* m_pReceiptOrigin = nullptr;
    // The origin that stamps rows of that receipt number, or none.
    const ReceiptOrigin* OriginOf(LPCTSTR szRecCode) const
    {
        return m_pReceiptOrigin && m_pReceiptOrigin->recCode == (szRecCode ? szRecCode : L"") ? m_pReceiptOrigin
                                                                                               : nullptr;
    }
};
