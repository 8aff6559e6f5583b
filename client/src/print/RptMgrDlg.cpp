/*
 * Builds the settings page on which print templates are picked, edited, added and given printer
 * settings. FillLists loads the catalogue into four drop-down lists; a pick comes back as
 * MSG_PICK, and OnPicked copies the template's stored settings from the ini file into the boxes,
 * from which OnSaveSettings writes them back. OnCommand finds the edit and add buttons through the
 * kRows and kAddButtons tables. Both paths end in OpenInDesigner, which hands the template name to
 * the main window as a command. The row index 0 to 3 ties the tables, lists, labels and buttons
 * together.
 */
#include "RptMgrDlg.h"

#include "MemDC.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "PrintHost.h"
#include "RptFileNameDlg.h"
#include "Util.h"
#include "VelControlApi.h"

#include <json/json.h>

namespace {

// The rows of the four lists, top to bottom: list, label, caption, edit button, y.
struct Row {
    UINT list;
    UINT label;
    const wchar_t* caption;
    UINT edit;
    int y;
};
// The order is a contract: the index here is also the index in m_list, m_lblList, m_btnEdit and
// the rows of FillLists, and the first three entries pair with kAddButtons. Moving an entry
// without the others would put, say, waybill names into the purchase list.
constexpr Row kRows[4] = {
    {CRptMgrDlg::IDC_LIST_SALE, CRptMgrDlg::IDC_LBL_SALE, L"销售单打印模板：", CRptMgrDlg::IDC_EDIT_SALE, 60},
    {CRptMgrDlg::IDC_LIST_PUR, CRptMgrDlg::IDC_LBL_PUR, L"进货单打印模板：", CRptMgrDlg::IDC_EDIT_PUR, 93},
    {CRptMgrDlg::IDC_LIST_EXPRESS, CRptMgrDlg::IDC_LBL_EXPRESS, L"快递单打印模板：", CRptMgrDlg::IDC_EDIT_EXPRESS, 126},
    {CRptMgrDlg::IDC_LIST_OTHER, CRptMgrDlg::IDC_LBL_OTHER, L"其他打印模板：", CRptMgrDlg::IDC_EDIT_OTHER, 159},
};
constexpr UINT kAddButtons[3] = {CRptMgrDlg::IDC_ADD_SALE, CRptMgrDlg::IDC_ADD_PUR, CRptMgrDlg::IDC_ADD_EXPRESS};
constexpr const wchar_t* kSaleFunc = L"FKHXSD02";
constexpr const wchar_t* kPurFunc = L"FGYSJHD01";
constexpr const wchar_t* kExpressFunc = L"FKDDMB";

int RowOfList(UINT nListID)
{
    for (int i = 0; i < 4; ++i)
        if (kRows[i].list == nListID) return i;
    return -1;
}

void Say(const wchar_t* pszText) { ShowMessageBox(pszText, 96, 0, nullptr); }

CString NameOf(const Json::Value& row) { return CString(row["RptName"].asString().c_str()); }

// Builds the row text a list takes: the name A becomes "A|A|A||". OnPicked later splits a picked
// row at the bars and reads the second part, so a name must hold no bar of its own.
void AddRow(CStringArray& rows, const CString& name)
{
    CString row;
    row.Format(L"%s|%s|%s||", name.GetString(), name.GetString(), name.GetString());
    rows.Add(row);
}

} // namespace

CRptMgrDlg::CRptMgrDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    m_font.CreateFont(12, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
    MapCommand(IDC_SAVE, &CRptMgrDlg::OnSaveSettings);
}

BOOL CRptMgrDlg::Create(CWnd* pParent) { return CDialog::Create(IDD, pParent); }

DialogTemplate CRptMgrDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"打印模板管理";
    t.rect = CRect(0, 0, 600, 500);
    t.inPixels = true;
    t.style = WS_CHILD;
    return t;
}

// An ID that belongs to no list yields the first one, so the index stays inside m_list.
CVelSelectWnd& CRptMgrDlg::List(UINT nID)
{
    const int row = RowOfList(nID);
    return m_list[row < 0 ? 0 : row];
}

