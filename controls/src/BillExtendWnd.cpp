/*
 * Builds a popup panel of input rows from a JSON array and gives the edited values back in the
 * same JSON shape. SetJsonVal keeps the text and makes one item per element, each owning its
 * caption, its input and, for fees, an account picker. The other methods parse the kept text again
 * and pair its elements with the items by FieldKey. The panel window must exist before a build,
 * since the controls are its children. Confirming, or clicking a row's button, reports to the
 * owner window through a synchronous message.
 */
#include "BillExtendWnd.h"

#include "JsonHelper.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "SkinWindowClass.h"
#include "Util.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

#include <cwchar>

namespace {

const wchar_t kBillExtendWndClass[] = L"CBillExtendWnd";
// Shared by all panels and never reset, so a rebuild gives its controls new ids; clicks are
// matched by window handle instead.
UINT g_billExtendWndNextId = 5000;

// Accepts JSON strings only: a missing key, a non-object or a bare number gives the default, so
// "DecimalDot": 3 without quotes reads as the default and "3" as itself.
CString Text(const Json::Value& item, const char* key, const wchar_t* def = L"")
{
    if (!item.isObject() || !item.isMember(key) || !item[key].isString()) return def;
    return CString(item[key].asString());
}

// Gives the first element with this key, or null. The pointer leads into arr, so it is good only
// while arr lives unchanged.
const Json::Value* FindItem(const Json::Value& arr, const CString& key)
{
    if (!arr.isArray()) return nullptr;
    for (const Json::Value& v : arr)
        if (Text(v, "FieldKey") == key) return &v;
    return nullptr;
}

// Builds the format first, then applies it: 0 with 3 decimals goes through "%.3lf" to "0.000". A
// negative count falls back to 2.
CString Decimals(double v, int decimals)
{
    CString fmt, out;
    fmt.Format(L"%%.%dlf", decimals < 0 ? 2 : decimals);
    out.Format(fmt, v);
    return out;
}

// Text without leading digits gives 0, so an empty DecimalDot means no decimals, while an absent
// one gets the caller's default.
int ToInt(const CString& s) { return static_cast<int>(std::wcstol(s, nullptr, 10)); }

} // namespace

// Controls are held by a base pointer, so kind decides the cast and has to match the class that
// Make created. Other kinds are left alone.
void CBillExtendWnd::SetInputText(Control& c, const CString& text)
{
    if (c.kind == K_TEXT) static_cast<CVelEdit*>(c.wnd.get())->SetWindowTextW(text);
    else if (c.kind == K_NUMBER) static_cast<CVelNumberEdit*>(c.wnd.get())->SetWindowTextW(text);
}

CBillExtendWnd::CBillExtendWnd()
{
    // Create names this class, so it has to be registered by then.
    vel::skin::RegisterSkinClass(kBillExtendWndClass);
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, GB2312_CHARSET, 0, 0, 0, FF_SWISS, L"宋体");
    m_frame.CreateSolidBrush(RGB(198, 190, 177));
}

CBillExtendWnd::~CBillExtendWnd()
{
    if (m_hWnd) DestroyWindow();
    // Destroying the window has already freed the controls through OnDestroy; this call serves a
    // panel without a window and does nothing the second time. The font goes after the controls
    // because they all draw with it.
    FreeControls();
    m_font.DeleteObject();
    m_frame.DeleteObject();
}

// The window starts hidden and with no size; ShowExtendWnd gives it both. Without a parent there
// is no owner to notify, and the messages are skipped. Returns 1 on success and 0 on failure.
int CBillExtendWnd::Create(CString title, CWnd* parent, UINT)
{
    m_hOwner = parent ? parent->m_hWnd : nullptr;
    m_strTitle = title;
    return CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kBillExtendWndClass, title, WS_POPUP, 0, 0, 0, 0, m_hOwner, nullptr) ? 1 : 0;
}

