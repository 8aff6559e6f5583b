// The receive-payment dialog: repayments spread over the ticked owed bills
// of every kind, the rest onto the prepaid balance, deposits, refusals, and
// what the books show afterwards.
#include "CustTestFixture.h"

#include "CustRecPayDlg.h"
#include "PrintHost.h"
#include "VelReport.h"

#include <QDir>
#include <cstdio>

namespace vel::testing {
namespace {

// The tests drive the real dialog and then judge it by the database. Run shows it modally and
// hands it to an action, Row and Pay work its controls, and Owe and Cust read the stored debts and
// customer figures afterwards.
class RecPayTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        CustWindowTest::SetUp();
        Exec(L"DELETE FROM T_Customer");
        // The customer's 390 equals the three debts seeded below, 100 + 250 + 40. The expectations
        // on CurAmount rely on that match.
        AddCustomer(L"C1", L"顾客", 390, 0, 0);
        AddCustomer(L"C2", L"新客", 0, 0, 0);
        Seed({L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,CompanyCode,CompanyName,IsSystem,BillAmount,DiscountAmount,"
              L"Copies,DiscountRate,GetAmount,OweAmount) VALUES (1,'QCXSD0001','2024-01-01','C1','顾客',1,100,100,1,1,0,100),"
              L"(2,'XS20240001','2024-02-01','C1','顾客',0,250,250,1,1,0,250)",
              L"INSERT INTO T_CustSerCard(CSCID,CustID,BillCode,ProdID,StartDate,SalePrice,DiscountPrice,GetAmount,OweAmount)"
              L" VALUES ('CARD1','C1','KK0001','P1','2024-03-01',40,40,0,40)"});
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"parent", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down, as it was created after the base
        // was set up.
        m_parent.DestroyWindow();
        CustWindowTest::TearDown();
    }
    // Runs the dialog of a kind for a customer; the action drives it while it is shown.
    void Run(int kind, const wchar_t* name, const std::function<void(CCustRecPayDlg&)>& action)
    {
        CCustRecPayDlg dlg(&m_parent);
        dlg.m_nKind = kind;
        dlg.m_strCustName = name;
        // Wrapping the literal in a CString compares the text; two bare pointers would compare
        // addresses. Any name other than the first customer's gives C2.
        dlg.m_strCustCode = name == CString(L"顾客") ? L"C1" : L"C2";
        // Registered before DoModal, which blocks until the dialog ends. A failed assertion inside
        // the action returns only from the action, so EndDialog is still reached and the test
        // cannot hang there.
        m_answers->Dialog([&](CDialog*) {
            action(dlg);
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
    }
    // Rows of the list by bill code.
    int Row(CCustRecPayDlg& d, const wchar_t* code)
    {
        for (int i = 0; i < d.List().GetItemCount(); ++i)
            if (d.List().GetItemText(i, 3) == code) return i;
        // Callers must check for -1 before using the result as a row.
        return -1;
    }
    // Sets the text directly and sends the save command. The send is synchronous, so LastMessage
    // and the books can be read right after it.
    void Pay(CCustRecPayDlg& d, double amount)
    {
        CString t;
        t.Format(L"%.2f", amount);
        d.Amount().SetWindowText(t);
        d.SendMessage(WM_COMMAND, CCustRecPayDlg::IDC_SAVE, 0);
    }
    // Sale bills and course cards keep their debt in different tables under different keys, so the
    // caller names both.
    double Owe(const wchar_t* table, const wchar_t* key, const wchar_t* code)
    {
        CString sql;
        sql.Format(L"SELECT OweAmount FROM %s WHERE %s='%s'", table, key, code);
        return Num(sql);
    }
    double Cust(const wchar_t* col, const wchar_t* code = L"C1")
    {
        CString sql;
        sql.Format(L"SELECT %s FROM T_Customer WHERE CustCode='%s'", col, code);
        return Num(sql);
    }
    CWnd m_parent;
};

TEST_F(RecPayTest, RepaymentsSpreadOverTheTickedBills)
{
    struct Case {
        const char* name;
        double amount;
        bool tickOpening, tickSale, tickCard;
        double oweOpening, oweSale, oweCard, balance;
        // A head can cover several bills: 300 over the opening debt and the sale bill expects one,
        // and adding the card makes it two.
        int heads; // receipt heads written
        const wchar_t* message;
    };
    // 300 clears the opening 100 and takes the other 200 off the sale bill, leaving 50. 500 clears
    // all 390 and puts 110 on the balance. -50 raises the first ticked row instead, so the card
    // goes from 40 to 90.
    const Case cases[] = {
        {"cut to the rows in order", 300, true, true, false, 0, 50, 40, 0, 1, L""},
        {"every kind lowered in its own table", 390, true, true, true, 0, 0, 0, 0, 2, L""},
        {"excess onto the balance", 500, true, true, true, 0, 0, 0, 110, 2, L"收款金额部分收到预付款余额中！"},
        {"nothing ticked: all onto the balance", 200, false, false, false, 100, 250, 40, 200, 0, L"收款金额部分收到预付款余额中！"},
        // The card comes before the sale bill (bill-code order).
        {"a negative repayment on the first ticked row", -50, false, true, true, 100, 250, 90, 0, 1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case from the same books.
        Exec(L"UPDATE T_Sale SET OweAmount=CASE SaleID WHEN 1 THEN 100 ELSE 250 END");
        Exec(L"UPDATE T_CustSerCard SET OweAmount=40");
        Exec(L"UPDATE T_Customer SET CurAmount=390,BalanceAmount=0 WHERE CustCode='C1'");
        // Both accounts start at 100, so the checks below can show that the chosen one moved and
        // the other did not.
        Exec(L"UPDATE T_Account SET CurAmount=100");
        Exec(L"DELETE FROM T_Receipts");
        Exec(L"DELETE FROM T_ReceiptsMain");
        // Old packets are removed so that a receipt code found below comes from this case.
        std::filesystem::remove_all(UpFolder());
        CString message;
        Run(0, L"顾客", [&](CCustRecPayDlg& d) {
            EXPECT_EQ(CString(L"390.00"), d.TotalText());
            ASSERT_EQ(3, d.List().GetItemCount());
            // Rows are looked up by code because the display order differs from the seeding order.
            const int rows[3] = {Row(d, L"QCXSD0001"), Row(d, L"XS20240001"), Row(d, L"KK0001")};
            const bool ticks[3] = {c.tickOpening, c.tickSale, c.tickCard};
            for (int i = 0; i < 3; ++i) {
                ASSERT_GE(rows[i], 0);
                // Every row comes ticked, so a case is set up by clearing ticks as much as by
                // setting them.
                EXPECT_EQ(1, d.List().GetCheckbox(rows[i], 1));
                d.List().SetCheckbox(rows[i], 1, ticks[i] ? 1 : 0);
            }
            Pay(d, c.amount);
            // Copied out here because the dialog is a local of Run and is gone once Run returns.
            message = d.LastMessage();
        });
        EXPECT_EQ(c.oweOpening, Owe(L"T_Sale", L"SaleID", L"1"));
        EXPECT_EQ(c.oweSale, Owe(L"T_Sale", L"SaleID", L"2"));
        EXPECT_EQ(c.oweCard, Owe(L"T_CustSerCard", L"CSCID", L"CARD1"));
        // What the bills took, worked out from the drop in each debt. It is negative when a debt
        // grew: 40 - 90 = -50 in the last case.
        const double received = (100 - c.oweOpening) + (250 - c.oweSale) + (40 - c.oweCard);
        // Only money set against bills lowers the customer's debt. With 500 paid, 390 comes off
        // here and the 110 over shows up in BalanceAmount alone.
        EXPECT_DOUBLE_EQ(390 - received, Cust(L"CurAmount"));
        EXPECT_DOUBLE_EQ(c.balance, Cust(L"BalanceAmount"));
        // All the money reached the chosen account, the receipts add up to it.
        EXPECT_DOUBLE_EQ(100 + c.amount, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=1"));
        EXPECT_DOUBLE_EQ(100, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=2"));
        // With nothing ticked the count is 0 although 200 was booked onto the balance, so the
        // excluded types have to cover the records of such a deposit.
        EXPECT_EQ(c.heads, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain WHERE BillType NOT IN (11,12,9,10,17,19)"));
        // SUM over no rows gives NULL, which IFNULL turns into the 0 expected when nothing was
        // ticked.
        EXPECT_DOUBLE_EQ(received, Num(L"SELECT IFNULL(SUM(RecAmount),0) FROM T_Receipts WHERE AccountID=1 AND BillType NOT IN (17,19)"));
        EXPECT_EQ(CString(c.message), message);
        // Every receipt head went out as a packet.
        CppSQLite3Query q = m_db->m_db.execQuery(L"SELECT RecCode FROM T_ReceiptsMain");
        // Unlike the count above, this looks at the heads of all types, deposits included.
        for (; !q.eof(); q.nextRow()) {
            const std::string code = CString(q.getStringField(0)).ToUtf8();
            // The code may be in any packet of the folder, so all are searched as raw bytes for
            // its UTF-8 form.
            bool found = false;
            for (const std::string& f : Files())
                found = found || ReadFileBytes(Path("CSDataUp/" + f)).find(code) != std::string::npos;
            EXPECT_TRUE(found) << code;
        }
    }
}

TEST_F(RecPayTest, PayingExactlyWhatTheBillsOweLeavesNothingForTheBalance)
{
    // Sums whose binary fractions once left a remainder above zero after the
    // last bill, booked as a 0.00 deposit; and a real cent over.
    struct Case {
        // The two debts are numbers for the SQL, while the payment is text because it is typed key
        // by key.
        double first, second;
        const wchar_t* typed;
        double oweFirst, oweSecond, balance;
        const wchar_t* message;
    };
    // 10.70 + 0.30 is met exactly by 11.00, and 11.01 leaves one cent for the balance. 10.71
    // clears the first bill and puts its last cent on the second, which keeps 0.29.
    const Case cases[] = {
        {10.70, 0.30, L"11.00", 0, 0, 0, L""},
        {33.33, 19.99, L"53.32", 0, 0, 0, L""},
        {10.70, 0.30, L"11.01", 0, 0, 0.01, L"收款金额部分收到预付款余额中！"},
        {10.70, 0.30, L"10.71", 0, 0.29, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.typed).ToUtf8());
        // Only this customer's bills are replaced, so the ids 11 and 12 are free again for the
        // next case.
        Exec(L"DELETE FROM T_Sale WHERE CompanyCode='C2'");
        Exec(L"DELETE FROM T_Receipts");
        Exec(L"DELETE FROM T_ReceiptsMain");
        CString sql;
        // The first bill has the earlier date and the lower code, so it is paid first by either
        // order.
        sql.Format(L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,CompanyCode,CompanyName,IsSystem,BillAmount,"
                   L"DiscountAmount,Copies,DiscountRate,GetAmount,OweAmount) VALUES (11,'XS20240011','2024-02-01','C2',"
                   L"'新客',0,%.2f,%.2f,1,1,0,%.2f),(12,'XS20240012','2024-02-02','C2','新客',0,%.2f,%.2f,1,1,0,%.2f)",
                   c.first, c.first, c.first, c.second, c.second, c.second);
        Exec(sql);
        sql.Format(L"UPDATE T_Customer SET CurAmount=%.2f,BalanceAmount=0 WHERE CustCode='C2'", c.first + c.second);
        Exec(sql);
        CString message;
        Run(0, L"新客", [&](CCustRecPayDlg& d) {
            ASSERT_EQ(2, d.List().GetItemCount());
            d.Amount().SetFocus();
            // Selecting everything makes the typed text replace what the edit already holds.
            d.Amount().SetSel(0, -1);
            // Real keystrokes and a real click are used here instead of Pay, so the amount passes
            // through the edit's own input handling.
            TypeText(d.Amount().m_hWnd, c.typed);
            Click(d.GetDlgItem(CCustRecPayDlg::IDC_SAVE)->m_hWnd);
            // Lets input still waiting in the queue take effect before the message is read and Run
            // closes the dialog.
            Pump();
            message = d.LastMessage();
        });
        // The tolerance absorbs binary rounding but is far below a cent, so a wrongly booked cent
        // still fails.
        EXPECT_NEAR(c.oweFirst, Owe(L"T_Sale", L"SaleID", L"11"), 1e-9);
        EXPECT_NEAR(c.oweSecond, Owe(L"T_Sale", L"SaleID", L"12"), 1e-9);
        EXPECT_NEAR(c.balance, Cust(L"BalanceAmount", L"C2"), 1e-9);
        // A deposit only when money was left over.
        EXPECT_EQ(c.balance > 0 ? 1 : 0,
                  Count(L"SELECT COUNT(1) FROM T_ReceiptsMain WHERE Remark LIKE '%收款金额部分收到预付款余额中！'"));
        EXPECT_EQ(CString(c.message), message);
    }
}

TEST_F(RecPayTest, ACustomerWithoutDebtsAndRefusals)
{
    CString message;
    Run(0, L"新客", [&](CCustRecPayDlg& d) {
        EXPECT_EQ(0, d.List().GetItemCount());
        // All three attempts go through one open dialog, so a refusal must leave it usable for the
        // next.
        Pay(d, -80);
        EXPECT_EQ(CString(L"客户没有欠款，收款金额不能为负！"), d.LastMessage());
        Pay(d, 0);
        EXPECT_EQ(CString(L"收款金额不能等于零！"), d.LastMessage());
        Pay(d, 80);
        message = d.LastMessage();
        EXPECT_EQ(CString(L"0.00"), d.TotalText());
        // After a successful save the amount is back at zero.
        EXPECT_EQ(CString(L"0.00"), d.Amount().GetWindowStr());
    });
    EXPECT_EQ(CString(L"客户没有欠款，收款金额全部收到预付款余额中！"), message);
    EXPECT_DOUBLE_EQ(80, Cust(L"BalanceAmount", L"C2"));
    // 100 to start with plus the accepted 80. Had the refused -80 been booked as well, the sum
    // would be 100 again.
    EXPECT_DOUBLE_EQ(180, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=1"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain WHERE BillType NOT IN (11,12,9,10,17,19)"));
}

TEST_F(RecPayTest, DepositsGoOntoTheBalanceAndPrintTheirTicket)
{
    // Set before the dialog opens and still in force when the ticket is printed, whose label at
    // the end of the test depends on it.
    SetValue(L"_VELSOFTVER", L"MER");
    std::vector<std::pair<UINT, CString>> asked;
    // Stands in for the window that receives print requests. It records message 114 with its
    // number and ticket name, copying the text at once because the pointer need not stay valid
    // after the call. Everything is passed on to the base.
    struct Parent : CWnd {
        std::vector<std::pair<UINT, CString>>* asked = nullptr;
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
        {
            if (m == 114) asked->push_back({static_cast<UINT>(w), reinterpret_cast<const wchar_t*>(l)});
            return CWnd::WindowProc(m, w, l);
        }
    };
    // The recording parent takes the place of the fixture's, which is also why Run is not used
    // here.
    m_parent.DestroyWindow();
    Parent parent;
    parent.asked = &asked;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"p", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    CCustRecPayDlg dlg(&parent);
    dlg.m_nKind = 1;
    dlg.m_strCustName = L"新客";
    dlg.m_strCustCode = L"C2";
    CString title;
    m_answers->Dialog([&](CDialog*) {
        dlg.GetWindowText(title);
        for (double bad : {0.0, -5.0}) {
            dlg.Amount().SetWindowText(bad == 0 ? L"0" : L"-5");
            dlg.SendMessage(WM_COMMAND, CCustRecPayDlg::IDC_SAVE, 0);
            EXPECT_EQ(CString(L"收定金不能小于等于零！"), dlg.LastMessage());
        }
        dlg.Amount().SetWindowText(L"60");
        // The valid 60 stays in the amount, so the refusal can come only from the gift. The
        // balance of 0 checked next shows that no part of it was booked.
        dlg.Gift().SetWindowText(L"-1");
        dlg.SendMessage(WM_COMMAND, CCustRecPayDlg::IDC_SAVE, 0);
        EXPECT_EQ(CString(L"充值赠送金额不能小于零！"), dlg.LastMessage());
        EXPECT_DOUBLE_EQ(0, Cust(L"BalanceAmount", L"C2"));
        dlg.Gift().SetWindowText(L"10");
        dlg.SendMessage(WM_COMMAND, CCustRecPayDlg::IDC_SAVE, 0);
        EXPECT_EQ(CString(L"70.00"), dlg.TotalText());
        ASSERT_EQ(1, dlg.List().GetItemCount());
        EXPECT_EQ(CString(L"收"), dlg.List().GetItemText(0, 4));
        // The deposit with its gift.
        EXPECT_EQ(CString(L"70.00"), dlg.List().GetItemText(0, 5));
        // Row 0 is the deposit just saved; clicking its print column makes the dialog ask its
        // parent for the ticket.
        dlg.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 0, CCustRecPayDlg::COL_PRINT);
        Picture(dlg.GetSafeHwnd(), "customer_receive_deposit.png");
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(CString(L"充值-新客"), title);
    EXPECT_DOUBLE_EQ(70, Cust(L"BalanceAmount", L"C2"));
    // The gift raises the balance to 70, but only the 60 really paid reaches the account, 100 +
    // 60.
    EXPECT_DOUBLE_EQ(160, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=1"));
    // One save and one print click lead to one request in all.
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(1u, asked[0].first);
    EXPECT_EQ(CString(L"收款收据"), asked[0].second);
    parent.DestroyWindow();

    // The ticket through the report engine, as the main window prints it, into a PDF.
    CopyReport("收款收据");
    // These settings are kept under the ticket's name. They send it to the PDF printer on a fixed
    // paper, so printing needs no device and no choice by the user.
    CUtil::SetVelClientINIVal(L"PRINTER", L"收款收据", vel::report::kPdfPrinterName);
    CUtil::SetVelClientINIVal(L"PRINTER", L"收款收据_PaperName", L"A4");
    CUtil::SetVelClientINIVal(L"PRINTER", L"收款收据_Orientation", L"1");
    ASSERT_TRUE(CPrintHost::GetInstance()->LoadRptList());
    CPrintHost::GetInstance()->ShowPrintDlg(0, L"收款收据", 1);
    // The file name carries a varying part after the ticket's name, hence the pattern. Exactly one
    // match shows that one ticket was printed.
    const QStringList pdfs = QDir(QString::fromStdString(Path("Print"))).entryList({QStringLiteral("收款收据_*.pdf")}, QDir::Files);
    ASSERT_EQ(1, pdfs.size());
    std::string text;
    // Needs the pdftotext tool. Without it the text stays empty and the checks below fail instead
    // of passing unnoticed.
    if (FILE* p = ::popen(("pdftotext -layout '" + Path("Print/" + pdfs[0].toStdString()) + "' -").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        ::pclose(p);
    }
    EXPECT_NE(std::string::npos, text.find("新客")) << text;
    // The money received (the gift is no money) under the service shop's label.
    EXPECT_NE(std::string::npos, text.find("收款金额：￥60")) << text;
    EXPECT_NE(std::string::npos, text.find("服务充值费")) << text;
    // The print host is a singleton, so it is dropped here and its report list does not carry over
    // to a later test.
    CPrintHost::DestroyInstance();
}

} // namespace
} // namespace vel::testing
