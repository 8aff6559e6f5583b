/*
 * Implements two skinned pop-up dialogs that follow one pattern: rows come from CVelMainBLL as
 * JSON, fill a list whose zero-width columns carry the keys, and a change goes back through
 * CVelMainBLL and is followed by a reload. The first opens a clicked row in an edit line and saves
 * that one field of a bill kind. The second is modeless, with a single live instance tracked in a
 * static pointer; a row's button opens a menu whose choice becomes a style number, and closing
 * hides the window after asking the main window to refresh the module. Both turn painting and
 * dragging into their own work, since the windows have no system caption.
 */
#include "FuncSetDlgs.h"

#include "AdminUi.h"
#include "MenuMgr.h"
#include "PaintDC.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelMainBLL.h"
#include "VelMainDlg.h"
#include "xImage.h"

#include <json/json.h>

namespace {

// The index is PageType minus 1, so stored page 2 shows L"日期信息". The same texts fill the group
// selector, and OnSave compares the chosen text with the third one, so a changed text must be
// changed there too.
constexpr const wchar_t* kGroups[] = {L"普通信息", L"日期信息", L"费用信息"};

// Gives one JSON member as text whether it was stored as a string or a number: "2" and 2 both
// become L"2", and null becomes an empty string. An array or object value makes asString throw.
CString Field(const Json::Value& row, const char* name)
{
    // Through the const reference a missing key yields a null value and adds nothing to the row,
    // so an absent column reads as empty text.
    const Json::Value& v = row[name];
    return v.isString() ? CString(v.asString().c_str()) : (v.isNull() ? CString() : CString(v.asString().c_str()));
}

} // namespace

// ---- bill extension fields -----------------------------------------------------------

CExtendSetDlg::CExtendSetDlg(int nBillKind, CWnd* pParent) : CDialog(IDD, pParent), m_nBillKind(nBillKind)
{
    // The images belong to the image manager; this dialog only keeps the pointers and does not
    // free them.
    auto* mgr = CVelImageMgr::GetInstance();
    m_pBack = mgr->GetImage(L"\\mainframe\\skin\\CloudLogin\\bg.png");
    m_pTop = mgr->GetImage(L"\\mainframe\\skin\\CloudLogin\\top_bk.png");
    MapCommand(IDC_SAVE, &CExtendSetDlg::OnSave);
    MapCommand(IDC_CLOSE, &CExtendSetDlg::OnClose);
    MapCommand(IDC_X, &CExtendSetDlg::OnClose);
    MapMessage(MSG_LIST_CLICK, &CExtendSetDlg::OnListClick);
    MapMessage(MSG_LIST_DBLCLK, &CExtendSetDlg::OnListDblClk);
}

CString CExtendSetDlg::BillType(int nBillKind)
{
    // Kinds count from 1: kind 3 reads kTypes[2], L"销售订单", while 0 or 6 gives an empty string. The
    // text serves both as the caption prefix and as the key LoadFieldList queries by.
    static const wchar_t* const kTypes[] = {L"销售单", L"进货单", L"销售订单", L"采购订单", L"报价单"};
    return nBillKind >= 1 && nBillKind <= 5 ? CString(kTypes[nBillKind - 1]) : CString();
}

