// What the sale-bill editor reads and writes beyond the bill itself: a
// purchase bill's lines taken over (each priced at the product's sale price
// of the line's shown unit) and the service records of a clinic visit.
#include "CustomerBLL.h"

#include "DBAdapter.h"
#include "SuperLog.h"
#include "Util.h"

#include <cmath>
#include <cwchar>

// Returns one row per purchase line in ID order. Both joins on the bill are inner, so a bill needs
// its T_Purchase row and its T_BillExtend row to give any lines.
CppSQLite3Query CCustomerBLL::GetPurBillDetailQ(LPCTSTR szPurBillCode)
{
    // The product is looked up per line: a join with the product view would
    // build the whole view for every bill. The shown unit's own sale price
    // comes from the product's unit table; a unit without one there costs
    // the base price times the line's coefficient.
#define VEL_PURDETAIL_PROD(col) L"(SELECT " col L" FROM V_PRODLISTEX WHERE ProdID=a.ProdCode AND ProdItemID=IFNULL(a.ProdItemID,'') LIMIT 1)"
    // SaleShowPrice prefers the shown unit's own price. With a base price of 5 and a coefficient
    // of 12 it is 60, unless T_MultiUnit holds a price above zero, say 55, which is then used. A
    // missing, zero or negative coefficient counts as 1. Unit rows where both units are the same
    // are left out of the join, so a line shown in its base unit uses the product's price.
    static const wchar_t kSql[] =
        L"SELECT a.ID AS ID,a.ProdName AS ProdName,a.ProdProperty AS ProdProperty,a.ProdCount AS ProdCount,"
        L"a.ProdShowCount AS ProdShowCount,a.Coefficient AS Coefficient,a.ProdDiscountRate AS ProdDiscountRate,"
        L"a.Remark AS Remark,a.ProdSNO AS ProdSNO,a.ProdItemID AS ProdItemID,a.ProdCode AS ProdCode,"
        L"IFNULL(a.ProdPicture,'') AS ProdPicture,ex.CurName AS CurName,ex.ExRate AS ExRate,b.Remark AS MainRemark,"
        L"b.SendAddr AS SendAddr,b.BillDate AS BillDate,IFNULL(u.UnitName,'') AS UnitName,"
        L"IFNULL(su.UnitName,'') AS ShowUnitName,IFNULL(" VEL_PURDETAIL_PROD(L"TypeFlag") L",0) AS TypeFlag,"
        L"IFNULL(" VEL_PURDETAIL_PROD(L"SalePrice") L",0) AS SalePrice,"
        L"CASE WHEN IFNULL(m.SalePrice,0)>0 THEN m.SalePrice ELSE IFNULL(" VEL_PURDETAIL_PROD(L"SalePrice") L",0)"
        L"*(CASE WHEN a.Coefficient>0 THEN a.Coefficient ELSE 1 END) END AS SaleShowPrice "
        L"FROM T_PurchaseList a INNER JOIN T_Purchase b ON a.PurID=b.PurID "
        L"INNER JOIN T_BillExtend ex ON ex.BillID=a.PurBillCode "
        L"LEFT JOIN T_MultiUnit m ON m.ProdID=a.ProdCode AND m.UnitID=a.ProdUnitCode AND m.MuUnitID=a.ProdShowUnitCode "
        L"AND m.UnitID<>m.MuUnitID "
        L"LEFT JOIN T_Unit u ON u.UnitID=a.ProdUnitCode LEFT JOIN T_Unit su ON su.UnitID=a.ProdShowUnitCode "
        L"WHERE a.PurBillCode=? ORDER BY a.ID";
#undef VEL_PURDETAIL_PROD
    try {
        return CDBAdapter::GetInstance()->QueryBound(kSql, {szPurBillCode});
    } catch (CppSQLite3Exception& e) {
        CString strLog;
        strLog.Format(L"GetPurBillDetailQ ERROR :%s", e.errorMessage());
        CSuperLog::WriteLog(strLog, 1, true);
        return CppSQLite3Query();
    }
}

