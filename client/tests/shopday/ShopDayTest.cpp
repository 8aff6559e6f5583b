// The shop's day, one step after another on the same program folder: each
// step reads what the earlier ones made, so a step that fails ends the day.
#include "ShopDay.h"

namespace vel::testing::shopday {
namespace {

TEST_F(ShopDayTest, AShopsDayThroughTheWindows)
{
    const struct {
        const char* name;
        void (*play)(ShopDayTest&);
    } steps[] = {
        {"first start", StepFirstStart},
        {"set-up", StepSetUp},
        {"buying", StepBuying},
        {"selling", StepSelling},
        {"sync after selling", StepSyncAfterSelling},
        {"changes", StepChanges},
        {"crash", StepCrash},
        {"closing", StepClosing},
        {"sync at closing", StepSyncAtClosing},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.play(*this);
        if (HasFatalFailure()) return;
    }
}

} // namespace
} // namespace vel::testing::shopday
