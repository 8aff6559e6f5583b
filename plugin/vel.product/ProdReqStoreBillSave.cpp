// The transfer bill editor: saving and sending, one bill per receiving shop.
#include "ProdReqStoreBillDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "PluginMain.h"
#include "ProdUi.h"
#include "VelDataCommon.h"

#include <algorithm>

using namespace vel::product;

bool CProdReqStoreBillDlg::CheckShopAlias(CString& strAlias)
{
    strAlias = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    if (!strAlias.IsEmpty()) return true;
    if (Ask(this, L"您还没有设置店铺别名，无法使用分店调拨功能，是否现在设置？")) {
        const CString code = L"mob";
        HostCommand(m_pPluginMain, 100, reinterpret_cast<INT_PTR>(code.GetString()));
    }
    return false;
}

void CProdReqStoreBillDlg::SaveBill(bool bSend)
{
    CString alias;
    if (!CheckShopAlias(alias) || alias.IsEmpty()) return;
    m_strAlias = alias;
    const CString shopText = ShopText();
    if (shopText.IsEmpty()) {
        ShopTip(L"请选择调入的分店名称！");
        return;
    }
    if (m_list.GetItemCount() == 0) {
        ToolTip(this, L"请添加货品明细！");
        return;
    }
    HideEditors();
    WaitCursor wait;
    std::vector<CStringArray> lines;
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        if (m_nKind == 1) m_list.SetItemText(r, COL_COUNT, L"0");
        const CString count = m_list.GetItemText(r, COL_COUNT);
        if (std::wcstod(count.GetString(), nullptr) < 0) {
            CString tip;
            tip.Format(L"请输入第%d行正确的货品数量（数量不能为负）", r + 1);
            ToolTip(this, tip);
            return;
        }
        CStringArray line;
        line.Add(m_list.GetItemText(r, COL_PROD));
        line.Add(m_list.GetItemText(r, COL_ITEM));
        line.Add(m_list.GetItemText(r, COL_PRICE));
        line.Add(m_nKind == 1 ? CString(L"0") : count);
        line.Add(m_list.GetItemText(r, COL_AMOUNT));
        line.Add(m_list.GetItemText(r, COL_NAME));
        lines.push_back(line);
    }
    if (m_nKind == 1) RecalcTotals();

    COleDateTime when;
    m_date.GetTime(when);
    const CString date = when.Format(L"%Y-%m-%d %H:%M:%S");
    CString remark;
    m_editRemark.GetWindowText(remark);
    CString kind;
    kind.Format(L"%d", m_nKind);
    CStringArray shops;
    CUtil::splitString(shopText, ',', shops);
    CString firstShop;
    for (int i = 0; i < shops.GetSize() && firstShop.IsEmpty(); ++i) {
        firstShop = shops[i];
        firstShop.Trim();
    }
    const CString reqKey = m_bFromRequest ? m_strReqFileKey : CString();

    CDBAdapter* db = CDBAdapter::GetInstance();
    CString okList, failList, errors;
    bool requestPending = false, stopped = false;
    CString requestReason;
    std::vector<UnsentBill> unsent;
    const bool wasNew = m_bNewBill;
    for (int i = 0; i < shops.GetSize(); ++i) {
        CString shop = shops[i];
        shop.Trim();
        if (shop.IsEmpty()) continue;
        if (stopped) {
            unsent.push_back({shop, CString(), CString()});
            continue;
        }
        if (wasNew) {
            m_strFileKey.Empty();
            m_strBillCode.Empty();
        }
        CString error;
        // The bill's rows, its number, the number series and, for a save,
        // its log row are one step: a failed BEGIN or COMMIT stores none.
        const bool saved = vel::db::InTransaction(
            [&] {
                if (!m_bll.SaveReqStoreBill(m_strFileKey, m_strBillCode, alias, shop, date, remark, m_dTotalCount,
                                            m_dTotalAmount, lines, error, kind, reqKey))
                    return false;
                if (bSend) return true;
                CString logRemark;
                logRemark.Format(L"调拨单号：%s", m_strBillCode.GetString());
                return db->WriteOperateLog(L"货品", L"调拨单", L"保存", logRemark) != FALSE;
            },
            &error);
        if (!saved) {
            // A new bill's key and number were never stored.
            if (wasNew) {
                m_strFileKey.Empty();
                m_strBillCode.Empty();
            }
            failList += shop + L",";
            unsent.push_back({shop, m_strFileKey, m_strBillCode});
            if (!error.IsEmpty()) errors += L"\r\n" + shop + L"：" + error;
            continue;
        }
        CString label;
        label.Format(L"调拨单号：%s", m_strBillCode.GetString());
        CString logRemark;
        logRemark.Format(L"调拨单号：%s", m_strBillCode.GetString());
        if (!bSend) {
            okList += shop + L",";
            m_selShops.SetWindowTextW(shop);
            m_lblBillNo.SetWindowText(label);
            continue;
        }
        CString message;
        const int sent = m_bll.SendReqStoreBill(m_strFileKey, m_strBillCode, shop, m_nKind, reqKey, CloudText(0),
                                                CloudText(1), message);
        if (sent == CProductBLL::REQSEND_STOPPED) {
            stopped = true;
            unsent.push_back({shop, m_strFileKey, m_strBillCode});
            continue;
        }
        if (sent == CProductBLL::REQSEND_FAILED) {
            failList += shop + L",";
            unsent.push_back({shop, m_strFileKey, m_strBillCode});
            continue;
        }
        if (sent == CProductBLL::REQSEND_REQUEST_PENDING) {
            requestPending = true;
            requestReason = message;
        }
        m_lblBillNo.SetWindowText(label);
        m_selShops.SetWindowTextW(shop);
        try {
            db->WriteOperateLog(L"货品", L"调拨单", L"调出", logRemark);
        } catch (CppSQLite3Exception&) {
            // The bill went (its stock and packets with it); only the log
            // row is missing, and the adapter logged why.
        }
        okList += shop + L",";
    }
    const bool leftInList = bSend && HoldUnsent(unsent, wasNew);
    if (stopped) {
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        Inform(this, L"调拨单调出失败！");
        return;
    }
    okList.TrimRight(L',');
    failList.TrimRight(L',');
    CString summary;
    const wchar_t* done = bSend ? L"调出" : L"保存";
    if (!okList.IsEmpty() && !failList.IsEmpty())
        summary.Format(L"调往[%s]的单据已经%s成功,调往[%s]的单据%s失败！", okList.GetString(), done,
                       failList.GetString(), done);
    else if (!okList.IsEmpty())
        summary.Format(L"调往[%s]的单据已经%s成功！", okList.GetString(), done);
    else
        summary.Format(L"调往[%s]的单据%s失败！", failList.GetString(), done);
    summary += errors;
    if (leftInList) summary += L"\r\n未调出的单据已经保存，请在调拨单列表中打开后再调出！";
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    Inform(this, summary);
    if (requestPending) {
        // The answer is sent; the request's new status goes up again when
        // the list next reads the latest bills.
        CString text = L"分店申请单的状态未能上传，将在读取最新调拨单时重新上传！";
        if (!requestReason.IsEmpty()) text += L"\r\n" + requestReason;
        Inform(this, text);
    }
    if (!bSend && !okList.IsEmpty()) m_bNewBill = false;
}