CBillExtendWnd::Kind CBillExtendWnd::KindOf(const CString& type)
{
    if (type == L"标签") return K_LABEL;
    if (type == L"文本") return K_TEXT;
    if (type == L"日期") return K_DATE;
    if (type == L"小数") return K_NUMBER;
    if (type == L"按钮") return K_BUTTON;
    if (type == L"左按钮") return K_LEFTBUTTON;
    if (type == L"账户") return K_ACCOUNT;
    // An unknown type still gets an entry in its row, but one with a null window, which is why
    // later loops test the pointer or the kind first.
    return K_NONE;
}

// Creates one child control at a placeholder size, which OnSize later replaces. The decimals
// argument matters only for numbers, where a negative count makes a disabled box.
CBillExtendWnd::Control CBillExtendWnd::Make(Kind kind, const CString& text, int decimals)
{
    const UINT id = g_billExtendWndNextId++;
    const CRect rc(0, 0, 10, 10);
    const DWORD style = WS_CHILD | WS_VISIBLE;
    Control c{kind, nullptr};
    switch (kind) {
    case K_LABEL: {
        auto w = std::make_unique<CVelStatic>();
        w->Create(text, style, rc, this, id);
        w->SetTextFont(&m_font);
        w->SetWindowTextW(text);
        c.wnd = std::move(w);
        break;
    }
    case K_TEXT: {
        auto w = std::make_unique<CVelEdit>();
        w->CreateEx(WS_EX_CLIENTEDGE, L"Edit", L"", style | WS_TABSTOP | ES_AUTOHSCROLL, rc, this, id);
        w->SetWindowTextW(text);
        c.wnd = std::move(w);
        break;
    }
    case K_DATE: {
        auto w = std::make_unique<CVelDateTime>();
        w->CreateEx(WS_EX_CLIENTEDGE, L"SysDateTimePick32", L"", style | WS_TABSTOP, rc, this, id);
        // An empty date is shown as the present moment, here and wherever a date is set later.
        w->SetTime(text.IsEmpty() ? COleDateTime::GetCurrentTime() : CUtil::CString2COleDateTime(text));
        c.wnd = std::move(w);
        break;
    }
    case K_NUMBER: {
        auto w = std::make_unique<CVelNumberEdit>();
        w->CreateEx(WS_EX_CLIENTEDGE, L"Edit", L"", style | WS_TABSTOP | ES_RIGHT | ES_AUTOHSCROLL, rc, this, id);
        if (decimals >= 0) w->SetDecimalDigits(static_cast<unsigned>(decimals));
        w->SetWindowTextW(text);
        // Disabled rather than read-only, so ShowExtendWnd passes it over when it looks for a box
        // to focus, and ClearData keeps its text.
        if (decimals < 0) w->EnableWindow(FALSE);
        c.wnd = std::move(w);
        break;
    }
    case K_BUTTON:
    case K_LEFTBUTTON: {
        auto w = std::make_unique<CVelBtn>();
        w->Create(text, style | WS_TABSTOP, rc, this, id);
        w->SetWindowTextW(text);
        if (kind == K_LEFTBUTTON)
            w->SetBackgroundImage(L"\\images\\toolbar\\more_left_normal.png", L"\\images\\toolbar\\more_left_on.png",
                                  L"\\images\\toolbar\\more_left_press.png", L"", L"");
        c.wnd = std::move(w);
        break;
    }
    case K_ACCOUNT: {
        auto w = std::make_unique<CVelSelectWnd>();
        w->Create(this, id, 5, 1);
        // The picker gets the list known at this moment, so accounts should be set before the
        // build or applied afterwards with SetAccoutArr.
        w->SetListData(m_accounts);
        w->SetWindowTextW(text);
        c.wnd = std::move(w);
        break;
    }
    case K_NONE: break;
    }
    if (c.wnd && c.wnd->m_hWnd) c.wnd->SetFont(&m_font);
    return c;
}

