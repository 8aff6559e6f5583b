// A host that records the print requests of the report pages, and printing
// the staged rows through the report engine into a PDF whose text is read
// back, as the main program prints them.
#pragma once

#include "PluginTestHost.h"
#include "PrintHost.h"
#include "Util.h"
#include "VelReport.h"

#include <QDir>
#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vel::testing {

// 114 and 115 recorded with their report and copies (a number, not a text).
class CPrintRecordingHost : public CRecordingPluginMain {
public:
    using CRecordingPluginMain::CRecordingPluginMain;
    struct Print {
        int cmd;
        CString name;
        INT_PTR copies;
    };
    std::vector<Print> m_prints;
    int OnPluginCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override
    {
        if (nCmd == 114 || nCmd == 115) {
            m_prints.push_back({nCmd, CString(reinterpret_cast<const wchar_t*>(p1)), p2});
            return 0;
        }
        return CRecordingPluginMain::OnPluginCommand(nCmd, p1, p2, p3, p4);
    }
};

// The report's template as the program ships it, and the text of the PDF that
// printing the staged rows to "PDF 文件" makes.
// The host of a test becomes a print-recording one (the texts of 114 and
// 115 are read by it, not by the base recorder).
inline CPrintRecordingHost* InstallPrintHost(std::unique_ptr<CRecordingPluginMain>& slot, HWND hMain)
{
    auto host = std::make_unique<CPrintRecordingHost>(hMain);
    host->m_textCommands = {106, 112};
    CPrintRecordingHost* made = host.get();
    slot = std::move(host);
    return made;
}

inline void ShippedTemplate(const std::string& folder, const wchar_t* name)
{
    std::filesystem::create_directories(folder + "/Report");
    const char* bin = std::getenv("VEL_BIN_DIR");
    if (!bin) return;
    const std::string file = "/Report/" + CString(name).ToUtf8() + ".grf";
    std::filesystem::copy_file(std::string(bin) + file, folder + file, std::filesystem::copy_options::overwrite_existing);
}
inline std::string PrintToPdf(const std::string& folder, const wchar_t* name)
{
    CUtil::SetVelClientINIVal(L"PRINTER", name, vel::report::kPdfPrinterName);
    CUtil::SetVelClientINIVal(L"PRINTER", CString(name) + L"_PaperName", L"A4");
    CUtil::SetVelClientINIVal(L"PRINTER", CString(name) + L"_Orientation", L"1");
    if (!CPrintHost::GetInstance()->LoadRptList()) return std::string();
    CPrintHost::GetInstance()->ShowPrintDlg(0, name, 1);
    const QStringList pdfs = QDir(QString::fromStdString(folder + "/Print"))
                                 .entryList({QString::fromStdWString(std::wstring(name)) + QStringLiteral("_*.pdf")}, QDir::Files);
    std::string text;
    if (pdfs.size() != 1) return text;
    if (FILE* p = ::popen(("pdftotext -layout '" + folder + "/Print/" + pdfs[0].toStdString() + "' -").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        ::pclose(p);
    }
    CPrintHost::DestroyInstance();
    return text;
}

} // namespace vel::testing
