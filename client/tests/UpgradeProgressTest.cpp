// The start of a shop made by an older version: while the indexes it lacks
// are built the wait window shows with its text and a bar that runs to its
// end, then goes; a shop that lacks nothing starts without it.
#include "ShellFixture.h"

#include "DBAdapter.h"
#include "LoadingDlg.h"
#include "UpgradeProgress.h"
#include "RepairProgress.h"

#include <QTimer>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

// What the wait windows on screen show, looked at whenever the start lets
// the windowing system paint.
class WaitWindowWatch {
public:
    WaitWindowWatch()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start();
    }

    std::vector<CString> texts;
    std::vector<int> positions;
    std::string pictureAtEnd;  // the window grabbed when its bar was full

    // A window was seen, always with the text, its bar running from empty
    // to full and never back; false when none showed.
    bool RanToItsEnd(const wchar_t* text) const
    {
        if (texts.empty()) return false;
        for (const CString& t : texts) EXPECT_EQ(t, CString(text));
        EXPECT_EQ(positions.front(), 0);
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
        EXPECT_EQ(positions.back(), 100);
        EXPECT_FALSE(pictureAtEnd.empty());
        return true;
    }

private:
    void Look()
    {
        std::vector<HWND> tops;
        ::EnumWindows([](HWND h, LPARAM lp) {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        }, reinterpret_cast<LPARAM>(&tops));
        for (HWND h : tops) {
            auto* dlg = dynamic_cast<CLoadingDlg*>(CWnd::FromHandle(h));
            if (!dlg || !::IsWindowVisible(h) || dlg->TipText().IsEmpty()) continue;
            texts.push_back(dlg->TipText());
            positions.push_back(dlg->ProgressPos());
            if (dlg->ProgressPos() == 100 && pictureAtEnd.empty()) {
                pictureAtEnd = OutputFolder() + "/upgrade_progress.png";
                EXPECT_TRUE(GrabToPng(h, pictureAtEnd));
            }
        }
    }

    QTimer m_timer;
};

class UpgradeProgressTest : public ShellTest {
protected:
    // A shop with sale lines; without the two indexes of the sales reports
    // when old is set; with the repair of the lines' copies still to do (as
    // an older version leaves it) when copiesDue is set.
    void MakeShop(bool old, int lines = 5000, bool copiesDue = false)
    {
        AddTestFunctions();
        CDBAdapter* db = CDBAdapter::GetInstance();
        ASSERT_TRUE(db->StartUpDatabase());
        CString fill;
        fill.Format(L"INSERT INTO T_SaleList(SaleID,SaleDate,CompanyCode,CompanyName,SaleCode,SaleBillCode,SaleCount,SaleAmount,Copies) "
                    L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
                    L"SELECT i/4, printf('2024-05-%%02d 10:00:00', i%%28+1), 'K'||(i%%50), 'C'||(i%%50), 'P'||(i%%300), 'XSD'||(i/4), 1, i*0.5, %d FROM n",
                    lines, copiesDue ? 0 : 1);
        ExecSql(fill);
        if (old) {
            ExecSql(L"DROP INDEX SALELIST_CUSTRPTINDEX");
            ExecSql(L"DROP INDEX SALELIST_DAYRPTINDEX");
        }
        if (copiesDue) ExecSql(L"UPDATE S_SysSetting SET SetVal='0' WHERE SetType='XSD_Copies_1'");
        CDBAdapter::DestroyInstance();
    }
    int Indexes(const wchar_t* names)
    {
        return CDBAdapter::GetInstance()->m_db.execScalar(
            (CString(L"SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name IN (") + names + L")")
                .GetString());
    }
};

TEST_F(UpgradeProgressTest, BuildingTheMissingIndexesShowsItsProgress)
{
    MakeShop(true);
    WaitWindowWatch watch;
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(main, nullptr);

    ASSERT_TRUE(watch.RanToItsEnd(CUpgradeProgress::kText)) << "no wait window while the indexes were built";
    EXPECT_EQ(Indexes(L"'SALELIST_CUSTRPTINDEX','SALELIST_DAYRPTINDEX'"), 2);

    // Gone with the upgrade, and the main window takes input.
    const size_t seen = watch.texts.size();
    ASSERT_TRUE(PumpUntilSettled(main->m_hWnd));
    EXPECT_EQ(watch.texts.size(), seen);
    EXPECT_TRUE(main->IsWindowEnabled());
}

TEST_F(UpgradeProgressTest, AShopThatLacksNothingStartsWithoutIt)
{
    MakeShop(false);
    WaitWindowWatch watch;
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(PumpUntilSettled(main->m_hWnd));
    EXPECT_TRUE(watch.texts.empty());
    EXPECT_EQ(Indexes(L"'SALELIST_CUSTRPTINDEX','SALELIST_DAYRPTINDEX'"), 2);
}

// The repairs an older version left undone read every line: on a big shop
// the wait window says so while they run; a small shop, or one with nothing
// to repair, starts without it. Repaired either way.
struct RepairCase {
    const char* name;
    int lines;
    bool due;
    bool shown;
};
void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

class RepairProgressTest : public UpgradeProgressTest, public ::testing::WithParamInterface<RepairCase> {};

constexpr int kBigShop = static_cast<int>(vel::mainbll::kRepairShownRows);

TEST_P(RepairProgressTest, TheRepairsOfABigShopShowWhatTheStartDoes)
{
    const RepairCase& c = GetParam();
    MakeShop(false, c.lines, c.due);
    WaitWindowWatch watch;
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(main, nullptr);
    if (c.shown) {
        ASSERT_TRUE(watch.RanToItsEnd(CUpgradeProgress::kRepairText)) << "no wait window while the repairs ran";
    } else {
        EXPECT_TRUE(watch.texts.empty());
    }
    CDBAdapter* db = CDBAdapter::GetInstance();
    EXPECT_EQ(db->m_db.execScalar(L"SELECT COUNT(*) FROM T_SaleList WHERE Copies IS NOT 1"), 0);
    EXPECT_EQ(db->GetSysSetting(L"XSD_Copies_1", L""), CString(L"1"));
    // Gone with the repairs, and the main window takes input.
    const size_t seen = watch.texts.size();
    ASSERT_TRUE(PumpUntilSettled(main->m_hWnd));
    EXPECT_EQ(watch.texts.size(), seen);
    EXPECT_TRUE(main->IsWindowEnabled());
}

INSTANTIATE_TEST_SUITE_P(Shops, RepairProgressTest,
                         ::testing::Values(RepairCase{"BigShopRepairDue", kBigShop, true, true},
                                           RepairCase{"SmallShopRepairDue", kBigShop / 4, true, false},
                                           RepairCase{"BigShopNothingDue", kBigShop, false, false}),
                         [](const ::testing::TestParamInfo<RepairCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vel::testing
