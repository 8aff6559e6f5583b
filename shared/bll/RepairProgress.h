// How far the start's one-time repairs have come, for a wait window: on a
// big shop an older version left unrepaired they read every line, for
// seconds, and the start must not look hung meanwhile.
#pragma once

#include <functional>

namespace vel::mainbll {

// The shop's lines (sale, purchase, stock change and product item rows)
// from which the repairs are followed; on a smaller shop they take a moment.
inline constexpr long long kRepairShownRows = 20000;

// While one lives, the repairs of its thread tell it how far they have come
// in thousandths: 0 before the first due repair, 1000 after the last, and
// the same figure again now and then while one runs, so that the window is
// painted meanwhile. Told nothing when no repair is due.
class RepairProgressScope {
public:
    explicit RepairProgressScope(std::function<void(int perMille)> report);
    ~RepairProgressScope();
    RepairProgressScope(const RepairProgressScope&) = delete;
    RepairProgressScope& operator=(const RepairProgressScope&) = delete;

    // The innermost scope's report of this thread; empty when there is none.
    static std::function<void(int perMille)> Current();

private:
    std::function<void(int perMille)> m_report;
    RepairProgressScope* m_outer;
};

} // namespace vel::mainbll
