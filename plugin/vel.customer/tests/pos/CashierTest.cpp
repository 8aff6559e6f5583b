// The keyboard cashier worked by its keys: line entry, checkout with the
// payment dialog, held bills, tickets, the drawer and the pole display.
#include "PosFixture.h"

#include "CodePage.h"
#include "MobServiceStandIn.h"
#include "PrintDBAdapter.h"
#include "pos/PosHeldBill.h"
#include "pos/SalePosBillDialogs.h"
#include "pos/SalePosReceiveDlg.h"
#include "salebill/CustSalePBTempListDlg.h"

#include <QImage>
#include <QTest>
#include <QPainter>

#include <map>

namespace vel::testing {
namespace {

// Works the cashier window with scans and keys, then checks the bill in the window, the database,
// the packet files, the print requests and the bytes that reach pseudo-terminals standing in for
// serial devices. Keys such as F9 open modal dialogs, so the answer to a dialog is queued in
// m_answers before the key that opens it. Ports, printers and prices are likewise set up before
// the step that uses them. PoleShows builds the bytes expected on the pole display, an indicator
// followed by a value, for comparison with what the terminal received.
std::string PoleShows(char indicator, const char* value)
{
    return std::string("\x1bs") + indicator + "\x1bQA" + value + "\r";
}

class CashierTest : public PosTest {
protected:
    void SetUp() override
    {
        PosTest::SetUp();
        // Drops the shared helper object so that a test does not go on with one created in an
        // earlier test.
        CComHelper::DestroyInstance();
        CopyReport("销售小票58");
        CopyReport("打开钱箱POS58");
    }
    // The pole display on a pseudo-terminal as COM7.
    void UsePole(PtyPeer& pole)
    {
        // Maps the port name to the terminal's slave side; the two settings after it switch the
        // display on and point it at that name.
        vel::SetSerialPortDevice(L"COM7", CString(pole.SlavePath().c_str()));
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"USECUSTOMERDISPLAY", L"1");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CUSTOMERDISPLAYPORT", L"COM7");
    }
    // Answers the payment dialog: received amount typed, then OK.
    void PayWith(const wchar_t* received, CString* change = nullptr, const char* picture = nullptr)
    {
        // The lambda runs later, when the dialog opens, so it copies its captures. The strings and
        // the change pointer must stay valid until the key that opens the dialog has returned.
        m_answers->Dialog([=, this](CDialog* d) {
            auto* pay = dynamic_cast<CSalePosReceiveDlg*>(d);
            ASSERT_NE(nullptr, pay);
            CWnd* recv = pay->GetDlgItem(CSalePosReceiveDlg::IDC_RECV);
            // Emptied first, so that the typed characters are the whole amount and do not join a
            // text the dialog put there.
            recv->SetWindowText(L"");
            TypeText(recv->GetSafeHwnd(), received);
            // Lets the dialog work through the typed text before the change is read. The reading
            // has to come before OK, which closes the dialog.
            Pump();
            if (change) pay->GetDlgItem(CSalePosReceiveDlg::IDC_CHANGE)->GetWindowText(*change);
            if (picture) Picture(pay->GetSafeHwnd(), picture);
            Click(pay->GetDlgItem(IDOK)->GetSafeHwnd());
        });
    }
    // Answers a line change dialog with new texts for its edits.
    void ChangeLine(UINT edit, const wchar_t* text)
    {
        // Like PayWith, this only queues the answer; the caller presses the key that opens the
        // dialog afterwards.
        m_answers->Dialog([=](CDialog* d) {
            ASSERT_NE(nullptr, dynamic_cast<CSalePosBillItemModify*>(d));
            d->GetDlgItem(edit)->SetWindowText(text);
            Pump();
            Click(d->GetDlgItem(IDOK)->GetSafeHwnd());
        });
    }
};

// Takes one bill through its whole life: scanned lines, a changed count and price, a chosen
// member, cash with change. It then follows the result into stock, account, score, log, packet and
// mobile record, and reads back what the pole display was sent.
TEST_F(CashierTest, KeysSellABillPaidInCashWithChange)
{
    PtyPeer pole;
    UsePole(pole);
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    const CString code = pos->BillCode();
    ASSERT_FALSE(code.IsEmpty());

    Scan(*pos, L"6901001");
    Scan(*pos, L"6901002");
    Scan(*pos, L"6901001");
    // The code carries its weight: 12345 names the product and the 01500 after it is read as
    // 1.500.
    Scan(*pos, L"2012345015006"); // 1.500 kg of the product coded 12345
    // Four scans give three lines, because the second scan of 6901001 raises the count of the
    // first line to 2, and 2 at 3.00 makes 6.00.
    ASSERT_EQ(3, pos->List().GetItemCount());
    EXPECT_EQ(CString(L"2.00"), pos->CellText(0, 4));
    EXPECT_EQ(CString(L"6.00"), pos->CellText(0, 12));
    EXPECT_EQ(CString(L"1.50"), pos->CellText(2, 4));
    EXPECT_EQ(CString(L"15.00"), pos->CellText(2, 12));

    pos->SelectRow(1);
    // Queued first, since F6 opens the dialog and does not return until it is closed. The selected
    // row decides which line changes: 4 at 20.00 makes 80.00.
    ChangeLine(CSalePosBillItemModify::IDC_COUNT, L"4");
    Key(*pos, VK_F6);
    EXPECT_EQ(CString(L"80.00"), pos->CellText(1, 12));
    PickMember(L"13900001111");
    Key(*pos, VK_F4);
    pos->SelectRow(1);
    // The edit takes a price and not a rate: 19.75 against 20.00 gives 98.75%, and 4 at 19.75
    // gives 79.00. With 6.00 and 15.00 from the other lines the bill comes to 100.00.
    ChangeLine(CSalePosBillItemModify::IDC_DISC, L"19.75");
    Key(*pos, VK_F2);
    EXPECT_EQ(CString(L"98.75%"), pos->CellText(1, 11));
    EXPECT_EQ(CString(L"79.00"), pos->CellText(1, 12));
    EXPECT_EQ(CString(L"100.00"), pos->TotalAmount());
    Picture(pos->GetSafeHwnd(), "pos_cashier.png");
    // The display shows the total once the lines rest for three seconds.
    EXPECT_TRUE(PumpUntil([&] { return pole.Received().find(PoleShows('2', "100.00")) != std::string::npos; }, kEventBoundMs));

    CString change;
    // 120 received for a bill of 100.00 leaves 20.00 change.
    PayWith(L"120", &change, "pos_payment.png");
    Key(*pos, VK_F9);
    EXPECT_EQ(CString(L"20.00"), change);

    EXPECT_EQ(1, Num(L"SELECT count(*) FROM T_Sale"));
    EXPECT_EQ(code, Scalar(L"SELECT BillCode FROM T_Sale"));
    EXPECT_EQ(CString(L"张三"), Scalar(L"SELECT CompanyName FROM T_Sale"));
    EXPECT_DOUBLE_EQ(100, Num(L"SELECT BillAmount FROM T_Sale"));
    EXPECT_DOUBLE_EQ(100, Num(L"SELECT GetAmount FROM T_Sale"));
    EXPECT_EQ(3, Num(L"SELECT count(*) FROM T_SaleList"));
    // The stocks fall by what was sold: 2 of PA, 4 of PB, and 1.5 of PS, so weighed goods are
    // taken off in fractions.
    EXPECT_DOUBLE_EQ(8, Num(L"SELECT CurStock FROM T_Prod WHERE ProdID='PA'"));
    EXPECT_DOUBLE_EQ(6, Num(L"SELECT CurStock FROM T_Prod WHERE ProdID='PB'"));
    EXPECT_DOUBLE_EQ(8.5, Num(L"SELECT CurStock FROM T_Prod WHERE ProdID='PS'"));
    // The receipts and the account take the 100 of the bill, not the 120 handed over.
    EXPECT_DOUBLE_EQ(100, Num(L"SELECT sum(RecAmount) FROM T_Receipts WHERE AccountID=1"));
    EXPECT_DOUBLE_EQ(200, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=1"));
    EXPECT_EQ(L"单据号：" + code + L"，单据金额100.00/100.00",
              Scalar(L"SELECT OperateRemark FROM T_Log WHERE FuncName='收银台'"));
    EXPECT_DOUBLE_EQ(100, Num(L"SELECT CurScore FROM T_Customer WHERE CustName='张三'"));
    // A file name that contains SALE is enough here; the content of a packet is checked in the
    // ticket test.
    bool packet = false;
    for (const std::string& f : Files()) packet = packet || f.find("SALE") != std::string::npos;
    EXPECT_TRUE(packet) << "no sale packet among " << Files().size() << " files";
    EXPECT_EQ(1, m_posHost->Count(105));
    // The bill's mobile record follows once the cashier is idle.
    const std::string mobile = Path("MobData/SALE_" + code.ToUtf8() + ".json");
    // The record is written after the key has returned, so the test pumps messages until the file
    // exists. By then the pending table must be empty.
    EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(mobile); }, kEventBoundMs)) << mobile;
    EXPECT_EQ(0, Num(L"SELECT count(*) FROM T_PendingMob"));

    // A new bill waits; the display showed prices, total, received, change, then cleared.
    EXPECT_EQ(0, pos->List().GetItemCount());
    EXPECT_NE(code, pos->BillCode());
    // The clearing bytes count only when they come after the change, hence the search from the
    // change's position; a zero shown earlier would otherwise pass.
    const std::string clear = PoleShows('0', "0.00");
    ASSERT_TRUE(PumpUntil([&] {
        const std::string b = pole.Received();
        const size_t change20 = b.find(PoleShows('4', "20.00"));
        return change20 != std::string::npos && b.find(clear, change20) != std::string::npos;
    })) << pole.Received();
    const std::string bytes = pole.Received();
    // Indicator 1 shows the unit price of each product scanned, so the weighed one shows 10.00 and
    // not its 15.00. The received amount appears as typed, without decimals.
    for (const std::string& want : {PoleShows('1', "3.00"), PoleShows('1', "20.00"), PoleShows('1', "10.00"),
                                    PoleShows('3', "120")})
        EXPECT_NE(std::string::npos, bytes.find(want)) << want;
}