// Each window is destroyed while its C++ object still exists, and only then are the objects
// released. Calling it again is harmless, as the items and both buttons are gone by then. Pointers
// handed out by ItemControls, OkButton and ClearButton end here.
void CBillExtendWnd::FreeControls()
{
    for (Item& item : m_items)
        for (Control& c : item.controls)
            if (c.wnd && c.wnd->m_hWnd) c.wnd->DestroyWindow();
    m_items.clear();
    for (auto* b : {&m_ok, &m_clear})
        if (*b && (*b)->m_hWnd) (*b)->DestroyWindow();
    m_ok.reset();
    m_clear.reset();
}

Json::Value CBillExtendWnd::Parsed() const { return CJsonHelper::ParseJsonData(m_strJson); }

// With build set, all controls are thrown away and made anew; otherwise the existing ones just
// take new values. The text is stored in both cases, because reading, clearing and summing all go
// back to it.
void CBillExtendWnd::SetJsonVal(CString json, bool build)
{
    m_strJson = json;
    const Json::Value arr = Parsed();
    if (build) {
        FreeControls();
        m_bFee = 0;
        Control ok = Make(K_BUTTON, L"确定", 0);
        static_cast<CVelBtn*>(ok.wnd.get())->SetRedBtn(1);
        m_ok = std::move(ok.wnd);
        m_clear = Make(K_BUTTON, L"清空", 0).wnd;
        // The two bottom buttons are made before this test, so a panel whose text is no array
        // still has them.
        if (!arr.isArray()) return;
        for (const Json::Value& v : arr) {
            Item item;
            item.key = Text(v, "FieldKey");
            item.type = Text(v, "DataType");
            item.caption = Text(v, "Caption");
            item.value = Text(v, "Value");
            item.fee = Text(v, "IsFee", L"0") == L"1";
            const int dot = ToInt(Text(v, "DecimalDot", L"2"));
            // The caption comes first and the input second. GetExtendValue and OnSize both depend
            // on that order.
            item.controls.push_back(Make(Text(v, "BtnStatic", L"0") == L"1" ? K_LEFTBUTTON : K_LABEL, item.caption, 0));
            item.controls.push_back(Make(KindOf(item.type), item.value, dot));
            if (item.fee) {
                // One fee row is enough to widen the whole panel and to make Confirm send a sum.
                m_bFee = 1;
                item.controls.push_back(Make(K_ACCOUNT, Text(v, "AccoutName"), 0));
                if (m_bReadOnly) item.controls.back().wnd->EnableWindow(FALSE);
            }
            if (m_bReadOnly)
                for (Control& c : item.controls)
                    if (c.kind == K_TEXT || c.kind == K_NUMBER) static_cast<CEdit*>(c.wnd.get())->SetReadOnly(TRUE);
            m_items.push_back(std::move(item));
        }
        // Rebuilding does not change the window's size, so no size message would come and the new
        // controls would stay at 10 by 10 in the corner.
        if (m_hWnd) {
            CRect rc;
            GetClientRect(&rc);
            OnSize(0, rc.Width(), rc.Height());
        }
        return;
    }
    for (Item& item : m_items) {
        const Json::Value* v = FindItem(arr, item.key);
        // A row whose key is absent from the new text keeps what it shows. A row that is found but
        // has no string under Value is emptied, or set to the present time if it is a date.
        if (!v) continue;
        for (Control& c : item.controls) {
            if (c.kind == K_TEXT || c.kind == K_NUMBER)
                SetInputText(c, Text(*v, "Value"));
            else if (c.kind == K_DATE) {
                const CString d = Text(*v, "Value");
                static_cast<CVelDateTime*>(c.wnd.get())
                    ->SetTime(d.IsEmpty() ? COleDateTime::GetCurrentTime() : CUtil::CString2COleDateTime(d));
            } else if (c.kind == K_ACCOUNT)
                static_cast<CVelSelectWnd*>(c.wnd.get())->SetWindowTextW(Text(*v, "AccoutName"));
        }
    }
}

