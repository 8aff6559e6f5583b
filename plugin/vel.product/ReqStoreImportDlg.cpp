/*
 * Turns the rows of a chosen spreadsheet into product lines for the bill editor that owns the
 * dialog. OnImport checks the chosen path and calls ImportFile; each row that the sheet reader
 * accepts is matched to a product by RowToRecord and passed on by SendRecord from inside the row
 * callback. That callback and the closing summary share the good, failed and refused tallies, so
 * these are reset at the start of a run. InitImportColumns supplies the titles for both the saved
 * template and the reading, which keeps the two in step.
 */
#include "ReqStoreImportDlg.h"

#include "SheetImportFrame.h"
#include "BillLineSheet.h"
#include "DBAdapter.h"
#include "FileDialog.h"
#include "ImportWorkbook.h"
#include "FileSystem.h"
#include "Process.h"
#include "ProdUi.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelSubClassWnd.h"

#include <cmath>
#include <cwchar>
#include <optional>

namespace {

CString TemplateFolder() { return CUtil::GetCurrentPath() + L"\\ImportTemplate"; }

} // namespace

CReqStoreImportDlg::CReqStoreImportDlg(CWnd* pOwner) : CDialog(IDD, pOwner), m_pOwner(pOwner)
{
    MapCommand(IDC_BROWSE, &CReqStoreImportDlg::OnBrowse);
    MapCommand(IDC_TEMPLATE, &CReqStoreImportDlg::OnDownloadTemplate);
    // IDC_OK is an id of its own, not IDOK, and OnOK is empty, so the import button reaches
    // OnImport through this mapping.
    MapCommand(IDC_OK, &CReqStoreImportDlg::OnImport);
}

DialogTemplate CReqStoreImportDlg::GetTemplate() const
{
    return vel::controls::SheetImportTemplate(
        {IDC_LABEL_FILE, IDC_FILE, IDC_BROWSE, IDC_OK, IDC_LABEL_NOTE, IDC_TEMPLATE}, true);
}

BOOL CReqStoreImportDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    vel::controls::SetUpSheetImport(*this, {IDC_LABEL_FILE, IDC_FILE, IDC_BROWSE, IDC_OK, IDC_LABEL_NOTE, IDC_TEMPLATE},
                                    {m_stcFile, m_stcNote, m_stcTemplate, m_editFile, m_btnBrowse, m_btnOK}, 0xE39A4A);
    // The focus is set by hand, hence the FALSE below: TRUE would let the dialog manager put it on
    // its own first control.
    m_btnBrowse.SetFocus();
    return FALSE;
}

