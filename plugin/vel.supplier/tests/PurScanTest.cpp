// Barcode scanning into a purchase editor: codes typed and ended with Enter
// in the scan dialog, each found product one line sent to the owner.
#include "SuppTestFixture.h"

#include "PurBillLine.h"
#include "UiQt.h"
#include "purbill/SelProdByCodeDlg.h"

#include <chrono>

namespace vel::testing {
namespace {

// The purchase editor as the scan dialog sees it: the lines it is sent.
class CScanOwner : public CWnd {
public:
    std::vector<vel::purline::PurBillLine> lines;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CSelProdByCodeDlg::MSG_LINE) {
            EXPECT_EQ(-1, static_cast<int>(wParam)) << "scanned lines are appended";
            vel::purline::PurBillLine l;
            EXPECT_TRUE(vel::purline::ReadAddLineText(reinterpret_cast<const wchar_t*>(lParam), l));
            lines.push_back(l);
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class PurScanTest : public SuppWindowTest {
protected:
    void SetUp() override
    {
        SuppWindowTest::SetUp();
        SetValue(L"_COUNTDOT", L"2");
        SetValue(L"_PRICEDOT", L"2");
        Exec(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,UnitID,SKUID,TypeFlag,InPrice,CurStock,Status,Img) "
             L"VALUES ('P1','6901','茶','cha','111','',1,10,0,'1',''),('P3','6903','手机','sj','111','',9,900,0,'1',''),"
             L"('P5','','衬衫','cs','113','K1',2,50,0,'1','');"
             L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal) VALUES ('K1','服装','颜色|尺码');"
             L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUID,SKUVal,TypeFlag,InPrice,Status) VALUES "
             L"('P5','I1','6905R','K1','{\"颜色\":\"红\",\"尺码\":\"L\"}',2,55,'1');");
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, L"bill", WS_POPUP | WS_VISIBLE, 10, 10, 600, 400, nullptr, nullptr));
    }
    void TearDown() override
    {
        if (m_owner.m_hWnd) m_owner.DestroyWindow();
        SuppWindowTest::TearDown();
    }
    // Types the text into the code edit as a scanner does, ending with Enter.
    static void Scan(CSelProdByCodeDlg& dlg, const wchar_t* text)
    {
        HWND edit = dlg.CodeEdit().m_hWnd;
        ::SetFocus(edit);
        Pump();
        TypeText(edit, text);
        KeyPress(edit, VK_RETURN);
    }
    CScanOwner m_owner;
};

