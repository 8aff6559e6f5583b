// A received product packet applied to the product tables, and the removal
// of products and SKU items with everything that hangs on them.
#include "ProdPacket.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <cmath>
#include <exception>
#include <string>
#include <utility>

namespace vel::prodsync {

namespace {

// Applies the products of one packet. Apply looks up what is held here and picks one of four
// paths, by whether the product exists and whether it has a SKU id. Each path writes the rows
// first, then the stock, cost and price ledgers, then announces the result. The time, user and key
// are taken once, so all rows of a packet carry the same values.
struct Run {
    CDBAdapter& db;
    bool host;
    // now goes into the create and update dates, today into the stock and cost ledgers. dataKey is
    // the received key, passed on when the host announces a change.
    CString now, today, user, dataKey;

    // Prices are floating-point, so an exact comparison would log changes that are only rounding:
    // 0.1+0.2 and 0.3 differ, but by far less than the tolerances used here.
    static bool Differs(double a, double b, double eps) { return std::fabs(a - b) > eps; }
    CString Price(double v) const { return CUtil::GetFormatString(v, CUtil::GetPriceDecimalDot(), 0); }
    int Count(LPCTSTR sql, std::initializer_list<CppSQLite3Value> values)
    {
        return std::wcstol(db.ScalarBound(sql, values, L"0").GetString(), nullptr, 10);
    }
    // SUM over no rows is NULL in SQLite; text that is not a number converts to 0 here, so such a
    // total is 0.
    double Sum(LPCTSTR sql, std::initializer_list<CppSQLite3Value> values)
    {
        return std::wcstod(db.ScalarBound(sql, values, L"0").GetString(), nullptr);
    }
    // Turns a FALSE from the adapter into an exception, so the steps after a failed ledger entry
    // are not carried out.
    void Need(BOOL ok, LPCTSTR what)
    {
        if (!ok) throw vel::packet::Refusal(CString(what).ToUtf8());
    }
    // The stored prices of a row (0 when there is none); its stock text goes
    // to the old-stock store.
    Prices Stored(LPCTSTR sql, const CString& key)
    {
        // The columns are read by position: stock, sale, wholesale, purchase and cost price. Both
        // callers select them in that order, and a reordered SELECT would mix up the prices
        // without an error.
        Prices old;
        CppSQLite3Query q = db.QueryBound(sql, {key});
        if (!q.eof()) {
            CUtil::SetProdOldStock(q.getStringField(0, L""));
            old.salePrice = q.getFloatField(1, 0);
            old.wholeSalePrice = q.getFloatField(2, 0);
            old.inPrice = q.getFloatField(3, 0);
            old.costPrice = q.getFloatField(4, 0);
        }
        q.finalize();
        return old;
    }
    // Used for new rows: one log entry for each of the three price kinds, with the old and new
    // price left empty.
    void PriceLogs(const CString& prodID, const CString& itemID, const CString& remark)
    {
        for (LPCTSTR kind : {L"自动同步零售价", L"自动同步批发价", L"自动同步进货价"})
            db.InsertProdPriceLog(prodID, itemID, kind, L"", L"", remark);
    }
    // Makes sure the product has the row in which its unit stands for itself, with UnitID equal to
    // MuUnitID and an exchange rate of 1.
    void BaseUnit(const ProdRecord& r)
    {
        if (r.unitID.IsEmpty()) return;
        // A row left from before is brought up to date.
        if (Count(L"SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID=? AND UnitID=? AND MuUnitID=?",
                  {r.prodID, r.unitID, r.unitID}) > 0) {
            UnitPrices(r.prodID, r.unitID, r.p);
            return;
        }
        db.ExecBound(L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,SalePrice,InPrice,WholeSalePrice,"
                     L"CreateDate,UpdateDate) VALUES(?,?,?,1,?,?,?,?,?)",
                     {r.prodID, r.unitID, r.unitID, r.p.salePrice, r.p.inPrice, r.p.wholeSalePrice, now, now});
    }
    // Touches only the product's base unit row; rows with another MuUnitID keep their prices. If
    // the row is missing, nothing is updated and nothing inserted.
    void UnitPrices(const CString& prodID, const CString& unitID, const Prices& p)
    {
        if (unitID.IsEmpty()) return;
        db.ExecBound(L"UPDATE T_MultiUnit SET SalePrice=?,InPrice=?,WholeSalePrice=? WHERE ProdID=? AND UnitID=? "
                     L"AND MuUnitID=?",
                     {p.salePrice, p.inPrice, p.wholeSalePrice, prodID, unitID, unitID});
    }
    CString Sync(const CString& clientNo) const
    {
        CString t;
        t.Format(L"同步操作：%s %s", user.GetString(), clientNo.GetString());
        return t;
    }

