// Exports whose "[SKU]" column becomes one column per SKU property title.
#include "UtilExportInternal.h"

#include "Util.h"
#include "WinUser.h"

using namespace vel::exports;

namespace {

// Exports records whose SKU field may spread over several sheet columns. Layout expands the
// "[SKU]" title and splits the lists, then the query or array writer walks the fields and lets
// PutSku fill the SKU columns. PutSku returns how many extra columns it used, and the writer adds
// that to the position of later fields. Titles therefore count sheet columns, while fields and
// codes count source columns. The writers run as callbacks of Session::Run, which supplies the
// dialog, saving and error reports.
struct SkuLayout {
    std::vector<CString> titles, fields, codes, skuTitles;
};

SkuLayout Layout(const CString& titles, const CString& fields, const CString& codes, const CString& skuTitles)
{
    SkuLayout l;
    // CStringReplaceChar takes its source by non-const reference, so the const parameters need
    // local copies.
    CString source = titles, skuList = skuTitles;
    // Titles "Name,[SKU],Qty" with SKU titles "Color|Size" become "Name,Color,Size,Qty": four
    // titles for three fields. Without SKU titles the placeholder becomes one general column.
    CString columnTitles = skuTitles.IsEmpty()
                               ? CUtil::CStringReplaceChar(source, L"[SKU]", L"货品属性")
                               : CUtil::CStringReplaceChar(source, L"[SKU]", CUtil::CStringReplaceChar(skuList, L"|", L","));
    l.titles = Split(columnTitles, ',');
    l.fields = Split(fields, ',');
    l.codes = Split(codes, ',');
    if (!skuTitles.IsEmpty())
        l.skuTitles = Split(skuTitles, '|');
    return l;
}

// Writes the SKU columns of one record at field k; returns the new shift.
template <class M> long PutSku(Session<M>& s, const SkuLayout& l, long r, long col, const CString& skuText)
{
    if (l.skuTitles.empty()) {
        s.Put(r, col, CUtil::GetProdSKUValSpeed(skuText));
        return 0;
    }
    for (size_t a = 0; a < l.skuTitles.size(); ++a)
        s.Put(r, col + static_cast<long>(a),
              skuText.IsEmpty() ? CString() : L"'" + CUtil::GetSKUValBySKUName(l.skuTitles[a], skuText));
    // The field's own column is already counted by its index, so two SKU titles shift later fields
    // by 1, not 2.
    return static_cast<long>(l.skuTitles.size()) - 1;
}

template <class M> void WriteQuerySku(Session<M>& s, CppSQLite3Query& q, const SkuLayout& l, bool wps)
{
    if (q.isNull())
        return;
    for (size_t j = 0; j < l.titles.size(); ++j)
        s.Put(1, static_cast<long>(j + 1), l.titles[j]);
    for (long r = 2; !q.eof(); ++r, q.nextRow()) {
        long shift = 0;
        for (size_t k = 0; k < l.fields.size(); ++k) {
            // With fields Name, SKUVal, Qty and two SKU titles, Qty has k = 2 and shift = 1, so it
            // lands in column 4, under its expanded title.
            long col = static_cast<long>(k) + 1 + shift;
            if (l.fields[k] == L"SKUVal") {
                shift += PutSku(s, l, r, col, q.fieldValue(L"SKUVal"));
                continue;
            }
            int n = ReadCode(Item(l.codes, k, L"format codes"));
            // The programs differ for number columns: in WPS a database NULL is written as a
            // formatted 0, in Excel an empty value stays a blank cell.
            bool isNull = q.fieldIsNull(l.fields[k]);
            CString value = q.fieldValue(l.fields[k]);
            if (n < 1)
                s.Put(r, col, L"'" + value);
            else if (wps)
                s.Put(r, col, NumberCell(isNull ? CString(L"0") : value, n));
            else
                s.Put(r, col, value.IsEmpty() ? CString() : NumberCell(value, n));
        }
    }
    q.finalize();
}

template <class M> void WriteArraySku(Session<M>& s, const CStringArray& rows, const SkuLayout& l)
{
    for (size_t j = 0; j < l.titles.size(); ++j)
        s.Put(1, static_cast<long>(j + 1), l.titles[j]);
    long r = 2;
    // The joined titles serve only the log entry for rows that don't fit.
    CString titleText;
    for (size_t j = 0; j < l.titles.size(); ++j)
        titleText += (j ? L"," : L"") + l.titles[j];
    for (INT_PTR i = 0; i < rows.GetSize(); ++i) {
        std::vector<CString> cells = Split(rows.GetAt(i), '|');
        // A row with more cells than titles is logged and skipped. The row counter moves only
        // after a written row, so a skipped one leaves no gap in the sheet. Shorter rows are
        // accepted and leave their last columns unwritten.
        if (cells.size() > l.titles.size()) {
            CSuperLog::WriteLog(L"Data & Title Not Matching ", CSuperLog::enLogInfoNormal, true);
            if (!titleText.IsEmpty())
                CSuperLog::WriteLog(titleText, CSuperLog::enLogInfoNormal, true);
            if (!rows.GetAt(i).IsEmpty())
                CSuperLog::WriteLog(rows.GetAt(i), CSuperLog::enLogInfoNormal, true);
            continue;
        }
        long shift = 0;
        for (size_t k = 0; k < cells.size(); ++k) {
            long col = static_cast<long>(k) + 1 + shift;
            // Cells are matched to fields by position; a cell without a field makes Item throw,
            // which ends the whole export.
            if (Item(l.fields, k, L"field names") == L"SKUVal") {
                shift += PutSku(s, l, r, col, cells[k]);
                continue;
            }
            int n = ReadCode(Item(l.codes, k, L"format codes"));
            s.Put(r, col, n >= 1 ? NumberCell(cells[k], n) : L"'" + cells[k]);
        }
        ++r;
    }
}

// Shared by both array exports. It returns -1 silently when WPS does not start, so each caller
// decides between trying Excel and showing the message.
int WpsArray(const CString& fileName, const CString& titles, const CString& fields, const CString& codes,
             const CStringArray& rows, const CString& skuTitles)
{
    Session<WpsModel> s;
    if (!s.Start())
        return -1;
    SkuLayout l = Layout(titles, fields, codes, skuTitles);
    return s.Run(DefaultName(fileName, L"xls"), L"WriteWPSExcelForSKU", [&] { WriteArraySku(s, rows, l); });
}

} // namespace

