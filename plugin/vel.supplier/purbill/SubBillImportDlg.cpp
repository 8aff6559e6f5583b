/*
 * Reads a purchase bill from a spreadsheet and sends each usable row to the owner as a bill line.
 * OnBtnOK checks the chosen file and starts ImportRows, whose callback gets the rows one by one
 * and has RowToLine match them with a stored product and work out unit, prices and amount. Rows
 * that fail are counted and logged without stopping the rest, and a summary closes the run.
 * InitImportColumns supplies the header both for the template to save and for the reading, which
 * keeps the two in step.
 */
#include "SubBillImportDlg.h"

#include "SheetImportFrame.h"
#include "BillLineMath.h"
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

using namespace vel::billline;

namespace {

// Formats one number; the format has to hold exactly one placeholder, for a double.
CString Fixed(const wchar_t* format, double v)
{
    CString s;
    s.Format(format, v);
    return s;
}

} // namespace

CSubBillImportDlg::CSubBillImportDlg(CWnd* pOwner) : CDialog(IDD, pOwner), m_pOwner(pOwner)
{
    MapCommand(IDC_BROWSE, &CSubBillImportDlg::OnBtnBrowse);
    MapCommand(IDC_TEMPLATE, &CSubBillImportDlg::OnDownloadTemplate);
    MapCommand(IDC_OK, &CSubBillImportDlg::OnBtnOK);
}

DialogTemplate CSubBillImportDlg::GetTemplate() const
{
    return vel::controls::SheetImportTemplate(
        {IDC_LABEL_FILE, IDC_FILE, IDC_BROWSE, IDC_OK, IDC_LABEL_NOTE, IDC_TEMPLATE}, true);
}

BOOL CSubBillImportDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    vel::controls::SetUpSheetImport(*this, {IDC_LABEL_FILE, IDC_FILE, IDC_BROWSE, IDC_OK, IDC_LABEL_NOTE, IDC_TEMPLATE},
                                    {m_labelFile, m_labelNote, m_template, m_file, m_browse, m_ok}, 0xE39A4A);
    return TRUE;
}

// Puts the attribute names between the fixed columns: with 颜色|尺码 the header is
// 货品条码|货品名称|颜色|尺码|单位|数量|价格. Without attributes the middle part is empty, and the doubled separator
// it leaves is reduced to one.
CString CSubBillImportDlg::InitImportColumns()
{
    CString columns;
    columns.Format(L"%s|%s|%s", L"货品条码|货品名称", CUtil::GetMemoryValue(L"SKUVAL").GetString(), L"单位|数量|价格");
    columns.Replace(L"||", L"|");
    return columns;
}

void CSubBillImportDlg::OnBtnBrowse()
{
    const CString path = vel::import::ChooseImportFile(this);
    // An empty path means nothing was chosen; the file entered before then stays.
    if (!path.IsEmpty()) m_file.SetWindowText(path);
}

void CSubBillImportDlg::OnDownloadTemplate()
{
    const CString folder = CUtil::GetCurrentPath() + L"\\ImportTemplate";
    if (!::PathIsDirectory(folder)) {
        ShowToolTips(L"单据导入模板文件不存在！", this, 96, 0, 0, 1000, 380, 32);
        // Made anew, so that the user still gets a template to save.
        ::CreateDirectory(folder, nullptr);
    }
    vel::controls::SaveSheetTemplate(*this, InitImportColumns(), L"进货单", 32);
}

void CSubBillImportDlg::OnBtnOK()
{
    const CString path = m_file.GetWindowStr();
    // Without a usable file the dialog stays open for another choice. Past this point it closes
    // with IDOK whatever the import brings, because ImportRows reports the outcome itself.
    if (!vel::controls::SheetFileChosen(*this, path, L"不能打开进货单导入文件，\r\n 请确认该文件是否存在？", 32)) return;
    ImportRows(path);
    EndDialog(IDOK);
}