    // The sent stock becomes both the initial and the current stock, and the same amount opens the
    // stock ledger, so the two agree from the start. The cost ledger and the price logs follow
    // once the item row is there.
    void InsertItem(const ProdRecord& prod, const ItemRecord& it, bool withImg)
    {
        // NewWithItems leaves the item picture empty, while ExistingWithItems stores the sent one.
        const CString img = withImg ? it.img : CString();
        db.ExecBound(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,ProdItemName,SearchCode,SKUID,SKUVal,"
                     L"ClientNo,Img,InPrice,SalePrice,CostPrice,WholeSalePrice,LowSalePrice,InitStock,CurStock,"
                     L"HightStock,LowStock,CheckStock,Remark,Status,CreateDate,UpdateDate,ProdSup) "
                     L"VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                     {it.prodID, it.prodItemID, it.prodItemCode, it.prodItemName, it.searchCode, it.skuID, it.skuVal,
                      it.clientNo, img, it.p.inPrice, it.p.salePrice, it.p.costPrice, it.p.wholeSalePrice,
                      it.p.lowSalePrice, it.p.curStock, it.p.curStock, it.p.hightStock, it.p.lowStock, it.checkStock,
                      it.remark, it.status, now, now, it.prodSup});
        Need(db.SaveProdSKU(it.prodItemID, it.skuVal), L"SaveProdSKU");
        Need(db.InsertProdStock(it.prodID, it.prodItemID, L"自动同步", L"", today, L"初始化库存,同步", it.p.curStock,
                                it.p.costPrice),
             L"InsertProdStock");
        Need(db.UpdateProdCostPrice(it.prodID, it.prodItemID, 0, it.p.costPrice, L"自动同步", L"", today,
                                    L"初始化成本价 同步" + Sync(it.clientNo)),
             L"UpdateProdCostPrice");
        PriceLogs(it.prodID, it.prodItemID, L"");
        (void)prod;
    }

