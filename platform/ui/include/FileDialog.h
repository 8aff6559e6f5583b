// CFileDialog: the open and save dialogs, and SHBrowseForFolder, the folder
// picker. Both are dialogs of this layer (not the desktop's), so a test
// answers them as any modal dialog: vel::testing::ScriptedAnswers::File and
// ::Folder type a name and press OK. Paths are the disk's ('/' separated).
#pragma once

#include "Dialog.h"

#include <vector>

struct POSITION__;
typedef POSITION__* POSITION;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000

// Control ids of the dialogs, as the original's.
#define IDC_FILE_LIST 0x0460  // lst1: folders and files of the current folder
#define IDC_FILE_TYPE 0x0470  // cmb1: the filter's file types
#define IDC_FILE_FOLDER 0x0471 // cmb2: the current folder
#define IDC_FILE_NAME 0x0480  // edt1: the file name
#define IDC_FOLDER_TITLE 0x3742
#define IDC_FOLDER_TREE 0x3741
#define IDC_FOLDER_PATH 0x3744

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCTSTR lpstrFilter;       // pairs of NUL-ended texts, ended by an empty one
    LPTSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;        // 1-based
    LPTSTR lpstrFile;          // in: the initial name; out: the choice
    DWORD nMaxFile;
    LPTSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCTSTR lpstrInitialDir;
    LPCTSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCTSTR lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    LPCTSTR lpTemplateName;
};
typedef OPENFILENAME* LPOPENFILENAME;

class CFileDialog : public CDialog {
public:
    // lpszFilter as the class library's: "Excel (*.xls)|*.xls|All (*.*)|*.*||".
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);
    ~CFileDialog() override;

    INT_PTR DoModal() override;
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
    // With OFN_ALLOWMULTISELECT: each chosen path in turn.
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;
    // The folder shown now.
    CString GetCurrentFolder() const { return m_folder; }

    OPENFILENAME m_ofn{};
    BOOL m_bOpenFileDialog;

private:
    struct FilterItem {
        CString name;
        std::vector<CString> patterns;
    };
    void ShowFolder(const CString& folder);
    void OnListDblClk();
    void OnTypeChange();
    void OnListSelChange();
    bool Accept(const std::vector<CString>& paths);
    CString Resolve(const CString& name) const;
    void StoreResult(const std::vector<CString>& paths);
    bool Matches(const CString& name) const;

    std::vector<FilterItem> m_filters;
    std::vector<TCHAR> m_filterBuf;
    std::vector<TCHAR> m_fileBuf;
    CString m_folder;
    CString m_defExt;
    std::vector<CString> m_chosen;
};

// SHBrowseForFolder and its companions.
#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_EDITBOX 0x00000010
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)
#define BIF_NONEWFOLDERBUTTON 0x00000200
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_SETSELECTION (WM_USER + 103)
#define BFFM_SETSTATUSTEXT (WM_USER + 104)
#define BFFM_ENABLEOK (WM_USER + 101)

struct ITEMIDLIST;
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

struct BROWSEINFO {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;
    LPTSTR pszDisplayName;  // MAX_PATH characters: the chosen folder's name
    LPCTSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
typedef BROWSEINFO* LPBROWSEINFO;

// A modal folder picker; null when cancelled. Free the result with CoTaskMemFree.
PIDLIST_ABSOLUTE SHBrowseForFolder(LPBROWSEINFO lpbi);
BOOL SHGetPathFromIDList(LPCITEMIDLIST pidl, LPTSTR pszPath);
// An item list of a folder path (what pidlRoot takes).
PIDLIST_ABSOLUTE ILCreateFromPath(LPCTSTR pszPath);
void ILFree(LPITEMIDLIST pidl);
void CoTaskMemFree(void* pv);
