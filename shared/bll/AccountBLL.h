// CAccountBLL: accounts, money records (receipts, payments, transfers, other
// income and expenses), income and expense items and currencies. Stateless,
// like the other business classes: created on the stack, works through
// CDBAdapter.
#pragma once

#include "afx.h"
#include "CppSQLite3U.h"

#include <json/json.h>

#include <vector>

// An account as the account card saves it.
struct AccountInfo {
    CString AccName, AccBankName, AccBankNo, CurName;
    int IsDefault = 0, IsPOS = 0;
    double InitAmount = 0, CurAmount = 0;
    // The amounts the card showed when it read the account: its save books
    // only what the user changed from them, never what other windows or
    // machines booked since. Without them the stored amounts are the base.
    bool HasLoaded = false;
    double LoadedInit = 0, LoadedCur = 0;
};

// A transfer between two accounts: RecCode is the out record's code (empty
// for a new transfer); the accounts are picked by id, since two accounts may
// share a name. The in account receives InAmount when one is given (typed
// by the user), else Amount × ExRate; both sides are booked in whole cents.
struct AccExchangeInfo {
    CString RecCode, RecDate, Remark;
    int OutAccID = 0, InAccID = 0;
    double ExRate = 1, Amount = 0, InAmount = 0;
};

// The money-record list's filter: kind 5 income, 6 expense, any other all;
// AccountID empty for every account; dates year-month-day, both included;
// with an item name every movement of that item whatever the kind.
struct RecPayFilter {
    int nType = 0;
    CString AccountID, DateFrom, DateTo, ProjectName;
};

// An account's income and expense of today, the last 7 and the last 30 days,
// as the accounts list shows them ("%0.2lf 元").
struct AccountSummary {
    CString in1, out1, in7, out7, in30, out30;
};

class CAccountBLL {
public:
    CAccountBLL() = default;
    virtual ~CAccountBLL() = default;

    // ---- Money records used by every module: removal by code and by the
    //      client bill code of another machine ----
    // (shared/bll/AccountBLLRecPay*.cpp)

    // The sign with which a money line of that kind moved its account: +1
    // for money in (the adjustments 7 and 8 carry their own sign in the
    // amount), -1 for money out.
    static int AccountSign(int nBillType);
    // What a money line moved on its account before the sign: a deposit line
    // (17, 18) holds its amount negated in BalanceAmount, every other line
    // in RecAmount.
    static double LineAmount(int nBillType, double dRecAmount, double dBalanceAmount);

    // Removes the money record of that code: every line's amount leaves or
    // returns to its account, then the header and lines are deleted. FALSE
    // for an empty code or a code without lines. Database errors pass to the
    // caller.
    BOOL DeleteRecPayRecord(LPCTSTR szRecCode);
    // Removes the local copy of another machine's money record, found by its
    // client bill code and that machine's number, and tells the mobile report
    // it is gone. FALSE for an empty client bill code, else TRUE (also when
    // there is no such record). Database errors pass to the caller.
    BOOL DeleteRecPayByClientBillCode(LPCTSTR szClientBillCode, LPCTSTR szClientNo);

    // ---- end of money records ----


    // ---- Funds module: accounts, transfers, items, currencies ----
    // (shared/bll/AccountBLLFunds*.cpp). Text arguments are bound; database
    // errors pass to the caller unless said otherwise. The writes a window
    // runs (SaveAccount, SaveTransfer, DelAccExchangeBill, DeleteAccount,
    // DeleteRecPayRecord) are whole: part of the caller's transaction, or in
    // one of their own when there is none.

    Json::Value GetAccountList();             // active accounts
    CppSQLite3Query GetAccountListQuery();
    Json::Value GetAccountByID(LPCTSTR szAccID);
    // By name, and by bank number as well when one is given.
    Json::Value GetAccountByName(LPCTSTR szName, LPCTSTR szBankNo);
    // The first account of that name; empty when none.
    CString GetAccountIDByName(LPCTSTR szName);
    // The account of that name with its currency's ExRate; an empty query
    // (logged) on a database error.
    CppSQLite3Query GetAccInfoByName(LPCTSTR szName);
    // Saves the card's account: an existing AccID is updated, any other
    // (empty, or one no row has) becomes a new account numbered one above
    // the largest and is given back. A changed opening amount is booked as
    // a type 8 record, a typed current amount beyond that as a type 7
    // record, both measured from the amounts the card loaded (info.Loaded*)
    // and applied to the stored ones; the balance is then recounted from the
    // account's lines.
    BOOL SaveAccount(const AccountInfo& info, CString& strAccID);
    // The account's lines other than adjustments; 0 for an empty id.
    int GetAccountRecordCount(LPCTSTR szAccID);
    // Income and expense of the account's lines over today, the last 7
    // dates and the last 30 dates (transfers and adjustments not counted).
    BOOL GetAccountSummary(LPCTSTR szAccID, AccountSummary& sum);

