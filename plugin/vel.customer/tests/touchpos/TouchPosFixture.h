// A shop for the touch cashier: the keyboard cashier's products and member,
// two categories, a drink with two option groups, and a main window that
// records what the cashier sends it (second screen 1229, close tab 7108).
#pragma once

#include "../pos/PosFixture.h"

#include "touchpos/SaleTouchScPosBill.h"

namespace vel::testing {

// Paying a bill of `total` with one coupon of 1.00 and 100 points worth
// 1.00, the rest in cash.
inline vel::touchpos::TouchPayment CouponAndPointsPayment(const CString& total, const CString& coupon)
{
    // Total less the coupon's 1.00 and the points' 1.00 is what is left to pay, and cash is set to
    // exactly that, so no change arises: a total of "26.00" gives due and cash of "24.00". A bill
    // under 2.00 would give a negative due, so callers need at least that much on it.
    vel::touchpos::TouchPayment pay;
    pay.due.Format(L"%.02lf", std::wcstod(total.GetString(), nullptr) - 2);
    pay.cash = pay.due;
    pay.useScore = L"100";
    pay.scoreAmount = L"1.00";
    pay.couponAmount = L"1.00";
    pay.coupons = {{coupon, L"1.00", L""}};
    return pay;
}

class TouchMainWnd : public CWnd {
public:
    struct Message {
        UINT msg;
        WPARAM wParam;
        CString text;
        bool cleared;
    };
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The two messages carry their text in different parameters: the second screen's in
        // lParam, beside a number in wParam, the close tab's in wParam. The text is copied at
        // once, so a record does not depend on the sender's buffer. `cleared` only tells whether
        // lParam was null, so it means something for the second screen alone.
        if (message == CSaleTouchScPosBill::kSecondScreenMessage || message == CSaleTouchScPosBill::kCloseTabMessage) {
            const wchar_t* text = reinterpret_cast<const wchar_t*>(lParam);
            if (message == CSaleTouchScPosBill::kCloseTabMessage) text = reinterpret_cast<const wchar_t*>(wParam);
            messages.push_back({message, wParam, text ? CString(text) : CString(), lParam == 0});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Returns copies in order of arrival, so a result taken earlier does not grow; ask again after
    // each action.
    std::vector<Message> Of(UINT msg) const
    {
        std::vector<Message> out;
        for (const Message& m : messages)
            if (m.msg == msg) out.push_back(m);
        return out;
    }
    std::vector<Message> messages;
};

class TouchPosTest : public PosTest {
protected:
    void SetUp() override
    {
        PosTest::SetUp();
        // The main window must exist and be registered before a cashier opens, since opening one
        // already sends it a message.
        ASSERT_TRUE(m_touchMain.CreateEx(0, nullptr, L"main", WS_POPUP, 0, 0, 1200, 800, nullptr, nullptr));
        CUtil::SetVelMainDlgHwnd(m_touchMain.GetSafeHwnd());
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"USETOUCHSCPOS", L"1");
        CopyReport("触屏销售小票58");
        CopyReport("打开钱箱POS58");
        Exec(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,SearchCode,ParentID,SortID,Remark) VALUES "
             L"(0,'130','饮品','yp','0',5,'饮品'),(1,'140','服务','fw','0',6,'服务')");
        // A drink sold without stock, with the groups 甜度 and 温度.
        AddProd(L"PT", L"奶茶", L"6901020", 12, 16);
        // The category and the zero stock are set on the finished product row.
        Exec(L"UPDATE T_Prod SET TypeID='130',CurStock=0 WHERE ProdID='PT'");
        Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('PT','奶茶','甜度|温度',2),"
             L"('PT','甜度','少糖|半糖|正常',5),('PT','温度','热|冰|',5)");
    }
    // The main window goes last, so a cashier closed by the base class can still send its closing
    // message.
    void TearDown() override
    {
        PosTest::TearDown();
        m_touchMain.DestroyWindow();
    }
    CSaleTouchScPosBill* OpenTouch(int cx = 1000, int cy = 700)
    {
        CPluginItem* item = CVelCustomerApp::Get().LoadPluginItem(m_posHost.get(), L"FKHXSD03");
        auto* pos = dynamic_cast<CSaleTouchScPosBill*>(item);
        EXPECT_NE(nullptr, pos);
        if (pos) {
            pos->MoveWindow(0, 0, cx, cy);
            pos->ShowWindow(SW_SHOW);
            Pump();
        }
        return pos;
    }
    // Taps the tile of that text in a tile window.
    bool Tap(CVelItemWnd& wnd, const wchar_t* text)
    {
        // A hidden tile window fails here instead of being clicked, so a test must show the right
        // tab first.
        if (!wnd.IsWindowVisible()) {
            ADD_FAILURE() << "tiles hidden for " << CString(text).ToUtf8();
            return false;
        }
        wnd.SetFirst();
        // Tiles off the current page have an empty rectangle, so the search starts at the first
        // page and turns up to 20 of them. It returns right after the click, because the tap's
        // handlers may rebuild the list being walked.
        for (int page = 0; page < 20; ++page) {
            for (tagITEMWND* item : wnd.GetAllItems()) {
                if (item->strName != text || item->rcItem.IsRectEmpty()) continue;
                Click(wnd.GetSafeHwnd(), item->rcItem.CenterPoint());
                Pump();
                return true;
            }
            wnd.SetNItem();
        }
        ADD_FAILURE() << "no tile " << CString(text).ToUtf8();
        return false;
    }
    // Looks through all pages without turning any, so it also finds a tile that is not on show.
    // Fetch the pointer again after a tap that refills the window.
    const tagITEMWND* TileOf(CVelItemWnd& wnd, const wchar_t* text)
    {
        for (tagITEMWND* item : wnd.GetAllItems())
            if (item->strName == text) return item;
        return nullptr;
    }
    void ClickCell(CSaleTouchScPosBill& pos, int row, int col)
    {
        CRect cell;
        ASSERT_TRUE(pos.List().GetSubItemRect(row, col, LVIR_BOUNDS, cell));
        Click(pos.List().GetSafeHwnd(), cell.CenterPoint());
        Pump();
    }
    void Scan(CSaleTouchScPosBill& pos, const wchar_t* code)
    {
        // The text is set in one go, replacing what the edit held, and Enter then looks it up.
        pos.CodeEdit().SetFocus();
        pos.CodeEdit().SetWindowTextW(code);
        KeyPress(pos.CodeEdit().GetSafeHwnd(), VK_RETURN);
        Pump();
    }
    void Key(CSaleTouchScPosBill& pos, int vk)
    {
        KeyPress(pos.CodeEdit().GetSafeHwnd(), vk);
        Pump();
    }
    CString Cell(CSaleTouchScPosBill& pos, int row, int col) { return pos.CellText(row, col); }
    void ClickTab(CSaleTouchScPosBill& pos, UINT id)
    {
        Click(pos.GetDlgItem(id)->GetSafeHwnd());
        Pump();
    }

    TouchMainWnd m_touchMain;
};

} // namespace vel::testing
