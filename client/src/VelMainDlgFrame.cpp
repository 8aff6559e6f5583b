// The main window's own frame: painting, hit-testing for moving and resizing,
// maximise and restore, the module buttons and the caption commands.
#include "VelMainDlg.h"

#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "HttpHelper.h"
#include "MemDC.h"
#include "Menu.h"
#include "MenuMgr.h"
#include "PacketOutbox.h"
#include "ModalLoops.h"
#include "PaintDC.h"
#include "Process.h"
#include "ShellUi.h"
#include "ShortCutBar.h"
#include "PopupShortCut.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelMainBLL.h"
#include "sync/DataDoSyncDlg.h"

#include <json/json.h>

namespace {

const COLORREF kBorder = RGB(202, 207, 214);
// The title picture, the vertical centring of the logo and the strip that SelectTitleBackground
// repaints share this height. LayoutControls places the tabs and the short-cut bar at 104, one row
// inside the band, so change these together.
const int kTitleBand = 105;

struct ButtonSkin {
    UINT id;
    const wchar_t* normal;
    const wchar_t* hover;
    const wchar_t* pressed;
    const wchar_t* text;
};

const wchar_t kSys[] = L"\\mainframe\\skin\\SysButton\\";

// The deployment's addresses.
const wchar_t kVelMainDlgFrameMakerSite[] = L"https://www.brenmora.example";
const wchar_t kVelMainDlgFrameMakerQQ[] = L"800000000";

} // namespace

// --- function menu -----------------------------------------------------------

int CVelMainDlg::LoadFuncList()
{
    // Rows are appended to m_funcList as they are read, so a reload has to empty the list first,
    // as RefreshFuncMenu does. A database exception returns 0, and the rows read before it stay in
    // the list.
    try {
        CppSQLite3Query q = CDBAdapter::GetInstance()->GetFuncList();
        while (!q.eof()) {
            auto* f = new FUNCINFO;
            f->FuncCode = q.getStringField(L"FuncCode", L"");
            f->FuncName = q.getStringField(L"FuncName", L"");
            f->FuncType = q.getIntField(L"FuncType", 0);
            f->FuncStyle = q.getIntField(L"FuncStyle", 0);
            f->ParentCode = q.getStringField(L"ParentCode", L"");
            f->FuncFlag = q.getStringField(L"FuncFlag", L"");
            f->BigIco = q.getStringField(L"BigIco", L"");
            f->AppDllCode = q.getStringField(L"AppDllCode", L"");
            f->AppDllPath = q.getStringField(L"AppDllPath", L"");
            f->PrivCode = q.getStringField(L"PrivCode", L"");
            f->Status = q.getIntField(L"Status", 0);
            // This flag and the next record presence, not value: a field holding the text "0"
            // still gives 1, and only an empty text gives 0.
            f->IsPrivCode = CString(q.getStringField(L"IsPrivCode", L"")).IsEmpty() ? 0 : 1;
            f->IsEnable = CString(q.getStringField(L"IsEnable", L"")).IsEmpty() ? 0 : 1;
            m_funcList.push_back(f);
            q.nextRow();
        }
        return 1;
    } catch (CppSQLite3Exception&) {
        return 0;
    }
}

// The list owns its rows, so a FUNCINFO pointer taken from FuncList() dies here. Module buttons
// survive it because they hold copies of the texts.
void CVelMainDlg::FreeFuncList()
{
    for (FUNCINFO* f : m_funcList) delete f;
    m_funcList.clear();
}

// Each window is destroyed while its CVelToolRadio object still exists, and only then are the
// object and the record that owns it deleted. An entry whose button was not made is accepted.
void CVelMainDlg::FreeModuleButtons()
{
    for (MODULEBTN* b : m_moduleBtns) {
        if (b->pBtn) {
            if (b->pBtn->IsWindow()) b->pBtn->DestroyWindow();
            delete b->pBtn;
        }
        delete b;
    }
    m_moduleBtns.clear();
}

