// The product plug-in as the main program meets it: its library loaded over a
// fresh program folder, its two exports, its pages opened by function code
// and used through their windows only.
#include "DBAdapter.h"
#include "PluginTestHost.h"
#include "ProgramFolder.h"
#include "UiTest.h"
#include "Util.h"
#include "VelSelectWnd.h"
#include "VelTest.h"
#include "VelToolTips.h"

#include <filesystem>

#include <sqlite3.h>

using namespace vel::testing;

namespace {

HWND FindControl(HWND parent, int id)
{
    struct Find {
        int id;
        HWND found;
    } f{id, nullptr};
    ::EnumChildWindows(parent, [](HWND h, LPARAM lp) {
        auto* f = reinterpret_cast<Find*>(lp);
        if (::GetDlgCtrlID(h) == f->id && !f->found) f->found = h;
        return TRUE;
    }, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

void TypeInto(HWND h, const std::wstring& text)
{
    ::SetFocus(h);
    ::SetWindowText(h, L"");
    TypeText(h, text);
}

// One program folder and one loaded library for the whole suite: a library
// stays loaded until the program ends, as in the main program. Each test
// starts from the shop as the suite made it (database and client settings),
// whatever the tests before it stored.
class LoadedProductPluginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureApplication();
        s_folder = MakeTempFolder("velprodlib");
        vel::SetProgramFolder(CString(s_folder.c_str()));
        CDBAdapter* db = CDBAdapter::GetInstance();
        db->OpenDB(CString(s_folder.c_str()) + L"/VelDB.db");
        db->InitDBTables();
        db->CloseDB();
        std::filesystem::copy_file(s_folder + "/VelDB.db", s_folder + "/VelDB.db.fresh");
        db->OpenDB(CString(s_folder.c_str()) + L"/VelDB.db");
        if (std::filesystem::exists(s_folder + "/VelClient.ini"))
            std::filesystem::copy_file(s_folder + "/VelClient.ini", s_folder + "/VelClient.ini.fresh");
        s_plugin = new CLoadedPlugin;
        s_loaded = s_plugin->Load("Plugin/Vel.Product/VelProduct.so");
    }
    static void TearDownTestSuite()
    {
        delete s_plugin;
        s_plugin = nullptr;
        CDBAdapter::GetInstance()->CloseDB();
        CDBAdapter::DestroyInstance();
        vel::ResetProgramFolder();
        RemoveTree(s_folder);
    }
    void SetUp() override
    {
        ASSERT_TRUE(RestoreFreshShop());
        ASSERT_TRUE(s_loaded);
        ASSERT_TRUE(m_host.CreateHost());
        m_main = std::make_unique<CRecordingPluginMain>(m_host.m_hWnd);
    }
    void TearDown() override
    {
        if (m_host.IsWindow()) m_host.DestroyWindow();
        Pump();
    }
    // The loaded library holds a connection of its own: the fresh shop is
    // written into the open database through the engine, which both
    // connections then read, never copied over the file under them.
    static bool RestoreFreshShop()
    {
        std::filesystem::remove(s_folder + "/VelClient.ini");
        if (std::filesystem::exists(s_folder + "/VelClient.ini.fresh"))
            std::filesystem::copy_file(s_folder + "/VelClient.ini.fresh", s_folder + "/VelClient.ini");
        sqlite3 *from = nullptr, *to = nullptr;
        bool done = sqlite3_open_v2((s_folder + "/VelDB.db.fresh").c_str(), &from, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
                    sqlite3_open_v2((s_folder + "/VelDB.db").c_str(), &to, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        if (done) {
            sqlite3_busy_timeout(to, 5000);
            sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
            done = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
            done = b && sqlite3_backup_finish(b) == SQLITE_OK && done;
        }
        sqlite3_close(to);
        sqlite3_close(from);
        return done;
    }
    static int Count(const wchar_t* sql) { return CDBAdapter::GetInstance()->ExecForScalarInt(sql); }

    static std::string s_folder;
    static CLoadedPlugin* s_plugin;
    static bool s_loaded;
    CRecordingHostWnd m_host;
    std::unique_ptr<CRecordingPluginMain> m_main;
};

std::string LoadedProductPluginTest::s_folder;
CLoadedPlugin* LoadedProductPluginTest::s_plugin = nullptr;
bool LoadedProductPluginTest::s_loaded = false;

TEST_F(LoadedProductPluginTest, OpensTheProductPageAndNothingForCodesItDoesNotServe)
{
    ASSERT_TRUE(s_plugin->HasExports());
    CPluginItem* item = s_plugin->LoadItem(m_main.get(), L"FXJHP02");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(L"FXJHP02", item->m_strFuncCode.str());
    EXPECT_EQ(m_main.get(), item->m_pPluginMain);
    ASSERT_TRUE(::IsWindow(item->m_hPluginWnd));
    EXPECT_EQ(m_host.m_hWnd, ::GetParent(item->m_hPluginWnd));
    // The page agrees to close.
    EXPECT_EQ(0, item->OnHostCommand(118, 0, 0, 0, 0));
    // Codes served by windows of other work, a code in other letters, and
    // the retired code answer null.
    for (const wchar_t* code : {L"fkcgl01", L"FXJHP01", L"FKHGL01"})
        EXPECT_EQ(nullptr, s_plugin->LoadItem(m_main.get(), code)) << CString(code).str();
    // The host destroys the window; the plug-in frees the page with it and
    // serves the code again.
    ::DestroyWindow(item->m_hPluginWnd);
    Pump();
    CPluginItem* again = s_plugin->LoadItem(m_main.get(), L"FXJHP02");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(::IsWindow(again->m_hPluginWnd));
    ::DestroyWindow(again->m_hPluginWnd);
}

TEST_F(LoadedProductPluginTest, TheOtherInOutRecordsPageListsTheMonthsRowsWhenAsked)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    db->ExecDML(L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID,CurStock,TypeFlag,Status,TypeID,SearchCode) "
                L"VALUES ('Q1','盘点毛巾','Q1','111','',1,1,'1','121','pdmj'),('Q2','盘点牙刷','Q2','111','',1,1,'1','121','pdys')");
    const CString today = CUtil::GetCurDateTimeString().Left(10);
    db->ExecDML(L"INSERT INTO T_ProdStock(ProdID,ProdItemID,ChangeType,Count,FileKey,ChangeDate) VALUES "
                L"('Q1','','库存盘亏',-2,'K1','" + today + L"'),('Q2','','成品入库',3,'K2','" + today + L"'),"
                L"('Q1','','销售出库',-1,'','" + today + L"')");
    CPluginItem* item = s_plugin->LoadItem(m_main.get(), L"FQTCRK");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(L"FQTCRK", item->m_strFuncCode.str());
    ASSERT_EQ(m_host.m_hWnd, ::GetParent(item->m_hPluginWnd));
    ::MoveWindow(item->m_hPluginWnd, 0, 0, 830, 600, TRUE);
    ::ShowWindow(item->m_hPluginWnd, SW_SHOW);
    Pump();
    const HWND list = FindControl(item->m_hPluginWnd, 4275), query = FindControl(item->m_hPluginWnd, 4142);
    ASSERT_TRUE(list && query);
    auto rows = [list] { return static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0)); };
    // Nothing is listed until the user asks.
    ASSERT_TRUE(PumpUntilSettled(item->m_hPluginWnd));
    EXPECT_EQ(0, rows());
    Click(query);
    // The two other in/out rows of the month; the sale is not one of them.
    EXPECT_TRUE(PumpUntil([&] { return rows() == 2; })) << rows();
    EXPECT_EQ(0, item->OnHostCommand(118, 0, 0, 0, 0));
    ::DestroyWindow(item->m_hPluginWnd);
    Pump();
    // The page freed with its window, the code is served again.
    CPluginItem* again = s_plugin->LoadItem(m_main.get(), L"FQTCRK");
    ASSERT_NE(again, nullptr);
    ::DestroyWindow(again->m_hPluginWnd);
    Pump();
}

