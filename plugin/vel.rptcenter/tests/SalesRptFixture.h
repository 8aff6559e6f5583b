// The sales report pages opened in the report centre over the report shop
// with its June sales bills; the sums the tests expect come from the shop's
// tables, and spreadsheets are caught where the export writes them.
#pragma once

#include "RptShopFixture.h"
#include "RptTestFixture.h"

#include "ExportUi.h"
#include "SpreadsheetFile.h"
#include "Util.h"
#include "VelDateTime.h"

#include <string>

namespace vel::testing {

class SalesRptTest : public RptWindowTest {
protected:
    void SetUp() override
    {
        RptWindowTest::SetUp();
        ASSERT_TRUE(m_shop.Build()) << m_shop.Error().ToUtf8();
        ASSERT_TRUE(m_shop.SalesReports()) << m_shop.Error().ToUtf8() << "\n" << CString(LogText().c_str()).ToUtf8();
        std::filesystem::create_directories(Path("export"));
        CExportUi::saveDialog = [this](const CString& def, const CString&, const CString&, CString& path) {
            path = CString(Path("export").c_str()) + L"/" + def;
            m_saved = path.ToUtf8();
            return 1;
        };
        CExportUi::shellOpen = [](const CString&) -> INT_PTR { return 42; };
    }
    void TearDown() override
    {
        CExportUi::saveDialog = nullptr;
        CExportUi::shellOpen = nullptr;
        RptWindowTest::TearDown();
    }

    // The report centre showing the report of the code, picked in the selectors.
    CDialog* OpenReport(const wchar_t* module, const wchar_t* code)
    {
        m_dlg = OpenCentre();
        if (!m_dlg) return nullptr;
        Pick(m_dlg->Modules(), module);
        Pick(m_dlg->Reports(), code);
        return m_dlg->FindPage(code);
    }
    static void SetDate(CVelDateTime& picker, const wchar_t* text)
    {
        COleDateTime d;
        d.ParseDateTime(text);
        picker.SetTime(d);
    }
    static CString DateOf(CVelDateTime& picker)
    {
        COleDateTime d;
        picker.GetTime(d);
        return CUtil::COleDateTime2CString(d, 0);
    }
    // Sales of the range as the shop's tables give them: copies and the
    // bill's discount counted, system bills left out; per customer when one is named.
    static double SoldBetween(const CString& from, const CString& to, const CString& cust = CString())
    {
        double sum = 0;
        for (const ShopSale& s : CRptShop::SaleRows())
            if (s.date >= from && s.date <= to && (cust.IsEmpty() || cust == s.cust)) sum += s.count * s.price;
        for (const ShopSalesBill& b : CRptShop::SalesBills())
            if (!b.system && b.date >= from && b.date <= to && (cust.IsEmpty() || cust == b.cust))
                for (const ShopSalesLine& l : b.lines) sum += l.count * l.price * l.copies * b.rate;
        return sum;
    }
    static double Num(const CString& text) { return std::wcstod(text.GetString(), nullptr); }
    // The first sheet of the last spreadsheet written, row by row.
    std::vector<std::vector<std::wstring>> SheetRows(int columns)
    {
        std::vector<std::vector<std::wstring>> out;
        vel::office::Book book;
        if (m_saved.empty() || !vel::office::ReadBook(m_saved, book) || book.sheets.empty()) return out;
        long last = 0;
        for (const auto& [at, cell] : book.sheets[0].cells) last = std::max(last, at.first);
        for (long r = 1; r <= last; ++r) {
            std::vector<std::wstring>& row = out.emplace_back();
            for (int c = 1; c <= columns; ++c) {
                const vel::office::Cell* cell = book.sheets[0].At(r, c);
                std::wstring t = !cell ? std::wstring()
                                 : cell->kind == vel::office::Cell::Number ? std::to_wstring(cell->number)
                                                                            : cell->text;
                row.push_back(t.starts_with(L"'") ? t.substr(1) : t);
            }
        }
        return out;
    }
    // The report's template in the program folder, as the installation puts it.
    void CopyReport(const char* name)
    {
        const char* bin = std::getenv("VEL_BIN_DIR");
        ASSERT_NE(nullptr, bin);
        std::filesystem::create_directories(Path("Report"));
        std::filesystem::copy_file(std::string(bin) + "/Report/" + name + ".grf", Path(std::string("Report/") + name + ".grf"),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    CRptShop m_shop;
    CRptCenterMainDlg* m_dlg = nullptr;
    std::string m_saved;
};

} // namespace vel::testing
