// What the main window keeps for printing and how it answers print requests:
// the report catalogue, the current shop's texts, and the print dialog run
// for messages 5031, 5032, 5034, 5037 and 5030 (sub-codes 109, 110).
//
// The main window uses it like this: after its start-up, LoadShopLogo() and
// LoadRptList() (again after a template was added); in its window procedure,
// OnMainWndMessage() first for 5031, 5032, 5034 and 5037 and for 5030 before
// its own sub-codes (TRUE means handled, result 0); its ShowPrintDlg,
// LoadRptList and FindRptByName forward here.
#pragma once

#include "afx.h"
#include "WinTypes.h"

#include <vector>

struct CRptEntry {
    CString strFuncName;
    CString strRptName;
    CString strRptTName;
};

class CPrintHost {
public:
    enum { WM_PRINT_REPORT = 5031, WM_PREVIEW_REPORT = 5032, WM_EXPORT_REPORT = 5034, WM_QUICK_EXPORT = 5037,
           WM_OPEN_FUNC = 5030, OPEN_PRINT = 109, OPEN_PREVIEW = 110 };

    static CPrintHost* GetInstance();
    static void DestroyInstance();

    // Reads T_RptList anew; FALSE when it has no rows.
    BOOL LoadRptList();
    // The first entry of that name, or null.
    const CRptEntry* FindRptByName(LPCTSTR szRptName) const;
    const std::vector<CRptEntry>& RptList() const { return m_rptList; }

    // The current cloud account's company name, address, telephone and
    // contact person, and the shop logo path.
    void LoadShopLogo();
    CString m_strShopName, m_strShopAddress, m_strShopTel, m_strShopContact, m_strShopLogo;

    // Runs the print dialog modally (modes 0 print, 1 preview, 2 export,
    // 3 quick export).
    void ShowPrintDlg(int nMode, LPCTSTR szRptName, int nCopies);
    // Answers a print message of the main window (lParam a report name, as a
    // wchar_t text the sender owns); FALSE for any other message.
    BOOL OnMainWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult = nullptr);

private:
    CPrintHost() = default;
    std::vector<CRptEntry> m_rptList;
};
