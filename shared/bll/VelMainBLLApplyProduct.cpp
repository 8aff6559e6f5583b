// Received product base data: products, SKU templates, categories, units,
// multiple units, assembly lists and cost changes. Own packets change
// nothing.
#include "VelMainBLLApply.h"

#include "DBAdapter.h"
#include "ProdPacket.h"
#include "ProductBLL.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"

#include <memory>

namespace vel::apply {

namespace {

using vel::packet::ToInt;
using vel::packet::ToNumber;

// Applies product base data, one parse function for each packet name. Each answers a packet of
// this machine's own with a step that does nothing. For a foreign one it reads the values first
// and returns a step that writes them and, for most packet names, relays them. What a step needs
// from the packet is copied or shared into it, but the envelope is held by reference where the
// relay or data key is needed, so it must live until the step has run.
Step Nothing() { return [] { return 1; }; }

Step ParseProd(const Envelope& env)
{
    if (!env.data.isArray()) Log(L"ApplySyncFile PROD without a product list");
    if (env.own) return Nothing();
    // The same packet name carries deletions, marked by D in the envelope, and the parser is told
    // which it is.
    const bool del = env.aud == L"D";
    // Checked whole now, and applied from what was read.
    auto prods = std::make_shared<const vel::prodsync::ProdData>(vel::prodsync::ParseProdData(del ? 1 : 0, env.data));
    return [&env, prods] {
        if (!vel::prodsync::ApplyProdData(*prods, env.dataKey)) return 0;
        // The two lists are cleared only once the products are applied, so a failed packet leaves
        // them alone.
        CVelGetSelData::ClearProdList();
        CVelGetSelData::ClearPurProdList();
        return 1;
    };
}

struct SkuRow {
    CString id, name, val;
    int type = 0;
};

// Used for the single template and for each entry of a list, so both are checked alike.
SkuRow ReadSku(const Json::Value& v)
{
    const Fields f(v, "template");
    return {f.Text("SKUID"), f.Text("SKUName"), f.Text("SKUVal"), ToInt(f.Text("Type"), 0, "Type")};
}

// Stops at the first template that can't be saved and answers 0. An empty list is done at once and
// is not relayed.
int SaveSkus(const std::vector<SkuRow>& rows, const Envelope& env)
{
    CProductBLL prod;
    int result = 1;
    for (const SkuRow& r : rows) {
        // The save works on a copy, so the relay below still names the id as it was sent.
        CString id = r.id;
        result = prod.SaveSKUTemplate(r.name, r.val, r.type, id) ? 1 : 0;
        if (!result) return 0;
    }
    // One call for the whole list, made after all rows are saved and carrying the last row's id.
    if (!rows.empty() && env.Relays() && !CVelDataCommon::MakeProdSkuExFile(rows.back().id, 1, env.dataKey)) return 0;
    return result;
}

Step ParseSku(const Envelope& env)
{
    if (env.own) return Nothing();
    auto rows = std::make_shared<std::vector<SkuRow>>();
    // The single template becomes a list of one, so both packet names share SaveSkus.
    rows->push_back(ReadSku(env.data));
    return [rows, &env] { return SaveSkus(*rows, env); };
}

Step ParseSkuEx(const Envelope& env)
{
    if (env.own) return Nothing();
    // Data that is not a list is logged and answered as done, where PROMUUNITEX refuses it.
    if (!env.data.isArray()) {
        Log(L"ApplySyncFile PRODSKUEX without a list");
        return Nothing();
    }
    auto rows = std::make_shared<std::vector<SkuRow>>();
    for (const Json::Value& v : env.data) rows->push_back(ReadSku(v));
    return [rows, &env] { return SaveSkus(*rows, env); };
}

// Replaces the category: the row with the sent id is deleted, then saved again under that id with
// its name, parent and code.
Step ParseProdType(const Envelope& env)
{
    if (env.own) return Nothing();
    const Fields f(env.data);
    const CString id = f.Text("ProdTypeID"), name = f.Text("ProdTypeName"), parent = f.Text("ParentID"),
                  sno = f.Text("SNOCode");
    return [=, &env] {
        CProductBLL prod;
        // The result is not looked at, so a category this machine doesn't hold yet simply goes on
        // to the save.
        prod.DeleteProdType(id);
        CString saved = id;
        if (!prod.SaveProdType(name, parent, sno, saved)) return 0;
        if (env.Relays() && !CVelDataCommon::MakeProdTypeFile(id, 1, env.dataKey)) return 0;
        return 1;
    };
}

Step ParseUnit(const Envelope& env)
{
    if (env.own) return Nothing();
    const Fields f(env.data);
    const CString id = f.Text("UnitID"), name = f.Text("UnitName");
    return [=, &env] {
        // Saved over its row when it is here: the unit keeps its place in
        // the lists.
        CProductBLL prod;
        // The save gets its own copy, and the relay names the unit by the id as sent.
        CString saved = id;
        if (!prod.SaveUnit(name, saved)) return 0;
        if (env.Relays() && !CVelDataCommon::MakeUnitFile(id, 1, env.dataKey)) return 0;
        return 1;
    };
}

struct MultiUnit {
    CString prodID, unitID, muUnitID, createDate;
    double sale = 0, whole = 0, in = 0, rate = 0;
    int showStock = 0;
};

// With ex set, the row's creation date is read too, 0 when absent. Only the step that inserts rows
// itself needs it.
MultiUnit ReadMultiUnit(const Json::Value& v, bool ex)
{
    const Fields f(v, "multiple unit");
    MultiUnit m;
    m.prodID = f.Text("ProdID");
    m.unitID = f.Text("UnitID");
    m.muUnitID = f.Text("MuUnitID");
    m.sale = f.Number("SalePrice");
    m.whole = f.Number("WholeSalePrice");
    m.in = f.Number("InPrice");
    m.rate = f.Number("ExRate");
    m.showStock = ToInt(f.Text("IsShowStock"), 0, "IsShowStock");
    if (ex) m.createDate = f.Text("CreateDate", L"0");
    return m;
}

// Saves each row through the product class by product, unit and multiple unit, without clearing
// the table first. It doesn't relay, so its step holds no envelope.
Step ParseMultiUnit(const Envelope& env)
{
    if (env.own) return Nothing();
    auto rows = std::make_shared<std::vector<MultiUnit>>();
    if (env.data.isArray())
        for (const Json::Value& v : env.data) rows->push_back(ReadMultiUnit(v, false));
    return [rows] {
        CProductBLL prod;
        int result = 1;
        for (const MultiUnit& m : *rows)
            result = prod.SaveMultiUnitByUnits(m.prodID, m.unitID, m.muUnitID, m.showStock, m.sale, m.whole, m.in,
                                               m.rate)
                         ? 1
                         : 0;
        return result;
    };
}

// Replaces rows instead of adding to them: what is stored for the product goes first, then the
// packet's rows are inserted.
Step ParseMultiUnitEx(const Envelope& env)
{
    if (env.own) return Nothing();
    // The product is named beside the list, at the packet's root, so it is known even when the
    // list is empty.
    const CString prodID = Fields(env.root, "packet").Text("ProdID");
    auto rows = std::make_shared<std::vector<MultiUnit>>();
    // Missing data counts as an empty list: with a product named, its multiple units are removed
    // and none are put back. Data of another type is refused here, before the delete.
    if (env.data.isArray())
        for (const Json::Value& v : env.data) rows->push_back(ReadMultiUnit(v, true));
    else if (!env.data.isNull())
        throw Refusal("PROMUUNITEX Data is not a list");
    return [rows, prodID, &env] {
        CDBAdapter& db = *CDBAdapter::GetInstance();
        // Without a product the packet stands for the whole table, and every row is replaced.
        if (prodID.IsEmpty())
            db.ExecDML(L"DELETE FROM T_MultiUnit");
        else
            db.ExecBound(L"DELETE FROM T_MultiUnit WHERE ProdID=?", {prodID});
        // Each row is inserted under its own ProdID, and its creation date fills both date
        // columns.
        for (const MultiUnit& m : *rows)
            db.ExecBound(L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,IsShowStock,SalePrice,InPrice,"
                         L"WholeSalePrice,CreateDate,UpdateDate) VALUES(?,?,?,?,?,?,?,?,?,?)",
                         {m.prodID, m.unitID, m.muUnitID, m.rate, m.showStock, m.sale, m.in, m.whole, m.createDate,
                          m.createDate});
        // The relay gets the last row's product, or an empty text when the packet had no rows.
        const CString last = rows->empty() ? CString() : rows->back().prodID;
        if (env.Relays() && !CVelDataCommon::MakeProMuUnitFile(last, 1, env.dataKey)) return 0;
        return 1;
    };
}

Step ParseBom(const Envelope& env)
{
    if (env.own) return Nothing();
    const Fields f(env.data);
    const Json::Value& list = f.Value("BomList");
    if (!list.isArray()) return Nothing();
    CString bomType = f.Text("BomType"), countText = f.Text("NumCount");
    bomType.Trim();
    countText.Trim();
    // Only the text 1, after trimming, sets the flag to 1; an empty or other text gives 0.
    const int assemble = bomType == L"1" ? 1 : 0;
    const double count = ToNumber(countText, "NumCount");
    const CString prodID = f.Text("ProdID"), itemID = f.Text("ProdItemID");
    CStringArray lines;
    for (const Json::Value& v : list) {
        const Fields l(v, "BomList");
        const CString n = l.Text("NumCount");
        // Called for its check alone; the line below carries the count as text.
        ToNumber(n, "NumCount");
        // The save takes each part as one text, so product P1, item I2 and count 3 become P1|I2|3.
        lines.Add(l.Text("ProdID") + L"|" + l.Text("ProdItemID") + L"|" + n);
    }
    // Shared by pointer, so that copying the step doesn't copy the array.
    auto rows = std::make_shared<CStringArray>();
    rows->Append(lines);
    return [=, &env] {
        // An empty list changes nothing here but is still relayed.
        if (rows->GetSize() > 0) {
            CProductBLL prod;
            // AssembleProd gets the count without its sign, the direction being in the flag:
            // NumCount -3 is passed as 3. The relay below sends the trimmed text with its sign.
            if (prod.SaveProdBom(prodID, itemID, 0, *rows) &&
                !prod.AssembleProd(prodID, itemID, assemble, count < 0 ? -count : count))
                return 0;
        }
        if (env.Relays() && !CVelDataCommon::MakeProdBomFile(prodID, itemID, countText, assemble, env.dataKey))
            return 0;
        return 1;
    };
}

Step ParseCostChange(const Envelope& env)
{
    if (env.own) return Nothing();
    const Fields f(env.data);
    const CString prodID = f.Text("ProdID"), itemID = f.Text("ProdItemID"), date = f.Text("Date");
    // A packet without a price is read as price 0.
    const double price = ToNumber(f.Text("Price", L"0"), "Price");
    return [=, &env] {
        CProductBLL prod;
        prod.ChangeProdCostPrice(prodID, itemID, price, date);
        // Names the change by product, item and date, and passes the price along with them.
        if (env.Relays() && !CVelDataCommon::MakeProdCostChangeFile(prodID, itemID, date, env.dataKey, price)) return 0;
        return 1;
    };
}

} // namespace

// The text is the packet name that leads to the handler. PRODSKU and PROMUUNIT have list forms of
// their own ending in EX, with separate parse functions.
void AddProductHandlers(HandlerTable& t)
{
    t.update.push_back({L"PRODCOSTCHANGE", &ParseCostChange});
    t.update.push_back({L"PROD", &ParseProd});
    t.update.push_back({L"PRODSKU", &ParseSku});
    t.update.push_back({L"PRODSKUEX", &ParseSkuEx});
    t.update.push_back({L"PRODTYPE", &ParseProdType});
    t.update.push_back({L"PRODUNIT", &ParseUnit});
    t.update.push_back({L"PROMUUNIT", &ParseMultiUnit});
    t.update.push_back({L"PROMUUNITEX", &ParseMultiUnitEx});
    t.update.push_back({L"PRODBOM", &ParseBom});
}

} // namespace vel::apply