// Appends to m_moduleBtns without clearing it, so the caller frees the old buttons first;
// otherwise the new ids would continue after the old ones.
void CVelMainDlg::CreateModuleButtons()
{
    for (const FUNCINFO* f : m_funcList) {
        // Only rows of type 1 with a non-zero style become buttons. A row marked as needing a
        // privilege is also dropped unless it is enabled, while an unmarked row passes whatever
        // its IsEnable says.
        if (f->FuncType != 1 || f->FuncStyle == 0) continue;
        if (f->IsPrivCode && !f->IsEnable) continue;
        // Ids follow the position, so they stay in the handler's range
        // however often the menu is rebuilt.
        const UINT id = ID_MODULE_FIRST + static_cast<UINT>(m_moduleBtns.size());
        // The last id is inclusive, so 9500 to 9600 hold 101 buttons. The next one would get 9601,
        // and the loop ends there, leaving the remaining modules without a button.
        if (id > ID_MODULE_LAST) break;
        auto* b = new MODULEBTN;
        b->FuncName = f->FuncName;
        b->FuncCode = f->FuncCode;
        b->BigIco = L"\\" + f->BigIco;
        b->AppDllCode = f->AppDllCode;
        b->ParentCode = f->ParentCode;
        b->FuncType = f->FuncType;
        b->FuncStyle = f->FuncStyle;
        b->Status = f->Status;
        b->pBtn = new CVelToolRadio;
        // Every button starts at the same corner with its final size; LayoutModuleButtons spreads
        // them out later.
        b->pBtn->Create(f->FuncName, WS_CHILD | WS_VISIBLE, CRect(0, 0, 76, 71), this, id);
        b->pBtn->SetItemImage(b->BigIco);
        // Plates that let the band show through, so the white caption stays readable.
        b->pBtn->SetBackImage(L"\\mainframe\\skin\\module_hover.png", L"\\mainframe\\skin\\module_chosen.png");
        b->pBtn->SetOriginalTxtColor(RGB(255, 255, 255));
        m_moduleBtns.push_back(b);
    }
}

// Buttons are 76 wide with a gap of 2, so the third one (pos 2) starts at 5 + 156 = 161. They end
// at y 101, inside the title band. The position advances even for an entry without a window, whose
// place stays empty.
void CVelMainDlg::LayoutModuleButtons()
{
    int pos = 0;
    for (MODULEBTN* b : m_moduleBtns) {
        if (b->pBtn && b->pBtn->IsWindow())
            b->pBtn->SetWindowPos(nullptr, 5 + 78 * pos, 30, 76, 71, SWP_NOZORDER | SWP_NOACTIVATE);
        ++pos;
    }
}

// Takes the hot mark off the first button with one of these two codes and stops there. It relies
// on CreateModuleButtons having set pBtn for each entry.
void CVelMainDlg::ClearModuleHot()
{
    for (MODULEBTN* b : m_moduleBtns)
        if (b->FuncCode == L"FYYCS01" || b->FuncCode == L"mob") {
            b->pBtn->SetHotStatus(0);
            break;
        }
}

// Rebuilds the buttons from a fresh read of the function list. Both old sets go first, because the
// loading and creating steps only append.
void CVelMainDlg::RefreshFuncMenu(BOOL bLayout)
{
    FreeModuleButtons();
    FreeFuncList();
    LoadFuncList();
    CreateModuleButtons();
    if (!m_moduleBtns.empty()) m_moduleBtns.front()->pBtn->SetCheck(BST_CHECKED);
    // Without bLayout the new buttons stay on top of one another at the corner until the next
    // LayoutControls.
    if (bLayout) LayoutModuleButtons();
    ClearModuleHot();
}

// The pressed module is found by comparing the button's caption with FuncName, not by its id, so
// the caption must stay the text that CreateModuleButtons gave it.
void CVelMainDlg::OnModuleButton(UINT nID)
{
    CWnd* btn = GetDlgItem(static_cast<int>(nID));
    if (!btn) return;
    CString text;
    btn->GetWindowText(text);
    CString code;
    for (MODULEBTN* b : m_moduleBtns)
        if (b->FuncName == text) {
            code = b->FuncCode;
            if (code == L"FYYCS01" || code == L"mob") b->pBtn->SetHotStatus(0);
            break;
        }
    // The press checked the button; a module that opened nothing gives the
    // mark back to the module of the page still shown.
    if (!OpenFunction(code, 1)) {
        // With no tab control yet, or no current page, MarkModuleOf gets an empty code instead of
        // a page's code.
        const MAINTABITEM* cur = m_tabCtrl.IsWindow() ? m_tabCtrl.GetCurTab() : nullptr;
        MarkModuleOf(cur ? cur->strFuncCode : CString());
    }
}

// --- buttons and layout --------------------------------------------------------

