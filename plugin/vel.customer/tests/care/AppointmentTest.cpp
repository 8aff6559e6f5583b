// Appointments: the operations on T_CustAppointment, the schedule page with
// its marked cells, the editor, the delete with its log row and the
// reminder SMS against the stand-in of the SMS service.
#include "SmsCareFixture.h"

#include "VelGetSelData.h"
#include "care/CustAppointmentDlg.h"
#include "care/CustAppointmentItemDlg.h"

#include <set>

namespace vel::testing {
namespace {

// Each test starts from the rows SetUp writes and then works on two levels: it calls CCustomerBLL
// or the database directly, or it drives the real page and editor with clicks and keys. The
// helpers stay close to the window messages, so what a test reads back is what the page shows.
// Rows put in through AddAppt reach the page only after it has queried again.
class AppointmentTest : public SmsCareTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the statements below already need its database.
        SmsCareTest::SetUp();
        Exec(L"DELETE FROM T_CustAppointment");
        Exec(L"DELETE FROM T_User");
        // User 13 carries IsDelete=1 and must stay out of the employee list, so the page is
        // expected to show two names out of three.
        Exec(L"INSERT INTO T_User(ID,UserName,IsDelete,IsDisable) VALUES (11,'小美',0,0),(12,'阿强',0,0),(13,'走了',1,0)");
        AddCustomer(L"C1", L"张三", 0, 0, 0, L"", L"13900000001；13900000002；");
        // The names of C2 and C3 are 7 and 8 characters long, which puts the reminder text at
        // exactly 60 and 61 characters. Changing either name moves the SMS test off that boundary.
        AddCustomer(L"C2", L"甲乙丙丁戊己庚", 0, 0, 0, L"", L"13900000001；13900000002；");
        AddCustomer(L"C3", L"甲乙丙丁戊己庚辛", 0, 0, 0, L"", L"13900000001；13900000002；");
        AddCustomer(L"C4", L"无电话", 0, 0, 0, L"", L"");
        AddCustomer(L"C5", L"O'Neil", 0, 0, 0, L"", L"13700000000");
        // Supplier rows are no customers of the schedule.
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Tel,IsDelete,IsDisable) VALUES (2,'S1','供应商甲','g','1',0,0)");
        // The array is static and outlives a single test, so it is emptied here to keep one test's
        // entries from reaching the next.
        CVelGetSelData::m_strArrCust.RemoveAll();
        // The signature ends each reminder as 【好店】 and adds 4 characters to the length quoted in
        // the cost question.
        CCustomerBLL().SaveSMSSign(L"好店");
    }
    // Month and day are zero-padded to match the text form held in AppointmentDate, as in
    // 2026-01-05. An unpadded date would compare as a different day.
    static CString Today()
    {
        const COleDateTime d = COleDateTime::GetCurrentTime();
        CString s;
        s.Format(L"%d-%02d-%02d", d.GetYear(), d.GetMonth(), d.GetDay());
        return s;
    }
    // Writes the row without going through SaveAppointment, so times are stored exactly as given,
    // plain colons and out-of-range times included, and a row can start out as sent. The new id is
    // read back as MAX(ID), which holds as long as nothing else inserts in between.
    int AddAppt(const wchar_t* cust, const wchar_t* emp, const CString& date, const wchar_t* from, const wchar_t* to,
                const wchar_t* remark = L"", int status = 0)
    {
        CDBAdapter::GetInstance()->ExecBound(
            L"INSERT INTO T_CustAppointment(CustName,EmpName,AppointmentDate,TimeFrom,TimeTo,Remark,Status) VALUES (?,?,?,?,?,?,?)",
            {cust, emp, date, from, to, remark, status});
        return Count(L"SELECT MAX(ID) FROM T_CustAppointment");
    }
    CString Column(int id, const wchar_t* column)
    {
        return CDBAdapter::GetInstance()->ScalarBound(CString(L"SELECT ") + column + L" FROM T_CustAppointment WHERE ID=?",
                                                      {id}, L"<none>");
    }
    // May return null when the page does not open, so callers assert on the result before using
    // it.
    CCustAppointmentDlg* OpenSchedule()
    {
        auto* page = Open<CCustAppointmentDlg>(L"FKHYY");
        if (page) Pump();
        return page;
    }
    // Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this helper, and
    // the calling test carries on with its next line.
    void ClickListCell(CVelListCtrlBase& list, int row, int col)
    {
        CRect cell;
        ASSERT_TRUE(list.GetSubItemRect(row, col, LVIR_BOUNDS, cell)) << row << "," << col;
        MouseAway();
        Click(list.GetSafeHwnd(), cell.CenterPoint());
        Pump();
    }
    // Finds the row by its text, so the order of the employee list does not matter. Clicking the
    // employee who is already chosen queries again, and the case loops depend on that after
    // rewriting the table.
    void ChooseEmployee(CCustAppointmentDlg* page, const wchar_t* name)
    {
        CApptList& emps = page->Employees();
        int row = -1;
        for (int r = 0; r < emps.GetItemCount(); ++r)
            if (emps.Text(r, CCustAppointmentDlg::EMP_NAME) == name) row = r;
        ASSERT_GE(row, 0) << CString(name).ToUtf8();
        ClickListCell(emps, row, CCustAppointmentDlg::EMP_NAME);
    }
    // Cells count from 1 up to and including kCells. Collecting them in a set lets a test compare
    // the whole schedule at once, so a cell marked by mistake fails as surely as a missing one.
    std::set<int> BookedCells(CCustAppointmentDlg* page)
    {
        std::set<int> cells;
        for (int k = 1; k <= vel::appointment::kCells; ++k)
            if (page->Booked(k)) cells.insert(k);
        return cells;
    }
    // Returns -1 when the id is not listed. Look the row up again after each query, since a
    // refresh or a delete can shift the rows.
    int RowOfId(CCustAppointmentDlg* page, int id)
    {
        CString text;
        text.Format(L"%d", id);
        for (int r = 0; r < page->List().GetItemCount(); ++r)
            if (page->List().Text(r, CCustAppointmentDlg::COL_ID) == text) return r;
        return -1;
    }
    // Replaces a box's text as an input method commits it.
    void TypeIn(HWND box, const std::wstring& text)
    {
        Click(box);
        Pump();
        // The click may leave the focus on a window other than the box itself, so each key goes to
        // whatever holds the focus now, with the box as fallback when this thread has none. The
        // whole text is selected and deleted first, because committed text would otherwise be
        // added to the old one.
        KeyPress(::GetFocus() ? ::GetFocus() : box, 'A', false, true);
        KeyPress(::GetFocus() ? ::GetFocus() : box, VK_DELETE);
        // An empty text stops after the deletion, which is how the refusal cases blank a field.
        if (!text.empty()) CommitInput(text);
        Pump();
    }
    static CString WindowText(CWnd& w)
    {
        CString s;
        w.GetWindowText(s);
        return s;
    }
    static CString SelText(CVelSelectWnd& s)
    {
        CString t;
        s.GetWindowTextW(t);
        return t;
    }
};

