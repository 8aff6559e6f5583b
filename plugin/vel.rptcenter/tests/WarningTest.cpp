// The reminders pages and the call-back dialog: which reminders show, how
// handling one closes or moves it, the call-back record and its link to the
// care record, and the numbers handed to the SMS care centre.
#include "RptTestFixture.h"
#include "ToolBarClick.h"

#include "CallBackDlg.h"
#include "ExportUi.h"
#include "SpreadsheetFile.h"
#include "Util.h"
#include "WarningDlg.h"

#include <QImage>

#include <algorithm>

namespace vel::testing {
namespace {

// Returns the current date as text, moved by plusDays; a negative number goes back, so Today(-3)
// is three days ago. The clock is read anew on each call.
CString Today(int plusDays = 0)
{
    return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime() + COleDateTimeSpan(plusDays, 0, 0, 0), 0);
}

class WarningTest : public RptWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first: the lines below already use the host object and the
        // database.
        RptWindowTest::SetUp();
        // The SMS test reads text1 and text2 of command 101, so the command is listed here before
        // any page can send it.
        m_plugMain->m_textCommands.push_back(101);
        // The two phone numbers lie on either side of the SMS limit: C1 has 11 digits, C2 only 10.
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Tel,CurID) VALUES "
             L"(1,'C1','王美丽','wml','13800000001',''),(1,'C2','李短号','ldh','1380000002','')");
        // Reminders of type 3 name a contact and not a customer, so they carry this row's ID, 7,
        // in CustID.
        Exec(L"INSERT INTO T_Contact(ID,ContactName,ContactPhone) VALUES (7,'联系人张','13900000007')");
        // OR REPLACE lets the insert succeed even if a user with one of these IDs is already
        // there. User 3 is marked deleted and must not be offered in the call-back dialog.
        Exec(L"INSERT OR REPLACE INTO T_User(ID,UserName,IsDelete) VALUES (1,'老板',0),(2,'小刘',0),(3,'已删',1)");
        Exec(L"INSERT INTO T_Services(SerType,ServiceID,TypeID,ServiceCode,ServiceName) VALUES "
             L"(1,'SV1','','LC1','面部护理')");
        // CS1 points at a service that exists. CS2 points at SVX, which has no row in T_Services,
        // so its service name comes out empty.
        Exec(L"INSERT INTO T_CSRecords(CSRecordID,BillCode,CustID,CSCID,ServiceID,Times,DoneDate,AdviserID,DoUserID) "
             L"VALUES ('CS1','B1','C1','K1','SV1',2,'2024-05-20','2','1'),"
             L"('CS2','B2','C2','K2','SVX',1,'2024-05-21','1','2')");
        // Stands in for the save dialog: it accepts the suggested file name inside the test's
        // export folder and keeps the full path, so that the export test can open the file
        // afterwards.
        CExportUi::saveDialog = [this](const CString& def, const CString&, const CString&, CString& path) {
            path = CString(Path("export").c_str()) + L"/" + def;
            m_saved = path.ToUtf8();
            return 1;
        };
        // ShellExecute reports success with a value above 32, so 42 counts as a file that was
        // opened.
        CExportUi::shellOpen = [](const CString&) -> INT_PTR { return 42; };
        std::filesystem::create_directories(Path("export"));
    }
    void TearDown() override
    {
        // The hooks are static and outlive the fixture, and the save hook holds this fixture's
        // pointer. They must be cleared before the object goes.
        CExportUi::saveDialog = nullptr;
        CExportUi::shellOpen = nullptr;
        RptWindowTest::TearDown();
    }
    // Stores an open reminder (Status 0). Type 0 is a call-back with the care record's ID in
    // frmCode, 1 an appointment, 2 a customer's birthday and 3 a contact's. The values are bound
    // in column order, so the text goes before the date although the parameters come the other way
    // round.
    void AddWarning(int id, int type, const wchar_t* frmCode, const wchar_t* cust, const CString& date,
                    const wchar_t* text)
    {
        db().ExecBound(L"INSERT INTO T_Warning(ID,FrmType,FrmCode,CustID,WarningContent,WarningDate,Status) "
                       L"VALUES (?,?,?,?,?,?,0)",
                       {id, type, CString(frmCode), CString(cust), CString(text), date});
    }
    // Opens the report centre on the first call and reuses it afterwards, then switches to the
    // page and waits until it has settled. Gives null when the centre did not open or the current
    // page is not a reminders page, so callers check the result before using it.
    CWarningDlg* OpenPage(const wchar_t* code)
    {
        if (!m_dlg) m_dlg = OpenCentre();
        if (!m_dlg) return nullptr;
        m_dlg->ShowReport(code);
        EXPECT_TRUE(PumpUntilSettled(m_dlg->GetSafeHwnd()));
        return dynamic_cast<CWarningDlg*>(m_dlg->CurrentPage());
    }
    static std::vector<CString> Column(CWarningDlg* page, int col)
    {
        std::vector<CString> out;
        for (int r = 0; r < page->List().GetItemCount(); ++r) out.push_back(page->List().GetItemText(r, col));
        return out;
    }
    // Clicks the middle of one cell. The pointer is moved away first and the messages handled, so
    // that the click does not start from wherever the last one left it. A failed ASSERT leaves
    // only this helper; the calling test goes on.
    void ClickCell(CWarningDlg* page, int row, int col)
    {
        CRect cell;
        ASSERT_TRUE(page->List().GetSubItemRect(row, col, LVIR_BOUNDS, cell));
        MouseAway();
        Pump();
        Click(page->List().m_hWnd, cell.CenterPoint());
        Pump();
    }
    void ClickTool(CVelToolBar& bar, int id) { ClickToolItem(bar, id); }
    // Gives status and date in one string, such as "0|2025-03-01", so one comparison shows both
    // whether a reminder is closed and whether it moved.
    CString Status(int id)
    {
        CString sql;
        sql.Format(L"SELECT Status || '|' || WarningDate FROM T_Warning WHERE ID=%d", id);
        return Scalar(sql);
    }

    CRptCenterMainDlg* m_dlg = nullptr;
    std::string m_saved;
};

