// Received settings, income and expense items, accounts and period locks.
// Only foreign packets change anything; the host passes each on under the
// received key so a change made on one client reaches the others.
#include "VelMainBLLApply.h"

#include "AccountBLL.h"
#include "DBAdapter.h"
#include "VelDataCommon.h"

#include <memory>

namespace vel::apply {

namespace {

using vel::packet::ToInt;

Step SettingNothing() { return [] { return 1; }; }

// Keys that hold the machine's own state, keys and start-up statements: a
// peer never sets them.
bool SettingForbidden(const CString& root, const CString& key)
{
    if (!root.IsEmpty() && root.CompareNoCase(L"SYSCONFIG") != 0) return true;
    for (LPCTSTR k : {L"VELRUNSET", L"_RECALSTOCK_", L"JSONVER", L"CLTJSONVER", L"CLTDBVER", L"ParamKey", L"ParamIV",
                      L"MOBDATASHOPNAME", L"MOBDATASHOPNAME2"})
        if (key.CompareNoCase(k) == 0) return true;
    return false;
}

Step ParseSysSet(const Envelope& env)
{
    if (!env.data.isObject()) {
        Log(L"ApplySyncFile SYSSET without a setting: " + CString(env.root.toStyledString()));
        return SettingNothing();
    }
    const Fields d(env.data);
    const CString root = d.Text("SetRoot"), key = d.Text("SetType"), value = d.Text("SetVal");
    if (SettingForbidden(root, key)) throw Refusal("setting not taken from a peer: " + (root + L"/" + key).ToUtf8());
    if (env.own) return SettingNothing();
    return [root, key, value, &env] {
        CVelDataCommon::ApplySysSet(root, key, value);
        if (root.IsEmpty() && key == L"PRODDATELIMIT") CVelDataCommon::InitProdDateLimit(value == L"1" ? 1 : 0);
        if (env.Relays() && !CVelDataCommon::MakeSysSetFile(root, key, value, 1, env.dataKey)) return 0;
        return 1;
    };
}

Step ParseProject(const Envelope& env)
{
    const Fields d(env.data);
    const CString id = d.Text("ID"), name = d.Text("ProjectName"), type = d.Text("AccountType");
    ToInt(id, 0, "ID");
    if (env.own) return SettingNothing();
    return [id, name, type, &env] {
        CAccountBLL acc;
        acc.DeleteProject(id);
        if (!acc.SaveProject(id, name, type)) return 0;
        if (env.Relays() && !CVelDataCommon::MakeProjectFile(id, 1, env.dataKey)) return 0;
        return 1;
    };
}

struct AccountPacket {
    CString id, name, bankNo, bankName, curName;
    double init = 0, cur = 0;
    int isDefault = 0, isPOS = 0;
};

Step ParseAccount(const Envelope& env)
{
    const Fields d(env.data);
    auto a = std::make_shared<AccountPacket>();
    a->id = d.Text("AccID");
    ToInt(a->id, 0, "AccID");
    a->name = d.Text("AccName");
    a->bankNo = d.Text("AccBankNo");
    a->bankName = d.Text("AccBankName");
    a->curName = d.Text("CurName");
    a->init = d.Number("InitAmount");
    a->cur = d.Number("CurAmount");
    a->isDefault = ToInt(d.Text("IsDefault"), 0, "IsDefault");
    a->isPOS = ToInt(d.Text("IsPOS"), 0, "IsPOS");
    if (env.own) return SettingNothing();
    return [a, &env] {
        // An account held here already holds what the money applied here
        // moved; the packet's amount is that of the moment it was written,
        // so a late or second copy must not set it back. Only a change of
        // the opening amount moves the balance (by the same amount, as on
        // the sender), and it stands as its own record.
        CDBAdapter& db = *CDBAdapter::GetInstance();
        const int id = static_cast<int>(std::wcstol(a->id.GetString(), nullptr, 10));
        CppSQLite3Query held = db.QueryBound(L"SELECT CurAmount,InitAmount FROM T_Account WHERE AccID=?", {id});
        if (held.numFields() > 0 && !held.eof())
            a->cur = held.getFloatField(0, 0) + (a->init - held.getFloatField(1, 0));
        if (!CAccountBLL().SaveAccount(a->id, a->name, a->bankNo, a->bankName, a->curName, a->isDefault, a->isPOS,
                                       a->init, a->cur))
            return 0;
        if (env.Relays() && !CVelDataCommon::MakeAccountFile(a->id, env.dataKey)) return 0;
        return 1;
    };
}

Step ParseMonthBalance(const Envelope& env)
{
    const Fields d(env.data);
    const int billType = ToInt(d.Text("BillType"), 0, "BillType");
    const CString date = d.Text("BalDate");
    if (env.own) return SettingNothing();
    return [billType, date, &env] {
        CVelDataCommon::ApplyMonthBalance(0, env.dataKey, env.data);
        if (env.Relays() && !date.IsEmpty() && !CVelDataCommon::MakeMonthBal(billType, date, 0, env.dataKey)) return 0;
        return 1;
    };
}

} // namespace

void AddSettingHandlers(HandlerTable& t)
{
    t.update.push_back({L"SYSSET", &ParseSysSet});
    t.update.push_back({L"PROJECT", &ParseProject});
    t.update.push_back({L"ACCOUNT", &ParseAccount});
    t.update.push_back({L"MONTHBAL", &ParseMonthBalance});
}

} // namespace vel::apply
