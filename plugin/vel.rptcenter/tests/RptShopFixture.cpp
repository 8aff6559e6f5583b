#include "RptShopFixture.h"

#include "DBTransaction.h"
#include "SaleSaveFixture.h"
#include "VelDataCommon.h"

#include <json/json.h>

namespace vel::testing {
namespace {

CDBAdapter& Db() { return *CDBAdapter::GetInstance(); }

CString N(double d)
{
    CString s;
    s.Format(L"%.2f", d);
    return s;
}

} // namespace

const std::vector<ShopSale>& CRptShop::SaleRows()
{
    static const std::vector<ShopSale> rows = {
        {L"2024-04-20", L"顾客甲", L"P1", L"", 3, 10, 30},
        {L"2024-05-03", L"顾客甲", L"P2", L"I1", 2, 50, 60},
        {L"2024-05-10", L"顾客乙", L"P1", L"", 4, 12, 48},
        {L"2024-05-28", L"顾客乙", L"P2", L"I2", 1, 55, 0},
    };
    return rows;
}

const std::vector<ShopPurchase>& CRptShop::PurchaseRows()
{
    static const std::vector<ShopPurchase> rows = {
        {L"2024-04-02", L"P1", L"", 20, 6, 50},
        {L"2024-05-02", L"P2", L"I1", 10, 30, 300},
    };
    return rows;
}

const std::vector<ShopMoney>& CRptShop::MoneyRows()
{
    static const std::vector<ShopMoney> rows = {
        {5, L"现金", L"房租收入", L"2024-05-05", 80},
        {6, L"银行", L"水电费", L"2024-05-06", 45},
        {13, L"银行", L"利息", L"2024-05-07", 12},
        {14, L"现金", L"杂费", L"2024-05-08", 9},
    };
    return rows;
}

const std::vector<ShopSalesBill>& CRptShop::SalesBills()
{
    static const std::vector<ShopSalesBill> rows = {
        {L"2024-06-03", L"顾客丙", 0.9, 36, 0, false, {{L"P3", L"红茶", L"1", L"", 2, 20, 2}}},
        {L"2024-06-05", L"顾客丙", 1, 0, 0, true, {{L"P3", L"红茶", L"1", L"", 1, 20, 1}}},
        {L"2024-06-10", L"顾客丙", 1, 60, 40, false, {{L"PK", L"储值卡", L"1024", L"VIP100", 1, 100, 1}}},
        {L"2024-06-12", L"顾客丙", 1, 70, 30, false,
         {{L"PK", L"储值卡", L"1024", L"VIP101", 1, 80, 1}, {L"P3", L"红茶", L"1", L"", 1, 20, 1}}},
        {L"2024-06-15", L"顾客丙", 1, 30, 0, false, {{L"P4", L"O'Neil衬衫", L"1", L"", 1, 30, 1}}},
    };
    return rows;
}

bool CRptShop::SalesReports()
{
    try {
        Db().m_db.execDML(
            L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Tel,CurAmount,InitAmount,BalanceAmount,CurID,"
            L"CurName) VALUES (1,'C3','顾客丙','gkb','13800000003',0,0,0,'d6e0b5daab6546948ef7019caa4109ee','人民币');"
            L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,TypeFlag,SalePrice,InPrice,"
            L"CostPrice,CurStock,Status) VALUES ('P3','A03','红茶','hc','T11','111','',1,20,8,8,50,'1'),"
            L"('P4','B04','O''Neil衬衫','oc','T2','111','',1,30,15,15,10,'1'),"
            L"('PK','K01','储值卡','czk','','111','',17,100,0,0,0,'1');");
    } catch (CppSQLite3Exception& e) {
        return Fail(e.errorMessage());
    }
    for (const ShopSalesBill& b : SalesBills()) {
        std::vector<std::vector<CString>> lines;
        std::vector<Json::Value> extends;
        for (const ShopSalesLine& l : b.lines) {
            SaleLineSpec spec;
            spec.name = l.name;
            spec.prod = l.prod;
            spec.showCount = l.count;
            spec.showPrice = l.price;
            spec.copies = l.copies;
            spec.flag = l.flag;
            spec.sno = l.sno;
            lines.push_back(MakeLine(spec));
            if (CString(l.flag) == L"1024") {
                Json::Value card(Json::objectValue);
                card["AddAmount"] = std::to_string(l.price);
                card["FreeAmount"] = "0";
                card["StartDate"] = "2024-06-01";
                card["EndDate"] = "2030-12-31";
                extends.push_back(card);
            }
        }
        SaleHeadSpec head;
        head.cust = b.cust;
        head.date = b.date;
        head.rate = b.rate;
        head.get = b.cash + b.bank;
        std::vector<std::vector<CString>> accounts;
        if (b.cash > 0) accounts.push_back({L"现金", N(b.cash), L"1"});
        if (b.bank > 0) accounts.push_back({L"银行", N(b.bank), L"2"});
        CString error, id;
        const bool ok = vel::db::InTransaction([&] {
            id = m_cust.SaveSaleBill(error, MakeHead(head, LinesTotal(lines)), lines, accounts, Json::Value(), extends);
            if (id == L"0") return false;
            if (b.system) {
                Db().ExecBound(L"UPDATE T_Sale SET IsSystem=1 WHERE SaleID=?", {id});
                Db().ExecBound(L"UPDATE T_SaleList SET IsSystem=1 WHERE SaleID=?", {id});
            }
            return true;
        });
        if (!ok) return Fail(CString(L"sales report bill ") + b.date + L": " + error);
    }
    return true;
}

bool CRptShop::Fail(const CString& what)
{
    if (m_error.IsEmpty()) m_error = what;
    return false;
}

bool CRptShop::Build()
{
    return Basics() && Purchases() && Sales() && MoneyRecords() && Deposits() && StockAndCost() && Cards() && Care() &&
           Reminders();
}

bool CRptShop::Basics()
{
    CString sql;
    sql.Format(
        L"DELETE FROM T_Account;"
        L"INSERT INTO T_Account(AccID,AccName,CurAmount,InitAmount,IsDefault,Status,CurID) VALUES "
        L"(1,'现金',%s,%s,1,0,'d6e0b5daab6546948ef7019caa4109ee'),(2,'银行',%s,%s,0,0,'d6e0b5daab6546948ef7019caa4109ee');"
        L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Tel,CurAmount,InitAmount,BalanceAmount,CurID,CurName) "
        L"VALUES (1,'C1','顾客甲','gkj','13800000001',0,0,0,'d6e0b5daab6546948ef7019caa4109ee','人民币'),"
        L"(1,'C2','顾客乙','gky','13800000002',0,0,0,'d6e0b5daab6546948ef7019caa4109ee','人民币'),"
        L"(2,'S1','供应商甲','gysj','',0,0,0,'d6e0b5daab6546948ef7019caa4109ee','人民币');"
        L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,ParentID,SortID,Remark) VALUES "
        L"(0,'T1','食品','0',1,'食品'),(0,'T11','饮料','T1',2,'食品->饮料'),(0,'T2','服装','0',3,'服装');"
        L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,TypeFlag,SalePrice,InPrice,CostPrice,"
        L"CurStock,Status) VALUES ('P1','A01','绿茶','lc','T11','111','',1,12,6,6,%s,'1'),"
        L"('P2','B01','衬衫','cs','T2','111','DFT100',3,55,30,30,0,'1');"
        L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUID,SKUVal,SalePrice,CurStock,Status) VALUES "
        L"('P2','I1','B01-1','DFT100','{\"颜色\":\"红\"}',55,0,'1'),('P2','I2','B01-2','DFT100','{\"颜色\":\"蓝\"}',55,5,'1');"
        L"INSERT INTO T_Services(SerType,ServiceID,TypeID,ServiceCode,ServiceName) VALUES (1,'SV1','','LC1','护理疗程');",
        N(kCash).GetString(), N(kCash).GetString(), N(kBank).GetString(), N(kBank).GetString(),
        N(kOpeningStock).GetString());
    try {
        Db().m_db.execDML(sql);
    } catch (CppSQLite3Exception& e) {
        return Fail(e.errorMessage());
    }
    return true;
}