// The totals row is a window of its own under the list: it shows with the
// page, follows each change of lines and hides with the page.
TEST_F(CashierTest, TheTotalsRowUnderTheLinesFollowsEveryChange)
{
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    // The row is a top-level window: no wider than the offscreen screen (800) and a little.
    pos->MoveWindow(0, 0, 820, 640);
    CVelListCtrl& list = pos->List();
    CWnd* row = list.GetSumWnd();
    ASSERT_NE(nullptr, row);
    // Columns 0, 4 and 12 hold the label, the count and the amount. They are read again at each
    // call, so one lambda serves each stage of the test.
    auto totals = [&] {
        return std::vector<CString>{list.GetSumText(0), list.GetSumText(4), list.GetSumText(12)};
    };
    using Texts = std::vector<CString>;
    Scan(*pos, L"6901001");
    Scan(*pos, L"6901002");
    Scan(*pos, L"6901001");
    Scan(*pos, L"2012345015006");
    EXPECT_TRUE(PumpUntil([&] { return row->IsWindowVisible() != FALSE; }, kEventBoundMs));
    // Counts 2, 1 and 1.5 add up to 4.50; amounts 6.00, 20.00 and 15.00 to 41.00.
    EXPECT_EQ((Texts{L"合计", L"4.50", L"41.00"}), totals());
    CRect lr, sr;
    list.GetWindowRect(&lr);
    row->GetWindowRect(&sr);
    EXPECT_EQ(lr.left, sr.left);
    // The row overlaps the list's bottom edge by one pixel, so the two borders fall on one line.
    EXPECT_EQ(lr.bottom - 1, sr.top);
    EXPECT_EQ(lr.Width(), sr.Width());
    EXPECT_EQ(24, sr.Height());
    // What a cashier sees: the page with its totals row where it lies on screen.
    {
        // A grab of the page does not contain the totals row, which is a window of its own. It is
        // grabbed separately and painted in at its offset from the page's corner.
        CRect pr;
        pos->GetWindowRect(&pr);
        QImage page = Grab(pos->GetSafeHwnd());
        QPainter paint(&page);
        paint.drawImage(sr.left - pr.left, sr.top - pr.top, Grab(row->GetSafeHwnd()));
        // The painter is ended before the image is saved, so that nothing still draws on it.
        paint.end();
        EXPECT_TRUE(page.save(QString::fromStdString(OutputFolder() + "/pos_cashier_totals.png")));
    }

    // Row 1 goes from 1 to 3 at 20.00, which lifts the totals to 6.50 and 81.00. Deleting row 0
    // then takes off 2 and 6.00, leaving 4.50 and 75.00.
    pos->SelectRow(1);
    ChangeLine(CSalePosBillItemModify::IDC_COUNT, L"3");
    Key(*pos, VK_F6);
    EXPECT_EQ((Texts{L"合计", L"6.50", L"81.00"}), totals());
    pos->SelectRow(0);
    Key(*pos, VK_DELETE);
    EXPECT_EQ((Texts{L"合计", L"4.50", L"75.00"}), totals());
    Key(*pos, VK_F12);
    EXPECT_EQ((Texts{L"", L"", L""}), totals()) << "a new bill clears the row";
    Scan(*pos, L"6901002");
    EXPECT_EQ((Texts{L"合计", L"1.00", L"20.00"}), totals());

    // Another page in front: the row goes with the cashier and comes back with it.
    pos->ShowWindow(SW_HIDE);
    EXPECT_TRUE(PumpUntil([&] { return !row->IsWindowVisible(); }, kEventBoundMs));
    pos->ShowWindow(SW_SHOW);
    EXPECT_TRUE(PumpUntil([&] { return row->IsWindowVisible() != FALSE; }, kEventBoundMs));
}

