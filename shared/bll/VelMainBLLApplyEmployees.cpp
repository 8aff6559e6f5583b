// Received employees and their privileges. The employee's id is the same
// on every machine: the row is inserted once and updated afterwards; the
// privilege list is replaced whole.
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
        if (oldName == L"\x01") {
            db.ExecBound(L"INSERT INTO T_User(ID,UserName,Password,Sex,Birthday,EmployeeNo,Position,Tel,Email,Addr,"
                         L"Remark,IsUser,HeadPic,Img,IsDelete) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                         {id, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], isUser, v[11], v[12],
                          deleted});
        } else {
            db.ExecBound(L"UPDATE T_User SET UserName=?,Password=?,Sex=?,Birthday=?,EmployeeNo=?,Position=?,Tel=?,"
                         L"Email=?,Addr=?,Remark=?,IsUser=?,HeadPic=?,Img=?,IsDelete=CASE WHEN ?<0 THEN IsDelete "
                         L"ELSE ? END WHERE ID=?",
                         {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], isUser, v[11], v[12], isDelete,
                          isDelete, id});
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
