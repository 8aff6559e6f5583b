// The employee editor page: one employee's card with a head photo and three
// more photos, a navigator through the employees, and the tool bar that
// saves the card and leads to the list, the report, SMS, the privileges and
// the feedback form.
#pragma once

#include "EmpPluginDlg.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelPreviousNextBtn.h"
#include "VelRadioBox.h"
#include "VelStatic.h"
#include "VelToolBar.h"

#include <array>
#include <memory>

class CEmpPrivilegeDlg;
class CVelImage;

class CEmpEditDlg : public CEmpPluginDlg {
public:
    enum { IDD = 9000 };
    enum { IDC_NAME = 2003, IDC_PASSWORD = 2023, IDC_MALE = 9000, IDC_FEMALE = 9001, IDC_BIRTH = 2071, IDC_EMPNO = 2022,
           IDC_POSITION = 2024, IDC_TEL = 2019, IDC_EMAIL = 2021, IDC_ADDR = 2020, IDC_REMARK = 2030,
           IDC_OPERATOR = 9031, IDC_TOOLBAR = 18001, IDC_NAV = 18003,
           // The captions over photos 1 to 3 (IDC_PHOTO_LABEL + 0..2).
           IDC_PHOTO_LABEL = 9040 };
    // Local picture and camera buttons of the head photo and photos 1 to 3.
    static constexpr UINT kPhotoButtons[4][2] = {{2012, 2013}, {2014, 2015}, {2016, 2017}, {2033, 2036}};
    enum { MSG_NAV = 0x227D, MSG_PHOTO = 0x2290 };
    enum { ITEM_SAVE = 911, ITEM_ADD = 101, ITEM_LIST = 106, ITEM_REPORT = 107, ITEM_SMS = 104, ITEM_PRIVILEGE = 108,
           ITEM_FEEDBACK = 105 };

    CEmpEditDlg();
    ~CEmpEditDlg() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    // Saves the form; messages only with bShowMsg. 1 saved.
    int SaveEmployeeForm(int bShowMsg);
    void LoadEmployee();

    CString CurrentName() const { return m_strName; }
    CString CurrentID() const { return m_strID; }
    // The relative path of the head photo (0) or photo 1 to 3; empty without one.
    CString PhotoPath(int slot) const { return m_paths[static_cast<size_t>(slot)]; }
    CVelEdit& Edit(UINT id);
    CVelRadioBox& Male() { return m_male; }
    CVelRadioBox& Female() { return m_female; }
    CVelCheckBox& Operator() { return m_operator; }
    CVelDateTime& Birthday() { return m_birth; }
    CVelPreviousNextBtnMgr& Navigator() { return m_nav; }
    CVelToolBar& ToolBar() { return m_toolBar; }
    CEmpPrivilegeDlg* PrivilegeDlg() const { return m_privilege.get(); }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}
    CString SlotCode() const override { return L"FXJYG01"; }

    LRESULT OnToolBarCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnNavStep(WPARAM wParam, LPARAM lParam);
    LRESULT OnPhotoTaken(WPARAM wParam, LPARAM lParam);
    void OnPhotoButton(UINT nID);

private:
    bool FillNavigator();
    void SetPhoto(int slot, const CString& path);
    void Privileges();
    // The pop-up tip under a box of the form.
    void PointAt(UINT id, const wchar_t* text);
    // After the boss's password is saved: the operators left without one.
    void OfferOperatorPasswords();
    // Copies a picture to the upload folder; its code.
    CString FilePicture(const CString& path);
    CRect PhotoFrame(int slot) const;

    CVelEdit m_edits[9];
    CVelStatic m_labels[10];
    CVelStatic m_photoLabels[3];
    CVelRadioBox m_male, m_female;
    CVelDateTime m_birth;
    CVelCheckBox m_operator;
    CVelBtn m_photoButtons[8];
    CVelToolBar m_toolBar;
    CVelPreviousNextBtnMgr m_nav;
    CString m_strName, m_strID;
    std::array<CString, 4> m_paths;
    std::array<std::unique_ptr<CVelImage>, 4> m_photos;
    std::unique_ptr<CEmpPrivilegeDlg> m_privilege;
    CVelImage* m_pFrame = nullptr;
    CVelImage* m_pHeadFrame = nullptr;
    CVelImage* m_pPin = nullptr;
    CVelImage* m_pCard = nullptr;
};
