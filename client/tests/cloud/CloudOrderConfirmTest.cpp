// The receiving shop's cloud order window and its product picker, driven as
// a user drives them over an order stored by the store's own operations:
// rows mapped by hand, by the smart match or not at all, the order accepted
// into the sale order editor through the host or refused with the server told.
#include "ShellUi.h"
#include "ShellFixture.h"

#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "MobServiceStandIn.h"
#include "PluginTestHost.h"
#include "StandInServer.h"
#include "ToolBarClick.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelMainBLL.h"
#include "VelSelectWndEx.h"
#include "VelToolTips.h"
#include "cloud/CloudOrderConfrimDlg.h"
#include "cloud/CloudProdSelDlg.h"

#include <QImage>

#include <json/json.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vel::testing {
namespace {

using D = CCloudOrderConfrimDlg;
const char kStatusPath[] = "/velhubMob/intf_updateFeid";

// One line of a received order: the sender's keys, name, code and SKU.
struct Line {
    const char *prod, *item, *name, *code, *sku;
};

class CloudOrderDlgTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        CDBAdapter* db = CDBAdapter::GetInstance();
        CDBStartupHooks hooks;
        hooks.runRepairs = [] { CVelMainBLL::RunDataRepairs(); };
        db->StartUpDatabase(hooks);
        UseMobServer(m_server);
        // 衬衫 has two colours under one code; 裤子 and 帽子 are plain; a
        // product whose name holds the selector's separators; and an old
        // product whose id is one character long.
        ExecSql(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('K1','颜色','颜色',1)");
        ExecSql(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('U1','件'),('U2','条')");
        ExecSql(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,SKUID,UnitID,SalePrice,WholeSalePrice,InPrice,"
                L"Status) VALUES ('P1','C100','衬衫','cs','K1','U1',99,80,50,'1'),"
                L"('P2','C200','裤子','kz','','U2',60,50,30,'1'),('P3','C300','帽子','mz','','U1',20,15,8,'1'),"
                L"('P4','C400','A|B~C','abc','K1','U1',10,9,5,'1'),('9','C900','旧货','jh','','U1',1,1,1,'1')");
        ExecSql(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUVal,SalePrice,Status,SearchCode) VALUES "
                L"('P1','I1','C100','{\"颜色\":\"红色\"}',99,'1',''),('P1','I2','C100','{\"颜色\":\"蓝色\"}',98,'1',''),"
                L"('P4','I4','C400','{\"颜色\":\"黑色\"}',10,'1','')");
        CVelGetSelData::ClearProdList();
        m_host.CreateHost();
        m_main = std::make_unique<CRecordingPluginMain>(m_host.m_hWnd);
    }
    void TearDown() override
    {
        CVelToolTips::DestroyInstance();
        CVelGetSelData::ClearProdList();
        m_main.reset();
        ShellTest::TearDown();
        EXPECT_TRUE(m_server.Problems().empty()) << m_server.Problems().front();
    }

    // A received order stored as the order list stores a downloaded file.
    void StoreOrder(const char* key, std::initializer_list<Line> lines)
    {
        Json::Value order(Json::objectValue);
        order["OrderKey"] = key;
        order["FileKey"] = std::string("F") + key;
        order["BillCode"] = "XD20261216001";
        order["BillDate"] = "2026-12-16";
        order["CloudID"] = "13800000001";
        order["ShopName"] = "甲店";
        order["ToCloudID"] = "13900000002";
        order["ToShopName"] = "乙店";
        order["CompanyName"] = "张三商行";
        order["CompanyCode"] = "";
        order["BillAmount"] = "150.5";
        order["OrderCount"] = "6";
        order["Remark"] = "请尽快发货";
        for (const Line& l : lines) {
            Json::Value line(Json::objectValue);
            line["ProdID"] = l.prod;
            line["ProdItemID"] = l.item;
            line["ProdName"] = l.name;
            line["ProdCode"] = l.code;
            line["SKUVal"] = l.sku;
            line["UnitName"] = "件";
            line["ProdCount"] = "2";
            line["ProdPrice"] = "25";
            order["BillItem"].append(line);
        }
        ASSERT_TRUE(CVelDataCommon::SaveCloudOrder(2, order));
    }

    CString Scalar(const CString& sql) { return CDBAdapter::GetInstance()->ExecForScalarStr(sql); }
    // The local product a sender's product is mapped to, "prod/item", or "" for none.
    std::wstring Mapping(const wchar_t* cloudProd, const wchar_t* cloudItem)
    {
        CString sql;
        sql.Format(L"SELECT IFNULL(GROUP_CONCAT(ProdID||'/'||ProdItemID),'') FROM T_CloudProd WHERE CloudProdID='%s' "
                   L"AND CloudProdItemID='%s'",
                   cloudProd, cloudItem);
        return Scalar(sql).GetString();
    }
    int Status(const wchar_t* key)
    {
        return CVelDataCommon::GetCloudOrderStatus(key);
    }

