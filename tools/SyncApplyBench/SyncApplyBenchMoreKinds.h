// The rest of what travels between machines, written on the client of the
// applying benchmark after its main mix: rounds of about fifty packets, each
// round made through the program's own saves and writers as the windows
// make them (the base rows a window would enter are written straight into
// their tables, then sent). Every round keys its records apart from the
// others, so any number of rounds can be written into one shop.
#pragma once

#include "AccountBLL.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "ProductBLL.h"
#include "SupplierBll.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelMainBLL.h"

#include <json/json.h>

#include <cstdio>

namespace vel::bench {

namespace moreKindsDetail {

inline bool MoreKindsFailed(const char* what, int round)
{
    std::fprintf(stderr, "round %d: %s failed\n", round, what);
    return false;
}

// The packet writers answer 1 when they wrote; the saves TRUE or a count.
inline bool MoreKindsWrote(int result) { return result > 0; }

} // namespace moreKindsDetail

// One round: a customer with a contact and a communication record, a
// supplier, an account and an item of spending, a setting, a period lock,
// an employee with privileges, a member card with its issue and a top-up,
// units and categories, a product sold in two units, moved to another
// category, assembled from a parts list, its cost set by hand; a field of
// the sale bill set up, a stock-out bill, money of the other kinds
// (spending, deposits both ways, a transfer), a sale order and its close,
// a purchase order and its close, a quotation; then deletions of the
// quotation, the stock bill, the top-up, the spending, the employee, a
// customer with its contacts, a unit and a category.
inline bool WriteMoreKindsRound(int r)
{
    using moreKindsDetail::MoreKindsFailed;
    using moreKindsDetail::MoreKindsWrote;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const auto exec = [&db](const CString& sql) { db.ExecDML(sql); };
    const auto key = [r](const wchar_t* prefix) {
        CString k;
        k.Format(L"%s%d", prefix, r);
        return k;
    };
    CCustomerBLL cust;
    CSupplierBll sup;
    CProductBLL prod;
    const CString accID = key(L"1"), accName = key(L"银行"), projID = key(L"2"), projName = key(L"杂费");
    const CString custCode = key(L"MC"), custName = key(L"常客"), supCode = key(L"MS"), supName = key(L"厂家");
    const CString goneCode = key(L"MX"), goneName = key(L"旧客"), userID = key(L"5");
    const CString unit = key(L"MU"), muUnit = key(L"MV"), goneUnit = key(L"MW");
    const CString type = key(L"MT"), newType = key(L"MY"), goneType = key(L"MZ"), prodID = key(L"MN");
    CString sql;

    // Base rows as their windows enter them, each sent.
    sql.Format(L"INSERT INTO T_Account(AccID,AccName,AccBankNo,CurName,InitAmount,CurAmount,Status) VALUES "
               L"(%s,'%s','62%s','人民币',1000,1000,0);"
               L"INSERT INTO T_Project(ID,ProjectName,AccountType) VALUES (%s,'%s','支出');"
               L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Tel,CurID,CurName) VALUES "
               L"(1,'%s','%s','ck','139%s','d6e0b5daab6546948ef7019caa4109ee','人民币'),"
               L"(2,'%s','%s','cj','','d6e0b5daab6546948ef7019caa4109ee','人民币'),"
               L"(1,'%s','%s','jk','','d6e0b5daab6546948ef7019caa4109ee','人民币');"
               L"INSERT INTO T_Contact(CompanyCode,CompanyName,ContactName,ContactPhone) VALUES "
               L"('%s','%s','张三','138'),('%s','%s','李四','137');"
               L"INSERT INTO T_Communicate(FileKey,CompanyCode,CompanyName,ComContent,ComDate,ContactID,ContactName,"
               L"ContactTel,Status) VALUES ('CM%s','%s','%s','回访','2024-05-02',0,'张三','',1);",
               accID.GetString(), accName.GetString(), accID.GetString(), projID.GetString(), projName.GetString(),
               custCode.GetString(), custName.GetString(), accID.GetString(), supCode.GetString(),
               supName.GetString(), goneCode.GetString(), goneName.GetString(), custCode.GetString(),
               custName.GetString(), goneCode.GetString(), goneName.GetString(), custCode.GetString(),
               custCode.GetString(), custName.GetString());
    exec(sql);
    if (!MoreKindsWrote(CVelDataCommon::MakeAccountFile(accID, L"")) ||
        !MoreKindsWrote(CVelDataCommon::MakeProjectFile(projID, 1, L"")))
        return MoreKindsFailed("account or item", r);
    for (const CString& code : {custCode, supCode, goneCode})
        if (!MoreKindsWrote(CVelDataCommon::MakeCustFile(code, 1, L""))) return MoreKindsFailed("partner", r);
    if (!MoreKindsWrote(CVelDataCommon::MakeCustContactFile(custCode, L"张三", 1, L"")) ||
        !MoreKindsWrote(CVelDataCommon::MakeCustCommFile(L"CM" + custCode, 1, L"")))
        return MoreKindsFailed("contact or communication", r);