// The id is passed by reference and selects the operation: 0 inserts and receives the new id, an
// existing id updates that row. The single quotes in the names would break any statement built by
// joining strings.
TEST_F(AppointmentTest, SavingKeepsAnEditedIdAndHandsANewRowItsOwnIdWithTextsBound)
{
    CCustomerBLL bll;
    int first = 0, second = 0;
    ASSERT_TRUE(bll.SaveAppointment(L"O'Neil", L"小'美", L"2026-01-05", L"10：00", L"11：00", L"洗'剪", first));
    ASSERT_TRUE(bll.SaveAppointment(L"张三", L"阿强", L"2026-01-05", L"9：00", L"9：30", L"", second));
    EXPECT_EQ(Count(L"SELECT ID FROM T_CustAppointment WHERE CustName='O''Neil'"), first);
    EXPECT_EQ(Count(L"SELECT ID FROM T_CustAppointment WHERE CustName='张三'"), second);
    EXPECT_NE(first, second);
    // An edit of the older row keeps its id and its sent status.
    Exec(L"UPDATE T_CustAppointment SET Status=1");
    // The save gets a copy, so that first still holds the old id to compare with.
    int edited = first;
    ASSERT_TRUE(bll.SaveAppointment(L"O'Neil", L"小'美", L"2026-01-06", L"14：00", L"15：00", L"烫", edited));
    EXPECT_EQ(first, edited);
    EXPECT_EQ(L"2026-01-06", Column(first, L"AppointmentDate"));
    EXPECT_EQ(L"1", Column(first, L"Status"));
    EXPECT_FALSE(Column(first, L"UpdateDate").IsEmpty());
    // Still two rows: the edit changed the old one and did not insert a third.
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_CustAppointment"));
    CString cust, emp, date, from, to, remark;
    bll.GetAppointmentByID(first, cust, emp, date, from, to, remark);
    EXPECT_EQ((std::vector<CString>{L"O'Neil", L"小'美", L"2026-01-06", L"14：00", L"15：00", L"烫"}),
              (std::vector<CString>{cust, emp, date, from, to, remark}));
    // The list filters by employee and day, quotes and all.
    struct Case {
        const wchar_t* emp;
        const wchar_t* date;
        std::vector<int> ids;
    } cases[] = {{L"小'美", L"2026-01-06", {first}}, {L"小'美", L"2026-01-05", {}}, {L"", L"", {first, second}},
                 {L"阿强", L"", {second}},           {L"", L"2026-01-05", {second}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.emp).ToUtf8() + " " + CString(c.date).ToUtf8());
        std::vector<int> got;
        // A result without columns ends the loop before eof() is asked.
        for (CppSQLite3Query q = bll.GetAppointmentList(c.emp, c.date); q.numFields() > 0 && !q.eof(); q.nextRow())
            got.push_back(q.getIntField(L"ID", 0));
        // Comparing vectors checks the order of the rows as well as their ids.
        EXPECT_EQ(c.ids, got);
    }
    // The reminder text with half-width colons; nothing for no id.
    EXPECT_EQ(CString(L"尊敬的会员O'Neil：您的预约时间是2026-01-06,14:00至15:00，小'美负责接待您，谢谢光临！"),
              bll.GetAppointmentSMSText(first));
    EXPECT_EQ(CString(), bll.GetAppointmentSMSText(0));
    // An id without a row still gives the sentence with its fields empty, unlike id 0, which gives
    // no text at all. A caller cannot take a non-empty text as proof that the appointment exists.
    EXPECT_EQ(CString(L"尊敬的会员：您的预约时间是,至，负责接待您，谢谢光临！"), bll.GetAppointmentSMSText(999));
    EXPECT_TRUE(bll.DeleteAppointment(first));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_CustAppointment"));
}

