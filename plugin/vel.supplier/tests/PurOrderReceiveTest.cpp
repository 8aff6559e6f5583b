// Purchase orders received from the order list into a purchase bill, as a
// clerk does it with the mouse: the saved bill keeps its orders, and what
// is still to come stays in the product pickers' order counts.
#include "PurWindowFixture.h"

#include "PluginTestHost.h"
#include "VelGetSelData.h"
#include "purbill/SuppInStockDlg.h"
#include "purchase/SPOrderBillListDlg.h"

#include <map>

namespace vel::testing {
namespace {

class PurOrderReceiveTest : public PurWindowTest {
protected:
    void SetUp() override
    {
        PurWindowTest::SetUp();
        CUtil::SetVelClientINIVal(L"BILLSETTING", L"PURORDERLIST", L"0");
        CUtil::SetVelClientINIVal(L"BILLSETTING", L"PURORDERHIDE", L"0");
        SetValue(L"_PRODLIST_ORDER", L"1");
        // Two submitted orders of 甲供应商: 5 red and 10 green tea; 3 green.
        const CString today = CUtil::GetCurDateTimeString().Left(10);
        m_o1 = SaveOrder(L"甲供应商", today, {{L"P2", L"红茶", 5, 4}, {L"P1", L"绿茶", 10, 9}}, 3);
        m_o2 = SaveOrder(L"甲供应商", today, {{L"P1", L"绿茶", 3, 9}}, 3);
    }
    // The order count the product pickers show beside each product.
    std::map<CString, CString> OrderCounts()
    {
        CVelGetSelData::ClearProdList();
        CStringArray rows;
        CVelGetSelData::GetProdList(&CDBAdapter::GetInstance()->m_db, rows, nullptr, 0);
        std::map<CString, CString> out;
        for (INT_PTR i = 0; i < rows.GetSize(); ++i) {
            std::vector<CString> f;
            CString row = rows.GetAt(i);
            for (int at; (at = row.Find(L'|')) >= 0; row = row.Mid(at + 1)) f.push_back(row.Left(at));
            f.push_back(row);
            if (f.size() > 6) out[f[0]] = f[6];
        }
        return out;
    }
    CString Code(const CString& purID) { return Scalar(L"SELECT BillCode FROM T_PurOrderMain WHERE PurID=" + purID); }

    CString m_o1, m_o2;
};

TEST_F(PurOrderReceiveTest, ABillReceivedFromTwoOrdersKeepsThemAndTheRestStaysOnOrder)
{
    EXPECT_EQ((std::map<CString, CString>{{L"红茶", L"+ 5.00"}, {L"绿茶", L"+ 13.00"}}), OrderCounts());
    auto* list = Open<CSPOrderBillListDlg>(L"FCGDDLB01");
    ASSERT_NE(nullptr, list);
    ASSERT_TRUE(PumpUntilSettled(list->m_hWnd));
    Click(list->GetDlgItem(CSPOrderBillListDlg::IDC_QUERY)->GetSafeHwnd());
    Pump();
    // The detail view: the green tea of both orders ticked, the red left
    // (a tick on an order's first line takes the whole order).
    Click(list->DetailCheck().GetSafeHwnd());
    Pump();
    int ticked = 0;
    for (int r = 0; r < list->List().GetItemCount(); ++r)
        if (list->List().Cell(r, 5) == L"绿茶") {
            ClickCell(list->List(), r, CSPOrderBillListDlg::COL_CHECK);
            ++ticked;
        }
    ASSERT_EQ(2, ticked);
    ClickTool(list->ToolBar(), 102);
    const std::vector<HostCommandRecord> sent = Commands(122);
    ASSERT_EQ(1u, sent.size());

    // The host opens the purchase bill on a tab of its own and hands it the lines.
    list->ShowWindow(SW_HIDE);
    auto* bill = Open<CSuppInStockDlg>(L"FGYSJHD01");
    ASSERT_NE(nullptr, bill);
    ASSERT_TRUE(PumpUntilSettled(bill->m_hWnd));
    bill->OnHostCommand(122, reinterpret_cast<INT_PTR>(L"FGYSJHD01"), 0, 5,
                        reinterpret_cast<INT_PTR>(sent[0].text4.GetString()));
    ASSERT_EQ(2, bill->Lines().RowCount());
    Picture(bill->GetSafeHwnd(), "purchase_bill_from_two_orders.png");
    bill->SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
    ASSERT_EQ(CString(L"单据保存成功！"), ToolTipText());
    const CString purID = bill->PurID();
    ASSERT_NE(CString(L"0"), purID);

    // The bill names both orders it was received from; its header the one
    // of its first line.
    EXPECT_EQ(Code(m_o1) + L"|" + bill->BillCode() + L"|5;" + Code(m_o2) + L"|" + bill->BillCode() + L"|5;",
              Scalar(L"SELECT GROUP_CONCAT(FromID||'|'||ToID||'|'||ExBillType||';','') FROM "
                     L"(SELECT * FROM S_Bill2BillLog ORDER BY FromID)"));
    EXPECT_EQ(Scalar(L"SELECT PurOrderID FROM T_PurchaseList WHERE PurID=" + purID + L" ORDER BY ID LIMIT 1"),
              Scalar(L"SELECT PurOrderID FROM T_Purchase WHERE PurID=" + purID));
    EXPECT_NE(CString(L"0"), Scalar(L"SELECT PurOrderID FROM T_Purchase WHERE PurID=" + purID));
    // The first order is partly received, the second whole: the red tea
    // of the first is still to come, the green of both is in.
    EXPECT_EQ(CString(L"1"), Scalar(L"SELECT OrderStatus FROM T_PurOrderMain WHERE PurID=" + m_o1));
    EXPECT_EQ(CString(L"5"), Scalar(L"SELECT OrderStatus FROM T_PurOrderMain WHERE PurID=" + m_o2));
    EXPECT_EQ((std::map<CString, CString>{{L"红茶", L"+ 5.00"}, {L"绿茶", L""}}), OrderCounts());
}

} // namespace
} // namespace vel::testing
