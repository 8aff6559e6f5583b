// The keyboard cashier worked by its keys: line entry, checkout with the
// payment dialog, held bills, tickets, the drawer and the pole display.
#include "PosFixture.h"

#include "CodePage.h"
#include "PrintDBAdapter.h"
#include "pos/SalePosBillDialogs.h"
#include "pos/SalePosReceiveDlg.h"

namespace vel::testing {
namespace {

std::string PoleShows(char indicator, const char* value)
{
    return std::string("\x1bs") + indicator + "\x1bQA" + value + "\r";
}

class CashierTest : public PosTest {
protected:
    void SetUp() override
    {
        PosTest::SetUp();
        CComHelper::DestroyInstance();
        CopyReport("销售小票58");
        CopyReport("打开钱箱POS58");
    }
    // The pole display on a pseudo-terminal as COM7.
    void UsePole(PtyPeer& pole)
    {
        vel::SetSerialPortDevice(L"COM7", CString(pole.SlavePath().c_str()));
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"USECUSTOMERDISPLAY", L"1");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CUSTOMERDISPLAYPORT", L"COM7");
    }
    // Answers the payment dialog: received amount typed, then OK.
    void PayWith(const wchar_t* received, CString* change = nullptr, const char* picture = nullptr)
    {
        m_answers->Dialog([=](CDialog* d) {
            auto* pay = dynamic_cast<CSalePosReceiveDlg*>(d);
            ASSERT_NE(nullptr, pay);
            CWnd* recv = pay->GetDlgItem(CSalePosReceiveDlg::IDC_RECV);
            recv->SetWindowText(L"");
            TypeText(recv->GetSafeHwnd(), received);
            Pump();
            if (change) pay->GetDlgItem(CSalePosReceiveDlg::IDC_CHANGE)->GetWindowText(*change);
            if (picture) Picture(pay->GetSafeHwnd(), picture);
            Click(pay->GetDlgItem(IDOK)->GetSafeHwnd());
        });
    }
    // Answers a line change dialog with new texts for its edits.
    void ChangeLine(UINT edit, const wchar_t* text)
    {
        m_answers->Dialog([=](CDialog* d) {
            ASSERT_NE(nullptr, dynamic_cast<CSalePosBillItemModify*>(d));
            d->GetDlgItem(edit)->SetWindowText(text);
            Pump();
            Click(d->GetDlgItem(IDOK)->GetSafeHwnd());
        });
    }
    void PickMember(const wchar_t* text)
    {
        m_answers->Dialog([=](CDialog* d) {
            auto* member = dynamic_cast<CSalePosBillVipCard*>(d);
            ASSERT_NE(nullptr, member);
            member->Selector().SetWindowTextW(text);
            Click(d->GetDlgItem(IDOK)->GetSafeHwnd());
        });
    }
};

TEST_F(CashierTest, KeysSellABillPaidInCashWithChange)
{
    PtyPeer pole;
    UsePole(pole);
    CSalePosBill* pos = OpenCashier();
    ASSERT_NE(nullptr, pos);
    const CString code = pos->BillCode();
    ASSERT_FALSE(code.IsEmpty());

    Scan(*pos, L"6901001");
    Scan(*pos, L"6901002");
    Scan(*pos, L"6901001");
    Scan(*pos, L"2012345015006"); // 1.500 kg of the product coded 12345
    ASSERT_EQ(3, pos->List().GetItemCount());
    EXPECT_EQ(CString(L"2.00"), pos->CellText(0, 4));
    EXPECT_EQ(CString(L"6.00"), pos->CellText(0, 12));
    EXPECT_EQ(CString(L"1.50"), pos->CellText(2, 4));
    EXPECT_EQ(CString(L"15.00"), pos->CellText(2, 12));

    pos->SelectRow(1);
    ChangeLine(CSalePosBillItemModify::IDC_COUNT, L"4");
    Key(*pos, VK_F6);
    EXPECT_EQ(CString(L"80.00"), pos->CellText(1, 12));
    PickMember(L"13900001111");
    Key(*pos, VK_F4);
    pos->SelectRow(1);
    ChangeLine(CSalePosBillItemModify::IDC_DISC, L"19.75");
    Key(*pos, VK_F2);
    EXPECT_EQ(CString(L"98.75%"), pos->CellText(1, 11));
    EXPECT_EQ(CString(L"79.00"), pos->CellText(1, 12));
    EXPECT_EQ(CString(L"100.00"), pos->TotalAmount());
    Picture(pos->GetSafeHwnd(), "pos_cashier.png");
    // The display shows the total once the lines rest for three seconds.
    EXPECT_TRUE(PumpUntil([&] { return pole.Received().find(PoleShows('2', "100.00")) != std::string::npos; }, 8000));

    CString change;
    PayWith(L"120", &change, "pos_payment.png");
    Key(*pos, VK_F9);
    EXPECT_EQ(CString(L"20.00"), change);

    EXPECT_EQ(1, Num(L"SELECT count(*) FROM T_Sale"));
    EXPECT_EQ(code, Scalar(L"SELECT BillCode FROM T_Sale"));
    EXPECT_EQ(CString(L"张三"), Scalar(L"SELECT CompanyName FROM T_Sale"));
    EXPECT_DOUBLE_EQ(100, Num(L"SELECT BillAmount FROM T_Sale"));
    EXPECT_DOUBLE_EQ(100, Num(L"SELECT GetAmount FROM T_Sale"));
    EXPECT_EQ(3, Num(L"SELECT count(*) FROM T_SaleList"));
    EXPECT_DOUBLE_EQ(8, Num(L"SELECT CurStock FROM T_Prod WHERE ProdID='PA'"));
    EXPECT_DOUBLE_EQ(6, Num(L"SELECT CurStock FROM T_Prod WHERE ProdID='PB'"));
    EXPECT_DOUBLE_EQ(8.5, Num(L"SELECT CurStock FROM T_Prod WHERE ProdID='PS'"));
    EXPECT_DOUBLE_EQ(100, Num(L"SELECT sum(RecAmount) FROM T_Receipts WHERE AccountID=1"));
    EXPECT_DOUBLE_EQ(200, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=1"));
    EXPECT_EQ(L"单据号：" + code + L"，单据金额100.00/100.00",
              Scalar(L"SELECT OperateRemark FROM T_Log WHERE FuncName='收银台'"));
    EXPECT_DOUBLE_EQ(100, Num(L"SELECT CurScore FROM T_Customer WHERE CustName='张三'"));
    bool packet = false;
    for (const std::string& f : Files()) packet = packet || f.find("SALE") != std::string::npos;
    EXPECT_TRUE(packet) << "no sale packet among " << Files().size() << " files";
    EXPECT_EQ(1, m_posHost->Count(105));

    // A new bill waits; the display showed prices, total, received, change, then cleared.
    EXPECT_EQ(0, pos->List().GetItemCount());
    EXPECT_NE(code, pos->BillCode());
    const std::string clear = PoleShows('0', "0.00");
    ASSERT_TRUE(PumpUntil([&] {
        const std::string b = pole.Received();
        const size_t change20 = b.find(PoleShows('4', "20.00"));
        return change20 != std::string::npos && b.find(clear, change20) != std::string::npos;
    }, 10000)) << pole.Received();
    const std::string bytes = pole.Received();
    for (const std::string& want : {PoleShows('1', "3.00"), PoleShows('1', "20.00"), PoleShows('1', "10.00"),
                                    PoleShows('3', "120")})
        EXPECT_NE(std::string::npos, bytes.find(want)) << want;
}

} // namespace
} // namespace vel::testing
