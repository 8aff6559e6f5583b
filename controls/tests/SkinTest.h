// What the control tests share: the drawn skin as program folder, a parent
// that records notifications, and colour reads from the skin files.
#pragma once

#include <QColor>
#include <QImage>

#include <utility>
#include <vector>

#include "ProgramFolder.h"
#include "UiTest.h"
#include "VelImageMgr.h"

namespace vel::testing {

class SkinTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SetProgramFolder(CString(VEL_BIN_FOLDER));
        CVelImageMgr::DestroyInstance();
        // A move to where the pointer already is counts for nothing: start away.
        MouseAway();
    }
    void TearDown() override
    {
        UiTest::TearDown();
        CVelImageMgr::DestroyInstance();
        ResetProgramFolder();
    }
};

// The colour of a skin picture at a point, as the build drew it.
inline QColor SkinPixel(const char* key, int x, int y)
{
    std::string rel(key);
    for (char& c : rel)
        if (c == '\\') c = '/';
    QImage img(QString::fromStdString(std::string(VEL_BIN_FOLDER) + rel));
    return img.isNull() ? QColor() : img.pixelColor(x, y);
}

// The darkest pixel of a region: the ink of a caption drawn there.
inline QColor Darkest(const QImage& img, QRect r)
{
    QColor best(255, 255, 255);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y).lightness() < best.lightness()) best = img.pixelColor(x, y);
    return best;
}

// A system control as a dialog template makes it, taken over by a skinned class.
inline bool Attach(CWnd& skinned, CWnd& parent, const wchar_t* cls, const wchar_t* text, DWORD style, CRect rc,
                   UINT id)
{
    HWND h = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, rc.left, rc.top, rc.Width(), rc.Height(),
                            parent.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    return h && skinned.SubclassDlgItem(id, &parent);
}

// A parent window that keeps every numbered message and command it gets.
class RecordingParent : public CWnd {
public:
    struct Msg {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Msg> got;
    std::vector<std::pair<UINT, UINT>> commands;
    LRESULT answer = 1;

    BOOL Make(int w = 420, int h = 300)
    {
        return CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= 0x0400 && message < 0xC000) {
            got.push_back({message, wParam, lParam});
            return answer;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Records the commands the parent itself handles: one a control takes
    // back for itself (reflection) is not the parent's.
    BOOL OnCommand(WPARAM wp, LPARAM lp) override
    {
        if (CWnd::OnCommand(wp, lp)) return TRUE;
        commands.emplace_back(LOWORD(wp), HIWORD(wp));
        return FALSE;
    }
    std::vector<Msg> Of(UINT message) const
    {
        std::vector<Msg> r;
        for (const Msg& m : got)
            if (m.message == message) r.push_back(m);
        return r;
    }
};

} // namespace vel::testing
