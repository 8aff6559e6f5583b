// Saving a quotation and the quotation editor's commands: tool bar,
// printing, sending, host commands.
#include "SaleOfferBill.h"

#include "BillSave.h"
#include "CustOweMoneySendBillDlg.h"
#include "DBAdapter.h"
#include "PrintDBAdapter.h"
#include "Util.h"
#include "VelBillEditCtrl.h"
#include "VelControlApi.h"
#include "VelGetSelData.h"
#include "saleeditor/SaleBillLines.h"

#include <cmath>
#include <cwchar>

using namespace vel::offer;

namespace {

const wchar_t kQsNoRight[] = L"您没有权限，请联系管理员！";
// The editor's page code: the list sends it to open this page, and the chosen print template is
// stored under it.
const wchar_t kQsCode[] = L"FKHBJ01";

// Reads the leading number and ignores what follows, so "95%" gives 95; empty or non-numeric text
// gives 0.
double QsNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }

} // namespace

// Returns 1 once the quotation is stored and reloaded, otherwise 0 with the editor's input left in
// place. The checks come before the first write, so a refused save leaves neither a log row nor a
// changed quotation. Host command 118 relies on this result to decide whether the tab may close.
int CSaleOfferBill::SaveOffer()
{
    CDBAdapter* dba = CDBAdapter::GetInstance();
    // 1. A stored quotation is changed only with the right to.
    if (!IsNewOffer() && !dba->CheckPrivilege(L"011602")) {
        Tip(kQsNoRight);
        return 0;
    }
    // 2. Customer.
    CString cust = CustomerText();
    if (cust.IsEmpty()) {
        CRect rc;
        m_cust.GetWindowRect(&rc);
        ShowPopupTips(L"请输入客户名称！", this, rc.left + 15, rc.bottom - 10, ARROW_TOP_LEFT, L"", 2000);
        m_cust.SetEditFocus();
        return 0;
    }
    // 3. Header.
    const COleDateTime date = PickedDate();
    const CString dateText = CUtil::COleDateTime2CString(date, 0);
    CString user, remark = m_remark.GetWindowStr(), addr = m_addr.GetWindowStr();
    m_user.GetWindowTextW(user);
    const CString pctText = m_rate.GetWindowStr();
    CString rate = L"1";
    // The percentage becomes a factor: 95 is stored as 0.95000000. An empty box keeps the factor
    // 1, while 0 or text that is no number gives zero and leads to the question below.
    if (!pctText.IsEmpty()) rate.Format(L"%.08lf", QsNum(pctText) / 100);
    CString amountText = m_amount.GetWindowStr();
    if (amountText.IsEmpty()) amountText = L"0.0";
    // The values are told apart by position alone, so an entry must not be moved or inserted here
    // without changing its reader. Entry 2, the customer, is used again after the save.
    const std::vector<CString> head = {m_strOfferID,
                                       m_strBillCode,
                                       CUtil::GetSafeString(cust),
                                       dateText,
                                       CUtil::GetSafeString(remark),
                                       CUtil::GetSafeString(addr),
                                       CUtil::GetSafeString(user),
                                       m_strTotalAmount,
                                       rate,
                                       amountText,
                                       L"1",
                                       L"1",
                                       m_strFileKey};
    // An answer other than 1 stops the save and puts the focus on the rate.
    if (QsNum(rate) == 0 && ShowMessageBox(L"单据折扣率为零,是否要继续保存？", 48, 4, this) != 1) {
        m_rate.SetFocus();
        return 0;
    }
    // 4. Lines.
    const std::vector<std::vector<CString>> lines = m_lines.SaveLines();
    if (!m_lines.AnyProduct()) {
        Tip(L"请先点“添加行”来增加一行货品明细！", 3000);
        return 0;
    }
    // 5. A new quotation dated far from today is confirmed first.
    if (IsNewOffer()) {
        const double span = (date - COleDateTime::GetCurrentTime()).GetTotalDays();
        // Half a second is added away from zero before cutting to whole days, so a difference of
        // 7.999999 counts as 8 despite rounding in the date arithmetic. The question therefore
        // starts at eight full days in either direction; 7.9 becomes 7 and passes.
        const double days = std::trunc(span + (span < 0 ? -0.5 / 86400 : 0.5 / 86400));
        if (std::fabs(days) > 7) {
            CString ask;
            ask.Format(L"该单据日期为[%s],和当前日期相差比较大，是正确的吗？", dateText.GetString());
            if (ShowMessageBox(ask, 32, 4, this) != 1) return 0;
        }
    }
    // 6. The common line check.
    int firstRow = 0;
    CString checkMsg;
    if (!m_bll.CheckBillItems(firstRow, checkMsg, lines)) {
        Tip(checkMsg);
        return 0;
    }
    // 7. The log row, kept even when the save fails.
    const double amount = QsNum(amountText);
    CString log;
    if (IsNewOffer()) {
        log.Format(L"单号%s 金额%s 折后:%.02lf", m_strBillCode.GetString(), m_strTotalAmount.GetString(), amount);
        dba->WriteOperateLog(L"客户", L"报价单", L"新增", log);
    } else {
        double oldAmount = 0, oldDisc = 0;
        // The old amounts must be read before step 8 overwrites them. A missing record or a NULL
        // amount is logged as 0.
        CppSQLite3Query q = dba->QueryBound(L"SELECT BillAmount,DiscountAmount FROM T_SaleOfferMain WHERE SaleID=?",
                                            {static_cast<int>(QsNum(m_strOfferID))});
        if (!q.eof()) {
            oldAmount = q.getFloatField(0, 0);
            oldDisc = q.getFloatField(1, 0);
        }
        log.Format(L"单号%s 原金额:%.02lf 折后:%.02lf ，现金额%s 折后:%.02lf", m_strBillCode.GetString(), oldAmount, oldDisc,
                   m_strTotalAmount.GetString(), amount);
        dba->WriteOperateLog(L"客户", L"报价单", L"修改", log);
    }
    // 8. The quotation in one transaction.
    CString error, newID;
    // The id returned by SaveSaleOfferBill decides between success and failure; newID is set
    // inside the callback and is of use only when stored is true.
    const bool stored = vel::billedit::SaveInTransaction(
        [&](CString& error) {
            newID = m_bll.SaveSaleOfferBill(head, lines, error);
            return vel::billedit::IsStoredID(newID);
        },
        L"单据保存失败，请联系Brenmora客服确认问题 " + CUtil::GetMemoryValue(L"_SERVICETEL"),
        [this](const CString& text) { Tip(text); });
    // Leaving here keeps the old m_strOfferID, so a new quotation still counts as new and can be
    // saved again.
    if (!stored) return 0;
    // 9. Shown as stored.
    m_strOfferID = newID;
    m_strCustName = head[2];
    Tip(L"单据保存成功！");
    LoadOffer();
    // The cached lists are dropped before GetCustList, so the customer box is filled from fresh
    // data.
    CVelGetSelData::ClearCustList();
    CVelGetSelData::ClearProdList();
    CStringArray rows;
    CVelGetSelData::GetCustList(&dba->m_db, rows);
    m_cust.SetListData(rows);
    // Taken last, after the reload, so the key describes the editor as stored and not as typed.
    m_strContentKey = GetBillContentKey();
    return 1;
}

