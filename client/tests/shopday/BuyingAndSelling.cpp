// Buying and selling: filled in with the purchase and sale windows.
#include "ShopDay.h"

namespace vel::testing::shopday {

void StepBuying(ShopDayTest&) { ADD_FAILURE() << "not built yet"; }
void StepSelling(ShopDayTest&) { ADD_FAILURE() << "not built yet"; }

} // namespace vel::testing::shopday