// Places the panel, then shows or hides it. Returns 1 when shown and 0 when there is no text or
// the array is empty.
int CBillExtendWnd::ShowExtendWnd(CPoint point, int placement)
{
    m_bLeaveHide = 0;
    const int width = m_bFee ? 350 : 250;
    // Leaves 40 pixels above the rows for the title and 40 below for the buttons. Five rows give
    // 230: each takes 28 pixels, so they end at 180, and the buttons start at 196.
    const int height = 30 * static_cast<int>(m_items.size()) + 80;
    const bool show = !m_strJson.IsEmpty() && !(Parsed().isArray() && Parsed().empty());
    CRect now;
    GetWindowRect(&now);
    int x = now.left, y = now.top;
    // A point of 0,0 asks for the centre of the main window. Otherwise placement 1 puts the panel
    // left of the point, 2 above it, and 4 or 8 with its top left corner on it; other values leave
    // it where it is.
    if (point.x == 0 && point.y == 0) {
        CRect main(0, 0, 0, 0);
        if (HWND h = CUtil::GetVelMainDlgHwnd(); ::IsWindow(h)) ::GetWindowRect(h, &main);
        x = main.left + (main.Width() - width) / 2;
        y = main.top + (main.Height() - height) / 2;
    } else if (placement == 1) {
        x = point.x - width;
        y = point.y;
    } else if (placement == 2) {
        x = point.x;
        y = point.y - height;
    } else if (placement == 4 || placement == 8) {
        x = point.x;
        y = point.y;
    }
    SetWindowPos(nullptr, x, y, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    if (!show) return 0;
    // The panel is shown without being activated, so focus is given by hand to the first enabled
    // input.
    for (Item& item : m_items)
        for (Control& c : item.controls)
            if ((c.kind == K_TEXT || c.kind == K_NUMBER || c.kind == K_DATE) && c.wnd->IsWindowEnabled()) {
                c.wnd->SetFocus();
                return 1;
            }
    return 1;
}

// Starts from the kept text and overwrites only the values, so all other members of each element
// come back as they were supplied.
Json::Value CBillExtendWnd::GetExtendValue()
{
    Json::Value arr = Parsed();
    if (!arr.isArray()) return arr;
    for (Item& item : m_items) {
        Json::Value* v = nullptr;
        for (Json::Value& a : arr)
            if (Text(a, "FieldKey") == item.key) {
                v = &a;
                break;
            }
        if (!v) continue;
        for (Control& c : item.controls) {
            // The caption blanks Value first and the input after it writes the real one: a number
            // row goes from "" to "12.50". A row with nothing but captions or buttons ends up
            // empty.
            if (c.kind == K_LABEL || c.kind == K_BUTTON || c.kind == K_LEFTBUTTON) {
                (*v)["Value"] = "";
            } else if (c.kind == K_TEXT || c.kind == K_NUMBER) {
                CString t;
                c.wnd->GetWindowText(t);
                (*v)["Value"] = t.ToUtf8();
            } else if (c.kind == K_DATE) {
                COleDateTime d;
                static_cast<CVelDateTime*>(c.wnd.get())->GetTime(d);
                (*v)["Value"] = CUtil::COleDateTime2CString(d).ToUtf8();
            } else if (c.kind == K_ACCOUNT) {
                CString t;
                static_cast<CVelSelectWnd*>(c.wnd.get())->GetWindowTextW(t);
                (*v)["AccoutName"] = t.ToUtf8();
                break;
            }
        }
    }
    return arr;
}

void CBillExtendWnd::SetAccoutArr(const CStringArray& rows, bool apply)
{
    // The list is kept even when it is not applied, for pickers made by the next build. Applying
    // it also moves every existing picker to the first account, dropping the earlier choice.
    m_accounts.RemoveAll();
    m_accounts.Append(rows);
    if (!apply) return;
    for (Item& item : m_items)
        for (Control& c : item.controls)
            if (c.kind == K_ACCOUNT) {
                auto* s = static_cast<CVelSelectWnd*>(c.wnd.get());
                s->SetListData(m_accounts);
                s->SetSelItemByIndex(0);
            }
}

// Resets the controls only; the kept JSON text still holds the supplied values.
void CBillExtendWnd::ClearData()
{
    const Json::Value arr = Parsed();
    for (Item& item : m_items) {
        const Json::Value* v = FindItem(arr, item.key);
        const int dot = v ? ToInt(Text(*v, "DecimalDot", L"2")) : 2;
        for (Control& c : item.controls) {
            if (c.kind == K_TEXT) SetInputText(c, L"");
            else if (c.kind == K_NUMBER && dot >= 0) SetInputText(c, Decimals(0, dot));
            else if (c.kind == K_DATE) static_cast<CVelDateTime*>(c.wnd.get())->SetTime(COleDateTime::GetCurrentTime());
            else if (c.kind == K_ACCOUNT) static_cast<CVelSelectWnd*>(c.wnd.get())->SetSelItemByIndex(0);
        }
    }
}

// Adds up what the fee rows show now, not the values supplied: boxes with 12.5 and 30 give
// "42.50". An empty box counts as 0.
CString CBillExtendWnd::GetFeeSum()
{
    const Json::Value arr = Parsed();
    double sum = 0;
    for (Item& item : m_items) {
        const Json::Value* v = FindItem(arr, item.key);
        if (!v || Text(*v, "IsFee", L"0") != L"1") continue;
        for (Control& c : item.controls)
            if (c.kind == K_TEXT || c.kind == K_NUMBER) {
                CString t;
                c.wnd->GetWindowText(t);
                sum += std::wcstod(t, nullptr);
                break;
            }
    }
    CString out;
    out.Format(L"%.02lf", sum);
    return out;
}

// Changes the first row with this key and ignores an unknown one. The account flag picks between
// the row's account picker and its input, so a fee row needs two calls to set both.
void CBillExtendWnd::SetItemValue(CString key, CString value, bool account)
{
    for (Item& item : m_items) {
        if (item.key != key) continue;
        for (Control& c : item.controls) {
            if (account && c.kind == K_ACCOUNT) static_cast<CVelSelectWnd*>(c.wnd.get())->SetWindowTextW(value);
            else if (!account && (c.kind == K_TEXT || c.kind == K_NUMBER)) SetInputText(c, value);
            else if (!account && c.kind == K_DATE)
                static_cast<CVelDateTime*>(c.wnd.get())
                    ->SetTime(value.IsEmpty() ? COleDateTime::GetCurrentTime() : CUtil::CString2COleDateTime(value));
        }
        return;
    }
}

// Reads what SetItemValue writes. An empty result can mean an empty box, an unknown key or a row
// without that kind of control.
CString CBillExtendWnd::GetItemValue(CString key, bool account)
{
    for (Item& item : m_items) {
        if (item.key != key) continue;
        for (Control& c : item.controls) {
            CString t;
            if (account && c.kind == K_ACCOUNT) {
                static_cast<CVelSelectWnd*>(c.wnd.get())->GetWindowTextW(t);
                return t;
            }
            if (!account && (c.kind == K_TEXT || c.kind == K_NUMBER)) {
                c.wnd->GetWindowText(t);
                return t;
            }
            if (!account && c.kind == K_DATE) {
                COleDateTime d;
                static_cast<CVelDateTime*>(c.wnd.get())->GetTime(d);
                return CUtil::COleDateTime2CString(d);
            }
        }
        return CString();
    }
    return CString();
}

// Lists controls in row order: caption, input, then account. Rows that share a key are all
// included, and an input of unknown type appears as a null pointer. The panel keeps ownership.
std::vector<CWnd*> CBillExtendWnd::ItemControls(CString key) const
{
    std::vector<CWnd*> out;
    for (const Item& item : m_items)
        if (item.key == key)
            for (const Control& c : item.controls) out.push_back(c.wnd.get());
    return out;
}

// Null until the first build and again once the window is destroyed.
CWnd* CBillExtendWnd::OkButton() const { return m_ok.get(); }
CWnd* CBillExtendWnd::ClearButton() const { return m_clear.get(); }

void CBillExtendWnd::Confirm()
{
    ShowWindow(SW_HIDE);
    // Has to outlive the message, because the owner receives a pointer to its characters.
    // SendMessage returns only after the owner has handled it, so the owner must copy the text to
    // keep it. Without fee rows the pointer is null.
    const CString sum = GetFeeSum();
    if (m_hOwner)
        ::SendMessage(m_hOwner, MSG_NOTIFY, m_bFee ? reinterpret_cast<WPARAM>(static_cast<const wchar_t*>(sum)) : 0,
                      reinterpret_cast<LPARAM>(m_hWnd));
}

BOOL CBillExtendWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Every button the panel made answers, whatever its id.
    const HWND from = reinterpret_cast<HWND>(lParam);
    if (from && HIWORD(wParam) == BN_CLICKED) {
        if (m_ok && from == m_ok->m_hWnd) {
            Confirm();
            return TRUE;
        }
        if (m_clear && from == m_clear->m_hWnd) {
            ClearData();
            return TRUE;
        }
        for (Item& item : m_items)
            for (Control& c : item.controls)
                if ((c.kind == K_BUTTON || c.kind == K_LEFTBUTTON) && c.wnd && c.wnd->m_hWnd == from) {
                    // A copy, since the owner may rebuild the panel while handling the message,
                    // and that frees the item. For the same reason the loops are left at once
                    // afterwards.
                    const CString key = item.key;
                    if (m_hOwner)
                        ::SendMessage(m_hOwner, MSG_NOTIFY, reinterpret_cast<WPARAM>(static_cast<const wchar_t*>(key)),
                                      reinterpret_cast<LPARAM>(m_hWnd));
                    return TRUE;
                }
    }
    return CWnd::OnCommand(wParam, lParam);
}

