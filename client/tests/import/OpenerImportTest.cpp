// The import dialog opened from the windows that offer it, over the build's
// own plug-ins: the product list's two import buttons and the member card
// list's send 5030/101 with their kinds to the main window, whose dialog
// then imports a sheet a spreadsheet program saved.
#include "ShellFixture.h"

#include "DBAdapter.h"
#include "ToolBarClick.h"
#include "Util.h"
#include "VelListCtrl.h"
#include "VelMainBLL.h"
#include "VelPopupTips.h"
#include "VelToolBar.h"
#include "VelToolTips.h"
#include "admin/AdminWindows.h"
#include "import/DataImport.h"

#include <QTest>

#include <filesystem>
#include <functional>
#include <string>
#include <typeinfo>

namespace vel::testing {
namespace {

namespace fs = std::filesystem;

class OpenerImportTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        vel::admin::InstallAdminWindows();
        const char* bin = std::getenv("VEL_BIN_DIR");
        ASSERT_NE(nullptr, bin) << "VEL_BIN_DIR names the program folder of the build";
        for (const auto& e : fs::directory_iterator(std::string(bin) + "/Plugin"))
            if (!fs::exists(Path("Plugin") + "/" + e.path().filename().string()))
                fs::create_directory_symlink(e.path(), Path("Plugin") + "/" + e.path().filename().string());
        CDBAdapter* db = CDBAdapter::GetInstance();
        CDBStartupHooks hooks;
        hooks.runRepairs = [] { CVelMainBLL::RunDataRepairs(); };
        db->StartUpDatabase(hooks);
        CDBAdapter::DestroyInstance();
    }
    void TearDown() override
    {
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        ShellTest::TearDown();
    }