// Sends the ticket and the drawer pulse to two separate terminals, so each stream can be checked
// alone. The prints list of the host shows which template was asked for and how often; the
// terminals show the bytes that came out.
TEST_F(CashierTest, CheckoutPrintsTheTicketAndF3OpensTheDrawer)
{
    PtyPeer printer, drawer;
    vel::SetSerialPortDevice(L"COM3", CString(printer.SlavePath().c_str()));
    vel::SetSerialPortDevice(L"COM4", CString(drawer.SlavePath().c_str()));
    // Each template needs its own port, paper name and orientation. They are written before the
    // cashier opens, which then already has the ticket template as its current one.
    for (const auto& [report, port] : {std::pair{L"销售小票58", L"COM3"}, std::pair{L"打开钱箱POS58", L"COM4"}}) {
        CUtil::SetVelClientINIVal(L"PRINTER", report, port);
        CUtil::SetVelClientINIVal(L"PRINTER", CString(report) + L"_PaperName", L"58mm");
        CUtil::SetVelClientINIVal(L"PRINTER", CString(report) + L"_Orientation", L"1");
    }
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    EXPECT_EQ(CString(L"销售小票58"), pos->Printer().Current());
    const CString code = pos->BillCode();
    Scan(*pos, L"6901002");
    Scan(*pos, L"6901001");
    PayWith(L"50");
    Key(*pos, VK_F5);
    // Two copies are one print request with copies set to 2, not two requests.
    ASSERT_EQ(1u, m_posHost->prints.size());
    EXPECT_EQ(CString(L"销售小票58"), m_posHost->prints[0].name);
    EXPECT_EQ(2, m_posHost->prints[0].copies); // _SalePrintN for a ticket template
    CppSQLite3Query rows = CPrintDBAdapter::GetInstance()->ExecQuery(L"SELECT count(*) FROM B_SALEBILL");
    EXPECT_EQ(2, rows.getIntField(0));
    // Closes the statement at once; an unfinished query would go on holding the print database.
    rows.finalize();
    // The cut command ends in a zero byte, which a plain C string would drop, so it is put
    // together with explicit lengths. It closes the ticket, so its arrival means the text before
    // it is complete.
    const std::string cut = std::string("\x1dV\x42", 3) + std::string(1, '\0');
    ASSERT_TRUE(PumpUntil([&] { return printer.Received().find(cut) != std::string::npos; }, kEventBoundMs));
    // The printer is sent GBK bytes; they are turned into wide text before the Chinese names are
    // searched.
    const std::wstring text = vel::FromGbk(printer.Received()).GetString();
    for (const CString& want : {code, CString(L"面包"), CString(L"可乐"), CString(L"23.00")})
        EXPECT_NE(std::wstring::npos, text.find(want.GetString())) << want.ToUtf8();

    Key(*pos, VK_F3);
    ASSERT_EQ(2u, m_posHost->prints.size());
    EXPECT_EQ(CString(L"打开钱箱POS58"), m_posHost->prints[1].name);
    EXPECT_EQ(1, m_posHost->prints[1].copies);
    // Waits for five bytes, then pumps once more, so that the exact comparison would also catch
    // bytes sent beyond them. The zero in the middle is why the expected string is given its
    // length.
    ASSERT_TRUE(drawer.WaitReceived(5, kEventBoundMs));
    Pump();
    EXPECT_EQ(std::string("\x1b\x70\x00\x19\xfa", 5), drawer.Received());

    // A refused checkout prints nothing: the new bill is empty.
    Key(*pos, VK_F5);
    EXPECT_EQ(2u, m_posHost->prints.size());
    EXPECT_EQ(CString(L"单据金额为零，不能结账！"), ToolTipText());
}

