// Each check of a purchase bill's save, in its order, refusing with its
// message and writing nothing; a bill whose product was deleted meanwhile;
// what the editor does with text that is no bill-line record.
#include "PurEditorFixture.h"

#include <functional>

namespace vel::testing {
namespace {

using namespace vel::purbill;

// Where a refusal is expected to appear; the switch after Save() uses it to pick which text to
// read back.
enum class Shown { Tip, Popup, Box };

// One way to spoil a bill that would otherwise save. The message is compared as a whole, so
// amounts and punctuation in it count.
struct CheckCase {
    const char* what;
    // Takes the base fixture because the derived one is declared further down. The lambdas cast it
    // back, which holds as long as the table is run only from a PurSaveChecksTest.
    std::function<void(PurEditorTest&, CSuppInStockDlg&)> act;
    const wchar_t* message;
    Shown shown;
};

// The lambdas reach the helpers through a PurSaveChecksTest reference, and C++ refuses protected
// access that way from the test class derived from it. Hence the public using declarations and the
// accessor.
class PurSaveChecksTest : public PurEditorTest {
public:
    using PurEditorTest::Exec;
    using PurEditorTest::SplitAmount;
    using PurEditorTest::TypeInto;
    using PurEditorTest::UseBalance;
    ScriptedAnswers& Answers() { return *m_answers; }
};

TEST_F(PurSaveChecksTest, EachCheckRefusesWithItsMessageAndWritesNothing)
{
    CSuppInStockDlg& page = OpenEditor();
    const CheckCase cases[] = {
        {"locked period",
         [](PurEditorTest& t, CSuppInStockDlg&) {
             static_cast<PurSaveChecksTest&>(t).Exec(L"INSERT INTO T_MonthBalance(BalID,BillType,BalDate) VALUES ('L1',2,'2099-01-01')");
         },
         L"单据已锁定，不能修改！", Shown::Tip},
        {"no supplier", [](PurEditorTest&, CSuppInStockDlg& p) { p.Supplier().SetWindowTextW(L""); }, L"请输入供应商名称！",
         Shown::Popup},
        {"zero discount answered No",
         [](PurEditorTest& t, CSuppInStockDlg& p) {
             static_cast<PurSaveChecksTest&>(t).TypeInto(p.Amount(CSuppInStockDlg::IDC_RATE), L"0");
             // Given before Save() runs, because the box comes up inside it. Here 2 declines; the
             // later test accepts with 1.
             static_cast<PurSaveChecksTest&>(t).Answers().ShowMessageBox(2);
         },
         L"单据折扣率为零,是否要继续保存？", Shown::Box},
        {"more balance than the supplier holds",
         [](PurEditorTest& t, CSuppInStockDlg& p) {
             // 40 paid plus 60 from the balance makes exactly 100, so the bill itself adds up and
             // only the supplier's deposit of 50 is exceeded.
             static_cast<PurSaveChecksTest&>(t).TypeInto(p.Amount(CSuppInStockDlg::IDC_PAID), L"40");
             p.Extension(CSuppInStockDlg::IDC_BALBTN).SetItemValue(L"BalAmount", L"60", false);
         },
         L"扣余额不能大于供应商总余额！", Shown::Popup},
        {"negative balance",
         [](PurEditorTest&, CSuppInStockDlg& p) { p.Extension(CSuppInStockDlg::IDC_BALBTN).SetItemValue(L"BalAmount", L"-5", false); },
         L"扣余额不能为负数！", Shown::Popup},
        {"paid more than the bill, answered Cancel",
         [](PurEditorTest& t, CSuppInStockDlg& p) {
             static_cast<PurSaveChecksTest&>(t).TypeInto(p.Amount(CSuppInStockDlg::IDC_PAID), L"120");
             static_cast<PurSaveChecksTest&>(t).Answers().ShowMessageBox(2);
         },
         L"付款总金额[120.00]大于单据金额[100.00]，是否继续？", Shown::Box},
        {"split over two accounts not adding up",
         [](PurEditorTest& t, CSuppInStockDlg&) {
             // 60 + 30 = 90 against the 100 paid.
             static_cast<PurSaveChecksTest&>(t).SplitAmount(0, L"60");
             static_cast<PurSaveChecksTest&>(t).SplitAmount(1, L"30");
         },
         L"多账户付款金额和实付金额不一致，请修改！", Shown::Tip},
        {"no line with a product",
         [](PurEditorTest&, CSuppInStockDlg& p) {
             // The clear command is given no row number, so the row is selected first.
             p.Grid().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
             p.OnLineCommand(CSuppInStockDlg::ID_CLEAR_ROW);
         },
         L"请先点“添加行”来增加一行货品进货明细！", Shown::Tip},
        {"product deleted meanwhile",
         [](PurEditorTest& t, CSuppInStockDlg&) {
             // Status 0 marks the product as deleted. It is set after the line was entered, so the
             // editor already holds a product that is gone by the time of saving.
             static_cast<PurSaveChecksTest&>(t).Exec(L"UPDATE T_Prod SET Status='0' WHERE ProdID='P1'");
         },
         L"第【1】行货品已经删除！|", Shown::Popup},
    };
    // The cases share one page and one database, so each pass builds a fresh bill, spoils it, and
    // undoes its traces at the end.
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        page.ToolCommand(101);
        ChooseSupplier(L"甲供应商");
        SendLine(-1, Line(L"茶", L"P1", 10, 10));
        // Proves the starting bill is the intended 10 x 10 before it is spoiled; otherwise a
        // refusal could have some other cause.
        ASSERT_EQ(CString(L"100.00"), page.Amount(CSuppInStockDlg::IDC_PAID).GetWindowStr());
        c.act(*this, page);
        // The lock date is read when a bill loads.
        if (std::string(c.what) == "locked period") {
            // Command 101 starts a new bill, so the supplier and the line must be entered again,
            // or the save could be refused for lacking them.
            page.ToolCommand(101);
            ChooseSupplier(L"甲供应商");
            SendLine(-1, Line(L"茶", L"P1", 10, 10));
        }
        // Drops both tip windows so that a text left from the previous case cannot pass for this
        // one's.
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        const size_t boxes = m_answers->MessageTexts().size();
        Save();
        switch (c.shown) {
        case Shown::Tip: EXPECT_EQ(CString(c.message), ToolTipText()); break;
        case Shown::Popup: EXPECT_EQ(CString(c.message), PopupText()); break;
        case Shown::Box:
            // Exactly one new box may have opened. The assertion also keeps back() from reading an
            // empty list or an older message.
            ASSERT_EQ(boxes + 1, m_answers->MessageTexts().size());
            EXPECT_EQ(CString(c.message), m_answers->MessageTexts().back());
            break;
        }
        // An id of 0 means the bill is still unsaved.
        EXPECT_EQ(CString(L"0"), page.PurID());
        EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Purchase"));
        // Restricted to type 2 because the fixture's own deposit is a receipt of type 18.
        EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Receipts WHERE BillType=2"));
        EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='记进货'"));
        EXPECT_EQ(CString(L"0"), Scalar(L"SELECT printf('%g',CurStock) FROM T_Prod WHERE ProdID='P1'"));
        // A lock row left behind would refuse the following cases too, and a product left deleted
        // would spoil their lines.
        Exec(L"DELETE FROM T_MonthBalance; DELETE FROM T_Log; UPDATE T_Prod SET Status='1'");
        page.Splitter()->ShowWindow(SW_HIDE);
    }
    // The unspoiled bill must go through, which shows that the refusals came from the cases and
    // not from the bill they share.
    page.ToolCommand(101);
    ChooseSupplier(L"甲供应商");
    SendLine(-1, Line(L"茶", L"P1", 10, 10));
    // With every check passed the same bill saves, its fee paid from its account.
    Save();
    EXPECT_EQ(CString(L"单据保存成功！"), ToolTipText());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Purchase"));
}

TEST_F(PurSaveChecksTest, AFeeWithoutItsAccountOpensTheFeePanel)
{
    // A fee field of purchase bills.
    Exec(L"INSERT INTO T_BillExtendSet(BillType,PageType,FieldKey,Caption,DataType,DecimalDot,IsFee,IsShow) VALUES "
         L"('进货单',3,'Fee1','运费','小数','2','1',1)");
    CSuppInStockDlg& page = OpenEditor();
    ChooseSupplier(L"甲供应商");
    SendLine(-1, Line(L"茶", L"P1", 10, 10));
    CBillExtendWnd& fees = page.Extension(CSuppInStockDlg::IDC_FEEBTN);
    // The same field is written twice: first its amount of 5, then, with the flag set, an empty
    // account.
    fees.SetItemValue(L"Fee1", L"5", false);
    fees.SetItemValue(L"Fee1", L"", true);
    Save();
    EXPECT_EQ(CString(L"请选择费用账户！"), ToolTipText());
    EXPECT_TRUE(fees.IsWindowVisible());
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Purchase"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='记进货'"));
}

