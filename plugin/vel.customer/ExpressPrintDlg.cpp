/*
 * Collects the data of a waybill and queues it for printing. Start-up fills the sender boxes from
 * stored settings or the current T_CloudUser row, and the recipient boxes from the customer named
 * to the constructor. Both buttons end in PrintExpressBill, which stores the sender boxes, builds
 * one table row per copy, checks the template and the copies, and writes the rows before it posts
 * to the main window. One field table drives the layout and the edit controls, and Text and
 * SetText reach those controls by id.
 */
#include "ExpressPrintDlg.h"

#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "PrintDBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelSubClassWnd.h"

#include <json/json.h>

namespace {

// One labelled edit box. A limit of 0 means that no length limit is set on the box, as for the
// recipient's fields.
struct ExpressPrintDlgField {
    UINT id;
    const wchar_t* label;
    int limit;
};
// The order here is the order on screen: GetTemplate places the boxes from it, and OnInitDialog
// attaches an edit control to each id.
const ExpressPrintDlgField kFields[] = {
    {CExpressPrintDlg::IDC_SENDER, L"发件人姓名：", 20},   {CExpressPrintDlg::IDC_SENDTEL, L"发件人电话：", 20},
    {CExpressPrintDlg::IDC_SENDCOMP, L"发件公司名称：", 30}, {CExpressPrintDlg::IDC_SENDADDR, L"发件公司地址：", 50},
    {CExpressPrintDlg::IDC_RECNAME, L"收件人姓名：", 0},   {CExpressPrintDlg::IDC_RECTEL, L"收件人电话：", 0},
    {CExpressPrintDlg::IDC_RECCOMP, L"收件人公司：", 0},   {CExpressPrintDlg::IDC_RECADDR, L"收件人地址：", 0},
    {CExpressPrintDlg::IDC_PROD, L"货品内容：", 20},       {CExpressPrintDlg::IDC_COUNT, L"货品数量：", 20},
    {CExpressPrintDlg::IDC_REMARK, L"备注信息：", 50},
};

// Settings of the sender side, in the order they are stored.
const std::pair<UINT, const wchar_t*> kRemembered[] = {
    {CExpressPrintDlg::IDC_SENDER, L"EXPREE_SENDER"},   {CExpressPrintDlg::IDC_SENDADDR, L"EXPREE_SENDADDR"},
    {CExpressPrintDlg::IDC_SENDTEL, L"EXPREE_SENDTEL"}, {CExpressPrintDlg::IDC_SENDCOMP, L"EXPREE_CMPNAME"},
    {CExpressPrintDlg::IDC_PROD, L"EXPREE_PRODNAME"},   {CExpressPrintDlg::IDC_COUNT, L"EXPREE_PRODCOUNT"},
    {CExpressPrintDlg::IDC_REMARK, L"EXPREE_REMARK"},
};

void ExpressPrintDlgTip(CWnd* parent, const CString& text) { ShowToolTips(text, parent, 96, 0, 0, 1000, 380, 32); }

} // namespace

CExpressPrintDlg::CExpressPrintDlg(CString strCustName, CString strTemplate, CWnd* pParent)
    : CDialog(IDD, pParent), m_strCustName(std::move(strCustName)), m_strTemplate(std::move(strTemplate))
{
    MapCommand(IDC_PRINT, &CExpressPrintDlg::OnPrint);
    MapCommand(IDC_PREVIEW, &CExpressPrintDlg::OnPreview);
}

CExpressPrintDlg::~CExpressPrintDlg() = default;

// Lays the fields out in two columns, 290 pixels apart, with rows 36 pixels apart. The third
// field, i = 2, gets column 0 and row 1, so it starts at x = 20, y = 111.
DialogTemplate CExpressPrintDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 600, 420);
    t.inPixels = true;
    t.caption = L"快递打印";
    t.items.push_back({L"STATIC", L"打印模板：", 0xFFFF, CRect(20, 38, 115, 58), WS_CHILD | WS_VISIBLE});
    int i = 0;
    for (const ExpressPrintDlgField& f : kFields) {
        const int col = i % 2, row = i / 2;
        const int x = 20 + col * 290, y = 75 + row * 36;
        // The recipient's company is created without WS_VISIBLE, so its edit exists for Text and
        // SetText but does not show.
        const DWORD shown = f.id == IDC_RECCOMP ? 0u : static_cast<DWORD>(WS_VISIBLE);
        const DWORD child = WS_CHILD;
        t.items.push_back({L"STATIC", f.label, 0xFFFF, CRect(x, y + 4, x + 100, y + 24), child | shown});
        t.items.push_back({L"EDIT", L"", f.id, CRect(x + 100, y, x + 270, y + 26), child | shown | static_cast<DWORD>(WS_TABSTOP | ES_AUTOHSCROLL), WS_EX_CLIENTEDGE});
        // The hidden field does not use up a cell. The recipient's address, next in the table,
        // takes the same place at i = 6, which is x = 20, y = 183.
        if (f.id != IDC_RECCOMP) ++i;
    }
    // The ten visible fields fill rows 0 to 4; the copies go to row 6, at y = 291, leaving one row
    // free.
    const int y = 75 + 6 * 36;
    t.items.push_back({L"STATIC", L"打印份数：", 0xFFFF, CRect(20, y + 4, 120, y + 24), WS_CHILD | WS_VISIBLE});
    t.items.push_back({L"EDIT", L"1", IDC_COPIES, CRect(120, y, 190, y + 26), WS_CHILD | WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE});
    t.items.push_back({L"BUTTON", L"打印(&P)", IDC_PRINT, CRect(380, 360, 470, 392), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW});
    t.items.push_back({L"BUTTON", L"预览(&V)", IDC_PREVIEW, CRect(480, 360, 570, 392), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW});
    return t;
}

