// The open and save dialogs (CFileDialog) and the folder picker
// (SHBrowseForFolder): dialogs of this layer listing the disk with
// std::filesystem, with the original's control ids and checks.
#include "FileDialog.h"
#include "ComboBox.h"
#include "ListBox.h"
#include "WinApp.h"

#include <algorithm>
#include <cwctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Two modal dialogs browse the disk through the same helpers: ListFolder fills a list box with
// bracketed folders and plain files, and FolderTarget turns a double-clicked entry back into a
// path. CFileDialog prepares its start folder and filters in DoModal, shows them in OnInitDialog,
// and on OK runs the typed text through SplitNames, Resolve, Accept and StoreResult before
// closing. The folder picker reports to the caller's callback and leaves its result in a member,
// which SHBrowseForFolder wraps as an item list. Live item lists are kept in a shared set, against
// which pointers passed in are checked before use.
constexpr TCHAR kUp[] = L"[..]";

fs::path ToPath(const CString& s) { return fs::path(s.ToUtf8()); }
CString FromPath(const fs::path& p) { return CString(p.string()); }

// A path the user typed: absolute ('/' or a Windows path mapped to the disk)
// or relative to the folder shown.
CString Join(const CString& folder, const CString& name)
{
    // An empty name means the folder itself, so OK in the folder picker with a cleared edit takes
    // the folder on show.
    if (name.IsEmpty()) return folder;
    if (name[0] == L'/' || name[0] == L'\\') return CString(vel::NativePath(name).c_str());
    // When the mapped name is absolute, operator/ drops the folder and keeps the name alone.
    // lexically_normal then folds dots by text, without reading the disk: "/a/b" with "../c" gives
    // "/a/c".
    fs::path p = ToPath(folder) / fs::path(vel::NativePath(name));
    return FromPath(p.lexically_normal());
}

bool IsDir(const CString& p)
{
    // The error_code overload does not throw; a path that is missing or cannot be read simply
    // counts as no folder.
    std::error_code ec;
    return fs::is_directory(ToPath(p), ec);
}

bool Exists(const CString& p)
{
    std::error_code ec;
    return fs::exists(ToPath(p), ec);
}

CString NamePart(const CString& path)
{
    // ReverseFind gives -1 when a separator is absent, so a bare name yields Mid(0), the whole
    // text. A path ending in a separator, such as "/", yields an empty name.
    const int slash = std::max(path.ReverseFind(L'/'), path.ReverseFind(L'\\'));
    return path.Mid(slash + 1);
}

// '*' and '?' wildcards, letter case ignored, as the original's file filters.
bool WildMatch(const wchar_t* p, const wchar_t* s)
{
    if (!*p) return !*s;
    // A star first tries to match nothing, then swallows one character and tries again. This test
    // must come before the end-of-name test, so that a trailing star can match an empty rest: "a*"
    // accepts "a".
    if (*p == L'*') return WildMatch(p + 1, s) || (*s && WildMatch(p, s + 1));
    if (!*s) return false;
    if (*p != L'?' && std::towlower(static_cast<wint_t>(*p)) != std::towlower(static_cast<wint_t>(*s))) return false;
    return WildMatch(p + 1, s + 1);
}