TEST_F(PurSaveChecksTest, AZeroDiscountAnsweredYesAndAPureReturnBillSave)
{
    CSuppInStockDlg& page = OpenEditor();
    ChooseSupplier(L"甲供应商");
    SendLine(-1, Line(L"茶", L"P1", 10, 10));
    TypeInto(page.Amount(CSuppInStockDlg::IDC_RATE), L"0");
    // 100 at a rate of 0 leaves nothing to pay.
    EXPECT_EQ(CString(L"0.00"), page.Amount(CSuppInStockDlg::IDC_PAID).GetWindowStr());
    m_answers->ShowMessageBox(1);
    Save();
    ASSERT_NE(CString(L"0"), page.PurID());
    // BillAmount keeps the 100 before discount; DiscountAmount is what remains after it.
    EXPECT_EQ(Of(page.PurID(), L"printf('%g|%g|%g',BillAmount,DiscountAmount,DiscountRate)"), L"100|0|0");
    // All lines negative: goods back to the supplier; any payment asks.
    page.ToolCommand(101);
    ChooseSupplier(L"甲供应商");
    SendLine(-1, Line(L"茶", L"P1", -3, 10));
    EXPECT_EQ(CString(L"-30.00"), page.Amount(CSuppInStockDlg::IDC_PAID).GetWindowStr());
    TypeInto(page.Amount(CSuppInStockDlg::IDC_PAID), L"5");
    m_answers->ShowMessageBox(1);
    Save();
    EXPECT_EQ(CString(L"付款总金额[5.00]大于单据金额[-30.00]，是否继续？"), m_answers->MessageTexts().back());
    ASSERT_NE(CString(L"0"), page.PurID());
    // The first bill brought in 10 and the return took out 3.
    EXPECT_EQ(Scalar(L"SELECT printf('%g',CurStock) FROM T_Prod WHERE ProdID='P1'"), L"7");
}

