/*
 * Builds a module home page from three database lists that share one module code: function tiles,
 * related reports and recommended applications. LoadFuncItems fills the three controls when the
 * page opens, and host command 110 later refreshes the tiles alone. Clicks reach the handlers
 * mapped in the constructor, while position and background come from the shared module-home
 * helpers. The controls must be created before the first load and the first layout, which is the
 * order OnInitDialog keeps.
 */
#include "AccountMainDlg.h"

#include "DBAdapter.h"
#include "MemDC.h"
#include "ModuleHomeFrame.h"
#include "PaintDC.h"
#include "Util.h"

#include <json/json.h>

namespace {

// Identifies this module to the base page, to the three list queries and to the host's function
// set-up, so they must agree on it.
const wchar_t kHomeCode[] = L"FZHZJ01";

// Missing columns, nulls and nested values become empty text; asString would throw on an array or
// object.
CString Field(const Json::Value& row, const char* name)
{
    const Json::Value& v = row[name];
    return v.isNull() || v.isArray() || v.isObject() ? CString() : CString(v.asString().c_str());
}
// Goes through text so that a number and a string of digits read alike: 3 and "3" both give 3,
// while a missing column gives 0.
int IntField(const Json::Value& row, const char* name) { return std::wcstol(Field(row, name), nullptr, 10); }

// A function without privilege code, or one whose code the user holds.
bool Allowed(const Json::Value& row) { return Field(row, "IsPrivCode").IsEmpty() || !Field(row, "IsEnable").IsEmpty(); }

} // namespace

CAccountMainDlg::CAccountMainDlg() : CModuleHomePage(IDD, kHomeCode)
{
    MapMessage(CVelFuncRingWnd::kChosenMessage, &CAccountMainDlg::OnTileClicked);
    // The related-item controls name their two messages the other way round.
    MapMessage(CVelRelFuncItemWnd::kReportMessage, &CAccountMainDlg::OnAppClicked);
    MapMessage(CVelRelFuncItemWnd::kAppMessage, &CAccountMainDlg::OnReportClicked);
    MapCommand(IDC_MORE_APP, &CAccountMainDlg::OnMoreApps);
    MapCommand(IDC_SET, &CAccountMainDlg::OnFuncSet);
}

CAccountMainDlg::~CAccountMainDlg() = default;

// Only the two buttons come from the template, at provisional places that OnSize corrects; the
// ring and the two item lists are created in OnInitDialog.
DialogTemplate CAccountMainDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 900, 600);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.items.push_back({L"BUTTON", L"更多", IDC_MORE_APP, CRect(840, 462, 900, 482), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"", IDC_SET, CRect(0, 0, 76, 24), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW});
    return t;
}

BOOL CAccountMainDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_font.CreateFont(12, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
    // The real rectangles are set by the OnSize call at the end, once the client area is known.
    const CRect provisional(0, 0, 100, 100);
    m_funcs.Create(provisional, this, IDC_FUNCS);
    m_reports.Create(provisional, this, IDC_REPORTS);
    m_apps.Create(provisional, this, IDC_APPS);
    // Needs the three controls created above, since it fills them directly.
    LoadFuncItems(false);
    m_btnMoreApp.SubclassDlgItem(IDC_MORE_APP, this);
    m_btnMoreApp.SetBackgroundImage(L"", L"", L"");
    const COLORREF blue = RGB(66, 167, 223), grey = RGB(190, 190, 190);
    m_btnMoreApp.SetTextColor(blue, blue, blue, blue, grey);
    m_btnSet.SubclassDlgItem(IDC_SET, this);
    m_btnSet.SetBackgroundImage(L"\\images\\btn\\public\\btnset_normal.png", L"\\images\\btn\\public\\btnset_on.png",
                                L"\\images\\btn\\public\\btnset_down.png");
    m_btnSet.SetWindowTextW(L"功能设置");
    CRect rc;
    GetClientRect(&rc);
    // Sizes that arrived before the ring and reports had windows were dropped by OnSize, so the
    // first layout is requested here, after both buttons are attached.
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

// Each control is emptied before it is refilled, so a repeated call does not double the entries. A
// query result that is not an array leaves its control empty.
void CAccountMainDlg::LoadFuncItems(bool bTilesOnly)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    m_funcs.RemoveAllItem();
    m_funcs.SetCenterImage(L"images\\module\\资金.png");
    // Tiles pass through Allowed: a row with an empty IsPrivCode is added, and a row with a code
    // is added only if IsEnable has a value.
    const Json::Value rows = db->GetChildFuncItems(kHomeCode);
    if (rows.isArray())
        for (const Json::Value& r : rows)
            if (Allowed(r))
                m_funcs.AddItem(Field(r, "FuncName"), Field(r, "FuncCode"), IntField(r, "FuncType"),
                                IntField(r, "FuncStyle"), Field(r, "FuncDesp"), Field(r, "ParentCode"), Field(r, "BigIco"),
                                Field(r, "FuncFlag"), 0);
    // Tile rectangles are computed once, after the last item is in, because they depend on the
    // full set.
    m_funcs.SetFuncItemRect();
    m_funcs.Invalidate();
    // Command 110 stops here, leaving the reports and applications as they were loaded at start.
    if (bTilesOnly) return;

    m_reports.RemoveAllItem();
    const Json::Value reports = db->GetChildRptItems(kHomeCode);
    if (reports.isArray())
        for (const Json::Value& r : reports)
            if (Allowed(r))
                m_reports.AddItem(Field(r, "FuncName"), Field(r, "FuncCode"), IntField(r, "FuncType"),
                                  IntField(r, "FuncStyle"), Field(r, "FuncDesp"), Field(r, "ParentCode"),
                                  Field(r, "SmallIco"));
    m_apps.RemoveAllItem();
    m_apps.SetShowDataType(0);
    // Applications carry no privilege columns here, so they are added unfiltered, with fixed type
    // and style values and no parent code.
    const Json::Value apps = db->GetRelAppList(kHomeCode);
    if (apps.isArray())
        for (const Json::Value& r : apps)
            m_apps.AddItem(Field(r, "AppName"), Field(r, "AppCode"), 2, 2, Field(r, "AppDesp"), CString(),
                           CUtil::GetSmallIco(Field(r, "AppLogo")));
}

// Reacts to command 110 by rebuilding the tiles; other commands are ignored and also return 0.
int CAccountMainDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR, INT_PTR, INT_PTR)
{
    if (nCmd == 110) LoadFuncItems(true);
    return 0;
}

// Receivables and payables sit in this module switched off: the host's
// function set-up is where the shop switches them on.
void CAccountMainDlg::OnFuncSet() { HostCommand(108, Arg(CString(kHomeCode))); }

void CAccountMainDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Guards against sizes that come before OnInitDialog has created the controls the layout
    // moves.
    if (!m_funcs.IsWindow() || !m_reports.IsWindow()) return;
    vel::controls::LayOutModuleHome(cx, cy, m_funcs, m_reports, &m_btnMoreApp, &m_apps);
    vel::controls::PlaceModuleSetButton(cx, m_btnSet);
    Invalidate();
}

void CAccountMainDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // Drawing goes to a memory context to avoid flicker. It is declared after dc so that it is
    // destroyed first, while dc is still valid.
    CMemDC mem(&dc, rc);
    vel::controls::PaintModuleHome(mem, rc, &m_font);
}
