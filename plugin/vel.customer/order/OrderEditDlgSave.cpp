// Saving a sale order and the editor's commands: tool bar, host commands,
// shipping into a sale bill, an order made from a cloud order.
#include "OrderEditDlg.h"

#include "BillSave.h"
#include "CharsetTransfer.h"
#include "DBAdapter.h"
#include "DBTransaction.h"
#include "JsonHelper.h"
#include "OrderCloudSeam.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "SaleOrderSaveConfimDlg.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "salebill/VelBillEditDLg.h"
#include "saleeditor/SaleBillLines.h"

#include <cmath>
#include <cwchar>

using namespace vel::order;

namespace {

const wchar_t kOsNoRight[] = L"您没有权限，请联系管理员！";
const wchar_t kOsSaveFirst[] = L"请先保存订单！";
const wchar_t kOsShipping[] = L"该订单已经进入发货状态，不允许修改！";

// Reads the leading number and ignores what follows, so "12.5%" gives 12.5. An empty text or one
// without a number gives 0.
double OsNum(const CString& s) { return std::wcstod(s.GetString(), nullptr); }

// Builds one extension value in JSON. Caption, IsFee and AccoutName are the same for each field
// made here; key, type and value differ. The key spellings go into the saved data, so changing one
// changes what is stored. The value is turned into UTF-8 because the JSON library holds narrow
// strings.
Json::Value OsField(const char* key, const char* type, const CString& value)
{
    Json::Value f;
    f["FieldKey"] = key;
    f["DataType"] = type;
    f["Caption"] = "ID";
    f["IsFee"] = "0";
    f["Value"] = CCharsetTransfer::UnicodeStringToUtf8String(value);
    f["AccoutName"] = "";
    return f;
}

CString OsText(const Json::Value& v, const char* key) { return vel::saleeditor::JsonText(v[key]); }

} // namespace

namespace {

// The log row of a save, written before it and kept when the save fails; a
// disk that cannot take it fails the save's own transaction after it.
void WriteLogRow(const wchar_t* operation, const CString& remark)
{
    // Only database exceptions stop here, so a log row that cannot be written does not keep the
    // save from being tried.
    try {
        CDBAdapter::GetInstance()->WriteOperateLog(L"客户", L"销售订单", operation, remark);
    } catch (CppSQLite3Exception&) {
        // Logged by the adapter.
    }
}

} // namespace