// One page stays open for all cases. Each case rewrites the table, chooses the employee again to
// force a query, then compares the marked cells, their images and the listed row.
TEST_F(AppointmentTest, TheScheduleMarksTheCellsOfTheStoredTimes)
{
    auto* page = OpenSchedule();
    ASSERT_NE(nullptr, page);
    // Only active users are employees.
    ASSERT_EQ(2, page->Employees().GetItemCount());
    // No employee yet: a tip and no query.
    Click(page->GetDlgItem(CCustAppointmentDlg::IDC_QUERY)->GetSafeHwnd());
    Pump();
    EXPECT_EQ(CString(L"请在左边员工列表中选择一个员工！"), ToolTipText());
    EXPECT_EQ(CString(L"日程表"), page->Caption());
    // Cells are half hours from 9:00 to 23:00, which makes 28. A start of 10:00 is cell (10-9)*2+1
    // = 3 and an end of 11:00 is cell (11-9)*2 = 4, so that booking marks 3 and 4. The last cell,
    // 28, runs from 22:30 to 23:00.
    struct Case {
        const wchar_t* from;
        const wchar_t* to;
        std::set<int> cells;
        bool listed;
    } cases[] = {
        {L"10：00", L"11：00", {3, 4}, true},
        {L"22：30", L"23：00", {28}, true},
        {L"9：00", L"9：30", {1}, true},
        {L"9：00", L"23：00", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28}, true},
        // A start after the end is stored and listed, and marks nothing.
        {L"11：00", L"10：00", {}, true},
        // A plain colon reads as the lists' full-width one.
        {L"10:00", L"11:00", {3, 4}, true},
        // Texts outside the lists mark nothing.
        {L"8：30", L"9：30", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.from).ToUtf8() + "-" + CString(c.to).ToUtf8());
        Exec(L"DELETE FROM T_CustAppointment");
        AddAppt(L"张三", L"小美", Today(), c.from, c.to);
        // Another employee's and another day's bookings are not this schedule's.
        AddAppt(L"张三", L"阿强", Today(), L"18：00", L"19：00");
        AddAppt(L"张三", L"小美", L"2001-01-01", L"18：00", L"19：00");
        // A name that is no customer is stored, neither listed nor marked.
        AddAppt(L"供应商甲", L"小美", Today(), L"20：00", L"21：00");
        ChooseEmployee(page, L"小美");
        EXPECT_EQ(CString(L"小美的日程表"), page->Caption());
        EXPECT_EQ(c.cells, BookedCells(page));
        // The image is checked apart from Booked(), so the state kept for a cell and the picture
        // drawn for it cannot drift apart unnoticed.
        for (int k = 1; k <= vel::appointment::kCells; ++k)
            EXPECT_EQ(c.cells.count(k) ? CString(CCustAppointmentDlg::kBookedImage) : CString(CCustAppointmentDlg::kFreeImage),
                      page->CellImage(k))
                << k;
        // Of the four rows stored, only the first matches employee, day and customer. The
        // assertion is fatal because the next check reads row 0.
        ASSERT_EQ(1, page->List().GetItemCount());
        // Shown with a plain colon, however stored.
        CString shown = CString(c.from) + L" - " + c.to;
        // The expected text gets the same colon replacement, so one comparison serves cases stored
        // with either colon.
        shown.Replace(L"：", L":");
        EXPECT_EQ(shown, page->List().Text(0, CCustAppointmentDlg::COL_TIME));
    }
    // Enter runs the query too: the schedule follows the stored rows.
    Exec(L"DELETE FROM T_CustAppointment");
    // The 14:00 booking is inserted before the 10:00 one and is expected in row 0, so the list
    // does not sort by start time. In cells, 14:00 to 15:00 is (14-9)*2+1 = 11 up to (15-9)*2 =
    // 12.
    AddAppt(L"张三", L"小美", Today(), L"14：00", L"15：00", L"做脸");
    AddAppt(L"O'Neil", L"小美", Today(), L"10：00", L"11：00", L"剪发", 1);
    KeyPress(page->Date().GetSafeHwnd(), VK_RETURN);
    Pump();
    EXPECT_EQ((std::set<int>{3, 4, 11, 12}), BookedCells(page));
    ASSERT_EQ(2, page->List().GetItemCount());
    CApptList& list = page->List();
    EXPECT_EQ(L"张三", list.Text(0, CCustAppointmentDlg::COL_CUST));
    EXPECT_EQ(L"13900000001；13900000002；", list.Text(0, CCustAppointmentDlg::COL_TEL));
    EXPECT_EQ(L"做脸", list.Text(0, CCustAppointmentDlg::COL_REMARK));
    EXPECT_EQ(L"未发", list.Text(0, CCustAppointmentDlg::COL_SMS));
    EXPECT_EQ(L"已发送", list.Text(1, CCustAppointmentDlg::COL_SMS));
    EXPECT_EQ(L"2", list.Text(1, CCustAppointmentDlg::COL_NO));
    // Escape leaves the page as it is.
    KeyPress(page->Date().GetSafeHwnd(), VK_ESCAPE);
    Pump();
    EXPECT_TRUE(page->IsWindowVisible());
    Picture(page->GetSafeHwnd(), "appointment_schedule.png");
}

