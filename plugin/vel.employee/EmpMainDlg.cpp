/*
 * Builds the employee module's home page from three child windows: function tiles, report links
 * and recommended functions. LoadItems fills them from the database adapter under the code
 * FYGGL01, once fully at opening and later just the tiles when the host sends command 110. Clicks
 * arrive as mapped messages; RunOwnTile picks out the commission settings, which open here as a
 * modal dialog. Layout and painting are left to the shared module-home helpers.
 */
#include "EmpMainDlg.h"

#include "DBAdapter.h"
#include "EmpSetBonusDlg.h"
#include "EmployeeApp.h"
#include "MemDC.h"
#include "MenuMgr.h"
#include "ModuleHomeFrame.h"
#include "PaintDC.h"
#include "Util.h"
#include "VelControlApi.h"

#include <json/json.h>

CEmpMainDlg::CEmpMainDlg() : CModuleHomePage(IDD, L"FYGGL01")
{
    MapMessage(CVelFuncRingWnd::kChosenMessage, &CEmpMainDlg::OnTileClicked);
    MapMessage(CVelRelFuncItemWnd::kReportMessage, &CEmpMainDlg::OnAppClicked);
    MapMessage(CVelRelFuncItemWnd::kAppMessage, &CEmpMainDlg::OnReportClicked);
    MapCommand(IDC_MORE_APP, &CEmpMainDlg::OnMoreApps);
    MapCommand(IDC_MORE_RPT, &CEmpMainDlg::OnMoreReports);
}

CEmpMainDlg::~CEmpMainDlg() = default;

DialogTemplate CEmpMainDlg::GetTemplate() const { return vel::controls::ModuleHomeTemplate(); }

BOOL CEmpMainDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_font.CreateFont(12, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
    // The children start with empty rectangles; the OnSize call at the end of this method places
    // them. They must exist before LoadItems fills them.
    const CRect none(0, 0, 0, 0);
    m_funcs.Create(none, this, IDC_FUNCS);
    m_reports.Create(none, this, IDC_REPORTS);
    m_apps.Create(none, this, IDC_APPS);
    LoadItems(false);

    m_btnSet.SubclassDlgItem(IDC_SET, this);
    m_btnAddFunc.SubclassDlgItem(IDC_ADDFUNC, this);
    m_btnHelp.SubclassDlgItem(IDC_HELP, this);
    for (CVelBtn* b : {&m_btnMoreRpt, &m_btnMoreApp}) {
        b->SubclassDlgItem(b == &m_btnMoreRpt ? IDC_MORE_RPT : IDC_MORE_APP, this);
        vel::controls::StyleModuleMoreLink(*b);
    }
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

void CEmpMainDlg::LoadItems(bool bTilesOnly)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    m_funcs.RemoveAllItem();
    m_funcs.SetCenterImage(L"images\\module\\员工.png");
    vel::controls::AddModuleTiles(m_funcs, db->GetChildFuncItems(L"FYGGL01"));
    m_funcs.SetFuncItemRect();
    m_funcs.Invalidate();
    // A reload for the host ends here, so the reports and recommended functions stay as the
    // opening built them.
    if (bTilesOnly) return;

    const Json::Value reports = db->GetChildRptItems(L"FYGGL01");
    m_apps.SetShowDataType(1);
    if (reports.isNull()) return;
    // The reports come first because the text returned here is needed to add the recommended
    // functions.
    const CString parent = vel::controls::AddModuleReports(m_reports, reports);
    m_apps.SetShowDataType(0);
    vel::controls::AddModuleApps(m_apps, db->GetRelAppList(L"FYGGL01"), parent);
}

// Command 110 rebuilds the tiles. Every command is answered with 0, like in the base page, so the
// page also agrees to close.
int CEmpMainDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR, INT_PTR, INT_PTR)
{
    if (nCmd == 110) LoadItems(true);
    return 0;
}

bool CEmpMainDlg::ClickedCode(WPARAM wParam, CString& code)
{
    if (!m_hPluginWnd) return NoHost();
    return CModuleHomePage::ClickedCode(wParam, code);
}

bool CEmpMainDlg::RunOwnTile(const CString& code)
{
    // False leaves the code to the caller. True means the tile was dealt with here, even if the
    // operator lacked the privilege and saw just the notice.
    if (code != L"FBONUSSET") return false;
    if (CDBAdapter::GetInstance()->CheckPrivilege(L"0504")) RunBonusSettings();
    else ShowToolTips(L"您没有权限，请联系管理员！", this, 96, 0, 0, 1000, 380, 32);
    return true;
}

void CEmpMainDlg::RunBonusSettings()
{
    CEmpSetBonusDlg dlg(this);
    dlg.DoModal();
}

// The report "更多" has no entries yet: an empty skinned menu below it.
void CEmpMainDlg::OnMoreReports()
{
    // GetWindowRect gives screen coordinates, which TrackPopupMenu expects, so the menu opens at
    // the button's lower left corner.
    CRect rc;
    m_btnMoreRpt.GetWindowRect(&rc);
    CMenu menu;
    menu.CreatePopupMenu();
    CMenuMgr::GetInstance()->EnableSkinMenu(1, menu.m_hMenu, m_hWnd);
    menu.TrackPopupMenu(TPM_LEFTBUTTON, rc.left, rc.bottom, this);
    // Skinning is tied to the menu's handle, so it is switched off while that handle is still
    // valid, before DestroyMenu.
    CMenuMgr::GetInstance()->EnableSkinMenu(0, menu.m_hMenu, m_hWnd);
    menu.DestroyMenu();
}

void CEmpMainDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Sizes that arrive before OnInitDialog has created the children are skipped; it calls OnSize
    // itself once they exist.
    if (!m_funcs.IsWindow() || !m_reports.IsWindow()) return;
    vel::controls::LayOutModuleHome(cx, cy, m_funcs, m_reports, &m_btnMoreApp, &m_apps);
    // These three buttons are kept hidden on this page, again after each layout.
    for (CVelBtn* b : {&m_btnSet, &m_btnAddFunc, &m_btnHelp})
        if (b->IsWindow()) b->ShowWindow(SW_HIDE);
    Invalidate();
}

void CEmpMainDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    vel::controls::PaintModuleHome(mem, rc, &m_font);
}