TEST_F(LoadedProductPluginTest, TheTwoProductListsAreIndependentPages)
{
    CDBAdapter::GetInstance()->ExecDML(
        L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID,CurStock,TypeFlag,Status,TypeID,SearchCode) VALUES "
        L"('L1','库中毛巾','T1','111','',1,1,'1','121','kzmj'),('L2','库中牙刷','T2','111','',1,1,'1','121','kzys')");
    CPluginItem* first = s_plugin->LoadItem(m_main.get(), L"FHPLB01");
    CPluginItem* second = s_plugin->LoadItem(m_main.get(), L"FHPLB02");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first->m_hPluginWnd, second->m_hPluginWnd);
    for (CPluginItem* item : {first, second}) {
        ::MoveWindow(item->m_hPluginWnd, 0, 0, 1150, 700, TRUE);
        ::ShowWindow(item->m_hPluginWnd, SW_SHOW);
    }
    // Each page makes its first load from its own timer.
    const HWND list1 = FindControl(first->m_hPluginWnd, 2040), list2 = FindControl(second->m_hPluginWnd, 2040);
    ASSERT_TRUE(list1 && list2);
    auto rows = [](HWND list) { return static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0)); };
    EXPECT_TRUE(PumpUntil([&] { return rows(list1) >= 2 && rows(list2) >= 2; }));
    // A search with Enter in the first page leaves the second as it was.
    const HWND search = FindControl(first->m_hPluginWnd, 2003);
    TypeInto(search, L"牙刷");
    MSG enter{search, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_EQ(1, s_plugin->PreTranslate(&enter));
    Pump();
    EXPECT_EQ(1, rows(list1));
    EXPECT_EQ(2, rows(list2));
    EXPECT_EQ(0, first->OnHostCommand(118, 0, 0, 0, 0));
    ::DestroyWindow(first->m_hPluginWnd);
    ::DestroyWindow(second->m_hPluginWnd);
    Pump();
}