void CVelMainDlg::SetupButtons()
{
    const CString sysb(kSys);
    const CString bottom = L"\\mainframe\\skin\\mainBottom\\";
    struct Def {
        UINT id;
        CString text;
        CString normal, hover, pressed;
    };
    // The order is fixed: other code reaches buttons by index, such as 2 for the cloud login, 5
    // for the system menu, 9 for the call list and 14 for maximise. A new entry in the middle
    // would shift them, and the loop bound and m_btn also have to match the count.
    const Def defs[16] = {
        {IDC_MAIN_SKIN, L"换肤", sysb + L"button_skin_normal.png", sysb + L"button_skin_highlight.png", sysb + L"button_skin_pushed.png"},
        {IDC_MAIN_USERCENTER, L"用户中心", L"\\images\\toolbar\\btn_normal.png", L"\\images\\toolbar\\btn_on.png", L"\\images\\toolbar\\btn_press.png"},
        {IDC_MAIN_CLOUDLOGIN, L"登录云账号", L"\\images\\toolbar\\btn_normal.png", L"\\images\\toolbar\\btn_on.png", L"\\images\\toolbar\\btn_press.png"},
        {IDC_MAIN_WEBSITE, L"官网", L"\\images\\toolbar\\btn_normal.png", L"\\images\\toolbar\\btn_on.png", L"\\images\\toolbar\\btn_press.png"},
        {IDC_MAIN_CHAT, L"在线客服", bottom + L"chat_normal.png", bottom + L"chat_on.png", bottom + L"chat_press.png"},
        {IDC_MAIN_SYSMENU, L"", sysb + L"button_menu_normal.png", sysb + L"button_menu_highlight.png", sysb + L"button_menu_pushed.png"},
        {IDC_MAIN_HOME, L"首页", L"\\images\\toolbar\\btn_normal.png", L"\\images\\toolbar\\btn_on.png", L"\\images\\toolbar\\btn_press.png"},
        {IDC_MAIN_SETTINGS, L"设置", L"\\images\\toolbar\\btn_normal.png", L"\\images\\toolbar\\btn_on.png", L"\\images\\toolbar\\btn_press.png"},
        {IDC_MAIN_WEB, L"论坛", L"\\images\\toolbar\\btn_normal.png", L"\\images\\toolbar\\btn_on.png", L"\\images\\toolbar\\btn_press.png"},
        {IDC_MAIN_CALLLIST, L"来电记录", L"", L"", L""},
        {IDC_MAIN_HELP, L"帮助", L"\\images\\toolbar\\btn_normal.png", L"\\images\\toolbar\\btn_on.png", L"\\images\\toolbar\\btn_press.png"},
        {IDC_MAIN_FEEDBACK, L"反馈", L"\\images\\toolbar\\btn_normal.png", L"\\images\\toolbar\\btn_on.png", L"\\images\\toolbar\\btn_press.png"},
        {IDC_MAIN_MESSAGE, L"", bottom + L"msg.png", bottom + L"msg.png", bottom + L"msg_new.png"},
        {IDC_MAIN_CLOSE, L"", sysb + L"button_colse_normal.png", sysb + L"button_close_highlightbackground.png", sysb + L"button_close_pushedbackground.png"},
        {IDC_MAIN_MAX, L"", sysb + L"button_max_normalbackground.png", sysb + L"button_max_highlightbackground.png", sysb + L"button_max_pushedbackground.png"},
        {IDC_MAIN_MIN, L"", sysb + L"button_min_normalbackground.png", sysb + L"button_min_highlightbackground.png", sysb + L"button_min_pushedbackground.png"},
    };
    for (int i = 0; i < 16; ++i) {
        const Def& d = defs[i];
        // The 10 by 10 rectangle is only a placeholder; LayoutControls sets the real place and
        // size by control id.
        m_btn[i].Create(d.text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 10, 10), this, d.id);
        // The call-list entry has empty picture names, so it gets no background here and receives
        // a logo picture after the loop instead.
        if (!d.normal.IsEmpty()) m_btn[i].SetBackgroundImage(d.normal, d.hover, d.pressed);
        m_btn[i].SetTextColor(RGB(98, 98, 98), RGB(14, 149, 217), RGB(14, 149, 217), RGB(14, 149, 217), RGB(190, 190, 190));
    }
    CVelBtn& call = m_btn[9];
    call.SetLogoImage(L"\\mainframe\\skin\\call\\phone.png");
    m_btn[4].SetButtonTip(L"在线咨询QQ客服");
    m_btn[12].SetButtonTip(L"查看我的消息");
    // With a cloud account set, DrawMainFrame paints the account name in the same corner of the
    // status bar, so the login button must not cover it.
    if (!m_strCloudUser.IsEmpty()) m_btn[2].ShowWindow(SW_HIDE);
}

