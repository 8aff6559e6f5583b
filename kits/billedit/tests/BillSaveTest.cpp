// The save frame and the print hand-off of the bill editors, on a real shop
// database: what a failed write leaves, what the user is told, and when a
// bill reaches the host's printing.
#include "BillSave.h"

#include "DBAdapterFixture.h"
#include "Util.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

using namespace vel::billedit;

class BillSaveTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        Exec(L"CREATE TABLE T_SaveScratch(x TEXT)");
    }
    // Static, so that the lambdas in the case table can call it without capturing the test.
    static void Insert(const wchar_t* x)
    {
        CString sql;
        sql.Format(L"INSERT INTO T_SaveScratch(x) VALUES('%s')", x);
        CDBAdapter::GetInstance()->m_db.execDML(sql);
    }
    std::vector<CString> m_told;
    std::function<void(const CString&)> Tell()
    {
        return [this](const CString& t) { m_told.push_back(t); };
    }
};

TEST_F(BillSaveTest, AWriteIsKeptWholeOrNotAtAllAndItsFailureIsTold)
{
    // Each failing write inserts a row before it fails, so an empty table afterwards shows the
    // rollback and not just a write that did nothing.
    struct Case {
        const char* what;
        std::function<bool(CString&)> write;
        bool saved;
        const wchar_t* told;  // nullptr: nothing told
    } const cases[] = {
        {"committed", [](CString&) { Insert(L"a"); Insert(L"b"); return true; }, true, nullptr},
        {"the write's own message", [](CString& e) { Insert(L"a"); e = L"保存串号失败，单据未保存！"; return false; }, false,
         L"保存串号失败，单据未保存！"},
        {"no message: the page's", [](CString&) { Insert(L"a"); return false; }, false, L"单据保存失败！"},
        {"the engine's message", [](CString&) {
             // The return true is not reached: execDML throws on the unknown table, and the
             // message told is the engine's, not the page's fallback.
             Insert(L"a");
             CDBAdapter::GetInstance()->m_db.execDML(L"INSERT INTO T_NoSuchTable VALUES(1)");
             return true;
         }, false, L"no such table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Exec(L"DELETE FROM T_SaveScratch");
        m_told.clear();
        EXPECT_EQ(c.saved, SaveInTransaction(c.write, L"单据保存失败！", Tell()));
        // Two rows for the committed case, as its write inserts a and b; any other case must leave
        // none.
        EXPECT_EQ(c.saved ? 2 : 0, Count(L"SELECT COUNT(*) FROM T_SaveScratch"));
        ASSERT_EQ(c.told ? 1u : 0u, m_told.size());
        // Searched for rather than compared whole, as the engine's message may carry more text
        // around these words.
        if (c.told) EXPECT_GE(m_told[0].Find(c.told), 0) << std::wstring(m_told[0].GetString());
    }
}

TEST_F(BillSaveTest, TheLogTextOfANewAndOfAChangedBill)
{
    // Without stored amounts only the present figures are written; with them the old ones come
    // first. The total is passed as text and kept as it is, while the numbers get two decimals,
    // 30.5 becoming 30.50.
    EXPECT_EQ(CString(L"单号JH001 金额120.00 折后:100.00 付:30.50"),
              SaveLogText(L"JH001", L"120.00", 100, 30.5, std::nullopt));
    EXPECT_EQ(CString(L"单号XS9 原金额:50.00 折后:45.00 收:0.00，现金额60.00 折后:60.00 收:60.00"),
              SaveLogText(L"XS9", L"60.00", 60, 60, LoggedAmounts{50, 45, 0}, L"收"));
    // Both an empty id and "0" mean that the bill has not been stored yet.
    for (const wchar_t* none : {L"", L"0"}) EXPECT_FALSE(IsStoredID(none));
    EXPECT_TRUE(IsStoredID(L"12"));
}

TEST_F(BillSaveTest, OnlyASavedBillWithItsTemplateAndItsRowsReachesThePrinter)
{
    std::filesystem::create_directories(Path("Report"));
    // Only the file's presence under the template's name matters here; 采购订单 gets no file and so is
    // the missing template.
    WriteFileBytes(Path("Report/进货单.grf"), "<report/>");
    // The last two cases differ only in the unfilled text: with it, failed rows stop the job and
    // the text is told; with nullptr the same failure still sends command 114.
    struct Case {
        const char* what;
        bool saved;
        const wchar_t* templ;
        bool filled;
        const wchar_t* unfilled;
        bool preview;
        int command;          // 0: nothing sent
        const wchar_t* told;  // nullptr: nothing told
    } const cases[] = {
        {"printed", true, L"进货单", true, L"生成打印数据失败，单据未打印！", false, 114, nullptr},
        {"previewed", true, L"进货单", true, L"生成打印数据失败，单据未打印！", true, 115, nullptr},
        {"not saved", false, L"进货单", true, nullptr, false, 0, L"请先保存单据！"},
        {"no template", true, L"采购订单", true, nullptr, false, 0,
         L"您选择的默认打印模板[采购订单]不存在，请重新选择打印模板！"},
        {"rows not made: refused", true, L"进货单", false, L"生成打印数据失败，单据未打印！", false, 0,
         L"生成打印数据失败，单据未打印！"},
        {"rows not made, the page prints anyway", true, L"进货单", false, nullptr, false, 114, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_told.clear();
        int sent = 0, fills = 0;
        CString sentName;
        // The log grows from case to case, so it is counted before the call and only the
        // difference is checked.
        const int logs = Count(L"SELECT COUNT(*) FROM T_Log");
        const PrintJob job{c.saved, c.templ, L"JH001", L"供应商", L"记进货", [&] { ++fills; return c.filled; }, c.unfilled};
        // This stands for the host's printing and only records what it was sent; sent stays 0 if
        // the job was stopped before.
        const int result = PrintBill(job, c.preview, Tell(), [&](int command, const CString& name) {
            sent = command;
            sentName = name;
        });
        EXPECT_EQ(c.command ? 1 : 0, result);
        EXPECT_EQ(c.command, sent);
        if (c.command) EXPECT_EQ(CString(c.templ), sentName);
        // The rows are made only for a saved bill whose template is there.
        EXPECT_EQ(c.saved && CString(c.templ) == L"进货单" ? 1 : 0, fills);
        ASSERT_EQ(c.told ? 1u : 0u, m_told.size());
        if (c.told) EXPECT_EQ(CString(c.told), m_told[0]);
        // One log entry for each job handed over and none for a refused one.
        EXPECT_EQ(logs + (c.command ? 1 : 0), Count(L"SELECT COUNT(*) FROM T_Log"));
        // The newest entry by rowid is the one just written, and it tells a preview from a print.
        if (c.command)
            EXPECT_EQ(CString(c.preview ? L"预览" : L"打印"),
                      Scalar(L"SELECT OperateType FROM T_Log ORDER BY rowid DESC LIMIT 1"));
    }
}

} // namespace
} // namespace vel::testing
