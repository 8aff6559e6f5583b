// Two program folders of one shop, the host and a client machine, started
// from one database; packets written on one are carried to the other and
// applied there.
#pragma once

#include "ProgramFolder.h"
#include "SaleSaveFixture.h"
#include "SupplierBll.h"
#include "VelMainBLL.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vel::testing {

// Lets one test process play two machines in turn, each with its own folder and database, through
// the single connection db() gives. SetUp() makes the host and a client from one database; Use()
// then decides whose folder, database and settings are current. TakePackets(), Apply() and the row
// readers work on that current machine, so a test takes packets on one, calls Use() for the other
// and applies them there. Dump(), Rows() and ExpectSameRows() then show whether the data came out
// alike.
struct Machine {
    std::string folder;
    const wchar_t* machNo;
    const wchar_t* isClient;
    const wchar_t* dataKey;
};

// Held by value: the file is removed once read, so this is the packet's remaining copy, and it can
// be applied many times or changed with WithData().
struct CarriedPacket {
    std::string name; // file name
    std::string text;
};

// From SetUp() on, the database that is open is the one in m_current's folder. Switch machines
// through Use(), or the two come apart.
class SyncApplyTest : public SaleSaveTest {
protected:
    void SetUp() override
    {
        SaleSaveTest::SetUp();
        // The supplier goes in before the copy below, so both machines know the same customer row.
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,InitAmount,BalanceAmount,CurID,"
             L"CurName) VALUES (2,'S1','供应商','gys',0,0,0,'d6e0b5daab6546948ef7019caa4109ee','人民币')");
        SetValue(L"_CURUSERNAME", L"老板");
        SetValue(L"_COUNTDOT", L"2");
        SetValue(L"_PRICEDOT", L"2");
        SetValue(L"_CLIENT_UPDATE", L"0");
        m_host = {m_folder, L"M01", L"0", L"HOSTKEY"};
        // The client starts from a copy of the host's database.
        m_client = {MakeTempFolder("velclient"), L"M02", L"1", L"CLIENTKEY"};
        // Closed first, so that the copied file is complete by itself and nothing still waits in a
        // write-ahead log beside it.
        db().CloseDB();
        std::filesystem::copy_file(Path("VelDB.db"), m_client.folder + "/VelDB.db");
        db().OpenDB(Folder() + L"/VelDB.db");
        // Set by hand because the host's database is already open. The Use() calls that follow
        // give each machine its own number, role and key; the client's copy began as the host's.
        m_current = &m_host;
        Use(m_client);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSERNO", L"2");
        Use(m_host);
    }
    void TearDown() override
    {
        // Going back to the host closes the client's database before its folder is removed, and
        // the base class finds the host current as its own SetUp() left it.
        Use(m_host);
        SaleSaveTest::TearDown();
        RemoveTree(m_client.folder);
    }

    void Use(Machine& m)
    {
        // Machines are told apart by address, so pass m_host or m_client themselves; a copy would
        // count as another machine and reopen the database.
        if (m_current != &m) {
            db().CloseDB();
            vel::SetProgramFolder(CString(m.folder));
            db().OpenDB(CString(m.folder) + L"/VelDB.db");
            m_current = &m;
        }
        // Written on each call, even when the machine stays the same, so Use() also restores these
        // three values after a test has changed them.
        SetValue(L"MACHNO", m.machNo);
        SetValue(L"_ISCLIENT", m.isClient);
        SetValue(L"_DATAKEY_", m.dataKey);
    }
    std::string Here(const std::string& rel) const { return m_current->folder + "/" + rel; }

    // The current machine's waiting packets, oldest first, taken out of
    // CSDataUp as the upload does.
    std::vector<CarriedPacket> TakePackets()
    {
        std::vector<std::pair<long long, CarriedPacket>> found;
        const std::string up = Here("CSDataUp");
        // No folder means no packet has been written yet, which is an empty result and not an
        // error.
        if (!std::filesystem::is_directory(up)) return {};
        for (const auto& e : std::filesystem::directory_iterator(up)) {
            const std::string name = e.path().filename().string();
            // Other files stay where they are; the folder also holds .lst files.
            if (e.path().extension() != ".json") continue;
            // The number after the last underscore gives the age: M02_APRODUNIT_J1_7.json yields
            // 7, as atoll stops at the dot. Without an underscore npos + 1 wraps to 0 and the name
            // is read from its start.
            const size_t us = name.rfind('_');
            const long long seq = std::atoll(name.substr(us + 1).c_str());
            found.push_back({seq, {name, ReadFileBytes(e.path().string())}});
            KeepForFuzzing(name, found.back().second.text);
            // Removed so that the next call returns only what was written since; tests count
            // relayed packets that way.
            std::filesystem::remove(e.path());
        }
        // Sorted by number and not by name, so 10 follows 9. Equal numbers keep the order the
        // directory gave them.
        std::stable_sort(found.begin(), found.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<CarriedPacket> out;
        for (auto& f : found) out.push_back(std::move(f.second));
        return out;
    }
    std::vector<CarriedPacket> OfKind(const std::vector<CarriedPacket>& all, const char* dataType)
    {
        std::vector<CarriedPacket> out;
        for (const CarriedPacket& p : all)
            if (Parse(p.text)["DataType"].asString() == dataType) out.push_back(p);
        return out;
    }
    // A day on the client: n customers, products and sale bills of one to
    // four lines; with purchases, also a purchase bill paid in part, a
    // deposit paid to the supplier and a later payment. Its packets, oldest
    // first; the host is current again afterwards.
    std::vector<CarriedPacket> MakeClientDay(int n, bool purchases)
    {
        Use(m_client);
        for (int i = 0; i < n; ++i) {
            CString sql;
            sql.Format(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurID,CurName) VALUES "
                       L"(1,'CK%d','客户%d','kh','d6e0b5daab6546948ef7019caa4109ee','人民币')",
                       i, i);
            // The row is inserted with plain SQL, and MakeCustFile() is then called with its code
            // to write the packet; the product below is done the same way.
            Exec(sql);
            sql.Format(L"CK%d", i);
            EXPECT_EQ(CVelDataCommon::MakeCustFile(sql, 0, L""), 1);
            sql.Format(L"INSERT INTO T_Prod(ProdID,ProdName,UnitID,SKUID,TypeFlag,InPrice,SalePrice,CurStock,Status) "
                       L"VALUES ('CP%d','货%d','111','',1,2,5,10,'1')",
                       i, i);
            Exec(sql);
            sql.Format(L"CP%d", i);
            EXPECT_EQ(CVelDataCommon::MakeProdFile(sql, L"", 0, L""), 1);
            // The line count goes round from 1 to 4: i = 0, 1, 2, 3 give 1, 2, 3, 4 lines and i =
            // 4 gives 1 again.
            std::vector<SaleLineSpec> lines(1 + i % 4);
            // Even bills go to 新来的 and odd ones to 顾客, so n must be at least 2 to have both.
            // Neither is a 客户 customer made above.
            EXPECT_NE(Save({.cust = i % 2 ? L"顾客" : L"新来的"}, lines), L"0") << m_error;
        }
        if (purchases) {
            CSupplierBll sup;
            CString error;
            // The transaction around SavePurBill() is opened and committed here, as for
            // SavePurPayment() below; PayDeposit() is called outside one.
            db().BeginTransaction();
            // The id ties the later payment to this bill; "0" means the save failed.
            const CString purID = sup.SavePurBill(
                error, {L"0", L"", L"供应商", L"2024-03-05", L"说明", L"", L"老板", L"20", L"1", L"20", L"10", L"0"},
                {{L"苹果", L"", L"个", L"个", L"1", L"2", L"2", L"10", L"10", L"1", L"10", L"20", L"", L"", L"", L"P1",
                  L"", L"", L"", L"", L""}},
                {{L"银行", L"10", L"2"}}, Json::Value());
            db().CommitTransaction();
            EXPECT_NE(purID, L"0") << error.ToUtf8();
            EXPECT_EQ(sup.PayDeposit(L"供应商", L"", L"0", L"", L"银行", L"", L"2024-03-06", L"老板", 1, 40), 1);
            db().BeginTransaction();
            EXPECT_EQ(sup.SavePurPayment(L"供应商", purID, L"", L"付款", error, L"老板", L"2024-03-07", Json::Value(), 5,
                                         0),
                      1)
                << error.ToUtf8();
            db().CommitTransaction();
        }
        // Must come before the switch to the host, since TakePackets() reads the current machine's
        // folder. Packets that were already waiting on the client are returned too.
        std::vector<CarriedPacket> packets = TakePackets();
        Use(m_host);
        return packets;
    }
    int Apply(const CarriedPacket& p) { return CVelMainBLL::ApplySyncFile(CString(p.text), CString(p.name)); }
    // With the default empty name the journal neither records the packet nor skips it, so the same
    // text can be applied repeatedly.
    int ApplyText(const std::string& text, const char* name = "")
    {
        return CVelMainBLL::ApplySyncFile(CString(text), CString(name));
    }
    // Applies every packet; the count of those that failed.
    int ApplyAll(const std::vector<CarriedPacket>& all)
    {
        // A failure does not end the loop; later packets are still tried.
        int failed = 0;
        for (const CarriedPacket& p : all)
            if (!Apply(p)) ++failed;
        return failed;
    }

    // Every row of every table but the journal, in a stable order.
    std::string Dump()
    {
        std::string out;
        std::vector<CString> tables;
        {
            CppSQLite3Query q = db().ExecQuery(
                L"SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' AND "
                L"name<>'S_SyncApplied' ORDER BY name");
            // The names are collected first, so this query is finished before the tables are read.
            for (; !q.eof(); q.nextRow()) tables.push_back(q.getStringField(0, L""));
        }
        for (const CString& t : tables) {
            // The name stands alone on its line, which lets a reader of the dump tell where a
            // table's rows begin.
            out += t.ToUtf8() + "\n";
            CppSQLite3Query q = db().ExecQuery(L"SELECT * FROM \"" + t + L"\" ORDER BY 1");
            for (; !q.eof(); q.nextRow()) {
                // NULL is written as <null>, so it differs from an empty text.
                for (int i = 0; i < q.numFields(); ++i) out += CString(q.getStringField(i, L"<null>")).ToUtf8() + "|";
                out += "\n";
            }
        }
        return out;
    }
    // The rows of a table, sorted, without the columns each machine sets for
    // itself (row ids, time stamps, origin stamps): what two machines must
    // hold alike.
    std::string Rows(const wchar_t* table, std::initializer_list<const wchar_t*> skip, const CString& where = L"1=1")
    {
        std::vector<std::string> rows;
        // The condition is pasted into the SQL as it stands, so the caller does any quoting.
        CppSQLite3Query q = db().ExecQuery(CString(L"SELECT * FROM ") + table + L" WHERE " + where);
        for (; !q.eof(); q.nextRow()) {
            std::string row;
            for (int i = 0; i < q.numFields(); ++i) {
                const CString name = q.fieldName(i);
                bool skipped = false;
                for (const wchar_t* s : skip) skipped = skipped || name == s;
                // Each value carries its column's name, so a reported difference shows which
                // column it is in.
                if (!skipped) row += name.ToUtf8() + "=" + CString(q.getStringField(i, L"<null>")).ToUtf8() + "|";
            }
            rows.push_back(row);
        }
        // Sorted as text after the skipped columns are gone, so the order does not depend on row
        // ids, which may differ between machines.
        std::sort(rows.begin(), rows.end());
        std::string out;
        for (const std::string& r : rows) out += r + "\n";
        return out;
    }
    // Two texts of Rows() alike; a difference shows as the rows only one has.
    static void ExpectSameRows(const std::string& here, const std::string& there)
    {
        // Only text ended by a line break becomes a row, as Rows() ends each of its rows. A
        // multiset keeps duplicates: a row held twice here and once there is reported once under
        // "only here".
        auto split = [](const std::string& text) {
            std::multiset<std::string> rows;
            size_t from = 0;
            for (size_t at = text.find('\n'); at != std::string::npos; from = at + 1, at = text.find('\n', from))
                rows.insert(text.substr(from, at - from));
            return rows;
        };
        const std::multiset<std::string> a = split(here), b = split(there);
        std::vector<std::string> onlyHere, onlyThere;
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(onlyHere));
        std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(onlyThere));
        EXPECT_TRUE(onlyHere.empty() && onlyThere.empty())
            << "only here:\n" << ::testing::PrintToString(onlyHere) << "\nonly there:\n" << ::testing::PrintToString(onlyThere);
    }
    // Packets of a kind, with the data key each carries.
    std::vector<std::string> KeysOf(const std::vector<CarriedPacket>& all, const char* dataType)
    {
        std::vector<std::string> keys;
        for (const CarriedPacket& p : OfKind(all, dataType)) keys.push_back(Parse(p.text)["DataKey"].asString());
        return keys;
    }
    // The text of a packet with one member of Data changed.
    static CarriedPacket WithData(CarriedPacket p, const char* member, const Json::Value& value)
    {
        // The packet came by value, so the caller's stays as it was. The name is kept while the
        // whole text is written anew, and a member that was absent is added.
        Json::Value v = Parse(p.text);
        v["Data"][member] = value;
        p.text = Json::writeString(Json::StreamWriterBuilder(), v);
        return p;
    }

    int LogLines(const std::wstring& needle)
    {
        const std::wstring all = LogText() + MachineLog();
        int n = 0;
        // Counts occurrences, not lines: two on one line count twice, and as the search moves on
        // by one character, overlapping ones count too.
        for (size_t at = all.find(needle); at != std::wstring::npos; at = all.find(needle, at + 1)) ++n;
        return n;
    }
    std::wstring MachineLog() const
    {
        // On the host nothing is added, so LogLines() counts LogText() alone there.
        if (m_current == &m_host) return L"";
        std::wstring all;
        for (const char* name : {"log1.txt", "log2.txt", "log3.txt"})
            if (std::filesystem::exists(Here(name))) all += ReadTextFile(Here(name));
        return all;
    }

    struct RowCase {
        const wchar_t* sql;
        const wchar_t* expected;
    };
    void ExpectRows(std::initializer_list<RowCase> cases)
    {
        // A mismatch does not stop the loop, so one run reports every wrong case with its query.
        for (const RowCase& c : cases) EXPECT_EQ(Scalar(c.sql), c.expected) << CString(c.sql).ToUtf8();
    }

    Machine m_host, m_client;
    // Points at one of the two members above, and is null until SetUp() sets it; Here() must not
    // be called before that.
    Machine* m_current = nullptr;
};

} // namespace vel::testing
