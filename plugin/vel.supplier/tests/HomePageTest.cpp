// The supplier module's home page: its tiles, reports and recommended
// applications from the function tables, and every click turned into the
// host's command.
#include "SuppTestFixture.h"

#include "SuppMainDlg.h"

namespace vel::testing {
namespace {

class HomePageTest : public SuppWindowTest {
protected:
    void SetUp() override
    {
        SuppWindowTest::SetUp();
        Exec(L"DELETE FROM S_Func WHERE ParentCode='FGYSGL01'");
        Exec(L"INSERT INTO S_Func(FuncName,FuncCode,AppDllCode,FuncType,FuncStyle,ParentCode,BigIco,SmallIco,Status,SortID) "
             L"VALUES ('供应商列表','FGYSLB01','VELSUPPLIER',2,2,'FGYSGL01','images\\appicons\\供应商列表_B.png','',1,1),"
             L"('新建供应商','FXJGYS01','VELSUPPLIER',2,2,'FGYSGL01','images\\appicons\\新建供应商_B.png','',1,2),"
             L"('应付款','FYFK01','VELSUPPLIER',2,2,'FGYSGL01','images\\appicons\\应付款_B.png','',1,3),"
             L"('进货统计报表','FJHTJBB01','VELRPT',3,2,'FGYSGL01','','images\\appicons\\供应商列表_S.png',1,4),"
             L"('供应商对账单','FGYSDZD01','VELRPT',3,2,'FGYSGL01','','images\\appicons\\供应商对账单_S.png',1,5)");
        Exec(L"DELETE FROM S_RelFunc WHERE FuncCode='FGYSGL01'");
        Exec(L"INSERT INTO S_VelApp(AppName,AppCode,AppDesp,AppLogo) VALUES "
             L"('采购助手','APPPUR','采购','images\\appicons\\供应商列表_B.png')");
        Exec(L"INSERT INTO S_RelFunc(FuncCode,RelFuncCode) VALUES ('FGYSGL01','APPPUR')");
    }
    CSuppMainDlg* OpenPage()
    {
        m_page = Open<CSuppMainDlg>(L"FGYSGL01");
        return m_page;
    }
    std::vector<CString> TileCodes()
    {
        std::vector<CString> codes;
        for (const tagPLUGINFUNCITEM* t : m_page->Tiles().GetAllItems())
            if (!t->bPlaceholder && t->strCode != CVelFuncRingWnd::kMoreCode && t->strCode != CVelFuncRingWnd::kNullCode)
                codes.push_back(t->strCode);
        return codes;
    }
    void ClickTile(const wchar_t* code)
    {
        tagPLUGINFUNCITEM* t = m_page->Tiles().GetItem(code);
        ASSERT_NE(nullptr, t) << CString(code).ToUtf8();
        Click(m_page->Tiles().GetSafeHwnd(), CRect(t->rcItem).CenterPoint());
        Pump();
    }
    CSuppMainDlg* m_page = nullptr;
};

TEST_F(HomePageTest, ShowsTheModulesTilesReportsAndApplications)
{
    ASSERT_NE(nullptr, OpenPage());
    const std::vector<CString> tiles{L"FGYSLB01", L"FXJGYS01", L"FYFK01"};
    EXPECT_EQ(tiles, TileCodes());
    ASSERT_EQ(2u, m_page->Reports().GetAllItems().size());
    EXPECT_EQ(CString(L"FJHTJBB01"), m_page->Reports().GetAllItems()[0]->strCode);
    EXPECT_EQ(CString(L"FGYSDZD01"), m_page->Reports().GetAllItems()[1]->strCode);
    ASSERT_EQ(1u, m_page->Apps().GetAllItems().size());
    EXPECT_EQ(CString(L"APPPUR"), m_page->Apps().GetAllItems()[0]->strCode);
    // With reports, the recommendations carry the module as their parent.
    EXPECT_EQ(CString(L"FGYSGL01"), m_page->Apps().GetAllItems()[0]->strParentCode);
    // The page is filled once: a refresh of the tiles, like every command, changes nothing.
    Exec(L"UPDATE S_Func SET Status=0 WHERE FuncCode='FYFK01'");
    for (int cmd : {110, 105, 118}) EXPECT_EQ(0, m_page->OnHostCommand(cmd, 0, 0, 0, 0));
    EXPECT_EQ(tiles, TileCodes());
    Picture(m_page->GetSafeHwnd(), "supplier_home_page.png");
}

TEST_F(HomePageTest, AClerkSeesOnlyTheFunctionsAndReportsHeMayOpen)
{
    // 应付款 carries 0407, which the catalogue lacks: the funds module's code guards it.
    Exec(L"UPDATE S_Func SET PrivCode='0202' WHERE FuncCode='FGYSLB01';"
         L"UPDATE S_Func SET PrivCode='0201' WHERE FuncCode='FXJGYS01';"
         L"UPDATE S_Func SET PrivCode='0407' WHERE FuncCode='FYFK01';"
         L"UPDATE S_Func SET PrivCode='0206' WHERE FuncCode='FGYSDZD01';"
         L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'0202'),(1,'02')");
    SetValue(L"_ISADMIN", L"0");
    ASSERT_NE(nullptr, OpenPage());
    EXPECT_EQ(std::vector<CString>{L"FGYSLB01"}, TileCodes());
    // The statement report is not held; the one without a code is open to all.
    ASSERT_EQ(1u, m_page->Reports().GetAllItems().size());
    EXPECT_EQ(CString(L"FJHTJBB01"), m_page->Reports().GetAllItems()[0]->strCode);
    Picture(m_page->GetSafeHwnd(), "supplier_home_clerk.png");
}

TEST_F(HomePageTest, WithoutReportsTheRecommendationsHaveNoParent)
{
    Exec(L"DELETE FROM S_Func WHERE ParentCode='FGYSGL01' AND FuncType=3");
    ASSERT_NE(nullptr, OpenPage());
    EXPECT_TRUE(m_page->Reports().GetAllItems().empty());
    ASSERT_EQ(1u, m_page->Apps().GetAllItems().size());
    EXPECT_EQ(CString(), m_page->Apps().GetAllItems()[0]->strParentCode);
}

TEST_F(HomePageTest, ClicksBecomeHostCommands)
{
    ASSERT_NE(nullptr, OpenPage());
    ClickTile(L"FYFK01");
    Click(m_page->Reports().GetSafeHwnd(), CVelRelFuncItemWnd::RowRect(1, 197).CenterPoint());
    Click(m_page->Apps().GetSafeHwnd(), CVelRelFuncItemWnd::RowRect(0, 197).CenterPoint());
    Click(m_page->GetDlgItem(CSuppMainDlg::IDC_MORE_APP)->GetSafeHwnd());
    Pump();
    struct Want {
        int cmd;
        const wchar_t* code;
    };
    const Want want[] = {{100, L"FYFK01"}, {112, L"FGYSDZD01"}, {111, L"APPPUR"}, {111, L"FGYSGL01"}};
    ASSERT_EQ(std::size(want), m_host->m_commands.size());
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(want[i].cmd, m_host->m_commands[i].nCmd);
        EXPECT_EQ(CString(want[i].code), m_host->m_commands[i].text1);
    }
    EXPECT_EQ(0, m_host->m_commands[0].p2);

