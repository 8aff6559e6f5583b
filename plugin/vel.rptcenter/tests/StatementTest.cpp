// The customer and supplier statements driven as a user does: partner
// picked, "时间范围" ticked or not, "统计" pressed; rows, colours and the
// balance against the shop; export, print and the opening argument.
#include "RptTestFixture.h"

#include "RptPdfPrint.h"

#include "DBTransaction.h"
#include "ExportUi.h"
#include "RptAccountCheckingDlg.h"
#include "RptPageInputs.h"
#include "RptShopFixture.h"
#include "SpreadsheetFile.h"

#include <algorithm>
#include <fstream>

namespace vel::testing {
namespace {

// Drives the customer and supplier statements through the real report centre window and compares
// the list, the print tables and the exported file with amounts worked out from the shop fixture.
// SetUp fills the shop and replaces the save dialog, the file opener and the print host, so that
// no test waits for a user or a printer. A test then opens a page with Open, sets it with Partner
// and Range, and presses a button. Open keeps the window in m_dlg, while saved paths and print
// jobs collect in m_saved and m_prints. Strings a test needs, such as SKUVAL, are set before the
// page opens.
class StatementTest : public RptWindowTest {
protected:
    void SetUp() override
    {
        RptWindowTest::SetUp();
        SetValue(L"MACHNO", L"M01");
        m_prints = InstallPrintHost(m_plugMain, m_host.m_hWnd);
        CRptShop shop;
        // FundsExtras runs only after Build has succeeded. A failure here is fatal, so googletest
        // skips the test body instead of running it on a half filled shop.
        ASSERT_TRUE(shop.Build() && shop.FundsExtras()) << shop.Error().ToUtf8();
        std::filesystem::create_directories(Path("export"));
        // Accepts the suggested file name inside the test's own export folder and notes the full
        // path. m_saved stays empty as long as no export has asked for a name, which is what the
        // export test checks first.
        CExportUi::saveDialog = [this](const CString& def, const CString&, const CString&, CString& path) {
            path = CString(Path("export").c_str()) + L"/" + def;
            m_saved = path.ToUtf8();
            return 1;
        };
        CExportUi::shellOpen = [](const CString&) -> INT_PTR { return 42; };
    }
    void TearDown() override
    {
        // The save hook captures this fixture and is static, so it has to be cleared before the
        // fixture goes away, or a later export would call into a destroyed object.
        CExportUi::saveDialog = nullptr;
        CExportUi::shellOpen = nullptr;
        RptWindowTest::TearDown();
    }
    // Returns null when the centre does not open or the current page is of another class, so
    // callers assert on the result before they use it.
    CRptAccountCheckingDlg* Open(const wchar_t* code)
    {
        m_dlg = OpenCentre();
        if (!m_dlg) return nullptr;
        m_dlg->ShowReport(code);
        Pump();
        return dynamic_cast<CRptAccountCheckingDlg*>(m_dlg->CurrentPage());
    }
    // Writes a dummy template that only has to exist under the right name. That is enough for
    // tests that look at the job's name and the print tables; the test that reads the printed text
    // installs the shipped template instead.
    void Template(const wchar_t* name)
    {
        std::filesystem::create_directories(Path("Report"));
        std::ofstream(Path("Report") + "/" + CString(name).ToUtf8() + ".grf") << "x";
    }
    // Types the partner's name and picks its row.
    void Partner(CRptAccountCheckingDlg& page, const wchar_t* name)
    {
        page.Partner().SetWindowTextW(name);
        Pump();
    }
    void Range(CRptAccountCheckingDlg& page, bool on, const wchar_t* from = L"", const wchar_t* to = L"")
    {
        // A click toggles the box, so it is sent only when the present state differs from the
        // wanted one. The dates are set after it, and only when the range is on.
        if ((page.Range().GetCheck() != 0) != on) ClickButton(&page, CRptAccountCheckingDlg::IDC_RANGE);
        if (on) {
            vel::rpt::SetPickerDate(page.From(), from);
            vel::rpt::SetPickerDate(page.To(), to);
        }
    }
    void Query(CRptAccountCheckingDlg& page) { ClickButton(&page, CRptAccountCheckingDlg::IDC_QUERY); }
    // Empty or non-numeric text also gives 0, so a check for a zero amount must first make sure
    // that the cell has text.
    static double Num(const CString& s) { return std::wcstod(s.GetString(), nullptr); }
    // The -1 stands for a null field, a value no row count can have.
    int PrintCount(const CString& sql) { return CPrintDBAdapter::GetInstance()->ExecQuery(sql).getIntField(0, -1); }

