/*
 * Three modal dialogs maintain the attribute names of a goods or service list, kept as one text
 * joined by "|". The list dialog reads that text from the database, shows one row per name and
 * opens the second dialog to add or rename; that one builds the complete new text, saves it
 * through CProductBLL and ends with IDOK, which makes the list reload. In service mode an
 * attribute also has a row of common values, stored under the list id and the attribute name, so
 * renames and deletions must be carried over to it. The third dialog edits that row. After a
 * successful save the SKU file is made again through CVelDataCommon.
 */
#include "ProdSKUEditDlg.h"

#include "DBAdapter.h"
#include "ProdUi.h"
#include "Util.h"
#include "VelDataCommon.h"

using vel::product::ToolTip;

namespace {

// IsExpiryName compares whole names with these, so the texts must match the stored attribute names
// character for character.
const wchar_t* const kExpiryNames[] = {L"生产日期", L"保质天数", L"有效期至"};

// An empty text gives an empty array without reaching splitString, so a list with no attributes
// yields no rows. Callers that must not see empty parts filter them out themselves.
CStringArray Split(const CString& text)
{
    CStringArray arr;
    if (!text.IsEmpty()) CUtil::splitString(text, '|', arr);
    return arr;
}

// The reverse of Split: the separator goes only between parts, so A, B, C become "A|B|C", one part
// stays bare and no parts give an empty text.
CString Join(const std::vector<CString>& parts)
{
    CString out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += L"|";
        out += parts[i];
    }
    return out;
}

// The common values of every service attribute of that name, in order of
// first appearance, without repeats.
std::vector<CString> ValuesByName(CProductBLL& bll, const CString& name)
{
    std::vector<CString> out;
    CppSQLite3Query q = bll.GetSKUValuesByName(name);
    for (; !q.eof(); q.nextRow()) {
        // A NULL column reads as an empty text, which Split turns into no parts, so such a row
        // adds nothing.
        const CStringArray parts = Split(q.getStringField(0, L""));
        for (int i = 0; i < parts.GetSize(); ++i) {
            CString v = parts[i];
            v.Trim();
            // Trimming comes before the comparison, so values differing only in outer spaces count
            // once. Rows "red|blue" and "blue| green" give red, blue, green.
            if (!v.IsEmpty() && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
        }
    }
    q.finalize();
    return out;
}

} // namespace

// ---- the attribute list ----

CProdSKUEditDlg::CProdSKUEditDlg(CString strListID, int nMode, CString strListName, CWnd* pParent)
    : CProdModalDlg(IDD, pParent, nMode == MODE_SERVICE ? L"服务项目属性管理" : L"高级货品属性管理", CSize(700, 480)),
      m_strListID(strListID), m_strListName(nMode == MODE_TEMPLATE ? CString(L"默认行业模版") : strListName),
      m_nMode(nMode)
{
    AddItem(L"STATIC", L"", IDC_LABEL, CRect(20, 40, 600, 60));
    AddItem(L"STATIC", L"除货品名称外，高级货品还可以自定义属性，如规格、型号、颜色、尺码等。可以根据需要增加或修改属性名称。",
            IDC_NOTE1, CRect(20, 400, 680, 420));
    AddItem(L"STATIC", L"修改属性后，导入货品资料时，请使用最新的导入模板格式。", IDC_NOTE2, CRect(20, 425, 680, 445));
    AddItem(L"BUTTON", nMode == MODE_SERVICE ? L"新增服务属性" : L"新增属性", IDC_ADD, CRect(0, 0, 110, 30), BS_PUSHBUTTON);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CProdSKUEditDlg::OnLinkClicked);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CProdSKUEditDlg::OnRowDblClick);
    MapCommand(IDC_ADD, &CProdSKUEditDlg::OnAddButton);
}

