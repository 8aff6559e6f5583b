/*
 * Supplies the supplier's answers to two page hooks, both through the shared CDBAdapter instance.
 */
#include "SupplierCommunicate.h"

#include "DBAdapter.h"
#include "VelGetSelData.h"

BOOL CSupplierCommunicate::Allowed() { return CDBAdapter::GetInstance()->CheckPrivilege(L"020108"); }

void CSupplierCommunicate::ContactsOf(const CString& filter, CStringArray& rows)
{
    // An empty filter goes down as nullptr.
    CVelGetSelData::GetCustContact(&CDBAdapter::GetInstance()->m_db, rows, filter.IsEmpty() ? nullptr : filter.GetString());
}
