// The service shop's day ticket, opened from the service-shop card as a user
// does: the day's consumption listed with its total, printed and previewed
// through the main window from the print table.
#include "CustTestFixture.h"

#include "CustomerSeams.h"
#include "VelToolTips.h"
#include "care/CustPrintMer.h"
#include "cards/CustEditDlgMer.h"

namespace vel::testing {
namespace {

// Sets up one customer whose day ticket is opened from the card, then drives the dialog with real
// button clicks. The dialog runs inside a callback given to m_answers beforehand, so the queries,
// the refusals and the printing are checked while the card's command is still being handled.
// Results show up in three places: the list in the dialog, the messages recorded for the main
// window, and the rows left in the print database. The tool tip carries the refusals.
class DayTicketTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        CustWindowTest::SetUp();
        SetValue(L"_VELSOFTVER", L"MER");
        SetValue(L"_SalePrintN", L"1");
        AddCustomer(L"C1", L"美美");
        vel::customer::InstallCustomerSeams();
    }
    // Writes one bill as a header row and a single item row joined by the id, so an id of 1 gives
    // bill XS1 in both tables. Each id may be used once per test.
    void SaleOn(int id, const wchar_t* date, const wchar_t* prod, double price, double count)
    {
        const double amount = price * count;
        CString sql;
        sql.Format(L"INSERT INTO T_Sale(SaleID,BillCode,ClientBillCode,CompanyCode,CompanyName,BillDate,BillAmount,"
                   L"DiscountAmount,GetAmount,BalAmount,OweAmount,RecBillGetAmount,Copies,DiscountRate,IsSystem,CreateDate,"
                   L"FileKey) VALUES (%d,'XS%d','XS%d','C1','美美','%s',%f,%f,%f,0,0,0,1,1,0,'%s 10:11:12','K%d')",
                   id, id, id, date, amount, amount, amount, date, id);
        Exec(sql);
        // The product name is bound instead of formatted into the text, because the test passes a
        // name with an apostrophe that would end an SQL string literal early.
        CDBAdapter::GetInstance()->ExecBound(
            L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,SaleCount,"
            L"SaleShowCount,SalePrice,SaleShowPrice,SaleDiscountPrice,SaleDiscountRate,SaleAmount,Coefficient,Copies,"
            L"IsSystem) VALUES (?,?,'C1','P1','',?,?,?,?,?,?,1,?,1,1,0)",
            {id, CString(L"XS") + CString(std::to_wstring(id).c_str()), prod, count, count, price, price, price, amount});
    }
    // Returns null when the card did not open, so callers check before using it. The card is
    // loaded by customer name, and the test then confirms that it found code C1.
    CCustEditDlgMer* OpenCard()
    {
        auto* card = Open<CCustEditDlgMer>(L"FKHGLXZ02");
        if (!card) return nullptr;
        card->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(L"Modify"), reinterpret_cast<INT_PTR>(L"美美"),
                            reinterpret_cast<INT_PTR>(L""));
        Pump();
        return card;
    }
    // Gives a copy in the order of arrival. Messages add up over the whole test, so a later call
    // also holds the earlier ones.
    std::vector<MainMessage> PrintMessages()
    {
        std::vector<MainMessage> out;
        for (const MainMessage& m : m_mainRec.messages)
            if (m.message == 5031 || m.message == 5032) out.push_back(m);
        return out;
    }
};

TEST_F(DayTicketTest, TheCardsTicketListsTheDayAndPrintsAndPreviewsIt)
{
    const CString today = CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime());
    // Today's bills come to 25 * 2 = 50 and 30 * 1 = 30, hence the total of 80.00. The 2020 bill
    // of 99 would raise it to 179 if the date were not applied.
    SaleOn(1, today, L"面膜'A", 25, 2);
    SaleOn(2, today, L"精油", 30, 1);
    SaleOn(3, L"2020-01-01", L"旧单", 99, 1);
    CCustEditDlgMer* card = OpenCard();
    ASSERT_NE(nullptr, card);
    ASSERT_EQ(CString(L"C1"), card->CustCode());
    // Checked after the command, since a dialog that did not open would skip every check in the
    // callback.
    int opened = 0;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CCustPrintMer*>(d);
        ASSERT_NE(nullptr, dlg);
        ++opened;
        // Listed only on "查询".
        EXPECT_EQ(0, dlg->List().GetItemCount());
        Click(dlg->GetDlgItem(CCustPrintMer::IDC_QUERY)->GetSafeHwnd());
        Pump();
        EXPECT_EQ(2, dlg->List().GetItemCount());
        EXPECT_EQ(CString(L"面膜'A"), dlg->List().GetItemText(0, CCustPrintMer::COL_NAME));
        EXPECT_EQ(CString(L"50.00"), dlg->List().GetItemText(0, CCustPrintMer::COL_AMOUNT));
        EXPECT_EQ(CString(L"合计：80.00"), dlg->TotalText());
        Picture(d->GetSafeHwnd(), "day_ticket.png");
        // No template: refused, nothing written.
        Click(dlg->GetDlgItem(IDOK)->GetSafeHwnd());
        Pump();
        EXPECT_EQ(CString(L"您选择的默认打印模板[美容销售小票58]不存在，请重新选择打印模板！"), ToolTipText());
        EXPECT_TRUE(PrintMessages().empty());
        CopyReport("美容销售小票58");
        EXPECT_EQ(1, CUtil::CheckRptFileExist(L"美容销售小票58"));
        // Drops the tip with the refusal so that its text cannot be taken for a later one.
        CVelToolTips::DestroyInstance();
        Click(dlg->GetDlgItem(IDOK)->GetSafeHwnd());
        Pump();
        // In this dialog the cancel button asks for the preview, message 5032, and leaves the
        // window open for the steps below.
        Click(dlg->GetDlgItem(IDCANCEL)->GetSafeHwnd());
        Pump();
        const std::vector<MainMessage> sent = PrintMessages();
        EXPECT_EQ(2u, sent.size());
        if (sent.size() == 2) {
            EXPECT_EQ(5031u, sent[0].message);
            EXPECT_EQ(5032u, sent[1].message);
        }
        for (const MainMessage& m : sent) {
            EXPECT_EQ(1u, m.wParam);
            EXPECT_EQ(L"美容销售小票58", m.text);
        }
        // Every row carries the day it was bought on.
        CppSQLite3Query rows = CPrintDBAdapter::GetInstance()->ExecQuery(
            L"SELECT group_concat(ProdName||'@'||substr(RecDate,1,10),',') FROM R_SALELISTMER");
        // Two rows after printing and previewing show that the second run did not add to the rows
        // of the first.
        EXPECT_EQ(CString(L"面膜'A@") + today + L",精油@" + today, CString(rows.getStringField(0, L"")));
        // An empty day is refused.
        dlg->Date().SetTime(COleDateTime(2021, 5, 5, 0, 0, 0));
        Click(dlg->GetDlgItem(IDOK)->GetSafeHwnd());
        Pump();
        EXPECT_EQ(CString(L"没有打印数据,无法启动打印！"), ToolTipText());
        // The count stays at the two messages sent before, so the empty day reached neither
        // printing nor preview.
        EXPECT_EQ(2u, PrintMessages().size());
        d->EndDialog(IDCLOSE);
    });
    // The callback has to be registered by now: the dialog opens and ends within this call, and
    // the counter is read right after it.
    card->SendMessage(CCustEditDlgMer::MSG_COMMAND, 109, 0);
    EXPECT_EQ(1, opened);
}

} // namespace
} // namespace vel::testing
