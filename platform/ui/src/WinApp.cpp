// The application object, its message loop, and message boxes.
#include "WinApp.h"
#include "WindowImpl.h"
#include "ModalLoops.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

using namespace vel::ui;

namespace {

// Ties the application object to the window layer and to Qt's event loop, and answers message
// boxes. Constructing a CWinApp registers it in g_app and installs the hooks through which window
// code reaches it, so the object must exist before AfxWinMain looks for it. AfxWinMain then
// provides a QApplication, runs InitInstance and, if that succeeds, Run. AfxMessageBox goes
// through DoMessageBox to MessageBox, which tries an installed answer function before it shows a
// real dialog.
CWinApp* g_app = nullptr;
MessageBoxAnswer g_answer;
SkinnedBoxAnswer g_skinnedAnswer;

BOOL AppPreTranslate(MSG* m) { return g_app ? g_app->PreTranslateMessage(m) : FALSE; }
void AppThreadMessage(MSG* m)
{
    if (g_app) g_app->OnThreadMessage(m);
}
void AppWindowGone(CWnd* w)
{
    // The pointer is cleared before the quit is posted, so AfxGetMainWnd no longer hands out the
    // closed window while the loop winds down.
    if (g_app && g_app->m_pMainWnd == w) {
        g_app->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
}

} // namespace

namespace vel::ui {
void SetMessageBoxAnswer(MessageBoxAnswer answer) { g_answer = std::move(answer); }
void SetSkinnedBoxAnswer(SkinnedBoxAnswer answer) { g_skinnedAnswer = std::move(answer); }
std::optional<int> AskSkinnedBoxAnswer(const CString& text, int icon, int style)
{
    return g_skinnedAnswer ? g_skinnedAnswer(text, icon, style) : std::nullopt;
}
bool LoadChineseTranslations()
{
    if (!qApp) return false;
    // Set only after a successful load: later calls then install nothing twice, while a failed
    // load is tried again.
    static QTranslator* loaded = nullptr;
    if (loaded) return true;
    auto* t = new QTranslator(qApp);
    if (!t->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    loaded = t;
    return true;
}
} // namespace vel::ui

CWinApp::CWinApp(LPCTSTR name) : m_appName(name ? name : L"")
{
    g_app = this;
    // Points into m_appName's buffer, so it holds only as long as that string is left unchanged.
    m_pszAppName = m_appName.GetString();
    m_bAutoDelete = FALSE;
    vel::SetCurrentThreadObject(this);
    g_appPreTranslate = AppPreTranslate;
    g_threadMessage = AppThreadMessage;
    g_windowGone = AppWindowGone;
}

CWinApp::~CWinApp()
{
    // An object that has since been replaced by a newer CWinApp must not tear down the newer one's
    // hooks.
    if (g_app == this) {
        g_app = nullptr;
        g_appPreTranslate = nullptr;
        g_threadMessage = nullptr;
        g_windowGone = nullptr;
        vel::SetCurrentThreadObject(nullptr);
    }
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run()
{
    int code = 0;
    if (qApp) code = QApplication::exec();
    const int exitCode = ExitInstance();
    // A nonzero loop result wins: 2 from the loop and 3 from ExitInstance give 2, but 0 and 3 give
    // 3.
    return code ? code : exitCode;
}

int CWinApp::ExitInstance()
{
    // Widgets given to deleteLater, as DestroyRecord does, are deleted here because the loop that
    // would do it has ended.
    if (qApp) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

BOOL CWinApp::PreTranslateMessage(MSG*) { return FALSE; }
void CWinApp::OnThreadMessage(MSG*) {}
BOOL CWinApp::OnIdle(LONG) { return FALSE; }

int CWinApp::DoMessageBox(LPCTSTR prompt, UINT type, UINT)
{
    CWnd* main = AfxGetMainWnd();
    return ::MessageBox(main ? main->m_hWnd : nullptr, prompt, m_pszAppName, type);
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd()
{
    if (CWinThread* t = AfxGetThread(); t && t->m_pMainWnd) return t->m_pMainWnd;
    return g_app ? g_app->m_pMainWnd : nullptr;
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT help)
{
    if (g_app) return g_app->DoMessageBox(text, type, help);
    return ::MessageBox(nullptr, text, nullptr, type);
}

int AfxWinMain(int argc, char** argv)
{
    std::unique_ptr<QApplication> owned;
    if (!qApp) owned = std::make_unique<QApplication>(argc, argv);
    vel::ui::LoadChineseTranslations();
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    // A refused start skips the loop but still runs ExitInstance, whose result becomes the exit
    // code.
    if (!app->InitInstance()) return app->ExitInstance();
    return app->Run();
}

int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type)
{
    if (vel::ui::ModalLoopsEnded()) {
        // Nobody is there to answer once the session ends: the cautious answer.
        switch (type & 0x0F) {
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
        case MB_RETRYCANCEL: return IDCANCEL;
        case MB_YESNO: return IDNO;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        default: return IDOK;
        }
    }
    const CString t(text ? text : L""), c(caption ? caption : L"");
    // Asked before the qApp test, so an installed function can answer even when there is no
    // QApplication.
    if (g_answer) return g_answer(t, c, type);
    if (!qApp) return IDCANCEL;

    QMessageBox box(WidgetOf(owner) ? WidgetOf(owner)->window() : nullptr);
    box.setText(ToQ(t));
    box.setWindowTitle(ToQ(c));
    switch (type & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    }
    // Pairs a Qt button with the id the caller expects. Order matters: the first entry is the
    // normal default and the last-resort answer, the second is what MB_DEFBUTTON2 selects.
    struct Choice {
        QMessageBox::StandardButton button;
        int id;
    };
    std::vector<Choice> choices;
    switch (type & 0x0F) {
    case MB_OKCANCEL: choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
        choices = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: choices = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice& ch : choices) buttons |= ch.button;
    box.setStandardButtons(buttons);
    // MB_YESNO with MB_DEFBUTTON2 gives index 1, so No is the default; a lone OK button stays at
    // index 0.
    const size_t def = (type & MB_DEFBUTTON2) && choices.size() > 1 ? 1 : 0;
    box.setDefaultButton(choices[def].button);
    const int r = box.exec();
    for (const Choice& ch : choices)
        if (ch.button == r) return ch.id;
    // Closed without a button: the cancel answer when there is one.
    for (const Choice& ch : choices)
        if (ch.id == IDCANCEL || ch.id == IDNO) return ch.id;
    return choices.front().id;
}