CString CUtil::CStringReplaceChar(CString& strSource, CString strFind, CString strReplace)
{
    // Works on a copy: the source stays unchanged although it is passed by reference.
    CString result = strSource;
    if (!strFind.IsEmpty())
        result.Replace(strFind, strReplace);
    return result;
}

int CUtil::WriteExcelForSKU(CString strFileName, CppSQLite3Query query, CString strTitles, CString strFields,
                            CString strCodes, CString strSKUTitles)
{
    {
        // As in the plain query export, WPS is preferred and Excel is used when the probe can't
        // start it.
        _WPSEXCEL::_Application probe;
        if (probe.CreateDispatch(L"ET.Application"))
            return WriteWPSExcelForSKU(strFileName, query, strTitles, strFields, strCodes, strSKUTitles);
    }
    Session<ExcelModel> s;
    if (!s.Start()) {
        NoProgramWps();
        return -1;
    }
    SkuLayout l = Layout(strTitles, strFields, strCodes, strSKUTitles);
    return s.Run(DefaultName(strFileName, L"xls"), L"WriteExcelForSKU", [&] { WriteQuerySku(s, query, l, false); });
}

int CUtil::WriteWPSExcelForSKU(CString strFileName, CppSQLite3Query query, CString strTitles, CString strFields,
                               CString strCodes, CString strSKUTitles)
{
    Session<WpsModel> s;
    if (!s.Start())
        return -1;
    SkuLayout l = Layout(strTitles, strFields, strCodes, strSKUTitles);
    return s.Run(DefaultName(strFileName, L"xls"), L"WriteWPSExcelForSKU", [&] { WriteQuerySku(s, query, l, true); });
}

int CUtil::WriteExcelForSKU(CString strFileName, CString strTitles, CString strFields, CString strCodes,
                            CStringArray& rows, CString strSKUTitles)
{
    // The WPS member is asked silently, so that a machine without either
    // program shows the message and the download page once.
    int r = WpsArray(strFileName, strTitles, strFields, strCodes, rows, strSKUTitles);
    // Any other result, including a cancelled dialog, is final; going on would ask the user for a
    // path a second time.
    if (r != -1)
        return r;
    Session<ExcelModel> s;
    if (!s.Start()) {
        NoProgramWps();
        return -1;
    }
    SkuLayout l = Layout(strTitles, strFields, strCodes, strSKUTitles);
    return s.Run(DefaultName(strFileName, L"xls"), L"WriteExcelForSKU", [&] { WriteArraySku(s, rows, l); });
}

int CUtil::WriteWPSExcelForSKU(CString strFileName, CString strTitles, CString strFields, CString strCodes,
                               CStringArray& rows, CString strSKUTitles)
{
    int r = WpsArray(strFileName, strTitles, strFields, strCodes, rows, strSKUTitles);
    // With no Excel attempt to follow, the message and download page are shown here.
    if (r == -1)
        NoProgramWps();
    return r;
}
