// The optician's counter sale, driven as a user does, checked in the
// database: customer, prescription set, sale bill, receipt and points.
#include "SaleEntryFixture.h"

#include "DiskErrorWalk.h"
#include "MainBLLSupport.h"
#include "salebill/SaleGlassDlg.h"

#include <sqlite3.h>

#include <filesystem>
#include <set>

namespace vel::testing {
namespace {

using G = CSaleGlassDlg;

// The actions passed to Run drive the window with real focus, mouse and key messages, so its own
// handlers do the work. Once the window is gone, the tests read the tables with Count, Scalar and
// Num. Answers for message boxes are queued in m_answers beforehand, in the order in which the
// boxes will come.
class GlassSaleTest : public SaleEntryTest {
protected:
    void SetUp() override
    {
        SaleEntryTest::SetUp();
        // Clearing the three ids first leaves one row for each after the insert, whatever types
        // the base data holds.
        Exec(L"DELETE FROM T_ProdType WHERE ProdTypeID IN ('122','123','1221')");
        Exec(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,SearchCode,ParentID,SortID,Remark) VALUES "
             L"(0,'122','镜片','jp','0',2,''),(0,'1221','树脂片','szp','122',1,''),(0,'123','镜架','jj','0',3,'')");
        // Lenses of the type and of its sub-type, a frame, and the tea of the shop as "other".
        AddProd(L"L1", L"树脂镜片-2.00", L"JP200", 150, 0, L"jpa");
        AddProd(L"L2", L"树脂镜片-1.50", L"JP150", 120, 0, L"jpb");
        AddProd(L"L3", L"玻璃镜片-2.00", L"JP201", 90, 0, L"jpc");
        AddProd(L"F1", L"钛架", L"JJ01", 300, 0, L"tj");
        // L1 and L2 sit in the sub-type and L3 in the type itself, so a filter that looked at just
        // one of the two would miss a lens that the first test counts.
        Exec(L"UPDATE T_Prod SET TypeID='1221' WHERE ProdID IN ('L1','L2')");
        Exec(L"UPDATE T_Prod SET TypeID='122' WHERE ProdID='L3'");
        Exec(L"UPDATE T_Prod SET TypeID='123' WHERE ProdID='F1'");
        // One attribute name: only the S column filters the lenses.
        SetValue(L"SKUVAL", L"度数");
        // Comes back as the wParam of print message 5031 in the first test.
        SetValue(L"_SalePrintN", L"2");
        // One point per 10 received: 594 / 10 = 59.4, of which 59 is credited in the first test.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"10");
        CopyReport("销售小票58");
    }
    // Opens the window through the plug-in entry; the action drives it.
    void Run(const std::function<void(G&)>& action)
    {
        // The handler is queued before the plug-in call because the window opens, runs the action
        // and closes inside LoadPluginItem.
        m_answers->Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<G*>(d);
            ASSERT_NE(nullptr, dlg);
            action(*dlg);
            // An action that leaves the window open would otherwise keep its modal loop running.
            // With m_closedByOk set the window ends by itself, and its result is not replaced by
            // IDCANCEL.
            if (dlg->IsWindow() && dlg->IsWindowVisible() && !m_closedByOk) dlg->EndDialog(IDCANCEL);
        });
        EXPECT_EQ(nullptr, CVelCustomerApp::Get().LoadPluginItem(&m_host, L"FKHPJ"));
    }
    // The select-all makes the new text replace what the field held. Pump sits between focus and
    // selection so that messages queued by the focus change are handled first.
    static void Type(CWnd& w, const std::wstring& text)
    {
        ::SetFocus(w.m_hWnd);
        Pump();
        ::SendMessage(w.m_hWnd, EM_SETSEL, 0, -1);
        TypeText(w.m_hWnd, text);
    }
    // Types into a number edit and leaves it for the remark.
    static void TypeNumber(G& dlg, UINT id, const std::wstring& text)
    {
        // Callers read recalculated fields right after this, so the helper waits until the
        // keyboard has arrived at the remark. A failed ASSERT leaves just this helper: the test is
        // marked failed, but the caller goes on.
        Type(dlg.Number(id), text);
        ::SetFocus(dlg.Edit(G::IDC_REMARK).m_hWnd);
        ASSERT_TRUE(PumpUntilKeyboardAt(dlg.Edit(G::IDC_REMARK).m_hWnd));
    }
    // Types a search code into a selector and picks the first row with the keys.
    static void Pick(CVelSelectWnd& s, const std::wstring& search)
    {
        HWND edit = s.GetEdit().m_hWnd;
        for (wchar_t c : search) {
            ::SetFocus(edit);
            Pump();
            // Key messages carry virtual key codes, which for letters are the capitals: 'J' is
            // 0x4A, while 'j' is 0x6A, the numpad multiply key.
            KeyPress(edit, std::towupper(c));
        }
        // The arrow key can choose a row only once the list is up.
        ASSERT_TRUE(PumpUntil([&] { return s.IsListShown() != 0; }, kEventBoundMs)) << "no list";
        KeyPress(edit, VK_DOWN);
        KeyPress(edit, VK_RETURN);
        WaitForPickFocus(s);
    }
    // A click on a prescription cell, then the value typed into it.
    static void TypeCell(G& dlg, int row, int col, const std::wstring& text)
    {
        CRect rc;
        // The rectangle is in the grid's client coordinates, so the click is sent to the grid's
        // own handle.
        dlg.Grid().GetSubItemRect(row, col, LVIR_LABEL, rc);
        Click(dlg.Grid().m_hWnd, rc.CenterPoint());
        ASSERT_TRUE(PumpUntil([&] { return dlg.CellEdit().IsWindowVisible() != 0; }, kEventBoundMs));
        // The cell edit is left open here. Callers go on to another cell, the filter or OK, so
        // those steps also have to take over a value still being edited.
        TypeText(dlg.CellEdit().m_hWnd, text);
    }
    static CString Text(G& dlg, UINT id) { return dlg.Number(id).GetWindowStr(); }

    // Set when an OK closes, or is about to close, the window. It starts false for each test but
    // not for each Run, so a test with several runs has to reset it.
    bool m_closedByOk = false;
};