bool CRptShop::Purchases()
{
    for (const ShopPurchase& p : PurchaseRows()) {
        const CString count = N(p.count), price = N(p.price), amount = N(p.count * p.price);
        const std::vector<CString> line{p.prod == CString(L"P1") ? L"绿茶" : L"衬衫",
                                        L"", L"个", L"个", L"1", count, count, price, price, L"1", price, amount,
                                        L"", L"", p.item, p.prod, L"", L"", L"", L"", L""};
        const std::vector<CString> head{L"0", L"", L"供应商甲", p.date, L"", L"", L"老板", amount, L"1", amount,
                                        N(p.paid), L"0"};
        CString error, id;
        const bool ok = vel::db::InTransaction([&] {
            id = m_sup.SavePurBill(error, head, {line}, {{L"现金", N(p.paid), L"1"}}, Json::Value());
            return id != L"0";
        });
        if (!ok) return Fail(L"purchase: " + error);
        if (m_firstPurchase.IsEmpty()) m_firstPurchase = id;
    }
    CString error;
    const bool paid = vel::db::InTransaction([&] {
        return m_sup.SavePurPayment(L"供应商甲", m_firstPurchase, L"", L"付款", error, L"老板", L"2024-04-15",
                                    Json::Value(), kSupplierPayment, 0) == 1;
    });
    return paid || Fail(L"payment: " + error);
}

bool CRptShop::Sales()
{
    for (const ShopSale& s : SaleRows()) {
        SaleLineSpec line;
        line.name = CString(s.prod) == L"P1" ? L"绿茶" : L"衬衫";
        line.prod = s.prod;
        line.item = s.item;
        line.showCount = s.count;
        line.showPrice = s.price;
        line.flag = CString(s.prod) == L"P1" ? L"1" : L"3";
        SaleHeadSpec head;
        head.cust = s.cust;
        head.date = s.date;
        head.get = s.paid;
        const std::vector<std::vector<CString>> lines{MakeLine(line)};
        std::vector<std::vector<CString>> accounts;
        if (s.paid > 0) accounts.push_back({L"现金", N(s.paid), L"1"});
        CString error;
        const bool ok = vel::db::InTransaction([&] {
            return m_cust.SaveSaleBill(error, MakeHead(head, LinesTotal(lines)), lines, accounts, Json::Value(), {}) !=
                   L"0";
        });
        if (!ok) return Fail(L"sale: " + error);
    }
    return true;
}