TEST_F(WarningTest, EachPageShowsItsKindOfOpenRemindersInTheRange)
{
    AddWarning(1, 0, L"CS1", L"C1", Today(-3), L"回访王美丽");
    // Forty days back lies before the range the page shows, so this row must be absent from the
    // call-back list.
    AddWarning(2, 0, L"CS2", L"C2", Today(-40), L"太早的回访");
    AddWarning(3, 1, L"", L"C2", Today(2), L"预约李短号");
    AddWarning(4, 1, L"", L"C1", Today(1), L"已处理的预约");
    // Its date is in the range, so only the status keeps it off the appointments page.
    Exec(L"UPDATE T_Warning SET Status=1 WHERE ID=4");
    // Birthdays: this month up to today whatever the pickers say; tomorrow's waits.
    AddWarning(5, 2, L"", L"C1", Today(), L"王美丽生日");
    // The name and phone of this row must come from T_Contact, while row 5 takes them from
    // T_Customer.
    AddWarning(6, 3, L"", L"7", Today(), L"联系人生日");
    AddWarning(8, 2, L"", L"C2", Today(1), L"明天的生日");
    struct Case {
        const wchar_t* code;
        const wchar_t* title;
        const wchar_t* link;
        std::vector<CString> texts;
        std::vector<CString> names;
    } cases[] = {
        {L"FHFTX", L"【客户回访提醒】", L"添加回访记录", {L"回访王美丽"}, {L"王美丽"}},
        {L"FYYTX", L"【客户预约提醒】", L"标记为已处理", {L"预约李短号"}, {L"李短号"}},
        {L"FSRTX", L"【客户生日提醒】", L"标记为已处理", {L"联系人生日", L"王美丽生日"}, {L"联系人张", L"王美丽"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.code).ToUtf8());
        CWarningDlg* page = OpenPage(c.code);
        ASSERT_NE(nullptr, page);
        CString title;
        page->GetDlgItem(CWarningDlg::IDC_TITLE)->GetWindowText(title);
        EXPECT_EQ(CString(c.title), title);
        // Whole vectors are compared, so the order of the rows counts as well: on the birthday
        // page the contact is expected before the customer.
        EXPECT_EQ(c.texts, Column(page, CWarningDlg::COL_TEXT));
        EXPECT_EQ(c.names, Column(page, CWarningDlg::COL_CUST));
        for (const CString& link : Column(page, CWarningDlg::COL_LINK)) EXPECT_EQ(CString(c.link), link);
    }
    CWarningDlg* birthdays = OpenPage(L"FSRTX");
    // The numbers stand in the same order as the names above: the contact's first, then the
    // customer's.
    EXPECT_EQ((std::vector<CString>{L"13900000007", L"13800000001"}), Column(birthdays, CWarningDlg::COL_TEL));
    Picture(m_dlg->GetSafeHwnd(), "reminders_birthdays.png");
}