// ---- tool bar ----

void CSaleOfferBill::AddPrintItems(const CString& code)
{
    CDBAdapter* dba = CDBAdapter::GetInstance();
    m_strPrintTemplate = dba->GetDefaultReport(code);
    const Json::Value rpts = CPrintDBAdapter::GetRptList(code);
    // Without a template list neither print button is added.
    if (!rpts.isArray()) return;
    m_toolBar.AddItem(200, L"打印", L"\\images\\toolbar\\print.png", L"打印", CSize(116, 27), 0, 1, 1);
    m_toolBar.AddItem(201, L"预览", L"", L"预览", CSize(66, 27), 0, 0, 1);
    // With no default chosen yet, 报价单 becomes the default and is saved as such.
    if (m_strPrintTemplate.IsEmpty()) {
        m_strPrintTemplate = L"报价单";
        dba->SaveDefaultReport(code, m_strPrintTemplate);
    }
    // A single template needs no menu. With several, the entries get ids from 1000 on, the third
    // one 1002, and the current template is marked.
    if (rpts.size() > 1)
        for (Json::ArrayIndex n = 0; n < rpts.size(); ++n) {
            const CString name = vel::saleeditor::JsonText(rpts[n]["RptName"]);
            m_toolBar.AddDropDownList(200, 1000 + static_cast<int>(n), name, name == m_strPrintTemplate, 0);
        }
}

