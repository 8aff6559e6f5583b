// What the purchase bill and order saves share: reading the editor's texts
// and the line pieces both kinds of bill have.
#pragma once

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SupplierBll.h"

#include <cwchar>
#include <vector>

namespace vel::purchase {

inline CString Field(const std::vector<CString>& v, size_t i) { return i < v.size() ? v[i] : CString(); }
// A text that is not a number reads as 0.
inline double Num(const CString& s) { return std::wcstod(s.GetString(), nullptr); }

// The UnitID of a unit name; empty when no unit has it.
inline CString UnitID(const CString& name)
{
    CString id = CDBAdapter::GetInstance()->ScalarBound(L"SELECT UnitID FROM T_Unit WHERE UnitName=?", {name}, L"");
    id.Trim();
    return id;
}

// The first 16 texts of a bill or order line: name, property, unit, shown
// unit, coefficient, count, shown count, price, shown price, discount rate,
// discounted price, amount, remark, picture, item id, product id.
inline CSupplierBll::PurLineRow LineFromTexts(const std::vector<CString>& line)
{
    CSupplierBll::PurLineRow r;
    r.prodName = Field(line, 0);
    r.property = Field(line, 1);
    r.unitName = Field(line, 2);
    r.showUnitName = Field(line, 3);
    r.coefficient = Num(Field(line, 4));
    r.count = Num(Field(line, 5));
    r.showCount = Num(Field(line, 6));
    r.price = Num(Field(line, 7));
    r.showPrice = Num(Field(line, 8));
    r.discountRate = Num(Field(line, 9));
    r.discountPrice = Num(Field(line, 10));
    r.amount = Num(Field(line, 11));
    r.remark = Field(line, 12);
    r.picture = Field(line, 13);
    r.prodItemID = Field(line, 14);
    r.prodID = Field(line, 15);
    return r;
}

// While the save of an edited bill takes the old bill out: the number and
// supplier under which the save writes the bill's mobile records again.
// Those replace the deletion's records of the same names, so the deletion
// writes only what they do not replace.
struct RewrittenBill {
    CString billCode, supplierCode;
};
inline thread_local const RewrittenBill* tlsPurRewrittenBill = nullptr;

class RewrittenBillScope {
public:
    explicit RewrittenBillScope(const RewrittenBill* bill) : m_prev(tlsPurRewrittenBill) { tlsPurRewrittenBill = bill; }
    ~RewrittenBillScope() { tlsPurRewrittenBill = m_prev; }
    RewrittenBillScope(const RewrittenBillScope&) = delete;
    RewrittenBillScope& operator=(const RewrittenBillScope&) = delete;

private:
    const RewrittenBill* m_prev;
};

} // namespace vel::purchase