BOOL CRptMgrDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto button = [this](CVelBtn& btn, const wchar_t* text, UINT id, const CRect& rc) {
        btn.Create(text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, rc, this, id);
        btn.SetBackgroundImage(L"\\images\\btn\\public\\btn_normal.png", L"\\images\\btn\\public\\btn_on.png",
                               L"\\images\\btn\\public\\btn_down.png");
    };
    auto label = [this](CVelStatic& lbl, const wchar_t* text, UINT id, int y) {
        lbl.Create(text, WS_CHILD | WS_VISIBLE, CRect(30, y, 130, y + 25), this, id);
        lbl.SetTextColor(RGB(96, 96, 96));
    };
    // The rows are 25 pixels high and stand 33 apart (60, 93, 126, 159). The fourth row gets no
    // add button, hence the three entries in m_btnAdd.
    for (int i = 0; i < 4; ++i) {
        const Row& r = kRows[i];
        label(m_lblList[i], r.caption, r.label, r.y);
        m_list[i].Create(this, r.list, 7, 1);
        m_list[i].MoveWindow(135, r.y, 250, 25);
        button(m_btnEdit[i], L"编辑", r.edit, CRect(395, r.y, 465, r.y + 25));
        if (i < 3) button(m_btnAdd[i], L"添加", kAddButtons[i], CRect(475, r.y, 545, r.y + 25));
    }
    label(m_lblName, L"模板名称：", IDC_LBL_NAME, 204);
    label(m_lblPrinter, L"打 印 机：", IDC_LBL_PRINTER, 237);
    label(m_lblPaper, L"纸张名称：", IDC_LBL_PAPER, 270);
    label(m_lblOrient, L"纸张方向：", IDC_LBL_ORIENT, 303);
    const DWORD edit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    m_editName.Create(edit, CRect(135, 204, 385, 229), this, IDC_NAME);
    m_editPrinter.Create(edit, CRect(135, 237, 385, 262), this, IDC_PRINTER);
    m_editPaper.Create(edit, CRect(135, 270, 385, 295), this, IDC_PAPER);
    for (CVelEdit* e : {&m_editName, &m_editPrinter, &m_editPaper}) {
        e->ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
        e->SetBorderStyles(RGB(149, 149, 149), RGB(87, 199, 255), 0);
    }
    const wchar_t* orient[3] = {L"默认", L"纵向", L"横向"};
    const UINT orientIds[3] = {IDC_ORIENT_DEFAULT, IDC_ORIENT_PORTRAIT, IDC_ORIENT_LANDSCAPE};
    for (int i = 0; i < 3; ++i)
        m_rdoOrient[i].Create(orient[i], WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0),
                              CRect(130 + 70 * i, 303, 200 + 70 * i, 328), this, orientIds[i]);
    m_rdoOrient[0].SetCheck(1);
    button(m_btnSave, L"保存(&S)", IDC_SAVE, CRect(290, 336, 370, 361));
    m_btnSave.SetBackgroundImage(L"\\images\\btn\\public\\redbtn_normal.png", L"\\images\\btn\\public\\redbtn_on.png",
                                 L"\\images\\btn\\public\\redbtn_down.png");
    m_btnSave.SetTextColor(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255));
    // The preview button has no action: it stays hidden.
    button(m_btnPreview, L"预览(&V)", IDC_PREVIEW, CRect(380, 336, 460, 361));
    m_btnPreview.ShowWindow(SW_HIDE);

    CUtil::DirIsExist(CUtil::GetCurrentPath() + L"\\Report\\Desgin", 1);
    // The name box shows the pick and takes no typing, so the ini keys built from it belong to a
    // template chosen in a list.
    m_editName.EnableWindow(FALSE);
    FillLists();
    return TRUE;
}

