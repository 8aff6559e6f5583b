// What the purchase bill and purchase order editor tests share beyond their
// own fixtures: the editor of the plug-in library as the main program loads
// it, and a printed bill read back from the PDF the report engine wrote.
#pragma once

#include "PluginTestHost.h"
#include "PrintHost.h"
#include "UiTest.h"
#include "Util.h"
#include "VelReport.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vel::testing {

// The supplier plug-in's library loaded over an editor fixture; the page the
// test made through it (m_hPage) closed before the library goes.
template <class EditorTest>
class LoadedSupplierEditorTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        ASSERT_TRUE(m_lib.Load("Plugin/Vel.Supplier/VelSupplier.so"));
    }
    void TearDown() override
    {
        if (::IsWindow(m_hPage)) ::DestroyWindow(m_hPage);
        Pump();
        m_lib.Unload();
        EditorTest::TearDown();
    }
    // A key pressed in a window, through the library's message filter.
    int Key(HWND to, int vk)
    {
        MSG msg{};
        msg.hwnd = to;
        msg.message = WM_KEYDOWN;
        msg.wParam = static_cast<WPARAM>(vk);
        return m_lib.PreTranslate(&msg);
    }
    CLoadedPlugin m_lib;
    HWND m_hPage = nullptr;
};

// Prints the print data of the key (a command 114's text) with the report
// the printer setting names (as "进货单") on the PDF printer, A4 landscape,
// into the folder "Print" (printFolder); the text of the one PDF it wrote,
// empty (and a failure) when there is not exactly one.
inline std::string PrintedPdfText(const wchar_t* report, const CString& printKey, const std::string& printFolder)
{
    const CString name(report);
    CUtil::SetVelClientINIVal(L"PRINTER", name, vel::report::kPdfPrinterName);
    CUtil::SetVelClientINIVal(L"PRINTER", name + L"_PaperName", L"A4");
    CUtil::SetVelClientINIVal(L"PRINTER", name + L"_Orientation", L"1");
    EXPECT_TRUE(CPrintHost::GetInstance()->LoadRptList());
    CPrintHost::GetInstance()->ShowPrintDlg(0, printKey, 1);
    const QStringList pdfs = QDir(QString::fromStdString(printFolder))
                                 .entryList({QString::fromStdWString(std::wstring(report)) + QStringLiteral("_*.pdf")},
                                            QDir::Files);
    EXPECT_EQ(1, pdfs.size());
    std::string text;
    if (pdfs.size() != 1) return text;
    if (FILE* p = ::popen(("pdftotext -layout '" + printFolder + "/" + pdfs[0].toStdString() + "' -").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        ::pclose(p);
    }
    return text;
}

} // namespace vel::testing
