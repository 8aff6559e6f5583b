// Points of a customer's receipt for a bill, booked after the receipt is
// committed.
#include "CustTestFixture.h"

#include "VelRecDlg.h"

#include <functional>

namespace vel::testing {
namespace {

class ReceiptPointsTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        CustWindowTest::SetUp();
        Exec(L"DELETE FROM T_Customer");
        AddCustomer(L"C1", L"顾客", 100, 0, 0);
        Exec(L"UPDATE T_Customer SET CurScore=5,InitScore=0 WHERE CustCode='C1'");
        Seed({L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,CompanyCode,CompanyName,IsSystem,BillAmount,DiscountAmount,"
              L"Copies,DiscountRate,GetAmount,OweAmount) VALUES (5,'XS0005','2024-02-01','C1','顾客',0,100,100,1,1,0,100)",
              L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleContent,SaleCount,"
              L"SaleShowCount,SaleAmount,Copies,IsSystem) VALUES (5,'XS0005','C1','顾客','P1','茶',1,1,100,1,0)"});
        CCustomerBLL bll;
        CString acc;
        ASSERT_TRUE(bll.AddCustBalance(L"顾客", L"", acc, L"预存", L"2024-01-01", L"", 30, 0));
    }
    // The clerk's steps run inside the dialog; saved means the OK press
    // ended it with a receipt row written, anything else cancels it.
    bool Run(const std::function<void(CVelRecDlg&)>& steps)
    {
        CVelRecDlg dlg(&m_content);
        dlg.SetBillInfo(L"顾客", L"5", L"100", L"");
        const CString before = Receipts();
        m_answers->Dialog([&](CDialog*) {
            steps(dlg);
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            if (Receipts() == before) dlg.EndDialog(IDCANCEL);
        });
        return dlg.DoModal() == IDOK;
    }
    CString Receipts() { return Scalar(L"SELECT count(*) FROM T_ReceiptsMain"); }
    // Typed over whatever the edit held, as a clerk selects the field and types.
    static void Type(CWnd& edit, const wchar_t* text)
    {
        edit.SetFocus();
        edit.SendMessage(EM_SETSEL, 0, -1);
        TypeText(edit.GetSafeHwnd(), text);
    }
    CString Points()
    {
        return Scalar(L"SELECT printf('%g',CurScore)||'/'||ifnull((SELECT group_concat(ScoreBillCode||':'||ScoreType||':'||"
                      L"printf('%g',Score)||':'||printf('%g',Amount)) FROM T_VipMemberScore),'') FROM T_Customer WHERE "
                      L"CustCode='C1'");
    }
};

TEST_F(ReceiptPointsTest, AReceiptEarnsPointsForWhatWasReceived)
{
    struct Case {
        const char* name;
        const wchar_t* rate;
        const wchar_t* cash;
        const wchar_t* deduct; // nullptr: the balance is not used
        bool multi;
        bool saved;
        const wchar_t* points;
    } cases[] = {
        // Cash and balance together earn, at rate 10: 60 + 20 → 8.
        {"cash and balance", L"10", L"60", L"20", false, true, L"13/XS0005:4:8:80"},
        // Refused before anything is written: no points either.
        {"more than owed", L"10", L"50", nullptr, false, false, L"13/XS0005:4:8:80"},
        // Several accounts: the cash alone earns.
        {"several accounts", L"1", L"15", L"10", true, true, L"28/XS0005:4:8:80,XS0005:4:15:15"},
    };
    for (const Case& c : cases) {
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", c.rate);
        const bool saved = Run([&](CVelRecDlg& d) {
            if (c.multi) {
                d.OnMultiAccount();
                d.SetAccountAmount(0, c.cash);
            } else {
                Type(d.Cash(), c.saved ? c.cash : L"150");
            }
            // The box starts ticked when the customer has a balance and owes.
            if (d.DeductCheck().GetCheck() != (c.deduct ? 1 : 0)) Click(d.DeductCheck().GetSafeHwnd());
            ASSERT_EQ(d.DeductCheck().GetCheck(), c.deduct ? 1 : 0) << c.name;
            if (c.deduct) Type(d.Deduct(), c.deduct);
        });
        EXPECT_EQ(saved, c.saved) << c.name;
        EXPECT_EQ(Points(), c.points) << c.name;
    }
}

} // namespace
} // namespace vel::testing