    // A setting, a period lock long past, an employee and what it may do.
    const CString setting = key(L"店铺标语");
    if (!MoreKindsWrote(CVelDataCommon::MakeSysSetFile(L"", L"ShopSlogan", setting, 1, L"")))
        return MoreKindsFailed("setting", r);
    CString lockDate;
    lockDate.Format(L"%d-01-31", 1990 + r);
    exec(L"INSERT INTO T_MonthBalance(BillType,BalDate,Remark) VALUES (2,'" + lockDate + L"','结账')");
    if (!MoreKindsWrote(CVelDataCommon::MakeMonthBal(2, lockDate, 0, L""))) return MoreKindsFailed("period lock", r);
    sql.Format(L"INSERT INTO T_User(ID,UserName,Tel,IsUser) VALUES (%s,'员工%s','136',1);"
               L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (%s,'010101'),(%s,'010404');",
               userID.GetString(), userID.GetString(), userID.GetString(), userID.GetString());
    exec(sql);
    if (!MoreKindsWrote(CVelDataCommon::MakeEmpDataFile(userID, 1, L""))) return MoreKindsFailed("employee", r);
    exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (" + userID + L",'020101')");
    if (!MoreKindsWrote(CVelDataCommon::MakeEmpPrivDataFile(userID, 1, L"")))
        return MoreKindsFailed("privileges", r);

    // A member card, issued and topped up.
    const CString card = key(L"VK"), issue = key(L"OPA"), topUp = key(L"OPB");
    sql.Format(L"INSERT INTO T_VipCard(CardID,CustCode,CustName,CardNo,CardName,CardType,ShopName,PassWord,AddAmount,"
               L"LeaveAmount,UsedAmount,Status) VALUES ('%s','%s','%s','88%s','储值卡',1,'店','pw',0,0,0,1)",
               card.GetString(), custCode.GetString(), custName.GetString(), card.GetString());
    exec(sql);
    if (!MoreKindsWrote(CVelDataCommon::MakeWebVipCardFile(card, 1, L""))) return MoreKindsFailed("member card", r);
    Json::Value amounts(Json::objectValue);
    amounts["AddAmount"] = "100";
    amounts["FreeAmount"] = "10";
    if (!CVelDataCommon::SaveVipCardOpt(issue, custCode, card, L"老板", L"店", 0, L"2024-05-01", L"开卡", 1, 0, 0,
                                        Json::Value(Json::objectValue), 0, 1, 0) ||
        !MoreKindsWrote(CVelDataCommon::MakeWebVipOptFile(issue, 1, L"")) ||
        !CVelDataCommon::SaveVipCardOpt(topUp, custCode, card, L"老板", L"店", 2, L"2024-05-02", L"充值", 1, 0, 0,
                                        amounts, 0, 1, 100) ||
        !MoreKindsWrote(CVelDataCommon::MakeWebVipOptFile(topUp, 1, L"")))
        return MoreKindsFailed("card operation", r);

