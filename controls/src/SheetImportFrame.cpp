#include "SheetImportFrame.h"

#include "VelBtn.h"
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
                       vis | WS_TABSTOP | ES_AUTOHSCROLL | (bReadOnlyPath ? ES_READONLY : 0), WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"浏览", ids.browse, CRect(380, 50, 430, 75), vis | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"确定", ids.ok, CRect(370, 85, 440, 110), vis | WS_TABSTOP});
    t.items.push_back({L"STATIC", L"导入单据数据必须和模板文件列保持一致", ids.labelNote, CRect(10, 114, 240, 135), vis});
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

} // namespace vel::controls
