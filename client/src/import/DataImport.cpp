/*
 * Runs the dialog that hands out a spreadsheet template and imports a chosen file. The caller sets
 * m_nKind before DoModal; it selects the texts, the template, the stock check box and the import
 * routine. OnImport checks the path and calls ImportByKind, whose handlers put the outcome of a
 * run in m_report, let ShowResult tell the user and return non-zero on success. Success sets
 * m_nSuccess and ends the dialog, while anything else leaves it open for another try.
 */
#include "DataImport.h"

#include "FileDialog.h"
#include "import/ImportCatalog.h"
#include "import/ImportMembers.h"
#include "ImportWorkbook.h"
#include "FileSystem.h"
#include "Process.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelSubClassWnd.h"
#include "WinUser.h"

namespace {

struct ImportKind {
    int code;
    const wchar_t* caption;
    // The template's file name without folder or extension; TemplatePath adds both.
    const wchar_t* templateName;
};

// Kinds 10 and 12 have neither caption nor template; any other code is as 10.
const ImportKind kKinds[] = {
    {1, L"客户资料", L"客户资料导入模板"},       {2, L"供应商资料", L"供应商资料导入模板"},
    {3, L"货品资料", L"货品资料导入模板"},       {4, L"通讯录", L"通讯录导入模板"},
    {5, L"大客户批发价", L"大客户批发价资料导入模板"}, {6, L"销售单", L"销售单导入模板"},
    {7, L"进货单", L"进货单导入模板"},           {8, L"服务项目", L"服务项目导入模板"},
    {9, L"货品串号", L"货品串号导入模板"},       {11, L"卡号及密码", L"卡号及密码导入模板"},
    {13, L"货品类别", L"货品类别导入模板"},      {14, L"优惠券", L"优惠券导入模板"},
};

// Returns null for a code outside the table, which KindCaption and KindTemplateName turn into an
// empty text.
const ImportKind* FindKind(int nKind)
{
    for (const ImportKind& k : kKinds)
        if (k.code == nKind) return &k;
    return nullptr;
}

const COLORREF kTemplateColour = RGB(0, 101, 169);
const COLORREF kLinkColour = RGB(74, 154, 227);

} // namespace

// The parent is kept, not owned, as the window that OnProdInforImport posts its upload message to.
CDataImport::CDataImport(CWnd* pParent) : CDialog(IDD, pParent), m_pHost(pParent)
{
    MapCommand(IDC_LINK, &CDataImport::OnDownloadTemplate);
    MapCommand(IDC_BROWSE, &CDataImport::OnBrowse);
    MapCommand(IDC_IMPORT, &CDataImport::OnImport);
}

CString CDataImport::KindCaption(int nKind)
{
    const ImportKind* k = FindKind(nKind);
    return k ? k->caption : L"";
}

CString CDataImport::KindTemplateName(int nKind)
{
    const ImportKind* k = FindKind(nKind);
    return k ? k->templateName : L"";
}

// A kind without a template gives a path ending in "\.xls", so OnDownloadTemplate has to test that
// the file exists.
CString CDataImport::TemplatePath(int nKind)
{
    CString path;
    path.Format(L"%s\\ImportTemplate\\%s.xls", CUtil::GetCurrentPath().GetString(), KindTemplateName(nKind).GetString());
    return path;
}

// Worked out afresh on each call, whereas m_prodColumns keeps the columns as they were when the
// dialog opened.
CString CDataImport::ProdTemplateTitles() { return vel::import::CurrentProductColumns().full + L"|货源"; }

