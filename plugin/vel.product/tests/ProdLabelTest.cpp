// Barcode labels: one product's from the editor, several picked from a list,
// the refusals, a failure to write the labels, the code usage list, and one
// print through the report engine into a file.
#include "ProdTestFixture.h"

#include "PrintDBAdapter.h"
#include "PrintHost.h"
#include "ProdBarCodePrint.h"
#include "Util.h"
#include "VelPopupTips.h"
#include "VelReport.h"

#include <cstdio>
#include <filesystem>

using namespace vel::testing;

namespace {

// Follows barcode labels from the dialogs to the print database and on to the request sent to the
// host window. Pressing print writes one row per label into R_BARCODE and then posts a single
// request, so the tests compare the row count with the recorded messages, or check that a refusal
// left no request. Each test gets its own copy of the report templates and a fresh print database.
// The last test also lets the report engine answer the request and reads the resulting file.
class ProdLabelTest : public ProdWindowTest {
protected:
    void SetUp() override
    {
        ProdWindowTest::SetUp();
        const char* bin = std::getenv("VEL_BIN_DIR");
        // Checked before use, because building a string from a null pointer is undefined.
        ASSERT_NE(nullptr, bin);
        // A copy is used so that a test can delete the templates without touching the originals.
        std::filesystem::copy(std::string(bin) + "/Report", Path("Report"), std::filesystem::copy_options::recursive);
        CPrintDBAdapter::RecreatePrintDB(Folder() + L"/PrintDB.db");
    }
    void TearDown() override
    {
        // The database is closed before its adapter is destroyed. Both singletons would otherwise
        // carry their state into the next test.
        CPrintDBAdapter::GetInstance()->CloseDB();
        CPrintDBAdapter::DestroyInstance();
        CPrintHost::DestroyInstance();
        ProdWindowTest::TearDown();
    }
    int Labels() { return CPrintDBAdapter::GetInstance()->ExecQuery(L"SELECT COUNT(*) FROM R_BARCODE").getIntField(0); }
    std::vector<HostMessage> PrintRequests()
    {
        std::vector<HostMessage> out;
        // Both message numbers are collected, so an empty result rules out either kind of request.
        for (const HostMessage& m : m_host.m_messages)
            if (m.message == 5031 || m.message == 5032) out.push_back(m);
        return out;
    }
    // Opens the single dialog from the editor on the loaded product; the
    // action plays the user.
    void PrintFromEditor(const wchar_t* prod, std::function<void(CDialog*)> action)
    {
        // A named string keeps the buffer alive while the page reads the id from the raw pointer.
        const CString id(prod);
        m_page->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(id.GetString()), 0, 0);
        ScriptedAnswers answers;
        // The action is queued first, since OnPrintLabels runs the dialog and returns only when it
        // is closed.
        answers.Dialog(std::move(action));
        Editor()->OnPrintLabels();
    }
    static CString TextOf(CDialog* d, int nID)
    {
        CString t;
        d->GetDlgItemText(nID, t);
        return t;
    }
};

TEST_F(ProdLabelTest, ThreeCopiesGiveThreeLabelsAndOnePrintRequest)
{
    AddProd(L"P1", L"绿茶", L"6901234567892", L"119", L"", 12.6);
    Exec(L"UPDATE T_Prod SET SalePrice=12.5");
    OpenPage();
    CString copies, name;
    // The offered values are read before the copies are overwritten with 3. Unlike the refusal
    // tests, this action does not end the dialog itself.
    PrintFromEditor(L"P1", [&](CDialog* d) {
        copies = TextOf(d, CProdBarCodePrint::IDC_COPIES);
        name = TextOf(d, CProdBarCodePrint::IDC_NAME);
        d->SetDlgItemText(CProdBarCodePrint::IDC_COPIES, L"3");
        d->GetDlgItem(CProdBarCodePrint::IDC_PRINT)->SendMessage(BM_CLICK, 0, 0);
    });
    // The stock rounded gives the copies offered.
    EXPECT_EQ(L"13", copies.str());
    EXPECT_EQ(L"绿茶", name.str());
    EXPECT_EQ(3, Labels());
    // One distinct combination over the three rows means that the labels are identical, so each
    // MAX simply reads the common value.
    CppSQLite3Query q = CPrintDBAdapter::GetInstance()->ExecQuery(
        L"SELECT COUNT(DISTINCT ProdName||ProdCode||UnitName||SalePrice) AS n,MAX(ProdCode) AS code,MAX(UnitName) AS "
        L"unit,MAX(SalePrice) AS price FROM R_BARCODE");
    EXPECT_EQ(1, q.getIntField(L"n"));
    EXPECT_EQ(L"6901234567892", q.getStringField(L"code").str());
    EXPECT_EQ(L"公斤", q.getStringField(L"unit").str());
    EXPECT_DOUBLE_EQ(12.5, q.getFloatField(L"price"));
    q.finalize();
    const auto requests = PrintRequests();
    // Three labels still make one request; the copies are rows in the table, not repeated
    // messages.
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(5031u, requests[0].message);
    EXPECT_EQ(1u, requests[0].wParam);
    EXPECT_EQ(L"货品条码打印", requests[0].text.str());
}

