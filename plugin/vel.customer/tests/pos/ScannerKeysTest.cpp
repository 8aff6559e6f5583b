// The keyboard cashier worked as at a counter: a scanner types each code
// with Enter, the cashier presses the function keys and types into the
// dialogs they open. Every key is pressed on the focused native widget.
#include "PosFixture.h"

#include "pos/SalePosBillDialogs.h"
#include "pos/SalePosReceiveDlg.h"

#include <algorithm>
#include <string>

namespace vel::testing {
namespace {

using ScannerKeysTest = PosTest;

TEST_F(ScannerKeysTest, ScansAndFunctionKeysSellABill)
{
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    const CString code = pos->BillCode();
    pos->CodeEdit().SetFocus();
    Pump();
    ASSERT_EQ(pos->CodeEdit().GetSafeHwnd(), ::GetFocus());

    // One barcode scanned twice is one line of two; the code edit is ready again each time.
    ScanKeys("6901001");
    EXPECT_EQ(CString(L"3.00"), pos->TotalAmount());
    ScanKeys("6901001");
    ASSERT_EQ(1, pos->List().GetItemCount());
    EXPECT_EQ(CString(L"2.00"), pos->CellText(0, 4));
    EXPECT_EQ(CString(L"6.00"), pos->CellText(0, 12));
    EXPECT_EQ(CString(L""), pos->CodeEdit().GetWindowStr());
    // A scale's code: 1.500 kg of the product coded 12345.
    ScanKeys("2012345015006");
    ScanKeys("6901002");
    ASSERT_EQ(3, pos->List().GetItemCount());
    EXPECT_EQ(CString(L"1.50"), pos->CellText(1, 4));
    EXPECT_EQ(CString(L"15.00"), pos->CellText(1, 12));

    // F6: the selected line's count; F4: the member; F2: the line's discounted price.
    pos->SelectRow(2);
    TypeIntoDialog<CSalePosBillItemModify>("4", {Qt::Key_Return});
    PressKey(Qt::Key_F6);
    EXPECT_EQ(CString(L"4.00"), pos->CellText(2, 4));
    EXPECT_EQ(CString(L"80.00"), pos->CellText(2, 12));
    // The typed number opens the list of members; Enter takes the highlighted one, Enter again the dialog.
    TypeIntoDialog<CSalePosBillVipCard>("13900001111", {Qt::Key_Return, Qt::Key_Return}, [](CSalePosBillVipCard& d) {
        EXPECT_TRUE(d.Selector().IsListShown());
    });
    PressKey(Qt::Key_F4);
    pos->SelectRow(2);
    TypeIntoDialog<CSalePosBillItemModify>("19.75", {Qt::Key_Return});
    PressKey(Qt::Key_F2);
    EXPECT_EQ(CString(L"98.75%"), pos->CellText(2, 11));
    EXPECT_EQ(CString(L"79.00"), pos->CellText(2, 12));
    EXPECT_EQ(CString(L"100.00"), pos->TotalAmount());

    // F9 opens the payment; the amount typed shows the change, F5 checks out.
    CString change;
    TypeIntoDialog<CSalePosReceiveDlg>("120", {Qt::Key_F5}, [&](CSalePosReceiveDlg& pay) {
        pay.GetDlgItem(CSalePosReceiveDlg::IDC_CHANGE)->GetWindowText(change);
    });
    pos->CodeEdit().SetFocus();
    PressKey(Qt::Key_F9);
    EXPECT_EQ(CString(L"20.00"), change);

    EXPECT_EQ(1, Num(L"SELECT count(*) FROM T_Sale"));
    EXPECT_EQ(code, Scalar(L"SELECT BillCode FROM T_Sale"));
    EXPECT_EQ(CString(L"张三"), Scalar(L"SELECT CompanyName FROM T_Sale"));
    EXPECT_DOUBLE_EQ(100, Num(L"SELECT BillAmount FROM T_Sale"));
    EXPECT_EQ(1, Num(L"SELECT count(*) FROM T_SaleList WHERE SaleContent='可乐'"));
    EXPECT_DOUBLE_EQ(2, Num(L"SELECT SaleCount FROM T_SaleList WHERE SaleContent='可乐'"));
    EXPECT_DOUBLE_EQ(8, Num(L"SELECT CurStock FROM T_Prod WHERE ProdID='PA'"));
    EXPECT_DOUBLE_EQ(8.5, Num(L"SELECT CurStock FROM T_Prod WHERE ProdID='PS'"));
    // A new bill waits, its code edit ready for the next scan.
    EXPECT_EQ(0, pos->List().GetItemCount());
    EXPECT_NE(code, pos->BillCode());
}

// The member box (F4) as a cashier and a card reader use it: the member is
// found by an issued card's number and by the mobile number his card keeps,
// a Return with the list open keeps what was typed instead of the list's
// first row, and a miss keeps the box open with its text for another try.
TEST_F(ScannerKeysTest, TheMemberBoxFindsCardAndMobileAndKeepsWhatWasTyped)
{
    // Ordered by initials, 大王芳 is the list's first row for 王芳.
    AddCustomer(L"M2", L"大王芳", 0, 0, 0, L"", L"", L"dwf");
    AddCustomer(L"M3", L"王芳", 0, 0, 0, L"", L"", L"wf");
    Exec(L"UPDATE T_Customer SET Email='13700002222' WHERE CustCode='M3'");
    AddCard(L"C9", L"VIP7001", 100, L""); // issued to 张三
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    auto member = [pos] {
        CString name;
        pos->GetDlgItem(CSalePosBill::IDC_CUST)->GetWindowText(name);
        return name;
    };
    ScanKeys("6901001");
    // Typed as a cashier types: a Chinese name through the input method,
    // digits and letters as keys (a card reader types them so too).
    auto typeInBox = [](const wchar_t* text) {
        const std::wstring t(text);
        if (std::any_of(t.begin(), t.end(), [](wchar_t c) { return c > 0x7f; })) CommitInput(text, L"x");
        else QTest::keyClicks(KeyboardFocus(), QString::fromWCharArray(text));
        Pump();
    };
    const struct {
        const wchar_t* typed;
        const wchar_t* member;
    } cases[] = {
        {L"王芳", L"王芳"},
        {L"VIP7001", L"张三"},
        {L"13700002222", L"王芳"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.typed).ToUtf8());
        bool listShown = false;
        m_answers->Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CSalePosBillVipCard*>(d);
            ASSERT_NE(nullptr, dlg);
            ASSERT_TRUE(PumpUntilKeyboardAt(dlg->Selector().GetEdit().m_hWnd));
            typeInBox(c.typed);
            listShown = dlg->Selector().IsListShown() != 0;
            QTest::keyClick(KeyboardFocus(), Qt::Key_Return);
            Pump();
            CloseIfLeftOpen(d->m_hWnd, "Return left the member box open");
        });
        pos->CodeEdit().SetFocus();
        PressKey(Qt::Key_F4);
        EXPECT_EQ(CString(c.member), member()) << "list shown: " << listShown << ", tip: " << ToolTipText().ToUtf8();
    }
    // A miss: the box stays with its text; the cashier cancels.
    CString kept;
    bool open = false;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CSalePosBillVipCard*>(d);
        ASSERT_NE(nullptr, dlg);
        ASSERT_TRUE(PumpUntilKeyboardAt(dlg->Selector().GetEdit().m_hWnd));
        typeInBox(L"无此人");
        QTest::keyClick(KeyboardFocus(), Qt::Key_Return);
        Pump();
        open = ::IsWindow(d->m_hWnd) && ::IsWindowVisible(d->m_hWnd);
        if (open) dlg->Selector().GetWindowTextW(kept);
        if (open) Click(d->GetDlgItem(IDCANCEL)->GetSafeHwnd());
        CloseIfLeftOpen(d->m_hWnd, "cancel left the member box open");
    });
    pos->CodeEdit().SetFocus();
    PressKey(Qt::Key_F4);
    EXPECT_TRUE(open) << "a miss closed the member box";
    EXPECT_EQ(CString(L"无此人"), kept);
    EXPECT_EQ(CString(L"该客户（会员）不存在，请重新输入！"), ToolTipText());
    EXPECT_EQ(CString(L"王芳"), member()) << "a miss changed the bill's member";
}

