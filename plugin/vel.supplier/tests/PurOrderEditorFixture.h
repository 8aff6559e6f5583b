// The purchase order editor in the shop of the purchase bill editor's tests
// (two accounts, 甲供应商 owing 30 with 50 prepaid, tea by the piece or the
// box of 12), with the recording line editor in its panel.
#pragma once

#include "PurEditorFixture.h"

#include "purorder/OrderSaveConfimDlg.h"
#include "purorder/SPOrderBillEditDlg.h"

#include "UiQt.h"

#include <QTest>
#include <QTimer>

namespace vel::testing {

class PurOrderEditorTest : public PurEditorTest {
protected:
    using Dlg = CSPOrderBillEditDlg;

    Dlg& OpenOrder()
    {
        m_order = Open<Dlg>(L"FCGDD01");
        EXPECT_NE(nullptr, m_order);
        if (m_order) EXPECT_TRUE(PumpUntilSettled(m_order->m_hWnd));
        return *m_order;
    }
    // A line as the line editor sends it, through its panel's relay.
    LRESULT RelayLine(int row, const vel::purline::PurBillLine& line)
    {
        const CString text = vel::purline::WriteAddLineText(line);
        tagEditPanelRelay rec{reinterpret_cast<LPARAM>(text.GetString()), static_cast<WPARAM>(row), 3024, nullptr};
        return m_order->Panel().SendMessage(CVelEditPanel::MSG_RELAY, 0, reinterpret_cast<LPARAM>(&rec));
    }
    // A line as the scan and the import send it, straight to the page.
    LRESULT ScanLine(const vel::purline::PurBillLine& line)
    {
        const CString text = vel::purline::WriteAddLineText(line);
        return m_order->SendMessage(Dlg::MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.GetString()));
    }
    void Choose(const wchar_t* name)
    {
        m_order->Supplier().SetWindowTextW(name);
        m_order->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(name), Dlg::IDC_SUPP);
    }
    // The next save confirmation answered with its Alt key (S draft, C
    // submitted) as a user presses it. A question the key did not end
    // fails the test and is closed, rather than waiting for ever.
    void AnswerConfirmation(Qt::Key key)
    {
        m_answers->Dialog([key](CDialog* d) {
            CString caption;
            d->GetWindowText(caption);
            EXPECT_EQ(CString(L"订单保存确认"), caption);
            const HWND h = d->m_hWnd;
            QWidget* focus = KeyboardFocus();
            EXPECT_EQ(h, ::GetAncestor(::GetFocus(), GA_ROOT)) << "the question has not got the keys";
            QTest::keyClick(focus, key, Qt::AltModifier);
            // The key takes effect in the question's own loop.
            QTimer::singleShot(3000, vel::ui::WindowWidget(h), [h] {
                auto* dlg = ::IsWindow(h) ? dynamic_cast<COrderSaveConfimDlg*>(CWnd::FromHandlePermanent(h)) : nullptr;
                if (!dlg) return;
                ADD_FAILURE() << "the save question stayed open after its key";
                dlg->EndDialog(IDCANCEL);
            });
        });
    }
    // The save button with the confirmation answered so.
    void SaveAnswering(Qt::Key key)
    {
        AnswerConfirmation(key);
        m_order->SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
    }
    POINT OrderCell(int row, int col)
    {
        CRect rc;
        m_order->Grid().GetSubItemRect(row, col, LVIR_BOUNDS, rc);
        return POINT{rc.CenterPoint().x, rc.CenterPoint().y};
    }
    // The order 甲供应商 saved as a draft: 4 tea at 10 (and more lines when given); its id.
    CString SaveDraft(std::initializer_list<vel::purline::PurBillLine> more = {})
    {
        m_order->ToolCommand(101);
        Choose(L"甲供应商");
        RelayLine(-1, Line(L"茶", L"P1", 4, 10));
        for (const auto& l : more) RelayLine(-1, l);
        SaveAnswering(Qt::Key_S);
        EXPECT_NE(CString(L"0"), m_order->PurID());
        return m_order->PurID();
    }
    CString OfOrder(const CString& purID, const wchar_t* expr)
    {
        return Scalar(CString(L"SELECT ") + expr + L" FROM T_PurOrderMain WHERE PurID=" + purID);
    }
    void Reopen(const CString& purID) { m_order->OnHostCommand(101, 0, 0, 0, reinterpret_cast<INT_PTR>(purID.GetString())); }

    Dlg* m_order = nullptr;
};

} // namespace vel::testing
