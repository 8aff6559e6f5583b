/*
 * Builds and runs a customer card with master data on top, one tab per course card below, and
 * record buttons floating at the right. The customer code and name are the shared state: an empty
 * code means a new customer, and most commands hand both to a dialog and then reload the form
 * through LoadCustInfo. Static tables tie control ids, labels and places together, so the
 * template, the subclassing and the layout walk the same indexes. Saving writes the customer and
 * the birthday reminder in one transaction, then moves the photo, refreshes the lists and rebuilds
 * the tabs.
 */
#include "CustEditDlgMer.h"

#include "CardCommon.h"
#include "CustPropertyDlg.h"
#include "CustomerApp.h"
#include "DBAdapter.h"
#include "MemDC.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelImage.h"
#include "VelImageMgr.h"

using namespace vel::cards;

namespace {

// One label and, where id is not 0, the edit beside it. x is the left edge of the label; the edit
// starts 70 pixels further right and is width wide. row is turned into a y position by RowY.
struct Field {
    UINT id;
    UINT labelID;
    const wchar_t* label;
    int x, row, width;
};
// The edits in the order of m_edits, with their labels and places.
const Field kEdits[9] = {
    {CCustEditDlgMer::IDC_NAME, 2200, L"客户姓名：", 170, 0, 150},   {CCustEditDlgMer::IDC_CARD, 2202, L"卡号：", 600, 0, 150},
    {CCustEditDlgMer::IDC_TEL, 2204, L"电话：", 395, 1, 130},        {CCustEditDlgMer::IDC_EMAIL, 2205, L"邮箱：", 600, 1, 150},
    {CCustEditDlgMer::IDC_QQ, 2206, L"Q Q：", 170, 2, 150},          {CCustEditDlgMer::IDC_PERSONNO, 2207, L"身份证号：", 395, 2, 130},
    {CCustEditDlgMer::IDC_ADDR, 2209, L"地址：", 170, 3, 345},       {CCustEditDlgMer::IDC_POST, 2210, L"邮编：", 600, 3, 150},
    {CCustEditDlgMer::IDC_REMARK, 2211, L"备注：", 170, 4, 580}};
// Labels without an edit: sex, category, birthday, owed, balance, points.
const Field kOtherLabels[6] = {{0, 2201, L"性别：", 395, 0, 0}, {0, 2203, L"卡类别：", 170, 1, 0},
                               {0, 2208, L"生日：", 600, 2, 0}, {0, 2212, L"欠款：", 170, 5, 0},
                               {0, 2213, L"余额：", 350, 5, 0}, {0, 2214, L"积分：", 530, 5, 0}};
// Even indexes are values (owed, balance, points) and odd indexes the action beside them. The
// texts below and the x positions in OnSize follow the same order, so a change here must be made
// in all three.
const UINT kLinks[6] = {CCustEditDlgMer::IDC_OWE,      CCustEditDlgMer::IDC_REPAY,  CCustEditDlgMer::IDC_BALANCE,
                        CCustEditDlgMer::IDC_RECHARGE, CCustEditDlgMer::IDC_POINTS, CCustEditDlgMer::IDC_EXCHANGE};
const wchar_t* const kCustEditDlgMerLinkTexts[6] = {L"0.00", L"还款", L"0.00", L"充值", L"0", L"兑换"};
// The captions are also the keys by which OnRecordButton recognises the pressed button, so it
// compares against this array and not against copies of the text.
const wchar_t* const kRecords[5] = {L"客户备忘资料", L"客户开卡记录", L"客户护理记录", L"产品购买记录", L"客户回访记录"};
// Used for painting, for repainting just the photo, and for placing the two photo buttons under
// it, so moving it moves them together.
const CRect kHeadFrame(35, 65, 150, 180);
// Default head picture, shown when a stored photo cannot be found. Its path doubles as a marker:
// SaveCustInfo compares against it and then stores an empty photo name and moves no file.
const wchar_t* const kCustEditDlgMerHead = L"\\images\\customer\\costomer_head.png";

// Rows are 27 pixels apart: row 0 lies at 65, row 5 at 200.
int RowY(int row) { return 65 + 27 * row; }

} // namespace

