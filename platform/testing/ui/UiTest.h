// What window tests share: an offscreen Qt application, pictures of windows,
// mouse and keyboard at a control, and scripted answers for modal dialogs
// and message boxes.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "AfxWin.h"
#include "VelTest.h"

class QImage;
class QWidget;

namespace vel::testing {

// Makes the offscreen QApplication once per test program.
void EnsureApplication();

// A test with a Qt application; windows left behind are destroyed and
// scripted answers not used up fail the test.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Runs the event loop for the given time (posted messages, timers, paint).
void Pump(int ms = 0);
// Runs the event loop until the condition holds or the time is up; returns the
// condition. A wait that may rightly end unmet names its own shorter bound.
bool PumpUntil(const std::function<bool()>& cond, int timeoutMs = kEventBoundMs);
// Runs the event loop until none of the window's timers named runs any more:
// for one-shot timers (killed by their handler) that do what a window does a
// moment after it opens or after a pick. False when one still runs at the bound.
bool PumpUntilTimersFired(HWND hWnd, const std::vector<UINT_PTR>& ids, int timeoutMs = kEventBoundMs);
// Runs the event loop until a timer of the period, started now, has fired
// `ticks` times: for a check that something does not happen within that
// time, which a busy machine stretches for both alike. False at the bound.
bool PumpPastTicks(int periodMs, int ticks, int timeoutMs = kEventBoundMs);
// Runs the event loop until the window has the keyboard focus both as the
// window layer and as the toolkit see it (the toolkit follows a moment
// later): the next key pressed then reaches it. False at the bound.
bool PumpUntilKeyboardAt(HWND hWnd, int timeoutMs = kEventBoundMs);
// Timers of at most this period are what a window does "a moment later".
inline constexpr int kMomentTimerMs = 500;
// Runs the event loop until each timer of at most kMomentTimerMs running in
// the window or its children when called, and each such timer those start in
// turn, has fired once or been killed: what a window does a moment after it
// opened, after a pick or a click. Posted messages are delivered on the way.
// False when one has neither fired nor stopped at the bound.
bool PumpUntilSettled(HWND hWnd, int timeoutMs = kEventBoundMs);

// The window as it shows on screen (painted now), and saved as PNG; a
// picture of a window whose controls overlap (OverlappingControls) fails the test.
QImage Grab(HWND hWnd);
bool GrabToPng(HWND hWnd, const std::string& path);
// The window with the windows named lying over it (pop-ups, balloons, panels
// that are windows of their own) painted where they show on screen, as PNG.
bool GrabStackToPng(HWND base, const std::vector<HWND>& above, const std::string& path);
// The folder for pictures the tests write (below the build folder).
std::string OutputFolder();

// Visible controls of a window (at every depth) that lie over a visible
// sibling, one line a pair. Group boxes, child dialogs (pages and panels
// that open over the window), and a control holding the other whole when it
// is a frame that holds controls (a static, a window with children of its
// own) are left out: those are meant.
std::vector<std::string> OverlappingControls(HWND hWnd);

// Mouse and keyboard, delivered as the windowing system would (client
// co-ordinates of the window). Click and DoubleClick press only once what the
// program already asked to happen a moment later has happened (short timers
// set and not yet fired, in any window, such as a selector's focus 50 ms after
// a pick; the toolkit's focus following the window layer's), as a person's
// click comes after it: a focus moved between press and release loses a click.
void MouseMove(HWND hWnd, POINT pt);
void Click(HWND hWnd, POINT pt = POINT{-1, -1}, bool right = false);
void DoubleClick(HWND hWnd, POINT pt = POINT{-1, -1});
// Presses the left button at from, moves to to in steps and releases it there.
void Drag(HWND hWnd, POINT from, POINT to);
void Hover(HWND hWnd, POINT pt, int restMs);
// The cursor leaves every window (to the far corner of the screen).
void MouseAway();
void KeyPress(HWND hWnd, int vk, bool shift = false, bool ctrl = false);
// The native widget with the keyboard focus, where QTest's key presses take
// the way a keyboard's keys do (a failure when nothing has the focus).
QWidget* KeyboardFocus();
void TypeText(HWND hWnd, const std::wstring& text);
// The text put on the clipboard and pasted into the window with Ctrl+V.
void PasteText(HWND hWnd, const std::wstring& text);
// An input method at the focused native widget: the composition (pre-edit)
// shown first when there is one, then the committed text.
void CommitInput(const std::wstring& text, const std::wstring& preedit = L"");
// The owner-drawn items of a shown pop-up menu (the widget a menu script gets),
// and the pointer entering one of them (a sub-menu item opens its sub-menu).
std::vector<QWidget*> MenuItemWidgets(QWidget* menu);
void HoverMenuItem(QWidget* item);

// Scripted answers for the next modal dialogs and message boxes, in order.
// A message box or dialog that finds no answer fails the test and is
// cancelled, so a forgotten answer never hangs a test.
class ScriptedAnswers {
public:
    ScriptedAnswers();
    ~ScriptedAnswers();
    // Its hooks hold it: one copy answers.
    ScriptedAnswers(const ScriptedAnswers&) = delete;
    ScriptedAnswers& operator=(const ScriptedAnswers&) = delete;
    // The next message box returns this button; its text is recorded.
    ScriptedAnswers& MessageBox(int answer);
    // The next skinned message box of the controls library (ShowMessageBox)
    // returns this result code (1 first button, 2 second, 0 closed); its text
    // is recorded with the others. Without one the box shows as a modal dialog.
    ScriptedAnswers& ShowMessageBox(int result);
    // The next modal dialog runs this once it is shown (for example: type,
    // click, then EndDialog); no action ends it with the given result.
    ScriptedAnswers& Dialog(std::function<void(CDialog*)> action);
    ScriptedAnswers& Dialog(int result);
    // How long a dialog may stay open after its action returned before it
    // fails the test and is cancelled: a bound for a stuck script only, so
    // generous enough for a machine many times over-busy.
    ScriptedAnswers& OpenBound(int ms)
    {
        m_openBoundMs = ms;
        return *this;
    }
    // The next modal dialog is a CFileDialog (File) or the folder picker of
    // SHBrowseForFolder (Folder): the name or path is typed into it and OK
    // pressed. A dialog that refuses it (a missing file: script that message
    // box too) is cancelled and the test fails.
    ScriptedAnswers& File(const std::wstring& name);
    ScriptedAnswers& Folder(const std::wstring& path);
    // The next pop-up menu: the action sees the shown menu and returns the
    // command to choose (0 for none).
    ScriptedAnswers& Menu(std::function<UINT(HMENU, QWidget*)> action);
    ScriptedAnswers& Menu(UINT command);
    // Texts of the message boxes shown so far.
    const std::vector<CString>& MessageTexts() const { return m_texts; }
    size_t Pending() const { return m_boxes.size() + m_skinned.size() + m_dialogs.size() + m_menus.size(); }

private:
    std::deque<int> m_boxes;
    std::deque<int> m_skinned;
    std::deque<std::function<void(CDialog*)>> m_dialogs;
    std::deque<std::function<UINT(HMENU, QWidget*)>> m_menus;
    std::vector<CString> m_texts;
    int m_openBoundMs = 60000;
};

} // namespace vel::testing
