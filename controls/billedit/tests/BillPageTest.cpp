// The question a bill page asks before its tab closes, answered as a user
// would, and a field written quietly.
#include "BillPage.h"

#include "UiTest.h"

#include <optional>

namespace vel::testing {
namespace {

using namespace vel::billedit;

class BillPageTest : public UiTest {};

TEST_F(BillPageTest, TheCloseQuestionIsAskedOnlyForAChangedBillAndOnlyNoDiscardsIt)
{
    struct Case {
        const char* what;
        bool anyProduct, changed;
        std::optional<int> box;     // the user's answer; none: no box may show
        std::optional<int> answer;  // none: the page saves
    } const cases[] = {
        {"no product", false, true, std::nullopt, CLOSE_TAB},
        {"unchanged", true, false, std::nullopt, CLOSE_TAB},
        {"yes: the page saves", true, true, 1, std::nullopt},
        {"no: closes unsaved", true, true, 2, CLOSE_TAB},
        {"box closed: the bill stays", true, true, 0, KEEP_TAB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedAnswers answers;
        if (c.box) answers.ShowMessageBox(*c.box);
        EXPECT_EQ(c.answer, AskBeforeClose(nullptr, c.anyProduct, c.changed));
        ASSERT_EQ(c.box ? 1u : 0u, answers.MessageTexts().size());
        if (c.box) EXPECT_EQ(CString(L"单据是否保存？"), answers.MessageTexts()[0]);
    }
}

TEST_F(BillPageTest, AQuietWriteRunsBusyAndLeavesTheFlagAsItWas)
{
    for (int before : {0, 1}) {
        int busy = before, seen = -1;
        Quietly(busy, [&] { seen = busy; });
        EXPECT_EQ(1, seen);
        EXPECT_EQ(before, busy);
    }
}

TEST_F(BillPageTest, AFieldIsFoundByItsIdOrTheOtherwiseOne)
{
    int rate = 0, paid = 0, discounted = 0;
    auto pick = [&](UINT id) -> int* { return &ById<int>(id, {{2037, &rate}, {2054, &paid}}, discounted); };
    EXPECT_EQ(&rate, pick(2037));
    EXPECT_EQ(&paid, pick(2054));
    EXPECT_EQ(&discounted, pick(2052));
    EXPECT_EQ(&discounted, pick(0));
}

} // namespace
} // namespace vel::testing