    // An entry without a code, or no entry, sends nothing.
    m_host->m_commands.clear();
    tagPLUGINFUNCITEM empty;
    for (UINT msg : {CVelFuncRingWnd::kChosenMessage, CVelRelFuncItemWnd::kReportMessage, CVelRelFuncItemWnd::kAppMessage}) {
        m_page->SendMessage(msg, reinterpret_cast<WPARAM>(&empty), 0);
        m_page->SendMessage(msg, 0, 0);
    }
    EXPECT_TRUE(m_host->m_commands.empty());
}

TEST_F(HomePageTest, TheMoreTileSendsItsPointOnTheScreen)
{
    ASSERT_NE(nullptr, OpenPage());
    tagPLUGINFUNCITEM more;
    more.strCode = CVelFuncRingWnd::kMoreCode;
    for (POINT at : {POINT{0, 0}, POINT{120, 240}}) {
        SCOPED_TRACE(at.x);
        m_content.MoveWindow(at.x, at.y, 1100, 700);
        m_host->m_commands.clear();
        m_page->SendMessage(CVelFuncRingWnd::kChosenMessage, reinterpret_cast<WPARAM>(&more), MAKELPARAM(10, 20));
        ASSERT_EQ(1u, m_host->m_commands.size());
        EXPECT_EQ(107, m_host->m_commands[0].nCmd);
        EXPECT_EQ(CString(L"FGYSGL01"), m_host->m_commands[0].text1);
        CRect onScreen;
        m_content.GetWindowRect(&onScreen);
        EXPECT_EQ(onScreen.left + 10, static_cast<short>(LOWORD(m_host->m_commands[0].p2)));
        EXPECT_EQ(onScreen.top + 20, static_cast<short>(HIWORD(m_host->m_commands[0].p2)));
    }
}

TEST_F(HomePageTest, HiddenButtonsStayHiddenAtEveryResize)
{
    ASSERT_NE(nullptr, OpenPage());
    const int hidden[] = {CSuppMainDlg::IDC_MORE_RPT, CSuppMainDlg::IDC_SET, CSuppMainDlg::IDC_ADDFUNC, CSuppMainDlg::IDC_HELP};
    for (SIZE size : {SIZE{1000, 650}, SIZE{800, 500}, SIZE{1300, 760}}) {
        SCOPED_TRACE(size.cx);
        for (int id : hidden) m_page->GetDlgItem(id)->ShowWindow(SW_SHOW);
        m_page->MoveWindow(0, 0, size.cx, size.cy);
        Pump();
        for (int id : hidden) EXPECT_FALSE(m_page->GetDlgItem(id)->IsWindowVisible()) << id;
        // The recommendations' "更多" sits above their list, at the right edge.
        CWnd* moreApps = m_page->GetDlgItem(CSuppMainDlg::IDC_MORE_APP);
        EXPECT_TRUE(moreApps->IsWindowVisible());
        CRect r;
        moreApps->GetWindowRect(&r);
        m_page->ScreenToClient(&r);
        EXPECT_EQ(CRect(size.cx - 60, size.cy - 141, size.cx, size.cy - 121), r);
    }
}

} // namespace
} // namespace vel::testing
