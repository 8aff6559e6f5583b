// The purchase order editor keyed in as a clerk does: the supplier picked by
// keys, lines from the line editor and the scanner, a count typed into the
// grid, the deposit typed, saved as a draft and again, then submitted; what
// the shop's tables, its accounts and its packets hold afterwards.
#include "PurOrderEditorFixture.h"
#include "Util.h"

namespace vel::testing {
namespace {

using namespace vel::purorder;

// Adds what the save tests share: picking a supplier with real key presses, and reading the tool
// bar, the packet files and the money columns after a save.
class PurOrderSaveTest : public PurOrderEditorTest {
protected:
    // Returns nothing because the fatal assertions inside need a void function. When one fails it
    // leaves only this helper, and the calling test carries on.
    void PickSupplierByKeys(const std::wstring& search)
    {
        HWND edit = m_order->Supplier().GetEdit().m_hWnd;
        // The focus is set again before each letter, so every key reaches the edit even if the one
        // before it moved the focus.
        for (wchar_t c : search) {
            ::SetFocus(edit);
            Pump();
            // Key presses go by virtual key code, and for letters that is the upper-case
            // character.
            KeyPress(edit, std::towupper(c));
        }
        // The list appears only after messages have been handled, so the Down key has to wait for
        // it. Down moves to an entry and Return takes it.
        ASSERT_TRUE(PumpUntil([&] { return m_order->Supplier().IsListShown() != 0; })) << "no list";
        KeyPress(edit, VK_DOWN);
        KeyPress(edit, VK_RETURN);
        ASSERT_TRUE(PumpUntilSettled(m_order->m_hWnd));
    }
    // Looks the item up by its id, so its place on the bar does not matter. A bar without a save
    // item counts as not hidden.
    bool SaveItemHidden()
    {
        for (int i = 0; i < m_order->ToolBar().GetItemCount(); ++i)
            if (m_order->ToolBar().GetItem(i).nID == CVelToolBar::ID_SAVE) return m_order->ToolBar().GetItem(i).bHidden != 0;
        return false;
    }
    int PacketsLike(const char* prefix)
    {
        int n = 0;
        // Searching backwards from position 0 can match only at the start of the name, so this is
        // a prefix test.
        for (const std::string& f : Files())
            if (f.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    // Formats in the database with two decimals, so that amounts compare as text, such as 110.00,
    // whatever number type the column holds.
    CString Money(const wchar_t* sql) { return Scalar(CString(L"SELECT printf('%.2f',(") + sql + L"))"); }
};

// Follows one draft through two saves. The second save has to undo the first deposit before
// booking its own, and the balances further down would show a deposit counted twice.
TEST_F(PurOrderSaveTest, AnOrderKeyedInIsSavedAsADraftAndAgainPayingItsDepositOnce)
{
    Dlg& page = OpenOrder();
    EXPECT_EQ(CString(L"采购订单"), page.LabelText(Dlg::IDC_TITLE));
    EXPECT_EQ(L"No：" + page.BillCode(), page.LabelText(Dlg::IDC_BILLNO));
    EXPECT_TRUE(page.AddLineButton().IsWindowVisible()) << "an empty order offers its add-goods button";
    // The button says what it does and its key, as the sale bill's does.
    CString face;
    page.AddLineButton().GetWindowText(face);
    EXPECT_EQ(CString(L"+ 添加行(F5)"), face);
    // The date box shows the day the order keeps, without a time of 00:00:00.
    CString shownDate;
    page.Date().GetWindowText(shownDate);
    COleDateTime day;
    page.Date().GetTime(day);
    EXPECT_EQ(CUtil::COleDateTime2CString(day, 0), shownDate);
    Picture(page.m_hWnd, "pur_order_empty.png");
    PickSupplierByKeys(L"jgys");
    // The getter fills a string passed to it, so a lambda called on the spot turns it into a value
    // to compare.
    EXPECT_EQ(CString(L"甲供应商"), [&] {
        CString s;
        page.Supplier().GetWindowTextW(s);
        return s;
    }());
    EXPECT_EQ(CString(L"30.00"), page.LabelText(Dlg::IDC_OWED));
    EXPECT_EQ(CString(L"甲供应商"), m_editor->company) << "the line editor proposes this supplier's prices";
    // A line from the line editor, a box from the scanner.
    EXPECT_EQ(1, RelayLine(-1, Line(L"茶", L"P1", 2, 10)));
    // The box enters as one unit priced 120, and takes the page's direct route, while the line
    // before it came through the panel's relay.
    EXPECT_EQ(1, ScanLine(Line(L"茶", L"P1", 1, 120, -1, L"整箱", L"箱", 12)));
    ASSERT_EQ(2, page.Lines().RowCount());
    EXPECT_FALSE(page.AddLineButton().IsWindowVisible());
    EXPECT_EQ(2, m_editor->count);
    // The first count typed into the grid.
    Click(page.Grid().m_hWnd, OrderCell(0, OC_SHOWCOUNT));
    ASSERT_TRUE(page.CellEditor().IsWindowVisible());
    // The cell editor opens with the stored count in two decimals, and typing then replaces it.
    EXPECT_EQ(CString(L"2.00"), page.CellEditor().GetWindowStr());
    TypeInto(page.CellEditor(), L"5");
    KeyPress(page.CellEditor().m_hWnd, VK_RETURN);
    EXPECT_FALSE(page.CellEditor().IsWindowVisible());
    EXPECT_EQ(CString(L"50.00"), page.Lines().Cell(0, OC_AMOUNT));
    // 5 pieces at 10 make 50, and the box adds 120.
    EXPECT_EQ(CString(L"170.00"), page.TotalAmount());
    // The total adds the counts as shown, 5 pieces and 1 box, and does not turn the box into 12
    // pieces.
    EXPECT_EQ(CString(L"6.00"), page.TotalCount());
    EXPECT_EQ(CString(L"170.00"), page.Amount(Dlg::IDC_ORDERAMT).GetWindowStr());
    // The deposit and the account that pays it.
    TypeInto(page.Amount(Dlg::IDC_DEPOSIT), L"60");
    page.Account().SetSelItemByVal(L"银行", 0);
    CString account;
    page.Account().GetWindowTextW(account);
    // Checks that the selection took hold before relying on it, because the account balances below
    // depend on which account pays.
    ASSERT_EQ(CString(L"银行"), account);
    TypeInto(page.Remark(), L"月底前到货");

    SaveAnswering(Qt::Key_S);
    const CString first = page.PurID();
    ASSERT_NE(CString(L"0"), first);
    EXPECT_EQ(CString(), ToolTipText()) << "a draft is saved without a word";
    EXPECT_EQ(0, page.OrderStatus());
    EXPECT_FALSE(SaveItemHidden());
    EXPECT_EQ(CString(L"新增"), page.Grid().Cell(0, OC_ADD)) << "a draft's lines keep their links";
    // The three amounts are the bill before discount, the bill after it and the deposit. At the
    // full rate the first two are both 170.
    EXPECT_EQ(OfOrder(first, L"CompanyName||'|'||printf('%g|%g|%g',BillAmount,DiscountAmount,GetAmount)||'|'||"
                             L"OrderStatus||'|'||Remark||'|'||FileKey"),
              L"甲供应商|170|170|60|0|月底前到货|" + page.FileKey());
    // The inner query sorts by ID so that the lines are joined in the order they were written. Row
    // ids are the order's file key with the line's index from 0.
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdName||':'||printf('%g',OrderCount)||':'||RowID,',') FROM (SELECT * FROM "
                     L"T_PurOrderItem WHERE PurID=" + first + L" ORDER BY ID)"),
              L"茶:5:" + page.FileKey() + L"-0,茶:1:" + page.FileKey() + L"-1");
    EXPECT_EQ(page.Lines().Cell(1, OC_ROWID), page.FileKey() + L"-1") << "the reloaded lines carry their row ids";
    // The deposit is added to what the supplier already held as prepaid: 50 + 60 = 110.
    EXPECT_EQ(Money(L"SELECT BalanceAmount FROM T_Customer WHERE CustCode='S1'"), L"110.00");
    // The bank account pays: 1000 - 60 = 940. The cash account, checked next, must not move.
    EXPECT_EQ(Money(L"SELECT CurAmount FROM T_Account WHERE AccName='银行'"), L"940.00");
    EXPECT_EQ(Money(L"SELECT CurAmount FROM T_Account WHERE AccName='现金'"), L"1000.00");
    // One deposit makes one receipt, tied to the order by its bill code.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillCode='" + page.BillCode() + L"'"));
    EXPECT_EQ(0, PacketsLike("M01_PURORDER_")) << "a draft is not sent";
    EXPECT_EQ(0, PacketsLike("M01_ZRECBILL_"));
    EXPECT_EQ(Scalar(L"SELECT OperateType||':'||OperateRemark FROM T_Log WHERE FuncName='采购订单'"),
              L"新增:单号" + page.BillCode() + L" 金额170.00 折后:170.00 付:60.00");