// Painting and hit testing both use this rectangle, so they cannot drift apart. With a 16 by 16
// picture in a client area 350 wide it spans 332 to 348 across and 2 to 18 down.
CRect CBillExtendWnd::CloseRect() const
{
    CRect rc;
    GetClientRect(&rc);
    int w = 16, h = 16;
    if (CVelImage* img = CVelImageMgr::GetInstance()->GetImage(L"\\images\\editpanel\\close_normal.png");
        img && img->IsValid()) {
        w = img->GetWidth();
        h = img->GetHeight();
    }
    return CRect(rc.right - 2 - w, rc.top + 2, rc.right - 2, rc.top + 2 + h);
}

LRESULT CBillExtendWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE: {
        // The casts to short keep the sign, as coordinates left of or above the window are
        // negative and would otherwise read as large positive ones.
        const CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        const int hover = CloseRect().PtInRect(pt) ? 1 : 0;
        // Repaints only when the pointer enters or leaves the button, not on every move.
        if (hover != m_bCloseHover) {
            m_bCloseHover = hover;
            Invalidate();
        }
        break;
    }
    case WM_LBUTTONDOWN: {
        const CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        if (CloseRect().PtInRect(pt)) {
            m_bClosePressed = 1;
            Invalidate();
            return 0;
        }
        // Anywhere else drags the panel.
        ::SendMessage(m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, lParam);
        return 0;
    }
    case WM_LBUTTONUP: {
        const CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        const int was = m_bClosePressed;
        m_bClosePressed = 0;
        // Hides only if the press began on the button as well, so sliding off before letting go
        // cancels it.
        if (was && CloseRect().PtInRect(pt)) ShowWindow(SW_HIDE);
        Invalidate();
        return 0;
    }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CBillExtendWnd::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
        // Swallowed here, so Escape reaches neither the panel nor its children. Enter confirms
        // whichever child has the focus and then goes on to the base class.
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
        if (pMsg->wParam == VK_RETURN) Confirm();
    }
    return CWnd::PreTranslateMessage(pMsg);
}

