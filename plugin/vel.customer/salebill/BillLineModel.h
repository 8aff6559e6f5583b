// The bill line the line editor holds, and everything about it that needs no
// window: loading it from an owner's vector, taking a picked product, the
// arithmetic between count, price, rate, discount price and amount, the
// rows a kind of product shows, and the JSON records it leaves in.
#pragma once

#include "AfxWin.h"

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

// Texts of numbers, with the shop's decimals.
CString CountText(double v);
CString PriceText(double v);
CString MoneyText(double v);
double Num(const CString& s);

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

// Serial numbers as typed, cleaned and joined with ","; n their number.
CString CleanSerials(CString text, int& n);

// Last day of a card valid for days from start (date texts "Y-m-d");
// 0 days: the same day a hundred years on.
CString CardEndDate(const CString& start, int days);

// The arithmetic results the editor writes back into its fields.
struct Amounts {
    CString rate;      // percent, 2 decimals; empty when untouched
    CString discPrice; // price decimals; empty when untouched
    CString amount;    // 2 decimals; empty when untouched
    CString price;     // undiscounted price; empty when untouched
    CString secAmount; // second-unit amount; empty when untouched
};
Amounts OnPriceOrRateChanged(double count, double price, double ratePercent);
Amounts OnCountChanged(double count, double discPrice);
Amounts OnDiscountPriceLeft(double count, double price, double discPrice);
Amounts OnAmountLeft(double count, double price, double amount);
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
