// CVelMainBLL: the main program's business class. Stateless: callers create
// it as a local object; it works through the process's CDBAdapter.
#pragma once

#include "afx.h"

class CVelMainBLL {
public:
    CVelMainBLL() = default;
    virtual ~CVelMainBLL() = default;
};