// The edits and the copies box must be attached before InitData, because SetText writes through
// those objects and does nothing for an id that m_edits does not hold yet.
BOOL CExpressPrintDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(L"快递打印 " + m_strTemplate);
    for (const ExpressPrintDlgField& f : kFields) {
        // The map creates the control on first use. Its elements keep their address when others
        // are added, which a subclassed window object needs.
        CVelEdit& e = m_edits[f.id];
        e.SubclassDlgItem(f.id, this);
        if (f.limit) e.SetTextLengLimit(f.limit);
    }
    // The selector is not in the dialog template; it is created here and gets its place from
    // OnSize.
    m_template.Create(this, IDC_TEMPLATE, 7, 1);
    m_copies.SubclassDlgItem(IDC_COPIES, this);
    m_copies.SetDecimalDigits(0);
    m_copies.SetPositiveNumber(1);
    m_copies.SetLimitText(3);
    m_copies.SetWindowText(L"1");
    m_btnPrint.SubclassDlgItem(IDC_PRINT, this);
    m_btnPreview.SubclassDlgItem(IDC_PREVIEW, this);
    InitData();
    // Runs the layout once by hand, now that the selector exists.
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, false, CString());
    return TRUE;
}

void CExpressPrintDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // A size message can arrive while the dialog is still being built, before the selector has a
    // window.
    if (m_template.IsWindow()) m_template.MoveWindow(120, 35, 150, 25);
}

// Reads the copies from their own control and the other fields from the map; an unknown id gives
// an empty string.
CString CExpressPrintDlg::Text(UINT nID) const
{
    if (nID == IDC_COPIES) return m_copies.GetWindowStr();
    auto it = m_edits.find(nID);
    return it == m_edits.end() ? CString() : it->second.GetWindowStr();
}

void CExpressPrintDlg::SetText(UINT nID, const CString& text)
{
    if (nID == IDC_COPIES) m_copies.SetWindowText(text);
    else if (auto it = m_edits.find(nID); it != m_edits.end()) it->second.SetWindowTextW(text);
}

// Fills the template list first, then the sender, then the recipient. Without templates the
// selector stays empty, and PrintExpressBill later refuses to print.
void CExpressPrintDlg::InitData()
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    const Json::Value templates = CPrintDBAdapter::GetRptList(L"FKDDMB");
    if (templates.isArray() && !templates.empty()) {
        CStringArray rows;
        for (const Json::Value& t : templates) {
            const CString name(t["RptName"].asString().c_str());
            CString row;
            row.Format(L"%s|%s|%s|%s", name.GetString(), name.GetString(), name.GetString(), name.GetString());
            rows.Add(row);
        }
        m_template.SetListData(rows);
        m_template.SetListHeight(100);
        m_template.SetEditEnable(0);
        const CString def = db->GetDefaultReport(L"FKDDMB");
        if (!def.IsEmpty()) m_template.SetSelItemByVal(def, 0);
    }
    // The odd default tells a phone that was never stored from one stored empty. PrintExpressBill
    // stores every remembered field together, so a stored phone, even an empty one, means that the
    // whole set can be loaded.
    const CString tel = db->GetSysSetting(L"EXPREE_SENDTEL", L"-999999");
    if (tel != L"-999999") {
        for (const auto& [id, key] : kRemembered) SetText(id, db->GetSysSetting(key, L""));
    } else {
        // Without a stored set, single settings come first and the current T_CloudUser row then
        // overwrites them. If there is no such row or the query fails, the settings stay.
        SetText(IDC_SENDER, db->GetSysSetting(L"EXPREE_SENDER", L""));
        SetText(IDC_SENDADDR, db->GetSysSetting(L"EXPREE_SENDADDR", L""));
        SetText(IDC_SENDCOMP, db->GetSysSetting(L"EXPREE_CMPNAME", L""));
        try {
            CppSQLite3Query q = db->ExecQuery(L" SELECT CompanyName,Contactor,Tel ,Address FROM T_CloudUser  WHERE IsCurrent=1;");
            if (!q.eof()) {
                SetText(IDC_SENDCOMP, q.getStringField(0));
                SetText(IDC_SENDER, q.getStringField(1));
                // The query returns Tel before Address, so column 3 is the address and column 2
                // the phone.
                SetText(IDC_SENDADDR, q.getStringField(3));
                SetText(IDC_SENDTEL, q.getStringField(2));
            }
        } catch (CppSQLite3Exception&) {
        }
    }
    // The first customer found under the name fills the recipient. The phone box joins the Email
    // and Tel fields with a space between them.
    if (!m_strCustName.IsEmpty()) {
        CCustomerBLL bll;
        const Json::Value rows = bll.GetCustomerByName(m_strCustName);
        if (rows.isArray() && !rows.empty()) {
            const Json::Value& r = rows[0];
            SetText(IDC_RECNAME, CString(r["CustName"].asString().c_str()));
            CString recTel;
            recTel.Format(L"%s %s", CString(r["Email"].asString().c_str()).GetString(),
                          CString(r["Tel"].asString().c_str()).GetString());
            SetText(IDC_RECTEL, recTel);
            SetText(IDC_RECADDR, CString(r["Addr"].asString().c_str()));
        }
    }
}