// The entries of a folder: sub-folders (in brackets) first, then the files
// that pass the filter, each group by name.
void ListFolder(CListBox& list, const CString& folder, bool files, const std::function<bool(const CString&)>& keep,
                const CString& root)
{
    // Neither dialog gives its list LBS_SORT, so entries stay in the order they are added here.
    // keep is asked about files only when files is true. A folder that cannot be opened leaves at
    // most the "[..]" entry.
    list.ResetContent();
    const fs::path here = ToPath(folder);
    // The root path counts as having a parent path in std::filesystem, so it has to be excluded
    // separately. An empty root argument sets no upper limit; otherwise "[..]" disappears once
    // that folder is shown.
    if (here.has_parent_path() && here != here.root_path() && folder != root) list.AddString(kUp);
    std::vector<CString> dirs, plain;
    std::error_code ec;
    for (fs::directory_iterator it(here, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        const CString name = FromPath(it->path().filename());
        // Names starting with a dot are treated as hidden and skipped, for folders and files
        // alike.
        if (name.IsEmpty() || name[0] == L'.') continue;
        // A separate error code keeps a failure on one entry from ending the loop, which stops as
        // soon as ec is set. An entry whose type cannot be read goes on to the file branch.
        std::error_code e2;
        if (it->is_directory(e2)) dirs.push_back(name);
        else if (files && keep(name)) plain.push_back(name);
    }
    std::sort(dirs.begin(), dirs.end());
    std::sort(plain.begin(), plain.end());
    for (const CString& d : dirs) list.AddString(L"[" + d + L"]");
    for (const CString& f : plain) list.AddString(f);
}

// A bracketed list entry is a folder; the name inside, or empty for a file.
CString FolderOfEntry(const CString& entry)
{
    if (entry.GetLength() >= 2 && entry[0] == L'[' && entry[entry.GetLength() - 1] == L']')
        return entry.Mid(1, entry.GetLength() - 2);
    return CString();
}

// Where a double-clicked list entry leads: the parent folder for "[..]", a
// sub-folder for "[name]"; empty for a file.
CString FolderTarget(const CString& folder, const CString& entry)
{
    // "[..]" is handled before the bracket rule because parent_path turns "/a/b" into "/a", while
    // joining ".." and normalising would leave "/a/" with a trailing slash, which no longer
    // compares equal to a root of "/a".
    if (entry == kUp) return FromPath(ToPath(folder).parent_path());
    const CString sub = FolderOfEntry(entry);
    return sub.IsEmpty() ? sub : Join(folder, sub);
}

// The text of the list's current entry; empty when none.
CString CurrentEntry(HWND dlg, UINT id)
{
    // A missing list is treated like a list without a selection: both give -1 and so an empty
    // text.
    auto* list = CWnd::FromHandleAs<CListBox>(::GetDlgItem(dlg, static_cast<int>(id)));
    const int i = list ? list->GetCurSel() : -1;
    CString t;
    if (i >= 0) list->GetText(i, t);
    return t;
}

// Names typed for several files: "a.txt" "b.txt"; one name otherwise.
std::vector<CString> SplitNames(const CString& text)
{
    std::vector<CString> out;
    // Without a quote the whole trimmed text is one name, so a name with spaces needs no quoting.
    if (text.Find(L'"') < 0) {
        CString t = text;
        t.Trim();
        if (!t.IsEmpty()) out.push_back(t);
        return out;
    }
    int at = 0;
    // Each round takes the text between two quotes and moves past the closing one. For "a.txt"
    // "b.txt" the first pair is at 0 and 6, Mid(1, 5) gives a.txt, and the search resumes at 7.
    // Text outside quotes is ignored, an empty pair adds nothing, and an unclosed quote ends the
    // scan.
    while ((at = text.Find(L'"', at)) >= 0) {
        const int end = text.Find(L'"', at + 1);
        if (end < 0) break;
        if (end > at + 1) out.push_back(text.Mid(at + 1, end - at - 1));
        at = end + 1;
    }
    return out;
}

} // namespace

