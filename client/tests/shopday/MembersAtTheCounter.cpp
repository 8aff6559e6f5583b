// Members at the counter, through the main window as the owner plays it: a
// stored-value card issued with the password of its number, the member found
// at the keyboard cashier by his mobile, by the card and by his name, the card
// paying only with its password; the care centre's forms opened ready for
// the customer's name.
#include "ShopDay.h"

#include "ToolBarClick.h"

#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "DBTransaction.h"
#include "UiQt.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"
#include "vel.customer/care/CustAppointmentDlg.h"
#include "vel.customer/care/CustAppointmentItemDlg.h"
#include "vel.customer/care/CustCareCenterComuAddDlg.h"
#include "vel.customer/care/CustCareCenterComunicateDlg.h"
#include "vel.customer/vipcard/VipCardNewDlg.h"
#include "vel.customer/vipcard/VipCardPswDlg.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>

namespace vel::testing::shopday {
namespace {

// The keyboard cashier (CSalePosBill), its member box (CSalePosBillVipCard)
// and its payment (CSalePosReceiveDlg).
namespace counter {
constexpr UINT kCode = 2003, kMember = 2164, kMemberSelect = 17003;
constexpr UINT kPayUseCard = 4239, kPayCardNo = 2004, kPayPassword = 2005, kPayRead = 3, kPayRecv = 2042,
               kPayCardPay = 2043;
} // namespace counter

constexpr const wchar_t* kMemberName = L"王芳";
constexpr const wchar_t* kOtherMember = L"大王芳"; // first in the list for 王芳 (by initials)
constexpr const wchar_t* kMobile = L"13700002222";
constexpr const wchar_t* kIssuedCard = L"VIP7001";
constexpr const wchar_t* kCardSecret = L"8866";
constexpr double kCardFace = 100.0;
constexpr const wchar_t* kBarcode = L"6901234599991";
constexpr double kPrice = 12.5;

void Seed(const wchar_t* sql) { CDBAdapter::GetInstance()->ExecDML(sql); }

CString TextOf(HWND h)
{
    CString s;
    if (CWnd* w = h ? CWnd::FromHandle(h) : nullptr) w->GetWindowText(s);
    return s;
}

// Typed as the owner types: Chinese through the input method, digits and
// letters as keys (a card reader's number too).
void TypeHere(const std::wstring& text)
{
    if (std::any_of(text.begin(), text.end(), [](wchar_t c) { return c > 0x7f; })) CommitInput(text, L"x");
    else QTest::keyClicks(KeyboardFocus(), QString::fromStdWString(text));
    Pump();
}

// The box a selector types into.
HWND EditOf(HWND selector)
{
    auto* sel = dynamic_cast<CVelSelectWnd*>(CWnd::FromHandlePermanent(selector));
    return sel ? sel->GetEdit().GetSafeHwnd() : nullptr;
}

// The shop of this walk: a product, a stored-value card product whose
// number came with a password, two members (one known by his mobile, kept
// where the customer card keeps it), and the functions on the customer page.
void SetUpShop(ShopDayTest& day)
{
    Seed(L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID,SalePrice,WholeSalePrice,CurStock,TypeFlag,Status,"
         L"TypeID,SearchCode,Img) VALUES('WKMUG','花茶杯','6901234599991','111','',12.5,0,20,0,'1','121','hcb','')");
    Seed(L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID,SalePrice,WholeSalePrice,CurStock,TypeFlag,Status,"
         L"TypeID,SearchCode,Img) VALUES('WKCARD','百元储值卡','WKCARD','111','',100,0,0,1024,'1','121','bycz','')");
    Seed(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('WKCARD','WKCARD','0|365|100',3)");
    Seed(L"INSERT INTO T_ProdIMEI(ProdID,ProdItemID,BillType,IMEINO,IMEIPwd,IMEICount,Status) VALUES "
         L"('WKCARD','','手动添加','VIP7001','8866',1,0)");
    CString code, error;
    CCustomerBLL bll;
    for (const wchar_t* name : {kMemberName, kOtherMember}) {
        // The customer card's 18 fields; the mobile is the 17th.
        CStringArray f;
        for (const wchar_t* v : {name, L"", L"", L"", L"", L"", L"普通客户", L"0", L"", L"100", L"0", L"", L"", L"1",
                                 L"1990-01-02", L"", name == kMemberName ? kMobile : L"", L""})
            f.Add(v);
        code.Empty();
        ASSERT_TRUE(vel::db::InTransaction([&] { return bll.SaveCustomer(code, error, f) == 1; })) << error.ToUtf8();
    }
    Seed(L"UPDATE S_Func SET FuncStyle='2' WHERE FuncCode IN ('FKHXSD03','FHYKK','FKHGTGL','FKHYY')");
    EXPECT_EQ(std::wstring(kMobile), day.Value(L"SELECT Email FROM T_Customer WHERE CustName='王芳'").value_or(L""));
}

// 添加会员: the member picked, the card read, the number's password typed
// when the sale asks for it; the ticket's printer is left for later.
void IssueCard(ShopDayTest& day, HWND customers)
{
    auto asked = std::make_shared<bool>(false);
    day.Answers().Dialog([&day, asked](CDialog* d) {
        const HWND dlg = d->m_hWnd;
        PumpUntilSettled(dlg);
        ShopDayTest::Pick(::GetDlgItem(dlg, CVipCardNewDlg::IDC_NAME_SEL), kMemberName);
        const HWND cardNo = ::GetDlgItem(dlg, CVipCardNewDlg::IDC_CARDNO);
        ShopDayTest::TypeInto(cardNo, kIssuedCard);
        KeyPress(cardNo, VK_RETURN);
        PumpUntilSettled(dlg);
        day.Answers().Dialog([asked](CDialog* p) {
            *asked = true;
            const HWND psw = ::GetDlgItem(p->m_hWnd, CVipCardPswDlg::IDC_PSW);
            PumpUntilKeyboardAt(psw);
            TypeHere(kCardSecret);
            QTest::keyClick(KeyboardFocus(), Qt::Key_Return);
            Pump();
        });
        day.Answers().Dialog(IDCANCEL);
        KeyPress(cardNo, VK_F5);
        EXPECT_TRUE(PumpUntil([&day] {
            return day.Number(L"SELECT COUNT(*) FROM T_VipCard WHERE CardNo='VIP7001'") > 0;
        })) << "开卡 sold no card";
        if (::IsWindow(dlg) && ::IsWindowVisible(dlg)) Click(::GetDlgItem(dlg, CVipCardNewDlg::IDC_CANCEL));
    });
    ASSERT_TRUE(day.ClickTile(customers, L"FHYKK"));
    EXPECT_TRUE(*asked) << "the card's number asked for no password";
    EXPECT_EQ(std::wstring(kMemberName), day.Value(L"SELECT CustName FROM T_VipCard WHERE CardNo='VIP7001'").value_or(L""));
    EXPECT_DOUBLE_EQ(kCardFace, day.Number(L"SELECT LeaveAmount FROM T_VipCard WHERE CardNo='VIP7001'"));
}

// A dialog its keys should have ended is closed a while later, so that the
// test fails rather than waits (an ended dialog goes once its answer returns).
void CloseIfLeftOpen(HWND h, const char* failure)
{
    QTimer::singleShot(kEventBoundMs, [h, failure] {
        if (!::IsWindow(h) || !::IsWindowVisible(h)) return;
        ADD_FAILURE() << failure;
        ::SendMessage(h, WM_COMMAND, IDCANCEL, 0);
    });
}

// F4 at the cashier: the text typed into the member box and Return; a miss
// must leave the box open with its text, and is cancelled then.
CString ChooseMember(ShopDayTest& day, HWND pos, HWND code, const wchar_t* typed, bool miss)
{
    day.Answers().Dialog([typed, miss](CDialog* d) {
        const HWND h = d->m_hWnd;
        const HWND box = EditOf(::GetDlgItem(h, counter::kMemberSelect));
        ASSERT_TRUE(PumpUntilKeyboardAt(box)) << "the member box opened without the keyboard";
        TypeHere(typed);
        QTest::keyClick(KeyboardFocus(), Qt::Key_Return);
        Pump();
        if (miss) {
            EXPECT_TRUE(::IsWindowVisible(h)) << "a miss closed the member box";
            EXPECT_EQ(CString(typed), TextOf(box)) << "a miss lost what was typed";
            Click(::GetDlgItem(h, IDCANCEL));
            return;
        }
        CloseIfLeftOpen(h, "Return left the member box open");
    });
    CashierKey(code, VK_F4);
    return TextOf(ShownBelow(pos, counter::kMember));
}

} // namespace

TEST_F(ShopDayTest, MembersFoundAtTheCounterAndACardThatAsksItsPassword)
{
    ASSERT_NE(nullptr, OpenMainWindow());
    ASSERT_NO_FATAL_FAILURE(SetUpShop(*this));
    // Opened again, as the next start finds the shop.
    CloseMainWindow();
    ASSERT_NE(nullptr, OpenMainWindow());

    HWND customers = OpenModule(L"FKHGL01", "CCustomerMainDlg");
    ASSERT_NE(nullptr, customers);
    ASSERT_NO_FATAL_FAILURE(IssueCard(*this, customers));
    // The number's password is the card's payment password from now on.
    EXPECT_FALSE(Value(L"SELECT PassWord FROM T_VipCard WHERE CardNo='VIP7001'").value_or(L"").empty())
        << "the card keeps no password";

    // ---- the keyboard cashier ----
    customers = OpenModule(L"FKHGL01", "CCustomerMainDlg");
    ASSERT_NE(nullptr, customers);
    CWnd* posPage = OpenTile(customers, L"FKHXSD03");
    ASSERT_NE(nullptr, posPage);
    const HWND pos = posPage->m_hWnd;
    ASSERT_TRUE(PumpUntilSettled(pos));
    const HWND code = ::GetDlgItem(pos, counter::kCode);
    ASSERT_NE(nullptr, code);
    ASSERT_NO_FATAL_FAILURE(ScanAt(code, kBarcode));

    // The member by his mobile, by name (the list shows another first), by
    // the card a reader types; a miss changes nothing.
    const struct {
        const wchar_t* typed;
        const wchar_t* member;
    } picks[] = {
        {kMobile, kMemberName},     {kOtherMember, kOtherMember}, {kMemberName, kMemberName},
        {kOtherMember, kOtherMember}, {kIssuedCard, kMemberName},  {L"无此人", kMemberName},
    };
    for (const auto& p : picks) {
        SCOPED_TRACE(CString(p.typed).ToUtf8());
        const bool miss = CString(p.typed) == L"无此人";
        EXPECT_EQ(CString(p.member), ChooseMember(*this, pos, code, p.typed, miss)) << LastToolTip().ToUtf8();
    }
    Picture(pos, "member_at_the_counter");

    // Paid from the card: a wrong password is refused, the card's own pays.
    struct PayView {
        CString wrongCardPay, rightCardPay;
    };
    auto seen = std::make_shared<PayView>();
    Answers().Dialog([seen](CDialog* d) {
        const HWND h = d->m_hWnd;
        PumpUntilTimersFired(::GetFocus(), {CVelNumberEdit::TIMER_SELECT});
        Click(::GetDlgItem(h, counter::kPayUseCard));
        Pump();
        const HWND no = ::GetDlgItem(h, counter::kPayCardNo), psw = ::GetDlgItem(h, counter::kPayPassword);
        Click(no);
        PumpUntilKeyboardAt(no);
        TypeHere(kIssuedCard);
        for (const wchar_t* password : {L"9999", kCardSecret}) {
            Click(psw);
            PumpUntilKeyboardAt(psw);
            ::SendMessage(psw, EM_SETSEL, 0, -1);
            QTest::keyClick(KeyboardFocus(), Qt::Key_Delete);
            TypeHere(password);
            Click(::GetDlgItem(h, counter::kPayRead));
            Pump();
            (password == kCardSecret ? seen->rightCardPay : seen->wrongCardPay) = TextOf(::GetDlgItem(h, counter::kPayCardPay));
        }
        ShopDayTest::Picture(h, "card_paid_with_its_password");
        QTest::keyClick(KeyboardFocus(), Qt::Key_F5);
        Pump();
        CloseIfLeftOpen(h, "the payment refused the card's payment");
    });
    const double salesBefore = Number(L"SELECT COUNT(*) FROM T_Sale");
    CashierKey(code, 0x78 /* F9 */);
    EXPECT_EQ(CString(L"0.00"), seen->wrongCardPay) << "9999 was taken as the card's password";
    EXPECT_EQ(CString(L"12.50"), seen->rightCardPay);
    ASSERT_TRUE(PumpUntil([&] { return Number(L"SELECT COUNT(*) FROM T_Sale") > salesBefore; }))
        << "the card sale was not saved: " << LastToolTip().ToUtf8();
    EXPECT_NEAR(kCardFace - kPrice, Number(L"SELECT LeaveAmount FROM T_VipCard WHERE CardNo='VIP7001'"), 0.005);
    EXPECT_EQ(std::wstring(kMemberName),
              Value(L"SELECT CompanyName FROM T_Sale ORDER BY SaleID DESC LIMIT 1").value_or(L""));

    // ---- the care centre's forms open with the keyboard in the customer box ----
    customers = OpenModule(L"FKHGL01", "CCustomerMainDlg");
    ASSERT_NE(nullptr, customers);
    CWnd* talks = OpenTile(customers, L"FKHGTGL");
    ASSERT_NE(nullptr, talks);
    auto typedInto = std::make_shared<std::pair<CString, CString>>();
    Answers().Dialog([typedInto](CDialog* d) {
        const HWND h = d->m_hWnd;
        PumpUntilSettled(h);
        TypeHere(kMemberName);
        typedInto->first = TextOf(EditOf(::GetDlgItem(h, CCustCareCenterComuAddDlg::IDC_CUST)));
        typedInto->second = TextOf(::GetDlgItem(h, CCustCareCenterComuAddDlg::IDC_CONTACT));
        ShopDayTest::Picture(h, "talk_typed_without_a_click");
        Click(::GetDlgItem(h, CCustCareCenterComuAddDlg::IDC_CLOSE));
    });
    ClickTool(talks->m_hWnd, CCustCareCenterComunicateDlg::IDC_TOOLBAR, CCustCareCenterComunicateDlg::TOOL_ADD);
    EXPECT_EQ(CString(kMemberName), typedInto->first) << "记沟通 opened without the keyboard in 客户";
    EXPECT_EQ(CString(), typedInto->second);

    customers = OpenModule(L"FKHGL01", "CCustomerMainDlg");
    ASSERT_NE(nullptr, customers);
    CWnd* bookings = OpenTile(customers, L"FKHYY");
    ASSERT_NE(nullptr, bookings);
    auto booked = std::make_shared<CString>();
    auto opened = std::make_shared<bool>(false);
    Answers().Dialog([booked, opened](CDialog* d) {
        *opened = true;
        const HWND h = d->m_hWnd;
        PumpUntilSettled(h);
        TypeHere(kMemberName);
        *booked = TextOf(EditOf(::GetDlgItem(h, CCustAppointmentItemDlg::IDC_CUST)));
        Click(::GetDlgItem(h, CCustAppointmentItemDlg::IDC_CLOSE));
    });
    Settle();
    Click(::GetDlgItem(bookings->m_hWnd, CCustAppointmentDlg::IDC_NEW));
    Pump();
    ASSERT_TRUE(*opened) << "新建预约 opened no form";
    EXPECT_EQ(CString(kMemberName), *booked) << "a new 客户预约 opened without the keyboard in 客户";

    // ---- a sale order with a deposit, shipped (订单发货) ----
    // The order of two cups (25.00) with 10.00 taken as deposit, submitted.
    CString orderID, error;
    ASSERT_TRUE(vel::db::InTransaction([&] {
        orderID = CCustomerBLL().SaveSaleOrderBill(
            {L"0", L"", kMemberName, L"", L"", L"", L"老板", L"25.00", L"1", L"25.00", L"10.00", L"", L"现金", L"0"},
            {{L"花茶杯", L"", L"个", L"个", L"1", L"2", L"2", L"12.5", L"12.5", L"1", L"12.5", L"25.00", L"", L"", L"",
              L"WKMUG", L""}},
            Json::Value(), {}, error, L"");
        return orderID != L"0" && !orderID.IsEmpty();
    })) << error.ToUtf8();
    CCustomerBLL().SetSaleOrderStatus(orderID, 3);
    ASSERT_DOUBLE_EQ(10.0, Number(L"SELECT BalanceAmount FROM T_Customer WHERE CustName='王芳'")) << "no deposit in the balance";
    // Opened as the order list opens it, then its tool bar's 订单发货.
    Main()->OnPluginCommand(101, reinterpret_cast<INT_PTR>(L"FKHDD01"), 0, 0,
                            reinterpret_cast<INT_PTR>(orderID.GetString()));
    CWnd* orderPage = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (orderPage = TabPage(L"FKHDD01")) != nullptr && orderPage->IsWindowVisible(); }));
    PumpUntilSettled(orderPage->m_hWnd);
    Settle();
    ClickTool(orderPage->m_hWnd, 17002 /* the editor's tool bar */, 107 /* 订单发货 */);
    CWnd* billPage = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (billPage = TabPage(L"FKHXSD02")) != nullptr && billPage->IsWindowVisible(); }))
        << "订单发货 opened no sale bill";
    PumpUntilSettled(billPage->m_hWnd);
    const HWND bill = billPage->m_hWnd;
    // The deposit is offered as the bill's settlement: 15.00 received now,
    // and the account button says what the cash takes.
    EXPECT_EQ(CString(L"15.00"), TextOf(ShownBelow(bill, 2054 /* 实收金额 */)));
    EXPECT_GE(TextOf(ShownBelow(bill, 2126 /* 收款 */)).Find(L":15.00"), 0) << TextOf(ShownBelow(bill, 2126)).ToUtf8();
    Picture(bill, "shipped_order_offers_its_deposit");
    const double billsBefore = Number(L"SELECT COUNT(*) FROM T_Sale");
    // The bill's tool bar, wherever the page placed it; its 保存 clicked.
    CVelToolBar* billTools = nullptr;
    ::EnumChildWindows(
        bill,
        [](HWND h, LPARAM lp) {
            auto* bar = dynamic_cast<CVelToolBar*>(CWnd::FromHandlePermanent(h));
            if (!bar || !::IsWindowVisible(h)) return TRUE;
            *reinterpret_cast<CVelToolBar**>(lp) = bar;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&billTools));
    ASSERT_NE(nullptr, billTools) << "the sale bill shows no tool bar";
    ClickToolButton(*billTools, CVelToolBar::ID_SAVE);
    ASSERT_TRUE(PumpUntil([&] { return Number(L"SELECT COUNT(*) FROM T_Sale") > billsBefore; }))
        << "the shipped bill was not saved: " << LastToolTip().ToUtf8();
    EXPECT_EQ(std::wstring(L"25.00|10.00|15.00"),
              Value(L"SELECT printf('%.2f|%.2f|%.2f',GetAmount,BalAmount,GetAmount-BalAmount) FROM T_Sale ORDER BY SaleID "
                    L"DESC LIMIT 1")
                  .value_or(L""));
    EXPECT_DOUBLE_EQ(0.0, Number(L"SELECT BalanceAmount FROM T_Customer WHERE CustName='王芳'"));
}

} // namespace vel::testing::shopday