// The year must be raised by the calendar and not by a fixed number of days. From 2023-03-01,
// adding 365 days would give 2024-02-29, because a leap day lies between; the expected date is
// 2024-03-01. February 29 has no match in 2025 and falls back to the 28th.
TEST_F(WarningTest, ABirthdayMovesToTheSameDayNextYear)
{
    struct Case {
        const wchar_t* from;
        const wchar_t* to;
    } cases[] = {
        {L"2024-03-01", L"2025-03-01"},
        {L"2024-02-29", L"2025-02-28"},
        {L"2023-03-01", L"2024-03-01"},
        {L"2023-12-31", L"2024-12-31"},
    };
    // Raised before each insert, so the rows get the IDs 21 to 24.
    int id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.from).ToUtf8());
        AddWarning(++id, 2, L"", L"C1", c.from, L"生日");
        CString key;
        key.Format(L"%d", id);
        // Type 2 is a birthday, so "closing" it leaves the status at 0 and only changes the date.
        EXPECT_TRUE(CRptCenterBLL::CloseWarningData(2, key));
        EXPECT_EQ(L"0|" + CString(c.to), Status(id));
    }
}

TEST_F(WarningTest, HandlingFromThePageClosesOrMovesTheReminder)
{
    AddWarning(3, 1, L"", L"C2", Today(2), L"预约李短号");
    CWarningDlg* appointments = OpenPage(L"FYYTX");
    ASSERT_NE(nullptr, appointments);
    ASSERT_EQ(1, appointments->List().GetItemCount());
    ClickCell(appointments, 0, CWarningDlg::COL_LINK);
    // An appointment is closed for good: the status becomes 1 and the date stays as it was.
    EXPECT_EQ(L"1|" + Today(2), Status(3));
    EXPECT_EQ(0, appointments->List().GetItemCount());

    // Read once, so that the stored date and the one given to NextBirthday below are the same day.
    const CString today = Today();
    AddWarning(5, 2, L"", L"C1", today, L"王美丽生日");
    CWarningDlg* birthdays = OpenPage(L"FSRTX");
    ASSERT_NE(nullptr, birthdays);
    birthdays->LoadList();
    ASSERT_EQ(1, birthdays->List().GetItemCount());
    // A double click anywhere on the row does what its link does.
    DoubleClick(birthdays->List().m_hWnd, [&] {
        // The lambda is called on the spot: the point is worked out before the double click is
        // sent.
        CRect cell;
        birthdays->List().GetSubItemRect(0, CWarningDlg::COL_TEXT, LVIR_BOUNDS, cell);
        return cell.CenterPoint();
    }());
    Pump();
    // The reminder is still open but now dated next year, which is why it has left a list that
    // ends today.
    EXPECT_EQ(L"0|" + CRptCenterBLL::NextBirthday(today), Status(5));
    EXPECT_EQ(0, birthdays->List().GetItemCount());
}

