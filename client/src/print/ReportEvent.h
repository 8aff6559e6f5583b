// The main program's listener on the report engine: fills the shop header,
// feeds the print table's rows (or the quick-export query's), and keeps the
// printer settings the user printed with from a preview.
#pragma once

#include "VelReport.h"

#include <vector>

class CPrinterMainDlg;
class CppSQLite3Query;

class CReportEvent : public CVelReportEventSink {
public:
    CReportEvent() = default;
    ~CReportEvent() override;

    void SetTableName(LPCTSTR szTable) { m_strTableName = szTable ? szTable : L""; }
    void SetOwner(CPrinterMainDlg* pDlg) { m_pDlg = pDlg; }

    void OnInitialize() override;
    void OnFetchRecord() override;
    void OnPrintEnd() override;
    void SavePrinterSettings();

private:
    struct Binding {
        CVelReportField* pField;
        CString strColumn;
        CString strValType;
    };
    void FeedRows(CppSQLite3Query& query);

    CString m_strTableName;
    CPrinterMainDlg* m_pDlg = nullptr;
    std::vector<Binding> m_bindings;
};
