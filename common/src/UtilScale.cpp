// The price look-up file of an electronic scale and the scale's number texts.
#include "UtilExportInternal.h"

#include <cmath>

#include "CppSQLite3U.h"
#include "Util.h"
#include "WinUser.h"


using namespace vel::exports;

// Hundredths of the price, with its sign and every digit: five characters
// for prices from -99.99 to 999.99, longer for larger ones (the caller
// decides whether a longer field may be written).
CString CUtil::GetScaleString(double dPrice)
{
    double cents = std::round(dPrice * 100);
    CString digits;
    digits.Format(L"%.0lf", std::fabs(cents));
    bool negative = cents < 0;
    int width = negative ? 4 : 5;
    while (digits.GetLength() < width)
        digits = L"0" + digits;
    return negative ? L"-" + digits : digits;
}

double CUtil::GetScaleDouble(CString strText)
{
    if (strText.IsEmpty() || !IsDigit(strText))
        return 0;
    return std::wcstod(strText.GetString(), nullptr) / 1000.0;
}

namespace {

// One PLU line, or an empty text and the reason when a field would not fit
// its fixed width (a shifted line makes the scale read every later field
// wrong).
CString ScaleLine(int number, const CString& code, double price, const CString& name, const CString& remark,
                  CString& why)
{
    if (number > 9999) {
        why.Format(L"电子秤最多导入9999个货品，第%d个货品无法导出！", number);
        return CString();
    }
    if (code.GetLength() < 5) {
        why.Format(L"货品编码“%s”不足5位，电子秤条码无法使用，请修改后再导出！", code.GetString());
        return CString();
    }
    CString priceText = CUtil::GetScaleString(price);
    if (priceText.GetLength() != 5) {
        why.Format(L"货品“%s”的售价%.2lf超出电子秤价格范围，请修改后再导出！", name.GetString(), price);
        return CString();
    }
    CString line;
    line.Format(L"%04d0%s%s0030110000000A%sB%s\r\n", number, code.Right(5).GetString(), priceText.GetString(),
                name.GetString(), remark.GetString());
    return line;
}

} // namespace

int CUtil::WriteTxt(CString strFileName, CppSQLite3Query query, int /*iUnused*/)
{
    CString path;
    if (int r = AskPath(DefaultName(strFileName, L"txt"), L"Txt 文件(*.txt)|*.txt||", path))
        return r;
    CString content, why;
    try {
        if (!query.isNull()) {
            for (int number = 1; !query.eof(); ++number, query.nextRow()) {
                CString line = ScaleLine(number, query.getStringField(L"ProdCode", L""),
                                         query.getFloatField(L"SalePrice", 0), query.getStringField(L"ProdName", L""),
                                         query.getStringField(L"Remark", L""), why);
                if (line.IsEmpty())
                    break;
                content += line;
            }
            query.finalize();
        }
    } catch (CppSQLite3Exception& e) {
        why = e.errorMessage();
    }
    if (!why.IsEmpty()) {
        CSuperLog::WriteLog(L"WriteTxt Error:" + why, CSuperLog::enLogInfoNormal, true);
        CExportUi::messageBox(why, MB_OK | MB_ICONWARNING);
        return 0;
    }
    if (FileIsExist(path))
        DeleteFile(path);
    if (!content.IsEmpty())
        WriteAnsiStringDataToFile(path, content);
    if (!FileIsExist(path)) {
        CFile empty;
        if (empty.Open(path, CFile::modeCreate | CFile::modeReadWrite))
            empty.Close();
    }
    return OpenSaved(path);
}
