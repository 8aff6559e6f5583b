// What the selector tests share: the skin as program folder, a fresh
// database made by the real schema with some products, customers, units and
// categories, and a parent that keeps copies of the texts it is sent.
#pragma once

#include "CppSQLite3U.h"
#include "DBSchema.h"
#include "SkinTest.h"
#include "Util.h"
#include "VelGetSelData.h"
#include "VelPopupTips.h"
#include "VelTest.h"
#include "VelToolTips.h"

#include <string>
#include <vector>

namespace vel::testing {

// Keeps a copy of every text a notice carries by pointer (valid only during the call).
class TextParent : public RecordingParent {
public:
    struct Text {
        UINT message;
        bool null;
        std::wstring text;
        LPARAM lParam;
        std::wstring code; // 0x0BD2: the function code lParam points to
    };
    std::vector<Text> texts;
    std::vector<Text> Picks() const
    {
        std::vector<Text> r;
        for (const Text& t : texts)
            if (t.message == 0x2291) r.push_back(t);
        return r;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == 0x2291 || message == 0x2299 || message == 0x0BD9 || message == 0x0BD2 || message == 0x0BD6)
            texts.push_back({message, wParam == 0,
                             wParam ? std::wstring(reinterpret_cast<const wchar_t*>(wParam)) : std::wstring(), lParam,
                             message == 0x0BD2 && lParam ? std::wstring(reinterpret_cast<const wchar_t*>(lParam))
                                                         : std::wstring()});
        return RecordingParent::WindowProc(message, wParam, lParam);
    }
};

class DbSkinTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        m_folder = MakeTempFolder("select");
        db.open(CString((m_folder + "/VelDB.db").c_str()));
        vel::db::SchemaOptions options;
        vel::db::CreateTablesAndSeeds(db, options);
        for (auto clear : {CVelGetSelData::ClearCustList, CVelGetSelData::ClearSupList, CVelGetSelData::ClearProdList,
                           CVelGetSelData::ClearPurProdList, CVelGetSelData::ClearVipCard})
            clear();
        CUtil::CreateMemoryMapping(L"_PRODLIST_ORDER", L"1");
        CUtil::CreateMemoryMapping(L"_COUNTDOT", L"2");
        CUtil::CreateMemoryMapping(L"_PRICEDOT", L"2");
        CUtil::CreateMemoryMapping(L"_VELSOFTVER", L"");
    }
    void TearDown() override
    {
        db.close();
        for (auto clear : {CVelGetSelData::ClearCustList, CVelGetSelData::ClearProdList}) clear();
        CUtil::SetVelMainDlgHwnd(nullptr);
        // The tips keep pictures of the cache that goes with the test.
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        SkinTest::TearDown();
        RemoveTree(m_folder);
    }
    // n products: "衬衫" 0..n-1 (codes P000..), and "帽子" (code M1), all sold, stock 3.
    void AddProducts(int n)
    {
        db.execDML(L"delete from T_Prod; delete from T_ProdItem;");
        db.execDML(L"begin");
        for (int i = 0; i < n; ++i) {
            CString sql;
            sql.Format(L"insert into T_Prod(ProdID,ProdCode,ProdName,SearchCode,SalePrice,InPrice,CurStock,Status,SKUID,"
                       L"TypeFlag) values ('P%03d','P%03d','衬衫%d','cs%d',12.5,8,3,1,'',0)",
                       i, i, i, i);
            db.execDML(sql);
        }
        db.execDML(L"insert into T_Prod(ProdID,ProdCode,ProdName,SearchCode,SalePrice,InPrice,CurStock,Status,SKUID,"
                   L"TypeFlag) values ('M1','M1','帽子','mz',5,2,1,1,'',0)");
        db.execDML(L"commit");
    }
    CStringArray ProdRows()
    {
        CStringArray rows;
        CVelGetSelData::ClearProdList();
        CVelGetSelData::GetProdList(&db, rows, nullptr, 0);
        return rows;
    }
    std::string m_folder;
    CppSQLite3DB db;
};

inline std::vector<std::wstring> Split(const std::wstring& s, wchar_t sep)
{
    std::vector<std::wstring> out;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start));
        if (at == std::wstring::npos) return out;
        start = at + 1;
    }
}

} // namespace vel::testing
