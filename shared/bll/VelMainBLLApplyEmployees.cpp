// Received employees and their privileges. An employee made on one machine
// keeps its id on the others: the row is inserted once and updated
// afterwards; the privilege list is replaced whole. Shops set up on their
// own number their employees each from 3 up, so an id here may hold another
// person: such a row is set aside (with its privileges and its deletion)
// rather than replace him. A received row never clears a set password, and
// the built-in boss and clerk stay operators and enabled.
#include "VelMainBLLApply.h"

#include "DBAdapter.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <memory>

namespace vel::apply {

namespace {

using vel::packet::ToInt;

const char* const kEmployeeColumns[] = {"UserName", "Password", "Sex",    "Birthday", "EmployeeNo", "Position",
                                        "Tel",      "Email",    "Addr",   "Remark",   "IsUser",     "HeadPic",
                                        "Img"};

int ReadEmployeeID(const Fields& d)
{
    const int id = ToInt(d.Text("ID"), 0, "ID");
    if (id <= 0) throw Refusal("employee without an id");
    return id;
}

bool IsBuiltIn(int id) { return id == 1 || id == 2; }

CString IdText(int id)
{
    CString s;
    s.Format(L"%d", id);
    return s;
}

// The senders' employees that were not taken here, by the sender's data key.
void EnsureSetAside(CDBAdapter& db)
{
    db.ExecBound(L"CREATE TABLE IF NOT EXISTS S_EmpSetAside(DataKey nvarchar(100) NOT NULL, UserID integer NOT NULL, "
                 L"UserName nvarchar(30) NULL DEFAULT '', EmployeeNo nvarchar(30) NULL DEFAULT '', "
                 L"SetAsideDate datetime NULL DEFAULT '', PRIMARY KEY(DataKey,UserID))",
                 {});
}

} // namespace

bool IsEmployeeSetAside(const CString& dataKey, int id)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    // Made with the first row set aside; most shops never need it.
    if (db.ScalarBound(L"SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='S_EmpSetAside'", {}) == L"0")
        return false;
    return db.ScalarBound(L"SELECT COUNT(*) FROM S_EmpSetAside WHERE DataKey=? AND UserID=?", {dataKey, id}) != L"0";
}

