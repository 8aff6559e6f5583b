/*
 * Shows one employee's card as a form with four pictures, lets it be edited and writes it back.
 * The card is chosen by m_strName, which LoadEmployee reads the rows by, and m_strID, which is
 * empty for an employee not yet saved. The host's command, a navigator step, the toolbar's add
 * item and the offer after a save set both and then call LoadEmployee, so the two must change
 * together. Pictures live as paths and loaded images in slots 0 (head) to 3 until SaveEmployeeForm
 * turns the paths into codes. OnSize and OnPaint share PhotoFrame, so buttons, captions and drawn
 * frames stay aligned.
 */
#include "EmpEditDlg.h"

#include "DBAdapter.h"
#include "EmpPages.h"
#include "EmpPrivilegeDlg.h"
#include "EmployeeApp.h"
#include "EmployeeData.h"
#include "FileSystem.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelMainBLL.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <list>
#include <vector>

using namespace vel::employee;

namespace {

// An id of 0 marks a label without a text box; the sex row has one because radio buttons stand
// beside it.
struct Field {
    UINT id, labelID;
    const wchar_t* label;
};
// The text boxes in the order of m_edits, with their labels.
const Field kFields[9] = {
    {CEmpEditDlg::IDC_NAME, 2018, L"员工姓名："},   {CEmpEditDlg::IDC_PASSWORD, 2026, L"登录密码："},
    {CEmpEditDlg::IDC_EMPNO, 2025, L"员工工号："},     {CEmpEditDlg::IDC_POSITION, 2031, L"职务："},
    {CEmpEditDlg::IDC_TEL, 2028, L"联系电话："},    {CEmpEditDlg::IDC_EMAIL, 2035, L"电子邮箱："},
    {CEmpEditDlg::IDC_ADDR, 2027, L"家庭地址："},   {CEmpEditDlg::IDC_REMARK, 2029, L"备注："},
    {0, 2032, L"性别："},
};
// Kept out of kFields, since a date picker follows it; it takes the tenth entry of m_labels.
const UINT kBirthLabel = 2034;
// Where each box sits: row (0 first) and column (0 left, 1 right, 2 the
// left one drawn across both).
const struct {
    // Row 1 is absent here: sex and birthday sit there, and OnSize places them by hand.
    UINT id;
    int row, column;
} kGrid[] = {
    {CEmpEditDlg::IDC_NAME, 0, 0},  {CEmpEditDlg::IDC_PASSWORD, 0, 1}, {CEmpEditDlg::IDC_EMPNO, 2, 0},
    {CEmpEditDlg::IDC_POSITION, 2, 1}, {CEmpEditDlg::IDC_TEL, 3, 0},   {CEmpEditDlg::IDC_EMAIL, 3, 1},
    {CEmpEditDlg::IDC_ADDR, 4, 2},  {CEmpEditDlg::IDC_REMARK, 5, 2},
};
// Indexed like kPhotoButtons: first the slot, then 0 for a local picture and 1 for the camera.
const wchar_t* const kPhotoUsage[4][2] = {
    {L"050109", L"050110"}, {L"050112", L"050113"}, {L"050114", L"050115"}, {L"050116", L"050117"}};
// The head's frame is fixed in client pixels, 115 by 115; the other three depend on the page's
// height.
const CRect kHeadFrame(620, 75, 735, 190);

CString JsonText(const Json::Value& row, const char* key)
{
    // On a const value a missing key reads as null, so it ends as empty text like a stored null.
    // Arrays and objects are sorted out first because asString throws on them.
    const Json::Value& v = row[key];
    return v.isNull() || v.isArray() || v.isObject() ? CString() : CString(v.asString().c_str());
}

// A box without a window gives empty text, so callers need not check whether it was subclassed.
CString BoxText(CWnd& box)
{
    CString text;
    if (box.IsWindow()) box.GetWindowText(text);
    return text;
}

} // namespace

CEmpEditDlg::CEmpEditDlg() : CEmpPluginDlg(IDD)
{
    MapMessage(CVelToolBar::MSG_COMMAND, &CEmpEditDlg::OnToolBarCommand);
    MapMessage(MSG_NAV, &CEmpEditDlg::OnNavStep);
    MapMessage(MSG_PHOTO, &CEmpEditDlg::OnPhotoTaken);
    // Each button is mapped as a range of one ID, which lets a single handler receive the ID and
    // serve all the picture buttons.
    for (const auto& pair : kPhotoButtons)
        for (UINT id : pair) MapCommandRange(id, id, &CEmpEditDlg::OnPhotoButton);
}

