// The detail editor's side actions: item navigation, the stock, cost and
// lowest-price buttons, card kinds and settings, serial numbers, service
// attributes, labels, the picture and the expiry dates.
#include "ProdItemDlg.h"

#include "DBAdapter.h"
#include "PluginMain.h"
#include "ProdBarCodePrint.h"
#include "ProdCardRuleSetDlg.h"
#include "ProdEditExDlg.h"
#include "ProdItemListDlg.h"
#include "ProdPicShowDlg.h"
#include "ProdSKUEditDlg.h"
#include "ProdUi.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"

using vel::product::PopupTip;
using vel::product::Sides;
using vel::product::ToolTip;
using vel::product::UsageEvent;

using vel::product::kNoRight;

namespace {

// Asks the adapter anew on each call, so a right is not remembered here.
BOOL May(const wchar_t* right) { return CDBAdapter::GetInstance()->CheckPrivilege(right); }

} // namespace

void CProdItemDlg::OnPrevItem() { StepItem(TRUE); }

void CProdItemDlg::OnNextItem() { StepItem(FALSE); }

// An empty neighbour ID means there is nothing further in that direction, and the shown item
// stays. CProdItemListDlg::GetNeighbourItem counts positions from 1.
void CProdItemDlg::StepItem(BOOL bPrevious)
{
    if (!m_pPage) return;
    UsageEvent(m_pPage->m_pPluginMain, bPrevious ? L"030115" : L"030116");
    const CString id = m_pPage->GetNeighbourItem(bPrevious, m_nPosition);
    if (id.IsEmpty()) return;
    m_strProdItemID = id;
    // Off just while the next item is shown, and back on afterwards for all other callers of
    // ShowProdItem.
    m_bRelayout = FALSE;
    ShowProdItem();
    m_bRelayout = TRUE;
}

// Swaps the editor for the item list. Without a list it returns before anything is hidden, so the
// editor stays usable.
void CProdItemDlg::OnViewItems()
{
    if (!m_pPage) return;
    UsageEvent(m_pPage->m_pPluginMain, L"030118");
    // OnSaveAndNew may have started this timer; its tip would otherwise come up for an editor that
    // is no longer visible.
    KillTimer(TIMER_SKU_TIP);
    CProdItemListDlg* list = m_pPage->ItemList();
    if (!list) return;
    list->ShowWindow(SW_SHOW);
    ShowWindow(SW_HIDE);
    m_pPage->OpenItemList();
    list->LoadItemList();
}

// Stock is changed by the side dialog and not typed here: the box is just refreshed with the
// figure it hands back, and stays as it was when the dialog returns false. The usage event is sent
// before the right is asked, so refused attempts are counted too.
void CProdItemDlg::OnEditStock()
{
    if (!m_pPage) return;
    UsageEvent(m_pPage->m_pPluginMain, L"030122");
    if (!May(L"030122")) {
        ToolTip(this, kNoRight);
        return;
    }
    CString stock;
    if (Sides().editStock(m_pPage->m_strProdID, m_pPage->m_strProdItemID, IsDlgButtonChecked(IDC_CHECKED), stock))
        SetDlgItemText(IDC_CURSTOCK,
                       CUtil::GetFormatString(std::wcstod(stock, nullptr), CUtil::GetCountDecimalDot()));
}

void CProdItemDlg::OnEditCost()
{
    if (!m_pPage) return;
    UsageEvent(m_pPage->m_pPluginMain, L"030107");
    // Two rights are needed: one to change the cost and 9902 to see it, the same one that decides
    // on the mask in AfterSaved.
    if (!May(L"030107") || !May(L"9902")) {
        ToolTip(this, kNoRight);
        return;
    }
    // The mask goes before the box appears, and the box is enabled before SetFocus, since a
    // disabled window cannot take the keyboard. The new cost is stored with the next save.
    Show(IDC_MASK_COST, FALSE);
    Show(IDC_COST, TRUE);
    Enable(IDC_COST, TRUE);
    Item(IDC_COST)->SetFocus();
    PopupTip(Item(IDC_COST), 10, 0, L"请输入合理的成本价格！", 2000);
}