DialogTemplate CExtendSetDlg::GetTemplate() const
{
    DialogTemplate t;
    // The rectangles below mostly give just a size, because OnInitDialog moves the controls into
    // place. The two selectors and the list are not in the template at all; they are created there
    // as well.
    t.rect = CRect(0, 0, 760, 460);
    t.inPixels = true;
    t.style = WS_POPUP;
    t.caption = L"扩展信息设置";
    t.items = {
        {L"STATIC", L"名称", IDC_LABEL_FIRST, CRect(0, 0, 30, 16), WS_VISIBLE},
        {L"EDIT", L"", IDC_NAME, CRect(0, 0, 100, 25), WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
        {L"STATIC", L"类别", IDC_LABEL_FIRST + 1, CRect(0, 0, 30, 16), WS_VISIBLE},
        {L"STATIC", L"小数位数", IDC_LABEL_FIRST + 2, CRect(0, 0, 50, 16), WS_VISIBLE},
        {L"EDIT", L"", IDC_DECIMALS, CRect(0, 0, 100, 25), WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL},
        {L"STATIC", L"启用状态", IDC_LABEL_FIRST + 3, CRect(0, 0, 50, 16), WS_VISIBLE},
        {L"BUTTON", L"保存", IDC_SAVE, CRect(0, 0, 80, 25), WS_VISIBLE | WS_TABSTOP},
        {L"BUTTON", L"关闭", IDC_CLOSE, CRect(0, 0, 80, 25), WS_VISIBLE | WS_TABSTOP},
        {L"BUTTON", L"", IDC_X, CRect(0, 0, 43, 24), WS_VISIBLE},
    };
    return t;
}

BOOL CExtendSetDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString caption = BillType(m_nBillKind);
    if (!caption.IsEmpty()) SetWindowText(caption + L" - 扩展信息设置");
    // Relies on the four label ids being consecutive from IDC_LABEL_FIRST, 2130 to 2133, in the
    // left-to-right order of the edit row.
    for (int i = 0; i < 4; ++i) m_lbl[i].SubclassDlgItem(IDC_LABEL_FIRST + i, this);
    m_edName.SubclassDlgItem(IDC_NAME, this);
    m_edDecimals.SubclassDlgItem(IDC_DECIMALS, this);
    m_edDecimals.SetPositiveNumber(1);
    m_edDecimals.SetDecimalDigits(0);
    m_edDecimals.SetIntegerDigits(1);
    // One character at most, which together with the integer-only settings above keeps the decimal
    // places between 0 and 9.
    m_edDecimals.SendMessage(EM_LIMITTEXT, 1);
    m_edName.SendMessage(EM_LIMITTEXT, 100);
    m_btnSave.SubclassDlgItem(IDC_SAVE, this);
    m_btnClose.SubclassDlgItem(IDC_CLOSE, this);
    m_btnClose.SetRedBtn(1);
    m_btnX.SubclassDlgItem(IDC_X, this);
    vel::admin::SkinCloseButton(m_btnX);

    m_selGroup.Create(this, IDC_GROUP, 7, 1);
    CStringArray groups;
    for (const wchar_t* g : kGroups) groups.Add(CString(g) + L"||||");
    m_selGroup.SetListData(groups);
    m_selGroup.SetEditEnable(0);
    m_selState.Create(this, IDC_STATE, 7, 1);
    CStringArray states;
    states.Add(L"启用||||");
    states.Add(L"停用||||");
    m_selState.SetListData(states);
    m_selState.SetEditEnable(0);

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 100, 100), this, IDC_LIST);
    const wchar_t* headers[] = {L"行号", L"名称", L"字段", L"类别", L"数据类型", L"小数位数", L"启用/停用", L"操作",
                                L"ExtendID"};
    // Other methods address these columns by number: 7 is the link that opens a row and 8 holds
    // the ExtendID. Inserting a column before them means changing LoadFieldList and both click
    // handlers. The width of 60 is provisional and replaced below.
    for (int i = 0; i < 9; ++i) m_list.InsertColumn(i, headers[i], i == 1 ? LVCFMT_LEFT : LVCFMT_CENTER, 60);
    m_list.SetHeaderShow(1, 24);

    // Laid out once: the dialog does not change size.
    CRect rc;
    GetClientRect(&rc);
    int x = rc.left + 15;
    const int y = 50;
    // Places one control and moves x on by its width plus a gap of 10. dy trims top and bottom
    // alike, so a label with dy 5 sits at y 55 with height 15, centred beside an edit at y 50 with
    // height 25. The calls must run in visual order, because x is shared by reference.
    auto place = [&](CWnd& w, int width, int dy) {
        w.MoveWindow(x, y + dy, width, 25 - 2 * dy);
        x += width + 10;
    };
    place(m_lbl[0], 30, 5);
    place(m_edName, 100, 0);
    place(m_lbl[1], 30, 5);
    place(m_selGroup, 100, 0);
    place(m_lbl[2], 50, 5);
    place(m_edDecimals, 100, 0);
    place(m_lbl[3], 50, 5);
    place(m_selState, 100, 0);
    place(m_btnSave, 80, 0);
    // In a client area 460 high the list gets 460 - 75 - 100 = 285 and ends at y 385, which leaves
    // room for the close button at y 410.
    m_list.MoveWindow(rc.left + 1, 100, rc.Width() - 2, rc.bottom - 75 - 100);
    // The last share is 0, so the ExtendID column stays readable through GetItemText but takes no
    // space. The other eight add up to 0.99 of the width left after 16 pixels are set aside: with
    // a 760 wide client that is 742, and the first column gets 74.
    const double shares[] = {0.10, 0.15, 0.14, 0.15, 0.15, 0.10, 0.10, 0.10, 0};
    const int width = rc.Width() - 2 - 16;
    for (int i = 0; i < 9; ++i) m_list.SetColumnWidth(i, static_cast<int>(width * shares[i]));
    m_btnClose.MoveWindow(rc.right - 95, rc.bottom - 50, 80, 25);
    vel::admin::PlaceCloseButton(m_btnX, rc.right);
    CUtil::SetWindowRgnByPixel(m_hWnd, 4, 4);
    CenterWindow();
    LoadFieldList();
    return TRUE;
}

