/*
 * Runs the retail customer card, with master data on top and pages in tabs below. m_strCustName
 * and m_strCustCode say whom it shows: OpenCustomer, NewCustomer and OnNavStep set them and then
 * call LoadCustInfo, which fills the fields and pages; an empty name gives the blank form.
 * SaveCustInfo goes the other way: it writes the customer in a transaction, passes the name to the
 * pages and, when messages are on, has pages save their own data. A snapshot of the form taken
 * after loading and saving tells the close command whether something was changed since.
 */
#include "CustEditDlg.h"

#include "CardCommon.h"
#include "CustContanct.h"
#include "CustEditFinanceDlg.h"
#include "CustExGlasses.h"
#include "CustPriceConfig.h"
#include "CustSaleHistory.h"
#include "CustomerApp.h"
#include "DBAdapter.h"
#include "FormSnapshot.h"
#include "MemDC.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelImage.h"
#include "VelImageMgr.h"

#include <list>

using namespace vel::cards;

namespace {

// One row describes one control or label of the template. A null label marks a filler row, which
// GetTemplate skips. OnInitDialog attaches members by row position, so the order of these tables
// fixes the indexes in m_edits, m_labels and m_links.
struct EditDef {
    UINT id;
    UINT labelID;
    const wchar_t* label;
};
// Master-data edits with their labels, in the order of m_edits.
const EditDef kCustEditDlgEdits[8] = {{CCustEditDlg::IDC_NAME, 2024, L"客户名称："}, {CCustEditDlg::IDC_TEL, 2025, L"电话："},
                           {CCustEditDlg::IDC_MOBILE, 2026, L"手机："},   {CCustEditDlg::IDC_ADDR, 2027, L"公司地址："},
                           {CCustEditDlg::IDC_POST, 2028, L"邮编："},     {CCustEditDlg::IDC_CARD, 2029, L"卡号："},
                           {CCustEditDlg::IDC_QQ, 2038, L"ＱＱ："},       {CCustEditDlg::IDC_REMARK, 2040, L"备注："}};
// Other labels: category, sex, birthday, initial debt, owed, prepaid, points.
const EditDef kLabels[8] = {{0, 2035, L"客户类别："}, {0, 2032, L"性别："},     {0, 2316, L"生日："},
                            {0, 2033, L"初始应收款："}, {0, 2031, L"客户欠款："}, {0, 2105, L"预收款余额："},
                            {0, 2158, L"当前积分："}, {0, 0, nullptr}};
// Row i becomes m_links[i]: 0 owed, 1 prepaid, 2 points, 3 repay, 4 deposit, 5 advance, 6 rules, 7
// category. OnSize and ShowMaster use these numbers, so a reordered row would put a link in
// another's place.
const EditDef kCustEditDlgLinks[9] = {{CCustEditDlg::IDC_OWE, 0, L"0.00"},    {CCustEditDlg::IDC_PREPAID, 0, L"0.00"},
                           {CCustEditDlg::IDC_POINTS, 0, L"0"},     {CCustEditDlg::IDC_REPAY, 0, L"还款"},
                           {CCustEditDlg::IDC_DEPOSIT, 0, L"收定金"}, {CCustEditDlg::IDC_ADVANCE, 0, L"垫付"},
                           {CCustEditDlg::IDC_RULES, 0, L"规则设置"}, {CCustEditDlg::IDC_TYPE_LINK, 0, L"客户类别设置"},
                           {0, 0, nullptr}};
// A square of 115 pixels in client coordinates. The two photo buttons are placed from its edges,
// and a new photo repaints just this area.
const CRect kPhotoFrame(620, 75, 735, 190);

// Shown when a customer's photo name leads to no picture file. SaveCustInfo and MovePhotoFiles
// compare the path with it, so that this shared picture is neither stored nor moved as the
// customer's own.
const wchar_t* const kHead = L"\\images\\customer\\costomer_head.png";

} // namespace

CCustEditDlg::CCustEditDlg() : CCustCardDlg(IDD)
{
    MapMessage(MSG_COMMAND, &CCustEditDlg::OnCommandMsg);
    MapMessage(MSG_EXPAND, &CCustEditDlg::OnExpand);
    MapMessage(MSG_NAV, &CCustEditDlg::OnNavStep);
    MapMessage(MSG_PHOTO, &CCustEditDlg::OnPhotoTaken);
    MapMessage(MSG_OPEN_FUNC, &CCustEditDlg::OnOpenFunc);
    MapMessage(MSG_PRINT, &CCustEditDlg::OnPrintRequest);
    // IDC_PREPAID and IDC_ADVANCE are handled in OnLink but have no mapping of their own, so their
    // ids must lie between IDC_REPAY and IDC_OWE.
    MapCommandRange(IDC_REPAY, IDC_OWE, &CCustEditDlg::OnLink);
    MapCommandRange(IDC_DEPOSIT, IDC_DEPOSIT, &CCustEditDlg::OnLink);
    MapCommandRange(IDC_POINTS, IDC_POINTS, &CCustEditDlg::OnLink);
    MapCommandRange(IDC_RULES, IDC_RULES, &CCustEditDlg::OnLink);
    MapCommand(IDC_TYPE_LINK, &CCustEditDlg::OnCategorySet);
    MapCommand(IDC_TYPE_BTN, &CCustEditDlg::OnCategorySet);
    MapCommand(IDC_LOCAL_PHOTO, &CCustEditDlg::OnLocalPhoto);
    MapCommand(IDC_CAMERA, &CCustEditDlg::OnCamera);
}