// The page opened as the main window shows it (it is given the focus):
// a scanner's first scan lands in the code box without a click, and so does
// the first scan after a finished sale.
TEST_F(ScannerKeysTest, TheCodeBoxHasTheKeyboardWhenTheCashierOpensAndAfterEachSale)
{
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    pos->SetFocus();
    Pump();
    EXPECT_EQ(pos->CodeEdit().GetSafeHwnd(), ::GetFocus());
    ScanKeys("6901001");
    ASSERT_EQ(1, pos->List().GetItemCount()) << "the first scan is a line";

    TypeIntoDialog<CSalePosReceiveDlg>("10", {Qt::Key_F5});
    PressKey(Qt::Key_F9);
    ASSERT_EQ(1, Num(L"SELECT count(*) FROM T_Sale"));
    ASSERT_EQ(0, pos->List().GetItemCount());
    EXPECT_EQ(pos->CodeEdit().GetSafeHwnd(), ::GetFocus()) << "the code box again";
    ScanKeys("6901002");
    ASSERT_EQ(1, pos->List().GetItemCount()) << "the next customer's first scan is a line";
    EXPECT_EQ(CString(L"20.00"), pos->TotalAmount());
}

// Keys that must not leave the counter: Escape keeps the cashier open,
// Delete takes the selected line off, F12 starts the bill afresh.
TEST_F(ScannerKeysTest, EscapeStaysDeleteAndF12ClearLines)
{
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    pos->CodeEdit().SetFocus();
    Pump();
    ScanKeys("6901001");
    ScanKeys("6901002");
    ASSERT_EQ(2, pos->List().GetItemCount());
    PressKey(Qt::Key_Escape);
    EXPECT_TRUE(pos->IsWindowVisible());
    pos->SelectRow(0);
    pos->CodeEdit().SetFocus();
    PressKey(Qt::Key_Delete);
    ASSERT_EQ(1, pos->List().GetItemCount());
    EXPECT_EQ(CString(L"6901002"), pos->CellText(0, 2));
    PressKey(Qt::Key_F12);
    EXPECT_EQ(0, pos->List().GetItemCount());
    EXPECT_EQ(CString(L"0.00"), pos->TotalAmount());
}

