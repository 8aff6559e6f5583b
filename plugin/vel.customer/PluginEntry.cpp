// Exports the main program resolves after loading this plug-in, and the
// library's start and stop.
#include "CustomerApp.h"
#include "PluginItem.h"
#include "ModuleLife.h"

VEL_MODULE_LIFE(CVelCustomerApp::Get().InitInstance(), CVelCustomerApp::Get().ExitInstance())

extern "C" __attribute__((visibility("default")))
CPluginItem* LoadPluginItem(CPluginMain* pMain, const wchar_t* pszFuncCode)
{
    return CVelCustomerApp::Get().LoadPluginItem(pMain, CString(pszFuncCode ? pszFuncCode : L""));
}

extern "C" __attribute__((visibility("default")))
int DllPreTranslateMessage(MSG* pMsg)
{
    // The message's window and each of its parents in turn.
    if (!pMsg) return 0;
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        CWnd* w = CWnd::FromHandlePermanent(h);
        if (w && w->PreTranslateMessage(pMsg)) return 1;
    }
    return 0;
}