CEmpEditDlg::~CEmpEditDlg()
{
    // The privilege window can outlive its use and still be open here, so it is taken down while
    // the members it is reached through still exist.
    if (m_privilege && m_privilege->IsWindow()) m_privilege->DestroyWindow();
}

DialogTemplate CEmpEditDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 640);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    // The 10 by 10 rectangle is only a placeholder; OnSize gives each control its real place.
    auto add = [&](const wchar_t* cls, const wchar_t* text, UINT id, DWORD style, DWORD ex = 0) {
        t.items.push_back({cls, text, id, CRect(0, 0, 10, 10), static_cast<DWORD>(WS_CHILD | WS_VISIBLE | style), ex});
    };
    for (const Field& f : kFields) {
        add(L"STATIC", f.label, f.labelID, 0);
        // The sex label has no edit box; its two radio buttons are added after the loop.
        if (f.id == 0) continue;
        DWORD style = WS_TABSTOP | ES_AUTOHSCROLL;
        if (f.id == IDC_PASSWORD) style |= ES_PASSWORD;
        add(L"EDIT", L"", f.id, style, WS_EX_CLIENTEDGE);
    }
    add(L"STATIC", L"出生日期：", kBirthLabel, 0);
    // WS_GROUP on the first button only puts both in one group, so ticking one clears the other.
    add(L"BUTTON", L"男   ", IDC_MALE, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP);
    add(L"BUTTON", L"女   ", IDC_FEMALE, BS_AUTORADIOBUTTON);
    add(L"SysDateTimePick32", L"", IDC_BIRTH, WS_TABSTOP);
    add(L"BUTTON", L"是系统操作员", IDC_OPERATOR, BS_AUTOCHECKBOX | WS_TABSTOP);
    // The captions get consecutive IDs from IDC_PHOTO_LABEL, and OnInitDialog finds them by the
    // same sum.
    for (int i = 0; i < 3; ++i)
        add(L"STATIC", (L"照片" + std::to_wstring(i + 1)).c_str(), IDC_PHOTO_LABEL + static_cast<UINT>(i), 0);
    for (const auto& pair : kPhotoButtons) {
        add(L"BUTTON", L"本地照片", pair[0], BS_OWNERDRAW);
        add(L"BUTTON", L"拍照", pair[1], BS_OWNERDRAW);
    }
    return t;
}

BOOL CEmpEditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CVelEmployeeApp::Get().SetSlot(L"FXJYG01", this);
    // Any of these may come back null; OnPaint tests each one and fills a plain colour or leaves
    // the pin out.
    CVelImageMgr* images = CVelImageMgr::GetInstance();
    m_pFrame = images->GetImage(L"\\images\\customer\\默认图片.png");
    m_pHeadFrame = images->GetImage(L"\\images\\customer\\costomer_head.png");
    m_pPin = images->GetImage(L"\\images\\customer\\Pin.png");
    m_pCard = images->GetImage(L"\\images\\customer\\custom_bg.png");

    // Runs in step with i through the nine entries of kFields and so stands at 9 for the
    // birthday's label.
    int label = 0;
    for (int i = 0; i < 9; ++i) {
        m_labels[label++].SubclassDlgItem(kFields[i].labelID, this);
        // m_edits[8] never gets a window, because the last entry's id is 0. Edit relies on this
        // spare box for IDs it does not know.
        if (kFields[i].id) m_edits[i].SubclassDlgItem(kFields[i].id, this);
    }
    m_labels[label].SubclassDlgItem(kBirthLabel, this);
    for (int i = 0; i < 3; ++i) m_photoLabels[i].SubclassDlgItem(IDC_PHOTO_LABEL + static_cast<UINT>(i), this);
    m_male.SubclassDlgItem(IDC_MALE, this);
    m_female.SubclassDlgItem(IDC_FEMALE, this);
    m_birth.SubclassDlgItem(IDC_BIRTH, this);
    m_birth.SetFormat(L"yyyy-MM-dd");
    m_operator.SubclassDlgItem(IDC_OPERATOR, this);
    // The buttons are stored flat, two to a slot: slot 2's camera button (i = 2, k = 1) is entry
    // 5. OnSize counts the same way.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 2; ++k) m_photoButtons[i * 2 + k].SubclassDlgItem(kPhotoButtons[i][k], this);

    // A failed query only brings a tip; the page still opens, with an empty navigator.
    if (!FillNavigator()) Tip(this, L"初始化员工资料出错！");
    m_nav.Init(L"员工", this, IDC_NAV);

    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    struct Item {
        int id;
        const wchar_t *caption, *icon, *tip;
        int width;
    };
    const Item items[] = {
        {ITEM_ADD, L"新增员工", L"add.png", L"新增员工", 78},
        {ITEM_LIST, L"员工列表", L"custlist.png", L"员工列表", 86},
        {ITEM_REPORT, L"查看业绩报表", L"rpt.png", L"查看业绩报表", 112},
        {ITEM_SMS, L"发短信", L"sms.png", L"给客户发短信", 66},
        {ITEM_PRIVILEGE, L"员工权限", L"custlist.png", L"设置员工权限", 86},
        {ITEM_FEEDBACK, L"我要反馈", L"diy.png", L"我要反馈", 86},
    };
    for (const Item& it : items)
        m_toolBar.AddItem(it.id, it.caption, CString(L"\\images\\toolbar\\") + it.icon, it.tip, CSize(it.width, 27), 0, 0, 0);

    // This limits typing only. Text set by LoadEmployee is not cut by an edit control's limit, so
    // a longer stored number still shows whole.
    Edit(IDC_EMPNO).LimitText(3);
    LoadEmployee();
    CRect rc;
    GetClientRect(&rc);
    // Size messages that came before the boxes were subclassed were ignored by OnSize, so the
    // first layout is done by hand once all controls exist.
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