TEST_F(LoadedProductPluginTest, TheHomePageOpensForItsCodeAndForTheEmptyCode)
{
    for (const wchar_t* code : {L"FKCGL01", L""}) {
        CPluginItem* item = s_plugin->LoadItem(m_main.get(), code);
        ASSERT_NE(item, nullptr) << CString(code).str();
        EXPECT_EQ(code, item->m_strFuncCode.str());
        ASSERT_TRUE(::IsWindow(item->m_hPluginWnd));
        // Its tile field and side lists are there.
        EXPECT_NE(nullptr, FindControl(item->m_hPluginWnd, 19023));
        EXPECT_NE(nullptr, FindControl(item->m_hPluginWnd, 19024));
        EXPECT_EQ(0, item->OnHostCommand(110, 0, 0, 0, 0));
        ::DestroyWindow(item->m_hPluginWnd);
        Pump();
    }
}

TEST_F(LoadedProductPluginTest, TheTransferBillListOpensAndStartsBillsThroughTheHost)
{
    CDBAdapter::GetInstance()->ExecDML(
        (L"INSERT INTO T_ReqStore(Type,FileKey,BillCode,SendShopName,RecShopName,SendDate,Status,DataType) VALUES "
         L"(1,'LK1','DB1','总店','东区','" + CUtil::GetCurDateTimeString() + L"',0,0)").GetString());
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
    CPluginItem* item = s_plugin->LoadItem(m_main.get(), L"FDBDLB");
    ASSERT_NE(item, nullptr);
    const HWND page = item->m_hPluginWnd;
    ::MoveWindow(page, 0, 0, 1150, 700, TRUE);
    ::ShowWindow(page, SW_SHOW);
    // The first load comes from the page's timer.
    const HWND list = FindControl(page, 4104);
    ASSERT_TRUE(list);
    EXPECT_TRUE(PumpUntil([&] { return ::SendMessage(list, LVM_GETITEMCOUNT, 0, 0) == 1; }));
    // "新建价格调拨单" asks the host for the editor of a new price bill.
    m_main->m_commands.clear();
    ::SendMessage(page, 0x2279, 103, 0);
    ASSERT_EQ(1u, m_main->m_commands.size());
    EXPECT_EQ(101, m_main->m_commands[0].nCmd);
    EXPECT_EQ(L"FDBDMX", m_main->m_commands[0].text1.str());
    EXPECT_EQ(L"1", m_main->m_commands[0].text3.str());
    EXPECT_EQ(0, item->OnHostCommand(118, 0, 0, 0, 0));
    ::DestroyWindow(page);
    Pump();
}

TEST_F(LoadedProductPluginTest, WithoutAHostWindowNothingOpens)
{
    CRecordingPluginMain orphan(nullptr);
    ScriptedAnswers answers;
    answers.MessageBox(IDOK);
    EXPECT_EQ(nullptr, s_plugin->LoadItem(&orphan, L"FXJHP02"));
    ASSERT_EQ(1u, answers.MessageTexts().size());
    EXPECT_EQ(L"LoadPluginItem Error ,PluginMainWnd is NULL", answers.MessageTexts()[0].str());
}

