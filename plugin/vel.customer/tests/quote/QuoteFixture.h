// A shop with a customer whose prices are the ones last quoted to him, the
// quotation pages opened through the plug-in's entry, and what the tests of
// both pages share.
#pragma once

#include "../salebill/SaleEntryFixture.h"

#include "order/SaleOfferBill.h"
#include "order/SaleOfferBillList.h"

#include "VelBillEditCtrl.h"

#include <filesystem>

namespace vel::testing {

class QuoteTest : public SaleEntryTest {
protected:
    void SetUp() override
    {
        SaleEntryTest::SetUp();
        SetValue(L"_CLIENT_UPDATE", L"0");
        AddCustomer(L"C9", L"张三", 30, 20);
        Exec(L"UPDATE T_Customer SET Addr='东街1号' WHERE CustCode='C9'");
        // Prices proposed to 张三 are the ones last quoted to him.
        Exec(L"INSERT INTO T_CustomerPriceSet(CompanyType,CompanyCode,CompanyName,CompanySaleType,PriceSet,DiscountRate)"
             L" VALUES (1,'C9','张三',1,4,1)");
        CVelGetSelData::ClearCustList();
        if (const char* bin = std::getenv("VEL_BIN_DIR")) {
            std::filesystem::create_directories(Path("ImportTemplate/bill"));
            std::filesystem::copy_file(std::string(bin) + "/ImportTemplate/bill/tmpl_quote.html",
                                       Path("ImportTemplate/bill/tmpl_quote.html"));
        }
    }
    CSaleOfferBill& OpenEditor()
    {
        m_editorPage = OpenSettled<CSaleOfferBill>(L"FKHBJ01");
        EXPECT_NE(nullptr, m_editorPage);
        // Within the test screen, so that clicks arrive where they are aimed.
        if (m_editorPage) m_editorPage->MoveWindow(0, 0, 800, 600);
        Pump();
        return *m_editorPage;
    }
    CSaleOfferBillList& OpenList()
    {
        // The list fills itself a moment after it opens.
        m_listPage = OpenSettled<CSaleOfferBillList>(L"FKHBJLB01");
        EXPECT_NE(nullptr, m_listPage);
        if (m_listPage) m_listPage->MoveWindow(0, 0, 800, 600);
        Pump();
        return *m_listPage;
    }
    CVelBillEditCtrl& LineControl()
    {
        return *static_cast<CVelBillEditCtrl*>(CWnd::FromHandle(m_editorPage->LineEditor()));
    }
    // The line control gives the keyboard to its product field a moment
    // after it opens, and to the count a moment after a pick (timers): what
    // is typed or set before then is moved or selected by them.
    void WaitForLineControl()
    {
        ASSERT_TRUE(PumpUntilTimersFired(LineControl().ProductSelector().m_hWnd, {CVelSelectWnd::TIMER_FOCUS}));
        ASSERT_TRUE(PumpUntilTimersFired(LineControl().m_hWnd,
                                         {CVelBillEditCtrl::TIMER_FOCUS_PROD, CVelBillEditCtrl::TIMER_FOCUS_COUNT}))
            << "the line control kept its focus timers " << kEventBoundMs << " ms";
    }
    CString ControlText(int id)
    {
        CString t;
        if (CWnd* w = LineControl().GetDlgItem(id)) w->GetWindowText(t);
        return t;
    }
    void TypeInto(HWND h, const wchar_t* text)
    {
        // Everything selected is typed over, as a user does.
        ::SendMessage(h, EM_SETSEL, 0, -1);
        TypeText(h, text);
    }
    // Leaves the selectors for the remark, as a user tabbing on, then presses "确定".
    void ConfirmLine()
    {
        LineControl().GetDlgItem(CVelBillEditCtrl::ID_REMARK)->SetFocus();
        Pump();
        if (CVelPopupTips::GetInstance() && CVelPopupTips::GetInstance()->GetSafeHwnd())
            CVelPopupTips::GetInstance()->ShowWindow(SW_HIDE);
        LineControl().GetDlgItem(IDOK)->SendMessage(BM_CLICK);
        Pump();
    }
    void ChooseCustomer(const wchar_t* name)
    {
        m_editorPage->Customer().SetWindowTextW(name);
        m_editorPage->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(name), CSaleOfferBill::IDC_CUST);
    }
    void Tool(CWnd& page, int cmd) { page.SendMessage(CVelToolBar::MSG_COMMAND, static_cast<WPARAM>(cmd), 0); }
    int FilesLike(const char* kind)
    {
        int n = 0;
        for (const std::string& f : Files())
            if (f.find(kind) != std::string::npos) ++n;
        return n;
    }
    CString Offer(const wchar_t* expr)
    {
        return Scalar(CString(L"SELECT ") + expr + L" FROM T_SaleOfferMain WHERE SaleID=" + m_editorPage->OfferID());
    }
    int Count(const CString& sql) { return static_cast<int>(Num(sql)); }
    // A stored quotation as the editor's save stores it.
    CString StoreOffer(const wchar_t* cust, const wchar_t* date, std::vector<std::vector<CString>> lines,
                       const wchar_t* remark = L"")
    {
        double total = 0;
        for (const auto& l : lines) total += std::wcstod(l[9], nullptr);
        CString amount;
        amount.Format(L"%.2f", total);
        CString error, id;
        CCustomerBLL bll;
        EXPECT_TRUE(InTransaction([&] {
            id = bll.SaveSaleOfferBill({L"0", L"", cust, date, remark, L"", L"老板", amount, L"1", amount, L"1", L"1", L""},
                                       lines, error);
            return id != L"0";
        })) << error.ToUtf8();
        return id;
    }
    static std::vector<CString> Line(const wchar_t* name, const wchar_t* prodID, const wchar_t* count,
                                     const wchar_t* price)
    {
        CString a;
        a.Format(L"%.2f", std::wcstod(count, nullptr) * std::wcstod(price, nullptr));
        return {name, L"", L"个", L"个", L"1", count, count, price, price, a, L"", L"", L"", prodID};
    }

    CSaleOfferBill* m_editorPage = nullptr;
    CSaleOfferBillList* m_listPage = nullptr;
};

} // namespace vel::testing
