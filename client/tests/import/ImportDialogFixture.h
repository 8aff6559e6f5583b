// The import dialog's test fixture: a main window with an open page of the
// test plug-in, spreadsheets written from rows of text, and the dialog of a
// kind opened through 5030/101 and worked with the mouse.
#pragma once

#include "ShellFixture.h"

#include "DBAdapter.h"
#include "OleAuto.h"
#include "ProcessRecorder.h"
#include "SpreadsheetFile.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "VelPopupTips.h"
#include "VelToolTips.h"
#include "admin/AdminWindows.h"
#include "import/DataImport.h"
#include "import/ImportSheet.h"

#include <QImage>

#include <cwchar>
#include <filesystem>
#include <map>

namespace vel::testing {

using Rows = std::vector<std::vector<std::wstring>>;
using Record = std::map<std::wstring, std::wstring>;

inline std::wstring W(const std::string& s) { return CString(s.c_str()).GetString(); }

// A cell that reads fully as a number is written as one, as a user's sheet has it.
inline vel::office::Cell MakeCell(const std::wstring& text)
{
    vel::office::Cell c;
    if (text.empty()) return c;
    wchar_t* end = nullptr;
    const double v = std::wcstod(text.c_str(), &end);
    if (end && *end == 0 && text.find_first_not_of(L"0123456789.-") == std::wstring::npos && text[0] != L'0') {
        c.kind = vel::office::Cell::Number;
        c.number = v;
    } else {
        c.kind = vel::office::Cell::Text;
        c.text = text;
    }
    return c;
}

class DataImportTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        vel::admin::InstallAdminWindows();
        AddTestFunctions();
        vel::office::ResetPrograms();
        m_main = OpenMainWindow();
        // An open page of the test plug-in sees the reload commands.
        ASSERT_TRUE(m_main->OpenFunction(L"FTEST01", 1));
        Pump();
        m_state.commands.clear();
        // A host of a shop that synchronises: its changes become packets.
        for (const auto& [key, value] : {std::pair{L"MACHNO", L"M01"}, {L"CLTDBVER", L"56"}, {L"_ISCLIENT", L"0"},
                                         {L"_DATAKEY_", L"HOSTKEY"}})
            CUtil::CreateMemoryMapping(key, value);
    }
    void TearDown() override
    {
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        ShellTest::TearDown();
        vel::office::ResetPrograms();
        CUtil::CreateMemoryMapping(L"_VELCUSTVER", L"");
    }

    std::string WriteSheet(const std::string& name, const Rows& rows, long firstRow = 1)
    {
        vel::office::Book book;
        book.sheets.resize(1);
        book.sheets[0].name = L"Sheet1";
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c) {
                const vel::office::Cell cell = MakeCell(rows[r][c]);
                if (cell.kind != vel::office::Cell::Empty)
                    book.sheets[0].cells[{firstRow + static_cast<long>(r), 1 + static_cast<long>(c)}] = cell;
            }
        const std::string path = Path(name);
        std::string error;
        EXPECT_TRUE(vel::office::WriteBook(path, book, vel::office::FormatForName(path), &error)) << error;
        return path;
    }

    // The product sheet of the shop's current columns, each record by title.
    std::string ProductSheet(const std::string& name, const std::vector<Record>& records,
                             const std::map<std::wstring, std::wstring>& retitle = {})
    {
        const vel::import::ProductColumns columns = vel::import::CurrentProductColumns();
        CStringArray titles;
        CUtil::splitString(columns.full + L"|货源", '|', titles);
        Rows rows(1);
        for (INT_PTR i = 0; i < titles.GetSize(); ++i) {
            const std::wstring t = titles[i].GetString();
            rows[0].push_back(retitle.count(t) ? retitle.at(t) : t);
        }
        for (const Record& rec : records) {
            rows.emplace_back();
            for (INT_PTR i = 0; i < titles.GetSize(); ++i) {
                const auto it = rec.find(titles[i].GetString());
                rows.back().push_back(it == rec.end() ? L"" : it->second);
            }
        }
        return WriteSheet(name, rows);
    }

    // Opens the import of the kind through the main window, chooses the file
    // with the browse button and presses "导入". `before` runs first in the
    // dialog; `open` runs when the dialog is still open after the import,
    // which is then cancelled. Returns whether the dialog ended by itself.
    bool Import(int kind, const std::string& file, const std::function<void(CDataImport*)>& before = {},
                const std::function<void(CDataImport*)>& open = {})
    {
        bool ended = false;
        m_answers->Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CDataImport*>(d);
            ASSERT_NE(dlg, nullptr);
            if (before) before(dlg);
            if (!file.empty()) {
                m_answers->File(W(file));
                Click(dlg->GetDlgItem(CDataImport::IDC_BROWSE)->GetSafeHwnd());
                Pump();
                EXPECT_EQ(dlg->FileEdit().GetWindowStr(), CString(file.c_str()));
            }
            Click(dlg->GetDlgItem(CDataImport::IDC_IMPORT)->GetSafeHwnd());
            Pump();
            ended = dlg->m_nSuccess == 1;
            if (!ended) {
                if (open) open(dlg);
                Click(dlg->GetDlgItem(IDCANCEL)->GetSafeHwnd());
            }
        });
        m_main->SendMessage(WM_VEL_OPENFUNCMSG, 101, kind);
        Pump();
        return ended;
    }

    // How many of the reload commands 117, 119 and 120 the open page got.
    int Reloads() const
    {
        int n = 0;
        for (const auto& c : m_state.commands)
            if (c.code == L"FTEST01" && (c.cmd == 117 || c.cmd == 119 || c.cmd == 120)) ++n;
        return n;
    }
    static CString Scalar(const CString& sql) { return CDBAdapter::GetInstance()->ExecForScalarStr(sql); }
    static int Count(const CString& sql) { return CDBAdapter::GetInstance()->ExecForScalarInt(sql); }
    int Packets(const std::string& prefix) const
    {
        int n = 0;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(Path("CSDataUp"), ec), end; !ec && it != end; it.increment(ec))
            n += it->path().filename().string().rfind(prefix, 0) == 0;
        return n;
    }
    CString LastBox() const { return m_boxTexts.empty() ? CString() : m_boxTexts.back(); }

    KeptMainHooks m_keptHooks;
    CVelMainDlg* m_main = nullptr;
};

} // namespace vel::testing
