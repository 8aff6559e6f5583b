// The product category manager and the editor of one category.
#include "ProdTestFixture.h"

#include "ProdTypeDlgs.h"

namespace vel::testing {
namespace {

// Starts with two categories: T1 at the top level, marked by the parent '0', and T2 below it.
// Remark holds the full path, so T2 has 饮料->果汁 and not just its own name.
class ProdTypeTest : public ProdWindowTest {
protected:
    void SetUp() override
    {
        ProdWindowTest::SetUp();
        Exec(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,SearchCode,ParentID,SortID,Remark,SNOCode,Status) "
             L"VALUES(0,'T1','饮料','yl','0',5,'饮料','010',0),(0,'T2','果汁','ylgz','T1',6,'饮料->果汁','011',0)");
    }
    // Types a name and a code into the editor and saves; the dialog's result.
    int Edit(const CString& parent, const CString& id, const std::wstring& name, const std::wstring& code,
             CString* parentText = nullptr)
    {
        CProdTypeEditEXDlg dlg(parent, id, L"", &m_host);
        ScriptedAnswers answers;
        // An empty name or code is not typed, so the field keeps what the dialog put there. The
        // parent text is read before saving, while the dialog is certainly still open.
        answers.Dialog([&](CDialog* d) {
            Pump();
            if (parentText) d->GetDlgItemText(CProdTypeEditEXDlg::IDC_PARENT, *parentText);
            if (!name.empty()) Type(d->GetDlgItem(CProdTypeEditEXDlg::IDC_NAME), name);
            if (!code.empty()) Type(d->GetDlgItem(CProdTypeEditEXDlg::IDC_CODE), code);
            Press(d, CProdTypeEditEXDlg::IDC_SAVE);
            // A refused save leaves the dialog open, and DoModal would never return. Closing it
            // here makes the result of Edit mean saved (IDOK) or refused (IDCANCEL).
            if (!Closing(d)) d->EndDialog(IDCANCEL);
        });
        const int result = static_cast<int>(dlg.DoModal());
        // The dialog is local to this call, so its ID is kept for the caller, who has no other way
        // to know the ID of a new category.
        m_lastID = dlg.TypeID();
        return result;
    }
    CString m_lastID;
};

TEST_F(ProdTypeTest, TheEditorSavesPathsAndThreeDigitCodes)
{
    CString parent;
    EXPECT_EQ(IDOK, Edit(L"T2", L"", L"橙汁", L"7", &parent));
    // The field shows the parent's own name, not its path 饮料->果汁.
    EXPECT_EQ(L"果汁", parent.str());
    CString sql;
    // Three columns are joined with # so that one query checks them all. The new path is the
    // parent's path plus the name, and the code 7 is filled up to 007.
    sql.Format(L"SELECT Remark||'#'||SNOCode||'#'||ParentID FROM T_ProdType WHERE ProdTypeID='%s'", m_lastID.GetString());
    EXPECT_EQ(L"饮料->果汁->橙汁#007#T2", Scalar(sql).str());
    EXPECT_EQ(L"类别保存成功！", LastNotice());
    // A top-level category: no parent, path = name.
    EXPECT_EQ(IDOK, Edit(L"", L"", L"文具", L"12"));
    sql.Format(L"SELECT Remark||'#'||SNOCode||'#'||ParentID FROM T_ProdType WHERE ProdTypeID='%s'", m_lastID.GetString());
    // An empty parent is stored as '0', and the code 12 becomes 012.
    EXPECT_EQ(L"文具#012#0", Scalar(sql).str());
    // Editing shows the parent's path; its own unchanged name may be saved.
    EXPECT_EQ(IDOK, Edit(L"T1", L"T2", L"", L"", &parent));
    EXPECT_EQ(L"饮料", parent.str());
    EXPECT_EQ(L"011", Scalar(L"SELECT SNOCode FROM T_ProdType WHERE ProdTypeID='T2'").str());
    // Each save is sent to the other machines.
    EXPECT_EQ(3u, Packets("APRODTYPE").size());
}

TEST_F(ProdTypeTest, TheEditorRefusesAnEmptyOrTakenName)
{
    // Only a code is typed, so the missing name is what stops the save. The IDCANCEL comes from
    // Edit closing the dialog that stayed open.
    EXPECT_EQ(IDCANCEL, Edit(L"", L"", L"", L"5"));
    EXPECT_EQ(L"请填写类别名称！", LastNotice());
    EXPECT_EQ(IDCANCEL, Edit(L"", L"", L"饮料", L"5"));
    EXPECT_EQ(L"该类别名称已经存在，请修改后再保存！", LastNotice());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ProdType WHERE ProdTypeName='饮料'"));
}

TEST_F(ProdTypeTest, TheManagerRefusesWhatItMustAndDeletesWithAQuestion)
{
    // P1 puts T2 in use, and T2 in turn puts its parent T1 in use. T3 has neither products nor
    // sub-categories and is the one category here that may be deleted.
    AddProd(L"P1", L"苹果汁", L"", L"111");
    Exec(L"UPDATE T_Prod SET TypeID='T2'");
    Exec(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,SearchCode,ParentID,SortID,Remark,SNOCode,Status) "
         L"VALUES(0,'T3','空类','kl','0',7,'空类','013',0)");
    CProdTypeEditDlg dlg(&m_host);
    ScriptedAnswers answers;
    // Box answers are used in order: 2 declines the first delete of T3 and 1 confirms the second.
    // The refused deletes must not use one up, which the count of two message texts after DoModal
    // confirms.
    answers.ShowMessageBox(2).ShowMessageBox(1);
    answers.Dialog([&](CDialog* d) {
        Pump();
        // Looks the row up anew on each call, since a delete or a search moves the rows; -1 means
        // the category is not listed.
        auto row = [&](const wchar_t* id) {
            for (int i = 0; i < dlg.List().GetItemCount(); ++i)
                if (dlg.List().GetItemText(i, CProdTypeEditDlg::COL_TYPEID) == id) return i;
            return -1;
        };
        ASSERT_GE(row(L"T2"), 0);
        EXPECT_EQ(L"饮料->果汁", dlg.List().GetItemText(row(L"T2"), CProdTypeEditDlg::COL_PATH).str());
        // In use: products (T2) or sub-categories (T1); no question asked.
        dlg.ClickLink(row(L"T2"), CProdTypeEditDlg::COL_DELETE);
        EXPECT_EQ(L"该货品类别已被使用，不允许删除！", LastNotice());
        dlg.ClickLink(row(L"T1"), CProdTypeEditDlg::COL_DELETE);
        EXPECT_EQ(L"该货品类别已被使用，不允许删除！", LastNotice());
        // No, then yes.
        dlg.ClickLink(row(L"T3"), CProdTypeEditDlg::COL_DELETE);
        EXPECT_GE(row(L"T3"), 0);
        dlg.ClickLink(row(L"T3"), CProdTypeEditDlg::COL_DELETE);
        EXPECT_EQ(-1, row(L"T3"));
        EXPECT_EQ(L"所选类别已经被删除！", LastNotice());
        // A search leaving one row: that row must stay.
        Type(d->GetDlgItem(CProdTypeEditDlg::IDC_SEARCH), L"果汁");
        Press(d, CProdTypeEditDlg::IDC_QUERY);
        ASSERT_EQ(1, dlg.List().GetItemCount());
        // The row left is T2, which is also in use, but the notice expected is the one about
        // keeping a category. That rule is therefore applied before the one on use, and it counts
        // the rows shown, not those in the table, where T1 still exists.
        dlg.ClickLink(0, CProdTypeEditDlg::COL_DELETE);
        EXPECT_EQ(L"请至少保留一个货品类别！", LastNotice());
        // "导入" asks the main window for the category import.
        m_host.m_messages.clear();
        Press(d, CProdTypeEditDlg::IDC_IMPORT);
        d->EndDialog(IDCANCEL);
    });
    // Runs the callback above; the checks that follow look at what it left in the database and in
    // the recorded messages.
    dlg.DoModal();
    ASSERT_EQ(2u, answers.MessageTexts().size());
    EXPECT_EQ(L"确认要删除该货品类别？", answers.MessageTexts()[0].str());
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ProdType WHERE ProdTypeID='T3'"));
    // Other messages may be recorded as well, so it is enough that one of them matches in all
    // three values.
    bool import = false;
    for (const HostMessage& m : m_host.m_messages) import = import || (m.message == 5030 && m.wParam == 101 && m.lParam == 13);
    EXPECT_TRUE(import);
    // One category was deleted, so one packet is written; refused and declined deletes send
    // nothing.
    EXPECT_EQ(1u, Packets("APRODTYPE").size());
}

