// The product multi-select list as the assembly dialog and the transfer
// bill editor open it, and the transfer-bill line import into the editor.
#include "ProdTestFixture.h"

#include "OleAuto.h"
#include "ProcessRecorder.h"
#include "ProdBomSelDlg.h"
#include "ProdReqStoreBillDlg.h"
#include "ReqStoreImportDlg.h"
#include "SpreadsheetFile.h"
#include "Util.h"

#include <QImage>

#include <filesystem>
#include <set>


namespace vel::testing {
namespace {

// Copies the fields into a standard vector, because a CStringArray cannot be returned by value or
// stored in a map. The text is split at '|' only, so a closing '~' stays in the last field.
std::vector<CString> FieldsOf(const CString& record)
{
    CStringArray f;
    CUtil::splitString(record, '|', f);
    std::vector<CString> out;
    for (int i = 0; i < f.GetSize(); ++i) out.push_back(f[i]);
    return out;
}

// Drives the list through its controls and collects what it sends to the host window, so the tests
// see the same text as the dialogs that open the list.
class ProdBomSelTest : public ProdPictureTest {
protected:
    void SetUp() override
    {
        ProdPictureTest::SetUp();
        AddTransferCatalogue();
        // P5 is expected in none of the searches below, although its name contains 毛巾 and its code
        // starts with 690.
        AddProd(L"P5", L"旧毛巾", L"6905", L"111", L"", 5, 1, L"0");
        // The message carries only a pointer to the text, so the text is copied into m_batches
        // while the message is being handled. Messages with a null pointer are ignored.
        m_host.m_onMessage = [this](UINT msg, WPARAM wParam, LPARAM) {
            if (msg == CProdBomSelDlg::MSG_LINES && wParam) m_batches.push_back(reinterpret_cast<const wchar_t*>(wParam));
        };
    }
    // Runs the list in a mode; the action drives it.
    void Run(const wchar_t* mode, const std::function<void(CProdBomSelDlg&)>& action)
    {
        CProdBomSelDlg dlg(&m_host);
        // The mode decides which products are listed and whether the whole-stock box is shown, so
        // it is set before the window is created by DoModal.
        dlg.SetMode(mode);
        ScriptedAnswers answers;
        answers.Dialog([&](CDialog*) {
            Pump();
            // A failed ASSERT inside the action leaves only the action. EndDialog still runs
            // afterwards, so the modal loop ends and the test does not hang.
            action(dlg);
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
    }
    void Search(CProdBomSelDlg& dlg, const wchar_t* keyword, const wchar_t* category)
    {
        // The keyword first: leaving the selector for the keyword field
        // would drop a category it does not show.
        Type(dlg.GetDlgItem(CProdBomSelDlg::IDC_KEYWORD), keyword);
        Pick(dlg.TypeSelector(), category);
        // Makes sure that the pick took effect before the query runs; otherwise a wrong result
        // could come from the selector as well as from the search.
        EXPECT_EQ(Scalar(CString(L"SELECT ProdTypeID FROM T_ProdType WHERE Remark='") + category + L"'"), dlg.TypeID())
            << CString(category).str();
        Click(dlg.GetDlgItem(CProdBomSelDlg::IDC_QUERY)->m_hWnd);
    }
    // A set drops order and repeated names: these checks are about which products are found, not
    // about their sequence.
    static std::set<std::wstring> Names(CProdBomSelDlg& dlg)
    {
        std::set<std::wstring> names;
        for (int r = 0; r < dlg.List().GetItemCount(); ++r)
            names.insert(dlg.List().GetItemText(r, CProdBomSelDlg::COL_NAME).GetString());
        return names;
    }
    void Tick(CProdBomSelDlg& dlg, int row)
    {
        CRect rc;
        dlg.List().GetSubItemRect(row, CProdBomSelDlg::COL_CHECK, LVIR_BOUNDS, rc);
        Click(dlg.List().m_hWnd, rc.CenterPoint());
    }
    // One entry per batch message. Records within it end in '~' and their fields are separated by
    // '|'.
    std::vector<CString> m_batches;
};

TEST_F(ProdBomSelTest, TheSearchTakesKeywordCategoryWithSubCategoriesAndTheModesProducts)
{
    using Set = std::set<std::wstring>;
    // The keyword is found in the code (690) as well as in the name (刷), and 日用 also brings the
    // towel of its sub-category 毛巾类. The keyword with quotes must be taken as plain text: read as
    // part of the SQL condition it would match products instead of giving an empty list.
    struct Case {
        const wchar_t *mode, *keyword, *category;
        Set names;
    } cases[] = {
        {L"调拨", L"", L"所有类别", Set{L"毛巾", L"牙刷", L"洗车服务", L"购物卡"}},
        // Card products are left out of an assembly list, services are not.
        {L"组装拆卸", L"", L"所有类别", Set{L"毛巾", L"牙刷", L"洗车服务"}},
        {L"调拨", L"", L"日用", Set{L"毛巾", L"牙刷"}},
        {L"调拨", L"", L"毛巾类", Set{L"毛巾"}},
        {L"调拨", L"690", L"所有类别", Set{L"毛巾", L"牙刷"}},
        {L"调拨", L"刷", L"日用", Set{L"牙刷"}},
        {L"调拨", L"x' OR '1'='1", L"所有类别", Set{}},
    };
    for (const Case& c : cases)
        Run(c.mode, [&](CProdBomSelDlg& dlg) {
            Search(dlg, c.keyword, c.category);
            EXPECT_EQ(c.names, Names(dlg)) << CString(c.mode).str() << "/" << CString(c.keyword).str() << "/"
                                           << CString(c.category).str();
            // The whole-stock box belongs to the transfer mode and must stay hidden in the
            // assembly mode.
            EXPECT_EQ(std::wstring(c.mode) == L"调拨",
                      dlg.GetDlgItem(CProdBomSelDlg::IDC_ALL_STOCK)->IsWindowVisible() != FALSE);
        });
}

TEST_F(ProdBomSelTest, EachConfirmationSendsOneBatchOfTheTickedRows)
{
    Run(L"调拨", [&](CProdBomSelDlg& dlg) {
        // Nothing ticked: nothing sent.
        Search(dlg, L"", L"日用");
        Click(dlg.GetDlgItem(CProdBomSelDlg::IDC_OK)->m_hWnd);
        EXPECT_EQ(L"请先选择货品！", LastNotice());
        EXPECT_TRUE(m_batches.empty());
        // The whole stock as the counts, then all rows ticked.
        Click(dlg.GetDlgItem(CProdBomSelDlg::IDC_ALL_STOCK)->m_hWnd);
        Click(dlg.GetDlgItem(CProdBomSelDlg::IDC_ALL)->m_hWnd);
        Click(dlg.GetDlgItem(CProdBomSelDlg::IDC_OK)->m_hWnd);
        EXPECT_EQ(L"已添加，请继续选择货品！", LastNotice());
        // The ticks are gone: a second press sends nothing.
        Click(dlg.GetDlgItem(CProdBomSelDlg::IDC_OK)->m_hWnd);
        EXPECT_EQ(L"请先选择货品！", LastNotice());
        // Unticking the whole stock sets every count back to 1.
        Click(dlg.GetDlgItem(CProdBomSelDlg::IDC_ALL_STOCK)->m_hWnd);
        Click(dlg.GetDlgItem(CProdBomSelDlg::IDC_ALL_STOCK)->m_hWnd);
        for (int r = 0; r < dlg.List().GetItemCount(); ++r)
            EXPECT_EQ(L"1.00", dlg.List().GetItemText(r, CProdBomSelDlg::COL_COUNT).str());
        GrabToPng(dlg.m_hWnd, OutputFolder() + "/product_multi_select.png");
    });
    // OK was pressed three times, but the presses without ticks must not send anything, not even
    // an empty text.
    ASSERT_EQ(1u, m_batches.size());
    CStringArray records;
    CUtil::splitString(m_batches[0], '~', records);
    std::vector<std::vector<CString>> rows;
    // The last record ends in '~' too, so splitting can leave an empty piece behind it, which is
    // not a row.
    for (int i = 0; i < records.GetSize(); ++i)
        if (!records[i].IsEmpty()) rows.push_back(FieldsOf(records[i]));
    ASSERT_EQ(2u, rows.size());
    // Keyed by the product id in field 8, so the checks do not depend on the order of the records.
    std::map<std::wstring, std::vector<CString>> byProd;
    for (const auto& f : rows) {
        ASSERT_EQ(16u, f.size());
        byProd[f[8].GetString()] = f;
    }
    const std::vector<CString>& towel = byProd[L"P1"];
    // Looking up a missing key creates an empty vector, so the size is checked before the fields
    // are indexed.
    ASSERT_EQ(16u, towel.size());
    EXPECT_EQ(L"6901", towel[0].str());
    EXPECT_EQ(L"毛巾", towel[1].str());
    EXPECT_EQ(L"6901", towel[2].str());
    EXPECT_EQ(L"个", towel[3].str());
    EXPECT_DOUBLE_EQ(5, std::wcstod(towel[4], nullptr));
    EXPECT_EQ(L"毛巾类", towel[9].str());
    // Field 11 is the sale price and field 12 the wholesale price; field 4 above is the purchase
    // price. They are compared as numbers because the record writes them with six decimals.
    EXPECT_DOUBLE_EQ(8, std::wcstod(towel[11], nullptr));
    EXPECT_DOUBLE_EQ(6, std::wcstod(towel[12], nullptr));
    // With the whole stock taken as the count, fields 13 and 15 carry the same figure, 10.00 for
    // the towel.
    EXPECT_EQ(L"10.00", towel[13].str());
    EXPECT_EQ(L"1", towel[14].str());
    EXPECT_EQ(L"10.00", towel[15].str());
    EXPECT_EQ(L"20.00", byProd[L"P2"][13].str());
}

// Rows of attribute items: one row per item, in name then attribute order,
// each showing its attribute values before its code and handing over its
// own item id, stock and prices (as "%lf" texts).
TEST_F(ProdBomSelTest, AttributeItemsAreRowsOfTheirOwnInNameAndAttributeOrder)
{
    AddProd(L"P6", L"衬衫", L"", L"111", L"DFT100", 0, 1);
    // The items are added in the reverse of the expected order, so the list has to sort them to
    // pass.
    AddItem(L"P6", L"I62", L"S-BLUE", L"{\"颜色\":\"蓝\",\"尺码\":\"XL\"}", 3.5);
    AddItem(L"P6", L"I61", L"S-RED", L"{\"颜色\":\"红\",\"尺码\":\"L\"}", -2);
    // A purchase price with three decimals shows that the record keeps it as 12.125000 instead of
    // rounding it to two places like the counts.
    Exec(L"UPDATE T_ProdItem SET InPrice=12.125,WholeSalePrice=20,SalePrice=39.9 WHERE ProdItemID='I61'");
    Run(L"调拨", [&](CProdBomSelDlg& dlg) {
        // The keyword matches the codes of the items; the product itself has no code, so both rows
        // are found through their items.
        Search(dlg, L"S-", L"所有类别");
        ASSERT_EQ(2, dlg.List().GetItemCount());
        struct {
            const wchar_t *item, *prop, *stock;
        } rows[] = {{L"I61", L"红;L S-RED", L"-2.00"}, {L"I62", L"蓝;XL S-BLUE", L"3.50"}};
        for (int r = 0; r < 2; ++r) {
            EXPECT_EQ(std::to_wstring(r + 1), dlg.List().GetItemText(r, CProdBomSelDlg::COL_NO).str());
            EXPECT_EQ(L"衬衫", dlg.List().GetItemText(r, CProdBomSelDlg::COL_NAME).str());
            EXPECT_EQ(rows[r].prop, dlg.List().GetItemText(r, CProdBomSelDlg::COL_PROP).str());
            EXPECT_EQ(rows[r].item, dlg.List().GetItemText(r, CProdBomSelDlg::COL_ITEM).str());
            EXPECT_EQ(rows[r].stock, dlg.List().GetItemText(r, CProdBomSelDlg::COL_STOCK).str());
            EXPECT_EQ(L"1.00", dlg.List().GetItemText(r, CProdBomSelDlg::COL_COUNT).str());
        }
        const std::vector<CString> red = FieldsOf(dlg.RowRecord(0));
        // Still 16 fields although this record is not split at '~' first: the terminator follows
        // the last field directly, which is why field 15 reads "-2.00~".
        ASSERT_EQ(16u, red.size());
        EXPECT_EQ(L"S-RED", red[0].str());
        // Attribute values are joined with ';' and followed by a space and the item's code. For
        // the towel, which has no attributes, the same field held just the code.
        EXPECT_EQ(L"红;L S-RED", red[2].str());
        EXPECT_EQ(L"12.125000", red[4].str());
        EXPECT_EQ(L"I61", red[7].str());
        EXPECT_EQ(L"P6", red[8].str());
        EXPECT_EQ(L"39.900000", red[11].str());
        EXPECT_EQ(L"20.000000", red[12].str());
        EXPECT_EQ(L"-2.00~", red[15].str());
        // The whole stock as the counts in the next search.
        Click(dlg.GetDlgItem(CProdBomSelDlg::IDC_ALL_STOCK)->m_hWnd);
        Click(dlg.GetDlgItem(CProdBomSelDlg::IDC_QUERY)->m_hWnd);
        // A negative stock is taken over as the count unchanged, not raised to 0 or 1.
        EXPECT_EQ(L"-2.00", dlg.List().GetItemText(0, CProdBomSelDlg::COL_COUNT).str());
        EXPECT_EQ(L"3.50", dlg.List().GetItemText(1, CProdBomSelDlg::COL_COUNT).str());
    });
}

TEST_F(ProdBomSelTest, TheCountEditorOpensWithTheStockAndMovesWithUpAndDown)
{
    Run(L"调拨", [&](CProdBomSelDlg& dlg) {
        Search(dlg, L"", L"日用");
        ASSERT_EQ(2, dlg.List().GetItemCount());
        CRect rc;
        // The cell's rectangle is taken once and used for both clicks, which works because the row
        // keeps its place in between.
        dlg.List().GetSubItemRect(0, CProdBomSelDlg::COL_COUNT, LVIR_BOUNDS, rc);
        Click(dlg.List().m_hWnd, rc.CenterPoint());
        ASSERT_TRUE(dlg.CountEdit().IsWindowVisible());
        // Nothing is typed before the key, so the count that gets committed must be the stock the
        // editor opened with.
        const CString stock0 = dlg.List().GetItemText(0, CProdBomSelDlg::COL_STOCK);
        // Up on the first row commits the stock as the count and closes.
        KeyPress(dlg.CountEdit().m_hWnd, VK_UP);
        EXPECT_FALSE(dlg.CountEdit().IsWindowVisible());
        EXPECT_EQ(stock0, dlg.List().GetItemText(0, CProdBomSelDlg::COL_COUNT));
        Click(dlg.List().m_hWnd, rc.CenterPoint());
        Type(&dlg.CountEdit(), L"2");
        KeyPress(dlg.CountEdit().m_hWnd, VK_DOWN);
        EXPECT_EQ(L"2.00", dlg.List().GetItemText(0, CProdBomSelDlg::COL_COUNT).str());
        // Down commits the 2 and opens the editor on the next row, so the following input belongs
        // to row 1.
        EXPECT_EQ(1, dlg.EditRow());
        ASSERT_TRUE(dlg.CountEdit().IsWindowVisible());
        Type(&dlg.CountEdit(), L"abc");
        // Row 1 is the last row, so Down commits and closes. Text that is not a number is
        // committed as 0.00.
        KeyPress(dlg.CountEdit().m_hWnd, VK_DOWN);
        EXPECT_FALSE(dlg.CountEdit().IsWindowVisible());
        EXPECT_EQ(L"0.00", dlg.List().GetItemText(1, CProdBomSelDlg::COL_COUNT).str());
    });
}

// ---- the line import ----------------------------------------------------------

using Rows = std::vector<std::vector<std::wstring>>;

// Builds the import file cell by cell. The function has to return void because ASSERT_TRUE uses a
// plain return; a failed write therefore ends only this function and not the calling test.
void WriteSheet(const std::string& path, const Rows& rows)
{
    vel::office::Book book;
    book.sheets.push_back({L"Sheet1", {}});
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            // Empty texts produce no cell at all, so the import also meets cells that do not exist
            // in the sheet.
            if (rows[r][c].empty()) continue;
            vel::office::Cell cell;
            // Counts and prices are stored as text as well, so the import has to convert them
            // itself.
            cell.kind = vel::office::Cell::Text;
            cell.text = rows[r][c];
            // Sheet positions start at 1 while the vectors start at 0: rows[0][0] becomes the cell
            // {1, 1}.
            book.sheets[0].cells[{static_cast<long>(r + 1), static_cast<long>(c + 1)}] = cell;
        }
    std::string error;
    ASSERT_TRUE(vel::office::WriteBook(path, book, vel::office::FormatForName(path), &error)) << error;
}

// The order of the titles matters: the import refuses a sheet in which the first two are swapped.
const std::vector<std::wstring> kHeader = {L"货品条码", L"货品名称", L"单位", L"数量", L"价格"};

class ReqStoreImportTest : public ProdBomSelTest {
protected:
    void SetUp() override
    {
        ProdBomSelTest::SetUp();
        vel::office::ResetPrograms();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
        m_bill = std::make_unique<CProdReqStoreBillDlg>(&m_host);
        // The plugin and the function code are set before Create, so they are in place while the
        // window is being built.
        m_bill->m_pPluginMain = m_main.get();
        m_bill->m_strFuncCode = L"FDBDMX";
        // When this fails, GoogleTest skips the test body but still runs TearDown, which is why
        // TearDown checks for the window before destroying it.
        ASSERT_TRUE(m_bill->Create(CProdReqStoreBillDlg::IDD, &m_host));
        m_bill->MoveWindow(0, 0, 1150, 700);
        m_bill->ShowWindow(SW_SHOW);
        // Named variables keep the texts alive during the call below, which receives nothing but
        // their raw pointers.
        const CString code = L"FDBDMX", empty;
        m_bill->OnHostCommand(101, reinterpret_cast<INT_PTR>(code.GetString()),
                              reinterpret_cast<INT_PTR>(empty.GetString()), 0, 0);
        Pump();
    }
    void TearDown() override
    {
        vel::office::ResetPrograms();
        if (m_bill && m_bill->IsWindow()) m_bill->DestroyWindow();
        // The editor goes before the base class is torn down, because it was created as a child of
        // m_host and holds a pointer to the plugin in m_main.
        m_bill.reset();
        ProdBomSelTest::TearDown();
    }
    // F7 in the editor, the path typed and "确定" clicked; whether it closed.
    bool Import(const std::string& path, const char* picture = nullptr)
    {
        bool stayed = false;
        // The handler must be in place before F7 is sent: the key opens a modal dialog, and
        // KeyPress comes back only after the handler has closed it.
        m_answers.Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CReqStoreImportDlg*>(d);
            ASSERT_NE(dlg, nullptr);
            Pump();
            dlg->FileEdit().SetWindowText(CString(path.c_str()));
            if (picture) GrabToPng(d->m_hWnd, OutputFolder() + "/" + picture);
            // Remembers how many boxes were shown so far. A wrong header adds none and a missing
            // file adds one without "您共", so both count as staying open, and a summary from an
            // earlier import is not mistaken for a new one.
            const size_t boxes = m_answers.MessageTexts().size();
            Click(d->GetDlgItem(CReqStoreImportDlg::IDC_OK)->m_hWnd);
            // Only an import that ran to its end shows its summary and closes.
            stayed = m_answers.MessageTexts().size() == boxes ||
                     m_answers.MessageTexts().back().Find(L"您共") < 0;
            if (stayed) d->EndDialog(IDCANCEL);
        });
        KeyPress(m_bill->List().m_hWnd, VK_F7);
        return !stayed;
    }
    std::unique_ptr<CProdReqStoreBillDlg> m_bill;
    // Holds the hooks for the whole test. Run of the base class makes its own set, which would
    // take them over, so tests of this class work through the editor instead.
    ScriptedAnswers m_answers;
};

TEST_F(ReqStoreImportTest, RowsBecomeOneLinePerProductAndRowsWithoutANameAreRefused)
{
    // A 箱 of the towel holds 12; the toothbrush has no 箱.
    AddUnitRow(L"P1", L"111", L"116", 0, 12);
    const std::string path = Path("lines.xlsx");
    // Three of the six rows are valid: both towel rows and the toothbrush without a unit. The row
    // without a name, the toothbrush in 箱 and the unknown product are refused.
    WriteSheet(path, {kHeader,
                      {L"6901", L"毛巾", L"箱", L"2", L"99"},
                      {L"6902", L"", L"", L"2", L""},
                      {L"", L"牙刷", L"", L"2", L""},
                      {L"6901", L"毛巾", L"", L"5", L""},
                      {L"", L"牙刷", L"箱", L"1", L""},
                      {L"X9", L"不存在", L"", L"1", L""}});
    m_answers.ShowMessageBox(1);
    EXPECT_TRUE(Import(path, "transfer_import.png"));
    ASSERT_FALSE(m_answers.MessageTexts().empty());
    EXPECT_EQ(L"您共导入6条记录（已去掉重复记录）,其中：3条有效,3条无效（无效原因可能是：名称为空或名、条码、单位不匹配等）！",
              m_answers.MessageTexts().back().str());
    ASSERT_EQ(2, m_bill->RowCount());
    const int towel = m_bill->List().GetItemText(0, CProdReqStoreBillDlg::COL_PROD) == L"P1" ? 0 : 1;
    // Two 箱 are 24 pieces, the second row of the product adds its 5; the
    // product's own unit and price rule.
    EXPECT_EQ(L"29.00", m_bill->CellText(towel, CProdReqStoreBillDlg::COL_COUNT).str());
    EXPECT_EQ(L"个", m_bill->CellText(towel, CProdReqStoreBillDlg::COL_UNIT).str());
    // The sheet gives 99 for the first towel row, but the line must show the price from the
    // product's own rule.
    EXPECT_EQ(L"5.00", m_bill->CellText(towel, CProdReqStoreBillDlg::COL_PRICE).str());
    EXPECT_EQ(L"2.00", m_bill->CellText(1 - towel, CProdReqStoreBillDlg::COL_COUNT).str());
    // 24 + 5 pieces of the towel and 2 toothbrushes make 31.
    EXPECT_DOUBLE_EQ(31, m_bill->TotalCount());
    GrabToPng(m_bill->m_hWnd, OutputFolder() + "/transfer_bill_imported.png");
}

TEST_F(ReqStoreImportTest, AWrongHeaderLeavesTheDialogOpenAndAddsNothing)
{
    const std::string path = Path("wrong.xlsx");
    // Only the first two columns are swapped and the data row matches its own titles, so the
    // import must compare the titles by position, not just look for their presence.
    WriteSheet(path, {{L"货品名称", L"货品条码", L"单位", L"数量", L"价格"}, {L"毛巾", L"6901", L"", L"3", L""}});
    EXPECT_FALSE(Import(path));
    EXPECT_EQ(L"您选择的单据导入文件和模板文件不一致，请下载导入模板文件！", LastNotice());
    EXPECT_EQ(0, m_bill->RowCount());
    // A missing file: the dialog stays open as well.
    m_answers.ShowMessageBox(1);
    EXPECT_FALSE(Import(Path("none.xlsx")));
    EXPECT_EQ(L"不能打开导入模板，\r\n 请确认该文件是否存在？", m_answers.MessageTexts().back().str());
}

TEST_F(ReqStoreImportTest, TheTemplateLinkWithoutItsFolderSaysSoAndStillGivesTheTemplate)
{
    // The test is about a missing folder, so it stops right away if the folder is already there.
    ASSERT_FALSE(std::filesystem::exists(Path("ImportTemplate")));
    const std::string target = Path("saved.xls");
    // Created before the click, so that it records the target which the link opens.
    ProcessRecorder processes;
    std::wstring notice;
    m_answers.Dialog([&](CDialog* d) {
        Pump();
        // The answer for the save dialog is queued first, because the click does not return until
        // that dialog has been answered.
        m_answers.File(CString(target.c_str()).GetString());
        Click(d->GetDlgItem(CReqStoreImportDlg::IDC_TEMPLATE)->m_hWnd);
        // Taken while the import dialog is still open, so a notice shown during closing could not
        // replace it.
        notice = LastNotice();
        d->EndDialog(IDCANCEL);
    });
    KeyPress(m_bill->List().m_hWnd, VK_F7);
    EXPECT_EQ(L"单据导入模板文件不存在！", notice);
    // The click reports the missing folder and also creates it, as the check before it had shown
    // that it did not exist.
    EXPECT_TRUE(std::filesystem::is_directory(Path("ImportTemplate")));
    EXPECT_TRUE(std::filesystem::exists(target)) << "the template is saved all the same";
    EXPECT_EQ(1u, processes.OpenedTargets().size());
}

} // namespace
} // namespace vel::testing
