// The exports the main program resolves after loading this plug-in, and the
// application object's start and end with the library.
#include "PluginItem.h"
#include "ModuleLife.h"
#include "PluginMain.h"
#include "VelProductApp.h"

VEL_MODULE_LIFE(CVelProductApp::Instance().InitInstance(), CVelProductApp::Instance().ExitInstance())

extern "C" __attribute__((visibility("default")))
CPluginItem* LoadPluginItem(CPluginMain* pMain, const wchar_t* pszFuncCode)
{
    return CVelProductApp::Instance().LoadPluginItem(pMain, CString(pszFuncCode ? pszFuncCode : L""));
}

extern "C" __attribute__((visibility("default")))
int DllPreTranslateMessage(MSG* pMsg)
{
    return CVelProductApp::Instance().PreTranslateMessage(pMsg);
}