TEST_F(PurSaveChecksTest, ALineWhoseProductWasDeletedIsShownAndRefusedNotDropped)
{
    OpenEditor();
    ASSERT_NE(CString(L"0"), SaveSimpleBill());
    SendLine(-1, Line(L"手机", L"P3", 1, 1000));
    Save();
    ASSERT_EQ(2, m_page->Lines().RowCount());
    // A changed bill is stored anew.
    const CString id = m_page->PurID();
    // The phone is deleted; the bill still shows its line.
    Exec(L"UPDATE T_Prod SET Status='0' WHERE ProdID='P3'");
    // With a bill id as the last argument, command 101 loads that stored bill instead of starting
    // a new one.
    m_page->OnHostCommand(101, 0, 0, 0, reinterpret_cast<INT_PTR>(id.GetString()));
    ASSERT_EQ(2, m_page->Lines().RowCount());
    EXPECT_EQ(CString(L"手机"), m_page->Lines().Cell(1, COL_NAME));
    // Changes the reloaded bill, and 30 stays below its 1040, so no overpayment question gets in
    // the way.
    TypeInto(m_page->Amount(CSuppInStockDlg::IDC_PAID), L"30");
    Save();
    EXPECT_EQ(CString(L"第【2】行货品已经删除！|"), PopupText());
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_PurchaseList WHERE PurID=" + id));
    // 4 x 10 + 1 x 1000 = 1040 as first paid, not the 30 just typed.
    EXPECT_EQ(CString(L"1040"), Of(id, L"printf('%g',GetAmount)")) << "the stored bill is unchanged";
}

TEST_F(PurSaveChecksTest, TextThatIsNoBillLineRecordAddsAndReplacesNothing)
{
    CSuppInStockDlg& page = OpenEditor();
    SendLine(-1, Line(L"茶", L"P1", 2, 10));
    for (const wchar_t* text : {L"", L"not json", L"{\"SaleContent\":\"茶\",\"ProdID\":\"P1\"}", L"[]", L"[\"茶\"]", L"[1,2]",
                                L"[{\"SaleContent\":\"茶\"", L"null"}) {
        SCOPED_TRACE(CString(text).ToUtf8());
        // Row -1 adds a line and row 0 replaces the existing one; both paths must turn the text
        // down.
        for (WPARAM row : {static_cast<WPARAM>(-1), static_cast<WPARAM>(0)}) {
            EXPECT_EQ(0, page.SendMessage(CSuppInStockDlg::MSG_LINE, row, reinterpret_cast<LPARAM>(text)));
            ASSERT_EQ(1, page.Lines().RowCount());
            EXPECT_EQ(CString(L"2.00"), page.Lines().Cell(0, COL_SHOWCOUNT));
            EXPECT_EQ(CString(L"茶"), page.Lines().Cell(0, COL_NAME));
        }
        // The message for several lines at once must refuse the same texts.
        EXPECT_EQ(0, page.SendMessage(CSuppInStockDlg::MSG_LINES, 0, reinterpret_cast<LPARAM>(text)));
        EXPECT_EQ(1, page.Lines().RowCount());
    }
    // Still 2 x 10.
    EXPECT_EQ(CString(L"20.00"), page.TotalAmount());
}

} // namespace
} // namespace vel::testing
