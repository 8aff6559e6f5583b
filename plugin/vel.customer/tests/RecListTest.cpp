// The receivables list of a customer: its five kinds of rows and totals,
// the due-only filter, the links, the merged receipt and the export.
#include "CustTestFixture.h"

#include "ExportUi.h"
#include "FileSystem.h"
#include "SpreadsheetFile.h"
#include "VelRecListDlg.h"
#include "VelRecepts.h"

namespace vel::testing {
namespace {

// Each test drives the page as a user would. SetUp seeds the books and opens it, Query fills in
// the conditions and runs them, and Codes or SumText reads back what is shown. All of them work on
// m_page, so SetUp must have succeeded first.
class RecListTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        CustWindowTest::SetUp();
        Exec(L"DELETE FROM T_Customer");
        AddCustomer(L"C1", L"顾客", 290, 100, 0);
        AddCustomer(L"C2", L"空客", 0, 0, 0);
        // Up to mid June this bills 100 + 250 + 50 + 40 = 440 with 50 received, so 390 is owed.
        // XS0004 is dated after both query dates and must stay out. Only the two sale bills get
        // payment days.
        Seed({L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,CompanyCode,CompanyName,IsSystem,BillAmount,DiscountAmount,"
              L"Copies,DiscountRate,GetAmount,OweAmount) VALUES (1,'QCXSD0001','2024-01-01','C1','顾客',1,100,100,1,1,0,100),"
              L"(2,'XS0002','2024-05-01','C1','顾客',0,250,250,1,1,50,200),(3,'XS0003','2024-05-30','C1','顾客',0,50,50,1,1,0,50),"
              L"(4,'XS0004','2024-07-01','C1','顾客',0,9,9,1,1,0,9)",
              L"INSERT INTO T_BillExtend(BillID,CurName,PaymentTime) VALUES ('XS0002','',10),('XS0003','',10)",
              L"INSERT INTO T_CustSerCard(CSCID,CustID,BillCode,ProdID,StartDate,SalePrice,DiscountPrice,GetAmount,OweAmount)"
              L" VALUES ('CARD1','C1','KK0001','P1','2024-03-01',40,40,0,40)",
              L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount,RecDate) VALUES "
              L"('SKD0009','0','XS0002',1,'C1','顾客',50,'2024-05-02')",
              L"INSERT INTO T_Receipts(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,RecAmount,"
              L"RecDate,AccountID,AccountName,Remark) VALUES ('SKD0009','2','XS0002',1,'C1','顾客',2,50,'2024-05-02',1,'现金','现付')"});
        m_page = Open<CVelRecListDlg>(L"FYSK01");
        ASSERT_NE(nullptr, m_page);
    }
    // SendMessage returns after the query has run, so the list can be read at once. A failed
    // assertion in here leaves only this helper, not the calling test.
    void Query(const wchar_t* name, const wchar_t* date, bool due)
    {
        m_page->Customer().SetWindowTextW(name);
        m_page->Date().SetTime(CUtil::CString2COleDateTime(date));
        auto* box = dynamic_cast<CVelCheckBox*>(m_page->GetDlgItem(CVelRecListDlg::IDC_DUE));
        ASSERT_NE(nullptr, box);
        box->SetCheck(due ? 1 : 0);
        m_page->SendMessage(WM_COMMAND, CVelRecListDlg::IDC_QUERY, 0);
    }
    // Joins kind and bill code of each row in display order, so comparing the result checks the
    // sorting as well as the content.
    std::vector<CString> Codes()
    {
        std::vector<CString> out;
        for (int i = 0; i < m_page->List().GetItemCount(); ++i)
            out.push_back(m_page->List().GetItemText(i, 1) + L":" + m_page->List().GetItemText(i, 3));
        return out;
    }
    CVelRecListDlg* m_page = nullptr;
};

