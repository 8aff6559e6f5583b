// The open and save dialogs and the folder picker, answered by tests.
#include "UiTest.h"
#include "VelTest.h"

#include "FileDialog.h"

#include <filesystem>

using namespace vel::testing;

namespace {

// Drives the open, save and folder dialogs through their modal loops against real files, with
// ScriptedAnswers standing in for the user. Before a test runs, the fixture builds a temporary
// tree holding 商品.xls, notes.txt and 报表/月报.xls, and the expected lists, questions and paths all
// follow from those names. A test queues its answers first, then opens the dialog, because the
// opening call returns only when the dialog has ended. Results are then read from the dialog
// object, the caller's buffers or the returned item list.
class FileDialogTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_dir = MakeTempFolder("filedlg");
        m_dirW = CString(m_dir);
        // The sub-folder has to exist before 月报.xls is written into it below.
        std::filesystem::create_directories(m_dir + "/报表");
        WriteFileBytes(m_dir + "/商品.xls", "x");
        WriteFileBytes(m_dir + "/notes.txt", "x");
        WriteFileBytes(m_dir + "/报表/月报.xls", "x");
    }
    void TearDown() override
    {
        // The tree goes while the base fixture is still up, the reverse of the order in SetUp.
        RemoveTree(m_dir);
        UiTest::TearDown();
    }
    // Returns a reference to the member, so a pointer taken from it, as for lpstrInitialDir, stays
    // valid for the whole test.
    const CString& Dir() const { return m_dirW; }
    std::string m_dir;
    CString m_dirW;
};

TEST_F(FileDialogTest, OpenDialogGivesTheChosenPathAndItsParts)
{
    CFileDialog dlg(TRUE, L"xls", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, L"Excel (*.xls)|*.xls|全部 (*.*)|*.*||");
    dlg.m_ofn.lpstrInitialDir = Dir();
    // A name without its extension finds the file with the default one.
    ScriptedAnswers answers;
    answers.File(L"商品");
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), Dir() + L"/商品.xls");
    EXPECT_EQ(dlg.GetFileName(), CString(L"商品.xls"));
    EXPECT_EQ(dlg.GetFileExt(), CString(L"xls"));
    EXPECT_EQ(dlg.GetFileTitle(), CString(L"商品"));
    EXPECT_EQ(CString(dlg.m_ofn.lpstrFile), dlg.GetPathName());
    // nFileOffset counts the characters before the file name: a folder path of 20 characters plus
    // its slash gives 21.
    EXPECT_EQ(dlg.m_ofn.nFileOffset, static_cast<WORD>(Dir().GetLength() + 1));
}

TEST_F(FileDialogTest, ListShowsFoldersThenFilesOfTheChosenType)
{
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, L"Excel (*.xls)|*.xls|文本 (*.txt)|*.txt||");
    dlg.m_ofn.lpstrInitialDir = Dir();
    // nFilterIndex counts from 1, so 2 is the text filter and the first listing shows notes.txt
    // but not 商品.xls. The combo box used further down counts from 0, where 0 is the Excel filter.
    dlg.m_ofn.nFilterIndex = 2;
    std::vector<CString> shown, inside;
    ScriptedAnswers answers;
    // Runs while the dialog is open, since its list can only be read then; the results leave
    // through the captured vectors.
    answers.Dialog([&](CDialog* d) {
        auto* list = static_cast<CListBox*>(d->GetDlgItem(IDC_FILE_LIST));
        auto read = [&] {
            std::vector<CString> out;
            for (int i = 0; i < list->GetCount(); ++i) {
                CString t;
                list->GetText(i, t);
                out.push_back(t);
            }
            return out;
        };
        shown = read();
        // Into the sub-folder: a double click on its entry.
        list->SetCurSel(static_cast<int>(std::find(shown.begin(), shown.end(), CString(L"[报表]")) - shown.begin()));
        // The notification names the control but not the row, so the selection set just before
        // tells the dialog which entry was double-clicked.
        d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FILE_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(list->m_hWnd));
        auto* types = static_cast<CComboBox*>(d->GetDlgItem(IDC_FILE_TYPE));
        // Setting the selection from code sends no CBN_SELCHANGE, so the next line sends it by
        // hand to have the list filled again.
        types->SetCurSel(0);
        d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FILE_TYPE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types->m_hWnd));
        // Both steps count here: the folder is now 报表 and the filter Excel, which leaves the
        // parent entry and 月报.xls.
        inside = read();
        d->EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(shown, (std::vector<CString>{L"[..]", L"[报表]", L"notes.txt"}));
    EXPECT_EQ(inside, (std::vector<CString>{L"[..]", L"月报.xls"}));
    EXPECT_TRUE(dlg.GetPathName().IsEmpty());
}

