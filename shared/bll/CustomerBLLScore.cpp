// Customer points: booking a movement, taking a bill's points back, the list
// of a customer's movements and the recompute of all earned points from the
// receipts.
#include "CustomerBLL.h"

#include "DBAdapter.h"
#include "MainBLLSupport.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommonBillHelpers.h"
#include "VelDataCommonPacket.h"

#include <cmath>
#include <cwchar>
#include <exception>
#include <vector>

namespace {

const int kScoreBillKind = 9; // points documents ("JFTZ")
const wchar_t kDefaultCustomer[] = L"默认客户";

// Kept while the settings file is unchanged: read for every bill booked.
CString RateText() { return vel::packet::SettingsValue(L"SYSCONFIG", L"AMOUNTTOSCORE", L"1"); }

LPCTSTR ScoreColumn(int nScoreType) { return nScoreType == 2 ? L"InitScore" : L"CurScore"; }

void LogScoreError(LPCTSTR szOperation, const CString& sql)
{
    CString line;
    line.Format(L"%s_Error SQL:%s", szOperation, sql.GetString());
    vel::billdata::Log(line);
}

// One movement booked: 1 booked, 0 nothing to book (the default customer,
// nothing paid, no points, no valid rule), -1 failed (logged). Runs inside
// the caller's savepoint, which a failure leaves for the caller to undo.
int BookScore(CCustomerBLL& bll, const CString& strCustName, CString strBillCode, int nScoreType, CString strRemark,
              double dAmount, double dScore)
{
    if (strCustName == kDefaultCustomer) return 0;
    if (dAmount == 0 && dScore == 0) return 0;
    CDBAdapter* db = CDBAdapter::GetInstance();
    const CString strToday = vel::billdata::Today();
    double dPoints = dScore;
    if (nScoreType == 1 || nScoreType == 2) {
        strBillCode = db->GetNewBillCode(kScoreBillKind, strToday, 0);
    } else {
        const CString strRate = RateText();
        const long nRate = std::wcstol(strRate.GetString(), nullptr, 10);
        if (nRate <= 0) {
            // The settings dialog stores whole numbers above 0; anything
            // else would divide by nothing.
            CString line;
            line.Format(L"CCustomerBLL::SaveBillScore 积分规则[%s]无效，单据[%s]不产生积分。", strRate.GetString(),
                        strBillCode.GetString());
            vel::billdata::Log(line);
            return 0;
        }
        dPoints = std::floor(dAmount / static_cast<double>(nRate));
        strRemark.Format(L"单据[%s]产生积分[%.0lf]", strBillCode.GetString(), dPoints);
    }
    if (dPoints == 0) return 0;
    if (!bll.InsertVipMemberScore(strCustName, strBillCode, nScoreType, strRemark, dAmount, dPoints)) {
        vel::billdata::Log(L"插入积分失败！");
        return -1;
    }
    const CppSQLite3Value points = CppSQLite3Value::Fixed(dPoints, 2);
    const int changed =
        nScoreType == 2
            ? db->ExecBound(L"Update T_Customer set InitScore=InitScore+? where CustName=? And CustType=1",
                            {points, strCustName})
            : db->ExecBound(L"Update T_Customer set CurScore=CurScore+? where CustName=? And CustType=1",
                            {points, strCustName});
    // No customer of that name: the movement would count for nobody.
    if (changed <= 0) {
        CString sql;
        sql.Format(L"Update T_Customer set %s=%s+%.02lf where CustName='%s' And CustType=1;", ScoreColumn(nScoreType),
                   ScoreColumn(nScoreType), dPoints, SqlEscape(strCustName).GetString());
        LogScoreError(L"CCustomerBLL::SaveBillScore", sql);
        return -1;
    }
    db->IncBillCodeNo(kScoreBillKind, strToday, 0);
    return 1;
}

struct TakenScore {
    double amount = 0, score = 0;
    CString remark;
};

// Takes every movement of that kind booked on the bill back from whoever
// holds it (the bill may have changed customer since), but for the customer
// named to keep theirs. Errors pass.
std::vector<TakenScore> TakeBackBillScore(const CString& billCode, int nScoreType, const CString& keepFor = CString())
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    struct Row {
        long long id;
        CString code, name;
        TakenScore taken;
    };
    std::vector<Row> rows;
    {
        CppSQLite3Query q = db->QueryBound(L"SELECT ID,IFNULL(CompanyCode,''),IFNULL(CompanyName,''),Amount,Score,"
                                           L"IFNULL(Remark,'') FROM T_VipMemberScore WHERE ScoreBillCode=? AND "
                                           L"ScoreType=?",
                                           {billCode, nScoreType});
        for (; !q.eof(); q.nextRow())
            rows.push_back({q.getInt64Field(0, 0), q.getStringField(1, L""), q.getStringField(2, L""),
                            {q.getFloatField(3, 0.0), q.getFloatField(4, 0.0), q.getStringField(5, L"")}});
    }
    std::vector<TakenScore> taken;
    for (const Row& r : rows) {
        if (!keepFor.IsEmpty() && r.name == keepFor) continue;
        using V = CppSQLite3Value;
        if (!r.code.IsEmpty())
            db->ExecBound(L"UPDATE T_Customer SET CurScore=CurScore-(?) WHERE CustCode=?", {V::Fixed(r.taken.score, 2), r.code});
        else
            db->ExecBound(L"UPDATE T_Customer SET CurScore=CurScore-(?) WHERE CustName=? AND CustType=1",
                          {V::Fixed(r.taken.score, 2), r.name});
        db->ExecBound(L"DELETE FROM T_VipMemberScore WHERE ID=?", {r.id});
        taken.push_back(r.taken);
    }
    return taken;
}