CCustEditDlgMer::CCustEditDlgMer() : CCustCardDlg(IDD)
{
    MapMessage(MSG_COMMAND, &CCustEditDlgMer::OnToolBarCommand);
    MapMessage(MSG_EXPAND, &CCustEditDlgMer::OnExpand);
    MapMessage(MSG_RECORD, &CCustEditDlgMer::OnRecordButton);
    MapMessage(MSG_PRINT, &CCustEditDlgMer::OnPrintRequest);
    // Each id is mapped as a range of one because OnValueLink takes the id as its argument, which
    // lets a single method serve the six links.
    for (UINT id : kLinks) MapCommandRange(id, id, &CCustEditDlgMer::OnValueLink);
    MapCommand(IDC_TYPE_BTN, &CCustEditDlgMer::OnCategorySet);
    MapCommand(IDC_PHOTO_FILE, &CCustEditDlgMer::OnPhotoFile);
    MapCommand(IDC_CAMERA, &CCustEditDlgMer::OnCamera);
}

CCustEditDlgMer::~CCustEditDlgMer() = default;

// Declares the controls without places; OnSize lays them out later. Controls subclassed in
// OnInitDialog must be declared here, or there is no window to attach to.
DialogTemplate CCustEditDlgMer::GetTemplate() const
{
    DialogTemplate t = ChildTemplate(1000, 640);
    for (const Field& f : kEdits) {
        AddCtl(t, L"STATIC", f.label, f.labelID);
        AddCtl(t, L"EDIT", L"", f.id, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    }
    for (const Field& f : kOtherLabels) AddCtl(t, L"STATIC", f.label, f.labelID);
    // Without SS_NOTIFY a static control sends its parent no click notifications, and these values
    // have to be clickable.
    for (int i = 0; i < 6; ++i) AddCtl(t, L"STATIC", kCustEditDlgMerLinkTexts[i], kLinks[i], SS_NOTIFY);
    // WS_GROUP opens the radio group and the second button joins it by following directly, so
    // checking one by mouse clears the other. Keep the two lines adjacent.
    AddCtl(t, L"BUTTON", L"男", IDC_MALE, BS_AUTORADIOBUTTON | WS_GROUP);
    AddCtl(t, L"BUTTON", L"女", IDC_FEMALE, BS_AUTORADIOBUTTON);
    AddCtl(t, L"SysDateTimePick32", L"", IDC_BIRTH, WS_TABSTOP);
    AddCtl(t, L"BUTTON", L"…", IDC_TYPE_BTN, BS_OWNERDRAW);
    AddCtl(t, L"BUTTON", L"选择", IDC_PHOTO_FILE, BS_OWNERDRAW);
    AddCtl(t, L"BUTTON", L"拍照", IDC_CAMERA, BS_OWNERDRAW);
    return t;
}

// Attaches the template controls first, then creates the remaining windows, and loads data last,
// because LoadCustInfo writes into the edits, the category box and the tabs.
BOOL CCustEditDlgMer::OnInitDialog()
{
    CCustCardDlg::OnInitDialog();
    for (int i = 0; i < 9; ++i) {
        m_edits[i].SubclassDlgItem(kEdits[i].id, this);
        m_labels[i].SubclassDlgItem(kEdits[i].labelID, this);
    }
    // Labels 0 to 8 belong to the edits; these take 9 to 14. OnSize uses the same offset.
    for (int i = 0; i < 6; ++i) m_labels[9 + i].SubclassDlgItem(kOtherLabels[i].labelID, this);
    for (int i = 0; i < 6; ++i) {
        m_links[i].SubclassDlgItem(kLinks[i], this);
        m_links[i].SetHyLink(CString(), RGB(74, 154, 227));
    }
    m_male.SubclassDlgItem(IDC_MALE, this);
    m_female.SubclassDlgItem(IDC_FEMALE, this);
    m_birth.SubclassDlgItem(IDC_BIRTH, this);
    m_birth.SetFormat(L"yyyy-MM-dd");
    m_btnType.SubclassDlgItem(IDC_TYPE_BTN, this);
    m_btnType.SetBackgroundImage(L"\\images\\btn\\public\\edit_normal.png", L"\\images\\btn\\public\\edit_press.png",
                                 L"\\images\\btn\\public\\edit_down.png");
    m_btnFile.SubclassDlgItem(IDC_PHOTO_FILE, this);
    m_btnFile.SetLogoImage(L"\\images\\customer\\local_photo.png");
    m_btnCamera.SubclassDlgItem(IDC_CAMERA, this);
    m_btnCamera.SetLogoImage(L"\\images\\customer\\camera.png");

    // The rectangle is provisional; OnSize sets the real one. The same holds for the tab strip
    // below.
    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    struct Item {
        int id;
        const wchar_t *caption, *icon, *tip;
        int width;
    };
    // The ids are the case labels in OnToolBarCommand, so renumbering an item means changing the
    // switch too.
    const Item items[] = {
        {101, L"新客户", L"add.png", L"新增客户", 68},   {110, L"预约", L"list.png", L"客户预约", 58},
        {103, L"套盒开卡", L"diy.png", L"套盒开卡", 78}, {108, L"疗程开卡", L"diy.png", L"疗程开卡", 78},
        {104, L"新增护理", L"list.png", L"新增护理", 78}, {105, L"购买产品", L"rec.png", L"购买产品", 78},
        {102, L"客户列表", L"custlist.png", L"客户列表", 78}, {106, L"发短信", L"sms.png", L"发短信", 68},
        {109, L"打印小票", L"print.png", L"打印小票", 78}, {107, L"客户对账单", L"rpt.png", L"对账", 102},
    };
    for (const Item& it : items)
        m_toolBar.AddItem(it.id, it.caption, CString(L"\\images\\toolbar\\") + it.icon, it.tip, CSize(it.width, 27), 0, 0, 0);

    m_category.Create(this, IDC_CATEGORY, 2, 1);
    FillCategories();
    m_tabs.Create(CRect(0, 0, 100, 100), this, IDC_TABS);
    // Stays hidden until LoadCourseCards has filled it and shows it.
    m_tabs.ShowWindow(SW_HIDE);
    m_tabs.SetExpandInfo(0, L"扩展", L"收缩");

    // Created once and kept hidden; OnRecordButton fills and shows it on demand, and OnDestroy
    // deletes it.
    m_pMemo = new CCustPropertyDlg;
    m_pMemo->Create(CCustPropertyDlg::IDD, this);
    m_pMemo->ShowWindow(SW_HIDE);
    for (int i = 0; i < 5; ++i) m_records[i].Create(kRecords[i], this, CUtil::GetVelMainDlgHwnd(), 0);
    LoadCustInfo();
    // Comes last because it shows the record buttons and forces a layout pass, which needs the
    // windows created above.
    ShowMasterData(true);
    return TRUE;
}

// The record buttons are destroyed explicitly, with a handle test for those that were not created.
// The memo window is destroyed before its object is deleted, and the pointer is cleared so that
// PreTranslateMessage, which tests it, cannot reach a dead object.
void CCustEditDlgMer::OnDestroy()
{
    for (CVelPopupBtn& b : m_records)
        if (b.GetSafeHwnd()) b.DestroyWindow();
    if (m_pMemo) {
        m_pMemo->DestroyWindow();
        delete m_pMemo;
        m_pMemo = nullptr;
    }
    m_photo.reset();
    CCustCardDlg::OnDestroy();
    CVelCustomerApp::Get().RemovePluginItem(m_strFuncCode);
}

// ---- layout and painting ----

void CCustEditDlgMer::OnSize(UINT nType, int cx, int cy)
{
    CCustCardDlg::OnSize(nType, cx, cy);
    // A size message can arrive before OnInitDialog has created the controls. The tab strip is
    // created after the other child controls placed here, so its handle tells whether they exist.
    if (!m_tabs.GetSafeHwnd()) return;
    m_toolBar.MoveWindow(10, 12, std::max(100, cx - 20), 40);
    for (int i = 0; i < 9; ++i) {
        const Field& f = kEdits[i];
        // The label is 20 high and the edit 24, so the offset of 4 lines up their lower edges.
        m_labels[i].MoveWindow(f.x, RowY(f.row) + 4, 68, 20);
        m_edits[i].MoveWindow(f.x + 70, RowY(f.row), f.width, 24);
    }
    for (int i = 0; i < 6; ++i) {
        const Field& f = kOtherLabels[i];
        m_labels[9 + i].MoveWindow(f.x, RowY(f.row) + 4, 68, 20);
    }
    m_male.MoveWindow(465, RowY(0) + 2, 50, 20);
    m_female.MoveWindow(520, RowY(0) + 2, 50, 20);
    m_category.MoveWindow(240, RowY(1), 122, 24);
    m_btnType.MoveWindow(364, RowY(1) + 1, 22, 22);
    m_birth.MoveWindow(670, RowY(2), 150, 24);
    const int y = RowY(5) + 4;
    // Each value right of its label, its link after it.
    const int xs[6] = {240, 300, 420, 480, 600, 660};
    for (int i = 0; i < 6; ++i) m_links[i].MoveWindow(xs[i], y, i % 2 ? 40 : 55, 20);
    m_btnFile.MoveWindow(kHeadFrame.left - 5, kHeadFrame.bottom + 6, 60, 24);
    m_btnCamera.MoveWindow(kHeadFrame.left + 60, kHeadFrame.bottom + 6, 60, 24);
    // With master data shown, the last row ends at 200 + 4 + 20 = 224, so the tabs start at 225.
    // Folded, they move up to 62, just under the toolbar, which ends at 52.
    const int top = m_bMasterShown ? 225 : 62;
    // The lower limits keep width and height positive when the window is very small.
    m_tabs.MoveWindow(12, top, std::max(100, cx - 24), std::max(60, cy - top - 20));
    // The record buttons float over the card's right side, in screen terms.
    CPoint at(cx - 130, 65);
    // The buttons are placed in screen coordinates, so the client point must be converted first.
    // They are 110 wide and start 130 from the right edge, which leaves a margin of 20.
    ClientToScreen(&at);
    for (int i = 0; i < 5; ++i) m_records[i].MoveWindow(at.x, at.y + 30 * i, 110, 26);
    Invalidate(FALSE);
}

void CCustEditDlgMer::OnPaint()
{
    CRect rc;
    GetClientRect(&rc);
    // The photo goes in as a bare pointer and is null when none is loaded. m_photo keeps
    // ownership.
    PaintPartnerCard(this, CRect(rc.left + 10, rc.top + 60, rc.right - 10, rc.bottom - 10), CPoint(rc.left + 10, rc.top + 53),
                     kHeadFrame, CRect(3, 3, 3, 4), m_photo.get(), m_bMasterShown);
}

// Swallows Enter and Esc so that they cannot trigger the dialog's default OK or Cancel. Keys
// pressed in a control inside the memo are passed to the memo, which decides for itself.
BOOL CCustEditDlgMer::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) {
        if (m_pMemo && ::IsChild(m_pMemo->GetSafeHwnd(), pMsg->hwnd)) return m_pMemo->PreTranslateMessage(pMsg);
        return TRUE;
    }
    return CCustCardDlg::PreTranslateMessage(pMsg);
}

