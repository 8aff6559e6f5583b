/*
 * Fills the base page's hooks that go straight to the shared database: the privilege check and the
 * contact list.
 */
#include "CustCommunicate.h"

#include "DBAdapter.h"
#include "VelGetSelData.h"

BOOL CCustCommunicate::Allowed() { return CDBAdapter::GetInstance()->CheckPrivilege(L"010108"); }

void CCustCommunicate::ContactsOf(const CString& filter, CStringArray& rows)
{
    // An empty filter goes down as a null pointer, not as an empty string.
    CVelGetSelData::GetCustContact(&CDBAdapter::GetInstance()->m_db, rows, filter.IsEmpty() ? nullptr : filter.GetString());
}
