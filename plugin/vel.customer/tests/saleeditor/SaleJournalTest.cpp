// The sales journal and its quick-sale panel: a sale added, changed,
// received, deleted and printed; the side panel's totals; quoted filters;
// a bill of several lines sent to the sale-bill editor.
#include "../salebill/SaleEntryFixture.h"

#include "VelRecDlg.h"
#include "saleeditor/NewSaleDlg.h"
#include "saleeditor/VelSaleJournal.h"

namespace vel::testing {
namespace {

class SaleJournalTest : public SaleEntryTest {
protected:
    void SetUp() override
    {
        SaleEntryTest::SetUp();
        Exec(L"UPDATE T_Account SET CurName='人民币'");
        AddCustomer(L"C9", L"张三");
        CVelGetSelData::ClearCustList();
        m_page = OpenSettled<CVelSaleJournal>(L"FKHXSD01");
        ASSERT_NE(nullptr, m_page);
        // The quick-sale panel gives the keyboard to its customer a moment after it opens.
        ASSERT_TRUE(PumpUntilTimersFired(m_page->QuickSale()->m_hWnd, {CNewSaleDlg::TIMER_FOCUS}));
    }
    // Fills the panel as a clerk does: customer, product, quantity, discount.
    void Fill(const wchar_t* cust, const wchar_t* prodRow, const wchar_t* qty, const wchar_t* discount)
    {
        CNewSaleDlg& p = *m_page->QuickSale();
        p.Customer().SetWindowTextW(cust);
        p.Product().SetWindowTextW(L"绿茶");
        p.SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(prodRow), CNewSaleDlg::IDC_PROD);
        p.Field(CNewSaleDlg::IDC_QTY).SetWindowTextW(qty);
        p.Field(CNewSaleDlg::IDC_DISCOUNT).SetWindowTextW(discount);
    }
    CString Col(int col)
    {
        CString s;
        for (int r = 0; r < m_page->List().GetItemCount(); ++r) s += m_page->List().Cell(r, col) + L";";
        return s;
    }
    CVelSaleJournal* m_page = nullptr;
    const wchar_t* m_green = L"绿茶|绿茶|LC01|个|100.00|备注甲|||P1|||0";
};

TEST_F(SaleJournalTest, QuickSaleAddedChangedReceivedDeletedAndPrinted)
{
    CNewSaleDlg& p = *m_page->QuickSale();
    Fill(L"张三", m_green, L"2", L"90");
    EXPECT_EQ(CString(L"200.00"), p.Field(CNewSaleDlg::IDC_AMOUNT).GetWindowStr());
    EXPECT_EQ(CString(L"180.00"), p.Field(CNewSaleDlg::IDC_DISCAMT).GetWindowStr());
    // A new quantity keeps the discount that is shown.
    p.Field(CNewSaleDlg::IDC_QTY).SetWindowTextW(L"3");
    EXPECT_EQ(CString(L"270.00"), p.Field(CNewSaleDlg::IDC_DISCAMT).GetWindowStr());
    EXPECT_EQ(CString(L"270.00"), p.Field(CNewSaleDlg::IDC_RECEIVED).GetWindowStr());
    p.Field(CNewSaleDlg::IDC_RECEIVED).SetWindowTextW(L"200");
    ASSERT_EQ(1, p.Save());
    const CString id = Scalar(L"SELECT SaleID FROM T_Sale");
    EXPECT_EQ(Scalar(L"SELECT Copies||'|'||BillAmount||'|'||DiscountAmount||'|'||GetAmount||'|'||OweAmount||'|'||DiscountRate"
                     L" FROM T_Sale"),
              L"1|300|270|200|70|0.9");
    EXPECT_EQ(Scalar(L"SELECT Copies||'|'||SaleShowCount||'|'||SaleAmount FROM T_SaleList"), L"1|3|300");
    EXPECT_EQ(Scalar(L"SELECT AccountID||'|'||RecAmount FROM T_Receipts WHERE BillType=1 AND AccountID>0"), L"1|200");
    ASSERT_EQ(1, m_page->List().GetItemCount()) << "the journal queries again after a save";
    EXPECT_EQ(CString(L"收:200.00"), m_page->List().Cell(0, CVelSaleJournal::COL_GET));
    EXPECT_EQ(CString(L"欠:70.00"), m_page->List().Cell(0, CVelSaleJournal::COL_OWE));
    EXPECT_EQ(CString(L"添加"), p.ButtonText());

    // Changed: the panel loads the sale and saves it back with its rate.
    m_page->OnRowAction(0, CVelSaleJournal::COL_MODIFY);
    EXPECT_EQ(CString(L"保存"), p.ButtonText());
    EXPECT_EQ(CString(L"90.00"), p.Field(CNewSaleDlg::IDC_DISCOUNT).GetWindowStr());
    EXPECT_EQ(CString(L"270.00"), p.Field(CNewSaleDlg::IDC_DISCAMT).GetWindowStr());
    p.Remark().SetWindowTextW(L"改过");
    ASSERT_EQ(1, p.Save());
    EXPECT_EQ(Scalar(L"SELECT COUNT(*)||'|'||Remark||'|'||DiscountRate||'|'||Copies FROM T_Sale"), L"1|改过|0.9|1");

    // Received: the receipt dialog opens for the row and the list follows.
    m_answers->Dialog([](CDialog* d) {
        auto* rec = dynamic_cast<CVelRecDlg*>(d);
        ASSERT_NE(nullptr, rec);
        EXPECT_EQ(CString(L"70.00"), rec->Cash().GetWindowStr());
        EXPECT_TRUE(rec->SaveReceipt());
    });
    EXPECT_EQ(1, m_page->OnRowAction(0, CVelSaleJournal::COL_REC));
    EXPECT_EQ(CString(L"欠:0.00"), m_page->List().Cell(0, CVelSaleJournal::COL_OWE));

    // Printed: nothing ticked, then the ticked line.
    CopyReport("销售流水小票58");
    EXPECT_EQ(0, m_page->ToolCommand(200));
    EXPECT_EQ(CString(L"没有打印数据,无法启动打印！"), ToolTipText());
    m_page->List().SetCheckbox(0, CVelSaleJournal::COL_CHECK, 1);
    EXPECT_EQ(1, m_page->ToolCommand(201));
    ASSERT_FALSE(m_host.commands.empty());
    EXPECT_EQ(115, m_host.commands.back().cmd);
    m_page->ShowCustomer(L"张三");
    Picture(m_page->m_hWnd, "sale_journal.png");
    Fill(L"张三", m_green, L"2", L"90");
    Picture(p.m_hWnd, "sale_journal_quick_sale.png");
    p.Clear();

    // Deleted.
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(1, m_page->OnRowAction(0, CVelSaleJournal::COL_DEL));
    EXPECT_EQ(CString(L"删除单据成功！"), ToolTipText());
    EXPECT_EQ(L"0", Scalar(L"SELECT COUNT(*) FROM T_Sale WHERE SaleID=" + id));
    EXPECT_EQ(0, m_page->List().GetItemCount());
}

// The quick-sale panel and the journal keep the sale list's and the editor's
// rules: no bill into a balanced period, a stored bill changed and a bill
// deleted only with their rights, and each change in the log.
TEST_F(SaleJournalTest, QuickSaleAndDeletionKeepTheLockTheRightsAndTheLog)
{
    CNewSaleDlg& p = *m_page->QuickSale();
    Exec(L"INSERT INTO T_MonthBalance(BalDate,BillType,Remark) VALUES ('2099-12-31 23:59:59',1,'')");
    Fill(L"张三", m_green, L"1", L"100");
    EXPECT_EQ(0, p.Save());
    EXPECT_EQ(CString(L"单据已锁定不能修改!"), ToolTipText());
    EXPECT_EQ(L"0", Scalar(L"SELECT COUNT(*) FROM T_Sale"));
    Exec(L"DELETE FROM T_MonthBalance");

    ASSERT_EQ(1, p.Save());
    EXPECT_EQ(L"1", Scalar(L"SELECT COUNT(*) FROM T_Log WHERE ModelName='客户' AND FuncName='记销售' AND OperateType='新增'"));
    const CString id = Scalar(L"SELECT SaleID FROM T_Sale");

    // A clerk without the rights: the stored bill stays, and so does the row.
    SetValue(L"_ISADMIN", L"0");
    m_page->OnRowAction(0, CVelSaleJournal::COL_MODIFY);
    p.Remark().SetWindowTextW(L"改过");
    EXPECT_EQ(0, p.Save());
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    EXPECT_EQ(L"", Scalar(L"SELECT Remark FROM T_Sale WHERE SaleID=" + id));
    EXPECT_EQ(0, m_page->OnRowAction(0, CVelSaleJournal::COL_DEL));
    EXPECT_EQ(L"1", Scalar(L"SELECT COUNT(*) FROM T_Sale WHERE SaleID=" + id));

    SetValue(L"_ISADMIN", L"1");
    m_answers->ShowMessageBox(1);
    EXPECT_EQ(1, m_page->OnRowAction(0, CVelSaleJournal::COL_DEL));
    EXPECT_EQ(L"0", Scalar(L"SELECT COUNT(*) FROM T_Sale WHERE SaleID=" + id));
    EXPECT_EQ(L"1", Scalar(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='销售列表' AND OperateType='删除'"));
}

TEST_F(SaleJournalTest, SidePanelCountsEachBillOnceAndSeveralLinesGoToTheEditor)
{
    Exec(L"INSERT INTO T_Sale(SaleID,BillCode,CompanyCode,CompanyName,BillDate,BillAmount,DiscountAmount,GetAmount,OweAmount,"
         L"Copies,DiscountRate,IsSystem) VALUES (5,'XS5','C9','张三',date('now','localtime'),300,300,100,200,1,1,0),"
         L"(6,'XS6','C9','张三',date('now','localtime'),50,50,50,0,1,1,1)");
    Exec(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,SaleCode,SaleContent,SaleCount,SaleShowCount,SalePrice,"
         L"SaleAmount,Copies,IsSystem) VALUES (5,'XS5','C9','P1','绿茶',1,1,100,100,1,0),(5,'XS5','C9','P1','绿茶',1,1,100,100,1,0),"
         L"(5,'XS5','C9','P2','红茶',2,2,50,100,1,0),(6,'XS6','C9','P2','红茶',1,1,50,50,1,0)");
    m_page->ShowCustomer(L"张三");
    EXPECT_EQ(CString(L"300.00"), m_page->CustTotal());
    EXPECT_EQ(CString(L"200.00"), m_page->CustOwe());
    EXPECT_EQ(3u, m_page->Recent().size()) << "the system's bill is left out";
    m_page->Query();
    ASSERT_EQ(3, m_page->List().GetItemCount());
    m_page->OnRowAction(0, CVelSaleJournal::COL_MODIFY);
    ASSERT_FALSE(m_host.commands.empty());
    EXPECT_EQ(101, m_host.commands.back().cmd);
    EXPECT_EQ((std::vector<std::wstring>{L"FKHXSD02", L"", L"", L"5"}), m_host.commands.back().texts);
    EXPECT_EQ(CString(L"添加"), m_page->QuickSale()->ButtonText()) << "the panel keeps its new sale";
    // A quote in a filter stays text.
    m_page->Customer().SetWindowTextW(L"张' OR '1'='1");
    m_page->Query();
    EXPECT_EQ(0, m_page->List().GetItemCount());
}

TEST_F(SaleJournalTest, WithoutADefaultAccountTheMoneyGoesToTheFirstAccount)
{
    Exec(L"UPDATE T_Account SET IsDefault=0");
    Fill(L"张三", m_green, L"1", L"100");
    ASSERT_EQ(1, m_page->QuickSale()->Save());
    EXPECT_EQ(Scalar(L"SELECT AccountID||'|'||RecAmount FROM T_Receipts WHERE BillType=1 AND RecAmount<>0"), L"1|100");
    EXPECT_EQ(Num(L"SELECT CurAmount FROM T_Account WHERE AccID=1"), 200);
    // No customer: refused at the selector.
    m_page->QuickSale()->Customer().SetWindowTextW(L"");
    EXPECT_EQ(0, m_page->QuickSale()->Save());
    EXPECT_EQ(CString(L"请输入客户名称！"), PopupText());
}

} // namespace
} // namespace vel::testing