// The base call comes first because the items added in the constructor are looked up below. The
// list is created here, not in the constructor, since it needs this window as its parent.
BOOL CProdSKUEditDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(20, 65, 680, 390), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    const wchar_t* headers[COL_COUNT] = {L"行号", L"属性名称", L"属性名称", L"操作", L"操作", L"操作", L"操作", L"操作",
                                         L"操作", L"0", L"0", L"0"};
    // Columns start at width 0 and get their real width from OnSize. The last three hold row data
    // and stay at 0.
    for (int c = 0; c < COL_COUNT; ++c) m_list.InsertColumn(c, headers[c], LVCFMT_LEFT, 0);
    if (m_nMode == MODE_SERVICE) m_list.SetItemHeight(40);
    // Over the empty list, in front of it.
    GetDlgItem(IDC_ADD)->MoveWindow(290, 185, 110, 30);
    GetDlgItem(IDC_ADD)->BringWindowToTop();
    if (m_nMode == MODE_TEMPLATE) {
        SetDlgItemText(IDC_LABEL, L"高级货品属性列表：");
    } else {
        CString label;
        label.Format(L"[ %s ]的属性列表：", m_strListName.GetString());
        SetDlgItemText(IDC_LABEL, label);
        GetDlgItem(IDC_NOTE1)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_NOTE2)->ShowWindow(SW_HIDE);
    }
    CRect rc;
    GetClientRect(&rc);
    // Sizing is done by hand because OnSize does nothing while the list has no window, so an
    // earlier size message can't have set the column widths.
    OnSize(0, rc.Width(), rc.Height());
    LoadAttributeList();
    return TRUE;
}

void CProdSKUEditDlg::OnSize(UINT nType, int cx, int cy)
{
    CProdModalDlg::OnSize(nType, cx, cy);
    if (!m_list.IsWindow()) return;
    const int w = cx - 40;
    // Shares of the list width per column, in the order of the column enum. Only service mode
    // gives the values column a share. With a client width of 700, w is 660 and each link column
    // gets 46 pixels (660 * 0.07 = 46.2, cut off). A new column needs an entry in both tables.
    const double service[COL_COUNT] = {0.08, 0.2, 0.3, 0.07, 0.07, 0.07, 0.07, 0.07, 0.07, 0, 0, 0};
    const double plain[COL_COUNT] = {0.1, 0.45, 0, 0.07, 0.07, 0.07, 0.07, 0.07, 0.07, 0, 0, 0};
    for (int c = 0; c < COL_COUNT; ++c)
        m_list.SetColumnWidth(c, static_cast<int>(w * (m_nMode == MODE_SERVICE ? service : plain)[c]));
}

// Rebuilds the rows from the database and refreshes m_strListText, the text that later edits and
// deletions start from. It must therefore run after each successful save, or the next change would
// be built on the old list.
void CProdSKUEditDlg::LoadAttributeList()
{
    m_list.DeleteAllItems();
    m_strListText = CDBAdapter::GetInstance()->GetSKUValue(m_strListID, m_nMode);
    const CStringArray names = Split(m_strListText);
    // Counted apart from i, so that skipped empty names leave no gap in the row index or the
    // number shown.
    int row = 0;
    for (int i = 0; i < names.GetSize(); ++i) {
        if (names[i].IsEmpty()) continue;
        CString no;
        no.Format(L"%d", row + 1);
        m_list.InsertItem(row, no);
        m_list.SetItemText(row, COL_NAME, names[i]);
        if (m_nMode == MODE_SERVICE) {
            CString values = m_bll.GetSKUValueRow(m_strListID, names[i]);
            values.Replace(L"|", L";");
            m_list.SetItemText(row, COL_VALUES, values);
            m_list.SetColSpan(row, COL_NAME, COL_VALUES);
        }
        const wchar_t* links[] = {L"修改", L"新增", L"设置", L"删除", L"上移", L"下移"};
        for (int k = 0; k < 6; ++k) m_list.SetLinkItemText(row, COL_EDIT + k, links[k], 1);
        m_list.SetItemText(row, COL_TEXT, m_strListText);
        m_list.SetItemText(row, COL_EMPTY, L"");
        m_list.SetItemText(row, COL_ID, m_strListID);
        ++row;
    }
    // The button is offered only while the list is empty, because there is then no row whose link
    // could add the first attribute.
    GetDlgItem(IDC_ADD)->ShowWindow(row == 0 ? SW_SHOW : SW_HIDE);
    if (m_nMode == MODE_TEMPLATE) {
        // In template mode the id and text are also put in the shared memory values, and since
        // this happens at each load they follow every reload of the list.
        CUtil::UpdateMemoryValue(L"SKUID", m_strListID);
        CUtil::UpdateMemoryValue(L"SKUVAL", m_strListText);
    }
}

