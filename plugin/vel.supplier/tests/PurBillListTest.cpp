// The purchase bill list driven as a user: filters, both views, totals, the
// row links (extension panel, open, pay, delete), export, the lock and the
// privileges; and the page as the loaded library opens it.
#include "PurWindowFixture.h"

#include "ExportUi.h"
#include "FileSystem.h"
#include "PluginTestHost.h"
#include "SpreadsheetFile.h"
#include "VelGetSelData.h"
#include "purchase/PurBillList.h"
#include "purchase/SPOrderBillListDlg.h"
#include "purchase/SupMonthBalDlg.h"
#include "purchase/VelPayDlg.h"

#include <QTest>

namespace vel::testing {
namespace {

// Drives the purchase bill list with clicks, keys and window messages and checks the result in its
// cells and totals, the database, the exported files and the commands sent to the host. SetUp
// seeds the bills and the view setting and replaces the export's dialogs before it opens the page,
// since the page searches as soon as OpenPage has set the period. Tests then work through helpers
// that search, read a column or read back an export. A second fixture at the end gets the page
// from the built library and reaches it by window handle.
class PurBillListTest : public PurWindowTest {
protected:
    void SetUp() override
    {
        PurWindowTest::SetUp();
        // JHD1 of 甲供应商: 300 with two lines, 120 paid, 180 owed; JHD2 of
        // O'Brien: 50 paid in full; a bill of April outside the period.
        m_b1 = SaveBill(L"甲供应商", L"2024-03-05", {{L"P1", L"绿茶", 2, 100}, {L"P2", L"红茶", 4, 25}}, 120, L"送到门口");
        m_b2 = SaveBill(L"O'Brien", L"2024-03-08", {{L"P2", L"红茶", 10, 5}}, 50, L"it's fine");
        SaveBill(L"甲供应商", L"2024-04-02", {{L"P1", L"绿茶", 1, 10}});
        // Code() reads ClientBillCode, while the extension values are stored under BillCode;
        // making the two equal lets the tests use one number for a bill.
        Exec(L"UPDATE T_Purchase SET ClientBillCode=BillCode");
        // The page takes its view from this stored setting when it opens, so the bill view has to
        // be set before OpenPage.
        CUtil::SetVelClientINIVal(L"BILLSETTING", L"PURLISTSHOWPROD", L"0");
        // Answers the save dialog with the proposed file name inside the test's folder, so an
        // export runs through without waiting for a user.
        CExportUi::saveDialog = [this](const CString& def, const CString&, const CString&, CString& path) {
            path = Folder() + L"/" + def;
            return 1;
        };
        // Records the path and opens nothing. The number of entries in m_opened is thus the number
        // of finished exports, and Sheet(i) reads the file at that index.
        CExportUi::shellOpen = [this](const CString& path) -> INT_PTR {
            m_opened.push_back(path);
            return 42;
        };
        m_page = OpenPage();
    }
    void TearDown() override
    {
        // The replaced functions are static and capture this fixture, so they must be put back
        // before the fixture is gone.
        CExportUi::Reset();
        PurWindowTest::TearDown();
    }
    // Sets the period to March 2024, where the seeded bills lie, and searches. It uses EXPECT
    // because GoogleTest's ASSERT cannot be used in a function that returns a value; on failure
    // the caller gets null and has to check it.
    CPurBillList* OpenPage()
    {
        CPurBillList* page = Open<CPurBillList>(L"FGYSJHL01");
        EXPECT_NE(nullptr, page);
        if (!page) return nullptr;
        page->StartDate().SetTime(COleDateTime(2024, 3, 1, 0, 0, 0));
        page->EndDate().SetTime(COleDateTime(2024, 3, 31, 0, 0, 0));
        EXPECT_TRUE(PumpUntilSettled(page->m_hWnd));
        Click(page->GetDlgItem(CPurBillList::IDC_QUERY)->GetSafeHwnd());
        Pump();
        return page;
    }
    CString Code(const CString& purID)
    {
        return Scalar(L"SELECT ClientBillCode FROM T_Purchase WHERE PurID=" + purID);
    }
    // Types the keyword and presses the search button, as a user does.
    void Search(const wchar_t* keyword)
    {
        // Typed keys go into the box as it stands, so the previous keyword is cleared first. An
        // empty keyword types nothing and searches without one.
        m_page->Keyword().SetWindowText(L"");
        m_page->Keyword().SetFocus();
        if (*keyword) TypeText(m_page->Keyword().GetSafeHwnd(), keyword);
        Click(m_page->GetDlgItem(CPurBillList::IDC_QUERY)->GetSafeHwnd());
        Pump();
    }
    std::vector<CString> Codes() { return Column(m_page->List(), CPurBillList::COL_CODE); }
    // Reads back the export with this index. A missing file or a book without sheets gives an
    // empty sheet, so the test fails on its comparisons and does not index past the end.
    vel::office::Sheet Sheet(size_t i)
    {
        vel::office::Book book;
        std::string error;
        EXPECT_LT(i, m_opened.size());
        if (i >= m_opened.size()) return vel::office::Sheet();
        EXPECT_TRUE(vel::office::ReadBook(vel::NativePath(m_opened[i]), book, &error)) << error;
        return book.sheets.empty() ? vel::office::Sheet() : book.sheets[0];
    }
    // A cell that does not exist reads as empty text, which is what ends the row loop in the
    // export test.
    static CString At(const vel::office::Sheet& s, long row, long col)
    {
        const vel::office::Cell* c = s.At(row, col);
        return c ? CString(c->text.c_str()) : CString();
    }
    // Counts the log rows of one action under this page's own name in the log, so rows logged for
    // other functions do not disturb the figures.
    int LogRows(const wchar_t* type)
    {
        return Count(CString(L"SELECT COUNT(1) FROM T_Log WHERE FuncName='进货列表' AND OperateType='") + type + L"'");
    }

