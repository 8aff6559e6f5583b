/*
 * Builds the customer module's start panel from database lists keyed by FKHGL01 and sends its
 * clicks on, either to the host or to a dialog of its own. OnInitDialog creates the child windows
 * at a dummy size, fills them, and then calls OnSize for the real layout. Host command 110 refills
 * the tiles alone. Click handling needs m_hPluginWnd, which is set only once the window has been
 * created. Layout and painting are left to helpers in vel::controls.
 */
#include "CustomerMainDlg.h"

#include "CustOweMoneyDlg.h"
#include "CustomerApp.h"
#include "DBAdapter.h"
#include "MemDC.h"
#include "ModuleHomeFrame.h"
#include "PaintDC.h"
#include "Util.h"

#include <json/json.h>

CCustomerMainDlg::CCustomerMainDlg() : CModuleHomePage(IDD, L"FKHGL01")
{
    MapMessage(CVelFuncRingWnd::kChosenMessage, &CCustomerMainDlg::OnTileClicked);
    MapMessage(CVelRelFuncItemWnd::kReportMessage, &CCustomerMainDlg::OnAppClicked);
    MapMessage(CVelRelFuncItemWnd::kAppMessage, &CCustomerMainDlg::OnReportClicked);
    MapCommand(IDC_MORE_APP, &CCustomerMainDlg::OnMoreApps);
    MapCommand(IDC_SET, &CCustomerMainDlg::OnFuncSet);
}

CCustomerMainDlg::~CCustomerMainDlg() = default;

DialogTemplate CCustomerMainDlg::GetTemplate() const { return vel::controls::ModuleHomeTemplate(); }

BOOL CCustomerMainDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The panel files itself under its own code. When it is opened with the empty code,
    // LoadPluginItem passes an empty slot name, and this call is what makes it findable as
    // FKHGL01.
    CVelCustomerApp::Get().SetSlot(L"FKHGL01", this);
    m_font.CreateFont(12, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
    // Only a placeholder of 100 by 100; the OnSize call at the end of this method gives the three
    // windows their real places.
    const CRect provisional(0, 0, 100, 100);
    m_funcs.Create(provisional, this, IDC_FUNCS);
    m_reports.Create(provisional, this, IDC_REPORTS);
    m_apps.Create(provisional, this, IDC_APPS);

    // Tiles.
    m_funcs.SetCenterImage(L"images\\module\\客户.png");
    FillTiles();
    // Related reports.
    vel::controls::AddModuleReports(m_reports, CDBAdapter::GetInstance()->GetChildRptItems(L"FKHGL01"));
    // Recommended applications.
    m_apps.SetShowDataType(0);
    vel::controls::AddModuleApps(m_apps, CDBAdapter::GetInstance()->GetRelAppList(L"FKHGL01"));

    m_btnSet.SubclassDlgItem(IDC_SET, this);
    m_btnSet.SetBackgroundImage(L"\\images\\btn\\public\\btnset_normal.png", L"\\images\\btn\\public\\btnset_on.png",
                                L"\\images\\btn\\public\\btnset_down.png");
    m_btnAddFunc.SubclassDlgItem(IDC_ADDFUNC, this);
    m_btnAddFunc.SetBackgroundImage(L"\\images\\btn\\public\\addfunc_normal.png", L"\\images\\btn\\public\\addfunc_on.png",
                                    L"\\images\\btn\\public\\addfunc_down.png");
    m_btnHelp.SubclassDlgItem(IDC_HELP, this);
    m_btnHelp.SetBackgroundImage(L"\\images\\btn\\public\\btnhelp_normal.png", L"\\images\\btn\\public\\btnhelp_on.png",
                                 L"\\images\\btn\\public\\btnhelp_downl.png");
    for (CVelBtn* b : {&m_btnAddFunc, &m_btnHelp}) b->ShowWindow(SW_HIDE);
    m_btnSet.SetWindowTextW(L"功能设置");
    for (CVelBtn* b : {&m_btnMoreRpt, &m_btnMoreApp}) {
        b->SubclassDlgItem(b == &m_btnMoreRpt ? IDC_MORE_RPT : IDC_MORE_APP, this);
        vel::controls::StyleModuleMoreLink(*b);
    }
    // A size message that arrived before the rings existed was dropped by the guard in OnSize, so
    // the layout is run once by hand now that every child is there.
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

void CCustomerMainDlg::FillTiles()
{
    // Emptied first, because this also runs on host command 110 and would otherwise add the same
    // tiles a second time. SetFuncItemRect follows the adding, so that it works on the full set of
    // tiles.
    m_funcs.RemoveAllItem();
    vel::controls::AddModuleTiles(m_funcs, CDBAdapter::GetInstance()->GetChildFuncItems(L"FKHGL01"));
    m_funcs.SetFuncItemRect();
    m_funcs.Invalidate();
}

int CCustomerMainDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR, INT_PTR p3, INT_PTR)
{
    // Command 101 carries its text as a pointer to a wide string in p3; a zero p3 or a missing
    // control is skipped. Commands other than 101 and 110 are ignored, and the result is 0 in each
    // case.
    if (nCmd == 101) {
        // The panel has no search box; a page that has one takes the text.
        if (CWnd* search = GetDlgItem(2003); search && p3) search->SetWindowText(reinterpret_cast<const wchar_t*>(p3));
    } else if (nCmd == 110) {
        FillTiles();
    }
    return 0;
}

bool CCustomerMainDlg::ClickedCode(WPARAM wParam, CString& code)
{
    // The base class extracts the code and may refuse the click. After that a host window is
    // required; without one the click ends with the result of NoHost.
    if (!CModuleHomePage::ClickedCode(wParam, code)) return false;
    return m_hPluginWnd ? true : NoHost();
}

bool CCustomerMainDlg::RunOwnTile(const CString& code)
{
    // True means the click has been dealt with here; false leaves the code to the caller. FKHCZSQ
    // is the one code the panel runs itself.
    if (code != L"FKHCZSQ") return false;
    RunDebtTool();
    return true;
}

void CCustomerMainDlg::RunDebtTool()
{
    // The dialog lives on the stack and is modal, so the click handler returns only after it has
    // been closed.
    CCustOweMoneyDlg dlg(this);
    dlg.DoModal();
}

// The host's function set-up is the only way to switch on the functions a new
// database keeps off (the cashier, member cards, orders).
void CCustomerMainDlg::OnFuncSet() { HostCommand(108, Arg(CString(L"FKHGL01"))); }

void CCustomerMainDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages can arrive before OnInitDialog has created the rings, and the layout needs
    // both windows.
    if (!m_funcs.IsWindow() || !m_reports.IsWindow()) return;
    vel::controls::LayOutModuleHome(cx, cy, m_funcs, m_reports, &m_btnMoreApp, &m_apps);
    // Keeps the two buttons hidden after each layout. The IsWindow test covers a call made before
    // they are attached to their controls.
    for (CVelBtn* b : {&m_btnAddFunc, &m_btnHelp})
        if (b->IsWindow()) b->ShowWindow(SW_HIDE);
    vel::controls::PlaceModuleSetButton(cx, m_btnSet);
    Invalidate();
}

void CCustomerMainDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // Drawing goes through a memory context to avoid flicker. Since mem is declared after dc, it
    // is destroyed first, while dc is still valid.
    CMemDC mem(&dc, rc);
    vel::controls::PaintModuleHome(mem, rc, &m_font);
}