    // Units, categories and a product sold by the box and by the bottle.
    sql.Format(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('%s','箱%d'),('%s','瓶%d'),('%s','袋%d');"
               L"INSERT INTO T_ProdType(ProdTypeID,ProdTypeName,ParentID) VALUES ('%s','饮料%d','0'),"
               L"('%s','零食%d','0'),('%s','杂货%d','0');"
               L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,UnitID,SKUID,TypeFlag,InPrice,SalePrice,CostPrice,"
               L"CurStock,Status,TypeID) VALUES ('%s','C-%s','果汁%d','%s','',1,20,50,20,8,'1','%s');",
               unit.GetString(), r, muUnit.GetString(), r, goneUnit.GetString(), r, type.GetString(), r,
               newType.GetString(), r, goneType.GetString(), r, prodID.GetString(), prodID.GetString(), r,
               unit.GetString(), type.GetString());
    exec(sql);
    for (const CString& u : {unit, muUnit, goneUnit})
        if (!MoreKindsWrote(CVelDataCommon::MakeUnitFile(u, 1, L""))) return MoreKindsFailed("unit", r);
    for (const CString& t : {type, newType, goneType})
        if (!MoreKindsWrote(CVelDataCommon::MakeProdTypeFile(t, 1, L""))) return MoreKindsFailed("category", r);
    if (!MoreKindsWrote(CVelDataCommon::MakeProdFile(prodID, L"", 1, L""))) return MoreKindsFailed("product", r);
    if (!prod.SaveMultiUnit(L"", prodID, unit, unit, 0, 50, 0, 20, 1) ||
        !prod.SaveMultiUnit(L"", prodID, unit, muUnit, 1, 5, 4.5, 2, 0.1) ||
        !MoreKindsWrote(CVelDataCommon::MakeProdMuUnitFile(prodID, 1, L"")))
        return MoreKindsFailed("multiple units", r);
    if (!MoreKindsWrote(prod.MuChangeProdType(L"'" + prodID + L"'", newType)) ||
        !MoreKindsWrote(CVelDataCommon::MakeChangeProdType(L"'" + prodID + L"'", newType, 1, L"")))
        return MoreKindsFailed("category change", r);
    CStringArray parts;
    parts.Add(L"P1||2");
    if (!prod.SaveProdBom(prodID, L"", 0, parts) || !prod.AssembleProd(prodID, L"", 1, 3) ||
        !MoreKindsWrote(CVelDataCommon::MakeProdBomFile(prodID, L"", L"3", 1, L"")))
        return MoreKindsFailed("parts list", r);
    if (!prod.ChangeProdCostPrice(prodID, L"", 8.5, L"2024-05-04") ||
        !MoreKindsWrote(CVelDataCommon::MakeProdCostChangeFile(prodID, L"", 8.5, L"2024-05-04", L"")))
        return MoreKindsFailed("cost change", r);

    // A field of the sale bill set up (the save sends it).
    CVelMainBLL::GetBillExtendSetList(L"销售单");
    CString extendID;
    {
        CString q;
        q.Format(L"SELECT ExtendID FROM T_BillExtendSet WHERE BillType='销售单' ORDER BY FieldKey LIMIT 1 OFFSET "
                 L"(%d %% (SELECT COUNT(*) FROM T_BillExtendSet WHERE BillType='销售单'))",
                 r);
        CppSQLite3Query found = db.ExecQuery(q);
        if (!found.eof()) extendID = found.getStringField(0, L"");
    }
    if (extendID.IsEmpty() || !MoreKindsWrote(CVelMainBLL::UpdateBillExtendSet(extendID, L"数字", key(L"运费"),
                                                                              L"费用信息", L"2", L"启用")))
        return MoreKindsFailed("extension set-up", r);

    // A stock-out bill.
    CString stockKey = key(L"MSC");
    if (prod.SaveOtherStockItem(key(L"QTCK-"), L"P1", L"", L"2024-05-01", L"报废出库", L"坏了", L"1", L"", L"", -2, 10,
                                stockKey) <= 0 ||
        !MoreKindsWrote(CVelDataCommon::MakeStockChangeFile(stockKey, 1, L"")))
        return MoreKindsFailed("stock change", r);

    // Money of the other kinds; each save sends its receipt.
    CString account = accName, error;
    if (!CVelDataCommon::SaveBillReceipt(6, L"", L"", accName, projName, L"2024-05-02", L"车位", L"", 7.5) ||
        cust.ReceiveDeposit(custName, L"", L"0", L"", account, L"订金", L"2024-05-03", L"老板", 1, 50, 5) != 1 ||
        sup.PayDeposit(supName, L"", L"0", L"", accName, L"", L"2024-05-03", L"老板", 1, 40) != 1 ||
        !CVelDataCommon::SaveBillReceipt(14, L"", L"", accName, L"", L"2024-05-07", L"转出", L"", -12) ||
        !CVelDataCommon::SaveBillReceipt(13, L"", L"", L"现金", L"", L"2024-05-07", L"转入", L"", 12))
        return MoreKindsFailed("money", r);
    CString spending;
    {
        CppSQLite3Query found =
            db.ExecQuery(L"SELECT RecCode FROM T_ReceiptsMain WHERE BillType=6 ORDER BY ID DESC LIMIT 1");
        if (!found.eof()) spending = found.getStringField(0, L"");
    }

