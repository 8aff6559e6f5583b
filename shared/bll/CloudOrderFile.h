// The reader of a received cloud order file: the members another shop's
// program wrote, checked and turned into the order's values, before and
// apart from storing them (CVelDataCommon::SaveCloudOrder), so that any text
// a peer sends can be read without a database.
#pragma once

#include "afx.h"

#include <json/json.h>

#include <string>
#include <vector>

namespace vel::cloudorder {

struct ReceivedLine {
    CString prodID, prodItemID, prodName, prodCode, prodProperty, skuVal, unitName;
    double count = 0, price = 0, amount = 0;
    CString skuVals[8];
    CString secUnitID, secUnitName, addAmount, freeAmount, leaveAmount, startDate, endDate, remark;
};

struct ReceivedCustomer {
    CString code, name, tel, addr, email, postCode, birthDay, qq, vipCard, remark;
};

struct ReceivedOrder {
    CString key, fileKey, orderCode, orderDate, cloudID, shopName, toCloudID, toShopName, companyName, companyCode,
        sendAddr, remark;
    double amount = 0, count = 0;
    std::vector<ReceivedLine> lines;
    bool hasCustomer = false;
    ReceivedCustomer customer;
};

// The order key of a file (its "OrderKey"); false with the reason when the
// file is no object, its "BillItem" is there but no array, or the key is no
// text.
bool ReadCloudOrderKey(const Json::Value& file, CString& key, CString& why);
// The whole order: texts as texts, numbers finite ("ProdCount" and the
// amounts; an absent one reads 0, one that does not read as a number refuses
// the file), a line without "ProdAmount" priced at count times price to the
// cent, "ProdProperty" made an object under the current SKU template's names
// (SKUVAL) unless it is one, and the first "CustInfo" row. False with the
// reason when any of it is no order of ours; the order is left empty then.
bool ReadCloudOrder(const Json::Value& file, ReceivedOrder& order, CString& why);
// The same from the file's bytes (UTF-8 JSON, a byte-order mark allowed).
bool ReadCloudOrderText(const std::string& bytes, ReceivedOrder& order, CString& why);

// The order service's list of changed files: an object with the text
// "searchTime" and the array "contents", whose entries are kept as listed
// (an entry that is no object stays, with no texts). False with the reason
// for any other reply; nothing is given out then.
struct OrderFileList {
    CString searchTime;
    Json::Value contents{Json::arrayValue};
};
bool ReadCloudOrderList(const CString& reply, OrderFileList& list, CString& why);
// A text member of a listed entry; "" for one missing or of another kind.
CString ListedText(const Json::Value& entry, const char* name);

} // namespace vel::cloudorder