    CString m_b1, m_b2;
    // Null when the page could not be opened, so tests assert it first. A test that destroys the
    // page must assign the reopened one here, as the old pointer is no longer usable.
    CPurBillList* m_page = nullptr;
    std::vector<CString> m_opened;
};

// Fixes the row order other tests build on: row 0 is the bill of 8 March with nothing owed, row 1
// the bill of 5 March with 180 owed.
TEST_F(PurBillListTest, BillRowsFiltersAndTotals)
{
    ASSERT_NE(nullptr, m_page);
    const CString c1 = Code(m_b1), c2 = Code(m_b2);
    EXPECT_EQ((std::vector<CString>{c2, c1}), Codes()) << "newest first, April left out";
    EXPECT_EQ((std::vector<CString>{L"原:50.00", L"原:300.00"}), Column(m_page->List(), 10));
    EXPECT_EQ((std::vector<CString>{L"付:50.00", L"付:120.00"}), Column(m_page->List(), CPurBillList::COL_GET));
    EXPECT_EQ((std::vector<CString>{L"欠:0.00", L"欠:180.00"}), Column(m_page->List(), CPurBillList::COL_OWE));
    EXPECT_EQ((std::vector<CString>{L"O'Brien", L"甲供应商"}), Column(m_page->List(), CPurBillList::COL_SUPP));
    EXPECT_EQ((std::vector<CString>{m_b2, m_b1}), Column(m_page->List(), CPurBillList::COL_ID));
    // Totals cover the listed rows: 50 + 300 = 350 bought and 0 + 180 = 180 owed. The April bill
    // of 10 is not in them.
    EXPECT_EQ(CString(L"350.00元"), m_page->TotalPurchase());
    EXPECT_EQ(CString(L"180.00元"), m_page->TotalOwe());
    EXPECT_EQ(CString(L"进货记录：2024-03-01～2024-03-31"), m_page->PeriodText());

    struct Case {
        const char* name;
        const wchar_t *supplier, *product, *key;
        std::vector<CString> codes;
    } cases[] = {
        {"supplier", L"甲", L"", L"", {c1}},
        {"supplier with a quote", L"O'Brien", L"", L"", {c2}},
        {"product text", L"", L"绿茶", L"", {c1}},
        {"keyword with a quote", L"", L"", L"it's", {c2}},
        {"keyword on the bill number", L"", L"", c1.GetString(), {c1}},
        {"an injected keyword", L"", L"", L"x' OR '1'='1", {}},
    };
    // Each pass sets all three filters, so no text is carried over from the case before. Quotes in
    // a filter must be matched as plain text: the last keyword finds no bill, where it would list
    // both if it became part of the condition.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_page->Supplier().SetWindowTextW(c.supplier);
        m_page->Product().SetWindowTextW(c.product);
        Search(c.key);
        EXPECT_EQ(c.codes, Codes());
    }
    // Both dates on one day: only that day's bills, that day twice in the caption.
    m_page->Supplier().SetWindowTextW(L"");
    m_page->Product().SetWindowTextW(L"");
    m_page->StartDate().SetTime(COleDateTime(2024, 3, 8, 0, 0, 0));
    m_page->EndDate().SetTime(COleDateTime(2024, 3, 8, 0, 0, 0));
    Search(L"");
    // Both ends of the period are included; otherwise a period of one day would be empty.
    EXPECT_EQ(std::vector<CString>{c2}, Codes());
    EXPECT_EQ(CString(L"进货记录：2024-03-08～2024-03-08"), m_page->PeriodText());
    EXPECT_EQ(CString(L"0.00元"), m_page->TotalOwe());
}

TEST_F(PurBillListTest, DetailRowsAPickedProductAndTheViewKept)
{
    ASSERT_NE(nullptr, m_page);
    Click(m_page->DetailCheck().GetSafeHwnd());
    Pump();
    // The click itself stores the view, without waiting for the page to close.
    EXPECT_EQ(CString(L"1"), CUtil::GetVelClientINIVal(L"BILLSETTING", L"PURLISTSHOWPROD", L"0"));
    const CString c1 = Code(m_b1), c2 = Code(m_b2);
    EXPECT_EQ((std::vector<CString>{c2, c1, c1}), Codes()) << "one row per line";
    const std::vector<CString> names = Column(m_page->List(), 4);
    ASSERT_EQ(3u, names.size());
    // The order of the two lines within a bill is not relied on, so the row of the green tea is
    // looked up.
    const int green = names[1] == L"绿茶" ? 1 : 2;
    EXPECT_EQ(CString(L"2.00个"), m_page->List().Cell(green, 6));
    EXPECT_EQ(CString(L"LC01"), m_page->List().Cell(green, 5));
    EXPECT_EQ(CString(L"原：100.00"), m_page->List().Cell(green, 7));
    EXPECT_EQ(CString(L"200.00"), m_page->List().Cell(green, 10));
    EXPECT_EQ(CString(L""), m_page->List().Cell(green, CPurBillList::COL_GET)) << "no paid figure of its own";
    EXPECT_EQ(CString(L"350.00元"), m_page->TotalPurchase());
    // Counts are summed over lines, 2 + 4 + 10 = 16, and the lines' amounts 200 + 100 + 50 give
    // the same 350.00 as the bill view.
    EXPECT_EQ(CString(L"16.00"), m_page->TotalCount());
    EXPECT_EQ(CString(L"0.00元"), m_page->TotalOwe());

    // A pick of the product selector narrows to that product exactly; an
    // empty pick returns to the text filter.
    const CString pick = L"x|绿茶|LC01|个|10.00||||P1|x~";
    m_page->Product().SetWindowTextW(L"绿茶");
    // The selector reports a pick by message with a pointer to the row's text, fields parted by
    // bars. SendMessage returns after the page has handled it, so the local string lives long
    // enough.
    m_page->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(pick.GetString()), CPurBillList::IDC_PROD);
    EXPECT_EQ(CString(L"P1"), m_page->PickedProdID());
    // With the text emptied, the picked id is all that can narrow the search. The second bill has
    // no line of P1 and drops out.
    m_page->Product().SetWindowTextW(L"");
    Search(L"");
    EXPECT_EQ(std::vector<CString>{c1}, Codes());
    m_page->SendMessage(CVelSelectWnd::MSG_PICK, 0, CPurBillList::IDC_PROD);
    EXPECT_EQ(CString(), m_page->PickedProdID());
    Search(L"");
    EXPECT_EQ(3u, Codes().size());

