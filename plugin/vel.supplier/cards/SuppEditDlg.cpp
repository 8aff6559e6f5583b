/*
 * Runs the card that shows, edits and saves one supplier. m_strName and m_strCode say whose data
 * is on screen; an empty name stands for a new supplier. The host, the tool bar and the navigator
 * set these two first and then call LoadSupplier, which fills the fields, the photo and the tab
 * pages from them. SaveSupplierCard goes the other way: it writes the fields in one transaction,
 * takes over the resulting name and code, lets the pages store their input and rebuilds the
 * navigator. The pages must exist before LoadSupplier runs, since it calls them unchecked.
 */
#include "SuppEditDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "PartnerCardPage.h"
#include "SupPriceSet.h"
#include "SuppEditFinanceDlg.h"
#include "SupplierCommunicate.h"
#include "SupplierContact.h"
#include "SupplierLevelSet.h"
#include "SupplierSeams.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelImage.h"

#include <list>

using namespace vel::partnercard;

namespace {

// One control of the dialog template. In kEdits the text belongs to the label, in kLinks to the
// control itself; kLabels leaves id at 0 because its labels have no edit in the table.
struct FieldDef {
    UINT id;
    UINT labelID;
    const wchar_t* label;
};
// The edits with their labels, in the order of m_edits.
const FieldDef kEdits[8] = {
    {CSuppEditDlg::IDC_NAME, 2018, L"供应商名称："}, {CSuppEditDlg::IDC_CODE, 2025, L"编码："},
    {CSuppEditDlg::IDC_ADDR, 2027, L"公司地址："},   {CSuppEditDlg::IDC_POST, 2024, L"邮编："},
    {CSuppEditDlg::IDC_TEL, 2028, L"电话："},        {CSuppEditDlg::IDC_MOBILE, 2037, L"手机："},
    {CSuppEditDlg::IDC_QQ, 2026, L"ＱＱ："},         {CSuppEditDlg::IDC_REMARK, 2029, L"备注："}};
// Indexes into kEdits, m_edits and the first eight m_labels, so a new edit needs the same position
// in all of them.
enum { E_NAME, E_CODE, E_ADDR, E_POST, E_TEL, E_MOBILE, E_QQ, E_REMARK };
// The other labels, in the order of m_labels after the edits' own.
const FieldDef kLabels[4] = {
    {0, 2035, L"供应商类别："}, {0, 2033, L"初始应付款："}, {0, 2031, L"供应商欠款："}, {0, 2105, L"预付款余额："}};
// Positions in m_labels, where kLabels[i] sits at L_CATEGORY + i: the label of the amount owed,
// kLabels[2], is m_labels[10].
enum { L_CATEGORY = 8, L_INIT, L_OWE, L_PREPAID };
const FieldDef kLinks[5] = {{CSuppEditDlg::IDC_OWE, 0, L"0.00"},    {CSuppEditDlg::IDC_PAY, 0, L"付款"},
                            {CSuppEditDlg::IDC_PREPAID, 0, L"0.00"}, {CSuppEditDlg::IDC_DEPOSIT, 0, L"付定金"},
                            {CSuppEditDlg::IDC_TYPE_LINK, 0, L"供应商类别设置"}};
// Indexes into kLinks and m_links. K_TYPE has to stay last, because ShowMoreInfo toggles just the
// first four links and so leaves it hidden.
enum { K_OWE, K_PAY, K_PREPAID, K_DEPOSIT, K_TYPE };

// Client coordinates of the photo, 115 by 115. A new photo invalidates this square instead of the
// whole card.
const CRect kPhotoFrame(620, 75, 735, 190);
// Placeholder for a supplier whose stored photo name leads to no file. The path doubles as a
// marker: SaveSupplierCard compares against it so that the placeholder is neither stored nor
// moved.
const wchar_t* const kHead = L"\\images\\customer\\costomer_head.png";
const wchar_t* const kNoRight = L"您没有权限，请联系管理员！";

// Copies a text passed as a message or command argument, so the sender's buffer is needed only
// during the call. A null pointer gives an empty string.
CString TextArg(INT_PTR p) { return p ? CString(reinterpret_cast<const wchar_t*>(p)) : CString(); }

} // namespace