DialogTemplate CDataImport::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 420, 235);
    t.inPixels = true;
    const DWORD vis = WS_CHILD | WS_VISIBLE;
    // Placed by LayoutControls.
    t.items.push_back({L"STATIC", L"请选择需要导入的文件：", IDC_LABEL_FILE, CRect(), vis});
    t.items.push_back({L"EDIT", L"", IDC_FILE, CRect(), vis | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"浏览", IDC_BROWSE, CRect(), vis | WS_TABSTOP});
    t.items.push_back({L"STATIC", L"温馨提示：", IDC_LABEL_HINT, CRect(), vis});
    t.items.push_back({L"STATIC", L"您导入的Excel文件字段名称和顺序必须与\"", IDC_LABEL_MUST, CRect(), vis});
    t.items.push_back({L"STATIC", L"", IDC_LABEL_TEMPLATE, CRect(), vis});
    t.items.push_back({L"STATIC", L"\"相符合", IDC_LABEL_MATCH, CRect(), vis});
    // A static control reports clicks to its parent only with SS_NOTIFY, and the IDC_LINK command
    // depends on that report.
    t.items.push_back({L"STATIC", L"", IDC_LINK, CRect(), vis | SS_NOTIFY});
    t.items.push_back({L"BUTTON", L"将导入的库存数累加", IDC_ADDSTOCK, CRect(), vis | BS_AUTOCHECKBOX | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"导入", IDC_IMPORT, CRect(), vis | WS_TABSTOP});
    t.items.push_back({L"BUTTON", L"取消", IDCANCEL, CRect(), vis | WS_TABSTOP});
    return t;
}

BOOL CDataImport::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_stcFile.SubclassDlgItem(IDC_LABEL_FILE, this);
    m_editFile.SubclassDlgItem(IDC_FILE, this);
    m_btnBrowse.SubclassDlgItem(IDC_BROWSE, this);
    m_stcHint.SubclassDlgItem(IDC_LABEL_HINT, this);
    m_stcMust.SubclassDlgItem(IDC_LABEL_MUST, this);
    m_stcTemplate.SubclassDlgItem(IDC_LABEL_TEMPLATE, this);
    m_stcMatch.SubclassDlgItem(IDC_LABEL_MATCH, this);
    m_stcLink.SubclassDlgItem(IDC_LINK, this);
    m_chkAddStock.SubclassDlgItem(IDC_ADDSTOCK, this);
    m_btnImport.SubclassDlgItem(IDC_IMPORT, this);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_btnImport.SetRedBtn(1);
    // The texts must be set before LayoutControls runs, because it takes the template label's
    // width from its text.
    InitKindTexts();
    m_stcTemplate.SetTextColor(kTemplateColour);
    m_stcLink.SetHyLink(CString(), kLinkColour);
    LayoutControls();
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    if (m_nKind == 3) InitProdColumns();
    m_chkAddStock.ShowWindow(m_nKind == 3 ? SW_SHOW : SW_HIDE);
    m_editFile.SetFocus();
    // FALSE tells the dialog manager that the focus is already set; TRUE would move it to the
    // first control with a tab stop.
    return FALSE;
}

// The three texts are built from the caption, so a kind without one shows only the fixed words.
void CDataImport::InitKindTexts()
{
    const CString caption = KindCaption(m_nKind);
    CString text;
    text.Format(L"%s导入", caption.GetString());
    SetWindowText(text);
    text.Format(L"%s导入模板", caption.GetString());
    m_stcTemplate.SetWindowText(text);
    text.Format(L"点此下载%s导入模板", caption.GetString());
    m_stcLink.SetWindowText(text);
}

void CDataImport::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // The cancel button is the last control OnInitDialog attaches, so once it has a handle the
    // others have been attached too.
    if (nType != SIZE_MINIMIZED && m_btnCancel.GetSafeHwnd()) LayoutControls();
}

