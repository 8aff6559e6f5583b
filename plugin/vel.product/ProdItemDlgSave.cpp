// The detail editor's save: every refusal, the one transaction of the
// product and its item, the picture, the remembered values, the packets and
// the operation log.
#include "ProdItemDlg.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "NumberField.h"
#include "PluginMain.h"
#include "ProdEditExDlg.h"
#include "ProdItemListDlg.h"
#include "ProdSaveQuestionDlg.h"
#include "ProdUi.h"
#include "SkuValText.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelImageMgr.h"

#include <filesystem>

using vel::product::Inform;
using vel::product::PopupTip;
using vel::product::ToolTip;

using vel::product::kNoRight;

namespace {

// wcstod reads the longest numeric start of the text: "12.5" gives 12.5, and an empty box or one
// without a number gives 0. SaveProdItem calls it after CheckNumberFields has passed, so a blank
// box is stored as 0.
double Number(const CString& text) { return std::wcstod(text.GetString(), nullptr); }

// Ties a box to the caption and range that go into its refusal tip.
struct NumberFieldOfEditor {
    int id;
    const wchar_t* caption;
    vel::NumberRange range;
};
// CheckNumberFields walks this table in order and stops at the first bad entry, so the order here
// decides which box the user is sent to when several are wrong.
const NumberFieldOfEditor kNumberFields[] = {
    {CProdItemDlg::IDC_SALEPRICE, L"零售价", vel::kPriceRange},  {CProdItemDlg::IDC_WHOLESALE, L"批发价", vel::kPriceRange},
    {CProdItemDlg::IDC_INPRICE, L"进货价", vel::kPriceRange},    {CProdItemDlg::IDC_COST, L"成本价", vel::kPriceRange},
    {CProdItemDlg::IDC_LOWSALE, L"最低售价", vel::kPriceRange},  {CProdItemDlg::IDC_CURSTOCK, L"当前库存", vel::kStockRange},
    {CProdItemDlg::IDC_HIGHSTOCK, L"最高库存", vel::kStockRange}, {CProdItemDlg::IDC_LOWSTOCK, L"最低库存", vel::kStockRange},
};

// Turns backslashes into slashes, which std::filesystem takes as separators on every platform. It
// works on a copy, so the caller's text keeps its form.
std::filesystem::path FilePath(const CString& path)
{
    CString p = path;
    p.Replace(L'\\', L'/');
    return std::filesystem::path(std::wstring(p.GetString()));
}

} // namespace

// Builds the attribute text that tells one item of an advanced product from another. A simple
// product has none: it gets an empty text and TRUE. On FALSE the refusal has already been shown,
// so the caller just stops.
BOOL CProdItemDlg::BuildSKUVal(CString& strSKUVal)
{
    strSKUVal.Empty();
    if (!IsAdvanced()) return TRUE;
    if (m_arrTitles.GetSize() == 0) {
        ToolTip(this, L"高级货品的属性模板尚未设置，请先设置！");
        return FALSE;
    }
    const BOOL expiry = IsExpiryMode();
    CStringArray values;
    BOOL any = FALSE;
    // In expiry mode the first three titles are fixed by position: date made, shelf days, valid
    // until. They are read from their own controls, the titles after them from the m_sku boxes.
    // Titles from MAX_TITLES on are not read.
    for (int i = 0; i < m_arrTitles.GetSize() && i < MAX_TITLES; ++i) {
        CString value;
        if (expiry && i == 0) {
            COleDateTime d;
            m_dateMade.GetTime(d);
            value = d.Format(L"%Y-%m-%d");
        } else if (expiry && i == 1) {
            value = FieldText(IDC_SHELF_DAYS);
        } else if (expiry && i == 2) {
            COleDateTime d;
            m_dateValid.GetTime(d);
            value = d.Format(L"%Y-%m-%d");
        } else {
            m_sku[i].GetWindowTextW(value);
        }
        value.Trim();
        if (!value.IsEmpty()) any = TRUE;
        // Blank text, "abc", "0" and "-3" all read as less than 1 and are refused. Text after the
        // digits is tolerated: "30x" reads as 30 and passes.
        if (expiry && i == 1 && (value.IsEmpty() || std::wcstol(value, nullptr, 10) < 1)) {
            PopupTip(Item(IDC_SHELF_DAYS), 10, 0, L"请输入有效的保质期天数！", 2000);
            return FALSE;
        }
        // Blank values are added as well, so that values[i] keeps belonging to m_arrTitles[i].
        values.Add(value);
    }
    // One filled attribute is enough; the others may stay blank.
    if (!any) {
        PopupTip(&m_sku[0], 10, 0, L"货品属性不能全部为空！", 2000);
        return FALSE;
    }
    strSKUVal = vel::product::MakeSkuValText(m_arrTitles, values);
    return TRUE;
}

