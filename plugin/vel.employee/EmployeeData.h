// The employee records (T_User), a user's privileges (T_User_Privilege) and
// the commission rules (T_BonusSetting). Every text reaches the database as
// a bound value.
#pragma once

#include "afx.h"
#include "CppSQLite3U.h"

#include <json/json.h>

#include <functional>
#include <set>
#include <vector>

// The rows of T_User by ID; disabled ones only with the flag. A non-empty
// search text is looked for inside the name, number, telephone, address
// and remark, as plain text ("%" and "_" match only themselves).
CppSQLite3Query GetEmployeeList(const CString& strSearch, int bShowDeleted);
// The rows of that name as a JSON array; null without rows or on error.
Json::Value GetEmployeeByName(const CString& strName);
// The ID of that name as text, empty when none.
CString GetEmployeeID(const CString& strName);
// Likewise, and empty for an empty name (no query) or an ID of 0.
CString GetUserIDByName(const CString& strName);
// 1 when a row other than strID (empty: a new employee) holds the name or
// the number, disabled rows included.
int EmployeeExists(const CString& strID, const CString& strName, const CString& strNo);

// The fields of a save, in this order.
enum EmployeeField {
    EMP_NAME, EMP_PASSWORD, EMP_SEX, EMP_BIRTHDAY, EMP_NO, EMP_POSITION, EMP_TEL,
    EMP_EMAIL, EMP_ADDR, EMP_REMARK, EMP_HEADPIC, EMP_IMG, EMP_ID, EMP_ISUSER, EMP_FIELD_COUNT
};
// Saves a new (empty ID) or existing employee in one transaction: a new one
// gets the default privileges, an existing one is enabled again and a
// rename reaches its sale bills. 1 saved; 0 refused or failed, with the
// reason in strError. An empty password keeps an existing employee's
// stored one; one that GBK cannot hold is refused. A new employee gets the
// default codes that the current operator holds (all for the
// administrator). `inside`, when given, runs in the same transaction
// with the saved employee's ID (the packets that tell the other shops);
// its false undoes the save.
int SaveEmployee(CString& strError, const std::vector<CString>& fields,
                 const std::function<bool(const CString& id)>& inside = {});
// Removes the employee (hard) or disables it; false when the database
// refused. A blank name does nothing.
bool DeleteEmployee(const CString& strName, int bHard);
int IsBossPasswordSet();
// The operators other than the administrator and the named one (disabled
// ones included), as a JSON array; null without rows.
Json::Value GetOperatorsExcept(const CString& strName);
// Every catalogue row in order with IsSelect 1 where the user (empty: 1)
// holds the code; an empty query for a user ID that is not a number.
CppSQLite3Query GetUserPrivilegeList(const CString& strUserID);

// The codes a new employee gets, in the order they are written.
const std::vector<const wchar_t*>& DefaultPrivilegeCodes();
// The codes the user holds (none for an ID that is not a number); raises
// the database's error.
std::set<CString> UserPrivilegeCodes(const CString& strUserID);
// The writers raise the database's error, so that the caller's transaction
// fails as a whole; a user ID that is not a number writes nothing.
void DeleteUserPrivileges(const CString& strUserID);
void AddUserPrivilege(const CString& strUserID, const CString& strCode);
// Replaces the named user's privileges by the default set: all of it or,
// on failure, nothing. False when no row has the name or the write failed.
bool SetDefaultPrivileges(const CString& strName);

// The commission rule of a kind as a JSON array (every rule below 1); null
// without rows.
Json::Value GetBonusSetting(int nTypeID);
// Writes the rule of the kind; a database error passes to the caller.
int SaveBonusSetting(int nTypeID, const CString& strType, const CString& strValue);

// Runs the work in one transaction: committed when it reports success,
// rolled back when it does not, or when anything raises (passed on).
bool EmpInTransaction(const std::function<bool()>& work);
// True when the password comes back unchanged from its GBK bytes.
bool PasswordFitsGbk(const CString& password);
// True for a text of decimal digits only (an ID).
bool IsWholeNumberText(const CString& text);
