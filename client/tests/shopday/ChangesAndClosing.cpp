// Changes and closing: filled in with the list, funds and report windows.
#include "ShopDay.h"

namespace vel::testing::shopday {

void StepChanges(ShopDayTest&) { ADD_FAILURE() << "not built yet"; }
void StepClosing(ShopDayTest&) { ADD_FAILURE() << "not built yet"; }

} // namespace vel::testing::shopday