// The type is joined with LEFT JOIN, so a service whose type no longer exists is still returned,
// with an empty TypeName. Unlike the method above, a database error is not logged; the caller just
// gets a default-constructed query.
CppSQLite3Query CCustomerBLL::GetServiceByID(LPCTSTR szServiceID)
{
    static const wchar_t kSql[] =
        L"SELECT a.TypeID AS TypeID,a.SerType AS SerType,a.ServiceID AS ServiceID,a.ServiceName AS ServiceName,"
        L"a.ServiceCode AS ServiceCode,a.SearchCode AS SearchCode,a.SalePrice AS SalePrice,a.CostPrice AS CostPrice,"
        L"a.Times AS Times,a.Remark AS Remark,IFNULL(b.ProdTypeName,'') AS TypeName FROM T_Services a "
        L"LEFT JOIN T_ProdType b ON a.TypeID=b.ProdTypeID WHERE a.ServiceID=?";
    try {
        return CDBAdapter::GetInstance()->QueryBound(kSql, {szServiceID});
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

// Saves one service record: an empty strRecordID inserts a new one and receives its key, any other
// value updates that record. The values are read by position: 0 to 2 are customer, card and
// service, 3 and 4 times and price, 5 and 6 the amounts due and paid, 7 to 9 dates and remark, 10
// and 11 the staff, 12 the free flag, 14 to 16 count, amount and sale bill. Position 13 is not
// read.
bool CCustomerBLL::SaveCustServiceRecordZHY(CString& strRecordID, const std::vector<CString>& values)
{
    // The highest position read is 16, so a shorter list is refused before anything is touched.
    if (values.size() < 17) return false;
    // Empty text and text that does not begin with a number both give 0.
    auto num = [](const CString& s) { return s.IsEmpty() ? 0.0 : std::wcstod(s.GetString(), nullptr); };
    CString cardID = values[1];
    cardID.Trim();
    CDBAdapter* db = CDBAdapter::GetInstance();
    const CString user = CUtil::GetCurUser();
    const CString now = COleDateTime::GetCurrentTime().Format(L"%Y-%m-%d %H:%M:%S");
    const double due = num(values[5]), paid = num(values[6]);
    const bool free = values[12] == L"1";
    CString sql;
    try {
        // Without a card the bonus is based on the full amount due. With one it is the card's
        // price per visit: 1000 for 10 visits gives 100. A card that is not found or has no visits
        // gives 0, which also avoids dividing by zero.
        double bonus = due;
        if (!cardID.IsEmpty()) {
            bonus = 0;
            CppSQLite3Query card = db->QueryBound(L"SELECT DiscountPrice,TotalTime FROM T_CustSerCard WHERE CSCID=?", {cardID});
            if (!card.eof() && card.getIntField(1, 0) != 0) bonus = card.getFloatField(0, 0) / card.getIntField(1, 0);
        }
        if (!strRecordID.IsEmpty()) {
            sql = L"UPDATE T_CSRecords SET CustID=?,CSCID=?,ServiceID=?,Times=?,SalePrice=?,DiscountPrice=?,BonusPrice=?,"
                  L"GetAmount=?,OweAmount=?,DoneDate=?,NextDate=?,Remark=?,AdviserID=?,DoUserID=?,IsFree=?,UserID=?,"
                  L"UpdateDate=?,SaleCount=?,Amount=?,SaleBillCode=? WHERE CSRecordID=?";
            // Receipts booked after the record was first saved are counted, so that editing it
            // does not bring back debt already paid. With 300 due, 100 paid at the visit and 150
            // received later, 50 remains owed.
            const double later = std::wcstod(
                db->ScalarBound(L"SELECT IFNULL(SUM(RecAmount),0) FROM T_Receipts WHERE BillCode=? AND AmountType=2",
                                {strRecordID}, L"0"), nullptr);
            // A free service owes nothing, whatever was entered as due or paid.
            const double owed = free ? 0 : due - paid - later;
            // The values follow the order of the placeholders, with the record's key last for the
            // WHERE clause. CreateDate and BillCode are not in the update and keep their first
            // values.
            db->ExecBound(sql, {values[0], values[1], values[2], num(values[3]), num(values[4]), due,
                                CppSQLite3Value::Fixed(bonus, 2), paid, CppSQLite3Value::Fixed(owed, 2), values[7],
                                values[8], values[9], values[10], values[11], free ? 1 : 0, user, now, num(values[14]),
                                num(values[15]), values[16], strRecordID});
            return true;
        }
        strRecordID = CUtil::GetMiliSecondTime();
        // BillCode may not be NULL: a clinic record has no number of its own.
        sql = L"INSERT INTO T_CSRecords(CSRecordID,BillCode,CustID,CSCID,ServiceID,Times,SalePrice,DiscountPrice,BonusPrice,"
              L"GetAmount,OweAmount,DoneDate,NextDate,Remark,AdviserID,DoUserID,IsFree,UserID,CreateDate,UpdateDate,"
              L"SaleCount,Amount,SaleBillCode) VALUES (?,'',?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
        // A new record has no later receipts yet, so the debt is simply due less paid. Creation
        // and update time start out the same.
        db->ExecBound(sql, {strRecordID, values[0], values[1], values[2], num(values[3]), num(values[4]), due,
                            CppSQLite3Value::Fixed(bonus, 2), paid, CppSQLite3Value::Fixed(free ? 0 : due - paid, 2),
                            values[7], values[8], values[9], values[10], values[11], free ? 1 : 0, user, now, now,
                            num(values[14]), num(values[15]), values[16]});
        return true;
    } catch (CppSQLite3Exception& e) {
        // The log holds the statement with its placeholders, not the bound values, followed by the
        // database's message.
        CString strLog;
        strLog.Format(L"CCustomerBLL::SaveCustServiceRecordZHY:%s %s", sql.GetString(), e.errorMessage());
        CSuperLog::WriteLog(strLog, 1, true);
        return false;
    }
}
