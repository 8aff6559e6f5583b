// The product module's home page: tiles, related reports and apps from the
// function catalogue, clicks turned into host commands, and its picture.
#include "ProdTestFixture.h"

#include "ProdSKUEditDlg.h"
#include "ProductMainDlg.h"

#include <QImage>

namespace vel::testing {
namespace {

// Builds the home page over a small function catalogue written for the test, then checks what the
// page lists and what it sends to the main window. SetUp replaces the entries below FKCGL01 before
// the window is created, so the expected tiles, reports and apps are known exactly. The tests then
// change the catalogue and ask for a rebuild, or send the child windows' messages and click
// buttons, and read the commands the main window recorded.
class ProdHomeTest : public ProdPictureTest {
protected:
    void SetUp() override
    {
        ProdPictureTest::SetUp();
        Exec(L"DELETE FROM S_Func WHERE ParentCode='FKCGL01'");
        // FuncType and FuncStyle decide where a row appears. The three rows with 2 and 2 become
        // tiles and the two with type 3 become reports, while FHIDDEN, with style 1, must appear
        // in neither list.
        Exec(L"INSERT INTO S_Func(FuncName,FuncCode,AppDllCode,FuncType,FuncStyle,ParentCode,BigIco,SmallIco,Status,SortID) "
             L"VALUES ('货品列表','FHPLB01','VELPRODUCT',2,2,'FKCGL01','images\\appicons\\货品列表_B.png','',1,1),"
             L"('新建货品','FXJHP02','VELPRODUCT',2,2,'FKCGL01','images\\appicons\\新建货品_B.png','',1,2),"
             L"('高级货品属性','FSKUSET','VELPRODUCT',2,2,'FKCGL01','images\\appicons\\高级货品属性_B.png','',1,3),"
             L"('隐藏的功能','FHIDDEN','VELPRODUCT',2,1,'FKCGL01','','',1,4),"
             L"('库存报表','FKCBB01','VELRPT',3,2,'FKCGL01','','',1,5),"
             L"('库存预警','FKCYJ01','VELRPT',3,2,'FKCGL01','','',1,6)");
        // Existing relations are removed first, so that APPSCALE is the one app the page can list.
        Exec(L"DELETE FROM S_RelFunc WHERE FuncCode='FKCGL01'");
        Exec(L"INSERT INTO S_VelApp(AppName,AppCode,AppDesp,AppLogo) VALUES ('条码秤','APPSCALE','条码秤','')");
        Exec(L"INSERT INTO S_RelFunc(FuncCode,RelFuncCode) VALUES ('FKCGL01','APPSCALE')");
        m_home = std::make_unique<CProductMainDlg>(&m_host);
        // The main window and the function code are set before Create, so they are already there
        // while the page is being built.
        m_home->m_pPluginMain = m_main.get();
        m_home->m_strFuncCode = L"FKCGL01";
        ASSERT_TRUE(m_home->Create(CProductMainDlg::IDD, &m_host));
        m_home->MoveWindow(0, 0, 1100, 640);
        m_home->ShowWindow(SW_SHOW);
        Pump();
    }
    void TearDown() override
    {
        // The page points at the fixture's host and main window, so it goes before the base class
        // tears down.
        if (m_home && m_home->IsWindow()) m_home->DestroyWindow();
        m_home.reset();
        ProdPictureTest::TearDown();
    }
    std::vector<CString> TileCodes()
    {
        std::vector<CString> codes;
        // The ring also holds placeholders and the entries for more and for nothing; leaving them
        // out makes the result comparable with the catalogue's codes, in their order.
        for (const tagPLUGINFUNCITEM* t : m_home->Tiles().GetAllItems())
            if (!t->bPlaceholder && t->strCode != CVelFuncRingWnd::kMoreCode && t->strCode != CVelFuncRingWnd::kNullCode)
                codes.push_back(t->strCode);
        return codes;
    }
    std::unique_ptr<CProductMainDlg> m_home;
};

TEST_F(ProdHomeTest, TilesAndListsComeFromTheCatalogueAndCommand110RebuildsOnlyTheTiles)
{
    EXPECT_EQ((std::vector<CString>{L"FHPLB01", L"FXJHP02", L"FSKUSET"}), TileCodes());
    ASSERT_EQ(2u, m_home->Reports().GetAllItems().size());
    EXPECT_EQ(CString(L"FKCBB01"), m_home->Reports().GetAllItems()[0]->strCode);
    ASSERT_EQ(1u, m_home->Apps().GetAllItems().size());
    EXPECT_EQ(CString(L"APPSCALE"), m_home->Apps().GetAllItems()[0]->strCode);

    // One tile is hidden and one report deleted together, so a single command 110 shows the
    // difference: the tile disappears, yet the report count stays 2.
    Exec(L"UPDATE S_Func SET FuncStyle=1 WHERE FuncCode='FXJHP02'");
    Exec(L"DELETE FROM S_Func WHERE FuncCode='FKCYJ01'");
    EXPECT_EQ(0, m_home->OnHostCommand(110, 0, 0, 0, 0));
    EXPECT_EQ((std::vector<CString>{L"FHPLB01", L"FSKUSET"}), TileCodes());
    // The side lists stay as they were.
    EXPECT_EQ(2u, m_home->Reports().GetAllItems().size());
    EXPECT_EQ(0, m_home->OnHostCommand(118, 0, 0, 0, 0));

    ASSERT_TRUE(PumpUntilSettled(m_home->m_hWnd));
    const QImage shot = Grab(m_home->m_hWnd);
    ASSERT_TRUE(shot.save(QString::fromStdString(OutputFolder() + "/product_home_page.png")));
    // Counts pixels darker than grey 140 in the rightmost 200 columns; an empty strip there would
    // fail.
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = shot.width() - 200; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 140) ++dark;
    EXPECT_GT(dark, 50);
}

TEST_F(ProdHomeTest, ClicksBecomeHostCommands)
{
    // The item lives on the lambda's stack. That is enough because SendMessage returns only after
    // the page has handled it.
    auto send = [&](UINT msg, const wchar_t* code, LPARAM lp = 0) {
        tagPLUGINFUNCITEM item;
        item.strCode = code;
        m_home->SendMessage(msg, reinterpret_cast<WPARAM>(&item), lp);
    };
    m_main->m_textCommands.push_back(111);
    m_main->m_textCommands.push_back(112);
    send(CVelFuncRingWnd::kChosenMessage, L"FHPLB01", MAKELPARAM(30, 40));
    send(CVelFuncRingWnd::kChosenMessage, CVelFuncRingWnd::kMoreCode, MAKELPARAM(10, 20));
    // The codes are swapped on purpose: an app's code sent as a report still gives 111, and a
    // report's code sent as an app gives 112. The message decides the command, not the code.
    send(CVelRelFuncItemWnd::kReportMessage, L"APPSCALE");
    send(CVelRelFuncItemWnd::kAppMessage, L"FKCBB01");
    send(CVelFuncRingWnd::kChosenMessage, L"");
    ClickButton(m_home.get(), CProductMainDlg::IDC_MORE_APP);
    const auto& c = m_main->m_commands;
    // Six actions give five commands, since the tile with an empty code sends none.
    ASSERT_EQ(5u, c.size());
    EXPECT_EQ(101, c[0].nCmd);
    EXPECT_EQ(L"FHPLB01", c[0].text1.str());
    EXPECT_EQ(L"", c[0].text2.str());
    EXPECT_EQ(107, c[1].nCmd);
    EXPECT_EQ(111, c[2].nCmd);
    EXPECT_EQ(L"APPSCALE", c[2].text1.str());
    EXPECT_EQ(112, c[3].nCmd);
    EXPECT_EQ(L"FKCBB01", c[3].text1.str());
    EXPECT_EQ(111, c[4].nCmd);
    EXPECT_EQ(L"FKCGL01", c[4].text1.str());

    // The attribute tile opens its window on the page, not a host function.
    ScriptedAnswers answers;
    bool opened = false;
    answers.Dialog([&](CDialog* d) {
        // The cast identifies the window by its class, and the command count afterwards must still
        // be five.
        opened = dynamic_cast<CProdSKUEditDlg*>(d) != nullptr;
        d->EndDialog(IDCANCEL);
    });
    send(CVelFuncRingWnd::kChosenMessage, L"FSKUSET");
    EXPECT_TRUE(opened);
    EXPECT_EQ(5u, m_main->m_commands.size());
}

TEST_F(ProdHomeTest, TheSettingsButtonOpensTheHostsFunctionSetUp)
{
    CWnd* set = m_home->GetDlgItem(CProductMainDlg::IDC_SET);
    ASSERT_NE(nullptr, set);
    ASSERT_TRUE(set->IsWindowVisible());
    CRect button, tiles;
    set->GetWindowRect(&button);
    m_home->Tiles().GetWindowRect(&tiles);
    // The button has to sit above the tiles and must not reach past their right edge.
    EXPECT_LE(button.right, tiles.right);
    EXPECT_LE(button.bottom, tiles.top);
    m_main->m_textCommands.push_back(108);
    Click(set->GetSafeHwnd());
    ASSERT_EQ(1u, m_main->m_commands.size());
    EXPECT_EQ(108, m_main->m_commands[0].nCmd);
    EXPECT_EQ(L"FKCGL01", m_main->m_commands[0].text1.str());
}

} // namespace
} // namespace vel::testing