    // The next start opens in the detail view.
    m_page->DestroyWindow();
    Pump();
    // The new page is given no view by the test; the ticked box and the three rows come from the
    // stored setting.
    m_page = OpenPage();
    ASSERT_NE(nullptr, m_page);
    EXPECT_EQ(1, m_page->DetailCheck().GetCheck());
    EXPECT_EQ(3u, Codes().size());
}

// The paid amount must come from the bill and not from the row's text, because the detail view
// shows no paid figure. Both views are tried in one test, and the first payment changes what the
// second dialog has to show.
TEST_F(PurBillListTest, PayHandsTheBillsRealPaidAmountInBothViews)
{
    ASSERT_NE(nullptr, m_page);
    // Nothing owed on JHD2: one log row and the tip.
    ClickCell(m_page->List(), 0, CPurBillList::COL_PAY);
    EXPECT_EQ(CString(L"当前单据供应商欠款为零，不能付款！"), ToolTipText());
    // The attempt is logged even though the payment was refused.
    EXPECT_EQ(1, LogRows(L"付款"));

    for (int detail : {0, 1}) {
        SCOPED_TRACE(detail);
        if (detail) Click(m_page->DetailCheck().GetSafeHwnd());
        Pump();
        const std::vector<CString> codes = Codes();
        // If the bill is not listed, find yields the number of rows and the assert below stops the
        // test. In the detail view the first of the bill's two lines is used.
        const int row = static_cast<int>(std::find(codes.begin(), codes.end(), Code(m_b1)) - codes.begin());
        ASSERT_LT(row, m_page->List().GetItemCount());
        CString paid, owe, name;
        // The handler is set before the click because the dialog runs inside it. Values are copied
        // out, as the dialog is not there to ask afterwards.
        m_answers->Dialog([&](CDialog* d) {
            auto* pay = dynamic_cast<CVelPayDlg*>(d);
            ASSERT_NE(nullptr, pay);
            paid = pay->m_strPaid;
            name = pay->m_strName;
            owe = pay->Text(CVelPayDlg::IDC_OWE);
            EXPECT_EQ(0, pay->m_nSupplierMode);
            EXPECT_FALSE(pay->Supplier().IsWindowEnabled()) << "the supplier is the bill's";
            pay->Amount().SetWindowText(L"30");
            EXPECT_TRUE(pay->Book());
        });
        ClickCell(m_page->List(), row, CPurBillList::COL_PAY);
        // The first pass sees 120 paid and 180 owed and pays 30, so the second sees 150 and 150.
        EXPECT_EQ(CString(detail ? L"150.00" : L"120.00"), paid) << "what the bill has been paid so far";
        EXPECT_EQ(CString(detail ? L"150.00" : L"180.00"), owe);
        EXPECT_EQ(CString(L"甲供应商"), name);
    }
    // Two payments of 30 bring the debt from 180 to 120.
    EXPECT_EQ(CString(L"120"), Scalar(CString(L"SELECT printf('%g',OweAmount) FROM T_Purchase WHERE PurID=") + m_b1));
    // Reloaded after the payment.
    const std::vector<CString> owes = Column(m_page->List(), CPurBillList::COL_OWE);
    EXPECT_NE(owes.end(), std::find(owes.begin(), owes.end(), CString(L"欠:120.00")));
}

