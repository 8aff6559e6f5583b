// The process-wide cache of skin pictures: each key ("\images\..." below the
// program folder) is loaded once and shared by every control.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "VelImage.h"

class CVelImageMgr {
public:
    static CVelImageMgr* GetInstance();
    static void DestroyInstance();

    // Never null; a missing file gives a picture that is not valid.
    CVelImage* GetImage(CString key);
    HBITMAP GetItemHandle(CString key);
    CVelImage* GetFuncBigIco(CString code);
    CVelImage* GetFuncSmallIco(CString code);
    // Reloads a cached key from its file; 1 when it was cached, else 0.
    int RemoveItem(CString key);
    int RemoveAll();
    CString GetFolder() const { return m_strFolder; }

    ~CVelImageMgr();

private:
    CVelImageMgr();
    static CVelImageMgr* hInstance;

    CString m_strFolder;
    std::map<std::wstring, std::unique_ptr<CVelImage>> m_map;
};