void CVelMainDlg::LayoutControls()
{
    // Nothing is placed until the short-cut bar exists, so size messages that arrive earlier have
    // no effect and a layout is needed once the bar has been created.
    if (!m_pShortCutBar || !m_pShortCutBar->IsWindow()) return;
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width(), H = rc.Height();
    const bool maker = CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"USECUSTOMERCONFIG", L"0") == L"0";
    // An id without a control is skipped, so the layout can run before optional children exist.
    // SWP_NOCOPYBITS discards the old pixels, so a moved button is redrawn and does not carry the
    // background along.
    auto place = [&](UINT id, int x, int y, int w, int h) {
        if (CWnd* c = GetDlgItem(static_cast<int>(id)))
            c->SetWindowPos(nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    };
    // Caption band, right to left.
    const UINT band[] = {IDC_MAIN_HELP, IDC_MAIN_FEEDBACK, IDC_MAIN_SETTINGS, IDC_MAIN_SKIN, IDC_MAIN_USERCENTER,
                         IDC_MAIN_WEB, IDC_MAIN_HOME};
    // Each button is placed to the left of the previous one. For W = 1000 the help button spans
    // 697 to 752, feedback starts at 642, settings at 587, skin at 532, the wider user centre at
    // 451, the forum at 396 and home at 341.
    int right = W - 248;
    for (UINT id : band) {
        const int w = id == IDC_MAIN_USERCENTER ? 81 : 55;
        const bool service = id == IDC_MAIN_WEB || id == IDC_MAIN_HOME;
        if (service && !maker) {
            // A hidden service button is shrunk to nothing and right is not moved, so it takes no
            // room in the row.
            place(id, right, 0, 0, 0);
            continue;
        }
        place(id, right - w, 0, w, 24);
        right -= w;
    }
    place(IDC_MAIN_SYSMENU, W - 138, 0, 31, 23);
    place(IDC_MAIN_MIN, W - 107, 0, 31, 23);
    place(IDC_MAIN_MAX, W - 76, 0, 31, 23);
    place(IDC_MAIN_CLOSE, W - 45, 0, 45, 23);
    // The bar fills the height between the title band and the 26-pixel status bar: 490 for H =
    // 620. The lower bound of 0 keeps a very small window from giving a negative height.
    m_pShortCutBar->SetWindowPos(nullptr, 0, 104, 27, std::max(0, H - 26 - 104), SWP_NOZORDER | SWP_NOACTIVATE);
    // The width stops one pixel short of the right edge, which leaves the painted border visible.
    if (m_tabCtrl.IsWindow()) m_tabCtrl.SetWindowPos(nullptr, 27, 104, std::max(0, W - 1 - 27), 24, SWP_NOZORDER | SWP_NOACTIVATE);
    const int bar = H - 26;
    place(IDC_MAIN_CLOUDLOGIN, 32, bar + 2, 99, 22);
    // These client coordinates serve the painting of the account name, its hover colour and the
    // click on it, so all three follow the layout.
    m_rcAccount = CRect(17, bar, 146, H);
    place(IDC_MAIN_MESSAGE, 150, bar + 4, 23, 18);
    place(IDC_MAIN_CALLLIST, W - 80 - 5, bar + 2, 80, 22);
    place(IDC_MAIN_CHAT, W - 80 - 5 - 75 - 5, bar + 2, 75, 22);
    // Zero size keeps this button out of sight, though OnCommand still handles its id together
    // with the home button's.
    place(IDC_MAIN_WEBSITE, 0, 0, 0, 0);
    place(IDC_MAIN_BROADCAST, 175, bar, maker ? 430 : 0, maker ? 26 : 0);
    LayoutModuleButtons();
}

void CVelMainDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    LayoutControls();
    // The whole client area is repainted because the border, the logo and the status line depend
    // on its size. No erase is asked for, as OnPaint covers everything.
    Invalidate(FALSE);
}

void CVelMainDlg::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    CDialog::OnGetMinMaxInfo(lpMMI);
    lpMMI->ptMinTrackSize.x = 880;
    lpMMI->ptMinTrackSize.y = 620;
}

// --- painting ------------------------------------------------------------------