    // Money-record list, newest first; nAll 1 takes every kind of the
    // filter's side, 0 only other income and expense. Columns: BillType,
    // RecCode, BillTypeName, RecAmount, RecDate, AccountID, ProjectID,
    // AccountName, ProjectName, Remark, CompanyName.
    CppSQLite3Query GetRecPayList(const RecPayFilter& filter, int nAll);
    CppSQLite3Query GetRecPayByCode(LPCTSTR szRecCode);
    CString GetRecCodeByBillCode(LPCTSTR szBillCode);
    // Why the funds window may not delete the record: a record booked for a
    // document (a card operation, a bill's fee or receipt) names it in
    // BillCode and goes only with it, so the answer names the window that
    // owns it. Empty for a record typed in the funds window.
    CString GetRecPayOwner(LPCTSTR szRecCode);
    // The name of a money kind as the lists show it; empty for unknown kinds.
    static CString BillTypeName(int nBillType);

    // A new transfer takes two numbers of the adjustment sequence ("SDTZ");
    // an edited one keeps both. FALSE, with nothing written, when an account
    // is missing, both are the same, either side comes to less than a cent,
    // or an edited transfer's in record is gone. The peers get both records'
    // packets.
    BOOL SaveTransfer(AccExchangeInfo& info);
    // Columns RecCode, RecAmount, RecAmount2, Remark, OutAccID, InAccID, RecDate.
    CppSQLite3Query GetAccExchangeBill(LPCTSTR szRecCode);
    // Removes both records of the transfer and moves the money back; TRUE
    // also for an empty code; FALSE (logged, nothing changed) when the in
    // record is missing. The peers get both delete packets.
    BOOL DelAccExchangeBill(LPCTSTR szRecCode);

    // Income and expense items (ProjectType 3), every state.
    CppSQLite3Query GetProjectList();
    // -1 for an empty name, 0 when no item has it.
    int GetProjectIDByName(LPCTSTR szName);
    // Another item of any project type has the name (an item with szID
    // itself does not count).
    BOOL IsProjectNameExist(LPCTSTR szID, LPCTSTR szName);
    BOOL IsProjectUsed(LPCTSTR szID);
    // The items window's save: an existing id keeps its direction and takes
    // the name; otherwise a new type 3 item numbered one above the largest
    // (or the given id) whose id is given back. FALSE for an empty name or
    // direction.
    BOOL SaveProject(LPCTSTR szName, LPCTSTR szAccountType, CString& strID);

    // Currencies in table order; szCondition is a clause written by the
    // program (never a person's text). Empty query (logged) on error.
    CppSQLite3Query GetCurrencyList(LPCTSTR szCondition = L"");
    // fields: CurID, CurName, CurCode, rate text, IsBase "0"/"1", decimal
    // places. All or nothing; a new base currency re-expresses every other
    // rate in it. FALSE with the reason in strMsg.
    BOOL UpdateCurrency(CString& strMsg, const std::vector<CString>& fields);
    // One column of a currency (IsDisable, IsSystem, CurCode, CurName);
    // FALSE for another column or on a database error.
    BOOL UpdateCurrencyField(LPCTSTR szField, LPCTSTR szValue, LPCTSTR szCurID);

    // ---- end of funds module ----

    // ---- applying downloaded packets: accounts and income and expense
    //      items kept by their ids (shared/bll/AccountBLLSyncFunds.cpp).
    //      Non-zero on success; database errors pass to the caller. ----
    // Inserts the account (with its opening row in T_AccInit) or updates the
    // row of that id. A changed amount is booked here as an adjustment record
    // (type 8 opening, type 7 current), so the balance stays the sum of the
    // account's lines; a new name reaches its money lines.
    BOOL SaveAccount(LPCTSTR szAccID, LPCTSTR szName, LPCTSTR szBankNo, LPCTSTR szBankName, LPCTSTR szCurName,
                     int nIsDefault, int nIsPOS, double dInitAmount, double dCurAmount);
    // Removes the account with its adjustment records (header and line) and
    // opening rows, for the applier and the accounts list alike. FALSE, with
    // nothing changed, when any other money line names the account: deleting
    // it would leave that record's lines on other accounts without a header.
    // TRUE for an empty id. The caller writes the delete packet.
    BOOL DeleteAccount(LPCTSTR szAccID);
    BOOL SaveProject(LPCTSTR szID, LPCTSTR szName, LPCTSTR szAccountType);
    BOOL DeleteProject(LPCTSTR szID);
    // ---- end of applying downloaded packets ----

private:
    // The row, its opening row and its adjustment records, shared by both
    // saves; bRecount sets the balance to the sum of the account's lines
    // once an adjustment was written.
    BOOL SaveAccountRow(int nAccID, const AccountInfo& info, bool bRecount);
    // The steps of the writes that run whole (in a transaction of their own
    // when the caller has none).
    BOOL DeleteRecPayStep(const CString& strCode);
    BOOL SaveAccountStep(const AccountInfo& info, CString& strAccID);
    BOOL SaveTransferStep(AccExchangeInfo& info);
    BOOL DeleteAccountStep(int nAccID);
};