bool CProdReqStoreBillDlg::HoldUnsent(const std::vector<UnsentBill>& unsent, bool bNew)
{
    // After a send the editor never stays on a bill that went: 保存 would
    // set it back to unsent and 调出 would take its stock out again.
    auto editable = [this](bool bOn) {
        ShowButtons(bOn);
        for (int r = 0; r < m_list.GetItemCount(); ++r) SetLinks(r, bOn);
    };
    if (unsent.size() == 1 && !unsent[0].key.IsEmpty()) {
        // The one bill that did not go: the next 调出 sends just that one.
        m_strFileKey = unsent[0].key;
        m_strBillCode = unsent[0].code;
        m_bNewBill = false;
        CString label;
        label.Format(L"调拨单号：%s", m_strBillCode.GetString());
        m_lblBillNo.SetWindowText(label);
        m_selShops.SetWindowTextW(unsent[0].shop);
        m_selShops.EnableWindow(FALSE);
        editable(true);
        return false;
    }
    const bool stored = std::any_of(unsent.begin(), unsent.end(), [](const UnsentBill& u) { return !u.key.IsEmpty(); });
    if (!unsent.empty() && !stored && bNew) {
        // Nothing was stored for these shops: a new bill for them alone.
        CString shops;
        for (const UnsentBill& u : unsent) shops += (shops.IsEmpty() ? L"" : L",") + u.shop;
        m_strFileKey.Empty();
        m_strBillCode.Empty();
        m_bNewBill = true;
        m_lblBillNo.SetWindowText(L"");
        m_selShops.SetWindowTextW(shops);
        editable(true);
        return false;
    }
    // Everything went, or several unsent bills are left: those are opened
    // one by one from the list.
    m_bNewBill = false;
    editable(false);
    return stored;
}
