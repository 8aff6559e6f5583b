/*
 * Runs a modal editor for one row of the service table, either a new one (empty id) or a stored
 * one. OnInitDialog subclasses the controls, loads the row if there is an id, and then picks
 * titles by type, so the stored type wins over the one passed in. OnSave checks the name, writes
 * the row, takes over the id it gets back and closes the dialog. A check that fails leaves the
 * dialog open with the input untouched. The caller learns of a save through m_nSaved.
 */
#include "ServiceEditDlg.h"

#include "ServicePageKit.h"

#include "Util.h"
#include "VelDataCommon.h"
#include "VelSubClassWnd.h"

#include <cwchar>

// Per file: the library is compiled in unity batches.
namespace item_editor {

struct Place {
    UINT id;
    int x, y, w;
};
// Left, top and width in client pixels. OnSize adds the common height of 25, so rows 35 apart
// leave a gap of 10.
const Place kPlaces[] = {
    {CServiceEditDlg::IDC_NAME_LABEL, 15, 40, 80},   {CServiceEditDlg::IDC_NAME, 95, 40, 340},
    {CServiceEditDlg::IDC_CODE_LABEL, 15, 75, 80},   {CServiceEditDlg::IDC_CODE, 95, 75, 120},
    {CServiceEditDlg::IDC_TIMES_LABEL, 255, 75, 60}, {CServiceEditDlg::IDC_TIMES, 315, 75, 120},
    {CServiceEditDlg::IDC_PRICE_LABEL, 15, 110, 80}, {CServiceEditDlg::IDC_PRICE, 95, 110, 120},
    {CServiceEditDlg::IDC_COST_LABEL, 255, 110, 60}, {CServiceEditDlg::IDC_COST, 315, 110, 120},
    {CServiceEditDlg::IDC_REMARK_LABEL, 15, 145, 80}, {CServiceEditDlg::IDC_REMARK, 95, 145, 340},
};

// Reads the leading number as wcstod does: "12.50" gives 12.5 and an empty field gives 0, so a
// blank price is saved as 0 and not refused.
double Number(CWnd& edit)
{
    CString s;
    edit.GetWindowText(s);
    return std::wcstod(s.GetString(), nullptr);
}

} // namespace item_editor
using namespace item_editor;

CServiceEditDlg::CServiceEditDlg(int nSerType, const CString& strServiceID, CWnd* pParent)
    : CDialog(IDD, pParent), m_nSerType(nSerType), m_strServiceID(strServiceID)
{
    MapCommand(IDC_SAVE, &CServiceEditDlg::OnSave);
    MapCommand(IDC_CANCEL_BTN, &CServiceEditDlg::OnCancelBtn);
}

CServiceEditDlg::~CServiceEditDlg() = default;

DialogTemplate CServiceEditDlg::GetTemplate() const
{
    const DWORD edit = WS_TABSTOP | ES_AUTOHSCROLL;
    return vel::service::MakeTemplate(false, CRect(0, 0, 470, 225), L"服务项目编辑",
                                      {{L"STATIC", L"项目名称：", IDC_NAME_LABEL, SS_CENTERIMAGE},
                                       {L"EDIT", L"", IDC_NAME, edit, WS_EX_CLIENTEDGE},
                                       {L"STATIC", L"项目代码：", IDC_CODE_LABEL, SS_CENTERIMAGE},
                                       {L"EDIT", L"", IDC_CODE, edit, WS_EX_CLIENTEDGE},
                                       {L"STATIC", L"标准工时：", IDC_TIMES_LABEL, SS_CENTERIMAGE},
                                       {L"EDIT", L"", IDC_TIMES, edit, WS_EX_CLIENTEDGE},
                                       {L"STATIC", L"标准价格：", IDC_PRICE_LABEL, SS_CENTERIMAGE},
                                       {L"EDIT", L"", IDC_PRICE, edit, WS_EX_CLIENTEDGE},
                                       {L"STATIC", L"成本价格：", IDC_COST_LABEL, SS_CENTERIMAGE},
                                       {L"EDIT", L"", IDC_COST, edit, WS_EX_CLIENTEDGE},
                                       {L"STATIC", L"备    注：", IDC_REMARK_LABEL, SS_CENTERIMAGE},
                                       {L"EDIT", L"", IDC_REMARK, edit, WS_EX_CLIENTEDGE},
                                       {L"BUTTON", L"保存", IDC_SAVE, WS_TABSTOP | BS_OWNERDRAW},
                                       {L"BUTTON", L"取消", IDC_CANCEL_BTN, WS_TABSTOP | BS_OWNERDRAW}});
}

