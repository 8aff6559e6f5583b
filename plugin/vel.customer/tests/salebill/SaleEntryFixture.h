// A shop with a few products, units, a customer with its own prices, and a
// small owner window that receives what the line editor sends and keeps the
// lines as a bill window would.
#pragma once

#include "CustTestFixture.h"

#include "CharsetTransfer.h"
#include "Encode.h"
#include "JsonHelper.h"
#include "VelGetSelData.h"
#include "VelEditPanel.h"
#include "salebill/CustAccountEditDlg.h"
#include "salebill/SaleBillByProdCodeDlg.h"
#include "salebill/SaleEntrySeams.h"
#include "salebill/VelBillEditDLg.h"
#include "UiQt.h"

#include <json/json.h>

#include <cwctype>
#include <vector>

namespace vel::testing {

// The rows a selector's drop-down list shows, the first cells of each joined.
inline std::vector<CString> SelectorRows(CVelSelectWnd& s)
{
    std::vector<CString> rows;
    CVelListCtrl& grid = s.GetDropWnd().Grid();
    for (int i = 0; i < grid.GetItemCount(); ++i) {
        CString row;
        for (int c = 0; c < 6; ++c) row += grid.GetItemText(i, c) + L"|";
        rows.push_back(row);
    }
    return rows;
}

// A selector hands the focus back to its edit a moment after a pick; a click
// made before that loses its button's press to the focus change.
inline void WaitForPickFocus(CVelSelectWnd& s)
{
    ASSERT_TRUE(PumpUntilTimersFired(s.m_hWnd, {CVelSelectWnd::TIMER_FOCUS}))
        << "the selector kept its focus timer " << kEventBoundMs << " ms";
}

// After a pick the line editor gives the keyboard to the count and selects
// its text a moment later (timers): keys typed before that land in a
// selection it makes afterwards.
inline void WaitForEditorFocus(CVelBillEditDLg& ed)
{
    ASSERT_NO_FATAL_FAILURE(WaitForPickFocus(ed.Prod()));
    ASSERT_TRUE(PumpUntilTimersFired(ed.m_hWnd, {CVelBillEditDLg::TIMER_FOCUS_PROD, CVelBillEditDLg::TIMER_FOCUS_COUNT}))
        << "the line editor kept its focus timers " << kEventBoundMs << " ms";
}

// The owner of a line editor: the messages it gets through the relay, and
// the bill's lines.
class CLineOwner : public CWnd {
public:
    struct Received {
        UINT message;
        int wParam;
        Json::Value record; // 3024 only
    };
    std::vector<Received> received;
    std::vector<Json::Value> lines;
    std::vector<CString> usage;
    int closes = 0;
    CVelBillEditDLg* editor = nullptr;