// Keeps the typed attribute values under the page's SKU ID and title, for the value lists to offer
// again. SaveProdItem calls it inside its transaction with FALSE and reloads the lists itself once
// the commit has succeeded.
void CProdItemDlg::RememberSKUValues(BOOL bReloadLists)
{
    if (!m_pPage) return;
    // The first three titles of expiry mode are two dates and a number of days, read from other
    // controls than m_sku, so they are skipped.
    const int first = IsExpiryMode() ? 3 : 0;
    for (int i = first; i < m_arrTitles.GetSize() && i < MAX_TITLES; ++i) {
        CString value;
        m_sku[i].GetWindowTextW(value);
        value.Trim();
        m_bll.SaveSKUFilterValue(m_pPage->m_strSKUID, m_arrTitles[i], value);
    }
    if (bReloadLists) LoadSKUValueLists();
}

// Gives the picture the name of the saved record. Without a file under the current key it returns
// early and leaves m_strPicKey as it was.
void CProdItemDlg::MovePicture(const CString& strNewKey)
{
    const CString folder = CUtil::GetCurrentPath();
    CString oldFile, newFile;
    oldFile.Format(L"%s\\userPicFolder\\%s.jpg", folder.GetString(), m_strPicKey.GetString());
    if (!std::filesystem::exists(FilePath(oldFile))) return;
    std::error_code ec;
    newFile.Format(L"%s\\userPicFolder\\%s.jpg", folder.GetString(), strNewKey.GetString());
    // With equal names the remove would delete the very picture that is to be kept, so the file is
    // left alone; the copy to the upload folder and the cache refresh still run.
    if (oldFile != newFile) {
        std::filesystem::remove(FilePath(newFile), ec);
        std::filesystem::rename(FilePath(oldFile), FilePath(newFile), ec);
    }
    CUtil::CopyPictureToUpload(strNewKey + L".jpg");
    // The cache reloads an entry in place when it is dropped: after the move,
    // so that it holds the new picture.
    CString cacheKey;
    cacheKey.Format(L"\\userPicFolder\\%s.jpg", strNewKey.GetString());
    CVelImageMgr::GetInstance()->RemoveItem(cacheKey);
    m_strPicKey = strNewKey;
}

// Reads the boxes, not the ProdInfo record, so SaveProdItem must write its adjusted prices back to
// the boxes before calling this. Needs a valid m_pPage.
void CProdItemDlg::WriteSaveLog(const CString& strSKUVal)
{
    CString remark;
    remark.Format(L"货品名称：%s;最新库存%lf,最新销售价：%lf,最新批发价：%lf,属性：%s", m_pPage->m_strProdName.GetString(),
                  Number(FieldText(IDC_CURSTOCK)), Number(FieldText(IDC_SALEPRICE)), Number(FieldText(IDC_WHOLESALE)),
                  strSKUVal.GetString());
    CDBAdapter::GetInstance()->WriteOperateLog(L"货品", L"新建货品", L"修改", remark);
}