void CDataImport::LayoutControls()
{
    CRect rc;
    GetClientRect(&rc);
    auto place = [this](UINT id, int x, int y, int w, int h) {
        if (CWnd* c = GetDlgItem(id)) c->MoveWindow(x, y, w, h);
    };
    place(IDC_LABEL_FILE, 10, 30, 180, 25);
    place(IDC_FILE, 10, 60, 320, 25);
    place(IDC_BROWSE, 340, 59, 60, 27);
    place(IDC_LABEL_HINT, 10, 91, 70, 20);
    place(IDC_LABEL_MUST, 10, 111, 228, 25);
    CString tmpl;
    m_stcTemplate.GetWindowText(tmpl);
    // Allows 12 pixels a character, so that the closing label follows directly: the 8 characters
    // of kind 1 take 96 pixels and put that label at 238 + 96 = 334.
    const int w = 12 * tmpl.GetLength();
    place(IDC_LABEL_TEMPLATE, 238, 111, w, 25);
    place(IDC_LABEL_MATCH, 238 + w, 111, 42, 25);
    place(IDC_LINK, 10, 136, 200, 25);
    place(IDCANCEL, rc.right - 80, rc.bottom - 35, 70, 25);
    place(IDC_IMPORT, rc.right - 160, rc.bottom - 35, 70, 25);
    place(IDC_ADDSTOCK, rc.left + 10, rc.bottom - 35, m_nKind == 3 ? 150 : 0, 25);
}

// Needed before a product import, since OnProdInforImport passes these columns to ImportProducts.
void CDataImport::InitProdColumns() { m_prodColumns = vel::import::CurrentProductColumns(); }

void CDataImport::OnDownloadTemplate()
{
    const CString name = KindTemplateName(m_nKind);
    CString path = TemplatePath(m_nKind);
    // The product template always carries the shop's current property titles.
    if (m_nKind == 3) CUtil::WriteExcelTempFile(path, ProdTemplateTitles());
    CString text;
    // Tested after the product template has been written, so a failed write with no earlier file
    // is caught here as well.
    if (!CUtil::FileIsExist(path)) {
        text.Format(L"不能打开%s，请确认指定的文件是否存在？", name.GetString());
        ShowMessageBox(text, 32, 0, this);
        return;
    }
    try {
        CString defaultName;
        defaultName.Format(L"%s_%s.xls", name.GetString(), CUtil::GetCurDateTimeString(0).GetString());
        CFileDialog dlg(FALSE, L"xls", defaultName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"Excel 文件(*.xls)||", this);
        dlg.m_ofn.lpstrTitle = L"请选择模板保存位置";
        // Cancelling the save dialog ends the download without a message.
        if (dlg.DoModal() != IDOK) return;
        CString target = dlg.GetPathName();
        if (target.IsEmpty()) return;
        // Windows does not allow an asterisk in a file name, and CopyFile would fail on it.
        target.Remove(L'*');
        // Which step failed is said: a template that was written is there
        // for the user even when nothing on the desktop opens it.
        if (::CopyFile(path, target, FALSE) == FALSE) {
            text.Format(L"不能保存%s到%s！", name.GetString(), target.GetString());
            ShowMessageBox(text, 32, 0, this);
        } else if (reinterpret_cast<INT_PTR>(::ShellExecute(m_hWnd, L"open", target, nullptr, nullptr,
                                                             SW_SHOWNORMAL)) <= 32) {
            // ShellExecute reports success with a value above 32. At 32 or below only the opening
            // failed and the copy stays where it was saved.
            text.Format(L"%s已保存到%s，但没有能打开它的程序。", name.GetString(), target.GetString());
            ShowMessageBox(text, 32, 0, this);
        }
    } catch (...) {
        text.Format(L"不能打开%s，请确认指定是否存在？", name.GetString());
        ShowMessageBox(text, 32, 0, this);
    }
}

void CDataImport::OnBrowse()
{
    const CString path = vel::import::ChooseImportFile(this);
    // An empty path leaves the earlier choice in the field.
    if (!path.IsEmpty()) m_editFile.SetWindowText(path);
}

void CDataImport::OnImport()
{
    const CString path = m_editFile.GetWindowStr();
    if (path.IsEmpty()) {
        ShowMessageBox(L"请选择需要导入的数据!", 48, 0, this);
        return;
    }
    if (!CUtil::FileIsExist(path)) {
        CString text;
        text.Format(L"不能打开%s，\r\n 请确认该文件是否存在？", path.GetString());
        ShowMessageBox(text, 32, 0, this);
        return;
    }
    // On zero the path stays in the field, so the user can correct the sheet and press the import
    // button again.
    if (ImportByKind(path)) {
        m_editFile.SetWindowText(L"");
        m_nSuccess = 1;
    }
    if (m_nSuccess) EndDialog(IDOK);
}