CVelEdit& CEmpEditDlg::Edit(UINT id)
{
    // Only the first eight entries have boxes. Any other ID falls through to the spare one, for
    // which BoxText returns empty text.
    for (int i = 0; i < 8; ++i)
        if (kFields[i].id == id) return m_edits[i];
    return m_edits[8];
}

bool CEmpEditDlg::FillNavigator()
{
    m_nav.ClearAll();
    // The items are owned here until AddItemList takes them; if reading a row throws first, the
    // handler frees those made so far.
    std::list<tagBaseData*> items;
    try {
        CppSQLite3Query q = GetEmployeeList(CString(), 0);
        for (; q.numFields() > 0 && !q.eof(); q.nextRow()) {
            // Only the cards this operator may open are offered.
            if (!MayOpenCard(q.getStringField(L"ID", L""))) continue;
            auto* d = new tagBaseData;
            // OnNavStep turns this number back into the text ID, so it must stay the employee's ID
            // and not a position in the list.
            d->nID = q.getIntField(L"ID", 0);
            d->strCode = q.getStringField(L"ID", L"");
            d->strName = q.getStringField(L"UserName", L"");
            items.push_back(d);
        }
    } catch (CppSQLite3Exception&) {
        for (tagBaseData* d : items) delete d;
        return false;
    }
    m_nav.AddItemList(items);
    return true;
}

int CEmpEditDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR p2, INT_PTR p3, INT_PTR)
{
    // The list's request as the host passes it on: the code, "Modify", the name and the ID
    // (the ID is looked up again from the name).
    auto text = [](INT_PTR p) { return p ? CString(reinterpret_cast<const wchar_t*>(p)) : CString(); };
    // Other commands, and 101 with another word than "Modify", leave the card untouched.
    if (nCmd == 101 && text(p2) == L"Modify") {
        // The card is the named one, whatever ID came with the name.
        const CString name = text(p3);
        const CString id = GetEmployeeID(name);
        // An unknown name keeps the present card, with no message.
        if (id.IsEmpty()) return 0;
        if (!MayOpenCard(id)) {
            Tip(this, kOthersCard);
            return 0;
        }
        m_strName = name;
        m_strID = id;
        LoadEmployee();
    }
    return 0;
}

void CEmpEditDlg::SetPhoto(int slot, const CString& path)
{
    const auto s = static_cast<size_t>(slot);
    // The path is kept whether or not the file loads, and it is the path that a save files.
    m_paths[s] = path;
    // The old image goes first, so an empty path or an unreadable file leaves a bare frame and not
    // the previous employee's picture.
    m_photos[s].reset();
    if (path.IsEmpty()) return;
    auto photo = std::make_unique<CVelImage>();
    // Stored paths are relative to the program's folder, which is put in front only for loading.
    if (photo->LoadImageW(CUtil::GetCurrentPath() + path)) m_photos[s] = std::move(photo);
}