// The cashier searching by name types it in Chinese through an input
// method: the committed word opens the list on the matching products, one
// of which is then put on the bill.
TEST_F(ScannerKeysTest, ANameCommittedByAnInputMethodFindsTheProduct)
{
    AddProd(L"PC", L"可乐大瓶", L"6901011", 6);
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    pos->SendMessage(WM_COMMAND, MAKEWPARAM(CSalePosBill::IDC_NAMEMODE, BN_CLICKED), 0);
    ASSERT_EQ(0, pos->EntryMode());
    CVelSelectWnd& search = pos->Selector();
    search.GetEdit().SetFocus();
    ASSERT_TRUE(PumpUntilKeyboardAt(search.GetEdit().m_hWnd));

    CommitInput(L"可乐", L"kele");
    ASSERT_TRUE(PumpUntil([&] { return search.IsListShown() != 0; }, kEventBoundMs)) << "no list for the committed name";
    CVelListCtrl& grid = search.GetDropWnd().Grid();
    std::vector<CString> names;
    for (int i = 0; i < grid.GetItemCount(); ++i) {
        CString row;
        for (int c = 0; c < 6; ++c) row += grid.GetItemText(i, c) + L"|";
        names.push_back(row);
    }
    ASSERT_EQ(2u, names.size());
    for (const CString& n : names) EXPECT_GE(n.Find(L"可乐"), 0) << n.ToUtf8();
    // Enter belongs to the code edit here: the product is touched in the list.
    const int row = names[0].Find(L"可乐大瓶") >= 0 ? 1 : 0;
    CRect item;
    grid.CListCtrl::GetItemRect(row, &item, LVIR_BOUNDS);
    Click(grid.m_hWnd, CPoint(item.left + 20, item.CenterPoint().y));
    ASSERT_TRUE(PumpUntil([&] { return pos->List().GetItemCount() == 1; }, kEventBoundMs));
    EXPECT_EQ(CString(L"6901001"), pos->CellText(0, 2));
    EXPECT_EQ(CString(L"3.00"), pos->TotalAmount());
}

} // namespace
} // namespace vel::testing
