// The purchase bill editor in a shop with two accounts, a supplier holding
// a deposit, tea by the piece or the box and a serial-number phone; a line
// editor standing in for the real one records what the editor asks of it.
#pragma once

#include "SuppTestFixture.h"

#include "PurBillLine.h"
#include "VelGetSelData.h"
#include "purbill/PurLineEditor.h"
#include "purbill/SuppInStockDlg.h"
#include "purbill/VelAccountEditDlg.h"

namespace vel::testing {

class CRecordingLineEditor : public CPurLineEditor {
public:
    CWnd* Window() override { return nullptr; }
    void SetLineData(int nRow, const CString& name, const std::vector<CString>& fields) override
    {
        row = nRow;
        this->name = name;
        this->fields = fields;
    }
    void SetLineCount(int nCount) override { count = nCount; }
    void RefreshLine() override { ++newLines; }
    void SetCompanyName(const CString& n) override { company = n; }
    void RefreshProdList() override { ++prodReloads; }
    void FocusSoon(UINT) override { ++focusAsked; }

    int row = -1, count = -1, newLines = 0, prodReloads = 0, focusAsked = 0;
    CString name, company;
    std::vector<CString> fields;
};

// A line as the line editor writes it.
inline vel::purline::PurBillLine PurLine(const wchar_t* name, const wchar_t* prod, double count, double price,
                                      double disc = -1, const wchar_t* remark = L"", const wchar_t* unit = L"个",
                                      double coef = 1, const wchar_t* sno = L"", const wchar_t* flag = L"0")
{
    if (disc < 0) disc = price;
    auto f = [](double v) {
        CString s;
        s.Format(L"%.2f", v);
        return s;
    };
    vel::purline::PurBillLine l;
    l.content = name;
    l.prodID = prod;
    l.unit = L"个";
    l.showUnit = unit;
    l.coefficient = f(coef);
    l.count = f(count * coef);
    l.showCount = f(count);
    l.price = f(price / coef);
    l.showPrice = f(price);
    l.discountRate = f(price != 0 ? disc / price * 100 : 100);
    l.discountPrice = f(disc);
    l.amount = f(disc * count);
    l.remark = remark;
    l.sno = sno;
    l.snoFlag = flag;
    l.newModel = L"1";
    return l;
}

class PurEditorTest : public SuppWindowTest {
protected:
    void SetUp() override
    {
        SuppWindowTest::SetUp();
        SetValue(L"_COUNTDOT", L"2");
        SetValue(L"_PRICEDOT", L"2");
        Exec(L"DELETE FROM T_Account;"
             L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status,CurID) VALUES "
             L"(1,'现金',1000,1,0,'d6e0b5daab6546948ef7019caa4109ee'),(2,'银行',1000,0,0,'d6e0b5daab6546948ef7019caa4109ee');"
             L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('U12','箱');"
             L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,UnitID,SKUID,TypeFlag,InPrice,CurStock,Status) VALUES "
             L"('P1','A01','茶','c','111','',1,0,0,'1'),('P3','C01','手机','sj','111','',9,0,0,'1');"
             L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,InPrice) VALUES ('P1','111','U12',12,120);"
             L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount) VALUES "
             L"(1,'FKDJ1',0,'',18,'S1','甲供应商',-50);"
             L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,"
             L"AccountID,AccountName,RecAmount,BalanceAmount) VALUES (1,'FKDJ1',0,'',18,'S1','甲供应商',2,1,'现金',0,-50);");
        AddSupplier(L"S1", L"甲供应商", L"jgys", 30, 0, 50);
        Exec(L"UPDATE T_Customer SET Addr='北街2号',PaymentTime=15 WHERE CustCode='S1'");
        AddSupplier(L"S2", L"乙'供应商", L"ygys", 7);
        AddSupplier(L"S3", L"丙供应商", L"bgys", 0);
        // The print commands carry the template's name.
        for (int cmd : {113, 114, 115}) m_host->m_textCommands.push_back(cmd);
        CVelGetSelData::ClearSupList();
        vel::supplier::Seams().purLineEditor = [this](CWnd*) {
            auto p = std::make_unique<CRecordingLineEditor>();
            m_editor = p.get();
            return std::unique_ptr<CPurLineEditor>(std::move(p));
        };
    }

    static vel::purline::PurBillLine Line(const wchar_t* name, const wchar_t* prod, double count, double price,
                                          double disc = -1, const wchar_t* remark = L"", const wchar_t* unit = L"个",
                                          double coef = 1, const wchar_t* sno = L"", const wchar_t* flag = L"0")
    {
        return PurLine(name, prod, count, price, disc, remark, unit, coef, sno, flag);
    }
    CSuppInStockDlg& OpenEditor()
    {
        m_page = Open<CSuppInStockDlg>(L"FGYSJHD01");
        EXPECT_NE(nullptr, m_page);
        if (m_page) EXPECT_TRUE(PumpUntilSettled(m_page->m_hWnd));
        return *m_page;
    }
    // Sends a line the way the line editor does: through its panel's relay.
    LRESULT SendLine(int row, const vel::purline::PurBillLine& line)
    {
        const CString text = vel::purline::WriteAddLineText(line);
        tagEditPanelRelay rec{reinterpret_cast<LPARAM>(text.GetString()), static_cast<WPARAM>(row), 3024, nullptr};
        return m_page->Panel().SendMessage(CVelEditPanel::MSG_RELAY, 0, reinterpret_cast<LPARAM>(&rec));
    }
    void TypeInto(CWnd& w, const wchar_t* text)
    {
        ::SetFocus(w.m_hWnd);
        Pump();
        ::SendMessage(w.m_hWnd, EM_SETSEL, 0, -1);
        TypeText(w.m_hWnd, text);
    }
    // Picks a supplier as a clerk does: its search code typed, the first
    // match taken with Down and Enter.
    void PickSupplier(const std::wstring& search)
    {
        HWND edit = m_page->Supplier().GetEdit().m_hWnd;
        for (wchar_t c : search) {
            ::SetFocus(edit);
            Pump();
            KeyPress(edit, std::towupper(c));
        }
        ASSERT_TRUE(PumpUntil([&] { return m_page->Supplier().IsListShown() != 0; })) << "no list";
        KeyPress(edit, VK_DOWN);
        KeyPress(edit, VK_RETURN);
        ASSERT_TRUE(PumpUntilSettled(m_page->m_hWnd));
    }
    void Save() { m_page->SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0); }
    // Whether a selector shows its list, known by its window alone (the
    // loaded library's pages are not this program's classes).
    static bool SelectorListShown(HWND selector)
    {
        auto* s = dynamic_cast<CVelSelectWnd*>(CWnd::FromHandlePermanent(selector));
        return s && s->IsListShown() != 0;
    }
    // A point inside a cell of the grid, in the grid's client co-ordinates.
    POINT CellPoint(int row, int col)
    {
        CRect rc;
        m_page->Grid().GetSubItemRect(row, col, LVIR_BOUNDS, rc);
        return POINT{rc.CenterPoint().x, rc.CenterPoint().y};
    }
    CString Of(const CString& purID, const wchar_t* expr)
    {
        return Scalar(CString(L"SELECT ") + expr + L" FROM T_Purchase WHERE PurID=" + purID);
    }

    // A customer (not a supplier) owing 99.
    void AddCustomerRow()
    {
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,IsDelete,IsDisable) VALUES "
             L"(1,'C1','客户丁','khd',99,0,0)");
    }
    // A supplier chosen as the selector reports a pick.
    void ChooseSupplier(const wchar_t* name)
    {
        m_page->Supplier().SetWindowTextW(name);
        m_page->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(name), CSuppInStockDlg::IDC_SUPP);
    }
    // Types an amount into an account's cell of the split.
    void SplitAmount(int row, const wchar_t* amount)
    {
        CVelAccountEditDlg& split = *m_page->Splitter();
        split.OnCellClick(row, 2);
        TypeInto(split.AmountEdit(), amount);
    }
    // A new bill of 100 for 甲供应商, its split opened by button 2126 and these
    // amounts typed for the first two accounts.
    CVelAccountEditDlg& SplitOf100(const wchar_t* first, const wchar_t* second)
    {
        CSuppInStockDlg& page = OpenEditor();
        ChooseSupplier(L"甲供应商");
        SendLine(-1, Line(L"茶", L"P1", 10, 10));
        CVelAccountEditDlg& split = *page.Splitter();
        Click(page.GetDlgItem(CSuppInStockDlg::IDC_ACCBTN)->m_hWnd);
        EXPECT_TRUE(split.IsWindowVisible());
        TypeInto(split.AmountEdit(), first);
        SplitAmount(1, second);
        return split;
    }
    // Uses this much of the supplier's prepaid balance, as the balance panel's OK does.
    void UseBalance(const wchar_t* amount)
    {
        CBillExtendWnd& bal = m_page->Extension(CSuppInStockDlg::IDC_BALBTN);
        bal.SetItemValue(L"BalAmount", amount, false);
        m_page->SendMessage(CSuppInStockDlg::MSG_NOTIFY, reinterpret_cast<WPARAM>(L""), reinterpret_cast<LPARAM>(bal.m_hWnd));
    }
    CString PopupText() { return CVelPopupTips::GetInstance() ? CVelPopupTips::GetInstance()->GetText() : CString(); }
    // A saved bill of 甲供应商: 4 tea at 10, all paid in cash; its id.
    CString SaveSimpleBill()
    {
        m_page->ToolCommand(101);
        ChooseSupplier(L"甲供应商");
        SendLine(-1, Line(L"茶", L"P1", 4, 10));
        Save();
        EXPECT_EQ(CString(L"单据保存成功！"), ToolTipText());
        return m_page->PurID();
    }

    CSuppInStockDlg* m_page = nullptr;
    CRecordingLineEditor* m_editor = nullptr;
};

} // namespace vel::testing
