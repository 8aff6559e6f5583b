// The call-back page and editor: a call-back written about a customer's
// record, opened again with its own date, searched, exported and deleted.
#include "ServiceFixture.h"

#include "service/CallBackEditDlg.h"
#include "service/CallBackListDlg.h"

namespace vel::testing {
namespace {

// Works the call-back page the way a clerk would, through tool-bar commands, row links and the
// editor dialog, then reads T_Callback and T_CSRecords back. The body given to m_answers->Dialog
// runs while the editor is open, so it is queued before the command or click that opens it. What
// it sees is copied into strings of the test and compared once the dialog has closed. Where a save
// is refused, the body has to end the dialog itself.
class CallBackWindowsTest : public ServiceShopWindowTest {
protected:
    CCallBackListDlg* OpenList() { return Open<CCallBackListDlg>(L"FHFJL"); }
};

TEST_F(CallBackWindowsTest, ACallBackIsWrittenAboutARecordOfTheChosenCustomer)
{
    const CString rec = AddRecord(L"C1", L"", L"120", L"120", L"0", Today());
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    // Nothing shows until the first search.
    EXPECT_EQ(0, list->List().GetItemCount());
    CString details;
    m_answers->Dialog([&](CDialog* d) {
        auto* ed = dynamic_cast<CCallBackEditDlg*>(d);
        // A failed ASSERT here leaves the lambda, not the test, so the checks after the command
        // still run.
        ASSERT_NE(nullptr, ed);
        CString caller;
        ed->Caller().GetWindowTextW(caller);
        EXPECT_EQ(CString(L"老板"), caller);
        Pick(ed->Cust(), L"张三");
        Pick(ed->Record(), L"面部护理");
        // Read before the caller is changed to 小美, so the adviser of that name comes from the
        // picked record and not from the caller.
        details = ed->Label(CCallBackEditDlg::IDC_ADVISER) + L"|" + ed->Label(CCallBackEditDlg::IDC_DOUSER) + L"|" +
                  ed->Label(CCallBackEditDlg::IDC_TIMES);
        Pick(ed->Caller(), L"小美");
        Enter(*d->GetDlgItem(CCallBackEditDlg::IDC_CONTENT), L"皮肤改善");
        Click(d->GetDlgItem(CCallBackEditDlg::IDC_SAVE)->GetSafeHwnd());
    });
    list->SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
    EXPECT_EQ(CString(L"小美|阿芳|1.50"), details);
    // In SQLite a NULL operand makes the whole || chain NULL, so one column left unset fails this
    // comparison too.
    EXPECT_EQ(CString(L"C1|") + rec + L"|3|" + Today() + L"|皮肤改善",
              Scalar(L"SELECT CustID||'|'||CSRecordID||'|'||CallbackUserID||'|'||CallbackDate||'|'||CallbackContent FROM "
                     L"T_Callback"));
    // The link is kept on both sides: the call-back names its record, and the record must carry
    // the call-back's id.
    EXPECT_EQ(Scalar(L"SELECT CallbackID FROM T_Callback"),
              Scalar(L"SELECT CallbackID FROM T_CSRecords WHERE CSRecordID='" + rec + L"'"));
    // Nobody pressed search, so the page has to query by itself after the save. The cells of row 0
    // are read next, hence ASSERT.
    ASSERT_EQ(1, list->List().GetItemCount());
    EXPECT_EQ(CString(L"张三|小美|面部护理|皮肤改善"),
              list->List().Cell(0, CCallBackListDlg::COL_CUST) + L"|" + list->List().Cell(0, CCallBackListDlg::COL_CALLER) +
                  L"|" + list->List().Cell(0, CCallBackListDlg::COL_SERVICE) + L"|" +
                  list->List().Cell(0, CCallBackListDlg::COL_TEXT));
    Picture(list->GetSafeHwnd(), "callback_list.png");
    // A call-back needs its customer.
    CString refused;
    // No customer is picked this time. The refused save leaves the editor open, so it is cancelled
    // here after its message has been read.
    m_answers->Dialog([&](CDialog* d) {
        Click(d->GetDlgItem(CCallBackEditDlg::IDC_SAVE)->GetSafeHwnd());
        Pump();
        refused = PopupText();
        d->EndDialog(IDCANCEL);
    });
    list->SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
    EXPECT_EQ(CString(L"客户不能为空，请选择！"), refused);
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Callback"));
}

// An edited call-back keeps the day it was made unless the user picks
// another one.
TEST_F(CallBackWindowsTest, AnEditedCallBackKeepsItsDay)
{
    const CString rec = AddRecord(L"C1", L"", L"120", L"120", L"0", Today());
    // The empty first argument stands for a new call-back; the row gets a fixed past day that
    // cannot be mistaken for today.
    ASSERT_TRUE(CCustomerBLL().SaveCallBack(L"", L"C1", L"3", L"2024-03-05", rec, L"第一次"));
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    // The range must start before 2024-03-05 for the call-back to be found, so its start is moved
    // back to 2024-03-01.
    list->From().SetTime(COleDateTime(2024, 3, 1, 0, 0, 0));
    list->Search();
    ASSERT_EQ(1, list->List().GetItemCount());
    CString shownDay, recordLocked;
    m_answers->Dialog([&](CDialog* d) {
        auto* ed = dynamic_cast<CCallBackEditDlg*>(d);
        ASSERT_NE(nullptr, ed);
        COleDateTime t;
        ed->Date().GetTime(t);
        shownDay = CUtil::COleDateTime2CString(t, 0);
        // The record selector is expected to be disabled for an existing call-back, so an edit
        // cannot move it to another record.
        recordLocked = ed->Record().IsWindowEnabled() ? L"open" : L"locked";
        Enter(*d->GetDlgItem(CCallBackEditDlg::IDC_CONTENT), L"第二次");
        Click(d->GetDlgItem(CCallBackEditDlg::IDC_SAVE)->GetSafeHwnd());
    });
    ClickCell(list->List(), 0, CCallBackListDlg::COL_DETAIL);
    EXPECT_EQ(CString(L"2024-03-05"), shownDay);
    EXPECT_EQ(CString(L"locked"), recordLocked);
    EXPECT_EQ(CString(L"2024-03-05|第二次|") + rec,
              Scalar(L"SELECT CallbackDate||'|'||CallbackContent||'|'||CSRecordID FROM T_Callback"));
}

TEST_F(CallBackWindowsTest, DeletingNeedsTheRightAndTheAnswerAndFreesTheRecord)
{
    const CString rec = AddRecord(L"C1", L"", L"120", L"120", L"0", Today());
    ASSERT_TRUE(CCustomerBLL().SaveCallBack(L"", L"C1", L"3", Today(), rec, L"x"));
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    // Fills the list without a search: the host command carries the page code and the customer's
    // name as string pointers cast to INT_PTR.
    list->OnHostCommand(101, reinterpret_cast<INT_PTR>(L"FHFJL"), reinterpret_cast<INT_PTR>(L"张三"), 0, 0);
    ASSERT_EQ(1, list->List().GetItemCount());
    // Both steps are needed for the refusal: the user stops being an administrator and loses every
    // granted code.
    SetValue(L"_ISADMIN", L"0");
    Exec(L"DELETE FROM T_User_Privilege");
    ClickCell(list->List(), 0, CCallBackListDlg::COL_DELETE);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'010124')");
    // Answer 1 is IDOK. The right was added while the page was open, so the same link has to work
    // without reopening it.
    m_answers->ShowMessageBox(1);
    ClickCell(list->List(), 0, CCallBackListDlg::COL_DELETE);
    EXPECT_EQ(CString(L"您确认要删除该条回访记录吗？"), m_answers->MessageTexts().back());
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Callback"));
    // The service record outlives its call-back but must no longer point at it.
    EXPECT_EQ(CString(), Scalar(L"SELECT CallbackID FROM T_CSRecords WHERE CSRecordID='" + rec + L"'"));
    EXPECT_EQ(0, list->List().GetItemCount());
}

TEST_F(CallBackWindowsTest, TheExportCarriesTheCallBacksOrSaysThereIsNothing)
{
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    list->SendMessage(CVelToolBar::MSG_COMMAND, 102, 0);
    EXPECT_TRUE(m_exported.empty());
    EXPECT_EQ(CString(L"没有需要导出的数据，请重新选择查询条件！"), ToolTipText());
    // Saved with an empty record id: a call-back may stand without a service record and must still
    // be exported.
    ASSERT_TRUE(CCustomerBLL().SaveCallBack(L"", L"C2", L"4", Today(), L"", L"无记录的回访"));
    // No search runs between the save and this command, so the export has to read the database and
    // not the rows on screen.
    list->SendMessage(CVelToolBar::MSG_COMMAND, 102, 0);
    ASSERT_EQ(1u, m_exported.size());
    const std::wstring all = ExportedText(3, 8);
    for (const wchar_t* want : {L"回访人", L"回访内容", L"O'Neil", L"阿芳", L"无记录的回访"})
        EXPECT_NE(std::wstring::npos, all.find(want)) << CString(want).ToUtf8();
}

} // namespace
} // namespace vel::testing

