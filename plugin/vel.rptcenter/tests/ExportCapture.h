// Exports of a test go to files in its program folder, named as the
// program proposes them, and are never opened; the paths written are kept.
#pragma once

#include "ExportUi.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vel::testing {

class CExportCapture {
public:
    explicit CExportCapture(const std::string& folder)
    {
        std::filesystem::create_directories(folder);
        CExportUi::saveDialog = [this, folder](const CString& def, const CString&, const CString&, CString& path) {
            path = CString(folder.c_str()) + L"/" + def;
            m_saved.push_back(path.ToUtf8());
            return 1;
        };
        CExportUi::shellOpen = [](const CString&) -> INT_PTR { return 42; };
    }
    ~CExportCapture()
    {
        CExportUi::saveDialog = nullptr;
        CExportUi::shellOpen = nullptr;
    }
    CExportCapture(const CExportCapture&) = delete;
    CExportCapture& operator=(const CExportCapture&) = delete;

    const std::vector<std::string>& Saved() const { return m_saved; }

private:
    std::vector<std::string> m_saved;
};

} // namespace vel::testing
