// The application object and the message boxes.
#pragma once

#include <optional>

#include "Wnd.h"

class CWinApp : public CWinThread {
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    BOOL InitInstance() override;
    // The message loop: runs until WM_QUIT (PostQuitMessage) and returns its
    // exit code after ExitInstance.
    int Run() override;
    int ExitInstance() override;
    // The last stage of pre-translation, after the window chain.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Messages posted to the thread (no window) arrive here.
    virtual void OnThreadMessage(MSG* pMsg);
    virtual BOOL OnIdle(LONG lCount);
    virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszExeName = nullptr;
    HINSTANCE m_hInstance = nullptr;

private:
    CString m_appName;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The program's start: makes the Qt application when none exists, then
// InitInstance, Run (when InitInstance succeeded) or ExitInstance.
int AfxWinMain(int argc, char** argv);

namespace vel::ui {
// A stand-in for the person in front of the screen: when set, every message
// box asks it instead of showing itself; it gets the text, caption and type
// and returns the button (IDOK, IDYES ...). Tests set it through
// vel::testing::ScriptedAnswers.
using MessageBoxAnswer = std::function<int(const CString& text, const CString& caption, UINT type)>;
void SetMessageBoxAnswer(MessageBoxAnswer answer);
// The same stand-in for the suite's own skinned message box: it gets the
// text, icon code and button style and returns the result code, or nothing
// to let the box show itself (then it is a modal dialog like any other).
using SkinnedBoxAnswer = std::function<std::optional<int>(const CString& text, int icon, int style)>;
void SetSkinnedBoxAnswer(SkinnedBoxAnswer answer);
std::optional<int> AskSkinnedBoxAnswer(const CString& text, int icon, int style);
// Qt's own texts (standard buttons, context menus of edits) in Chinese, as the
// rest of the program speaks; false when the translations are not installed.
bool LoadChineseTranslations();
} // namespace vel::ui
