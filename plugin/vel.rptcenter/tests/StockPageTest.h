// The stock report pages driven as a user does: the report opened in the
// report centre over the shop's stock fixture, the range and keyword set,
// a category picked, the statistics button pressed, and the list read.
#pragma once

#include "RptShopFixture.h"
#include "RptStockFilterPage.h"
#include "RptTestFixture.h"

#include "ExportUi.h"
#include "SpreadsheetFile.h"
#include "Util.h"

#include <filesystem>
#include <map>
#include <string>

namespace vel::testing {

class StockPageTest : public RptWindowTest {
protected:
    void SetUp() override
    {
        RptWindowTest::SetUp();
        m_plugMain->m_textCommands.push_back(122);
        // The exports' columns follow the shop's SKU captions: none unless a test sets them.
        SetValue(L"SKUVAL", L"");
        CRptShop shop;
        ASSERT_TRUE(shop.Basics() && shop.StockLedger() && shop.StockLevels()) << shop.Error().ToUtf8();
        std::filesystem::create_directories(Path("export"));
        CExportUi::saveDialog = [this](const CString& def, const CString&, const CString&, CString& path) {
            path = CString(Path("export").c_str()) + L"/" + def;
            m_saved = path.ToUtf8();
            return 1;
        };
        CExportUi::shellOpen = [](const CString&) -> INT_PTR { return 42; };
        m_dlg = OpenCentre();
        ASSERT_NE(nullptr, m_dlg);
    }
    void TearDown() override
    {
        CExportUi::saveDialog = nullptr;
        CExportUi::shellOpen = nullptr;
        RptWindowTest::TearDown();
    }
    template <class Page> Page* Show(const wchar_t* code)
    {
        m_dlg->ShowReport(code);
        Pump();
        return dynamic_cast<Page*>(m_dlg->CurrentPage());
    }
    // May 2024, as picked in the two date fields.
    static void SetRange(CRptStockFilterPage& page, int y1, int m1, int d1, int y2, int m2, int d2)
    {
        page.StartDate().SetTime(COleDateTime(y1, m1, d1, 0, 0, 0));
        page.EndDate().SetTime(COleDateTime(y2, m2, d2, 0, 0, 0));
    }
    // Clicks into the keyword field, clears it and types the text.
    void TypeKeyword(CWnd& edit, const std::wstring& text)
    {
        MouseAway();
        Click(edit.GetSafeHwnd());
        Pump();
        edit.SetWindowText(L"");
        if (!text.empty()) TypeText(edit.GetSafeHwnd(), text);
        Pump();
    }
    // The row of each name (column nameCol) and its cells.
    static std::map<CString, std::vector<CString>> RowsByName(CListCtrl& list, int nameCol, int columns)
    {
        std::map<CString, std::vector<CString>> out;
        for (int r = 0; r < list.GetItemCount(); ++r) {
            std::vector<CString> cells;
            for (int c = 0; c < columns; ++c) cells.push_back(list.GetItemText(r, c));
            out[list.GetItemText(r, nameCol)] = cells;
        }
        return out;
    }
    // The first sheet of the workbook last saved.
    vel::office::Sheet SavedSheet()
    {
        vel::office::Book book;
        EXPECT_FALSE(m_saved.empty());
        EXPECT_TRUE(vel::office::ReadBook(m_saved, book));
        return book.sheets.empty() ? vel::office::Sheet() : book.sheets[0];
    }
    static std::vector<std::wstring> RowTexts(const vel::office::Sheet& s, int row, int columns)
    {
        std::vector<std::wstring> out;
        for (int c = 1; c <= columns; ++c) out.push_back(s.At(row, c) ? s.At(row, c)->text : std::wstring());
        return out;
    }

    CRptCenterMainDlg* m_dlg = nullptr;
    std::string m_saved;
};

} // namespace vel::testing
