// The express waybill: rows of the print table per copy, the remembered
// sender, the print and preview requests, and no blank form for 0 copies.
#include "CustTestFixture.h"

#include "ExpressPrintDlg.h"

namespace vel::testing {
namespace {

// Runs the waybill dialog modally against two known customers and checks what printing leaves
// behind: rows in R_EXPRESSBILL, messages recorded by the main window, and the tip. Run queues the
// test body as the dialog's answer, and the body works the controls before the dialog is ended.
// SetUp has to store the default report before a dialog is built.
class ExpressPrintTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        CustWindowTest::SetUp();
        Exec(L"DELETE FROM T_Customer");
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Tel,Email,Addr) VALUES "
             L"(1,'C1','张三','zs','020-1','13900000000','广州'),(1,'C2','李四','ls','020-2','','深圳')");
        Exec(L"DELETE FROM T_RptList WHERE FuncName='FKDDMB'");
        Exec(L"INSERT INTO T_RptList(FuncName,RptName,RptTName,RptSetVal) VALUES ('FKDDMB','EMS','R_EXPRESSBILL',''),"
             L"('FKDDMB','顺丰快递','R_EXPRESSBILL','')");
        CopyReport("顺丰快递");
        CDBAdapter::GetInstance()->SaveDefaultReport(L"FKDDMB", L"顺丰快递");
    }
    int PrintRows(const wchar_t* where = L"")
    {
        // The condition is appended as it stands, so it must bring its own WHERE; -1 means the
        // query gave no row, which differs from a count of 0.
        CppSQLite3Query q = CPrintDBAdapter::GetInstance()->ExecQuery(CString(L"SELECT COUNT(1) FROM R_EXPRESSBILL ") + where);
        return q.eof() ? -1 : q.getIntField(0);
    }
    void Run(const wchar_t* name, const std::function<void(CExpressPrintDlg&)>& action)
    {
        CExpressPrintDlg dlg(name, L"顺丰快递", &m_content);
        // Queued before DoModal, which does not return until the dialog ends. The pump lets posted
        // messages arrive while the dialog still exists.
        m_answers->Dialog([&](CDialog*) {
            action(dlg);
            Pump();
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
    }
};

TEST_F(ExpressPrintTest, CopiesBecomeRowsAndTheMainWindowPrints)
{
    Run(L"张三", [&](CExpressPrintDlg& d) {
        EXPECT_EQ(CString(L"张三"), d.Text(CExpressPrintDlg::IDC_RECNAME));
        EXPECT_EQ(CString(L"13900000000 020-1"), d.Text(CExpressPrintDlg::IDC_RECTEL));
        EXPECT_EQ(CString(L"1"), d.Text(CExpressPrintDlg::IDC_COPIES));
        d.SetText(CExpressPrintDlg::IDC_SENDER, L"王店长");
        d.SetText(CExpressPrintDlg::IDC_PROD, L"茶叶");
        d.SetText(CExpressPrintDlg::IDC_COPIES, L"3");
        d.SendMessage(WM_COMMAND, CExpressPrintDlg::IDC_PRINT, 0);
        Pump();
        // Three copies give three rows, and each of them also carries the full count '3'.
        EXPECT_EQ(3, PrintRows(L"WHERE Copies='3' AND RecName='张三' AND SenderName='王店长' AND ProdName='茶叶'"));
        d.SendMessage(WM_COMMAND, CExpressPrintDlg::IDC_PREVIEW, 0);
        Pump();
        Picture(d.GetSafeHwnd(), "customer_express_waybill.png");
    });
    ASSERT_EQ(2u, m_mainRec.messages.size());
    // Printing sends 5031 with 1 and the report's name; the preview sends 5030 with 110.
    EXPECT_EQ(5031u, m_mainRec.messages[0].message);
    EXPECT_EQ(1u, m_mainRec.messages[0].wParam);
    EXPECT_EQ(L"顺丰快递", m_mainRec.messages[0].text);
    EXPECT_EQ(5030u, m_mainRec.messages[1].message);
    EXPECT_EQ(110u, m_mainRec.messages[1].wParam);
    // The sender is remembered for the next waybill; the recipient is not.
    Run(L"李四", [&](CExpressPrintDlg& d) {
        EXPECT_EQ(CString(L"王店长"), d.Text(CExpressPrintDlg::IDC_SENDER));
        EXPECT_EQ(CString(L"茶叶"), d.Text(CExpressPrintDlg::IDC_PROD));
        // 李四 has an empty Email, so just the separating space stays in front of the Tel.
        EXPECT_EQ(CString(L" 020-2"), d.Text(CExpressPrintDlg::IDC_RECTEL));
    });
}

TEST_F(ExpressPrintTest, NoCopiesPrintNothing)
{
    CString tip;
    Run(L"张三", [&](CExpressPrintDlg& d) {
        d.SetText(CExpressPrintDlg::IDC_COPIES, L"2");
        d.SendMessage(WM_COMMAND, CExpressPrintDlg::IDC_PRINT, 0);
        Pump();
        // Drops the message of the first print, so that the check for none below concerns the zero
        // copies alone.
        m_mainRec.messages.clear();
        d.SetText(CExpressPrintDlg::IDC_COPIES, L"0");
        EXPECT_FALSE(d.PrintExpressBill(false));
        tip = ToolTipText();
    });
    EXPECT_EQ(CString(L"打印份数不能为零！"), tip);
    EXPECT_TRUE(m_mainRec.messages.empty());
    // The rows of the earlier print are still there, not an empty table.
    EXPECT_EQ(2, PrintRows());
}

} // namespace
} // namespace vel::testing