// Names are protected only while the system setting is exactly "1"; a missing setting falls back
// to "0" and protects nothing.
BOOL CProdSKUEditDlg::IsExpiryName(const CString& strName) const
{
    if (CDBAdapter::GetInstance()->GetSysSetting(L"PRODDATELIMIT", L"0") != L"1") return FALSE;
    for (const wchar_t* n : kExpiryNames)
        if (strName == n) return TRUE;
    return FALSE;
}

LRESULT CProdSKUEditDlg::OnLinkClicked(WPARAM wParam, LPARAM lParam)
{
    ClickLink(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CProdSKUEditDlg::OnRowDblClick(WPARAM wParam, LPARAM)
{
    ClickLink(static_cast<int>(wParam), COL_EDIT);
    return 0;
}

void CProdSKUEditDlg::ClickLink(int nRow, int nCol)
{
    // The row comes from a message parameter, so it is checked against the current row count
    // before any cell is read.
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    const CString name = m_list.GetItemText(nRow, COL_NAME);
    const int rows = m_list.GetItemCount();
    switch (nCol) {
    case COL_EDIT:
        if (IsExpiryName(name)) {
            ToolTip(this, L"您当前系统已启用货品有效期管理，不能修改[生产日期]、[保质天数]和[有效期至] 的属性！");
            return;
        }
        EditAttribute(m_strListID, m_strListName, m_strListText, name);
        return;
    case COL_ADD:
        // Eight attributes are the limit: with 7 rows an eighth may still be added, with 8 the
        // request is refused.
        if (rows > 7) {
            ToolTip(this, L"最多允许设置8个属性！");
            return;
        }
        EditAttribute(m_strListID, m_strListName, m_strListText, L"");
        return;
    case COL_SET: {
        if (rows > 7) {
            ToolTip(this, L"最多允许设置8个属性！");
            return;
        }
        CProdSerItemEditDlg dlg(m_strListID, name, this);
        if (dlg.DoModal() == IDOK) LoadAttributeList();
        return;
    }
    case COL_DELETE: DeleteAttribute(name); return;
    default: return;
    }
}

// Deletes by saving the list again without the name: "A|B|C" without B is saved as "A|C". Removing
// the only name saves an empty text, after which the reload shows the add button again.
void CProdSKUEditDlg::DeleteAttribute(const CString& strName)
{
    if (IsExpiryName(strName)) {
        vel::product::Inform(this, L"您当前系统已启用货品有效期管理，不能删除 [生产日期]、[保质天数]和[有效期至] 的属性！");
        return;
    }
    if (!vel::product::Ask(this, L"您确定要删除该属性吗？")) return;
    std::vector<CString> kept;
    const CStringArray names = Split(m_strListText);
    for (int i = 0; i < names.GetSize(); ++i)
        if (!names[i].IsEmpty() && names[i] != strName) kept.push_back(names[i]);
    // A local copy is passed, so m_strListID keeps its value whatever the call does with its
    // argument.
    CString id = m_strListID;
    if (m_bll.SaveSKUTemplate(m_strListName, Join(kept), m_nMode, id)) {
        ToolTip(this, L"货品高级属性删除成功！");
        // The value row goes only after the shortened list is saved; a failed save thus leaves
        // both the attribute and its values in place.
        if (m_nMode == MODE_SERVICE) m_bll.DeleteSKUValueRow(m_strListID, strName);
        LoadAttributeList();
        if (CUtil::GetMemoryValue(L"_CLIENT_UPDATE") != L"1") CVelDataCommon::MakeProdSKUFile(m_strListID, 1, L"");
    } else {
        ToolTip(this, L"货品高级属性删除失败！");
    }
}

void CProdSKUEditDlg::OnAddButton() { EditAttribute(m_strListID, m_strListName, m_strListText, L""); }

// An empty strName means adding, any other name means renaming it. Unless the dialog ends with
// IDOK nothing was saved, so the rows are left alone.
void CProdSKUEditDlg::EditAttribute(const CString& strListID, const CString& strListName, const CString& strListText,
                                    const CString& strName)
{
    CProdSKUItemEditDlg dlg(m_nMode, strListID, strListName, strListText, strName, this);
    if (dlg.DoModal() != IDOK) return;
    LoadAttributeList();
    if (CUtil::GetMemoryValue(L"_CLIENT_UPDATE") != L"1") CVelDataCommon::MakeProdSKUFile(strListID, 1, L"");
}

// ---- adding or renaming one attribute ----

CProdSKUItemEditDlg::CProdSKUItemEditDlg(int nMode, CString strListID, CString strListName, CString strListText,
                                         CString strName, CWnd* pParent)
    : CProdModalDlg(IDD, pParent, strName.IsEmpty() ? L"新增属性" : L"修改属性名称", CSize(380, 230)), m_nMode(nMode),
      m_strListID(strListID), m_strListName(strListName), m_strListText(strListText), m_strName(strName)
{
    AddItem(L"STATIC", L"原属性名称：", IDC_OLD_LABEL, CRect(20, 50, 120, 70), SS_RIGHT);
    AddItem(L"EDIT", L"", IDC_OLD, CRect(125, 48, 330, 72), WS_BORDER | ES_READONLY);
    AddItem(L"STATIC", L"新属性名称：", IDC_NEW_LABEL, CRect(20, 90, 120, 110), SS_RIGHT);
    AddItem(L"EDIT", L"", IDC_NEW, CRect(125, 88, 330, 112), WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
    AddItem(L"BUTTON", L"智能添加常用项目", IDC_SMART, CRect(125, 125, 330, 145), BS_AUTOCHECKBOX);
    AddItem(L"BUTTON", L"保存", IDC_SAVE, CRect(140, 170, 240, 200), BS_PUSHBUTTON);
    MapCommand(IDC_SAVE, &CProdSKUItemEditDlg::OnSave);
}

BOOL CProdSKUItemEditDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    GetDlgItem(IDC_NEW)->SendMessage(EM_LIMITTEXT, 20, 0);
    SetDlgItemText(IDC_OLD, m_strName);
    // OnSave relies on this flag, so it has to be set before the user can press the save button.
    m_bAdd = m_strName.IsEmpty();
    if (m_bAdd) {
        SetDlgItemText(IDC_NEW_LABEL, L"属性名称：");
        GetDlgItem(IDC_OLD_LABEL)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_OLD)->ShowWindow(SW_HIDE);
    }
    const BOOL smart = m_bAdd && m_nMode == CProdSKUEditDlg::MODE_SERVICE;
    GetDlgItem(IDC_SMART)->ShowWindow(smart ? SW_SHOW : SW_HIDE);
    // The box is preset even when hidden. That has no effect outside adding a service attribute,
    // because OnSave checks the mode and m_bAdd as well as the tick.
    CheckDlgButton(IDC_SMART,
                   CUtil::GetVelClientINIVal(L"SYSCONFIG", L"PRODSERITEMVAL", L"0") == L"1" ? BST_CHECKED : BST_UNCHECKED);
    GetDlgItem(IDC_NEW)->SetFocus();
    // FALSE tells the dialog manager to keep the focus set just above instead of moving it to the
    // first control.
    return FALSE;
}

// Replaces the name where it stands, so the order of attributes is kept: "A|B|C" with B renamed to
// D gives "A|D|C". If the old name is not found, the names come back unchanged.
CString CProdSKUItemEditDlg::RenameInList(const CString& strList, const CString& strOld, const CString& strNew)
{
    std::vector<CString> names;
    const CStringArray parts = Split(strList);
    for (int i = 0; i < parts.GetSize(); ++i) names.push_back(parts[i] == strOld ? strNew : parts[i]);
    return Join(names);
}

void CProdSKUItemEditDlg::OnSave()
{
    CString name = Text(IDC_NEW);
    CUtil::GetSafeString(name);
    name.Trim();
    // The cleaned name is written back so the user sees exactly what is checked and saved.
    SetDlgItemText(IDC_NEW, name);
    if (name.IsEmpty()) {
        ToolTip(this, L"属性名称不能为空！");
        GetDlgItem(IDC_NEW)->SetFocus();
        return;
    }
    const CStringArray names = Split(m_strListText);
    // A rename that leaves the name as it was skips the duplicate check, which would otherwise
    // find the attribute itself and refuse.
    if (m_bAdd || name != m_strName) {
        for (int i = 0; i < names.GetSize(); ++i)
            if (names[i] == name) {
                ToolTip(this, L"属性名称已经存在，请修改！");
                GetDlgItem(IDC_NEW)->SetFocus();
                return;
            }
    }
    CString list;
    // An empty list takes the name alone, which avoids a leading "|". Otherwise a rename keeps its
    // place and a new name goes to the end: "A|B" plus C gives "A|B|C".
    if (m_strListText.IsEmpty()) list = name;
    else if (!m_bAdd) list = RenameInList(m_strListText, m_strName, name);
    else list.Format(L"%s|%s", m_strListText.GetString(), name.GetString());
    CString id = m_strListID;
    // On failure the dialog stays open with the input intact, and the value rows below are not
    // touched.
    if (!m_bll.SaveSKUTemplate(m_strListName, list, m_nMode, id)) {
        ToolTip(this, L"保存操作失败！");
        return;
    }
    if (m_nMode == CProdSKUEditDlg::MODE_SERVICE) {
        if (m_bAdd && IsDlgButtonChecked(IDC_SMART)) {
            std::vector<CString> values = ValuesByName(m_bll, name);
            // Keeps the first eight in order of first appearance, the number the value dialog
            // names as its maximum.
            if (values.size() > 8) values.resize(8);
            if (!values.empty()) m_bll.SaveSKUValueRow(m_strListID, name, Join(values));
        } else if (!m_bAdd) {
            // Value rows are looked up by attribute name, so the row must take the new name too,
            // or the next load would not find its values under it.
            m_bll.RenameSKUValueRow(m_strListID, m_strName, name);
        }
    }
    CVelDataCommon::MakeProdSKUFile(m_strListID, 1, L"");
    EndDialog(IDOK);
}

// ---- the common values of one service attribute ----

CProdSerItemEditDlg::CProdSerItemEditDlg(CString strProdID, CString strName, CWnd* pParent)
    : CProdModalDlg(IDD, pParent, L"服务属性常用内容设置", CSize(560, 460), false), m_strProdID(strProdID),
      m_strName(strName)
{
    AddItem(L"STATIC", L"", IDC_LABEL, CRect(20, 40, 540, 60));
    // The fields form a grid of four per row and have consecutive ids, which the loops below rely
    // on. Field 5 sits at x = 20 + 1 * 130 = 150 and y = 70 + 1 * 35 = 105.
    for (int i = 0; i < VALUE_COUNT; ++i) {
        const int x = 20 + (i % 4) * 130, y = 70 + (i / 4) * 35;
        AddItem(L"EDIT", L"", IDC_FIRST_VALUE + i, CRect(x, y, x + 120, y + 25), WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
    }
    AddItem(L"BUTTON", L" 保存(&S)", IDC_SAVE, CRect(150, 150, 250, 180), BS_PUSHBUTTON);
    AddItem(L"BUTTON", L" 取消(&C)", IDC_CANCEL, CRect(290, 150, 390, 180), BS_PUSHBUTTON);
    MapCommand(IDC_SAVE, &CProdSerItemEditDlg::OnSave);
    MapCommand(IDC_CANCEL, &CProdSerItemEditDlg::OnCancelButton);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CProdSerItemEditDlg::OnLinkClicked);
}

BOOL CProdSerItemEditDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    CString label;
    label.Format(L"请设置【 %s 】的服务属性常用项目", m_strName.GetString());
    SetDlgItemText(IDC_LABEL, label);
    for (int i = 0; i < VALUE_COUNT; ++i) GetDlgItem(IDC_FIRST_VALUE + i)->SendMessage(EM_LIMITTEXT, 20, 0);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(10, 200, 550, 450), this, IDC_LIST);
    m_list.SetHeaderShow(1, 24);
    m_list.InsertColumn(0, L"行号", LVCFMT_LEFT, 0);
    m_list.InsertColumn(1, L"常用项目", LVCFMT_LEFT, 0);
    m_list.InsertColumn(2, L"操作", LVCFMT_LEFT, 0);
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    LoadValues();
    GetDlgItem(IDC_FIRST_VALUE)->SetFocus();
    return FALSE;
}

