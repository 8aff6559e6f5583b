// Serial numbers: adding by typing and scanning, the movements of a number
// with deleting a hand-added row, the numbers of an item through the seam.
#include "ProdTestFixture.h"

#include "DBAdapter.h"
#include "ProdIMEIDlgs.h"
#include "SCNOMgrDlg.h"
#include "Util.h"

#include <QImage>

namespace vel::testing {
namespace {

// Covers the windows that work on T_ProdIMEI, where each row is one movement of a serial number
// and the stock of a number is the sum of its IMEICount. Tests place rows directly with AddNumber
// or through the add dialog with ScanNumbers, then check the lists, notices and table. Modal
// dialogs are driven by answers queued before DoModal. The page test at the end uses a modeless
// page instead, so it can click and look step by step.
class ProdSerialTest : public ProdWindowTest {
protected:
    void SetUp() override
    {
        ProdWindowTest::SetUp();
        AddProd(L"S1", L"手机", L"8801", L"111", L"", 0, 9);
    }
    // The sign of count is the caller's job: a purchase is given as 1 and a sale as -1, since
    // nothing here derives it from the type.
    void AddNumber(const wchar_t* no, const wchar_t* type, int count, const wchar_t* bill = L"")
    {
        CString sql;
        sql.Format(L"INSERT INTO T_ProdIMEI(ProdID,ProdItemID,BillType,BillCode,BillDate,IMEINO,IMEICount) "
                   L"VALUES('S1','','%s','%s','2024-01-01','%s',%d)",
                   type, bill, no, count);
        Exec(sql);
    }
    // Counts movements, not stock: a number bought and sold again has two rows although its sum is
    // 0.
    int NumberRows(const wchar_t* no)
    {
        CString sql;
        sql.Format(L"SELECT COUNT(*) FROM T_ProdIMEI WHERE IMEINO='%s'", no);
        return Count(sql.GetString());
    }
    // The add dialog: each number typed and ended with Enter, as a scanner does.
    BOOL ScanNumbers(const std::vector<std::wstring>& numbers, int nBoxes = 0)
    {
        CProdIMEIAddDlg dlg(L"S1", L"", 1, L"", &m_host);
        ScriptedAnswers answers;
        answers.Dialog([&](CDialog* d) {
            Pump();
            CWnd* edit = d->GetDlgItem(CProdIMEIAddDlg::IDC_NUMBER);
            for (const std::wstring& no : numbers) {
                Type(edit, no);
                KeyPress(edit->m_hWnd, VK_RETURN);
                Pump();
            }
            // The dialog is always left by cancelling, so the result is read from m_bAdded and not
            // from what DoModal returns.
            d->EndDialog(IDCANCEL);
        });
        // One answer is queued for each message box the scans are expected to raise; the default
        // of 0 suits runs that produce notices alone.
        for (int i = 0; i < nBoxes; ++i) answers.ShowMessageBox(1);
        dlg.DoModal();
        // Kept in a member because the answers object ends with this call and tests read the texts
        // later.
        m_boxes = answers.MessageTexts();
        return dlg.m_bAdded;
    }
    std::vector<CString> m_boxes;
};

TEST_F(ProdSerialTest, ScannedNumbersAreAddedOnceAndAnEmptyOneIsRefused)
{
    // B1 is already known from a bill, so scanning it below must be refused just like a number
    // typed twice.
    AddNumber(L"B1", L"进货单", 1, L"JH1");
    EXPECT_TRUE(ScanNumbers({L"N1", L"N2", L"N1", L"B1", L""}));
    const struct {
        const wchar_t* no;
        int rows;
    } expect[] = {{L"N1", 1}, {L"N2", 1}, {L"B1", 1}};
    for (const auto& e : expect) EXPECT_EQ(e.rows, NumberRows(e.no)) << CString(e.no).str();
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ProdIMEI WHERE IMEINO='N1' AND BillType='手动添加' AND IMEICount=1"));
    // Two refusals are due: the second N1 and B1. The empty entry gets a different notice, checked
    // next, and is the last one because it was scanned last.
    EXPECT_EQ(2, static_cast<int>(std::count(vel::product::Notices().begin(), vel::product::Notices().end(),
                                             CString(L"您输入的串号已经存在，请确认后修改正确的串号！"))));
    EXPECT_EQ(L"这里输入！ ", LastNotice());
}

TEST_F(ProdSerialTest, ANumberThatCouldNotBeAddedIsReported)
{
    // SQLite runs this trigger before each insert and aborts it, which makes the add fail without
    // touching the dialog.
    Exec(L"CREATE TRIGGER NoIMEI BEFORE INSERT ON T_ProdIMEI BEGIN SELECT RAISE(ABORT,'full'); END");
    EXPECT_FALSE(ScanNumbers({L"N9"}, 1));
    EXPECT_EQ(0, NumberRows(L"N9"));
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_NE(-1, m_boxes[0].Find(L"N9"));
    EXPECT_FALSE(Noticed(L"已成功添加，请继续！"));
}

TEST_F(ProdSerialTest, AHandAddedRowIsDeletedAfterConfirmingAndABillsRowIsNot)
{
    // The same number gets two rows, one from a bill and one added by hand, so deletion has to go
    // by row and not by number.
    AddNumber(L"X1", L"进货单", 1, L"JH1");
    AddNumber(L"X1", L"手动添加", 1);
    CProdIMEIEditDlg dlg(L"S1", L"", L"X1", &m_host);
    ScriptedAnswers answers;
    answers.Dialog([&](CDialog*) {
        ASSERT_TRUE(PumpUntil([&] { return dlg.List().GetItemCount() == 2; }));
        // Rows are found by their source text, so the test does not rely on the list's order. The
        // bill's row is refused with a notice and uses up no message box answer.
        for (int r = 0; r < 2; ++r)
            if (dlg.List().GetItemText(r, IMEI_COL_SOURCE) == L"进货单") dlg.DeleteRow(r);
        EXPECT_EQ(L"该串号来源于业务单据，不能手动删除，如需删除请修改对应的单据！", LastNotice());
        for (int r = 0; r < 2; ++r)
            if (dlg.List().GetItemText(r, IMEI_COL_SOURCE) == L"手动添加") {
                dlg.DeleteRow(r);
                // Deleting shortens the list to one row, so the loop must not go on to read the
                // second.
                break;
            }
        EXPECT_EQ(1, dlg.List().GetItemCount());
        dlg.EndDialog(IDCANCEL);
    });
    // The single confirmation is for the hand-added row; it has to be queued before DoModal
    // starts.
    answers.ShowMessageBox(1);
    dlg.DoModal();
    EXPECT_TRUE(dlg.m_bChanged);
    EXPECT_EQ(L"进货单", Scalar(L"SELECT BillType FROM T_ProdIMEI WHERE IMEINO='X1'").str());
}

TEST_F(ProdSerialTest, TheItemsNumbersHideZeroSumsUntilTheBoxIsUnticked)
{
    // The sums are Z1 1 - 1 = 0, Z2 1 and Z3 -1. With zero sums hidden two numbers remain;
    // unticking the box brings Z1 back and makes three.
    AddNumber(L"Z1", L"进货单", 1, L"JH1");
    AddNumber(L"Z1", L"销售单", -1, L"XS1");
    AddNumber(L"Z2", L"进货单", 1, L"JH1");
    AddNumber(L"Z3", L"销售单", -1, L"XS2");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"IMEIQUERY", L"1");
    vel::product::ResetSides();
    ScriptedAnswers answers;
    answers.Dialog([&](CDialog* d) {
        // The dialog is created behind Sides().manageNumbers, so the test reaches it through the
        // pointer given to the answer and must check its type first.
        auto* dlg = dynamic_cast<CProdIMEIMgrDlg*>(d);
        ASSERT_TRUE(dlg);
        ASSERT_TRUE(PumpUntil([&] { return dlg->List().GetItemCount() == 2; }));
        // Ascending by sum: the number sold without a purchase first.
        EXPECT_EQ(L"Z3", dlg->List().GetItemText(0, IMEI_COL_NUMBER).str());
        EXPECT_EQ(L"-1", dlg->List().GetItemText(0, IMEI_COL_COUNT).str());
        Click(d->GetDlgItem(CProdIMEIMgrDlg::IDC_HIDE_ZERO)->m_hWnd);
        Pump();
        EXPECT_EQ(3, dlg->List().GetItemCount());
        EXPECT_EQ(L"0", CUtil::GetVelClientINIVal(L"SYSCONFIG", L"IMEIQUERY", L"1").str());
        d->EndDialog(IDCANCEL);
    });
    EXPECT_FALSE(vel::product::Sides().manageNumbers(L"S1", L"", 1));
    // Unticking stored 0; this puts back the 1 the test began with.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"IMEIQUERY", L"1");
}

TEST_F(ProdSerialTest, PictureOfTheNumbersOfAnItem)
{
    // Each number has a sum of 1, so both rows appear in the picture whether or not zero sums are
    // hidden.
    AddNumber(L"356938035643809", L"进货单", 1, L"JH1");
    AddNumber(L"356938035643810", L"手动添加", 1);
    CProdIMEIMgrDlg dlg(L"S1", L"", 1, &m_host);
    ScriptedAnswers answers;
    answers.Dialog([&](CDialog*) {
        ASSERT_TRUE(PumpUntil([&] { return dlg.List().GetItemCount() == 2; }));
        EXPECT_TRUE(GrabToPng(dlg.m_hWnd, OutputFolder() + "/prod-serial-numbers.png"));
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
}

// The serial-number page with its skin pictures.
class ProdSerialPageTest : public ProdPictureTest {};

// The serial-number page: the numbers in stock with their sum, its box
// "不显示零库存串号" drawn ticked or not as it stands, and the choice kept.
TEST_F(ProdSerialPageTest, TheSerialNumberPageListsTheNumbersAndItsBoxShowsItsTick)
{
    AddProd(L"S1", L"手机", L"8801", L"111", L"", 0, 9);
    // Each fragment gives number, bill type and count. The sums are 0 for the number ending in 809
    // and 1 for those ending in 810 and 811, so the page first shows two rows with a total of 2.
    for (const wchar_t* row : {L"'356938035643809','进货单',1", L"'356938035643809','销售单',-1",
                               L"'356938035643810','进货单',1", L"'356938035643811','手动添加',1"})
        Exec((CString(L"INSERT INTO T_ProdIMEI(ProdID,ProdItemID,BillDate,IMEINO,BillType,IMEICount) VALUES('S1','',"
                      L"'2024-01-01',") +
              row + L")")
                 .GetString());
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"IMEIQUERY", L"1");
    CSCNOMgrDlg page(&m_host);
    page.m_strFuncCode = L"FCHGL";
    ASSERT_TRUE(page.Create(CSCNOMgrDlg::IDD, &m_host));
    page.MoveWindow(0, 0, 820, 560);
    page.ShowWindow(SW_SHOW);
    Pump();
    Click(page.GetDlgItem(CSCNOMgrDlg::IDC_QUERY)->m_hWnd);
    Pump();
    ASSERT_EQ(2, page.List().GetItemCount());
    EXPECT_EQ(L"356938035643810", page.List().GetItemText(0, CSCNOMgrDlg::COL_NUMBER).str());
    EXPECT_EQ(L"2", page.List().GetSumText(CSCNOMgrDlg::COL_COUNT).str());

    CWnd* box = page.GetDlgItem(CSCNOMgrDlg::IDC_HIDE_ZERO);
    ASSERT_TRUE(box);
    // The mark, with the pointer away from the box (no hover row).
    auto mark = [&] {
        MouseMove(page.m_hWnd, POINT{400, 400});
        EXPECT_TRUE(PumpUntilSettled(page.m_hWnd));
        // Cuts out the top left 15 by 15 pixels, where the tick is drawn, so the label text plays
        // no part in the comparison.
        return Grab(box->m_hWnd).copy(0, 0, 15, 15);
    };
    // Counts the pixels that differ, from 0 to 225; both pictures must be at least 15 by 15.
    auto differing = [](const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 15; ++x) n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    };
    const QImage ticked = mark();
    Click(box->m_hWnd);
    Pump();
    EXPECT_EQ(3, page.List().GetItemCount());
    // The fallback is the opposite of the value expected, here and after the second click, so a
    // missing entry cannot pass as a stored one.
    EXPECT_EQ(L"0", CUtil::GetVelClientINIVal(L"SYSCONFIG", L"IMEIQUERY", L"1").str());
    const QImage unticked = mark();
    EXPECT_GT(differing(ticked, unticked), 10);
    Click(box->m_hWnd);
    Pump();
    EXPECT_EQ(2, page.List().GetItemCount());
    EXPECT_EQ(L"1", CUtil::GetVelClientINIVal(L"SYSCONFIG", L"IMEIQUERY", L"0").str());
    // Ticking again must give exactly the first picture. That holds because mark() moves the
    // pointer to the same place and waits for the drawing to settle each time.
    EXPECT_EQ(0, differing(ticked, mark()));

    // The main window's tab shows the page's totals row with the page.
    page.List().SendMessage(CVelListCtrlBase::MSG_PAGE_SHOWN, 5, 0);
    Pump();
    EXPECT_TRUE(GrabWithTotalsToPng(page.m_hWnd, OutputFolder() + "/prod-serial-page.png"));
    // The page is a modeless window owned by a local object, so its window is closed before that
    // object goes out of scope.
    page.DestroyWindow();
}

} // namespace
} // namespace vel::testing