// Rebuilds the whole list from the stored settings of this bill kind. The old rows go first, so a
// query that throws, or a result that is not an array, leaves an empty list and not outdated rows.
void CExtendSetDlg::LoadFieldList()
{
    m_list.DeleteAllItems();
    Json::Value rows;
    try {
        rows = CVelMainBLL::GetBillExtendSetList(BillType(m_nBillKind));
    } catch (...) {
        return;
    }
    if (!rows.isArray()) return;
    int row = 0;
    for (const Json::Value& r : rows) {
        CString number;
        number.Format(L"%d", row + 1);
        m_list.InsertItem(row, number);
        m_list.SetItemText(row, 1, Field(r, "Caption"));
        m_list.SetItemText(row, 2, Field(r, "FieldKey"));
        // wcstol returns 0 for empty or non-numeric text, which falls outside 1 to 3 and leaves
        // the group cell blank instead of indexing before the array.
        const int page = std::wcstol(Field(r, "PageType").GetString(), nullptr, 10);
        m_list.SetItemText(row, 3, page >= 1 && page <= 3 ? kGroups[page - 1] : L"");
        // A type other than L"文本" is shown as numeric. Decimal places have no meaning for text, so
        // that cell stays empty.
        const bool text = Field(r, "DataType") == L"文本";
        m_list.SetItemText(row, 4, text ? L"文本型" : L"数值型");
        m_list.SetItemText(row, 5, text ? CString() : Field(r, "DecimalDot"));
        const bool shown = std::wcstol(Field(r, "IsShow").GetString(), nullptr, 10) != 0;
        m_list.SetItemText(row, 6, shown ? L"启用" : L"停用", shown ? RGB(0, 255, 0) : RGB(128, 128, 128),
                           RGB(255, 255, 255));
        m_list.SetLinkItemText(row, 7, L"修改", 1);
        // The row's identity for the click handlers; they pass this text to OpenField and do not
        // depend on the row number matching a position in the data.
        m_list.SetItemText(row, 8, Field(r, "ExtendID"));
        ++row;
    }
}

LRESULT CExtendSetDlg::OnListClick(WPARAM wParam, LPARAM lParam)
{
    // wParam is the row and lParam the column. A single click opens the field only on the link in
    // column 7, while a double click does so in whichever column it lands.
    if (lParam == 7) OpenField(m_list.GetItemText(static_cast<int>(wParam), 8));
    return 0;
}