    // The first shown child window of the parent that matches.
    static CWnd* ShownChild(HWND parent, const std::function<bool(CWnd*)>& match)
    {
        struct Search {
            const std::function<bool(CWnd*)>& match;
            CWnd* found = nullptr;
        } search{match};
        ::EnumChildWindows(parent, [](HWND h, LPARAM lp) {
            auto* s = reinterpret_cast<Search*>(lp);
            CWnd* w = CWnd::FromHandlePermanent(h);
            if (w == nullptr || !::IsWindowVisible(h) || !s->match(w)) return TRUE;
            s->found = w;
            return FALSE;
        }, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    // The shown control of that id below the parent, a window of the class library or not.
    static HWND ShownControl(HWND parent, int id)
    {
        std::pair<int, HWND> search{id, nullptr};
        ::EnumChildWindows(parent, [](HWND h, LPARAM lp) {
            auto* s = reinterpret_cast<std::pair<int, HWND>*>(lp);
            if (::GetDlgCtrlID(h) != s->first || !::IsWindowVisible(h)) return TRUE;
            s->second = h;
            return FALSE;
        }, reinterpret_cast<LPARAM>(&search));
        return search.second;
    }
    // The shown child window of the main window whose class is named so.
    static CWnd* ShownWindow(CVelMainDlg* main, const char* name)
    {
        return ShownChild(main->m_hWnd, [name](CWnd* w) { return std::string(typeid(*w).name()).find(name) != std::string::npos; });
    }
    // The tool bar of the shown plug-in page whose class is named so.
    static CVelToolBar* PageToolBar(CVelMainDlg* main, const char* page)
    {
        CWnd* shown = ShownWindow(main, page);
        if (shown == nullptr) return nullptr;
        return dynamic_cast<CVelToolBar*>(
            ShownChild(shown->m_hWnd, [](CWnd* w) { return dynamic_cast<CVelToolBar*>(w) != nullptr; }));
    }
    // Presses the button of the caption, on the bar or, where the bar is too
    // narrow for it, in the "更多操作" menu.
    void PressTool(CVelToolBar& bar, const wchar_t* caption)
    {
        // The buttons and the menu's arrow take their places when the bar paints.
        bar.Invalidate(FALSE);
        bar.UpdateWindow();
        Pump();
        for (int i = 0; i < bar.GetItemCount(); ++i)
            if (bar.GetItem(i).strCaption == caption && !bar.GetItem(i).rcItem.IsRectEmpty())
                return ClickToolButton(bar, bar.GetItem(i).nID);
        ASSERT_TRUE(bar.IsMoreShown()) << "no button " << CString(caption).ToUtf8();
        EXPECT_TRUE(ChooseMoreTool(*m_answers, bar, caption)) << CString(caption).ToUtf8();
    }
    static CString Scalar(const CString& sql) { return CDBAdapter::GetInstance()->ExecForScalarStr(sql); }
    // The next dialog is the import: its kind is noted (and `during` runs),
    // the fixture is chosen with the browse button and imported, its result
    // box answered.
    void ImportFixtureWhenAsked(const char* file, int& kind, std::function<void()> during = {})
    {
        m_answers->Dialog([this, file, &kind, during](CDialog* d) {
            auto* dlg = dynamic_cast<CDataImport*>(d);
            ASSERT_NE(nullptr, dlg) << "another dialog than the import";
            kind = dlg->m_nKind;
            if (during) during();
            m_answers->File(CString((std::string(VEL_IMPORT_FIXTURES) + "/" + file).c_str()).GetString());
            Click(dlg->GetDlgItem(CDataImport::IDC_BROWSE)->GetSafeHwnd());
            Pump();
            Answer(1);
            Click(dlg->GetDlgItem(CDataImport::IDC_IMPORT)->GetSafeHwnd());
            Pump();
        });
    }

    KeptMainHooks m_keptHooks;
};

TEST_F(OpenerImportTest, EachOpenersButtonOpensTheImportOfItsKind)
{
    // The member import asks for the shop's name first when it has none.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"本店");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"YLYSHOPCODE", L"");
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(nullptr, main);
    struct Case {
        const wchar_t* function; // the page that offers the button
        const char* page;
        const wchar_t* button;
        int kind;
        const char* file; // imported; none: the dialog is cancelled
        const wchar_t* table;
        int added; // rows of the table
        const wchar_t* box;
    };
    const Case cases[] = {
        {L"FHPLB01", "CProdListDlg", L"导入服务", 8, "services.xls", L"T_Prod", 2,
         L"您共处理2条记录,其中：2条增加，0条更新！"},
        {L"FHPLB01", "CProdListDlg", L"导入", 3, nullptr, L"T_Prod", 0, nullptr},
        {L"FHYKKJL", "CCustCardListDlg", L"导入会员卡", 12, "members.xls", L"T_VipCard", 2,
         L"您共处理3条记录,其中：2条增加，0条更新,1条无效，失效卡号见日志文件！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.button).ToUtf8());
        ASSERT_TRUE(main->OpenFunction(c.function, 1));
        CVelToolBar* bar = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (bar = PageToolBar(main, c.page)) != nullptr; })) << c.page << " never showed";
        const CString count = CString(L"SELECT COUNT(*) FROM ") + c.table;
        const int before = CDBAdapter::GetInstance()->ExecForScalarInt(count);
        m_boxTexts.clear();
        int kind = 0;
        m_answers->Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CDataImport*>(d);
            ASSERT_NE(nullptr, dlg) << "another dialog than the import";
            kind = dlg->m_nKind;
            if (c.file == nullptr) {
                Click(dlg->GetDlgItem(IDCANCEL)->GetSafeHwnd());
                return;
            }
            m_answers->File(CString((std::string(VEL_IMPORT_FIXTURES) + "/" + c.file).c_str()).GetString());
            Click(dlg->GetDlgItem(CDataImport::IDC_BROWSE)->GetSafeHwnd());
            Pump();
            Answer(1);
            Click(dlg->GetDlgItem(CDataImport::IDC_IMPORT)->GetSafeHwnd());
            Pump();
        });
        PressTool(*bar, c.button);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(CDBAdapter::GetInstance()->ExecForScalarInt(count) - before, c.added);
        // A cancelled import shows no result box.
        EXPECT_EQ(m_boxTexts.empty() ? CString() : m_boxTexts.back(), CString(c.box ? c.box : L""));
    }
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdName||':'||TypeFlag, ',') FROM (SELECT * FROM T_Prod WHERE ProdName IN "
                     L"('洗车','O’Neil保养') ORDER BY ProdCode)"),
              CString(L"洗车:16,O’Neil保养:16"));
    EXPECT_EQ(Scalar(L"SELECT group_concat(v, ',') FROM (SELECT c.CustName||':'||v.CardNo AS v FROM T_VipCard v JOIN "
                     L"T_Customer c ON c.CustCode=v.CustCode WHERE c.CustName IN ('张三','李四') ORDER BY c.CustName)"),
              CString(L"张三:003100000001,李四:0031A0000002"));
}

