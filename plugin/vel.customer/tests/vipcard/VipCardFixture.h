// A shop with a member, card products of the three kinds and cards sold on
// sale bills, and the member card window opened as the host opens it.
#pragma once

#include "CustTestFixture.h"
#include "SaleSaveFixture.h"

#include "AESHelper.h"
#include "CustomerBLL.h"
#include "MobServiceStandIn.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "vipcard/CustVipScore.h"
#include "vipcard/VipCardDlg.h"
#include "vipcard/VipCardHisDlg.h"
#include "vipcard/VipCardOptDlg.h"
#include "vipcard/VipCardPswDlg.h"
#include "vipcard/VipCardServer.h"

#include <json/json.h>

namespace vel::testing {

inline CString Today(int days = 0)
{
    return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime() + COleDateTimeSpan(days, 0, 0, 0));
}

class VipCardWindowTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        CustWindowTest::SetUp();
        try { SetUpShop(); } catch (CppSQLite3Exception& e) { FAIL() << CString(e.errorMessage()).ToUtf8(); }
    }
    void SetUpShop()
    {
        AddCustomer(L"M1", L"张三", 0, 0, 0, L"", L"13800000001");
        Exec(L"UPDATE T_Customer SET Sex='0',BirthDay='1990-03-04',QQ='8888',Addr='北京路1号',Remark='老顾客',"
             L"InitScore=5,CurScore=7 WHERE CustCode='M1'");
        Exec(L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,SearchCode,UnitID,TypeFlag,SalePrice,Status,TypeID) VALUES "
             L"('PC','十次卡','pc','sck','111',256,100,'1','121'),('PP','月卡','pp','yk','111',512,300,'1','121'),"
             L"('PV','储值卡','pv','czk','111',1024,100,'1','121'),('G1','洗发水','g1','xfs','111',1,20,'1','121')");
        // Uses | days | money of each card product.
        Exec(L"INSERT INTO T_SKU(SKUID,SKUName,Type,SKUVal) VALUES ('PC','',3,'10|0|0'),('PP','',3,'0|30|0'),('PV','',3,'0|0|200')");
        SetValue(L"_CURUSERNAME", L"老板");
        SetValue(L"_SalePrintN", L"1");
        CVelGetSelData::ClearVipCard();
    }

    // Sells a card on a sale bill of its own (with further goods lines when
    // given), as the issuing dialog does; the card's id.
    CString Issue(const wchar_t* no, int type, double add, double free, const CString& start, const CString& end,
                  double price = 100, int goods = 0, const wchar_t* date = nullptr)
    {
        const wchar_t* prod = type == 256 ? L"PC" : type == 512 ? L"PP" : L"PV";
        // The number registered for its card product, as imported card numbers are.
        Exec(CString(L"INSERT INTO T_ProdIMEI(ProdID,BillType,IMEINO,IMEICount) VALUES ('") + prod + L"','手动添加','" + no +
             L"',1)");
        CString flag;
        flag.Format(L"%d", type);
        std::vector<std::vector<CString>> lines;
        std::vector<Json::Value> extends;
        lines.push_back(MakeLine({.name = L"会员卡", .prod = prod, .showPrice = price, .flag = flag, .sno = no}));
        Json::Value card(Json::objectValue);
        card["AddAmount"] = std::to_string(add);
        card["FreeAmount"] = std::to_string(free);
        card["StartDate"] = start.ToUtf8();
        card["EndDate"] = end.ToUtf8();
        card["DiscountRate"] = "1";
        extends.push_back(card);
        for (int i = 0; i < goods; ++i) lines.push_back(MakeLine({.name = L"洗发水", .prod = L"G1", .showPrice = 20}));
        const double total = LinesTotal(lines);
        CString get;
        get.Format(L"%.2f", total);
        CString error;
        const CString billDate = date ? CString(date) : Today();
        db().BeginTransaction();
        const CString id = CCustomerBLL().SaveSaleBill(
            error, MakeHead({.cust = L"张三", .date = billDate.GetString(), .get = total}, total), lines,
            {{L"现金", get, L"1"}}, Json::Value(), extends);
        if (id == L"0") db().RollbackTransaction();
        else db().CommitTransaction();
        EXPECT_NE(id, L"0") << error.ToUtf8();
        Notices();
        return Scalar(CString(L"SELECT CardID FROM T_VipCard WHERE CardNo='") + no + L"'");
    }

    void TearDown() override
    {
        server.reset();
        CustWindowTest::TearDown();
        CVelServerUrlEx::LoadSettings();
    }
    // The mobile service of the shop's cloud account, stood in for.
    void StartServer()
    {
        server = std::make_unique<StandInServer>();
        UseMobServer(*server);
        SetValue(L"APPACCOUNT", L"boss");
        SetValue(L"APPACCOUNTPSW", L"pw");
    }

    CVipCardDlg& OpenCard()
    {
        auto* page = Open<CVipCardDlg>(L"FHYK01");
        EXPECT_NE(nullptr, page);
        // Within the offscreen screen, where every click arrives.
        page->MoveWindow(0, 0, 820, 600);
        Pump();
        return *page;
    }
    // Puts the number into the card box and presses "读卡(&R)": with the
    // mouse, or as the button tells its window (repainting once, not at
    // every step of a click).
    void Read(CVipCardDlg& w, const wchar_t* no, bool mouse = false)
    {
        w.CardBox().SetWindowTextW(no);
        if (mouse) ClickCtl(w, CVipCardDlg::IDC_READ); // after the card box took the keyboard back
        else w.SendMessage(WM_COMMAND, MAKEWPARAM(CVipCardDlg::IDC_READ, BN_CLICKED), 0);
        Pump();
    }
    // The card window sends the keyboard back to its card box on a timer
    // after a read or a key; a button that loses the focus between press and
    // release does not click, so the timer fires first.
    void WaitForCardFocus(CVipCardDlg& w)
    {
        ASSERT_TRUE(PumpUntilTimersFired(w.m_hWnd, {1}));
        ASSERT_TRUE(PumpUntilTimersFired(w.CardBox().m_hWnd, {CVelSelectWnd::TIMER_FOCUS}));
    }
    void ClickCtl(CWnd& parent, UINT id)
    {
        CWnd* c = parent.GetDlgItem(id);
        ASSERT_NE(nullptr, c) << id;
        // The control's own card window, or the one its page lies in.
        for (HWND h = parent.m_hWnd; h; h = ::GetParent(h))
            if (auto* card = dynamic_cast<CVipCardDlg*>(CWnd::FromHandlePermanent(h))) {
                ASSERT_NO_FATAL_FAILURE(WaitForCardFocus(*card));
                break;
            }
        Click(c->GetSafeHwnd());
        Pump();
    }
    CString Card(const wchar_t* column, const CString& cardID)
    {
        return Scalar(CString(L"SELECT ") + column + L" FROM T_VipCard WHERE CardID='" + cardID + L"'");
    }
    // Upload packets of card operations written since the folder was emptied.
    int OptPackets()
    {
        int n = 0;
        for (const std::string& f : Files())
            if (f.find("WEBVIPCARDOPTLIST") != std::string::npos) ++n;
        return n;
    }
    void ClearPackets()
    {
        for (const std::string& f : Files()) std::filesystem::remove(Path("CSDataUp/" + f));
    }
    // The (1, 1017) upload requests and the other main-window messages since the last call.
    int UploadRequests()
    {
        MSG msg;
        while (::PeekMessage(&msg, m_mainRec.GetSafeHwnd(), 5033, 5033, PM_REMOVE)) ::DispatchMessage(&msg);
        int n = 0;
        for (const MainMessage& m : m_mainRec.messages)
            if (m.message == 5033 && m.wParam == 1 && m.lParam == 1017) ++n;
        return n;
    }
    std::vector<std::wstring> Printed(UINT message)
    {
        std::vector<std::wstring> out;
        for (const MainMessage& m : m_mainRec.messages)
            if (m.message == message) out.push_back(m.text);
        return out;
    }
    // Every account's balance equals the sum of its money lines.
    void ExpectAccountsInStep()
    {
        EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Account a WHERE abs(a.CurAmount-100-IFNULL((SELECT SUM(CASE WHEN "
                           L"r.BillType IN (6,14) THEN -r.RecAmount ELSE r.RecAmount END) FROM T_Receipts r WHERE "
                           L"r.AccountID=a.AccID),0))>0.001"))
            << Scalar(L"SELECT group_concat(AccID||':'||CurAmount) FROM T_Account").ToUtf8();
    }

    std::unique_ptr<StandInServer> server;
};

} // namespace vel::testing