LRESULT CExtendSetDlg::OnListDblClk(WPARAM wParam, LPARAM)
{
    OpenField(m_list.GetItemText(static_cast<int>(wParam), 8));
    return 0;
}

// Reads the record afresh and gathers it in locals, so the members and controls change only once a
// usable record is in hand. After success m_strExtendID names the field OnSave will write. An
// empty id returns early and leaves the previously opened field as it was.
void CExtendSetDlg::OpenField(const CString& strExtendID)
{
    if (strExtendID.IsEmpty()) return;
    CString caption, dataType;
    int page = 1, decimals = 0, show = 0;
    try {
        CppSQLite3Query q = CVelMainBLL::GetBillExtendSet(strExtendID);
        if (!q.eof()) {
            caption = q.getStringField(L"Caption", L"");
            dataType = q.getStringField(L"DataType", L"");
            page = q.getIntField(L"PageType", 1);
            decimals = q.getIntField(L"DecimalDot", 0);
            show = q.getIntField(L"IsShow", 0);
        }
        // Releases the statement before the controls are touched, inside the try so that an error
        // here is handled like a failed read.
        q.finalize();
    } catch (CppSQLite3Exception&) {
        caption.Empty();
    }
    // An empty caption stands for both no such record and a database error. Clearing the id makes
    // a later OnSave return at once, so it cannot write to the field opened before.
    if (caption.IsEmpty()) {
        m_strExtendID.Empty();
        m_strDataType.Empty();
        return;
    }
    m_strExtendID = strExtendID;
    m_strDataType = dataType;
    m_edName.SetWindowTextW(caption);
    CString dot;
    dot.Format(L"%d", decimals);
    m_edDecimals.SetWindowTextW(dot);
    // A text field has no decimal places to edit. The box is still filled, and OnSave still reads
    // and passes on its content.
    m_edDecimals.EnableWindow(dataType != L"文本");
    m_selGroup.SetWindowTextW(page >= 1 && page <= 3 ? kGroups[page - 1] : L"");
    m_selState.SetWindowTextW(show == 1 ? L"启用" : L"停用");
    m_edName.SetFocus();
    // Selects the whole name, so typing replaces it.
    m_edName.SendMessage(EM_SETSEL, 0, -1);
}

// Writes the edit row to the field OpenField last loaded and does nothing while none is open.
// Name, group and state must be filled; the decimal places are not part of that check. The id is
// kept after a successful save, so a second save goes to the same field.
void CExtendSetDlg::OnSave()
{
    if (m_strExtendID.IsEmpty()) return;
    CString name, decimals, group, state;
    m_edName.GetWindowText(name);
    name.Trim();
    decimals = m_edDecimals.GetWindowStr();
    m_selGroup.GetWindowTextW(group);
    m_selState.GetWindowTextW(state);
    if (name.IsEmpty() || group.IsEmpty() || state.IsEmpty()) {
        vel::admin::ShowTip(this, L"以上信息必填！");
        return;
    }
    // Uses the type remembered by OpenField, since the edit row offers no way to change it. A
    // field loaded as L"文本" can therefore move between the first two groups but is refused for the
    // third.
    if (group == L"费用信息" && m_strDataType != L"小数") {
        vel::admin::ShowTip(this, L"费用信息必须是数值型！");
        return;
    }
    if (!CVelMainBLL::UpdateBillExtendSet(m_strExtendID, m_strDataType, name, group, decimals, state)) {
        vel::admin::ShowTip(this, L"设置保存失败，请稍后重试！");
        return;
    }
    vel::admin::ShowTip(this, L"设置保存成功！");
    LoadFieldList();
}

// Reporting the background as erased keeps Windows from filling it first, which would flicker
// before OnPaint draws over it.
BOOL CExtendSetDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CExtendSetDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CString title;
    GetWindowText(title);
    // The title is taken from the window text, so the bill type that OnInitDialog put in front of
    // the caption appears here too.
    vel::admin::PaintSkinnedDialog(this, &dc, m_pBack, m_pTop, nullptr, CPoint(), CRect(10, 5, rc.right - 50, 25),
                                   title);
}

void CExtendSetDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    CDialog::OnLButtonDown(nFlags, point);
    // The window has no caption bar, so a press on its client area is turned into a press on a
    // caption, and Windows starts its normal move loop.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

BOOL CExtendSetDlg::PreTranslateMessage(MSG* pMsg)
{
    // Enter in the edit row saves rather than closing the dialog.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        // The test looks at the key alone and not at the focused control. With no field open
        // OnSave returns at once and the key is simply swallowed.
        OnSave();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// ---- function set-up ----------------------------------------------------------------

CFuncSetDlg::CFuncSetDlg(CString strModule, CWnd* pParent) : CDialog(IDD, pParent), m_strModule(std::move(strModule))
{
    auto* mgr = CVelImageMgr::GetInstance();
    m_pBack = mgr->GetImage(L"\\mainframe\\skin\\CloudLogin\\bg.png");
    m_pTop = mgr->GetImage(L"\\mainframe\\skin\\call\\call_list_head.png");
    // The order must follow CMD_MAIN, CMD_MORE, CMD_HIDE, because OnListClick picks the picture as
    // m_bmp[id - CMD_MAIN]; CMD_HIDE, 8003, gives index 2.
    const wchar_t* files[] = {L"menumain.bmp", L"menumore.bmp", L"menuhide.bmp"};
    for (int i = 0; i < 3; ++i) {
        CxImage img;
        // A picture that fails to load leaves its CBitmap without a handle. OnListClick checks for
        // that and shows the menu item without a picture.
        if (img.Load(CUtil::GetCurrentPath() + L"\\images\\funitem\\" + files[i])) m_bmp[i].Attach(img.MakeBitmap());
    }
    MapMessage(MSG_LIST_CLICK, &CFuncSetDlg::OnListClick);
    MapMessage(MSG_SET_STYLE, &CFuncSetDlg::OnSetStyleMessage);
    MapCommandRange(CMD_MAIN, CMD_LAST, &CFuncSetDlg::OnMenu);
    MapCommand(IDC_X, &CFuncSetDlg::CloseAndRefresh);
}

CFuncSetDlg::~CFuncSetDlg()
{
    // Clears the shared pointer only when it refers to this object, so destroying an instance that
    // was never registered leaves the registered one in place.
    if (Current() == this) Current() = nullptr;
}

// The object frees itself once its window is gone, so it has to be created with new, as Open does,
// and must not be used after DestroyWindow.
void CFuncSetDlg::PostNcDestroy() { delete this; }

CFuncSetDlg*& CFuncSetDlg::Current()
{
    // Returned by reference because Open and the destructor also write it. Null means there is no
    // live window; a hidden one still counts as live.
    static CFuncSetDlg* current = nullptr;
    return current;
}

// Destroying the old window runs PostNcDestroy and the destructor, which resets Current, so the
// pointer is null again before the new object is built. The caller gets null when creation fails
// and does not own the returned dialog.
CFuncSetDlg* CFuncSetDlg::Open(CVelMainDlg* pMain, const CString& strModule)
{
    // A window of its own deletes itself when destroyed.
    if (CFuncSetDlg* old = Current()) old->DestroyWindow();
    auto* dlg = new CFuncSetDlg(strModule, pMain);
    // A failed creation has already let go of the object (PostNcDestroy).
    if (!dlg->Create(IDD, pMain)) return nullptr;
    Current() = dlg;
    CRect win, client;
    pMain->GetWindowRect(&win);
    pMain->GetClientRect(&client);
    // Centred across the main window and 130 below its top: a client width of 1200 gives an offset
    // of (1200 - 750) / 2 = 225 from the window's left edge.
    dlg->SetWindowPos(nullptr, win.left + (client.Width() - 750) / 2, win.top + 130, 750, 400, SWP_NOZORDER);
    dlg->ShowWindow(SW_SHOW);
    return dlg;
}

DialogTemplate CFuncSetDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 750, 400);
    t.inPixels = true;
    t.style = WS_POPUP;
    t.exStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    t.caption = L"功能设置";
    // Only the close button comes from the template; the preview and the list are created in
    // OnInitDialog.
    t.items = {{L"BUTTON", L"", IDC_X, CRect(706, 1, 749, 25), WS_VISIBLE}};
    return t;
}

