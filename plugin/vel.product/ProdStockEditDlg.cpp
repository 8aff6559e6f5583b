/*
 * Drives the form from the kind given to the constructor: a table maps it to a family, which sets
 * the title, the radio captions and the optional fields. Picks in the selectors arrive in
 * OnSelectDone and are kept as ids in members, and LoadBill fills the same members from an
 * existing bill. SaveBill checks those ids, not the visible text, and replaces the row under the
 * file key in one transaction. Counts are typed without a sign and stored negative for outgoing
 * kinds. After a save the form closes, or ResetForNext prepares it for another bill.
 */
#include "ProdStockEditDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "ProdUi.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelSubClassWnd.h"

#include <cwchar>
#include <vector>

using namespace vel::product;

namespace {

// The two kinds of each family, the second empty where the family has one.
struct StockFamily {
    const wchar_t *title, *first, *second;
};
// The kinds double as radio captions, and CheckedKind reads the caption back as the value to
// store, so a changed spelling here changes what is saved and must match the other places that
// compare kinds as text.
const StockFamily kStockFamilies[] = {{L"盘盈盘亏", L"库存盘盈", L"库存盘亏"},
                            {L"借货还货", L"借货出库", L"还货入库"},
                            {L"消耗报废", L"消耗出库", L"报废出库"},
                            {L"成品入库", L"成品入库", L""}};

const StockFamily* StockFamilyOfKind(const CString& strKind)
{
    // Testing for an empty second kind keeps an empty strKind from matching the finished goods
    // row. For example, 库存盘亏 differs from first, equals second and yields the 盘盈盘亏 row.
    for (const StockFamily& f : kStockFamilies)
        if (strKind == f.first || (*f.second && strKind == f.second)) return &f;
    return nullptr;
}

const int kStockRowTop = 40, kStockRowStep = 30;

} // namespace

CString CProdStockEditDlg::FamilyOf(const CString& strKind)
{
    const StockFamily* f = StockFamilyOfKind(strKind);
    return f ? CString(f->title) : CString();
}

bool CProdStockEditDlg::IsInKind(const CString& strKind)
{
    // Kinds that add stock. SaveBill negates the count of a kind not named here and LoadBill turns
    // it back for display, so a new incoming kind has to be added or it is stored as outgoing.
    return strKind == L"库存盘盈" || strKind == L"还货入库" || strKind == L"成品入库";
}

