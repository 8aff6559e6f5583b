// The spreadsheet import dialog: offers the kind's template for download,
// lets the user choose a file and imports it with the kind's routine.
//
// Use: CDataImport dlg(pMain); dlg.m_nKind = kind; dlg.DoModal(); then
// dlg.m_nSuccess is 1 when an import stored its rows (the dialog then ended
// by itself). Kinds without a routine store nothing and stay open.
#pragma once

#include "AfxWin.h"
#include "BaseMultiThread.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelStatic.h"

#include "import/ImportSheet.h"

class CDataImport : public CDialog, public CBaseMultiThread {
public:
    enum {
        IDD = 145,
        IDC_LABEL_FILE = 1037,
        IDC_FILE = 1038,
        IDC_BROWSE = 1017,
        IDC_LABEL_HINT = 1039,
        IDC_LABEL_MUST = 1040,
        IDC_LABEL_TEMPLATE = 1029,
        IDC_LABEL_MATCH = 1041,
        IDC_LINK = 1023,
        IDC_IMPORT = 1036,
        IDC_ADDSTOCK = 1243
    };

    explicit CDataImport(CWnd* pParent = nullptr);

    int m_nKind = 0;
    int m_nSuccess = 0;

    // The kind's caption and template name (empty for kinds without one).
    static CString KindCaption(int nKind);
    static CString KindTemplateName(int nKind);
    // "<program folder>\ImportTemplate\<template name>.xls".
    static CString TemplatePath(int nKind);
    // The product template's titles: the current columns and the source.
    static CString ProdTemplateTitles();

    void OnDownloadTemplate();
    void OnBrowse();
    void OnImport();
    // Runs the kind's routine on the file; non-zero when it stored rows.
    int ImportByKind(const CString& strPath);

    CVelEdit& FileEdit() { return m_editFile; }
    CVelStatic& Link() { return m_stcLink; }
    CVelCheckBox& AddStockBox() { return m_chkAddStock; }
    // The last run's counts and row lines.
    const vel::import::ImportReport& LastReport() const { return m_report; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}
    // The thread base is kept for the product run without a dialog; the
    // dialog itself never starts a thread.
    void Run(int) override {}

private:
    void InitKindTexts();
    void LayoutControls();
    void InitProdColumns();
    int OnCustInforImport(const CString& strPath);
    int OnProdInforImport(const CString& strPath);
    int OnVipCardImport(const CString& strPath);
    int OnProdIMEIImport(const CString& strPath);
    // A kind whose rows are only stored or refused; 1 when one was stored.
    int OnStoredRowsImport(int nKind, vel::import::ImportReport (*run)(const CString&), const CString& strPath);
    // Shown when neither spreadsheet program starts.
    void NoSpreadsheetProgram();
    void ShowResult(int nKind);

    CWnd* m_pHost;
    CVelStatic m_stcFile, m_stcHint, m_stcMust, m_stcTemplate, m_stcMatch, m_stcLink;
    CVelEdit m_editFile;
    CVelBtn m_btnBrowse, m_btnImport, m_btnCancel;
    CVelCheckBox m_chkAddStock;
    vel::import::ProductColumns m_prodColumns;
    vel::import::ImportReport m_report;
};
