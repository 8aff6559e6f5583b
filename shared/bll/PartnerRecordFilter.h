// Which of a partner's (customer's or supplier's) money records a list
// shows, as values bound into the statement rather than SQL text.
#pragma once

#include "afx.h"
#include "CppSQLite3U.h"

#include <optional>
#include <vector>

namespace vel {

// A member left unset is not compared; an empty text is compared as it is.
struct PartnerRecordFilter {
    std::optional<CString> companyCode;
    std::optional<CString> companyName;
    std::optional<CString> billCode;
    // Balance and deposit lists only: 0 all, 1 those that moved the
    // balance, -1 only money put on it (a movement below 0).
    int balanceMoves = 0;
};

// Which active customers a list shows; what is left empty is not compared.
struct CustomerListFilter {
    std::optional<CString> custName;  // the name exactly
    std::vector<CString> categories;  // the category (VipTypeName) among these
    // A text inside the name, search code, contacts, address, telephone,
    // QQ, remark, category or card number (LIKE: % and _ stay wildcards).
    CString search;
};

// Which active suppliers a list shows; what is left empty is not compared.
struct SupplierListFilter {
    std::optional<CString> custName; // the name exactly
    std::vector<CString> categories; // the category (VipTypeName) among these
    // A text inside the name, search code, contacts, telephone, QQ or remark
    // (LIKE: % and _ stay wildcards).
    CString search;
};

// Which sale bill lines a list shows; what is left unset is not compared.
struct SaleLineFilter {
    std::optional<int> saleID;
    std::optional<CString> companyName; // exactly
    std::optional<CString> billCode;
    std::optional<CString> content; // the line's content exactly
    CString companyLike, contentLike; // a text inside (LIKE); empty: any
    std::optional<CString> dateFrom, dateTo; // BillDate from, to (each inclusive)
    // -1 any bill, 0 all but opening bills, 1 opening bills only.
    int opening = -1;
};

// The condition on columns CompanyCode, CompanyName and BillCode, with the
// three values bound as ?1 to ?3 (PartnerRecordValues).
inline const wchar_t* PartnerRecordMatch()
{
    return L"(?1 IS NULL OR CompanyCode=?1) AND (?2 IS NULL OR CompanyName=?2) AND (?3 IS NULL OR BillCode=?3)";
}
// The condition on a BalanceAmount column, with balanceMoves bound as ?4.
inline const wchar_t* PartnerBalanceMatch()
{
    return L"(?4=0 OR (?4=1 AND BalanceAmount<>0) OR (?4=-1 AND BalanceAmount<0))";
}
inline CppSQLite3Value PartnerRecordValue(const std::optional<CString>& value)
{
    return value ? CppSQLite3Value(*value) : CppSQLite3Value::Null();
}

} // namespace vel
