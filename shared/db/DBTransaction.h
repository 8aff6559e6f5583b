// The one way a window or business step runs work as a transaction of the
// shop database.
#pragma once

#include "afx.h"

#include <functional>

namespace vel::db {

// Runs the work in one transaction: committed when it reports success,
// rolled back when it does not, when it raises a database error, or when
// the BEGIN or the COMMIT itself fails (a full disk, an I/O error). Only a
// commit that went through answers true, and the connection is never left
// inside a transaction. `error`, when given and still empty, receives the
// engine's message of a raised failure (the work may set its own).
bool InTransaction(const std::function<bool()>& work, CString* error = nullptr);

} // namespace vel::db

namespace vel::db {

// Runs the work whole for a business step that callers use both alone and
// inside their own transaction: inside an open transaction it is simply a
// part of it (the caller commits or rolls back); alone it gets one of its
// own, committed only when the work reports success. Database errors pass
// to the caller either way, after the rollback.
bool RunWhole(const std::function<bool()>& work);

} // namespace vel::db