// Runs the work in a savepoint of that name: kept when the work answers
// true, undone when it answers false or the database fails (logged).
template <class Work> bool InScoreSavepoint(const wchar_t* name, Work work)
{
    try {
        vel::mainbll::Savepoint txn(name);
        if (!work()) return false;
        txn.Release();
        return true;
    } catch (CppSQLite3Exception& e) {
        LogScoreError(CString(L"CCustomerBLL::") + name, e.errorMessage());
    } catch (std::exception&) {
        LogScoreError(CString(L"CCustomerBLL::") + name, CString());
    }
    return false;
}

} // namespace

BOOL CCustomerBLL::SaveBillScore(LPCTSTR szCustName, LPCTSTR szBillCode, int nScoreType, LPCTSTR szRemark,
                                 double dAmount, double dScore)
{
    const CString strCustName = szCustName ? szCustName : L"";
    const CString strBillCode = szBillCode ? szBillCode : L"";
    const bool bReplaces = nScoreType == 3 && !strBillCode.IsEmpty();
    // Nothing to take back and nothing to book: no transaction either.
    if (!bReplaces && strCustName == kDefaultCustomer) return TRUE;
    if (!bReplaces && dAmount == 0 && dScore == 0) return FALSE;
    int booked = 0;
    // Joins a caller's transaction (a sale save books its points inside its
    // own) and undoes only this movement when something fails.
    const bool done = InScoreSavepoint(L"SaveBillScore", [&] {
        // A bill saved again replaces its points, whoever held them: saved
        // for another customer, or now earning none, it keeps none.
        if (bReplaces) TakeBackBillScore(strBillCode, 3);
        booked = BookScore(*this, strCustName, strBillCode, nScoreType, szRemark ? szRemark : L"", dAmount, dScore);
        return booked >= 0;
    });
    return done && (booked > 0 || strCustName == kDefaultCustomer);
}

BOOL CCustomerBLL::SaveRepaymentScore(LPCTSTR szCustName, const RepaymentPoints& points)
{
    if (points.amount == 0) return FALSE;
    return SaveBillScore(szCustName, points.billCode, 4, L"", points.amount, 0);
}

BOOL CCustomerBLL::ReplaceBillScore(LPCTSTR szCustName, LPCTSTR szBillCode, double dAmount)
{
    const CString strCustName = szCustName ? szCustName : L"";
    const CString strBillCode = szBillCode ? szBillCode : L"";
    if (strBillCode.IsEmpty()) return FALSE;
    return InScoreSavepoint(L"ReplaceBillScore", [&] {
        // Money received for the bill later stays with it: its points go to
        // the bill's customer, as they are now.
        for (const TakenScore& t : TakeBackBillScore(strBillCode, 4, strCustName)) {
            if (strCustName == kDefaultCustomer) break;
            if (!InsertVipMemberScore(strCustName, strBillCode, 4, t.remark, t.amount, t.score)) return false;
            if (CDBAdapter::GetInstance()->ExecBound(
                    L"UPDATE T_Customer SET CurScore=CurScore+(?) WHERE CustName=? AND CustType=1",
                    {CppSQLite3Value::Fixed(t.score, 2), strCustName}) <= 0)
                return false;
        }
        TakeBackBillScore(strBillCode, 3);
        return BookScore(*this, strCustName, strBillCode, 3, CString(), dAmount, 0) >= 0;
    }) ? TRUE : FALSE;
}

void CCustomerBLL::TakeBackScore(LPCTSTR szBillCode, int nScoreType)
{
    const CString code = szBillCode ? szBillCode : L"";
    if (code.IsEmpty()) return;
    TakeBackBillScore(code, nScoreType);
}

