// Exports the main program resolves after loading this plug-in. The function
// dialogs of this module are not built yet, so no function code is served.
class CPluginMain;
class CPluginItem;
struct tagMSG;

extern "C" __attribute__((visibility("default")))
CPluginItem* LoadPluginItem(CPluginMain* /*pMain*/, const wchar_t* /*pszFuncCode*/)
{
    return nullptr;
}

extern "C" __attribute__((visibility("default")))
int DllPreTranslateMessage(tagMSG* /*pMsg*/)
{
    return 0;
}
