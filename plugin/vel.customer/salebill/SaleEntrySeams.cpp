/*
 * Holds the one shared set of hooks, created on first use.
 */
#include "SaleEntrySeams.h"

namespace vel::saleentry {

SaleEntrySeams& Seams()
{
    static SaleEntrySeams seams;
    return seams;
}

} // namespace vel::saleentry