void CEmpEditDlg::LoadEmployee()
{
    m_paths[0].Empty();
    // Without a name the form becomes a blank card, with the operator box ticked and the birthday
    // at 1980-01-01.
    if (m_strName.IsEmpty()) {
        for (UINT id : {IDC_NAME, IDC_PASSWORD, IDC_EMPNO, IDC_POSITION, IDC_TEL, IDC_EMAIL, IDC_ADDR, IDC_REMARK})
            Edit(id).SetWindowTextW(L"");
        m_operator.SetCheck(1);
        m_male.SetCheck(0);
        m_female.SetCheck(0);
        m_birth.SetTime(COleDateTime(1980, 1, 1, 0, 0, 0));
        for (int i = 0; i < 4; ++i) SetPhoto(i, CString());
    } else {
        const Json::Value rows = GetEmployeeByName(m_strName);
        if (rows.isNull()) return;
        // All rows are checked before any box is filled, so a refused card never shows in part.
        for (const Json::Value& r : rows)
            if (!MayOpenCard(JsonText(r, "ID"))) {
                Tip(this, kOthersCard);
                return;
            }
        m_nav.SetCurrentItem(m_strName, 0);
        // Each row writes the same boxes; were there several under one name, the last would
        // remain.
        for (const Json::Value& r : rows) {
            Edit(IDC_NAME).SetWindowTextW(JsonText(r, "UserName"));
            // The stored password is never shown: an empty box keeps it.
            Edit(IDC_PASSWORD).SetWindowTextW(L"");
            const CString sex = JsonText(r, "Sex");
            // Any other stored text ticks neither button, and a save then writes the sex as empty.
            m_female.SetCheck(sex == L"女" ? 1 : 0);
            m_male.SetCheck(sex == L"男" ? 1 : 0);
            m_operator.SetCheck(JsonText(r, "IsUser") == L"1" ? 1 : 0);
            const CString birthday = JsonText(r, "Birthday");
            // The picker needs some date, so a missing birthday shows as 1980-01-01, and a save
            // stores whatever the picker shows.
            m_birth.SetTime(birthday.IsEmpty() ? COleDateTime(1980, 1, 1, 0, 0, 0) : CUtil::CString2COleDateTime(birthday));
            Edit(IDC_EMPNO).SetWindowTextW(JsonText(r, "EmployeeNo"));
            Edit(IDC_POSITION).SetWindowTextW(JsonText(r, "Position"));
            Edit(IDC_TEL).SetWindowTextW(JsonText(r, "Tel"));
            Edit(IDC_EMAIL).SetWindowTextW(JsonText(r, "Email"));
            Edit(IDC_ADDR).SetWindowTextW(JsonText(r, "Addr"));
            Edit(IDC_REMARK).SetWindowTextW(JsonText(r, "Remark"));
            const CString head = JsonText(r, "HeadPic");
            // The row holds a picture code, not a path; FilePicture goes the other way on saving.
            SetPhoto(0, head.IsEmpty() ? CString() : CUtil::GetPicturePathByCode(head));
            CStringArray codes;
            CUtil::splitString(JsonText(r, "Img"), ',', codes);
            // The codes are separated by commas: "a,b," puts a in slot 1 and b in slot 2 and
            // clears slot 3. Codes past the third are ignored.
            for (int i = 0; i < 3; ++i) {
                const CString code = i < codes.GetSize() ? codes[i] : CString();
                SetPhoto(i + 1, code.IsEmpty() ? CString() : CUtil::GetPicturePathByCode(code));
            }
        }
    }
    // No erase is asked for, as OnPaint covers the whole background itself.
    for (int i = 0; i < 4; ++i) InvalidateRect(PhotoFrame(i), FALSE);
    Edit(IDC_NAME).SetFocus();
    // The tab says whether an employee is made or one of the shop's changed.
    const CString tab = m_strID.IsEmpty() ? L"新建员工" : L"修改员工";
    // The second text is a local string, so its pointer is good only until the call returns.
    HostCommand(124, reinterpret_cast<INT_PTR>(m_strFuncCode.GetString()), reinterpret_cast<INT_PTR>(tab.GetString()));
}