// Folds or unfolds the master data by walking the direct children. Tabs, memo and toolbar are
// skipped because their visibility does not depend on folding, so a new child that should stay
// visible must be added to that exception.
void CCustEditDlgMer::ShowMasterData(bool bShow)
{
    m_bMasterShown = bShow;
    const int sw = bShow ? SW_SHOW : SW_HIDE;
    for (CWnd* w = GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
        if (w == &m_tabs || w == m_pMemo || w == &m_toolBar) continue;
        w->ShowWindow(sw);
    }
    // These buttons float as windows of their own, so they are switched here separately from the
    // child walk.
    for (CVelPopupBtn& b : m_records) b.ShowWindowEx(bShow ? 1 : 0);
    CRect rc;
    GetClientRect(&rc);
    // Folding does not change the window size, so no size message would come. Calling OnSize
    // directly moves the tabs to their new top, which it takes from m_bMasterShown.
    OnSize(0, rc.Width(), rc.Height());
}

// ---- loading ----

void CCustEditDlgMer::LoadCustInfo()
{
    // m_strCustCode decides between loading and starting blank, while the lookup itself uses
    // m_strCustName. Callers must therefore set or clear both before calling this.
    CWaitCursorScope wait;
    // Path and picture are dropped first, so the previous customer's photo cannot remain when the
    // next one has none.
    m_strPhotoPath.Empty();
    m_photo.reset();
    if (!m_strCustCode.IsEmpty()) {
        const Json::Value rows = m_bll.GetCustomerByName(m_strCustName);
        // A result that is not an array ends the load before the fields and course tabs are
        // touched.
        if (!rows.isArray()) return;
        for (const Json::Value& r : rows) {
            const struct {
                UINT id;
                const char* col;
            } cols[] = {{IDC_NAME, "CustName"}, {IDC_ADDR, "Addr"},     {IDC_TEL, "Tel"},
                        {IDC_POST, "PostCode"}, {IDC_CARD, "VipCard"},  {IDC_REMARK, "Remark"},
                        {IDC_EMAIL, "Email"},   {IDC_PERSONNO, "PersonNo"}, {IDC_QQ, "QQ"}};
            for (const auto& c : cols) GetDlgItem(c.id)->SetWindowText(JsonStr(r, c.col));
            m_category.SetWindowTextW(JsonStr(r, "VipTypeName"));
            m_birth.SetTime(ParseDate(JsonStr(r, "BirthDay")));
            // "1" means male and any other value checks female. SaveCustInfo writes back "1" or
            // "0" accordingly.
            const bool male = JsonStr(r, "Sex") == L"1";
            m_male.SetCheck(male ? 1 : 0);
            m_female.SetCheck(male ? 0 : 1);
            // The shown debt is the opening amount plus the running amount: 100 and 50 give 150.
            // Balance and points are added up the same way.
            m_links[0].SetWindowTextW(CardMoneyText(JsonNum(r, "InitAmount") + JsonNum(r, "CurAmount")));
            m_links[2].SetWindowTextW(CardMoneyText(JsonNum(r, "InitBalAmount") + JsonNum(r, "BalanceAmount")));
            CString points;
            // Rounds to whole points: 12 + 30.4 shows as 42.
            points.Format(L"%.0lf", JsonNum(r, "InitScore") + JsonNum(r, "CurScore"));
            m_links[4].SetWindowTextW(points);
            const CString photo = JsonStr(r, "CustPhotoName");
            if (!photo.IsEmpty()) {
                m_strPhotoPath = CUtil::GetPicturePathByCode(photo);
                if (m_strPhotoPath.IsEmpty()) m_strPhotoPath = kCustEditDlgMerHead;
            }
        }
        if (!m_strPhotoPath.IsEmpty()) {
            auto img = std::make_unique<CVelImage>();
            // The stored path is relative to the program's folder. m_photo takes the picture only
            // after a successful load; otherwise it stays null.
            if (img->LoadImageW(CUtil::GetCurrentPath() + m_strPhotoPath)) m_photo = std::move(img);
        }
    } else {
        // Empty code: the form is reset to the defaults for a new customer, including zero owed,
        // balance and points.
        for (CVelEdit& e : m_edits) e.SetWindowTextW(L"");
        m_category.SetSelItemByIndex(0);
        m_male.SetCheck(1);
        m_female.SetCheck(0);
        m_birth.SetTime(COleDateTime(1984, 1, 1, 0, 0, 0));
        m_links[0].SetWindowTextW(L"0.00");
        m_links[2].SetWindowTextW(L"0.00");
        m_links[4].SetWindowTextW(L"0");
    }
    LoadCourseCards();
    InvalidateRect(&kHeadFrame, FALSE);
    m_edits[0].SetFocus();
}

