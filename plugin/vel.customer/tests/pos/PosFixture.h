// A shop for the keyboard cashier: products with barcodes, a scale product,
// a serial-number product and an assembled one, a member with a stored-value
// card, the shipped ticket templates, and a host that prints what the
// cashier asks for (command 114) with the main program's print host.
#pragma once

#include "CustTestFixture.h"

#include "AESHelper.h"
#include "ComHelper.h"
#include "PrintHost.h"
#include "PtyPeer.h"
#include "SerialPort.h"
#include "VelNumberEdit.h"
#include "pos/PosCheckoutSave.h"
#include "pos/SalePosBill.h"
#include "pos/SalePosBillDialogs.h"

#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace vel::testing {

// Records every command and answers 114 as the main program does.
class CPosTestHost : public CRecordingPluginMain {
public:
    struct Print {
        CString name;
        int copies;
    };
    std::vector<Print> prints;
    int OnPluginCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override
    {
        const int r = CRecordingPluginMain::OnPluginCommand(nCmd, p1, p2, p3, p4);
        if (nCmd == 114) {
            const CString name(reinterpret_cast<const wchar_t*>(p1));
            prints.push_back({name, static_cast<int>(p2)});
            CPrintHost::GetInstance()->ShowPrintDlg(0, name, static_cast<int>(p2));
        }
        return r;
    }
    int Count(int nCmd) const
    {
        int n = 0;
        for (const HostCommand& c : commands) n += c.cmd == nCmd;
        return n;
    }
};

class PosTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        try {
            PosSetUp();
        } catch (CppSQLite3Exception& e) {
            FAIL() << CString(e.errorMessage()).ToUtf8();
        }
    }
    void PosSetUp()
    {
        CustWindowTest::SetUp();
        SetValue(L"_PRICEDOT", L"2");
        SetValue(L"_COUNTDOT", L"2");
        SetValue(L"_NegativeStock", L"1");
        SetValue(L"_CURUSERNAME", L"admin");
        SetValue(L"_SalePrintN", L"2");
        std::filesystem::create_directories(Path("CSDataUp"));
        m_posHost = std::make_unique<CPosTestHost>();
        m_posHost->m_hMainWnd = m_content.GetSafeHwnd();
        AddProd(L"PA", L"可乐", L"6901001", 3);
        AddProd(L"PB", L"面包", L"6901002", 20);
        AddProd(L"PS", L"苹果", L"12345", 10);
        AddProd(L"PN", L"手机", L"6901009", 1000, 8);
        AddProd(L"PK", L"礼盒", L"6901010", 30, 64 | 128);
        Exec(L"INSERT INTO T_ProdBOM(MainProdID,MainProdItemID,RelProdID,RelProdItemID,NumCount) SELECT 'PK',"
             L"(SELECT ProdItemID FROM V_PRODLISTEX WHERE ProdID='PK'),'PA',(SELECT ProdItemID FROM V_PRODLISTEX "
             L"WHERE ProdID='PA'),2 UNION ALL SELECT 'PK',(SELECT ProdItemID FROM V_PRODLISTEX WHERE ProdID='PK'),"
             L"'PB',(SELECT ProdItemID FROM V_PRODLISTEX WHERE ProdID='PB'),1");
        AddCustomer(L"M1", L"张三", 0, 0, 0, L"", L"13900001111", L"zs");
        CPrintHost* host = CPrintHost::GetInstance();
        host->LoadRptList();
    }
    void TearDown() override
    {
        CustWindowTest::TearDown();
        CComHelper::DestroyInstance();
        CPrintHost::DestroyInstance();
        m_posHost.reset();
    }
    void AddProd(const wchar_t* id, const wchar_t* name, const wchar_t* code, double sale, int flags = 0)
    {
        CString sql;
        sql.Format(L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID,SalePrice,WholeSalePrice,CurStock,TypeFlag,"
                   L"Status,TypeID,SearchCode,Img) VALUES('%s','%s','%s','111','',%f,0,10,%d,'1','121','%s','')",
                   id, name, code, sale, flags, code);
        Exec(sql);
    }
    // A stored-value card of the member with a balance and a password.
    void AddCard(const wchar_t* id, const wchar_t* no, double balance, const wchar_t* password, int type = 1024,
                 int status = 1)
    {
        const CString cipher = password && *password
                                   ? CAESHelper().AESEncryption(password, CAESHelper::GetParamKey(),
                                                                CAESHelper::GetParamIV(), 0)
                                   : CString();
        CString sql;
        sql.Format(L"INSERT INTO T_VipCard(CardID,CardNo,CardName,CardType,CustCode,CustName,ShopName,AddAmount,LeaveAmount,"
                   L"UsedAmount,Status,PassWord,EndDate) VALUES('%s','%s','储值卡',%d,'M1','张三','',%f,%f,0,%d,'%s',"
                   L"'2099-01-01')",
                   id, no, type, balance, balance, status, cipher.GetString());
        Exec(sql);
    }
    // The cashier opened through the plug-in's entry.
    CSalePosBill* OpenCashier()
    {
        CPluginItem* item = CVelCustomerApp::Get().LoadPluginItem(m_posHost.get(), L"FKHXSD03");
        auto* pos = dynamic_cast<CSalePosBill*>(item);
        EXPECT_NE(nullptr, pos);
        if (pos) {
            pos->MoveWindow(0, 0, 1100, 700);
            pos->ShowWindow(SW_SHOW);
            Pump();
        }
        return pos;
    }
    // Keys pressed on the focused native widget, as at a counter.
    // A scanner: the code's digits, then Enter.
    static void ScanKeys(const char* code)
    {
        QTest::keyClicks(KeyboardFocus(), code);
        QTest::keyClick(KeyboardFocus(), Qt::Key_Return);
        Pump();
    }
    static void PressKey(Qt::Key key)
    {
        QTest::keyClick(KeyboardFocus(), key);
        Pump();
    }
    // The next modal dialog is answered by typing into its focused edit and
    // pressing the keys that end it; check sees the dialog before those keys.
    template <class Dlg>
    void TypeIntoDialog(const char* text, std::vector<Qt::Key> end, std::function<void(Dlg&)> check = nullptr)
    {
        m_answers->Dialog([=](CDialog* d) {
            auto* dlg = dynamic_cast<Dlg*>(d);
            ASSERT_NE(nullptr, dlg);
            // The cashier reads the dialog first: a number edit selects its text a moment after it has the focus.
            ASSERT_TRUE(PumpUntilTimersFired(::GetFocus(), {CVelNumberEdit::TIMER_SELECT}));
            QTest::keyClicks(KeyboardFocus(), text);
            Pump();
            if (check) check(*dlg);
            for (Qt::Key k : end) {
                QTest::keyClick(KeyboardFocus(), k);
                Pump();
            }
            CloseIfLeftOpen(d->m_hWnd, "the keys left the dialog open");
        });
    }
    // A dialog its answer left open is closed later, so that the test fails rather than waits.
    static void CloseIfLeftOpen(HWND h, const char* failure)
    {
        QTimer::singleShot(3000, [h, failure] {
            if (!::IsWindow(h)) return;
            ADD_FAILURE() << failure;
            ::EndDialog(h, IDCANCEL);
        });
    }
    // A checkout saved as the cashier meets it: true when the bill was
    // saved, otherwise `message` is the tip the cashier was shown. The
    // mobile records of saved bills are written at once, not on the timer.
    template <class Cashier>
    bool SaveCheckoutTelling(Cashier& pos, CString& message)
    {
        CVelToolTips::DestroyInstance();
        const CString id = pos.SaveCashierBill();
        message = ToolTipText();
        vel::pos::WriteCheckoutRecords();
        return !id.IsEmpty() && id != L"0";
    }
    void Scan(CSalePosBill& pos, const wchar_t* code)
    {
        pos.CodeEdit().SetWindowTextW(code);
        KeyPress(pos.CodeEdit().GetSafeHwnd(), VK_RETURN);
        Pump();
    }
    void Key(CSalePosBill& pos, int vk)
    {
        KeyPress(pos.CodeEdit().GetSafeHwnd(), vk);
        Pump();
    }
    // Answers the next serials dialog with that text, or cancels it (null).
    void Serials(const wchar_t* text)
    {
        m_answers->Dialog([=](CDialog* d) {
            auto* sno = dynamic_cast<CSalePosBillSnoDlg*>(d);
            ASSERT_NE(nullptr, sno);
            if (!text) {
                sno->OnCancelSerials();
                return;
            }
            sno->Edit().SetWindowTextW(text);
            sno->OnTakeSerials();
        });
    }
    // Answers the next member dialog with a name, card or mobile number.
    void PickMember(const wchar_t* text)
    {
        m_answers->Dialog([=](CDialog* d) {
            auto* member = dynamic_cast<CSalePosBillVipCard*>(d);
            ASSERT_NE(nullptr, member);
            member->Selector().SetWindowTextW(text);
            Click(d->GetDlgItem(IDOK)->GetSafeHwnd());
        });
    }
    // A member no one is: OK keeps the box open with its text, Cancel
    // closes it; false (with a failure) when OK closed it.
    void PickMissingMember(const wchar_t* text, bool* stayedOpen)
    {
        *stayedOpen = false;
        m_answers->Dialog([=](CDialog* d) {
            auto* member = dynamic_cast<CSalePosBillVipCard*>(d);
            ASSERT_NE(nullptr, member);
            member->Selector().SetWindowTextW(text);
            Click(d->GetDlgItem(IDOK)->GetSafeHwnd());
            if (!::IsWindow(d->m_hWnd) || !::IsWindowVisible(d->m_hWnd)) return;
            CString kept;
            member->Selector().GetWindowTextW(kept);
            *stayedOpen = kept == text;
            Click(d->GetDlgItem(IDCANCEL)->GetSafeHwnd());
        });
    }
    std::unique_ptr<CPosTestHost> m_posHost;
};

} // namespace vel::testing