    // Goods arrive against the first line; the draft saved again keeps
    // them, its number and one deposit, now of 80.
    Exec(L"UPDATE T_PurOrderItem SET RecCount=2 WHERE RowID='" + page.FileKey() + L"-0'");
    const CString code = page.BillCode();
    // The order is loaded afresh so that the page works from the changed rows.
    Reopen(first);
    TypeInto(page.Amount(Dlg::IDC_DEPOSIT), L"80");
    SaveAnswering(Qt::Key_S);
    // Saving again stores the order under a new id and removes the old one, as the count for the
    // first id shows below. Only the bill code stays the same, so ids must be read again after
    // each save.
    ASSERT_NE(first, page.PurID());
    EXPECT_EQ(code, page.BillCode());
    // The received count has to be carried over to the newly written lines: 2 on the first, and
    // still 0 on the box.
    EXPECT_EQ(Scalar(L"SELECT group_concat(printf('%g',RecCount),',') FROM (SELECT * FROM T_PurOrderItem WHERE PurID=" +
                     page.PurID() + L" ORDER BY ID)"),
              L"2,0");
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_PurOrderMain WHERE PurID=" + first));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillCode='" + code + L"'"));
    // The old deposit is taken back before the new one is booked: 50 + 80 = 130, not 190. The bank
    // likewise ends at 1000 - 80 = 920.
    EXPECT_EQ(Money(L"SELECT BalanceAmount FROM T_Customer WHERE CustCode='S1'"), L"130.00");
    EXPECT_EQ(Money(L"SELECT CurAmount FROM T_Account WHERE AccName='银行'"), L"920.00");
    // Both saves left a log row, so only the newest is read. It holds the old amounts and the new
    // ones.
    EXPECT_EQ(Scalar(L"SELECT OperateType||':'||OperateRemark FROM T_Log WHERE FuncName='采购订单' ORDER BY ID DESC LIMIT 1"),
              L"修改:单号" + code + L" 原金额:170.00 折后:170.00 付:60.00，现金额170.00 折后:170.00 付:80.00");
}