// The checks run first and each one returns 0 with the page untouched. Nothing is written before
// the user has confirmed; then come the log row, one transaction for all that belongs to the
// order, and a reload from the database. The id and number held by the page change only after the
// transaction has succeeded.
int COrderEditDlg::SaveOrder()
{
    CDBAdapter* dba = CDBAdapter::GetInstance();
    const COleDateTime date = PickedDate();
    // 1. An order that may no longer change.
    if (m_bLocked) {
        // With auditing on, status 1 gets a different wording and the audit statuses get texts of
        // their own. Example: audit status 2 reads as "being audited" only when the setting is
        // "1".
        const bool audit = CUtil::GetMemoryValue(L"PurOrderAudit") == L"1";
        CString msg;
        if (m_nOrderStatus == 1) msg = audit ? L"该订单已经审核通过，不能修改！" : L"该订单已经签收过货品，不能修改！";
        else if (m_nOrderStatus == 5) msg = L"该订单已经关闭，不能修改！";
        else if (audit && m_nAuditStatus == 2) msg = L"该订单正在审核中，不能修改！";
        else if (audit && m_nAuditStatus == 3) msg = L"该订单已经审核通过，不能修改！";
        else if (audit && m_nAuditStatus == 4) msg = L"该订单已经被驳回，不能修改！";
        // The lock refuses the save whether or not one of the reasons above supplied a text.
        if (!msg.IsEmpty()) Tip(msg);
        return 0;
    }
    // A submitted order is shipped against: saving it would replace the
    // lines its deliveries point at.
    if (!IsNewOrder() && m_nOrderStatus > 0) {
        ShowMessageBox(kOsShipping, 64, 0, this);
        return 0;
    }
    // 2. Extension values with the currency.
    Json::Value text = m_extText.GetExtendValue(), dates = m_extDate.GetExtendValue();
    // Appending to a JSON value that is neither null nor an array throws, so another kind of
    // result is replaced by an empty array before the currency fields are added.
    if (!text.isArray()) text = Json::Value(Json::arrayValue);
    CString curName;
    m_currency.GetWindowTextW(curName);
    text.append(OsField("CurID", "文本", CVelDataCommon::GetCurrencyID(curName)));
    text.append(OsField("CurName", "文本", curName));
    // The exchange rate is taken from the label on the page, not from the rate's edit field.
    text.append(OsField("ExRate", "小数", LabelText(IDC_EXRATE)));
    Json::Value extend;
    extend["Text"] = text;
    extend["Date"] = dates.isArray() ? dates : Json::Value(Json::arrayValue);
    // 3. Customer.
    CString cust = CustomerName();
    if (cust.IsEmpty()) {
        Bubble(m_cust, L"请输入客户名称！");
        m_cust.SetEditFocus();
        return 0;
    }
    // 4. Header.
    CString user, account;
    m_user.GetWindowTextW(user);
    m_account.GetWindowTextW(account);
    const CString pctText = m_rate.GetWindowStr();
    CString rate = L"1";
    // The field holds a percentage and the order stores a fraction: 85 becomes 0.85000000. An
    // empty field means no discount and stays 1.
    if (!pctText.IsEmpty()) rate.Format(L"%.08lf", OsNum(pctText) / 100);
    // Only a typed zero asks back, because it makes the whole order free. Any answer other than 1
    // returns to the discount field.
    if (!pctText.IsEmpty() && OsNum(pctText) == 0 &&
        ShowMessageBox(L"单据折扣率为零,是否要继续保存？", 48, 4, this) != 1) {
        m_rate.SetFocus();
        return 0;
    }
    CString amountText = m_amount.GetWindowStr();
    // An empty amount is stored as 0.0. An empty deposit stays empty in the header but counts as 0
    // in the comparison below.
    if (amountText.IsEmpty()) amountText = L"0.0";
    const CString depositText = m_deposit.GetWindowStr();
    const double amount = OsNum(amountText), deposit = OsNum(depositText);
    CString statusText;
    // This is the status as loaded. A submit sets its new status later, inside the transaction,
    // once the order has an id.
    statusText.Format(L"%d", m_nOrderStatus);
    CString remark = m_remark.GetWindowStr(), addr = m_addr.GetWindowStr();
    // SaveSaleOrderBill receives these values by position, without names. Adding, removing or
    // moving an entry needs the matching change there.
    const std::vector<CString> head = {m_strOrderID,
                                       m_strBillCode,
                                       CUtil::GetSafeString(cust),
                                       CUtil::COleDateTime2CString(date, 0),
                                       CUtil::GetSafeString(remark),
                                       CUtil::GetSafeString(addr),
                                       CUtil::GetSafeString(user),
                                       m_strTotalAmount,
                                       rate,
                                       amountText,
                                       depositText,
                                       m_strFileKey,
                                       account,
                                       statusText};
    // 5. Lines.
    const std::vector<std::vector<CString>> lines = m_lines.SaveLines();
    if (lines.empty()) {
        Tip(L"请先点“添加行”来增加一行货品进货明细！", 3000);
        if (m_pEditor) m_pEditor->SetTimer(CVelBillEditDLg::TIMER_FOCUS_PROD, 100, nullptr);
        return 0;
    }
    // What is owed on an order never goes below nothing.
    if (std::llround(deposit * 100) > std::llround(amount * 100)) {
        Bubble(m_deposit, L"预收定金不能大于订单金额！");
        m_deposit.SetFocus();
        return 0;
    }
    int firstRow = 0;
    CString checkMsg;
    if (!m_bll.CheckBillItems(firstRow, checkMsg, lines)) {
        CRect rc;
        m_list.GetWindowRect(&rc);
        ShowPopupTips(checkMsg, this, rc.left + 15, rc.bottom - 10, ARROW_TOP_LEFT, L"", 2000);
        return 0;
    }
    // 6. Draft or submitted.
    CSaleOrderSaveConfimDlg confirm(this);
    // Closing the box and leaving it without a choice both end the save here, while nothing has
    // been written yet.
    if (confirm.DoModal() != IDOK || confirm.m_nChoice == CSaleOrderSaveConfimDlg::CHOICE_NONE) return 0;
    const bool submit = confirm.m_nChoice == CSaleOrderSaveConfimDlg::CHOICE_SUBMIT;
    // 7. The log row, kept even when the save fails.
    CString log;
    if (IsNewOrder()) {
        // A new order has no earlier amounts to set against the new ones, hence nullopt.
        WriteLogRow(L"新增", vel::billedit::SaveLogText(m_strBillCode, m_strTotalAmount, amount, deposit, std::nullopt));
    } else {
        // The old amounts must be read now: the save below replaces them, and the log row would
        // lose its "before" side.
        CppSQLite3Query q = m_bll.GetSaleOrderQ(m_strOrderID);
        WriteLogRow(L"修改", vel::billedit::SaveLogText(m_strBillCode, m_strTotalAmount, amount, deposit,
                                                        vel::billedit::StoredAmounts(q)));
    }
    // 8, 9. The order, the cloud order's acceptance, a submitted order's
    // status and the packets that send it out with its deposit are one
    // transaction: a failed BEGIN or COMMIT, or any step of them, stores
    // none of it and is told.
    CString error, billCode, newID;
    // Tells a step that failed in the body from a BEGIN or COMMIT that failed around it; the two
    // get different texts below.
    bool stepFailed = false;
    const bool saved = vel::db::InTransaction(
        [&] {
            // The extras are matched to the lines by position. Both lists come from m_lines with
            // the same product filter, so m_lines must not change between SaveLines and this call.
            // The save may hand back another bill number in billCode.
            newID = m_bll.SaveSaleOrderBill(head, lines, extend, m_lines.Extras(), error, m_strBillCode, &billCode);
            if (newID.IsEmpty() || newID == L"0") {
                stepFailed = true;
                return false;
            }
            // An order taken from a cloud order is kept only when the cloud
            // order is marked as accepted.
            if (m_nSourceKind == SOURCE_CLOUD && !m_strSourceKey.IsEmpty()) {
                CloudOrderStore& cloud = CloudOrders();
                const bool set = cloud.setStatus(m_strSourceKey, 3);
                // The status is sent only after it has been set, and "set" then tells which of the
                // two failed, so that only a failed sending mentions the network.
                if (!set || !cloud.sendStatus(m_strSourceKey, 3)) {
                    error = set ? L"更新来源云订单状态失败，请确认网络畅通后重试！" : L"更新来源云订单状态失败！";
                    stepFailed = true;
                    return false;
                }
            }
            // A draft is complete at this point: it needs neither the new status nor any packet.
            if (!submit) return true;
            // The packets must carry the number the order was stored under, which can differ from
            // the one shown. m_strBillCode itself is still the old one, because the transaction
            // may yet fail.
            const CString code = billCode.IsEmpty() ? m_strBillCode : billCode;
            // The order of the two matters: the status is set first, and the packet is made only
            // if that succeeded.
            if (!m_bll.SetSaleOrderStatus(newID, 3) || !CVelDataCommon::MakeSaleOrderFile(code, 1, CString())) {
                error = L"提交发货状态操作失败，订单没有保存，请重试！";
                stepFailed = true;
                return false;
            }
            // The deposit's receipt is found through the bill number. When there is none, there is
            // nothing more to send and the submit is complete.
            const CString recCode = CVelDataCommon::GetTableFieldStr(L"RecCode", L"T_ReceiptsMain", L"BillCode", code);
            if (!recCode.IsEmpty() && !CVelDataCommon::MakeRecBillFile(recCode, 1, CString())) {
                error = L"提交发货状态操作失败，订单没有保存，请重试！";
                stepFailed = true;
                return false;
            }
            return true;
        },
        &error);
    if (!saved) {
        // The window keeps the order it showed before.
        if (!stepFailed) error = CString(L"保存销售订单失败!") + error;
        else if (error.IsEmpty()) error = L"保存销售订单失败!";
        Tip(error);
        return 0;
    }
    m_strOrderID = newID;
    if (!billCode.IsEmpty()) m_strBillCode = billCode;
    if (submit) Tip(L"订单已保存！");
    // 10. Show it as stored.
    m_nSourceKind = SOURCE_NONE;
    // Emptied along with the source kind, so that saving the order again does not accept the same
    // cloud order a second time.
    m_strSourceKey.Empty();
    // Reads the order back by the id just set, so the page shows what the database holds, not what
    // was typed.
    LoadOrder();
    SetTimer(TIMER_FOCUS, 200, nullptr);
    CVelGetSelData::ClearCustList();
    CStringArray rows;
    CVelGetSelData::GetCustList(&dba->m_db, rows);
    m_cust.SetListData(rows);
    // Taken after the reload, so that the stored state is the new baseline and IsBillChanged gives
    // false until the next edit.
    m_strContentKey = GetBillContentKey();
    HostCommand(117);
    CVelGetSelData::ClearProdList();
    if (m_pEditor) m_pEditor->RefreshProdList();
    return 1;
}

