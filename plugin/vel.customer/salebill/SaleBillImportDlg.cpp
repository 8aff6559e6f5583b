/*
 * Imports sale lines from a spreadsheet into the open bill. OnImport checks the chosen path and
 * calls ImportFile, which has the sheet reader hand over the rows one by one; MakeLine checks a
 * row against the product database and SendLine passes the result to the bill window. The counters
 * and the refusal text gathered on the way make up the closing summary. A run that reaches its end
 * closes the dialog, and any other outcome leaves it open for another file.
 */
#include "SaleBillImportDlg.h"

#include "SheetImportFrame.h"
#include "BillLineModel.h"
#include "BillLineSheet.h"
#include "DBAdapter.h"
#include "FileDialog.h"
#include "ImportWorkbook.h"
#include "FileSystem.h"
#include "Process.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelSubClassWnd.h"

using namespace vel::saleentry;

namespace {

CString ImportTemplateFolder() { return CUtil::GetCurrentPath() + L"\\ImportTemplate"; }

CString ImportFmt(const wchar_t* f, double v)
{
    CString s;
    s.Format(f, v);
    return s;
}

} // namespace

CSaleBillImportDlg::CSaleBillImportDlg(CWnd* pBillWnd) : CDialog(IDD, pBillWnd), m_pBillWnd(pBillWnd)
{
    MapCommand(IDC_BROWSE, &CSaleBillImportDlg::OnBrowse);
    MapCommand(IDC_TEMPLATE, &CSaleBillImportDlg::OnDownloadTemplate);
    MapCommand(IDC_OK, &CSaleBillImportDlg::OnImport);
}

DialogTemplate CSaleBillImportDlg::GetTemplate() const
{
    return vel::controls::SheetImportTemplate(
        {IDC_LABEL_FILE, IDC_FILE, IDC_BROWSE, IDC_OK, IDC_LABEL_NOTE, IDC_TEMPLATE}, false);
}

BOOL CSaleBillImportDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    vel::controls::SetUpSheetImport(*this, {IDC_LABEL_FILE, IDC_FILE, IDC_BROWSE, IDC_OK, IDC_LABEL_NOTE, IDC_TEMPLATE},
                                    {m_stcFile, m_stcNote, m_stcTemplate, m_editFile, m_btnBrowse, m_btnOK}, RGB(74, 162, 227));
    m_editFile.SetFocus();
    return FALSE;
}

CString CSaleBillImportDlg::FullHeader()
{
    CString full;
    full.Format(L"%s|%s|%s", L"货品条码|货品名称", CUtil::GetMemoryValue(L"SKUVAL").GetString(), L"单位|数量|价格");
    // With no SKU names configured the middle part is empty and leaves "货品名称||单位"; the doubled bar
    // is folded so that no column without a title is expected.
    full.Replace(L"||", L"|");
    return full;
}

void CSaleBillImportDlg::OnBrowse()
{
    const CString path = vel::import::ChooseImportFile(this);
    // Cancelling the file choice gives an empty path and keeps the path already in the box.
    if (!path.IsEmpty()) m_editFile.SetWindowText(path);
}

void CSaleBillImportDlg::OnDownloadTemplate()
{
    if (!::PathIsDirectory(ImportTemplateFolder()))
        ShowToolTips(L"单据导入模板文件不存在！", this, 96, 0, 0, 1000, 380, 32);
    vel::controls::SaveSheetTemplate(*this, FullHeader(), L"销售单", 48);
}

void CSaleBillImportDlg::OnImport()
{
    const CString path = m_editFile.GetWindowStr();
    if (!vel::controls::SheetFileChosen(*this, path, L"不能打开销售单导入模板，\r\n 请确认该文件是否存在？", 48)) return;
    if (ImportFile(path)) EndDialog(IDOK);
}