CCustEditDlg::~CCustEditDlg() = default;

DialogTemplate CCustEditDlg::GetTemplate() const
{
    DialogTemplate t = ChildTemplate(1000, 640);
    for (const EditDef& e : kCustEditDlgEdits) {
        AddCtl(t, L"STATIC", e.label, e.labelID);
        AddCtl(t, L"EDIT", L"", e.id, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    }
    for (const EditDef& l : kLabels)
        if (l.label) AddCtl(t, L"STATIC", l.label, l.labelID);
    for (const EditDef& l : kCustEditDlgLinks)
        if (l.label) AddCtl(t, L"STATIC", l.label, l.id, SS_NOTIFY);
    // This control and the four after it are created without WS_VISIBLE. The amount, sex and
    // birthday among them still carry values from the load to the save.
    t.items.push_back({L"EDIT", L"", IDC_TYPE_HIDDEN, CRect(0, 0, 10, 10), WS_CHILD, 0});
    t.items.push_back({L"EDIT", L"0.00", IDC_INIT, CRect(0, 0, 10, 10), WS_CHILD, WS_EX_CLIENTEDGE});
    // WS_GROUP on the first button starts the radio group, so that choosing one sex clears the
    // other.
    t.items.push_back({L"BUTTON", L"男   ", IDC_MALE, CRect(0, 0, 10, 10), WS_CHILD | BS_AUTORADIOBUTTON | WS_GROUP, 0});
    t.items.push_back({L"BUTTON", L"女   ", IDC_FEMALE, CRect(0, 0, 10, 10), WS_CHILD | BS_AUTORADIOBUTTON, 0});
    t.items.push_back({L"SysDateTimePick32", L"", IDC_BIRTH, CRect(0, 0, 10, 10), WS_CHILD, 0});
    AddCtl(t, L"BUTTON", L"…", IDC_TYPE_BTN, BS_OWNERDRAW);
    AddCtl(t, L"BUTTON", L"本地照片", IDC_LOCAL_PHOTO, BS_OWNERDRAW);
    AddCtl(t, L"BUTTON", L"拍照", IDC_CAMERA, BS_OWNERDRAW);
    return t;
}

BOOL CCustEditDlg::OnInitDialog()
{
    CCustCardDlg::OnInitDialog();
    for (int i = 0; i < 8; ++i) {
        m_edits[i].SubclassDlgItem(kCustEditDlgEdits[i].id, this);
        m_labels[i].SubclassDlgItem(kCustEditDlgEdits[i].labelID, this);
    }
    // Labels 0 to 7 belong to the edits and 8 to 14 come from kLabels, so m_labels[12] is
    // kLabels[4], the amount owed.
    for (int i = 0; i < 7; ++i) m_labels[8 + i].SubclassDlgItem(kLabels[i].labelID, this);
    for (int i = 0; i < 8; ++i) {
        m_links[i].SubclassDlgItem(kCustEditDlgLinks[i].id, this);
        m_links[i].SetHyLink(CString(), RGB(74, 154, 227));
    }
    // The category link stays hidden; the small button IDC_TYPE_BTN runs the same OnCategorySet.
    m_links[7].ShowWindow(SW_HIDE);
    m_typeHidden.SubclassDlgItem(IDC_TYPE_HIDDEN, this);
    m_init.SubclassDlgItem(IDC_INIT, this);
    m_male.SubclassDlgItem(IDC_MALE, this);
    m_female.SubclassDlgItem(IDC_FEMALE, this);
    m_birth.SubclassDlgItem(IDC_BIRTH, this);
    m_birth.SetFormat(L"yyyy-MM-dd");
    // Sex, birthday and the initial amount are kept but never shown here.
    for (int i : {9, 10, 11}) m_labels[i].ShowWindow(SW_HIDE);

    LoadNavList();
    m_nav.Init(L"客户", this, IDC_NAV);

    m_category.Create(this, IDC_CATEGORY, 2, 0);
    FillCategories();

    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    struct Item {
        int id;
        const wchar_t *caption, *icon, *tip;
        int width;
    };
    const Item items[] = {
        {101, L"新客户", L"add.png", L"新增客户", 78},           {102, L"导入", L"import.png", L"导入客户", 66},
        {104, L"发短信", L"sms.png", L"给客户发短信", 66},       {105, L"清零初始数据", L"diy.png", L"清零初始欠款及初始定金", 112},
        {106, L"客户列表", L"custlist.png", L"客户列表", 86},    {107, L"记销售", L"rpt.png", L"记销售", 86},
    };
    for (const Item& it : items)
        m_toolBar.AddItem(it.id, it.caption, CString(L"\\images\\toolbar\\") + it.icon, it.tip, CSize(it.width, 27), 0, 0, 0);

    m_tabs.Create(CRect(0, 0, 100, 100), this, IDC_TABS);
    m_pGlasses = new CCustExGlasses;
    m_pGlasses->Create(CCustExGlasses::IDD, &m_tabs);
    m_pContact = new CCustContanct;
    m_pContact->Create(CCustContanct::IDD, &m_tabs);
    // This page and the points page come from the seam and are known here just as CWnd, so the
    // card talks to them through TellPage and SavePage.
    m_pComm = CCustCardSeam::Get().MakePage(L"记沟通", &m_tabs, CString(), CString());
    m_pPrice = new CCustPriceConfig;
    m_pPrice->Create(CCustPriceConfig::IDD, &m_tabs);
    m_pSale = new CCustSaleHistory;
    m_pSale->Create(CCustSaleHistory::IDD, &m_tabs);
    m_pScore = CCustCardSeam::Get().MakePage(L"会员积分", &m_tabs, CString(), CString());
    m_pFinance = new CCustEditFinanceDlg;
    m_pFinance->Create(CCustEditFinanceDlg::IDD, &m_tabs);
    m_tabs.AddItem(L"配镜历史", L"配镜历史", m_pGlasses);
    m_tabs.AddItem(L"联系人", L"联系人", m_pContact);
    m_tabs.AddItem(L"记沟通", L"客户沟通记录", m_pComm);
    m_tabs.AddItem(L"价格策略", L"价格策略", m_pPrice);
    m_tabs.AddItem(L"查销售", L"客户销售记录", m_pSale);
    m_tabs.AddItem(L"会员积分", L"会员积分", m_pScore);
    m_tabs.AddItem(L"财务信息", L"财务信息", m_pFinance);
    // The EYE edition shows the glasses history and hides the communication log, and other
    // editions do the reverse. The starting tab follows the same test, so it is one that is shown.
    const bool eye = CUtil::GetMemoryValue(L"_VELSOFTVER") == L"EYE";
    m_tabs.HideWnd(L"配镜历史", eye ? 0 : 1);
    m_tabs.HideWnd(L"记沟通", eye ? 1 : 0);
    m_tabs.HideWnd(L"财务信息", CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BILLEXTPROPSET", L"0") == L"1" ? 0 : 1);
    m_tabs.SetCurrentWnd(eye ? L"配镜历史" : L"联系人");
    m_tabs.SetExpandInfo(0, L"扩展", L"收缩");

    m_btnLocal.SubclassDlgItem(IDC_LOCAL_PHOTO, this);
    m_btnCamera.SubclassDlgItem(IDC_CAMERA, this);
    m_btnType.SubclassDlgItem(IDC_TYPE_BTN, this);
    m_btnLocal.SetLogoImage(L"\\images\\customer\\local_photo.png");
    m_btnCamera.SetLogoImage(L"\\images\\customer\\camera.png");
    m_btnType.SetBackgroundImage(L"\\images\\btn\\public\\edit_normal.png", L"\\images\\btn\\public\\edit_press.png",
                                 L"\\images\\btn\\public\\edit_down.png");
    // This has to follow the creation of the controls and pages, because it writes to them. While
    // no customer is set it brings up the blank form.
    LoadCustInfo();
    return TRUE;
}

void CCustEditDlg::OnDestroy()
{
    m_photo.reset();
    CCustCardDlg::OnDestroy();
    CVelCustomerApp::Get().RemovePluginItem(m_strFuncCode);
}

bool CCustEditDlg::IsTabShown(const CString& caption) const
{
    for (int i = 0; i < m_tabs.GetItemCount(); ++i)
        if (m_tabs.GetItem(i).strName == caption) return !m_tabs.GetItem(i).bHidden;
    // A caption that no tab has counts as not shown.
    return false;
}

void CCustEditDlg::SetText(UINT nID, const CString& text)
{
    if (CWnd* w = GetDlgItem(nID)) w->SetWindowText(text);
}

// ---- layout and painting ----

void CCustEditDlg::OnSize(UINT nType, int cx, int cy)
{
    CCustCardDlg::OnSize(nType, cx, cy);
    // A size that comes before OnInitDialog has made the tabs is ignored, since controls moved
    // below may not have windows yet.
    if (!m_tabs.GetSafeHwnd()) return;
    m_toolBar.MoveWindow(63, 12, std::max(100, cx - 63 - 65), 40);
    m_nav.PreviousButton().MoveWindow(0, 0, 49, cy);
    m_nav.NextButton().MoveWindow(cx - 49, 0, 49, cy);
    // Rows of 30 pixels from y 80: label 70 wide, then the field.
    auto row = [](int r) { return 80 + 30 * r; };
    // Puts label i and edit i on row r: place(1, 340, 0, 200) sets the label at x 340, y 84 and
    // the edit at x 412, y 80.
    auto place = [&](int i, int x, int r, int w) {
        m_labels[i].MoveWindow(x, row(r) + 4, 70, 20);
        m_edits[i].MoveWindow(x + 72, row(r), w, 24);
    };
    place(0, 80, 0, 180);  // name
    place(1, 340, 0, 200); // phone
    place(2, 80, 1, 180);  // mobile
    m_labels[8].MoveWindow(340, row(1) + 4, 70, 20);
    m_category.MoveWindow(412, row(1), 170, 24);
    m_btnType.MoveWindow(586, row(1) + 1, 22, 22);
    place(3, 80, 2, 460); // address
    place(4, 80, 3, 180); // post code
    place(5, 340, 3, 200); // card
    place(6, 80, 4, 180); // QQ
    place(7, 340, 4, 200); // remark
    // Money and points with their actions.
    const int y = row(5) + 4;
    // Row 5 starts at 80 + 150 = 230, so this line runs from y 234 to 254 and stays clear of the
    // tabs at 265.
    m_labels[12].MoveWindow(80, y, 70, 20);
    m_links[0].MoveWindow(152, y, 60, 20);
    m_links[3].MoveWindow(214, y, 30, 20);
    m_links[4].MoveWindow(248, y, 45, 20);
    m_labels[13].MoveWindow(300, y, 80, 20);
    m_links[1].MoveWindow(382, y, 60, 20);
    m_links[5].MoveWindow(444, y, 30, 20);
    m_labels[14].MoveWindow(480, y, 70, 20);
    m_links[2].MoveWindow(552, y, 40, 20);
    m_links[6].MoveWindow(594, y, 60, 20);
    m_btnLocal.MoveWindow(kPhotoFrame.left - 8, kPhotoFrame.bottom + 5, 78, 24);
    m_btnCamera.MoveWindow(kPhotoFrame.left + 73, kPhotoFrame.bottom + 5, 58, 24);
    // Folding the master data away gives its space to the tabs: in a client height of 640 they are
    // 640 - 265 - 25 = 350 high with it and 640 - 55 - 25 = 560 without. The minimum sizes keep a
    // small window from producing negative ones.
    const int top = m_bMasterShown ? 265 : 55;
    m_tabs.MoveWindow(62 + 10, top, std::max(100, cx - 62 - 65 - 20), std::max(60, cy - top - 25));
    Invalidate(FALSE);
}

void CCustEditDlg::OnPaint()
{
    CRect rc;
    GetClientRect(&rc);
    PaintPartnerCard(this, CRect(62, 60, rc.right - 65, rc.bottom - 15), CPoint(62, 52), kPhotoFrame,
                     CRect(3, 3, 3, 4), m_photo.get(), m_bMasterShown);
}

BOOL CCustEditDlg::PreTranslateMessage(MSG* pMsg)
{
    // Esc and Enter would otherwise reach the dialog's own cancel and OK handling. The contacts
    // and sales pages may use them first; if neither does, the key is dropped here.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) {
        // Pages handle their own keys first.
        for (CWnd* page : {static_cast<CWnd*>(m_pContact), static_cast<CWnd*>(m_pSale)})
            if (page && ::IsChild(page->GetSafeHwnd(), pMsg->hwnd) && page->PreTranslateMessage(pMsg)) return TRUE;
        return TRUE;
    }
    return CCustCardDlg::PreTranslateMessage(pMsg);
}

void CCustEditDlg::ShowMaster(bool bShow)
{
    m_bMasterShown = bShow;
    const int sw = bShow ? SW_SHOW : SW_HIDE;
    for (CVelEdit& e : m_edits) e.ShowWindow(sw);
    // Labels 9 to 11 (sex, birthday, initial debt) stay hidden when the rest comes back, and so
    // does link 7, which the next loop leaves out.
    for (int i = 0; i < 15; ++i)
        if (i < 9 || i > 11) m_labels[i].ShowWindow(sw);
    for (int i = 0; i < 7; ++i) m_links[i].ShowWindow(sw);
    for (CWnd* w : {static_cast<CWnd*>(&m_category), static_cast<CWnd*>(&m_btnType), static_cast<CWnd*>(&m_btnLocal),
                    static_cast<CWnd*>(&m_btnCamera)})
        w->ShowWindow(sw);
    CRect rc;
    GetClientRect(&rc);
    // The window keeps its size here, so no size message would come; calling OnSize directly moves
    // the tabs to their new top.
    OnSize(0, rc.Width(), rc.Height());
}

// ---- loading ----

void CCustEditDlg::LoadNavList()
{
    // The old items go before the read, so a failed read leaves the navigation empty.
    m_nav.ClearAll();
    std::list<tagBaseData*> items;
    try {
        CppSQLite3Query q = m_bll.GetActiveCustomerKeys();
        for (; !q.eof(); q.nextRow()) {
            auto* d = new tagBaseData;
            d->nID = q.getIntField(0, 0);
            d->strCode = q.getStringField(1, L"");
            d->strName = q.getStringField(2, L"");
            items.push_back(d);
        }
    } catch (CppSQLite3Exception&) {
        // The navigation has not received these items yet, so they are freed here. After
        // AddItemList the card keeps no pointer to them.
        for (tagBaseData* d : items) delete d;
        Tip(this, L"加载客户资料出错！");
        return;
    }
    m_nav.AddItemList(items);
}

void CCustEditDlg::LoadPhoto() { m_photo = LoadPartnerPhoto(m_strPhotoPath); }

// A page gets the name first and is then loaded, because its load works from that name.
// bRefreshAll affects the sales and points pages alone; the others are read again either way.
void CCustEditDlg::TellPages(bool bRefreshAll)
{
    const CString& name = m_strCustName;
    m_pContact->SetCustName(name);
    m_pContact->RefreshList();
    CCustCardSeam::Get().TellPage(L"记沟通", m_pComm, name, true);
    m_pPrice->SetCustName(name);
    m_pPrice->LoadPriceSet();
    m_pGlasses->SetCustName(name);
    m_pGlasses->ResetPosition();
    m_pGlasses->LoadBillCodeList();
    m_pGlasses->LoadGlassesGrid(0);
    m_pFinance->SetCustName(name);
    m_pFinance->LoadFinance();
    // Every page shows this customer's rows, or none: never the previous one's.
    m_pSale->SetCustName(name);
    if (name.IsEmpty()) m_pSale->Clear();
    else if (bRefreshAll) m_pSale->RefreshList();
    CCustCardSeam::Get().TellPage(L"会员积分", m_pScore, name, bRefreshAll || name.IsEmpty());
}

void CCustEditDlg::LoadCustInfo()
{
    CWaitCursorScope wait;
    // Emptied first, so a customer without a photo does not keep the previous one's picture.
    m_strPhotoPath.Empty();
    if (!m_strCustName.IsEmpty()) {
        const Json::Value rows = m_bll.GetCustomerByName(m_strCustName);
        if (!rows.isArray()) return;
        for (const Json::Value& r : rows) {
            SetText(IDC_NAME, JsonStr(r, "CustName"));
            SetText(IDC_ADDR, JsonStr(r, "Addr"));
            SetText(IDC_TEL, JsonStr(r, "Tel"));
            // The mobile number lives in the Email field of the row, not in one of its own.
            SetText(IDC_MOBILE, JsonStr(r, "Email"));
            SetText(IDC_QQ, JsonStr(r, "QQ"));
            SetText(IDC_POST, JsonStr(r, "PostCode"));
            SetText(IDC_CARD, JsonStr(r, "VipCard"));
            // Kept so that StartAsNewCustomer can tell the old customer's card number from one
            // typed over it.
            m_strLoadedCard = JsonStr(r, "VipCard");
            SetText(IDC_TYPE_HIDDEN, JsonStr(r, "VipTypeName"));
            m_category.SetWindowTextW(JsonStr(r, "VipTypeName"));
            SetText(IDC_REMARK, JsonStr(r, "Remark"));
            // The amounts shown add the running and the opening figure: 300 current and 50 initial
            // give 350. The opening debt is also kept alone in m_init, which is what the save
            // sends.
            SetText(IDC_OWE, CardMoneyText(JsonNum(r, "CurAmount") + JsonNum(r, "InitAmount")));
            SetText(IDC_PREPAID, CardMoneyText(JsonNum(r, "BalanceAmount") + JsonNum(r, "InitBalAmount")));
            CString points;
            points.Format(L"%.0lf", JsonNum(r, "CurScore") + JsonNum(r, "InitScore"));
            SetText(IDC_POINTS, points);
            m_init.SetWindowText(CardMoneyText(JsonNum(r, "InitAmount")));
            m_birth.SetTime(ParseDate(JsonStr(r, "BirthDay")));
            // Just the text 1 means male; an empty or different value selects female.
            const bool male = JsonStr(r, "Sex") == L"1";
            m_male.SetCheck(male ? 1 : 0);
            m_female.SetCheck(male ? 0 : 1);
            const CString photo = JsonStr(r, "CustPhotoName");
            if (!photo.IsEmpty()) {
                m_strPhotoPath = CUtil::GetPicturePathByCode(photo);
                if (m_strPhotoPath.IsEmpty()) m_strPhotoPath = kHead;
            }
        }
        LoadPhoto();
        m_pContact->SetCompany(m_strPresetPhone, m_strPresetContact);
        TellPages(true);
    } else {
        for (CVelEdit& e : m_edits) e.SetWindowTextW(L"");
        m_strLoadedCard.Empty();
        m_typeHidden.SetWindowTextW(L"");
        m_category.SetWindowTextW(m_bll.GetDefaultCustCategory());
        m_init.SetWindowText(L"0.00");
        SetText(IDC_OWE, L"0.00");
        SetText(IDC_PREPAID, L"0.00");
        SetText(IDC_POINTS, L"0");
        m_male.SetCheck(1);
        m_female.SetCheck(0);
        m_birth.SetTime(COleDateTime(1984, 1, 1, 0, 0, 0));
        m_photo.reset();
        if (!m_strPresetPhone.IsEmpty()) {
            m_pContact->SetCustName(CString());
            m_pContact->SetCompany(m_strPresetPhone, m_strPresetContact);
        } else {
            TellPages(true);
        }
    }
    // Only the photo changes in the card's own painting.
    if (m_bMasterShown) InvalidateRect(&kPhotoFrame, FALSE);
    m_edits[0].SetFocus();
    // Taken last, once the fields are filled, so that the loading itself does not look like
    // typing.
    m_formTaken = vel::form::Snapshot(m_hWnd);
}

// ---- host commands and messages ----

void CCustEditDlg::OpenCustomer(const CString& name, const CString& code)
{
    m_strCustName = name;
    // A customer named without its code is looked up, so a save changes it.
    m_strCustCode = code.IsEmpty() ? m_bll.GetCustCodeByName(name) : code;
    // The navigation is set to the same customer, so that the next step with its buttons starts
    // from here.
    m_nav.SetCurrentItem(name, 0);
    LoadCustInfo();
}

// Handles two commands and returns 0 for the rest. 118 asks before closing and passes on the
// answer of AskBeforeClose. 101 opens a customer, and the verb decides how the texts are read:
// SetSSTab takes a name and a tab caption, Modify a name and a customer code, and any other verb
// is itself a phone number, with a contact name in the last text.
int CCustEditDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR p2, INT_PTR p3, INT_PTR p4)
{
    // The tab is closing: what was typed is not lost unasked.
    if (nCmd == 118)
        return vel::form::AskBeforeClose(this, vel::form::Snapshot(m_hWnd) != m_formTaken,
                                         [this] { return Allowed(L"010103") && SaveCustInfo(1) == 1; });
    if (nCmd != 101) return 0;
    // The host passes texts as pointers in integers; a null one becomes an empty text.
    auto text = [](INT_PTR p) { return p ? CString(reinterpret_cast<const wchar_t*>(p)) : CString(); };
    const CString verb = text(p2), name = text(p3), extra = text(p4);
    if (verb == L"SetSSTab") {
        m_strPresetPhone.Empty();
        m_strPresetContact.Empty();
        OpenCustomer(name, CString());
        if (!extra.IsEmpty()) m_tabs.SetCurrentWnd(extra);
    } else if (verb == L"Modify") {
        m_strPresetPhone.Empty();
        m_strPresetContact.Empty();
        OpenCustomer(name, extra);
    } else {
        // The presets must be set before OpenCustomer, since LoadCustInfo hands them to the
        // contacts page.
        m_strPresetPhone = verb;
        m_strPresetContact = extra;
        OpenCustomer(name, CString());
        if (!name.IsEmpty()) {
            SetText(IDC_NAME, name);
        } else if (!verb.IsEmpty()) {
            // For a caller who is not a customer yet, phone 12345 with contact Li gives a blank
            // card named Li with 12345 as its phone. Both are written after LoadCustInfo has taken
            // its snapshot, so they differ from it as typed text would.
            SetText(IDC_NAME, extra);
            SetText(IDC_TEL, verb);
        }
    }
    return 0;
}