bool CRptShop::MoneyRecords()
{
    for (const ShopMoney& m : MoneyRows()) {
        const bool ok = vel::db::InTransaction([&] {
            return CVelDataCommon::SaveBillReceipt(m.billType, L"", L"", m.account, m.project, m.date, L"", L"",
                                                   m.amount) != FALSE;
        });
        if (!ok) return Fail(L"money record");
    }
    return true;
}

bool CRptShop::Deposits()
{
    CString account = L"现金";
    const bool ok = vel::db::InTransaction([&] {
        return m_cust.ReceiveDeposit(L"顾客甲", L"", L"0", L"", account, L"预存", L"2024-05-12", L"老板", 0, kDeposit,
                                     kDepositGift) == 1;
    });
    return ok || Fail(L"deposit");
}

bool CRptShop::StockAndCost()
{
    const bool ok = vel::db::InTransaction([&] {
        CDBAdapter& db = Db();
        CString sql;
        sql.Format(L"UPDATE T_Prod SET CurStock=CurStock+%s WHERE ProdID='P1'", N(kAdjustCount).GetString());
        db.ExecDML(sql);
        return db.InsertProdStock(L"P1", L"", L"手动调整", L"", L"2024-05-15", L"盘点", kAdjustCount, kAdjustCost) &&
               db.UpdateProdCostPrice(L"P1", L"", kAdjustCount, kAdjustCost, L"手动调整", L"", L"2024-05-15", L"");
    });
    return ok || Fail(L"stock");
}

bool CRptShop::Cards()
{
    Json::Value card(Json::objectValue);
    card["SNO"] = "V0001";
    card["SNOFlag"] = "1024";
    card["AddAmount"] = std::to_string(kCardOpen);
    card["FreeAmount"] = "0";
    card["UsedAmount"] = "0";
    card["StartDate"] = "2024-01-01";
    card["EndDate"] = "2030-12-31";
    auto amounts = [](double add) {
        Json::Value o(Json::objectValue);
        o["AddAmount"] = std::to_string(add);
        o["FreeAmount"] = "0";
        return o;
    };
    const bool ok = vel::db::InTransaction([&] {
        return CVelDataCommon::SaveVipCard(L"K1", L"储值卡", L"C1", L"老板", L"本店", L"", 0, card) &&
               CVelDataCommon::SaveVipCardOpt(L"O1", L"C1", L"K1", L"老板", L"本店", 2, L"2024-05-16", L"充值", 1, 0, 0,
                                              amounts(kCardTopUp), kCardTopUp, 0, kCardTopUp) &&
               CVelDataCommon::SaveVipCardOpt(L"O2", L"C1", L"K1", L"老板", L"本店", 1, L"2024-05-18", L"消费", 1, 0, 0,
                                              amounts(kCardUse), kCardUse, 0, kCardUse);
    });
    return ok || Fail(L"card");
}

bool CRptShop::Care()
{
    CString cardID, recordID;
    const std::vector<CString> card{L"SV1", L"", L"护理疗程", L"十次", L"2024-05-01", L"2025-05-01",
                                    CString(std::to_wstring(kCourseUses).c_str()), N(kCoursePrice), N(kCoursePrice),
                                    N(kCoursePaid), L"店员", L"现金", L"0", L"M01"};
    bool ok = vel::db::InTransaction([&] { return m_cust.SaveCustCardItem(1, L"顾客乙", cardID, card) == 1; });
    if (!ok) return Fail(L"course card");
    const CString custID = Db().ExecForScalarStr(L"SELECT ID FROM T_Customer WHERE CustCode='C2'");
    const std::vector<CString> record{custID, cardID, L"SV1", L"1", L"0", L"0", L"0", L"2024-05-20", L"2024-06-20",
                                      L"", L"1", L"1", L"0", L"现金", L"0", L"M01"};
    ok = vel::db::InTransaction([&] { return m_cust.SaveCustServiceRecord(recordID, record); });
    return ok || Fail(L"service record");
}

bool CRptShop::Reminders()
{
    const CString c1 = Db().ExecForScalarStr(L"SELECT ID FROM T_Customer WHERE CustCode='C1'");
    const CString c2 = Db().ExecForScalarStr(L"SELECT ID FROM T_Customer WHERE CustCode='C2'");
    const bool ok = vel::db::InTransaction([&] {
        return Db().AddWarning(c1, L"FYYTX", L"2024-06-01", L"顾客甲预约护理", 1) &&
               Db().AddWarning(c2, L"FHFTX", L"2024-05-21", L"顾客乙回访", 0) &&
               Db().AddWarning(c2, L"FSRTX", L"2024-07-02", L"顾客乙生日", 2);
    });
    return ok || Fail(L"reminders");
}

} // namespace vel::testing
