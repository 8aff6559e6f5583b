// The words of every product and SKU item in one small table, with a trigram
// index over them, so that a search of the product list reads only the
// products that can match. Triggers on T_Prod and T_ProdItem keep both in
// step; the product list still applies its own conditions to the rows found.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "afx.h"

class CppSQLite3DB;

namespace vel::db {

// Table of the words (T_ProdWords: RowKey -T_Prod.ID for a product, T_ProdItem.ID
// for an item; PID the T_Prod.ID of the product; Words) and its trigram index
// (rowid = T_ProdWords.ID).
inline constexpr const wchar_t* kProdWordsTable = L"T_ProdWords";
inline constexpr const wchar_t* kProdWordsIndex = L"T_ProdWordsFTS";

// Brings the product data of a database made by an older version up to the
// current layout: the stock and cost ledger indexes, and the words table with
// its index and triggers (filled from the rows already there when it is new,
// when a trigger went missing with a table that was made again, or when a
// trigger is not the one this version writes). Runs
// inside the caller's transaction; returns what it made, empty when the
// database was up to date.
std::vector<CString> UpgradeProductData(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec);

// For a run of many small units of work inside one transaction (the packets
// of a received batch): the trigram index writes a segment of its own at
// every savepoint, and at every statement that opens one, once it has been
// written in the transaction, so each touched product cost a tiny segment and
// soon a merge. While held, the words rows touched are noted, with the words
// the index holds for them, and the index is brought up to them once by
// CatchUpWordIndex, which the caller runs before its commit (a rollback
// undoes the holding with the rest). False when the index is not there as
// this version keeps it: nothing is held then.
bool HoldWordIndex(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec);
void CatchUpWordIndex(const std::function<int(const std::wstring&)>& exec);

} // namespace vel::db
