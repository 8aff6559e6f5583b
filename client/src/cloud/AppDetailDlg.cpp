// The app detail view.
#include "AppDetailDlg.h"

#include "AppWebDetail.h"
#include "CloudHost.h"
#include "Encode.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "VelImageMgr.h"
#include "VelServerUrlEx.h"

#include <algorithm>
#include <cwchar>

namespace {

// In pixels. OnPaint stretches the background over this height, and OnInitDialog and OnSize start
// the tab strip at the same offset, so the painted part and the child windows meet without
// overlapping.
constexpr int kHeaderHeight = 112;

// Reads the number a text begins with: "12.5" gives 12.5, while an empty text or one that does not
// start with a number gives 0.
double AppDetailNumber(const CString& text) { return text.IsEmpty() ? 0 : std::wcstod(text.GetString(), nullptr); }

void MakeDetailFont(CFont& font, const wchar_t* face, int height, int weight, bool strike)
{
    LOGFONT lf{};
    // lf starts out zeroed, so copying at most LF_FACESIZE - 1 characters leaves the face name
    // terminated even when it is cut.
    std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfStrikeOut = strike ? 1 : 0;
    font.CreateFontIndirect(&lf);
}

} // namespace

CAppDetailDlg::CAppDetailDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    MapCommand(IDC_BACK, &CAppDetailDlg::OnBnClickedBack);
}

CAppDetailDlg::~CAppDetailDlg() = default;

BOOL CAppDetailDlg::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

DialogTemplate CAppDetailDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 800, 500);
    t.inPixels = true;
    // WS_CLIPCHILDREN keeps OnPaint, which fills the whole client area, from painting over the
    // button, the title and the tab strip.
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    return t;
}

BOOL CAppDetailDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The fonts are made before the controls because the title takes m_fontBold below.
    MakeDetailFont(m_fontBold, L"宋体", 12, FW_SEMIBOLD, false);
    MakeDetailFont(m_fontStrike, L"宋体", 12, FW_SEMIBOLD, true);
    MakeDetailFont(m_fontScore, L"微软雅黑", 48, FW_NORMAL, false);
    MakeDetailFont(m_fontScoreSmall, L"微软雅黑", 32, FW_NORMAL, false);
    vel::cloud::MakeSongFont(m_fontText, 12, FW_NORMAL);
    m_btnBack.Create(L"<< 返回", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, CRect(12, 8, 88, 34), this, IDC_BACK);
    m_btnBack.SetRedBtn(0);
    m_stTitle.Create(L"应用详细信息", WS_CHILD | WS_VISIBLE, CRect(0, 15, 100, 30), this, IDC_TITLE);
    m_stTitle.SetTextColor(RGB(113, 117, 128));
    m_stTitle.SetTextFont(m_fontBold);
    CRect rc;
    GetClientRect(&rc);
    m_tab.Create(CRect(rc.left, rc.top + kHeaderHeight, rc.right, rc.bottom), this, IDC_TAB);
    m_tab.SetDisableExpand();
    // The page is a child of the tab strip, which takes it over with AddItem; this class only
    // keeps the pointer for Navigate and never deletes it.
    m_pWeb = new CAppWebDetail(&m_tab);
    m_pWeb->Create(&m_tab);
    m_tab.AddItem(L"简介", L"简介", m_pWeb);
    m_tab.SetCurrentWnd(L"简介");
    // The positions given at creation are provisional. A size message that came before the button
    // existed was ignored by OnSize, so the layout is run once here; at a width of 800 the title
    // moves from x 0 to 400 - 40 = 360.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    return TRUE;
}

CString CAppDetailDlg::PageUrl(const CString& strAppCode)
{
    CString url;
    // The format is itself a configured text, so it must take exactly three strings in this order:
    // the root, the point and the app code. The code is encoded so that its characters cannot
    // break up the address.
    url.Format(CVelServerUrlEx::m_VELSERVER_APPDETAIL_URL.GetString(),
               CVelServerUrlEx::m_VELSERVER_URL_ROOT_GET.GetString(), CVelServerUrlEx::m_VELSERVER_URL_POINT.GetString(),
               CEncode::EncodeURL(strAppCode).GetString());
    return url;
}