CFileDialog::CFileDialog(BOOL open, LPCTSTR defExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter, CWnd* parent,
                         DWORD, BOOL)
    : m_bOpenFileDialog(open), m_fileBuf(_MAX_PATH, 0), m_defExt(defExt ? defExt : L"")
{
    // The structure is filled with pointers into this object's own members, so the file buffer,
    // filter buffer and extension must not be reallocated while m_ofn still refers to them.
    m_pParentWnd = parent;
    m_ofn.lStructSize = sizeof(OPENFILENAME);
    m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
    m_ofn.lpstrDefExt = m_defExt.IsEmpty() ? nullptr : m_defExt.GetString();
    m_ofn.nFilterIndex = 1;
    // The buffer starts zero-filled and one character is held back, so a name that is too long is
    // cut but still ends in NUL.
    if (fileName) wcsncpy(m_fileBuf.data(), fileName, m_fileBuf.size() - 1);
    m_ofn.lpstrFile = m_fileBuf.data();
    m_ofn.nMaxFile = static_cast<DWORD>(m_fileBuf.size());
    if (filter) {
        // "a|b|c|d||" becomes the pairs of NUL-ended texts the structure holds.
        for (const TCHAR* p = filter; *p; ++p) m_filterBuf.push_back(*p == L'|' ? L'\0' : *p);
        // Two closing NULs end the list even when the caller's text lacks the final bars. The
        // pointer is taken after the last push_back, since growing the buffer could move it.
        m_filterBuf.push_back(L'\0');
        m_filterBuf.push_back(L'\0');
        m_ofn.lpstrFilter = m_filterBuf.data();
    }
    MapControl(LBN_DBLCLK, IDC_FILE_LIST, &CFileDialog::OnListDblClk);
    MapControl(CBN_SELCHANGE, IDC_FILE_TYPE, &CFileDialog::OnTypeChange);
    MapControl(LBN_SELCHANGE, IDC_FILE_LIST, &CFileDialog::OnListSelChange);
}

CFileDialog::~CFileDialog() = default;