// Rebuilds the tab strip from the customer's course cards. Old tabs are removed first, so it can
// be called again after any change, as LoadCustInfo and SaveCustInfo do.
void CCustEditDlgMer::LoadCourseCards()
{
    m_tabs.DeleteAllItem();
    int added = 0;
    if (!m_strCustCode.IsEmpty()) {
        CppSQLite3Query q = m_bll.GetCustCardItemsList(m_strCustCode);
        for (; !q.eof(); q.nextRow()) {
            const CString cardID = q.getStringField(L"CSCID", L"");
            CWnd* page = CCustCardSeam::Get().MakePage(L"疗程卡", &m_tabs, m_strCustCode, cardID);
            // A card for which no page could be made is left out and not counted, so the fallback
            // below still applies if none succeeds.
            if (!page) continue;
            CString caption;
            // The number in brackets is the remaining visits: 10 in total with 3 used gives
            // "name(7)".
            caption.Format(L"%s(%d)", q.getStringField(L"ProdName", L"").GetString(),
                           q.getIntField(L"TotalTime", 0) - q.getIntField(L"UsedTime", 0));
            m_tabs.AddItem(caption, caption, page);
            ++added;
        }
    }
    // A new customer or one without cards gets a single tab, made with an empty card id, so the
    // strip is not blank.
    if (added == 0) {
        if (CWnd* page = CCustCardSeam::Get().MakePage(L"疗程卡", &m_tabs, m_strCustCode, CString()))
            m_tabs.AddItem(L"疗程卡", L"您还没有开疗程卡", page);
    }
    if (m_tabs.GetItemCount() > 0) m_tabs.SetCurrentItem(0);
    m_tabs.ShowWindow(SW_SHOW);
}