// The template holds the plain controls. The three selectors and the date picker are created in
// OnInitDialog, in the rows left free here. A kind outside the table gives an empty title.
CProdStockEditDlg::CProdStockEditDlg(const CString& strKind, const CString& strFileKey, CWnd* pParent)
    : CProdModalDlg(IDD, pParent, FamilyOf(strKind), CSize(380, 420)), m_strKind(strKind), m_strFileKey(strFileKey)
{
    // Rows are 30 apart and 25 high, so row 4 runs from 40 + 4 * 30 = 160 to 185, with a gap of 5
    // before row 5.
    auto label = [this](UINT id, const wchar_t* text, int row) {
        AddItem(L"STATIC", text, id, CRect(10, kStockRowTop + row * kStockRowStep, 90, kStockRowTop + row * kStockRowStep + 25),
                SS_CENTERIMAGE);
    };
    auto field = [this](const wchar_t* cls, UINT id, int row, int right, DWORD style, DWORD ex) {
        AddItem(cls, L"", id, CRect(90, kStockRowTop + row * kStockRowStep, right, kStockRowTop + row * kStockRowStep + 25), style, ex);
    };
    label(IDC_KIND_LABEL, L"类别：", 0);
    // Both captions are placeholders that OnInitDialog replaces from the family table. WS_GROUP
    // starts the group in which checking one radio button clears the other.
    AddItem(L"BUTTON", L"库存盘盈", IDC_FIRST, CRect(90, kStockRowTop, 180, kStockRowTop + 25),
            WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON);
    AddItem(L"BUTTON", L"库存盘亏", IDC_SECOND, CRect(190, kStockRowTop, 280, kStockRowTop + 25), BS_AUTORADIOBUTTON);
    label(IDC_PROD_LABEL, L"货品：", 1);
    AddItem(L"STATIC", L"", IDC_PROD_TEXT, CRect(90, kStockRowTop + 2 * kStockRowStep, 370, kStockRowTop + 2 * kStockRowStep + 25),
            SS_CENTERIMAGE);
    label(IDC_DATE_LABEL, L"日期：", 3);
    label(IDC_COUNT_LABEL, L"数量：", 4);
    field(L"EDIT", IDC_COUNT, 4, 250, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    label(IDC_PRICE_LABEL, L"价格：", 5);
    field(L"EDIT", IDC_PRICE, 5, 250, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    label(IDC_USER_LABEL, L"员工：", 6);
    label(IDC_CUST_LABEL, L"相关客户：", 7);
    label(IDC_RELATED_LABEL, L"关联单号：", 8);
    field(L"EDIT", IDC_RELATED, 8, 250, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    label(IDC_REMARK_LABEL, L"备注：", 9);
    field(L"EDIT", IDC_REMARK, 9, 370, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddItem(L"BUTTON", L"连续操作", IDC_CONTINUOUS, CRect(10, 385, 110, 410), BS_OWNERDRAW);
    AddItem(L"BUTTON", L"保存", IDC_SAVE, CRect(220, 380, 290, 410), BS_OWNERDRAW | WS_TABSTOP);
    AddItem(L"BUTTON", L"取消", IDC_CANCEL, CRect(300, 380, 370, 410), BS_OWNERDRAW | WS_TABSTOP);
    MapMessage(CVelSelectWnd::MSG_PICK, &CProdStockEditDlg::OnSelectDone);
    MapMessage(CVelSubClassWnd::MSG_PAINT_BACK, &CProdStockEditDlg::OnPaintBack);
    MapCommand(IDC_SAVE, &CProdStockEditDlg::OnBtnSave);
    MapCommand(IDC_CANCEL, &CProdStockEditDlg::OnBtnCancel);
    MapCommand(IDC_CONTINUOUS, &CProdStockEditDlg::OnChkContinuous);
}

BOOL CProdStockEditDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    // Attaches the members to the windows made from the template; this has to come before the
    // calls below that use them.
    for (auto [label, id] : std::initializer_list<std::pair<CStatic*, int>>{
             {&m_lblKind, IDC_KIND_LABEL}, {&m_lblProd, IDC_PROD_LABEL}, {&m_lblDate, IDC_DATE_LABEL},
             {&m_lblCount, IDC_COUNT_LABEL}, {&m_lblPrice, IDC_PRICE_LABEL}, {&m_lblUser, IDC_USER_LABEL},
             {&m_lblCust, IDC_CUST_LABEL}, {&m_lblRelated, IDC_RELATED_LABEL}, {&m_lblRemark, IDC_REMARK_LABEL},
             {&m_lblProdText, IDC_PROD_TEXT}})
        label->SubclassDlgItem(id, this);
    m_radFirst.SubclassDlgItem(IDC_FIRST, this);
    m_radSecond.SubclassDlgItem(IDC_SECOND, this);
    m_editCount.SubclassDlgItem(IDC_COUNT, this);
    m_editCount.SetPositiveNumber(1);
    m_editCount.SetDecimalDigits(static_cast<unsigned>(CUtil::GetCountDecimalDot()));
    m_editPrice.SubclassDlgItem(IDC_PRICE, this);
    m_editPrice.SetDecimalDigits(static_cast<unsigned>(CUtil::GetPriceDecimalDot()));
    m_editRelated.SubclassDlgItem(IDC_RELATED, this);
    m_editRemark.SubclassDlgItem(IDC_REMARK, this);
    m_chkContinuous.SubclassDlgItem(IDC_CONTINUOUS, this);
    m_btnSave.SubclassDlgItem(IDC_SAVE, this);
    m_btnSave.SetRedBtn(1);
    m_btnCancel.SubclassDlgItem(IDC_CANCEL, this);

    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    CStringArray rows;
    m_selCust.Create(this, IDC_CUST, 0, 1);
    m_selCust.SetEnableAdd(0);
    CVelGetSelData::GetCustList(db, rows);
    m_selCust.SetListData(rows);
    m_selProd.Create(this, IDC_PROD, 1, 0);
    m_selProd.SetEnableAdd(0);
    CString cond;
    // Offers products with both bits clear in TypeFlag: a value of 17 contains 16 and is left out,
    // while 1 passes both tests.
    cond.Format(L" AND (TypeFlag&%d)=0 AND (TypeFlag&%d)=0 ", 16, 128);
    CVelGetSelData::GetProdList(db, rows, cond);
    m_selProd.SetListData(rows);
    m_selUser.Create(this, IDC_USER, 6, 1);
    m_selUser.SetEnableAdd(0);
    m_selUser.SetEditEnable(0);
    CVelGetSelData::GetUser(db, rows);
    m_selUser.SetListData(rows);
    m_date.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(90, kStockRowTop + 3 * kStockRowStep, 250, kStockRowTop + 3 * kStockRowStep + 25),
                  this, IDC_DATE);
    m_date.SetFormat(L"yyyy-MM-dd");
    m_date.SetTime(COleDateTime::GetCurrentTime());

    // Both optional rows start hidden, so a kind outside the table shows neither. Lending then
    // shows the customer, while consumption and finished goods show the related number.
    m_lblCust.ShowWindow(SW_HIDE);
    m_selCust.ShowWindow(SW_HIDE);
    m_lblRelated.ShowWindow(SW_HIDE);
    m_editRelated.ShowWindow(SW_HIDE);
    const StockFamily* family = StockFamilyOfKind(m_strKind);
    if (family) {
        m_radFirst.SetWindowText(family->first);
        m_radSecond.SetWindowText(family->second);
        if (!*family->second) m_radSecond.ShowWindow(SW_HIDE);
        const CString title = family->title;
        const bool lending = title == L"借货还货";
        m_lblCust.ShowWindow(lending ? SW_SHOW : SW_HIDE);
        m_selCust.ShowWindow(lending ? SW_SHOW : SW_HIDE);
        const bool related = title == L"消耗报废" || title == L"成品入库";
        m_lblRelated.ShowWindow(related ? SW_SHOW : SW_HIDE);
        m_editRelated.ShowWindow(related ? SW_SHOW : SW_HIDE);
    }
    // The first radio button is the fallback for a first kind and for an unknown one, so one of
    // the two starts checked.
    const bool second = family && *family->second && m_strKind == family->second;
    m_radFirst.SetCheck(second ? 0 : 1);
    m_radSecond.SetCheck(second ? 1 : 0);
    Layout();
    // Runs after the lists, the date and the radio buttons have their defaults, because the values
    // of the bill replace them.
    if (!m_strFileKey.IsEmpty()) LoadBill();
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"STOCKCHANGEDO", L"0") == L"1") m_chkContinuous.SetCheck(1);
    CenterWindow();
    return TRUE;
}

