/*
 * Answers a report's callbacks during a run: it fills the shop boxes, feeds the records and, after
 * a print, stores the printer choice. Mode, texts and report all come from the owning
 * CPrinterMainDlg, and without an owner the callbacks do nothing. OnFetchRecord pairs report
 * fields with query columns in m_bindings, and FeedRows then copies each row through those pairs.
 */
#include "ReportEvent.h"

#include "DBAdapter.h"
#include "PrintDBAdapter.h"
#include "PrinterMainDlg.h"
#include "Util.h"

#include <cwchar>

namespace {
const wchar_t* const kFooterLine = L"本小票由Brenmora软件打印";
const wchar_t* const kMakerWeb = L"www.brenmora.com";
} // namespace

CReportEvent::~CReportEvent() = default;

void CReportEvent::OnPrintEnd()
{
    // Saving may post the message that closes the dialog; being posted, it leaves the dialog in
    // place for the tip that follows.
    SavePrinterSettings();
    if (m_pDlg) m_pDlg->TellWherePrinted();
}

void CReportEvent::OnInitialize()
{
    if (!m_pDlg || !m_pDlg->GetReport()) return;
    CVelReport* report = m_pDlg->GetReport();
    const std::pair<const wchar_t*, CString> boxes[] = {
        {L"SBCompName", m_pDlg->m_strCompName}, {L"SBAddress", m_pDlg->m_strAddress},
        {L"SBContact", m_pDlg->m_strContact},   {L"SBTel", m_pDlg->m_strTel},
        {L"SBBRM", kFooterLine},                {L"SBBRMWeb", kMakerWeb},
    };
    // A template need not carry every box, so missing ones are skipped. An empty shop text still
    // overwrites the template's text, whereas an empty logo path below leaves its picture alone.
    for (const auto& b : boxes)
        if (CVelReportControl* c = report->ControlByName(b.first)) c->SetText(b.second);
    if (CVelReportControl* logo = report->ControlByName(L"PB_STORELOGO"))
        if (!m_pDlg->m_strLogoPath.IsEmpty()) logo->LoadPicture(m_pDlg->m_strLogoPath);
}

void CReportEvent::FeedRows(CppSQLite3Query& query)
{
    // The caller has checked the dialog and report and filled m_bindings.
    CVelReport* report = m_pDlg->GetReport();
    for (; !query.eof(); query.nextRow()) {
        report->Recordset()->Append();
        for (const Binding& b : m_bindings) {
            const CString text = query.getStringField(b.strColumn, L"");
            const int type = b.pField->GetDataType();
            // Field types 2, 3 and 4 take numbers: "12.50" becomes 12.5, and empty or non-numeric
            // text becomes 0.
            if (type == 2 || type == 3 || type == 4) b.pField->SetNumber(std::wcstod(text.GetString(), nullptr));
            else b.pField->SetText(text);
        }
        report->Recordset()->Post();
    }
}

void CReportEvent::OnFetchRecord()
{
    if (!m_pDlg || !m_pDlg->GetReport()) return;
    CVelReport* report = m_pDlg->GetReport();
    // Bound afresh for every fetch: a run may fetch more than once.
    m_bindings.clear();
    try {
        if (m_pDlg->GetMode() == 3) {
            CString titles, cols, types, sql;
            CPrintDBAdapter* print = CPrintDBAdapter::GetInstance();
            print->GetQuickExportInfo(titles, cols, types, sql);
            // An incomplete request returns before the guard below exists, so it is not cleared.
            if (titles.IsEmpty() || cols.IsEmpty() || types.IsEmpty() || sql.IsEmpty()) return;
            // The request is used once, whatever the query does.
            struct Clear {
                CPrintDBAdapter* p;
                ~Clear() { p->ClearQuickExportInfo(); }
            } clear{print};
            CStringArray names;
            CUtil::splitString(cols, '|', names);
            for (int i = 0; i < names.GetSize(); ++i)
                if (!names[i].IsEmpty())
                    if (CVelReportField* f = report->FieldByName(names[i])) m_bindings.push_back({f, names[i], L""});
            // The request's SQL runs on CDBAdapter, unlike the report tables below, which are read
            // through CPrintDBAdapter.
            CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
            FeedRows(q);
            q.finalize();
            return;
        }
        CString sql;
        sql.Format(L"SELECT * FROM %s ", m_strTableName.GetString());
        CppSQLite3Query q = CPrintDBAdapter::GetInstance()->ExecQuery(sql);
        if (q.eof()) return;
        // Matched by name, so the table's column order is free and columns the template lacks are
        // ignored.
        for (int c = 0; c < q.numFields(); ++c) {
            const CString col = q.fieldName(c);
            if (col.IsEmpty()) continue;
            if (CVelReportField* f = report->FieldByName(col)) m_bindings.push_back({f, col, L""});
        }
        FeedRows(q);
        q.finalize();
    } catch (CppSQLite3Exception&) {
        // The records fed so far stay.
    }
}

void CReportEvent::SavePrinterSettings()
{
    // Only mode 1 saves, which includes a direct print that fell back to the preview. Other modes
    // also skip the closing message, as OnInitDialog ends those runs itself.
    if (!m_pDlg || m_pDlg->GetMode() != 1 || !m_pDlg->GetReport()) return;
    CVelReportPrinter* printer = m_pDlg->GetReport()->Printer();
    const CString name = m_pDlg->GetRptName();
    CString orientation;
    orientation.Format(L"%d", printer->GetOrientation());
    CUtil::SetVelClientINIVal(L"PRINTER", name, printer->GetPrinterName());
    CUtil::SetVelClientINIVal(L"PRINTER", name + L"_PaperName", printer->GetPaperName());
    CUtil::SetVelClientINIVal(L"PRINTER", name + L"_Orientation", orientation);
    ::PostMessage(m_pDlg->GetSafeHwnd(), CPrinterMainDlg::WM_PRINT_DONE, 0, 0);
}