// Follows a held bill from F10 through F11 to its checkout, with a broken row and an empty bill on
// the way. The link between window and held row is ResumedCode: it is set when the bill is taken
// back, and the checkout then removes that row.
TEST_F(CashierTest, HeldBillsOutliveTheWindowAndGoWithTheirCheckout)
{
    // The quotes in the name would break a statement built without doubling them, so holding and
    // resuming this product tests that as well.
    Exec(L"UPDATE T_Prod SET ProdName='O''Neil''s 茶' WHERE ProdID='PA'");
    // BillItem is an object here where a list of lines is expected, which makes the row unreadable
    // as a bill.
    Exec(L"INSERT INTO T_TempPosBill(BillCode,CustName,BillDate,Amount,BillItem) VALUES('TIME 2026-01-01 08:00:00',"
         L"'默认客户','2026-01-01 08:00:00','3.00','{\"BillItem\":{}}')");
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    EXPECT_EQ(1, Num(L"SELECT count(*) FROM T_TempPosBill")) << "opening the cashier keeps held bills";

    // A held bill whose lines are not a list empties the window and says so.
    m_answers->Dialog([](CDialog* d) {
        auto* list = dynamic_cast<CCustSalePBTempListDlg*>(d);
        ASSERT_NE(nullptr, list);
        list->Selector().SetWindowTextW(L"TIME 2026-01-01 08:00:00");
        list->OnChoose();
    });
    // The scanned line is there to show that a failed load also clears what was in the window.
    Scan(*pos, L"6901002");
    Key(*pos, VK_F11);
    EXPECT_EQ(CString(L"挂起单载入失败！"), ToolTipText());
    EXPECT_EQ(0, pos->List().GetItemCount());
    // Removes the broken row, so the counts and the single-row queries below see just the bill
    // held in this test.
    Exec(L"DELETE FROM T_TempPosBill");

    // The window is empty after the failed load, so there is nothing to hold and no row may be
    // written.
    Key(*pos, VK_F10);
    EXPECT_EQ(CString(L"请录入一个货品！"), ToolTipText());
    EXPECT_EQ(0, Num(L"SELECT count(*) FROM T_TempPosBill"));

    Scan(*pos, L"6901001");
    PickMember(L"zs");
    Key(*pos, VK_F4);
    Scan(*pos, L"6901002");
    // Copies of the cells are taken before F10, which empties the window; they are compared once
    // the bill is back.
    std::vector<vel::pos::CashierLine> held = {pos->Line(0), pos->Line(1)};
    Key(*pos, VK_F10);
    ASSERT_EQ(1, Num(L"SELECT count(*) FROM T_TempPosBill"));
    const CString code = Scalar(L"SELECT BillCode FROM T_TempPosBill");
    EXPECT_EQ(0, code.Find(L"TIME "));
    // Held by the cashier logged in.
    EXPECT_EQ(CString(L"1|admin"), Scalar(L"SELECT UserID||'|'||IFNULL(UserName,'') FROM T_TempPosBill"));
    EXPECT_EQ(CString(L"单据已经挂起, 请继续下一个单！时间：") + code, ToolTipText());
    EXPECT_EQ(0, pos->List().GetItemCount());

    // Resumed: the same cells, the member, a fresh bill number; holding again replaces the row.
    auto resume = [&] {
        m_answers->Dialog([this](CDialog* d) {
            auto* list = dynamic_cast<CCustSalePBTempListDlg*>(d);
            ASSERT_NE(nullptr, list);
            // Reads the code when the dialog is open, and relies on the table holding a single
            // row.
            list->Selector().SetWindowTextW(Scalar(L"SELECT BillCode FROM T_TempPosBill"));
            list->OnChoose();
        });
        Key(*pos, VK_F11);
    };
    resume();
    ASSERT_EQ(2, pos->List().GetItemCount());
    // Compares cells 1 to 17 of both lines; column 0 is left out.
    for (int r = 0; r < 2; ++r)
        for (int c = 1; c < 18; ++c) EXPECT_EQ(held[r][c], pos->CellText(r, c)) << r << "," << c;
    EXPECT_EQ(CString(L"O'Neil's 茶"), pos->CellText(0, 1));
    EXPECT_EQ(CString(L"23.00"), pos->TotalAmount());
    EXPECT_EQ(code, pos->ResumedCode());

    // Exactly 23.00 is paid, the 3.00 and 20.00 of the two lines, so no change is involved.
    PayWith(L"23");
    Key(*pos, VK_F9);
    EXPECT_EQ(1, Num(L"SELECT count(*) FROM T_Sale"));
    EXPECT_EQ(0, Num(L"SELECT count(*) FROM T_TempPosBill")) << "the checkout took the held bill with it";
    // The member was chosen before the bill was held, so the name on the sale shows that it came
    // back with the lines.
    EXPECT_EQ(CString(L"张三"), Scalar(L"SELECT CompanyName FROM T_Sale"));
}

