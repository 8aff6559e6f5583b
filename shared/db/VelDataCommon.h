// CVelDataCommon: data operations shared by the main program and the
// plug-ins, on the process's CDBAdapter. More of its operations come with the
// modules that use them.
#pragma once

#include "afx.h"

class CVelDataCommon {
public:
    // Switches expiry-date management: on adds the expiry-warning function and
    // puts the three date fields first in the default attribute template.
    static BOOL InitProdDateLimit(int bOn);
    // TRUE when at least one SKU item exists.
    static BOOL HasProdItems();

    // ---- Data-change packets: envelope, names, counters, writers ----
    // (shared/data/VelDataCommonPacket*.cpp)

    // ---- end of data-change packets ----


    // ---- Bill extension fields, member cards, bill receipts, serial numbers,
    //      look-ups and deletions by client bill code ----
    // (shared/data/VelDataCommonBill*.cpp)

    // ---- end of bill data ----


    // ---- Customer module data: card checks, web cards, field updates,
    //      product look-ups, quick product creation ----
    // (shared/data/VelDataCommonCust*.cpp)

    // ---- end of customer module data ----


    // ---- Product data-change helpers used by the product module ----
    // (shared/data/VelDataCommonProd*.cpp)

    // ---- end of product data ----


private:
    static BOOL SwitchProdDateLimit(class CDBAdapter& db, int bOn);
};
