#include "AccPluginDlg.h"

#include "AccountApp.h"
#include "DBAdapter.h"
#include "PluginMain.h"
#include "VelControlApi.h"

int CAccPluginDlg::HostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4)
{
    if (!m_pPluginMain) {
        ::MessageBox(nullptr, L" PluginMain = NULL", L"", MB_OK);
        return 0;
    }
    return m_pPluginMain->OnPluginCommand(nCmd, p1, p2, p3, p4);
}

BOOL CAccPluginDlg::PreTranslateMessage(MSG* pMsg)
{
    if (vel::account::IsEnterOrEscape(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CAccPluginDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    CVelAccountApp::Get().WindowGone(this);
}

namespace vel::account {

void ToolTip(CWnd* pOwner, const CString& strText) { ::ShowToolTips(strText, pOwner, 96, 0, 0, 1000, 380, 32); }

bool Ask(CWnd* pParent, const CString& strText) { return ::ShowMessageBox(strText, 32, 4, pParent) == 1; }

bool IsEnterOrEscape(const MSG* pMsg)
{
    return pMsg && pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE);
}

DialogTemplate PixelTemplate(int cx, int cy, DWORD style, const CString& strCaption)
{
    DialogTemplate t;
    t.caption = strCaption;
    t.rect = CRect(0, 0, cx, cy);
    t.inPixels = true;
    t.style = style;
    t.fontFace = L"宋体";
    t.fontSize = 9;
    return t;
}

void AddControl(DialogTemplate& t, const wchar_t* cls, const wchar_t* text, UINT id, CRect rc, DWORD style,
                DWORD exStyle)
{
    t.items.push_back(DialogItem{cls, text, id, rc, WS_CHILD | WS_VISIBLE | style, exStyle});
}

void Log(const wchar_t* szFunc, const wchar_t* szType, const CString& strRemark)
{
    CDBAdapter::GetInstance()->WriteOperateLog(L"资金", szFunc, szType, strRemark);
}

} // namespace vel::account
