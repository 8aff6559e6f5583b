/*
 * Lets the user browse product categories and add, change or delete them through two modal
 * dialogs. The manager fills its list from CProductBLL and keeps the ids of each row in zero-width
 * columns; a clicked link reads them back from the row and hands them to the editor. The editor
 * tells a new category from an existing one by whether the type id is empty, and closes with IDOK
 * only after a successful save. The manager then reloads the whole list instead of patching one
 * row. A successful save or delete is also passed on to CVelDataCommon.
 */
#include "ProdTypeDlgs.h"

#include "DBAdapter.h"
#include "ProdUi.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"

#include <json/json.h>

using namespace vel::product;

namespace {

// Gives an empty string for a missing or null field and for an array or object, on which asString
// would throw. Numbers and booleans come back as text, so ids work whichever way the JSON stores
// them.
CString JsonText(const Json::Value& row, const char* name)
{
    const Json::Value& v = row[name];
    return v.isNull() || v.isArray() || v.isObject() ? CString() : CString(v.asString().c_str());
}

// Shares of the list's inner width, in the order of the COL_ enum. A zero hides a column whose
// text is still needed, such as the ids ClickLink reads. The shares add up to 0.89, which leaves
// some width free.
const double kProdTypeDlgsWidths[CProdTypeEditDlg::COL_COUNT] = {0.1, 0, 0.4, 0.15, 0.1, 0.07, 0.07, 0, 0, 0, 0, 0};
const wchar_t* const kProdTypeDlgsHeaders[CProdTypeEditDlg::COL_COUNT] = {
    L"行号", L"类别名称", L"类别全称", L"类别码", L"操作", L"操作", L"操作", L"操作", L"操作", L"ParentTypeID", L"TypeID",
    L"SortID"};

} // namespace

// ---- One category ----