TEST_F(ProdTypeTest, TheOpticianEditionKeepsItsBuiltInCategories)
{
    // OR IGNORE leaves a category alone if its row is already in the database.
    Exec(L"INSERT OR IGNORE INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,SearchCode,ParentID,SortID,Remark,Status) "
         L"VALUES(0,'122','镜片','jp','0',2,'镜片',0),(0,'123','镜架','jj','0',3,'镜架',0),(0,'124','其他','qt','0',4,'其他',0)");
    // Both editions work on the same three rows. That is possible because neither pass deletes
    // any: EYE refuses, and under GEN each question is answered with no.
    for (const wchar_t* edition : {L"EYE", L"GEN"}) {
        SetValue(L"_VELSOFTVER", edition);
        CProdTypeEditDlg dlg(&m_host);
        ScriptedAnswers answers;
        std::vector<CString> seen;
        // Three answers for three categories. EYE gets none, as its refusal must come without a
        // question.
        if (std::wstring(edition) != L"EYE") answers.ShowMessageBox(2).ShowMessageBox(2).ShowMessageBox(2);
        answers.Dialog([&](CDialog* d) {
            Pump();
            for (const wchar_t* id : {L"122", L"123", L"124"}) {
                int r = -1;
                for (int i = 0; i < dlg.List().GetItemCount(); ++i)
                    if (dlg.List().GetItemText(i, CProdTypeEditDlg::COL_TYPEID) == id) r = i;
                ASSERT_GE(r, 0) << CString(id).str();
                // Cleared before each click, so the text kept is the one this click caused, or
                // empty if it caused none. Under GEN that text is the question itself, which is
                // expected among the notices too.
                vel::product::Notices().clear();
                dlg.ClickLink(r, CProdTypeEditDlg::COL_DELETE);
                seen.push_back(vel::product::Notices().empty() ? CString() : vel::product::Notices().back());
            }
            d->EndDialog(IDCANCEL);
        });
        dlg.DoModal();
        for (const CString& s : seen) {
            if (std::wstring(edition) == L"EYE") EXPECT_EQ(L"这是眼镜版内置货品类别，不能删除！", s.str());
            else EXPECT_EQ(L"确认要删除该货品类别？", s.str());
        }
    }
}

} // namespace
} // namespace vel::testing