TEST_F(WarningTest, ACallBackClosesItsReminderOnlyWhenARecordWasSaved)
{
    AddWarning(1, 0, L"CS1", L"C1", Today(), L"回访王美丽");
    CWarningDlg* page = OpenPage(L"FHFTX");
    ASSERT_NE(nullptr, page);
    ASSERT_EQ(1, page->List().GetItemCount());

    // Cancelled: nothing written, the reminder stays.
    m_answers->Dialog([&](CDialog* d) {
        // The handler is set up before the click that opens the dialog, and it has to press a
        // button itself so that the dialog ends.
        auto* dlg = dynamic_cast<CCallBackDlg*>(d);
        ASSERT_NE(nullptr, dlg);
        ASSERT_TRUE(PumpUntilSettled(dlg->GetSafeHwnd()));
        Click(dlg->GetDlgItem(CCallBackDlg::IDC_CANCEL_BTN)->m_hWnd);
        Pump();
    });
    ClickCell(page, 0, CWarningDlg::COL_LINK);
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Callback"));
    EXPECT_EQ(L"0|" + Today(), Status(1));
    EXPECT_EQ(1, page->List().GetItemCount());

    // Saved: the record with its person and content, the link, and the reminder closed.
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CCallBackDlg*>(d);
        ASSERT_NE(nullptr, dlg);
        ASSERT_TRUE(PumpUntilSettled(dlg->GetSafeHwnd()));
        CString shown;
        dlg->GetDlgItemText(CCallBackDlg::IDC_CUST, shown);
        // The values shown are joined from the rows of SetUp: adviser 2 and doer 1 of CS1 appear
        // as user names, SV1 as the name of its service.
        EXPECT_EQ(L"王美丽", shown);
        dlg->GetDlgItemText(CCallBackDlg::IDC_SERVICE, shown);
        EXPECT_EQ(L"面部护理", shown);
        dlg->GetDlgItemText(CCallBackDlg::IDC_ADVISER, shown);
        EXPECT_EQ(L"小刘", shown);
        dlg->GetDlgItemText(CCallBackDlg::IDC_DOER, shown);
        EXPECT_EQ(L"老板", shown);
        dlg->GetDlgItemText(CCallBackDlg::IDC_DONE, shown);
        EXPECT_EQ(L"2024-05-20", shown);
        dlg->GetDlgItemText(CCallBackDlg::IDC_TIMES, shown);
        EXPECT_EQ(L"2", shown);
        // User 1 is chosen at the start. The saved row later holds the same ID in UserID, while
        // the person picked below goes to CallbackUserID.
        EXPECT_EQ(L"1", dlg->PersonID());
        // The deleted user is not offered.
        EXPECT_EQ(2, dlg->Person().GetItemCount());
        // As a user picks the row showing the name.
        CVelSelectWnd& person = dlg->Person();
        MouseAway();
        Click(person.GetSafeHwnd(), person.GetDropBtnRect().CenterPoint());
        // This wait may also end without the list showing; the ASSERT after it decides.
        PumpUntil([&] { return person.GetDropWnd().IsWindowVisible() != FALSE; });
        ASSERT_TRUE(person.GetDropWnd().IsWindowVisible());
        CVelListCtrl& grid = person.GetDropWnd().Grid();
        // The column that holds the name is not assumed: the first five of each row are searched,
        // and both loops stop at the first match. If there is none, line stays -1 and the ASSERT
        // below ends the handler.
        int line = -1, column = -1;
        for (int i = 0; i < grid.GetItemCount() && line < 0; ++i)
            for (int c = 0; c < 5 && line < 0; ++c)
                if (grid.GetItemText(i, c) == L"小刘") line = i, column = c;
        ASSERT_GE(line, 0);
        CRect cell;
        ASSERT_TRUE(grid.GetSubItemRect(line, column, LVIR_BOUNDS, cell));
        Click(grid.m_hWnd, cell.CenterPoint());
        Pump();
        EXPECT_EQ(L"2", dlg->PersonID());
        HWND content = dlg->GetDlgItem(CCallBackDlg::IDC_CONTENT)->m_hWnd;
        ::SetFocus(content);
        // The ASCII apostrophe typed here is expected back from the database as ’, so quoting in
        // the stored text is covered too.
        TypeText(content, L"很满意'下次再来");
        TypeText(content, L"谢谢");
        Pump();
        Picture(dlg->GetSafeHwnd(), "call_back_dialog.png");
        ASSERT_TRUE(PumpUntilSettled(dlg->GetSafeHwnd()));
        Click(dlg->GetDlgItem(CCallBackDlg::IDC_SAVE)->m_hWnd);
        Pump();
    });
    ClickCell(page, 0, CWarningDlg::COL_LINK);
    ASSERT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Callback"));
    // Read as customer, care record, date, the person picked in the dialog (2) and the user the
    // dialog started with (1).
    EXPECT_EQ(L"C1|CS1|" + Today() + L"|2|1", Scalar(L"SELECT CustID||'|'||CSRecordID||'|'||CallbackDate||'|'||"
                                                    L"CallbackUserID||'|'||UserID FROM T_Callback"));
    const CString content = Scalar(L"SELECT CallbackContent FROM T_Callback");
    // Position 0 means that the stored text begins with these words. The second piece typed need
    // only occur somewhere.
    EXPECT_EQ(0, content.Find(L"很满意’下次再来"));
    EXPECT_NE(-1, content.Find(L"谢谢")) << content.ToUtf8();
    // The link runs both ways: the call-back names the care record, and the care record must hold
    // the new call-back's ID.
    EXPECT_EQ(Scalar(L"SELECT CallbackID FROM T_Callback"),
              Scalar(L"SELECT CallbackID FROM T_CSRecords WHERE CSRecordID='CS1'"));
    EXPECT_EQ(32, Scalar(L"SELECT CallbackID FROM T_Callback").GetLength());
    EXPECT_EQ(L"1|" + Today(), Status(1));
    EXPECT_EQ(0, page->List().GetItemCount());
}