void CSubBillImportDlg::ImportRows(const CString& strPath)
{
    // The counters and refusal texts describe a single run, so they start anew here.
    m_nSent = m_nFailed = m_nRefused = 0;
    m_strRefused.Empty();
    bool wps = false;
    // The old cursor is put back after the reading; if there was none, the arrow takes its place.
    HCURSOR oldCursor = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    const auto result = vel::import::ReadBillSheet(strPath, InitImportColumns(), [this](const vel::import::BillSheetLine& l) {
        vel::purline::PurBillLine line;
        CString error;
        // A row refused by the reader skips the product lookup, and its reason is collected for
        // the summary. An error from RowToLine goes to the log alone. Both kinds count in
        // m_nFailed.
        if (!l.refusal.IsEmpty()) {
            error = l.refusal;
            vel::import::AddSheetRefusal(m_strRefused, m_nRefused, l.row, l.refusal);
        } else if (RowToLine(l.code, l.name, l.sku, l.unit, l.count, l.price, line, error)) {
            const CString text = vel::purline::WriteAddLineText(line);
            // The text is local to this callback; SendMessage waits for the owner, so the pointer
            // is valid while the line is handled.
            if (m_pOwner && m_pOwner->m_hWnd)
                m_pOwner->SendMessage(MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.GetString()));
            ++m_nSent;
            return;
        }
        ++m_nFailed;
        CString log;
        log.Format(L"导入单据失败 第%d行，%s", static_cast<int>(l.row), error.GetString());
        CSuperLog::WriteLog(log, CSuperLog::enLogInfoNormal, true);
    }, &wps);
    ::SetCursor(oldCursor ? oldCursor : ::LoadCursor(nullptr, IDC_ARROW));
    // The outcomes other than Done leave without a summary. Lines sent before a failure are not
    // taken back.
    switch (result) {
    case vel::import::BillSheetResult::NoProgram:
        CSuperLog::WriteLog(L"请确认您的电脑是否安装了WPS表格？", CSuperLog::enLogInfoNormal, true);
        ShowMessageBox(L"无法使用WPS表格，请下载WPS并安装在 D 盘再试！", 96, 0, this);
        CUtil::OpenUrl(CUtil::GetWpsDownloadUrl());
        return;
    case vel::import::BillSheetResult::WrongHeader:
        ShowToolTips(L"您选择的单据导入文件和模板文件不一致，请下载导入模板文件！", this, 96, 0, 0, 1000, 380, 32);
        return;
    case vel::import::BillSheetResult::Failed: ShowMessageBox(L"进货单导入失败，请重试！", 48, 0, this); return;
    case vel::import::BillSheetResult::Done: break;
    }
    CString summary;
    // Each row ends up either sent or failed, so the two counts add up to the total: 8 sent and 2
    // failed are reported as 10 rows.
    if (m_nFailed == 0)
        summary.Format(wps ? L"您共成功导入%d条进货记录！" : L"您共成功导入%d条进货记录！！", m_nSent);
    else
        summary.Format(L"您共导入%d条进货记录,其中：%d条有效,%d条无效（无效原因可能是：名称为空或名、条码、单位不匹配等）！",
                       m_nSent + m_nFailed, m_nSent, m_nFailed);
    summary += m_strRefused;
    ShowMessageBox(summary, 96, 0, this);
}

