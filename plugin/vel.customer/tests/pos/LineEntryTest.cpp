// Lines of the keyboard cashier: assembled products, unknown and scale
// codes, serial numbers, top sellers and deleting; and the payment dialog's
// refusals of cards and amounts.
#include "PosFixture.h"

#include "CustomerBLL.h"

#include "pos/SalePosBillDialogs.h"
#include "pos/SalePosReceiveDlg.h"

namespace vel::testing {
namespace {

// Works the cashier and its payment dialog through window messages, then compares the text in the
// list cells with hand-computed values from the products in PosTest. A modal dialog blocks the
// call that opens it, so its answer must be queued (Serials, PickMember, m_answers->Dialog) before
// the key or scan that brings it up.
class LineEntryTest : public PosTest {
protected:
    void Scan(CSalePosBill& pos, const wchar_t* code) { PosTest::Scan(pos, code); }
    // Returns the shown text of one column, top row first. Comparing the whole vector therefore
    // checks the number of rows and their order as well as the values; an empty bill gives an
    // empty vector.
    std::vector<CString> Column(CSalePosBill& pos, int col)
    {
        std::vector<CString> v;
        for (int r = 0; r < pos.List().GetItemCount(); ++r) v.push_back(pos.CellText(r, col));
        return v;
    }
};

TEST_F(LineEntryTest, CodesBecomeLinesOrTips)
{
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    // An assembled product is sold as its parts.
    Scan(*pos, L"6901010");
    // The fixture's T_ProdBOM rows make 6901010 out of two PA and one PB, so one scan gives two
    // lines and 2 * 3 + 1 * 20 = 26.00. The assembled product's own price of 30 plays no part.
    EXPECT_EQ((std::vector<CString>{L"可乐", L"面包"}), Column(*pos, 1));
    EXPECT_EQ((std::vector<CString>{L"2.00", L"1.00"}), Column(*pos, 4));
    // Unknown codes add nothing, also right after an assembled product.
    struct Miss {
        // The second code has the form of a scale code, but its product part, 99999, belongs to no
        // product. It must end in the same tip as a plain unknown code.
        const wchar_t* code;
    } const misses[] = {{L"NOPE"}, {L"2099999012340"}};
    for (const Miss& m : misses) {
        Scan(*pos, m.code);
        EXPECT_EQ(CString(L"名称或条码为【") + m.code + L"】的数据不存在！", ToolTipText());
        EXPECT_EQ(2, pos->List().GetItemCount()) << CString(m.code).ToUtf8();
    }
    // Serial numbers: cleaned, counted, never merged; none means no line.
    Serials(L"A1，，A2； ");
    // The full-width commas, the empty entry between them, the semicolon and the trailing space
    // all disappear: two serials remain, stored as A1,A2, so the count is 2 and the amount 2 *
    // 1000.
    Scan(*pos, L"6901009");
    Serials(L"B7");
    Scan(*pos, L"6901009");
    // Null cancels the serials dialog, so this third scan of the same product shows the tip and
    // the bill stays at four lines.
    Serials(nullptr);
    Scan(*pos, L"6901009");
    EXPECT_EQ(CString(L"串号不能为空！请重新扫描货品。"), ToolTipText());
    ASSERT_EQ(4, pos->List().GetItemCount());
    EXPECT_EQ(CString(L"2"), pos->CellText(2, 4));
    EXPECT_EQ(CString(L"A1,A2"), pos->CellText(2, 15));
    EXPECT_EQ(CString(L"2000.00"), pos->CellText(2, 12));
    EXPECT_EQ(CString(L"1"), pos->CellText(3, 4));
    // 26 for the two parts, 2000 for A1 and A2, and 1000 for B7.
    EXPECT_EQ(CString(L"3026.00"), pos->TotalAmount());

    // Deleting renumbers the rows and selects the one now in the place.
    pos->SelectRow(1);
    // Row 1 is the bread at 20.00, so the total falls from 3026.00 to 3006.00 and the two phone
    // lines move up with new numbers.
    Key(*pos, VK_DELETE);
    EXPECT_EQ((std::vector<CString>{L"1", L"2", L"3"}), Column(*pos, 0));
    EXPECT_EQ((std::vector<CString>{L"可乐", L"手机", L"手机"}), Column(*pos, 1));
    EXPECT_EQ(CString(L"3006.00"), pos->TotalAmount());

    // A click on a top seller adds it and leaves the barcode mode on.
    Exec(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleContent,SaleCount,ProdSNOFlag) "
         L"SELECT 1,'X1','M1','PB',ProdItemID,'面包',9,'0' FROM V_PRODLISTEX WHERE ProdID='PB'");
    // The sale of nine PB is inserted before F12 so that bread is the first top seller on the
    // empty bill that F12 leaves.
    Key(*pos, VK_F12);
    EXPECT_EQ(0, pos->List().GetItemCount());
    // SendMessage returns only after the cashier has handled the click, and it passes the
    // control's handle as a real click on a static would.
    pos->SendMessage(WM_COMMAND, MAKEWPARAM(CSalePosBill::IDC_TOP1, STN_CLICKED),
                     reinterpret_cast<LPARAM>(pos->GetDlgItem(CSalePosBill::IDC_TOP1)->GetSafeHwnd()));
    Pump();
    EXPECT_EQ((std::vector<CString>{L"面包"}), Column(*pos, 1));
    EXPECT_EQ(1, pos->EntryMode());
    Scan(*pos, L"2012345015006");
    // In 2012345015006 the digits 12345 are the product code of PS and 01500 is the quantity, read
    // as 1.50.
    EXPECT_EQ(CString(L"1.50"), pos->CellText(1, 4)) << "a scale code still works after the top seller";
}

// With a member of a fixed discount, a new line takes the member's rate.
TEST_F(LineEntryTest, ANewLineTakesTheMembersRate)
{
    // The last value, 0.9, is the rate that the cashier shows as 90.00%.
    CStringArray rule;
    for (const wchar_t* v : {L"张三", L"1", L"3", L"0.9"}) rule.Add(v);
    ASSERT_TRUE(CCustomerBLL().SaveCustPriceSet(rule));
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    Scan(*pos, L"6901002");
    // Queued before F4, which opens the member dialog. One line is scanned before the member is
    // chosen and one after, so that both repricing and the rate of a new line are covered.
    PickMember(L"13900001111");
    Key(*pos, VK_F4);
    Scan(*pos, L"6901001");
    auto line = [&](int row) {
        return std::vector<CString>{pos->CellText(row, CSalePosBill::COL_PRICE), pos->CellText(row, CSalePosBill::COL_RATE),
                                    pos->CellText(row, CSalePosBill::COL_DISCPRICE),
                                    pos->CellText(row, CSalePosBill::COL_AMOUNT)};
    };
    // Row 1 was scanned after the member was chosen: 3.00 * 0.9 = 2.70. Row 0 was already there at
    // 20.00 and drops to 18.00.
    EXPECT_EQ((std::vector<CString>{L"3.00", L"90.00%", L"2.70", L"2.70"}), line(1));
    EXPECT_EQ((std::vector<CString>{L"20.00", L"90.00%", L"18.00", L"18.00"}), line(0)) << "repriced by the member";
}

// A click on a count cell lays the number edit over that cell; what is typed
// there is the line's count at once, and a click on another cell puts it away.
TEST_F(LineEntryTest, ACountTypedOverItsCellIsTheLinesCount)
{
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    Scan(*pos, L"6901001");
    Scan(*pos, L"6901002");
    // Clicks the middle of a cell and returns its rectangle in screen coordinates. The conversion
    // comes last because the click needs the list's client coordinates, while the caller compares
    // the result with GetWindowRect, which gives screen coordinates.
    auto clickCell = [&](int row, int col) {
        CRect cell;
        EXPECT_TRUE(pos->List().GetSubItemRect(row, col, LVIR_BOUNDS, cell));
        Click(pos->List().GetSafeHwnd(), cell.CenterPoint());
        Pump();
        pos->List().ClientToScreen(&cell);
        return cell;
    };
    const CRect cell = clickCell(1, CSalePosBill::COL_COUNT);
    ASSERT_TRUE(pos->QtyEdit().IsWindowVisible());
    CRect edit;
    pos->QtyEdit().GetWindowRect(&edit);
    // The edit sits one pixel inside the cell, so it starts one further right and down and is two
    // narrower.
    EXPECT_EQ(cell.left + 1, edit.left);
    EXPECT_EQ(cell.top + 1, edit.top);
    EXPECT_EQ(cell.Width() - 2, edit.Width());
    // Emptied first, so that the typed 3 is the whole number and doesn't join the count already
    // there.
    pos->QtyEdit().SetWindowText(L"");
    TypeText(pos->QtyEdit().GetSafeHwnd(), L"3");
    Pump();
    EXPECT_EQ((std::vector<CString>{L"1.00", L"3.00"}), Column(*pos, CSalePosBill::COL_COUNT));
    EXPECT_EQ((std::vector<CString>{L"1.00", L"3.00"}), Column(*pos, CSalePosBill::COL_BASECOUNT));
    EXPECT_EQ((std::vector<CString>{L"3.00", L"60.00"}), Column(*pos, CSalePosBill::COL_AMOUNT));
    EXPECT_EQ(CString(L"63.00"), pos->TotalAmount());

    clickCell(0, CSalePosBill::COL_PRODUCT);
    EXPECT_FALSE(pos->QtyEdit().IsWindowVisible());
    EXPECT_EQ((std::vector<CString>{L"1.00", L"3.00"}), Column(*pos, CSalePosBill::COL_COUNT));
}

TEST_F(LineEntryTest, ACardIsUsedOnlyOnceAccepted)
{
    AddCard(L"C1", L"8801", 500, L"secret");
    AddCard(L"C2", L"8802", 500, L"", 4); // a count card
    AddCard(L"C3", L"8803", 500, L"");     // a stored-value card without a password
    CSalePosReceiveDlg dlg(&m_content);
    dlg.SetBillAmount(L"100.00");
    // Runs inside DoModal below, when the dialog's controls exist. The locals captured by
    // reference are still alive then.
    m_answers->Dialog([&](CDialog*) {
        CWnd* no = dlg.GetDlgItem(CSalePosReceiveDlg::IDC_CARDNO);
        CWnd* psw = dlg.GetDlgItem(CSalePosReceiveDlg::IDC_PSW);
        CWnd* cardPay = dlg.GetDlgItem(CSalePosReceiveDlg::IDC_CARDPAY);
        CWnd* recv = dlg.GetDlgItem(CSalePosReceiveDlg::IDC_RECV);
        auto text = [](CWnd* w) {
            CString s;
            w->GetWindowText(s);
            return s;
        };
        Click(dlg.GetDlgItem(CSalePosReceiveDlg::IDC_USECARD)->GetSafeHwnd());
        // One reading of a card and what must follow. A null tip or popup isn't checked; an empty
        // cardID means that the card was refused.
        struct Read {
            const wchar_t* no;
            const wchar_t* password;
            const wchar_t* tip;
            const wchar_t* popup;
            const wchar_t* cardID;
        } const reads[] = {
            {L"8801", L"secret", nullptr, nullptr, L"C1"},
            {L"8801", L"wrong", nullptr, L"消费密码不正确！", L""},
            {L"8801", L"secret", nullptr, nullptr, L"C1"},
            {L"8802", L"", L"会员卡不是储值卡，不能在收银台使用！", nullptr, L""},
            {L"", L"", nullptr, L"会员卡号不能为空！", L""},
            // A number no card has is unknown, not empty.
            {L"9999", L"", nullptr, L"会员卡号不存在！", L""},
            // A password typed for a card without one is never taken as checked.
            {L"8803", L"9999", nullptr, L"该会员卡没有设置消费密码！", L""},
            {L"8803", L"", nullptr, nullptr, L"C3"},
            {L"8801", L"", nullptr, L"消费密码不正确！", L""},
        };
        // The order matters: accepted cards are followed by refused ones, so a refusal must also
        // clear the card accepted before it. The last reading is a refusal, which leaves no card
        // for the steps after the loop.
        for (const Read& r : reads) {
            SCOPED_TRACE(CString(r.no).ToUtf8() + "/" + CString(r.password).ToUtf8());
            no->SetWindowText(r.no);
            psw->SetWindowText(r.password);
            dlg.OnReadBalance();
            if (r.tip) EXPECT_EQ(CString(r.tip), ToolTipText());
            if (r.popup) EXPECT_EQ(CString(r.popup), PopupText());
            EXPECT_EQ(CString(r.cardID), dlg.m_strCardID);
            // An accepted card is offered the whole bill, 100.00, since its balance of 500 covers
            // it; a refused one must put the card payment back to 0.00.
            EXPECT_EQ(CString(*r.cardID ? L"100.00" : L"0.00"), text(cardPay));
        }
        // Change kept on a card needs an accepted card; a short cash payment is refused.
        Click(dlg.GetDlgItem(CSalePosReceiveDlg::IDC_TOCARD)->GetSafeHwnd());
        recv->SetWindowText(L"120");
        dlg.OnOK();
        EXPECT_EQ(CString(L"会员卡号不能为空！"), PopupText());
        // The second click turns the option off again, so the next refusal comes from the short
        // amount (80 against 100) and not from the lack of a card.
        Click(dlg.GetDlgItem(CSalePosReceiveDlg::IDC_TOCARD)->GetSafeHwnd());
        recv->SetWindowText(L"80");
        dlg.OnOK();
        EXPECT_EQ(CString(L"收款金额小于折后金额！"), PopupText());
        recv->SetWindowText(L"120");
        dlg.OnOK();
    });
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(CString(L"20.00"), dlg.m_strChange);
    // Of the 120 received, 20 is change, so the cash booked for the bill is 100.00.
    EXPECT_EQ(CString(L"100.00"), dlg.GetCashAmount());
    EXPECT_EQ(CString(L"0.00"), dlg.m_strCardPay);
    EXPECT_EQ(CString(), dlg.m_strCardID);
}

TEST_F(LineEntryTest, AFailedCardPaymentUndoesTheWholeCheckout)
{
    AddCard(L"C1", L"8801", 500, L"");
    // RAISE(ABORT) undoes only the failing insert and leaves the transaction open, so the empty
    // tables below show that the checkout itself rolled back what it had written earlier.
    Exec(L"CREATE TRIGGER t_fail BEFORE INSERT ON T_VipCardOptList BEGIN SELECT RAISE(ABORT,'x'); END");
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    Scan(*pos, L"6901002");
    // The card has no password, so its number alone is enough for it to be accepted.
    m_answers->Dialog([](CDialog* d) {
        auto* pay = dynamic_cast<CSalePosReceiveDlg*>(d);
        ASSERT_NE(nullptr, pay);
        Click(pay->GetDlgItem(CSalePosReceiveDlg::IDC_USECARD)->GetSafeHwnd());
        pay->GetDlgItem(CSalePosReceiveDlg::IDC_CARDNO)->SetWindowText(L"8801");
        pay->OnReadBalance();
        pay->OnOK();
    });
    Key(*pos, VK_F9);
    EXPECT_EQ(CString(L"保存会员卡消费记录失败！"), ToolTipText());
    for (const wchar_t* table : {L"T_Sale", L"T_SaleList", L"T_Receipts", L"T_ReceiptsMain", L"T_Log"})
        EXPECT_EQ(0, Num(CString(L"SELECT count(*) FROM ") + table)) << CString(table).ToUtf8();
    // Stock and card balance are updated in place, so row counts wouldn't show a leftover change;
    // both must still have their starting values.
    EXPECT_DOUBLE_EQ(10, Num(L"SELECT CurStock FROM T_Prod WHERE ProdID='PB'"));
    EXPECT_DOUBLE_EQ(500, Num(L"SELECT LeaveAmount FROM T_VipCard WHERE CardID='C1'"));
    EXPECT_EQ(1, pos->List().GetItemCount()) << "the bill stays for another try";
}

TEST_F(LineEntryTest, EntryModeAndTicketTemplateAreRemembered)
{
    // Written before the cashier opens, which then starts with the product selector showing. The
    // stored value and EntryMode differ: 2 goes with mode 0, 1 with mode 1.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"POSPRODSELMODE", L"2");
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    EXPECT_EQ(0, pos->EntryMode());
    EXPECT_TRUE(pos->Selector().IsWindowVisible());
    EXPECT_GT(pos->Selector().GetItemCount(), 0);
    pos->SendMessage(WM_COMMAND, MAKEWPARAM(CSalePosBill::IDC_CODEMODE, BN_CLICKED), 0);
    EXPECT_EQ(1, pos->EntryMode());
    EXPECT_EQ(CString(L"1"), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"POSPRODSELMODE", L""));
    // Escape never closes the cashier; Enter away from the code edit adds nothing.
    KeyPress(pos->CodeEdit().GetSafeHwnd(), VK_ESCAPE);
    // A valid code is put in the edit, so the list stays empty because Enter went to another
    // window and not because there was nothing to scan.
    pos->CodeEdit().SetWindowTextW(L"6901001");
    KeyPress(pos->List().GetSafeHwnd(), VK_RETURN);
    Pump();
    EXPECT_TRUE(pos->IsWindowVisible());
    EXPECT_EQ(0, pos->List().GetItemCount());

    // A template chosen in the menu is the default from then on.
    const auto& entries = pos->Printer().Entries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(CString(L"销售小票58"), pos->Printer().Current());
    pos->OnTemplateChosen(entries[1].id);
    EXPECT_EQ(entries[1].name, pos->Printer().Current());
    EXPECT_EQ(1, entries[1].checked);
    // FKHXSD03 is also the id under which OpenCashier loads the cashier; the choice is kept in the
    // database under it, not just in the printer object.
    EXPECT_EQ(entries[1].name, CDBAdapter::GetInstance()->GetDefaultReport(L"FKHXSD03"));
    // The fixture sets _SalePrintN to 2, and the receipt template follows it; 销售单 is printed once
    // all the same.
    EXPECT_EQ(2, vel::pos::CPosTicketPrinter::Copies(L"销售小票80"));
    EXPECT_EQ(1, vel::pos::CPosTicketPrinter::Copies(L"销售单"));
}

} // namespace
} // namespace vel::testing