void CAppDetailDlg::SetAppInfo(const tagListItemInfo& item)
{
    // Held as a copy because OnPaint reads it long after the caller's item may have gone.
    m_pApp = std::make_unique<tagListItemInfo>(item);
    // The web page exists only once OnInitDialog has run, so Create has to come before this call
    // for the address to be loaded.
    if (m_pWeb && m_pWeb->GetSafeHwnd()) m_pWeb->Navigate(PageUrl(item.strAppCode));
    Invalidate();
}

void CAppDetailDlg::OnBnClickedBack()
{
    // The view does not hide itself: it tells the parent with two zero parameters and leaves the
    // switch back to the list to it.
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_SHOW_APPDETAIL, 0, 0);
}

CAppDetailDlg::HeaderTexts CAppDetailDlg::TextsOf(const tagListItemInfo& item)
{
    HeaderTexts t;
    const wchar_t* unit = item.strAppCode == L"qyyfw" ? L"元/月" : L"元";
    // An empty, zero or unreadable price makes the app a free one: bPaid stays false and both
    // price texts stay empty. A price of "30" with an offer of "20" gives "原价：￥30元" and
    // "优惠价：￥20元"; two equal texts give the single "￥30元".
    if (!item.strAppPrice.IsEmpty() && AppDetailNumber(item.strAppPrice) > 0) {
        t.bPaid = true;
        if (item.strAppDicPrice != item.strAppPrice) {
            t.strOriginal.Format(L"原价：￥%s%s", item.strAppPrice.GetString(), unit);
            t.strPrice.Format(L"优惠价：￥%s%s", item.strAppDicPrice.GetString(), unit);
        } else {
            t.strPrice.Format(L"￥%s%s", item.strAppPrice.GetString(), unit);
        }
    }
    t.strVersion = L"版本：" + item.strNewVersion;
    t.strDate = L"发布日期：" + item.strAppUpdateDate;
    const CString size = CVelAppListCtrl::SizeText(item);
    if (!size.IsEmpty()) t.strSize = L"大小：" + size;
    CString grade;
    // One decimal is always written, so "4.5" splits into "4" and ".5", and an empty score into
    // "0" and ".0". The split by position relies on a score with one digit before the point.
    grade.Format(L"%.01lf", AppDetailNumber(item.strAppGrade));
    t.strGradeWhole = grade.Left(1);
    t.strGradePoint = grade.Mid(1, 2);
    return t;
}

void CAppDetailDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages can arrive while the window is being created, before OnInitDialog has made the
    // controls.
    if (!m_btnBack.GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width();
    m_btnBack.MoveWindow(rc.left + 12, rc.top + 8, 76, 26);
    m_stTitle.MoveWindow(rc.left + w / 2 - 40, rc.top + 15, 100, 15);
    // A window lower than the header gives the strip a height of 0 instead of a negative one.
    m_tab.MoveWindow(rc.left, rc.top + kHeaderHeight, w, std::max(0, static_cast<int>(rc.Height()) - kHeaderHeight));
    m_tab.ResizeAllWindow();
    Invalidate();
}