// ---- tool bar ----

LRESULT COrderEditDlg::OnToolBar(WPARAM wParam, LPARAM lParam)
{
    // A zero wParam with a pointer is a choice from a drop-down and lParam points to it. Otherwise
    // wParam is the command number itself.
    if (wParam == 0 && lParam) {
        const auto* choice = reinterpret_cast<const tagToolBarDropDown*>(lParam);
        const CString name = choice->strText;
        if (name.IsEmpty()) return 0;
        // Checked before the name is stored, so that a template without a file does not become the
        // default.
        if (!CUtil::CheckRptFileExist(name)) {
            Tip(vel::billedit::NoTemplateText(name));
            return 0;
        }
        if (choice->nItemID == 200) {
            CDBAdapter::GetInstance()->SaveDefaultReport(L"FKHDD01", name);
            // Has to be set before command 201, because Print reads the template name from this
            // member and would otherwise preview with the previous one.
            m_strPrintTemplate = name;
            return ToolCommand(201);
        }
        return 0;
    }
    return ToolCommand(static_cast<int>(wParam));
}

// Gives 1 when a command went through and 0 when it was refused or is unknown; printing and
// shipping pass on their own result. Each command that hands the order to another page or bill
// first makes sure that it is stored, as those work from its id or number.
int COrderEditDlg::ToolCommand(int nCmd)
{
    CDBAdapter* dba = CDBAdapter::GetInstance();
    switch (nCmd) {
    case 101:
        HostCommand(106, Arg(CString(L"020303")));
        NewOrder();
        if (m_pEditor) m_pEditor->RefreshProdList();
        return 1;
    case 200:
    case 201:
        if (!dba->CheckPrivilege(L"020703")) {
            Tip(kOsNoRight);
            return 0;
        }
        HostCommand(106, Arg(CString(nCmd == 200 ? L"020304" : L"020305")));
        // 200 prints and 201 shows the preview; both need the same right.
        return Print(nCmd == 201);
    case 106:
        HostCommand(106, Arg(CString(L"020307")));
        HostCommand(100, Arg(CString(L"FKHDDLB01")));
        return 1;
    case 107:
        if (!dba->CheckPrivilege(L"011703")) {
            Tip(kOsNoRight);
            return 0;
        }
        if (IsNewOrder()) {
            Tip(kOsSaveFirst);
            return 0;
        }
        return MakeSaleBill();
    case 109:
        if (!dba->CheckPrivilege(L"011704")) {
            Tip(kOsNoRight);
            return 0;
        }
        if (IsNewOrder()) {
            Tip(kOsSaveFirst);
            return 0;
        }
        // The arguments have the shape OnHostCommand reads for 122: the source kind third and the
        // source's key fourth.
        HostCommand(122, Arg(CString(L"FCGDD01")), 0, 4, Arg(m_strBillCode));
        return 1;
    case 108:
        if (IsNewOrder()) {
            Tip(kOsSaveFirst);
            return 0;
        }
        // A draft can still change, so it has to be submitted before it can become a cloud order.
        if (m_nOrderStatus == 0) {
            Tip(L"请先提交订单后，才能转为云订单！");
            return 0;
        }
        // SendMessage returns only after the main window has handled the message, so the pointer
        // into m_strBillCode stays valid for the whole call. A posted message would not give that.
        CWnd::FromHandle(CUtil::GetVelMainDlgHwnd())->SendMessage(5035, 7, reinterpret_cast<LPARAM>(m_strBillCode.GetString()));
        return 1;
    case 119: CWnd::FromHandle(CUtil::GetVelMainDlgHwnd())->SendMessage(5030, 111, 3); return 1;
    case CVelToolBar::ID_SAVE: {
        HostCommand(106, Arg(CString(L"020702")));
        // The right is asked for here because SaveOrder does not check it.
        if (!MayWrite()) {
            Tip(kOsNoRight);
            return 0;
        }
        if (m_nOrderStatus >= 1) {
            ShowMessageBox(kOsShipping, 64, 0, this);
            return 0;
        }
        CWaitCursorScope wait;
        return SaveOrder();
    }
    }
    return 0;
}