TEST_F(ProdLabelTest, RefusalsSendNothingAndKeepTheDialogOpen)
{
    AddProd(L"P1", L"绿茶", L"6901", L"111", L"", 0);
    OpenPage();
    // The case without templates must stay last, because its preparation deletes the report folder
    // for whatever follows.
    const struct {
        const char* what;
        std::function<void()> before;
        const wchar_t* prod;
        const wchar_t* copies;
        const wchar_t* tip;
    } cases[] = {
        {"zero copies", [] {}, L"P1", L"0", L"打印份数不能为零！"},
        {"no such product", [] {}, L"NOPE", L"2", L"没有打印数据,无法启动打印！"},
        {"no template", [this] { std::filesystem::remove_all(Path("Report")); }, L"P1", L"2",
         L"您选择的默认打印模板[货品条码打印]不存在，请重新选择打印模板！"},
    };
    for (const auto& c : cases) {
        c.before();
        CString offered;
        bool open = false;
        CProdBarCodePrint dlg(c.prod, L"", L"绿茶", L"", 0, CStringArray(), &m_host);
        ScriptedAnswers answers;
        answers.Dialog([&](CDialog* d) {
            offered = TextOf(d, CProdBarCodePrint::IDC_COPIES);
            d->SetDlgItemText(CProdBarCodePrint::IDC_COPIES, c.copies);
            d->GetDlgItem(CProdBarCodePrint::IDC_PRINT)->SendMessage(BM_CLICK, 0, 0);
            // Taken between the click and EndDialog, so it tells whether the refusal itself left
            // the window open.
            open = d->IsWindow();
            d->EndDialog(IDCANCEL);
        });
        dlg.DoModal();
        EXPECT_EQ(std::wstring(c.tip), LastNotice()) << c.what;
        EXPECT_TRUE(open) << c.what;
        // One copy is offered in each case, even though P1 has a stock of 0 and the second product
        // does not exist.
        EXPECT_EQ(L"1", offered.str()) << c.what;
        EXPECT_TRUE(PrintRequests().empty()) << c.what;
    }
}

