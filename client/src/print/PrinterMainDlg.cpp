/*
 * Runs one print job from template to output inside a modal dialog. OnInitDialog chooses the path
 * by mode: a quick export builds its own grid from the pending request, while the other modes load
 * a working copy of the template and find its table in the CPrintHost catalogue. In each path
 * AttachSink must come after the report is made and before it prints, exports or previews, because
 * the attached CReportEvent supplies the records. Exports and successful direct prints end the
 * dialog at once; a preview stays open.
 */
#include "PrinterMainDlg.h"

#include "AfxWin.h"
#include "FileDialog.h"
#include "FileSystem.h"
#include "PrintDBAdapter.h"
#include "PrintHost.h"
#include "ReportEvent.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelReport.h"
#include "VelReportPreview.h"
#include "VelSubClassWnd.h"

#include <algorithm>

namespace {

const wchar_t* const kCaptionImage = L"\\mainframe\\skin\\call\\call_list_head.png";
// Height left free above the preview for the caption, whose image OnWndMsg paints 25 high.
const int kTopBand = 30;

void ShowMessage(const CString& text) { ShowMessageBox(text, 96, 0, nullptr); }

// The working copy below Report\Desgin, made from the shipped template when
// it is missing (bAlways: copied over whenever the shipped one exists).
CString WorkingCopy(const CString& name)
{
    const CString root = CUtil::GetCurrentPath() + L"\\Report\\";
    const CString shipped = root + name + L".grf";
    const CString work = root + L"Desgin\\" + name + L".grf";
    // Only a missing copy is made, so a template changed below Desgin is kept. The path is
    // returned even when neither file exists, so the caller has to test it.
    if (!CUtil::FileIsExist(work) && CUtil::FileIsExist(shipped)) {
        CUtil::DirIsExist(root + L"Desgin", 1);
        ::CopyFile(shipped, work, FALSE);
    }
    return work;
}

} // namespace

// A copy count outside 1 to 100 becomes 1 and is not cut to the nearest limit: 100 stays 100,
// while 101 and the 0 of an export request both give 1.
CPrinterMainDlg::CPrinterMainDlg(LPCTSTR szRptName, int nMode, int nCopies, CWnd* pParent)
    : CDialog(IDD, pParent), m_strRptName(szRptName ? szRptName : L""), m_nMode(nMode),
      m_nCopies(nCopies < 1 || nCopies > 100 ? 1 : nCopies)
{
}

CPrinterMainDlg::~CPrinterMainDlg()
{
    // The report and the preview hold plain pointers, so the order matters: the sink is detached
    // before it is deleted, and the preview goes before the report it shows.
    if (m_pReport && m_pEvent) m_pReport->DetachSink(m_pEvent.get());
    m_pPreview.reset();
    m_pEvent.reset();
    m_pReport.reset();
}

DialogTemplate CPrinterMainDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"打印预览";
    t.rect = CRect(0, 0, 687, 359);
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | DS_MODALFRAME;
    return t;
}

