// Stock-taking with a data collector: every "code count" line typed into
// the edit is looked up on a worker thread and comes back as one list row;
// "确定" sets the stock of every recognised row to its counted quantity and
// marks it as counted.
#pragma once

#include "BaseMultiThread.h"
#include "ProdModalDlg.h"
#include "ProdUi.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelListCtrl.h"

#include <deque>
#include <utility>
#include <vector>
#include <memory>
#include <mutex>

class CProdCheckStockDlg : public CProdModalDlg, public CBaseMultiThread {
public:
    enum { IDD = 4062, IDC_HINT = 2254, IDC_EDIT = 4004, IDC_APPLY = 4061, IDC_CLEAR = 4062, IDC_LIST = 4104 };
    enum {
        COL_NO, COL_PIC, COL_NAME, COL_PROP, COL_TYPE, COL_STOCK, COL_COUNTED, COL_STATE, COL_PROD, COL_ITEM,
        COL_COUNT_ALL
    };
    // wParam the record text; lParam kFromWorkers: the records the workers
    // left in the dialog's queue instead (wParam 0).
    enum { MSG_SCANNED = 9030, kFromWorkers = 1 };
    enum { RUN_LOOKUP = 1 };

    explicit CProdCheckStockDlg(CWnd* pParent = nullptr);
    ~CProdCheckStockDlg() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void Run(int nThreadType) override;

    // Hands the last line of the edit to a worker.
    void OnScanLine();
    void OnApplyCounts();
    void OnClear();
    // One row from a record "code|prod|item|name|sku|type|unit|stock|count|img".
    // A record without a place in the scan goes after every row.
    void AddRecord(const CString& strRecord, unsigned long long nScan = 0);
    // The record of one scanned line; empty when the line counts nothing.
    static CString LookupLine(const CString& strLine);

    CVelListCtrl& List() { return m_list; }
    CVelEdit& Edit() { return m_edit; }

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnDestroy() override;

private:
    // What the dialog and its workers share; the workers never wait for the
    // user-interface thread, so closing never waits on a blocked worker.
    struct Shared {
        std::mutex lock;
        // Each line with its place in the scan: lookups end in any order,
        // the rows and their application keep the order of the scan.
        std::deque<std::pair<unsigned long long, CString>> lines;   // scanned, not yet taken by a worker
        std::deque<std::pair<unsigned long long, CString>> records; // looked up, not yet shown
        HWND hWnd = nullptr;         // null once the window goes
    };

    LRESULT OnScannedProd(WPARAM wParam, LPARAM lParam);
    void Layout(int cx, int cy);
    void ResetEdit();

    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    // The place in the scan of each row, in row order; the next place.
    std::vector<unsigned long long> m_rowScan;
    unsigned long long m_nNextScan = 0;
    // The picture folder, read once for the rows of this run.
    std::unique_ptr<vel::product::PictureFolder> m_pictures;
    CStatic m_lblHint;
    CVelEdit m_edit;
    CVelBtn m_btnApply, m_btnClear;
    CVelListCtrl m_list;
};
