// The purchase period lock: locking a day, refusing it twice, removing the
// last lock and an earlier one with those after it, the right to unlock, a
// packet per change, and the bills a lock guards.
#include "PurWindowFixture.h"

#include "purchase/PurBillList.h"
#include "purchase/SupMonthBalDlg.h"

namespace vel::testing {
namespace {

class SupMonthBalTest : public PurWindowTest {
protected:
    // Runs the lock dialog over the purchase bill list, as its lock button
    // does; the action works in it.
    void Run(const std::function<void(CSupMonthBalDlg&)>& action)
    {
        CPurBillList* list = Open<CPurBillList>(L"FGYSJHL01");
        ASSERT_NE(nullptr, list);
        ASSERT_TRUE(PumpUntilSettled(list->m_hWnd));
        m_answers->Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CSupMonthBalDlg*>(d);
            ASSERT_NE(nullptr, dlg);
            action(*dlg);
            dlg->EndDialog(IDCANCEL);
        });
        ClickTool(list->ToolBar(), 107);
        list->DestroyWindow();
        Pump();
    }
    void LockAt(CSupMonthBalDlg& dlg, int y, int m, int d, const wchar_t* remark)
    {
        dlg.Date().SetTime(COleDateTime(y, m, d, 0, 0, 0));
        dlg.Remark().SetFocus();
        dlg.Remark().SetWindowText(L"");
        TypeText(dlg.Remark().GetSafeHwnd(), remark);
        Click(dlg.GetDlgItem(CSupMonthBalDlg::IDC_LOCK)->GetSafeHwnd());
        Pump();
    }
    void Unlock(CSupMonthBalDlg& dlg, int row) { ClickCell(dlg.List(), row, CSupMonthBalDlg::COL_UNLOCK); }
    std::vector<CString> Dates(CSupMonthBalDlg& dlg)
    {
        std::vector<CString> out;
        for (int i = 0; i < dlg.List().GetItemCount(); ++i) out.push_back(dlg.List().GetItemText(i, CSupMonthBalDlg::COL_DATE));
        return out;
    }
    // The MONTHBAL packets written: the lock's day and 0 locked / 1 unlocked.
    std::vector<std::string> MonthBalPackets()
    {
        std::vector<std::string> out;
        for (const std::string& f : Files()) {
            if (f.find("MONTHBAL") == std::string::npos) continue;
            const Json::Value p = Parse(ReadFileBytes(Path("CSDataUp/" + f)));
            out.push_back(p.toStyledString());
        }
        return out;
    }
};

