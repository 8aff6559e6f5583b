// The save of the purchase order editor (its checks in order, the inputs of
// the one order write, the transactions around it), the hand-over of a
// saved order to a new purchase bill, and printing.
#include "SPOrderBillEditDlg.h"

#include "BillSave.h"
#include "DBAdapter.h"
#include "DBTransaction.h"
#include "JsonHelper.h"
#include "OrderSaveConfimDlg.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "purbill/PurBillFrame.h"
#include "purbill/PurLineEditor.h"

#include <algorithm>

using namespace vel::purorder;

namespace {

const wchar_t kOrderFunc[] = L"采购订单";

double OsNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }

} // namespace

// The tip of a locked order that refuses a save; 0.
int CSPOrderBillEditDlg::SaveRefusal()
{
    CString tip;
    if (CUtil::GetMemoryValue(L"PurOrderAudit") == L"1") {
        if (m_nOrderStatus == 1) tip = L"该订单已经审核通过，不能修改！";
        else if (m_nOrderStatus == 5) tip = L"该订单已经关闭，不能修改！";
        else if (m_nAuditStatus == 2) tip = L"该订单正在审核中，不能修改！";
        else if (m_nAuditStatus == 3) tip = L"该订单已经审核通过，不能修改！";
        else if (m_nAuditStatus == 4) tip = L"该订单已经被驳回，不能修改！";
    } else if (m_nOrderStatus == 1) {
        tip = L"该订单已经签收过货品，不能修改！";
    } else if (m_nOrderStatus == 5) {
        tip = L"该订单已经关闭，不能修改！";
    }
    if (!tip.IsEmpty()) Tip(tip);
    return 0;
}

int CSPOrderBillEditDlg::SaveOrder()
{
    CDBAdapter* dba = CDBAdapter::GetInstance();
    // 1. A locked order stays as it is.
    if (m_bLocked) return SaveRefusal();
    // 2. The extension values with the currency.
    Json::Value text = m_extText.GetExtendValue(), dates = m_extDate.GetExtendValue();
    if (!text.isArray()) text = Json::Value(Json::arrayValue);
    CString curName;
    m_currency.GetWindowTextW(curName);
    vel::purbill::AppendCurrency(text, curName, LabelText(IDC_EXRATE));
    Json::Value extend;
    extend["Text"] = text;
    extend["Date"] = dates.isArray() ? dates : Json::Value(Json::arrayValue);
    // 3. The supplier.
    CString supplier = SupplierName();
    supplier = CUtil::GetSafeString(supplier);
    if (supplier.IsEmpty()) {
        Bubble(m_supp, L"请输入供应商名称！");
        m_supp.SetEditFocus();
        return 0;
    }
    // 4. The header.
    const COleDateTime date = PickedDate();
    CString remark = m_remark.GetWindowStr(), addr = m_addr.GetWindowStr(), salesman, account;
    m_user.GetWindowTextW(salesman);
    m_account.GetWindowTextW(account);
    std::vector<CString> head(14);
    head[0] = IsNewOrder() ? CString(L"0") : m_strPurID;
    head[1] = m_strBillCode;
    head[2] = supplier;
    head[3] = CUtil::COleDateTime2CString(date, 0);
    head[4] = CUtil::GetSafeString(remark);
    head[5] = CUtil::GetSafeString(addr);
    head[6] = CUtil::GetSafeString(salesman);
    head[7] = m_strTotalAmount;
    const CString rateText = m_rate.GetWindowStr();
    head[8] = L"1";
    if (!rateText.IsEmpty()) head[8].Format(L"%.08lf", OsNum(rateText) / 100);
    if (OsNum(head[8]) == 0 && ShowMessageBox(L"单据折扣率为零,是否要继续保存？", 48, 4, this) != 1) {
        m_rate.SetFocus();
        return 0;
    }
    head[9] = m_orderAmt.GetWindowStr();
    if (head[9].IsEmpty()) head[9] = L"0.0";
    head[10] = m_deposit.GetWindowStr();
    if (head[10].IsEmpty()) head[10] = L"0";
    head[11] = m_strFileKey;
    head[12] = account;
    head[13].Format(L"%d", m_nOrderStatus);
    // 5. Lines.
    const std::vector<std::vector<CString>> lines = m_lines.SaveLines();
    if (!m_lines.AnyProduct()) {
        CRect rc;
        if (CWnd* label = GetDlgItem(IDC_OWED_LABEL)) label->GetWindowRect(&rc);
        ShowToolTips(L"请先点“添加行”来增加一行货品进货明细！", this, 96, rc.right - 75, rc.top + 25, 3000, 380, 32);
        if (m_pEditor) m_pEditor->FocusSoon(100);
        return 0;
    }
    // 6. Draft or submitted.
    // A pending focus move must not take the keys from the question.
    KillTimer(TIMER_FOCUS);
    COrderSaveConfimDlg confirm;
    if (confirm.DoModal() != IDOK || confirm.m_nChoice == COrderSaveConfimDlg::CHOICE_NONE) return 0;
    const bool submit = confirm.m_nChoice == COrderSaveConfimDlg::CHOICE_SUBMIT;
    // 7. Products deleted since the lines were entered are refused, never dropped.
    {
        int first = 0;
        CString msg;
        if (!m_bll.CheckProdDeleted(first, msg, lines)) {
            int named = 0;
            for (int r = 0; r < m_lines.RowCount(); ++r) named += m_lines.Row(r).HasProduct() ? 1 : 0;
            CRect rc;
            m_list.GetItemRect(std::max(0, named - 1), &rc, LVIR_BOUNDS);
            m_list.MapWindowPoints(nullptr, &rc);
            ShowPopupTips(msg, this, rc.left + 40, rc.top + 18, ARROW_TOP_LEFT, L"", 2000);
            return 0;
        }
    }
    // 8. The log row stays whether or not the save goes through.
    const double orderAmount = OsNum(head[9]), deposit = OsNum(head[10]);
    CString logText;
    if (!IsNewOrder()) {
        CppSQLite3Query q = m_bll.GetPurOrderByID(m_strPurID);
        const auto stored = vel::billedit::StoredAmounts(q);
        q.finalize();
        logText = vel::billedit::SaveLogText(m_strBillCode, m_strTotalAmount, orderAmount, deposit, stored);
        dba->WriteOperateLog(L"供应商", kOrderFunc, L"修改", logText);
    } else {
        logText = vel::billedit::SaveLogText(m_strBillCode, m_strTotalAmount, orderAmount, deposit, std::nullopt);
        dba->WriteOperateLog(L"供应商", kOrderFunc, L"新增", logText);
    }
    // 9 to 11. The order and where it came from go in together.
    CString code = m_strBillCode, newID = L"0";
    const bool saved = vel::billedit::SaveInTransaction(
        [&](CString& error) {
            newID = m_bll.SavePurOrder(error, code, head, lines, extend);
            if (!vel::billedit::IsStoredID(newID)) return false;
            if (m_nSourceKind >= 1) CVelDataCommon::SaveBill2BillLog(m_strSourceText, code, m_nSourceKind);
            return true;
        },
        L"订单保存失败！", [this](const CString& text) { Tip(text); });
    if (!saved) return 0;
    m_strPurID = newID;
    m_strBillCode = code;
    // 12. Submitted: the state and the files of the order and its deposit
    // in one go; a failure leaves the saved draft.
    if (submit) {
        const bool marked = vel::db::InTransaction([&] {
            if (!m_bll.UpdatePurOrderStatus(newID, 3)) return false;
            CVelDataCommon::MakePurOrderFile(code, 1, CString());
            const CString rec = CVelDataCommon::GetTableFieldStr(L"RecCode", L"T_ReceiptsMain", L"BillCode", code);
            if (!rec.IsEmpty()) CVelDataCommon::MakeRecBillFile(rec, 1, CString());
            return true;
        });
        Tip(marked ? CString(L"订单已保存！") : CString(L"订单草案已保存，提交发货状态操作失败，请重试！"));
    }
    // 13. The address proposed for the next supplier chosen.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLOUDORDER_ADDRESS", CUtil::GetSafeString(addr));
    // 14. The stored order, as it is now.
    m_nSourceKind = SOURCE_NONE;
    m_strSourceText.Empty();
    LoadOrder();
    SetTimer(TIMER_FOCUS, 200, nullptr);
    CVelGetSelData::ClearSupList();
    CStringArray rows;
    CVelGetSelData::GetCustList(&dba->m_db, rows, L" And CustType=2 ");
    m_supp.SetListData(rows);
    m_strContentKey = GetBillContentKey();
    HostCommand(117);
    CVelGetSelData::ClearPurProdList();
    if (m_pEditor) m_pEditor->RefreshProdList();
    return 1;
}