TEST_F(PurScanTest, EachScannedCodeIsOneLineOrATip)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SUPPBILLRODMORE", L"1");
    const struct {
        const wchar_t* typed;
        const wchar_t* line; // name|property|unit|count|price|amount|flag|ids, empty for none
        const wchar_t* tip;
    } cases[] = {
        {L"6901", L"茶|6901|个|1|10|10.00|1|P1/", L""},
        {L"6901 12", L"茶|6901|个|12|10|120.00|1|P1/", L""},
        {L"6901 ", L"茶|6901|个|1|10|10.00|1|P1/", L""},
        {L"6903 2", L"手机|6903|个|2|900|1800.00|9|P3/", L""},
        // An item of a product with attributes: its values, then its code.
        {L"6905R 3", L"衬衫|红;L;6905R|件|3|55|165.00|2|P5/I1", L""},
        // A count that is no number is sent as typed and counts 0 in the amount.
        {L"6901 abc", L"茶|6901|个|abc|10|0.00|1|P1/", L""},
        {L"0000", L"", L"没有该条码[0000]的货品记录"},
        // Quotes are the code's own text: no product has it.
        {L"X' OR '1'='1", L"", L"没有该条码[X']的货品记录"},
        {L"6901'--", L"", L"没有该条码[6901'--]的货品记录"},
    };
    CSelProdByCodeDlg dlg(&m_owner);
    m_answers->Dialog([&](CDialog* d) {
        EXPECT_TRUE(dlg.Continuous().GetCheck()) << "continuous scanning read from the settings";
        for (const auto& c : cases) {
            const size_t before = m_owner.lines.size();
            CVelToolTips::DestroyInstance();
            Scan(dlg, c.typed);
            const std::string at = CString(c.typed).ToUtf8();
            EXPECT_TRUE(dlg.CodeEdit().GetWindowStr().IsEmpty()) << at;
            if (!*c.line) {
                EXPECT_EQ(before, m_owner.lines.size()) << at;
                EXPECT_EQ(CString(c.tip), ToolTipText()) << at;
                continue;
            }
            ASSERT_EQ(before + 1, m_owner.lines.size()) << at;
            const vel::purline::PurBillLine& l = m_owner.lines.back();
            EXPECT_EQ(CString(c.line), l.content + L"|" + l.property + L"|" + l.showUnit + L"|" + l.showCount + L"|" +
                                           CString(l.discountPrice).Left(l.discountPrice.Find(L'.') < 0
                                                                             ? l.discountPrice.GetLength()
                                                                             : l.discountPrice.Find(L'.')) +
                                           L"|" + l.amount + L"|" + l.snoFlag + L"|" + l.prodID + L"/" + l.prodItemID)
                << at;
            EXPECT_EQ(CString(L"1|100.00"), l.coefficient + L"|" + l.discountRate) << at;
            EXPECT_EQ(l.count, l.showCount) << at;
            EXPECT_EQ(l.unit, l.showUnit) << at;
        }
        EXPECT_TRUE(d->IsWindowVisible());
        d->EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(6u, m_owner.lines.size());
}

// A scanned line's price shows with the shop's price decimals, as a line
// picked in the editor does: a purchase price kept as 3.2 reads 3.20.
TEST_F(PurScanTest, AScannedLineShowsItsPriceWithTheShopsDecimals)
{
    Exec(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,UnitID,SKUID,TypeFlag,InPrice,CurStock,Status,Img) "
         L"VALUES ('P7','6907','糖','tang','111','',1,3.2,0,'1','')");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SUPPBILLRODMORE", L"1");
    const struct {
        const wchar_t* decimals;
        const wchar_t* price;
    } cases[] = {{L"2", L"3.20"}, {L"3", L"3.200"}, {L"0", L"3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.decimals).ToUtf8());
        SetValue(L"_PRICEDOT", c.decimals);
        m_owner.lines.clear();
        CSelProdByCodeDlg dlg(&m_owner);
        m_answers->Dialog([&](CDialog* d) {
            Scan(dlg, L"6907 2");
            d->EndDialog(IDCANCEL);
        });
        dlg.DoModal();
        ASSERT_EQ(1u, m_owner.lines.size());
        const vel::purline::PurBillLine& l = m_owner.lines[0];
        EXPECT_EQ(CString(c.price), l.price);
        EXPECT_EQ(CString(c.price), l.showPrice);
        EXPECT_EQ(CString(c.price), l.discountPrice);
        EXPECT_EQ(CString(L"6.40"), l.amount);
    }
}

TEST_F(PurScanTest, WithoutContinuousScanningOneLineClosesTheDialog)
{
    CSelProdByCodeDlg dlg(&m_owner);
    m_answers->Dialog([&](CDialog* d) {
        EXPECT_FALSE(dlg.Continuous().GetCheck());
        KeyPress(dlg.CodeEdit().m_hWnd, VK_ESCAPE);
        EXPECT_TRUE(PumpUntilSettled(d->m_hWnd));
        EXPECT_TRUE(d->IsWindowVisible()) << "Esc does not close it";
        Scan(dlg, L"0000");
        EXPECT_TRUE(PumpUntilSettled(d->m_hWnd));
        EXPECT_TRUE(d->IsWindowVisible()) << "a code without product never closes it";
        EXPECT_FALSE(vel::ui::TimerRunning(d->m_hWnd, CSelProdByCodeDlg::TIMER_CLOSE));
        Scan(dlg, L"6901 3");
        EXPECT_TRUE(d->IsWindowVisible()) << "it closes a moment later";
        Picture(d->m_hWnd, "pur_scan.png");
        // The modal loop ends when the closing timer fires, which on a busy
        // machine may be while the key is still delivered; a dialog that
        // never closes fails at the scripted answers' open bound.
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kEventBoundMs)) << "closed by its timer";
    ASSERT_EQ(1u, m_owner.lines.size());
    EXPECT_EQ(CString(L"3"), m_owner.lines[0].showCount);

    // The check box is the setting.
    CSelProdByCodeDlg again(&m_owner);
    m_answers->Dialog([&](CDialog* d) {
        Click(again.Continuous().m_hWnd);
        EXPECT_EQ(CString(L"1"), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SUPPBILLRODMORE", L""));
        Scan(again, L"6901");
        EXPECT_TRUE(PumpUntilSettled(d->m_hWnd));
        EXPECT_TRUE(d->IsWindowVisible());
        Click(again.Continuous().m_hWnd);
        EXPECT_EQ(CString(L"0"), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SUPPBILLRODMORE", L""));
        d->EndDialog(IDCANCEL);
    });
    again.DoModal();
    EXPECT_EQ(2u, m_owner.lines.size());
}

} // namespace
} // namespace vel::testing