// ---- commands ----

int CCustEditDlgMer::OnHostCommand(int nCmd, INT_PTR, INT_PTR p2, INT_PTR p3, INT_PTR p4)
{
    // Handles command 101 alone. p2 to p4 are read as wide strings: with "Modify" in p2 they carry
    // the name and an optional code, otherwise p2 is a phone number and p4 a contact name.
    if (nCmd != 101) return 0;
    // Turns a zero argument into an empty string, so the tests below need not deal with null.
    auto text = [](INT_PTR p) { return p ? CString(reinterpret_cast<const wchar_t*>(p)) : CString(); };
    const CString verb = text(p2), name = text(p3), extra = text(p4);
    m_strCustName = name;
    if (verb == L"Modify") {
        // A code passed by the caller wins; the lookup by name is the fallback.
        m_strCustCode = extra.IsEmpty() ? m_bll.GetCustCodeByName(name) : extra;
        LoadCustInfo();
        return 0;
    }
    m_strCustCode = m_bll.GetCustCodeByName(name);
    m_strPresetTel = verb;
    m_strPresetName = extra;
    LoadCustInfo();
    // Must follow LoadCustInfo, which would overwrite these fields. A given name is written back
    // even if no customer was found, so the user can go on and save it. Without a name, contact
    // and phone are prefilled instead.
    if (!name.IsEmpty()) {
        m_edits[0].SetWindowTextW(name);
    } else if (!verb.IsEmpty()) {
        m_edits[0].SetWindowTextW(extra);
        GetDlgItem(IDC_TEL)->SetWindowText(verb);
    }
    return 0;
}