    // The sent stock is not taken over: an item already here keeps its own count, unless its
    // status is "0". Code, prices, limits and status are replaced, and ledger entries are added
    // only for prices that really changed. The item's prices are then copied to the product, so
    // after several items the last one decides.
    void UpdateItem(const ProdRecord& prod, const ItemRecord& it)
    {
        // Has to be read before the UPDATE below, or the old prices would equal the new ones and
        // no change would be logged.
        const Prices old = Stored(L"SELECT CurStock,SalePrice,WholeSalePrice,InPrice,CostPrice FROM T_ProdItem "
                                  L"WHERE ProdItemID=?",
                                  it.prodItemID);
        db.ExecBound(L"UPDATE T_ProdItem SET ProdItemCode=?,SearchCode=?,SKUID=?,SKUVal=?,InPrice=?,SalePrice=?,"
                     L"CostPrice=?,WholeSalePrice=?,HightStock=?,LowStock=?,Remark=?,UpdateDate=?,ProdSup=?,Status=? "
                     L"WHERE ProdItemID=?",
                     {it.prodItemCode, it.searchCode, it.skuID, it.skuVal, it.p.inPrice, it.p.salePrice,
                      it.p.costPrice, it.p.wholeSalePrice, it.p.hightStock, it.p.lowStock, it.remark, now, it.prodSup,
                      it.status, it.prodItemID});
        Need(db.SaveProdSKU(it.prodItemID, it.skuVal), L"SaveProdSKU");
        if (it.status == L"0") {
            // Deleted on its origin, which emptied the item and summed its
            // product's stock over the items left.
            db.ExecBound(L"UPDATE T_ProdItem SET CurStock=0 WHERE ProdItemID=?", {it.prodItemID});
            // The item's status was already set to "0" above, so the sum leaves it out: live items
            // of 5 and 3 beside a deleted one give 8. IFNULL gives 0 when no live item is left.
            db.ExecBound(L"UPDATE T_Prod SET CurStock=(SELECT IFNULL(SUM(CurStock),0) FROM T_ProdItem WHERE ProdID=? "
                         L"AND Status='1') WHERE ProdID=?",
                         {prod.prodID, prod.prodID});
        }
        // The base unit takes this item's prices, so here too the last item applied wins.
        UnitPrices(prod.prodID, prod.unitID, it.p);
        // The item row has its new cost by now in either case; the test only decides whether the
        // cost ledger gets an entry.
        if (Differs(old.costPrice, it.p.costPrice, 0.0001)) {
            CString remark;
            remark.Format(L"从[%0.2lf]调整为[%0.2lf] 同步操作:%s %s ", old.costPrice, it.p.costPrice, user.GetString(),
                          it.clientNo.GetString());
            Need(db.UpdateProdCostPrice(prod.prodID, it.prodItemID, 0, it.p.costPrice, L"自动同步", L"", today, remark),
                 L"UpdateProdCostPrice");
        }
        if (Differs(old.salePrice, it.p.salePrice, 0.0001))
            db.InsertProdPriceLog(prod.prodID, it.prodItemID, L"自动同步零售价", L"", L"", L"");
        if (Differs(old.wholeSalePrice, it.p.wholeSalePrice, 0.0000001))
            db.InsertProdPriceLog(prod.prodID, it.prodItemID, L"自动同步批发价", L"", L"", L"");
        if (Differs(old.inPrice, it.p.inPrice, 0.0000001))
            db.InsertProdPriceLog(prod.prodID, it.prodItemID, L"自动同步进货价", L"", L"", L"");
        db.ExecBound(L"UPDATE T_Prod SET ProdCode=?,InPrice=?,SalePrice=?,WholeSalePrice=?,CostPrice=? WHERE ProdID=?",
                     {prod.prodCode, it.p.inPrice, it.p.salePrice, it.p.wholeSalePrice, it.p.costPrice, prod.prodID});
        // The check mark is kept empty on a product with items, as NewWithItems inserts it.
        db.ExecBound(L"UPDATE T_Prod SET CheckStock='' WHERE ProdID=?", {prod.prodID});
    }

    // Looks by item id alone, the same condition UpdateItem uses in its WHERE.
    bool ItemExists(const CString& itemID)
    {
        return Count(L"SELECT COUNT(*) FROM T_ProdItem WHERE ProdItemID=?", {itemID}) > 0;
    }

    // Only the host passes a change on, under the received key. Call it after the rows are
    // written. An empty item id stands for a product without items.
    void Announce(const CString& prodID, const CString& itemID)
    {
        if (host) CVelDataCommon::MakeProdFile(prodID, itemID, 1, dataKey);
    }