TEST_F(LoadedProductPluginTest, APageOfTheLoadedLibrarySavesAProduct)
{
    CPluginItem* item = s_plugin->LoadItem(m_main.get(), L"FXJHP02");
    ASSERT_NE(item, nullptr);
    const HWND page = item->m_hPluginWnd;
    ::MoveWindow(page, 0, 0, 1150, 760, TRUE);
    ::ShowWindow(page, SW_SHOW);
    Pump();
    TypeInto(FindControl(page, 4006), L"库中货品");
    auto* type = dynamic_cast<CVelSelectWnd*>(CWnd::FromHandlePermanent(FindControl(page, 4305)));
    auto* unit = dynamic_cast<CVelSelectWnd*>(CWnd::FromHandlePermanent(FindControl(page, 4306)));
    ASSERT_NE(type, nullptr);
    ASSERT_NE(unit, nullptr);
    type->SetSelItemWithSelOK(L"默认类别", 0);
    unit->SetSelItemWithSelOK(L"包", 0);
    ASSERT_TRUE(PumpUntilSettled(page));
    TypeInto(FindControl(page, 4010), L"3.5");
    Click(FindControl(page, 4082));
    Pump();
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Prod WHERE ProdName='库中货品' AND UnitID='112' AND SalePrice=3.5"))
        << CVelToolTips::GetInstance()->GetText().str();
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='新建货品'"));
    bool told = false;
    for (const auto& c : m_main->m_commands) told = told || c.nCmd == 117;
    EXPECT_TRUE(told);
    bool packet = false;
    for (const auto& e : std::filesystem::directory_iterator(s_folder + "/CSDataUp"))
        packet = packet || e.path().filename().string().find("_BPROD_") != std::string::npos;
    EXPECT_TRUE(packet);
    // Enter and Escape stay with the page: they neither save nor close.
    MSG enter{FindControl(page, 4006), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_EQ(1, s_plugin->PreTranslate(&enter));
    MSG letter{FindControl(page, 4006), WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    EXPECT_EQ(0, s_plugin->PreTranslate(&letter));
    ::DestroyWindow(page);
}

TEST_F(LoadedProductPluginTest, TheTransferBillEditorOpensAndSavesABill)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    db->ExecDML(L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID,CurStock,TypeFlag,Status,TypeID,SearchCode) "
                L"VALUES('R1','库中调拨货','R01','111','',5,1,'1','121','kzdbh')");
    db->SaveSysSetting(L"SHOPLIST", L"总店|东区|");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
    CPluginItem* item = s_plugin->LoadItem(m_main.get(), L"FDBDMX");
    ASSERT_NE(item, nullptr);
    const HWND page = item->m_hPluginWnd;
    ::MoveWindow(page, 0, 0, 1150, 700, TRUE);
    ::ShowWindow(page, SW_SHOW);
    // As the list opens it: a new request bill.
    const CString code = L"FDBDMX", empty;
    item->OnHostCommand(101, reinterpret_cast<INT_PTR>(code.GetString()), reinterpret_cast<INT_PTR>(empty.GetString()), 2, 0);
    Pump();
    wchar_t caption[64] = {};
    ::GetWindowText(FindControl(page, 4100), caption, 64);
    EXPECT_EQ(std::wstring(L"确认申请"), caption);
    // A scanned line, the receiving shop as the selector reports it, "保存".
    const CString record = L"R01|库中调拨货|R01|个|2||||R1|默认类别|R01|3|0|4|1~";
    ::SendMessage(page, 9030, reinterpret_cast<WPARAM>(record.GetString()), 0);
    const CString shop = L"|东区|||";
    ::SendMessage(FindControl(page, 18006), 0x2291, reinterpret_cast<WPARAM>(shop.GetString()), 1);
    // The selector takes the focus back a moment after a pick.
    ASSERT_TRUE(PumpUntilSettled(page));
    ScriptedAnswers answers;
    answers.ShowMessageBox(1);
    Click(FindControl(page, 4061));
    Pump();
    ASSERT_EQ(1u, answers.MessageTexts().size());
    EXPECT_EQ(L"调往[东区]的单据已经保存成功！", answers.MessageTexts()[0].str());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ReqStore WHERE DataType=2 AND RecShopName='东区' AND Status=0"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ReqStoreItem WHERE ProdID='R1' AND SendProdCount=4"));
    ::DestroyWindow(page);
    Pump();
}

TEST_F(LoadedProductPluginTest, TheSerialNumberPageListsTheNumbersInStock)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    db->ExecDML(L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,TypeFlag,Status,TypeID) VALUES "
                L"('SN1','串号手机','8801','111',9,'1','121')");
    for (const wchar_t* row : {L"('SN1','','进货单','A1',1)", L"('SN1','','进货单','A2',1)", L"('SN1','','销售单','A2',-1)"})
        db->ExecDML((CString(L"INSERT INTO T_ProdIMEI(ProdID,ProdItemID,BillType,IMEINO,IMEICount) VALUES ") + row).GetString());
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"IMEIQUERY", L"1");
    CPluginItem* item = s_plugin->LoadItem(m_main.get(), L"FCHGL");
    ASSERT_NE(item, nullptr);
    const HWND page = item->m_hPluginWnd;
    ::MoveWindow(page, 0, 0, 820, 560, TRUE);
    ::ShowWindow(page, SW_SHOW);
    Pump();
    const HWND list = FindControl(page, 4275);
    ASSERT_TRUE(list);
    // Empty until "查询"; the number sold again is left out.
    EXPECT_EQ(0, ::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    Click(FindControl(page, 4142));
    Pump();
    EXPECT_EQ(1, ::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    // Narrowed to a number that is gone: nothing to export.
    TypeInto(FindControl(page, 4283), L"A2");
    Click(FindControl(page, 4142));
    Pump();
    EXPECT_EQ(0, ::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    ::SendMessage(page, 0x2279, 104, 0);
    EXPECT_EQ(0, item->OnHostCommand(118, 0, 0, 0, 0));
    ::DestroyWindow(page);
    Pump();
}

} // namespace