CSuppEditDlg::CSuppEditDlg() : CSuppPluginDlg(IDD)
{
    MapMessage(MSG_COMMAND, &CSuppEditDlg::OnCommandMsg);
    MapMessage(MSG_EXPAND, &CSuppEditDlg::OnExpand);
    MapMessage(MSG_NAV, &CSuppEditDlg::OnNavStep);
    MapMessage(MSG_PHOTO, &CSuppEditDlg::OnPhotoTaken);
    MapMessage(MSG_OPEN_FUNC, &CSuppEditDlg::OnOpenFunc);
    // Each link gets a range of just its own id, because the range form hands the id to OnLink,
    // which tells the four apart by it.
    for (UINT id : {IDC_OWE, IDC_PREPAID, IDC_PAY, IDC_DEPOSIT}) MapCommandRange(id, id, &CSuppEditDlg::OnLink);
    MapCommand(IDC_TYPE_LINK, &CSuppEditDlg::OnCategorySet);
    MapCommand(IDC_TYPE_BTN, &CSuppEditDlg::OnCategorySet);
    MapCommand(IDC_LOCAL_PHOTO, &CSuppEditDlg::OnLocalPhoto);
    MapCommand(IDC_CAMERA, &CSuppEditDlg::OnCamera);
}

// Defined here and not in the header because unique_ptr needs the complete CVelImage to delete the
// photo.
CSuppEditDlg::~CSuppEditDlg() = default;