    // Inserts the product first, then its items, and last sets the product's prices and stock from
    // them, since the stock can only be summed once the items are stored.
    void NewWithItems(const ProdRecord& r, const CString& name)
    {
        // Without an array of items the product is not inserted at all.
        if (!r.itemsArray) return;
        // Its picture is kept under its id, when it has one.
        db.ExecBound(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,TypeFlag,ClientNo,"
                     L"InPrice,SalePrice,CostPrice,WholeSalePrice,InitStock,CurStock,HightStock,LowStock,CheckStock,"
                     L"Remark,Status,Img,CreateDate,UpdateDate,ProdSup) "
                     L"VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'',?,'1',?,?,?,?)",
                     {r.prodID, r.prodCode, name, r.searchCode, r.typeID, r.unitID, r.skuID, r.typeFlag, r.clientNo,
                      r.p.inPrice, r.p.salePrice, r.p.costPrice, r.p.wholeSalePrice, r.p.curStock, r.p.curStock,
                      r.p.hightStock, r.p.lowStock, r.remark, r.img.IsEmpty() ? CString() : r.prodID, now, now,
                      r.prodSup});
        // Comes before the loop because UpdateItem only updates the base unit row and needs it to
        // be there.
        BaseUnit(r);
        const ItemRecord* last = nullptr;
        for (const ItemRecord& it : r.items) {
            // An item this machine already holds is brought up to date, not
            // inserted a second time.
            if (ItemExists(it.prodItemID))
                UpdateItem(r, it);
            else
                InsertItem(r, it, false);
            Announce(r.prodID, it.prodItemID);
            last = &it;
        }
        // Summed from the stored rows and not taken from the packet, because an item already here
        // keeps its own stock. If the packet says 10 for such an item but 7 is stored, 7 is
        // counted.
        const double total = Sum(L" SELECT SUM(CurStock) AS CurStock FROM T_ProdItem WHERE ProdID=? AND Status='1'",
                                 {r.prodID});
        // The product's own cost is the sender's, not its last item's. Its
        // code is the one inserted above (and restated by an item brought
        // up to date): left out, the update does not go through the search
        // words' trigger.
        const Prices p = last ? last->p : Prices();
        // With items sold at 10 and then 12, the product shows 12.
        db.ExecBound(L"UPDATE T_Prod SET InPrice=?,SalePrice=?,WholeSalePrice=?,CostPrice=?,CurStock=? WHERE ProdID=?",
                     {p.inPrice, p.salePrice, p.wholeSalePrice, r.p.costPrice, total, r.prodID});
    }

    // The cost is stored as sent, 0 too: the sending shop keeps it so, and
    // the opening stock is valued with it in both ledgers.
    void NewPlain(const ProdRecord& r, const CString& name)
    {
        // The sent stock fills both InitStock and CurStock, hence the value bound twice.
        db.ExecBound(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,TypeFlag,ClientNo,"
                     L"InPrice,SalePrice,CostPrice,WholeSalePrice,LowSalePrice,InitStock,CurStock,HightStock,LowStock,"
                     L"CheckStock,Remark,Status,Img,CreateDate,UpdateDate,ProdSup) "
                     L"VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                     {r.prodID, r.prodCode, name, r.searchCode, r.typeID, r.unitID, r.skuID, r.typeFlag, r.clientNo,
                      r.p.inPrice, r.p.salePrice, r.p.costPrice, r.p.wholeSalePrice, r.p.lowSalePrice, r.p.curStock,
                      r.p.curStock, r.p.hightStock, r.p.lowStock, r.checkStock, r.remark, r.status, r.img, now, now,
                      r.prodSup});
        BaseUnit(r);
        const CString u = L" 同步操作:" + user;
        // The opening entries carry an empty item id, which marks them as belonging to the product
        // itself. They repeat the stock and cost just inserted, so ledger and row agree.
        Need(db.InsertProdStock(r.prodID, L"", L"自动同步", L"", today, L"初始化库存 同步" + u, r.p.curStock,
                                r.p.costPrice),
             L"InsertProdStock");
        Need(db.UpdateProdCostPrice(r.prodID, L"", 0, r.p.costPrice, L"自动同步", L"", today, L"初始化成本价" + u),
             L"UpdateProdCostPrice");
        PriceLogs(r.prodID, L"", L"");
        Announce(r.prodID, L"");
    }

