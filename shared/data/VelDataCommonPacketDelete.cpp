// Delete packets (the key by which the other machines find their copy) and
// the closing of orders. None of them reads the database.
#include "VelDataCommonPacket.h"

#include "VelDataCommon.h"

using namespace vel::packet;

namespace {

// {member: key} under the kind's name; the key is also the key part.
int WriteKeyPacket(LPCTSTR dataType, LPCTSTR aud, LPCTSTR label, LPCTSTR member, const CString& key, bool notify,
                   const CString& strDataKey, const CString& failure)
{
    Json::Value data(Json::objectValue);
    // With member CustCode and key C01 the data is one object whose CustCode is C01. The member's
    // name differs between kinds, so renaming one also changes what the reader of that packet has
    // to look for.
    data[U8(member)] = U8(key);
    if (WritePacket(dataType, aud, label, key, data, strDataKey, notify).IsEmpty()) {
        Log(failure);
        return 0;
    }
    return 1;
}

// Fixes the operation to "D" and composes the log text beforehand, though it is used only on
// failure: writer MakeDelCustFile and key C01 give "MakeDelCustFile ERROR  C01".
int WriteDelete(LPCTSTR dataType, LPCTSTR label, LPCTSTR member, const CString& key, bool notify,
                const CString& strDataKey, LPCTSTR writer)
{
    return WriteKeyPacket(dataType, L"D", label, member, key, notify, strDataKey,
                          CString(writer) + L" ERROR  " + key);
}

} // namespace

// Without an iNotify parameter notify is fixed on; the delete methods that take one pass on any
// nonzero value as true.
int CVelDataCommon::MakeDelCustFile(CString strCustCode, CString strDataKey)
{
    return WriteDelete(L"CUST", L"CUST", L"CustCode", strCustCode, true, strDataKey, L"MakeDelCustFile");
}

// Despite its name this sends the bill's deletion, not its contents: the packet carries the
// operation "D" and the bill's code.
int CVelDataCommon::MakeSaleBILL(CString strBillCode, CString strDataKey)
{
    return WriteDelete(L"SALE", L"SALE", L"BillCode", strBillCode, true, strDataKey, L"MakeSaleBILL");
}

int CVelDataCommon::MakePURBILL(CString strBillCode, CString strDataKey)
{
    return WriteDelete(L"PUR", L"PUR", L"BillCode", strBillCode, true, strDataKey, L"MakePURBILL");
}

int CVelDataCommon::MakeDelRecFile(CString strRecCode, CString strDataKey)
{
    // The receipt's code travels under the member BillCode, not RecCode.
    return WriteDelete(L"REC", L"REC", L"BillCode", strRecCode, true, strDataKey, L"MakeDelRecFile");
}

int CVelDataCommon::MakeSALEORDERBILL(CString strFileKey, CString strDataKey)
{
    // The file key is sent as BillCode here, while the packet that closes a sale order names it
    // FileKey.
    return WriteDelete(L"SALEORDER", L"SALEORDER", L"BillCode", strFileKey, true, strDataKey, L"MakeSALEORDERBILL");
}

int CVelDataCommon::MakePURORDERBILL(CString strFileKey, CString strDataKey)
{
    return WriteDelete(L"PURORDER", L"PURORDER", L"BillCode", strFileKey, true, strDataKey, L"MakePURORDERBILL");
}

int CVelDataCommon::MakeSALEOFFERBILL(CString strFileKey, CString strDataKey)
{
    return WriteDelete(L"SALEOFFER", L"SALEOFFER", L"BillCode", strFileKey, true, strDataKey, L"MakeSALEOFFERBILL");
}

int CVelDataCommon::MakeDelAccountFile(CString strAccID, CString strDataKey)
{
    return WriteDelete(L"ACCOUNT", L"ACCOUNT", L"AccID", strAccID, true, strDataKey, L"MakeDelAccountFile");
}

// Uses the type and label of MakeEmpDataFile with "D" in place of "U". The ID enters no SQL
// statement, so the integer check made there is not needed, and no separate AEMPPRIV packet is
// sent.
int CVelDataCommon::MakeDelEmpDataFile(CString strUserID, CString strDataKey)
{
    return WriteDelete(L"AEMPDATA", L"AEMPDATA", L"ID", strUserID, true, strDataKey, L"MakeDelEmpDataFile");
}