// The controls are listed without positions; OnSize places them later.
DialogTemplate CSuppEditDlg::GetTemplate() const
{
    DialogTemplate t = ChildTemplate(1000, 640);
    for (const FieldDef& e : kEdits) {
        AddCtl(t, L"STATIC", e.label, e.labelID);
        AddCtl(t, L"EDIT", L"", e.id, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    }
    for (const FieldDef& l : kLabels) AddCtl(t, L"STATIC", l.label, l.labelID);
    // SS_NOTIFY is needed because a static control without it sends its parent no clicks.
    for (const FieldDef& l : kLinks) AddCtl(t, L"STATIC", l.label, l.id, SS_NOTIFY);
    // The category copy and the initial payable are kept but never shown.
    t.items.push_back({L"EDIT", L"", IDC_TYPE_HIDDEN, CRect(0, 0, 0, 0), WS_CHILD, 0});
    t.items.push_back({L"EDIT", L"0.00", IDC_INIT, CRect(0, 0, 0, 0), WS_CHILD, WS_EX_CLIENTEDGE});
    AddCtl(t, L"BUTTON", L"…", IDC_TYPE_BTN, BS_OWNERDRAW);
    AddCtl(t, L"BUTTON", L"本地照片", IDC_LOCAL_PHOTO, BS_OWNERDRAW);
    AddCtl(t, L"BUTTON", L"拍照", IDC_CAMERA, BS_OWNERDRAW);
    return t;
}

// Binds the members to the template's controls, creates the remaining windows and loads the
// supplier last. The rectangles given to the tool bar and the tabs here are provisional;
// ShowMoreInfo sets the real ones.
BOOL CSuppEditDlg::OnInitDialog()
{
    CSuppPluginDlg::OnInitDialog();
    for (int i = 0; i < 8; ++i) {
        m_edits[i].SubclassDlgItem(kEdits[i].id, this);
        m_labels[i].SubclassDlgItem(kEdits[i].labelID, this);
    }
    for (int i = 0; i < 4; ++i) m_labels[L_CATEGORY + i].SubclassDlgItem(kLabels[i].labelID, this);
    m_labels[L_INIT].ShowWindow(SW_HIDE);
    for (int i = 0; i < 5; ++i) {
        m_links[i].SubclassDlgItem(kLinks[i].id, this);
        m_links[i].SetHyLink(CString(), RGB(74, 154, 227));
    }
    m_links[K_TYPE].ShowWindow(SW_HIDE);
    m_typeHidden.SubclassDlgItem(IDC_TYPE_HIDDEN, this);
    m_init.SubclassDlgItem(IDC_INIT, this);

    ReloadNavigator();
    m_nav.Init(L"供应商", this, IDC_NAV);

    m_category.Create(this, IDC_CATEGORY, 2, 1);
    FillCategories();

    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    struct Item {
        int id;
        const wchar_t *caption, *tip, *icon;
        int width;
    };
    const Item items[] = {
        {TB_NEW, L"新供应商", L"新供应商", L"add.png", 90},
        {TB_IMPORT, L"导入", L"导入供应商", L"import.png", 66},
        {TB_SMS, L"发短信", L"给供应商发短信", L"sms.png", 66},
        {TB_CLEAR, L"清零初始数据", L"清零初始欠款及初始定金", L"diy.png", 110},
        {TB_LIST, L"供应商列表", L"供应商列表", L"custlist.png", 100},
        {TB_PURCHASE, L"记进货", L"记进货", L"rpt.png", 75},
    };
    for (const Item& it : items)
        m_toolBar.AddItem(it.id, it.caption, CString(L"\\images\\toolbar\\") + it.icon, it.tip, CSize(it.width, 27), 0, 0, 0);

    m_tabs.Create(CRect(0, 0, 100, 100), this, IDC_TABS);
    // The pages are children of the tab control, not of the card, so they move and hide together
    // with it.
    m_pContact = new CSupplierContact;
    m_pContact->Create(CSupplierContact::IDD, &m_tabs);
    m_pComm = new CSupplierCommunicate;
    m_pComm->Create(CSupplierCommunicate::IDD, &m_tabs);
    m_pPrice = new CSupPriceSet;
    m_pPrice->Create(CSupPriceSet::IDD, &m_tabs);
    m_pFinance = new CSuppEditFinanceDlg;
    m_pFinance->Create(CSuppEditFinanceDlg::IDD, &m_tabs);
    m_tabs.AddItem(L"联系人", L"联系人", m_pContact);
    m_tabs.AddItem(L"记沟通", L"供应商沟通记录", m_pComm);
    m_tabs.AddItem(L"价格策略", L"价格策略", m_pPrice);
    m_tabs.AddItem(L"财务信息", L"财务信息", m_pFinance);
    // The finance page is created even if its tab is hidden, so loading and saving can call it in
    // either case. Only a BILLEXTPROPSET of 1 shows the tab.
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BILLEXTPROPSET", L"0") != L"1") m_tabs.HideWnd(L"财务信息", 1);
    m_tabs.SetCurrentWnd(L"联系人");
    m_tabs.SetExpandInfo(0, L"扩展", L"收缩");

    m_btnLocal.SubclassDlgItem(IDC_LOCAL_PHOTO, this);
    m_btnCamera.SubclassDlgItem(IDC_CAMERA, this);
    m_btnType.SubclassDlgItem(IDC_TYPE_BTN, this);
    m_btnLocal.SetLogoImage(L"\\images\\customer\\local_photo.png");
    m_btnCamera.SetLogoImage(L"\\images\\customer\\camera.png");
    m_btnType.SetBackgroundImage(L"\\images\\btn\\public\\edit_normal.png", L"\\images\\btn\\public\\edit_press.png",
                                 L"\\images\\btn\\public\\edit_down.png");
    LoadSupplier();
    return TRUE;
}

// The photo goes with the window and does not wait for the object's destructor.
void CSuppEditDlg::OnDestroy()
{
    m_photo.reset();
    CSuppPluginDlg::OnDestroy();
}

// Looks a tab up by its caption; a caption that no tab carries counts as not shown.
bool CSuppEditDlg::IsTabShown(const CString& caption) const
{
    for (int i = 0; i < m_tabs.GetItemCount(); ++i)
        if (m_tabs.GetItem(i).strName == caption) return !m_tabs.GetItem(i).bHidden;
    return false;
}

void CSuppEditDlg::SetText(UINT nID, const CString& text)
{
    if (CWnd* w = GetDlgItem(nID)) w->SetWindowText(text);
}

CString CSuppEditDlg::Text(UINT nID) const
{
    if (nID == IDC_CATEGORY) {
        CString s;
        m_category.GetWindowTextW(s);
        return s;
    }
    return DlgText(this, nID);
}

CString CSuppEditDlg::SafeText(UINT nID) const
{
    CString s = Text(nID);
    return CUtil::GetSafeString(s);
}

// ---- layout and painting ----

void CSuppEditDlg::OnSize(UINT nType, int cx, int cy)
{
    CSuppPluginDlg::OnSize(nType, cx, cy);
    // Sizes can arrive while OnInitDialog is still creating the controls, when there is nothing to
    // place yet. A minimized window keeps its layout.
    if (!m_edits[E_NAME].GetSafeHwnd() || !m_tabs.GetSafeHwnd() || nType == SIZE_MINIMIZED) return;
    // The navigator buttons take the two outer edges, from 12 below the top to 15 above the
    // bottom: in a card 640 high each is 613 high. The lower bound of 0 prevents a negative
    // height.
    m_nav.PreviousButton().MoveWindow(0, 12, 49, std::max(0, cy - 12 - 15));
    m_nav.NextButton().MoveWindow(cx - 49, 12, 49, std::max(0, cy - 12 - 15));
    // A row of the left column. The field is 25 high and starts 2 above its label of 20, so their
    // centres nearly coincide.
    auto first = [&](int label, CWnd& field, int y, int width) {
        m_labels[label].MoveWindow(95, y, 75, 20);
        field.MoveWindow(175, y - 2, width, 25);
    };
    auto second = [&](int label, CWnd& field, int y) {
        m_labels[label].MoveWindow(415, y, 40, 20);
        field.MoveWindow(460, y - 2, 120, 25);
    };
    first(E_NAME, m_edits[E_NAME], 80, 205);
    second(E_CODE, m_edits[E_CODE], 80);
    first(E_ADDR, m_edits[E_ADDR], 110, 205);
    second(E_POST, m_edits[E_POST], 110);
    first(E_TEL, m_edits[E_TEL], 140, 205);
    second(E_MOBILE, m_edits[E_MOBILE], 140);
    first(L_CATEGORY, m_category, 170, 205);
    m_btnType.MoveWindow(381, 168, 28, 25);
    second(E_QQ, m_edits[E_QQ], 170);
    first(E_REMARK, m_edits[E_REMARK], 200, 405);
    m_btnLocal.MoveWindow(605, 198, 70, 25);
    m_btnCamera.MoveWindow(695, 198, 70, 25);
    m_labels[L_OWE].MoveWindow(95, 230, 75, 20);
    m_links[K_OWE].MoveWindow(175, 230, 100, 20);
    m_links[K_PAY].MoveWindow(280, 230, 60, 20);
    m_labels[L_PREPAID].MoveWindow(415, 230, 80, 20);
    m_links[K_PREPAID].MoveWindow(495, 230, 100, 20);
    m_links[K_DEPOSIT].MoveWindow(600, 230, 60, 20);
    // The tool bar and the tabs are placed there, because the top of the tabs depends on whether
    // the fields are shown.
    ShowMoreInfo(m_bFieldsShown);
}

// Shows or hides the field area and gives its space to the tabs. In a client area 640 high the
// tabs get 640 - 20 - 265 = 355 with the fields and 640 - 20 - 55 = 565 without. The minimum sizes
// of 100 and 60 keep a small window from producing negative ones.
void CSuppEditDlg::ShowMoreInfo(bool bShow)
{
    m_bFieldsShown = bShow;
    const int sw = bShow ? SW_SHOW : SW_HIDE;
    for (CVelEdit& e : m_edits) e.ShowWindow(sw);
    // L_INIT is left out, or expanding the card would bring up a label whose edit stays invisible.
    for (int i = 0; i < 12; ++i)
        if (i != L_INIT) m_labels[i].ShowWindow(sw);
    for (int i = 0; i < 4; ++i) m_links[i].ShowWindow(sw);
    for (CWnd* w : {static_cast<CWnd*>(&m_category), static_cast<CWnd*>(&m_btnType), static_cast<CWnd*>(&m_btnLocal),
                    static_cast<CWnd*>(&m_btnCamera)})
        w->ShowWindow(sw);
    CRect rc;
    GetClientRect(&rc);
    m_toolBar.MoveWindow(63, 12, std::max(100, rc.Width() - 129), 40);
    const int top = bShow ? 265 : 55;
    m_tabs.MoveWindow(63, top, std::max(100, rc.Width() - 129), std::max(60, rc.Height() - 20 - top));
    Invalidate(FALSE);
}

void CSuppEditDlg::OnPaint()
{
    CRect rc;
    GetClientRect(&rc);
    PaintPartnerCard(this, CRect(62, 60, rc.right - 65, rc.bottom - 15), CPoint(62, 52), kPhotoFrame,
                     CRect(2, 2, 2, 3), m_photo.get(), m_bFieldsShown);
}

// Keeps Enter and Escape from the standard dialog handling, which would turn them into OK and
// Cancel. The contact and communication pages get the key first if the focus lies inside them;
// what they leave is swallowed. The pointer check covers keys that arrive before the pages are
// created.
BOOL CSuppEditDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) {
        // The tabs handle their own keys first; the card itself takes none.
        for (CWnd* page : {static_cast<CWnd*>(m_pContact), static_cast<CWnd*>(m_pComm)})
            if (page && ::IsChild(page->GetSafeHwnd(), pMsg->hwnd) && page->PreTranslateMessage(pMsg)) return TRUE;
        return TRUE;
    }
    return CSuppPluginDlg::PreTranslateMessage(pMsg);
}