// A held bill taken back through the held-bill list, picked by its keys:
// the totals row under the list shows again with the bill's totals.
TEST_F(CashierTest, TheTotalsRowShowsAfterAHeldBillIsTakenBack)
{
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    CWnd* sum = pos->List().GetSumWnd();
    ASSERT_NE(nullptr, sum);
    Scan(*pos, L"6901001");
    Scan(*pos, L"6901002");
    // The row must be seen showing first; otherwise its appearance at the end would not prove that
    // it returned.
    ASSERT_TRUE(PumpUntil([&] { return sum->IsWindowVisible() != FALSE; })) << "the totals row with a bill";
    const CString amount = pos->TotalAmount();
    Key(*pos, VK_F10);
    ASSERT_EQ(0, pos->List().GetItemCount());
    m_answers->Dialog([](CDialog* d) {
        ASSERT_NE(nullptr, dynamic_cast<CCustSalePBTempListDlg*>(d));
        // The dialog finishes opening on a timer. Keys sent before that timer has fired could
        // arrive before the list is ready for them.
        ASSERT_TRUE(PumpUntilTimersFired(d->m_hWnd, {CCustSalePBTempListDlg::TIMER_OPEN}));
        PressKey(Qt::Key_Down);
        PressKey(Qt::Key_Return);
        PressKey(Qt::Key_Return);
    });
    Key(*pos, VK_F11);
    ASSERT_EQ(2, pos->List().GetItemCount());
    EXPECT_EQ(amount, pos->TotalAmount());
    EXPECT_TRUE(PumpUntil([&] { return sum->IsWindowVisible() != FALSE; })) << "the totals row after the held bill";
    CRect list, row;
    pos->List().GetWindowRect(&list);
    sum->GetWindowRect(&row);
    EXPECT_EQ(list.bottom - 1, row.top) << "under the list";
    // The sum under the amount column has to agree with the bill total taken before the hold, so
    // the row is shown with fresh figures and not merely made visible.
    EXPECT_EQ(amount, pos->List().GetSumText(vel::pos::COL_AMOUNT));
}