    // Brings a product without items up to date. The stock, unit and picture held here are not
    // overwritten by the sent ones. The name is the one settled in Apply, which may carry a
    // suffix.
    void ExistingPlain(const ProdRecord& r, const CString& name)
    {
        // Read before the UPDATE, which would otherwise hide the old prices that the comparisons
        // below need.
        const Prices old =
            Stored(L"SELECT CurStock,SalePrice,WholeSalePrice,InPrice,CostPrice FROM T_Prod WHERE ProdID=?", r.prodID);
        db.ExecBound(L"UPDATE T_Prod SET ProdCode=?,ProdName=?,SearchCode=?,TypeID=?,SKUID=?,InPrice=?,SalePrice=?,"
                     L"CostPrice=?,WholeSalePrice=?,HightStock=?,LowStock=?,CheckStock=?,Remark=?,Status=?,"
                     L"UpdateDate=?,ProdSup=?,TypeFlag=? WHERE ProdID=?",
                     {r.prodCode, name, r.searchCode, r.typeID, r.skuID, r.p.inPrice, r.p.salePrice, r.p.costPrice,
                      r.p.wholeSalePrice, r.p.hightStock, r.p.lowStock, r.checkStock, r.remark, r.status, now,
                      r.prodSup, r.typeFlag, r.prodID});
        // Deleted on its origin, which emptied its stock.
        if (r.status == L"0") db.ExecBound(L"UPDATE T_Prod SET CurStock=0 WHERE ProdID=?", {r.prodID});
        UnitPrices(r.prodID, r.unitID, r.p);
        // A resent packet with the same cost adds no second entry to the cost ledger.
        if (Differs(old.costPrice, r.p.costPrice, 0.00000001)) {
            CString remark;
            remark.Format(L"从[%s]调整为[%s] 同步操作:%s %s", Price(old.costPrice).GetString(),
                          Price(r.p.costPrice).GetString(), user.GetString(), r.clientNo.GetString());
            Need(db.UpdateProdCostPrice(r.prodID, L"", 0, r.p.costPrice, L"自动同步", L"", today, remark),
                 L"UpdateProdCostPrice");
        }
        // Pairs each old price with the new one and its log kind, so that one loop handles all
        // three. Unlike UpdateItem, these entries record both prices.
        const struct {
            double o, n;
            LPCTSTR kind;
        } prices[] = {{old.salePrice, r.p.salePrice, L"自动同步零售价"},
                      {old.wholeSalePrice, r.p.wholeSalePrice, L"自动同步批发价"},
                      {old.inPrice, r.p.inPrice, L"自动同步进货价"}};
        for (const auto& x : prices) {
            // From 5 to 5.5 is logged; an unchanged price, or one off by rounding alone, is
            // skipped.
            if (!Differs(x.o, x.n, 0.0000001)) continue;
            CString remark;
            remark.Format(L"从[%s]调整为[%s]  同步操作:%s %s", Price(x.o).GetString(), Price(x.n).GetString(),
                          user.GetString(), r.clientNo.GetString());
            db.InsertProdPriceLog(r.prodID, L"", x.kind, Price(x.o), Price(x.n), remark);
        }
        Announce(r.prodID, L"");
    }

    // Updates the items held here and inserts the others. Items missing from the packet are left
    // as they are, since removal comes only through a status or a delete packet.
    void ExistingWithItems(const ProdRecord& r)
    {
        // When the items came as text none is touched, though Apply may already have updated the
        // product's code, name, search code and status.
        if (r.itemsText) return;
        for (const ItemRecord& it : r.items) {
            if (ItemExists(it.prodItemID)) {
                UpdateItem(r, it);
            } else {
                InsertItem(r, it, true);
            }
            Announce(r.prodID, it.prodItemID);
        }
    }

    // Whether the product is here, and whether its code, name, search code
    // and status are already the sent ones (as texts; NULL is never).
    std::pair<bool, bool> Held(const ProdRecord& r)
    {
        bool exists = false, same = true;
        CppSQLite3Query q =
            db.QueryBound(L"SELECT ProdCode,ProdName,SearchCode,Status FROM T_Prod WHERE ProdID=?", {r.prodID});
        for (; !q.eof(); q.nextRow()) {
            exists = true;
            // Must stay in the column order of the SELECT above, as both are walked with the same
            // index.
            const CString* sent[] = {&r.prodCode, &r.prodName, &r.searchCode, &r.status};
            // NULL needs its own test: it would be read as an empty text and pass as equal to an
            // empty sent value.
            for (int i = 0; i < 4; ++i) same = same && !q.fieldIsNull(i) && *sent[i] == q.getStringField(i, L"");
        }
        // With no row, same is still true from its start value, so it counts only together with
        // exists.
        return {exists, exists && same};
    }

