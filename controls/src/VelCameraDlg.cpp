#include "VelCameraDlg.h"

#include "FileSystem.h"
#include "Util.h"
#include "VelCamera.h"
#include "VelControlApi.h"
#include "VelSubClassWnd.h"
#include "xImage.h"

namespace {

void VelCameraDlgRegisterTemplate()
{
    if (AfxFindDialogTemplate(CVelCameraDlg::IDD)) return;
    DialogTemplate t;
    t.rect = CRect(0, 0, 245, 196);
    t.style = WS_POPUP | DS_SETFONT;
    t.items = {
        {L"BUTTON", L"拍照", CVelCameraDlg::IDC_TAKE, CRect(55, 175, 100, 189), WS_VISIBLE | WS_TABSTOP},
        {L"BUTTON", L"取消", CVelCameraDlg::IDC_CANCEL_PHOTO, CRect(110, 175, 155, 189), WS_VISIBLE | WS_TABSTOP},
        {L"STATIC", L"", CVelCameraDlg::IDC_VIDEO, CRect(20, 20, 225, 170), WS_VISIBLE},
    };
    AfxRegisterDialogTemplate(CVelCameraDlg::IDD, t);
}

} // namespace

CVelCameraDlg::CVelCameraDlg(CWnd* pCaller, CString strCallerText)
    : CDialog((VelCameraDlgRegisterTemplate(), IDD), pCaller), m_hCaller(pCaller ? pCaller->m_hWnd : nullptr),
      m_strCallerText(strCallerText), m_strFolder(CUtil::GetCurrentPath() + L"\\userPicFolder\\")
{
    MapCommand(IDC_TAKE, &CVelCameraDlg::OnTakePhoto);
    MapCommand(IDC_CANCEL_PHOTO, &CVelCameraDlg::OnCancelPhoto);
    MapMessage(CVelSubClassWnd::MSG_PAINT_TOP, &CVelCameraDlg::OnSkinLayout);
    MapMessage(CVelSubClassWnd::MSG_CLOSE, &CVelCameraDlg::OnFrameClose);
}

// The frame's close box ends the dialog itself; the caller hears a cancel.
LRESULT CVelCameraDlg::OnFrameClose(WPARAM, LPARAM)
{
    if (m_pCamera) m_pCamera->Stop();
    Report(L"", 0);
    return 0;
}

CVelCameraDlg::~CVelCameraDlg() = default;

BOOL CVelCameraDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"摄像头拍照");
    m_btnTake.SubclassDlgItem(IDC_TAKE, this);
    m_btnCancel.SubclassDlgItem(IDC_CANCEL_PHOTO, this);
    m_stVideo.SubclassDlgItem(IDC_VIDEO, this);
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, false, true, false, L"");
    m_btnTake.EnableWindow(FALSE);
    m_stVideo.SetWindowTextW(L"摄像头正在启动中....");
    SetTimer(TIMER_START, 20, nullptr);
    return TRUE;
}

LRESULT CVelCameraDlg::OnSkinLayout(WPARAM, LPARAM lParam)
{
    const CRect rc = *reinterpret_cast<const RECT*>(lParam);
    const int x = rc.left + (rc.Width() - 320) / 2;
    m_stVideo.MoveWindow(x, rc.top + 35, 320, 240);
    m_btnTake.MoveWindow(85, rc.top + 280, 70, 24);
    m_btnCancel.MoveWindow(165, rc.top + 280, 70, 24);
    return 1;
}

void CVelCameraDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_START) return CDialog::OnTimer(nIDEvent);
    KillTimer(TIMER_START);
    if (m_pCamera) m_pCamera->Stop();
    CRect rc;
    m_stVideo.GetClientRect(&rc);
    m_pCamera = std::make_unique<CVelCamera>(m_stVideo.m_hWnd, 0, 0, rc.Width(), rc.Height());
    if (m_pCamera->Start()) {
        m_btnTake.EnableWindow(TRUE);
    } else {
        m_btnTake.EnableWindow(FALSE);
        ShowToolTips(L"摄像头打开失败，请确认是否成功连接摄像头！", this, 96, 0, 0, 1000, 380, 32);
    }
}

void CVelCameraDlg::Report(const CString& path, LPARAM lParam)
{
    if (::IsWindow(m_hCaller))
        ::SendMessage(m_hCaller, MSG_PHOTO, reinterpret_cast<WPARAM>(path.GetString()), lParam);
}

void CVelCameraDlg::OnTakePhoto()
{
    const CString name = CUtil::GetMiliSecondTime();
    // The folder may not be there yet on a fresh install.
    if (!CUtil::DirIsExist(m_strFolder)) CUtil::CreateDirRecur(m_strFolder);
    const CString bmp = m_strFolder + name + L".bmp";
    const CString jpg = m_strFolder + name + L".jpg";
    bool saved = false;
    if (m_pCamera) {
        m_pCamera->GrabImage(bmp);
        m_pCamera->Stop();
    }
    CxImage image;
    if (image.Load(bmp, CXIMAGE_FORMAT_BMP)) saved = image.Save(jpg, CXIMAGE_FORMAT_JPG);
    ::DeleteFile(bmp);
    m_strFileName = name + L".jpg";
    // No photo written: the caller hears what a cancel tells it.
    if (saved) Report(L"\\userPicFolder\\" + m_strFileName, reinterpret_cast<LPARAM>(m_strCallerText.GetString()));
    else Report(L"", 0);
    EndDialog(IDCANCEL);
}

void CVelCameraDlg::OnCancelPhoto()
{
    if (m_pCamera) m_pCamera->Stop();
    Report(L"", 0);
    EndDialog(IDCANCEL);
}

BOOL CVelCameraDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// Enter and Escape reach here only past the pre-translation: they close nothing.
void CVelCameraDlg::OnOK() {}

void CVelCameraDlg::OnCancel() {}

void CVelCameraDlg::OnDestroy()
{
    if (m_pCamera) m_pCamera->Stop();
    m_pCamera.reset();
    CDialog::OnDestroy();
}