// Partner kinds 1 and 2 share a handler, as do serial kinds 9 and 11; both handlers look at
// m_nKind again to tell them apart. Kinds 8, 13 and 14 differ only in the function passed along.
// Any other kind, such as 4 or 6, returns 0 without a message.
int CDataImport::ImportByKind(const CString& strPath)
{
    switch (m_nKind) {
    case 1:
    case 2: return OnCustInforImport(strPath);
    case 3: return OnProdInforImport(strPath);
    case 12: return OnVipCardImport(strPath);
    case 8: return OnStoredRowsImport(8, vel::import::ImportServiceItems, strPath);
    case 9:
    case 11: return OnProdIMEIImport(strPath);
    case 13: return OnStoredRowsImport(13, vel::import::ImportCategories, strPath);
    case 14: return OnStoredRowsImport(14, vel::import::ImportCoupons, strPath);
    default: return 0;
    }
}

void CDataImport::NoSpreadsheetProgram()
{
    CSuperLog::WriteLog(L"请确认您的电脑是否安装了WPS表格？", CSuperLog::enLogInfoNormal, true);
    ShowMessageBox(L"无法使用WPS表格，请下载WPS并安装在 D 盘再试！", 96, 0, this);
    CUtil::OpenUrl(CUtil::GetWpsDownloadUrl());
}

// Reads m_report, so the handler must have filled it first. nKind only selects the wording.
void CDataImport::ShowResult(int nKind)
{
    switch (m_report.status) {
    case vel::import::SheetStatus::NoProgram: NoSpreadsheetProgram(); break;
    case vel::import::SheetStatus::Failed: ShowMessageBox(L"导入资料失败，请重试！", 48, 0, this); break;
    case vel::import::SheetStatus::TooManyRows: {
        CString text;
        text.Format(L"表格中的数据超过%d行，请分成几个文件导入！", static_cast<int>(vel::import::kMaxSheetRows));
        ShowMessageBox(text, 48, 0, this);
        break;
    }
    case vel::import::SheetStatus::WrongHeader: {
        CRect rc;
        // The tip is anchored to the template link, because downloading the template is what it
        // asks the user to do.
        m_stcLink.GetWindowRect(&rc);
        ShowPopupTips(nKind == 3 ? L"您选择的货品导入文件和Brenmora要求的模板列不一致！请下载导入模板文件，|按照模板格式要求整理数据后再导入！"
                                 : L"您选择的导入文件和Brenmora要求的模板列不一致！请下载导入模板文件，|按照模板格式要求整理数据后再导入！",
                      this, rc.left + 10, rc.top + 2, ARROW_BOTTOM_LEFT, L"", 3000);
        break;
    }
    case vel::import::SheetStatus::Done: ShowMessageBox(vel::import::ResultText(nKind, m_report), 96, 0, this); break;
    }
}

int CDataImport::OnCustInforImport(const CString& strPath)
{
    // The import runs on this thread and blocks the dialog. SetCursor returns null when no cursor
    // was set before, and the arrow is then used afterwards. The cursor is put back before
    // ShowResult, so the message does not appear under a wait cursor.
    HCURSOR oldCursor = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    m_report = vel::import::ImportPartners(strPath, m_nKind);
    ::SetCursor(oldCursor ? oldCursor : ::LoadCursor(nullptr, IDC_ARROW));
    ShowResult(m_nKind);
    // Updates count here as well: a sheet that adds none and updates 3 partners is a success.
    return m_report.status == vel::import::SheetStatus::Done && m_report.added + m_report.updated > 0 ? 1 : 0;
}