LRESULT CCustEditDlgMer::OnToolBarCommand(WPARAM wParam, LPARAM)
{
    const int id = static_cast<int>(wParam);
    const struct {
        int id;
        const wchar_t* usage;
    } usages[] = {{101, L"010109"}, {102, L"010112"}, {106, L"010110"}, {911, L"010103"}};
    // Sent before the switch runs, so for 911 it goes out even if Allowed then refuses the save.
    for (const auto& u : usages)
        if (u.id == id) HostCommand(106, Arg(CString(u.usage)));
    switch (id) {
    case 101:
        // Clearing both members sends LoadCustInfo down its new customer branch.
        m_strCustName.Empty();
        m_strCustCode.Empty();
        LoadCustInfo();
        break;
    case 888:
        LoadCustInfo();
        break;
    case 102:
        HostCommand(100, Arg(CString(L"FKHGLLB01")));
        break;
    // Both buttons open the same dialog; the last argument is 0 for 103 and 1 for 108. The reload
    // afterwards picks up a newly opened card as a tab.
    case 103:
    case 108:
        CCustCardSeam::Get().RunDialog(L"CCustNewCard", this, m_strCustCode, m_strCustName, id == 103 ? 0 : 1);
        LoadCustInfo();
        break;
    case 104:
        CCustCardSeam::Get().RunDialog(L"CCSRecordEditDlg", this, m_strCustCode, m_strCustName, 0);
        LoadCustInfo();
        break;
    case 105:
        if (Allowed(L"0103")) HostCommand(101, Arg(CString(L"FKHXSD02")), 0, Arg(m_strCustName));
        break;
    case 106: {
        // Takes the number from the edit as it stands on screen, so a number not yet saved works
        // too.
        const CString tel = Text(IDC_TEL);
        if (tel.IsEmpty()) {
            Tip(this, L"客户联系电话为空！");
            GetDlgItem(IDC_TEL)->SetFocus();
        } else {
            HostCommand(101, Arg(CString(L"FKFFDX01")), Arg(tel));
        }
        break;
    }
    case 107:
        HostCommand(112, Arg(CString(L"FHKDZD01")));
        break;
    case 109:
        // Printing needs a customer code, which a new customer gets only by being saved.
        if (m_strCustCode.IsEmpty()) Tip(this, L"请先保存客户！");
        else CCustCardSeam::Get().RunDialog(L"CCustPrintMer", this, m_strCustCode, m_strCustName, 0);
        break;
    case 110:
        HostCommand(100, Arg(CString(L"FKHYY")));
        break;
    case 911:
        if (Allowed(L"010103")) SaveCustInfo();
        break;
    default:
        break;
    }
    return 0;
}