// OnPaint fills the whole client area, so erasing first would only add flicker.
BOOL CBillExtendWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CBillExtendWnd::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    {
        // The inner block ends the memory device context while the paint context it was made from
        // is still open.
        CMemDC dc(&paint, client, 1);
        dc->FillSolidRect(&client, RGB(247, 243, 236));
        CFont* old = dc->SelectObject(&m_font);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(60, 60, 60));
        CString title;
        GetWindowText(title);
        CRect t(client.left + 10, client.top + 5, client.right - 30, client.top + 19);
        dc->DrawText(title, &t, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        // The panel's font must not stay selected in a context that is about to go.
        dc->SelectObject(old);
        // Pressed wins over hover, and hover over normal.
        const wchar_t* key = m_bClosePressed ? L"\\images\\editpanel\\close_press.png"
                             : m_bCloseHover ? L"\\images\\editpanel\\close_over.png"
                                             : L"\\images\\editpanel\\close_normal.png";
        if (CVelImage* img = CVelImageMgr::GetInstance()->GetImage(key); img && img->IsValid()) {
            const CRect c = CloseRect();
            img->Draw(dc->GetSafeHdc(), c.left, c.top, c.Width(), c.Height());
        }
        dc->FrameRect(&client, &m_frame);
    }
}

// Lays the rows out from the top; SetJsonVal also calls it directly after a rebuild. In a first
// row at y 40, the label sits at 42 and the input at x 105, y 40, and the next row starts at 68.
void CBillExtendWnd::OnSize(UINT, int cx, int cy)
{
    const CRect rc(0, 0, cx, cy);
    int y = 40;
    for (Item& item : m_items) {
        int x = rc.left + 10;
        Kind prev = K_NONE;
        int bottom = y;
        for (Control& c : item.controls) {
            if (!c.wnd || !c.wnd->m_hWnd) continue;
            int w, h;
            if (c.kind == K_LABEL) {
                y += 2;
                w = 90;
                h = 16;
                c.wnd->MoveWindow(x, y, w, h);
                x += w + 5;
            } else if (c.kind == K_BUTTON || c.kind == K_LEFTBUTTON) {
                CString caption;
                c.wnd->GetWindowText(caption);
                w = 12 * caption.GetLength() + 20;
                h = 24;
                // The start moves left as the caption grows, so the right edge stays at 105: two
                // characters give x 61 and width 44. Inputs after a label start at 105 too, which
                // keeps the column straight.
                x = rc.left + 85 - 12 * caption.GetLength();
                // Takes back the two pixels that the label added to centre itself, so they do not
                // add up from row to row.
                if (prev == K_LABEL) y -= 2;
                c.wnd->MoveWindow(x, y, w, h);
                x += w;
            } else {
                // A fee row fits a 100 wide input and a 120 wide account, ending at 330 of 350;
                // other rows end at 225 of 250.
                w = c.kind == K_ACCOUNT || !item.fee ? 120 : 100;
                h = 23;
                if (prev == K_LABEL) y -= 2;
                c.wnd->MoveWindow(x, y, w, h);
                x += w + 5;
            }
            bottom = y + h;
            prev = c.kind;
        }
        y = bottom + 5;
    }
    if (m_ok && m_clear) {
        if (m_bReadOnly) {
            // With nothing to clear, the confirm button takes the clear button's place in the
            // corner.
            m_ok->MoveWindow(rc.right - 70, rc.bottom - 34, 60, 24);
            m_clear->ShowWindow(SW_HIDE);
        } else {
            m_clear->MoveWindow(rc.right - 70, rc.bottom - 34, 60, 24);
            m_ok->MoveWindow(rc.right - 140, rc.bottom - 34, 60, 24);
        }
    }
    CRgn rgn;
    rgn.CreateRoundRectRgn(0, 0, cx + 1, cy + 1, 4, 4);
    // The window owns the region once it is set, so it is detached first; otherwise rgn would
    // delete it on leaving the function.
    SetWindowRgn(static_cast<HRGN>(rgn.Detach()), TRUE);
}

void CBillExtendWnd::OnDestroy()
{
    FreeControls();
    CWnd::OnDestroy();
}
