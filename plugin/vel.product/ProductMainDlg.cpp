/*
 * Shows the home page of the product module: a ring of function tiles, a list of reports and a
 * list of related apps, all read from the database under one home code. Clicks arrive as window
 * messages carrying an item, ClickedCode takes the code out of it, and the handler passes the code
 * to the host as a numbered command. Only the template tile opens a dialog of its own. The host
 * can send command 110 back to have the tiles read again. When its window is gone, the page
 * reports itself to CVelProductApp for release.
 */
#include "ProductMainDlg.h"

#include "DBAdapter.h"
#include "MemDC.h"
#include "ModuleHomeFrame.h"
#include "PaintDC.h"
#include "ProdSKUEditDlg.h"
#include "ProdUi.h"
#include "Util.h"
#include "VelProductApp.h"

#include <json/json.h>

namespace {

// The key for all the catalogue queries of this page, and the argument of the host commands that
// concern the whole module.
const wchar_t* const kHome = L"FKCGL01";

// Passes the string's own buffer, not a copy. The CString must stay alive and unchanged until the
// host call returns, which is why the callers hold even constant texts in a named local.
INT_PTR Arg(const CString& s) { return reinterpret_cast<INT_PTR>(s.GetString()); }

} // namespace

CProductMainDlg::CProductMainDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapMessage(CVelFuncRingWnd::kChosenMessage, &CProductMainDlg::OnTileClicked);
    MapMessage(CVelRelFuncItemWnd::kReportMessage, &CProductMainDlg::OnAppClicked);
    MapMessage(CVelRelFuncItemWnd::kAppMessage, &CProductMainDlg::OnReportClicked);
    MapCommand(IDC_MORE_APP, &CProductMainDlg::OnMoreApps);
    MapCommand(IDC_SET, &CProductMainDlg::OnFuncSet);
}

// The window is destroyed here, while the members still exist and PostNcDestroy still resolves to
// this class. Left to the base destructor, the override would no longer run.
CProductMainDlg::~CProductMainDlg()
{
    if (IsWindow()) DestroyWindow();
}

DialogTemplate CProductMainDlg::GetTemplate() const
{
    DialogTemplate t = vel::product::PixelTemplate(900, 600, WS_CHILD | WS_CLIPCHILDREN);
    vel::product::AddControl(t, L"BUTTON", L"更多", IDC_MORE_RPT, CRect(700, 8, 760, 28), BS_OWNERDRAW);
    vel::product::AddControl(t, L"BUTTON", L"更多", IDC_MORE_APP, CRect(840, 462, 900, 482), BS_OWNERDRAW);
    // These three have no real place yet: OnSize positions the set button and hides the other two.
    for (UINT id : {IDC_SET, IDC_FEEDBACK, IDC_HELP})
        vel::product::AddControl(t, L"BUTTON", L"", id, CRect(0, 0, 20, 20), BS_OWNERDRAW);
    return t;
}

BOOL CProductMainDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_font.CreateFont(12, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
    // The children only need some rectangle to be created with; OnSize gives them their places at
    // the end.
    const CRect provisional(0, 0, 100, 100);
    m_funcs.Create(provisional, this, IDC_FUNCS);
    m_reports.Create(provisional, this, IDC_REPORTS);
    m_apps.Create(provisional, this, IDC_APPS);
    LoadFuncItems(FALSE);

    m_btnSet.SubclassDlgItem(IDC_SET, this);
    m_btnSet.SetBackgroundImage(L"\\images\\btn\\public\\btnset_normal.png", L"\\images\\btn\\public\\btnset_on.png",
                                L"\\images\\btn\\public\\btnset_down.png");
    m_btnSet.SetWindowTextW(L"功能设置");
    m_btnFeedback.SubclassDlgItem(IDC_FEEDBACK, this);
    m_btnFeedback.SetBackgroundImage(L"\\images\\btn\\public\\btndiy_normal.png", L"\\images\\btn\\public\\btndiy_on.png",
                                     L"\\images\\btn\\public\\btndiy_downl.png");
    m_btnHelp.SubclassDlgItem(IDC_HELP, this);
    m_btnHelp.SetBackgroundImage(L"\\images\\btn\\public\\btnhelp_normal.png", L"\\images\\btn\\public\\btnhelp_on.png",
                                 L"\\images\\btn\\public\\btnhelp_downl.png");
    const COLORREF link = 14657346, disabled = 12500670;
    for (CVelBtn* b : {&m_btnMoreRpt, &m_btnMoreApp}) {
        b->SubclassDlgItem(b == &m_btnMoreRpt ? IDC_MORE_RPT : IDC_MORE_APP, this);
        b->SetBackgroundImage(L"", L"", L"");
        b->SetTextColor(link, link, link, link, disabled);
    }
    m_btnMoreRpt.ShowWindow(SW_HIDE);
    CRect rc;
    GetClientRect(&rc);
    // Size messages sent during creation found no children and returned early, so the first layout
    // is asked for here.
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

// The app is told last, and no member is used after that call.
void CProductMainDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    CVelProductApp::Instance().ReleasePage(m_strFuncCode, this);
}