// Submitting sets status 3 on the order and its lines, sends the order and its deposit as packets,
// and closes the order to further saves.
TEST_F(PurOrderSaveTest, ASubmittedOrderIsSentWithItsDepositAndNoLongerSaved)
{
    Dlg& page = OpenOrder();
    Choose(L"甲供应商");
    RelayLine(-1, Line(L"茶", L"P1", 3, 10));
    TypeInto(page.Amount(Dlg::IDC_DEPOSIT), L"20");
    SaveAnswering(Qt::Key_C);
    ASSERT_NE(CString(L"0"), page.PurID());
    EXPECT_EQ(CString(L"订单已保存！"), ToolTipText());
    EXPECT_EQ(3, page.OrderStatus());
    EXPECT_EQ(OfOrder(page.PurID(), L"OrderStatus"), L"3");
    EXPECT_EQ(Scalar(L"SELECT group_concat(OrderStatus) FROM T_PurOrderItem WHERE PurID=" + page.PurID()), L"3");
    EXPECT_TRUE(SaveItemHidden());
    EXPECT_EQ(CString(), page.Grid().Cell(0, OC_ADD)) << "a submitted order's lines have no links";
    EXPECT_FALSE(page.Locked()) << "submitted is not locked";
    const Json::Value order = Packet("M01_PURORDER_" + page.BillCode().ToUtf8() + "_");
    EXPECT_EQ(std::string("3"), order["Data"]["OrderStatus"].asString()) << "sent as submitted";
    // The deposit's packet is named after the receipt's own code, which has to be looked up
    // through the order's bill code.
    const CString rec = Scalar(L"SELECT RecCode FROM T_ReceiptsMain WHERE BillCode='" + page.BillCode() + L"'");
    ASSERT_FALSE(rec.IsEmpty());
    const Json::Value deposit = Packet("M01_ZRECBILL_" + rec.ToUtf8() + "_");
    EXPECT_EQ(page.BillCode().ToUtf8(), deposit["Data"]["BillCode"].asString());
    // Saving it again is refused with a message, nothing written.
    const CString id = page.PurID();
    m_answers->ShowMessageBox(1);
    page.SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
    ASSERT_FALSE(m_answers->MessageTexts().empty());
    EXPECT_EQ(CString(L"该订单已经进入签收状态，不允许修改！"), m_answers->MessageTexts().back());
    EXPECT_EQ(id, page.PurID());
    // The refused save wrote no second order beside the first.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_PurOrderMain"));
}

