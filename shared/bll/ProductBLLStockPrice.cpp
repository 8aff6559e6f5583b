// CProductBLL: batch price changes.
#include "ProductBLL.h"

#include "ProductBLLStockCommon.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelDataCommonPacket.h"

using namespace vel::stock;

namespace {

// Changes one of three prices for a batch of products and items, with the new price computed by
// SQL from each row's own values. ChangeProdPrice picks a PriceKind, gets one expression from
// NewPriceSql, and for each selected entry writes a price record with a remark from RemarkOf,
// updates the price and makes the data files. The whole batch shares one transaction, and the
// notice is posted only after its commit.
struct PriceKind {
    LPCTSTR column;
    LPCTSTR changeType;
    LPCTSTR word; // in the remark
};

// The order is fixed by iPriceKind, which is 1-based: kind 2 reads entry 1, the wholesale price.
const PriceKind kKinds[] = {
    {L"SalePrice", L"手动调整零售价", L"销售价"},
    {L"WholeSalePrice", L"手动调整批发价", L"批发价"},
    {L"InPrice", L"手动调整进货价", L"进货价"},
};

// The new price as an SQL expression over the target row, or empty when the
// mode leaves the price alone.
CString NewPriceSql(int iMode, const PriceKind& kind, double dValue)
{
    // The factor keeps every decimal of the per-cent value.
    CString factor, value, expr;
    // Used by the per-cent modes: 90 becomes 0.9000000000, so mode 1 turns a price of 200 into
    // 180.
    factor.Format(L"%0.10lf", dValue / 100.0);
    value.Format(L"%0.8lf", dValue);
    switch (iMode) {
    case 1: expr.Format(L"%s*%s", kind.column, factor); break;
    case 2: expr.Format(L"%s+%s", kind.column, value); break;
    case 3: expr = value; break;
    // Modes 4 and 5 start from the purchase price of the row instead of the price being changed:
    // with InPrice 50, a value of 120 gives 60 in mode 4 and 170 in mode 5.
    case 4: expr.Format(L"InPrice*%s", factor); break;
    case 5: expr.Format(L"InPrice+%s", value); break;
    default: break;
    }
    return expr;
}

// Builds only the text of the record. It rounds to two decimals, while the price itself is
// computed from the finer literals of NewPriceSql.
CString RemarkOf(int iMode, int iPriceKind, const PriceKind& kind, double dValue, bool bItem)
{
    CString s;
    switch (iMode) {
    case 1: s.Format(L"批量调整%s*%0.2lf%%", kind.word, dValue); break;
    case 2:
        if (iPriceKind == 1 && !bItem)
            s.Format(L"批量调整%s+(%0.2lf)", kind.word, dValue);
        else
            s.Format(L"批量调整%s+%0.2lf", kind.word, dValue);
        break;
    case 3: s.Format(L"批量调整%s%0.2lf", kind.word, dValue); break;
    case 4: s.Format(L"批量调整%s=进货价*%0.2lf%%", kind.word, dValue); break;
    case 5: s.Format(L"批量调整%s=进货价+%0.2lf", kind.word, dValue); break;
    default: break;
    }
    return s;
}

} // namespace

BOOL CProductBLL::ChangeProdPrice(int iMode, CString strSelection, int iPriceKind, double dValue)
{
    // Only the three prices exist; anything else would write change packets
    // for prices that never changed.
    if (iPriceKind < 1 || iPriceKind > 3) return FALSE;
    // Zero and negative values are refused, so the modes that add can only raise a price above its
    // base.
    if (strSelection.IsEmpty() || dValue < 0.001) return FALSE;
    CStringArray entries;
    if (CUtil::splitString(strSelection, '|', entries) <= 0) return FALSE;
    const PriceKind& kind = kKinds[iPriceKind - 1];
    const CString expr = NewPriceSql(iMode, kind, dValue);
    CDBAdapter& db = DB();
    const CString now = Now();
    CString sql;
    db.BeginTransaction();
    try {
        for (CString entry : entries) {
            entry.Trim();
            CStringArray parts;
            // An entry is "product-item"; an empty second part, as in "P1-", selects the product
            // itself. Entries without a dash are skipped.
            if (CUtil::splitString(entry, '-', parts) < 2) continue;
            CString strProdID = parts[0], strProdItemID = parts[1];
            strProdID.Trim();
            strProdItemID.Trim();
            const bool bItem = !strProdItemID.IsEmpty();
            CString where;
            if (bItem)
                where.Format(L"FROM T_ProdItem WHERE ProdItemID='%s'", SqlEscape(strProdItemID));
            else
                where.Format(L"FROM T_Prod WHERE ProdID='%s'", SqlEscape(strProdID));
            // A mode outside 1 to 5 has no expression, so no entry is changed.
            if (expr.IsEmpty()) continue;
            // The record must be written before the update, because both evaluate the same
            // expression on the row. At 90 per cent a price of 100 is recorded and stored as 90;
            // in the other order the record would show 81. Selecting from the target row also
            // means that an unknown id leaves no record.
            sql.Format(L"INSERT INTO T_ProdPrice(ProdID,ProdItemID,ChangeDate,ChangeType,BillCode,Price,ProdCount,"
                       L"Remark,CreateDate) SELECT '%s','%s','%s','%s','',%s,0,'%s','%s' %s",
                       SqlEscape(strProdID), SqlEscape(strProdItemID), now.Left(10), kind.changeType, expr,
                       SqlEscape(RemarkOf(iMode, iPriceKind, kind, dValue, bItem)), now, where);
            db.ExecDML(sql);
            if (bItem)
                sql.Format(L"UPDATE T_ProdItem SET %s=%s WHERE ProdItemID='%s'", kind.column, expr,
                           SqlEscape(strProdItemID));
            else
                sql.Format(L"UPDATE T_Prod SET %s=%s WHERE ProdID='%s'", kind.column, expr, SqlEscape(strProdID));
            db.ExecDML(sql);
            // Published when the batch commits, dropped with a rollback.
            CVelDataCommon::MakeProdFile(strProdID, strProdItemID, 0, L"");
            CVelDataCommon::MakeMobProdFile(strProdID, strProdItemID, 0);
        }
        db.CommitTransaction();
    } catch (CppSQLite3Exception&) {
        RollbackQuietly();
        Log(L"Mu ChangeProdPrice ERROR");
        // sql is declared outside the try block so that the statement being run can still be
        // logged here.
        Log(sql);
        return FALSE;
    }
    vel::packet::PostNotice();
    return TRUE;
}