BOOL CFuncSetDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"功能设置");
    m_btnX.SubclassDlgItem(IDC_X, this);
    vel::admin::SkinCloseButton(m_btnX);
    m_preview.Create(CRect(0, 0, 100, 100), this, IDC_PREVIEW);
    m_preview.SetCenterImage(L"images\\module\\客户.png");
    LoadTilePreview();
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 100, 100), this, IDC_LIST);
    const wchar_t* columns[] = {L"_FICO", L"_FNAME", L"_FINFO", L"_FBTNSHOW", L"_FBTNHIDE",
                                L"_FTEXT", L"_FCODE", L"_FSTATUS", L"_FSTYLE"};
    // The names serve as identifiers, not as headings for the user. What matters is the order:
    // OnListClick relies on the button in column 3, the function code in 6 and the style in 8.
    for (int i = 0; i < 9; ++i) m_list.InsertColumn(i, columns[i], LVCFMT_LEFT, 10);
    m_list.SetHeaderShow(0, 0);
    m_list.SetItemHeight(36);
    LoadFuncList();
    CRect rc;
    GetClientRect(&rc);
    // Called by hand because OnSize does nothing while the preview window does not exist, and a
    // size message sent during creation would be lost that way. This call places the children and
    // gives the columns their real widths.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    CUtil::SetWindowRgnByPixel(m_hWnd, 4, 4);
    return TRUE;
}

void CFuncSetDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_preview.IsWindow()) return;
    m_preview.MoveWindow(10, 30, 350, 350);
    if (m_list.IsWindow()) {
        // 372 is the left edge of 362 plus a right margin of 10. At the usual width of 750 the
        // list is 378 wide, the columns share 358, and the description column gets half of that,
        // 179.
        m_list.MoveWindow(362, 30, cx - 372, 350);
        // Shares of the width less the vertical scroll bar; the second status
        // column is only read, never shown.
        const double shares[] = {0.09, 0.25, 0.50, 0.15, 0, 0, 0, 0, 0};
        for (int i = 0; i < 9; ++i) m_list.SetColumnWidth(i, static_cast<int>((cx - 372 - 20) * shares[i]));
    }
    vel::admin::PlaceCloseButton(m_btnX, cx);
}

// Shows the tiles as the main screen would have them, so only functions stored with style 2 are
// fetched. The old tiles are removed first; if the query throws, just the centre image remains.
void CFuncSetDlg::LoadTilePreview()
{
    m_preview.RemoveAllItem();
    m_preview.SetCenterImage(L"images\\module\\客户.png");
    try {
        const Json::Value rows = CVelMainBLL::GetSubFuncsByStyle(m_strModule, 2);
        if (rows.isArray())
            for (const Json::Value& r : rows)
                m_preview.AddItem(Field(r, "FuncName"), Field(r, "FuncCode"),
                                  std::wcstol(Field(r, "FuncType").GetString(), nullptr, 10),
                                  std::wcstol(Field(r, "FuncStyle").GetString(), nullptr, 10), Field(r, "FuncDesp"),
                                  Field(r, "ParentCode"), Field(r, "SmallIco"), Field(r, "FuncFlag"), 0);
    } catch (CppSQLite3Exception&) {
    }
    // Has to follow the last AddItem, and it also runs after a failed query so that the emptied
    // preview is laid out and redrawn.
    m_preview.SetFuncItemRect();
    m_preview.Invalidate(FALSE);
}

