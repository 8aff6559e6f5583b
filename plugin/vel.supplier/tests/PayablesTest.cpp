// The payables window: a supplier's opening row, unpaid bills and deposits
// up to a date with their totals, the due-only choice, the row links, the
// combined payment, the supplier card, the export; and the same window
// opened through the loaded library and driven by its controls.
#include "SuppMoneyFixture.h"

#include "DBTransaction.h"
#include "ExportUi.h"
#include "FileSystem.h"
#include "SpreadsheetFile.h"
#include "SuppPayDlg.h"
#include "SupplierBll.h"
#include "VelPayListDlg.h"
#include "VelReceipts.h"
#include "UiTest.h"

#include <QImage>
#include <json/json.h>

#include <algorithm>
#include <climits>

namespace vel::testing {
namespace {

// Builds one supplier's debts in a database, drives the payables window over them and checks what
// it lists, totals, opens, pays and exports. The shared setup adds payment terms and a deposit to
// the base fixture's opening debt and bills, so the expected figures below rest on those rows and
// change with them. Tests open the window, run Query and compare the list through Rows as joined
// text. Modal dialogs are handled by a callback registered before the click that opens them. A
// derived fixture repeats the main path through the loaded library, finding the controls by their
// ids.
class PayablesTest : public SuppMoneyTest {
protected:
    // Leaves 甲供应商 with 30 of opening debt, 50 on JHD0002, 40 on JHD0003 and a deposit of 25 paid
    // from the cash account. The base setup comes first, since the rows added here refer to its
    // bills and supplier.
    void SetUp() override
    {
        SuppMoneyTest::SetUp();
        // JHD0002 is due ten days after its date, JHD0003 after 120.
        Exec(L"INSERT INTO T_BillExtend(BillID,CurName,PaymentTime) VALUES ('JHD0002','人民币',10),('JHD0003','人民币',120)");
        CSupplierBll bll;
        ASSERT_TRUE(vel::db::InTransaction(
            [&] { return bll.PaySupplierDeposit(L"甲供应商", L"", L"现金", L"定金", L"2024-03-15", L"", 25); }));
        // Keeps the balance on the supplier's record equal to the 25 just paid as a deposit.
        Exec(L"UPDATE T_Customer SET BalanceAmount=25 WHERE CustCode='S1'");
        // The deposit's code is generated when it is saved, so it is read back for the expected
        // rows. This relies on the setup having made a single receipt of type 18.
        m_depositCode = Scalar(L"SELECT RecCode FROM T_ReceiptsMain WHERE BillType=18");
        ClearFiles();
    }
    // Sets the conditions through the controls and presses the query button. A page can be queried
    // again and again with different values, as no condition is left over from the call before.
    void Query(CVelPayListDlg* page, const char* search, const wchar_t* date, bool due)
    {
        PickInSelector(page->Supplier(), search);
        page->Date().SetTime(CUtil::CString2COleDateTime(date));
        // A click toggles the box, so it is sent only when the state differs from the one wanted;
        // a second query with the same choice would otherwise reverse it.
        if ((page->DueOnly().GetCheck() != 0) != due) Click(page->DueOnly().GetSafeHwnd());
        Click(page->GetDlgItem(CVelPayListDlg::IDC_QUERY)->GetSafeHwnd());
        Pump();
    }
    // Joins the chosen cells of each row with "|" so that a whole list compares in one
    // expectation. The separator is added only once the row has text: cells "" and "x" give "x",
    // while "x" and "" give "x|".
    static std::vector<CString> Rows(CVelListCtrl& list, std::initializer_list<int> cols)
    {
        std::vector<CString> out;
        for (int i = 0; i < list.GetItemCount(); ++i) {
            CString row;
            for (int c : cols) row += (row.IsEmpty() ? L"" : L"|") + list.GetItemText(i, c);
            out.push_back(row);
        }
        return out;
    }
    CString m_depositCode;
};

TEST_F(PayablesTest, ListsTheOpeningRowTheBillsByDateAndTheDepositsWithTheirTotals)
{
    CVelPayListDlg* page = Open<CVelPayListDlg>(L"FYFK01");
    ASSERT_NE(nullptr, page);
    Query(page, "jgys", L"2024-06-15", false);
    CString supplier;
    page->Supplier().GetWindowTextW(supplier);
    EXPECT_EQ(CString(L"甲供应商"), supplier);
    EXPECT_EQ((std::vector<CString>{L"期初|———|期初|30.00|0.00|30.00", L"进货|2024-02-01|JHD0002|50.00|0.00|50.00",
                                    L"进货|2024-03-01|JHD0003|40.00|0.00|40.00",
                                    L"订金|2024-03-15|" + m_depositCode + L"|25.00|0.00|-25.00"}),
              Rows(page->List(), {1, 2, 3, 5, 6, 7}));
    // The opening row has no bill extension: the supplier's currency, by default 人民币.
    EXPECT_EQ(CString(L"人民币"), page->List().GetItemText(0, 4));
    // JHD0002 does have an extension row, and its currency comes from the setup's insert.
    EXPECT_EQ(CString(L"人民币"), page->List().GetItemText(1, 4));
    EXPECT_EQ(CString(L"查单据"), page->List().GetItemText(0, CVelPayListDlg::COL_BILL_LINK));
    EXPECT_EQ(CString(L"查付款"), page->List().GetItemText(0, CVelPayListDlg::COL_PAY_LINK));
    EXPECT_EQ(CString(L"合计"), page->SumText(0));
    // The amount column adds the deposit as a positive figure: 30 + 50 + 40 + 25 = 145. What is
    // owed subtracts it: 30 + 50 + 40 - 25 = 95.
    EXPECT_EQ(CString(L"145.00"), page->SumText(5));
    EXPECT_EQ(CString(L"0.00"), page->SumText(6));
    // The deposit held lowers what is owed.
    EXPECT_EQ(CString(L"应付：95.00"), page->SumText(7));
    Picture(page->GetSafeHwnd(), "supplier_payables.png");
    EXPECT_TRUE(OverlappingControls(page->GetSafeHwnd()).empty());

    // Due only: JHD0003 is 106 days old of its 120; the opening row and the deposit stay.
    Query(page, "jgys", L"2024-06-15", true);
    // JHD0002, dated 2024-02-01 with ten days, fell due on 2024-02-11 and stays. Without the 40 of
    // JHD0003 the debt is 30 + 50 - 25 = 55.
    EXPECT_EQ((std::vector<CString>{L"期初", L"JHD0002", m_depositCode}), Rows(page->List(), {3}));
    EXPECT_EQ(CString(L"应付：55.00"), page->SumText(7));
    // Before the bills' dates only the opening row is owed.
    Query(page, "jgys", L"2024-01-15", false);
    EXPECT_EQ((std::vector<CString>{L"期初"}), Rows(page->List(), {3}));
    // Nothing owed, and an unknown supplier.
    Query(page, "ygys", L"2024-06-15", false);
    EXPECT_EQ(0, page->List().GetItemCount());
    EXPECT_EQ(CString(L"应付：0.00"), page->SumText(7));
    // Sets the text without picking a row, so the name matches no supplier and the query must
    // refuse it.
    page->Supplier().SetWindowTextW(L"无此供应商");
    Click(page->GetDlgItem(CVelPayListDlg::IDC_QUERY)->GetSafeHwnd());
    Pump();
    EXPECT_EQ(CString(L"请选择供应商！"), page->LastMessage());
    EXPECT_EQ(0, page->List().GetItemCount());
    // A refused query blanks the total, unlike a supplier with no debt, who shows 0.00 as just
    // above.
    EXPECT_EQ(CString(), page->SumText(7));
}

// The totals are drawn under their own columns' headers, right-aligned,
// not across the link and hidden columns after them.
TEST_F(PayablesTest, TheTotalsSitUnderTheirHeaders)
{
    CVelPayListDlg* page = Open<CVelPayListDlg>(L"FYFK01");
    ASSERT_NE(nullptr, page);
    Query(page, "jgys", L"2024-06-15", false);
    // Stops here unless the totals are filled in, as the pixel checks would mean nothing on an
    // empty row.
    ASSERT_EQ(CString(L"145.00"), page->SumText(5));
    CWnd* sum = page->List().GetSumWnd();
    ASSERT_NE(nullptr, sum);
    Pump();
    const QImage img = Grab(sum->GetSafeHwnd());
    Picture(page->GetSafeHwnd(), "supplier_payables_totals.png");
    CRect sumRect;
    sum->GetWindowRect(&sumRect);
    // Header rectangles are turned into screen coordinates, the same ones the ink positions use,
    // so the header and the totals window can be compared although they are separate windows.
    auto column = [&](int col) {
        CRect rc;
        page->List().GetHeaderCtrl()->GetItemRect(col, &rc);
        page->List().GetHeaderCtrl()->ClientToScreen(&rc);
        return rc;
    };
    const CRect amount = column(5), paid = column(6), first = column(0);
    // Screen columns that hold text: dark pixels of the totals row.
    std::vector<int> inked;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() < 120 && c.green() < 120 && c.blue() < 120) {
                inked.push_back(static_cast<int>(sumRect.left) + x);
                // One dark pixel is enough, so each x is recorded at most once and the list runs
                // from left to right.
                break;
            }
        }
    const auto within = [&](const CRect& rc) {
        // The right edge is excluded, so ink on the border of two columns counts for one of them
        // only.
        return std::count_if(inked.begin(), inked.end(), [&](int x) { return x >= rc.left && x < rc.right; });
    };
    EXPECT_GT(within(first), 0) << "合计";
    EXPECT_GT(within(amount), 0) << "the amount under 金额";
    // Right-aligned in it: its last ink near the column's right edge.
    int lastInAmount = INT_MIN;
    // Without ink in the column the value stays INT_MIN and the check below fails.
    for (int x : inked)
        if (x >= amount.left && x < amount.right) lastInAmount = std::max(lastInAmount, x);
    EXPECT_GT(lastInAmount, amount.right - 20);
    for (int x : inked) EXPECT_TRUE(x < paid.right) << "ink at " << x << " beyond 已付款 (" << paid.right << ")";
}