// An empty box counts as valid here and is stored as 0 later. The first box that is neither
// readable nor in range ends the check with a tip.
BOOL CProdItemDlg::CheckNumberFields()
{
    for (const NumberFieldOfEditor& f : kNumberFields) {
        double value = 0;
        const vel::NumberRead read = vel::ReadNumberField(FieldText(f.id), f.range, value);
        if (read == vel::NumberRead::Ok || read == vel::NumberRead::Empty) continue;
        CWnd* field = Item(f.id);
        // A box can be hidden, for instance behind the mask shown to users without the right to
        // see cost. The tip then hangs on the dialog itself, and the focus is left where it is.
        PopupTip(field && field->IsWindowVisible() ? field : this, 10, 0, vel::NumberFieldTip(f.caption, f.range), 2000);
        if (field && field->IsWindowVisible() && field->IsWindowEnabled()) field->SetFocus();
        return FALSE;
    }
    return TRUE;
}

// All refusals come before the first write, so a refused save leaves the database untouched. An
// empty product ID on the page means a new product, an empty m_strProdItemID a new item. New IDs
// reach the page and the editor after the commit, never before.
BOOL CProdItemDlg::SaveProdItem()
{
    if (!m_pPage || !m_pPage->IsWindow() || !m_pPage->CheckProdHead()) return FALSE;
    CDBAdapter* db = CDBAdapter::GetInstance();
    // A stored item or product may have been deleted since the editor loaded it. An empty ID has
    // no row yet and skips the check.
    if (!m_strProdItemID.IsEmpty() && m_bll.IsProdItemDeleted(m_strProdItemID)) {
        Inform(this, L"该货品明细项目已经被删除，无法保存！");
        return FALSE;
    }
    if (!m_pPage->m_strProdID.IsEmpty() && m_bll.IsProdDeleted(m_pPage->m_strProdID)) {
        Inform(this, L"该货品资料已经被删除，无法保存！");
        return FALSE;
    }
    if (m_bll.ExistsProdName(m_pPage->m_strProdName, L"", m_pPage->m_strProdID)) {
        ToolTip(this, L"已经存在该名称已经存在，请修改货品名称！");
        if (CWnd* name = m_pPage->GetDlgItem(CProdEditExDlg::IDC_NAME)) name->SetFocus();
        return FALSE;
    }
    // Changing a stored product needs this right on top of 030102, which OnSave and OnSaveAndNew
    // have asked for already.
    if (!m_pPage->m_strProdID.IsEmpty() && !db->CheckPrivilege(L"030208")) {
        ToolTip(this, kNoRight);
        return FALSE;
    }
    if (!CheckNumberFields()) return FALSE;
    CString skuVal;
    if (!BuildSKUVal(skuVal)) return FALSE;
    // A product without an ID has no stored items whose attributes could clash.
    if (!m_pPage->m_strProdID.IsEmpty() && m_bll.ExistsSKUVal(m_pPage->m_strProdID, m_strProdItemID, skuVal)) {
        ToolTip(this, L"该货品属性已经存在，请确认修改！");
        return FALSE;
    }
    // A changed name may mean a rename or a product to be split off. OK clears the IDs and the
    // save creates a new product; any other answer keeps them and the stored product is renamed.
    // This has to come before the barcode check and before isNew is taken, since both depend on
    // the IDs.
    if (!m_pPage->m_strProdID.IsEmpty() && m_pPage->m_strProdName != m_pPage->m_strLoadedName) {
        CProdSaveQuestionDlg question(m_pPage->m_strLoadedName, m_pPage->m_strProdName, this);
        if (question.DoModal() == IDOK) {
            // A new product: its item is a new one too, and it starts with no
            // goods: the stock shown is the old product's, which stays there.
            m_pPage->m_strProdID.Empty();
            m_strProdItemID.Empty();
            m_pPage->m_strProdItemID.Empty();
            ShowAsNewStock();
        }
    }
    // The code is cleaned first and written back, so the box shows exactly what is checked and
    // stored.
    CString code = FieldText(IDC_CODE);
    CUtil::GetSafeString(code);
    code.Trim();
    SetDlgItemText(IDC_CODE, code);
    // The value "1" turns the duplicate check on, although the setting's name could suggest that
    // it allows repeats. A blank code is not checked.
    if (CUtil::GetMemoryValue(L"ProdCodeRepeat") == L"1" && !code.IsEmpty() &&
        m_bll.ExistsProdCode(m_pPage->m_strProdID, m_strProdItemID, code)) {
        PopupTip(Item(IDC_CODE), 10, 0, L"条码已存在！如允许货品条码重复，请在设置->系统参数中修改！", 2000);
        Item(IDC_CODE)->SetFocus();
        return FALSE;
    }
    // Flag 0x4 marks goods weighed on an electronic scale. "01234" passes as a code; "1234" is too
    // short and "12A45" is not all digits.
    if (m_pPage->m_nTypeFlag & 0x4) {
        if (code.GetLength() != 5 || !CUtil::IsDigit(code)) {
            PopupTip(Item(IDC_CODE), 10, 0, L"电子秤称重商品，条码必须为5位数字！", 2000);
            Item(IDC_CODE)->SetFocus();
            return FALSE;
        }
        CString unit = m_pPage->GetUnitName();
        // Lower case makes "KG", "Kg" and "kg" equal for the comparison.
        unit.MakeLower();
        if (unit != L"kg" && unit != L"公斤") {
            ToolTip(this, L"需要电子秤称重的商品，单位必须是KG或公斤！");
            return FALSE;
        }
    }

    // Carries the values through both save calls. For a new product the IDs start empty and are
    // read back from this record afterwards.
    auto info = std::make_unique<ProdInfo>();
    const BOOL advanced = IsAdvanced();
    info->SKUVal = skuVal;
    info->TypeFlag = m_pPage->m_nTypeFlag;
    info->ProdID = m_pPage->m_strProdID;
    info->ProdName = m_pPage->m_strProdName;
    info->UnitID = m_pPage->m_strUnitID;
    info->TypeID = m_pPage->m_strTypeID;
    info->SKUID = advanced ? m_pPage->m_strSKUID : CString();
    info->ProdItemID = m_strProdItemID;
    info->ProdItemCode = code;
    // For an advanced product the code belongs to the item alone; a simple one carries it in both
    // fields.
    info->ProdCode = advanced ? CString() : code;
    CString remark = FieldText(IDC_REMARK);
    CUtil::GetSafeString(remark);
    info->Remark = remark;
    info->SearchCode = CUtil::GetFirstLetter(code + info->ProdName);
    info->SalePrice = Number(FieldText(IDC_SALEPRICE));
    info->InPrice = Number(FieldText(IDC_INPRICE));
    info->WholeSalePrice = Number(FieldText(IDC_WHOLESALE));
    info->CurStock = Number(FieldText(IDC_CURSTOCK));
    info->HightStock = Number(FieldText(IDC_HIGHSTOCK));
    info->LowStock = Number(FieldText(IDC_LOWSTOCK));
    info->CostPrice = Number(FieldText(IDC_COST));
    info->LowSalePrice = Number(FieldText(IDC_LOWSALE));
    CString source = FieldText(IDC_SOURCE);
    CUtil::GetSafeString(source);
    info->ProdSup = source;
    info->Img = m_strPicKey;
    info->CheckStock = IsDlgButtonChecked(IDC_CHECKED) ? L"已盘点" : L"";

    // A missing price is taken from the other one: retail 0 and wholesale 12.5 become 12.5 and
    // 12.5. With both at 0 neither condition holds and both stay 0.
    if (info->SalePrice < 0.0001 && info->WholeSalePrice > 0.00001) info->SalePrice = info->WholeSalePrice;
    if (info->WholeSalePrice < 0.0001 && info->SalePrice > 0.00001) info->WholeSalePrice = info->SalePrice;
    // Written back before the transaction, because WriteSaveLog takes the prices from these boxes.
    SetDlgItemText(IDC_SALEPRICE, CUtil::GetFormatString(info->SalePrice, CUtil::GetPriceDecimalDot()));
    SetDlgItemText(IDC_WHOLESALE, CUtil::GetFormatString(info->WholeSalePrice, CUtil::GetPriceDecimalDot()));

    // Taken now, because the save fills in the ID of a new product and emptiness would no longer
    // tell the two cases apart.
    const BOOL isNew = info->ProdID.IsEmpty();
    // The business step's own refusal is shown; the engine's text of a
    // failed statement goes to the log only.
    CString error, engineError;
    bool badTemplate = false;
    // The product, its item, the remembered values, the log row and the
    // packet and mobile record that tell the other machines go with one
    // commit; a commit that fails (a full disk) is a save that failed.
    const bool done = vel::db::InTransaction(
        [&] {
            // The product goes first: the card settings and the packets below need its ID, which a
            // new product gets here. Returning false undoes whatever was written so far.
            if (!m_bll.SaveProd(*info, error)) return false;
            if (advanced) {
                // The flag separates a missing template from a failed statement: both roll back,
                // but this one gets its own message and no log entry.
                if (info->SKUID.IsEmpty()) {
                    badTemplate = true;
                    return false;
                }
                if (!m_bll.SaveProdItem(*info, error) || info->ProdItemID.IsEmpty()) return false;
            }
            // 0x700 covers the three card kinds 0x100, 0x200 and 0x400. The settings are joined as
            // times, days, face, for example "10|365|0"; ShowCardSettings splits them in the same
            // order, so the two must change together.
            if (info->TypeFlag & 0x700) {
                CString card, id = info->ProdID;
                card.Format(L"%s|%s|%s", FieldText(IDC_TIMES).GetString(), FieldText(IDC_DAYS).GetString(),
                            FieldText(IDC_FACE).GetString());
                m_bll.SaveSKUTemplate(info->ProdName, card, 3, id);
            }
            if (advanced) RememberSKUValues(FALSE);
            WriteSaveLog(skuVal);
            // Named when the transaction commits; a file that cannot be
            // written fails the commit.
            CVelDataCommon::MakeProdFile(info->ProdID, info->ProdItemID, 1, L"");
            CVelDataCommon::MakeMobProdFile(info->ProdID, info->ProdItemID, 0);
            return true;
        },
        &engineError);
    if (badTemplate) {
        ToolTip(this, L"高级货品模版选择错误，请重新选择！");
        if (isNew) m_pPage->m_strProdID.Empty();
        return FALSE;
    }
    if (!done) {
        // The rollback took every row of a product being created, and its
        // packets were never named: nothing is purged, and no deletion is
        // announced for a product no other machine has seen.
        if (isNew) m_pPage->m_strProdID.Empty();
        if (!engineError.IsEmpty()) CSuperLog::WriteLog(L"货品资料保存失败：" + engineError, 1, true);
        ToolTip(this, L"货品资料保存失败！" + error);
        // A log row written inside the transaction went with the rollback, so it is written again
        // here, outside it.
        try {
            WriteSaveLog(skuVal);
        } catch (CppSQLite3Exception&) {
            // Logged by the adapter; the save's failure is what the user sees.
        }
        return FALSE;
    }

    // The pointer to the new-product button is for one who has just made a
    // product; a changed one is only confirmed.
    if (!isNew || CUtil::GetTipsCodeSet(L"NEWPRODTIPS")) {
        ToolTip(this, L"货品资料保存成功！");
    } else {
        // The tip is placed from the stock box, whose distance to the button depends on the
        // product kind. With that box at top 400, a simple product that is no card gets 400 - 180
        // = 220.
        const int up = advanced ? 240 : (info->TypeFlag & 0x700) ? 210 : 180;
        CRect rc;
        Item(IDC_CURSTOCK)->GetWindowRect(&rc);
        ScreenToClient(&rc);
        PopupTip(this, rc.left - 35, rc.top - up, L"保存成功，继续新建货品请点这里！ <我知道了>", 3000, L"NEWPRODTIPS");
    }
    // From here on the save is committed. Taking over the name as the loaded one keeps the next
    // save from asking the rename question again.
    m_strProdItemID = info->ProdItemID;
    m_pPage->m_strProdID = info->ProdID;
    m_pPage->m_strProdItemID = info->ProdItemID;
    m_pPage->m_strLoadedName = info->ProdName;

    // Waits for the commit because the file is named after the item, or after the product when
    // there is no item ID, and a new record has no ID earlier. An unchanged picture or the default
    // one is not moved.
    if (m_strPicKey != m_strLoadedPicKey && !m_strPicKey.IsEmpty() && m_strPicKey != L"ProdDeft")
        MovePicture(m_strProdItemID.IsEmpty() ? info->ProdID : m_strProdItemID);
    // Copied after the move, which may have changed m_strPicKey; the next save then sees an
    // unchanged picture.
    m_strLoadedPicKey = m_strPicKey;
    if (advanced && m_pPage->ItemList() && m_pPage->ItemList()->IsWindow()) m_pPage->ItemList()->LoadItemList();
    if (advanced) LoadSKUValueLists();

    m_pPage->ShowProdKind();
    CVelGetSelData::ClearProdList();
    CVelGetSelData::ClearPurProdList();
    vel::product::HostCommand(m_pPage->m_pPluginMain, 117);
    m_pPage->TakeForm();
    return TRUE;
}