TEST_F(SupMonthBalTest, LockTwiceUnlockTheLastAndAnEarlierOne)
{
    // A sale lock shares the table and is never listed or removed here.
    Exec(L"INSERT INTO T_MonthBalance(BillType,BalDate) VALUES (1,'2024-12-31')");
    std::filesystem::remove_all(UpFolder());
    Run([&](CSupMonthBalDlg& dlg) {
        EXPECT_EQ(0, dlg.List().GetItemCount());
        EXPECT_EQ(CString(L"1970-01-01"), dlg.LastLockDate());
        EXPECT_TRUE(dlg.Date().SetTime(COleDateTime(1970, 1, 2, 0, 0, 0))) << "any day without a lock";
        LockAt(dlg, 2024, 3, 31, L"三月");
        EXPECT_EQ(CString(L"设置锁定成功！"), dlg.LastMessage());
        EXPECT_EQ(std::vector<CString>{L"2024-03-31"}, Dates(dlg));
        EXPECT_EQ(CString(L"三月"), dlg.List().GetItemText(0, CSupMonthBalDlg::COL_REMARK));
        EXPECT_EQ(CString(L"解除锁定"), dlg.List().GetItemText(0, CSupMonthBalDlg::COL_UNLOCK));
        // A day before the lock can no longer be picked.
        dlg.Date().SetTime(COleDateTime(2024, 3, 1, 0, 0, 0));
        COleDateTime picked;
        dlg.Date().GetTime(picked);
        EXPECT_GE(picked, COleDateTime(2024, 3, 31, 0, 0, 0));
        LockAt(dlg, 2024, 3, 31, L"again");
        EXPECT_EQ(CString(L"该期间已锁定！"), dlg.LastMessage());
        EXPECT_EQ(1u, MonthBalPackets().size()) << "nothing written for the refused lock";
        LockAt(dlg, 2024, 4, 30, L"四月");
        LockAt(dlg, 2024, 5, 31, L"五月");
        EXPECT_EQ((std::vector<CString>{L"2024-03-31", L"2024-04-30", L"2024-05-31"}), Dates(dlg));
        Picture(dlg.GetSafeHwnd(), "pur_period_lock.png");
        EXPECT_TRUE(OverlappingControls(dlg.GetSafeHwnd()).empty());

        // The last lock goes without a question.
        Unlock(dlg, 2);
        EXPECT_EQ(CString(L"解除锁定成功！"), dlg.LastMessage());
        EXPECT_TRUE(m_answers->MessageTexts().empty());
        EXPECT_EQ((std::vector<CString>{L"2024-03-31", L"2024-04-30"}), Dates(dlg));
        // An earlier one asks; no keeps it, yes takes it with the later ones.
        m_answers->ShowMessageBox(2);
        Unlock(dlg, 0);
        EXPECT_EQ(2, dlg.List().GetItemCount());
        m_answers->ShowMessageBox(1);
        Unlock(dlg, 0);
        EXPECT_EQ(0, dlg.List().GetItemCount());
        EXPECT_EQ(CString(L"1970-01-01"), dlg.LastLockDate());
    });
    ASSERT_EQ(2u, m_answers->MessageTexts().size());
    EXPECT_EQ(0, m_answers->MessageTexts()[0].Find(L"你解除锁定的日期不是最后一次锁定日期"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_MonthBalance WHERE BillType=2"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_MonthBalance WHERE BillType=1"));
    // One packet per change: three locks and two removals.
    EXPECT_EQ(5u, MonthBalPackets().size());
    // Each unlock counted its use with the host first.
    int counted = 0;
    for (const HostCommandRecord& c : Commands(106)) counted += c.text1 == L"020409" ? 1 : 0;
    EXPECT_EQ(3, counted);
}

TEST_F(SupMonthBalTest, UnlockingNeedsTheRight)
{
    Exec(L"INSERT INTO T_MonthBalance(BillType,BalDate,UserName) VALUES (2,'2024-03-31','老板')");
    SetValue(L"_ISADMIN", L"0");
    Exec(L"DELETE FROM T_User_Privilege; INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'020408')");
    Run([&](CSupMonthBalDlg& dlg) {
        ASSERT_EQ(1, dlg.List().GetItemCount());
        EXPECT_EQ(CString(L"老板"), dlg.List().GetItemText(0, CSupMonthBalDlg::COL_USER));
        Unlock(dlg, 0);
        EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), dlg.LastMessage());
        EXPECT_EQ(1, dlg.List().GetItemCount());
    });
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_MonthBalance WHERE BillType=2"));
}

TEST_F(SupMonthBalTest, ALockGuardsTheBillsOnAndBeforeItsDay)
{
    const CString onTheDay = SaveBill(L"甲供应商", L"2024-03-31", {{L"P1", L"绿茶", 1, 10}});
    const CString after = SaveBill(L"甲供应商", L"2024-04-01", {{L"P1", L"绿茶", 1, 10}});
    Run([&](CSupMonthBalDlg& dlg) { LockAt(dlg, 2024, 3, 31, L""); });
    auto remove = [](const CString& id) {
        return vel::db::InTransaction([&] { return CSupplierBll().DeletePurBill(id, 0, 0) != FALSE; });
    };
    EXPECT_FALSE(remove(onTheDay));
    EXPECT_TRUE(remove(after));
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Purchase WHERE PurID=" + onTheDay));
}

} // namespace
} // namespace vel::testing