TEST_F(PurBillListTest, DeleteAsksLogsAndRespectsTheLock)
{
    ASSERT_NE(nullptr, m_page);
    // Only what the list's actions write from here on.
    std::filesystem::remove_all(UpFolder());
    std::filesystem::remove_all(Path("MobData"));
    // Read before the deletion, since the number cannot be looked up once the bill is gone and the
    // packet's file name needs it.
    const CString Code2 = Code(m_b2);
    // Declined: nothing goes, the log row is written.
    m_answers->ShowMessageBox(2);
    ClickCell(m_page->List(), 0, CPurBillList::COL_DEL);
    ASSERT_EQ(1u, m_answers->MessageTexts().size());
    EXPECT_EQ(CString(L"确认删除单据？"), m_answers->MessageTexts().back());
    // Answer 2 declines the question and 1 confirms it, so both bills are still listed here.
    EXPECT_EQ(2, m_page->List().GetItemCount());
    EXPECT_EQ(1, LogRows(L"删除"));

    // A purchase lock on the bill's day: refused, rolled back, not reloaded.
    Exec(L"INSERT INTO T_MonthBalance(BillType,BalDate) VALUES (2,'2024-03-08')");
    m_answers->ShowMessageBox(1);
    ClickCell(m_page->List(), 0, CPurBillList::COL_DEL);
    // The lock row carries the bill's own date. The user has confirmed by now, so the refusal
    // comes from the deletion itself, and the bill must still be in its table.
    EXPECT_EQ(CString(L"删除单据失败！请确认单据是否已锁定？"), ToolTipText());
    EXPECT_EQ(1, Count(CString(L"SELECT COUNT(1) FROM T_Purchase WHERE PurID=") + m_b2));
    EXPECT_EQ(2, LogRows(L"删除"));
    EXPECT_TRUE(Files().empty()) << "no packet of a bill that stays";

    // Unlocked: the bill, its lines and its stock go.
    Exec(L"DELETE FROM T_MonthBalance");
    m_answers->ShowMessageBox(1);
    ClickCell(m_page->List(), 0, CPurBillList::COL_DEL);
    EXPECT_EQ(CString(L"删除单据成功！"), ToolTipText());
    EXPECT_EQ(0, Count(CString(L"SELECT COUNT(1) FROM T_Purchase WHERE PurID=") + m_b2));
    EXPECT_EQ(0, Count(CString(L"SELECT COUNT(1) FROM T_PurchaseList WHERE PurID=") + m_b2));
    EXPECT_EQ(std::vector<CString>{Code(m_b1)}, Codes());
    // One log row for each try, whatever its outcome: declined, refused by the lock, done.
    EXPECT_EQ(3, LogRows(L"删除"));
    // The bill's delete packet and mobile record, once each.
    const std::string code = Code2.ToUtf8();
    // The packet is found by the start of its name, built from the bill number, and marks the
    // deletion with D.
    EXPECT_EQ(std::string("D"), Packet("M01_PUR_" + code + "_")["AUD"].asString());
    const std::vector<std::string> mobile = Files("MobData");
    EXPECT_NE(mobile.end(), std::find(mobile.begin(), mobile.end(), "PUR_" + code + ".json"));
}

