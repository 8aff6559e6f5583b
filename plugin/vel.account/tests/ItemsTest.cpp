// The income and expense items window driven as a user does: typed names,
// the category picked, rows edited and deleted; what it stored, sent and
// logged.
#include "AccTestFixture.h"

#include "ProjectEditDlg.h"
#include "VelEdit.h"

namespace vel::testing {
namespace {

class ItemsTest : public AccWindowTest {
protected:
    CString Item(const wchar_t* name)
    {
        return Scalar((CString(L"SELECT ID||'|'||AccountType||'|'||ProjectType FROM T_Project WHERE ProjectName='") +
                       name + L"'")
                          .GetString());
    }
    // Runs the window with the category; the action drives it.
    int Run(const wchar_t* category, const std::function<void(CProjectEditDlg&)>& action)
    {
        CProjectEditDlg dlg(category, &m_host);
        m_answers->Dialog([&](CDialog* d) {
            Pump();
            action(dlg);
            d->EndDialog(IDCANCEL);
        });
        dlg.DoModal();
        return dlg.Changed();
    }
};

TEST_F(ItemsTest, NewItemsTakeThePickedCategoryAndRenamesKeepIt)
{
    const int changed = Run(L"支出", [&](CProjectEditDlg& dlg) {
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Project WHERE ProjectType=3"), dlg.List().GetItemCount());
        CString kind;
        dlg.Category().GetWindowTextW(kind);
        EXPECT_EQ(CString(L"支出"), kind);
        // Typed with the keyboard, saved with the mouse.
        Type(dlg.GetDlgItem(CProjectEditDlg::IDC_NAME), L"快递费");
        ClickButton(&dlg, CProjectEditDlg::IDC_SAVE);
        EXPECT_EQ(CString(L"项目名称保存成功！"), ToolTipText());
        EXPECT_EQ(CString(L"22|支出|3"), Item(L"快递费"));
        // The other category, picked from the selector.
        dlg.Category().SetSelItemWithSelOK(L"收入", 0);
        ASSERT_TRUE(PumpUntilSettled(dlg.m_hWnd));
        Type(dlg.GetDlgItem(CProjectEditDlg::IDC_NAME), L"回收废品");
        ClickButton(&dlg, CProjectEditDlg::IDC_SAVE);
        EXPECT_EQ(CString(L"23|收入|3"), Item(L"回收废品"));
        Picture(dlg.GetSafeHwnd(), "funds_items.png");

        // Editing a row: its category is fixed while the name changes.
        const int row = Row(dlg.List(), CProjectEditDlg::COL_NAME, L"快递费");
        ASSERT_GE(row, 0);
        ClickCell(dlg.List(), row, CProjectEditDlg::COL_EDIT);
        EXPECT_EQ(CString(L"22"), dlg.EditingID());
        EXPECT_FALSE(dlg.Category().IsWindowEnabled());
        EXPECT_EQ(CString(L"请修改项目名称后，点击【保存】按钮"), PopupText());
        Picture(dlg.GetSafeHwnd(), "funds_items_editing.png");
        Type(dlg.GetDlgItem(CProjectEditDlg::IDC_NAME), L"快递运费");
        ClickButton(&dlg, CProjectEditDlg::IDC_SAVE);
        EXPECT_EQ(CString(L"22|支出|3"), Item(L"快递运费"));
        EXPECT_TRUE(dlg.Category().IsWindowEnabled());
        EXPECT_TRUE(dlg.EditingID().IsEmpty());
        // Emptied: the box shows its prompt again.
        auto* name = dynamic_cast<CVelEdit*>(dlg.GetDlgItem(CProjectEditDlg::IDC_NAME));
        ASSERT_NE(nullptr, name);
        EXPECT_TRUE(name->GetWindowStr().IsEmpty());
    });
    EXPECT_EQ(1, changed);
    EXPECT_EQ(3u, Packets("APROJECT").size());
    EXPECT_EQ(3, Count(L"SELECT COUNT(*) FROM T_Log WHERE ModelName='资金'"));
}

TEST_F(ItemsTest, RefusalsNameTheReasonAndChangeNothing)
{
    const int changed = Run(L"收入", [&](CProjectEditDlg& dlg) {
        struct Case {
            const wchar_t* typed;
            const wchar_t* tip;
        };
        const Case cases[] = {
            {L"", L"请输入或修改项目名称，并按保存按钮！"},
            {L"   ", L"请输入或修改项目名称，并按保存按钮！"},
            {L"手动调整", L"您输入的项目名称已经存在（或该名称为系统默认项目名称），请修改！"},
            {L"房租", L"您输入的项目名称已经存在（或该名称为系统默认项目名称），请修改！"},
            // The name just refused is refused again as unchanged.
            {L"房租", L"请输入或修改项目名称，并按保存按钮！"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(CString(c.typed).ToUtf8());
            const CString before = Scalar(L"SELECT group_concat(ID||ProjectName) FROM T_Project");
            Type(dlg.GetDlgItem(CProjectEditDlg::IDC_NAME), c.typed);
            ClickButton(&dlg, CProjectEditDlg::IDC_SAVE);
            EXPECT_EQ(CString(c.tip), ToolTipText());
            EXPECT_EQ(before, Scalar(L"SELECT group_concat(ID||ProjectName) FROM T_Project"));
        }
        // Esc and Enter do not close the window.
        KeyPress(dlg.GetDlgItem(CProjectEditDlg::IDC_NAME)->GetSafeHwnd(), VK_ESCAPE);
        KeyPress(dlg.GetDlgItem(CProjectEditDlg::IDC_NAME)->GetSafeHwnd(), VK_RETURN);
        EXPECT_TRUE(dlg.IsWindowVisible());
    });
    EXPECT_EQ(0, changed);
    EXPECT_TRUE(Packets("APROJECT").empty());
}

TEST_F(ItemsTest, OnlyAnItemNoRecordUsesCanBeDeleted)
{
    Exec(L"INSERT INTO T_Receipts(BillID,BillType,RecCode,RecAmount,RecDate,AccountID,ProjectID) "
         L"VALUES (0,6,'QTZC1',10,'2024-05-01',1,11)");
    m_answers->ShowMessageBox(2).ShowMessageBox(1);
    const int changed = Run(L"支出", [&](CProjectEditDlg& dlg) {
        // 房租 (11) is used by a record.
        ClickCell(dlg.List(), Row(dlg.List(), CProjectEditDlg::COL_NAME, L"房租"), CProjectEditDlg::COL_DELETE);
        EXPECT_EQ(CString(L"该项目已经在收支记录中使用过，不允许删除！"), ToolTipText());
        // A system item no record uses: asked, "no" keeps it, "yes" deletes it.
        const int row = Row(dlg.List(), CProjectEditDlg::COL_NAME, L"运费");
        ClickCell(dlg.List(), row, CProjectEditDlg::COL_DELETE);
        EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Project WHERE ProjectName='运费'"));
        ClickCell(dlg.List(), row, CProjectEditDlg::COL_DELETE);
        EXPECT_EQ(CString(L"项目删除成功！"), ToolTipText());
        EXPECT_EQ(-1, Row(dlg.List(), CProjectEditDlg::COL_NAME, L"运费"));
    });
    EXPECT_EQ(1, changed);
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Project WHERE ProjectName='运费'"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Project WHERE ProjectName='房租'"));
    ASSERT_EQ(2u, m_answers->MessageTexts().size());
    EXPECT_EQ(CString(L"您确认要删除该收支项目吗？"), m_answers->MessageTexts()[0]);
    EXPECT_EQ(1u, Packets("APROJECT").size());
}

} // namespace
} // namespace vel::testing