void CFuncSetDlg::LoadFuncList()
{
    m_list.DeleteAllItems();
    Json::Value rows;
    try {
        rows = CVelMainBLL::GetSubFuncJson(m_strModule);
    } catch (CppSQLite3Exception&) {
        return;
    }
    if (!rows.isArray()) return;
    int row = 0;
    for (const Json::Value& r : rows) {
        // A missing or non-numeric style becomes 0 and so counts as switched off, both in the text
        // here and in the menu OnListClick later builds from column 8.
        const int style = std::wcstol(Field(r, "FuncStyle").GetString(), nullptr, 10);
        const wchar_t* info = style == 2 ? L"已启用在[主界面]中" : style == 1 ? L"已启用在[更多菜单]" : L"该功能已经停用";
        m_list.InsertItem(row, L"");
        CString icon = Field(r, "SmallIco");
        // Gives the icon path a leading backslash when it lacks one: images\a.png becomes
        // \images\a.png. An empty path is left alone, which also keeps icon[0] from being read on
        // an empty string.
        if (!icon.IsEmpty() && icon[0] != L'\\') icon = L"\\" + icon;
        m_list.SetItemImage(row, 0, L"", icon);
        m_list.SetItemText(row, 1, L" " + Field(r, "FuncName"));
        m_list.SetItemText(row, 2, info, style == 0 ? RGB(160, 160, 160) : RGB(80, 80, 80), RGB(255, 255, 255));
        m_list.SetItemButton(row, 3, L" 设 置 ");
        m_list.SetItemText(row, 4, info);
        m_list.SetItemText(row, 5, L"");
        // This column and the style in column 8 have zero width; they carry what OnListClick needs
        // to know about the row.
        m_list.SetItemText(row, 6, Field(r, "FuncCode"));
        m_list.SetItemText(row, 7, Field(r, "Status"));
        m_list.SetItemText(row, 8, Field(r, "FuncStyle"));
        ++row;
    }
}

// Offers the two places where the function is not at present: a row of style 1 gets main screen
// and hide. An unknown style gives an empty list, and OnListClick then opens no menu.
std::vector<std::pair<UINT, CString>> CFuncSetDlg::MenuItems(int nStyle)
{
    const std::pair<UINT, CString> main{CMD_MAIN, L"显示到主界面中"}, more{CMD_MORE, L"显示到[更多]中"},
        hide{CMD_HIDE, L"停 用 该 功 能"};
    switch (nStyle) {
    case 2: return {more, hide};
    case 1: return {main, hide};
    case 0: return {main, more};
    default: return {};
    }
}

LRESULT CFuncSetDlg::OnListClick(WPARAM wParam, LPARAM lParam)
{
    const int row = static_cast<int>(wParam);
    if (row < 0 || row >= m_list.GetItemCount() || lParam != 3) return 0;
    // Remembered in a member because OnMenu receives only the command id and could not tell which
    // row the menu belonged to.
    m_strMenuCode = m_list.GetItemText(row, 6);
    const auto items = MenuItems(std::wcstol(m_list.GetItemText(row, 8).GetString(), nullptr, 10));
    if (items.empty()) return 0;
    CMenu menu;
    menu.CreatePopupMenu();
    for (const auto& [id, text] : items) {
        menu.AppendMenu(MF_STRING, id, text);
        // The menu does not take ownership of item bitmaps, so they live in the dialog and survive
        // DestroyMenu for the next click.
        CBitmap& bmp = m_bmp[id - CMD_MAIN];
        if (bmp.GetSafeHandle()) menu.SetMenuItemBitmaps(id, MF_BYCOMMAND, &bmp, &bmp);
    }
    CRect cell;
    m_list.GetSubItemRect(row, 3, LVIR_BOUNDS, cell);
    CPoint at(cell.left, cell.bottom);
    // GetSubItemRect answers in list coordinates, but TrackPopupMenu expects screen coordinates.
    m_list.ClientToScreen(&at);
    CMenuMgr::GetInstance()->EnableSkinMenu(1, menu, m_hWnd);
    // TPM_RETURNCMD makes the call return the chosen id and post no WM_COMMAND, which is why
    // OnMenu is called directly below. Dismissing the menu returns 0, which the range check drops.
    const UINT cmd = static_cast<UINT>(menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, at.x, at.y, this));
    menu.DestroyMenu();
    CMenuMgr::GetInstance()->EnableSkinMenu(0, nullptr, m_hWnd);
    if (cmd >= CMD_MAIN && cmd <= CMD_LAST) OnMenu(cmd);
    return 0;
}

