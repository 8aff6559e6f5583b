// The bill line the line editor holds, and everything about it that needs no
// window: loading it from an owner's vector, taking a picked product, the
// arithmetic between count, price, rate, discount price and amount, the
// rows a kind of product shows, and the JSON records it leaves in.
#pragma once

#include "AfxWin.h"
#include "BillLineMath.h"

#include <json/json.h>

#include <map>
#include <string>
#include <vector>

namespace vel::saleentry {

// Product type flags as the editor reads them.
enum ProdFlag : int {
    kFlagSkuItems = 2,
    kFlagSerials = 8,
    kFlagSkuAttrs = 0x10,
    kFlagSecUnit = 0x20,
    kFlagBomA = 64,
    kFlagBomB = 128,
    kFlagCountCard = 0x100,
    kFlagPeriodCard = 0x200,
    kFlagValueCard = 0x400,
    kFlagCardMask = 0x700,
};

inline bool IsCard(int flags) { return (flags & kFlagCardMask) != 0; }
inline bool IsAssembled(int flags) { return (flags & kFlagBomA) && (flags & kFlagBomB); }

// Texts of numbers and the arithmetic between the fields are the same on
// the purchase side.
using vel::billline::CountText;
using vel::billline::MoneyText;
using vel::billline::Num;
using vel::billline::PriceText;

// The keys of a line record, in the order the record writer sorts them.
const std::vector<std::string>& LineKeys();

// The extra rows of a line, first kind that applies.
enum class LineKind { SkuAttrs, Serials, SecUnit, Card, DeductCount, Plain };

struct KindChoice {
    LineKind kind = LineKind::Plain;
    int height = 160;
};
// flags of the product; whether the line has a stored product; how many
// attribute names the product has; the shop counts deducts; order mode.
KindChoice ChooseKind(int flags, bool hasProduct, int attrNames, bool deductOn, bool orderMode);

// The deduct count for the count: mode not 0 takes value percent of it.
struct DeductSetting {
    int mode = 0;
    double value = 0;
};
DeductSetting ParseDeductSetting(const CString& base64);
double DeductCountFor(const DeductSetting& s, double count);

using vel::billline::CleanSerials;

// Last day of a card valid for days from start (date texts "Y-m-d");
// 0 days: the same day a hundred years on.
CString CardEndDate(const CString& start, int days);

using vel::billline::Amounts;
using vel::billline::OnAmountLeft;
using vel::billline::OnCountChanged;
using vel::billline::OnDiscountPriceLeft;
using vel::billline::OnPriceOrRateChanged;
Amounts OnSecondLeft(double count, double secCount, double secPrice);

class CBillLine {
public:
    CBillLine() { Clear(); }

    // The empty line; dates are today.
    void Clear();
    // Loads an owner's vector (20 texts, or 36 and more). False for a vector
    // of another size; the line then stays empty.
    bool Load(const CString& name, const std::vector<CString>& fields);
    // Takes a picked product row ("|"-joined, name in field 1).
    bool TakeProductRow(const CString& row);
    // Forgets the chosen product (keeps the typed name).
    void ClearProduct();

    CString& operator[](const std::string& key) { return m_f[key]; }
    CString Get(const std::string& key) const;
    int Flags() const { return static_cast<int>(std::wcstol(Get("SNOFlag"), nullptr, 10)); }
    void SetFlags(int flags);
    bool HasProduct() const;

    // The bracketed summaries of attributes, second unit and card data.
    void ApplyPropertySummary();
    // The record of the line, bNewModel "1" or "0".
    Json::Value Record(bool isNew) const;

private:
    std::map<std::string, CString> m_f;
};

// One part row of an assembled product as read from the parts list.
struct BomPart {
    CString prodName, img, skuVal, unitName, remark, relProdID, relProdItemID;
    int typeFlag = 0;
    double numCount = 0, salePrice = 0;
    std::vector<CString> skuValues; // values of the item's attributes (bit 2)
};
// The record handed over for one part of the line.
Json::Value PartRecord(const CBillLine& line, const BomPart& part, bool isNew);

// The array of one record as the wide text that travels in message 3024.
CString RecordText(const Json::Value& record);

} // namespace vel::saleentry