TEST_F(PurBillListTest, OpenNewAndTheExtensionPanel)
{
    ASSERT_NE(nullptr, m_page);
    // Drops what the page sent to the host while opening, so the counts below come from the three
    // clicks alone.
    m_host->m_commands.clear();
    ClickCell(m_page->List(), 1, CPurBillList::COL_OPEN);
    ClickCell(m_page->List(), 0, 10, true);
    ClickTool(m_page->ToolBar(), 101);
    const std::vector<HostCommandRecord> opens = Commands(101);
    // The open link and the double click each send command 101 with the bill's id in text4. The
    // tool button for a new bill sends command 100 for the same editor page.
    ASSERT_EQ(2u, opens.size());
    EXPECT_EQ(CString(L"FGYSJHD01"), opens[0].text1);
    EXPECT_EQ(m_b1, opens[0].text4);
    EXPECT_EQ(m_b2, opens[1].text4) << "a double click opens the row";
    ASSERT_EQ(1u, Commands(100).size());
    EXPECT_EQ(CString(L"FGYSJHD01"), Commands(100)[0].text1);
    // The bill number shows the bill's extension values, read-only.
    Exec(L"INSERT INTO T_BillExtendSet(ExtendID,BillType,PageType,Caption,FieldKey,IsShow) VALUES "
         L"('E1','进货单',1,'合同','Text1',1)");
    // The values hang on the bill's number, not on its PurID.
    Exec(L"INSERT INTO T_BillExtend(BillID,Text1) SELECT BillCode,'合同A7' FROM T_Purchase WHERE PurID=" + m_b1);
    // The page is opened afresh so that it starts with the extension field already defined.
    m_page->DestroyWindow();
    Pump();
    m_page = OpenPage();
    ASSERT_NE(nullptr, m_page);
    ClickCell(m_page->List(), 1, CPurBillList::COL_CODE);
    EXPECT_TRUE(m_page->Extend().IsWindowVisible());
    EXPECT_EQ(CString(L"合同A7"), m_page->Extend().GetItemValue(L"Text1", false));
}

