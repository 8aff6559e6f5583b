// The photo dialog: a live camera picture and a button that saves the
// current frame as a JPEG in the picture folder. The caller hears the result
// as 0x2290 (the path below the program folder or "", and its own text).
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelStatic.h"

#include <memory>

class CVelCamera;

class CVelCameraDlg : public CDialog {
public:
    enum { IDD = 9002, IDC_TAKE = 9000, IDC_CANCEL_PHOTO = 9002, IDC_VIDEO = 9003 };
    enum { MSG_PHOTO = 0x2290, TIMER_START = 100 };

    CVelCameraDlg(CWnd* pCaller, CString strCallerText);
    ~CVelCameraDlg() override;

    CVelCamera* GetCamera() const { return m_pCamera.get(); }
    CString GetPictureFolder() const { return m_strFolder; }

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override;
    void OnCancel() override;

protected:
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;

private:
    void OnTakePhoto();
    void OnCancelPhoto();
    LRESULT OnSkinLayout(WPARAM wParam, LPARAM lParam);
    LRESULT OnFrameClose(WPARAM wParam, LPARAM lParam);
    void Report(const CString& path, LPARAM lParam);

    HWND m_hCaller;
    CString m_strCallerText;
    CString m_strFolder;
    CString m_strFileName;
    std::unique_ptr<CVelCamera> m_pCamera;
    CVelBtn m_btnTake, m_btnCancel;
    CVelStatic m_stVideo;
};