TEST_F(PayablesTest, RowLinksOpenTheBillOrShowItsPaymentRecords)
{
    // 20 paid on JHD0002 from the cash account, 10 of the deposit on JHD0003.
    CSupplierBll bll;
    CString error;
    // The last two arguments are the amount and the part of it taken from the deposit: 20 and 0,
    // then 10 and 10. The second payment is tried only if the first returned 1.
    ASSERT_TRUE(vel::db::InTransaction([&] {
        return bll.SavePurPayment(L"甲供应商", L"2", L"", L"", error, L"", L"2024-04-01", Json::Value(), 20, 0) == 1 &&
               bll.SavePurPayment(L"甲供应商", L"3", L"", L"", error, L"", L"2024-04-02", Json::Value(), 10, 10) == 1;
    })) << error.ToUtf8();
    CVelPayListDlg* page = Open<CVelPayListDlg>(L"FYFK01");
    ASSERT_NE(nullptr, page);
    Query(page, "jgys", L"2024-06-15", false);
    ASSERT_EQ(4, page->List().GetItemCount());
    // The clicks are judged by how many commands they add, whatever the host recorded earlier.
    const size_t before = m_host->m_commands.size();
    ClickCell(page->List(), 1, CVelPayListDlg::COL_BILL_LINK);
    ASSERT_EQ(before + 1, m_host->m_commands.size());
    EXPECT_EQ(101, m_host->m_commands.back().nCmd);
    EXPECT_EQ(CString(L"FGYSJHD01"), m_host->m_commands.back().text1);
    // The bill is passed by its id as text, not by its code JHD0002.
    EXPECT_EQ(CString(L"2"), m_host->m_commands.back().text2);
    struct Tip {
        int row;
        const wchar_t* text;
    };
    // The opening row and the deposit have no purchase bill to open; each gives its own message,
    // expected both as the last message and as the tooltip.
    for (const Tip& t : {Tip{0, L"修改供应商期初欠款自动产生，不能查看！"}, Tip{3, L"付给供应商订金！"}}) {
        ClickCell(page->List(), t.row, CVelPayListDlg::COL_BILL_LINK);
        EXPECT_EQ(CString(t.text), page->LastMessage());
        EXPECT_EQ(CString(t.text), ToolTipText());
    }
    EXPECT_EQ(before + 1, m_host->m_commands.size()) << "the tips open nothing";

    // The payment records of each kind of row.
    struct Records {
        int row;
        std::vector<CString> rows; // date|code|account|amount
    };
    const CString payCode = Scalar(L"SELECT RecCode FROM T_ReceiptsMain WHERE BillCode='JHD0002'");
    const Records records[] = {
        {1, {L"2024-04-01|" + payCode + L"|现金|20.00"}},
        // Where the deposit went: its own account, the amount used.
        {3, {L"2024-04-02|" + m_depositCode + L"|现金|10.00"}},
        {0, {}},
    };
    for (const Records& r : records) {
        SCOPED_TRACE(r.row);
        std::vector<CString> shown;
        CString title;
        // Registered before the click because the dialog is modal: the click returns only after
        // the callback ends it. The title and rows are therefore copied out here and compared
        // after the click.
        m_answers->Dialog([&](CDialog* d) {
            d->GetWindowText(title);
            auto* dlg = dynamic_cast<CVelReceipts*>(d);
            ASSERT_NE(nullptr, dlg);
            shown = Rows(dlg->List(), {1, 2, 3, 4});
            // Enter does not close the records.
            KeyPress(dlg->List().GetSafeHwnd(), VK_RETURN);
            Pump();
            EXPECT_TRUE(dlg->IsWindowVisible());
            if (r.row == 1) Picture(dlg->GetSafeHwnd(), "supplier_payment_records.png");
            d->EndDialog(IDCANCEL);
        });
        ClickCell(page->List(), r.row, CVelPayListDlg::COL_PAY_LINK);
        EXPECT_EQ(CString(L"单据付款记录"), title);
        // The opening row still opens the dialog, with an empty list.
        EXPECT_EQ(r.rows, shown);
    }
}