// Puts the editor in its state for a stored product: stock, cost, lowest price and card kind are
// locked, and the first three are changed through their edit buttons instead. OnSaveAndNew does
// not call it, since it goes on to an empty form.
void CProdItemDlg::AfterSaved()
{
    Enable(IDC_VIEW_ITEMS, TRUE);
    for (int id : {IDC_CURSTOCK, IDC_COST, IDC_LOWSALE, IDC_CARD_COUNT, IDC_CARD_PERIOD, IDC_CARD_VALUE})
        Enable(id, FALSE);
    for (int id : {IDC_EDIT_STOCK, IDC_EDIT_COST, IDC_EDIT_LOWSALE}) Show(id, TRUE);
    CDBAdapter* db = CDBAdapter::GetInstance();
    // Purchase price and cost each have their own right. Without it the mask takes the place of
    // the box, which keeps its value for the next save.
    const BOOL in = db->CheckPrivilege(L"9901"), cost = db->CheckPrivilege(L"9902");
    Show(IDC_INPRICE, in);
    Show(IDC_MASK_INPRICE, !in);
    Show(IDC_COST, cost);
    Show(IDC_MASK_COST, !cost);
}

// SaveProdItem reads the stock from this box after calling here, so the 0 is what the split-off
// product is stored with.
void CProdItemDlg::ShowAsNewStock()
{
    SetDlgItemText(IDC_CURSTOCK, L"0");
    // A service item keeps no stock; the stock button changes a saved product's.
    Enable(IDC_CURSTOCK, !(m_pPage && (m_pPage->m_nTypeFlag & 0x10)));
    Show(IDC_EDIT_STOCK, FALSE);
}

