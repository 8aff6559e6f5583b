// A shop for the purchase line dialogs: tea by the piece (purchase price 10)
// or the box of 12 (120), a serial-number phone, a supplier whose policy is
// a fixed 80 percent discount and one paying the last price; and an owner
// window holding a real edit panel with the line editor the plug-in makes,
// that keeps the lines it receives as a purchase editor would.
#pragma once

#include "SuppTestFixture.h"

#include "PluginItem.h"
#include "PurBillLine.h"
#include "VelEditPanel.h"
#include "VelGetSelData.h"
#include "LineEditorWait.h"
#include "purbill/VelBillEditDlg.h"

#include <cwctype>
#include <vector>

namespace vel::testing {

// The 20 texts a purchase editor loads a stored line with.
inline std::vector<CString> PurFields(const vel::purline::PurBillLine& l)
{
    return {l.content,   l.property,     l.unit,          l.showUnit, l.coefficient, l.count,      l.showCount,
            l.price,     l.showPrice,    l.discountRate,  l.discountPrice, l.amount, l.remark,     l.picture,
            l.prodItemID, l.prodID,      l.orderID,       l.rowID,    l.snoFlag,     l.sno};
}

// The owner of the edit panel, a page of the plug-in as far as the line
// dialogs see it: the lines and row requests relayed to it.
class CPurLineOwner : public CWnd, public CPluginItem {
public:
    int OnHostCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return 0; }

    struct Received {
        UINT message;
        int wParam;
        vel::purline::PurBillLine line; // 3024 only
    };
    std::vector<Received> received;
    std::vector<vel::purline::PurBillLine> lines;
    CPurLineEditor* editor = nullptr;

    int Count(UINT message) const
    {
        int n = 0;
        for (const Received& r : received) n += r.message == message;
        return n;
    }
    std::vector<vel::purline::PurBillLine> Sent() const
    {
        std::vector<vel::purline::PurBillLine> out;
        for (const Received& r : received)
            if (r.message == CVelBillEditDlg::MSG_LINE) out.push_back(r.line);
        return out;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CVelBillEditDlg::MSG_LINE) {
            Received r{message, static_cast<int>(wParam), {}};
            EXPECT_TRUE(vel::purline::ReadAddLineText(reinterpret_cast<const wchar_t*>(lParam), r.line));
            const int at = static_cast<int>(wParam);
            if (at < 0 || at >= static_cast<int>(lines.size())) lines.push_back(r.line);
            else lines[static_cast<size_t>(at)] = r.line;
            received.push_back(r);
            if (editor) editor->SetLineCount(static_cast<int>(lines.size()));
            return 1;
        }
        if (message == CVelBillEditDlg::MSG_SHOW_LINE) {
            received.push_back({message, static_cast<int>(wParam), {}});
            const vel::purline::PurBillLine& l = lines.at(wParam);
            if (editor) editor->SetLineData(static_cast<int>(wParam), l.content, PurFields(l));
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class PurLineTest : public SuppWindowTest {
protected:
    void SetUp() override
    {
        SuppWindowTest::SetUp();
        if (const char* bin = std::getenv("VEL_BIN_DIR"))
            if (std::filesystem::exists(std::string(bin) + "/mainframe") && !std::filesystem::exists(Path("mainframe")))
                std::filesystem::create_directory_symlink(std::string(bin) + "/mainframe", Path("mainframe"));
        SetValue(L"_COUNTDOT", L"2");
        SetValue(L"_PRICEDOT", L"2");
        Exec(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,UnitID,SKUID,TypeFlag,InPrice,SalePrice,CurStock,"
             L"Status,Img) VALUES "
             L"('P1','A01','茶','cha','111','',1,10,15,0,'1',''),('P3','C01','手机','sj','111','',9,900,1200,0,'1','');"
             L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,InPrice) VALUES "
             L"('P1','111','111',1,10),('P1','111','116',12,120);");
        AddSupplier(L"S1", L"甲供应商", L"jgys");
        AddSupplier(L"S2", L"乙供应商", L"ygys");
        // 甲 gets a fixed 80 percent; 乙 is proposed the last price paid to it.
        Exec(L"INSERT INTO T_CustomerPriceSet(CompanyType,CompanyCode,CompanyName,PriceSet,DiscountRate) VALUES "
             L"(2,'S1','甲供应商',3,0.8),(2,'S2','乙供应商',2,1)");
        CVelGetSelData::ClearProdList();
        CVelGetSelData::ClearPurProdList();
        m_mainRec.m_onMessage = [this](UINT message, WPARAM wParam, LPARAM) {
            if (message == CVelBillEditDlg::MSG_USAGE && wParam)
                m_usage.emplace_back(reinterpret_cast<const wchar_t*>(wParam));
        };
    }
    void TearDown() override
    {
        m_mainRec.m_onMessage = nullptr;
        m_editor.reset();
        if (m_panel && m_panel->m_hWnd) m_panel->DestroyWindow();
        m_panel.reset();
        if (m_owner.m_hWnd) m_owner.DestroyWindow();
        CVelGetSelData::ClearProdList();
        CVelGetSelData::ClearPurProdList();
        SuppWindowTest::TearDown();
    }
    // The line editor the plug-in makes, in its panel over the owner, on a
    // new line; the return-line hint let go so that the tips are the test's.
    CVelBillEditDlg& OpenEditor(const wchar_t* supplier = L"")
    {
        vel::supplier::InstallSupplierSeams();
        EXPECT_TRUE(m_owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 20, 20, 780, 260, nullptr, nullptr));
        m_owner.m_pPluginMain = m_host.get();
        // Made here: the panel takes its skin pictures when constructed.
        m_panel = std::make_unique<CVelEditPanel>();
        EXPECT_TRUE(m_panel->Create(L"记进货", &m_owner, m_mainRec.GetSafeHwnd(), 17005));
        m_editor = vel::supplier::Seams().purLineEditor(m_panel.get());
        auto* ed = dynamic_cast<CVelBillEditDlg*>(m_editor.get());
        EXPECT_NE(nullptr, ed);
        m_owner.editor = m_editor.get();
        m_panel->SetWnd(m_editor->Window());
        m_panel->MoveWindow(0, 20, 760, 190);
        m_panel->ShowWindowEx(TRUE);
        m_panel->ShowEditWnd(TRUE, FALSE);
        m_editor->SetCompanyName(supplier);
        m_editor->RefreshLine();
        EXPECT_TRUE(PumpUntil([] { return CVelPopupTips::GetInstance() &&
                                          CVelPopupTips::GetInstance()->GetText().Find(L"数量输入负数时，表示采购退货。") >= 0; }));
        CVelPopupTips::DestroyInstance();
        return *ed;
    }
    // The focus as the window system has it and as the toolkit follows it.
    bool WaitFocus(const CWnd& w) { return PumpUntilKeyboardAt(w.m_hWnd); }
    void PickByKeys(CVelBillEditDlg& ed, const std::wstring& search) { PickProductByKeys(ed, search); }
    void TypeInto(CWnd& w, const wchar_t* text)
    {
        ::SetFocus(w.m_hWnd);
        Pump();
        ::SendMessage(w.m_hWnd, EM_SETSEL, 0, -1);
        TypeText(w.m_hWnd, text);
    }
    CString PopupText() { return CVelPopupTips::GetInstance() ? CVelPopupTips::GetInstance()->GetText() : CString(); }

    CPurLineOwner m_owner;
    std::unique_ptr<CVelEditPanel> m_panel;
    std::unique_ptr<CPurLineEditor> m_editor;
    std::vector<CString> m_usage;
};

} // namespace vel::testing