LRESULT CProdStockEditDlg::OnPaintBack(WPARAM wParam, LPARAM lParam) { return PaintPanelBack(wParam, lParam, 30); }

void CProdStockEditDlg::Layout()
{
    // Uses the same row arithmetic as the constructor, so selectors line up with their labels. The
    // buttons hang on the bottom right corner instead: in a client area of 380 by 420 the save
    // button lands at 220, 380.
    auto rowRect = [](int row, int left, int right) {
        return CRect(left, kStockRowTop + row * kStockRowStep, right, kStockRowTop + row * kStockRowStep + 25);
    };
    CRect rc;
    GetClientRect(&rc);
    const int right = rc.Width() - 10;
    m_selProd.MoveWindow(rowRect(1, 90, 250));
    m_lblProdText.MoveWindow(rowRect(2, 90, right));
    m_selUser.MoveWindow(rowRect(6, 90, 250));
    m_selCust.MoveWindow(rowRect(7, 90, 250));
    m_editRemark.MoveWindow(rowRect(9, 90, right));
    m_btnSave.MoveWindow(rc.Width() - 160, rc.Height() - 40, 70, 30);
    m_btnCancel.MoveWindow(rc.Width() - 80, rc.Height() - 40, 70, 30);
    m_chkContinuous.MoveWindow(10, rc.Height() - 35, 100, 25);
}

