/*
 * Puts the save dialog, message box, file opening and address opening behind replaceable static
 * hooks, set to desktop versions at start. Code that calls the hooks can be given other functions,
 * and Reset brings the desktop ones back.
 */
#include "ExportUi.h"

#include <QApplication>
#include <QFileDialog>

#include "Process.h"
#include "WinApp.h"

namespace {

int DesktopSaveDialog(const CString& defaultName, const CString& filter, const CString& title, CString& path)
{
    // "Excel 文件(*.xls)|*.xls||" -> "Excel 文件(*.xls)"
    CString qtFilter = filter;
    int bar = qtFilter.Find(L'|');
    if (bar >= 0)
        qtFilter = qtFilter.Left(bar);
    QString chosen = QFileDialog::getSaveFileName(nullptr, QString::fromStdWString(title.str()),
                                                  QString::fromStdWString(defaultName.str()),
                                                  QString::fromStdWString(qtFilter.str()));
    // A null string means the dialog was cancelled; path keeps its old value then.
    if (chosen.isNull())
        return IDCANCEL;
    path = CString(chosen.toStdWString());
    return IDOK;
}

int DesktopMessageBox(const CString& text, UINT type) { return AfxMessageBox(text, type); }

INT_PTR DesktopShellOpen(const CString& path)
{
    return reinterpret_cast<INT_PTR>(ShellExecute(nullptr, L"open", path, nullptr, nullptr, SW_SHOWNORMAL));
}

// ShellExecute reports success with a value above 32.
int DesktopOpenUrl(const CString& url) { return DesktopShellOpen(url) > 32 ? 1 : 0; }

} // namespace

CExportUi::SaveDialog CExportUi::saveDialog = DesktopSaveDialog;
CExportUi::MessageBox CExportUi::messageBox = DesktopMessageBox;
CExportUi::ShellOpen CExportUi::shellOpen = DesktopShellOpen;
CExportUi::OpenUrl CExportUi::openUrl = DesktopOpenUrl;

void CExportUi::Reset()
{
    // Keep these in step with the initial values above, or Reset would leave a different state
    // from program start.
    saveDialog = DesktopSaveDialog;
    messageBox = DesktopMessageBox;
    shellOpen = DesktopShellOpen;
    openUrl = DesktopOpenUrl;
}
