#include "SupplierSeams.h"

namespace vel::supplier {

SupplierSeams& Seams()
{
    static SupplierSeams seams;
    return seams;
}

void InstallSupplierSeams()
{
    // The payment dialog is not part of the plug-in yet: its links open
    // nothing until it is.
}

} // namespace vel::supplier