// Calls StoreHeldBill directly with a fixed code, because bills held by key would take their
// number from the clock. The last argument but one names the held bill being replaced; empty means
// that the bill is new.
TEST_F(CashierTest, BillsHeldInTheSameSecondKeepNumbersOfTheirOwn)
{
    CCustomerBLL bll;
    vel::pos::HeldCashierBill bill;
    bill.billCode = L"TIME 2026-03-01 10:00:00";
    bill.custName = L"散客";
    bill.billAmount = L"5.00";
    // The line is created with its full number of columns, so that a cell can be set by index.
    bill.lines.push_back(vel::pos::CashierLine(vel::pos::COL_COUNT_ALL));
    bill.lines[0][vel::pos::COL_PRODUCT] = L"可乐";
    CString tip;
    // The same code goes in three times. The first keeps it, the second becomes -2 and the third
    // -3, and the tip names the number really given.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(vel::pos::StoreHeldBill(bll, bill, L"", tip)) << i;
    EXPECT_NE(-1, tip.Find(L"TIME 2026-03-01 10:00:00-3")) << tip.ToUtf8();
    const auto codes = [this] {
        std::vector<CString> v;
        // Sorting by rowid gives the order of insertion, which makes a replaced row visible as one
        // that moved to the end.
        for (const std::wstring& row : AllRowsAsText(db().m_db.execQuery(L"SELECT BillCode FROM T_TempPosBill ORDER BY rowid")))
            v.emplace_back(row.c_str());
        return v;
    };
    using Codes = std::vector<CString>;
    EXPECT_EQ((Codes{L"BillCode=TIME 2026-03-01 10:00:00|", L"BillCode=TIME 2026-03-01 10:00:00-2|",
                     L"BillCode=TIME 2026-03-01 10:00:00-3|"}),
              codes());
    // Holding the first one again after resuming it replaces only it, under its own number.
    ASSERT_TRUE(vel::pos::StoreHeldBill(bll, bill, L"TIME 2026-03-01 10:00:00", tip));
    EXPECT_EQ((Codes{L"BillCode=TIME 2026-03-01 10:00:00-2|", L"BillCode=TIME 2026-03-01 10:00:00-3|",
                     L"BillCode=TIME 2026-03-01 10:00:00|"}),
              codes());
}