bool CSaleBillImportDlg::ImportFile(const CString& strPath)
{
    // The counters start afresh, because the dialog can stay open after a failed run and import
    // again.
    m_nGood = m_nFailed = m_nRefused = 0;
    m_strRefused.Empty();
    bool wps = false;
    HCURSOR oldCursor = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    // The callback sees one row at a time. A refused row and a row MakeLine rejects both count as
    // failed and are logged; a good row is sent at once and returns early. One bad row therefore
    // does not stop the import, and nothing here takes back lines already sent.
    const auto result = vel::import::ReadBillSheet(strPath, FullHeader(), [this](const vel::import::BillSheetLine& l) {
        Json::Value line;
        CString error;
        if (!l.refusal.IsEmpty()) {
            error = l.refusal;
            vel::import::AddSheetRefusal(m_strRefused, m_nRefused, l.row, l.refusal);
        } else if (MakeLine(l.code, l.name, l.sku, l.unit, l.count, l.price, line, error)) {
            SendLine(line);
            ++m_nGood;
            return;
        }
        ++m_nFailed;
        CString log;
        log.Format(L"导入单据失败 第%d行，%s", static_cast<int>(l.row), error.GetString());
        CSuperLog::WriteLog(log, CSuperLog::enLogInfoNormal, true);
    }, &wps);
    ::SetCursor(oldCursor ? oldCursor : ::LoadCursor(nullptr, IDC_ARROW));
    // Results other than Done return false, so OnImport does not close the dialog.
    switch (result) {
    case vel::import::BillSheetResult::NoProgram:
        CSuperLog::WriteLog(L"请确认您的电脑是否安装了WPS表格？", CSuperLog::enLogInfoNormal, true);
        ShowMessageBox(L"无法使用WPS表格，请下载WPS并安装在 D 盘再试！", 48, 0, this);
        CUtil::OpenUrl(CUtil::GetWpsDownloadUrl());
        return false;
    case vel::import::BillSheetResult::WrongHeader:
        ShowToolTips(L"您选择的单据导入文件和模板文件不一致，请下载导入模板文件！", this, 96, 0, 0, 1000, 380, 32);
        return false;
    case vel::import::BillSheetResult::Failed: ShowMessageBox(L"销售单导入失败，请重试！", 48, 0, this); return false;
    case vel::import::BillSheetResult::Done: break;
    }
    CString summary;
    if (m_nFailed == 0)
        summary.Format(wps ? L"您共成功导入%d条销售记录！" : L"您共成功导入%d条销售记录！！", m_nGood);
    else
        summary.Format(L"您共导入%d条销售记录,其中：%d条有效,%d条无效（无效原因可能是：名称为空或名、条码、单位不匹配等）！",
                       m_nGood + m_nFailed, m_nGood, m_nFailed);
    // Refusals gathered through AddSheetRefusal follow the counts; the text is empty when no row
    // was refused.
    summary += m_strRefused;
    ShowMessageBox(summary, 96, 0, this);
    return true;
}