CProdTypeEditEXDlg::CProdTypeEditEXDlg(const CString& strParentID, const CString& strTypeID, const CString& strName,
                                       CWnd* pParent)
    : CProdModalDlg(IDD, pParent, L"货品类别编辑", CSize(400, 250), false), m_strParentID(strParentID),
      m_strTypeID(strTypeID), m_strName(strName)
{
    // The items are only described here, as no window exists yet; OnInitDialog attaches the member
    // controls by the same ids.
    AddItem(L"STATIC", L"上级类别：", IDC_PARENT_LABEL, CRect(20, 49, 95, 67), SS_RIGHT);
    AddItem(L"STATIC", L"", IDC_PARENT, CRect(100, 49, 380, 67));
    AddItem(L"STATIC", L"类别名称：", IDC_NAME_LABEL, CRect(20, 84, 95, 102), SS_RIGHT);
    AddItem(L"EDIT", L"", IDC_NAME, CRect(100, 80, 380, 105), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddItem(L"STATIC", L"类别代码：", IDC_CODE_LABEL, CRect(20, 119, 95, 137), SS_RIGHT);
    AddItem(L"EDIT", L"", IDC_CODE, CRect(100, 115, 180, 140), WS_TABSTOP | ES_AUTOHSCROLL);
    AddItem(L"STATIC", L"类别代码为3位数字，用于自动生成13位国标货品店内条码", IDC_NOTE, CRect(20, 152, 380, 170));
    AddItem(L"BUTTON", L"保存(&S)", IDC_SAVE, CRect(190, 200, 280, 228), BS_OWNERDRAW | WS_TABSTOP);
    AddItem(L"BUTTON", L"取消(&C)", IDC_CANCEL, CRect(290, 200, 380, 228), BS_OWNERDRAW | WS_TABSTOP);
    MapCommand(IDC_SAVE, &CProdTypeEditEXDlg::OnSave);
    MapCommand(IDC_CANCEL, &CProdTypeEditEXDlg::OnCancelBtn);
}

// Attaches the controls first, since they can't take text or limits before that, then fills them
// in one of two ways: an empty type id prepares a new category with a proposed code, any other id
// loads the stored record.
BOOL CProdTypeEditEXDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    m_parent.SubclassDlgItem(IDC_PARENT, this);
    m_name.SubclassDlgItem(IDC_NAME, this);
    m_name.SetLimitText(50);
    // The name handed in is only a starting value; for an existing category the stored name
    // replaces it below.
    m_name.SetWindowTextW(m_strName);
    m_code.SubclassDlgItem(IDC_CODE, this);
    // Three integer digits and no decimals agree with the length of 3 that OnSave formats the code
    // to.
    m_code.SetIntegerDigits(3);
    m_code.SetDecimalDigits(0);
    m_btnSave.SubclassDlgItem(IDC_SAVE, this);
    m_btnSave.SetRedBtn(1);
    m_btnCancel.SubclassDlgItem(IDC_CANCEL, this);
    m_parent.SetWindowText(L"");
    m_code.SetWindowTextW(L"");
    CDBAdapter* db = CDBAdapter::GetInstance();
    if (m_strTypeID.IsEmpty()) {
        // An empty parent id and "0" both mean the top level, which has no parent name to show.
        if (!m_strParentID.IsEmpty() && m_strParentID != L"0") {
            const Json::Value rows = m_bll.GetProdTypeJson(m_strParentID);
            if (rows.isArray() && !rows.empty()) m_parent.SetWindowText(JsonText(rows[0], "ProdTypeName"));
        }
        m_code.SetWindowTextW(db->GetNewProdTypeSNO(m_strParentID));
    } else {
        const Json::Value rows = m_bll.GetProdTypeJson(m_strTypeID);
        if (rows.isArray() && !rows.empty()) {
            const Json::Value& r = rows[0];
            const CString name = JsonText(r, "ProdTypeName"), code = JsonText(r, "SNOCode");
            m_name.SetWindowTextW(name);
            // A category stored without a code gets a proposed one, which is kept only if the user
            // saves.
            m_code.SetWindowTextW(code.IsEmpty() ? db->GetNewProdTypeSNO(m_strParentID) : code);
            if (JsonText(r, "ParentID") != L"0") {
                // Remark holds the full path including the category itself, so the parent's path
                // is what remains without the last part: "A->B->C" with the name "C" shows "A->B".
                // A path that doesn't end in the name is shown whole.
                CString path = JsonText(r, "Remark");
                const CString tail = L"->" + name;
                if (path.Right(tail.GetLength()) == tail) path = path.Left(path.GetLength() - tail.GetLength());
                m_parent.SetWindowText(path);
            }
        }
    }
    CenterWindow();
    return TRUE;
}

// Checks the input, saves and closes. Each failure returns with the dialog still open, so the user
// keeps what was typed and can try again.
void CProdTypeEditEXDlg::OnSave()
{
    CString name = Text(IDC_NAME), code = Text(IDC_CODE);
    name = CUtil::GetSafeString(name);
    name.Trim();
    code = CUtil::GetSafeString(code);
    if (name.IsEmpty()) {
        PopupTip(&m_name, 15, 5, L"请填写类别名称！", 2000);
        return;
    }
    // The top level is saved as "0", the value OnInitDialog compares ParentID with.
    if (m_strParentID.IsEmpty()) m_strParentID = L"0";
    if (m_bll.ExistsProdTypeName(m_strTypeID, name)) {
        ToolTip(this, L"该类别名称已经存在，请修改后再保存！");
        return;
    }
    code = CUtil::GetFormatLengthCString(code, 3);
    BOOL ok = FALSE;
    // A database exception and a FALSE result end in the same message.
    try {
        ok = m_bll.SaveProdType(name, m_strParentID, code, m_strTypeID);
    } catch (CppSQLite3Exception&) {
        ok = FALSE;
    }
    if (!ok) {
        ToolTip(this, L"子类别保存失败！");
        return;
    }
    ToolTip(this, L"类别保存成功！");
    CVelDataCommon::MakeProdTypeFile(m_strTypeID, 1, L"");
    // IDOK is the signal on which the manager reloads its list.
    Close(IDOK);
}

// ---- The category manager ----