void CProdSerItemEditDlg::OnSize(UINT nType, int cx, int cy)
{
    CProdModalDlg::OnSize(nType, cx, cy);
    if (!m_list.IsWindow()) return;
    const int w = cx - 20;
    m_list.MoveWindow(10, 200, w, cy - 210);
    m_list.SetColumnWidth(0, static_cast<int>(w * 0.1));
    m_list.SetColumnWidth(1, static_cast<int>(w * 0.75));
    m_list.SetColumnWidth(2, static_cast<int>(w * 0.1));
}

void CProdSerItemEditDlg::LoadValues()
{
    const CStringArray values = Split(m_bll.GetSKUValueRow(m_strProdID, m_strName));
    // Fields beyond the stored values are cleared, so a reload leaves no old text behind.
    for (int i = 0; i < VALUE_COUNT; ++i) SetDlgItemText(IDC_FIRST_VALUE + i, i < values.GetSize() ? values[i] : CString());
    m_list.DeleteAllItems();
    // The fields above show this item's own values; the list offers the values found under the
    // same attribute name for any item, as suggestions.
    const std::vector<CString> common = ValuesByName(m_bll, m_strName);
    for (size_t i = 0; i < common.size(); ++i) {
        CString no;
        no.Format(L"%d", static_cast<int>(i) + 1);
        const int row = static_cast<int>(i);
        m_list.InsertItem(row, no);
        m_list.SetItemText(row, 1, common[i]);
        m_list.SetLinkItemText(row, 2, L"添加", 1);
    }
}