int CCustomerBLL::DeleteBillScore(LPCTSTR szCustName, LPCTSTR szBillCode, int nScoreType)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString sql;
    try {
        sql.Format(L"select ID,Score from T_VipMemberScore where CompanyName='%s' And ScoreBillCode='%s' And ScoreType=%d",
                   SqlEscape(szCustName), SqlEscape(szBillCode), nScoreType);
        std::vector<std::pair<long long, double>> rows;
        CppSQLite3Query q = db->ExecQuery(sql);
        for (; !q.eof(); q.nextRow()) rows.emplace_back(q.getInt64Field(0, 0), q.getFloatField(1, 0.0));
        q.finalize();
        for (const auto& [id, score] : rows) {
            sql.Format(L"Update T_Customer set %s=%s-(%.02lf) where CustName='%s' And CustType=1", ScoreColumn(nScoreType),
                       ScoreColumn(nScoreType), score, SqlEscape(szCustName));
            db->ExecDML(sql);
            sql.Format(L"Delete from T_VipMemberScore where ID=%lld", id);
            db->ExecDML(sql);
        }
        return 1;
    } catch (CppSQLite3Exception&) {
        // What ran before the error is undone by the caller's rollback.
        LogScoreError(L"CCustomerBLL::DeleteBillScore", sql);
        return 0;
    } catch (std::exception&) {
        LogScoreError(L"CCustomerBLL::DeleteBillScore", sql);
        return 0;
    }
}

CppSQLite3Query CCustomerBLL::GetVipScoreList(LPCTSTR szCustName)
{
    CString sql;
    // Movements of one second keep the order they were booked in.
    sql.Format(L"select * from T_VipMemberScore where CompanyName='%s' Order by CreateDate desc,ID desc;",
               SqlEscape(szCustName));
    return CDBAdapter::GetInstance()->ExecQuery(sql);
}

BOOL CCustomerBLL::RefreshAllCustScore()
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    const double dRate = vel::billdata::TextToNumber(RateText());
    CString strRate;
    strRate.Format(L"%.02lf", dRate);
    if (std::wcstod(strRate.GetString(), nullptr) <= 0) {
        CString line;
        line.Format(L"刷新客户积分失败！积分规则[%s]无效。", RateText().GetString());
        vel::billdata::Log(line);
        return FALSE;
    }

    std::vector<CString> statements;
    CString sql;
    statements.push_back(L"Update T_Customer set InitScore = 0,CurScore = 0 ;");
    sql.Format(L"Delete from T_VipMemberScore where ScoreType in(%d,%d);", 3, 4);
    statements.push_back(sql);
    // Remark and dates read as a booking's do ("[38]", not "[38.0]"; local
    // time, so the newest-first list stays in order).
    const CString strInsert =
        L"Insert into T_VipMemberScore(CompanyCode,CompanyName,ScoreBillCode,ScoreType,Amount,Score,Remark,CreateDate,"
        L"UpdateDate) select CompanyCode,CompanyName,BillCode,%d,RecAmount,round((RecAmount)/%s-0.5),"
        L"'单据['||BillCode||']产生积分['||cast(round((RecAmount)/%s-0.5) as integer)|| ']',"
        L"datetime('now','localtime'),datetime('now','localtime') "
        L"from T_ReceiptsMain where BillType in(%s) And BillCode<>'';";
    sql.Format(strInsert, 3, strRate.GetString(), strRate.GetString(), L"1,11,9");
    statements.push_back(sql);
    sql.Format(strInsert, 4, strRate.GetString(), strRate.GetString(), L"3,12,10,5,6");
    statements.push_back(sql);
    // The totals come from one pass over the movements, looked up by code
    // from a keyed table (a customer without opening adjustments gets 0,
    // never NULL).
    statements.push_back(L"CREATE TEMP TABLE IF NOT EXISTS ScoreTotals(CompanyCode TEXT PRIMARY KEY,InitScore REAL,"
                         L"CurScore REAL);");
    statements.push_back(L"DELETE FROM temp.ScoreTotals;");
    statements.push_back(
        L"INSERT INTO temp.ScoreTotals select CompanyCode,total(case when ScoreType=2 then Score end),"
        L"total(case when ScoreType in(1,3,4) then Score end) from T_VipMemberScore where CompanyCode is not null "
        L"group by CompanyCode;");
    statements.push_back(L"Update T_Customer set InitScore=t.InitScore,CurScore=t.CurScore from temp.ScoreTotals t "
                         L"where t.CompanyCode=T_Customer.CustCode;");
    statements.push_back(L"DELETE FROM temp.ScoreTotals;");

    try {
        // All or nothing: a recompute stopped half-way would leave totals
        // that match neither the old movements nor the new ones.
        vel::mainbll::Savepoint txn(L"RefreshAllCustScore");
        for (const CString& s : statements) {
            sql = s;
            db->ExecDML(sql);
        }
        txn.Release();
        return TRUE;
    } catch (CppSQLite3Exception&) {
    } catch (std::exception&) {
    }
    vel::billdata::Log(L"刷新客户积分失败！");
    LogScoreError(L"CCustomerBLL::RefreshAllCustScore", sql);
    return FALSE;
}
