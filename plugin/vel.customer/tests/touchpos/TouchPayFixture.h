// A shop for the touch payment dialog: a member with points and a
// stored-value card behind a password, a count card, coupons of every kind,
// the cashier's bank-card account, and a way to run the dialog as a cashier.
#pragma once

#include "CustTestFixture.h"

#include "AESHelper.h"
#include "ComHelper.h"
#include "touchpos/SaleTouchPosCharge.h"
#include "touchpos/SaleTouchSCCoupon.h"
#include "touchpos/SaleTouchSCPosRec.h"
#include "vipcard/VipCardPswDlg.h"

#include <functional>
#include <vector>

namespace vel::testing {

class TouchPayTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        CustWindowTest::SetUp();
        SetValue(L"_CURUSERNAME", L"admin");
        AddCustomer(L"M1", L"张三");
        Exec(L"UPDATE T_Customer SET CurScore=250, InitScore=50 WHERE CustCode='M1'");
        AddCustomer(L"M2", L"李四");
        Exec(L"UPDATE T_Account SET IsPOS=1 WHERE AccID=2");
        AddCard(L"C1", L"8801", L"张三", 500, L"123");
        AddCard(L"C2", L"8802", L"李四", 50, L"");
        AddCard(L"C3", L"8803", L"", 80, L"", 512);
        AddCard(L"C4", L"8804", L"", 80, L"", 1024, 2);
        AddCoupon(L"Q1", 10, L"", L"");
        AddCoupon(L"Q2", 5.5, L"2020-01-01", L"2020-12-31");
        AddCoupon(L"Q3", 8, L"", L"", L"XS-0001");
        AddCoupon(L"Q4", 6, L"2099-01-01", L"2099-12-31");
        AddCoupon(L"Q5", 4, L"2020-01-01", L"");
        AddCoupon(L"Q6", 2.25, L"2020-01-01", L"2099-12-31");
        SetIni(L"WIPETOZERO", L"0");
        SetIni(L"MOBSCORESET", L"100");
        SetIni(L"POSRECALL", L"0");
    }
    void TearDown() override
    {
        CustWindowTest::TearDown();
        CComHelper::DestroyInstance();
    }
    static void SetIni(const wchar_t* key, const wchar_t* value) { CUtil::SetVelClientINIVal(L"SYSCONFIG", key, value); }
    void AddCard(const wchar_t* id, const wchar_t* no, const wchar_t* owner, double balance, const wchar_t* password,
                 int type = 1024, int status = 1)
    {
        const CString cipher = *password ? CAESHelper().AESEncryption(password, CAESHelper::GetParamKey(),
                                                                      CAESHelper::GetParamIV(), 0)
                                         : CString();
        CString sql;
        sql.Format(L"INSERT INTO T_VipCard(CardID,CardNo,CardName,CardType,CustCode,CustName,ShopName,AddAmount,"
                   L"LeaveAmount,UsedAmount,Status,PassWord,EndDate) VALUES('%s','%s','储值卡',%d,'','%s','',%f,%f,0,"
                   L"%d,'%s','2099-01-01')",
                   id, no, type, owner, balance, balance, status, cipher.GetString());
        Exec(sql);
    }
    void AddCoupon(const wchar_t* no, double amount, const wchar_t* start, const wchar_t* end, const wchar_t* bill = L"")
    {
        CString sql;
        sql.Format(L"INSERT INTO T_Coupons(FileKey,CouponNo,Amount,StartDate,EndDate,BillCode,Remark,Status) "
                   L"VALUES('K%s','%s',%f,'%s','%s','%s','备注不显示',0)",
                   no, no, amount, start, end, bill);
        Exec(sql);
    }

    // Runs the payment dialog of a bill; act works it as the cashier and
    // ends it (OK, F5 or the close button).
    INT_PTR Pay(CSaleTouchSCPosRec& dlg, const wchar_t* bill, const wchar_t* cust,
                std::function<void(CSaleTouchSCPosRec&)> act)
    {
        dlg.SetBillAmount(bill);
        dlg.SetCustName(cust);
        m_answers->Dialog([act](CDialog* d) {
            auto* pay = dynamic_cast<CSaleTouchSCPosRec*>(d);
            ASSERT_NE(nullptr, pay);
            act(*pay);
            // Left open by a failed step: closed rather than waited on forever
            // (gone already when the step ended it).
            pay->PostMessage(WM_COMMAND, CSaleTouchSCPosRec::IDC_CLOSE, 0);
        });
        return dlg.DoModal();
    }
    static CString Text(CWnd* w)
    {
        CString s;
        if (w) w->GetWindowText(s);
        return s;
    }
    static CString Item(CDialog& d, UINT id) { return Text(d.GetDlgItem(id)); }
    // Focuses an edit holding "0" selected, as an amount edit selects itself
    // a moment after taking the focus: the first key replaces it.
    static CWnd* Focus(CDialog& d, UINT id)
    {
        CWnd* w = d.GetDlgItem(id);
        if (CWnd::GetFocus() == w) d.GetDlgItem(IDOK)->SetFocus();
        w->SetWindowText(L"0");
        w->SetFocus();
        if (dynamic_cast<CVelNumberEdit*>(w))
            EXPECT_TRUE(PumpUntil([w] {
                int start = -1, end = -1;
                static_cast<CEdit*>(w)->GetSel(start, end);
                return start == 0 && end == 1;
            }));
        else
            static_cast<CEdit*>(w)->SetSel(0, -1);
        return w;
    }
    // Types into an edit from the keyboard, replacing what it held.
    static void Type(CDialog& d, UINT id, const wchar_t* text)
    {
        TypeText(Focus(d, id)->GetSafeHwnd(), text);
        Pump();
    }
    // Types into an edit with the on-screen key pad, replacing what it held.
    static void Keys(CDialog& d, CVelVKeyWordCtrl& pad, UINT id, const std::vector<const wchar_t*>& keys)
    {
        Focus(d, id);
        for (const wchar_t* k : keys) {
            const tagITEMWND* hit = nullptr;
            for (const tagITEMWND& key : pad.GetKeys())
                if (key.strName == k) hit = &key;
            if (!hit) {
                ADD_FAILURE() << "no key " << CString(k).ToUtf8();
                continue;
            }
            Click(pad.GetSafeHwnd(), hit->rcItem.CenterPoint());
        }
        Pump();
    }
    // A shown tip takes the next click for itself, as a pop-up does: gone, the click reaches its button.
    static void ClearTips()
    {
        CVelPopupTips::DestroyInstance();
        CVelToolTips::DestroyInstance();
        Pump();
    }
    static void Close(CSaleTouchSCPosRec& pay)
    {
        ClearTips();
        Click(pay.GetDlgItem(CSaleTouchSCPosRec::IDC_CLOSE)->GetSafeHwnd());
    }
    // The coupon entry of a payment dialog, shown, with a number typed and Enter.
    static void EnterCoupon(CSaleTouchSCCoupon& c, const wchar_t* no)
    {
        c.CouponNoEdit().SetWindowTextW(L"");
        c.CouponNoEdit().SetFocus();
        TypeText(c.CouponNoEdit().GetSafeHwnd(), no);
        KeyPress(c.CouponNoEdit().GetSafeHwnd(), VK_RETURN);
        Pump();
    }
};

} // namespace vel::testing
