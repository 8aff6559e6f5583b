// The Data of a received product packet read into plain values, so that a
// packet is refused whole before any row is written.
#pragma once

#include "PacketFields.h"

#include <vector>

namespace vel::prodsync {

struct Prices {
    double inPrice = 0, salePrice = 0, wholeSalePrice = 0, lowSalePrice = 0, costPrice = 0;
    double curStock = 0, hightStock = 0, lowStock = 0;
};

struct ItemRecord {
    CString prodID, prodItemID, prodItemCode, prodItemName, searchCode, skuID, skuVal, checkStock, remark, status,
        img, clientNo, prodSup;
    Prices p;
};

struct ProdRecord {
    CString prodID, prodCode, prodName, searchCode, typeID, unitID, skuID, checkStock, remark, status, img,
        clientNo, prodSup, typeFlag;
    Prices p;
    bool itemsArray = false;  // SKUVal is an array
    bool itemsText = false;   // SKUVal is missing, null or text
    std::vector<ItemRecord> items;
};

struct DeleteEntry {
    CString prodID, prodItemID;
};

struct ProdData {
    bool isArray = false;
    bool del = false;
    std::vector<ProdRecord> prods;   // skipped objects are left out
    std::vector<DeleteEntry> deletes; // up to the first entry without ProdID
};

// Refusal when a member cannot be read.
ProdData ParseProdData(int iDelete, const Json::Value& data);

// Applies what ParseProdData read, as CVelDataCommon::UpdateProdByJson does
// with the packet's Data: 1 done (or nothing to do), 0 failed (logged).
int ApplyProdData(const ProdData& d, const CString& dataKey);

} // namespace vel::prodsync