BOOL CReqStoreImportDlg::PreTranslateMessage(MSG* pMsg)
{
    // The editor's Enter and Escape do not close the dialog either.
    if (vel::product::IsEnterOrEscape(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// The SKUVAL setting supplies the property titles in the middle. When it is empty the joined text
// holds "货品名称||单位", and the Replace closes that gap, so no untitled column is asked for.
CString CReqStoreImportDlg::InitImportColumns()
{
    CString full;
    full.Format(L"%s|%s|%s", L"货品条码|货品名称", CUtil::GetMemoryValue(L"SKUVAL").GetString(), L"单位|数量|价格");
    full.Replace(L"||", L"|");
    return full;
}

void CReqStoreImportDlg::OnBrowse()
{
    const CString path = vel::import::ChooseImportFile(this);
    // An empty path, as when nothing was chosen, leaves the earlier choice in the field.
    if (!path.IsEmpty()) m_editFile.SetWindowText(path);
}

void CReqStoreImportDlg::OnDownloadTemplate()
{
    if (!::PathIsDirectory(TemplateFolder())) {
        vel::product::ToolTip(this, L"单据导入模板文件不存在！");
        // Made anew, so that the user still gets a template to save.
        ::CreateDirectory(TemplateFolder(), nullptr);
    }
    vel::controls::SaveSheetTemplate(*this, InitImportColumns(), L"", 32);
}

void CReqStoreImportDlg::OnImport()
{
    const CString path = m_editFile.GetWindowStr();
    if (!vel::controls::SheetFileChosen(*this, path, L"不能打开导入模板，\r\n 请确认该文件是否存在？", 32)) return;
    // On false the dialog stays open, so that another file can be tried.
    if (ImportFile(path)) EndDialog(IDOK);
}

// Returns true once the reader reports Done, even if no row gave a line; the row results are told
// in the summary, not by the return value.
bool CReqStoreImportDlg::ImportFile(const CString& strPath)
{
    m_nGood = m_nFailed = m_nRefused = 0;
    m_strRefused.Empty();
    std::optional<vel::product::WaitCursor> wait(std::in_place);
    const auto result = vel::import::ReadBillSheet(strPath, InitImportColumns(), [this](const vel::import::BillSheetLine& l) {
        CString record, error;
        // A row gets its reason from one of two places. Those refused by the reader are also
        // gathered in m_strRefused for the summary; those refused by RowToRecord show up there
        // only as a number, with their reason in the log.
        if (!l.refusal.IsEmpty()) {
            error = l.refusal;
            vel::import::AddSheetRefusal(m_strRefused, m_nRefused, l.row, l.refusal);
        } else if (RowToRecord(l.code, l.name, l.sku, l.unit, l.count, l.price, record, error)) {
            SendRecord(record);
            ++m_nGood;
            return;
        }
        ++m_nFailed;
        CString log;
        log.Format(L"导入单据失败 第%d行，%s", static_cast<int>(l.row), error.GetString());
        CSuperLog::WriteLog(log, CSuperLog::enLogInfoNormal, true);
    });
    // The wait cursor must end before the message boxes below, not at the end of the function.
    wait.reset();
    switch (result) {
    case vel::import::BillSheetResult::NoProgram:
        CSuperLog::WriteLog(L"请确认您的电脑是否安装了WPS表格？", CSuperLog::enLogInfoNormal, true);
        ShowMessageBox(L"无法使用WPS表格，请下载WPS并安装在 D 盘再试！", 48, 0, this);
        CUtil::OpenUrl(CUtil::GetWpsDownloadUrl());
        return false;
    case vel::import::BillSheetResult::WrongHeader:
        vel::product::ToolTip(this, L"您选择的单据导入文件和模板文件不一致，请下载导入模板文件！");
        return false;
    case vel::import::BillSheetResult::Failed: ShowMessageBox(L"导入失败，请重试！", 48, 0, this); return false;
    case vel::import::BillSheetResult::Done: break;
    }
    // With 10 good and 2 failed rows the second text gives 12, 10 and 2.
    CString summary;
    if (m_nFailed == 0)
        summary.Format(L"您共成功导入%d条记录（已去掉重复记录）！", m_nGood);
    else
        summary.Format(L"您共导入%d条记录（已去掉重复记录）,其中：%d条有效,%d条无效（无效原因可能是：名称为空或名、条码、单位不匹配等）！",
                       m_nGood + m_nFailed, m_nGood, m_nFailed);
    summary += m_strRefused;
    ShowMessageBox(summary, 96, 0, this);
    return true;
}

// The texts are taken by value so that cleaning them leaves the caller's row as it was. Both
// outputs are emptied first, so a refusal never leaves an old record behind.
bool CReqStoreImportDlg::RowToRecord(CString code, CString name, const CString& skuText, CString unit, CString count,
                                     CString price, CString& strRecord, CString& strError)
{
    strError.Empty();
    strRecord.Empty();
    CUtil::GetSafeString(code);
    CUtil::GetSafeString(name);
    CUtil::GetSafeString(unit);
    CUtil::GetSafeString(count);
    CUtil::GetSafeString(price);
    // A code alone is not enough here: the name decides the line.
    if (name.IsEmpty()) return false;
    CppSQLite3Query prod = CDBAdapter::GetInstance()->FindProdByCodeName(code, name, skuText);
    // A result without columns is tested before eof() and counts as not found, like one without
    // rows.
    if (prod.numFields() == 0 || prod.eof()) {
        strError.Format(L"找不到对应的货品[条码：%s，名称%s；属性：%s]！", code.GetString(), name.GetString(),
                        skuText.GetString());
        return false;
    }
    auto f = [&prod](const wchar_t* n) { return CString(prod.getStringField(n, L"")); };
    const int priceDot = CUtil::GetPriceDecimalDot();
    // The bill counts the product's own unit: a row in another of its
    // units moves that unit's rate of pieces; a unit it lacks is no line.
    const CString prodUnit = f(L"UnitName");
    if (!unit.IsEmpty() && unit != prodUnit) {
        CppSQLite3Query mu = CDBAdapter::GetInstance()->GetMultiUnitByName(f(L"ProdID"), unit);
        if (mu.numFields() == 0 || mu.eof()) {
            strError.Format(L"货品[%s]的单位[%s]不存在！", name.GetString(), unit.GetString());
            return false;
        }
        const double rate = mu.getFloatField(L"ExRate", 1);
        wchar_t* end = nullptr;
        const double n = std::wcstod(count.GetString(), &end);
        // The count must begin with a number: end still at the start means that nothing was
        // parsed. wcstod also accepts "inf" and "nan", which isfinite turns away, and a rate of
        // zero or less cannot convert anything.
        if (count.IsEmpty() || end == count.GetString() || !std::isfinite(n) || !std::isfinite(rate) || rate <= 0) {
            strError.Format(L"货品[%s]的数量[%s]不正确！", name.GetString(), count.GetString());
            return false;
        }
        // With a rate of 12, a count of 2.5 becomes 30 of the product's own unit.
        count = CUtil::GetFormatString(n * rate, CUtil::GetCountDecimalDot());
    }
    // The property text is the SKU description followed by the product code, or the code alone for
    // a product without SKU values.
    const CString prodCode = f(L"ProdCode"), sku = f(L"SKUVal");
    CString prop = prodCode;
    if (!sku.IsEmpty()) prop.Format(L"%s %s", CUtil::GetProdSKUValSpeed(sku).GetString(), prodCode.GetString());
    // "|" and "~" would split the record: a name holding one is shown without it.
    CString shownName = name;
    shownName.Replace(L"|", L"");
    shownName.Replace(L"~", L"");
    CString shownCount = count;
    shownCount.Replace(L"|", L"");
    shownCount.Replace(L"~", L"");
    // Fifteen fields in fixed positions, the sixth, seventh and eleventh left empty, closed by
    // "~". The unit is the product's own, matching the converted count, while the name is the one
    // from the sheet. CSelProdByCodeDlg::MakeRecord uses the same positions, so a change to the
    // order concerns both.
    strRecord.Format(L"%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s~", prodCode.GetString(), shownName.GetString(),
                     prop.GetString(), f(L"UnitName").GetString(),
                     CUtil::GetFormatString(prod.getFloatField(L"InPrice", 0), priceDot).GetString(), L"", L"",
                     f(L"ProdItemID").GetString(), f(L"ProdID").GetString(), f(L"ProdTypeName").GetString(), L"",
                     CUtil::GetFormatString(prod.getFloatField(L"SalePrice", 0), priceDot).GetString(),
                     CUtil::GetFormatString(prod.getFloatField(L"WholeSalePrice", 0), priceDot).GetString(),
                     shownCount.GetString(), f(L"TypeFlag").GetString());
    return true;
}

void CReqStoreImportDlg::SendRecord(const CString& strRecord)
{
    // The pointer is good only during the call, because the record is a local of the row callback.
    // SendMessage waits for the owner to finish; PostMessage would deliver a dangling pointer.
    if (m_pOwner && m_pOwner->m_hWnd)
        m_pOwner->SendMessage(MSG_LINES, reinterpret_cast<WPARAM>(strRecord.GetString()), 0);
}