TEST_F(PayablesTest, TheCombinedPaymentReloadsTheListAndTheToolbarOpensTheCard)
{
    CVelPayListDlg* page = Open<CVelPayListDlg>(L"FYFK01");
    ASSERT_NE(nullptr, page);
    // No supplier chosen.
    ClickTool(page->ToolBar(), 101);
    EXPECT_EQ(CString(L"请选择客户！"), page->LastMessage());
    Query(page, "jgys", L"2024-06-15", false);
    CString title;
    m_answers->Dialog([&](CDialog* d) {
        d->GetWindowText(title);
        auto* dlg = dynamic_cast<CSuppPayDlg*>(d);
        ASSERT_NE(nullptr, dlg);
        EXPECT_EQ(0, dlg->m_nMode);
        Type(dlg->Amount(), L"60");
        Click(dlg->GetDlgItem(CSuppPayDlg::IDC_PAY)->GetSafeHwnd());
        Pump();
        // The payment is already made by its button. The dialog then ends with IDCANCEL and the
        // list is still expected to reload, so the reload must not depend on IDOK.
        d->EndDialog(IDCANCEL);
    });
    ClickTool(page->ToolBar(), 101);
    EXPECT_EQ(CString(L"供应商付款-甲供应商"), title);
    // 30 on the opening bill, 30 of JHD0002; shown without pressing 查询.
    EXPECT_EQ((std::vector<CString>{L"JHD0002|30.00|20.00", L"JHD0003|0.00|40.00", m_depositCode + L"|0.00|-25.00"}),
              Rows(page->List(), {3, 6, 7}));
    // The opening row is paid off and gone, leaving 20 + 40 - 25 = 35. The payment did not draw on
    // the deposit, which still stands at -25.
    EXPECT_EQ(CString(L"应付：35.00"), page->SumText(7));
    // 25 of the deposit and 60 of the payment.
    EXPECT_DOUBLE_EQ(915, Account(1));

    ClickTool(page->ToolBar(), 105);
    ASSERT_FALSE(m_host->m_commands.empty());
    // This refers into the host's own record, so it is read before later clicks can add to it.
    const HostCommandRecord& card = m_host->m_commands.back();
    EXPECT_EQ(101, card.nCmd);
    EXPECT_EQ((std::vector<CString>{L"FXJGYS01", L"Modify", L"甲供应商", L"S1"}),
              (std::vector<CString>{card.text1, card.text2, card.text3, card.text4}));
    // Print and preview do nothing.
    const size_t commands = m_host->m_commands.size();
    ClickTool(page->ToolBar(), 103);
    ClickTool(page->ToolBar(), 104);
    EXPECT_EQ(commands, m_host->m_commands.size());
    EXPECT_EQ(0, page->OnHostCommand(118, 0, 0, 0, 0));
}

