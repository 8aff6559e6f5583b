/*
 * Provides the shared parts of a dialog that picks a sheet file to import: an in-memory dialog
 * template, the set-up of its controls, the saving of an empty sample workbook and a check of the
 * chosen path. The caller owns the ids and the control objects, and the ids given to
 * SheetImportTemplate must be the ones later given to SetUpSheetImport, because the controls are
 * found by id. The template is needed before the dialog window exists, the set-up once its
 * controls do.
 */
#include "SheetImportFrame.h"

#include "FileDialog.h"
#include "FileSystem.h"
#include "Process.h"
#include "Util.h"
#include "VelBtn.h"
#include "VelControlApi.h"
#include "VelEdit.h"
#include "VelStatic.h"
#include "VelSubClassWnd.h"

namespace vel::controls {

DialogTemplate SheetImportTemplate(const SheetImportIds& ids, bool bReadOnlyPath)
{
    DialogTemplate t;
    t.caption = L"选择导入单据文件";
    t.rect = CRect(0, 0, 450, 145);
    t.inPixels = true;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    t.items.push_back({L"STATIC", L"选择文件：", ids.labelFile, CRect(10, 54, 70, 75), vis});
    t.items.push_back({L"EDIT", L"", ids.file, CRect(70, 50, 370, 75),
                       vis | DWORD{WS_TABSTOP | ES_AUTOHSCROLL} | (bReadOnlyPath ? DWORD{ES_READONLY} : DWORD{0}), WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"浏览", ids.browse, CRect(380, 50, 430, 75), vis | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"确定", ids.ok, CRect(370, 85, 440, 110), vis | WS_TABSTOP});
    t.items.push_back({L"STATIC", L"导入单据数据必须和模板文件列保持一致", ids.labelNote, CRect(10, 114, 240, 135), vis});
    // Without SS_NOTIFY a static control lets the mouse through to its parent, so the link text
    // would get no clicks.
    t.items.push_back({L"STATIC", L"下载导入单据模板", ids.templateLink, CRect(240, 114, 340, 135), vis | SS_NOTIFY});
    return t;
}

void SetUpSheetImport(CDialog& dlg, const SheetImportIds& ids, const SheetImportControls& c, COLORREF linkColor)
{
    dlg.SetWindowText(L"选择导入单据文件");
    c.labelFile.SubclassDlgItem(ids.labelFile, &dlg);
    c.labelNote.SubclassDlgItem(ids.labelNote, &dlg);
    c.templateLink.SubclassDlgItem(ids.templateLink, &dlg);
    c.templateLink.SetHyLink(CString(), linkColor);
    c.file.SubclassDlgItem(ids.file, &dlg);
    c.browse.SubclassDlgItem(ids.browse, &dlg);
    c.ok.SubclassDlgItem(ids.ok, &dlg);
    c.ok.SetRedBtn(1);
    CVelSubClassWnd::SubClassWnd(dlg.m_hWnd, true, true, true, false, CString());
}

void SaveSheetTemplate(CWnd& dlg, const CString& columns, const wchar_t* billName, int icon)
{
    CString path;
    path.Format(L"%s\\ImportTemplate\\%s.xls", CUtil::GetCurrentPath().GetString(), L"单据导入模板");
    if (CUtil::FileIsExist(path)) ::DeleteFile(path);
    CUtil::WriteExcelTempFile(path, columns);
    const CString proposed = CString(billName) + L"导入模板.xls";
    CFileDialog save(FALSE, L"xls", proposed, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"Excel 文件(*.xls)||", &dlg);
    save.m_ofn.lpstrTitle = L"请选择模板保存位置";
    // The workbook is already written by now, so a cancel here leaves it in the ImportTemplate
    // folder.
    if (save.DoModal() != IDOK) return;
    const CString target = save.GetPathName();
    if (target.IsEmpty()) return;
    CString failed;
    // FALSE lets the copy replace an existing file; OFN_OVERWRITEPROMPT has already asked the user
    // about that.
    if (!::CopyFile(path, target, FALSE)) {
        failed.Format(L"不能打开%s导入模板，请确认指定是否存在？", billName);
        ShowMessageBox(failed, icon, 0, &dlg);
        return;
    }
    const HINSTANCE opened = ::ShellExecute(dlg.m_hWnd, L"open", target, nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success by a value above 32. A failure here concerns opening alone: the
    // saved copy stays.
    if (reinterpret_cast<INT_PTR>(opened) <= 32) {
        failed.Format(L"不能打开%s导入模板，请确认指定文件是否存在？", billName);
        ShowMessageBox(failed, icon, 0, &dlg);
    }
}

bool SheetFileChosen(CWnd& dlg, const CString& path, const wchar_t* missing, int icon)
{
    // Tested before the file lookup, so that an empty field asks for a choice instead of showing
    // the caller's text for a missing file.
    if (path.IsEmpty()) {
        ShowMessageBox(L"请选择需要导入的数据文件！", 48, 0, &dlg);
        return false;
    }
    if (!CUtil::FileIsExist(path)) {
        ShowMessageBox(missing, icon, 0, &dlg);
        return false;
    }
    return true;
}

} // namespace vel::controls
