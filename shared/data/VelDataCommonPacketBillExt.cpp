// Packets of the bills that carry extension values: sale and purchase bills,
// sale and purchase orders.
#include "VelDataCommonPacket.h"

#include "VelDataCommon.h"

using namespace vel::packet;

namespace {

// Describes four bill kinds as tables of queries and labels and passes them to WriteBill, which
// does the reading and writing. Each query has one parameter, the bill number, and WriteBill binds
// nothing else. The lists are read first, then the header row, and the packet is written; sale and
// purchase bills are then followed by a packet for their receipt, if they have one. A missing
// header row gives 0 and no packet.
const BillKind kVelDataCommonPacketBillExtSaleBill = {
    L"SALEBILL", L"SALEBILL", L"SELECT * FROM T_Sale WHERE BillCode=? ",
    L"SELECT a.*,b.UnitName as ShowUnitName FROM T_SaleList a left join T_Unit b on a.SaleShowUnitCode=b.UnitID "
    L"WHERE SaleBillCode=?",
    true, L"SELECT AccountName,RecAmount,AccountID,BalanceAmount FROM T_Receipts WHERE BillCode=? AND BillType=1",
    L"SELECT RecCode FROM T_ReceiptsMain WHERE BillCode=? AND BillType=1", L"销售单",
    L"SELECT * FROM T_ReceiptsMain WHERE RecCode=(SELECT RecCode FROM T_ReceiptsMain WHERE BillCode=? AND BillType=1)"};

// BillType 2 picks the payments here and 1 the sale receipts above; the three money queries of a
// kind must agree on it, or RecData and the receipt packet would speak of different records.
const BillKind kVelDataCommonPacketBillExtPurBill = {
    L"PURBILL", L"PURBILL", L"SELECT * FROM T_Purchase WHERE BillCode=? ",
    L"SELECT * FROM T_PurchaseList WHERE PurBillCode=?", false,
    L"SELECT AccountName,RecAmount,AccountID FROM T_Receipts WHERE BillCode=? AND BillType=2",
    L"SELECT RecCode FROM T_ReceiptsMain WHERE BillCode=? AND BillType=2", L"进货单",
    L"SELECT * FROM T_ReceiptsMain WHERE RecCode=(SELECT RecCode FROM T_ReceiptsMain WHERE BillCode=? AND BillType=2)"};

const BillKind kSaleOrder = {
    L"SALEORDER", L"SALEORDER", L"SELECT * FROM T_SaleOrderMain WHERE BillCode=? ",
    // By the order's id, which its lines are found by; their number has no
    // index and a shop's order lines were read whole for every packet.
    L"SELECT * FROM T_SaleOrderItem WHERE OrderID=(SELECT OrderID FROM T_SaleOrderMain WHERE BillCode=?)", true,
    L"SELECT AccountName,RecAmount,AccountID,BalanceAmount FROM T_Receipts WHERE BillCode=? AND BillType=17",
    nullptr, L"销售订单"};

// With no receipt query the money rows go along as RecData, but no receipt packet follows.
const BillKind kPurOrder = {
    L"PURORDER", L"PURORDER", L"SELECT * FROM T_PurOrderMain WHERE BillCode=? ",
    L"SELECT * FROM T_PurOrderItem WHERE PurBillCode=?", false,
    L"SELECT AccountName,RecAmount,AccountID,BalanceAmount FROM T_Receipts WHERE BillCode=? AND BillType=18",
    nullptr, L"采购订单"};

} // namespace

// The bill number is a copy on purpose of use: WriteBill takes it by reference and empties the
// path first, so a caller may pass one string for both.
int CVelDataCommon::MakeSaleBillFile(CString strBillCode, CString& strPath, int iNotify, CString strDataKey,
                                     int iIsNew)
{
    // Sent as text, which lets WriteBill keep to its way without a JSON tree. It replaces a header
    // column of the same name.
    return WriteBill(kVelDataCommonPacketBillExtSaleBill, strBillCode, strPath, iNotify, strDataKey,
                     [&](Json::Value& data) { data["IsNew"] = iIsNew ? "1" : "0"; });
}

int CVelDataCommon::MakeSaleBillFile(CString strBillCode, int iNotify, CString strDataKey, int iIsNew)
{
    CString path;
    return MakeSaleBillFile(strBillCode, path, iNotify, strDataKey, iIsNew);
}

int CVelDataCommon::MakePurBillFile(CString strBillCode, CString& strPath, int iNotify, CString strDataKey)
{
    // With iNotify 0 a notice can still be posted, because the receipt packet that follows asks
    // for its own.
    return WriteBill(kVelDataCommonPacketBillExtPurBill, strBillCode, strPath, iNotify, strDataKey, nullptr);
}

int CVelDataCommon::MakePurBillFile(CString strBillCode, int iNotify, CString strDataKey)
{
    CString path;
    return MakePurBillFile(strBillCode, path, iNotify, strDataKey);
}

int CVelDataCommon::MakeSaleOrderFile(CString strBillCode, CString& strPath, int iNotify, CString strDataKey)
{
    return WriteBill(kSaleOrder, strBillCode, strPath, iNotify, strDataKey, nullptr);
}

int CVelDataCommon::MakeSaleOrderFile(CString strBillCode, int iNotify, CString strDataKey)
{
    CString path;
    return MakeSaleOrderFile(strBillCode, path, iNotify, strDataKey);
}

int CVelDataCommon::MakePurOrderFile(CString strBillCode, CString& strPath, int iNotify, CString strDataKey)
{
    return WriteBill(kPurOrder, strBillCode, strPath, iNotify, strDataKey, nullptr);
}

int CVelDataCommon::MakePurOrderFile(CString strBillCode, int iNotify, CString strDataKey)
{
    CString path;
    return MakePurOrderFile(strBillCode, path, iNotify, strDataKey);
}
