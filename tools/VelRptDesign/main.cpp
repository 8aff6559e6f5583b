// VelRptDesign <template name>: edits Report/Desgin/<name>.grf.
#include "RptDesignWnd.h"

#include "WinApp.h"

#include <QGuiApplication>

#include <clocale>
#include <cstdio>

namespace {

constexpr int kRefused = 2;

class CRptDesignApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        // Without a screen (a headless start) nobody sees a message box:
        // its text goes to the error output instead.
        if (QGuiApplication::platformName() == QStringLiteral("offscreen") ||
            QGuiApplication::platformName() == QStringLiteral("minimal"))
            vel::ui::SetMessageBoxAnswer([](const CString& text, const CString&, UINT) {
                std::fprintf(stderr, "%s\n", text.ToUtf8().c_str());
                return IDOK;
            });
        // The program name counts as one, so 2 means exactly one argument. Any other count gives
        // an empty name, which Open refuses with its message, so no usage check is needed.
        const CString name = s_argc == 2 ? CString(vel::Utf8ToWide(s_argv[1]).c_str()) : CString();
        m_wnd = std::make_unique<CRptDesignWnd>();
        if (!m_wnd->Open(name) || !m_wnd->Create()) {
            // Set before returning FALSE, because ExitInstance hands this value out as the
            // program's exit code.
            m_exitCode = kRefused;
            return FALSE;
        }
        m_pMainWnd = m_wnd.get();
        return TRUE;
    }
    int ExitInstance() override
    {
        CWinApp::ExitInstance();
        // Destroys the window here, while the application object still exists, and not during
        // static destruction.
        m_wnd.reset();
        return m_exitCode;
    }

    // Static because theApp is constructed before main runs and cannot be given the arguments;
    // main must fill both before AfxWinMain leads to InitInstance.
    static int s_argc;
    static char** s_argv;

private:
    std::unique_ptr<CRptDesignWnd> m_wnd;
    int m_exitCode = 0;
};

int CRptDesignApp::s_argc = 0;
char** CRptDesignApp::s_argv = nullptr;

CRptDesignApp theApp;

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    CRptDesignApp::s_argc = argc;
    CRptDesignApp::s_argv = argv;
    return AfxWinMain(argc, argv);
}