LRESULT CProdStockEditDlg::OnSelectDone(WPARAM wParam, LPARAM lParam)
{
    // wParam points to the text of the picked record and lParam is the id of the selector. Empty
    // text means no choice, and the stored id is cleared with it, so SaveBill cannot use an
    // earlier pick.
    const CString text(wParam ? reinterpret_cast<const wchar_t*>(wParam) : L"");
    CString record = text;
    record.Replace(L"~", L"");
    const std::vector<CString> f = RecordFields(record);
    switch (static_cast<int>(lParam)) {
    case IDC_CUST: m_strCustCode = text.IsEmpty() ? CString() : FieldAt(f, 4); break;
    case IDC_PROD:
        if (text.IsEmpty()) {
            m_strProdID.Empty();
            m_strItemID.Empty();
            m_lblProdText.SetWindowText(L"");
        } else {
            m_lblProdText.SetWindowText(FieldAt(f, 2));
            m_strProdID = FieldAt(f, 8);
            m_strItemID = FieldAt(f, 7);
            // Picking a product overwrites the price field with the price in its record; the user
            // can still change it before saving.
            m_editPrice.SetWindowTextW(FieldAt(f, 4));
        }
        break;
    case IDC_USER: m_strUserID = text.IsEmpty() ? CString() : FieldAt(f, 3); break;
    default: break;
    }
    return 0;
}

void CProdStockEditDlg::EnableFields(BOOL bEnable)
{
    // The remark and related number are not in this list, which is what leaves them open when
    // LoadBill passes FALSE. ResetForNext passes TRUE to open the others again.
    for (CWnd* w : std::initializer_list<CWnd*>{&m_selCust, &m_selProd, &m_selUser, &m_editCount, &m_editPrice, &m_date,
                                                &m_radFirst, &m_radSecond})
        w->EnableWindow(bEnable);
}

void CProdStockEditDlg::LoadBill()
{
    try {
        // Fills the id members as well as the visible fields, since SaveBill works from the ids
        // and the disabled selectors can no longer supply them.
        CppSQLite3Query q = m_bll.GetOtherStockBill(m_strFileKey);
        if (q.eof()) return;
        auto f = [&q](const wchar_t* name) { return CString(q.getStringField(name, L"")); };
        m_strProdID = f(L"ProdID");
        m_strItemID = f(L"ProdItemID");
        m_strCustCode = f(L"CustCode");
        m_strUserID = f(L"UserID");
        m_selProd.SetWindowTextW(f(L"ProdName"));
        CString prop = CUtil::GetProdSKUValSpeed(f(L"SKUVal"));
        // Joins the attribute text and the product code with a space; without attribute text the
        // code stands alone.
        prop = prop.IsEmpty() ? f(L"ProdCode") : prop + L" " + f(L"ProdCode");
        m_lblProdText.SetWindowText(prop);
        m_selCust.SetWindowTextW(f(L"CustName"));
        m_selUser.SetWindowTextW(f(L"UserName"));
        m_editPrice.SetWindowTextW(f(L"Price"));
        m_editRemark.SetWindowTextW(f(L"Remark"));
        CString related = f(L"BillCode");
        // Takes off the prefix that SaveBill puts on, so REL-1001 is shown as 1001 and does not
        // gain a second prefix when saved again.
        related.Replace(L"REL-", L"");
        m_editRelated.SetWindowTextW(related);
        COleDateTime date;
        // A date that cannot be parsed leaves the picker on today, as set in OnInitDialog.
        if (date.ParseDateTime(f(L"ChangeDate"))) m_date.SetTime(date);
        const CString kind = f(L"ChangeType");
        // These are the first kinds of the four families; the list has to agree with the order in
        // kStockFamilies, or the wrong radio button is checked.
        const bool first = kind == L"借货出库" || kind == L"消耗出库" || kind == L"库存盘盈" || kind == L"成品入库";
        m_radFirst.SetCheck(first ? 1 : 0);
        m_radSecond.SetCheck(first ? 0 : 1);
        if (kind == L"成品入库") m_radSecond.ShowWindow(SW_HIDE);
        const double count = q.getFloatField(L"Count", 0);
        // Outgoing counts are stored negative, so -5 on a consumption bill is shown as 5, and
        // SaveBill gives it the minus sign again.
        m_editCount.SetWindowTextW(
            CUtil::GetFormatString(IsInKind(kind) ? count : -count, CUtil::GetCountDecimalDot()));
    } catch (CppSQLite3Exception&) {
        return;
    }
    // An existing bill keeps its product, count and kind: only its remark and related number change.
    EnableFields(FALSE);
}

CString CProdStockEditDlg::CheckedKind()
{
    // A radio button that is not the first means the second, so the result is the caption of one
    // of the two.
    CString kind;
    (m_radFirst.GetRadioCheck() ? m_radFirst : m_radSecond).GetWindowText(kind);
    return kind;
}