// ---- loading ----

void CSuppEditDlg::FillCategories()
{
    CStringArray rows;
    CVelGetSelData::GetCustTypeList(&CDBAdapter::GetInstance()->m_db, rows, L" And LevelType=2");
    m_category.SetListData(rows);
}

// Rebuilds the navigator's list from the database. The items are collected first and handed over
// together, so a read error halfway deletes them here and leaves the navigator empty, not half
// filled. The current item is lost as well, so NewSupplier and SaveSupplierCard select one
// afterwards.
void CSuppEditDlg::ReloadNavigator()
{
    m_nav.ClearAll();
    std::list<tagBaseData*> items;
    try {
        CppSQLite3Query q = m_bll.GetSupplierListEx(L"");
        for (; !q.eof(); q.nextRow()) {
            auto* d = new tagBaseData;
            d->nID = q.getIntField(L"ID", 0);
            // This code identifies the supplier and ends up in m_strCode through OnNavStep. It is
            // not the VipCard value that the card's code field shows.
            d->strCode = q.getStringField(L"CustCode", L"");
            d->strName = q.getStringField(L"CustName", L"");
            items.push_back(d);
        }
    } catch (CppSQLite3Exception&) {
        for (tagBaseData* d : items) delete d;
        Tip(L"初始化供应商资料出错！");
        return;
    }
    m_nav.AddItemList(items);
}

