/*
 * Shows the example card with three buttons and swaps in the card form when the user takes the
 * offer. m_nSubPage tells which of the two is in front, 0 for the example and 1 for the form, and
 * the mouse handlers and OnSize go by it. The form is a child window made at first need and then
 * kept, so its texts outlive a trip back to the example. OnOffer leads to OnShowForm, and the
 * form's back button returns through ShowExample.
 */
#include "ShopInfoDlg.h"

#include "CloudHost.h"
#include "HttpHelper.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "ShopInfoUploadDlg.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelServerUrlEx.h"
#include "admin/AdminUi.h"

CShopInfoDlg::CShopInfoDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_OFFER, &CShopInfoDlg::OnOffer);
    MapCommand(IDC_OTHERS, &CShopInfoDlg::OnOthers);
    MapCommand(IDC_MOBILE, &CShopInfoDlg::OnMobile);
    MapMessage(MSG_SHOWFORM, &CShopInfoDlg::OnShowForm);
    m_example.Load(CUtil::GetCurrentPath() + L"\\mainframe\\skin\\dialog\\example.png", CXIMAGE_FORMAT_PNG);
}

CShopInfoDlg::~CShopInfoDlg()
{
    delete m_pForm;
}

BOOL CShopInfoDlg::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

// Sized to the page it fills as soon as it is shown.
DialogTemplate CShopInfoDlg::GetTemplate() const { return vel::cloud::PageTemplate(L"Brenmora网店"); }

BOOL CShopInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const DWORD btn = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    m_btnOffer.Create(L"免费提交网络名片", btn, CRect(kExampleLeft, 400, kExampleLeft + 160, 432), this, IDC_OFFER);
    m_btnOffer.SetRedBtn(1);
    m_btnOthers.Create(L"看看别人的网络名片", btn, CRect(kExampleLeft + 180, 400, kExampleLeft + 340, 432), this,
                       IDC_OTHERS);
    m_btnOthers.SetRedBtn(0);
    m_btnMobile.Create(L"开通手机版Brenmora网店", btn, CRect(kExampleLeft + 360, 400, kExampleLeft + 560, 432), this,
                       IDC_MOBILE);
    m_btnMobile.SetRedBtn(0);
    return TRUE;
}

bool CShopInfoDlg::InExample(CPoint pt) const
{
    // PtInRect leaves out the right and bottom edges, so x runs from 102 to 751 and y from 20 to
    // 379, in client coordinates.
    return CRect(kExampleLeft, kExampleTop, kExampleRight, kExampleBottom).PtInRect(pt) != FALSE;
}

bool CShopInfoDlg::MakeForm()
{
    // Both OnSize and OnShowForm come through here, and whichever is first makes the form. After a
    // failure the pointer is null again, so the next call retries.
    if (m_pForm) return true;
    m_pForm = new CShopInfoUploadDlg(this);
    if (!m_pForm->Create(this)) {
        delete m_pForm;
        m_pForm = nullptr;
        return false;
    }
    return true;
}

void CShopInfoDlg::OnOffer()
{
    // Any state but 2 ends the hand cursor over the example.
    m_nHandState = 3;
    OnShowForm(0, 0);
}

void CShopInfoDlg::OnOthers() { CHttpHelper::OpenUrl(CVelServerUrlEx::m_BRMWEB_HOME_PAGE); }

void CShopInfoDlg::OnMobile()
{
    CRect rc;
    GetWindowRect(&rc);
    const CString hint = L"手机版Brenmora网店本月底即将上线。。。";
    vel::admin::ShownPopupTips().push_back(hint);
    ::ShowPopupTips(hint, this, rc.left + 20, rc.top, ARROW_TOP_LEFT, L"", 2000);
}

LRESULT CShopInfoDlg::OnShowForm(WPARAM, LPARAM)
{
    for (CVelBtn* b : {&m_btnOffer, &m_btnOthers, &m_btnMobile}) b->ShowWindow(SW_HIDE);
    if (!MakeForm()) return 0;
    CRect rc;
    GetClientRect(&rc);
    m_pForm->MoveWindow(0, 0, rc.Width(), rc.Height());
    m_pForm->ShowWindow(SW_SHOW);
    // Must follow placing and showing the form: OnRefresh tests whether its refresh button is
    // visible, which needs visible parents, and sets its tip by the preview button's place on the
    // screen.
    m_pForm->OnRefresh();
    m_nSubPage = 1;
    return 0;
}

void CShopInfoDlg::ShowExample()
{
    m_nSubPage = 0;
    for (CVelBtn* b : {&m_btnOffer, &m_btnOthers, &m_btnMobile}) b->ShowWindow(SW_SHOW);
    Invalidate();
}

void CShopInfoDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Sizes can arrive before OnInitDialog has made the buttons, and a minimised window reports no
    // useful size. The first real size already makes the form, which stays hidden while the
    // example is in front.
    if (!m_btnOffer.IsWindow() || nType == SIZE_MINIMIZED) return;
    if (!MakeForm()) return;
    m_pForm->MoveWindow(0, 0, cx, cy);
    m_pForm->ShowWindow(m_nSubPage == 1 ? SW_SHOW : SW_HIDE);
}

void CShopInfoDlg::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_nHandState == 2 && m_nSubPage == 0 && InExample(point)) ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    CDialog::OnMouseMove(nFlags, point);
}

BOOL CShopInfoDlg::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    CPoint pt;
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    // pWnd is a child when the pointer is over a button, so the buttons keep their own cursor.
    // TRUE ends the handling; otherwise the default would set the arrow again.
    if (pWnd == this && m_nHandState == 2 && m_nSubPage == 0 && InExample(pt)) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    }
    return CDialog::OnSetCursor(pWnd, nHitTest, message);
}

void CShopInfoDlg::OnLButtonUp(UINT nFlags, CPoint point)
{
    // The sample card of the card site.
    if (m_nSubPage == 0 && InExample(point)) CHttpHelper::OpenUrl(CVelServerUrlEx::m_BRMWEB_HOME_PAGE + L"/1141/");
    CDialog::OnLButtonUp(nFlags, point);
}

BOOL CShopInfoDlg::PreTranslateMessage(MSG* pMsg)
{
    // The form has decided on its own keys (Enter in its long texts is a new line).
    if (m_pForm && m_pForm->IsWindow() && ::IsChild(m_pForm->GetSafeHwnd(), pMsg->hwnd)) return FALSE;
    // Swallowed here, Escape and Enter never reach the dialog's default handling, which would turn
    // them into cancel and OK.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// OnPaint fills the whole client area through a memory DC, so erasing first would only flicker.
BOOL CShopInfoDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CShopInfoDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    // A missing picture leaves the place empty.
    if (m_example.IsValid())
        m_example.Draw(mem.GetSafeHdc(), CRect(kExampleLeft, kExampleTop, kExampleRight, kExampleBottom));
    if (CVelImage* pin = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\Pin.png"))
        pin->Draw(mem.GetSafeHdc(), 92, 12, pin->GetWidth(), pin->GetHeight());
}

void CShopInfoDlg::OnDestroy()
{
    if (m_pForm) {
        // The window goes before its object. The null pointer then makes the destructor's delete
        // do nothing.
        if (m_pForm->IsWindow()) m_pForm->DestroyWindow();
        delete m_pForm;
        m_pForm = nullptr;
    }
    m_example.Destroy();
    CDialog::OnDestroy();
}