// A nonzero wParam shows the master data. The result is the reverse: 0 when shown, 1 when folded.
LRESULT CCustEditDlgMer::OnExpand(WPARAM wParam, LPARAM)
{
    ShowMasterData(wParam != 0);
    return wParam != 0 ? 0 : 1;
}

LRESULT CCustEditDlgMer::OnRecordButton(WPARAM wParam, LPARAM)
{
    // A zero wParam becomes an empty caption, which matches none of the buttons.
    const CString caption = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
    if (caption == kRecords[0]) {
        if (m_strCustName.IsEmpty()) {
            Tip(this, L"请先保存客户资料！");
            return 0;
        }
        // The name is set before LoadFields, since the one memo window is reused for different
        // customers.
        m_pMemo->SetCustName(m_strCustName);
        m_pMemo->LoadFields();
        const CSize size = m_pMemo->GetSize();
        CRect rc;
        GetClientRect(&rc);
        // Shifts the centring area left and up before the memo is centred. With a client width of
        // 1000 and a memo of 600, x is -27 + (1027 - 600) / 2 = 186 instead of 200. The limit of 0
        // keeps a large memo from starting outside the card.
        rc.left -= 27;
        rc.top -= 105;
        const int x = std::max(0, static_cast<int>(rc.left + (rc.Width() - size.cx) / 2));
        const int y = std::max(0, static_cast<int>(rc.top + (rc.Height() - size.cy) / 2));
        m_pMemo->SetWindowPos(nullptr, x, y, size.cx, size.cy, SWP_SHOWWINDOW);
        m_pMemo->BringWindowToTop();
        return 1;
    }
    // The flag third says where the target expects the customer name: as the third argument after
    // the command, with 0 before it, or directly after the code.
    const struct {
        const wchar_t* caption;
        const wchar_t* code;
        bool third;
    } targets[] = {{kRecords[1], L"FKKJL", true}, {kRecords[2], L"FFWJL", false},
                   {kRecords[3], L"FKHXSL01", false}, {kRecords[4], L"FHFJL", false}};
    for (const auto& t : targets) {
        if (caption != t.caption) continue;
        if (t.third) HostCommand(101, Arg(CString(t.code)), 0, Arg(m_strCustName));
        else HostCommand(101, Arg(CString(t.code)), Arg(m_strCustName));
    }
    return 1;
}





// A case that breaks reaches the reload at the bottom, which fetches the changed figures; one that
// returns skips it. Permission is tested before the dialog opens, so a refusal changes nothing.
void CCustEditDlgMer::OnValueLink(UINT nID)
{
    if (m_strCustName.IsEmpty()) {
        Tip(this, L"请先保存客户资料！");
        return;
    }
    switch (nID) {
    case IDC_OWE:
        if (!Allowed(L"010105")) return;
        // The argument selects the amount: 0 for owed, 1 for balance. RunRecPay follows the same
        // pattern, with 0 for repaying and 1 for recharging.
        RunInitModify(0);
        break;
    case IDC_BALANCE:
        if (!Allowed(L"010106")) return;
        RunInitModify(1);
        break;
    case IDC_REPAY:
        if (!Allowed(L"010117")) return;
        RunRecPay(0);
        break;
    case IDC_RECHARGE:
        if (!Allowed(L"010118")) return;
        RunRecPay(1);
        break;
    case IDC_POINTS:
        if (!Allowed(L"010119")) return;
        CCustCardSeam::Get().RunDialog(L"CMemberSet", this, m_strCustCode, m_strCustName, 0);
        break;
    case IDC_EXCHANGE:
        CCustCardSeam::Get().RunDialog(L"CCustVipScorePOP", this, m_strCustCode, m_strCustName, 0);
        return;
    default:
        return;
    }
    LoadCustInfo();
}