// Nothing in the print table changes until all checks have passed; up to then the statements only
// gather in a list.
bool CExpressPrintDlg::PrintExpressBill(bool bPreview)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    CStringArray sqls;
    // Must stay first in the list, so that rows of an earlier job are not printed again with this
    // one.
    sqls.Add(L"DELETE FROM R_EXPRESSBILL");
    // The sender's settings are stored before the checks, so they are kept even when printing is
    // refused below.
    for (const auto& [id, key] : kRemembered) {
        CString v = Text(id);
        db->SaveSysSetting(key, CUtil::GetSafeString(v));
    }
    // The values go between quotes in the statement text, so each one has to pass through
    // SqlEscape.
    auto val = [&](UINT id) {
        CString v = Text(id);
        return SqlEscape(CUtil::GetSafeString(v));
    };
    CString copies = Text(IDC_COPIES);
    // Empty or non-integer copies count as 1, while a typed 0 remains 0 and is refused further
    // down.
    if (copies.IsEmpty() || !CUtil::IsIntNum(copies)) copies = L"1";
    const int n = std::wcstol(copies, nullptr, 10);
    // The arguments must follow the column list; the recipient's company has no argument and is
    // written as an empty string.
    CString insert;
    insert.Format(L"INSERT INTO  R_EXPRESSBILL (SenderName, SenderAddr, SenderTel, SenderCompName, RecName, RecAddr, "
                  L"RecTel, RecCompName, ProdName, ProdCount,Copies, Remark)VALUES('%s','%s','%s','%s','%s','%s','%s','',"
                  L"'%s','%s','%s','%s');",
                  val(IDC_SENDER).GetString(), val(IDC_SENDADDR).GetString(), val(IDC_SENDTEL).GetString(),
                  val(IDC_SENDCOMP).GetString(), val(IDC_RECNAME).GetString(), val(IDC_RECADDR).GetString(),
                  val(IDC_RECTEL).GetString(), val(IDC_PROD).GetString(), val(IDC_COUNT).GetString(),
                  SqlEscape(copies).GetString(), val(IDC_REMARK).GetString());
    // Each copy is a row of its own: for 3 copies the list holds the DELETE and three equal
    // INSERTs.
    for (int i = 0; i < n; ++i) sqls.Add(insert);
    CString name;
    m_template.GetWindowTextW(name);
    m_strTemplate = name;
    if (name.IsEmpty()) {
        ExpressPrintDlgTip(this, L"请选择快递单模板！");
        return false;
    }
    // Checked before the table is written, so a missing template file leaves the rows of the last
    // job as they were.
    if (!CUtil::CheckRptFileExist(name)) {
        CString msg;
        msg.Format(L"请先到应用超市中下载[%s]快递单打印模板！", name.GetString());
        ExpressPrintDlgTip(this, msg);
        return false;
    }
    // Nothing to print: an empty table would print a blank form.
    if (n <= 0) {
        ExpressPrintDlgTip(this, L"打印份数不能为零！");
        return false;
    }
    if (!CPrintDBAdapter::GetInstance()->ExecSqlList(sqls)) {
        ExpressPrintDlgTip(this, L"生产打印数据失败，请联系客服！");
        return false;
    }
    if (HWND main = CUtil::GetVelMainDlgHwnd()) {
        if (bPreview) ::PostMessage(main, 5030, 110, reinterpret_cast<LPARAM>(m_strTemplate.GetString()));
        else ::PostMessage(main, 5031, 1, reinterpret_cast<LPARAM>(m_strTemplate.GetString()));
    }
    return true;
}