CString CVelMainDlg::CaptionText() const
{
    CString text;
    GetWindowText(text);
    // Unless the customer setting is "1", the operator is added after a space: title "A" and user
    // "B" give "A 【B】". A user text that is empty or contains "null" adds only the space.
    if (CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"USECUSTOMERCONFIG", L"0") != L"1") {
        const CString user = CUtil::GetMemoryValue(L"_CURUSERNAME");
        text += L" ";
        if (!user.IsEmpty() && user.Find(L"null") < 0) text += L"【" + user + L"】";
    }
    return text;
}

// Reporting the background as erased prevents flicker; DrawMainFrame fills the full client area
// itself before it draws anything else.
BOOL CVelMainDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CVelMainDlg::OnPaint()
{
    // The paint DC comes before the minimised check because creating it validates the window;
    // returning without it would make Windows send WM_PAINT again and again.
    CPaintDC dc(this);
    if (IsIconic()) return;
    CRect rc;
    GetClientRect(&rc);
    {
        // The inner block ends the buffer's life while dc is still valid and before the window
        // region is set.
        CMemDC mem(&dc, rc);
        DrawMainFrame(&mem);
    }
    CUtil::SetWindowRgnByPixel(m_hWnd, 4, 4);
}

// Paints from back to front: fill, title picture, logo, border, then texts. The order matters
// because the fill and the stretched picture cover what lies beneath them.
void CVelMainDlg::DrawMainFrame(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    const HDC hdc = pDC->GetSafeHdc();
    pDC->FillSolidRect(&rc, RGB(248, 249, 254));
    // Title band.
    if (m_nTitleBg >= 0 && m_nTitleBg <= 8) {
        CString key;
        // The index counts from 0 and the file names from 1, so index 6 loads TopicMaps-7.png. An
        // index outside 0 to 8, or a picture that is not valid, leaves the plain fill colour.
        key.Format(L"\\mainframe\\skin\\title_bk\\TopicMaps-%d.png", m_nTitleBg + 1);
        CVelImage* img = CVelImageMgr::GetInstance()->GetImage(key);
        if (img && img->IsValid())
            img->StretchBlt(hdc, 0, 0, rc.Width(), kTitleBand, 0, 0, img->GetWidth(), std::min(100, img->GetHeight()));
    }
    // Main logo at the right of the band.
    if (CVelImage* logo = CVelImageMgr::GetInstance()->GetImage(m_strMainLogo); logo && logo->IsValid()) {
        const int w = logo->GetWidth(), h = logo->GetHeight();
        // The logo is centred in the part of the band below y 25: a height of 40 gives 25 + (80 -
        // 40) / 2 = 45.
        const int top = 25 + (kTitleBand - 25 - h) / 2;
        // The mouse handlers use this rectangle as the click area for the home page, so it is
        // stored along with the painting. Without a valid logo picture it keeps its former value.
        m_rcLogo = CRect(rc.right - 20 - w, top, rc.right - 20, top + h);
        logo->Draw(hdc, m_rcLogo);
    }
    // Border and status bar line.
    CPen pen(PS_SOLID, 1, kBorder);
    CPen* oldPen = pDC->SelectObject(&pen);
    // The null brush makes RoundRect draw only the outline; a filling brush would paint over the
    // band and the logo.
    CBrush* oldBrush = static_cast<CBrush*>(pDC->SelectStockObject(NULL_BRUSH));
    pDC->RoundRect(rc.left, rc.top, rc.right, rc.bottom, 5, 5);
    // The line lies one row above the status bar: for a height of 620 it is drawn at 593 and the
    // bar starts at 594.
    pDC->MoveTo(rc.left, rc.bottom - 27);
    pDC->LineTo(rc.right, rc.bottom - 27);
    pDC->SelectObject(oldBrush);
    // The local pen must be out of the DC before it is destroyed at the end of the function, since
    // GDI does not delete a selected object.
    pDC->SelectObject(oldPen);

    // The font is made at the first painting and kept, so a later change of m_strCaptionFont shows
    // only after the font has been deleted.
    if (!m_fontCaption.GetSafeHandle())
        m_fontCaption.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, m_strCaptionFont);
    CFont* oldFont = pDC->SelectObject(&m_fontCaption);
    pDC->SetBkMode(TRANSPARENT);
    // Caption.
    CRect caption(15, 1, 315, 21);
    pDC->SetTextColor(RGB(253, 253, 253));
    pDC->DrawText(CaptionText(), &caption, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    // Account area of the status bar.
    if (!m_strCloudUser.IsEmpty()) {
        const int W = m_rcAccount.Width();
        const int w = pDC->GetTextExtent(m_strCloudUser).cx;
        // The name is centred with 15 pixels kept for the picture on its left. In the 129-pixel
        // area starting at 17, a 60-pixel name starts at 17 + 27 + 15 = 59 and its picture at 42.
        // A name wider than 114 starts at 32 and is cut with an ellipsis.
        const int x = m_rcAccount.left + (w > W - 15 ? 15 : (W - w - 15) / 2 + 15);
        CRect text(x, m_rcAccount.top, m_rcAccount.right, m_rcAccount.bottom);
        pDC->SetTextColor(m_bAccountHover ? RGB(14, 149, 217) : RGB(98, 98, 98));
        pDC->DrawText(m_strCloudUser, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        if (CVelImage* pic = CVelImageMgr::GetInstance()->GetImage(m_strUserPic); pic && pic->IsValid())
            pic->Draw(hdc, x - 17, m_rcAccount.top + 4, pic->GetWidth(), pic->GetHeight());
    }
    pDC->SelectObject(oldFont);
}

// --- frame behaviour -----------------------------------------------------------

LRESULT CVelMainDlg::OnNcHitTest(CPoint point)
{
    // The borderless window gets its resize edges from these answers. While maximised it skips
    // them, so it cannot be resized by its edges.
    if (!m_bMaximized) {
        CPoint pt = point;
        ScreenToClient(&pt);
        CRect rc;
        GetClientRect(&rc);
        const int W = rc.Width(), H = rc.Height();
        // The sides are tested before top and bottom so that the corners win. For H = 620, the
        // left edge gives the top corner up to y 6, the side from 7 to 613 and the bottom corner
        // from 614.
        if (pt.x <= 2) return pt.y <= 6 ? HTTOPLEFT : (pt.y < H - 6 ? HTLEFT : HTBOTTOMLEFT);
        if (pt.x >= W - 2) return pt.y <= 2 ? HTTOPRIGHT : (pt.y < H - 6 ? HTRIGHT : HTBOTTOMRIGHT);
        if (pt.y <= 2) return HTTOP;
        if (pt.y >= H - 2) return HTBOTTOM;
    }
    return CDialog::OnNcHitTest(point);
}

void CVelMainDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    // A press on the bare client area is turned into a press on a caption, which lets Windows move
    // the window. The logo and the account area are left out so that their release reaches
    // OnLButtonUp as a click, and a maximised window is not dragged.
    if (!m_bMaximized && !m_rcLogo.PtInRect(point) && !m_rcAccount.PtInRect(point)) {
        CPoint screen = point;
        ClientToScreen(&screen);
        // WM_NCLBUTTONDOWN carries screen coordinates, hence the conversion. Posting lets this
        // handler finish before the move loop starts.
        PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
    }
    m_bPressed = 1;
    CDialog::OnLButtonDown(nFlags, point);
}

