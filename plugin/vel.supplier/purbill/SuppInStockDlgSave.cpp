// The save of the purchase bill editor (its checks in order, the inputs of
// the one purchase-bill write, the transaction around it) and its printing.
#include "SuppInStockDlg.h"

#include "BillSave.h"
#include "CharsetTransfer.h"
#include "DBAdapter.h"
#include "DBTransaction.h"
#include "JsonHelper.h"
#include "PurBillFrame.h"
#include "PurLineEditor.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelAccountEditDlg.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"

#include <algorithm>
#include <cmath>

using namespace vel::purbill;

namespace {


double SvNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }

CString SvMoney(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

CString SvText(const Json::Value& v, const char* key)
{
    if (!v.isObject() || !v.isMember(key) || !v[key].isString()) return CString();
    return CCharsetTransfer::UTF8ToUnicodeString(v[key].asString().c_str());
}

} // namespace

int CSuppInStockDlg::SaveBill()
{
    CDBAdapter* dba = CDBAdapter::GetInstance();
    const COleDateTime date = PickedDate();
    // 1. The period lock.
    const COleDateTime lock = CUtil::CString2COleDateTime(m_strLockDate);
    if (m_bLocked || (!m_strLockDate.IsEmpty() && lock.GetStatus() == COleDateTime::valid && !(date > lock))) {
        Tip(L"单据已锁定，不能修改！");
        return 0;
    }
    // 2. A fee needs the account that pays it.
    Json::Value text = m_extText.GetExtendValue(), dates = m_extDate.GetExtendValue(), fees = m_extFee.GetExtendValue();
    if (fees.isArray())
        for (const Json::Value& f : fees)
            if (SvText(f, "IsFee") == L"1" && SvNum(SvText(f, "Value")) != 0 && SvText(f, "AccoutName").IsEmpty()) {
                Tip(L"请选择费用账户！");
                OnPanelButton(IDC_FEEBTN);
                return 0;
            }
    // 3. The extension values with the currency.
    if (!text.isArray()) text = Json::Value(Json::arrayValue);
    CString curName;
    m_currency.GetWindowTextW(curName);
    const CString exRate = LabelText(IDC_EXRATE);
    vel::purbill::AppendCurrency(text, curName, exRate);
    Json::Value extend;
    extend["Text"] = text;
    extend["Date"] = dates.isArray() ? dates : Json::Value(Json::arrayValue);
    extend["Fee"] = fees.isArray() ? fees : Json::Value(Json::arrayValue);
    std::vector<CString> head(13);
    head[0] = m_strPurID;
    head[1] = m_strBillCode;
    // 4. Changing a saved bill is a right of its own.
    if (!IsNewBill() && !dba->CheckPrivilege(L"020404")) {
        Tip(L"您没有权限，请联系管理员！");
        return 0;
    }
    // 5. The supplier.
    CString supplier = SupplierName();
    supplier = CUtil::GetSafeString(supplier);
    if (supplier.IsEmpty()) {
        Bubble(m_supp, L"请输入供应商名称！");
        m_supp.SetEditFocus();
        return 0;
    }
    head[2] = supplier;
    const bool newSupplier = m_bll.GetSupplierCodeByName(supplier).IsEmpty();
    // 6. Another supplier on a saved bill: a new bill, or the old one changed.
    bool savedAsNew = false;
    if (m_strPurID != L"0" && !m_strSavedSupplier.IsEmpty() && m_strSavedSupplier != supplier) {
        CString q;
        q.Format(L"该单据原供应商为[%s],和当前供应商名称不同，您是否要新增单据？\r\n\r\n[新增]请点“是”，[确认修改]请点“否”",
                 m_strSavedSupplier.GetString());
        if (ShowMessageBox(q, 32, 4, this) == 1) {
            m_strPurID = L"0";
            head[0] = L"0";
            m_strBillCode = dba->GetNewBillCode(2, CUtil::COleDateTime2CString(date, 0), 0);
            head[1] = m_strBillCode;
            savedAsNew = true;
        }
    }
    // 7. Date, remark, address, salesperson, amount.
    CString remark = m_remark.GetWindowStr(), addr = m_addr.GetWindowStr(), salesman;
    m_user.GetWindowTextW(salesman);
    head[3] = CUtil::COleDateTime2CString(date, 0);
    head[4] = CUtil::GetSafeString(remark);
    head[5] = CUtil::GetSafeString(addr);
    head[6] = CUtil::GetSafeString(salesman);
    head[7] = m_strTotalAmount;
    // 8. The whole-bill discount as a fraction.
    const CString rateText = m_rate.GetWindowStr();
    head[8] = L"1";
    if (!rateText.IsEmpty()) head[8].Format(L"%.08lf", SvNum(rateText) / 100);
    if (SvNum(head[8]) == 0 && ShowMessageBox(L"单据折扣率为零,是否要继续保存？", 48, 4, this) != 1) {
        m_rate.SetFocus();
        return 0;
    }
    // 9. The amount after the discount.
    head[9] = m_discAmt.GetWindowStr();
    if (head[9].IsEmpty()) head[9] = L"0.0";
    const double discounted = SvNum(head[9]);
    // 10. The prepaid balance to use.
    CString useText = L"0.00";
    double use = 0;
    {
        const double balance = SvNum(m_extBal.GetItemValue(L"StaticAmount", false));
        const double wanted = SvNum(m_extBal.GetItemValue(L"BalAmount", false));
        if (wanted > 0) {
            if (BalanceUseLimit(balance, m_dSavedBalanceUse, m_strPurID) + 1e-9 < wanted) {
                Bubble(m_paid, L"扣余额不能大于供应商总余额！");
                m_paid.SetFocus();
                return 0;
            }
            use = wanted;
            useText = SvMoney(wanted);
        } else if (wanted < 0) {
            Bubble(m_paid, L"扣余额不能为负数！");
            m_paid.SetFocus();
            return 0;
        }
    }
    // 11. Paid with the bill, balance included.
    const double paid = SvNum(m_paid.GetWindowStr());
    head[10] = SvMoney(paid + use);
    // 12. More paid than the bill is worth asks first.
    const double later = IsNewBill() ? 0 : m_dLaterPayments;
    if (use + paid + later - discounted > 1e-8) {
        CString q;
        q.Format(L"付款总金额[%.02lf]大于单据金额[%.02lf]，是否继续？", use + paid + later, discounted);
        if (ShowMessageBox(q, 32, 1, this) != 1) return 0;
    }
    // 13.
    head[11] = useText;
    m_dBalanceUse = use;
    head[12] = exRate;
    // 14. The split must add up to what is paid.
    if (m_pAccounts && !m_pAccounts->CheckAmountSum(paid)) {
        OnAccountBtn();
        Tip(L"多账户付款金额和实付金额不一致，请修改！");
        return 0;
    }
    // 15. Lines.
    std::vector<std::vector<CString>> lines = m_lines.SaveLines();
    // A copy saved as a new bill receives no order line and stocks no
    // serial number: the old bill did both already, and keeps them.
    bool dropped = false;
    if (savedAsNew) {
        for (std::vector<CString>& l : lines) {
            if (l.size() < 21) continue;
            for (size_t i : {size_t(16), size_t(19), size_t(20)}) {
                CString v = l[i];
                if (!v.Trim().IsEmpty() && v != L"0") dropped = true;
                l[i].Empty();
            }
        }
    }
    if (!m_lines.AnyProduct()) {
        CRect rc;
        if (CWnd* label = GetDlgItem(IDC_OWED_LABEL)) label->GetWindowRect(&rc);
        ShowToolTips(L"请先点“添加行”来增加一行货品进货明细！", this, 96, rc.right - 75, rc.top + 25, 3000, 380, 32);
        if (m_pEditor) m_pEditor->FocusSoon(100);
        return 0;
    }
    // 16. Products deleted since the lines were entered are refused, never dropped.
    {
        int first = 0;
        CString msg;
        if (!m_bll.CheckProdDeleted(first, msg, lines)) {
            CRect rc;
            m_list.GetItemRect(std::max(0, first - 1), &rc, LVIR_BOUNDS);
            m_list.MapWindowPoints(nullptr, &rc);
            ShowPopupTips(msg, this, rc.left + 40, rc.top + 10, ARROW_TOP_LEFT, L"", 2000);
            return 0;
        }
    }
    // 17. The log row stays whether or not the save goes through.
    CString logText;
    if (!IsNewBill()) {
        CppSQLite3Query q = m_bll.GetPurBillByID(m_strPurID);
        const auto stored = vel::billedit::StoredAmounts(q);
        q.finalize();
        logText = vel::billedit::SaveLogText(m_strBillCode, m_strTotalAmount, discounted, paid, stored);
        dba->WriteOperateLog(L"供应商", L"记进货", L"修改", logText);
    } else {
        logText = vel::billedit::SaveLogText(m_strBillCode, m_strTotalAmount, discounted, paid, std::nullopt);
        dba->WriteOperateLog(L"供应商", L"记进货", L"新增", logText);
    }
    // 18, 19. The bill, its serial numbers and its bill-to-bill record go in together.
    const std::vector<std::vector<CString>> accounts =
        m_pAccounts ? m_pAccounts->GetAccountRows() : std::vector<std::vector<CString>>();
    // 20. A failure leaves the bill on screen as it was.
    CString newID = L"0";
    const bool saved = vel::billedit::SaveInTransaction(
        [&](CString& error) {
            newID = m_bll.SavePurBill(error, head, lines, accounts, extend);
            if (!vel::billedit::IsStoredID(newID)) return false;
            const CString code = m_bll.GetPurBillCodeByID(newID);
            if (!CVelDataCommon::SavePurBillIMEI(code.IsEmpty() ? m_strBillCode : code)) {
                error = L"保存串号失败，单据未保存！";
                return false;
            }
            if (!code.IsEmpty()) m_strBillCode = code;
            if (m_nSourceKind >= 1) CVelDataCommon::SaveBill2BillLogs(m_strSourceID, m_strBillCode, m_nSourceKind);
            return true;
        },
        L"单据保存失败！", [this](const CString& text) { Tip(text); });
    if (!saved) return 0;
    m_strPurID = newID;
    Tip(dropped ? L"单据保存成功！新单据不再关联原单据的订单和串号。" : L"单据保存成功！");
    m_nav.ClearAll();
    m_nav.SetCurrentItem(m_strBillCode, 1);
    LoadBill();
    SetTimer(TIMER_FOCUS, 200, nullptr);
    if (newSupplier) {
        CVelGetSelData::ClearSupList();
        CStringArray rows;
        CVelGetSelData::GetCustList(&dba->m_db, rows, L" And CustType=2 ");
        m_supp.SetListData(rows);
    }
    m_strContentKey = GetBillContentKey();
    CVelGetSelData::ClearPurProdList();
    return 1;
}

// ---- printing ----

void CSuppInStockDlg::AddPrintItems(const CString& code)
{
    const std::vector<CString> names = AddPrintTools(m_toolBar, code, L"进货单", m_strPrintTemplate);
    if (names.empty()) return;
    m_toolBar.AddItem(202, L"打印模板设置", L"\\images\\toolbar\\diy.png", L"设置", CSize(105, 27), 0, 1, 0);
    if (names.size() > 1)
        for (size_t n = 0; n < names.size(); ++n)
            m_toolBar.AddDropDownList(202, 1500 + static_cast<int>(n), names[n], names[n] == m_strDesignTemplate, 0);
}

int CSuppInStockDlg::Print(bool preview)
{
    // A table that could not be filled must not print the bill filled before it.
    return vel::billedit::PrintBill(
        {!IsNewBill(), m_strPrintTemplate, m_strBillCode, L"供应商", L"记进货",
         [this] {
             return FillPrintTable([this](std::vector<CString>& sql) { return m_bll.MakePurBillPrintData(sql, m_strBillCode); });
         },
         L"生成打印数据失败，单据未打印！"},
        preview, [this](const CString& text) { Tip(text); },
        [this](int command, const CString& name) { HostCommand(command, Arg(name)); });
}