LRESULT CEmpEditDlg::OnToolBarCommand(WPARAM wParam, LPARAM lParam)
{
    switch (static_cast<int>(wParam)) {
    case ITEM_SAVE:
        if (!CDBAdapter::GetInstance()->CheckPrivilege(L"050102")) {
            Tip(this, kNoRight);
            break;
        }
        {
            const HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
            // A non-zero lParam saves without the result messages. The hints about a missing name,
            // number or e-mail and a refused password appear either way.
            SaveEmployeeForm(lParam == 0 ? 1 : 0);
            ::SetCursor(old ? old : ::LoadCursor(nullptr, IDC_ARROW));
        }
        break;
    case ITEM_ADD:
        if (!CDBAdapter::GetInstance()->CheckPrivilege(L"0501")) {
            Tip(this, kNoRight);
            break;
        }
        // With both empty, LoadEmployee clears the form and the next save makes a new employee
        // instead of changing the one shown before.
        m_strName.Empty();
        m_strID.Empty();
        LoadEmployee();
        FillNavigator();
        // Comes after FillNavigator, which empties and refills the list.
        m_nav.SetCurrentItem(CString(), 0);
        break;
    case ITEM_LIST:
        HostCommand(100, Arg(CString(L"FYGLB01")));
        break;
    case ITEM_REPORT:
        HostCommand(112, Arg(CString(L"FYGYJTJBB01")));
        break;
    case ITEM_SMS: {
        // Taken from the box, so a number typed but not yet saved is used.
        const CString phone = BoxText(Edit(IDC_TEL));
        if (phone.IsEmpty()) {
            Tip(this, L"员工联系电话为空！");
            Edit(IDC_TEL).SetFocus();
            break;
        }
        HostCommand(101, Arg(CString(L"FKFFDX01")), Arg(phone));
        break;
    }
    case ITEM_FEEDBACK:
        HostCommand(100, Arg(CString(L"FGNFK01")), Arg(CString(L"FKHGL01")));
        break;
    case ITEM_PRIVILEGE:
        Privileges();
        break;
    default:
        break;
    }
    return 0;
}

void CEmpEditDlg::Privileges()
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"050103")) {
        Tip(this, kNoRight);
        return;
    }
    // A card not yet saved has no ID to attach rights to, and ID 1 is the built-in administrator;
    // both get a tip instead of the window.
    if (m_strID.IsEmpty()) Tip(this, L"请选择一个员工！");
    else if (m_strID == L"1") Tip(this, L"这是系统内置管理员，拥有全部权限！");
    else ShowPrivileges(this, m_privilege, m_strID, m_strName);
    CDBAdapter::GetInstance()->WriteOperateLog(L"员工", L"新建员工", L"权限设置", L"员工：" + m_strName);
}

LRESULT CEmpEditDlg::OnNavStep(WPARAM, LPARAM lParam)
{
    CountUsage(this, L"050111");
    // The navigator moves first and is asked where it landed. If that card may not be opened, it
    // is set back by m_strName, which still names the card on the page.
    m_nav.SetNextItem(static_cast<int>(lParam));
    const tagBaseData* cur = m_nav.GetCurrentItem();
    if (cur) {
        CString id;
        id.Format(L"%d", cur->nID);
        if (!MayOpenCard(id)) {
            m_nav.SetCurrentItem(m_strName, 0);
            Tip(this, kOthersCard);
            return 0;
        }
        m_strName = cur->strName;
        m_strID = id;
    } else {
        // No current item means the step led off the employees, and the page turns to a blank new
        // card.
        m_strName.Empty();
        m_strID.Empty();
    }
    LoadEmployee();
    return 0;
}

void CEmpEditDlg::OnPhotoButton(UINT nID)
{
    for (int slot = 0; slot < 4; ++slot)
        for (int k = 0; k < 2; ++k) {
            // The button's place in the table gives both the slot and the kind of source.
            if (kPhotoButtons[slot][k] != nID) continue;
            CountUsage(this, kPhotoUsage[slot][k]);
            if (k == 1) {
                CString which;
                // The slot travels as text, in the form OnPhotoTaken compares with.
                which.Format(L"%d", slot);
                ShowCameraDlg(this, which);
                return;
            }
            CString path = m_paths[static_cast<size_t>(slot)];
            ShowPictureDlg(this, path, 1);
            // An empty path coming back keeps the slot's present picture.
            if (!path.IsEmpty()) SetPhoto(slot, path);
            InvalidateRect(PhotoFrame(slot), FALSE);
            return;
        }
}

LRESULT CEmpEditDlg::OnPhotoTaken(WPARAM wParam, LPARAM lParam)
{
    // Both parameters are wide strings, the picture's path and the slot's number. They are copied
    // at once, and null counts as empty.
    const CString path = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
    const CString which = lParam ? CString(reinterpret_cast<const wchar_t*>(lParam)) : CString();
    if (path.IsEmpty()) return 0;
    for (int slot = 0; slot < 4; ++slot) {
        CString text;
        text.Format(L"%d", slot);
        // The texts must match exactly: "2" finds slot 2, while a number outside 0 to 3 changes
        // nothing.
        if (text != which) continue;
        SetPhoto(slot, path);
        InvalidateRect(PhotoFrame(slot), FALSE);
    }
    return 0;
}