void CVelMainDlg::OnLButtonUp(UINT nFlags, CPoint point)
{
    // A release counts as a click only after a press was seen here, and it is the release point
    // that decides between logo and account.
    if (m_bPressed) {
        if (m_rcLogo.PtInRect(point)) {
            SendMessage(WM_COMMAND, IDC_MAIN_HOME, 0);
        } else if (m_rcAccount.PtInRect(point)) {
            // On an extension (_ISCLIENT is "1") the account page is not opened and a tip explains
            // why.
            if (CUtil::GetMemoryValue(L"_ISCLIENT") != L"1") OpenFunction(L"FXTSZ01", 1);
            else ShowTip(L"为保护数据，分机不能随意切换云账号！");
        }
    }
    m_bPressed = 0;
    CDialog::OnLButtonUp(nFlags, point);
}

void CVelMainDlg::OnMouseMove(UINT nFlags, CPoint point)
{
    // A TME_LEAVE request is good for one WM_MOUSELEAVE only. The flag avoids asking at each move,
    // and OnMouseLeave clears it so that the next entry asks again.
    if (!m_bTracking) {
        TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&t);
        m_bTracking = 1;
    }
    if (m_rcLogo.PtInRect(point)) ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    if (m_rcAccount.PtInRect(point)) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        m_bAccountHover = 1;
        InvalidateRect(&m_rcAccount, FALSE);
    }
    CDialog::OnMouseMove(nFlags, point);
}

void CVelMainDlg::OnMouseLeave()
{
    m_bTracking = 0;
    m_bAccountHover = 0;
    if (!m_strCloudUser.IsEmpty()) InvalidateRect(&m_rcAccount, FALSE);
    CDialog::OnMouseLeave();
}