TEST_F(AppointmentTest, TheEditorProposesTheBookedSpanRefusesWhatIsMissingAndSaves)
{
    auto* page = OpenSchedule();
    ASSERT_NE(nullptr, page);
    ChooseEmployee(page, L"阿强");
    // Nothing booked: no times proposed.
    bool seen = false;
    // The handler has to be in place before the click that opens the modal editor, and it must see
    // to it that the dialog ends, or the test would wait in it. An ASSERT inside it leaves only
    // the lambda, so the flag seen tells the test that the handler really ran.
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CCustAppointmentItemDlg*>(d);
        ASSERT_NE(nullptr, dlg);
        seen = true;
        EXPECT_EQ(CString(L"阿强"), SelText(dlg->Employee()));
        EXPECT_EQ(CString(), WindowText(dlg->From()));
        EXPECT_EQ(CString(), WindowText(dlg->To()));
        dlg->EndDialog(IDCANCEL);
    });
    Click(page->GetDlgItem(CCustAppointmentDlg::IDC_NEW)->GetSafeHwnd());
    Pump();
    ASSERT_TRUE(seen);
    AddAppt(L"张三", L"阿强", Today(), L"10：00", L"11：00");
    AddAppt(L"张三", L"阿强", Today(), L"14：00", L"15：00");
    // The editor proposes times from the bookings the page shows, so the two new rows count only
    // after this query.
    Click(page->GetDlgItem(CCustAppointmentDlg::IDC_QUERY)->GetSafeHwnd());
    Pump();
    // Each case blanks exactly one field and fills the others, so the tip can come only from that
    // field.
    struct Case {
        const char* name;
        const wchar_t* cust;
        const wchar_t* emp;
        const wchar_t* from;
        const wchar_t* to;
        const wchar_t* tip;
    } cases[] = {
        {"no customer", L"", L"阿强", L"10：00", L"11：00", L"请选择客户！"},
        {"no employee", L"张三", L"", L"10：00", L"11：00", L"请选择员工！"},
        {"no start", L"张三", L"阿强", L"", L"11：00", L"请选择开始时间！"},
        {"no end", L"张三", L"阿强", L"10：00", L"", L"请选择结束时间！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the tip of the case before, which could otherwise pass for this one's.
        CVelToolTips::DestroyInstance();
        bool open = false;
        m_answers->Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CCustAppointmentItemDlg*>(d);
            ASSERT_NE(nullptr, dlg);
            // The span of the bookings shown.
            EXPECT_EQ(CString(L"10：00"), WindowText(dlg->From()));
            EXPECT_EQ(CString(L"15：00"), WindowText(dlg->To()));
            TypeIn(dlg->Customer().GetEdit().GetSafeHwnd(), c.cust);
            // Typing can bring up the selector's list, so it is put away before the next box is
            // clicked.
            dlg->Customer().ShowListCtrl(0);
            TypeIn(dlg->Employee().GetEdit().GetSafeHwnd(), c.emp);
            dlg->Employee().ShowListCtrl(0);
            TypeIn(dlg->From().GetSafeHwnd(), c.from);
            TypeIn(dlg->To().GetSafeHwnd(), c.to);
            Click(dlg->GetDlgItem(CCustAppointmentItemDlg::IDC_SAVE)->GetSafeHwnd());
            Pump();
            // Read before EndDialog, since afterwards the window would be gone whether or not the
            // save had been refused.
            open = dlg->IsWindowVisible() != FALSE;
            dlg->EndDialog(IDCANCEL);
        });
        Click(page->GetDlgItem(CCustAppointmentDlg::IDC_NEW)->GetSafeHwnd());
        Pump();
        EXPECT_TRUE(open);
        EXPECT_EQ(CString(c.tip), ToolTipText());
    }
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_CustAppointment"));
    // Filled in by picking and typing: stored for the picked day, listed and marked.
    const COleDateTime tomorrow = COleDateTime::GetCurrentTime() + COleDateTimeSpan(1, 0, 0, 0);
    CString tomorrowText;
    tomorrowText.Format(L"%d-%02d-%02d", tomorrow.GetYear(), tomorrow.GetMonth(), tomorrow.GetDay());
    int savedID = 0;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CCustAppointmentItemDlg*>(d);
        ASSERT_NE(nullptr, dlg);
        PickInSelector(dlg->Customer(), L"O'Neil");
        PickInSelector(dlg->Employee(), L"小美");
        dlg->Date().SetFocus();
        dlg->Date().SetTime(tomorrow);
        TypeIn(dlg->From().GetSafeHwnd(), L"16：30");
        TypeIn(dlg->To().GetSafeHwnd(), L"17：30");
        TypeIn(dlg->Remark().GetSafeHwnd(), L"染发'护理");
        // Enter saves nothing.
        KeyPress(dlg->Remark().GetSafeHwnd(), VK_RETURN);
        Pump();
        EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_CustAppointment"));
        Picture(dlg->GetSafeHwnd(), "appointment_editor.png");
        Click(dlg->GetDlgItem(CCustAppointmentItemDlg::IDC_SAVE)->GetSafeHwnd());
        Pump();
        // The id is read inside the handler, while the dialog object still exists.
        savedID = dlg->ID();
        // A refused save leaves the dialog open: closed here, and the checks below fail.
        if (ToolTipText() != L"预约记录保存成功！") dlg->EndDialog(IDCANCEL);
    });
    Click(page->GetDlgItem(CCustAppointmentDlg::IDC_NEW)->GetSafeHwnd());
    Pump();
    ASSERT_EQ(3, Count(L"SELECT COUNT(*) FROM T_CustAppointment"));
    const int newest = Count(L"SELECT MAX(ID) FROM T_CustAppointment");
    EXPECT_EQ(newest, savedID);
    EXPECT_EQ(L"O'Neil", Column(newest, L"CustName"));
    EXPECT_EQ(L"小美", Column(newest, L"EmpName"));
    EXPECT_EQ(tomorrowText, Column(newest, L"AppointmentDate"));
    EXPECT_EQ(L"16：30", Column(newest, L"TimeFrom"));
    EXPECT_EQ(L"17：30", Column(newest, L"TimeTo"));
    EXPECT_EQ(L"染发'护理", Column(newest, L"Remark"));
    EXPECT_EQ(L"0", Column(newest, L"Status"));
    EXPECT_EQ(CString(L"预约记录保存成功！"), ToolTipText());
    // The page queried again for its own employee and day.
    EXPECT_EQ(2, page->List().GetItemCount());
    EXPECT_EQ((std::set<int>{3, 4, 11, 12}), BookedCells(page));
    // A save the database refuses is told and closes the editor; the page
    // is not queried again.
    Exec(L"CREATE TEMP TRIGGER refuse_appointments BEFORE INSERT ON T_CustAppointment BEGIN SELECT RAISE(ABORT,'full'); END");
    AddCustomer(L"C6", L"后来的", 0, 0, 0, L"", L"");
    // This renames a listed booking behind the page's back. The new name has to be a real
    // customer, as other names are not listed, so a query would show it; finding 张三 in both rows
    // afterwards proves that none ran.
    Exec(L"UPDATE T_CustAppointment SET CustName='后来的' WHERE TimeFrom='14：00'");
    bool closed = false;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CCustAppointmentItemDlg*>(d);
        ASSERT_NE(nullptr, dlg);
        // Only the customer is typed, as the employee and the times are already proposed from the
        // page.
        TypeIn(dlg->Customer().GetEdit().GetSafeHwnd(), L"张三");
        dlg->Customer().ShowListCtrl(0);
        Click(dlg->GetDlgItem(CCustAppointmentItemDlg::IDC_SAVE)->GetSafeHwnd());
        Pump();
        closed = ToolTipText() == L"保存失败，请重试！";
        if (!closed) dlg->EndDialog(IDCANCEL);
    });
    Click(page->GetDlgItem(CCustAppointmentDlg::IDC_NEW)->GetSafeHwnd());
    Pump();
    EXPECT_TRUE(closed);
    EXPECT_EQ(3, Count(L"SELECT COUNT(*) FROM T_CustAppointment"));
    ASSERT_EQ(2, page->List().GetItemCount());
    for (int r = 0; r < 2; ++r) EXPECT_EQ(L"张三", page->List().Text(r, CCustAppointmentDlg::COL_CUST)) << r;
    Exec(L"DROP TRIGGER refuse_appointments");
}

