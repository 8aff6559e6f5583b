// A program folder with a fresh VelDB.db, the shared values a packet needs,
// a main window that counts the notices it is sent, and readers of the
// packets in CSDataUp.
#pragma once

#include "DBAdapterFixture.h"
#include "UiTest.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace vel::testing {

class PacketTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        EnsureApplication();
        SetValue(L"MACHNO", L"M01");
        SetValue(L"CLTDBVER", L"56");
        SetValue(L"_ISCLIENT", L"0");
        SetValue(L"_DATAKEY_", L"HOSTKEY");
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, L"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        CUtil::SetVelMainDlgHwnd(m_main.GetSafeHwnd());
    }
    void TearDown() override
    {
        CUtil::SetVelMainDlgHwnd(nullptr);
        Notices();
        m_main.DestroyWindow();
        DBAdapterTest::TearDown();
    }

    // Notices (5033 with 1, 1013) posted to the main window since the last call.
    int Notices()
    {
        int n = 0;
        MSG msg;
        while (::PeekMessage(&msg, m_main.GetSafeHwnd(), 5033, 5033, PM_REMOVE)) {
            EXPECT_EQ(msg.wParam, 1u);
            EXPECT_EQ(msg.lParam, 1013);
            ++n;
        }
        return n;
    }

    std::string UpFolder() const { return Path("CSDataUp"); }
    // Every file of a folder below the program folder, sorted by name.
    std::vector<std::string> Files(const char* folder = "CSDataUp") const
    {
        std::vector<std::string> names;
        if (!std::filesystem::is_directory(Path(folder))) return names;
        for (const auto& e : std::filesystem::directory_iterator(Path(folder)))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The one packet whose name starts with the prefix; fails when there is
    // not exactly one.
    Json::Value Packet(const std::string& prefix, std::string* name = nullptr, const char* folder = "CSDataUp") const
    {
        std::vector<std::string> found;
        for (const std::string& f : Files(folder))
            if (f.rfind(prefix, 0) == 0) found.push_back(f);
        EXPECT_EQ(found.size(), 1u) << prefix;
        if (found.size() != 1) return Json::Value();
        if (name) *name = found[0];
        const std::string text = ReadFileBytes(Path(std::string(folder) + "/" + found[0]));
        KeepForFuzzing(found[0], text);
        return Parse(text);
    }
    // With VEL_FUZZ_CORPUS_OUT set, every packet a test reads is copied
    // there: the seeds of the packet reader's fuzz target.
    static void KeepForFuzzing(const std::string& name, const std::string& text)
    {
        const char* out = std::getenv("VEL_FUZZ_CORPUS_OUT");
        if (out == nullptr || *out == '\0') return;
        const size_t cut = name.find('_', name.find('_') + 1);
        WriteFileBytes(std::string(out) + "/" + name.substr(0, cut) + "_" + std::to_string(std::hash<std::string>()(text) % 100000) + ".json", text);
    }
    static Json::Value Parse(const std::string& text)
    {
        Json::Value v;
        Json::CharReaderBuilder b;
        std::string errors;
        std::istringstream in(text);
        EXPECT_TRUE(Json::parseFromStream(b, in, &v, &errors)) << errors << text;
        return v;
    }
    // Every leaf of the value, inside objects and arrays, is a string.
    static bool AllStrings(const Json::Value& v)
    {
        if (v.isObject() || v.isArray()) {
            for (const Json::Value& m : v)
                if (!AllStrings(m)) return false;
            return true;
        }
        return v.isString();
    }
    // Runs the statements; a failing one fails the test with the engine's message.
    void Seed(std::initializer_list<const wchar_t*> statements)
    {
        for (const wchar_t* sql : statements) {
            try {
                Exec(sql);
            } catch (CppSQLite3Exception& e) {
                ADD_FAILURE() << CString(e.errorMessage()).ToUtf8() << "\n" << CString(sql).ToUtf8();
            }
        }
    }

public:
    int ColumnCount(const wchar_t* table)
    {
        CString sql;
        sql.Format(L"SELECT COUNT(*) FROM pragma_table_info('%s')", table);
        return Count(sql);
    }
    std::wstring Ini(const wchar_t* key) { return CUtil::GetVelClientINIVal(L"SYSCONFIG", key, L"").GetString(); }

protected:
    CWnd m_main;
};

} // namespace vel::testing
