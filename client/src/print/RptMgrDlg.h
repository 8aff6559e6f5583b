// The print-template page of the settings: the templates of sale bills,
// purchase bills, express waybills and the rest in four lists; a chosen
// template's printer, paper and orientation, stored in VelClient.ini; edit in
// the designer program, or add a template as a copy of a shipped one.
#pragma once

#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelRadioBox.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

class CPluginMain;

class CRptMgrDlg : public CDialog {
public:
    enum {
        IDD = 215,
        IDC_LBL_SALE = 1276, IDC_LBL_PUR = 1277, IDC_LBL_EXPRESS = 1279, IDC_LBL_OTHER = 1278,
        IDC_LIST_OTHER = 17006, IDC_LIST_SALE = 17007, IDC_LIST_PUR = 17008, IDC_LIST_EXPRESS = 17009,
        IDC_EDIT_SALE = 1017, IDC_EDIT_PUR = 1018, IDC_EDIT_EXPRESS = 1022, IDC_EDIT_OTHER = 1021,
        IDC_ADD_SALE = 1019, IDC_ADD_PUR = 1020, IDC_ADD_EXPRESS = 1023,
        IDC_LBL_NAME = 1281, IDC_NAME = 1284, IDC_LBL_PRINTER = 1282, IDC_PRINTER = 1104,
        IDC_LBL_PAPER = 1283, IDC_PAPER = 1035, IDC_LBL_ORIENT = 1285,
        IDC_ORIENT_DEFAULT = 1009, IDC_ORIENT_PORTRAIT = 1010, IDC_ORIENT_LANDSCAPE = 1011,
        IDC_SAVE = 1028, IDC_PREVIEW = 1029,
        MSG_PICK = CVelSelectWnd::MSG_PICK,
    };

    explicit CRptMgrDlg(CWnd* pParent = nullptr);
    BOOL Create(CWnd* pParent);

    // The shipped template's path, else the working copy's, else empty.
    static CString FindRptFile(const CString& strName);

    void FillLists();
    void OnSaveSettings();
    void OnEditRpt(UINT nID);
    void OnAddRpt(UINT nID);

    CVelSelectWnd& List(UINT nID);
    CVelEdit& NameEdit() { return m_editName; }
    CVelEdit& PrinterEdit() { return m_editPrinter; }
    CVelEdit& PaperEdit() { return m_editPaper; }
    CVelRadioBox& Orientation(int n) { return m_rdoOrient[n]; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnPicked(const CString& strRow);
    // The main window's host interface, for command 113.
    CPluginMain* HostInterface() const;
    void OpenInDesigner(const CString& strName);

    CFont m_font;
    CVelStatic m_lblList[4], m_lblName, m_lblPrinter, m_lblPaper, m_lblOrient;
    CVelSelectWnd m_list[4];
    CVelBtn m_btnEdit[4], m_btnAdd[3], m_btnSave, m_btnPreview;
    CVelEdit m_editName, m_editPrinter, m_editPaper;
    CVelRadioBox m_rdoOrient[3];
};