// The title and list style are read from m_ofn when the template is built, so changes the caller
// makes to the structure before that still count.
DialogTemplate CFileDialog::GetTemplate() const
{
    DialogTemplate t;
    t.inPixels = true;
    t.caption = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : (m_bOpenFileDialog ? L"打开" : L"另存为");
    t.rect = CRect(0, 0, 430, 300);
    // LBS_NOTIFY is required: the list box sends LBN_SELCHANGE and LBN_DBLCLK just when that style
    // is set, and the handlers mapped in the constructor depend on them.
    const DWORD listStyle = WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY |
                            ((m_ofn.Flags & OFN_ALLOWMULTISELECT) ? LBS_EXTENDEDSEL : 0);
    t.items = {
        {L"STATIC", L"查找范围(&I):", 0xFFFF, CRect(10, 12, 90, 30), WS_VISIBLE},
        {L"EDIT", L"", IDC_FILE_FOLDER, CRect(90, 8, 420, 30), WS_VISIBLE | WS_BORDER | ES_READONLY},
        {L"LISTBOX", L"", IDC_FILE_LIST, CRect(10, 38, 420, 222), listStyle},
        {L"STATIC", L"文件名(&N):", 0xFFFF, CRect(10, 234, 90, 252), WS_VISIBLE},
        {L"EDIT", L"", IDC_FILE_NAME, CRect(90, 230, 330, 254), WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
        {L"STATIC", L"文件类型(&T):", 0xFFFF, CRect(10, 266, 90, 284), WS_VISIBLE},
        {L"COMBOBOX", L"", IDC_FILE_TYPE, CRect(90, 262, 330, 400), WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST},
        {L"BUTTON", m_bOpenFileDialog ? L"打开(&O)" : L"保存(&S)", IDOK, CRect(340, 230, 420, 254),
         WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {L"BUTTON", L"取消", IDCANCEL, CRect(340, 262, 420, 286), WS_VISIBLE | WS_TABSTOP},
    };
    return t;
}

// Everything here happens before the window exists: results of an earlier run are dropped, the
// filters are parsed and the start folder is settled in m_folder for OnInitDialog to show. After a
// cancelled run m_chosen is therefore empty.
INT_PTR CFileDialog::DoModal()
{
    m_chosen.clear();
    m_filters.clear();
    // The filter as the structure holds it now (the caller may have set it).
    for (const TCHAR* p = m_ofn.lpstrFilter; p && *p;) {
        FilterItem item;
        item.name = p;
        p += wcslen(p) + 1;
        if (!*p) break;
        CString pats = p;
        p += wcslen(p) + 1;
        int at = 0;
        for (CString one = pats.Tokenize(L";", at); !one.IsEmpty(); one = pats.Tokenize(L";", at)) {
            one.Trim();
            item.patterns.push_back(one);
        }
        m_filters.push_back(std::move(item));
    }
    CString start = m_ofn.lpstrInitialDir ? CString(m_ofn.lpstrInitialDir) : CString();
    const CString initial = m_ofn.lpstrFile ? CString(m_ofn.lpstrFile) : CString();
    // lpstrInitialDir wins; failing that, the folder part of the preset file name is used, and the
    // current directory serves when neither names an existing folder.
    if (start.IsEmpty() && initial.Find(L'/') >= 0) start = initial.Left(initial.ReverseFind(L'/'));
    if (!start.IsEmpty()) start = CString(vel::NativePath(start).c_str());
    if (start.IsEmpty() || !IsDir(start)) {
        std::error_code ec;
        start = FromPath(fs::current_path(ec));
    }
    m_folder = start;
    return CDialog::DoModal();
}

BOOL CFileDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* types = static_cast<CComboBox*>(CWnd::FromHandleAs<CComboBox>(::GetDlgItem(m_hWnd, IDC_FILE_TYPE)));
    for (const FilterItem& f : m_filters) types->AddString(f.name);
    // nFilterIndex counts from 1 and 0 is taken as 1. A value past the end is clamped: 5 with two
    // filters becomes index 4, then 1, the second filter.
    const int index = static_cast<int>(m_ofn.nFilterIndex ? m_ofn.nFilterIndex : 1) - 1;
    if (!m_filters.empty()) types->SetCurSel(std::clamp(index, 0, static_cast<int>(m_filters.size()) - 1));
    const CString initial = m_ofn.lpstrFile ? CString(m_ofn.lpstrFile) : CString();
    SetDlgItemText(IDC_FILE_NAME, NamePart(initial));
    // The folder is listed last because Matches reads the selected type from the combo box;
    // listing earlier would ignore the preset filter.
    ShowFolder(m_folder);
    return TRUE;
}

// The combo box position is used directly as an index into m_filters, so both must grow in the
// same order. With no usable selection every name passes.
bool CFileDialog::Matches(const CString& name) const
{
    auto* types = CWnd::FromHandleAs<CComboBox>(::GetDlgItem(m_hWnd, IDC_FILE_TYPE));
    const int sel = types ? types->GetCurSel() : -1;
    if (sel < 0 || sel >= static_cast<int>(m_filters.size())) return true;
    for (const CString& p : m_filters[static_cast<size_t>(sel)].patterns)
        if (p == L"*.*" || WildMatch(p.GetString(), name.GetString())) return true;
    return false;
}

// Changes of folder inside the dialog go through here, which keeps m_folder, the folder edit and
// the list in agreement. The empty root lets the user climb to the top of the disk.
void CFileDialog::ShowFolder(const CString& folder)
{
    m_folder = folder;
    SetDlgItemText(IDC_FILE_FOLDER, folder);
    auto* list = CWnd::FromHandleAs<CListBox>(::GetDlgItem(m_hWnd, IDC_FILE_LIST));
    if (list) ListFolder(*list, folder, true, [this](const CString& n) { return Matches(n); }, CString());
}

void CFileDialog::OnTypeChange() { ShowFolder(m_folder); }

// Copies the selected files into the name edit and skips folder entries. When no file is selected
// the edit keeps what was typed.
void CFileDialog::OnListSelChange()
{
    auto* list = CWnd::FromHandleAs<CListBox>(::GetDlgItem(m_hWnd, IDC_FILE_LIST));
    if (!list) return;
    std::vector<CString> names;
    for (int i = 0; i < list->GetCount(); ++i) {
        if (!list->GetSel(i)) continue;
        CString t;
        list->GetText(i, t);
        if (FolderOfEntry(t).IsEmpty() && t != kUp) names.push_back(t);
    }
    if (names.empty()) return;
    if (names.size() == 1) {
        SetDlgItemText(IDC_FILE_NAME, names[0]);
        return;
    }
    CString all;
    // Several names are quoted and separated by spaces, the form SplitNames takes apart again on
    // OK.
    for (const CString& n : names) all += L"\"" + n + L"\" ";
    all.TrimRight();
    SetDlgItemText(IDC_FILE_NAME, all);
}

void CFileDialog::OnListDblClk()
{
    const CString t = CurrentEntry(m_hWnd, IDC_FILE_LIST);
    if (t.IsEmpty()) return;
    // A folder entry is opened and the dialog stays. A file entry replaces the text in the name
    // edit and then takes the same path as the OK button, including its checks.
    if (const CString to = FolderTarget(m_folder, t); !to.IsEmpty()) {
        ShowFolder(to);
        return;
    }
    SetDlgItemText(IDC_FILE_NAME, t);
    OnOK();
}

// Turns one typed name into a full path. With the default extension txt, "report" becomes
// "report.txt" when saving; when opening, that happens just when "report" is missing and
// "report.txt" exists. A name that already has a dot, or that is a folder, is left alone.
CString CFileDialog::Resolve(const CString& name) const
{
    CString path = Join(m_folder, name);
    const CString file = NamePart(path);
    if (!m_defExt.IsEmpty() && file.Find(L'.') < 0 && !IsDir(path)) {
        // Save dialogs add the default extension; open dialogs when only the longer name exists.
        const CString longer = path + L"." + m_defExt;
        if (!m_bOpenFileDialog || (!Exists(path) && Exists(longer))) path = longer;
    }
    return path;
}

// Runs through the cases in order: wildcard, folder, too many names, then real files. The dialog
// closes only in the last case, and only when Accept agrees; the other branches leave it open.
void CFileDialog::OnOK()
{
    CString text;
    GetDlgItemText(IDC_FILE_NAME, text);
    const std::vector<CString> names = SplitNames(text);
    if (names.empty()) return;
    // A wildcard is a filter of its own; a folder opens.
    if (names.size() == 1 && names[0].FindOneOf(L"*?") >= 0) {
        // The typed pattern is appended to m_filters and to the combo box together, so the index
        // from AddString refers to the new item in both. DoModal rebuilds the filters, so it does
        // not last into the next run.
        m_filters.push_back(FilterItem{names[0], {names[0]}});
        auto* types = CWnd::FromHandleAs<CComboBox>(::GetDlgItem(m_hWnd, IDC_FILE_TYPE));
        types->SetCurSel(types->AddString(names[0]));
        ShowFolder(m_folder);
        return;
    }
    // Because Join normalises, typing ".." here moves to the parent folder. The name edit is
    // cleared so that the next OK does not act on the same text again.
    if (names.size() == 1 && IsDir(Join(m_folder, names[0]))) {
        ShowFolder(Join(m_folder, names[0]));
        SetDlgItemText(IDC_FILE_NAME, L"");
        return;
    }
    if (names.size() > 1 && !(m_ofn.Flags & OFN_ALLOWMULTISELECT)) {
        AfxMessageBox(text + L"\n文件名无效。", MB_OK | MB_ICONWARNING);
        return;
    }
    std::vector<CString> paths;
    for (const CString& n : names) paths.push_back(Resolve(n));
    if (Accept(paths)) {
        // The result is stored while the window still exists, since StoreResult reads the selected
        // type from the combo box.
        StoreResult(paths);
        EndDialog(IDOK);
    }
}

// Checks the paths in turn and stops at the first one that fails or that the user declines, so
// either the whole selection is accepted or none of it. The prompts may appear once per path.
bool CFileDialog::Accept(const std::vector<CString>& paths)
{
    for (const CString& p : paths) {
        const CString folder = FromPath(ToPath(p).parent_path());
        // Either flag demands an existing parent folder; a missing folder is thus reported before
        // a missing file.
        if ((m_ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsDir(folder)) {
            AfxMessageBox(p + L"\n路径不存在。\n请检查路径是否正确。", MB_OK | MB_ICONWARNING);
            return false;
        }
        if (m_bOpenFileDialog && (m_ofn.Flags & OFN_FILEMUSTEXIST) && !Exists(p)) {
            AfxMessageBox(NamePart(p) + L"\n找不到文件。\n请检查文件名是否正确，然后重试。", MB_OK | MB_ICONWARNING);
            return false;
        }
        if (!m_bOpenFileDialog && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && Exists(p) &&
            AfxMessageBox(NamePart(p) + L" 已存在。\n要替换它吗?", MB_YESNO | MB_ICONWARNING) != IDYES)
            return false;
        if (!m_bOpenFileDialog && (m_ofn.Flags & OFN_CREATEPROMPT) && !Exists(p) &&
            AfxMessageBox(NamePart(p) + L" 不存在。\n要创建它吗?", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    return true;
}

void CFileDialog::StoreResult(const std::vector<CString>& paths)
{
    // The paths are kept here in full, independent of the caller's buffer. The getters work from
    // this copy, even when there is no buffer or it is too short.
    m_chosen = paths;
    m_ofn.nFilterIndex = 1;
    // The combo box counts from 0 and nFilterIndex from 1, hence the added one.
    if (auto* types = CWnd::FromHandleAs<CComboBox>(::GetDlgItem(m_hWnd, IDC_FILE_TYPE)); types && types->GetCurSel() >= 0)
        m_ofn.nFilterIndex = static_cast<DWORD>(types->GetCurSel() + 1);
    if (!m_ofn.lpstrFile || !m_ofn.nMaxFile) return;
    // One file: its path; several: the folder, then each name, NUL-separated.
    std::wstring out;
    if (paths.size() == 1) {
        out = paths[0].GetString();
        out.push_back(L'\0');
    } else {
        out = m_folder.GetString();
        out.push_back(L'\0');
        for (const CString& p : paths) {
            out += NamePart(p).GetString();
            out.push_back(L'\0');
        }
    }
    // This extra NUL follows the one after the last entry, and the pair marks the end of the list.
    // For folder /d the text is "/d\0a.txt\0b.txt\0\0".
    out.push_back(L'\0');
    const size_t n = std::min<size_t>(out.size(), m_ofn.nMaxFile);
    std::copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n), m_ofn.lpstrFile);
    // Ends the buffer even when the text was cut to nMaxFile. The early return above rules out a
    // size of 0, so the index cannot wrap.
    m_ofn.lpstrFile[m_ofn.nMaxFile - 1] = 0;
    if (paths.size() == 1) {
        // For "/a/b.txt" the last slash is at 2, so the name starts at 3; the dot at 4 puts the
        // extension at 5. A dot inside a folder name lies before the name and is ignored, and the
        // extension offset then points at the closing NUL.
        const int name = std::max(paths[0].ReverseFind(L'/'), 0) + 1;
        const int dot = paths[0].ReverseFind(L'.');
        m_ofn.nFileOffset = static_cast<WORD>(name);
        m_ofn.nFileExtension = static_cast<WORD>(dot >= name ? dot + 1 : paths[0].GetLength());
    } else {
        // The first name begins right after the folder and its NUL: with "/d" of length 2 that is
        // offset 3.
        m_ofn.nFileOffset = static_cast<WORD>(m_folder.GetLength() + 1);
        m_ofn.nFileExtension = 0;
    }
}

CString CFileDialog::GetPathName() const { return m_chosen.empty() ? CString() : m_chosen[0]; }
CString CFileDialog::GetFileName() const { return NamePart(GetPathName()); }
// The last dot decides, here and in GetFileTitle: "a.tar.gz" has the extension "gz" and the title
// "a.tar". Without a dot the extension is empty and the title is the whole name.
CString CFileDialog::GetFileExt() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind(L'.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}
CString CFileDialog::GetFileTitle() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind(L'.');
    return dot < 0 ? name : name.Left(dot);
}
// This is the folder last listed in the dialog; typing the full path of a file elsewhere does not
// change it.
CString CFileDialog::GetFolderPath() const { return m_folder; }

// A POSITION holds the index plus one, so that null can stand for the end.
POSITION CFileDialog::GetStartPosition() const
{
    return m_chosen.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<uintptr_t>(1));
}

// Returns the path at pos and moves pos on. With two paths, position 1 returns the first and
// becomes 2; position 2 returns the second and becomes null. A null or out-of-range position gives
// an empty text.
CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    const auto i = static_cast<size_t>(reinterpret_cast<uintptr_t>(pos));
    if (i == 0 || i > m_chosen.size()) {
        pos = nullptr;
        return CString();
    }
    pos = i < m_chosen.size() ? reinterpret_cast<POSITION>(static_cast<uintptr_t>(i + 1)) : nullptr;
    return m_chosen[i - 1];
}

// --- The folder picker ------------------------------------------------------

struct ITEMIDLIST {
    CString path;
};

namespace {

// Holds the lists made by NewIdList until ILFree removes them. Looking a pointer up here compares
// its value without following it, so unknown pointers can be turned away.
std::set<const ITEMIDLIST*> g_idLists;

PIDLIST_ABSOLUTE NewIdList(const CString& path)
{
    auto* p = new ITEMIDLIST{path};
    g_idLists.insert(p);
    return p;
}

// Lists folders alone: a double click goes into one, and OK takes the path in the edit. It keeps a
// reference to the caller's BROWSEINFO, which must outlive the dialog.
class CFolderPicker : public CDialog {
public:
    explicit CFolderPicker(BROWSEINFO& bi) : m_bi(bi)
    {
        m_pParentWnd = CWnd::FromHandle(bi.hwndOwner);
        // A root that is not a registered list is ignored, as if none had been given.
        m_root = bi.pidlRoot && g_idLists.count(bi.pidlRoot) ? bi.pidlRoot->path : CString();
        MapControl(LBN_DBLCLK, IDC_FOLDER_TREE, &CFolderPicker::OnOpen);
        MapMessage(BFFM_SETSELECTION, &CFolderPicker::OnSetSelection);
        MapMessage(BFFM_SETSTATUSTEXT, &CFolderPicker::OnIgnored);
        MapMessage(BFFM_ENABLEOK, &CFolderPicker::OnEnableOk);
    }
    DialogTemplate GetTemplate() const override
    {
        DialogTemplate t;
        t.inPixels = true;
        t.caption = L"浏览文件夹";
        t.rect = CRect(0, 0, 330, 360);
        t.items = {
            {L"STATIC", m_bi.lpszTitle ? m_bi.lpszTitle : L"", IDC_FOLDER_TITLE, CRect(10, 8, 320, 40), WS_VISIBLE},
            {L"LISTBOX", L"", IDC_FOLDER_TREE, CRect(10, 44, 320, 270),
             WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY},
            {L"STATIC", L"文件夹(&F):", 0xFFFF, CRect(10, 284, 80, 302), WS_VISIBLE},
            {L"EDIT", L"", IDC_FOLDER_PATH, CRect(80, 280, 320, 304), WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
            {L"BUTTON", L"确定", IDOK, CRect(150, 322, 230, 348), WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
            {L"BUTTON", L"取消", IDCANCEL, CRect(240, 322, 320, 348), WS_VISIBLE | WS_TABSTOP},
        };
        return t;
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        std::error_code ec;
        Show(!m_root.IsEmpty() ? m_root : FromPath(fs::current_path(ec)));
        // The callback hears of initialisation after the first listing, so a BFFM_SETSELECTION it
        // sends from there replaces the default folder and is not overwritten by it.
        if (m_bi.lpfn) m_bi.lpfn(m_hWnd, BFFM_INITIALIZED, 0, m_bi.lParam);
        return TRUE;
    }
    void OnOK() override
    {
        CString typed;
        GetDlgItemText(IDC_FOLDER_PATH, typed);
        const CString path = Join(m_folder, typed);
        if (!IsDir(path)) {
            AfxMessageBox(path + L"\n文件夹不存在。", MB_OK | MB_ICONWARNING);
            return;
        }
        // Stored before closing, because SHBrowseForFolder reads it once DoModal has returned
        // IDOK. A path that is no folder keeps the dialog open.
        chosen = path;
        EndDialog(IDOK);
    }
    CString chosen;

private:
    void Show(const CString& folder)
    {
        m_folder = folder;
        SetDlgItemText(IDC_FOLDER_PATH, folder);
        if (auto* list = CWnd::FromHandleAs<CListBox>(::GetDlgItem(m_hWnd, IDC_FOLDER_TREE)))
            ListFolder(*list, folder, false, [](const CString&) { return false; }, m_root);
        if (m_bi.lpfn && m_hWnd) {
            ITEMIDLIST now{folder};
            m_bi.lpfn(m_hWnd, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(&now), m_bi.lParam);
        }
    }
    void OnOpen()
    {
        if (const CString to = FolderTarget(m_folder, CurrentEntry(m_hWnd, IDC_FOLDER_TREE)); !to.IsEmpty()) Show(to);
    }
    // wParam TRUE: lParam is a path; FALSE: an item list.
    LRESULT OnSetSelection(WPARAM wp, LPARAM lp)
    {
        CString path;
        if (wp && lp) path = CString(vel::NativePath(reinterpret_cast<LPCTSTR>(lp)).c_str());
        else if (!wp && lp && g_idLists.count(reinterpret_cast<const ITEMIDLIST*>(lp)))
            path = reinterpret_cast<const ITEMIDLIST*>(lp)->path;
        if (!path.IsEmpty() && IsDir(path)) Show(path);
        return 0;
    }
    // The dialog has no status line, so the text is accepted and dropped.
    LRESULT OnIgnored(WPARAM, LPARAM) { return 0; }
    LRESULT OnEnableOk(WPARAM, LPARAM lp)
    {
        if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(lp != 0);
        return 0;
    }

    BROWSEINFO& m_bi;
    CString m_folder;
    CString m_root;
};

} // namespace

// Returns null on cancel. Otherwise the caller owns the returned list and releases it with ILFree
// or CoTaskMemFree.
PIDLIST_ABSOLUTE SHBrowseForFolder(LPBROWSEINFO bi)
{
    if (!bi) return nullptr;
    CFolderPicker picker(*bi);
    if (picker.DoModal() != IDOK) return nullptr;
    if (bi->pszDisplayName) {
        // The root "/" has no last part, so its whole path serves as the display name.
        const CString name = NamePart(picker.chosen).IsEmpty() ? picker.chosen : NamePart(picker.chosen);
        wcsncpy(bi->pszDisplayName, name.GetString(), _MAX_PATH - 1);
        // wcsncpy writes no NUL when the source fills the count, so one is set by hand. The
        // caller's buffer must hold _MAX_PATH characters.
        bi->pszDisplayName[_MAX_PATH - 1] = 0;
    }
    return NewIdList(picker.chosen);
}

BOOL SHGetPathFromIDList(LPCITEMIDLIST pidl, LPTSTR path)
{
    if (!pidl || !path || !g_idLists.count(pidl)) return FALSE;
    wcsncpy(path, pidl->path.GetString(), _MAX_PATH - 1);
    path[_MAX_PATH - 1] = 0;
    return TRUE;
}

// Makes a list just for an existing folder; a file or a missing path gives null. The caller must
// free the result.
PIDLIST_ABSOLUTE ILCreateFromPath(LPCTSTR path)
{
    if (!path) return nullptr;
    const CString native(vel::NativePath(path).c_str());
    return IsDir(native) ? NewIdList(native) : nullptr;
}

void ILFree(LPITEMIDLIST pidl)
{
    // erase reports whether the pointer was registered, so null or a pointer that is not
    // registered does nothing, and the entry is gone before the memory is.
    if (pidl && g_idLists.erase(pidl)) delete pidl;
}

// Item lists are made with new and have to be deleted through ILFree; other blocks go to
// std::free, so they must come from malloc or its relatives. Null ends in std::free, which ignores
// it.
void CoTaskMemFree(void* pv)
{
    auto* list = static_cast<ITEMIDLIST*>(pv);
    if (list && g_idLists.count(list)) ILFree(list);
    else std::free(pv);
}