// Replaces the photo in memory with the one m_strPhotoPath names; the assignment frees the old
// one. Callers repaint the frame themselves.
void CSuppEditDlg::LoadPhoto() { m_photo = LoadPartnerPhoto(m_strPhotoPath); }

// A page gets the name before its load because the load goes by it: LoadFinance reads the name and
// shows blanks if it is empty.
void CSuppEditDlg::TellTabs()
{
    // Every tab shows this supplier's data, or a new supplier's empty one:
    // never what the supplier shown before left in it.
    m_pContact->SetSupplierName(m_strName);
    m_pContact->LoadContacts();
    m_pComm->SetCompanyName(m_strName);
    m_pComm->RefreshList();
    m_pPrice->SetSupplierName(m_strName);
    m_pPrice->LoadPriceSet();
    m_pFinance->SetSupplierName(m_strName);
    m_pFinance->LoadFinance();
}

// Fills the card from m_strName: blank with the default category for an empty name, otherwise from
// the database. Typed text that was not saved is replaced, so a caller that presets a field has to
// do it after this call.
void CSuppEditDlg::LoadSupplier()
{
    m_strPhotoPath.Empty();
    if (m_strName.IsEmpty()) {
        for (CVelEdit& e : m_edits) e.SetWindowTextW(L"");
        m_typeHidden.SetWindowTextW(L"");
        m_category.SetWindowTextW(m_bll.GetDefaultSupplierLevel());
        m_init.SetWindowText(L"0.00");
        SetText(IDC_OWE, L"0.00");
        SetText(IDC_PREPAID, L"0.00");
        m_photo.reset();
        TellTabs();
        if (!m_strPresetPhone.IsEmpty()) m_pContact->PresetContact(m_strPresetPhone, m_strPresetContact);
    } else {
        const Json::Value rows = m_bll.GetSupplierJsonByName(m_strName);
        if (rows.isArray()) {
            for (const Json::Value& r : rows) {
                SetText(IDC_NAME, JsonStr(r, "CustName"));
                SetText(IDC_ADDR, JsonStr(r, "Addr"));
                SetText(IDC_TEL, JsonStr(r, "Tel"));
                // The mobile number is kept under the name Email, just as the code field below
                // comes from VipCard.
                SetText(IDC_MOBILE, JsonStr(r, "Email"));
                SetText(IDC_QQ, JsonStr(r, "QQ"));
                SetText(IDC_POST, JsonStr(r, "PostCode"));
                SetText(IDC_CODE, JsonStr(r, "VipCard"));
                m_typeHidden.SetWindowTextW(JsonStr(r, "VipTypeName"));
                m_category.SetWindowTextW(JsonStr(r, "VipTypeName"));
                SetText(IDC_REMARK, JsonStr(r, "Remark"));
                m_init.SetWindowText(CardMoneyText(JsonNum(r, "InitAmount")));
                // The card shows sums: an InitAmount of 100 and a CurAmount of 50 give 150 owed.
                // m_init keeps the opening part alone, because that is the value a save writes
                // back.
                SetText(IDC_OWE, CardMoneyText(JsonNum(r, "InitAmount") + JsonNum(r, "CurAmount")));
                SetText(IDC_PREPAID, CardMoneyText(JsonNum(r, "InitBalAmount") + JsonNum(r, "BalanceAmount")));
                const CString photo = JsonStr(r, "CustPhotoName");
                m_strPhotoPath.Empty();
                // Three cases: no stored name leaves the path empty, a name with a file gives that
                // file, and a name without one gives the placeholder.
                if (!photo.IsEmpty()) {
                    m_strPhotoPath = CUtil::GetPicturePathByCode(photo);
                    if (m_strPhotoPath.IsEmpty()) m_strPhotoPath = kHead;
                }
            }
        }
        LoadPhoto();
        TellTabs();
        m_pContact->PresetContact(m_strPresetPhone, m_strPresetContact);
        m_pContact->LoadContacts();
    }
    // The photo frame lies inside the field area, so there is nothing to repaint while the fields
    // are hidden.
    if (m_bFieldsShown) InvalidateRect(&kPhotoFrame, FALSE);
    m_edits[E_NAME].SetFocus();
}