// Reads the three typed lists by function name, then the whole catalogue, whose rows with another
// function name go to the fourth list. Rows are collected first and shown afterwards, so a
// database exception midway still replaces all four lists, with the rows read up to then.
void CRptMgrDlg::FillLists()
{
    CStringArray rows[4];
    try {
        const wchar_t* funcs[3] = {kSaleFunc, kPurFunc, kExpressFunc};
        for (int i = 0; i < 3; ++i) {
            const Json::Value list = CPrintDBAdapter::GetRptList(funcs[i]);
            if (list.isArray())
                for (const Json::Value& r : list) AddRow(rows[i], NameOf(r));
        }
        const Json::Value all = CPrintDBAdapter::GetInstance()->GetAllRptList();
        if (all.isArray())
            for (const Json::Value& r : all) {
                const CString func(r["FuncName"].asString().c_str());
                if (func != kSaleFunc && func != kPurFunc && func != kExpressFunc) AddRow(rows[3], NameOf(r));
            }
    } catch (CppSQLite3Exception&) {
        // Logged by the database adapter; the lists show what was read.
    }
    for (int i = 0; i < 4; ++i) {
        m_list[i].DeleteAllItem();
        m_list[i].SetListData(rows[i]);
    }
}

LRESULT CRptMgrDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // wParam carries the picked row as a text pointer, turned into a CString for OnPicked; a pick
    // message with a zero in either parameter is swallowed.
    if (message == MSG_PICK) {
        if (lParam != 0 && wParam != 0) OnPicked(reinterpret_cast<const wchar_t*>(wParam));
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CRptMgrDlg::OnPicked(const CString& strRow)
{
    CStringArray fields;
    CUtil::splitString(strRow, '|', fields);
    const CString name = fields.GetSize() > 1 ? fields[1] : CString();
    if (name.IsEmpty()) return;
    // Three keys in the PRINTER section describe one template: for A they are A, A_PaperName and
    // A_Orientation. A template never saved shows empty boxes and the default orientation.
    const CString printer = CUtil::GetVelClientINIVal(L"PRINTER", name, L"");
    const CString paper = CUtil::GetVelClientINIVal(L"PRINTER", name + L"_PaperName", L"");
    const CString orientation = CUtil::GetVelClientINIVal(L"PRINTER", name + L"_Orientation", L"0");
    m_editPrinter.SetWindowTextW(printer);
    m_editPaper.SetWindowTextW(paper);
    m_editName.SetWindowTextW(name);
    const int checked = orientation == L"1" ? 1 : orientation == L"2" ? 2 : 0;
    for (int i = 0; i < 3; ++i) m_rdoOrient[i].SetCheck(i == checked ? 1 : 0);
}

void CRptMgrDlg::OnSaveSettings()
{
    CString name, printer, paper;
    m_editName.GetWindowText(name);
    m_editPrinter.GetWindowText(printer);
    m_editPaper.GetWindowText(paper);
    if (name.IsEmpty()) return Say(L"请在上面选择框内，选择一个打印模板！");
    // Without a printer and a paper the print dialog could not use them.
    if (printer.IsEmpty() || paper.IsEmpty()) return;
    // Button 1 is stored as "1" (portrait), button 2 as "2" (landscape), otherwise "0"; OnPicked
    // maps the same values back.
    const CString orientation = m_rdoOrient[1].GetCheck() ? L"1" : m_rdoOrient[2].GetCheck() ? L"2" : L"0";
    CUtil::SetVelClientINIVal(L"PRINTER", name, printer);
    CUtil::SetVelClientINIVal(L"PRINTER", name + L"_PaperName", paper);
    CUtil::SetVelClientINIVal(L"PRINTER", name + L"_Orientation", orientation);
    Say(L"保存成功！");
}

// Table buttons are handled here and end with TRUE. The save button is in neither table, so it
// goes on to the base class and the entry made by MapCommand.
BOOL CRptMgrDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        const UINT id = LOWORD(wParam);
        for (const Row& r : kRows)
            if (r.edit == id) {
                OnEditRpt(id);
                return TRUE;
            }
        for (UINT add : kAddButtons)
            if (add == id) {
                OnAddRpt(id);
                return TRUE;
            }
    }
    return CDialog::OnCommand(wParam, lParam);
}

CString CRptMgrDlg::FindRptFile(const CString& strName)
{
    const CString root = CUtil::GetCurrentPath() + L"\\Report\\";
    if (CUtil::FileIsExist(root + strName + L".grf")) return root + strName + L".grf";
    if (CUtil::FileIsExist(root + L"Desgin\\" + strName + L".grf")) return root + L"Desgin\\" + strName + L".grf";
    return CString();
}

