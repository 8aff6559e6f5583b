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

private:
    static BOOL SwitchProdDateLimit(class CDBAdapter& db, int bOn);
};