TEST_F(WarningTest, EnterInTheCallBackContentStartsANewLine)
{
    AddWarning(1, 0, L"CS1", L"C1", Today(), L"回访王美丽");
    CWarningDlg* page = OpenPage(L"FHFTX");
    ASSERT_NE(nullptr, page);
    ASSERT_EQ(1, page->List().GetItemCount());
    // Set inside the handler and checked after it. It starts as false, so the test also fails if
    // no dialog ever opened.
    bool open = false;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CCallBackDlg*>(d);
        ASSERT_NE(nullptr, dlg);
        ASSERT_TRUE(PumpUntilSettled(dlg->GetSafeHwnd()));
        HWND content = dlg->GetDlgItem(CCallBackDlg::IDC_CONTENT)->m_hWnd;
        Click(content);
        Pump();
        // The keys below stand for keyboard input, which goes to the focused window, so the edit
        // must really have the focus.
        ASSERT_EQ(content, ::GetFocus());
        TypeText(content, L"皮肤好转");
        // The keys as the keyboard sends them to the focused edit.
        KeyPress(content, VK_RETURN);
        // Two Enters in a row leave one blank line between the texts, hence the double line break
        // expected in the stored content.
        KeyPress(content, VK_RETURN);
        TypeText(content, L"下周复诊");
        Pump();
        // Enter neither saves nor closes.
        open = dlg->IsWindowVisible() && !dlg->Saved();
        EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Callback"));
        Picture(dlg->GetSafeHwnd(), "call_back_dialog_lines.png");
        ASSERT_TRUE(PumpUntilSettled(dlg->GetSafeHwnd()));
        Click(dlg->GetDlgItem(CCallBackDlg::IDC_SAVE)->m_hWnd);
        Pump();
    });
    ClickCell(page, 0, CWarningDlg::COL_LINK);
    EXPECT_TRUE(open);
    ASSERT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Callback"));
    CString stored = Scalar(L"SELECT CallbackContent FROM T_Callback");
    // Brings Windows line ends down to a bare \n, so the comparison is about the number of lines
    // and not how a break is stored.
    stored.Replace(L"\r\n", L"\n");
    EXPECT_EQ(L"皮肤好转\n\n下周复诊", stored) << stored.ToUtf8();
}