// Reads the catalogue before removing anything, so the old tiles are dropped only when there are
// new rows to replace them. With bTilesOnly the reports and apps keep their content.
void CProductMainDlg::LoadFuncItems(BOOL bTilesOnly)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    const Json::Value rows = db->GetChildFuncItems(kHome);
    // An unreadable catalogue leaves the page as it was.
    if (rows.isNull()) return;
    m_funcs.RemoveAllItem();
    m_funcs.SetCenterImage(L"images\\module\\货品.png");
    vel::controls::AddModuleTiles(m_funcs, rows);
    m_funcs.SetFuncItemRect();
    Invalidate();
    if (bTilesOnly) return;
    m_reports.RemoveAllItem();
    vel::controls::AddModuleReports(m_reports, db->GetChildRptItems(kHome));
    m_apps.RemoveAllItem();
    m_apps.SetShowDataType(0);
    vel::controls::AddModuleApps(m_apps, db->GetRelAppList(kHome));
}

// Answers only 110, with a reload of the tiles; other commands are ignored, and the result is 0
// either way.
int CProductMainDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR, INT_PTR, INT_PTR)
{
    if (nCmd == 110) LoadFuncItems(TRUE);
    return 0;
}

// Gives the code of the clicked item and true if a handler may go on. A null item counts as an
// empty code and ends silently, before the host is looked at; a missing host is reported in a box.
// The template tile passes through here too, so it also needs a host although its dialog does not
// use one.
bool CProductMainDlg::ClickedCode(WPARAM wParam, CString& code)
{
    const auto* item = reinterpret_cast<const tagPLUGINFUNCITEM*>(wParam);
    code = item ? item->strCode : CString();
    if (code.IsEmpty()) return false;
    if (!m_pPluginMain) {
        ::MessageBox(nullptr, L" PluginMain = NULL", L"", MB_OK);
        return false;
    }
    return true;
}

// The SKU id comes from a value kept by CUtil, not from the clicked tile.
void CProductMainDlg::RunTemplates()
{
    CProdSKUEditDlg dlg(CUtil::GetMemoryValue(L"SKUID"), CProdSKUEditDlg::MODE_TEMPLATE, L"", this);
    dlg.DoModal();
}

LRESULT CProductMainDlg::OnTileClicked(WPARAM wParam, LPARAM lParam)
{
    CString code;
    if (!ClickedCode(wParam, code)) return 0;
    if (code == CVelFuncRingWnd::kMoreCode) {
        // The two halves of lParam are signed 16-bit numbers. Without the cast a coordinate of -5
        // would be read as 65531.
        CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        // The point is relative to the tile ring, while the host gets it in screen coordinates.
        m_funcs.ClientToScreen(&pt);
        const CString home = kHome;
        vel::product::HostCommand(m_pPluginMain, 107, Arg(home), MAKELPARAM(pt.x, pt.y));
    } else if (code == L"FSKUSET") {
        RunTemplates();
    } else {
        // The host reads the second argument of 101 as a text: the click
        // point is not passed there.
        const CString none;
        vel::product::HostCommand(m_pPluginMain, 101, Arg(code), Arg(none));
    }
    return 0;
}

LRESULT CProductMainDlg::OnAppClicked(WPARAM wParam, LPARAM)
{
    CString code;
    if (ClickedCode(wParam, code)) vel::product::HostCommand(m_pPluginMain, 111, Arg(code));
    return 0;
}

LRESULT CProductMainDlg::OnReportClicked(WPARAM wParam, LPARAM)
{
    CString code;
    if (ClickedCode(wParam, code)) vel::product::HostCommand(m_pPluginMain, 112, Arg(code));
    return 0;
}

// The same command as a click on one app, but with the module's home code in place of the app's.
void CProductMainDlg::OnMoreApps()
{
    const CString home = kHome;
    vel::product::HostCommand(m_pPluginMain, 111, Arg(home));
}

// The host's function set-up decides which of the module's functions show.
void CProductMainDlg::OnFuncSet()
{
    const CString home = kHome;
    vel::product::HostCommand(m_pPluginMain, 108, Arg(home));
}

void CProductMainDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages also come while the window is being created, before OnInitDialog has made
    // these children.
    if (!m_funcs.IsWindow() || !m_reports.IsWindow()) return;
    vel::controls::LayOutModuleHome(cx, cy, m_funcs, m_reports, &m_btnMoreApp, &m_apps);
    // The feedback, help and second "更多" buttons are not offered.
    for (CVelBtn* b : {&m_btnFeedback, &m_btnHelp, &m_btnMoreRpt})
        if (b->IsWindow()) b->ShowWindow(SW_HIDE);
    vel::controls::PlaceModuleSetButton(cx, m_btnSet);
    Invalidate();
}

void CProductMainDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // Drawing goes through a memory context to avoid flicker. It is declared after dc and so
    // destroyed before it, while dc can still take the picture.
    CMemDC mem(&dc, rc);
    vel::controls::PaintModuleHome(mem, rc, &m_font);
}
