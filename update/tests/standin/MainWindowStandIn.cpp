// A stand-in for the main program's window in the updater's process tests:
// a window titled as its first argument that appends "<wParam> <lParam>" to
// the file of its second argument for every message 9001. Runs until it is
// ended.
#include "AfxWin.h"
#include "Dialog.h"
#include "WinApp.h"

#include <clocale>
#include <fstream>
#include <string>

namespace {

std::string g_title;
std::string g_record;

class StandInMainDlg : public CDialog {
public:
    StandInMainDlg() : CDialog(300) { MapMessage(9001, &StandInMainDlg::OnNewVersion); }
    DialogTemplate GetTemplate() const override
    {
        DialogTemplate t;
        t.rect = CRect(0, 0, 80, 40);
        t.style = WS_POPUP;
        t.caption = CString(g_title.c_str());
        return t;
    }
    LRESULT OnNewVersion(WPARAM w, LPARAM l)
    {
        std::ofstream out(g_record, std::ios::app);
        out << w << " " << l << "\n";
        return 0;
    }
};

class StandInMainApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        CWinApp::InitInstance();
        StandInMainDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
};

StandInMainApp theStandInMain;

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    if (argc < 3) return 2;
    g_title = argv[1];
    g_record = argv[2];
    return AfxWinMain(argc, argv);
}