LRESULT CProdSerItemEditDlg::OnLinkClicked(WPARAM wParam, LPARAM lParam)
{
    if (lParam == 2) QuickAdd(static_cast<int>(wParam));
    return 0;
}

// Copies a suggestion into the first empty field. Nothing is stored until OnSave runs.
void CProdSerItemEditDlg::QuickAdd(int nRow)
{
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    CString value = m_list.GetItemText(nRow, 1);
    value.Trim();
    if (value.IsEmpty()) return;
    int empty = -1;
    for (int i = 0; i < VALUE_COUNT; ++i) {
        CString field = Text(IDC_FIRST_VALUE + i);
        CUtil::GetSafeString(field);
        // The loop goes on after finding an empty field because a later one may already hold the
        // value. With "red", empty, "blue", choosing "blue" changes nothing, while "green" goes
        // into the second field.
        if (field == value) return;
        if (field.IsEmpty() && empty < 0) empty = i;
    }
    if (empty < 0) {
        ToolTip(this, L"常用项目最多支持8个，请直接修改现有的内容，保存即可！");
        return;
    }
    SetDlgItemText(IDC_FIRST_VALUE + empty, value);
}

void CProdSerItemEditDlg::OnSave()
{
    std::vector<CString> values;
    for (int i = 0; i < VALUE_COUNT; ++i) {
        CString field = Text(IDC_FIRST_VALUE + i);
        CUtil::GetSafeString(field);
        // Blank fields are left out and the rest close up: "red", empty, "blue" is saved as
        // "red|blue".
        if (!field.IsEmpty()) values.push_back(field);
    }
    // With all fields blank nothing is saved and the dialog stays open.
    if (values.empty()) return;
    if (!m_bll.SaveSKUValueRow(m_strProdID, m_strName, Join(values))) {
        vel::product::Inform(this, L"保存失败！");
        return;
    }
    CVelDataCommon::MakeProdSKUFile(m_strProdID, 1, L"");
    // IDOK makes the attribute list reload, which brings the new values into its rows.
    EndDialog(IDOK);
}
