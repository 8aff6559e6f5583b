// The product plug-in's application object: opens the module's databases at
// load, closes them at unload, and keeps one page per function code.
#pragma once

#include "AfxWin.h"

class CDialog;
class CPluginItem;
class CPluginMain;

class CVelProductApp {
public:
    static CVelProductApp& Instance();

    BOOL InitInstance();
    int ExitInstance();
    BOOL PreTranslateMessage(MSG* pMsg);

    // The entry: a new page for a function code, or null.
    CPluginItem* LoadPluginItem(CPluginMain* pMain, const CString& strFuncCode);
    // Deletes the page kept for the code and empties its slot.
    void ReleasePluginItem(const CString& strFuncCode);
    // Releases the code's page only when it is this one (a page made by
    // someone else stays theirs).
    void ReleasePage(const CString& strFuncCode, CDialog* pPage);
    CDialog* GetPage(const CString& strFuncCode) const;

    enum { SLOT_COUNT = 8 };

private:
    int SlotOf(const CString& strFuncCode) const;
    CDialog* m_pages[SLOT_COUNT] = {};
};