// Pays with a card the local table does not have, so reading its balance has to ask the server.
// The card must then exist locally under the server's id with the payment taken off.
TEST_F(CashierTest, ACardKnownOnlyToTheServerPaysPartOfTheBill)
{
    StandInServer server;
    UseMobServer(server);
    // This account name is what the request must carry as userName.
    SetValue(L"APPACCOUNT", L"boss");
    // A local card with another number, so the search for 9901 finds nothing here and has to go
    // out.
    AddCard(L"C1", L"8801", 10, L"");
    server.SetAnswer("/velhubMob/intf_queryVipcardInfo",
                     MobReply(MobCardData(server, R"({"cardInfo":{"cardID":"WEB1","cardNo":"9901","cardType":"1024",)"
                                                  R"("status":"1","addAmount":"50","leaveAmount":"50","custCode":"WC1",)"
                                                  R"("c_CustCode":"WC1","c_CustName":"网客","c_shopName":"总店","shopName":"总店"},)"
                                                  R"("cardOptTypeList":[{"cardType":1024,"optType":0,"addAmount":50,)"
                                                  R"("freeAmount":0}],"cardOptList":[]})")));
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    for (int i = 0; i < 5; ++i) Scan(*pos, L"6901002");
    ASSERT_EQ(CString(L"100.00"), pos->TotalAmount());
    // Capturing by reference works here because the answer runs inside the Key call below, while
    // these locals still exist.
    m_answers->Dialog([&](CDialog* d) {
        auto* pay = dynamic_cast<CSalePosReceiveDlg*>(d);
        ASSERT_NE(nullptr, pay);
        Click(pay->GetDlgItem(CSalePosReceiveDlg::IDC_USECARD)->GetSafeHwnd());
        pay->GetDlgItem(CSalePosReceiveDlg::IDC_CARDNO)->SetWindowText(L"9901");
        pay->OnReadBalance();
        EXPECT_EQ(CString(L"WEB1"), pay->m_strCardID);
        // Without a card the payment cannot go through, so the dialog is cancelled after printing
        // what is known; left open, it would keep the key call from returning.
        if (pay->m_strCardID.IsEmpty()) {
            std::cerr << "requests " << server.Requests().size() << " tip " << ToolTipText().ToUtf8() << " popup "
                      << PopupText().ToUtf8() << "\n";
            pay->EndDialog(IDCANCEL);
            return;
        }
        // 40 from the card and 60 in cash cover the 100.00 of the bill.
        pay->GetDlgItem(CSalePosReceiveDlg::IDC_CARDPAY)->SetWindowText(L"40");
        pay->GetDlgItem(CSalePosReceiveDlg::IDC_RECV)->SetWindowText(L"60");
        Pump();
        Picture(pay->GetSafeHwnd(), "pos_payment_card.png");
        pay->OnOK();
    });
    Key(*pos, VK_F9);
    // One request is enough: the payment itself does not ask for the card again.
    EXPECT_EQ(1, server.Count("/velhubMob/intf_queryVipcardInfo"));
    const StandInRequest req = server.Last("/velhubMob/intf_queryVipcardInfo");
    EXPECT_EQ("boss", req.Field("userName"));
    EXPECT_EQ("9901", req.Field("fileKey"));
    EXPECT_EQ(1, Num(L"SELECT count(*) FROM T_Sale"));
    // The server reported 50, and 40 of it was spent. The cash account gets the other 60, going
    // from 100 to 160.
    EXPECT_DOUBLE_EQ(10, Num(L"SELECT LeaveAmount FROM T_VipCard WHERE CardID='WEB1'"));
    EXPECT_DOUBLE_EQ(40, Num(L"SELECT RecAmount FROM T_Receipts WHERE BillType=20"));
    EXPECT_DOUBLE_EQ(160, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=1"));
    CVelServerUrlEx::LoadSettings();
}

// The ticket of a checkout tells how the bill was paid: the settlement ways
// (the accounts that took money, the member card) and the cash handed over
// with the change given back. Both are kept with the bill and its packet.
TEST_F(CashierTest, TheTicketTellsHowTheBillWasPaidAndTheChangeGiven)
{
    PtyPeer printer;
    vel::SetSerialPortDevice(L"COM3", CString(printer.SlavePath().c_str()));
    CUtil::SetVelClientINIVal(L"PRINTER", L"销售小票58", L"COM3");
    CUtil::SetVelClientINIVal(L"PRINTER", L"销售小票58_PaperName", L"58mm");
    CUtil::SetVelClientINIVal(L"PRINTER", L"销售小票58_Orientation", L"1");
    SetValue(L"_SalePrintN", L"1");
    AddCard(L"C1", L"8801", 100, L"");
    // Marks the second account as a POS one; the bank card case then expects that account's name
    // as the settlement way.
    Exec(L"UPDATE T_Account SET IsPOS=1 WHERE AccID=2");
    const CString bank = Scalar(L"SELECT AccName FROM T_Account WHERE AccID=2");
    ASSERT_FALSE(bank.IsEmpty());
    enum Way { Cash, BankCard, CashAndCard, Card };
    // Each bill is 23.00. Handing over 50 keeps 23 and gives 27 back; 13 in cash with 10 from the
    // card leaves no change. A null cash or cardPay means that nothing is typed into that edit,
    // and a null cashLine that the ticket must not mention cash received.
    const struct {
        const char* name;
        Way way;
        const char* cash;     // typed into 收款
        const char* cardPay;  // typed into 扣卡余额 (the whole bill when null)
        CString ways;         // 结算方式
        const wchar_t* cashLine; // the printed cash line, or null for none
        // Kept as the touch cashier keeps them: Num14 the cash the till kept,
        // Num15 the bank card, Num16 the member card, Num20 the change.
        double kept[4];
    } cases[] = {
        {"cash with change", Cash, "50", nullptr, L"现金", L"实收：50.00     找零：27.00", {23, 0, 0, 27}},
        {"exact cash", Cash, "23", nullptr, L"现金", L"实收：23.00     找零：0.00", {23, 0, 0, 0}},
        {"bank card", BankCard, nullptr, nullptr, bank, nullptr, {0, 23, 0, 0}},
        {"cash and member card", CashAndCard, "13", "10", L"现金+会员卡(8801)", L"实收：13.00     找零：0.00",
         {13, 0, 10, 0}},
        {"member card", Card, nullptr, nullptr, L"会员卡(8801)", nullptr, {0, 0, 23, 0}},
    };
    // In the same order as the kept array, since both are read with one index.
    const char* const keptKeys[] = {"Num14", "Num15", "Num16", "Num20"};
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    const std::string cut = std::string("\x1dV\x42", 3) + std::string(1, '\0');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read before the checkout, which gives the window a new number; the queries below need
        // the old one.
        const CString code = pos->BillCode();
        Scan(*pos, L"6901002");
        Scan(*pos, L"6901001");
        ASSERT_EQ(CString(L"23.00"), pos->TotalAmount());
        m_answers->Dialog([&](CDialog* d) {
            auto* pay = dynamic_cast<CSalePosReceiveDlg*>(d);
            ASSERT_NE(nullptr, pay);
            // The edit selects its text on a timer. Typing before it has fired would add to the
            // old text instead of replacing it.
            ASSERT_TRUE(PumpUntilTimersFired(::GetFocus(), {CVelNumberEdit::TIMER_SELECT}));
            if (c.way == BankCard) Click(pay->GetDlgItem(CSalePosReceiveDlg::IDC_BANK)->GetSafeHwnd());
            if (c.way == CashAndCard || c.way == Card) {
                Click(pay->GetDlgItem(CSalePosReceiveDlg::IDC_USECARD)->GetSafeHwnd());
                QTest::keyClicks(KeyboardFocus(), "8801");
                Click(pay->GetDlgItem(CSalePosReceiveDlg::IDC_READ)->GetSafeHwnd());
                // Reading the card by its number must yield the internal id C1, which differs from
                // the 8801 printed on the ticket.
                ASSERT_EQ(CString(L"C1"), pay->m_strCardID);
            }
            // A number edit clicked into takes the focus and selects its text; the
            // keys replace it. 收款 has the focus, its text selected, when the dialog opens.
            auto typeInto = [&](UINT id, const char* text) {
                const HWND edit = pay->GetDlgItem(id)->GetSafeHwnd();
                // An edit that already has the focus is not clicked again: its selection timer has
                // fired, and waiting for another one could fail.
                if (::GetFocus() != edit) {
                    Click(edit);
                    ASSERT_TRUE(PumpUntilTimersFired(edit, {CVelNumberEdit::TIMER_SELECT}));
                }
                QTest::keyClicks(KeyboardFocus(), text);
                Pump();
            };
            // In the mixed case the card part goes in first. In the cash cases this is skipped, so
            // the received amount still has the focus it got at opening.
            if (c.cardPay) typeInto(CSalePosReceiveDlg::IDC_CARDPAY, c.cardPay);
            if (c.cash) typeInto(CSalePosReceiveDlg::IDC_RECV, c.cash);
            // The cases share one file name, so the picture that remains is that of the last case
            // with a cash line, cash and member card.
            if (c.cashLine) Picture(pay->GetSafeHwnd(), "pos_payment_ticket.png");
            QTest::keyClick(KeyboardFocus(), Qt::Key_F5);
            Pump();
            // A refused payment would leave the dialog open and the key call waiting; this closes
            // it and gives the reason for the failure.
            CloseIfLeftOpen(d->m_hWnd, "the payment dialog refused the payment");
        });
        // The terminal keeps the bytes of earlier tickets. This offset marks where the new one
        // begins and must be taken before the key that prints it.
        const size_t before = printer.Received().size();
        Key(*pos, VK_F5);
        // An emptied list is the sign that the bill was saved. The test stops otherwise, as the
        // checks below would look for a sale that does not exist.
        ASSERT_EQ(0, pos->List().GetItemCount()) << "the bill was not saved: " << ToolTipText().ToUtf8();

        CString where;
        where.Format(L" FROM T_Sale WHERE BillCode='%s'", code.GetString());
        EXPECT_EQ(c.ways, Scalar(L"SELECT PaymentType" + where));
        for (int k = 0; k < 4; ++k) {
            CString sql;
            sql.Format(L"SELECT %s FROM T_BillExtend WHERE BillID='%s'", CString(keptKeys[k]).GetString(), code.GetString());
            EXPECT_DOUBLE_EQ(c.kept[k], Num(sql)) << keptKeys[k];
        }

        ASSERT_TRUE(PumpUntil([&] { return printer.Received().find(cut, before) != std::string::npos; }, kEventBoundMs));
        const std::string bytes = printer.Received();
        // Cuts out the bytes from the offset to the cut command, so a text left by an earlier case
        // cannot satisfy this one.
        const std::wstring ticket = vel::FromGbk(bytes.substr(before, bytes.find(cut, before) - before)).GetString();
        EXPECT_NE(std::wstring::npos, ticket.find(L"结算方式：" + std::wstring(c.ways.GetString()))) << vel::WideToUtf8(ticket);
        if (c.cashLine) EXPECT_NE(std::wstring::npos, ticket.find(c.cashLine)) << vel::WideToUtf8(ticket);
        else EXPECT_EQ(std::wstring::npos, ticket.find(L"实收")) << vel::WideToUtf8(ticket);
        // A customer without a member card gets no empty 会员卡 line.
        EXPECT_EQ(std::wstring::npos, ticket.find(L"会员卡：")) << vel::WideToUtf8(ticket);

        // The packet carries the ways and the cash, as no fee of the bill.
        std::string name;
        // The underscores on both sides tie the match to this full code, since the folder also
        // holds packets of the earlier cases.
        for (const std::string& f : Files())
            if (f.find("_SALEBILL_" + code.ToUtf8() + "_") != std::string::npos) name = f;
        ASSERT_FALSE(name.empty()) << "no packet of " << code.ToUtf8();
        const Json::Value bill = Packet(name);
        EXPECT_EQ(c.ways.ToUtf8(), bill["Data"]["PaymentType"].asString());
        // Collected by key, because a payment field may be missing from the list; a missing one
        // counts as 0 in the comparison below.
        std::map<std::string, std::string> fee;
        for (const Json::Value& item : bill["Data"]["BillExtend"]["Fee"]) {
            fee[item["FieldKey"].asString()] = item["Value"].asString();
            // IsFee 0 keeps the payment figures apart from charges that belong to the bill.
            EXPECT_EQ("0", item["IsFee"].asString()) << item["FieldKey"].asString();
        }
        for (int k = 0; k < 4; ++k)
            EXPECT_DOUBLE_EQ(c.kept[k], fee.count(keptKeys[k]) ? std::stod(fee[keptKeys[k]]) : 0.0) << keptKeys[k];
    }
    // The cash handed over is no income of its own: the cash account took the bills' cash only.
    EXPECT_DOUBLE_EQ(23 + 23 + 13, Num(L"SELECT sum(RecAmount) FROM T_Receipts WHERE AccountID=1"));
    EXPECT_EQ(0, Num(L"SELECT count(*) FROM T_Receipts WHERE BillType=6"));
}

} // namespace
} // namespace vel::testing