// Opens the box for typing; the new price is stored with the next save.
void CProdItemDlg::OnEditLowSale()
{
    if (!m_pPage) return;
    UsageEvent(m_pPage->m_pPluginMain, L"030123");
    if (!May(L"030123")) {
        ToolTip(this, kNoRight);
        return;
    }
    PopupTip(Item(IDC_LOWSALE), 10, 0, L"请输入正确的最低销售价！", 2000);
    Enable(IDC_LOWSALE, TRUE);
    Item(IDC_LOWSALE)->SetFocus();
}

// Until the record is first saved, the cost follows the purchase price: typing 8.5 puts 8.5 in
// both. Once there is an ID, the item's for an advanced product and the product's otherwise, the
// cost is left alone and changes through OnEditCost.
void CProdItemDlg::OnInPriceChanged()
{
    if (!m_pPage) return;
    const BOOL advanced = IsAdvanced();
    if ((advanced && m_strProdItemID.IsEmpty()) || (!advanced && m_pPage->m_strProdID.IsEmpty()))
        SetDlgItemText(IDC_COST, FieldText(IDC_INPRICE));
}

void CProdItemDlg::OnCardKind(UINT nID)
{
    if (!m_pPage) return;
    // Assigned, not combined with the old flags, so exactly one card kind is set and other bits
    // are dropped.
    m_pPage->m_nTypeFlag = nID == IDC_CARD_COUNT ? 0x100 : nID == IDC_CARD_PERIOD ? 0x200 : 0x400;
    for (int id : {IDC_CARD_COUNT, IDC_CARD_PERIOD, IDC_CARD_VALUE})
        CheckDlgButton(id, static_cast<UINT>(id) == nID ? BST_CHECKED : BST_UNCHECKED);
    ShowCardFields();
}

// The days apply to every card kind. 0x100 adds the number of times; 0x200 shows the days alone;
// with neither bit set the face value is shown.
void CProdItemDlg::ShowCardFields()
{
    if (!m_pPage) return;
    const int flags = m_pPage->m_nTypeFlag;
    const BOOL count = (flags & 0x100) != 0, period = (flags & 0x200) != 0;
    for (int id : {IDC_CARD_TIMES_LABEL, IDC_TIMES, IDC_CARD_TIMES_UNIT}) Show(id, count);
    for (int id : {IDC_CARD_FACE_LABEL, IDC_FACE, IDC_CARD_FACE_UNIT}) Show(id, !count && !period);
    Show(IDC_CARD_DAYS_LABEL, TRUE);
    Show(IDC_DAYS, TRUE);
}

// Reverse of the text SaveProdItem stores: "10|365|0" puts 10 in times, 365 in days and 0 in face.
// With fewer than three parts the boxes keep what they have.
void CProdItemDlg::ShowCardSettings()
{
    if (!m_pPage || m_pPage->m_strProdID.IsEmpty()) return;
    CStringArray parts;
    CUtil::splitString(CDBAdapter::GetInstance()->GetSKUValue(m_pPage->m_strProdID, 3), '|', parts);
    if (parts.GetSize() <= 2) return;
    SetDlgItemText(IDC_TIMES, parts[0]);
    SetDlgItemText(IDC_DAYS, parts[1]);
    SetDlgItemText(IDC_FACE, parts[2]);
}

void CProdItemDlg::OnCardRule()
{
    if (!m_pPage || !IsCard()) return;
    // The rules are opened by stored IDs, so an advanced card needs its item saved as well as its
    // product.
    if (m_pPage->m_strProdID.IsEmpty() || (IsAdvanced() && m_pPage->m_strProdItemID.IsEmpty())) {
        ToolTip(this, L"请先保存卡项资料！");
        return;
    }
    CProdCardRuleSetDlg dlg(m_pPage->m_strProdID, m_pPage->m_strProdItemID, m_pPage->m_nTypeFlag,
                            m_pPage->m_strProdName, this);
    dlg.DoModal();
}

// Works for products with serial numbers (0x8) and for cards (0x700). The first kind is handled as
// 1, the second as 2, and 0x8 wins if both are set. The link then shows the count in stock, or the
// import word when there is none.
void CProdItemDlg::OnSerialLink()
{
    if (!m_pPage) return;
    const int flags = m_pPage->m_nTypeFlag;
    if (!(flags & 0x8) && !(flags & 0x700)) return;
    if (m_pPage->m_strProdID.IsEmpty() || (IsAdvanced() && m_pPage->m_strProdItemID.IsEmpty())) {
        ToolTip(this, L"请先保存货品资料！");
        return;
    }
    if (Sides().manageNumbers(m_pPage->m_strProdID, m_pPage->m_strProdItemID, (flags & 0x8) ? 1 : 2)) {
        const int n = m_bll.CountProdIMEIInStock(m_pPage->m_strProdID, m_strProdItemID);
        CString text;
        if (n) text.Format(L"%d", n);
        else text = L"导入";
        SetDlgItemText(IDC_SERIAL_LINK, text);
    }
}

