#include "VelCamera.h"

#include "VideoCapture.h"

CVelCamera::CVelCamera(HWND hParent, int x, int y, int cx, int cy)
    : m_hParent(hParent), m_nWidth(cx), m_nHeight(cy), m_nX(x), m_nY(y)
{
}

int CVelCamera::Start()
{
    if (m_bStarted) return 1;
    m_bStarted = 1;
    m_hCapture = capCreateCaptureWindowW(L"摄像头", WS_CHILD | WS_VISIBLE, m_nX, m_nY, m_nWidth, m_nHeight, m_hParent, 0);
    if (!m_hCapture) return 0;
    UINT driver = 0;
    wchar_t name[100], ver[100];
    for (int i = 100; i >= 0; --i)
        if (capGetDriverDescriptionW(static_cast<UINT>(i), name, sizeof name, ver, sizeof ver)) {
            driver = static_cast<UINT>(i);
            break;
        }
    ::SendMessage(m_hCapture, WM_CAP_SET_CALLBACK_VIDEOSTREAM, 0, 0);
    ::SendMessage(m_hCapture, WM_CAP_SET_CALLBACK_ERRORW, 0, 0);
    ::SendMessage(m_hCapture, WM_CAP_SET_CALLBACK_STATUSA, 0, 0);
    LRESULT connected = 0;
    for (int tries = 0; tries < 10 && !connected && ::IsWindow(m_hCapture); ++tries)
        connected = ::SendMessage(m_hCapture, WM_CAP_DRIVER_CONNECT, driver, 0);
    ::SendMessage(m_hCapture, WM_CAP_SET_SCALE, TRUE, 0);
    ::SendMessage(m_hCapture, WM_CAP_SET_PREVIEWRATE, 50, 0);
    ::SendMessage(m_hCapture, WM_CAP_SET_OVERLAY, TRUE, 0);
    ::SendMessage(m_hCapture, WM_CAP_SET_PREVIEW, TRUE, 0);
    return static_cast<int>(connected);
}

void CVelCamera::Stop()
{
    if (::IsWindow(m_hCapture)) ::SendMessage(m_hCapture, WM_CAP_DRIVER_DISCONNECT, 0, 0);
    m_bStarted = 0;
}

BOOL CVelCamera::GrabImage(CString strPath)
{
    if (!::IsWindow(m_hCapture)) return FALSE;
    return static_cast<BOOL>(
        ::SendMessage(m_hCapture, WM_CAP_FILE_SAVEDIBW, 0, reinterpret_cast<LPARAM>(strPath.GetString())));
}

BOOL CVelCamera::Kinescope(CString strPath)
{
    if (!::IsWindow(m_hCapture)) return FALSE;
    ::SendMessage(m_hCapture, WM_CAP_FILE_SET_CAPTURE_FILEW, 0, reinterpret_cast<LPARAM>(strPath.GetString()));
    return static_cast<BOOL>(::SendMessage(m_hCapture, WM_CAP_SEQUENCE, 0, 0));
}

void CVelCamera::StopKinescope()
{
    if (::IsWindow(m_hCapture)) ::SendMessage(m_hCapture, WM_CAP_STOP, 0, 0);
}
