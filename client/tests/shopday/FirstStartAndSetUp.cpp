// The first start (the boss's password, the operator login, a clerk with
// few rights) and the set-up of the shop (accounts, supplier, products,
// customer and member card).
#include "ShopDay.h"

namespace vel::testing::shopday {

void StepFirstStart(ShopDayTest& day)
{
    CVelMainDlg* main = day.OpenMainWindow();
    ASSERT_NE(nullptr, main);
}

void StepSetUp(ShopDayTest&) { ADD_FAILURE() << "not built yet"; }

} // namespace vel::testing::shopday