// Each attempt mends the cause of the one before and meets the next check, all on one page, so the
// order of the blocks matters. The counts of orders and log rows near the end cover every attempt
// before them.
TEST_F(PurOrderSaveTest, TheSaveStopsBeforeWritingWhenSomethingIsMissingOrRefused)
{
    Dlg& page = OpenOrder();
    // No supplier.
    RelayLine(-1, Line(L"茶", L"P1", 3, 10));
    page.SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
    EXPECT_EQ(CString(L"请输入供应商名称！"), PopupText());
    // No line with a product.
    page.ToolCommand(101);
    Choose(L"甲供应商");
    page.SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
    EXPECT_EQ(CString(L"请先点“添加行”来增加一行货品进货明细！"), ToolTipText());
    // A rate of 0 asked about; No keeps it unsaved.
    RelayLine(-1, Line(L"茶", L"P1", 3, 10));
    page.Amount(Dlg::IDC_RATE).SetWindowTextW(L"0");
    m_answers->ShowMessageBox(2);
    page.SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
    ASSERT_FALSE(m_answers->MessageTexts().empty());
    EXPECT_EQ(CString(L"单据折扣率为零,是否要继续保存？"), m_answers->MessageTexts().back());
    // The confirmation closed: neither the order nor its log row.
    page.Amount(Dlg::IDC_RATE).SetWindowTextW(L"100");
    m_answers->Dialog(IDCANCEL);
    page.SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
    // A product deleted after its line was added.
    RelayLine(-1, Line(L"旧货", L"GONE", 1, 5));
    m_answers->Dialog([](CDialog*) { QTest::keyClick(KeyboardFocus(), Qt::Key_S, Qt::AltModifier); });
    page.SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
    EXPECT_EQ(CString(L"第【2】行货品已经删除！|"), PopupText());
    EXPECT_EQ(CString(L"0"), page.PurID());
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_PurOrderMain"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='采购订单'"));
    // Without the right to save: the refusal, counted as a use.
    Exec(L"DELETE FROM T_Log");
    // With the administrator flag off the user's own rights decide, and this test has given none
    // for saving.
    SetValue(L"_ISADMIN", L"0");
    page.SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    ASSERT_FALSE(Commands(106).empty());
    // The use is reported to the host with the code of the right even though the save was refused.
    EXPECT_EQ(CString(L"020702"), Commands(106).back().text1);
}

// Runs the confirmation on its own, without the order page, to check its choice value apart from
// any save.
TEST_F(PurOrderSaveTest, TheConfirmationLooksFinishedAndClosingItChoosesNothing)
{
    COrderSaveConfimDlg dlg(&m_content);
    // The handler is registered before the dialog is shown, because the modal call returns only
    // once the dialog has been ended.
    m_answers->Dialog([&](CDialog* d) {
        EXPECT_EQ(CString(L"保存为草案(&S)"), [&] {
            CString s;
            d->GetDlgItem(COrderSaveConfimDlg::IDC_DRAFT)->GetWindowText(s);
            return s;
        }());
        Picture(d->m_hWnd, "pur_order_save_confirm.png");
        d->EndDialog(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(COrderSaveConfimDlg::CHOICE_NONE, dlg.m_nChoice);
    // A mouse click on the second button chooses submitted.
    COrderSaveConfimDlg again(&m_content);
    // The handler only clicks and does not end the dialog, so IDOK and the choice come from the
    // button itself.
    m_answers->Dialog([](CDialog* d) { Click(d->GetDlgItem(COrderSaveConfimDlg::IDC_SUBMIT)->m_hWnd); });
    EXPECT_EQ(IDOK, again.DoModal());
    EXPECT_EQ(COrderSaveConfimDlg::CHOICE_SUBMIT, again.m_nChoice);
}

} // namespace
} // namespace vel::testing