void COrderEditDlg::NewOrder()
{
    // The id and source are reset before LoadOrder, which goes by the id: "0" gives an empty page.
    m_strOrderID = L"0";
    m_strTotalAmount = m_strTotalCount = L"0.00";
    m_nSourceKind = SOURCE_NONE;
    m_strSourceKey.Empty();
    LoadOrder();
}

int COrderEditDlg::Print(bool preview)
{
    return vel::billedit::PrintBill(
        {!IsNewOrder(), m_strPrintTemplate, m_strBillCode, L"客户", L"销售订单",
         [this] {
             return vel::billedit::FillPrintRows([this](CStringArray& sql) {
                 // The rows are collected by bill number from the stored order, so edits not yet
                 // saved do not appear in print.
                 m_bll.MakeSaleOrderPrintData(sql, m_strBillCode);
                 return 1;
             });
         },
         nullptr},  // a failing fill is logged by the print database; the command still goes
        preview, [this](const CString& text) { Tip(text); },
        [this](int command, const CString& name) { HostCommand(command, Arg(name)); });
}

// Collects the lines still to be shipped as one JSON text and hands it to the sale bill page.
// Nothing is written to the order here.
int COrderEditDlg::MakeSaleBill()
{
    CWaitCursorScope wait;
    CppSQLite3Query q = m_bll.GetSaleOrder2BillItem(m_strOrderID);
    // A result without fields comes from a query that gave nothing usable; one at its end has no
    // lines. Both get the same tip.
    if (q.numFields() == 0 || q.eof()) {
        Tip(L"请添加订单明细！");
        return 0;
    }
    const Json::Value doc = SaleBillDocument(q);
    if (doc.empty()) {
        Tip(L"请选择有效的订单签收！");
        return 0;
    }
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    w["emitUTF8"] = true;
    const CString text = CCharsetTransfer::UTF8ToUnicodeString(Json::writeString(w, doc).c_str());
    // Here the fourth argument carries the document itself, not a key, and source kind 1 goes with
    // it.
    HostCommand(122, Arg(CString(L"FKHXSD02")), 0, 1, Arg(text));
    return 1;
}