bool CProdStockEditDlg::SaveBill()
{
    // Typing a product name is not enough: the id is set by a pick or by LoadBill.
    if (m_strProdID.IsEmpty()) {
        ToolTip(this, L"请选择相关的货品！");
        return false;
    }
    // Tests the kind the form was opened with. Both lending kinds are named, so switching the
    // radio button within that family does not avoid the check.
    if ((m_strKind == L"还货入库" || m_strKind == L"借货出库") && m_strCustCode.IsEmpty()) {
        ToolTip(this, L"请选择客户！");
        return false;
    }
    if (m_strUserID.IsEmpty()) {
        ToolTip(this, L"请选择员工！");
        return false;
    }
    const CString kind = CheckedKind();
    CString remark = m_editRemark.GetWindowStr();
    COleDateTime date;
    m_date.GetTime(date);
    const CString day = CUtil::COleDateTime2CString(date, 0);
    double count = std::wcstod(m_editCount.GetWindowStr().GetString(), nullptr);
    // wcstod gives 0 for empty or non-numeric text, so the small positive limit refuses that along
    // with zero and negative counts.
    if (count < 9.99999993922529e-09) {
        ToolTip(this, L"请输入正确的数量！");
        return false;
    }
    // The price has no such check: an empty field is saved as 0.
    const double price = std::wcstod(m_editPrice.GetWindowStr().GetString(), nullptr);
    CString related = m_editRelated.GetWindowStr();
    related = CUtil::GetSafeString(related);
    const CString billCode = related.IsEmpty() ? CString() : L"REL-" + related;
    // The sign is applied after the check above, which needs the count as typed; 5 becomes -5 for
    // 借货出库.
    if (!IsInKind(kind)) count = -count;
    remark = CUtil::GetSafeString(remark);

    // A new bill gets a key made from the time; an existing one keeps its key, so the row written
    // below takes the place of the old one.
    CString key = m_strFileKey.IsEmpty() ? CUtil::GetMiliSecondTime() : m_strFileKey;
    // The old row's removal is part of the save: when it fails the bill stays as it was.
    const bool saved = vel::db::InTransaction([&] {
        // The delete goes first because old and new row share the key. Returning false from either
        // call makes the whole save fail.
        if (!m_bll.DeleteOtherStockBill(key)) return false;
        if (!m_bll.SaveOtherStockItem(billCode, m_strProdID, m_strItemID, day, kind, remark, m_strUserID, m_strCustCode,
                                      CString(), count, price, key))
            return false;
        // Held back by the transaction until it commits.
        CVelDataCommon::MakeStockChangeFile(key, 1, CString());
        CVelDataCommon::MakeMobStockChangeFile(key);
        return true;
    });
    if (!saved) {
        ToolTip(this, L"保存失败！");
        return false;
    }
    // Kept after success, so a failed new bill still has no key, and saving this form again
    // replaces the row instead of adding another.
    m_strFileKey = key;
    return true;
}

void CProdStockEditDlg::OnBtnSave()
{
    if (!SaveBill()) return;
    Inform(this, L"保存成功！");
    // Continuous mode keeps the window open for the next bill; otherwise IDOK tells the caller
    // that something was saved.
    if (m_chkContinuous.GetCheck()) {
        ResetForNext();
        return;
    }
    Close(IDOK);
}

void CProdStockEditDlg::ResetForNext()
{
    // Clearing the key matters most: with the old one still set, the next save would replace the
    // bill just stored. Employee, customer, date, kind, remark and related number stay for the
    // next entry.
    m_strProdID.Empty();
    m_strItemID.Empty();
    m_strFileKey.Empty();
    m_selProd.SetWindowTextW(L"");
    m_lblProdText.SetWindowText(L"");
    // Zero is refused by SaveBill, so the count has to be typed anew for the next bill.
    m_editCount.SetWindowTextW(L"0.0");
    m_editPrice.SetWindowTextW(L"0.0");
    EnableFields(TRUE);
    if (const StockFamily* family = StockFamilyOfKind(m_strKind); family && !*family->second) m_radSecond.ShowWindow(SW_HIDE);
}

void CProdStockEditDlg::OnChkContinuous()
{
    // Stored at once in the client settings, where OnInitDialog reads it the next time the form
    // opens.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"STOCKCHANGEDO", m_chkContinuous.GetCheck() ? L"1" : L"0");
}