TEST_F(PayablesTest, TheExportHasTheListsSevenColumns)
{
    CVelPayListDlg* page = Open<CVelPayListDlg>(L"FYFK01");
    ASSERT_NE(nullptr, page);
    Query(page, "jgys", L"2024-06-15", false);
    std::vector<CString> opened;
    // Stands in for the save dialog: it accepts the suggested file name and puts it in the test's
    // folder.
    CExportUi::saveDialog = [this](const CString& def, const CString&, const CString&, CString& path) {
        path = Folder() + L"/" + def;
        return 1;
    };
    // Records the path instead of opening the file in another program.
    CExportUi::shellOpen = [&](const CString& path) -> INT_PTR {
        opened.push_back(path);
        return 42;
    };
    ClickTool(page->ToolBar(), 102);
    // The replacements hold references to this test and its locals, so they are removed before the
    // first assertion that could leave the test early.
    CExportUi::Reset();
    ASSERT_EQ(1u, opened.size());
    EXPECT_NE(std::string::npos, opened[0].ToUtf8().find("甲供应商应付款截止2024-06-15"));
    vel::office::Book book;
    ASSERT_TRUE(vel::office::ReadBook(vel::NativePath(opened[0]), book));
    ASSERT_FALSE(book.sheets.empty());
    const vel::office::Sheet& s = book.sheets[0];
    int header = -1;
    // Looks for the caption row among the first four rows, since other lines may stand above it;
    // header stays -1 if none matches.
    for (int r = 1; r < 5 && header < 0; ++r)
        if (s.At(r, 1) && s.At(r, 1)->text == L"类型") header = r;
    ASSERT_GT(header, 0);
    std::vector<std::wstring> captions;
    // Reads one column past the seven, which must be empty: the link columns are not exported.
    for (int c = 1; c <= 8; ++c) captions.push_back(s.At(header, c) ? s.At(header, c)->text : L"");
    EXPECT_EQ((std::vector<std::wstring>{L"类型", L"日期", L"单据号", L"币别", L"金额", L"已付款", L"应付款", L""}), captions);
    std::vector<std::wstring> codes;
    std::vector<double> leave;
    // Ends at the first row without a cell in column 1. Each row before it must have cells in
    // columns 3 and 7, which are read without a check.
    for (int r = header + 1; s.At(r, 1); ++r) {
        codes.push_back(s.At(r, 3)->text);
        leave.push_back(s.At(r, 7)->number);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"期初", L"JHD0002", L"JHD0003", m_depositCode.GetString()}), codes);
    EXPECT_EQ((std::vector<double>{30, 50, 40, -25}), leave);
}

