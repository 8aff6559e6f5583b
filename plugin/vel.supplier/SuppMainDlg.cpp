/*
 * Builds the module's home page from the database and turns clicks into commands for the host.
 * OnInitDialog creates the three lists, lets FillPage load them, skins the buttons and then runs
 * the layout once by hand. After that OnSize places the children and settles which buttons show,
 * while OnPaint draws the page behind them. Clicks arrive through the maps set up in the
 * constructor and pass a host check before the base class acts on them.
 */
#include "SuppMainDlg.h"

#include "DBAdapter.h"
#include "MemDC.h"
#include "ModuleHomeFrame.h"
#include "PaintDC.h"
#include "Util.h"

#include <json/json.h>

namespace {

const wchar_t kModule[] = L"FGYSGL01";

// Reads a member as text. A missing member reads as null and gives an empty string, as do arrays
// and objects, on which asString would throw. Numbers come back as their text.
CString Field(const Json::Value& row, const char* name)
{
    const Json::Value& v = row[name];
    return v.isNull() || v.isArray() || v.isObject() ? CString() : CString(v.asString().c_str());
}

} // namespace

CSuppMainDlg::CSuppMainDlg() : CModuleHomePage(IDD, kModule)
{
    // The list of data type 0 (the recommendations) sends 0x1D68, the report list 0x1D69.
    MapMessage(CVelFuncRingWnd::kChosenMessage, &CSuppMainDlg::OnTileClicked);
    // The constant names run opposite to the lists: the recommendations send what is called
    // kReportMessage, the reports kAppMessage. Pairing handlers and constants by name would send
    // clicks to the wrong handler.
    MapMessage(CVelRelFuncItemWnd::kReportMessage, &CSuppMainDlg::OnAppClicked);
    MapMessage(CVelRelFuncItemWnd::kAppMessage, &CSuppMainDlg::OnReportClicked);
    MapCommand(IDC_MORE_APP, &CSuppMainDlg::OnMoreApps);
    m_font.CreateFont(12, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
}

CSuppMainDlg::~CSuppMainDlg() = default;

DialogTemplate CSuppMainDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 900, 600);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    // Made without WS_VISIBLE, like the three small buttons below, so it does not flash up before
    // OnSize hides it.
    t.items.push_back({L"BUTTON", L"更多", IDC_MORE_RPT, CRect(700, 8, 760, 28), WS_CHILD | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"更多", IDC_MORE_APP, CRect(840, 462, 900, 482), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"", IDC_SET, CRect(0, 0, 20, 20), WS_CHILD | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"", IDC_ADDFUNC, CRect(0, 0, 20, 20), WS_CHILD | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"", IDC_HELP, CRect(0, 0, 20, 20), WS_CHILD | BS_OWNERDRAW});
    return t;
}

BOOL CSuppMainDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CRect none(0, 0, 0, 0);
    m_funcs.Create(none, this, IDC_FUNCS);
    m_reports.Create(none, this, IDC_REPORTS);
    m_apps.Create(none, this, IDC_APPS);
    FillPage();

    struct Skin {
        CVelBtn* button;
        int id;
        const wchar_t* name; // below \images\btn\public\, without the state
        const wchar_t* downState;
    };
    // The paths are put together from name and state: btnset gives btnset_normal.png,
    // btnset_on.png and btnset_down.png. Help differs in its third picture, btnhelp_downl.png,
    // hence the downState field.
    for (const Skin& s : {Skin{&m_btnSet, IDC_SET, L"btnset", L"down"}, Skin{&m_btnAddFunc, IDC_ADDFUNC, L"addfunc", L"down"},
                          Skin{&m_btnHelp, IDC_HELP, L"btnhelp", L"downl"}}) {
        const CString base = CString(L"\\images\\btn\\public\\") + s.name;
        s.button->SubclassDlgItem(s.id, this);
        s.button->SetBackgroundImage(base + L"_normal.png", base + L"_on.png", base + L"_" + s.downState + L".png");
    }
    const COLORREF blue = RGB(66, 167, 223), grey = RGB(190, 190, 190);
    for (CVelBtn* b : {&m_btnMoreRpt, &m_btnMoreApp}) {
        b->SubclassDlgItem(b == &m_btnMoreRpt ? IDC_MORE_RPT : IDC_MORE_APP, this);
        b->SetBackgroundImage(L"", L"", L"");
        b->SetTextColor(blue, blue, blue, blue, grey);
    }
    CRect rc;
    GetClientRect(&rc);
    // A size message that came before the lists existed was dropped by the guard in OnSize, so the
    // first layout is started here, once the children are in place.
    OnSize(0, rc.Width(), rc.Height());
    m_funcs.SetFocus();
    return TRUE;
}

void CSuppMainDlg::FillPage()
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    m_funcs.RemoveAllItem();
    m_funcs.SetCenterImage(L"images\\module\\供应商.png");
    vel::controls::AddModuleTiles(m_funcs, db->GetChildFuncItems(kModule));
    m_funcs.SetFuncItemRect();
    m_funcs.Invalidate();

    // The result is kept because the application rows below depend on it: they are given the
    // module code if there are reports, and an empty string if not.
    const bool anyReport = !vel::controls::AddModuleReports(m_reports, db->GetChildRptItems(kModule)).IsEmpty();

    m_apps.SetShowDataType(0);
    const Json::Value apps = db->GetRelAppList(kModule);
    // An answer that is not an array leaves the application list without rows instead of failing.
    if (apps.isArray())
        for (const Json::Value& r : apps)
            m_apps.AddItem(Field(r, "AppName"), Field(r, "AppCode"), 2, 2, Field(r, "AppDesp"),
                           anyReport ? CString(kModule) : CString(), CUtil::GetSmallIco(Field(r, "AppLogo")));
}

// The base class reads the code first, so a click it rejects ends quietly. NoHost comes into play
// only for a valid click on a page without a host.
bool CSuppMainDlg::ClickedCode(WPARAM wParam, CString& code)
{
    if (!CModuleHomePage::ClickedCode(wParam, code)) return false;
    return m_pPluginMain ? true : NoHost();
}

void CSuppMainDlg::OnMoreApps()
{
    if (m_pPluginMain) CModuleHomePage::OnMoreApps();
    else NoHost();
}

void CSuppMainDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages can arrive while OnInitDialog is still creating children. The buttons are
    // subclassed later than the lists, which is why they are tested one by one below.
    if (!m_funcs.IsWindow() || !m_reports.IsWindow()) return;
    vel::controls::LayOutModuleHome(cx, cy, m_funcs, m_reports, &m_btnMoreApp, &m_apps);
    if (m_btnMoreApp.IsWindow()) m_btnMoreApp.ShowWindow(SW_SHOW);
    // Help has no page to open: a button that does nothing is not shown.
    for (CVelBtn* b : {&m_btnMoreRpt, &m_btnSet, &m_btnAddFunc, &m_btnHelp})
        if (b->IsWindow()) b->ShowWindow(SW_HIDE);
    Invalidate();
}

void CSuppMainDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // Drawing goes to memory first to avoid flicker. Being declared after dc, mem is destroyed
    // before it, while the target is still valid.
    CMemDC mem(&dc, rc);
    vel::controls::PaintModuleHome(mem, rc, &m_font);
}