// ---- host commands and messages ----

void CSuppEditDlg::OpenSupplier(const CString& name, const CString& code)
{
    m_strName = name;
    // A supplier named without its code is looked up, so that a save
    // changes it and never the supplier shown before.
    m_strCode = code.IsEmpty() || name.IsEmpty() ? m_bll.GetSupplierCodeByName(name) : code;
    m_nav.SetCurrentItem(name, name.IsEmpty() ? 1 : 0);
    LoadSupplier();
}

// Command 101 opens a supplier, and p2 decides how the rest is read. With SetSSTab, p4 is the tab
// to show; with Modify, it is the supplier's code. Any other p2 is taken as a phone number and p4
// as the contact: p2 "555", p4 "Shop" and an empty p3 open a new supplier named Shop with
// telephone 555.
int CSuppEditDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR p2, INT_PTR p3, INT_PTR p4)
{
    if (nCmd != 101) return 0;
    const CString verb = TextArg(p2), name = TextArg(p3), extra = TextArg(p4);
    if (verb == L"SetSSTab" || verb == L"Modify") {
        m_strPresetPhone.Empty();
        m_strPresetContact.Empty();
        OpenSupplier(name, verb == L"Modify" ? extra : CString());
        if (verb == L"SetSSTab" && !extra.IsEmpty()) m_tabs.SetCurrentWnd(extra);
        return 0;
    }
    // The presets are set before OpenSupplier because LoadSupplier passes them to the contact
    // page. The field texts follow after it because the load would overwrite them.
    m_strPresetPhone = verb;
    m_strPresetContact = extra;
    OpenSupplier(name, CString());
    if (!name.IsEmpty()) {
        SetText(IDC_NAME, name);
    } else if (!verb.IsEmpty()) {
        SetText(IDC_NAME, extra);
        SetText(IDC_TEL, verb);
    }
    return 0;
}

void CSuppEditDlg::NewSupplier()
{
    // Code and name are emptied together: a code left behind would make the next save change the
    // old supplier.
    m_strCode.Empty();
    m_strName.Empty();
    m_strPresetPhone.Empty();
    m_strPresetContact.Empty();
    LoadSupplier();
    ReloadNavigator();
    m_nav.SetCurrentItem(CString(), 1);
}

// Returns 0 only when no supplier is chosen. Declining the question gives 1, and so does a failed
// clearing, which is told by a tip.
int CSuppEditDlg::ClearInitData()
{
    if (m_strName.IsEmpty()) {
        Tip(L"请先选择一个供应商，再清零初始数据！");
        return 0;
    }
    if (ShowMessageBox(L"清零初始数据将删除供应商初始欠款数据、初始预付款数据！\r\n\r\n确认是否清除？", 32, 4, this) != 1)
        return 1;
    const CString name = m_strName;
    if (!vel::db::InTransaction([&] { return m_bll.ClearSupplierInitData(name) == 1; }))
        Tip(L"清零初始数据失败！");
    // Reloaded after success and failure alike, so the amounts shown are the stored ones.
    LoadSupplier();
    return 1;
}

// Returns 0 for an unknown command, the result of ClearInitData for TB_CLEAR and 1 otherwise.
LRESULT CSuppEditDlg::OnCommandMsg(WPARAM wParam, LPARAM lParam)
{
    switch (static_cast<int>(wParam)) {
    case TB_NEW:
        NewSupplier();
        break;
    case TB_IMPORT:
        if (UseRight(L"020102")) ::SendMessage(CUtil::GetVelMainDlgHwnd(), 5030, 101, 2);
        break;
    case TB_SMS:
        HostCommand(100, Arg(CString(L"FKFFDX01")));
        break;
    case TB_CLEAR:
        return ClearInitData();
    case TB_LIST:
        HostCommand(100, Arg(CString(L"FGYSLB01")));
        break;
    case TB_PURCHASE: {
        // SendMessage returns only after the handler has run, so the pointers into these local
        // strings stay valid. A posted message would outlive them.
        const CString code = L"FGYSJHD01", name = m_strName;
        SendMessage(MSG_OPEN_FUNC, reinterpret_cast<WPARAM>(code.GetString()), reinterpret_cast<LPARAM>(name.GetString()));
        break;
    }
    case TB_SAVE:
        // The flag is turned round: lParam 1 becomes bShowMsg 0, the save that leaves the tabs'
        // pending input unstored; other values become 1.
        if (UseRight(L"020103")) SaveSupplierCard(lParam == 1 ? 0 : 1);
        break;
    default:
        return 0;
    }
    return 1;
}