// Reports the background as erased, since OnPaint fills the whole client area itself; erasing
// first would flicker.
BOOL CAppDetailDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CAppDetailDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    CVelImageMgr* images = CVelImageMgr::GetInstance();
    const int w = rc.Width();
    CVelImage* top = images->GetImage(L"\\mainframe\\skin\\AppStore\\top_bg.png");
    // The outermost pixel columns and the last four rows of the picture are left out of the
    // stretch, and the lower bound of 1 keeps the source size positive for a tiny picture.
    if (top->IsValid())
        top->StretchBlt(mem.GetSafeHdc(), 0, 0, w, kHeaderHeight, 1, 0, std::max(1, top->GetWidth() - 2),
                        std::max(1, top->GetHeight() - 4));
    CVelImage* line = images->GetImage(L"\\mainframe\\skin\\AppStore\\pointLine.png");
    if (line->IsValid()) line->Draw(mem.GetSafeHdc(), rc.left, 40, w, 2);
    CVelImage* score = images->GetImage(L"\\mainframe\\skin\\AppStore\\score.png");
    if (score->IsValid()) score->Draw(mem.GetSafeHdc(), rc.right - 80, rc.top + 47, score->GetWidth(), score->GetHeight());
    mem.SetBkMode(TRANSPARENT);
    // Until SetAppInfo has been called there is only the backdrop to draw: background, dotted line
    // and score plate.
    if (!m_pApp) return;
    const tagListItemInfo& app = *m_pApp;
    const HeaderTexts texts = TextsOf(app);
    // Each side is limited to 60 on its own; a smaller logo keeps its size.
    if (app.pLogo && app.pLogo->IsValid())
        app.pLogo->Draw(mem.GetSafeHdc(), rc.left + 15, rc.top + 50, std::min(app.pLogo->GetWidth(), 60),
                        std::min(app.pLogo->GetHeight(), 60));
    const UINT line1 = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_LEFT | DT_NOPREFIX;
    CFont* old = mem.SelectObject(&m_fontBold);
    mem.SetTextColor(RGB(98, 98, 98));
    // Measured with m_fontBold already selected, as the width depends on the font. The paid mark
    // and the prices are then placed from the right end of the name.
    const int nameWidth = mem.GetTextExtent(app.strAppName).cx;
    CRect name(rc.left + 88, rc.top + 58, rc.left + 88 + nameWidth, rc.top + 74);
    mem.DrawText(app.strAppName, &name, line1);
    if (texts.bPaid) {
        CVelImage* paid = images->GetImage(L"\\images\\funitem\\付费.png");
        if (paid->IsValid()) paid->Draw(mem.GetSafeHdc(), name.right + 5, name.top - 5, paid->GetWidth(), paid->GetHeight());
        // With the name ending at x 200 this box spans 260 to 380. A struck-out price takes it and
        // the offer moves 125 to the right, to 385 to 505; a single price stays in the first box.
        CRect box(name.right + 60, name.top, name.right + 180, name.bottom);
        if (!texts.strOriginal.IsEmpty()) {
            mem.SelectObject(&m_fontStrike);
            mem.SetTextColor(RGB(167, 168, 173));
            mem.DrawText(texts.strOriginal, &box, line1);
            box.OffsetRect(125, 0);
            mem.SelectObject(&m_fontBold);
        }
        mem.SetTextColor(RGB(98, 98, 98));
        mem.DrawText(texts.strPrice, &box, line1);
    }
    mem.SelectObject(&m_fontText);
    mem.SetTextColor(RGB(98, 98, 98));
    int x = rc.left + 88;
    // Lays the parts out from left to right: x moves by the gap, then by the measured width. A
    // version 80 wide starting at 88 ends at 168, so the date after a gap of 10 starts at 178. The
    // font must be selected before the first call.
    auto drawPart = [&](const CString& text, int gap) {
        x += gap;
        const int width = mem.GetTextExtent(text).cx;
        CRect part(x, 78, x + width, 96);
        mem.DrawText(text, &part, line1);
        x += width;
    };
    drawPart(texts.strVersion, 0);
    drawPart(texts.strDate, 10);
    if (!texts.strSize.IsEmpty()) drawPart(texts.strSize, 15);
    mem.SetTextColor(RGB(255, 255, 255));
    mem.SelectObject(&m_fontScore);
    // The score is drawn into three adjoining cells: the whole digit flush right against rc.right
    // - 43, the point in the 5 pixels after it, and the tenth from rc.right - 38.
    CRect whole(rc.right - 65, rc.top + 62, rc.right - 43, rc.top + 92);
    mem.DrawText(texts.strGradeWhole, &whole, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    mem.SelectObject(&m_fontScoreSmall);
    CRect point(rc.right - 43, rc.top + 72, rc.right - 38, rc.top + 102);
    mem.DrawText(texts.strGradePoint.Left(1), &point, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    CRect tenth(rc.right - 38, rc.top + 72, rc.right - 23, rc.top + 102);
    mem.DrawText(texts.strGradePoint.Mid(1), &tenth, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    // Puts the first font back so that none of the member fonts is still selected when the memory
    // DC goes; GDI does not delete a font that is selected.
    mem.SelectObject(old);
}

void CAppDetailDlg::OnDestroy()
{
    CDialog::OnDestroy();
    m_pApp.reset();
    // The fonts are released with the window and not with the object, so a later OnInitDialog can
    // create them again in the same members.
    for (CFont* f : {&m_fontBold, &m_fontStrike, &m_fontScore, &m_fontScoreSmall, &m_fontText}) f->DeleteObject();
}