TEST_F(RecListTest, ListsEveryKindUpToTheDateWithItsTotals)
{
    Query(L"顾客", L"2024-06-15", false);
    EXPECT_EQ((std::vector<CString>{L"期初:QCXSD0001", L"销售:XS0002", L"销售:XS0003", L"开卡:KK0001"}), Codes());
    EXPECT_EQ(CString(L"合计"), m_page->SumText(0));
    EXPECT_EQ(CString(L"440.00"), m_page->SumText(5));
    EXPECT_EQ(CString(L"50.00"), m_page->SumText(6));
    EXPECT_EQ(CString(L"应收：390.00"), m_page->SumText(7));
    // XS0002 was seeded with an empty currency name, yet the list has to show the default.
    EXPECT_EQ(CString(L"人民币"), m_page->List().GetItemText(1, 4));
    Picture(m_page->GetSafeHwnd(), "customer_receivables.png");
    // Only bills past their ten payment days on the date (XS0003 is six days old, XS0004 not yet made).
    Query(L"顾客", L"2024-06-05", true);
    // XS0002 falls due on 11 May and XS0003 on 9 June, so on 5 June only the first is late. The
    // opening debt and the card have no payment days and still count as due.
    EXPECT_EQ((std::vector<CString>{L"期初:QCXSD0001", L"销售:XS0002", L"开卡:KK0001"}), Codes());
    // Nothing owed: zeros.
    Query(L"空客", L"2024-06-15", false);
    EXPECT_EQ(0, m_page->List().GetItemCount());
    EXPECT_EQ(CString(L"应收：0.00"), m_page->SumText(7));
    // No such customer.
    Query(L"无名", L"2024-06-15", false);
    EXPECT_EQ(CString(L"请选择客户！"), m_page->LastMessage());
}

TEST_F(RecListTest, LinksOpenTheBillOrItsReceipts)
{
    Query(L"顾客", L"2024-06-15", false);
    // The message carries the row and then the column: column 8 is the link to the bill, column 9
    // the one to its receipts.
    m_page->SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 1, 8);
    ASSERT_EQ(1u, m_host.commands.size());
    EXPECT_EQ((std::vector<std::wstring>{L"FKHXSD02", L"2", L"", L""}), m_host.commands[0].texts);
    m_page->SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 0, 8);
    EXPECT_EQ(CString(L"修改客户期初欠款自动产生，不能查看！"), m_page->LastMessage());
    // Still one command, so the refused opening row sent nothing to the host.
    EXPECT_EQ(1u, m_host.commands.size());
    // Starts at -1 so that a dialog that never opened differs from one with an empty list.
    int rows = -1;
    CString account;
    m_answers->Dialog([&](CDialog* d) {
        auto* r = dynamic_cast<CVelRecepts*>(d);
        ASSERT_NE(nullptr, r);
        rows = r->List().GetItemCount();
        if (rows > 0) account = r->List().GetItemText(0, 3);
        d->EndDialog(IDCANCEL);
    });
    m_page->SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, 1, 9);
    EXPECT_EQ(1, rows);
    EXPECT_EQ(CString(L"现金"), account);
}

TEST_F(RecListTest, MergedReceiptAndExport)
{
    Query(L"顾客", L"2024-06-15", false);
    CString title;
    m_answers->Dialog([&](CDialog* d) {
        d->GetWindowText(title);
        d->EndDialog(IDCANCEL);
    });
    m_page->SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
    EXPECT_EQ(CString(L"客户还款-顾客"), title);
    // The dialog was cancelled, and the list must be filled all the same.
    EXPECT_EQ(4, m_page->List().GetItemCount()) << "queried again";

    std::vector<CString> opened;
    CExportUi::saveDialog = [this](const CString& def, const CString&, const CString&, CString& path) {
        path = Folder() + L"/" + def;
        return 1;
    };
    // The hook captures a local by reference and must not outlive this test. The value 42 follows
    // the ShellExecute convention, where results above 32 mean success.
    CExportUi::shellOpen = [&](const CString& path) -> INT_PTR {
        opened.push_back(path);
        return 42;
    };
    m_page->SendMessage(CVelToolBar::MSG_COMMAND, 102, 0);
    // Comes before the assertions, since a failing one would return with the hooks still in place.
    CExportUi::Reset();
    ASSERT_EQ(1u, opened.size());
    vel::office::Book book;
    ASSERT_TRUE(vel::office::ReadBook(vel::NativePath(opened[0]), book));
    ASSERT_FALSE(book.sheets.empty());
    const vel::office::Sheet& s = book.sheets[0];
    ASSERT_NE(nullptr, s.At(1, 7));
    EXPECT_EQ(L"应收款", s.At(1, 7)->text);
    ASSERT_NE(nullptr, s.At(3, 7));
    // The second bill stands in sheet row 3, below the headings in row 1. Its 250 - 50 = 200 is
    // compared as a number, so a cell exported as text would fail.
    EXPECT_EQ(200.0, s.At(3, 7)->number);
}

} // namespace
} // namespace vel::testing
