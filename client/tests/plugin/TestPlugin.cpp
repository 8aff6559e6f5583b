// A plug-in for the host tests: serves "FKHGL01", the "FTEST" codes and "FRPTCENTER" as plain child
// windows, refuses 118 when asked to, consumes one key and records every
// command it receives.
#include "AfxWin.h"
#include "PluginItem.h"
#include "PluginMain.h"
#include "TestPluginState.h"
#include "Util.h"

#include <cwchar>

namespace {

TestPluginState* State()
{
    const CString v = CUtil::GetMemoryValue(L"TESTPLUGINSTATE");
    return v.IsEmpty() ? nullptr : reinterpret_cast<TestPluginState*>(std::wcstoull(v.GetString(), nullptr, 16));
}

class CTestPage : public CWnd, public CPluginItem {
public:
    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override
    {
        TestPluginState* s = State();
        if (!s) return 0;
        TestPluginCommand c{m_strFuncCode.GetString(), nCmd, p1, p2, p3, p4, {}, {}};
        if ((nCmd == 101 || nCmd == 105 || nCmd == 112 || nCmd == 122) && p1)
            c.text1 = reinterpret_cast<const wchar_t*>(p1);
        // The card pages are handed the company as a text in p3.
        if (nCmd == 101 && p3 && (m_strFuncCode == L"FKHGLXZ01" || m_strFuncCode == L"FXJGYS01"))
            c.text3 = reinterpret_cast<const wchar_t*>(p3);
        s->commands.push_back(c);
        return nCmd == 118 ? s->refuse118 : 0;
    }

protected:
    void PostNcDestroy() override
    {
        if (TestPluginState* s = State()) s->destroyed.push_back(m_strFuncCode.GetString());
        delete this;
    }
};

struct Unload {
    ~Unload()
    {
        if (TestPluginState* s = State()) ++s->unloads;
    }
} g_unload;

} // namespace

extern "C" __attribute__((visibility("default")))
CPluginItem* LoadPluginItem(CPluginMain* pMain, const wchar_t* pszFuncCode)
{
    const CString code(pszFuncCode ? pszFuncCode : L"");
    // The customer and supplier cards stand for the pages the caller-ID windows open.
    if (code != L"FKHGL01" && code.Left(5) != L"FTEST" && code != L"FKHGLXZ01" && code != L"FXJGYS01" &&
        code != L"FRPTCENTER")
        return nullptr;
    auto* page = new CTestPage;
    page->m_pPluginMain = pMain;
    page->m_strFuncCode = code;
    if (!page->Create(nullptr, code, WS_CHILD, CRect(0, 0, 100, 100), CWnd::FromHandle(pMain->m_hMainWnd), 0)) {
        delete page;
        return nullptr;
    }
    page->m_hPluginWnd = page->m_hWnd;
    if (TestPluginState* s = State()) s->created.push_back(code.GetString());
    return page;
}

extern "C" __attribute__((visibility("default")))
int DllPreTranslateMessage(MSG* pMsg)
{
    TestPluginState* s = State();
    if (s && pMsg->message == WM_KEYDOWN && static_cast<int>(pMsg->wParam) == s->consumeKey) {
        s->keys.push_back(static_cast<unsigned>(pMsg->wParam));
        return 1;
    }
    // As the real plug-ins do: the message's window and each of its parents in
    // turn, which for a key on the main window is the host itself.
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h))
        if (CWnd* w = CWnd::FromHandlePermanent(h); w && w->PreTranslateMessage(pMsg)) return 1;
    return 0;
}