    // A sale order and a purchase order, both closed; a quotation.
    const CString orderCode = key(L"XSDD-M"), orderKey = key(L"MSO"), offerCode = key(L"BJD-M"),
                  offerKey = key(L"MOF"), purKey = key(L"MPO");
    const CString orderID = cust.InsertSaleOrderMain(orderCode, L"2024-05-11", custCode, custName, L"老板", L"备注",
                                                     L"addr", orderKey, 3, 120, 110, 0.9, 0, 0);
    cust.InsertSaleOrderItem(orderID, orderCode, custCode, custName, L"P2", L"货品2", L"", L"", L"个", L"个",
                             L"2024-05-11", L"", L"", L"R1", 1, 2, 2, 60, 60, 110, 55, 0.9);
    exec(L"UPDATE T_SaleOrderMain SET OrderCount=2 WHERE FileKey='" + orderKey + L"'");
    if (!MoreKindsWrote(CVelDataCommon::MakeSaleOrderFile(orderCode, 1, L""))) return MoreKindsFailed("sale order", r);
    const CString offerID = cust.InsertSaleOfferMain(offerCode, L"1", L"2024-05-12", custCode, custName, L"1", L"老板",
                                                     L"报价", L"addr", offerKey, 30, 30, 1);
    cust.InsertSaleOfferItem(offerID, offerCode, custCode, custName, L"P1", L"货品1", L"", L"", L"个", L"个",
                             L"2024-05-12", L"", L"", 1, 3, 3, 10, 10, 30);
    if (!MoreKindsWrote(CVelDataCommon::MakeSaleOfferFile(offerCode, 1, L""))) return MoreKindsFailed("quotation", r);
    const CString unitName = cust.GetUnitName(L"111");
    CString purCode;
    db.BeginTransaction();
    const CString purID = sup.SavePurOrder(error, purCode,
                                           {L"0", L"", supName, L"2024-05-10", L"订单备注", L"addr", L"老板", L"50",
                                            L"1", L"50", L"0", purKey, L"", L"3"},
                                           {{L"货品1", L"", unitName, unitName, L"1", L"10", L"10", L"5", L"5", L"1",
                                             L"5", L"50", L"行备注", L"", L"", L"P1", L""}},
                                           Json::Value());
    db.CommitTransaction();
    if (purID == L"0" || !MoreKindsWrote(CVelDataCommon::MakePurOrderFile(purCode, 1, L"")))
        return MoreKindsFailed("purchase order", r);
    exec(L"UPDATE T_SaleOrderMain SET OrderStatus=5 WHERE FileKey='" + orderKey + L"';"
         L"UPDATE T_SaleOrderItem SET OrderStatus=5 WHERE OrderID=" + orderID + L";"
         L"UPDATE T_PurOrderMain SET OrderStatus=5 WHERE FileKey='" + purKey + L"';"
         L"UPDATE T_PurOrderItem SET OrderStatus=5 WHERE PurID=" + purID);
    if (!MoreKindsWrote(CVelDataCommon::MakeSaleOrderClosedFile(orderKey, L"")) ||
        !MoreKindsWrote(CVelDataCommon::MakePurOrderClosedFile(purKey, L"")))
        return MoreKindsFailed("order close", r);

    // Deletions, each as its window deletes and sends it.
    db.BeginTransaction();
    const bool deleted = cust.DeleteSaleOfferBill(offerID) && prod.DeleteOtherStockBill(stockKey) > 0 &&
                         CVelDataCommon::DeleteVipOpt(topUp) && !spending.IsEmpty() &&
                         CVelDataCommon::DeleteReceiptByCode(spending) && cust.DeleteCustomer(L"", goneCode) > 0;
    if (deleted) {
        exec(L"UPDATE T_User SET IsDelete=1 WHERE ID=" + userID);
        db.CommitTransaction();
    } else {
        db.RollbackTransaction();
        return MoreKindsFailed("deletions", r);
    }
    if (!MoreKindsWrote(CVelDataCommon::MakeSALEOFFERBILL(offerKey, L"")) ||
        !MoreKindsWrote(CVelDataCommon::MakeDelStockChangeFile(stockKey, 1, L"")) ||
        !MoreKindsWrote(CVelDataCommon::MakeWebVipOptFile(topUp, 1, L"")) ||
        !MoreKindsWrote(CVelDataCommon::MakeDelRecFile(spending, L"")) ||
        !MoreKindsWrote(CVelDataCommon::MakeDelCustFile(goneCode, L"")) ||
        !MoreKindsWrote(CVelDataCommon::MakeDelEmpDataFile(userID, L"")))
        return MoreKindsFailed("deletion packets", r);
    if (!prod.DeleteUnit(goneUnit) || !MoreKindsWrote(CVelDataCommon::MakeDelUnitFile(goneUnit, 1, L"")) ||
        !prod.DeleteProdType(goneType) || !MoreKindsWrote(CVelDataCommon::MakeDelTypeFile(goneType, 1, L"")))
        return MoreKindsFailed("unit or category deletion", r);
    return true;
}

// Rounds enough for about one packet in forty of a main mix of that many.
inline int MoreKindsRounds(int mainPackets) { return mainPackets / 2000 + 1; }

inline bool WriteMoreKinds(int rounds)
{
    for (int r = 0; r < rounds; ++r)
        if (!WriteMoreKindsRound(r)) return false;
    return true;
}

} // namespace vel::bench