// Hands the IDs to the main window through a shared memory value. This depends on SendMessage,
// which returns after the window has handled the message; a posted message would be handled after
// the value had been emptied. The last argument tells cards (11) from other products (9).
void CProdItemDlg::RequestIMEIImport()
{
    if (!m_pPage) return;
    CString key;
    key.Format(L"%s|%s", m_pPage->m_strProdID.GetString(), m_pPage->m_strProdItemID.GetString());
    CUtil::UpdateMemoryValue(L"PRODIMEIIMPORTID", key);
    if (m_pPage->m_pPluginMain && m_pPage->m_pPluginMain->m_hMainWnd)
        ::SendMessage(m_pPage->m_pPluginMain->m_hMainWnd, 5030, 101, IsCard() ? 11 : 9);
    CUtil::UpdateMemoryValue(L"PRODIMEIIMPORTID", L"");
}

void CProdItemDlg::ShowServiceAttributes()
{
    if (!m_pPage || m_pPage->m_strProdID.IsEmpty()) return;
    CString names = CDBAdapter::GetInstance()->GetSKUValue(m_pPage->m_strProdID, 2);
    // The names are stored with "|" between them and shown with commas.
    names.Replace(L"|", L",");
    SetDlgItemText(IDC_SERVICE_LINK, names.IsEmpty() ? CString(L"点击设置") : names);
}

void CProdItemDlg::OnServiceLink()
{
    if (!m_pPage) return;
    // A one-character ID is treated as not saved, just like an empty one.
    if (m_pPage->m_strProdID.GetLength() <= 1) {
        ToolTip(this, L"请先保存货品的资料，然后再设置该服务的属性！");
        return;
    }
    if (!May(L"030102")) {
        ToolTip(this, kNoRight);
        return;
    }
    if (!(m_pPage->m_nTypeFlag & 0x10)) return;
    CProdSKUEditDlg dlg(m_pPage->m_strProdID, CProdSKUEditDlg::MODE_SERVICE, m_pPage->m_strProdName, this);
    dlg.DoModal();
    // The link takes the list text the dialog holds when it closes, whichever way it was closed.
    CString names = dlg.m_strListText;
    names.Replace(L"|", L",");
    SetDlgItemText(IDC_SERVICE_LINK, names.IsEmpty() ? CString(L"点击设置") : names);
}

// Prints what is stored, not what is in the boxes: edits that have not been saved do not reach the
// label.
void CProdItemDlg::OnPrintLabels()
{
    if (!m_pPage) return;
    CString name, shown, code;
    CString v[8];
    double stock = 0;
    CppSQLite3Query q = m_bll.GetProdItemInfo(m_pPage->m_strProdID, m_strProdItemID);
    if (!q.eof()) {
        name = q.getStringField(L"ProdName");
        const CString skuVal = q.getStringField(L"SKUVal");
        shown = CUtil::GetProdSKUValSpeed(skuVal);
        CUtil::GetSKUPropValByTitle(skuVal, CUtil::GetMemoryValue(L"SKUVAL"), v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                                    v[7]);
        stock = q.getFloatField(L"CurStock");
        code = q.getStringField(L"ProdCode");
    }
    // Closed before the modal dialog, so that no open query is held while the user is at the
    // printer settings.
    q.finalize();
    // The name stays empty when the query found no row, so this also covers a product that has not
    // been saved.
    if (name.IsEmpty()) {
        ToolTip(this, L"请先保存货品！");
        return;
    }
    if (code.IsEmpty()) {
        ToolTip(this, L"该货品没有条形码！");
        return;
    }
    CStringArray values;
    for (const CString& s : v) values.Add(s);
    CWnd* owner = m_pPage->m_pPluginMain ? CWnd::FromHandle(m_pPage->m_pPluginMain->m_hMainWnd) : GetParent();
    CProdBarCodePrint dlg(m_pPage->m_strProdID, m_strProdItemID, name, shown, stock, values, owner);
    dlg.DoModal();
}

