/*
 * Caches pictures by key for the controls that share them, loading each from the program folder on
 * first request. The map owns the pictures, and callers get plain pointers which they must not
 * delete.
 */
#include "VelImageMgr.h"

#include "ProgramFolder.h"

CVelImageMgr* CVelImageMgr::hInstance = nullptr;

CVelImageMgr::CVelImageMgr()
{
    // Skins lie beside the executable, not beside this library.
    m_strFolder = vel::GetProgramFolder();
}

CVelImageMgr::~CVelImageMgr()
{
    RemoveAll();
}

CVelImageMgr* CVelImageMgr::GetInstance()
{
    if (!hInstance) hInstance = new CVelImageMgr();
    return hInstance;
}

void CVelImageMgr::DestroyInstance()
{
    delete hInstance;
    hInstance = nullptr;
}

// A failed load is cached too: the caller gets a non-null object without a picture, and the file
// is not tried again until RemoveItem or RemoveAll.
CVelImage* CVelImageMgr::GetImage(CString key)
{
    std::wstring k(key.GetString());
    auto it = m_map.find(k);
    if (it != m_map.end()) return it->second.get();
    auto img = std::make_unique<CVelImage>();
    img->LoadImageW(m_strFolder + key);
    CVelImage* p = img.get();
    m_map.emplace(k, std::move(img));
    return p;
}

HBITMAP CVelImageMgr::GetItemHandle(CString key)
{
    return GetImage(key)->GetImageHandle();
}

CVelImage* CVelImageMgr::GetFuncBigIco(CString code)
{
    CString key;
    key.Format(L"\\images\\appicons\\%s_B.png", code.GetString());
    return GetImage(key);
}

CVelImage* CVelImageMgr::GetFuncSmallIco(CString code)
{
    CString key;
    key.Format(L"\\images\\appicons\\%s_S.png", code.GetString());
    return GetImage(key);
}

int CVelImageMgr::RemoveItem(CString key)
{
    auto it = m_map.find(std::wstring(key.GetString()));
    if (it == m_map.end()) return 0;
    // Reloaded in place: controls keep their pointers and show the new file.
    it->second->LoadImageW(m_strFolder + key);
    return 1;
}

// Unlike RemoveItem this destroys the pictures, so pointers handed out earlier must no longer be
// used.
int CVelImageMgr::RemoveAll()
{
    m_map.clear();
    return 1;
}