void CVelMainDlg::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // Only the upper 80 pixels react, so a double click lower in the client area does not change
    // the size.
    if (point.y < 80) ToggleMaximize();
    CDialog::OnLButtonDblClk(nFlags, point);
}

// Maximising is done by hand, so m_bMaximized is the state to ask, not the system's zoomed state.
// Hit-testing and dragging depend on it, and button 14 changes its pictures with it.
void CVelMainDlg::ToggleMaximize()
{
    const CString sysb(kSys);
    if (m_bMaximized) {
        MoveWindow(&m_rcNormal);
        m_bMaximized = FALSE;
        m_btn[14].SetBackgroundImage(sysb + L"button_max_normalbackground.png", sysb + L"button_max_highlightbackground.png",
                                     sysb + L"button_max_pushedbackground.png");
    } else {
        // The rectangle must be taken before the window moves, as it is what the next toggle
        // restores.
        GetWindowRect(&m_rcNormal);
        RECT work{};
        ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
        // The window reaches 2 pixels past the work area on each side, which puts the painted
        // border out of view: a work area of 1920 by 1040 at 0,0 gives a window of 1924 by 1044 at
        // -2,-2.
        MoveWindow(work.left - 2, work.top - 2, (work.right - work.left) + 4, (work.bottom - work.top) + 4);
        m_bMaximized = TRUE;
        m_btn[14].SetBackgroundImage(sysb + L"button_restore_normal.png", sysb + L"button_restore_highlightbackground.png",
                                     sysb + L"button_restore_pushedbackground.png");
    }
}

void CVelMainDlg::SelectTitleBackground(int nIndex)
{
    // Choosing the current background again neither repaints nor writes the settings file.
    if (nIndex == m_nTitleBg) return;
    m_nTitleBg = nIndex;
    CRect band(0, 0, 0, kTitleBand);
    CRect rc;
    GetClientRect(&rc);
    band.right = rc.right;
    InvalidateRect(&band, FALSE);
    CString v;
    v.Format(L"%d", nIndex);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"TopMostBg", v);
}

// --- commands --------------------------------------------------------------------

void CVelMainDlg::OnCloseCommand()
{
    // Logged before the question, so a close that the user turns into a synchronisation is
    // recorded too.
    AddEventLog(L"93");
    // Packets wait in every program folder; only a shop that synchronises
    // (a cloud account and a shop name) has anything to lose by closing.
    const bool syncing = !m_strCloudUser.IsEmpty() &&
                         !CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"").IsEmpty();
    // The last saves' packets may still be on their way into the folder.
    if (syncing) vel::packet::AwaitOutboxFiles();
    CFileFind find;
    // One matching file is enough to ask; the packets are neither opened nor counted. Without
    // synchronisation the folder is not searched at all.
    const BOOL waiting = syncing && find.FindFile(m_strAppPath + L"\\CSDataUp\\*.json");
    find.Close();
    // Only the answer 1 keeps the window open; any other result goes on to close it.
    if (waiting && AskQuestion(L"还有数据没有同步，是否立即同步？", this) == 1) {
        // The page opened now lists the packets; one open already is asked
        // to synchronise them. The window stays open.
        const bool wasOpen = m_tabCtrl.GetTabPage(L"SYNC") != nullptr;
        // wasOpen has to be read before this call, because afterwards a page found under SYNC
        // could be either the old or the new one.
        OpenFunction(L"SYNC", 1);
        if (wasOpen)
            if (auto* page = dynamic_cast<CDataDoSyncDlg*>(m_tabCtrl.GetTabPage(L"SYNC"))) page->SyncNow();
        return;
    }
    EndDialog(IDCANCEL);
}

// The desktop session's end or a stop by signal asks nothing: nobody may be
// there to answer, and the system kills a program that waits.
void CVelMainDlg::OnEndSession()
{
    AddEventLog(L"93");
    // A welcome page, login or question open on top would keep its own loop
    // running after the main window's ends.
    vel::ui::EndModalLoops();
    EndDialog(IDCANCEL);
}