TEST_F(OpenerImportTest, TheCategoryEditorsImportButtonOpensTheCategoryImport)
{
    // The product editor's "..." beside the category opens the category
    // editor, whose "导入" sends 5030/101 with kind 13 and then reloads.
    const int kTypeEdit = 4107, kImport = 4101, kList = 4104, kNameColumn = 1;
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(nullptr, main);
    ASSERT_TRUE(main->OpenFunction(L"FXJHP02", 1));
    CWnd* editor = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (editor = ShownWindow(main, "CProdEditExDlg")) != nullptr; }))
        << "the product editor never showed";
    const CString count = L"SELECT COUNT(*) FROM T_ProdType WHERE TypeType=0 AND ProdTypeName IN ('饮料','零食','日用')";
    const int before = CDBAdapter::GetInstance()->ExecForScalarInt(count);
    std::string opened;
    int kind = 0;
    m_answers->Dialog([&](CDialog* types) {
        opened = typeid(*types).name();
        ImportFixtureWhenAsked("categories.xlsx", kind);
        auto* list = dynamic_cast<CVelListCtrl*>(types->GetDlgItem(kList));
        ASSERT_NE(nullptr, list);
        auto listed = [&] {
            int n = 0;
            for (int i = 0; i < list->GetItemCount(); ++i)
                for (const wchar_t* name : {L"饮料", L"零食", L"日用"}) n += list->GetItemText(i, kNameColumn) == name;
            return n;
        };
        const int listedBefore = listed();
        ASSERT_NE(nullptr, types->GetDlgItem(kImport));
        Click(types->GetDlgItem(kImport)->GetSafeHwnd());
        Pump();
        // The editor reloaded its list after the import.
        EXPECT_EQ(listed() - listedBefore, 3);
        types->EndDialog(IDCANCEL);
    });
    ASSERT_NE(nullptr, editor->GetDlgItem(kTypeEdit));
    Click(editor->GetDlgItem(kTypeEdit)->GetSafeHwnd());
    Pump();
    EXPECT_NE(opened.find("CProdTypeEditDlg"), std::string::npos) << opened;
    EXPECT_EQ(kind, 13);
    EXPECT_EQ(CDBAdapter::GetInstance()->ExecForScalarInt(count) - before, 3);
    ASSERT_FALSE(m_boxTexts.empty());
    EXPECT_EQ(m_boxTexts.back(), CString(L"您共处理3条记录！"));
}

