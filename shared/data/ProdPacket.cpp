// Reading the Data of a received product packet.
#include "ProdPacket.h"

namespace vel::prodsync {

namespace {

using vel::packet::Fields;
using vel::packet::ToText;

// Called for the product and for each of its items, so both levels take their prices and stock
// from members of the same names.
Prices ReadPrices(const Fields& f)
{
    Prices p;
    p.inPrice = f.Number("InPrice");
    p.salePrice = f.Number("SalePrice");
    p.wholeSalePrice = f.Number("WholeSalePrice");
    p.lowSalePrice = f.Number("LowSalePrice");
    p.costPrice = f.Number("CostPrice");
    p.curStock = f.Number("CurStock");
    p.hightStock = f.Number("HightStock");
    p.lowStock = f.Number("LowStock");
    f.Text("InitStock"); // read and not used: the opening stock is CurStock
    return p;
}

// The texts stay as received, untrimmed, and none is required: an item with an empty ProdItemID
// still reaches the product's list.
ItemRecord ReadItem(const Fields& f)
{
    ItemRecord r;
    r.prodID = f.Text("ProdID");
    r.prodItemID = f.Text("ProdItemID");
    r.prodItemCode = f.Text("ProdItemCode");
    r.prodItemName = f.Text("ProdItemName");
    r.searchCode = f.Text("SearchCode");
    r.skuID = f.Text("SKUID");
    r.skuVal = f.Text("SKUVal");
    r.checkStock = f.Text("CheckStock");
    r.remark = f.Text("Remark");
    r.status = f.Text("Status");
    r.img = f.Text("Img");
    r.clientNo = f.Text("ClientNo");
    r.prodSup = f.Text("ProdSup");
    r.p = ReadPrices(f);
    return r;
}

} // namespace

// A Refusal thrown at any entry leaves through here, so the caller never gets a half-read packet.
// Data that is no array is not refused: it comes back with isArray false and both lists empty.
ProdData ParseProdData(int iDelete, const Json::Value& data)
{
    ProdData d;
    d.del = iDelete != 0;
    d.isArray = data.isArray();
    if (!d.isArray) return d;
    for (const Json::Value& e : data) {
        if (e.isNull()) continue;
        const Fields f(e, "product");
        if (d.del) {
            DeleteEntry x;
            x.prodID = f.Text("ProdID").Trim();
            x.prodItemID = f.Text("ProdItemID").Trim();
            // This ends the whole list, not just the entry: for the ProdIDs "A", "", "B" only A is
            // deleted. A ProdID of blanks counts as empty after the trim.
            if (x.prodID.IsEmpty()) break;
            d.deletes.push_back(x);
            continue;
        }
        ProdRecord r;
        r.prodID = f.Text("ProdID").Trim();
        r.prodCode = f.Text("ProdCode");
        r.prodName = f.Text("ProdName").Trim();
        // Here only the entry is dropped and the loop goes on, unlike a deletion. The members
        // below are not read for it, so a bad one among them cannot refuse the packet.
        if (r.prodID.IsEmpty() || r.prodName.IsEmpty()) continue;
        r.searchCode = f.Text("SearchCode");
        r.typeID = f.Text("TypeID");
        r.unitID = f.Text("UnitID");
        r.skuID = f.Text("SKUID");
        r.checkStock = f.Text("CheckStock");
        r.remark = f.Text("Remark");
        r.img = f.Text("Img");
        r.status = f.Text("Status");
        r.clientNo = f.Text("ClientNo");
        r.prodSup = f.Text("ProdSup");
        r.typeFlag = f.Text("TypeFlag");
        // An empty TypeFlag falls back to IsIMEI, and to "1" when that is missing or null. An
        // IsIMEI that is present but empty leaves the flag empty.
        if (r.typeFlag.IsEmpty()) r.typeFlag = f.Has("IsIMEI") && !f.Value("IsIMEI").isNull() ? f.Text("IsIMEI") : L"1";
        // The flag is an integer column; anything else is refused.
        vel::packet::ToInt(r.typeFlag, 0, "TypeFlag");
        r.p = ReadPrices(f);
        const Json::Value& items = f.Value("SKUVal");
        // An empty array still sets itemsArray, which keeps it apart from a missing SKUVal
        // although items is empty in both cases.
        r.itemsArray = items.isArray();
        r.itemsText = items.isNull() || items.isString();
        if (r.itemsArray) {
            for (const Json::Value& it : items) {
                if (it.isNull()) continue;
                r.items.push_back(ReadItem(Fields(it, "item")));
            }
        } else if (!r.itemsText && !r.skuID.IsEmpty()) {
            // A number, boolean or object ends here when SKUID is set. With an empty SKUID it
            // passes, leaving itemsArray and itemsText both false.
            throw vel::packet::Refusal("SKUVal is neither a list nor a text");
        }
        d.prods.push_back(std::move(r));
    }
    return d;
}

} // namespace vel::prodsync