CProdTypeEditDlg::CProdTypeEditDlg(CWnd* pParent) : CProdModalDlg(IDD, pParent, L"货品类别管理", CSize(640, 480))
{
    AddItem(L"STATIC", L"类别名称：", IDC_LABEL, CRect(15, 49, 85, 67));
    AddItem(L"EDIT", L"", IDC_SEARCH, CRect(85, 45, 285, 70), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddItem(L"BUTTON", L"查询", IDC_QUERY, CRect(295, 45, 365, 70), BS_OWNERDRAW | WS_TABSTOP);
    AddItem(L"BUTTON", L"新增", IDC_ADD, CRect(375, 45, 445, 70), BS_OWNERDRAW | WS_TABSTOP);
    AddItem(L"BUTTON", L"导入", IDC_IMPORT, CRect(455, 45, 525, 70), BS_OWNERDRAW | WS_TABSTOP);
    MapMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, &CProdTypeEditDlg::OnLink);
    MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CProdTypeEditDlg::OnDblClick);
    // LoadTypes is itself the handler of the query button, so it takes its filter from the search
    // box and not from a parameter.
    MapCommand(IDC_QUERY, &CProdTypeEditDlg::LoadTypes);
    MapCommand(IDC_ADD, &CProdTypeEditDlg::OnAdd);
    MapCommand(IDC_IMPORT, &CProdTypeEditDlg::OnImport);
}

BOOL CProdTypeEditDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    m_search.SubclassDlgItem(IDC_SEARCH, this);
    m_btnAdd.SubclassDlgItem(IDC_ADD, this);
    m_btnAdd.SetRedBtn(1);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnImport.SubclassDlgItem(IDC_IMPORT, this);
    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(15, 80, 625, 465), this, IDC_LIST);
    // Columns start with width zero; the direct call of OnSize below gives them their real widths.
    for (int c = 0; c < COL_COUNT; ++c) m_list.InsertColumn(c, kProdTypeDlgsHeaders[c], c == COL_NO ? LVCFMT_CENTER : LVCFMT_LEFT, 0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetItemHeight(30);
    CRect rc;
    GetClientRect(&rc);
    // OnSize does nothing while the list has no window, so sizing that happened earlier has to be
    // made up for here.
    OnSize(0, rc.Width(), rc.Height());
    LoadTypes();
    CenterWindow();
    return TRUE;
}

// Rebuilds the list from scratch with the current search text. A result that is not an array
// leaves the list empty.
void CProdTypeEditDlg::LoadTypes()
{
    m_list.DeleteAllItems();
    const Json::Value rows = m_bll.SearchProdTypes(m_search.GetWindowStr());
    if (!rows.isArray()) return;
    for (Json::ArrayIndex i = 0; i < rows.size(); ++i) {
        const Json::Value& r = rows[i];
        const int n = static_cast<int>(i);
        CString no;
        no.Format(L"%d", n + 1);
        const CString name = JsonText(r, "ProdTypeName"), path = JsonText(r, "Remark");
        m_list.InsertItem(n, no);
        m_list.SetItemText(n, COL_NAME, name);
        // A category without a stored path shows its plain name, as the name column itself has no
        // width.
        m_list.SetItemText(n, COL_PATH, path.IsEmpty() ? name : path);
        m_list.SetItemText(n, COL_CODE, JsonText(r, "SNOCode"));
        const wchar_t* links[] = {L"添加子类", L"修改", L"删除", L"上移", L"下移"};
        // Relies on the five link columns standing side by side in the enum in the order of these
        // texts: k = 0 is COL_ADD_SUB (4) and k = 2 is COL_DELETE (6).
        for (int k = 0; k < 5; ++k) m_list.SetLinkItemText(n, COL_ADD_SUB + k, links[k], 1);
        m_list.SetItemText(n, COL_PARENT, JsonText(r, "ParentID"));
        m_list.SetItemText(n, COL_TYPEID, JsonText(r, "ProdTypeID"));
        m_list.SetItemText(n, COL_SORT, JsonText(r, "SortID"));
    }
    m_list.Invalidate();
}

int CProdTypeEditDlg::RunEditor(const CString& strParentID, const CString& strTypeID, const CString& strName)
{
    CProdTypeEditEXDlg dlg(strParentID, strTypeID, strName, this);
    return static_cast<int>(dlg.DoModal());
}