// Booked before any employee was chosen, the appointment shows at once: the
// schedule takes the employee and day it was saved for. The end offered
// follows the start, a time typed with a plain colon is stored as the lists
// hold it, and the list shows the times with a plain colon.
TEST_F(AppointmentTest, ANewBookingShowsWithoutChoosingAnEmployeeAndItsEndFollowsItsStart)
{
    auto* page = OpenSchedule();
    ASSERT_NE(nullptr, page);
    const COleDateTime tomorrow = COleDateTime::GetCurrentTime() + COleDateTimeSpan(1, 0, 0, 0);
    CString tomorrowText;
    tomorrowText.Format(L"%d-%02d-%02d", tomorrow.GetYear(), tomorrow.GetMonth(), tomorrow.GetDay());
    CString endOffered, endAfterEarlierStart;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CCustAppointmentItemDlg*>(d);
        ASSERT_NE(nullptr, dlg);
        PickInSelector(dlg->Customer(), L"张三");
        PickInSelector(dlg->Employee(), L"小美");
        dlg->Date().SetFocus();
        dlg->Date().SetTime(tomorrow);
        // With nothing booked the end is still empty, and the start alone fills it: 14:00 offers
        // 14：30, one cell later and with the full-width colon.
        TypeIn(dlg->From().GetSafeHwnd(), L"14:00");
        endOffered = WindowText(dlg->To());
        // A later end is kept when the start moves earlier.
        TypeIn(dlg->To().GetSafeHwnd(), L"16：00");
        TypeIn(dlg->From().GetSafeHwnd(), L"13：30");
        endAfterEarlierStart = WindowText(dlg->To());
        Click(dlg->GetDlgItem(CCustAppointmentItemDlg::IDC_SAVE)->GetSafeHwnd());
        Pump();
        if (ToolTipText() != L"预约记录保存成功！") dlg->EndDialog(IDCANCEL);
    });
    Click(page->GetDlgItem(CCustAppointmentDlg::IDC_NEW)->GetSafeHwnd());
    Pump();
    EXPECT_EQ(CString(L"14：30"), endOffered);
    EXPECT_EQ(CString(L"16：00"), endAfterEarlierStart);
    ASSERT_EQ(1, Count(L"SELECT COUNT(*) FROM T_CustAppointment"));
    // Joining the three columns in SQL checks the whole stored row with one comparison.
    EXPECT_EQ(L"13：30|16：00|" + tomorrowText,
              Scalar(L"SELECT TimeFrom||'|'||TimeTo||'|'||AppointmentDate FROM T_CustAppointment"));
    EXPECT_EQ(CString(L"小美的日程表"), page->Caption());
    // GetTime fills an out parameter, hence the lambda around it. The page has moved from today to
    // the day that was saved.
    EXPECT_EQ(tomorrowText, CUtil::COleDateTime2CString([&] {
                  COleDateTime d;
                  page->Date().GetTime(d);
                  return d;
              }()));
    ASSERT_EQ(1, page->List().GetItemCount());
    EXPECT_EQ(L"13:30 - 16:00", page->List().Text(0, CCustAppointmentDlg::COL_TIME));
    // 13:30 starts cell 10, which is (13.5-9)*2+1, and 16:00 ends cell 14, which is (16-9)*2.
    EXPECT_EQ((std::set<int>{10, 11, 12, 13, 14}), BookedCells(page));
}