// Texts are taken by value because they are cleaned in place. A false result can come with an
// empty strError, as for a row with neither code nor name, so callers have to go by the result and
// not by the text.
bool CSubBillImportDlg::RowToLine(CString code, CString name, const CString& skuText, CString unit, CString count,
                                  CString price, vel::purline::PurBillLine& line, CString& strError)
{
    strError.Empty();
    for (CString* s : {&code, &name, &unit, &count, &price}) CUtil::GetSafeString(*s);
    if (code.IsEmpty() && name.IsEmpty()) return false;
    count.Trim();
    price.Trim();
    // The numbers are checked before the lookup, so a row with an unfit count or price costs no
    // query.
    if (!vel::import::SheetNumbersFit(count, price, strError)) return false;
    CDBAdapter* db = CDBAdapter::GetInstance();
    CppSQLite3Query prod = db->FindProdByCodeName(code, name, skuText);
    if (prod.numFields() == 0 || prod.eof()) {
        strError.Format(L"改名称[%s %s %s]不存在,请先添加到货品资料中！", code.GetString(), name.GetString(),
                        skuText.GetString());
        return false;
    }
    line = {};
    line.content = prod.getStringField(L"ProdName", L"");
    line.picture = prod.getStringField(L"Img", L"");
    line.unit = prod.getStringField(L"UnitName", L"");
    line.prodID = prod.getStringField(L"ProdID", L"");
    line.prodItemID = prod.getStringField(L"ProdItemID", L"");
    line.snoFlag.Format(L"%d", prod.getIntField(L"TypeFlag", 0));
    CString prodCode = prod.getStringField(L"ProdCode", L"");
    CString skuID = prod.getStringField(L"SKUID", L"");
    line.property = prodCode;
    if (!skuID.Trim().IsEmpty()) {
        // Attributes come first, then the code if there is one: "红;6901", or "红" alone.
        line.property = CUtil::GetProdSKUValSpeed(prod.getStringField(L"SKUVal", L""));
        if (!prodCode.Trim().IsEmpty()) line.property += L";" + prodCode;
    }
    const double inPrice = prod.getFloatField(L"InPrice", 0);
    // All product fields have been copied by now; the query is closed before the unit lookup, and
    // nothing below may read from it.
    prod.finalize();

    line.showUnit = unit.IsEmpty() ? line.unit : unit;
    // The list price is rounded to the price text's decimals before it is used for the rate, while
    // inPrice keeps its stored precision.
    double listPrice = Num(PriceText(inPrice));
    // A row without a price takes the list price.
    const double disc = price.IsEmpty() ? listPrice : Num(PriceText(Num(price)));
    line.coefficient = L"1";
    line.count = line.showCount = count;
    line.showPrice = PriceText(listPrice);
    line.price = PriceText(inPrice);
    line.discountPrice = PriceText(disc);
    // A list price of 10, a typed price of 8 and a count of 5 give a rate of 80.00 and an amount
    // of 40.00. Without a list price the rate is 100, which avoids a division by zero.
    line.discountRate = listPrice > 0 ? Fixed(L"%0.2lf", disc / listPrice * 100) : CString(L"100");
    line.amount = Fixed(L"%0.2lf", disc * Num(count));
    // For another unit the count is converted and the rate is worked out anew from that unit's own
    // price. Two boxes of 12 typed at 90, with a box price of 100, give a coefficient of 12.000, a
    // count of 24 and a rate of 90.00. The amount stays 180.00, as typed price and count both
    // refer to boxes.
    if (line.showUnit != line.unit) {
        CppSQLite3Query mu = db->GetMultiUnitByName(line.prodID, line.showUnit);
        // A unit the product does not have fails the row, since there is no factor to convert its
        // count with.
        if (mu.numFields() == 0 || mu.eof()) {
            strError.Format(L"货品[%s]的单位[%s]不存在！", line.content.GetString(), line.showUnit.GetString());
            return false;
        }
        const double exRate = mu.getFloatField(L"ExRate", 1);
        line.coefficient = Fixed(L"%.3f", exRate);
        line.count = CountText(Num(count) * exRate);
        line.showPrice = mu.getStringField(L"InPrice", L"");
        listPrice = mu.getFloatField(L"InPrice", 0);
        const double rate = listPrice > 0 ? disc / listPrice * 100 : 100;
        line.discountRate = listPrice > 0 ? Fixed(L"%0.2lf", rate) : CString(L"100");
        line.price = PriceText(rate * inPrice / 100);
    }
    // A stored product with an empty name does not make a line.
    return !line.content.IsEmpty();
}