// The product editor's number link of a saved product opens its numbers;
// their "导入串号" / "导入卡号" names the product in PRODIMEIIMPORTID, sends
// 5030/101 with kind 9 or 11 and takes the name back after the import.
TEST_F(OpenerImportTest, TheNumbersOfAProductOpenedFromTheListImportTheirSheet)
{
    const int kNumberLink = 4232, kNumberLabel = 4233, kScrollBar = 4297, kNumbersImport = 4203, kNumbersList = 4113, kNumberColumn = 4;
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(nullptr, main);
    CDBAdapter* db = CDBAdapter::GetInstance();
    db->ExecDML(L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID,SalePrice,WholeSalePrice,CurStock,TypeFlag,"
                L"Status,TypeID,SearchCode,Img) VALUES ('PSN','串号手机','6902001','111','',999,0,0,9,'1','121','csj',''),"
                L"('PCD','洗车十次卡','6902002','111','',300,0,0,256,'1','121','xcsck','')");
    struct Case {
        const wchar_t* product;
        const wchar_t* prodID;
        const wchar_t* label;   // beside the editor's numbers link
        const wchar_t* caption; // of the numbers window
        int kind;
        const char* file;
        const wchar_t* stored; // number:password, in number order (a typed apostrophe is stored typographic)
    };
    const Case cases[] = {
        {L"串号手机", L"PSN", L"有效串号：", L"货品串号管理", 9, "serials.xlsx", L"860000000000001:,SN-0002:"},
        {L"洗车十次卡", L"PCD", L"有效卡号：", L"卡号管理", 11, "cards.xls", L"20240001:123456,C-02:a’b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.product).ToUtf8());
        ASSERT_TRUE(main->OpenFunction(L"FHPLB01", 1));
        CWnd* page = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (page = ShownWindow(main, "CProdListDlg")) != nullptr; }));
        CVelListCtrlBase* list = nullptr;
        int row = -1, column = -1;
        ASSERT_TRUE(PumpUntil([&] {
            list = dynamic_cast<CVelListCtrlBase*>(
                ShownChild(page->m_hWnd, [](CWnd* w) { return dynamic_cast<CVelListCtrlBase*>(w) != nullptr; }));
            if (list == nullptr) return false;
            for (int r = 0; r < list->GetItemCount(); ++r)
                for (int col = 0; col < 6; ++col)
                    if (list->GetItemText(r, col) == c.product) {
                        row = r;
                        column = col;
                    }
            return row >= 0;
        })) << "the product list never listed the product";
        // Double-clicked, the product opens in the editor.
        CRect cell;
        ASSERT_TRUE(list->GetSubItemRect(row, column, LVIR_BOUNDS, cell));
        MouseAway();
        DoubleClick(list->m_hWnd, CPoint(cell.left + 10, cell.CenterPoint().y));
        Pump();
        HWND link = nullptr;
        ASSERT_TRUE(PumpUntil([&] {
            CWnd* editor = ShownWindow(main, "CProdEditExDlg");
            link = editor ? ShownControl(editor->m_hWnd, kNumberLink) : nullptr;
            // The editor shows this product (it may still show the one before).
            const HWND label = editor ? ShownControl(editor->m_hWnd, kNumberLabel) : nullptr;
            wchar_t text[32] = {};
            if (label) ::GetWindowText(label, text, 32);
            return link != nullptr && CString(text) == c.label;
        })) << "the editor never showed the product's numbers link";
        // Below the shown part of the page, the link is scrolled to with the scroll bar's track.
        auto inView = [&] {
            CRect lr, pr;
            ::GetWindowRect(link, &lr);
            ::GetWindowRect(::GetParent(link), &pr);
            return pr.top <= lr.top && lr.bottom <= pr.bottom;
        };
        for (int i = 0; i < 5 && !inView(); ++i) {
            const HWND bar = ShownControl(::GetParent(link), kScrollBar);
            ASSERT_NE(nullptr, bar) << "the link is out of sight and the page has no scroll bar";
            CRect br;
            ::GetClientRect(bar, &br);
            Click(bar, POINT{br.Width() / 2, br.bottom - 20});
            Pump();
        }
        ASSERT_TRUE(inView()) << "the numbers link cannot be scrolled to";
        // At the main window's smallest size the link keeps clear of the picture column.
        EXPECT_TRUE(GrabToPng(main->m_hWnd, OutputFolder() + "/import_numbers_editor_" + std::to_string(c.kind) + ".png"));

        CString numbersCaption, during;
        int kind = 0, listed = 0;
        m_boxTexts.clear();
        m_answers->Dialog([&](CDialog* numbers) {
            numbers->GetWindowText(numbersCaption);
            ImportFixtureWhenAsked(c.file, kind, [&] { during = CUtil::GetMemoryValue(L"PRODIMEIIMPORTID"); });
            ASSERT_NE(nullptr, numbers->GetDlgItem(kNumbersImport));
            Click(numbers->GetDlgItem(kNumbersImport)->GetSafeHwnd());
            Pump();
            // The numbers window shows the imported numbers at once.
            auto* shown = dynamic_cast<CVelListCtrl*>(numbers->GetDlgItem(kNumbersList));
            ASSERT_NE(nullptr, shown);
            for (int r = 0; r < shown->GetItemCount(); ++r)
                listed += CString(c.stored).Find(shown->GetItemText(r, kNumberColumn) + L":") >= 0;
            numbers->EndDialog(IDCANCEL);
        });
        Click(link);
        Pump();
        EXPECT_EQ(numbersCaption, CString(c.caption));
        EXPECT_EQ(kind, c.kind);
        // The import knew the product while it ran, and only then.
        EXPECT_EQ(during.Left(during.Find(L'|') + 1), CString(c.prodID) + L"|");
        EXPECT_EQ(CUtil::GetMemoryValue(L"PRODIMEIIMPORTID"), CString());
        EXPECT_EQ(listed, 2);
        EXPECT_EQ(Scalar(CString(L"SELECT group_concat(v, ',') FROM (SELECT IMEINO||':'||IFNULL(IMEIPwd,'') AS v FROM "
                                 L"T_ProdIMEI WHERE ProdID='") + c.prodID + L"' ORDER BY IMEINO)"),
                  CString(c.stored));
        ASSERT_FALSE(m_boxTexts.empty()) << "no result box";
    }
}