// Below the title band the dialog is one plain face: the margins beside and
// between the controls show no stripe or second colour.
TEST_F(WarningTest, TheCallBackDialogsFaceIsOneColourBelowItsTitle)
{
    AddWarning(1, 0, L"CS1", L"C1", Today(), L"回访王美丽");
    CWarningDlg* page = OpenPage(L"FHFTX");
    ASSERT_NE(nullptr, page);
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CCallBackDlg*>(d);
        ASSERT_NE(nullptr, dlg);
        ASSERT_TRUE(PumpUntilSettled(dlg->GetSafeHwnd()));
        const QImage img = Grab(dlg->GetSafeHwnd());
        ASSERT_FALSE(img.isNull());
        CRect content;
        // The window rectangle comes in screen coordinates; it is converted so that its top can
        // serve as a row of the grabbed picture.
        dlg->GetDlgItem(CCallBackDlg::IDC_CONTENT)->GetWindowRect(&content);
        dlg->ScreenToClient(&content);
        // One pixel of the left margin, two rows above the content box, is the reference every
        // other sample is compared with.
        const QRgb face = img.pixel(8, content.top - 2);
        // The left margin from below the title to the content box, and the
        // gap between the last row of fields and the content's label.
        for (int y = 32; y < content.top; ++y)
            ASSERT_EQ(face, img.pixel(8, y)) << "left margin at y " << y;
        // Row 200 is a fixed height in the dialog's layout. If the rows of fields move, this
        // number has to move with them.
        for (int x = 8; x < img.width() - 8; ++x)
            ASSERT_EQ(face, img.pixel(x, 200)) << "between the rows at x " << x;
        Click(dlg->GetDlgItem(CCallBackDlg::IDC_CANCEL_BTN)->m_hWnd);
        Pump();
    });
    ClickCell(page, 0, CWarningDlg::COL_LINK);
}