void CProdTypeEditDlg::OnAdd()
{
    // No parent and no type id means a new top-level category; the search text is offered as its
    // name.
    if (RunEditor(L"", L"", m_search.GetWindowStr()) == IDOK) LoadTypes();
}

void CProdTypeEditDlg::OnImport()
{
    // SendMessage returns only after the main window has handled the request, so the reload comes
    // after it.
    if (HWND main = CUtil::GetVelMainDlgHwnd()) ::SendMessage(main, 5030, 101, 13);
    LoadTypes();
}

bool CProdTypeEditDlg::BuiltIn(const CString& strTypeID) const
{
    // The three ids are protected only when the version value is "EYE"; elsewhere they are
    // ordinary categories.
    return CUtil::GetMemoryValue(L"_VELSOFTVER") == L"EYE" &&
           (strTypeID == L"122" || strTypeID == L"123" || strTypeID == L"124");
}

LRESULT CProdTypeEditDlg::OnLink(WPARAM wParam, LPARAM lParam)
{
    ClickLink(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CProdTypeEditDlg::OnDblClick(WPARAM wParam, LPARAM)
{
    ClickLink(static_cast<int>(wParam), COL_EDIT);
    return 0;
}

// Carries out a link of one row. The ids are copied out of the list first, because LoadTypes
// clears the rows and the delete branch still needs the id afterwards.
void CProdTypeEditDlg::ClickLink(int nRow, int nCol)
{
    if (nRow < 0 || nRow >= m_list.GetItemCount()) return;
    const CString id = m_list.GetItemText(nRow, COL_TYPEID), parent = m_list.GetItemText(nRow, COL_PARENT);
    if (nCol == COL_ADD_SUB) {
        // The clicked row becomes the parent of the new category.
        if (RunEditor(id, L"", L"") == IDOK) LoadTypes();
    } else if (nCol == COL_EDIT) {
        if (BuiltIn(id)) {
            ToolTip(this, L"这是眼镜版内置货品类别，不能修改！");
            return;
        }
        // The name stays empty because the editor reads the stored one by id.
        if (RunEditor(parent, id, L"") == IDOK) LoadTypes();
    } else if (nCol == COL_DELETE) {
        if (BuiltIn(id)) {
            ToolTip(this, L"这是眼镜版内置货品类别，不能删除！");
            return;
        }
        if (m_list.GetItemCount() == 1) {
            ToolTip(this, L"请至少保留一个货品类别！");
            return;
        }
        // The reasons to refuse come before the question, so the user isn't asked to confirm a
        // delete that would then be turned down.
        if (m_bll.IsProdTypeInUse(id)) {
            ToolTip(this, L"该货品类别已被使用，不允许删除！");
            return;
        }
        Notices().push_back(L"确认要删除该货品类别？");
        if (::ShowMessageBox(L"确认要删除该货品类别？", 32, 1, this) != 1) return;
        BOOL ok = FALSE;
        try {
            ok = m_bll.DeleteProdType(id);
        } catch (CppSQLite3Exception&) {
            ok = FALSE;
        }
        if (ok) {
            LoadTypes();
            ToolTip(this, L"所选类别已经被删除！");
            CVelDataCommon::MakeDelTypeFile(id, 1, L"");
        } else {
            ToolTip(this, L"所选类别删除失败！");
        }
    }
}

void CProdTypeEditDlg::OnSize(UINT nType, int cx, int cy)
{
    CProdModalDlg::OnSize(nType, cx, cy);
    if (!m_list.IsWindow()) return;
    // Keeps margins of 15 at the left, right and bottom and 80 at the top for the search row: a
    // 640 by 480 client area gives a list of 610 by 385.
    m_list.MoveWindow(15, 80, cx - 30, cy - 95);
    CRect rc;
    m_list.GetClientRect(&rc);
    for (int c = 0; c < COL_COUNT; ++c) m_list.SetColumnWidth(c, static_cast<int>(rc.Width() * kProdTypeDlgsWidths[c]));
}