void CRptMgrDlg::OnEditRpt(UINT nID)
{
    const bool express = nID == IDC_EDIT_EXPRESS;
    UINT list = IDC_LIST_SALE;
    for (const Row& r : kRows)
        if (r.edit == nID) list = r.list;
    CString name;
    List(list).GetWindowTextW(name);
    if (express) {
        // Waybill templates come from the app market.
        if (name.IsEmpty()) return Say(L"请选择需要编辑的打印模板！");
        if (FindRptFile(name).IsEmpty()) return Say(L"您选择打印模板不存在，请先到应用超市下载！");
    }
    // Cleaning can change or empty the name, so emptiness and the file are checked on the cleaned
    // text, for waybills a second time.
    CUtil::GetSafeString(name);
    if (name.IsEmpty()) return Say(L"请选择需要编辑的打印模板名称！");
    if (FindRptFile(name).IsEmpty()) return Say(L"您当前选择的模板不存在，请联系Brenmora客服，帮您解决问题！");
    OpenInDesigner(name);
}

void CRptMgrDlg::OnAddRpt(UINT nID)
{
    // Sale and purchase templates are copied from fixed source names; for a waybill the source is
    // the one picked in the third list.
    CString source = nID == IDC_ADD_SALE ? CString(L"销售单") : nID == IDC_ADD_PUR ? CString(L"进货单") : CString();
    if (nID == IDC_ADD_EXPRESS) {
        m_list[2].GetWindowTextW(source);
        if (FindRptFile(source).IsEmpty()) return Say(L"您选择打印模板不存在，请先到应用超市下载！");
    }
    const CString sourceFile = FindRptFile(source);
    if (sourceFile.IsEmpty()) return Say(L"当前选中的模板文件不存在，无法新建！");
    CRptFileNameDlg dlg(this);
    if (dlg.DoModal() != IDOK) return;
    const CString name = dlg.m_strFileName;
    const CString target = CUtil::GetCurrentPath() + L"\\Report\\Desgin\\" + name + L".grf";
    CUtil::DirIsExist(CUtil::GetCurrentPath() + L"\\Report\\Desgin", 1);
    ::CopyFile(sourceFile, target, FALSE);
    if (!CUtil::FileIsExist(target) || !CPrintDBAdapter::GetInstance()->AddNewRpt(source, name)) {
        // Nothing half-added: a copy without its catalogue row is no template.
        ::DeleteFile(target);
        return Say(L"添加失败，请联系Brenmora客服帮您解决额问题!");
    }
    // The order matters: the print host's list is loaded again and the page shows the new row
    // before the designer is asked to open it.
    CPrintHost::GetInstance()->LoadRptList();
    FillLists();
    OpenInDesigner(name);
}

// Climbs the parents until one is a CPluginMain, then tries the main window's handle.
// FromHandlePermanent gives null for a handle without a CWnd object, and dynamic_cast passes null
// on, so callers must test the result.
CPluginMain* CRptMgrDlg::HostInterface() const
{
    // The page sits in the settings shell inside the main window.
    for (CWnd* w = GetParent(); w; w = w->GetParent())
        if (auto* main = dynamic_cast<CPluginMain*>(w)) return main;
    return dynamic_cast<CPluginMain*>(CWnd::FromHandlePermanent(CUtil::GetVelMainDlgHwnd()));
}

void CRptMgrDlg::OpenInDesigner(const CString& strName)
{
    // The name travels as a raw pointer into strName, so it is valid only as long as the caller's
    // string. Without a host the command is dropped.
    if (CPluginMain* main = HostInterface()) main->OnPluginCommand(113, reinterpret_cast<INT_PTR>(strName.GetString()), 0, 0, 0);
}

// OnPaint fills the whole client area, so erasing first would just add flicker.
BOOL CRptMgrDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CRptMgrDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    // The old font goes back before mem is destroyed and before OnDestroy deletes m_font, since
    // GDI does not delete a font that is still selected.
    CFont* old = mem.SelectObject(&m_font);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(RGB(96, 96, 96));
    CRect title(50, 30, 170, 50);
    mem.DrawText(L"打印模板管理", &title, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    mem.SelectObject(old);
    mem.FillSolidRect(175, 40, rc.right - 10 - 175, 1, RGB(220, 224, 230));
}

void CRptMgrDlg::OnDestroy()
{
    CDialog::OnDestroy();
    m_font.DeleteObject();
}