// ---- host commands ----

int COrderEditDlg::OnHostCommand(int nCmd, INT_PTR, INT_PTR p2, INT_PTR p3, INT_PTR p4)
{
    // The arguments are plain integers that may hold a text pointer. Zero becomes an empty text,
    // so the cases below need no null check.
    auto text = [](INT_PTR p) { return p ? CString(reinterpret_cast<const wchar_t*>(p)) : CString(); };
    switch (nCmd) {
    case 101: {
        // The order lists and the cloud order page put the order id fourth.
        const CString arg = p4 ? text(p4) : text(p2);
        // A decimal text is an order id, so "1024" opens that order. Other text is a customer's
        // name and starts a new order for that customer.
        if (!arg.IsEmpty() && CUtil::IsDecimal(arg)) {
            m_strOrderID = arg;
            LoadOrder();
        } else {
            m_strOrderID = L"0";
            LoadOrder();
            // Set after LoadOrder, which fills the page and would overwrite the name.
            m_cust.SetWindowTextW(arg);
            if (!arg.IsEmpty()) OnCustSelected(IDC_CUST, arg);
        }
        return 0;
    }
    case 105: {
        CStringArray rows;
        CVelGetSelData::GetCustList(&CDBAdapter::GetInstance()->m_db, rows);
        m_cust.SetListData(rows);
        return 0;
    }
    case 117:
        if (m_pEditor) m_pEditor->RefreshProdList();
        return 0;
    case 118: {
        // With no product on the page or no change since the baseline there is nothing to lose,
        // and the tab may close without a question.
        if (!m_lines.AnyProduct() || !IsBillChanged()) return 0;
        // A submitted or shipped order is not saved from here.
        if (m_nOrderStatus > 0) return 0;
        // Only 否 lets the tab go unsaved; a box closed unanswered keeps it.
        switch (AskSaveBill(this)) {
        case BACK_TO_BILL: return 1;
        case DISCARD_BILL: return 0;
        case SAVE_BILL: break;
        }
        if (!MayWrite()) {
            Tip(kOsNoRight);
            return 0;
        }
        CWaitCursorScope wait;
        // The result is turned round: a save that failed or was cancelled gives 0, and the 1
        // returned then keeps the tab and the user's input.
        return SaveOrder() == 0 ? 1 : 0;
    }
    case 122: {
        m_strOrderID = L"0";
        LoadOrder();
        // Kind and key are kept after the page is filled, because SaveOrder needs them to mark the
        // cloud order as accepted.
        m_nSourceKind = static_cast<int>(p3);
        m_strSourceKey = text(p4);
        if (m_nSourceKind == SOURCE_CLOUD) LoadCloudOrder();
        return 0;
    }
    }
    return 0;
}