    CRptCenterMainDlg* m_dlg = nullptr;
    CPrintRecordingHost* m_prints = nullptr;
    std::string m_saved;
};

// What 顾客乙 was charged and paid, from the shop's tables.
struct CustomerBook {
    double charged = 0, paid = 0;
    CustomerBook()
    {
        for (const ShopSale& s : CRptShop::SaleRows())
            if (CString(s.cust) == L"顾客乙") {
                charged += s.count * s.price;
                paid += s.paid;
            }
        // The opening debt, the course card and the service come on top of the sales. The service
        // price is added to both sides, so it raises both totals but leaves the balance as it is.
        charged += CRptShop::kInitialDebt + CRptShop::kCoursePrice + CRptShop::kServicePrice;
        paid += CRptShop::kInitialDebtPaid + CRptShop::kCoursePaid + CRptShop::kServicePrice;
    }
};

TEST_F(StatementTest, ACustomersBalanceIsTheSameWithAndWithoutARange)
{
    CRptAccountCheckingDlg* page = Open(L"FHKDZD01");
    ASSERT_NE(nullptr, page);
    const CustomerBook book;
    struct Case {
        const char* what;
        bool range;
        std::vector<CString> opening; // the first rows' contents
    } cases[] = {
        {"whole history", false, {L"期初"}},
        // Service and card receipts are dated the day they were taken: today.
        {"from the middle of May", true, {L"期初", L"  期初-初始欠款", L"  期初-期末余额"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Partner(*page, L"顾客乙");
        // The far end date keeps the receipts dated today inside the range. With the box unticked
        // the two dates are not used at all.
        Range(*page, c.range, L"2024-05-15", L"2099-12-31");
        EXPECT_EQ(c.range, page->From().IsWindowVisible() != FALSE);
        Query(*page);
        auto& l = page->List();
        // At least one row must follow the opening ones, which also makes the row indexes read
        // below valid.
        ASSERT_GT(l.GetItemCount(), static_cast<int>(c.opening.size()));
        for (size_t i = 0; i < c.opening.size(); ++i) EXPECT_EQ(c.opening[i], l.TextAt(static_cast<int>(i), 2)) << i;
        CString owed;
        // The expected totals do not depend on the case: what lies before the range must be
        // carried by the opening rows, so charged, paid and owed stay those of the whole history.
        owed.Format(L"欠：%.02lf", book.charged - book.paid);
        EXPECT_EQ(owed, l.GetSumText(10));
        CString charged, paid;
        charged.Format(L"%.02lf", book.charged);
        paid.Format(L"%.02lf", book.paid);
        EXPECT_EQ(charged, l.GetSumText(8));
        EXPECT_EQ(paid, l.GetSumText(9));
        // Dates never go back after the opening rows.
        CString last;
        for (int r = static_cast<int>(c.opening.size()); r < l.GetItemCount(); ++r) {
            const CString d = l.TextAt(r, 1);
            if (d.IsEmpty()) continue;
            // Dates are compared as text, which gives the order of time because year, month and
            // day have fixed widths. Bill lines have no date and are skipped above.
            EXPECT_GE(d, last) << r;
            last = d;
        }
    }
}

TEST_F(StatementTest, RowsShowTheirKindsAmountsAndColours)
{
    CRptAccountCheckingDlg* page = Open(L"FHKDZD01");
    ASSERT_NE(nullptr, page);
    Partner(*page, L"顾客乙");
    Query(*page);
    auto& l = page->List();
    int charges = 0, payments = 0, lines = 0, free = 0;
    for (int r = 0; r < l.GetItemCount(); ++r) {
        const CString content = l.TextAt(r, 2);
        SCOPED_TRACE(content.ToUtf8());
        const tagLISTCTRLDATA* c2 = l.CellAt(r, 2);
        const tagLISTCTRLDATA* c8 = l.CellAt(r, 8);
        const tagLISTCTRLDATA* c9 = l.CellAt(r, 9);
        ASSERT_TRUE(c2 && c8 && c9);
        // The prefixes include the blank after the word, hence 3 for a two-character word and 5
        // for a four-character one. A row that matches no prefix is taken for a bill line and has
        // to pass the checks for one.
        const bool charge = content == L"期初" || content.Left(3) == L"销售 " || content.Left(5) == L"疗程开卡 " ||
                            content.Left(5) == L"服务项目 ";
        const bool payment = content.Left(3) == L"收款 " || content.Left(4) == L"收订金 ";
        if (charge) {
            ++charges;
            EXPECT_EQ(CRptAccountCheckingDlg::kChargeText, c2->crText);
            EXPECT_EQ(CRptAccountCheckingDlg::kChargeBack, c2->crBack);
            EXPECT_EQ(CRptAccountCheckingDlg::kOwedText, c8->crText);
            // The charge cell must be filled even when the charge is zero; the line below counts
            // such a free service, and an empty cell would read as 0 there.
            EXPECT_FALSE(l.TextAt(r, 7).IsEmpty());
            if (content.Left(5) == L"服务项目 " && Num(l.TextAt(r, 7)) == 0) ++free;
        } else if (payment) {
            ++payments;
            EXPECT_TRUE(l.TextAt(r, 6).IsEmpty());
            EXPECT_EQ(CRptAccountCheckingDlg::kPaidText, c9->crText);
            EXPECT_GT(Num(l.TextAt(r, 9)), 0);
        } else {
            // A bill line: quantity, price and amount, no charge, no date.
            ++lines;
            EXPECT_FALSE(l.TextAt(r, 4).IsEmpty());
            EXPECT_FALSE(l.TextAt(r, 5).IsEmpty());
            EXPECT_TRUE(l.TextAt(r, 7).IsEmpty());
            EXPECT_TRUE(l.TextAt(r, 8).IsEmpty());
            EXPECT_TRUE(l.TextAt(r, 1).IsEmpty());
        }
    }
    EXPECT_EQ(6, charges); // opening, two sales, the course card, two services
    EXPECT_EQ(4, payments);
    EXPECT_EQ(2, lines);
    EXPECT_EQ(1, free);
    Picture(page->GetSafeHwnd(), "statement_customer.png");
}

TEST_F(StatementTest, ASuppliersStatementListsPurchasesPaymentsAndDeposits)
{
    CRptAccountCheckingDlg* page = Open(L"FGYSDZD01");
    ASSERT_NE(nullptr, page);
    Partner(*page, L"供应商甲");
    Query(*page);
    // The separate payment and the deposit belong to no purchase row, so they are the starting
    // value, and the sums paid with each purchase are added to it.
    double bought = 0, paid = CRptShop::kSupplierPayment + CRptShop::kSupplierDeposit;
    for (const ShopPurchase& p : CRptShop::PurchaseRows()) {
        bought += p.count * p.price;
        paid += p.paid;
    }
    auto& l = page->List();
    CString owed;
    owed.Format(L"欠：%.02lf", bought - paid);
    EXPECT_EQ(owed, l.GetSumText(10));
    bool deposit = false;
    for (int r = 0; r < l.GetItemCount(); ++r)
        if (l.TextAt(r, 2).Left(4) == L"付订金 ") {
            deposit = true;
            EXPECT_DOUBLE_EQ(CRptShop::kSupplierDeposit, Num(l.TextAt(r, 9)));
        }
    // Without this flag a statement lacking the deposit row would pass, since the loop would then
    // check nothing.
    EXPECT_TRUE(deposit);
}

TEST_F(StatementTest, WithoutAPartnerTheTipShowsBesideTheSelector)
{
    // Both codes open the same page class, so the tip's wording shows which kind of partner the
    // page is set up for.
    for (const auto& [code, tip] : {std::pair{L"FHKDZD01", L"请选择客户！"}, {L"FGYSDZD01", L"请选择供应商！"}}) {
        SCOPED_TRACE(CString(code).ToUtf8());
        CRptAccountCheckingDlg* page = Open(code);
        ASSERT_NE(nullptr, page);
        // Drops any tip left from before, so that the text read below comes from this query.
        CVelPopupTips::DestroyInstance();
        Query(*page);
        EXPECT_EQ(CString(tip), PopupText());
        EXPECT_EQ(0, page->List().GetItemCount());
        // Open creates a new centre on each round, so the one in use is closed first.
        m_dlg->DestroyWindow();
        Pump();
    }
}

TEST_F(StatementTest, APrintWithoutRowsSendsNothingAndAQuotedNamePrintsItsOwnRows)
{
    SetValue(L"SKUVAL", L"颜色");
    Template(L"客户对账单");
    CRptAccountCheckingDlg* page = Open(L"FHKDZD01");
    ASSERT_NE(nullptr, page);
    Partner(*page, L"顾客乙");
    // Printed before the statistics button is pressed, so the print cannot rely on that button
    // having filled the list.
    ClickButton(m_dlg, CRptCenterMainDlg::IDC_PRINT);
    ASSERT_EQ(1u, m_prints->m_prints.size());
    EXPECT_EQ(L"客户对账单", m_prints->m_prints[0].name);
    Query(*page);
    // The print table holds one row for each list row, the opening and bill lines included.
    EXPECT_EQ(page->List().GetItemCount(), PrintCount(L"SELECT COUNT(*) FROM R_ACCOUNTCHECKING"));
    EXPECT_EQ(1, PrintCount(L"SELECT COUNT(*) FROM R_ACCOUNTCHECKING WHERE SKUVal0='蓝'"));

    // A partner with a quote in the name: its own rows, not the last partner's.
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,InitAmount,BalanceAmount) "
         L"VALUES(1,'C9','O''Neil','on',0,0,0)");
    // A sale of 15 with nothing paid. Both the name and the remark hold a quote, doubled here for
    // SQL, so each has to survive the way into the print table.
    Exec(L"INSERT INTO T_Sale(BillCode,BillType,CompanyCode,CompanyName,BillAmount,DiscountAmount,DiscountRate,GetAmount,"
         L"OweAmount,Copies,BillDate,IsSystem,Remark,ClientBillCode,CreateDate) VALUES('XSD2024059999',1,'C9','O''Neil',"
         L"15,15,1,0,15,1,'2024-05-30',0,'it''s owed','XSD2024059999','2024-05-30')");
    Partner(*page, L"O'Neil");
    ClickButton(m_dlg, CRptCenterMainDlg::IDC_PRINT);
    ASSERT_EQ(2u, m_prints->m_prints.size());
    // Rows of 顾客乙 from the first print must be gone. The remark check that follows shows that the
    // table is not simply empty.
    EXPECT_EQ(0, PrintCount(L"SELECT COUNT(*) FROM R_ACCOUNTCHECKING WHERE CompanyName<>'O''Neil'"));
    EXPECT_EQ(1, PrintCount(L"SELECT COUNT(*) FROM R_ACCOUNTCHECKING WHERE Remark='it''s owed'"));

    // A statement that cannot be read prints nothing.
    Exec(L"ALTER TABLE T_CSRecords RENAME TO T_CSRecords_Gone");
    Partner(*page, L"顾客乙");
    CVelToolTips::DestroyInstance();
    ClickButton(m_dlg, CRptCenterMainDlg::IDC_PREVIEW);
    EXPECT_EQ(L"没有打印数据！", ToolTipText());
    EXPECT_EQ(2u, m_prints->m_prints.size());
    Exec(L"ALTER TABLE T_CSRecords_Gone RENAME TO T_CSRecords");
}

TEST_F(StatementTest, TheOpeningArgumentPicksThePartnerAndTheRange)
{
    m_dlg = OpenCentre();
    ASSERT_NE(nullptr, m_dlg);
    // The argument has four parts divided by bars: partner, range tick, first day and last day.
    // The checks below read each of them back from its control.
    m_dlg->OnHostCommand(112, reinterpret_cast<INT_PTR>(L"FHKDZD01"),
                         reinterpret_cast<INT_PTR>(L"顾客乙|1|2024-05-15|2024-05-31"), 0, 0);
    Pump();
    auto* page = dynamic_cast<CRptAccountCheckingDlg*>(m_dlg->CurrentPage());
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(L"顾客乙", vel::rpt::SelectorText(page->Partner()));
    EXPECT_EQ(1, page->Range().GetCheck());
    EXPECT_EQ(L"2024-05-15", vel::rpt::PickerDate(page->From()));
    EXPECT_EQ(L"2024-05-31", vel::rpt::PickerDate(page->To()));
    // No button has been pressed, so the opening argument itself must have filled the list, with
    // at least one row after the three opening ones.
    ASSERT_GT(page->List().GetItemCount(), 3);
    EXPECT_EQ(L"  期初-期末余额", page->List().TextAt(2, 2));
    // Every dated row lies in the range.
    for (int r = 3; r < page->List().GetItemCount(); ++r) {
        const CString d = page->List().TextAt(r, 1);
        if (!d.IsEmpty()) EXPECT_TRUE(d >= L"2024-05-15" && d <= L"2024-05-31") << d.ToUtf8();
    }
}

TEST_F(StatementTest, TheExportPutsTheSkuCaptionsInPlace)
{
    SetValue(L"SKUVAL", L"颜色");
    CRptAccountCheckingDlg* page = Open(L"FHKDZD01");
    ASSERT_NE(nullptr, page);
    Partner(*page, L"顾客乙");
    // The statistics button is not pressed here either, yet the file must hold the statement's
    // rows.
    ClickButton(m_dlg, CRptCenterMainDlg::IDC_EXPORT);
    ASSERT_FALSE(m_saved.empty());
    EXPECT_NE(std::string::npos, m_saved.find(CString(L"顾客乙对账单").ToUtf8()));
    vel::office::Book book;
    ASSERT_TRUE(vel::office::ReadBook(m_saved, book));
    ASSERT_FALSE(book.sheets.empty());
    std::vector<std::wstring> cells;
    // The search covers a block of 20 rows and 12 columns, counted from 1, because only the
    // presence of the texts matters. A leading apostrophe is cut off so that whole cells can be
    // compared.
    for (int r = 1; r <= 20; ++r)
        for (int c = 1; c <= 12; ++c)
            if (const auto* cell = book.sheets[0].At(r, c))
                cells.push_back(cell->text.starts_with(L"'") ? cell->text.substr(1) : cell->text);
    for (const wchar_t* want : {L"颜色", L"蓝", L"货品条码", L"期初", L"已收款"})
        EXPECT_NE(cells.end(), std::find(cells.begin(), cells.end(), std::wstring(want))) << CString(want).ToUtf8();
    // The placeholder must have been replaced by the caption 颜色, not left standing beside it.
    EXPECT_EQ(cells.end(), std::find(cells.begin(), cells.end(), std::wstring(L"[SKU]")));
}

TEST_F(StatementTest, ThePrintedStatementShowsItsRows)
{
    // The text of the printed page is read this time, so a real template is needed.
    ShippedTemplate(Folder().ToUtf8(), L"客户对账单");
    CRptAccountCheckingDlg* page = Open(L"FHKDZD01");
    ASSERT_NE(nullptr, page);
    Partner(*page, L"顾客乙");
    ClickButton(m_dlg, CRptCenterMainDlg::IDC_PRINT);
    ASSERT_EQ(1u, m_prints->m_prints.size());
    const std::string text = PrintToPdf(Folder().ToUtf8(), L"客户对账单");
    for (const char* want : {"顾客乙", "期初", "绿茶", "XSD2024050002"})
        EXPECT_NE(std::string::npos, text.find(want)) << want << "\n" << text;
}

} // namespace
} // namespace vel::testing