BOOL CPrinterMainDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Copied before the mode is looked at, since CReportEvent reads these members from the dialog
    // in every mode.
    if (CPrintHost* host = CPrintHost::GetInstance()) {
        m_strCompName = host->m_strShopName;
        m_strAddress = host->m_strShopAddress;
        m_strTel = host->m_strShopTel;
        m_strContact = host->m_strShopContact;
        m_strLogoPath = host->m_strShopLogo;
    }
    // Handled ahead of the checks below because a quick export has no catalogue entry and prepares
    // its template itself.
    if (m_nMode == 3) {
        QuickExport();
        EndDialog(IDCANCEL);
        return TRUE;
    }
    SetWindowText(L"打印预览");
    // The suite's own frame: its title band (painted through 1557 below)
    // with the caption and a close button, which a desktop without window
    // decorations would otherwise leave the preview without.
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, false, true, false, CString());
    // Stays hidden until ShowPreview shows it, so exports and direct prints run without the
    // dialog's window.
    ShowWindow(SW_HIDE);

    m_strTemplatePath = WorkingCopy(m_strRptName);
    CString text;
    if (!CUtil::FileIsExist(m_strTemplatePath)) {
        text.Format(L"您选择的【%s】打印模版不存在，无法打印！", m_strRptName.GetString());
        ShowMessage(text);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // The entry names the table the sink selects from; a template without one has no source of
    // records.
    const CRptEntry* entry = CPrintHost::GetInstance() ? CPrintHost::GetInstance()->FindRptByName(m_strRptName) : nullptr;
    if (!entry) {
        text.Format(L"您选择的【%s】打印模版数据结构不存在，无法打印！", m_strRptName.GetString());
        ShowMessage(text);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_strTableName = entry->strRptTName;
    m_pReport = std::make_unique<CVelReport>();
    if (!m_pReport->LoadFromFile(m_strTemplatePath)) {
        text.Format(L"您选择的【%s】打印模版不存在，无法打印！", m_strRptName.GetString());
        ShowMessage(text);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_pReport->SetReportName(m_strRptName);
    AttachSink(m_strTableName);

    // Leaves before the printer settings, which an export does not need.
    if (m_nMode == 2) {
        ExportReport();
        return TRUE;
    }

    CVelReportPrinter* printer = m_pReport->Printer();
    printer->SetCopies(m_nCopies);
    // These three keys are written by CReportEvent::SavePrinterSettings after a print from the
    // preview. A missing orientation counts as "1"; a stored text other than "1" or "2" gives 0.
    const CString strPrinter = CUtil::GetVelClientINIVal(L"PRINTER", m_strRptName, L"");
    const CString strPaper = CUtil::GetVelClientINIVal(L"PRINTER", m_strRptName + L"_PaperName", L"");
    const CString strOrient = CUtil::GetVelClientINIVal(L"PRINTER", m_strRptName + L"_Orientation", L"1");
    printer->SetPaperName(strPaper);
    printer->SetPrinterName(strPrinter);
    printer->SetOrientation(strOrient == L"1" ? 1 : strOrient == L"2" ? 2 : 0);
    // Without a saved printer and paper a direct print turns into a preview, where the user can
    // choose them. The mode itself is changed because the settings are saved only in mode 1; the
    // next direct print then finds them.
    if (strPrinter.IsEmpty() || strPaper.IsEmpty()) m_nMode = 1;

    if (m_nMode == 1) {
        ShowPreview();
        return TRUE;
    }
    printer->SetCopies(m_nCopies);
    ShowWindow(SW_HIDE);
    if (!m_pReport->Print(FALSE)) {
        ShowMessage(L"打印机设置错误，请点预览按钮重新设置打印机和纸张");
        // Set before the preview so that the newly chosen printer replaces the failing one when
        // the settings are saved.
        m_nMode = 1;
        ShowPreview();
        return TRUE;
    }
    TellWherePrinted();
    EndDialog(IDOK);
    return TRUE;
}

void CPrinterMainDlg::TellWherePrinted()
{
    const CString path = m_pReport ? m_pReport->GetLastOutputPath() : CString();
    if (path.IsEmpty()) return;
    // The tip outlives this dialog: it belongs to the main window.
    ShowToolTips(L"已打印到文件：" + path, GetParent() ? GetParent() : this, 64, 0, 0, 3000, 560, 32);
}

// The dialog owns the sink and the report gets only a plain pointer. Table and owner are set
// before attaching, so that no callback meets a half-filled sink.
void CPrinterMainDlg::AttachSink(const CString& strTable)
{
    m_pEvent = std::make_unique<CReportEvent>();
    m_pEvent->SetTableName(strTable);
    m_pEvent->SetOwner(this);
    m_pReport->AttachSink(m_pEvent.get());
}

void CPrinterMainDlg::ShowPreview()
{
    CVelReportPrinter* printer = m_pReport->Printer();
    // Refusing the printer setup ends the dialog before any preview is made.
    if (!printer->SetupConfirm(this)) {
        EndDialog(IDCANCEL);
        return;
    }
    printer->SetOption(1);
    m_pPreview = std::make_unique<CVelReportPreview>();
    CRect rc;
    GetClientRect(&rc);
    m_pPreview->Create(CRect(0, kTopBand, rc.Width(), rc.Height()), this, IDC_PREVIEW);
    m_pPreview->SetCommandHandler([](int id) {
        if (id >= 100) {
            CString text;
            text.Format(L"BtnID=%d", id);
            AfxMessageBox(text);
        }
    });
    m_pPreview->AttachReport(m_pReport.get());
    m_pPreview->Start();
    LayoutPreview();
    ShowWindow(SW_SHOW);
}

void CPrinterMainDlg::LayoutPreview()
{
    // A size message can arrive before the preview exists; there is nothing to place then.
    if (!m_pPreview || !m_pPreview->GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    // Held at 0 for very low windows: a client height of 20 would otherwise give -10.
    m_pPreview->MoveWindow(0, kTopBand, rc.Width(), std::max(0, rc.Height() - kTopBand));
}

void CPrinterMainDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    LayoutPreview();
}

CString CPrinterMainDlg::ChooseFolder()
{
    wchar_t display[MAX_PATH] = {0};
    BROWSEINFO bi {};
    bi.hwndOwner = m_hWnd;
    bi.pszDisplayName = display;
    bi.lpszTitle = L"选择备份数据的目录:";
    bi.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolder(&bi);
    wchar_t path[MAX_PATH] = {0};
    const BOOL ok = pidl && SHGetPathFromIDList(pidl, path);
    // The item list belongs to the caller and is freed whether or not it gave a path. Cancelling
    // and picking an item without a file system path both end in the message and an empty result.
    if (pidl) CoTaskMemFree(pidl);
    if (!ok || !path[0]) {
        ShowMessage(L"无效的文件路径，请重新选择");
        return CString();
    }
    return CString(path);
}

void CPrinterMainDlg::ExportReport()
{
    const CString folder = ChooseFolder();
    if (!folder.IsEmpty()) {
        CString file;
        file.Format(L"%s\\%s.xls", folder.GetString(), CUtil::GetCurDateTimeString(0).GetString());
        m_pReport->ExportDirect(1, file, FALSE, TRUE);
    }
    // IDCANCEL is returned whether or not a file was written, so the dialog's result does not tell
    // the caller.
    EndDialog(IDCANCEL);
}

void CPrinterMainDlg::QuickExport()
{
    const CString root = CUtil::GetCurrentPath() + L"\\Report\\";
    CUtil::DirIsExist(root + L"Desgin", 1);
    m_strTemplatePath = root + L"Desgin\\Emport.grf";
    if (!CUtil::FileIsExist(m_strTemplatePath)) ::CopyFile(root + L"Emport.grf", m_strTemplatePath, FALSE);

    CString titles, cols, types, sql;
    // Read here for the columns only; the sink reads the request again for its SQL and clears it
    // then. Returning early, as when no folder is picked, therefore does not clear it here.
    CPrintDBAdapter::GetInstance()->GetQuickExportInfo(titles, cols, types, sql);
    if (titles.IsEmpty() || cols.IsEmpty() || types.IsEmpty() || sql.IsEmpty()) return;
    CStringArray arrTitles, arrCols, arrTypes;
    CUtil::splitString(titles, '|', arrTitles);
    CUtil::splitString(cols, '|', arrCols);
    CUtil::splitString(types, '|', arrTypes);

    const CString folder = ChooseFolder();
    if (folder.IsEmpty()) return;

    m_pReport = std::make_unique<CVelReport>();
    m_pReport->LoadFromFile(m_strTemplatePath);
    // Whatever the template held is dropped, so columns of an earlier export do not mix with this
    // one's.
    m_pReport->Clear();
    CVelReportGrid* grid = m_pReport->InsertDetailGrid();
    m_pReport->SaveToFile(m_strTemplatePath);
    // The three lists run in parallel and the titles set the count. Titles "Name|Qty" with types
    // "1|2" give Name type 1 and Qty type 3; a missing type also gives 3, which the sink fills as
    // a number.
    for (int i = 0; i < arrTitles.GetSize(); ++i) {
        const int type = i < arrTypes.GetSize() && arrTypes[i] == L"1" ? 1 : 3;
        if (CVelReportField* f = m_pReport->Recordset()->AddField(arrTitles[i], type))
            if (i < arrCols.GetSize()) f->SetDBFieldName(arrCols[i]);
        grid->AddColumn(arrTitles[i], arrTitles[i], arrTitles[i], 5.0);
    }
    m_pReport->SaveToFile(m_strTemplatePath);
    m_pReport->SetReportName(L"Emport");
    // No table name: in mode 3 the sink runs the request's SQL instead.
    AttachSink(CString());
    CString file;
    file.Format(L"%s\\%s.xls", folder.GetString(), CUtil::GetCurDateTimeString(0).GetString());
    m_pReport->ExportDirect(1, file, FALSE, TRUE);
}

BOOL CPrinterMainDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Posted by the sink when a preview's print ends. As it is posted and not sent, the dialog
    // ends only after the report's callback can return.
    if (message == WM_PRINT_DONE) {
        EndDialog(IDOK);
        if (pResult) *pResult = 0;
        return TRUE;
    }
    if (message == WM_PAINT_CAPTION) {
        const RECT* rc = reinterpret_cast<const RECT*>(lParam);
        CVelImage* img = CVelImageMgr::GetInstance()->GetImage(kCaptionImage);
        // Without the skin image the band stays unpainted, but the message still counts as
        // handled.
        if (rc && wParam && img && img->IsValid())
            img->Draw9grid(reinterpret_cast<HDC>(wParam), CRect(rc->left + 1, rc->top, rc->right - 1, rc->top + 25),
                           CRect(5, 5, 5, 5));
        if (pResult) *pResult = 0;
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, pResult);
}