BOOL CServiceEditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_name.SubclassDlgItem(IDC_NAME, this);
    m_name.SetLimitText(50);
    m_code.SubclassDlgItem(IDC_CODE, this);
    m_code.SetLimitText(30);
    m_remark.SubclassDlgItem(IDC_REMARK, this);
    m_remark.SetLimitText(100);
    // The two decimals match those LoadService formats with, so a loaded figure keeps to the
    // field's own setting.
    for (auto [edit, id] : {std::pair{&m_price, IDC_PRICE}, {&m_cost, IDC_COST}, {&m_times, IDC_TIMES}}) {
        edit->SubclassDlgItem(id, this);
        edit->SetDecimalDigits(2);
        edit->SetPositiveNumber(1);
    }
    m_save.SubclassDlgItem(IDC_SAVE, this);
    m_save.SetRedBtn(1);
    m_cancel.SubclassDlgItem(IDC_CANCEL_BTN, this);
    // This has to come before the titles: LoadService replaces m_nSerType, and a stored card
    // opened with type 0 would otherwise be titled as a service item.
    if (!m_strServiceID.IsEmpty()) LoadService();
    const bool card = m_nSerType == 1;
    SetWindowText(card ? L"疗程卡编辑" : L"服务项目编辑");
    SetDlgItemText(IDC_NAME_LABEL, card ? L"疗程卡名称：" : L"项目名称：");
    SetDlgItemText(IDC_CODE_LABEL, card ? L"疗程卡代码：" : L"项目代码：");
    CRect rc;
    GetClientRect(&rc);
    // MakeTemplate creates the controls 10 by 10 in the corner, so the layout is run once by hand
    // now that they are subclassed.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    m_name.SetFocus();
    // FALSE tells the dialog manager that the focus was set here; TRUE would let it move to the
    // default control.
    return FALSE;
}

void CServiceEditDlg::LoadService()
{
    CppSQLite3Query q = m_bll.GetServiceByID(m_strServiceID);
    // The field count is tested first, so eof() is asked of a query that has a result. With no
    // row, the fields stay blank and the type stays as passed in.
    if (q.numFields() == 0 || q.eof()) return;
    m_nSerType = q.getIntField(L"SerType", 0);
    m_name.SetWindowText(q.getStringField(L"ServiceName", L""));
    m_code.SetWindowText(q.getStringField(L"ServiceCode", L""));
    m_price.SetWindowText(CUtil::GetFormatString(q.getFloatField(L"SalePrice", 0.0), 2));
    m_cost.SetWindowText(CUtil::GetFormatString(q.getFloatField(L"CostPrice", 0.0), 2));
    m_times.SetWindowText(CUtil::GetFormatString(q.getFloatField(L"Times", 0.0), 2));
    m_remark.SetWindowText(q.getStringField(L"Remark", L""));
}

void CServiceEditDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // A size message can arrive before OnInitDialog has subclassed the buttons, and moving them
    // would then act on no window.
    if (!m_save.GetSafeHwnd()) return;
    for (const Place& p : kPlaces)
        if (CWnd* w = GetDlgItem(p.id)) w->MoveWindow(p.x, p.y, p.w, 25);
    // Both buttons keep to the right edge: with cx at 470, this one spans 250 to 330 and the next
    // 340 to 420.
    m_save.MoveWindow(cx - 220, 185, 80, 25);
    m_cancel.MoveWindow(cx - 130, 185, 80, 25);
}

BOOL CServiceEditDlg::PreTranslateMessage(MSG* pMsg)
{
    // Swallowed before the base class sees them, so Enter in a field neither saves nor closes the
    // editor.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CServiceEditDlg::OnSave()
{
    CString name, code, remark;
    m_name.GetWindowText(name);
    CUtil::GetSafeString(name);
    if (name.IsEmpty()) {
        vel::service::TipBelow(this, &m_name, L"名称不能为空！");
        return;
    }
    if (m_bll.IsServiceNameTaken(m_strServiceID, name)) {
        vel::service::TipBelow(this, &m_name, L"名称已经存在，请修改！");
        return;
    }
    m_code.GetWindowText(code);
    CUtil::GetSafeString(code);
    m_remark.GetWindowText(remark);
    CUtil::GetSafeString(remark);
    // SaveService works on a copy of the id. A failed save returns with m_strServiceID unchanged,
    // so a new item is still treated as new on the next try.
    CString id = m_strServiceID;
    if (!m_bll.SaveService(m_nSerType, name, code, L"", remark, Number(m_price), Number(m_cost), Number(m_times), id))
        return;
    m_strServiceID = id;
    m_nSaved = 1;
    // Needs the id taken over above, since a new item had an empty one until the save.
    CVelDataCommon::MakeServiceItemFile(m_strServiceID, 1, L"");
    EndDialog(IDOK);
}