TEST_F(ProdLabelTest, LabelsThatCannotBeWrittenAreShownAndTheDialogStays)
{
    AddProd(L"P1", L"绿茶", L"6901");
    OpenPage();
    // Dropping the table makes writing the labels fail, while the product and its template remain
    // valid.
    CPrintDBAdapter::GetInstance()->ExecDML(L"DROP TABLE R_BARCODE");
    bool open = false;
    PrintFromEditor(L"P1", [&](CDialog* d) {
        d->SetDlgItemText(CProdBarCodePrint::IDC_COPIES, L"2");
        // This goes through the preview button, so the failure is also covered on that path, and
        // no request may follow.
        d->GetDlgItem(CProdBarCodePrint::IDC_PREVIEW)->SendMessage(BM_CLICK, 0, 0);
        open = d->IsWindow();
        d->EndDialog(IDCANCEL);
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(L"打印条码出错！", LastNotice());
    EXPECT_TRUE(PrintRequests().empty());
}

TEST_F(ProdLabelTest, TheEditorPrintsOnlySavedProductsWithACode)
{
    AddProd(L"P1", L"红茶", L"");
    OpenPage();
    // No dialog is scripted here because both refusals come before one opens: first with nothing
    // loaded, then with a product whose code is empty.
    Editor()->OnPrintLabels();
    EXPECT_EQ(L"请先保存货品！", LastNotice());
    const CString id = L"P1";
    m_page->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(id.GetString()), 0, 0);
    Editor()->OnPrintLabels();
    EXPECT_EQ(L"该货品没有条形码！", LastNotice());
}

TEST_F(ProdLabelTest, TheBatchDialogPrintsTheTickedProductsWithACode)
{
    AddProd(L"P1", L"绿茶", L"6901");
    AddProd(L"P2", L"红茶", L"");
    AddProd(L"P3", L"白茶", L"6903");
    CProdBarCodeListPrint dlg(m_host.m_hWnd, &m_host);
    ScriptedAnswers answers;
    answers.Dialog([&](CDialog* d) {
        auto& list = static_cast<CProdBarCodeListPrint*>(d)->List();
        // The rows arrive after the dialog is up, so the messages are pumped until all three are
        // there.
        ASSERT_TRUE(PumpUntil([&] { return list.GetItemCount() == 3; }));
        auto row = [&](const wchar_t* name) {
            // Matches the beginning of the cell text and gives -1 when no row fits.
            for (int i = 0; i < list.GetItemCount(); ++i)
                if (list.GetItemText(i, CProdBarCodeListPrint::COL_NAME).Find(name) == 0) return i;
            return -1;
        };
        // Only the product without a code: nothing to print.
        list.SetCheckbox(row(L"红茶"), CProdBarCodeListPrint::COL_CHECK, 1);
        d->GetDlgItem(CProdBarCodeListPrint::IDC_PRINT)->SendMessage(BM_CLICK, 0, 0);
        EXPECT_EQ(L"请先选择有条码的货品！", LastNotice());
        EXPECT_EQ(L"请先选择有条码的货品！", CVelPopupTips::GetInstance()->GetText().str());
        EXPECT_TRUE(PrintRequests().empty());
        // The product without a code stays ticked from the first attempt, so this print must also
        // skip it. Two products with two copies each give the 4 labels checked below.
        list.SetCheckbox(row(L"绿茶"), CProdBarCodeListPrint::COL_CHECK, 1);
        list.SetCheckbox(row(L"白茶"), CProdBarCodeListPrint::COL_CHECK, 1);
        d->SetDlgItemText(CProdBarCodeListPrint::IDC_COPIES, L"2");
        d->GetDlgItem(CProdBarCodeListPrint::IDC_PRINT)->SendMessage(BM_CLICK, 0, 0);
        // The dialog stays open for the next labels.
        EXPECT_TRUE(d->IsWindow());
        d->EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(4, Labels());
    EXPECT_EQ(0, CPrintDBAdapter::GetInstance()->ExecQuery(L"SELECT COUNT(*) FROM R_BARCODE WHERE ProdName='红茶'")
                     .getIntField(0));
    ASSERT_EQ(1u, PrintRequests().size());
    EXPECT_EQ(L"货品条码打印", PrintRequests()[0].text.str());
}

TEST_F(ProdLabelTest, TheUsageListShowsTheHighestNumberPerPrefix)
{
    AddProd(L"P1", L"a", L"2901230000457");
    AddProd(L"P2", L"b", L"2901230001233");
    AddProd(L"P3", L"c", L"A1001");
    AddProd(L"P4", L"d", L"A99");
    // The last argument of 0 sets this product apart: its 5000 would be the highest number for A,
    // but it must not count.
    AddProd(L"P5", L"e", L"A5000", L"111", L"", 0, 1, L"0");
    CppSQLite3Query q = bll.GetBarCodeUsage();
    std::wstring rows;
    for (; !q.eof(); q.nextRow())
        rows += std::wstring(q.getStringField(L"bartype").GetString()) + L"=" + q.getStringField(L"barvalue").GetString() +
                L":" + q.getStringField(L"barcode").GetString() + L";";
    q.finalize();
    // In 2901230001233 the prefix is 290123, the number 000123 is read as 123, and the final digit
    // belongs to neither; the other code gives only 45. For A the comparison is by value: 1001
    // beats 99, although as text 99 would sort higher.
    EXPECT_EQ(L"290123=123:2901230001233;A=1001:A1001;", rows);
    CProdBarCodeList dlg(&m_host);
    ScriptedAnswers answers;
    int shown = 0;
    answers.Dialog([&](CDialog* d) {
        shown = static_cast<CProdBarCodeList*>(d)->List().GetItemCount();
        d->EndDialog(IDOK);
    });
    dlg.DoModal();
    EXPECT_EQ(2, shown);
}

TEST_F(ProdLabelTest, ThreeLabelsPrintThroughTheReportEngineIntoAFile)
{
    AddProd(L"P1", L"绿茶", L"6901234567892", L"119", L"", 3);
    Exec(L"UPDATE T_Prod SET SalePrice=12.5");
    // The printer settings are stored under the report's name, and this printer writes a file
    // instead of using a device.
    CUtil::SetVelClientINIVal(L"PRINTER", L"货品条码打印", vel::report::kPdfPrinterName);
    CUtil::SetVelClientINIVal(L"PRINTER", L"货品条码打印_PaperName", L"50x30mm");
    CUtil::SetVelClientINIVal(L"PRINTER", L"货品条码打印_Orientation", L"1");
    ASSERT_TRUE(CPrintHost::GetInstance()->LoadRptList());
    // The main window answers the request as it does in the program.
    m_host.m_onMessage = [](UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == 5031) CPrintHost::GetInstance()->OnMainWndMessage(message, wParam, lParam);
    };
    OpenPage();
    PrintFromEditor(L"P1", [&](CDialog* d) {
        // The copies are left as offered: the stock of 3 alone must lead to three labels.
        EXPECT_EQ(L"3", TextOf(d, CProdBarCodePrint::IDC_COPIES).str());
        d->GetDlgItem(CProdBarCodePrint::IDC_PRINT)->SendMessage(BM_CLICK, 0, 0);
    });
    std::vector<std::string> pdfs;
    // Iterating a folder that does not exist would throw; with this check the count below fails
    // instead.
    if (std::filesystem::exists(Path("Print")))
        for (const auto& e : std::filesystem::directory_iterator(Path("Print"))) pdfs.push_back(e.path().string());
    ASSERT_EQ(1u, pdfs.size());
    const std::string text = PdfText(pdfs[0]);
    size_t labels = 0;
    // Each search starts one byte after the last hit. The product name stands once on each label,
    // so three hits mean three labels.
    for (size_t at = text.find("绿茶"); at != std::string::npos; at = text.find("绿茶", at + 1)) ++labels;
    EXPECT_EQ(3u, labels) << text;
    // The price stored as 12.5 is printed with two decimals.
    EXPECT_NE(std::string::npos, text.find("12.50")) << text;
}

} // namespace