// The library as the main program loads it: the window is reached through
// its controls only.
class PayablesLibraryTest : public PayablesTest {
protected:
    // The window goes before the library, because its code lives there and must still be loaded
    // while it is destroyed. If loading failed, m_page is null and that step is skipped.
    void TearDown() override
    {
        if (::IsWindow(m_page)) ::DestroyWindow(m_page);
        Pump();
        m_lib.Unload();
        PayablesTest::TearDown();
    }
    CLoadedPlugin m_lib;
    HWND m_page = nullptr;
};

TEST_F(PayablesLibraryTest, QueriesPaysAndOpensTheBillThroughItsControls)
{
    ASSERT_TRUE(m_lib.Load("Plugin/Vel.Supplier/VelSupplier.so"));
    CPluginItem* item = m_lib.LoadItem(m_host.get(), L"FYFK01");
    ASSERT_NE(nullptr, item);
    m_page = item->m_hPluginWnd;
    EXPECT_EQ(CString(L"FYFK01"), item->m_strFuncCode);
    ::MoveWindow(m_page, 0, 0, 1100, 700, TRUE);
    ::ShowWindow(m_page, SW_SHOW);
    Pump();
    // FromHandlePermanent gives the object already attached to the handle, or null if there is
    // none, and the cast checks its class. The assertion below stops the test if a control was not
    // found.
    auto* selector = dynamic_cast<CVelSelectWnd*>(CWnd::FromHandlePermanent(::GetDlgItem(m_page, CVelPayListDlg::IDC_SUPPLIER)));
    auto* list = dynamic_cast<CVelListCtrl*>(CWnd::FromHandlePermanent(::GetDlgItem(m_page, CVelPayListDlg::IDC_LIST)));
    auto* bar = dynamic_cast<CVelToolBar*>(CWnd::FromHandlePermanent(::GetDlgItem(m_page, CVelPayListDlg::IDC_TOOLBAR)));
    ASSERT_TRUE(selector && list && bar);
    PickInSelector(*selector, "jgys");
    Click(::GetDlgItem(m_page, CVelPayListDlg::IDC_QUERY));
    Pump();
    // Today as the cut-off date: every row.
    EXPECT_EQ((std::vector<CString>{L"期初", L"JHD0002", L"JHD0003", m_depositCode}), Rows(*list, {3}));
    ClickCell(*list, 2, CVelPayListDlg::COL_BILL_LINK);
    ASSERT_FALSE(m_host->m_commands.empty());
    EXPECT_EQ(CString(L"FGYSJHD01"), m_host->m_commands.back().text1);
    EXPECT_EQ(CString(L"3"), m_host->m_commands.back().text2);
    // The payment dialog of the library, typed into and paid.
    m_answers->Dialog([&](CDialog* d) {
        CWnd* amount = d->GetDlgItem(CSuppPayDlg::IDC_AMOUNT);
        ASSERT_NE(nullptr, amount);
        Type(*amount, L"100");
        Click(d->GetDlgItem(CSuppPayDlg::IDC_PAY)->GetSafeHwnd());
        Pump();
        d->EndDialog(IDCANCEL);
    });
    // The 100 covers the opening 30, the 50 of JHD0002 and 20 of JHD0003, so 20 of its 40 remains
    // and the two settled rows leave the list.
    ClickTool(*bar, 101);
    EXPECT_EQ((std::vector<CString>{L"JHD0003|20.00", m_depositCode + L"|-25.00"}), Rows(*list, {3, 7}));
    EXPECT_DOUBLE_EQ(20, Bill(L"OweAmount", 3));
    EXPECT_DOUBLE_EQ(875, Account(1)); // 25 of the deposit, 100 paid
    // One receipt carries the whole 100, although it settles several debts.
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain WHERE BillType=4 AND RecAmount=100"));
    EXPECT_TRUE(UpCarries(Scalar(L"SELECT RecCode FROM T_ReceiptsMain WHERE BillType=4")));
    EXPECT_EQ(1, FilesLike("CUST_S1", "MobData"));
    Picture(m_page, "supplier_payables_library.png");
}

} // namespace
} // namespace vel::testing