TEST_F(WarningTest, AFailedLinkLeavesNoCallBackAndTheDialogOpen)
{
    AddWarning(1, 0, L"CS2", L"C2", Today(), L"回访李短号");
    // The trigger makes just the update of CallbackID on the care record fail. The call-back row
    // itself could still be inserted, so an empty T_Callback afterwards shows that the two are
    // kept or dropped together.
    Exec(L"CREATE TRIGGER X_NoLink BEFORE UPDATE OF CallbackID ON T_CSRecords "
         L"BEGIN SELECT RAISE(ABORT,'locked'); END");
    CWarningDlg* page = OpenPage(L"FHFTX");
    ASSERT_NE(nullptr, page);
    ASSERT_EQ(1, page->List().GetItemCount());
    bool stayed = false;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CCallBackDlg*>(d);
        ASSERT_NE(nullptr, dlg);
        ASSERT_TRUE(PumpUntilSettled(dlg->GetSafeHwnd()));
        // A care record whose service is gone still shows and can be called back.
        CString service;
        // CS2 refers to service SVX, which has no row, so the field is empty while the dialog
        // still opens.
        dlg->GetDlgItemText(CCallBackDlg::IDC_SERVICE, service);
        EXPECT_TRUE(service.IsEmpty());
        TypeText(dlg->GetDlgItem(CCallBackDlg::IDC_CONTENT)->m_hWnd, L"电话未接");
        // Removes any earlier tip, so the text read after the click belongs to this save.
        CVelToolTips::DestroyInstance();
        Click(dlg->GetDlgItem(CCallBackDlg::IDC_SAVE)->m_hWnd);
        Pump();
        EXPECT_EQ(L"保存回访记录失败！", ToolTipText());
        stayed = dlg->IsWindowVisible() && !dlg->Saved();
        EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Callback"));
        // The retry after the lock is gone makes exactly one record.
        Exec(L"DROP TRIGGER X_NoLink");
        // The dialog is still the same one, so the retry saves the content typed before the
        // failure.
        ASSERT_TRUE(PumpUntilSettled(dlg->GetSafeHwnd()));
        Click(dlg->GetDlgItem(CCallBackDlg::IDC_SAVE)->m_hWnd);
        Pump();
    });
    ClickCell(page, 0, CWarningDlg::COL_LINK);
    EXPECT_TRUE(stayed);
    // One row, not two: the failed attempt has left nothing behind.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Callback"));
    EXPECT_EQ(Scalar(L"SELECT CallbackID FROM T_Callback"),
              Scalar(L"SELECT CallbackID FROM T_CSRecords WHERE CSRecordID='CS2'"));
    EXPECT_EQ(L"1|" + Today(), Status(1));
}

TEST_F(WarningTest, ACallBackOfAMissingCareRecordEndsAtOnce)
{
    AddWarning(1, 0, L"GONE", L"C1", Today(), L"记录已删");
    CWarningDlg* page = OpenPage(L"FHFTX");
    ASSERT_NE(nullptr, page);
    // No handler is set up for a dialog here, because none is expected to need an answer; the
    // reminder stays open.
    ClickCell(page, 0, CWarningDlg::COL_LINK);
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Callback"));
    EXPECT_EQ(L"0|" + Today(), Status(1));
}

TEST_F(WarningTest, TickedNumbersLongerThanTenGoToTheSmsCentre)
{
    AddWarning(3, 1, L"", L"C2", Today(1), L"预约李短号");
    AddWarning(4, 1, L"", L"C1", Today(2), L"预约王美丽");
    CWarningDlg* page = OpenPage(L"FYYTX");
    ASSERT_NE(nullptr, page);
    ASSERT_EQ(2, page->List().GetItemCount());
    // With nothing ticked there are no numbers to send, and the page answers with a tip.
    ClickTool(page->ToolBar(), CWarningDlg::TOOL_SMS);
    EXPECT_EQ(L"手机号为空，请勾选需要发短信的客户！", ToolTipText());
    // Only the 10-character number ticked: not enough.
    const auto names = Column(page, CWarningDlg::COL_CUST);
    // The row is looked up by name, so the test does not depend on how the two appointments are
    // sorted.
    const int shortRow = static_cast<int>(std::find(names.begin(), names.end(), L"李短号") - names.begin());
    ClickCell(page, shortRow, CWarningDlg::COL_CHECK);
    ASSERT_EQ(1, page->List().GetCheckbox(shortRow, CWarningDlg::COL_CHECK));
    // The tip expected next has the same words as the one before. Without this the old tip would
    // satisfy the check.
    CVelToolTips::DestroyInstance();
    ClickTool(page->ToolBar(), CWarningDlg::TOOL_SMS);
    EXPECT_EQ(L"手机号为空，请勾选需要发短信的客户！", ToolTipText());
    EXPECT_TRUE(Commands(101).empty());
    // The tool bar's box ticks them all.
    MouseAway();
    Pump();
    Click(page->ToolBar().GetSafeHwnd(), page->ToolBar().GetCheckRect().CenterPoint());
    Pump();
    for (int r = 0; r < page->List().GetItemCount(); ++r)
        EXPECT_EQ(1, page->List().GetCheckbox(r, CWarningDlg::COL_CHECK));
    ClickTool(page->ToolBar(), CWarningDlg::TOOL_SMS);
    // One command carries the whole selection. Both rows are ticked, yet only the 11-digit number
    // arrives; the 10-digit one is left out without stopping the other.
    ASSERT_EQ(1u, Commands(101).size());
    EXPECT_EQ(L"FKFFDX01", Commands(101)[0].text1);
    EXPECT_EQ(L"13800000001", Commands(101)[0].text2);
}