// An advanced product continues in the item list, which hides this editor; a simple one stays here
// with its total and serial link refreshed.
void CProdItemDlg::OnSave()
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"030102")) {
        ToolTip(this, kNoRight);
        return;
    }
    if (!SaveProdItem()) return;
    AfterSaved();
    if (IsAdvanced()) {
        OnViewItems();
        return;
    }
    m_pPage->SetStockTotal(Number(FieldText(IDC_CURSTOCK)));
    SetDlgItemText(IDC_SERIAL_LINK, L"导入");
    if (m_pPage->m_nTypeFlag & 0x8) SetTimer(TIMER_IMEI_TIP, 2000, nullptr);
    m_pPage->TakeForm();
}

// Saves as OnSave does, then starts the "added" animation and empties the item fields instead of
// locking them.
void CProdItemDlg::OnSaveAndNew()
{
    if (!CDBAdapter::GetInstance()->CheckPrivilege(L"030102")) {
        ToolTip(this, kNoRight);
        return;
    }
    if (!SaveProdItem()) return;
    m_nAnimStep = 0;
    m_bAnimating = TRUE;
    SetTimer(TIMER_ADDED, 15, nullptr);
    SetTimer((m_pPage->m_nTypeFlag & 0x8) ? TIMER_IMEI_TIP : TIMER_SKU_TIP, 2000, nullptr);
    ClearItemFields(FALSE);
    // Taken last, so it holds the focus as it is after the fields were cleared.
    m_hFocusAtSaveNew = ::GetFocus();
}
