// The cards of a partner list (customers or suppliers) read from rows of
// T_Customer, with what is owed and held over all of them; and the names a
// multi-select category picker hands back.
#pragma once

#include "CppSQLite3U.h"
#include "VelCustomerListCtrl.h"

#include <vector>

namespace vel::controls {

struct PartnerCards {
    std::vector<tagCustListItemInfo*> cards; // the caller's until handed to the list
    double owed = 0;    // opening plus current owed amount of every card
    double balance = 0; // opening plus current prepaid balance of every card
};

// Every row of the query as a card; a row that cannot be read ends the
// reading with what was read.
PartnerCards ReadPartnerCards(CppSQLite3Query& q);

// The category names of a pick ("id|name|…" rows joined by "~"), trimmed
// and joined by ","; rows without a name are left out.
CString PickedCategoryNames(const CString& pick);

} // namespace vel::controls