// The touch cashier's coupon page, opened from its payment dialog, imports
// a coupon sheet through the main window's import (5030/101, kind 14).
TEST_F(OpenerImportTest, TheTouchCashiersCouponPageImportsACouponSheet)
{
    const int kCode = 2003, kCoupon = 4294, kCouponImport = 4296, kPayClose = 2012, kCheckout = 2124;
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"USETOUCHSCPOS", L"1");
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(nullptr, main);
    CDBAdapter::GetInstance()->ExecDML(
        L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID,SalePrice,WholeSalePrice,CurStock,TypeFlag,Status,"
        L"TypeID,SearchCode,Img) VALUES ('PT','可乐','6903001','111','',3,0,10,1,'1','121','kl','')");
    ASSERT_TRUE(main->OpenFunction(L"FKHXSD03", 1));
    CWnd* pos = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (pos = ShownWindow(main, "CSaleTouchScPosBill")) != nullptr; }))
        << "the touch cashier never showed";
    CWnd* code = pos->GetDlgItem(kCode);
    ASSERT_NE(nullptr, code);
    Click(code->m_hWnd);
    QTest::keyClicks(KeyboardFocus(), "6903001");
    QTest::keyClick(KeyboardFocus(), Qt::Key_Return);
    Pump();

    int kind = 0;
    bool couponsShown = false;
    m_boxTexts.clear();
    m_answers->Dialog([&](CDialog* pay) {
        Click(pay->GetDlgItem(kCoupon)->GetSafeHwnd());
        Pump();
        const HWND coupons = ::FindWindow(nullptr, L"优惠券");
        couponsShown = coupons && ::IsWindowVisible(coupons);
        if (!couponsShown) {
            pay->EndDialog(IDCANCEL);
            return;
        }
        ImportFixtureWhenAsked("coupons.xlsx", kind);
        Click(::GetDlgItem(coupons, kCouponImport));
        Pump();
        Click(::GetDlgItem(coupons, IDCANCEL));
        Click(pay->GetDlgItem(kPayClose)->GetSafeHwnd());
    });
    Click(pos->GetDlgItem(kCheckout)->GetSafeHwnd());
    Pump();
    EXPECT_TRUE(couponsShown) << "the coupon page never showed";
    EXPECT_EQ(kind, 14);
    EXPECT_EQ(Scalar(L"SELECT group_concat(v, ',') FROM (SELECT CouponNo||':'||CAST(Amount AS INT)||':'||"
                     L"IFNULL(StartDate,'')||':'||IFNULL(EndDate,'') AS v FROM T_Coupons ORDER BY CouponNo)"),
              CString(L"Q100:12:2025-01-01:2025-12-31,Q101:50::"));
    ASSERT_FALSE(m_boxTexts.empty()) << "no result box";
    EXPECT_EQ(0, CDBAdapter::GetInstance()->ExecForScalarInt(L"SELECT COUNT(*) FROM T_Sale")) << "the bill was not paid";
}

} // namespace
} // namespace vel::testing
