// The report centre: a tool bar with the module and report selectors and
// the export and print buttons over one page per opened report, of which
// one shows at a time. The buttons go to the shown page as MSG_PAGE_COMMAND;
// the pages' print requests go on to the host.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "PluginItem.h"
#include "RptCenterBLL.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

#include <json/json.h>

#include <map>
#include <memory>
#include <vector>

class CRptCenterMainDlg : public CDialog, public CPluginItem {
public:
    enum {
        IDD = 10000,
        IDC_MODULE_LABEL = 10047, IDC_REPORT_LABEL = 10048, IDC_OPEN = 10049, IDC_PRINT = 10050,
        IDC_PREVIEW = 10051, IDC_EXPORT = 10052, IDC_TITLE = 10054, IDC_DAY_PRINT = 10040,
        IDC_DAY_PREVIEW = 10119, IDC_ACC_MODE = 10114, IDC_MODULES = 18014, IDC_REPORTS = 18015,
    };
    // Messages between the report centre and its pages.
    enum {
        MSG_PAGE_COMMAND = 4324, // to the shown page; wParam one of the CMD_ values
        CMD_EXPORT = 4325, CMD_PRINT = 4326, CMD_PREVIEW = 4327, CMD_ARGUMENT = 4328,
        CMD_DAY_PRINT = 4329, CMD_DAY_PREVIEW = 4330,
        // To a page another report replaces: its conditions stay, its rows go
        // (the list empty until 统计 again) rather than each page visited
        // keeping a year's rows while it is not seen.
        CMD_HIDDEN = 4331,
        MSG_PRINT = 1559, // from a page: wParam PRINT_PRINT or PRINT_PREVIEW, lParam the report name
        PRINT_PRINT = 1559, PRINT_PREVIEW = 1560,
        MSG_SHOW_REPORT = 7530, // wParam a report code, lParam an argument for the page or null
        MSG_LIST_SHOWN = 3029,  // to a page's lists: 0 hidden, 5 shown
    };

    CRptCenterMainDlg();
    ~CRptCenterMainDlg() override;

    // 112 (p1 a report code, p2 an argument or null) shows that report.
    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Shows the report of that code (see the selectors brought in line).
    void ShowReport(const CString& strCode);

    CVelSelectWnd& Modules() { return m_modules; }
    CVelSelectWnd& Reports() { return m_reports; }
    CVelCheckBox& AccountMode() { return m_chkAccMode; }
    const CString& CurrentModule() const { return m_strModule; }
    const CString& CurrentReport() const { return m_strReport; }
    CDialog* CurrentPage() const { return m_pCurPage; }
    CDialog* FindPage(const CString& strCode) const;
    size_t PageCount() const { return m_pages.size(); }
    CRptCenterBLL& BLL() { return m_bll; }

    // Pages left keep their rows while the cells of all of them stay within
    // this many; beyond it the page left longest gives its rows up.
    static constexpr size_t kKeptCells = 1000000;
    void SetKeptCellBudget(size_t nCells) { m_nKeptCells = nCells; }
    // The list cells a page holds now (rows times columns of its lists).
    static size_t PageCells(CWnd* pPage);

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnDestroy() override;
    void PostNcDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    LRESULT OnPicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowReportMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnPrintRequest(WPARAM wParam, LPARAM lParam);
    void OnOpenReport();
    void OnExport() { SendToPage(CMD_EXPORT); }
    void OnPrint() { SendToPage(CMD_PRINT); }
    void OnPreview() { SendToPage(CMD_PREVIEW); }
    void OnDayPrint() { SendToPage(CMD_DAY_PRINT); }
    void OnDayPreview() { SendToPage(CMD_DAY_PREVIEW); }
    void OnAccountMode();
    void SendToPage(WPARAM nCmd, LPARAM lParam = 0);

    void FillModules();
    void FillReports(const CString& strModule, const CString& strReport);
    // The page of the code, made the first time; null for a code without one.
    CDialog* GetOrCreatePage(const CString& strCode);
    void PlacePage(CDialog* pPage, int nHeightLess);
    void ShowCodeButtons(const CString& strCode, bool bPrint);
    static void TellLists(CWnd* pPage, WPARAM nShown);
    // Releases the rows of pages left longest until those left fit the budget.
    void KeepLeftPagesInBudget();
    // The report row of the function list with that code; null when none.
    const Json::Value* FindReportRow(const CString& strCode) const;

    Json::Value m_funcs;
    CVelSelectWnd m_modules, m_reports;
    CString m_strModule, m_strReport;
    std::map<CString, std::unique_ptr<CDialog>> m_pages;
    CDialog* m_pCurPage = nullptr;
    std::vector<CDialog*> m_left; // pages left that keep their rows, longest left first
    size_t m_nKeptCells = kKeptCells;
    CVelStatic m_lblModule, m_lblReport, m_lblTitle;
    CVelBtn m_btnOpen, m_btnExport, m_btnPrint, m_btnPreview, m_btnDayPrint, m_btnDayPreview;
    CVelCheckBox m_chkAccMode;
    CRptCenterBLL m_bll;
    bool m_bReady = false;

    static constexpr int kPageTop = 50;
    static constexpr int kPageLeft = 0;
};