    // Runs the window for the order; the action drives it once its lines
    // are loaded and must end it. Returns the window's result.
    INT_PTR RunDialog(const wchar_t* key, int status, const std::function<void(D&)>& action,
                      CPluginMain* host = nullptr)
    {
        D dlg(nullptr, host ? host : m_main.get(), key, status);
        m_answers->Dialog([&](CDialog* shown) {
            ASSERT_EQ(shown, &dlg);
            ASSERT_TRUE(PumpUntilTimersFired(dlg.m_hWnd, {D::TIMER_LOAD}));
            action(dlg);
        });
        return dlg.DoModal();
    }

    // The cell of the row and column, as the list shows it.
    static std::wstring Cell(D& dlg, int row, int col) { return dlg.List().GetCellText(row, col).GetString(); }
    // The background the row is painted with (a blank spot of its amount cell).
    static QRgb RowColour(D& dlg, int row)
    {
        CRect cell;
        EXPECT_TRUE(dlg.List().GetSubItemRect(row, D::COL_AMOUNT, LVIR_BOUNDS, cell));
        // Not under the pointer, which tints the row it is over.
        MouseAway();
        Pump();
        const QImage shot = Grab(dlg.List().m_hWnd);
        return shot.pixel(cell.left + 3, cell.top + 3) & 0xFFFFFF;
    }
    // The row's colour as the list keeps it (its first cell): the row the
    // user last clicked is painted with the click's tint over it.
    static QRgb RowBack(D& dlg, int row)
    {
        const auto* cells = reinterpret_cast<const tagLISTCTRLDATA*>(dlg.List().GetItemData(row));
        EXPECT_NE(cells, nullptr);
        return cells ? Rgb(cells[0].crBack) : 0;
    }
    static QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF; }

    // The user clicks the row's "选择" link.
    static void ClickPick(D& dlg, int row)
    {
        CRect cell;
        ASSERT_TRUE(dlg.List().GetSubItemRect(row, D::COL_PICK, LVIR_BOUNDS, cell));
        MouseAway();
        MouseMove(dlg.List().m_hWnd, cell.CenterPoint());
        Pump();
        Click(dlg.List().m_hWnd, cell.CenterPoint());
        Pump();
    }
    static void DoubleClickRow(D& dlg, int row)
    {
        CRect cell;
        ASSERT_TRUE(dlg.List().GetSubItemRect(row, D::COL_NAME, LVIR_BOUNDS, cell));
        MouseAway();
        DoubleClick(dlg.List().m_hWnd, CPoint(cell.left + 10, cell.CenterPoint().y));
        Pump();
    }
    static void ClickButton(CWnd* parent, UINT id)
    {
        CWnd* w = parent->GetDlgItem(id);
        ASSERT_NE(w, nullptr) << id;
        MouseAway();
        Click(w->m_hWnd);
        Pump();
    }

    // In the picker: the user types into the selector and takes the row the
    // cursor then stands on, after moving down as often as asked.
    static void TypeAndPick(CCloudProdSelDlg& pick, const std::wstring& typed, int downs = 0)
    {
        HWND edit = pick.Selector().GetEdit().m_hWnd;
        ::SetFocus(edit);
        ASSERT_TRUE(PumpUntilKeyboardAt(edit));
        pick.Selector().GetEdit().SetWindowTextW(L"");
        // The shown drop-down takes the activation: each key goes to the
        // edit the user types in.
        for (wchar_t ch : typed) {
            ::SetFocus(edit);
            Pump();
            KeyPress(edit, static_cast<int>(ch));
        }
        ASSERT_TRUE(PumpUntil([&] { return pick.Selector().IsListShown() != 0; })) << CString(typed.c_str()).ToUtf8();
        for (int i = 0; i < downs; ++i) KeyPress(edit, VK_DOWN);
        KeyPress(edit, VK_RETURN);
        Pump();
    }
    // The next picker: the user does what the action says.
    void NextPicker(std::function<void(CCloudProdSelDlg&)> action)
    {
        m_answers->Dialog([action](CDialog* shown) {
            auto* pick = dynamic_cast<CCloudProdSelDlg*>(shown);
            ASSERT_NE(pick, nullptr);
            action(*pick);
        });
    }

    StandInServer m_server;
    CRecordingHostWnd m_host;
    std::unique_ptr<CRecordingPluginMain> m_main;
};

// ---------------------------------------------------------------- showing