LRESULT CSuppEditDlg::OnExpand(WPARAM wParam, LPARAM)
{
    ShowMoreInfo(wParam != 0);
    return wParam != 0 ? 0 : 1;
}

// The navigator steps first, since name and code come from its new current item; without one the
// card goes blank for a new supplier. The presets are dropped so that a caller's phone number does
// not follow to the next supplier.
LRESULT CSuppEditDlg::OnNavStep(WPARAM, LPARAM lParam)
{
    m_nav.SetNextItem(static_cast<int>(lParam));
    const tagBaseData* cur = m_nav.GetCurrentItem();
    m_strCode = cur ? cur->strCode : CString();
    m_strName = cur ? cur->strName : CString();
    m_strPresetPhone.Empty();
    m_strPresetContact.Empty();
    LoadSupplier();
    return 1;
}

// Shows the picture at once, but its name reaches the supplier's record only with the next save.
// An empty path keeps the present photo.
LRESULT CSuppEditDlg::OnPhotoTaken(WPARAM wParam, LPARAM)
{
    const CString path = TextArg(static_cast<INT_PTR>(wParam));
    if (path.IsEmpty()) return 0;
    m_strPhotoPath = path;
    LoadPhoto();
    InvalidateRect(&kPhotoFrame, FALSE);
    return 0;
}

LRESULT CSuppEditDlg::OnOpenFunc(WPARAM wParam, LPARAM lParam)
{
    const CString code = TextArg(static_cast<INT_PTR>(wParam)), text = TextArg(static_cast<INT_PTR>(lParam));
    HostCommand(101, Arg(code), 0, 0, Arg(text));
    return 1;
}

// The links need a stored supplier and do nothing on a new card. Each pair shares one dialog and
// differs in the last argument: 0 for the amount owed and payment, 1 for prepayment and deposit.
void CSuppEditDlg::OnLink(UINT nID)
{
    if (m_strName.IsEmpty()) return;
    vel::supplier::SupplierSeams& seams = vel::supplier::Seams();
    switch (nID) {
    case IDC_OWE:
    case IDC_PREPAID:
        if (!UseRight(nID == IDC_OWE ? L"020105" : L"020106")) return;
        // The seam functions are optional; if one is not set, the link only reloads the card.
        if (seams.initAmounts) seams.initAmounts(this, m_strName, m_strCode, nID == IDC_OWE ? 0 : 1);
        break;
    case IDC_PAY:
    case IDC_DEPOSIT:
        if (!UseRight(nID == IDC_PAY ? L"020117" : L"020118")) return;
        if (seams.payDialog) seams.payDialog(this, m_strName, m_strCode, nID == IDC_PAY ? 0 : 1);
        break;
    default:
        return;
    }
    LoadSupplier();
}

void CSuppEditDlg::OnCategorySet()
{
    if (!UseRight(L"020104")) return;
    CSupplierLevelSet dlg;
    dlg.DoModal();
    // Filled again however the dialog was closed, so the selector follows changes made there.
    FillCategories();
}

void CSuppEditDlg::OnLocalPhoto()
{
    // The dialog gets a copy of the path: if that comes back empty, the current photo stays.
    CString path = m_strPhotoPath;
    ShowPictureDlg(this, path, 1);
    if (!path.IsEmpty()) {
        m_strPhotoPath = path;
        LoadPhoto();
    }
    InvalidateRect(&kPhotoFrame, FALSE);
}

void CSuppEditDlg::OnCamera() { ShowCameraDlg(this, CString()); }

// ---- saving ----

void CSuppEditDlg::StartAsNewSupplier()
{
    // The old supplier's opening debt and balances stay with it: the new
    // one has no opening document behind them.
    ClearCarriedAmounts(this, m_init, IDC_OWE, IDC_PREPAID);
}