TEST_F(PurBillListTest, ExportsBothViews)
{
    ASSERT_NE(nullptr, m_page);
    ClickTool(m_page->ToolBar(), 103);
    const vel::office::Sheet bills = Sheet(0);
    // Row 1 of the sheet holds the headings and the bills follow from row 2 in the order of the
    // list, newest first.
    EXPECT_EQ(CString(L"单据日期"), At(bills, 1, 1));
    EXPECT_EQ(CString(L"已付款"), At(bills, 1, 7));
    EXPECT_EQ(Code(m_b2), At(bills, 2, 2));
    EXPECT_EQ(Code(m_b1), At(bills, 3, 2));
    ASSERT_NE(nullptr, bills.At(3, 8));
    // Amounts are compared as numbers: the file must hold 180 as a value and not the list's text
    // with its prefix.
    EXPECT_DOUBLE_EQ(180, bills.At(3, 8)->number);
    EXPECT_DOUBLE_EQ(120, bills.At(3, 7)->number);
    EXPECT_EQ(1, LogRows(L"导出"));

    Click(m_page->DetailCheck().GetSafeHwnd());
    Pump();
    ClickTool(m_page->ToolBar(), 103);
    const vel::office::Sheet lines = Sheet(1);
    EXPECT_EQ(CString(L"货品条码"), At(lines, 1, 6));
    EXPECT_EQ(CString(L"折后金额"), At(lines, 1, 13));
    std::vector<CString> codes;
    // Runs until a row has no bill number, so it counts the three exported lines without knowing
    // the sheet's length.
    for (long r = 2; !At(lines, r, 2).IsEmpty(); ++r) codes.push_back(At(lines, r, 6));
    EXPECT_EQ(3u, codes.size());
    EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), CString(L"LC01")));
    // Nothing to export in the detail view: said, nothing written.
    m_page->StartDate().SetTime(COleDateTime(2023, 1, 1, 0, 0, 0));
    m_page->EndDate().SetTime(COleDateTime(2023, 1, 2, 0, 0, 0));
    // The search button is not pressed after the dates are changed, yet the export has to go by
    // the new period.
    ClickTool(m_page->ToolBar(), 103);
    EXPECT_EQ(CString(L"没有需要导出的数据！"), ToolTipText());
    EXPECT_EQ(2u, m_opened.size());
}

TEST_F(PurBillListTest, PrivilegesRefuseSearchExportDeleteAndLock)
{
    ASSERT_NE(nullptr, m_page);
    SetValue(L"_ISADMIN", L"0");
    Exec(L"DELETE FROM T_User_Privilege");
    // Saved after the last search, this third bill would show up if the refused search had run;
    // two rows prove that it did not.
    SaveBill(L"甲供应商", L"2024-03-20", {{L"P1", L"绿茶", 1, 1}});
    Search(L"");
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    EXPECT_EQ(2, m_page->List().GetItemCount()) << "not searched";
    // All refusals use the same text, so the old tip is removed each time; otherwise the next
    // check could pass on the tip of the action before.
    CVelToolTips::DestroyInstance();
    ClickTool(m_page->ToolBar(), 103);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    EXPECT_TRUE(m_opened.empty());
    CVelToolTips::DestroyInstance();
    ClickTool(m_page->ToolBar(), 107);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    CVelToolTips::DestroyInstance();
    ClickCell(m_page->List(), 0, CPurBillList::COL_DEL);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    // The right is checked before the question is asked and before a log row is written.
    EXPECT_TRUE(m_answers->MessageTexts().empty());
    EXPECT_EQ(0, LogRows(L"删除"));
    // With the lock's privilege the period lock opens.
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'020408')");
    // The right is granted while the page is open and must count at the next click, without
    // reopening it.
    bool opened = false;
    m_answers->Dialog([&](CDialog* d) {
        opened = dynamic_cast<CSupMonthBalDlg*>(d) != nullptr;
        // Closes the dialog from inside its handler, so that the click that opened it can return.
        d->EndDialog(IDCANCEL);
    });
    ClickTool(m_page->ToolBar(), 107);
    EXPECT_TRUE(opened);
}