    int Count(UINT message) const
    {
        int n = 0;
        for (const Received& r : received) n += r.message == message;
        return n;
    }
    std::vector<Json::Value> Records() const
    {
        std::vector<Json::Value> out;
        for (const Received& r : received)
            if (r.message == CVelBillEditDLg::MSG_LINE) out.push_back(r.record);
        return out;
    }
    // The vector a bill window loads a stored line with.
    static std::vector<CString> Fields(const Json::Value& r)
    {
        static const char* const keys[] = {
            "SaleContent", "SaleProperty", "SaleUnit", "SaleShowUnit", "Coffient", "SaleCount", "SaleShowCount",
            "SalePrice", "SaleShowPrice", "SaleDiscountRate", "SaleDiscountPrice", "SaleAmount", "Remark", "SalePic",
            "ProdItemID", "ProdID", "SaleCost", "Bonus", "SNOFlag", "SNO", "SKUVal0", "SKUVal1", "SKUVal2", "SKUVal3",
            "SKUVal4", "SKUVal5", "SKUVal6", "SKUVal7", "SecUnitName", "SecCount", "SecPrice", "AddAmount",
            "FreeAmount", "LeaveAmount", "StartDate", "EndDate", "RowID", "DeductCount"};
        std::vector<CString> f;
        for (const char* k : keys) f.push_back(CString(r[k].asString().c_str()));
        return f;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case CVelBillEditDLg::MSG_RELAY: {
            const auto* rec = reinterpret_cast<const tagEditPanelRelay*>(lParam);
            return Handle(rec->message, rec->wParam, rec->lParam);
        }
        case CVelBillEditDLg::MSG_LINE:
        case CVelBillEditDLg::MSG_SHOW_LINE:
        case CVelBillEditDLg::MSG_HEIGHT: return Handle(message, wParam, lParam); // relayed by a real panel
        case CVelBillEditDLg::MSG_CLOSE: ++closes; return 1;
        case CVelBillEditDLg::MSG_USAGE: usage.emplace_back(reinterpret_cast<const wchar_t*>(wParam)); return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam)
    {
        Received r{message, static_cast<int>(wParam), Json::Value()};
        if (message == CVelBillEditDLg::MSG_LINE) {
            const Json::Value arr = CJsonHelper::ParseJsonData(CString(reinterpret_cast<const wchar_t*>(lParam)));
            EXPECT_TRUE(arr.isArray() && arr.size() == 1u);
            if (arr.isArray() && arr.size() == 1u) r.record = arr[0];
            const int at = static_cast<int>(wParam);
            if (at < 0 || at >= static_cast<int>(lines.size())) lines.push_back(r.record);
            else lines[static_cast<size_t>(at)] = r.record;
            if (editor) editor->SetItemCount(static_cast<int>(lines.size()));
        } else if (message == CVelBillEditDLg::MSG_SHOW_LINE && editor) {
            const auto at = static_cast<size_t>(wParam);
            const Json::Value line = lines.at(at);
            editor->SetItemData(static_cast<int>(at), CString(line["SaleContent"].asString().c_str()), Fields(line));
        }
        received.push_back(r);
        return 1;
    }
};

// A bill window as far as the small dialogs around it talk to it: the
// lines they send and the receipt splitter's summaries.
class CBillRecorder : public CWnd {
public:
    std::vector<Json::Value> lines;
    std::vector<CString> summaries;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CSaleBillByProdCodeDlg::MSG_LINE) {
            EXPECT_EQ(-1, static_cast<int>(wParam));
            const Json::Value arr = CJsonHelper::ParseJsonData(CString(reinterpret_cast<const wchar_t*>(lParam)));
            if (arr.isArray() && arr.size() == 1u) lines.push_back(arr[0]);
            return 1;
        }
        if (message == CCustAccountEditDlg::MSG_SUMMARY) {
            summaries.emplace_back(reinterpret_cast<const wchar_t*>(wParam));
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class SaleEntryTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        CustWindowTest::SetUp();
        // The dialog frames' skin, so that pictures show the windows as users see them.
        if (const char* bin = std::getenv("VEL_BIN_DIR"))
            if (std::filesystem::exists(std::string(bin) + "/mainframe") && !std::filesystem::exists(Path("mainframe")))
                std::filesystem::create_directory_symlink(std::string(bin) + "/mainframe", Path("mainframe"));
        SetValue(L"_PRICEDOT", L"2");
        SetValue(L"_COUNTDOT", L"2");
        CVelGetSelData::ClearProdList();
        // 绿茶: 100 a piece, 1100 a box of 12.
        AddProd(L"P1", L"绿茶", L"LC01", 100, 0, L"lc", 80);
        Exec(L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,IsShowStock,SalePrice) VALUES "
             L"('P1','111','111',1,1,0),('P1','111','116',12,0,1100)");
        AddProd(L"P2", L"红茶", L"HC01", 50, 0, L"hc");
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,IsDelete,IsDisable) VALUES "
             L"(1,'PF1','批发客户','pf',0,0)");
        // Wholesale price at 90 percent.
        Exec(L"INSERT INTO T_CustomerPriceSet(CompanyType,CompanyCode,CompanyName,CompanySaleType,PriceSet,DiscountRate)"
             L" VALUES (1,'PF1','批发客户',2,3,0.9)");
        vel::saleentry::Seams() = {};
    }
    void TearDown() override
    {
        vel::saleentry::Seams() = {};
        if (m_editor) {
            m_editor->DestroyWindow();
            m_editor.reset();
        }
        if (m_owner.m_hWnd) m_owner.DestroyWindow();
        CVelGetSelData::ClearProdList();
        CustWindowTest::TearDown();
    }
    void AddProd(const wchar_t* id, const wchar_t* name, const wchar_t* code, double sale, int flags,
                 const wchar_t* search, double whole = 0, const wchar_t* unit = L"111")
    {
        CString sql;
        sql.Format(L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID,SalePrice,WholeSalePrice,CurStock,TypeFlag,"
                   L"Status,TypeID,SearchCode,Img) VALUES('%s','%s','%s','%s','',%f,%f,10,%d,'1','121','%s','')",
                   id, name, code, unit, sale, whole, flags, search);
        Exec(sql);
    }
    // An editor in its owner, new line held.
    CVelBillEditDLg& OpenEditor(bool orderMode = false)
    {
        EXPECT_TRUE(m_owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 20, 20, 800, 260, nullptr, nullptr));
        m_editor = std::make_unique<CVelBillEditDLg>();
        m_owner.editor = m_editor.get();
        EXPECT_TRUE(m_editor->Create(CVelBillEditDLg::IDD, &m_owner));
        if (orderMode) m_editor->m_bOrderMode = 1;
        m_editor->MoveWindow(0, 0, 760, m_editor->m_nHeight);
        m_editor->ShowWindow(SW_SHOW);
        m_editor->AddNewItem();
        // A new line shows the return hint at the count a moment later; it
        // is let go so that the tips of the test are its own.
        EXPECT_TRUE(PumpUntil([] { return CVelPopupTips::GetInstance() &&
                                          CVelPopupTips::GetInstance()->GetText().Find(L"数量输入负数时，表示销售退货。") >= 0; },
                              5000));
        CVelPopupTips::DestroyInstance();
        return *m_editor;
    }
    // Follows a height change as an owner does.
    void FitHeight() { m_editor->MoveWindow(0, 0, 760, m_editor->m_nHeight); }
    HWND Focus() const { return ::GetFocus(); }
    // The focus as the window system has it, and then the toolkit's own
    // focus a moment later, so that the next key goes where it should.
    bool WaitFocus(const CWnd& w) { return PumpUntilKeyboardAt(w.m_hWnd); }
    // Types into the product selector and picks the highlighted row with Enter.
    void PickByKeys(const std::wstring& search)
    {
        HWND edit = m_editor->Prod().GetEdit().m_hWnd;
        for (wchar_t c : search) {
            // The offscreen window system activates a shown pop-up: the keys stay with the edit.
            ::SetFocus(edit);
            Pump();
            KeyPress(edit, std::towupper(c));
        }
        ASSERT_TRUE(PumpUntil([&] { return m_editor->Prod().IsListShown() != 0; }, kEventBoundMs)) << "no list for the search";
        KeyPress(edit, VK_DOWN);
        KeyPress(edit, VK_RETURN);
        WaitForPickFocus(m_editor->Prod());
    }
    static CString S(const Json::Value& v, const char* k) { return CString(v[k].asString().c_str()); }
    CString Text(UINT id) const { return m_editor->LabelText(id); }
    static CString CardEndDateOf(CVelBillEditDLg& ed)
    {
        COleDateTime t;
        ed.EndDate().GetTime(t);
        return CUtil::COleDateTime2CString(t, 0);
    }

    CLineOwner m_owner;
    std::unique_ptr<CVelBillEditDLg> m_editor;
};

} // namespace vel::testing