bool CSaleBillImportDlg::MakeLine(CString code, CString name, const CString& skuText, CString unit, CString qty,
                                  CString price, Json::Value& line, CString& strError)
{
    strError.Empty();
    CUtil::GetSafeString(code);
    CUtil::GetSafeString(name);
    CUtil::GetSafeString(unit);
    CUtil::GetSafeString(qty);
    CUtil::GetSafeString(price);
    // A row with neither code nor name fails with an empty reason, which still counts as a failed
    // row in ImportFile.
    if (code.IsEmpty() && name.IsEmpty()) return false;
    CDBAdapter* db = CDBAdapter::GetInstance();
    CppSQLite3Query prod = db->FindProdByCodeName(code, name, skuText);
    if (prod.numFields() == 0 || prod.eof()) {
        strError.Format(L"改名称[%s %s %s]不存在,请先添加到货品资料中！", code.GetString(), name.GetString(),
                        skuText.GetString());
        return false;
    }
    const CString prodName = prod.getStringField(L"ProdName", L"");
    const CString baseUnit = prod.getStringField(L"UnitName", L"");
    const double baseSale = prod.getFloatField(L"SalePrice", 0);
    const CString prodID = prod.getStringField(L"ProdID", L""), itemID = prod.getStringField(L"ProdItemID", L"");
    const CString prodCode = prod.getStringField(L"ProdCode", L"");
    // The property is the product code, "sku;code" for a SKU product, or the SKU text alone when
    // that product has no code, so no loose semicolon is left at the end.
    CString prop = prodCode;
    if (!prod.getStringField(L"SKUID", L"").IsEmpty()) {
        prop = CUtil::GetProdSKUValSpeed(prod.getStringField(L"SKUVal", L""));
        if (!prodCode.IsEmpty()) prop += L";" + prodCode;
    }
    const CString img = prod.getStringField(L"Img", L"");
    const int flags = prod.getIntField(L"TypeFlag", 0);
    // The fields needed later have been copied out by now; the query is closed before the unit
    // lookup runs on the same database.
    prod.finalize();

    const CString showUnit = unit.IsEmpty() ? baseUnit : unit;
    // Rate and prices start as for the base unit. For a box of 12 at 24 the rate becomes 12, the
    // shown price 24 and the base price 24 / 12 = 2; a rate of zero keeps the shown price rather
    // than dividing by it.
    double exRate = 1, showPrice = baseSale, basePrice = baseSale;
    if (showUnit != baseUnit) {
        CppSQLite3Query mu = db->GetMultiUnitByName(prodID, showUnit);
        if (mu.numFields() == 0 || mu.eof()) {
            strError.Format(L"货品[%s]的单位[%s]不存在！", prodName.GetString(), showUnit.GetString());
            return false;
        }
        exRate = mu.getFloatField(L"ExRate", 1);
        showPrice = mu.getFloatField(L"SalePrice", 0);
        // The base price follows the unit's own price, not the purchase price.
        basePrice = exRate != 0 ? showPrice / exRate : showPrice;
    }
    const bool inBase = showUnit == baseUnit;
    // An empty price takes the shown unit's price.
    const double disc = price.IsEmpty() ? showPrice : Num(price);
    // The quantity is in the shown unit. Three boxes of 12 are stored as SaleShowCount 3 and
    // SaleCount 36; in the base unit the quantity text is passed on unchanged.
    const double count = Num(qty);

    // The line is filled from here on, after the last check that can fail, so a rejected row
    // leaves the caller's value untouched. With a shown price of 24 and a sheet price of 18, the
    // discount rate is 75.00 and the amount for three is 54.00.
    line = Json::Value(Json::objectValue);
    auto set = [&line](const char* k, const CString& v) { line[k] = v.ToUtf8(); };
    set("SaleContent", prodName);
    set("SalePic", img);
    set("SaleProperty", prop);
    set("SaleUnit", baseUnit);
    set("SaleShowUnit", showUnit);
    set("Coffient", inBase ? CString(L"1") : ImportFmt(L"%.3f", exRate));
    set("SaleCount", inBase ? qty : CountText(count * exRate));
    set("SaleShowCount", qty);
    set("SalePrice", PriceText(basePrice));
    set("SaleShowPrice", PriceText(showPrice));
    set("SaleDiscountRate", showPrice > 0 ? ImportFmt(L"%0.2lf", Num(PriceText(disc)) / showPrice * 100) : CString(L"100"));
    set("SaleDiscountPrice", PriceText(disc));
    set("SaleAmount", ImportFmt(L"%0.2lf", Num(PriceText(disc)) * count));
    set("SaleCost", L"0");
    set("Bonus", L"0");
    set("Remark", CString());
    set("ProdItemID", itemID);
    set("ProdID", prodID);
    CString flagText;
    flagText.Format(L"%d", flags);
    set("SNOFlag", flagText);
    return true;
}

void CSaleBillImportDlg::SendLine(const Json::Value& line)
{
    // The JSON text must stay alive until SendMessage returns, since the bill window receives a
    // bare pointer to it.
    const CString json = RecordText(line);
    if (m_pBillWnd && m_pBillWnd->m_hWnd)
        m_pBillWnd->SendMessage(MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(json.GetString()));
}