// Pages open side by side show one product list between them, not a copy
// each (a shop's 100,000 products); typing still finds a product at once and
// a product added reaches both when the host tells them.
TEST_F(PurBillListTest, ProductSelectorsShareOneListAndFindWhatIsTyped)
{
    ASSERT_NE(nullptr, m_page);
    // The product list is kept between uses, so it is dropped before command 117 makes the page
    // fill its selector; the page opened next must take the same list.
    CVelGetSelData::ClearPurProdList();
    m_page->OnHostCommand(117, 0, 0, 0, 0);
    auto* orders = Open<CSPOrderBillListDlg>(L"FCGDDLB01");
    ASSERT_NE(nullptr, orders);
    EXPECT_EQ(2, m_page->Product().GetItemCount());
    EXPECT_EQ(2, orders->Product().GetItemCount());
    EXPECT_TRUE(m_page->Product().SharesRowsWith(orders->Product()));

    Exec(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,UnitID,SKUID,TypeFlag,InPrice,CurStock,Status) "
         L"VALUES ('P3','BC01','白茶','bc','111','',1,7,0,'1')");
    // Without this the pages would be refilled from the kept list, which lacks the new product. It
    // is cleared once and then both pages are told, so the second one can share what the first one
    // loaded.
    CVelGetSelData::ClearPurProdList();
    for (CSuppPluginDlg* page : {static_cast<CSuppPluginDlg*>(m_page), static_cast<CSuppPluginDlg*>(orders)})
        EXPECT_EQ(0, page->OnHostCommand(117, 0, 0, 0, 0));
    EXPECT_EQ(3, m_page->Product().GetItemCount());
    EXPECT_EQ(3, orders->Product().GetItemCount());
    EXPECT_TRUE(m_page->Product().SharesRowsWith(orders->Product())) << "the new list shared again";
    // A counter-check: selectors with different contents must report no sharing, or the
    // comparisons above would prove nothing.
    EXPECT_FALSE(m_page->Product().SharesRowsWith(m_page->Supplier()));

    // One holder of the shared list goes away first, so the search by keys also shows that the
    // remaining page can still use it.
    orders->DestroyWindow();
    Pump();

    // Typed as keys: the one match listed, Enter picks it for the search.
    const HWND edit = m_page->Product().GetEdit().GetSafeHwnd();
    // BC matches the code BC01 of the product just added, so one of the three products stays in
    // the drop-down.
    for (const char c : {'B', 'C'}) {
        // The offscreen window system activates a shown pop-up: the keys stay with the edit.
        ::SetFocus(edit);
        Pump();
        KeyPress(edit, c);
    }
    ASSERT_TRUE(m_page->Product().GetDropWnd().IsWindowVisible());
    ASSERT_EQ(1, m_page->Product().GetDropWnd().GetShownCount());
    KeyPress(edit, VK_RETURN);
    Pump();
    EXPECT_EQ(CString(L"P3"), m_page->PickedProdID());
}

TEST_F(PurBillListTest, EnterWalksTheFiltersAndSearchesWithoutAskingTheRight)
{
    ASSERT_NE(nullptr, m_page);
    // A selector keeps its focus in an edit inside it, so focus in a child window counts as focus
    // in the control.
    auto focusIn = [](CWnd& w) {
        const HWND f = ::GetFocus();
        return f && (f == w.GetSafeHwnd() || ::IsChild(w.GetSafeHwnd(), f));
    };
    // The key goes to whatever holds the keyboard focus at that moment. Each step therefore starts
    // where the one before ended, and a wrong stop breaks the rest of the walk.
    auto enter = [] {
        QTest::keyClick(KeyboardFocus(), Qt::Key_Return);
        Pump();
    };
    m_page->Supplier().SetEditFocus();
    ASSERT_TRUE(PumpUntil([&] { return focusIn(m_page->Supplier()); }));
    enter();
    EXPECT_TRUE(focusIn(m_page->Product())) << "from the supplier to the product";
    enter();
    CWnd* query = m_page->GetDlgItem(CPurBillList::IDC_QUERY);
    EXPECT_TRUE(focusIn(*query)) << "from the product to the search button";
    // The dates form a second way to the button: start, end, search.
    m_page->StartDate().SetFocus();
    Pump();
    enter();
    EXPECT_TRUE(focusIn(m_page->EndDate()));
    enter();
    EXPECT_TRUE(focusIn(*query));
    // Enter on the button searches; the list is filled only for an
    // operator who may view it.
    SetValue(L"_ISADMIN", L"0");
    Exec(L"DELETE FROM T_User_Privilege");
    SaveBill(L"甲供应商", L"2024-03-20", {{L"P1", L"绿茶", 1, 1}});
    enter();
    // Enter without the right leaves the list empty, whereas a click on the button, in the test of
    // the privileges, keeps the old rows and shows a message.
    EXPECT_EQ(0, m_page->List().GetItemCount());
    EXPECT_TRUE(focusIn(*query));
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) SELECT ID,'020401' FROM T_User");
    enter();
    // With the right granted, the two seeded bills of March and the one saved above are listed.
    EXPECT_EQ(3, m_page->List().GetItemCount());
    QTest::keyClick(KeyboardFocus(), Qt::Key_Escape);
    Pump();
    EXPECT_TRUE(m_page->IsWindowVisible()) << "Esc closes nothing";
}