void CVelMainDlg::OnSysMenuButton()
{
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_SYS_SETTINGS, L"系统设置");
    menu.AppendMenu(MF_STRING, ID_SYS_LOCK, L"锁定屏幕");
    menu.AppendMenu(MF_STRING, ID_SYS_WELCOME, L"欢迎界面...");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, ID_SYS_PHONEBOX, L"打开来电弹屏设备");
    menu.AppendMenu(MF_STRING, ID_SYS_UPDATE, L"检查升级");
    menu.AppendMenu(MF_STRING, ID_SYS_ABOUT, L"关于...");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, ID_SYS_RESTART, L"重启Brenmora");
    CRect rc;
    m_btn[5].GetWindowRect(&rc);
    // The skin is switched on for this one menu and must be switched off again after it closes, so
    // the two calls belong together.
    CMenuMgr::GetInstance()->EnableSkinMenu(1, menu, m_hWnd);
    // Without TPM_RETURNCMD the chosen item arrives as a WM_COMMAND for this window, not as a
    // return value.
    menu.TrackPopupMenu(TPM_LEFTALIGN, rc.left, rc.bottom, this);
    menu.DestroyMenu();
    CMenuMgr::GetInstance()->EnableSkinMenu(0, nullptr, m_hWnd);
}

void CVelMainDlg::OnUserCenter()
{
    if (!m_strCloudUser.IsEmpty()) {
        // The user centre of the statistics key, signed on with the account.
        CString user, psw;
        {
            // Both texts are copied under one lock so that name and password belong together, and
            // the lock is released before the call below so that no worker waits for it.
            std::lock_guard<std::mutex> lock(m_hostTextsLock);
            user = m_strCloudUser;
            psw = m_strCloudPsw;
        }
        CHttpHelper::LoginAndGotoUrl(user, psw, L"userCenter|key=sjtj");
        return;
    }
    ShowTip(L"您还未注册Brenmora云账号，请先注册新用户。");
    // The cloud-login button sends the same sub-code 102 with lParam 0; here it is 1, following
    // the tip that asks the user to register first.
    SendMessage(WM_VEL_OPENFUNCMSG, 102, 1);
}

void CVelMainDlg::OnOnlineChat()
{
    // The maker's number is the default. Under a customer configuration CUSTOMERQQ replaces it,
    // even when that entry is empty.
    CString qq = kVelMainDlgFrameMakerQQ;
    if (CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"USECUSTOMERCONFIG", L"0") == L"1")
        qq = CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"CUSTOMERQQ", L"");
    CString link;
    link.Format(L"tencent://message/?uin=%s&Site=%s&Menu=yes", qq.GetString(), kVelMainDlgFrameMakerSite);
    ::ShellExecute(m_hWnd, L"open", link, nullptr, nullptr, SW_SHOWNORMAL);
}

BOOL CVelMainDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only the low word is looked at, so the notification code in the high word plays no part. Ids
    // not listed here go on to the base class.
    const UINT id = LOWORD(wParam);
    switch (id) {
    case IDC_MAIN_MIN: ShowWindow(SW_SHOWMINIMIZED); return TRUE;
    case IDC_MAIN_SETTINGS:
        // The lParam is a pointer to the name of the settings page to show. Both names are
        // literals, so the pointer stays valid; an extension gets the print templates and other
        // machines the company information.
        SendMessage(WM_VEL_OPENFUNCMSG, 503,
                    reinterpret_cast<LPARAM>(CUtil::GetMemoryValue(L"_ISCLIENT") == L"1" ? L"打印模板" : L"公司信息"));
        return TRUE;
    case IDC_MAIN_FEEDBACK: OpenFunction(L"FGNFK01", 1); return TRUE;
    // The cloud login dialog, in login mode.
    case IDC_MAIN_CLOUDLOGIN: SendMessage(WM_VEL_OPENFUNCMSG, 102, 0); return TRUE;
    case IDC_MAIN_MESSAGE: OnMsgButton(); return TRUE;
    case IDC_MAIN_SKIN:
        // Without a registered hook the skin button does nothing, but the command still counts as
        // handled.
        if (auto it = Hooks().find(IDC_MAIN_SKIN); it != Hooks().end()) it->second(this);
        return TRUE;
    case IDC_MAIN_HOME:
    case IDC_MAIN_WEB:
    case IDC_MAIN_WEBSITE: {
        CString site = kVelMainDlgFrameMakerSite;
        // The forum button keeps the maker's site under any configuration. Home and website, and a
        // click on the logo, use CUSTOMERHOME when the customer setting is "1"; trimming makes an
        // entry of blanks count as empty, so it falls back to the maker's site.
        if (id != IDC_MAIN_WEB && CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"USECUSTOMERCONFIG", L"0") == L"1") {
            CString home = CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"CUSTOMERHOME", L"");
            home.TrimRight();
            if (!home.IsEmpty()) site = home;
        }
        CHttpHelper::OpenUrl(site);
        return TRUE;
    }
    default: break;
    }
    return CDialog::OnCommand(wParam, lParam);
}