// Holds the sequence shared by the kinds whose routine needs nothing but the path; run is called
// once, on this thread.
int CDataImport::OnStoredRowsImport(int nKind, vel::import::ImportReport (*run)(const CString&),
                                    const CString& strPath)
{
    HCURSOR oldCursor = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    m_report = run(strPath);
    ::SetCursor(oldCursor ? oldCursor : ::LoadCursor(nullptr, IDC_ARROW));
    ShowResult(nKind);
    // A finished sheet whose rows were all refused returns 0, so the dialog stays open.
    return m_report.status == vel::import::SheetStatus::Done && m_report.added > 0 ? 1 : 0;
}

int CDataImport::OnProdIMEIImport(const CString& strPath)
{
    // The product card names its saved product while the dialog is open.
    const std::vector<CString> target = vel::import::Split(CUtil::GetMemoryValue(L"PRODIMEIIMPORTID"));
    // The value must split into at least two parts, the product ID and the item ID that
    // StoreSerialRows files the numbers under. Without them the sheet is not even opened.
    if (target.size() < 2 || target[0].IsEmpty()) {
        CRect rc;
        GetWindowRect(&rc);
        ShowPopupTips(m_nKind == 11 ? L"无法启动导入卡号，请先保存卡项资料后重试！"
                                    : L"无法启动导入货品串号，请先保存货品资料后，重试导入串号！",
                      this, rc.left + 10, rc.bottom - 40, ARROW_BOTTOM_LEFT, L"", 3000);
        return 0;
    }
    HCURSOR oldCursor = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    // Kind 11 also reads a password from the second column; kind 9 reads the numbers alone.
    const vel::import::SheetGrid grid = vel::import::ReadSerialSheet(strPath, m_nKind == 11);
    // Starts from an empty report, because storing adds to its counts and an earlier run's would
    // otherwise be carried on. A failed read passes its status on to ShowResult, and no row is
    // stored.
    m_report = vel::import::ImportReport();
    m_report.status = grid.status;
    m_report.wps = grid.wps;
    m_report.error = grid.error;
    if (grid.status == vel::import::SheetStatus::Done)
        vel::import::StoreSerialRows(grid, target[0], target[1], m_report);
    ::SetCursor(oldCursor ? oldCursor : ::LoadCursor(nullptr, IDC_ARROW));
    ShowResult(m_nKind);
    // Whichever program read the sheet, a run counts when it added a number.
    return m_report.status == vel::import::SheetStatus::Done && m_report.added > 0 ? 1 : 0;
}

int CDataImport::OnVipCardImport(const CString& strPath)
{
    // Without a shop name the user is asked first, and any answer but 1 gives up before the file
    // is read.
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"").IsEmpty() &&
        ShowMessageBox(L"还没有设置店铺名称，是否继续导入？", 32, 1, this) != 1)
        return 0;
    HCURSOR oldCursor = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    const vel::import::MemberReport report = vel::import::ImportMembers(strPath);
    // Kept as a plain ImportReport, so ShowResult and LastReport work as they do for the other
    // kinds.
    m_report = report;
    ::SetCursor(oldCursor ? oldCursor : ::LoadCursor(nullptr, IDC_ARROW));
    ShowResult(12);
    return m_report.status == vel::import::SheetStatus::Done && m_report.added > 0 ? 1 : 0;
}

int CDataImport::OnProdInforImport(const CString& strPath)
{
    HCURSOR oldCursor = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    // The check box is read at the moment of the run, so it can be changed between two tries.
    m_report = vel::import::ImportProducts(strPath, m_prodColumns, m_chkAddStock.GetCheck() != 0);
    ::SetCursor(oldCursor ? oldCursor : ::LoadCursor(nullptr, IDC_ARROW));
    ShowResult(3);
    // Unlike the other handlers this one does not look at the counts: a finished run alone returns
    // 1 and posts the message. The host's handle is tested because the dialog can be created
    // without a parent.
    if (m_report.status != vel::import::SheetStatus::Done) return 0;
    // The stored products go up with the next upload, started now.
    if (m_pHost && m_pHost->GetSafeHwnd()) m_pHost->PostMessage(5033, 1, 1013);
    return 1;
}
