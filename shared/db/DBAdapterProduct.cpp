// CDBAdapter: attribute templates, SKU attribute values and category serials.
#include "DBAdapter.h"

#include "SqlEscape.h"
#include "Util.h"

#include <vector>

BOOL CDBAdapter::GetCurSKUTemplate(CString& strSKUID, CString& strSKUVal)
{
    strSKUID.Empty();
    strSKUVal.Empty();
    if (ExecForScalarInt(L"SELECT COUNT(*) FROM  T_SKU  WHERE SKUID='DFT100';") > 0) {
        strSKUID = L"DFT100";
    } else if (ExecForScalarInt(L"SELECT COUNT(*) FROM  T_SKU  WHERE SKUID='FUZ101';") > 0) {
        strSKUID = L"FUZ101";
    } else {
        CString sql;
        sql.Format(L"SELECT SKUID  FROM T_SKU  WHERE Type=%d ORDER BY SKUID DESC LIMIT 1 ", 1);
        strSKUID = ExecForScalarStr(sql);
    }
    if (strSKUID.IsEmpty()) return FALSE;
    CString sql;
    sql.Format(L"SELECT SKUVal FROM T_SKU WHERE SKUID='%s' AND  Type=%d ", SqlEscape(strSKUID), 1);
    strSKUVal = ExecForScalarStr(sql);
    return TRUE;
}

namespace {

// Reads one JSON string starting at the opening quote; pos ends after the
// closing quote. The usual escapes are understood.
bool ReadJsonString(const CString& s, int& pos, CString& out)
{
    out.Empty();
    if (pos >= s.GetLength() || s[pos] != L'"') return false;
    for (++pos; pos < s.GetLength(); ++pos) {
        wchar_t ch = s[pos];
        if (ch == L'"') {
            ++pos;
            return true;
        }
        if (ch == L'\\' && pos + 1 < s.GetLength()) {
            ch = s[++pos];
            switch (ch) {
            case L'n': ch = L'\n'; break;
            case L't': ch = L'\t'; break;
            case L'r': ch = L'\r'; break;
            case L'u':
                if (pos + 4 < s.GetLength()) {
                    ch = static_cast<wchar_t>(std::wcstol(s.Mid(pos + 1, 4).GetString(), nullptr, 16));
                    pos += 4;
                }
                break;
            default: break; // \" \\ \/ stand for themselves
            }
        }
        out += ch;
    }
    return false;
}

void SkipBlanks(const CString& s, int& pos)
{
    while (pos < s.GetLength() && (s[pos] == L' ' || s[pos] == L'\t' || s[pos] == L'\r' || s[pos] == L'\n')) ++pos;
}

// The values of {"name":"value",...} in their order, empty ones included.
std::vector<CString> AttributeValues(const CString& text)
{
    std::vector<CString> values;
    int pos = text.Find(L'{');
    if (pos < 0) return values;
    ++pos;
    for (;;) {
        SkipBlanks(text, pos);
        CString name, value;
        if (!ReadJsonString(text, pos, name)) break;
        SkipBlanks(text, pos);
        if (pos >= text.GetLength() || text[pos] != L':') break;
        ++pos;
        SkipBlanks(text, pos);
        if (!ReadJsonString(text, pos, value)) break;
        values.push_back(value);
        SkipBlanks(text, pos);
        if (pos >= text.GetLength() || text[pos] != L',') break;
        ++pos;
    }
    return values;
}

} // namespace

BOOL CDBAdapter::SaveProdSKU(LPCTSTR szProdItemID, LPCTSTR szSKUText)
{
    // Each attribute keeps the column of its place in the template, also when
    // an earlier attribute is empty.
    std::vector<CString> v = AttributeValues(CString(szSKUText ? szSKUText : L""));
    v.resize(8);
    // Bound: an import saves the attributes of every item it adds.
    ExecBound(L"INSERT OR REPLACE INTO T_ProdSKU (ProdItemID,SKUVal0,SKUVal1,SKUVal2,SKUVal3,SKUVal4,SKUVal5,SKUVal6,"
              L"SKUVal7)VALUES(?,?,?,?,?,?,?,?,?)",
              {CString(szProdItemID ? szProdItemID : L""), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
    return TRUE;
}

// The next serial among the children of the parent; an empty parent is the top
// level (imported categories are stored there with an empty ParentID), whose
// product categories, not service ones, share one series. Codes are compared
// as numbers: "1000" follows "999".
CString CDBAdapter::GetNewProdTypeSNO(LPCTSTR szParentID)
{
    CString strParent = szParentID != nullptr ? szParentID : L"";
    strParent.Trim();
    if (strParent.IsEmpty()) strParent = L"0";
    CString sql;
    if (strParent == L"0")
        sql = L"SELECT IFNULL(MAX(CAST(SNOCode AS INTEGER)),0)+1 AS SNOCode FROM T_ProdType WHERE "
              L"IFNULL(ParentID,'') IN ('0','') AND TypeType=0";
    else
        sql.Format(L"SELECT IFNULL(MAX(CAST(SNOCode AS INTEGER)),0)+1 AS SNOCode FROM T_ProdType WHERE ParentID='%s'",
                   SqlEscape(strParent).GetString());
    CString strSNO = ExecForScalarStr(sql);
    return CUtil::GetFormatLengthCString(strSNO, 3);
}