namespace vel::testing {
namespace {

TEST_F(CallBackWindowsTest, AFailedSaveSaysSoAndKeepsTheInput)
{
    // The trigger aborts inserts into T_Callback and nothing else, so the editor still opens and
    // fills its selectors as usual.
    Exec(L"CREATE TRIGGER NoCallBack BEFORE INSERT ON T_Callback BEGIN SELECT RAISE(ABORT,'disk'); END");
    auto* list = OpenList();
    ASSERT_NE(nullptr, list);
    CString told, kept;
    m_answers->Dialog([&](CDialog* d) {
        auto* ed = dynamic_cast<CCallBackEditDlg*>(d);
        ASSERT_NE(nullptr, ed);
        Pick(ed->Cust(), L"张三");
        Enter(*d->GetDlgItem(CCallBackEditDlg::IDC_CONTENT), L"未接通");
        Click(d->GetDlgItem(CCallBackEditDlg::IDC_SAVE)->GetSafeHwnd());
        Pump();
        told = ToolTipText();
        CString cust;
        ed->Cust().GetWindowTextW(cust);
        // m_nSaved has to be still zero here, which is what turns the last part into "open".
        kept = cust + L"|" + ed->Label(CCallBackEditDlg::IDC_CONTENT) + (ed->m_nSaved ? L"|saved" : L"|open");
        d->EndDialog(IDCANCEL);
    });
    list->SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
    EXPECT_EQ(CString(L"保存回访记录失败！"), told);
    EXPECT_EQ(CString(L"张三|未接通|open"), kept);
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Callback"));
}

} // namespace
} // namespace vel::testing