// Times typed or stored with a plain colon mark their cells as the
// full-width ones do.
TEST_F(AppointmentTest, PlainAndFullWidthColonsMarkTheSameCells)
{
    // The same time gives two numbers: 10:00 opens cell 3 and closes cell 2. A 0 means the time
    // cannot serve on that side, so 23:00 has an end but no start, and 8:30 has neither. Spaces
    // around the time are ignored, while a time with seconds is not accepted.
    const struct {
        const wchar_t* text;
        int start, end;
    } cases[] = {
        {L"10：00", 3, 2}, {L"10:00", 3, 2}, {L" 9:30 ", 2, 1}, {L"23:00", 0, 28}, {L"8:30", 0, 0}, {L"10：00：00", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        EXPECT_EQ(c.start, vel::appointment::StartCell(c.text));
        EXPECT_EQ(c.end, vel::appointment::EndCell(c.text));
    }
}

TEST_F(AppointmentTest, AnEditKeepsTheIdAndTheSentStatusAndADeleteIsAskedAndLogged)
{
    // The row to be edited is already sent, so a save that reset Status would show in both the
    // table and the list.
    const int sent = AddAppt(L"张三", L"小美", Today(), L"10：00", L"11：00", L"做脸", 1);
    const int other = AddAppt(L"O'Neil", L"小美", Today(), L"14：00", L"15：00", L"剪发");
    auto* page = OpenSchedule();
    ASSERT_NE(nullptr, page);
    ChooseEmployee(page, L"小美");
    ASSERT_EQ(2, page->List().GetItemCount());
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CCustAppointmentItemDlg*>(d);
        ASSERT_NE(nullptr, dlg);
        EXPECT_EQ(CString(L"张三"), SelText(dlg->Customer()));
        EXPECT_EQ(CString(L"10：00"), WindowText(dlg->From()));
        EXPECT_EQ(CString(L"做脸"), dlg->Remark().GetWindowStr());
        COleDateTime day;
        dlg->Date().GetTime(day);
        CString dayText;
        dayText.Format(L"%d-%02d-%02d", day.GetYear(), day.GetMonth(), day.GetDay());
        EXPECT_EQ(Today(), dayText);
        // Only the end changes. Moving it from 11:00 to 12:00 extends the booking from cells 3 and
        // 4 to cells 3 to 6.
        TypeIn(dlg->To().GetSafeHwnd(), L"12：00");
        Click(dlg->GetDlgItem(CCustAppointmentItemDlg::IDC_SAVE)->GetSafeHwnd());
        Pump();
        if (ToolTipText() != L"预约记录保存成功！") dlg->EndDialog(IDCANCEL);
    });
    ClickListCell(page->List(), RowOfId(page, sent), CCustAppointmentDlg::COL_EDIT);
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_CustAppointment"));
    EXPECT_EQ(L"12：00", Column(sent, L"TimeTo"));
    EXPECT_EQ(L"1", Column(sent, L"Status"));
    EXPECT_EQ(L"已发送", page->List().Text(RowOfId(page, sent), CCustAppointmentDlg::COL_SMS));
    EXPECT_EQ((std::set<int>{3, 4, 5, 6, 11, 12}), BookedCells(page));
    // Cancelling the question writes nothing, log included.
    const int logs = Count(L"SELECT COUNT(*) FROM T_Log");
    // The answer is queued before the click that asks the question. The values are the Win32
    // button ids, 1 for OK and 2 for Cancel.
    m_answers->ShowMessageBox(2);
    ClickListCell(page->List(), RowOfId(page, other), CCustAppointmentDlg::COL_DELETE);
    ASSERT_FALSE(m_answers->MessageTexts().empty());
    EXPECT_EQ(CString(L"确认删除预约记录吗？"), m_answers->MessageTexts().back());
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_CustAppointment"));
    EXPECT_EQ(logs, Count(L"SELECT COUNT(*) FROM T_Log"));
    m_answers->ShowMessageBox(1);
    ClickListCell(page->List(), RowOfId(page, other), CCustAppointmentDlg::COL_DELETE);
    EXPECT_EQ(L"<none>", Column(other, L"ID"));
    EXPECT_EQ(CString(L"删除成功！"), ToolTipText());
    CString remark;
    // The log remark uses the full-width colon, and the query below matches the text exactly.
    remark.Format(L"ID：%d", other);
    EXPECT_EQ(logs + 1, Count(L"SELECT COUNT(*) FROM T_Log"));
    EXPECT_EQ(L"1", CDBAdapter::GetInstance()->ScalarBound(
                        L"SELECT COUNT(*) FROM T_Log WHERE ModelName='客户' AND FuncName='客户预约' AND OperateType='删除' AND OperateRemark=?",
                        {remark}));
    ASSERT_EQ(1, page->List().GetItemCount());
    EXPECT_EQ((std::set<int>{3, 4, 5, 6}), BookedCells(page));
}