CString CEmpEditDlg::FilePicture(const CString& path)
{
    namespace fs = std::filesystem;
    CString code = path.Mid(path.ReverseFind(L'\\') + 1);
    const int dot = code.ReverseFind(L'.');
    if (dot >= 0) code = code.Left(dot);
    const CString file = code + L".jpg";
    CUtil::CopyPictureToUpload(file);
    // The image manager's entry for this name is dropped, so a picture replaced under the same
    // code is not served from the old image.
    CVelImageMgr::GetInstance()->RemoveItem(L"\\userPicFolder\\" + file);
    return code;
}

void CEmpEditDlg::PointAt(UINT id, const wchar_t* text)
{
    CRect rc;
    // Window rectangles are in screen coordinates, so the hint is placed on the screen, ten pixels
    // inside the box's lower left corner.
    Edit(id).GetWindowRect(&rc);
    ShowPopupTips(text, this, rc.left + 10, rc.bottom - 10, ARROW_TOP_LEFT, nullptr, 2000);
}

// Returns 1 only when the employee was saved. The order matters: the right, then the form's
// checks, then the pictures, then the row, and last the log and the page's own state.
int CEmpEditDlg::SaveEmployeeForm(int bShowMsg)
{
    // A new card needs the right to make employees; an existing one may be
    // written only by whoever may open it.
    if (m_strID.IsEmpty() ? !CDBAdapter::GetInstance()->CheckPrivilege(L"0501") : !MayOpenCard(m_strID)) {
        if (bShowMsg) Tip(this, m_strID.IsEmpty() ? kNoRight : kOthersCard);
        return 0;
    }
    auto clean = [this](UINT id) {
        CString text = BoxText(Edit(id));
        return CUtil::GetSafeString(text);
    };
    const CString name = clean(IDC_NAME);
    if (name.IsEmpty()) {
        PointAt(IDC_NAME, L"请输入员工姓名！");
        return 0;
    }
    // The password skips clean and goes on as typed; one holding a single quote is refused, not
    // altered.
    const CString password = BoxText(Edit(IDC_PASSWORD));
    if (password.Find(L'\'') >= 0) {
        Tip(this, L"密码中含有系统限制字符，请修改！");
        return 0;
    }
    // Neither ticked is a sex not given, not a woman.
    const CString sex = m_male.GetRadioCheck() ? L"男" : m_female.GetRadioCheck() ? L"女" : L"";
    COleDateTime birth;
    m_birth.GetTime(birth);
    const CString birthday = CUtil::COleDateTime2CString(birth, 0);
    const CString no = clean(IDC_EMPNO);
    if (no.IsEmpty()) {
        PointAt(IDC_EMPNO, L"请输入员工工号！");
        return 0;
    }
    const CString position = clean(IDC_POSITION), tel = clean(IDC_TEL), email = clean(IDC_EMAIL);
    // The boss's password, typed or kept, is recovered by this e-mail.
    if (m_strID == L"1" && (!password.IsEmpty() || IsBossPasswordSet()) && !CUtil::IsEmail(email)) {
        PointAt(IDC_EMAIL, L"请输入正确的邮箱，以便忘记密码时找回！");
        return 0;
    }
    const CString addr = clean(IDC_ADDR), remark = clean(IDC_REMARK);
    // Pictures are filed only after every check on the form has passed, so a form sent back for
    // correction copies no files.
    const CString head = m_paths[0].IsEmpty() ? CString() : FilePicture(m_paths[0]);
    CString img;
    // Empty slots are skipped, so gaps close: pictures in slots 1 and 3 are stored as "a,c," and
    // come back in slots 1 and 2.
    for (int i = 1; i < 4; ++i)
        if (!m_paths[static_cast<size_t>(i)].IsEmpty()) img += FilePicture(m_paths[static_cast<size_t>(i)]) + L",";

    std::vector<CString> fields(EMP_FIELD_COUNT);
    fields[EMP_NAME] = name;
    fields[EMP_PASSWORD] = password;
    fields[EMP_SEX] = sex;
    fields[EMP_BIRTHDAY] = birthday;
    fields[EMP_NO] = no;
    fields[EMP_POSITION] = position;
    fields[EMP_TEL] = tel;
    fields[EMP_EMAIL] = email;
    fields[EMP_ADDR] = addr;
    fields[EMP_REMARK] = remark;
    fields[EMP_HEADPIC] = head;
    fields[EMP_IMG] = img;
    // Empty for a new employee; isNew is read from the same value to choose the log's wording.
    fields[EMP_ID] = m_strID;
    fields[EMP_ISUSER] = m_operator.GetCheck() ? L"1" : L"0";
    const bool isNew = m_strID.IsEmpty();
    CString error;
    // The employee's packets for the other shops go with the row, in its
    // transaction.
    const int saved = SaveEmployee(error, fields, [](const CString& id) {
        return CVelDataCommon::MakeEmpDataFile(id, 1, CString()) == 1;
    });
    // m_strName and m_strID are still unchanged here, so the user can correct the form and save
    // the same card again.
    if (!saved) {
        if (bShowMsg) Tip(this, error);
        return 0;
    }
    // Logged once the employee is saved: a refused or failed save is not an operation.
    CString log;
    log.Format(L"员工名称：%s", name.GetString());
    CDBAdapter::GetInstance()->WriteOperateLog(L"员工", L"新建员工", isNew ? L"新增" : L"修改", log);
    if (bShowMsg) {
        // The warning is for giving somebody else a password while the boss has none; saving the
        // boss's own card never brings it.
        if (m_strID != L"1" && !password.IsEmpty() && !IsBossPasswordSet())
            Tip(this, L"员工资料保存成功。老板密码为空，请立即去设置老板的密码！");
        else
            Tip(this, L"资料保存成功！");
    }
    HostCommand(105);
    // The name may have been edited, and a new employee has an ID only now. Taking both over makes
    // the next save change this employee instead of adding another.
    m_strName = name;
    m_strID = GetEmployeeID(name);
    FillNavigator();
    m_nav.SetCurrentItem(m_strName, 0);
    // Tested after m_strID was read again, and skipped for a quiet save, which must not stop at a
    // question.
    if (bShowMsg && m_strID == L"1" && IsBossPasswordSet()) OfferOperatorPasswords();
    return 1;
}