// Stores the card and returns 1, or 0 if the name is empty, the right is missing or the
// transaction fails. An existing m_strCode means that supplier is changed, an empty one that a
// supplier is added.
int CSuppEditDlg::SaveSupplierCard(int bShowMsg)
{
    CString name = Text(IDC_NAME);
    name = CUtil::GetSafeString(name);
    if (name.IsEmpty()) {
        CRect rc;
        m_edits[E_NAME].GetWindowRect(&rc);
        ShowPopupTips(L"请输入供应商名称！", this, rc.left + 20, rc.bottom, ARROW_TOP_LEFT, nullptr, 2000);
        return 0;
    }
    // A changed name can mean a rename or another supplier, so the user is asked. Agreeing empties
    // code and name, and the save below adds a supplier; otherwise the code stays and the same
    // supplier gets the new name.
    if (!m_strCode.IsEmpty() && name != m_strName && AskSaveAsNew(this, L"供应商", m_strName, 4)) {
        m_strCode.Empty();
        m_strName.Empty();
        StartAsNewSupplier();
    }
    // Checked after the question because only changing an existing supplier needs this right;
    // saving as new has emptied the code by now.
    if (!m_strCode.IsEmpty() && !UseRight(L"020204")) return 0;

    CString init = m_init.GetWindowStr();
    if (init.IsEmpty()) init = L"0.0";
    const CString photo = m_strPhotoPath == kHead ? CString() : PhotoTitle(m_strPhotoPath);
    // The list carries no field names, so its order is the contract with SaveSupplier. m_strCode
    // closes it and tells which supplier to change.
    const std::vector<CString> fields = {name, SafeText(IDC_ADDR), SafeText(IDC_TEL), SafeText(IDC_QQ),
                                         SafeText(IDC_POST), SafeText(IDC_CODE), SafeText(IDC_CATEGORY),
                                         CUtil::GetSafeString(init), SafeText(IDC_REMARK), L"100.0", L"0", photo,
                                         SafeText(IDC_MOBILE), m_strCode};
    // The row, the name carried into the other tables and the packets of
    // the change are one transaction.
    CString code, message;
    const bool ok = vel::db::InTransaction(
        [&] {
            if (!m_bll.SaveSupplier(code, message, fields)) return false;
            // Away from a client both files are made. A client leaves out the mobile one, and with
            // _CLIENT_UPDATE at 1 the other one too.
            const bool isClient = CUtil::GetMemoryValue(L"_ISCLIENT") == L"1";
            if (!(CUtil::GetMemoryValue(L"_CLIENT_UPDATE") == L"1" && isClient))
                CVelDataCommon::MakeCustFile(code, 1, CString());
            if (!isClient) CVelDataCommon::MakeMobCustFile(code, 0);
            return true;
        },
        &message);
    // A failed write leaves before the new name and code are taken over, and before the pages and
    // the navigator are touched.
    if (!ok) {
        if (bShowMsg) Tip(message.IsEmpty() ? CString(L"供应商资料保存失败！") : message);
        return 0;
    }
    m_strName = name;
    m_strCode = code;
    m_pContact->SetSupplierName(name);
    m_pContact->LoadContacts();
    m_pComm->SetCompanyName(name);
    m_pComm->RefreshList();
    // The finance page gets the name without a load, because LoadFinance would replace the entries
    // that SaveFinance stores below. The price page is treated the same way.
    m_pPrice->SetSupplierName(name);
    m_pFinance->SetSupplierName(name);
    // This must follow the naming of the pages: for a new supplier SaveFinance would otherwise
    // find an empty name and store nothing.
    if (bShowMsg) {
        // What the tabs hold is stored for whoever may store it there.
        CDBAdapter* db = CDBAdapter::GetInstance();
        if (db->CheckPrivilege(L"020107")) m_pContact->AddContact(0);
        if (db->CheckPrivilege(L"020108")) m_pComm->SaveCommunicate(0);
        m_pPrice->SavePriceSet();
        m_pFinance->SaveFinance(0);
    }
    // The picture is moved only now because a new supplier's code is not known before the save.
    if (m_strPhotoPath != kHead) m_strPhotoPath = MovePhotoToCode(m_strPhotoPath, code);
    LoadPhoto();
    if (bShowMsg) Tip(L"供应商资料保存成功");
    CVelGetSelData::ClearSupList();
    HostCommand(105);
    m_strPresetPhone.Empty();
    m_strCode = m_bll.GetSupplierCodeByName(name);
    ReloadNavigator();
    m_nav.SetCurrentItem(name, 0);
    if (m_bFieldsShown) InvalidateRect(&kPhotoFrame, FALSE);
    return 1;
}