TEST_F(WarningTest, ADatabaseErrorWhileFillingTheListIsShownWithTheRowsReadBeforeIt)
{
    // The second reminder's customer cannot be read: its name is bad JSON.
    AddWarning(3, 1, L"", L"C1", Today(1), L"读不出的预约");
    // This reminder is dated a day later than the broken one and is expected to be read before it,
    // so its row survives the error.
    AddWarning(4, 1, L"", L"C2", Today(2), L"预约李短号");
    // A view takes the table's place. json('{') is evaluated only for C1, so reading C2 works and
    // the error comes up in the middle of the rows, not when the query starts.
    Exec(L"ALTER TABLE T_Customer RENAME TO T_CustomerKept;"
         L"CREATE VIEW T_Customer AS SELECT CustCode,Tel,CASE CustCode WHEN 'C1' THEN json('{') ELSE CustName END "
         L"AS CustName FROM T_CustomerKept");
    // Queued before the page opens, because the error box appears while the list is being filled.
    // Pending being 0 afterwards shows that the box did come.
    m_answers->MessageBox(IDOK);
    CWarningDlg* page = OpenPage(L"FYYTX");
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(0u, m_answers->Pending());
    ASSERT_EQ(1u, m_answers->MessageTexts().size());
    EXPECT_NE(-1, m_answers->MessageTexts()[0].Find(L"JSON")) << m_answers->MessageTexts()[0].ToUtf8();
    EXPECT_EQ((std::vector<CString>{L"预约李短号"}), Column(page, CWarningDlg::COL_TEXT));
}

TEST_F(WarningTest, TheExportWritesTheRemindersWithoutAPrivilegeCheck)
{
    AddWarning(3, 1, L"", L"C2", Today(1), L"预约李短号");
    // The report's own code opens it; the export asks nothing more.
    AsClerk({L"0103"});
    CWarningDlg* page = OpenPage(L"FYYTX");
    ASSERT_NE(nullptr, page);
    // Drops what opening the page has sent, so that the check for command 106 sees the export
    // alone.
    m_plugMain->m_commands.clear();
    ClickButton(m_dlg, CRptCenterMainDlg::IDC_EXPORT);
    EXPECT_TRUE(Commands(106).empty());
    ASSERT_FALSE(m_saved.empty());
    EXPECT_NE(std::string::npos, m_saved.find("客户预约提醒"));
    vel::office::Book book;
    ASSERT_TRUE(vel::office::ReadBook(m_saved, book));
    ASSERT_FALSE(book.sheets.empty());
    std::vector<std::wstring> cells;
    // Collects the filled cells of the top left corner, three rows by five columns. The values are
    // then looked for anywhere among them, so the layout of the sheet is not fixed by this test.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 5; ++c)
            if (const auto* cell = book.sheets[0].At(r, c)) cells.push_back(cell->text);
    // The 10-digit number is expected here: the length limit belongs to the SMS button and not to
    // the export.
    for (const wchar_t* want : {L"类别", L"提醒内容", L"预约提醒", L"李短号", L"1380000002", L"预约李短号"})
        EXPECT_NE(cells.end(), std::find(cells.begin(), cells.end(), std::wstring(want))) << CString(want).ToUtf8();
}

} // namespace
} // namespace vel::testing
