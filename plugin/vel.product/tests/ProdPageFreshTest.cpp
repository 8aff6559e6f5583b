// The product page shown again after bills elsewhere changed its product:
// the stock a user reads, and the one its next save logs, is the database's.
#include "ProdTestFixture.h"

#include "DBAdapter.h"
#include "PluginItem.h"
#include "Util.h"

namespace vel::testing {
namespace {

class ProdPageFreshTest : public ProdWindowTest {
protected:
    CString Field(int id)
    {
        CString s;
        Editor()->GetDlgItem(id)->GetWindowText(s);
        return s;
    }
};

TEST_F(ProdPageFreshTest, AStockChangedBySalesShowsWhenThePageIsShownAgainAndIsWhatTheSaveLogs)
{
    AddProd(L"P1", L"矿泉水", L"6901", L"111", L"", 100, 1);
    OpenPage();
    m_page->MoveWindow(0, 0, 830, 600);
    m_page->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(L"P1"), 0, 0);
    Pump();
    ASSERT_EQ(L"100.00", Field(CProdItemDlg::IDC_CURSTOCK));

    // Another tab sells ten while this page is hidden.
    m_page->ShowWindow(SW_HIDE);
    m_page->SendMessage(WM_PLUGINPAGE_HIDDEN, 0, 0);
    ASSERT_TRUE(CDBAdapter::GetInstance()->InsertProdStock(L"P1", L"", L"销售出货", L"XS1",
                                                           CUtil::GetCurDateTimeString(1), L"", -10, 5));
    Exec(L"UPDATE T_Prod SET CurStock=CurStock-10 WHERE ProdID='P1'"); // as the sale save books it
    ASSERT_DOUBLE_EQ(90, ProdStock(L"P1"));

    m_page->ShowWindow(SW_SHOW);
    m_page->SendMessage(WM_PLUGINPAGE_SHOWN, 0, 0);
    Pump();
    EXPECT_EQ(L"90.00", Field(CProdItemDlg::IDC_CURSTOCK));

    // A change of price saved now logs the stock the shop has.
    TypeField(CProdItemDlg::IDC_SALEPRICE, L"3");
    ClickButton(Editor(), CProdItemDlg::IDC_SAVE);
    Pump();
    EXPECT_DOUBLE_EQ(90, ProdStock(L"P1"));
    const CString remark = Scalar(L"SELECT OperateRemark FROM T_Log ORDER BY rowid DESC LIMIT 1");
    EXPECT_NE(-1, remark.Find(L"最新库存90.0")) << remark.GetString();
}

} // namespace
} // namespace vel::testing