// The name is typed and not picked, so OK has to create the customer that the prescription set,
// bill, receipt and points refer to. The amounts build on one another: two lenses for 240, one for
// 120 and a frame for 300 make 660, and a whole-bill rate of 90 percent leaves 594.
TEST_F(GlassSaleTest, NewCustomerBuysLensesAndAFrame)
{
    m_answers->ShowMessageBox(1); // print the ticket
    Run([&](G& dlg) {
        Type(dlg.Selector(G::IDC_CUST).GetEdit(), L"王小明");
        Type(dlg.Edit(G::IDC_TEL), L"13800000001");
        Click(dlg.Radio(G::IDC_FAR).m_hWnd);
        // The row titles depend on the chosen sight, so the grid is used only after the radio has
        // taken the click.
        ASSERT_TRUE(PumpUntil([&] { return dlg.Radio(G::IDC_FAR).GetCheck() != 0; }, kEventBoundMs));
        EXPECT_EQ(CString(L"远"), dlg.Grid().GetItemText(0, 0));
        // Column 2 holds S and column 3 holds C, as the stored JSON below shows.
        TypeCell(dlg, 0, 2, L"-2.00");
        TypeCell(dlg, 0, 3, L"-0.50");
        TypeCell(dlg, 1, 2, L"-1.50");
        Click(dlg.GetDlgItem(G::IDC_FILTER)->m_hWnd);
        // The S cell alone filters, over type 122 and its sub-type.
        EXPECT_EQ(2, dlg.Selector(17003).GetItemCount());
        // L2 is the one lens with -1.50 in its name. The list before it holds L1 and L3, though
        // neither name carries the -0.50 of that row's C cell.
        EXPECT_EQ(1, dlg.Selector(17004).GetItemCount());
        EXPECT_EQ(1, dlg.Selector(17005).GetItemCount());
        EXPECT_EQ(2, dlg.Selector(17006).GetItemCount()) << "the teas are neither lens nor frame";
        Pick(dlg.Selector(17003), L"jpa");
        Pick(dlg.Selector(17004), L"jpb");
        Pick(dlg.Selector(17005), L"tj");
        EXPECT_EQ(CString(L"树脂镜片-2.00"), [&] { CString t; dlg.Selector(17003).GetWindowTextW(t); return t; }());
        EXPECT_EQ(CString(L"L1"), dlg.Product(G::ROW_RIGHT).strProdID);
        EXPECT_EQ(0, dlg.Product(G::ROW_RIGHT).nTypeFlags) << "the type flags of the pick row";
        EXPECT_EQ(CString(L"150.00"), Text(dlg, 2052));
        // Count 2 at 150: 300; the amount 240 gives the discount 80.
        TypeNumber(dlg, 2042, L"2");
        EXPECT_EQ(CString(L"300.00"), Text(dlg, 2052));
        TypeNumber(dlg, 2052, L"240");
        // 240 / 300 = 80 percent: the typed amount is kept and the rate is worked back from it.
        EXPECT_EQ(CString(L"80.00"), Text(dlg, 2037));
        // 240 + 120 + 300; the second lens and the frame stay at one piece and full price.
        EXPECT_EQ(CString(L"660.00"), Text(dlg, G::IDC_TOTAL));
        EXPECT_EQ(CString(L"660.00"), Text(dlg, G::IDC_RECEIVED));
        // 594 received of 660: 90 percent.
        TypeNumber(dlg, G::IDC_RECEIVED, L"594");
        EXPECT_EQ(CString(L"90.00"), Text(dlg, G::IDC_BILLRATE));
        Picture(dlg.m_hWnd, "glass_sale.png");
        // F5 acts as OK and closes the window, so the flag is set before the key.
        m_closedByOk = true;
        KeyPress(dlg.Edit(G::IDC_REMARK).m_hWnd, VK_F5);
    });
    EXPECT_EQ(CString(L"是否打印开卡小票?"), m_answers->MessageTexts().back());

    ASSERT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Customer WHERE CustName='王小明'"));
    const CString code = Scalar(L"SELECT CustCode FROM T_Customer WHERE CustName='王小明'");
    EXPECT_EQ(CString(L"13800000001"), Scalar(L"SELECT Tel FROM T_Customer WHERE CustName='王小明'"));
    EXPECT_EQ(CString(L"普通客户"), Scalar(L"SELECT VipTypeName FROM T_Customer WHERE CustName='王小明'"));
    // No sex was chosen in the window, and 0 is stored for it; in the next test a stored 1 ticks
    // the male radio.
    EXPECT_EQ(CString(L"0"), Scalar(L"SELECT Sex FROM T_Customer WHERE CustName='王小明'"));

    // Far sight: the grid rows are rows 1 and 2 of the set, 3 and 4 are empty.
    EXPECT_EQ(4, Count(L"SELECT COUNT(1) FROM T_GlassesHistory WHERE CompanyName='王小明'"));
    // The whole text is compared, so the keys, their order and the empty values of blank cells are
    // all fixed here.
    EXPECT_EQ(CString(L"{\"S 球镜\":\"-2.00\",\"C 柱镜\":\"-0.50\",\"AX轴位\":\"\",\"PD瞳位\":\"\",\"PH瞳高\":\"\",\"ADD下加光\":\"\"}"),
              Scalar(L"SELECT GlassesInfo FROM T_GlassesHistory WHERE CompanyName='王小明' AND GlassesInfoType=1"));
    EXPECT_NE(-1, Scalar(L"SELECT GlassesInfo FROM T_GlassesHistory WHERE CompanyName='王小明' AND GlassesInfoType=2")
                      .Find(L"\"S 球镜\":\"-1.50\""));
    // IFNULL lets the unused rows hold either NULL or an empty text.
    EXPECT_EQ(2, Count(L"SELECT COUNT(1) FROM T_GlassesHistory WHERE CompanyName='王小明' AND GlassesInfoType>2 "
                       L"AND IFNULL(GlassesInfo,'')=''"));

    ASSERT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Sale WHERE CompanyName='王小明'"));
    const CString bill = Scalar(L"SELECT BillCode FROM T_Sale WHERE CompanyName='王小明'");
    EXPECT_EQ(CString(code), Scalar(L"SELECT CompanyCode FROM T_Sale WHERE CompanyName='王小明'"));
    // BillAmount keeps the sum before the whole-bill rate. The rate is stored as a fraction, 0.9
    // for the 90.00 in the window, and GetAmount is 660 * 0.9 = 594.
    EXPECT_DOUBLE_EQ(660, Num(L"SELECT BillAmount FROM T_Sale WHERE CompanyName='王小明'"));
    EXPECT_DOUBLE_EQ(0.9, Num(L"SELECT DiscountRate FROM T_Sale WHERE CompanyName='王小明'"));
    EXPECT_DOUBLE_EQ(594, Num(L"SELECT GetAmount FROM T_Sale WHERE CompanyName='王小明'"));
    EXPECT_EQ(3, Count(L"SELECT COUNT(1) FROM T_SaleList WHERE SaleBillCode='" + bill + L"'"));
    // The line keeps its own discount, 2 * 150 * 0.8 = 240, apart from the rate of the whole bill.
    EXPECT_DOUBLE_EQ(240, Num(L"SELECT SaleAmount FROM T_SaleList WHERE SaleBillCode='" + bill + L"' AND SaleCode='L1'"));
    EXPECT_DOUBLE_EQ(2, Num(L"SELECT SaleCount FROM T_SaleList WHERE SaleBillCode='" + bill + L"' AND SaleCode='L1'"));
    EXPECT_DOUBLE_EQ(0.8, Num(L"SELECT SaleDiscountRate FROM T_SaleList WHERE SaleBillCode='" + bill + L"' AND SaleCode='L1'"));
    EXPECT_DOUBLE_EQ(594, Num(L"SELECT SUM(RecAmount) FROM T_Receipts WHERE BillCode='" + bill + L"' AND BillType=1 AND AccountID=1"));
    // 594 at one point per 10.
    EXPECT_DOUBLE_EQ(59, Num(L"SELECT CurScore FROM T_Customer WHERE CustName='王小明'"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_VipMemberScore WHERE CompanyName='王小明' AND ScoreType=3 AND ScoreBillCode='" + bill + L"'"));

    // The ticket: the default template stored, the copies of _SalePrintN, then the customer's card.
    EXPECT_EQ(CString(L"销售小票58"), CDBAdapter::GetInstance()->GetDefaultReport(L"FKHXSD03"));
    int printed = 0;
    for (const auto& m : m_mainRec.messages)
        if (m.message == 5031) {
            ++printed;
            // One message carries the number of copies, so two copies still count as one print.
            EXPECT_EQ(2u, m.wParam);
        }
    EXPECT_EQ(1, printed);
    {
        CppSQLite3Query q = CPrintDBAdapter::GetInstance()->ExecQuery(L"SELECT COUNT(1) FROM B_SALEBILL");
        EXPECT_LT(0, q.getIntField(0, 0)) << "the print table was not filled";
    }
    const auto cards = m_host.Of(101);
    ASSERT_EQ(1u, cards.size());
    EXPECT_EQ((std::vector<std::wstring>{L"FKHGLXZ01", L"Modify", L"王小明", L""}), cards[0].texts);
}

// OK stores the customer and the prescription first and the bill after them. A refusal in between
// leaves the first two in the database, so the next OK has to update them and not insert them
// again.
TEST_F(GlassSaleTest, SecondOkAfterARefusalUpdatesTheSameCustomerAndSet)
{
    // A stored customer with a quote in its name and fields the window does not show.
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Tel,Fax,VipTypeName,BirthDay,Email,Sex,IsDelete,"
         L"IsDisable) VALUES (1,'C9','O''Neil','oneil','555','010-1','金卡','1990-05-01','o@n.cn',1,0,0)");
    // The customer list is static and outlives a window, so it is emptied to make the selector
    // load the row just inserted.
    CVelGetSelData::m_strArrCust.RemoveAll();
    const int customers = Count(L"SELECT COUNT(1) FROM T_Customer WHERE CustType=1");
    m_answers->ShowMessageBox(2); // no ticket
    Run([&](G& dlg) {
        Pick(dlg.Selector(G::IDC_CUST), L"oneil");
        // The phone number is filled in after the pick, so the other fields are compared only when
        // it has arrived.
        ASSERT_TRUE(PumpUntil([&] { return dlg.Edit(G::IDC_TEL).GetWindowStr() == L"555"; }, kEventBoundMs)) << "the customer was not read";
        EXPECT_EQ(1, dlg.Radio(G::IDC_MALE).GetCheck());
        EXPECT_EQ(CString(L"C9"), dlg.CustCode());
        // The far radio is not clicked, so the grid stays on near sight and this cell ends in the
        // row with GlassesInfoType 3.
        TypeCell(dlg, 0, 2, L"+1.00");
        // No product: refused after the customer and the prescription were stored.
        Click(dlg.OkButton().m_hWnd);
        EXPECT_EQ(CString(L"请至少选择一种货品！"), PopupText());
        EXPECT_TRUE(dlg.OkButton().IsWindowEnabled());
        const CString set = dlg.GlassBillCode();
        EXPECT_FALSE(set.IsEmpty());
        TypeCell(dlg, 0, 2, L"+1.25");
        Click(dlg.GetDlgItem(G::IDC_FILTER)->m_hWnd);
        Pick(dlg.Selector(17005), L"tj");
        m_closedByOk = true;
        Click(dlg.OkButton().m_hWnd);
        EXPECT_EQ(set, dlg.GlassBillCode());
    });
    EXPECT_EQ(customers, Count(L"SELECT COUNT(1) FROM T_Customer WHERE CustType=1")) << "a second customer";
    // Read back and not written out, so that the bill is compared with the name as the customer
    // row now holds it, quote included.
    const CString name = Scalar(L"SELECT CustName FROM T_Customer WHERE CustCode='C9'");
    for (const auto& [field, value] : std::vector<std::pair<const wchar_t*, const wchar_t*>>{
             {L"Fax", L"010-1"}, {L"VipTypeName", L"金卡"}, {L"BirthDay", L"1990-05-01"}, {L"Email", L"o@n.cn"}, {L"Tel", L"555"}})
        EXPECT_EQ(CString(value), Scalar(CString(L"SELECT ") + field + L" FROM T_Customer WHERE CustCode='C9'")) << field;
    // One set of four rows, the near-sight half holding the last grid.
    EXPECT_EQ(4, Count(L"SELECT COUNT(1) FROM T_GlassesHistory WHERE CompanyCode='C9'"));
    EXPECT_NE(-1, Scalar(L"SELECT GlassesInfo FROM T_GlassesHistory WHERE CompanyCode='C9' AND GlassesInfoType=3").Find(L"+1.25"));
    ASSERT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Sale WHERE CompanyCode='C9'"));
    EXPECT_DOUBLE_EQ(300, Num(L"SELECT GetAmount FROM T_Sale WHERE CompanyCode='C9'"));
    EXPECT_EQ(name, Scalar(L"SELECT CompanyName FROM T_Sale WHERE CompanyCode='C9'"));
}

// Three OK clicks are stopped here, each for another reason: the missing name, the zero rate, then
// the zero receipt. Among the queued answers 1 means yes and 2 stops.
TEST_F(GlassSaleTest, QuestionsAndRefusalsKeepTheWindowOpen)
{
    Exec(L"UPDATE T_Account SET IsPOS=0");
    Run([&](G& dlg) {
        // No card account: cash stays chosen.
        Click(dlg.Radio(G::IDC_CARD).m_hWnd);
        EXPECT_EQ(CString(L"您未设置刷卡绑定账户，请到资金->账户列表->详情设置！"), ToolTipText());
        EXPECT_EQ(1, dlg.Radio(G::IDC_CASH).GetCheck());
        EXPECT_EQ(0, dlg.Radio(G::IDC_CARD).GetCheck());
        // No name.
        Click(dlg.OkButton().m_hWnd);
        EXPECT_EQ(CString(L"请输入客户名称！"), PopupText());
        // A zero whole-bill discount is asked first; No stops.
        Type(dlg.Selector(G::IDC_CUST).GetEdit(), L"李四");
        Click(dlg.GetDlgItem(G::IDC_FILTER)->m_hWnd);
        Pick(dlg.Selector(17005), L"tj");
        TypeNumber(dlg, G::IDC_BILLRATE, L"0");
        EXPECT_EQ(CString(L"0.00"), Text(dlg, G::IDC_RECEIVED));
        m_answers->ShowMessageBox(2);
        Click(dlg.OkButton().m_hWnd);
        EXPECT_EQ(CString(L"折扣率为零,是否要继续保存？"), m_answers->MessageTexts().back());
        // Yes, then the zero receipt is questioned; Cancel stops.
        m_answers->ShowMessageBox(1).ShowMessageBox(2);
        // The queued answers are used in order: 1 accepts the zero rate, 2 stops at the zero
        // receipt.
        Click(dlg.OkButton().m_hWnd);
        EXPECT_EQ(CString(L"本次收款为零，确认要继续？"), m_answers->MessageTexts().back());
        EXPECT_TRUE(dlg.OkButton().IsWindowEnabled());
        // Escape does not close the window.
        KeyPress(dlg.Edit(G::IDC_REMARK).m_hWnd, VK_ESCAPE);
        EXPECT_TRUE(dlg.IsWindowVisible());
    });
    // The customer stays although no bill was stored, and the repeated OK clicks made one row, not
    // several.
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Customer WHERE CustName='李四'"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_Sale WHERE CompanyName='李四'"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_GlassesHistory WHERE CompanyName='李四'")) << "an empty grid is no set";
}

// The base data is written before the database is reopened through the fault layer, so the seeding
// itself meets no injected error.
class GlassDiskErrorTest : public GlassSaleTest {
protected:
    void SetUp() override
    {
        GlassSaleTest::SetUp();
        ReopenThroughFaultVfs(db(), Folder() + L"/VelDB.db");
    }
    std::set<std::string> Files()
    {
        std::set<std::string> names;
        for (const char* folder : {"CSDataUp", "MobData"}) {
            std::error_code ec;
            // The error_code forms keep a missing folder from throwing: ec is set, the loop does
            // not start, and the folder counts as empty.
            for (std::filesystem::directory_iterator it(Path(folder), ec), end; !ec && it != end; it.increment(ec))
                names.insert(it->path().filename().string());
        }
        return names;
    }
};

// An I/O error at each sync of an OK: when the bill could not be stored the
// clerk is told, no bill, receipt, points or bill packet stays, the
// connection is outside a transaction, and the next OK stores one bill.
TEST_F(GlassDiskErrorTest, AFailedBillIsToldLeavesNothingAndTheNextOkStoresOne)
{
    int failed = 0;
    bool beyond = false;
    // Round n makes the n-th sync of an OK fail. If an OK made five syncs, round 6 would not fire,
    // beyond would become true and the walk would end. Should all 16 rounds fire, beyond stays
    // false and the check after the loop fails.
    for (int n = 1; n <= 16 && !beyond; ++n) {
        SCOPED_TRACE("sync " + std::to_string(n));
        // A customer of its own for each round keeps the counts below free of earlier rows.
        const CString name = CString(L"顾客") + std::to_wstring(n).c_str();
        const CString ofName = L" WHERE CompanyName='" + name + L"'";
        m_closedByOk = false;
        m_answers->ShowMessageBox(2); // no ticket
        Run([&](G& dlg) {
            Type(dlg.Selector(G::IDC_CUST).GetEdit(), name.GetString());
            Click(dlg.GetDlgItem(G::IDC_FILTER)->m_hWnd);
            Pick(dlg.Selector(17005), L"tj");
            const std::set<std::string> before = Files();
            // Removes an older tip, so that the text read after a failure comes from this OK.
            CVelToolTips::DestroyInstance();
            // Armed just before the click, so the syncs of opening the window and picking the
            // frame are not counted.
            fault::Arm(fault::Op::Sync, n, SQLITE_IOERR);
            Click(dlg.OkButton().m_hWnd);
            const bool fired = fault::Fired();
            fault::Disarm();
            beyond = !fired;
            EXPECT_FALSE(vel::mainbll::InTransaction()) << "the connection was left inside a transaction";
            // The bill can be there even though the error fired, when it hit a sync the bill did
            // not depend on. Nothing is left to retry then.
            if (Count(L"SELECT COUNT(1) FROM T_Sale" + ofName) == 1) {
                m_closedByOk = true;
                return;
            }
            ++failed;
            EXPECT_FALSE(ToolTipText().IsEmpty()) << "a failed OK told nothing";
            EXPECT_TRUE(dlg.OkButton().IsWindowEnabled());
            EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_VipMemberScore" + ofName)) << "points of a bill not stored";
            EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain" + ofName)) << "a receipt of a bill not stored";
            EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_SaleList WHERE SaleID NOT IN (SELECT SaleID FROM T_Sale)"));
            // The customer is stored before the bill and may stay, so a new file is accepted when
            // its name contains CUST.
            for (const std::string& f : Files())
                if (!before.count(f)) EXPECT_NE(std::string::npos, f.find("CUST")) << f << ": a packet of a bill not stored";
            m_closedByOk = true;
            // The same window is used again with nothing retyped, so it must have kept its entries
            // through the failure. The fault is disarmed by now.
            Click(dlg.OkButton().m_hWnd);
        });
        EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Sale" + ofName)) << "the next OK did not store one bill";
        EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain" + ofName));
        EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_VipMemberScore" + ofName + L" AND ScoreType=3"));
        soak::Report("optician's order (disk errors)", n, std::to_string(failed) + " failed OKs in " + std::to_string(n) +
                                                            " injected errors");
        // A broken round may leave rows or an open transaction behind that would make later rounds
        // fail for the same cause.
        if (HasFailure()) break;
    }
    EXPECT_TRUE(beyond) << "every sync of an OK was not walked";
    // Without this the test could pass with the failure checks above never having run.
    EXPECT_GT(failed, 0) << "no error made an OK fail";
}

} // namespace
} // namespace vel::testing