int CVelDataCommon::MakeDelTypeFile(CString strProdTypeID, int iNotify, CString strDataKey)
{
    // Data type and label differ by a leading A, so neither can stand in for the other.
    return WriteDelete(L"PRODTYPE", L"APRODTYPE", L"ProdTypeID", strProdTypeID, iNotify != 0, strDataKey,
                       L"MakeDelTypeFile");
}

int CVelDataCommon::MakeDelUnitFile(CString strUnitID, int iNotify, CString strDataKey)
{
    return WriteDelete(L"PRODUNIT", L"APRODUNIT", L"UnitID", strUnitID, iNotify != 0, strDataKey,
                       L"MakeDelUnitFile");
}

int CVelDataCommon::MakeDelStockChangeFile(CString strFileKey, int iNotify, CString strDataKey)
{
    return WriteDelete(L"STOCKCHANGE", L"STOCKCHANGE", L"FileKey", strFileKey, iNotify != 0, strDataKey,
                       L"MakeDelStockChangeFile");
}

int CVelDataCommon::MakeDelProjectFile(CString strID, int iNotify, CString strDataKey)
{
    return WriteDelete(L"PROJECT", L"APROJECT", L"ID", strID, iNotify != 0, strDataKey, L"MakeDelProjectFile");
}

int CVelDataCommon::MakeDelServiceItemFile(CString strID, int iNotify, CString strDataKey)
{
    // Type and label match those of MakeServiceItemFile, but the key is named ID, whereas the
    // column it is read by there is ServiceID.
    return WriteDelete(L"SERITEM", L"ASERITEM", L"ID", strID, iNotify != 0, strDataKey, L"MakeDelServiceItemFile");
}

int CVelDataCommon::MakeDelSerCardFile(CString strID, int iNotify, CString strDataKey)
{
    // Here too the member is ID, although MakeSerCardFile selects the card by CSCID.
    return WriteDelete(L"SERCARD", L"ASERCARD", L"ID", strID, iNotify != 0, strDataKey, L"MakeDelSerCardFile");
}

int CVelDataCommon::MakeDelSerRecordFile(CString strID, int iNotify, CString strDataKey)
{
    return WriteDelete(L"SERRECORD", L"SERRECORD", L"ID", strID, iNotify != 0, strDataKey, L"MakeDelSerRecordFile");
}

// A product is named by two IDs, which the single member of WriteKeyPacket cannot hold, so the
// data is built here: an array of one object that also repeats the data key.
int CVelDataCommon::MakeDelProdFile(CString strProdID, CString strProdItemID, int iNotify, CString strDataKey)
{
    Json::Value prod(Json::objectValue);
    prod["ProdID"] = U8(strProdID);
    prod["ProdItemID"] = U8(strProdItemID);
    prod["DataKey"] = U8(strDataKey);
    Json::Value data(Json::arrayValue);
    data.append(prod);
    // The two IDs are joined without a separator: P1 and I2 give the key P1I2, and an empty item
    // ID leaves P1 alone. The object's members keep them apart.
    if (WritePacket(L"PROD", L"D", L"PROD", strProdID + strProdItemID, data, strDataKey, iNotify != 0).IsEmpty()) {
        Log(L"MakeDelProdFile ERROR  " + strProdID + strProdItemID);
        return 0;
    }
    return 1;
}

// Closing goes out as an update, "U", and therefore calls WriteKeyPacket directly; WriteDelete
// would mark the order as deleted.
int CVelDataCommon::MakePurOrderClosedFile(CString strFileKey, CString strDataKey)
{
    return WriteKeyPacket(L"PURORDERCLOSED", L"U", L"PURORDERCLOSED", L"FileKey", strFileKey, true, strDataKey,
                          L"WRITE C DATA ERROE");
}

// The type SALEORDERCLOSED keeps this packet distinct from the SALEORDER deletion, even when both
// carry the same file key.
int CVelDataCommon::MakeSaleOrderClosedFile(CString strFileKey, CString strDataKey)
{
    return WriteKeyPacket(L"SALEORDERCLOSED", L"U", L"SALEORDERCLOSED", L"FileKey", strFileKey, true, strDataKey,
                          L"WRITE C DATA ERROE");
}