void CCustEditDlg::NewCustomer()
{
    // Name and code are emptied before LoadCustInfo, which picks the blank form by the empty name.
    m_strCustCode.Empty();
    m_strCustName.Empty();
    m_strPresetPhone.Empty();
    m_strPresetContact.Empty();
    LoadCustInfo();
    // Reloading drops the navigation's items, so the current position is set after it and not
    // before.
    LoadNavList();
    m_nav.SetCurrentItem(CString(), 1);
}

LRESULT CCustEditDlg::OnCommandMsg(WPARAM wParam, LPARAM lParam)
{
    switch (static_cast<int>(wParam)) {
    case 101:
        NewCustomer();
        break;
    case 102:
        if (Allowed(L"010102")) ::SendMessage(CUtil::GetVelMainDlgHwnd(), 5030, 101, 1);
        break;
    case 104: {
        // The number comes from the phone field as it stands on screen, saved or not; the mobile
        // field is not used.
        const CString tel = Text(IDC_TEL);
        if (tel.IsEmpty()) {
            Tip(this, L"客户联系电话为空！");
            m_edits[1].SetFocus();
        } else {
            HostCommand(101, Arg(CString(L"FKFFDX01")), Arg(tel));
        }
        break;
    }
    case 105:
        if (m_strCustName.IsEmpty()) {
            Tip(this, L"请先选择一个客户，再清零初始数据！");
        } else if (ShowMessageBox(L"清零初始数据将删除客户初始欠款数据、初始预收款数据！\r\n\r\n确认是否清除？", 32, 1,
                                  this) == 1) {
            if (!m_bll.ClearInitData(m_strCustName)) Tip(this, L"清零初始数据失败！");
            // The card is loaded again whether or not the clearing worked, so it shows the stored
            // amounts; text typed but not saved is replaced.
            LoadCustInfo();
        }
        break;
    case 106:
        HostCommand(100, Arg(CString(L"FKHGLLB01")));
        break;
    case 107: {
        // The texts travel as raw pointers, so this one sits in a local that lives until the call
        // returns; OnOpenFunc copies both before it uses them.
        const CString code = L"FKHXSD02";
        OnOpenFunc(reinterpret_cast<WPARAM>(code.GetString()), reinterpret_cast<LPARAM>(m_strCustName.GetString()));
        break;
    }
    case 911:
        // lParam 1 asks for a quiet save. That stores the customer but leaves out the pages' own
        // saves, which SaveCustInfo ties to the same flag.
        if (Allowed(L"010103")) SaveCustInfo(lParam == 1 ? 0 : 1);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CCustEditDlg::OnExpand(WPARAM wParam, LPARAM)
{
    ShowMaster(wParam != 0);
    // The answer is the reverse of the request: 0 after showing the master data, 1 after hiding
    // it.
    return wParam != 0 ? 0 : 1;
}

LRESULT CCustEditDlg::OnNavStep(WPARAM, LPARAM lParam)
{
    m_nav.SetNextItem(static_cast<int>(lParam));
    // There may be no current item; name and code are then empty and the blank form comes up.
    const tagBaseData* cur = m_nav.GetCurrentItem();
    m_strCustCode = cur ? cur->strCode : CString();
    m_strCustName = cur ? cur->strName : CString();
    m_strPresetPhone.Empty();
    m_strPresetContact.Empty();
    LoadCustInfo();
    return 0;
}

LRESULT CCustEditDlg::OnPhotoTaken(WPARAM wParam, LPARAM)
{
    const CString path = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
    if (path.IsEmpty()) return 0;
    // The new picture is just shown for now; its file is moved and its title stored when the
    // customer is saved.
    m_strPhotoPath = path;
    LoadPhoto();
    InvalidateRect(&kPhotoFrame, FALSE);
    return 0;
}

LRESULT CCustEditDlg::OnOpenFunc(WPARAM wParam, LPARAM lParam)
{
    const CString code = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
    const CString text = lParam ? CString(reinterpret_cast<const wchar_t*>(lParam)) : CString();
    HostCommand(101, Arg(code), Arg(text));
    return 0;
}





// The actions behind the links need a stored customer, so an empty name ends here with a tip.
// Repay, deposit and advance run the same dialog with kinds 0, 1 and 2, and the initial debt and
// prepayment share another with modes 0 and 1.
void CCustEditDlg::OnLink(UINT nID)
{
    if (m_strCustName.IsEmpty()) {
        Tip(this, L"请先保存客户资料！");
        return;
    }
    switch (nID) {
    case IDC_OWE:
        if (Allowed(L"010105")) RunInitModify(0);
        break;
    case IDC_PREPAID:
        if (Allowed(L"010106")) RunInitModify(1);
        break;
    case IDC_REPAY:
        if (Allowed(L"010117")) RunRecPay(0);
        break;
    case IDC_DEPOSIT:
        if (Allowed(L"010118")) RunRecPay(1);
        break;
    case IDC_ADVANCE:
        if (Allowed(L"010117")) RunRecPay(2);
        break;
    case IDC_POINTS:
    case IDC_RULES:
        if (Allowed(L"010119")) CCustCardSeam::Get().RunDialog(L"CMemberSet", this, m_strCustCode, m_strCustName, 0);
        break;
    default:
        return;
    }
    // Reached after each known link, even when the right was refused or the dialog cancelled, so
    // the amounts are those now stored. Typed changes that were not saved are replaced.
    LoadCustInfo();
}

void CCustEditDlg::OnLocalPhoto()
{
    // The dialog works on a copy, so cancelling it or choosing the same picture leaves the current
    // path as it is.
    CString path = m_strPhotoPath;
    ShowPictureDlg(this, path, 1);
    if (path.IsEmpty() || path == m_strPhotoPath) return;
    m_strPhotoPath = path;
    LoadPhoto();
    InvalidateRect(&kPhotoFrame, FALSE);
}

// ---- saving ----

void CCustEditDlg::MovePhotoFiles(const CString& code)
{
    // The placeholder is shared by customers without a picture file and must not be moved to one
    // customer's code.
    if (m_strPhotoPath == kHead) return;
    m_strPhotoPath = MovePhotoToCode(m_strPhotoPath, code);
}

void CCustEditDlg::StartAsNewCustomer()
{
    // The old customer's opening debt and card stay with it: the new one has
    // no opening document behind them. A card number typed over the old one
    // is the new customer's own.
    ClearCarriedAmounts(this, m_init, IDC_OWE, IDC_PREPAID);
    // Trim changes the string in place, so both texts are copies. With A12 loaded, A12 followed by
    // a blank still counts as the old card and is cleared, while B7 stays.
    CString card = Text(IDC_CARD), loaded = m_strLoadedCard;
    if (card.Trim() == loaded.Trim()) SetText(IDC_CARD, L"");
    m_strLoadedCard.Empty();
    SetText(IDC_POINTS, L"0");
}

// Returns 1 when the customer was stored and 0 when it was not. bShowMsg governs the result
// messages and also whether the pages save their data; the tips for an empty name or a missing
// right appear even in a quiet save.
int CCustEditDlg::SaveCustInfo(int bShowMsg)
{
    const CString name = NameToSave(m_edits[0]);
    if (name.IsEmpty()) return 0;
    // A changed name on a stored customer can mean a rename or another customer, so the user is
    // asked. Saving as new empties the code; otherwise the code stays and the same customer gets
    // the new name.
    if (!m_strCustCode.IsEmpty() && name != m_strCustName && AskSaveAsNew(this, L"客户", m_strCustName, 1)) {
        m_strCustCode.Empty();
        m_strCustName.Empty();
        StartAsNewCustomer();
    }
    // The right to change a customer is asked for while there is a code. A new customer has none,
    // and neither has one just split off above.
    if (!m_strCustCode.IsEmpty() && !Allowed(L"010204")) return 0;

    CString tel = SafeText(IDC_TEL);
    tel.Replace(L"-", L"");
    CString category = Text(IDC_CATEGORY);
    CString init = m_init.GetWindowStr();
    if (init.IsEmpty()) init = L"0.0";
    COleDateTime birth;
    m_birth.GetTime(birth);
    // The placeholder gives an empty title, so it is not stored as the customer's photo.
    const CString title = m_strPhotoPath == kHead ? CString() : PhotoTitle(m_strPhotoPath);
    CString sex;
    sex.Format(L"%d", m_male.GetCheck() ? 1 : 0);
    // Eighteen values that go by position, from the name to the customer code. The empty and
    // constant entries hold their places, and dropping one would shift those behind it.
    CStringArray f;
    f.Add(name);
    f.Add(SafeText(IDC_ADDR));
    f.Add(tel);
    f.Add(L"");
    f.Add(SafeText(IDC_POST));
    f.Add(SafeText(IDC_CARD));
    f.Add(CUtil::GetSafeString(category));
    f.Add(CUtil::GetSafeString(init));
    f.Add(SafeText(IDC_REMARK));
    f.Add(L"100.0");
    f.Add(L"0");
    f.Add(title);
    f.Add(L"");
    f.Add(sex);
    f.Add(CUtil::COleDateTime2CString(birth));
    f.Add(SafeText(IDC_QQ));
    f.Add(SafeText(IDC_MOBILE));
    f.Add(m_strCustCode);

    // The customer, the name carried into other tables and the packets are
    // one change; the photo files move only once it is committed.
    CString code, error;
    const bool ok = InTransaction([&] {
        return SaveCustomerRow(code, error, f);
    });
    if (!ok) {
        if (bShowMsg) Tip(this, error.IsEmpty() ? CString(L"保存客户失败！") : error);
        return 0;
    }
    // Name and code are taken over once the transaction has succeeded. The code comes back from
    // SaveCustomerRow, so a new customer has one before the photo is moved to it.
    m_strCustName = name;
    m_strCustCode = code;
    MovePhotoFiles(code);
    // The pages need the new name before their saves below, because they store under it;
    // StoreContact, for one, sends PartnerName().
    m_pContact->SetCustName(name);
    m_pContact->RefreshList();
    CCustCardSeam::Get().TellPage(L"记沟通", m_pComm, name, true);
    m_pSale->SetCustName(name);
    m_pSale->RefreshList();
    // The price, glasses and finance pages get the name without being loaded again, so values
    // typed there are still present when SavePriceSet and SaveFinance run.
    m_pPrice->SetCustName(name);
    m_pGlasses->SetCustName(name);
    m_pFinance->SetCustName(name);
    CCustCardSeam::Get().TellPage(L"会员积分", m_pScore, name, false);
    if (bShowMsg) {
        m_pContact->SaveContactEntry(0);
        CCustCardSeam::Get().SavePage(L"记沟通", m_pComm);
        m_pPrice->SavePriceSet();
        CCustCardSeam::Get().SavePage(L"会员积分", m_pScore);
        m_pFinance->SaveFinance(0);
        Tip(this, L"客户资料保存成功");
    }
    // Customer names held for the selectors are dropped, since this save may have added or changed
    // one.
    CVelGetSelData::ClearCustList();
    HostCommand(105);
    m_strPresetPhone.Empty();
    m_strCustCode = m_bll.GetCustCodeByName(name);
    // The navigation list is read again so that a new or renamed customer can be found in it by
    // the name just saved.
    LoadNavList();
    m_nav.SetCurrentItem(name, 0);
    InvalidateRect(&kPhotoFrame, FALSE);
    // The saved state becomes the new reference, so closing right after a save finds no changes.
    m_formTaken = vel::form::Snapshot(m_hWnd);
    return 1;
}