void CFuncSetDlg::OnMenu(UINT nID)
{
    const wchar_t* style = nID == CMD_MORE ? L"1" : nID == CMD_HIDE ? L"-1" : L"2";
    // The message carries raw pointers to the code and style texts. SendMessage returns only after
    // the handler has finished, so the buffers stay valid; a posted message could arrive after
    // m_strMenuCode had changed.
    if (!m_strMenuCode.IsEmpty()) SendMessage(MSG_SET_STYLE, reinterpret_cast<WPARAM>(m_strMenuCode.GetString()),
                                              reinterpret_cast<LPARAM>(style));
}

LRESULT CFuncSetDlg::OnSetStyleMessage(WPARAM wParam, LPARAM lParam)
{
    if (!wParam || !lParam) return 0;
    return SetStyle(reinterpret_cast<const wchar_t*>(wParam), reinterpret_cast<const wchar_t*>(lParam));
}

LRESULT CFuncSetDlg::SetStyle(const CString& strCode, const CString& strStyle)
{
    // The menu sends L"-1" for hiding, but the stored value is 0. Choosing hide therefore stores
    // 0, and after the reload the row is grey and offers main screen and more menu.
    CString style = strStyle == L"-1" ? CString(L"0") : strStyle;
    if (style.IsEmpty()) return 0;
    try {
        CVelMainBLL::SetFuncStyle(strCode, std::wcstol(style.GetString(), nullptr, 10));
    } catch (CppSQLite3Exception&) {
        // Logged by the database layer; the lists show what is stored.
    }
    // Both views are read again, since a change of style can add or remove a preview tile as well
    // as alter the row's text.
    LoadTilePreview();
    LoadFuncList();
    m_bRefresh = 1;
    return 1;
}

void CFuncSetDlg::CloseAndRefresh()
{
    // The module name travels as a pointer inside an integer argument. That holds because
    // OnPluginCommand is called directly while m_strModule is still alive. If the parent is not a
    // CVelMainDlg the refresh is skipped and the window is just hidden.
    if (m_bRefresh)
        if (auto* main = dynamic_cast<CVelMainDlg*>(GetParent()))
            main->OnPluginCommand(110, reinterpret_cast<INT_PTR>(m_strModule.GetString()), 0, 0, 0);
    // Modeless: hidden now, destroyed by the next one or by the main window.
    ShowWindow(SW_HIDE);
}

BOOL CFuncSetDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CFuncSetDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    vel::admin::PaintSkinnedDialog(this, &dc, m_pBack, nullptr, nullptr, CPoint(), CRect(10, 1, rc.right - 50, 25),
                                   L"", [&](CDC& mem, const CRect& rcClient) {
                                       // The header strip and title are drawn in this callback, so
                                       // the helper is given no top image and an empty title.
                                       // Without a valid image the title is still drawn.
                                       if (m_pTop && m_pTop->IsValid())
                                           m_pTop->Draw9grid(mem.GetSafeHdc(), CRect(1, 0, rcClient.right - 1, 25),
                                                             CRect(5, 5, 5, 5));
                                       mem.SetTextColor(RGB(60, 60, 60));
                                       CRect rcTitle(10, 0, rcClient.right - 50, 25);
                                       mem.DrawText(L"功能设置", &rcTitle, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
                                   });
}

void CFuncSetDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    CDialog::OnLButtonDown(nFlags, point);
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}