TEST_F(PurBillListTest, PicturesOfBothViews)
{
    ASSERT_NE(nullptr, m_page);
    // A discounted total of 270 on a bill of 300 gives the picture a row where the two amounts
    // differ.
    Exec(L"UPDATE T_Purchase SET DiscountAmount=270 WHERE PurID=" + m_b1);
    Search(L"");
    Picture(m_page->GetSafeHwnd(), "pur_bill_list.png");
    // The layout is checked by code as well: no two controls of the page may overlap.
    EXPECT_TRUE(OverlappingControls(m_page->GetSafeHwnd()).empty());
    Click(m_page->DetailCheck().GetSafeHwnd());
    Pump();
    Picture(m_page->GetSafeHwnd(), "pur_bill_list_detail.png");
}

// The page as the main program gets it from the loaded library.
class PurBillListLoadedTest : public PurWindowTest {
protected:
    void TearDown() override
    {
        // The window goes before the library is unloaded, because its code lives there and a later
        // message would run into unmapped memory. The item is null if loading failed, and the
        // window may already be closed.
        if (m_item && ::IsWindow(m_item->m_hPluginWnd)) ::DestroyWindow(m_item->m_hPluginWnd);
        Pump();
        m_lib.Unload();
        PurWindowTest::TearDown();
    }
    CLoadedPlugin m_lib;
    CPluginItem* m_item = nullptr;
};

TEST_F(PurBillListLoadedTest, ListsTodaysBillsAndOpensOneWithADoubleClick)
{
    // No period is set in this test, so the bill is dated today to fall within the dates the page
    // opens with.
    const CString today = CUtil::GetCurDateTimeString().Left(10);
    const CString id = SaveBill(L"甲供应商", today, {{L"P1", L"绿茶", 3, 10}}, 10);
    ASSERT_TRUE(m_lib.Load("Plugin/Vel.Supplier/VelSupplier.so"));
    m_item = m_lib.LoadItem(m_host.get(), L"FGYSJHL01");
    ASSERT_NE(nullptr, m_item);
    ::MoveWindow(m_item->m_hPluginWnd, 0, 0, 1100, 700, TRUE);
    ::ShowWindow(m_item->m_hPluginWnd, SW_SHOW);
    ASSERT_TRUE(PumpUntilSettled(m_item->m_hPluginWnd));
    CWnd* page = CWnd::FromHandle(m_item->m_hPluginWnd);
    // The page comes from the library, so the test handles it as a plain window: the list is found
    // by its control id and asked for its row count by message.
    CWnd* list = page->GetDlgItem(CPurBillList::IDC_LIST);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(1, static_cast<int>(list->SendMessage(LVM_GETITEMCOUNT)));
    // A double click on the row asks the host for the editor of that bill.
    // The first row lies below the 24-pixel header and is 40 pixels high.
    DoubleClick(list->GetSafeHwnd(), CPoint(200, 24 + 20));
    Pump();
    const std::vector<HostCommandRecord> opens = Commands(101);
    // Exactly one command is expected: the two clicks that make up a double click must not open
    // the editor twice.
    ASSERT_EQ(1u, opens.size());
    EXPECT_EQ(id, opens[0].text4);
}

} // namespace
} // namespace vel::testing