void CEmpEditDlg::OfferOperatorPasswords()
{
    // With the boss's password set, an operator without one can no longer
    // log in: they are named, and the first one's card is offered.
    const std::vector<CString> names = CVelMainBLL::OperatorsWithoutPassword();
    if (names.empty()) return;
    CString list;
    // The separator goes before every name but the first: A and B give "A、B".
    for (const CString& n : names) list += (list.IsEmpty() ? L"" : L"、") + n;
    CString question;
    question.Format(L"以下操作员还没有登录密码，将不能登录：%s\r\n\r\n是否现在为他们设置密码？", list.GetString());
    // Any answer but 1 leaves the card just saved on the page.
    if (ShowMessageBox(question, 32, 4, this) != 1) return;
    const CString id = GetEmployeeID(names.front());
    if (id.IsEmpty() || !MayOpenCard(id)) return;
    m_strName = names.front();
    m_strID = id;
    LoadEmployee();
    // Must follow LoadEmployee, which puts the focus on the name box.
    Edit(IDC_PASSWORD).SetFocus();
    PointAt(IDC_PASSWORD, L"请输入登录密码后保存！");
}

BOOL CEmpEditDlg::PreTranslateMessage(MSG* pMsg)
{
    // Escape and Enter would otherwise reach the dialog's default handling as Cancel and OK, which
    // can end the page; returning TRUE marks them as dealt with.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

CRect CEmpEditDlg::PhotoFrame(int slot) const
{
    if (slot == 0) return kHeadFrame;
    CRect rc;
    GetClientRect(&rc);
    // Each place is 192 wide with a gap of 35, so the three start at 100, 327 and 554.
    const int left = 100 + (slot - 1) * (192 + 35);
    // Kept to the bottom, but never up into the form: its last row (the
    // remark, at 230) and the caption over the frame come first. In the main
    // window's first size the page is too short for the whole frame, which
    // then keeps its shape, narrower and centred in its place.
    const int lowestTop = 230 + 25 + 28;
    // At a client height of 640 the top is 446 and the height 144, the full frame. At 400 the top
    // stops at 283, the height is 67, the width 89, and the frame moves 51 to the right within its
    // place.
    const int top = std::max(static_cast<int>(rc.bottom) - 194, lowestTop);
    // The 50 pixels below the frame hold the buttons, which start 45 above the bottom. On a very
    // short page the height stops at 48, which makes the width 64.
    const int height = std::max(static_cast<int>(rc.bottom) - 50 - top, 48);
    const int width = std::min(192, height * 192 / 144);
    const int x = left + (192 - width) / 2;
    return CRect(x, top, x + width, top + height);
}

void CEmpEditDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages also arrive while the window is being created, before the boxes are
    // subclassed; a minimized window has no useful size.
    if (!m_edits[0].IsWindow() || nType == SIZE_MINIMIZED) return;
    if (m_toolBar.IsWindow()) m_toolBar.MoveWindow(63, 12, cx - 128, 40);
    if (m_nav.PreviousButton().IsWindow()) {
        m_nav.PreviousButton().MoveWindow(0, 12, 49, cy - 27);
        m_nav.NextButton().MoveWindow(cx - 49, 12, 49, cy - 27);
    }
    auto rowY = [](int row) { return 80 + 30 * row; };
    // Labels: the left column's beside the left boxes, the right's beside the right.
    const struct {
        UINT id;
        int row, column;
    } labels[] = {{2018, 0, 0}, {2026, 0, 1}, {2032, 1, 0}, {kBirthLabel, 1, 1}, {2025, 2, 0},
                  {2031, 2, 1}, {2028, 3, 0}, {2035, 3, 1}, {2027, 4, 0},        {2029, 5, 0}};
    for (const auto& l : labels)
        if (CWnd* w = GetDlgItem(l.id)) w->MoveWindow(l.column ? 340 : 105, rowY(l.row), 60, 20);
    for (const auto& g : kGrid) {
        // The right boxes end at 405 + 160 = 565, and the wide ones at 170 + 395 = 565, so their
        // right edges line up.
        const int x = g.column == 1 ? 405 : 170;
        const int w = g.column == 2 ? 395 : (g.column == 1 ? 160 : 140);
        Edit(g.id).MoveWindow(x, rowY(g.row) - 2, w, 25);
    }
    // Narrower than the old 95 pixels, which reached under the birthday's label.
    m_male.MoveWindow(170, rowY(1) - 2, 60, 25);
    // Ends at 330, just before the right column's labels at 340.
    m_female.MoveWindow(270, rowY(1) - 2, 60, 25);
    m_birth.MoveWindow(405, rowY(1) - 2, 160, 25);
    m_photoButtons[0].MoveWindow(600, rowY(4) - 2, 70, 25);
    m_photoButtons[1].MoveWindow(690, rowY(4) - 2, 70, 25);
    m_operator.MoveWindow(570, rowY(5) + 2, 150, 25);
    // Two buttons of 70 with a gap of 10 take 150, roughly centred under each 192 wide place. The
    // step of 227 matches PhotoFrame, so both must change together.
    const int photoX[3] = {120, 347, 574};
    for (int i = 0; i < 3; ++i) {
        const CRect frame = PhotoFrame(i + 1);
        // At the frame's highest place, 283, the caption starts at 259, clear of the remark box,
        // which ends at 253.
        m_photoLabels[i].MoveWindow(frame.left, frame.top - 24, frame.Width(), 20);
        // Entries 0 and 1 belong to the head, so the other slots' pairs begin at 2, 4 and 6.
        m_photoButtons[2 + i * 2].MoveWindow(photoX[i], cy - 45, 70, 25);
        m_photoButtons[3 + i * 2].MoveWindow(photoX[i] + 80, cy - 45, 70, 25);
    }
    // The card's background and the frames are drawn, not windows, so a new size needs a full
    // repaint.
    Invalidate();
}

void CEmpEditDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // Everything is drawn on this memory DC from back to front: white page, card, pin, frames,
    // photos. Changing the order would hide parts.
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    const CRect card(62, 60, rc.right - 65, rc.bottom - 15);
    // The ten pixel margins keep the card's corners unstretched at any size.
    if (m_pCard) m_pCard->Draw9grid(mem.GetSafeHdc(), card, CRect(10, 10, 10, 10));
    else mem.FillSolidRect(&card, RGB(248, 250, 252));
    if (m_pPin) m_pPin->Draw(mem.GetSafeHdc(), 62, 52, m_pPin->GetWidth(), m_pPin->GetHeight());
    for (int i = 0; i < 4; ++i) {
        const CRect frame = PhotoFrame(i);
        CVelImage* back = i == 0 ? m_pHeadFrame : m_pFrame;
        if (back) back->Draw(mem.GetSafeHdc(), frame);
        else mem.FillSolidRect(&frame, RGB(230, 234, 240));
        // The photo is set in by 3 pixels, 4 at the bottom, so the frame's edge stays visible; an
        // empty slot shows the frame alone.
        if (const auto& photo = m_photos[static_cast<size_t>(i)])
            photo->Draw(mem.GetSafeHdc(), CRect(frame.left + 3, frame.top + 3, frame.right - 3, frame.bottom - 4));
    }
}