TEST_F(AppointmentTest, TheReminderCountsItsPiecesSendsThroughTheServiceAndMarksTheRowSent)
{
    // The text for 张三 has 55 characters, signature included, and each further character of the
    // name adds one. Up to 60 it counts as one piece per number, so two numbers cost 2; at 61 it
    // takes two pieces each and costs 4. A balance of 3 is below that and is refused before any
    // question is asked.
    struct Case {
        const char* name;
        const wchar_t* cust;
        const char* balance;
        const char* reply;
        int answer; // to the cost question, 0: none asked
        const wchar_t* question;
        const wchar_t* tip;
        bool sent;
    } cases[] = {
        {"60 characters to two numbers", L"甲乙丙丁戊己庚", "88", "0", 1,
         L"短信长度为60个字符，号码2个，\r\n约消耗2条短信，是否继续发送？", L"短信已发送！", true},
        {"61 characters to two numbers", L"甲乙丙丁戊己庚辛", "88", "0", 1,
         L"短信长度为61个字符，号码2个，\r\n约消耗4条短信，是否继续发送？", L"短信已发送！", true},
        {"balance below the pieces", L"甲乙丙丁戊己庚辛", "3", "0", 0, nullptr, L"短信余额不足，请点应用超市->短信充值！", false},
        {"no balance", L"张三", "0", "0", 0, nullptr, L"短信余额不足，请点应用超市->短信充值！", false},
        {"an error page is no balance", L"张三", "<html>", "0", 0, nullptr, L"短信余额不足，请点应用超市->短信充值！", false},
        {"no number", L"无电话", "88", "0", 0, nullptr, L"接收短信的手机号码为空！", false},
        {"the cost refused", L"张三", "88", "0", 2, L"短信长度为55个字符，号码2个，\r\n约消耗2条短信，是否继续发送？", nullptr, false},
        {"the service fails", L"张三", "88", "-1", 1, L"短信长度为55个字符，号码2个，\r\n约消耗2条短信，是否继续发送？",
         L"因网络原因，短信发送失败，请检查网络后重试。", false},
        {"the service says 000", L"张三", "88", "000", 1, L"短信长度为55个字符，号码2个，\r\n约消耗2条短信，是否继续发送？",
         L"因网络原因，短信发送失败，请检查网络后重试。", false},
    };
    auto* page = OpenSchedule();
    ASSERT_NE(nullptr, page);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh row for each case starts as not sent, so a status left by the previous case
        // cannot satisfy the check.
        Exec(L"DELETE FROM T_CustAppointment");
        const int id = AddAppt(c.cust, L"小美", Today(), L"10：00", L"11：00");
        ChooseEmployee(page, L"小美");
        ASSERT_EQ(1, page->List().GetItemCount());
        m_server.SetAnswer(kBalance, {.body = c.balance});
        m_server.SetAnswer(kSmsAd, {.body = c.reply});
        // Requests and questions add up over all cases, so each case is measured from these
        // starting counts.
        const int before = SmsCount();
        const size_t asked = m_answers->MessageTexts().size();
        CVelToolTips::DestroyInstance();
        // An answer is queued only where a question is expected; an unused one could be taken by a
        // later case.
        if (c.answer) m_answers->ShowMessageBox(c.answer);
        ClickListCell(page->List(), 0, CCustAppointmentDlg::COL_SEND);
        if (c.question) {
            ASSERT_EQ(asked + 1, m_answers->MessageTexts().size());
            EXPECT_EQ(CString(c.question), m_answers->MessageTexts().back());
        } else {
            EXPECT_EQ(asked, m_answers->MessageTexts().size());
        }
        EXPECT_EQ(c.tip ? CString(c.tip) : CString(), ToolTipText());
        // Answering OK sends the request even in the cases where the service then fails, so this
        // differs from c.sent.
        const bool requested = c.answer == 1;
        // Fatal, because the checks below read the last request and would otherwise look at one
        // from an earlier case.
        ASSERT_EQ(before + (requested ? 1 : 0), SmsCount());
        if (requested) {
            const StandInRequest sms = m_server.Last(kSmsAd);
            // The full-width semicolons of the stored phone text become commas, and the trailing
            // one does not produce an empty third number.
            EXPECT_EQ(CString(L"13900000001,13900000002"), FormField(sms.body, "mobileNum"));
            EXPECT_EQ(CString(L"尊敬的会员") + c.cust + L"：您的预约时间是" + Today() + L",10:00至11:00，小美负责接待您，谢谢光临！【好店】",
                      FormField(sms.body, "content"));
        }
        // Only the reply "0" marks the row as sent. "000" leaves it unsent, so the reply is
        // matched as text and not read as a number.
        EXPECT_EQ(c.sent ? L"1" : L"0", Column(id, L"Status"));
        EXPECT_EQ(c.sent ? L"已发送" : L"未发", page->List().Text(0, CCustAppointmentDlg::COL_SMS));
    }
    // Without a cloud account the main window is asked for its login and nothing is sent.
    Exec(L"UPDATE T_CloudUser SET UserName='',CompanyName='' WHERE IsCurrent=1");
    // Drops the messages recorded so far, so that the count of one below belongs to this click
    // alone.
    m_mainRec.messages.clear();
    const int before = SmsCount();
    ClickListCell(page->List(), 0, CCustAppointmentDlg::COL_SEND);
    EXPECT_EQ(CString(L"请先注册Brenmora云账号，注册即送5条体验短信！"), ToolTipText());
    ASSERT_EQ(1u, m_mainRec.messages.size());
    EXPECT_EQ(5030u, m_mainRec.messages[0].message);
    EXPECT_EQ(102u, m_mainRec.messages[0].wParam);
    EXPECT_EQ(1, m_mainRec.messages[0].lParam);
    EXPECT_EQ(before, SmsCount());
}

} // namespace
} // namespace vel::testing