TEST_F(CloudOrderDlgTest, ShowsTheOrderWithMappedRowsGreenAndUnmappedOrangeAndTips)
{
    // 衬衫 红 was mapped by an earlier order; P3/"" is a local key too (a
    // branch kept in step), so the save mapped it to itself; 外套 is new.
    ASSERT_TRUE(CVelDataCommon::SaveCloudProdMap(L"P1", L"I1", L"S1", L"SI1"));
    StoreOrder("K1", {{"S1", "SI1", "衬衫", "X100", "{\"颜色\":\"红色\"}"},
                      {"P3", "", "帽子", "C300", ""},
                      {"S9", "", "外套", "W1", ""}});
    CVelToolTips::DestroyInstance();
    const INT_PTR result = RunDialog(L"K1", 2, [&](D& dlg) {
        EXPECT_EQ(dlg.LabelText(D::IDC_FROM), L"订货单位：13800000001[甲店]");
        EXPECT_EQ(dlg.LabelText(D::IDC_TO), L"接收单位：13900000002[乙店]");
        EXPECT_EQ(dlg.LabelText(D::IDC_CODE), L"发起单号：XD20261216001");
        EXPECT_EQ(dlg.LabelText(D::IDC_COMPANY), L"客户名称：张三商行");
        EXPECT_EQ(dlg.LabelText(D::IDC_REMARK), L"订单备注：请尽快发货");
        EXPECT_EQ(dlg.LabelText(D::IDC_AMOUNT), L"订单金额：150.50");
        EXPECT_EQ(dlg.LabelText(D::IDC_TIME).Left(5), L"接收时间：");
        EXPECT_EQ(dlg.LabelText(D::IDC_TIME).GetLength(), 5 + 19);
        EXPECT_EQ(dlg.LabelText(D::IDC_STATUS),
                  L"请对该云订单进行处理，确认或驳回！如果有需要匹配本地货品的数据，请先选择对应的货品名称。");
        ASSERT_EQ(dlg.List().GetItemCount(), 3);
        struct Row {
            const wchar_t *no, *name, *local, *desc, *lprod;
            COLORREF back;
        } rows[] = {
            {L"1", L"衬衫", L"衬衫", L"红色 C100", L"P1", D::kMapped},
            {L"2", L"帽子", L"帽子", L"C300", L"P3", D::kMapped},
            {L"3", L"外套", L"", L"", L"", D::kUnmapped},
        };
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(Cell(dlg, r, D::COL_NO), rows[r].no);
            EXPECT_EQ(Cell(dlg, r, D::COL_NAME), rows[r].name);
            EXPECT_EQ(Cell(dlg, r, D::COL_COUNT), L"2.00 件");
            EXPECT_EQ(Cell(dlg, r, D::COL_AMOUNT), L"50.00");
            EXPECT_EQ(Cell(dlg, r, D::COL_LNAME), rows[r].local);
            EXPECT_EQ(Cell(dlg, r, D::COL_LDESC), rows[r].desc);
            EXPECT_EQ(Cell(dlg, r, D::COL_LPROD), rows[r].lprod);
            EXPECT_EQ(Cell(dlg, r, D::COL_PICK), L"选择");
            EXPECT_EQ(RowColour(dlg, r), Rgb(rows[r].back));
        }
        EXPECT_EQ(CVelToolTips::GetInstance()->GetText(),
                  L"请点击红色行中的【选择】，把客户订购货品名称和您自己的货品名称一一匹配！");
        EXPECT_EQ(dlg.ToolBar().GetItemCount(), 3);
        EXPECT_TRUE(GrabToPng(dlg.m_hWnd, OutputFolder() + "/docs/cloud_order_confirm.png"));
        dlg.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

// An order whose lines are all mapped shows no tip and goes to the editor at once.
TEST_F(CloudOrderDlgTest, AnOrderMappedThroughoutNeedsNoTipAndIsAcceptedAtOnce)
{
    StoreOrder("K9", {{"P3", "", "帽子", "C300", ""}, {"P1", "I2", "衬衫", "C100", ""}});
    CVelToolTips::DestroyInstance();
    const INT_PTR result = RunDialog(L"K9", 2, [&](D& dlg) {
        ASSERT_EQ(dlg.List().GetItemCount(), 2);
        EXPECT_EQ(CVelToolTips::GetInstance()->GetText(), L"");
        ClickToolButton(dlg.ToolBar(), D::TOOL_ACCEPT);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(m_boxTexts.empty());
    ASSERT_EQ(m_main->m_commands.size(), 1u);
    EXPECT_EQ(m_main->m_commands[0].text4, L"K9");
}

// Orders already decided show no actions; their lines can still be mapped.
TEST_F(CloudOrderDlgTest, ADecidedOrderHasNoActionsButItsLinesCanBeMapped)
{
    StoreOrder("K3", {{"S9", "", "外套", "W1", ""}});
    struct Case {
        int status;
        const wchar_t* text;
    } cases[] = {{3, L"该云订单已经被确认，无需处理！"}, {4, L"该云订单已经被拒绝，无需处理！"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ASSERT_TRUE(CVelDataCommon::SetCloudOrderStatus(L"K3", c.status));
        ExecSql(L"DELETE FROM T_CloudProd");
        RunDialog(L"K3", c.status, [&](D& dlg) {
            NextPicker([](CCloudProdSelDlg& pick) {
                TypeAndPick(pick, L"C200");
                ClickButton(&pick, CCloudProdSelDlg::IDC_CONFIRM);
            });
            EXPECT_EQ(dlg.ToolBar().GetItemCount(), 0);
            EXPECT_EQ(dlg.LabelText(D::IDC_STATUS), c.text);
            ClickPick(dlg, 0);
            EXPECT_EQ(Cell(dlg, 0, D::COL_LPROD), L"P2");
            EXPECT_EQ(RowBack(dlg, 0), Rgb(D::kMapped));
            dlg.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(Mapping(L"S9", L""), L"P2/");
        EXPECT_EQ(Status(L"K3"), c.status);
    }
}

// ---------------------------------------------------------------- mapping

TEST_F(CloudOrderDlgTest, SmartMatchMapsByNameOverCodeAndRematchesOneCharacterIds)
{
    // Line 4 was mapped to the old product "9": its id has one character,
    // so the smart match takes it again.
    ASSERT_TRUE(CVelDataCommon::SaveCloudProdMap(L"9", L"", L"S4", L""));
    StoreOrder("K2", {{"S1", "", "裤子", "C300", ""},
                      {"S2", "", "外套", "C300", ""},
                      {"S3", "", "外套", "W1", ""},
                      {"S4", "", "衬衫", "C100", "{\"颜色\":\"蓝色\"}"}});
    RunDialog(L"K2", 2, [&](D& dlg) {
        ASSERT_EQ(dlg.List().GetItemCount(), 4);
        EXPECT_EQ(Cell(dlg, 3, D::COL_LPROD), L"9");
        ClickToolButton(dlg.ToolBar(), D::TOOL_MATCH);
        struct Row {
            const wchar_t *lprod, *litem, *local, *desc;
            COLORREF back;
        } rows[] = {
            {L"P2", L"", L"裤子", L"C200", D::kMapped},          // the name wins over the code
            {L"P3", L"", L"帽子", L"C300", D::kMapped},          // the code alone
            {L"", L"", L"", L"", D::kUnmapped},                  // nothing
            {L"P1", L"I2", L"衬衫", L"蓝色 C100", D::kMapped},   // code, name and SKU
        };
        for (int r = 0; r < 4; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(Cell(dlg, r, D::COL_LPROD), rows[r].lprod);
            EXPECT_EQ(Cell(dlg, r, D::COL_LITEM), rows[r].litem);
            EXPECT_EQ(Cell(dlg, r, D::COL_LNAME), rows[r].local);
            EXPECT_EQ(Cell(dlg, r, D::COL_LDESC), rows[r].desc);
            EXPECT_EQ(RowColour(dlg, r), Rgb(rows[r].back));
        }
        dlg.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(Mapping(L"S1", L""), L"P2/");
    EXPECT_EQ(Mapping(L"S2", L""), L"P3/");
    EXPECT_EQ(Mapping(L"S3", L""), L"");
    EXPECT_EQ(Mapping(L"S4", L""), L"P1/I2");
    // The mappings serve the next opening.
    RunDialog(L"K2", 2, [&](D& dlg) {
        EXPECT_EQ(Cell(dlg, 0, D::COL_LNAME), L"裤子");
        EXPECT_EQ(Cell(dlg, 3, D::COL_LDESC), L"蓝色 C100");
        dlg.EndDialog(IDCANCEL);
    });
}

// The link and a double click open the picker; its choice fills the row
// and the mapping, an empty OK clears the row (the stored mapping stays),
// and the close box or Escape change nothing.
TEST_F(CloudOrderDlgTest, ThePickersChoiceFillsTheRowAndItsMapping)
{
    StoreOrder("K4", {{"S1", "", "外套", "W1", ""}});
    struct Case {
        const char* name;
        bool dblClick;
        std::function<void(CCloudProdSelDlg&)> user;
        const wchar_t *lprod, *litem, *local, *desc;
        std::wstring mapping;
        COLORREF back;
    } cases[] = {
        {"blue shirt by the link", false,
         [](CCloudProdSelDlg& p) {
             TypeAndPick(p, L"C100", 1);
             ClickButton(&p, CCloudProdSelDlg::IDC_CONFIRM);
         },
         L"P1", L"I2", L"衬衫", L"蓝色", L"P1/I2", D::kMapped},
        {"the close box changes nothing", true,
         [](CCloudProdSelDlg& p) {
             TypeAndPick(p, L"C200");
             ClickButton(&p, CCloudProdSelDlg::IDC_CLOSE);
         },
         L"P1", L"I2", L"衬衫", L"蓝色", L"P1/I2", D::kMapped},
        {"Escape changes nothing", true,
         [](CCloudProdSelDlg& p) {
             TypeAndPick(p, L"C200");
             KeyPress(p.m_hWnd, VK_ESCAPE);
         },
         L"P1", L"I2", L"衬衫", L"蓝色", L"P1/I2", D::kMapped},
        {"trousers by a double click", true,
         [](CCloudProdSelDlg& p) {
             TypeAndPick(p, L"C200");
             ClickButton(&p, CCloudProdSelDlg::IDC_CONFIRM);
         },
         L"P2", L"", L"裤子", L"", L"P2/", D::kMapped},
        {"an OK without a product clears the row", false,
         [](CCloudProdSelDlg& p) { ClickButton(&p, CCloudProdSelDlg::IDC_CONFIRM); },
         L"", L"", L"", L"", L"P2/", D::kUnmapped},
    };
    RunDialog(L"K4", 2, [&](D& dlg) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            NextPicker(c.user);
            if (c.dblClick)
                DoubleClickRow(dlg, 0);
            else
                ClickPick(dlg, 0);
            EXPECT_EQ(m_answers->Pending(), 0u);
            EXPECT_EQ(Cell(dlg, 0, D::COL_LPROD), c.lprod);
            EXPECT_EQ(Cell(dlg, 0, D::COL_LITEM), c.litem);
            EXPECT_EQ(Cell(dlg, 0, D::COL_LNAME), c.local);
            EXPECT_EQ(Cell(dlg, 0, D::COL_LDESC), c.desc);
            EXPECT_EQ(Mapping(L"S1", L""), c.mapping);
            EXPECT_EQ(RowBack(dlg, 0), Rgb(c.back));
        }
        // The cleared row stops the acceptance, although the mapping stays.
        Answer(1);
        ClickToolButton(dlg.ToolBar(), D::TOOL_ACCEPT);
        ASSERT_EQ(m_boxTexts.size(), 1u);
        EXPECT_EQ(m_boxTexts[0], L"第1行的货品，没有匹配到本地货品名称，请先选择对应的货品！");
        EXPECT_TRUE(m_main->m_commands.empty());
        dlg.EndDialog(IDCANCEL);
    });
    // Opened again, the stored mapping shows.
    RunDialog(L"K4", 2, [&](D& dlg) {
        EXPECT_EQ(Cell(dlg, 0, D::COL_LPROD), L"P2");
        dlg.EndDialog(IDCANCEL);
    });
}

// ---------------------------------------------------------------- deciding

TEST_F(CloudOrderDlgTest, AcceptStopsAtTheFirstUnmappedRowThenHandsTheOrderToTheEditor)
{
    // Line 1 is mapped to "9": one character, yet a product for the check.
    ASSERT_TRUE(CVelDataCommon::SaveCloudProdMap(L"9", L"", L"S1", L""));
    StoreOrder("K5", {{"S1", "", "旧货", "C900", ""}, {"S2", "", "外套", "W1", ""}, {"S3", "", "背心", "W2", ""}});
    const INT_PTR result = RunDialog(L"K5", 2, [&](D& dlg) {
        Answer(1);
        ClickToolButton(dlg.ToolBar(), D::TOOL_ACCEPT);
        ASSERT_EQ(m_boxTexts.size(), 1u);
        EXPECT_EQ(m_boxTexts[0], L"第2行的货品，没有匹配到本地货品名称，请先选择对应的货品！");
        EXPECT_TRUE(m_main->m_commands.empty());
        for (int row : {1, 2}) {
            NextPicker([](CCloudProdSelDlg& p) {
                TypeAndPick(p, L"C300");
                ClickButton(&p, CCloudProdSelDlg::IDC_CONFIRM);
            });
            ClickPick(dlg, row);
        }
        ClickToolButton(dlg.ToolBar(), D::TOOL_ACCEPT);
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(m_main->m_commands.size(), 1u);
    const HostCommandRecord& cmd = m_main->m_commands[0];
    EXPECT_EQ(cmd.nCmd, 122);
    EXPECT_EQ(cmd.text1, L"FKHDD01");
    EXPECT_EQ(cmd.p2, 0);
    EXPECT_EQ(cmd.kind, 9);
    EXPECT_EQ(cmd.text4, L"K5");
    // Accepting changes no status: the saved sale order does.
    EXPECT_EQ(Status(L"K5"), 2);
    EXPECT_EQ(m_server.Count(kStatusPath), 0);
}

TEST_F(CloudOrderDlgTest, ARefusalIsStoredOnlyWhenTheServerTookItsReport)
{
    StoreOrder("K6", {{"S1", "", "外套", "W1", ""}});
    struct Case {
        const char* name;
        int question;     // the answer to "do you refuse"
        const char* reply; // the server's, or null when nothing is asked
        int status;        // stored afterwards
        INT_PTR result;
    } cases[] = {
        {"the user thinks again", 2, nullptr, 2, IDCANCEL},
        {"the server lost the file", 1, "003", 2, IDCANCEL},
        {"the server refused", 1, "001", 2, IDCANCEL},
        {"no answer", 1, "", 2, IDCANCEL},
        {"taken", 1, "000", 4, IDOK},
    };
    int asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxTexts.clear();
        Answer(c.question);
        if (c.reply) m_server.SetAnswerOnce(kStatusPath, MobReply(c.reply));
        const bool failed = c.reply && c.status == 2;
        if (failed) Answer(1);
        const INT_PTR result = RunDialog(L"K6", 2, [&](D& dlg) {
            ClickToolButton(dlg.ToolBar(), D::TOOL_REFUSE);
            // The window stays open unless the refusal went through.
            if (dlg.IsWindow() && c.result == IDCANCEL) dlg.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Status(L"K6"), c.status);
        ASSERT_GE(m_boxTexts.size(), 1u);
        EXPECT_EQ(m_boxTexts[0], L"您确认要拒绝这个订单请求吗？");
        if (failed) {
            ASSERT_EQ(m_boxTexts.size(), 2u);
            EXPECT_EQ(m_boxTexts[1], L"处理失败，请确认网络畅通，或联系Brenmora客服");
        } else {
            EXPECT_EQ(m_boxTexts.size(), 1u);
        }
        if (c.reply) {
            ++asked;
            ASSERT_EQ(m_server.Count(kStatusPath), asked);
            const StandInRequest seen = m_server.Last(kStatusPath);
            EXPECT_EQ(seen.Field("fileKey"), "K6");
            EXPECT_EQ(seen.Field("fileStatus"), "4");
        }
        EXPECT_EQ(m_server.Count(kStatusPath), asked);
    }
}

// Accepting and refusing an order is signing for it (011902): an operator
// without it is told and the order stays waiting, nothing asked or sent.
TEST_F(CloudOrderDlgTest, AcceptingOrRefusingAsksTheSigningRight)
{
    ASSERT_TRUE(CVelDataCommon::SaveCloudProdMap(L"P3", L"", L"S1", L""));
    StoreOrder("K8", {{"S1", "", "外套", "W1", ""}});
    ExecSql(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (6,'011902')");
    struct Case {
        const char* what;
        const wchar_t* login;
        int tool;
        bool done;
    } cases[] = {{"refuse, no right", L"5", D::TOOL_REFUSE, false},
                 {"accept, no right", L"5", D::TOOL_ACCEPT, false},
                 {"accept", L"6", D::TOOL_ACCEPT, true},
                 {"refuse", L"6", D::TOOL_REFUSE, true}};
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUtil::CreateMemoryMapping(L"_CURLOGIN", c.login);
        m_boxTexts.clear();
        m_main->m_commands.clear();
        vel::client::ShownToolTips().clear();
        const int sent = m_server.Count(kStatusPath);
        if (c.done && c.tool == D::TOOL_REFUSE) {
            Answer(1);
            m_server.SetAnswerOnce(kStatusPath, MobReply("000"));
        }
        const INT_PTR result = RunDialog(L"K8", 2, [&](D& dlg) {
            ClickToolButton(dlg.ToolBar(), c.tool);
            if (dlg.IsWindow() && !c.done) dlg.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(result, c.done ? IDOK : IDCANCEL);
        const auto& tips = vel::client::ShownToolTips();
        EXPECT_EQ(!tips.empty() && tips.back() == L"您没有权限，请联系管理员！", !c.done);
        EXPECT_EQ(m_main->m_commands.size(), c.done && c.tool == D::TOOL_ACCEPT ? 1u : 0u);
        EXPECT_EQ(m_server.Count(kStatusPath), sent + (c.done && c.tool == D::TOOL_REFUSE ? 1 : 0));
        EXPECT_EQ(Status(L"K8"), c.done && c.tool == D::TOOL_REFUSE ? 4 : 2);
        if (!c.done) EXPECT_TRUE(m_boxTexts.empty());
    }
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"");
}

// A commit that fails after the server took the report leaves the order
// waiting; the window stays open with its message.
TEST_F(CloudOrderDlgTest, ARefusalWhoseCommitFailsKeepsTheOrderWaiting)
{
    StoreOrder("K7", {{"S1", "", "外套", "W1", ""}});
    // A deferred foreign key broken by the status change fails the commit
    // itself, after the work (and its report) went through.
    ExecSql(L"PRAGMA foreign_keys=ON");
    ExecSql(L"CREATE TABLE T_RefuseGuardParent(ID TEXT PRIMARY KEY)");
    ExecSql(L"CREATE TABLE T_RefuseGuard(ID TEXT REFERENCES T_RefuseGuardParent(ID) DEFERRABLE INITIALLY DEFERRED)");
    ExecSql(L"CREATE TRIGGER T_RefuseGuardTrigger AFTER UPDATE OF OrderStatus ON T_CloudOrderMain "
            L"BEGIN INSERT INTO T_RefuseGuard(ID) VALUES ('none'); END");
    m_server.SetAnswerOnce(kStatusPath, MobReply("000"));
    Answer(1);
    Answer(1);
    bool stayed = false;
    const INT_PTR result = RunDialog(L"K7", 2, [&](D& dlg) {
        ClickToolButton(dlg.ToolBar(), D::TOOL_REFUSE);
        stayed = dlg.IsWindowVisible() != FALSE;
        dlg.EndDialog(IDCANCEL);
    });
    ExecSql(L"PRAGMA foreign_keys=OFF");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Status(L"K7"), 2);
    EXPECT_EQ(m_server.Count(kStatusPath), 1);
    ASSERT_EQ(m_boxTexts.size(), 2u);
    EXPECT_EQ(m_boxTexts[1], L"处理失败，请联系Brenmora客服");
}

// ---------------------------------------------------------------- the whole way

// The main window over the build's own plug-ins: the accepted order opens
// the customer module's sale order editor filled with the mapped products.
class CloudOrderWholeWayTest : public CloudOrderDlgTest {
protected:
    void SetUp() override
    {
        CloudOrderDlgTest::SetUp();
        namespace fs = std::filesystem;
        const char* bin = std::getenv("VEL_BIN_DIR");
        ASSERT_NE(nullptr, bin) << "VEL_BIN_DIR names the program folder of the build";
        for (const auto& e : fs::directory_iterator(std::string(bin) + "/Plugin"))
            if (!fs::exists(Path("Plugin") + "/" + e.path().filename().string()))
                fs::create_directory_symlink(e.path(), Path("Plugin") + "/" + e.path().filename().string());
    }
};

// The visible window of the content area whose class is the named one.
HWND PageOfClass(CVelMainDlg* main, const char* cls)
{
    struct Find {
        const char* cls;
        HWND found;
    } f{cls, nullptr};
    ::EnumChildWindows(main->m_hWnd, [](HWND h, LPARAM lp) {
        auto* find = reinterpret_cast<Find*>(lp);
        const CWnd* w = CWnd::FromHandlePermanent(h);
        if (w && ::IsWindowVisible(h) && std::string(typeid(*w).name()).find(find->cls) != std::string::npos) {
            find->found = h;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

TEST_F(CloudOrderWholeWayTest, TheAcceptedOrderOpensTheSaleOrderEditorWithTheMappedLines)
{
    ASSERT_TRUE(CVelDataCommon::SaveCloudProdMap(L"P1", L"I1", L"S1", L"SI1"));
    StoreOrder("K8", {{"S1", "SI1", "衬衫", "X100", "{\"颜色\":\"红色\"}"}, {"S2", "", "外套", "W1", ""}});
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(main, nullptr);
    // Opened as the cloud order list opens it.
    m_answers->Dialog([&](CDialog* shown) {
        auto* dlg = dynamic_cast<D*>(shown);
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(PumpUntilTimersFired(dlg->m_hWnd, {D::TIMER_LOAD}));
        NextPicker([](CCloudProdSelDlg& p) {
            TypeAndPick(p, L"C300");
            ClickButton(&p, CCloudProdSelDlg::IDC_CONFIRM);
        });
        DoubleClickRow(*dlg, 1);
        ClickToolButton(dlg->ToolBar(), D::TOOL_ACCEPT);
    });
    EXPECT_TRUE(vel::cloud::ConfirmReceivedOrder(nullptr, main, L"K8", 2));
    HWND editor = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (editor = PageOfClass(main, "COrderEditDlg")) != nullptr; }))
        << "the sale order editor never showed";
    auto* list = dynamic_cast<CListCtrl*>(CWnd::FromHandlePermanent(::GetDlgItem(editor, 2115)));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount() == 2; }));
    // Name, local item and product, the local sale price: columns 2, 18, 19 and 9 of the editor's lines.
    struct Line {
        const wchar_t *name, *item, *prod, *price;
    } lines[] = {{L"衬衫", L"I1", L"P1", L"99.00"}, {L"帽子", L"", L"P3", L"20.00"}};
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(std::wstring(list->GetItemText(r, 2).GetString()), lines[r].name);
        EXPECT_EQ(std::wstring(list->GetItemText(r, 18).GetString()), lines[r].item);
        EXPECT_EQ(std::wstring(list->GetItemText(r, 19).GetString()), lines[r].prod);
        EXPECT_EQ(std::wstring(list->GetItemText(r, 9).GetString()), lines[r].price);
    }
    EXPECT_TRUE(GrabToPng(main->m_hWnd, OutputFolder() + "/docs/cloud_order_accepted.png"));
}

// ---------------------------------------------------------------- the picker

class CloudProdPickerTest : public CloudOrderDlgTest {
protected:
    // Runs the picker alone; the user does what the action says.
    INT_PTR RunPicker(CCloudProdSelDlg& pick, std::function<void(CCloudProdSelDlg&)> action)
    {
        NextPicker(std::move(action));
        return pick.DoModal();
    }
};

TEST_F(CloudProdPickerTest, AChosenRowGivesItsOwnIdsAndSkuText)
{
    struct Case {
        const char* name;
        const wchar_t* typed;
        int downs;
        const wchar_t *prod, *item, *text, *sku, *label;
    } cases[] = {
        {"a colour of a product with SKU", L"C100", 1, L"P1", L"I2", L"衬衫", L"蓝色", L"所选规格：蓝色"},
        {"a product without SKU", L"C200", 0, L"P2", L"", L"裤子", L"", L""},
        {"a name holding the separators", L"C400", 0, L"P4", L"I4", L"A｜B*C", L"黑色", L"所选规格：黑色"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCloudProdSelDlg pick;
        std::wstring label;
        const INT_PTR result = RunPicker(pick, [&](CCloudProdSelDlg& p) {
            TypeAndPick(p, c.typed, c.downs);
            label = p.SkuLabelText().GetString();
            if (c.downs) EXPECT_TRUE(GrabToPng(p.m_hWnd, OutputFolder() + "/docs/cloud_prod_picker.png"));
            ClickButton(&p, CCloudProdSelDlg::IDC_CONFIRM);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(std::wstring(pick.m_strProdID.GetString()), c.prod);
        EXPECT_EQ(std::wstring(pick.m_strProdItemID.GetString()), c.item);
        EXPECT_EQ(std::wstring(pick.m_strProdText.GetString()), c.text);
        EXPECT_EQ(std::wstring(pick.m_strSKUText.GetString()), c.sku);
        EXPECT_EQ(label, c.label);
    }
}

TEST_F(CloudProdPickerTest, TwoPicksKeepTheLastAndATypedNameAloneIsNoProduct)
{
    CCloudProdSelDlg pick;
    RunPicker(pick, [&](CCloudProdSelDlg& p) {
        TypeAndPick(p, L"C100");
        TypeAndPick(p, L"C300");
        EXPECT_EQ(p.SkuLabelText(), L"");
        ClickButton(&p, CCloudProdSelDlg::IDC_CONFIRM);
    });
    EXPECT_EQ(pick.m_strProdID, L"P3");
    EXPECT_EQ(pick.m_strProdText, L"帽子");
    EXPECT_EQ(pick.m_strSKUText, L"");

    // A name typed through the input method and never picked.
    CCloudProdSelDlg typed;
    const INT_PTR result = RunPicker(typed, [&](CCloudProdSelDlg& p) {
        HWND edit = p.Selector().GetEdit().m_hWnd;
        ::SetFocus(edit);
        ASSERT_TRUE(PumpUntilKeyboardAt(edit));
        CommitInput(L"新品", L"xinpin");
        Pump();
        ClickButton(&p, CCloudProdSelDlg::IDC_CONFIRM);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(typed.m_strProdID, L"");
    EXPECT_EQ(typed.m_strProdText, L"新品");
}

// The picker's list shows purchase prices only to an operator who may see them.
TEST_F(CloudProdPickerTest, PurchasePricesShowOnlyWithTheRight)
{
    ExecSql(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (6,'9901')");
    struct Case {
        const wchar_t *login, *admin, *price;
    } cases[] = {{L"5", L"0", L"*"}, {L"6", L"0", L"8.00"}, {L"1", L"1", L"8.00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.login).ToUtf8());
        CUtil::CreateMemoryMapping(L"_CURLOGIN", c.login);
        CUtil::CreateMemoryMapping(L"_ISADMIN", c.admin);
        CCloudProdSelDlg pick;
        RunPicker(pick, [&](CCloudProdSelDlg& p) {
            TypeAndPick(p, L"C300");
            ASSERT_EQ(p.m_strProdID, L"P3");
            // The purchase price of a sale row's list stands after its sale price.
            CString row;
            for (int i = 0; i < p.Selector().GetItemCount(); ++i)
                if (p.Selector().GetItemByIndex(i).Find(L"|C300|") >= 0) row = p.Selector().GetItemByIndex(i);
            CStringArray f;
            CUtil::splitString(row, '|', f);
            ASSERT_GT(f.GetSize(), 9);
            EXPECT_EQ(std::wstring(f[8].GetString()), L"20.00");
            EXPECT_EQ(std::wstring(f[9].GetString()), c.price);
            p.EndDialog(IDCANCEL);
        });
    }
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"");
}

// A pick text that is not a whole product row takes nothing.
TEST_F(CloudProdPickerTest, AShortPickTextTakesNothing)
{
    CCloudProdSelDlg pick;
    RunPicker(pick, [&](CCloudProdSelDlg& p) {
        TypeAndPick(p, L"C300");
        ASSERT_EQ(p.m_strProdID, L"P3");
        for (const wchar_t* text : {L"C1|衬衫|C1|件|1|r|p|I1~", L"1234567", L"  ", L"C100|衬衫~C200|裤子|x|件|1|r|p|I|P|"}) {
            SCOPED_TRACE(CString(text).ToUtf8());
            p.SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(text), CCloudProdSelDlg::IDC_PROD);
            EXPECT_EQ(p.m_strProdID, L"");
            EXPECT_EQ(p.m_strProdItemID, L"");
        }
        p.EndDialog(IDCANCEL);
    });
}

} // namespace
} // namespace vel::testing