    // The order matters: Held runs before anything is written, so exists tells what was here
    // before this packet. A held product with a SKU id leaves early, before the name check.
    void Apply(const ProdRecord& r)
    {
        // The update of a product not here, or of one that holds these texts
        // already, changes nothing: left out, as it goes through the search
        // words' trigger.
        const auto [exists, same] = Held(r);
        if (exists && !same)
            db.ExecBound(L"UPDATE T_Prod SET ProdCode=?,ProdName=?,SearchCode=?,Status=? WHERE ProdID=?",
                         {r.prodCode, r.prodName, r.searchCode, r.status, r.prodID});
        // Items added to a product held here keep its name: no look-up of
        // another product by that name.
        if (exists && !r.skuID.IsEmpty()) {
            ExistingWithItems(r);
            return;
        }
        CString name = r.prodName;
        // Another product with the same name makes this one get its client number added: "Tea"
        // from client 02 becomes "Tea-02". The product's own row is excluded, so its own name is
        // no clash.
        if (Count(L"SELECT COUNT(*) AS Count FROM T_Prod WHERE ProdName=? AND ProdID<>?", {r.prodName, r.prodID}) > 0)
            name = r.prodName + L"-" + r.clientNo;
        // A product with a SKU id that is already here has returned above, so the else branch only
        // meets new ones.
        if (r.skuID.IsEmpty()) {
            if (exists)
                ExistingPlain(r, name);
            else
                NewPlain(r, name);
        } else {
            NewWithItems(r, name);
        }
    }
};

} // namespace

} // namespace vel::prodsync

// Returns 1 when the packet was applied or needed nothing, 0 when an entry failed or an exception
// was caught. A packet is either a list of removals or a list of products, never both.
int vel::prodsync::ApplyProdData(const ProdData& d, const CString& dataKey)
{
    try {
        // Only the value "1" makes this machine a client; an unset value counts as host.
        const bool host = CUtil::GetMemoryValue(L"_ISCLIENT") != L"1";
        if (!d.isArray) return 1;
        // A packet whose key equals the one held under _DATAKEY_ is not applied, but still
        // reported as done.
        if (dataKey == CUtil::GetDataKey(L"_DATAKEY_")) return 1;
        Run run{*CDBAdapter::GetInstance(), host, CUtil::GetCurDateTimeString(), CString(),
                CUtil::GetMemoryValue(L"_CURUSERNAME"), dataKey};
        // Taken from now, not from a second clock reading, so both name the same day even around
        // midnight. A time starting 2024-05-06 gives just that date.
        run.today = run.now.Left(10);
        if (d.del) {
            for (const DeleteEntry& e : d.deletes) {
                // The removal itself announces it on the host, under the
                // received key: one delete packet per entry.
                const int ok = e.prodItemID.IsEmpty() ? CVelDataCommon::DeleteProd(e.prodID, dataKey)
                                                      : CVelDataCommon::DeleteProdItem(e.prodID, e.prodItemID, dataKey);
                // The first removal that fails ends the packet; the entries after it are not
                // tried.
                if (!ok) {
                    CSuperLog::WriteLog(L"UpdateProdByJson-->" + e.prodID + L" " + e.prodItemID, 1, true);
                    return 0;
                }
            }
            return 1;
        }
        for (const ProdRecord& r : d.prods) run.Apply(r);
        return 1;
    } catch (CppSQLite3Exception& e) {
        // The SQLite wrapper's exception gives its text through errorMessage and not what, so it
        // has its own handler. Both handlers lead to the return of 0 below.
        CSuperLog::WriteLog(CString(L"UPDATEPRODJSON ERROR!----->") + e.errorMessage(), 1, true);
    } catch (std::exception& e) {
        CSuperLog::WriteLog(CString(L"UPDATEPRODJSON ERROR!----->") + CString(std::string(e.what())), 1, true);
    }
    return 0;
}

// Reads the whole packet into records before anything is applied, so JSON that cannot be parsed is
// refused with no table changed. The array and key tests come first, which spares parsing a packet
// that would be skipped anyway.
int CVelDataCommon::UpdateProdByJson(int iDelete, CString strDataKey, Json::Value data)
{
    vel::prodsync::ProdData d;
    try {
        if (!data.isArray()) return 1;
        if (strDataKey == CUtil::GetDataKey(L"_DATAKEY_")) return 1;
        d = vel::prodsync::ParseProdData(iDelete, data);
    } catch (std::exception& e) {
        CSuperLog::WriteLog(CString(L"UPDATEPRODJSON ERROR!----->") + CString(std::string(e.what())), 1, true);
        return 0;
    }
    return vel::prodsync::ApplyProdData(d, strDataKey);
}