void CCustEditDlgMer::OnPhotoFile()
{
    // The dialog receives the current path and changes it in place. An empty or unchanged path
    // counts as no choice. The new photo is tied to the customer record only when SaveCustInfo
    // runs.
    CString path = m_strPhotoPath;
    ShowPictureDlg(this, path, 1);
    if (path.IsEmpty() || path == m_strPhotoPath) return;
    m_strPhotoPath = path;
    auto img = std::make_unique<CVelImage>();
    if (img->LoadImageW(CUtil::GetCurrentPath() + path)) m_photo = std::move(img);
    InvalidateRect(&kHeadFrame, FALSE);
}

// ---- saving ----

int CCustEditDlgMer::SaveCustInfo()
{
    const CString name = NameToSave(m_edits[0]);
    if (name.IsEmpty()) return 0;
    COleDateTime birth;
    m_birth.GetTime(birth);
    const CString birthday = CUtil::COleDateTime2CString(birth);
    // The row is positional: SaveCustomerRow receives no column names, so the order of the Add
    // calls is a contract and the constants must keep their places. The name is entry 0 and the
    // customer code entry 17, the last.
    CStringArray f;
    f.Add(name);
    f.Add(SafeText(IDC_ADDR));
    f.Add(SafeText(IDC_TEL));
    f.Add(L"");
    f.Add(SafeText(IDC_POST));
    f.Add(SafeText(IDC_CARD));
    f.Add(SafeText(IDC_CATEGORY));
    f.Add(L"0.0");
    f.Add(SafeText(IDC_REMARK));
    f.Add(L"100.0");
    f.Add(L"0");
    f.Add(m_strPhotoPath == kCustEditDlgMerHead ? CString() : PhotoTitle(m_strPhotoPath));
    f.Add(SafeText(IDC_PERSONNO));
    f.Add(m_male.GetCheck() ? L"1" : L"0");
    f.Add(birthday);
    f.Add(SafeText(IDC_QQ));
    f.Add(SafeText(IDC_EMAIL));
    // Empty for a new customer. The code that the row ends up with comes back through the variable
    // code below.
    f.Add(m_strCustCode);

    // Customer, birthday reminder and packets are one change; the photo
    // files move once it is committed.
    CString code, error;
    CDBAdapter* db = CDBAdapter::GetInstance();
    const bool ok = InTransaction([&] {
        // Has to run first, because it fills in code, which both reminder calls use.
        if (!SaveCustomerRow(code, error, f)) return false;
        // Deleting the old reminder before adding one means that repeated saves replace it instead
        // of piling up duplicates.
        if (!db->DeleteWarning(2, code)) return false;
        // The comparison turns the BOOL into a bool. The lambda's return statements must agree on
        // one type, and the others return false.
        return db->AddWarning(code, code, birthday, L"客户生日，发短信问候", 2) != FALSE;
    });
    if (!ok) {
        // A specific message from SaveCustomerRow is preferred; the general text covers failures
        // that set none, such as those of the reminder calls.
        Tip(this, error.IsEmpty() ? CString(L"保存客户失败！") : error);
        return 0;
    }
    Tip(this, L"客户资料保存成功");
    // The default head picture is shared, so it must not be moved to a customer's code.
    if (m_strPhotoPath != kCustEditDlgMerHead) m_strPhotoPath = MovePhotoToCode(m_strPhotoPath, code);
    // The cached customer list is dropped before the host is told, so that a list rebuilt in
    // response does not use the old entries.
    CVelGetSelData::ClearCustList();
    HostCommand(105);
    m_strCustName = name;
    m_strPresetTel.Empty();
    // Read back by name so that a customer just created has a code from here on. The course tabs
    // and the toolbar commands depend on it.
    m_strCustCode = m_bll.GetCustCodeByName(name);
    // Rebuilding the tabs is enough, as the edits already show what was saved.
    LoadCourseCards();
    return 1;
}