namespace {

Step ParseEmployee(const Envelope& env)
{
    const Fields d(env.data);
    const int id = ReadEmployeeID(d);
    auto values = std::make_shared<std::vector<CString>>();
    for (const char* c : kEmployeeColumns) values->push_back(d.Text(c));
    (*values)[10] = values->at(10).IsEmpty() ? CString(L"1") : values->at(10);
    ToInt((*values)[10], 1, "IsUser");
    // An employee taken off on one machine may not log in on the others; a
    // packet without the mark (-1) leaves the receiver's as it stands.
    int isDelete = -1;
    if (CString mark = d.Text("IsDelete"); !mark.Trim().IsEmpty()) isDelete = ToInt(mark, 0, "IsDelete") != 0 ? 1 : 0;
    if (env.own) return [] { return 1; };
    return [id, values, isDelete, &env] {
        CDBAdapter& db = *CDBAdapter::GetInstance();
        const std::vector<CString>& v = *values;
        const int isUser = ToInt(v[10], 1, "IsUser");
        const int deleted = isDelete < 0 ? 0 : isDelete;
        // A NULL name is a row too: "\x01" stands for no row at all.
        const CString oldName = db.ScalarBound(L"SELECT IFNULL(UserName,'') FROM T_User WHERE ID=?", {id}, L"\x01");
        const CString oldNo =
            oldName == L"\x01" ? CString() : db.ScalarBound(L"SELECT IFNULL(EmployeeNo,'') FROM T_User WHERE ID=?", {id});
        // Another person: the id here holds neither the name nor the number,
        // or the name belongs to another id here (the login goes by name).
        CString reason;
        if (oldName != L"\x01" && oldName != v[0] && oldNo != v[4])
            reason.Format(L"id %d here is %s (%s)", id, oldName.GetString(), oldNo.GetString());
        else if (const CString other = db.ScalarBound(L"SELECT ID FROM T_User WHERE UserName=? AND ID<>?", {v[0], id});
                 !other.IsEmpty())
            reason.Format(L"the name is employee %s here", other.GetString());
        if (!reason.IsEmpty()) {
            EnsureSetAside(db);
            db.ExecBound(L"INSERT OR REPLACE INTO S_EmpSetAside(DataKey,UserID,UserName,EmployeeNo,SetAsideDate) "
                         L"VALUES(?,?,?,?,?)",
                         {env.dataKey, id, v[0], v[4], CUtil::GetCurDateTimeString()});
            Log(L"ApplySyncFile: employee " + IdText(id) + L" " + v[0] + L" (" + v[4] + L") from " + env.clientNo +
                L" set aside: " + reason);
            return 1;
        }
        if (IsEmployeeSetAside(env.dataKey, id))
            db.ExecBound(L"DELETE FROM S_EmpSetAside WHERE DataKey=? AND UserID=?", {env.dataKey, id});
        if (oldName == L"\x01") {
            db.ExecBound(L"INSERT INTO T_User(ID,UserName,Password,Sex,Birthday,EmployeeNo,Position,Tel,Email,Addr,"
                         L"Remark,IsUser,HeadPic,Img,IsDelete) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                         {id, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], isUser, v[11], v[12],
                          deleted});
        } else {
            // An empty password never clears a set one; the boss and the
            // built-in clerk stay operators and are never disabled from afar.
            const int keepDelete = IsBuiltIn(id) ? -1 : isDelete;
            db.ExecBound(L"UPDATE T_User SET UserName=?,Password=CASE WHEN ?2='' THEN Password ELSE ?2 END,Sex=?,"
                         L"Birthday=?,EmployeeNo=?,Position=?,Tel=?,"
                         L"Email=?,Addr=?,Remark=?,IsUser=?,HeadPic=?,Img=?,IsDelete=CASE WHEN ?<0 THEN IsDelete "
                         L"ELSE ? END WHERE ID=?",
                         {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], IsBuiltIn(id) ? 1 : isUser,
                          v[11], v[12], keepDelete, keepDelete, id});
            // The sale bills are found by a scan of T_Sale: only a rename
            // is worth one.
            if (oldName != v[0]) db.ExecBound(L"Update T_Sale set UserName=? where UserID=?", {v[0], id});
        }
        CString idText;
        idText.Format(L"%d", id);
        if (env.Relays() && !CVelDataCommon::MakeEmpDataFile(idText, 1, env.dataKey)) return 0;
        return 1;
    };
}

Step ParsePrivileges(const Envelope& env)
{
    const Fields d(env.data);
    const int id = ReadEmployeeID(d);
    auto codes = std::make_shared<std::vector<CString>>();
    const CString all = d.Text("PrivCode");
    if (all.GetLength() > 1) {
        CStringArray pieces;
        CUtil::splitString(all, ',', pieces);
        for (int i = 0; i < pieces.GetSize(); ++i) {
            CString code = pieces[i];
            code.Trim();
            if (!code.IsEmpty()) codes->push_back(code);
        }
    }
    if (env.own) return [] { return 1; };
    return [id, codes, &env] {
        CDBAdapter& db = *CDBAdapter::GetInstance();
        // The rights of a person not taken here are not his namesake's.
        if (IsEmployeeSetAside(env.dataKey, id)) {
            Log(L"ApplySyncFile: privileges of employee " + IdText(id) + L" from " + env.clientNo +
                L" set aside with the employee");
            return 1;
        }
        db.ExecBound(L"DELETE FROM T_User_Privilege WHERE UserID=?", {id});
        for (const CString& code : *codes)
            db.ExecBound(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES(?,?)", {id, code});
        CString idText;
        idText.Format(L"%d", id);
        // Under the received key: under its own it came back here as a
        // foreign packet and went round.
        if (env.Relays() && !CVelDataCommon::MakeEmpPrivDataFile(idText, 1, env.dataKey)) return 0;
        return 1;
    };
}

} // namespace

void AddEmployeeHandlers(HandlerTable& t)
{
    t.update.push_back({L"AEMPDATA", &ParseEmployee});
    t.update.push_back({L"AEMPPRIV", &ParsePrivileges});
}

} // namespace vel::apply
