// The member import: each row of a sheet from an earlier system names a
// customer and one member card with its counts, stored value and validity.
// The customer is found or added, the card saved with its two opening
// operations; the refused card numbers go to the log.
#pragma once

#include "import/ImportSheet.h"

namespace vel::import {

struct MemberReport : ImportReport {
    CString refusedCards; // "number," for each card number of no known form
};

SheetGrid ReadMemberSheet(const CString& strPath);
// shopCode: the two characters that complete an eight-character number
// (a ten- or twelve-character number on the first row replaces it).
void StoreMemberRows(const SheetGrid& grid, CString shopCode, MemberReport& report);
// Reads and stores; on a committed run drops the cached card and customer
// lists and gives the shop's data a new base version.
MemberReport ImportMembers(const CString& strPath);

// Count, period and stored-value cards as the card table types them.
constexpr int kCountCard = 256;
constexpr int kPeriodCard = 512;
constexpr int kValueCard = 1024;

// The card a sheet row makes and what it holds when made: a period card
// when 不限次数 is given and not "0"; a count card of 购卡次数 when that is
// given or nothing is stored; else a stored-value card of 储值总额.
struct MemberCard {
    int type = kCountCard;
    CString added;
};
MemberCard MemberCardOf(const CString& unlimited, const CString& bought, const CString& stored);

} // namespace vel::import
