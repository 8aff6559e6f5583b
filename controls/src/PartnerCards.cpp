/*
 * Turns partner data into forms for display: query rows become list cards with totals, and a
 * picked category string becomes a list of names. Both functions leave out what they cannot read
 * instead of reporting an error.
 */
#include "PartnerCards.h"

#include "Util.h"

namespace vel::controls {

// Reads from the query's current row to its end, so the query must not have been advanced. The
// cards are allocated with new and not deleted here; they live on in the result.
PartnerCards ReadPartnerCards(CppSQLite3Query& q)
{
    PartnerCards out;
    try {
        if (q.numFields() <= 0) return out;
        // Columns are looked up by name once, before the loop. An unknown name throws, which leads
        // to an empty result.
        const int fCode = q.fieldIndex(L"CustCode"), fName = q.fieldIndex(L"CustName"),
                  fType = q.fieldIndex(L"VipTypeName"), fAddr = q.fieldIndex(L"Addr"), fTel = q.fieldIndex(L"Tel"),
                  fCur = q.fieldIndex(L"CurAmount"), fInit = q.fieldIndex(L"InitAmount"),
                  fBal = q.fieldIndex(L"BalanceAmount"), fInitBal = q.fieldIndex(L"InitBalAmount"),
                  fFax = q.fieldIndex(L"Fax"), fRemark = q.fieldIndex(L"Remark"), fPhoto = q.fieldIndex(L"CustPhotoName");
        for (; !q.eof(); q.nextRow()) {
            auto* r = new tagCustListItemInfo;
            r->strCustCode = q.getStringField(fCode);
            r->strCustName = q.getStringField(fName);
            r->strVipTypeName = q.getStringField(fType);
            r->strAddr = q.getStringField(fAddr);
            r->strTel = q.getStringField(fTel);
            // A missing amount counts as 0.
            const double owe = q.getFloatField(fInit, 0.0) + q.getFloatField(fCur, 0.0);
            const double bal = q.getFloatField(fInitBal, 0.0) + q.getFloatField(fBal, 0.0);
            // An initial 100 and a current 25.5 give a debt of 125.5. The totals below add the
            // plain numbers, not these formatted texts.
            r->strDebt = CUtil::GetFormatString(owe, 2, 0);
            r->strBalance = CUtil::GetFormatString(bal, 2, 0);
            r->strFax = q.getStringField(fFax);
            r->strRemark = q.getStringField(fRemark);
            r->strPhoto = q.getStringField(fPhoto);
            out.owed += owe;
            out.balance += bal;
            out.cards.push_back(r);
        }
    } catch (CppSQLite3Exception&) {
        // An unreadable table lists what was read so far.
    }
    return out;
}

// Entries are separated by ~ and their fields by |, with the name second: "1|Food~2| ~3|Toys"
// gives "Food,Toys". Entries without a second field or with a blank name are skipped, so no stray
// commas appear.
CString PickedCategoryNames(const CString& pick)
{
    CStringArray rows;
    CUtil::splitString(pick, '~', rows);
    CString names;
    for (int i = 0; i < rows.GetSize(); ++i) {
        CStringArray fields;
        if (rows[i].IsEmpty() || CUtil::splitString(rows[i], '|', fields) < 2) continue;
        CString name = fields[1];
        name.Trim();
        if (name.IsEmpty()) continue;
        if (!names.IsEmpty()) names += L",";
        names += name;
    }
    return names;
}

} // namespace vel::controls