// Fills a blank page from the cloud order: header first, then lines, then grid and totals. Nothing
// is stored; the user still has to save.
void COrderEditDlg::LoadCloudOrder()
{
    if (m_strSourceKey.IsEmpty()) return;
    CloudOrderStore& cloud = CloudOrders();
    const Json::Value head = cloud.main(m_strSourceKey);
    // Without a usable header the fields keep their contents, and the lines are still tried.
    if (head.isObject()) {
        m_cust.SetWindowTextW(OsText(head, "CompanyName"));
        m_remark.SetWindowTextW(OsText(head, "Remark"));
        m_addr.SetWindowTextW(OsText(head, "SendAddr"));
    }
    const Json::Value items = cloud.items(m_strSourceKey);
    m_addLine.ShowWindow(SW_HIDE);
    m_lines.Clear();
    const int countDot = CUtil::GetCountDecimalDot(), priceDot = CUtil::GetPriceDecimalDot();
    if (items.isArray())
        for (const Json::Value& l : items) {
            OrderRow row;
            row.col[OC_NAME] = OsText(l, "LProdName");
            const int flag = static_cast<int>(std::wcstol(OsText(l, "TypeFlag").GetString(), nullptr, 10));
            const CString code = OsText(l, "LProdCode"), prop = OsText(l, "ProdProperty"), sku = OsText(l, "LSKUVal");
            // With bit 16 set, the text before the first bracket is replaced by the local product
            // code: code "A01" and property "B02(red)" give "A01(red)". A property without a
            // bracket is kept as it is.
            if (flag & 16) {
                const int at = prop.Find(L'(');
                row.col[OC_PROP] = at >= 0 ? code + prop.Mid(at) : prop;
            } else if (sku.IsEmpty()) {
                row.col[OC_PROP] = code;
            } else {
                row.col[OC_PROP] = CUtil::GetProdSKUValSpeed(sku) + L" " + code;
            }
            // The line has one unit only, so the shown unit equals the base unit. The coefficient
            // is 1, and both counts below are therefore the same.
            row.col[OC_UNIT] = row.col[OC_SHOWUNIT] = OsText(l, "LUnitName");
            row.col[OC_COEF] = L"1";
            const double count = OsNum(OsText(l, "ProdCount")), price = OsNum(OsText(l, "LSalePrice"));
            row.col[OC_COUNT] = row.col[OC_SHOWCOUNT] = CUtil::GetFormatString(count, countDot, 0);
            row.col[OC_PRICE] = row.col[OC_SHOWPRICE] = row.col[OC_DISCPRICE] = CUtil::GetFormatString(price, priceDot, 0);
            // The percent sign is needed: SaveLines cuts off the last character before it reads
            // the number, giving 1.0000 here.
            row.col[OC_DISCRATE] = L"100.00%";
            // Multiplies the values as read, not the formatted cells, so the decimals cut from the
            // price or count column do not add up in the amount.
            row.col[OC_AMOUNT] = CUtil::GetFormatString(price * count, 2, 0);
            row.col[OC_REMARK] = OsText(l, "ItemRemark");
            row.col[OC_ITEMID] = OsText(l, "LProdItemID");
            row.col[OC_PRODID] = OsText(l, "LProdID");
            row.col[OC_FLAG].Format(L"%d", flag);
            for (const char* k : {"SKUVal0", "SKUVal1", "SKUVal2", "SKUVal3", "SKUVal4", "SKUVal5", "SKUVal6", "SKUVal7",
                                  "StartDate", "EndDate"})
                row.extra[k] = CCharsetTransfer::UnicodeStringToUtf8String(OsText(l, k));
            // Set to empty so that these lines carry the same extra keys as stored ones.
            for (const char* k : {"SecUnitName", "SecCount", "SecPrice", "AddAmount", "FreeAmount", "LeaveAmount"})
                row.extra[k] = "";
            // Append adds the row number, the link texts and the default picture, which are not
            // set above.
            m_lines.Append(std::move(row));
        }
    // Once for all lines, after the loop: the grid and the totals both read m_lines.
    RefreshList();
    UpdateTotals();
}