TEST_F(FileDialogTest, SaveDialogAddsTheExtensionAndAsksBeforeReplacing)
{
    struct Case {
        std::wstring typed;
        int replyToReplace;  // 0: no question expected
        INT_PTR result;
        // Relative to the test folder. 新表 has no extension and gains .xls, while 报表/月报.xls already
        // has one and keeps it.
        const wchar_t* path;
    } cases[] = {
        {L"新表", 0, IDOK, L"/新表.xls"},
        {L"商品", IDYES, IDOK, L"/商品.xls"},
        {L"报表/月报.xls", IDYES, IDOK, L"/报表/月报.xls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.typed.c_str()).ToUtf8());
        CFileDialog dlg(FALSE, L"xls", nullptr, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, L"Excel (*.xls)|*.xls||");
        dlg.m_ofn.lpstrInitialDir = Dir();
        // Fresh for each case, so the message count below covers this case alone.
        ScriptedAnswers answers;
        answers.File(c.typed);
        // A reply is queued only where the target exists; 新表.xls is not in the tree, so that case
        // has to finish without a question.
        if (c.replyToReplace) answers.MessageBox(c.replyToReplace);
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(dlg.GetPathName(), Dir() + c.path);
        if (c.replyToReplace) {
            ASSERT_EQ(answers.MessageTexts().size(), 1u);
            EXPECT_GE(answers.MessageTexts()[0].Find(L"已存在"), 0);
        }
    }
}

TEST_F(FileDialogTest, RefusedAnswersKeepTheDialogOpen)
{
    // Declining to replace, and a missing file to open: the dialog stays and
    // the user gives up.
    for (BOOL open : {FALSE, TRUE}) {
        // FALSE makes a save dialog that asks about the existing 商品.xls; TRUE makes an open dialog
        // that must find 没有.xls and cannot.
        CFileDialog dlg(open, L"xls", nullptr, open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT, nullptr);
        dlg.m_ofn.lpstrInitialDir = Dir();
        bool stillOpen = false;
        ScriptedAnswers answers;
        // One reply serves both cases: it declines the replacement when saving and merely
        // dismisses the notice when opening.
        answers.MessageBox(IDNO);
        answers.Dialog([&](CDialog* d) {
            d->SetDlgItemText(IDC_FILE_NAME, open ? L"没有.xls" : L"商品.xls");
            // SendMessage returns only after the OK command has been handled, message box
            // included, so the next line sees whether the dialog survived the refusal.
            d->SendMessage(WM_COMMAND, IDOK);
            stillOpen = ::IsWindowVisible(d->m_hWnd) != FALSE;
            d->EndDialog(IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(stillOpen);
        EXPECT_TRUE(dlg.GetPathName().IsEmpty());
        ASSERT_EQ(answers.MessageTexts().size(), 1u);
        EXPECT_GE(answers.MessageTexts()[0].Find(open ? L"找不到文件" : L"已存在"), 0);
    }
}

TEST_F(FileDialogTest, SeveralFilesComeBackOneByOne)
{
    // The caller owns this buffer and declares it before the dialog, so it outlives every use
    // through m_ofn.
    std::vector<wchar_t> buf(4096, 0);
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, nullptr);
    dlg.m_ofn.lpstrInitialDir = Dir();
    dlg.m_ofn.lpstrFile = buf.data();
    // The size is given in characters, not bytes.
    dlg.m_ofn.nMaxFile = static_cast<DWORD>(buf.size());
    ScriptedAnswers answers;
    // Each name is quoted, with a space between them, so that one answer carries two files.
    answers.File(L"\"商品.xls\" \"notes.txt\"");
    ASSERT_EQ(dlg.DoModal(), IDOK);
    std::vector<CString> paths;
    // GetNextPathName moves pos on, and pos becomes null after the last file, which ends the loop.
    for (POSITION pos = dlg.GetStartPosition(); pos;) paths.push_back(dlg.GetNextPathName(pos));
    EXPECT_EQ(paths, (std::vector<CString>{Dir() + L"/商品.xls", Dir() + L"/notes.txt"}));
    // The buffer holds the folder, then the names.
    EXPECT_EQ(CString(buf.data()), Dir());
    // A null character ends the folder, so the first name starts one past its length.
    EXPECT_EQ(CString(buf.data() + Dir().GetLength() + 1), CString(L"商品.xls"));
}

// Browse callback that selects a starting folder once the picker is ready. The data argument is
// the lParam of the BROWSEINFO, here a pointer to a wide path, and TRUE tells the picker that it
// gets a path string rather than an item list.
int CALLBACK StartIn(HWND hwnd, UINT msg, LPARAM, LPARAM data)
{
    if (msg == BFFM_INITIALIZED) ::SendMessage(hwnd, BFFM_SETSELECTION, TRUE, data);
    return 0;
}

TEST_F(FileDialogTest, FolderPickerReturnsTheFolderAsAnItemList)
{
    // Only a pointer to this text travels in the BROWSEINFO, so the string must live until the
    // picker returns.
    const CString start = Dir() + L"/报表";
    wchar_t name[_MAX_PATH]{};
    BROWSEINFO bi{nullptr, nullptr, name, L"选择备份目录", BIF_RETURNONLYFSDIRS, &StartIn,
                  reinterpret_cast<LPARAM>(start.GetString()), 0};
    CString shown;
    ScriptedAnswers answers;
    answers.Dialog([&](CDialog* d) {
        d->GetDlgItemText(IDC_FOLDER_PATH, shown);  // where the callback put it
        d->SendMessage(WM_COMMAND, IDOK);
    });
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolder(&bi);
    ASSERT_NE(pidl, nullptr);
    EXPECT_EQ(shown, start);
    wchar_t path[_MAX_PATH]{};
    ASSERT_TRUE(SHGetPathFromIDList(pidl, path));
    EXPECT_EQ(CString(path), start);
    // The display name is the last folder alone; the full path comes from the item list.
    EXPECT_STREQ(name, L"报表");
    // The caller owns the returned list and frees it with the COM task allocator.
    CoTaskMemFree(pidl);
    // Freed, the list is refused rather than read.
    EXPECT_FALSE(SHGetPathFromIDList(pidl, path));
}

TEST_F(FileDialogTest, FolderPickerTypedPathMustExistAndCancelGivesNothing)
{
    // Neither a name buffer nor a callback is given, so both runs below also cover a picker
    // without them.
    BROWSEINFO bi{nullptr, nullptr, nullptr, L"", BIF_RETURNONLYFSDIRS, nullptr, 0, 0};
    {
        ScriptedAnswers answers;
        answers.Folder(std::wstring(Dir().GetString()));
        PIDLIST_ABSOLUTE pidl = SHBrowseForFolder(&bi);
        wchar_t path[_MAX_PATH]{};
        ASSERT_TRUE(SHGetPathFromIDList(pidl, path));
        EXPECT_EQ(CString(path), Dir());
        CoTaskMemFree(pidl);
    }
    {
        ScriptedAnswers answers;
        answers.MessageBox(IDOK);
        answers.Dialog([&](CDialog* d) {
            d->SetDlgItemText(IDC_FOLDER_PATH, L"没有这个目录");
            // The missing folder raises a message and the picker stays open, so the next line has
            // to end it; the cancelled picker returns null.
            d->SendMessage(WM_COMMAND, IDOK);
            d->EndDialog(IDCANCEL);
        });
        EXPECT_EQ(SHBrowseForFolder(&bi), nullptr);
        ASSERT_EQ(answers.MessageTexts().size(), 1u);
    }
}

} // namespace