// ---- hand-over to a purchase bill ----

int CSPOrderBillEditDlg::SignInOrder()
{
    CPurWaitCursor wait;
    if (IsNewOrder()) {
        Tip(L"请先保存订单！");
        return 0;
    }
    if (m_lines.RowCount() == 0) {
        Tip(L"请添加订单明细货品！");
        return 0;
    }
    // The saved lines with what is still to come, each received against its
    // order row; a line received beyond its count comes with 0.
    const CString lines = m_bll.MakeOrderLinesText(m_strPurID, SupplierName());
    HostCommand(122, Arg(CString(L"FGYSJHD01")), 0, 5, Arg(lines));
    return 1;
}

// ---- printing ----

int CSPOrderBillEditDlg::Print(bool preview)
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"020703")) {
        Tip(L"您没有权限，请联系管理员！");
        return 0;
    }
    HostCommand(106, Arg(CString(preview ? L"020305" : L"020304")));
    // A table that could not be filled must not print another order's rows.
    return vel::billedit::PrintBill(
        {!IsNewOrder(), m_strPrintTemplate, m_strBillCode, L"供应商", kOrderFunc,
         [this] {
             return vel::purbill::FillPrintTable(
                 [this](std::vector<CString>& sql) { return m_bll.MakePurOrderPrintData(sql, m_strBillCode); });
         },
         L"生成打印数据失败，单据未打印！"},
        preview, [this](const CString& text) { Tip(text); },
        [this](int command, const CString& name) { HostCommand(command, Arg(name)); });
}

int CSPOrderBillEditDlg::PickTemplate(const CString& name)
{
    if (!CUtil::CheckRptFileExist(name)) {
        Tip(vel::billedit::NoTemplateText(name));
        return 0;
    }
    if (name.IsEmpty()) return 0;
    CDBAdapter::GetInstance()->SaveDefaultReport(L"FCGDD01", name);
    m_strPrintTemplate = name;
    Print(true);
    return 1;
}
