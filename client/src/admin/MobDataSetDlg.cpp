/*
 * Lets the user enter a shop alias, checks it with the mobile service and stores it. The
 * constructor picks the alias to start with, OnInitDialog creates the controls in code, and OnSave
 * does the work: it normalises the text, asks the service through AskShopNameInUse, lets the user
 * confirm a name that is taken, and calls StoreMobShopName. Only after that does the dialog end
 * with IDOK, so an empty name, a failed request or a declined confirmation keeps it open with
 * nothing stored.
 */
#include "MobDataSetDlg.h"

#include "AdminUi.h"
#include "DBAdapter.h"
#include "DownloadJob.h"
#include "Encode.h"
#include "HttpHelper.h"
#include "ShellUi.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelMainDlg.h"
#include "VelServerUrlEx.h"
#include "VelSubClassWnd.h"

CMobDataSetDlg::CMobDataSetDlg(const CString& strAccount, CWnd* pParent)
    : CDialog(IDD, pParent), m_strAccount(strAccount)
{
    // The alias the runs send under; without a main window, the stored one.
    if (CVelMainDlg* main = VelMainDlg()) {
        // Only the alias is wanted; user and psw just take the other two texts that CopyHostTexts
        // hands out.
        CString user, psw;
        main->CopyHostTexts(user, psw, m_strAlias);
    } else {
        m_strAlias = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    }
    MapCommand(IDC_SAVE, &CMobDataSetDlg::OnSave);
}

DialogTemplate CMobDataSetDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"店铺名称设置";
    t.rect = CRect(0, 0, 380, 170);
    t.inPixels = true;
    t.style = WS_POPUP | WS_BORDER;
    return t;
}

BOOL CMobDataSetDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"店铺名称设置");
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    m_lblAlias.Create(L"店铺别名：", WS_CHILD | WS_VISIBLE, CRect(20, 59, 95, 79), this, IDC_LABEL);
    m_edAlias.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, CRect(100, 55, 355, 80), this,
                     IDC_ALIAS);
    m_edAlias.ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
    m_edAlias.SetBorderStyles(RGB(149, 149, 149), RGB(87, 199, 255), 0);
    m_edAlias.SetTips(L"如店铺A,必填");
    if (!m_strAlias.IsEmpty()) m_edAlias.SetWindowTextW(m_strAlias);
    m_lblNote.Create(L"手机上可以根据设置的店铺名称查看多个店铺的报表", WS_CHILD | WS_VISIBLE, CRect(20, 90, 360, 110),
                     this, IDC_NOTE);
    m_lblNote.SetTextColor(RGB(205, 93, 58));
    m_btnSave.Create(L"保存设置", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, CRect(275, 125, 355, 150), this,
                     IDC_SAVE);
    m_btnSave.SetBackgroundImage(L"\\images\\btn\\public\\redbtn_normal.png", L"\\images\\btn\\public\\redbtn_on.png",
                                 L"\\images\\btn\\public\\redbtn_down.png");
    m_btnSave.SetTextColor(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255));
    CenterWindow();
    m_edAlias.SetFocus();
    // FALSE tells the dialog manager that the focus was set here; TRUE would let it move the focus
    // to a control of its own choice.
    return FALSE;
}

BOOL CMobDataSetDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) {
        // Enter saves from the alias box only; Escape is left to the close box.
        if (pMsg->wParam == VK_RETURN && ::GetFocus() == m_edAlias.GetSafeHwnd()) OnSave();
        // Both keys are swallowed even when nothing was saved, so neither reaches the default
        // handling that would turn them into OK or Cancel.
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

bool AskShopNameInUse(const wchar_t* pszPathFormat, const CString& strAccount, const CString& strName, CString& strReply)
{
    CString path;
    // The format needs exactly two string places, account first and name second. Encoding keeps
    // characters such as & or ? in a name from changing the structure of the URL.
    path.Format(pszPathFormat, CEncode::EncodeURL(strAccount).GetString(), CEncode::EncodeURL(strName).GetString());
    CString url;
    url.Format(L"%s:%s%s", CVelServerUrlEx::m_VELSERVER_URL_MOB_GET.GetString(),
               CVelServerUrlEx::m_VELSERVER_MOB_PORT.GetString(), path.GetString());
    CHttpHelper http;
    strReply = http.SendRequestByGetAsync(url, 20000, 0);
    strReply.Trim();
    // A reply counts only if something is left after trimming and it doesn't contain "Error" with
    // that spelling and case. What the reply means is left to the caller.
    if (!strReply.IsEmpty() && strReply.Find(L"Error") < 0) return true;
    CSuperLog::WriteLog(L"ApplyTry ERROR  URL:" + url + L"                MSG:" + strReply, 1, true);
    return false;
}

void CMobDataSetDlg::OnSave()
{
    CString alias = m_edAlias.GetWindowStr();
    alias.MakeLower();
    CUtil::GetSafeString(alias);
    // The box shows the text that will really be stored, for example shopa after typing ShopA. The
    // test for an empty name comes after the clean-up, so a name that the clean-up empties is
    // refused too.
    m_edAlias.SetWindowTextW(alias);
    if (alias.IsEmpty()) {
        const wchar_t hint[] = L"请输入店铺名，以便您在手机上\r\n区分各个店铺的经营数据！";
        vel::admin::ShownPopupTips().push_back(hint);
        CRect rc;
        m_edAlias.GetWindowRect(&rc);
        ShowPopupTips(hint, this, rc.left + 50, rc.top, ARROW_BOTTOM_CENTER, L"", 2000);
        return;
    }
    CString reply;
    if (!AskShopNameInUse(CVelServerUrlEx::m_VELSERVER_SHOPNAMECHECK, m_strAccount, alias, reply)) {
        vel::client::ShowToolTip(GetParent() ? GetParent() : this, L"连接服务器失败，请确认网络是否畅通！");
        return;
    }
    // Only the exact reply 1 means the name is taken. Any other valid reply goes straight on to
    // storing.
    if (reply == L"1" &&
        ShowMessageBox(L"该名称已被使用，建议您修改，如果坚持使用，则会覆盖其他同名店铺的数据。\r\n\r\n您确认要坚持使用该名称？",
                       32, 4, nullptr) != 1)
        return;
    StoreMobShopName(VelMainDlg(), alias);
    m_strAlias = alias;
    EndDialog(IDOK);
}

void StoreMobShopName(CVelMainDlg* pMain, const CString& strAlias)
{
    CDBAdapter::GetInstance()->SaveSysSetting(L"MOBDATASHOPNAME", strAlias);
    // The ini file is written before the job record is tried, because a send that holds the lock
    // at that moment takes the name from here.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", strAlias);
    if (!pMain) return;
    // Under the lock the runs' workers read it with: a new alias is sent
    // under at once, a deleted one no longer.
    pMain->SetMobShopName(strAlias);
    // The job's shop name belongs to the thread that sends: written only
    // while no send holds SENDMOBDB. A send under way reads the ini's anew.
    if (pMain->m_pMobJob && vel::mob::TakeSendLock()) {
        pMain->m_pMobJob->m_strShopName = strAlias;
        // Given back only on the path that took it. Without a job the condition stops before
        // TakeSendLock, so there is nothing to release.
        vel::mob::GiveBackSendLock();
    }
}
