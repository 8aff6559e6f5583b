// Deleting a customer with everything that hangs on it.
#include "CustomerBLL.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "VelDataCommon.h"

#include <vector>

namespace {

CDBAdapter* CustomerBLLCustDeleteDB() { return CDBAdapter::GetInstance(); }

} // namespace

// Works by name when one is given, otherwise by code. For each partner found, its row goes first,
// then its communication records, contacts, prices, cards, memo and score rows. The result is 0
// after a database error or when a card could not be deleted, otherwise 1.
int CCustomerBLL::DeleteCustomer(LPCTSTR szName, LPCTSTR szCode)
{
    CDBAdapter* db = CustomerBLLCustDeleteDB();
    CString name(szName ? szName : L"");
    const CString code(szCode ? szCode : L"");
    // Fixed before the loop below may fill in the name from the row. Deletion by code therefore
    // stays free of the CustType=1 condition, even once the name is known.
    const bool byName = !name.IsEmpty();
    CString sql;
    try {
        // The partners to remove: every customer of the name, or the one row
        // of the code. Rows that other tables hold by name alone are taken
        // only together with one of these codes, so a supplier or another
        // partner of the same name keeps its own.
        CStringArray codes;
        if (byName) {
            sql.Format(L"SELECT CustCode FROM T_Customer WHERE CustType=1 AND CustName='%s';", SqlEscape(name));
        } else {
            sql.Format(L"SELECT CustCode,CustName FROM T_Customer WHERE CustCode='%s';", SqlEscape(code));
        }
        CppSQLite3Query q = db->ExecQuery(sql);
        for (; !q.eof(); q.nextRow()) {
            codes.Add(q.getStringField(0));
            // Deleting by code also needs the partner's name, to find dependent rows that hold a
            // name but no code.
            if (name.IsEmpty()) name = q.getStringField(1);
        }
        q.finalize();
        // With no partner row found, the given code still serves, so that rows left under it are
        // cleared and a packet is made for it.
        if (codes.GetSize() == 0 && !code.IsEmpty()) codes.Add(code);

        for (int i = 0; i < codes.GetSize(); ++i) {
            const CString eCode = SqlEscape(codes[i]);
            const CString eName = SqlEscape(name);
            if (byName) {
                sql.Format(L"DELETE FROM T_Customer WHERE CustType=1 AND CustCode='%s';", eCode);
            } else {
                sql.Format(L"DELETE FROM T_Customer WHERE CustCode='%s';", eCode);
            }
            db->ExecDML(sql);

            CString owned;
            // A row is owned if it has this code, or if it has no code and bears this name. The
            // last test matters when the name is unknown: without it, '' would match rows that
            // have neither code nor name.
            owned.Format(L"(CompanyCode='%s' OR (IFNULL(CompanyCode,'')='' AND CompanyName='%s' AND '%s'<>''))", eCode,
                         eName, eName);
            sql.Format(L"DELETE FROM T_Communicate WHERE %s;", owned);
            db->ExecDML(sql);
            sql.Format(L"SELECT ID FROM T_Contact WHERE %s;", owned);
            CppSQLite3Query c = db->ExecQuery(sql);
            // The IDs are gathered and the query closed before any delete, so that T_Contact is
            // not changed while it is being read.
            std::vector<int> contacts;
            for (; !c.eof(); c.nextRow()) contacts.push_back(c.getIntField(0));
            c.finalize();
            for (int id : contacts) {
                sql.Format(L"DELETE FROM T_ContactGroup WHERE ContactID=%d;", id);
                db->ExecDML(sql);
                sql.Format(L"DELETE FROM T_Contact WHERE ID=%d;", id);
                db->ExecDML(sql);
            }
            sql.Format(L"DELETE FROM T_CustomerPriceSet WHERE CompanyType=1 AND %s;", owned);
            db->ExecDML(sql);

            sql.Format(L"SELECT CSCID FROM T_CustSerCard WHERE CustID='%s';", eCode);
            CppSQLite3Query cards = db->ExecQuery(sql);
            CStringArray cardIDs;
            for (; !cards.eof(); cards.nextRow()) cardIDs.Add(cards.getStringField(0));
            cards.finalize();
            for (int k = 0; k < cardIDs.GetSize(); ++k) {
                // One card that cannot be deleted ends the run with 0 before any packet is made.
                if (!DeleteCustCardItem(cardIDs[k], FALSE)) return 0;
            }

            sql.Format(L"DELETE FROM T_CustData WHERE CustID='%s';", eCode);
            db->ExecDML(sql);
            sql.Format(L"DELETE FROM T_VipMemberScore WHERE %s;", owned);
            db->ExecDML(sql);
        }
        // Only a deletion that happened goes to the other machines.
        if (!vel::cust::IsClientApplying()) {
            // Runs after the loop over the codes has finished, with one packet for each code: two
            // customers of one name make two.
            for (int i = 0; i < codes.GetSize(); ++i) CVelDataCommon::MakeDelCustFile(codes[i], CString());
        }
    } catch (CppSQLite3Exception& e) {
        CString log;
        log.Format(L"CCustomerBLL::DeleteCustomer:Error +%s", e.errorMessage());
        CSuperLog::WriteLog(log, 1, true);
        return 0;
    }
    return 1;
}