LRESULT CSaleOfferBill::OnToolBar(WPARAM wParam, LPARAM lParam)
{
    // A template picked from the drop-down arrives as wParam 0 with a pointer to the choice; a
    // plain button has its id in wParam and goes to ToolCommand.
    if (wParam == 0 && lParam) {
        const auto* choice = reinterpret_cast<const tagToolBarDropDown*>(lParam);
        const CString name = choice->strText;
        // Checked before anything is stored, so a missing template file leaves the former choice
        // in force.
        if (!CUtil::CheckRptFileExist(name)) {
            Tip(vel::billedit::NoTemplateText(name));
            return 0;
        }
        if (!name.IsEmpty()) CDBAdapter::GetInstance()->SaveDefaultReport(kQsCode, name);
        m_strPrintTemplate = name;
        // Picking a template opens the preview at once; it does not print.
        return Print(true);
    }
    return ToolCommand(static_cast<int>(wParam));
}

int CSaleOfferBill::ToolCommand(int nCmd)
{
    switch (nCmd) {
    case CVelToolBar::ID_SAVE: {
        if (!CDBAdapter::GetInstance()->CheckPrivilege(L"011502")) {
            Tip(kQsNoRight);
            return 0;
        }
        CWaitCursorScope wait;
        return SaveOffer();
    }
    case 101: NewOffer(); return 1;
    case 200: return Print(false);
    case 201: return Print(true);
    case 106: HostCommand(100, Arg(CString(L"FKHBJLB01"))); return 1;
    case 107: return Send();
    }
    return 0;
}

int CSaleOfferBill::Print(bool preview)
{
    // The first value tells whether the quotation is stored. The rows are made from the bill code
    // alone, nothing is taken from the editor's grid. Printing and preview differ just in the
    // flag.
    return vel::billedit::PrintBill(
        {!IsNewOffer(), m_strPrintTemplate, m_strBillCode, L"客户", L"报价单",
         [this] {
             return vel::billedit::FillPrintRows([this](CStringArray& sql) {
                 m_bll.MakeSaleOfferPrintData(sql, m_strBillCode);
                 return 1;
             });
         },
         nullptr},  // a failing fill is logged by the print database; the command still goes
        preview, [this](const CString& text) { Tip(text); },
        [this](int command, const CString& name) { HostCommand(command, Arg(name)); });
}

// Needs a stored quotation and a cloud account, since the dialog is given the id of the one and
// the login of the other. Returns 1 once the dialog has been shown, whatever the user did in it.
int CSaleOfferBill::Send()
{
    if (IsNewOffer()) {
        Tip(L"请先保存报价单！");
        return 0;
    }
    CString user, password;
    m_bll.GetCurCloudUser(user, password);
    if (user.IsEmpty()) {
        Tip(L"请先注册或登录Brenmora云帐号！");
        return 0;
    }
    CCustOweMoneySendBillDlg dlg(this);
    dlg.m_strMode = L"dozi";
    dlg.m_strQuoteID = m_strOfferID;
    dlg.m_strCloudUser = user;
    dlg.m_strCloudPsw = password;
    dlg.m_strCustName = m_strCustName;
    dlg.DoModal();
    return 1;
}

// ---- host commands ----

int CSaleOfferBill::OnHostCommand(int nCmd, INT_PTR, INT_PTR p2, INT_PTR, INT_PTR)
{
    switch (nCmd) {
    case 101: {
        // A decimal text is taken as the id of a stored quotation: "125" loads quotation 125.
        // Other text starts a new quotation with that text as its customer, and a null pointer
        // starts one with an empty customer box.
        const CString arg = p2 ? CString(reinterpret_cast<const wchar_t*>(p2)) : CString();
        if (!arg.IsEmpty() && CUtil::IsDecimal(arg)) {
            m_strOfferID = arg;
            LoadOffer();
        } else {
            NewOffer();
            m_cust.SetWindowTextW(arg);
        }
        return 0;
    }
    case 105: {
        CStringArray rows;
        CVelGetSelData::GetCustList(&CDBAdapter::GetInstance()->m_db, rows);
        m_cust.SetListData(rows);
        return 0;
    }
    case 118: {
        // The result 0 lets the tab close and 1 keeps it open. A quotation without products or
        // without changes closes without a question.
        if (!m_lines.AnyProduct() || !IsBillChanged()) return 0;
        // Only 否 lets the tab go unsaved; a box closed unanswered keeps it.
        switch (AskSaveBill(this)) {
        case BACK_TO_BILL: return 1;
        case DISCARD_BILL: return 0;
        case SAVE_BILL: break;
        }
        if (!CDBAdapter::GetInstance()->CheckPrivilege(L"011502")) {
            Tip(kQsNoRight);
            return 0;
        }
        CWaitCursorScope wait;
        // The save result is turned round: a save stopped by a check or an error keeps the tab
        // open, so the input is not lost.
        return SaveOffer() == 1 ? 0 : 1;
    }
    }
    return 0;
}