// Falls back to the default picture when there is no key, the key is the default one, or no path
// is found for it. A preview window that is open is given the same key.
void CProdItemDlg::ShowPicture()
{
    CString file = L"\\images\\ProdDeft.jpg";
    if (!m_strPicKey.IsEmpty() && m_strPicKey != L"ProdDeft") {
        const CString path = CUtil::GetPicturePathByCode(m_strPicKey);
        if (!path.IsEmpty()) file = path;
    }
    m_btnPicture.m_strFile = file;
    if (m_btnPicture.IsWindow()) m_btnPicture.Invalidate();
    if (m_pPicWnd && m_pPicWnd->IsWindow()) m_pPicWnd->SetPicKey(m_strPicKey);
}

void CProdItemDlg::OnPictureButton()
{
    if (m_pPage) UsageEvent(m_pPage->m_pPluginMain, L"030114");
    if (m_pPicWnd && m_pPicWnd->IsWindow()) {
        m_pPicWnd->SetPicKey(m_strPicKey);
    } else {
        m_pPicWnd = std::make_unique<CProdPicShowDlg>(m_strPicKey, this);
        // A window that could not be created is dropped, so the next click starts with a fresh
        // one.
        if (!m_pPicWnd->Create(CProdPicShowDlg::IDD, this)) {
            m_pPicWnd.reset();
            return;
        }
    }
    m_pPicWnd->ShowWindow(SW_SHOW);
}

// wParam is a pointer to a wide string; the text is copied at once, so nothing here depends on it
// after the return. The new key counts as a change until SaveProdItem moves the file and records
// the key as loaded.
LRESULT CProdItemDlg::OnNewPicture(WPARAM wParam, LPARAM)
{
    const CString path = wParam ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString();
    if (path.IsEmpty()) return 0;
    const CString key = CProdPicShowDlg::KeyOfPath(path);
    if (key != m_strPicKey) {
        m_strPicKey = key;
        ShowPicture();
    }
    return 0;
}

void CProdItemDlg::OnShelfDaysChanged()
{
    // Reacts to typing alone. OnDateChanged writes this box too, and without the focus test that
    // write would come back here and set the date the user has just picked.
    if (!IsExpiryMode() || ::GetFocus() != Item(IDC_SHELF_DAYS)->m_hWnd) return;
    COleDateTime made;
    m_dateMade.GetTime(made);
    const int days = static_cast<int>(std::wcstol(FieldText(IDC_SHELF_DAYS), nullptr, 10));
    // 1 March with 30 days gives 31 March.
    m_dateValid.SetTime(made + COleDateTimeSpan(days, 0, 0, 0));
}

LRESULT CProdItemDlg::OnDateChanged(WPARAM wParam, LPARAM)
{
    COleDateTime made, valid;
    m_dateMade.GetTime(made);
    m_dateValid.GetTime(valid);
    // A new date made keeps the shelf days and moves the valid date; a new valid date keeps the
    // date made and recalculates the days.
    if (wParam == IDC_DATE_MADE) {
        const int days = static_cast<int>(std::wcstol(FieldText(IDC_SHELF_DAYS), nullptr, 10));
        m_dateValid.SetTime(made + COleDateTimeSpan(days, 0, 0, 0));
    } else if (wParam == IDC_DATE_VALID) {
        // Dates are fractions of days, so 30 days may come out as 29.9999999, which the cast would
        // cut to 29. The added half second lifts it over 30. A valid date before the date made
        // gives 0 days.
        const double span = (valid - made).GetTotalDays() + 0.5 / 86400.0;
        int days = static_cast<int>(span);
        if (days < 0 || span < 0) days = 0;
        CString text;
        text.Format(L"%d", days);
        SetDlgItemText(IDC_SHELF_DAYS, text);
    }
    return 0;
}

// Fills white first and draws the border last: a picture that cannot be found leaves an empty
// framed box, and one that is found does not cover the frame.
void CProdPicButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CRect rc(lpDrawItemStruct->rcItem);
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    dc->FillSolidRect(rc, RGB(255, 255, 255));
    if (CVelImage* img = CVelImageMgr::GetInstance()->GetImage(m_strFile)) img->Draw(lpDrawItemStruct->hDC, rc);
    dc->Draw3dRect(rc, RGB(200, 200, 200), RGB(200, 200, 200));
}
