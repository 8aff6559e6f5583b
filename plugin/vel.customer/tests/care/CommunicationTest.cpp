// Communication records: the operations on T_Communicate with the packets
// they announce, the care centre's log page with its add dialog, and the
// customer card's tab reached through the plug-in's card seam.
#include "CustTestFixture.h"

#include "CustomerBLL.h"
#include "CustomerSeams.h"
#include "VelGetSelData.h"
#include "ExportUi.h"
#include "SpreadsheetFile.h"
#include "VelToolBar.h"
#include "care/CustCareCenterComuAddDlg.h"
#include "care/CustCareCenterComunicateDlg.h"
#include "care/CustCommunicate.h"
#include "cards/CustEditDlg.h"
#include "PartnerCardPage.h"
#include "VelSSTab.h"
#include "UiQt.h"

#include <QTest>
#include <QWindow>
#include <QWidget>

#include <filesystem>

namespace vel::testing {
namespace {

using vel::partnercard::WndText;

class CommunicationTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        CustWindowTest::SetUp();
        Exec(L"DELETE FROM T_Contact");
        Exec(L"DELETE FROM T_Communicate");
        AddCustomer(L"C1", L"甲公司", 0, 0, 0, L"", L"", L"a");
        AddCustomer(L"C2", L"乙店", 0, 0, 0, L"", L"", L"b");
        CDBAdapter::GetInstance()->ExecBound(
            L"INSERT INTO T_Contact(ID,CompanyName,CompanyCode,ContactName,SearchCode,ContactPhone) VALUES (?,?,?,?,'',?)",
            {7, L"甲公司", L"C1", L"王一", L"13900000001"});
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSER", L"小李");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSERNO", L"5");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SHOWALLCUSTOMERCOMUNICATE", L"1");
        SetValue(L"_CLIENT_UPDATE", L"0");
    }
    void TearDown() override
    {
        CExportUi::Reset();
        CustWindowTest::TearDown();
    }
    int CustID(const wchar_t* code) { return Count(CString(L"SELECT ID FROM T_Customer WHERE CustCode='") + code + L"'"); }
    CString Field(const CString& key, const wchar_t* column)
    {
        return CDBAdapter::GetInstance()->ScalarBound(CString(L"SELECT ") + column + L" FROM T_Communicate WHERE FileKey=?",
                                                      {key}, L"<none>");
    }
    // CUSTCOMM packets written since the last call.
    int CommPackets()
    {
        int n = 0;
        for (const std::string& f : Files())
            if (f.find("_CUSTCOMM_") != std::string::npos) {
                ++n;
                std::filesystem::remove(Path("CSDataUp/" + f));
            }
        return n;
    }
    // A record as another machine or an earlier day left it.
    void AddRecord(const wchar_t* key, const wchar_t* code, const wchar_t* name, const wchar_t* content,
                   const wchar_t* date, int status, const wchar_t* contact = L"", int contactID = 0)
    {
        CDBAdapter::GetInstance()->ExecBound(
            L"INSERT INTO T_Communicate(FileKey,CompanyCode,CompanyName,ContactID,ContactName,ContactTel,EmployeeName,"
            L"ComContent,ComDate,ComAfter,Status,CreateDate) VALUES (?,?,?,?,?,'139','老王',?,?,'',?,?)",
            {key, code, name, contactID, contact, content, date, status, date});
    }
    static CString Today() { return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime()); }
    static CString DaysAgo(int n)
    {
        return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime() - COleDateTimeSpan(n, 0, 0, 0));
    }
    void ClickCell(CVelListCtrlBase& list, int row, int col)
    {
        CRect cell;
        ASSERT_TRUE(list.GetSubItemRect(row, col, LVIR_BOUNDS, cell));
        Click(list.GetSafeHwnd(), cell.CenterPoint());
        Pump();
    }
    // Replaces the box's text as an input method commits it.
    void TypeInto(HWND box, const std::wstring& text)
    {
        Click(box);
        Pump();
        KeyPress(box, 'A', false, true);
        KeyPress(box, VK_DELETE);
        if (!text.empty()) CommitInput(text);
        Pump();
    }
    static int RowOf(const CCustComuList& list, const wchar_t* key)
    {
        for (int r = 0; r < list.GetItemCount(); ++r)
            if (list.Text(r, CCustCareCenterComunicateDlg::COL_KEY) == key) return r;
        return -1;
    }
    CCustCareCenterComunicateDlg* OpenLog()
    {
        auto* page = Open<CCustCareCenterComunicateDlg>(L"FKHGTGL");
        if (page) Pump();
        return page;
    }
};

TEST_F(CommunicationTest, TheCardTabsSaveFindsCustomerAndContactAndAnnouncesAfterwards)
{
    CCustomerBLL bll;
    CString msg;
    // A new record: code and contact looked up, the operator from the ini.
    ASSERT_EQ(1, bll.SaveCommunicate(msg, {L"", L"甲公司", L"谈价格", L"2024-05-01", L"回电", L"0", L"王一"}));
    const CString key = Scalar(L"SELECT FileKey FROM T_Communicate");
    ASSERT_FALSE(key.IsEmpty());
    EXPECT_EQ(L"C1", Field(key, L"CompanyCode"));
    EXPECT_EQ(L"7", Field(key, L"ContactID"));
    EXPECT_EQ(L"13900000001", Field(key, L"ContactTel"));
    EXPECT_EQ(L"5", Field(key, L"EmployeeID"));
    EXPECT_EQ(L"小李", Field(key, L"EmployeeName"));
    EXPECT_EQ(Today(), Field(key, L"CreateDate"));
    EXPECT_EQ(1, CommPackets());
    // Edited from the tab: back to pending, other contact unknown.
    Exec(L"UPDATE T_Communicate SET Status=1");
    ASSERT_EQ(1, bll.SaveCommunicate(msg, {key, L"甲公司", L"改了", L"2024-05-02", L"", L"0", L"无名"}));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Communicate"));
    EXPECT_EQ(L"0", Field(key, L"Status"));
    EXPECT_EQ(L"改了", Field(key, L"ComContent"));
    EXPECT_EQ(L"0", Field(key, L"ContactID"));
    EXPECT_EQ(1, CommPackets());
    // A key no row has any more is kept for the new row.
    ASSERT_EQ(1, bll.SaveCommunicate(msg, {L"GONEKEY", L"乙店", L"内容'引号", L"2024-05-03", L"", L"1", L""}));
    EXPECT_EQ(L"C2", Field(L"GONEKEY", L"CompanyCode"));
    EXPECT_EQ(L"内容'引号", Field(L"GONEKEY", L"ComContent"));
    EXPECT_EQ(L"1", Field(L"GONEKEY", L"Status"));
    EXPECT_EQ(1, CommPackets());
    // Applying others' packets: stored, not announced again.
    SetValue(L"_CLIENT_UPDATE", L"1");
    ASSERT_EQ(1, bll.SaveCommunicate(msg, {L"", L"甲公司", L"同步来的", L"2024-05-04", L"", L"0", L""}));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Communicate WHERE ComContent='同步来的'"));
    EXPECT_EQ(0, CommPackets());
    EXPECT_TRUE(msg.IsEmpty()) << msg.ToUtf8();
}

TEST_F(CommunicationTest, ThePacketWaitsForTheCommitAndARollbackAnnouncesNothing)
{
    CCustomerBLL bll;
    CString msg;
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        int packetsInside = -1;
        InTransaction([&] {
            EXPECT_EQ(1, bll.SaveCommunicate(msg, {L"", L"甲公司", L"事务里", L"2024-05-01", L"", L"0", L""}));
            packetsInside = static_cast<int>(Files().size());
            return commit;
        });
        EXPECT_EQ(0, packetsInside);
        EXPECT_EQ(commit ? 1 : 0, CommPackets());
        EXPECT_EQ(commit ? 1 : 0, Count(L"SELECT COUNT(*) FROM T_Communicate"));
    }
}

TEST_F(CommunicationTest, TheAddDialogsSaveKeepsStatusAndRenewsAVanishedKey)
{
    CCustomerBLL bll;
    CString key, msg;
    ASSERT_EQ(1, bll.SaveCommunicateRecord(key, L"甲公司", L"王一", L"139", L"初谈", L"2024-06-01", msg));
    ASSERT_FALSE(key.IsEmpty());
    EXPECT_EQ(L"139", Field(key, L"ContactTel")); // the typed number, not the stored one
    EXPECT_EQ(L"0", Field(key, L"Status"));
    EXPECT_EQ(1, CommPackets());
    Exec(L"UPDATE T_Communicate SET Status=1,ComAfter='跟进'");
    const CString first = key;
    ASSERT_EQ(1, bll.SaveCommunicateRecord(key, L"乙店", L"李二", L"138", L"再谈", L"2024-06-02", msg));
    EXPECT_EQ(first, key);
    EXPECT_EQ(L"1", Field(key, L"Status"));
    EXPECT_EQ(L"跟进", Field(key, L"ComAfter"));
    EXPECT_EQ(L"C2", Field(key, L"CompanyCode"));
    EXPECT_EQ(L"再谈", Field(key, L"ComContent"));
    EXPECT_EQ(1, CommPackets());
    // A key deleted meanwhile: a new record under a new key.
    CString gone = L"DELETEDKEY";
    ASSERT_EQ(1, bll.SaveCommunicateRecord(gone, L"甲公司", L"王一", L"139", L"三谈", L"2024-06-03", msg));
    EXPECT_NE(CString(L"DELETEDKEY"), gone);
    EXPECT_EQ(L"三谈", Field(gone, L"ComContent"));
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_Communicate"));
}

TEST_F(CommunicationTest, TheStatusSwitchSaysWhetherARowChanged)
{
    AddRecord(L"K1", L"C1", L"甲公司", L"谈", L"2024-01-01", 0);
    CCustomerBLL bll;
    EXPECT_TRUE(bll.SetCommunicateStatus(1, L"K1"));
    EXPECT_EQ(L"1", Field(L"K1", L"Status"));
    EXPECT_EQ(1, CommPackets());
    EXPECT_FALSE(bll.SetCommunicateStatus(1, L"NOKEY"));
    EXPECT_EQ(0, CommPackets());
    SetValue(L"_CLIENT_UPDATE", L"1");
    EXPECT_TRUE(bll.SetCommunicateStatus(0, L"K1"));
    EXPECT_EQ(0, CommPackets());
}

TEST_F(CommunicationTest, TheLogsFilterTakesCustomerDatesKeywordAndStatus)
{
    AddRecord(L"K1", L"C1", L"甲公司", L"谈价格", L"2024-03-01", 0);
    AddRecord(L"K2", L"C1", L"甲公司", L"送货", L"2024-03-10", 1);
    AddRecord(L"K3", L"C2", L"乙店", L"价格’特价", L"2024-03-20", 0);
    AddRecord(L"K4", L"C2", L"乙店", L"售后", L"2024-04-01", 1);
    struct Case {
        const char* name;
        int cust;
        const wchar_t *from, *to, *key;
        int status;
        std::vector<std::wstring> keys;
    } cases[] = {
        {"all", 0, L"", L"", L"", -1, {L"K4", L"K3", L"K2", L"K1"}},
        {"customer", CustID(L"C1"), L"", L"", L"", -1, {L"K2", L"K1"}},
        {"dates inclusive", 0, L"2024-03-10", L"2024-03-20", L"", -1, {L"K3", L"K2"}},
        {"pending", 0, L"", L"", L"", 0, {L"K3", L"K1"}},
        {"keyword", 0, L"", L"", L"价格", -1, {L"K3", L"K1"}},
        {"keyword with quote, as stored", 0, L"", L"", L"价格'特", -1, {L"K3"}},
        {"unknown customer", 9999, L"", L"", L"", -1, {L"K4", L"K3", L"K2", L"K1"}},
        {"all together", CustID(L"C2"), L"2024-03-01", L"2024-03-31", L"特价", 0, {L"K3"}},
    };
    CCustomerBLL bll;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::wstring> got;
        for (CppSQLite3Query q = bll.GetCommunicateListFiltered(c.cust, c.from, c.to, c.key, c.status); !q.eof();
             q.nextRow())
            got.push_back(std::wstring(q.getStringField(L"FileKey", L"")));
        // By customer name, then the newest date first.
        EXPECT_EQ(c.keys, got);
    }
    EXPECT_TRUE(bll.GetCommunicateByID(0).eof());
    CppSQLite3Query one = bll.GetCommunicateByID(Count(L"SELECT ID FROM T_Communicate WHERE FileKey='K2'"));
    ASSERT_FALSE(one.eof());
    EXPECT_EQ(CString(L"送货"), CString(one.getStringField(L"ComContent", L"")));
}

TEST_F(CommunicationTest, TheAddDialogRefusesWhatIsMissingAndSavesWhatWasTyped)
{
    auto* page = OpenLog();
    ASSERT_NE(nullptr, page);
    struct Case {
        const char* name;
        std::wstring cust, contact, tel, content;
        const wchar_t* tip;
    } cases[] = {
        {"no customer", L"", L"王一", L"139", L"谈", L"请选择客户！"},
        {"unknown customer", L"无此人", L"王一", L"139", L"谈", L"请选择客户！"},
        {"no contact", L"甲公司", L"", L"139", L"谈", L"请填客户联系人和电话！"},
        {"no telephone", L"甲公司", L"王一", L"", L"谈", L"请填客户联系人和电话！"},
        {"no content", L"甲公司", L"王一", L"139", L"", L"请填沟通内容！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVelToolTips::DestroyInstance();
        bool open = false;
        m_answers->Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CCustCareCenterComuAddDlg*>(d);
            ASSERT_NE(nullptr, dlg);
            TypeInto(dlg->Customer().GetEdit().GetSafeHwnd(), c.cust);
            dlg->Customer().ShowListCtrl(0);
            TypeInto(dlg->Contact().GetSafeHwnd(), c.contact);
            TypeInto(dlg->Tel().GetSafeHwnd(), c.tel);
            TypeInto(dlg->Content().GetSafeHwnd(), c.content);
            Click(dlg->GetDlgItem(CCustCareCenterComuAddDlg::IDC_SAVE)->GetSafeHwnd());
            Pump();
            open = dlg->IsWindowVisible() != FALSE;
            dlg->EndDialog(IDCANCEL);
        });
        page->SendMessage(CVelToolBar::MSG_COMMAND, CCustCareCenterComunicateDlg::TOOL_ADD, 0);
        EXPECT_TRUE(open);
        EXPECT_EQ(CString(c.tip), ToolTipText());
    }
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Communicate"));
    // Typed in full: stored and listed.
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CCustCareCenterComuAddDlg*>(d);
        ASSERT_NE(nullptr, dlg);
        TypeInto(dlg->Customer().GetEdit().GetSafeHwnd(), L"乙店");
        dlg->Customer().ShowListCtrl(0);
        TypeInto(dlg->Contact().GetSafeHwnd(), L"李'二");
        TypeInto(dlg->Tel().GetSafeHwnd(), L"13800000002");
        TypeInto(dlg->Content().GetSafeHwnd(), L"约下周看样");
        // Enter outside the content saves nothing.
        KeyPress(dlg->Tel().GetSafeHwnd(), VK_RETURN);
        Pump();
        EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Communicate"));
        Click(dlg->GetDlgItem(CCustCareCenterComuAddDlg::IDC_SAVE)->GetSafeHwnd());
        Pump();
        // A refused save leaves the dialog open: closed here, and the checks below fail.
        if (dlg->FileKey().IsEmpty()) dlg->EndDialog(IDCANCEL);
    });
    page->SendMessage(CVelToolBar::MSG_COMMAND, CCustCareCenterComunicateDlg::TOOL_ADD, 0);
    ASSERT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Communicate"));
    EXPECT_EQ(L"C2", Scalar(L"SELECT CompanyCode FROM T_Communicate"));
    EXPECT_EQ(L"乙店", Scalar(L"SELECT CompanyName FROM T_Communicate"));
    // Texts are cleaned of quotes as the operations expect.
    EXPECT_EQ(L"李’二", Scalar(L"SELECT ContactName FROM T_Communicate"));
    EXPECT_EQ(L"约下周看样", Scalar(L"SELECT ComContent FROM T_Communicate"));
    EXPECT_EQ(Today(), Scalar(L"SELECT ComDate FROM T_Communicate"));
    EXPECT_EQ(1, CommPackets());
    ASSERT_EQ(1, page->List().GetItemCount());
    EXPECT_EQ(L"乙店", page->List().Text(0, CCustCareCenterComunicateDlg::COL_CUST));
}

// A customer picked from the arrow brings his contact and telephone: his
// first contact's, or, with none, his own name and telephone. What is
// typed afterwards stays.
TEST_F(CommunicationTest, APickedCustomerFillsContactAndTelephone)
{
    Exec(L"UPDATE T_Customer SET Tel='0571-8888' WHERE CustCode='C2'");
    CDBAdapter::GetInstance()->ExecBound(
        L"INSERT INTO T_Contact(ID,CompanyName,CompanyCode,ContactName,SearchCode,ContactPhone) VALUES (?,?,?,?,'',?)",
        {9, L"甲公司", L"C1", L"王二", L"13900000009"});
    CVelGetSelData::m_strArrCust.RemoveAll();
    auto* page = OpenLog();
    ASSERT_NE(nullptr, page);
    const struct {
        const wchar_t* cust;
        const wchar_t* contact;
        const wchar_t* tel;
    } cases[] = {
        {L"甲公司", L"王一", L"13900000001"},
        {L"乙店", L"乙店", L"0571-8888"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.cust).ToUtf8());
        CString contact, tel, typed;
        m_answers->Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CCustCareCenterComuAddDlg*>(d);
            ASSERT_NE(nullptr, dlg);
            PickInSelector(dlg->Customer(), c.cust);
            contact = dlg->Contact().GetWindowStr();
            tel = dlg->Tel().GetWindowStr();
            TypeInto(dlg->Content().GetSafeHwnd(), L"回访");
            typed = dlg->Content().GetWindowStr();
            Click(dlg->GetDlgItem(CCustCareCenterComuAddDlg::IDC_SAVE)->GetSafeHwnd());
            Pump();
            if (dlg->FileKey().IsEmpty()) dlg->EndDialog(IDCANCEL);
        });
        page->SendMessage(CVelToolBar::MSG_COMMAND, CCustCareCenterComunicateDlg::TOOL_ADD, 0);
        EXPECT_EQ(CString(c.contact), contact);
        EXPECT_EQ(CString(c.tel), tel);
        EXPECT_EQ(CString(L"回访"), typed);
    }
    EXPECT_EQ(L"甲公司|王一|13900000001|7;乙店|乙店|0571-8888|0",
              Scalar(L"SELECT group_concat(CompanyName||'|'||ContactName||'|'||ContactTel||'|'||ContactID,';') FROM "
                     L"(SELECT * FROM T_Communicate ORDER BY ID)"));
}

// Typed as a user does, with the keyboard and the mouse: the customer box
// lists what matches the typed text, and the first click into the content
// takes the keyboard there, so what is typed next lands in the content;
// leaving the box with typed text that names no customer fills nothing.
TEST_F(CommunicationTest, TypingACustomerListsHimAndTheFirstClickIntoTheContentTakesTheKeyboard)
{
    CVelGetSelData::m_strArrCust.RemoveAll();
    auto* page = OpenLog();
    ASSERT_NE(nullptr, page);
    const struct {
        const char* name;
        bool imeFirst; // the customer typed through an input method, else by keys
    } cases[] = {{"input method", true}, {"keys", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool listed = false;
        CString listedRow, cust, content, contact;
        m_answers->Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CCustCareCenterComuAddDlg*>(d);
            ASSERT_NE(nullptr, dlg);
            const HWND box = dlg->Customer().GetEdit().GetSafeHwnd();
            // Keys reach the window as the keyboard's do, routed by Qt to its focus.
            QWindow* win = vel::ui::WindowWidget(dlg->GetSafeHwnd())->window()->windowHandle();
            ASSERT_NE(nullptr, win);
            Click(box);
            if (c.imeFirst) CommitInput(L"乙");
            else QTest::keyClick(win, 'b');
            listed = PumpUntil([&] { return dlg->Customer().GetDropWnd().IsWindowVisible() != FALSE; }, 1000);
            CVelListCtrl& grid = dlg->Customer().GetDropWnd().Grid();
            if (grid.GetItemCount() == 1) listedRow = grid.GetItemText(0, 1);
            Click(dlg->Content().GetSafeHwnd());
            QTest::keyClick(win, 'x');
            CommitInput(L"谈价");
            cust = dlg->Customer().GetEdit().GetWindowStr();
            content = dlg->Content().GetWindowStr();
            contact = dlg->Contact().GetWindowStr();
            dlg->EndDialog(IDCANCEL);
        });
        page->SendMessage(CVelToolBar::MSG_COMMAND, CCustCareCenterComunicateDlg::TOOL_ADD, 0);
        EXPECT_TRUE(listed);
        EXPECT_EQ(CString(L"乙店"), listedRow);
        EXPECT_EQ(CString(c.imeFirst ? L"乙" : L"b"), cust);
        EXPECT_EQ(CString(L"x谈价"), content);
        // Typed text that names no customer is no pick: whom to talk to stays unfilled.
        EXPECT_EQ(CString(), contact);
    }
}

TEST_F(CommunicationTest, TheLogListsSwitchesInPlaceEditsAndKeepsThePendingChoice)
{
    AddRecord(L"K1", L"C1", L"甲公司", L"谈价格", DaysAgo(1), 0, L"王一", 7);
    AddRecord(L"K2", L"C2", L"乙店", L"送货", DaysAgo(2), 1);
    AddRecord(L"K3", L"C2", L"乙店", L"太早", DaysAgo(40), 0);
    auto* page = OpenLog();
    ASSERT_NE(nullptr, page);
    CCustComuList& list = page->List();
    // The last 30 days, every status, by customer name.
    ASSERT_EQ(2, list.GetItemCount());
    const int k1 = RowOf(list, L"K1"), k2 = RowOf(list, L"K2");
    ASSERT_EQ(1, k1);
    ASSERT_EQ(0, k2);
    EXPECT_EQ(L"2", list.Text(k1, CCustCareCenterComunicateDlg::COL_NO));
    EXPECT_EQ(L"谈价格\r\n下次沟通时间：" + DaysAgo(1), list.Text(k1, CCustCareCenterComunicateDlg::COL_CONTENT));
    EXPECT_EQ(L"待处理", list.Text(k1, CCustCareCenterComunicateDlg::COL_SWITCH));
    EXPECT_EQ(L"已处理", list.Text(k2, CCustCareCenterComunicateDlg::COL_STATUS));
    // The tree: every customer under "全部客户"; a customer filters the list.
    ASSERT_NE(nullptr, page->Tree().GetRootItem());
    EXPECT_EQ(CString(L"全部客户"), page->Tree().GetItemText(page->Tree().GetRootItem()));
    HTREEITEM second = nullptr;
    for (HTREEITEM h = page->Tree().GetRootItem(); h; h = page->Tree().GetNextSiblingItem(h))
        if (page->Tree().GetItemText(h) == L"乙店") second = h;
    ASSERT_NE(nullptr, second);
    CRect item;
    page->Tree().GetItemRect(second, &item, TRUE);
    Click(page->Tree().GetSafeHwnd(), item.CenterPoint());
    Pump();
    EXPECT_EQ(CustID(L"C2"), page->SelectedCustomer());
    ASSERT_EQ(1, list.GetItemCount());
    EXPECT_EQ(L"K2", list.Text(0, CCustCareCenterComunicateDlg::COL_KEY));
    page->Tree().GetItemRect(page->Tree().GetRootItem(), &item, TRUE);
    Click(page->Tree().GetSafeHwnd(), item.CenterPoint());
    Pump();
    EXPECT_EQ(2, list.GetItemCount());
    // Switching a row changes the stored status and that row's cells only.
    Exec(L"UPDATE T_Communicate SET ComContent='别处改了' WHERE FileKey='K2'");
    ClickCell(list, k1, CCustCareCenterComunicateDlg::COL_SWITCH);
    EXPECT_EQ(L"1", Field(L"K1", L"Status"));
    EXPECT_EQ(L"已处理", list.Text(k1, CCustCareCenterComunicateDlg::COL_STATUS));
    EXPECT_EQ(L"已处理", list.Text(k1, CCustCareCenterComunicateDlg::COL_SWITCH));
    EXPECT_EQ(L"送货\r\n下次沟通时间：" + DaysAgo(2), list.Text(k2, CCustCareCenterComunicateDlg::COL_CONTENT));
    EXPECT_EQ(1, CommPackets());
    ClickCell(list, k1, CCustCareCenterComunicateDlg::COL_SWITCH);
    EXPECT_EQ(L"0", Field(L"K1", L"Status"));
    EXPECT_EQ(L"待处理", list.Text(k1, CCustCareCenterComunicateDlg::COL_STATUS));
    // "只显示待处理": stored for next time, and the list shows pending only.
    Click(page->Pending().GetSafeHwnd());
    Pump();
    EXPECT_EQ(CString(L"0"), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SHOWALLCUSTOMERCOMUNICATE", L""));
    ASSERT_EQ(1, list.GetItemCount());
    EXPECT_EQ(L"K1", list.Text(0, CCustCareCenterComunicateDlg::COL_KEY));
    Picture(page->GetSafeHwnd(), "communication_log.png");
    // "修改" opens the record; what is saved keeps its status.
    Exec(L"UPDATE T_Communicate SET Status=0 WHERE FileKey='K1'");
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CCustCareCenterComuAddDlg*>(d);
        ASSERT_NE(nullptr, dlg);
        CString cust;
        dlg->Customer().GetWindowTextW(cust);
        EXPECT_EQ(CString(L"甲公司"), cust);
        EXPECT_EQ(CString(L"王一"), dlg->Contact().GetWindowStr());
        EXPECT_EQ(CString(L"139"), dlg->Tel().GetWindowStr());
        Picture(dlg->GetSafeHwnd(), "communication_add.png");
        TypeInto(dlg->Content().GetSafeHwnd(), L"谈成了");
        Click(dlg->GetDlgItem(CCustCareCenterComuAddDlg::IDC_SAVE)->GetSafeHwnd());
        Pump();
        // A refused save leaves the dialog open: closed here, and the checks below fail.
        if (dlg->FileKey().IsEmpty()) dlg->EndDialog(IDCANCEL);
    });
    ClickCell(list, 0, CCustCareCenterComunicateDlg::COL_EDIT);
    EXPECT_EQ(L"谈成了", Field(L"K1", L"ComContent"));
    EXPECT_EQ(L"0", Field(L"K1", L"Status"));
    EXPECT_EQ(3, Count(L"SELECT COUNT(*) FROM T_Communicate"));
    // Opened again, the page remembers the choice.
    page->DestroyWindow();
    Pump();
    page = OpenLog();
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(1, page->Pending().GetCheck());
    EXPECT_EQ(1, page->List().GetItemCount());
}

TEST_F(CommunicationTest, TheExportHoldsEveryStatusAndIsLogged)
{
    AddRecord(L"K1", L"C1", L"甲公司", L"谈价格", DaysAgo(1), 0);
    AddRecord(L"K2", L"C2", L"乙店", L"送货", DaysAgo(2), 1);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SHOWALLCUSTOMERCOMUNICATE", L"0");
    std::vector<CString> opened;
    CExportUi::saveDialog = [this](const CString& def, const CString&, const CString&, CString& path) {
        path = Folder() + L"/" + def;
        return 1;
    };
    CExportUi::shellOpen = [&](const CString& path) -> INT_PTR {
        opened.push_back(path);
        return 42;
    };
    auto* page = OpenLog();
    ASSERT_NE(nullptr, page);
    ASSERT_EQ(1, page->List().GetItemCount());
    page->SendMessage(CVelToolBar::MSG_COMMAND, CCustCareCenterComunicateDlg::TOOL_EXPORT, 0);
    ASSERT_EQ(1u, opened.size());
    EXPECT_GE(opened[0].Find(L"客户沟通记录__从" + DaysAgo(30) + L"至" + Today()), 0) << opened[0].ToUtf8();
    vel::office::Book book;
    ASSERT_TRUE(vel::office::ReadBook(vel::NativePath(opened[0]), book));
    ASSERT_FALSE(book.sheets.empty());
    const vel::office::Sheet& s = book.sheets[0];
    const std::vector<std::wstring> heads = {L"沟通日期", L"客户公司", L"联系人", L"电话", L"沟通内容", L"业务员", L"下次沟通时间"};
    for (size_t i = 0; i < heads.size(); ++i) {
        ASSERT_NE(nullptr, s.At(1, static_cast<int>(i) + 1)) << i;
        EXPECT_EQ(heads[i], s.At(1, static_cast<int>(i) + 1)->text) << i;
    }
    std::vector<std::wstring> customers;
    for (int r = 2; s.At(r, 2); ++r) customers.push_back(s.At(r, 2)->text);
    EXPECT_EQ((std::vector<std::wstring>{L"乙店", L"甲公司"}), customers);
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='沟通管理' AND OperateType='导出'"));
    // Nothing in the dates: a tip, no file and no log row.
    page->From().SetTime(COleDateTime(2020, 1, 1, 0, 0, 0));
    page->To().SetTime(COleDateTime(2020, 1, 2, 0, 0, 0));
    opened.clear();
    page->SendMessage(CVelToolBar::MSG_COMMAND, CCustCareCenterComunicateDlg::TOOL_EXPORT, 0);
    EXPECT_EQ(CString(L"没有需要导出的数据！"), ToolTipText());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='沟通管理' AND OperateType='导出'"));
}

class CommunicationTabTest : public CommunicationTest {
protected:
    void SetUp() override
    {
        CommunicationTest::SetUp();
        vel::customer::InstallCustomerSeams();
    }
    CCustEditDlg* OpenCard(const wchar_t* name, const wchar_t* code)
    {
        auto* card = Open<CCustEditDlg>(L"FKHGLXZ01");
        if (!card) return nullptr;
        card->OnHostCommand(101, reinterpret_cast<INT_PTR>(L"FKHGLXZ01"), reinterpret_cast<INT_PTR>(L"Modify"),
                            reinterpret_cast<INT_PTR>(name), reinterpret_cast<INT_PTR>(code));
        Pump();
        return card;
    }
    CCustCommunicate* TabOf(CCustEditDlg* card)
    {
        auto* tab = dynamic_cast<CCustCommunicate*>(card->CommPage());
        EXPECT_NE(nullptr, tab);
        if (!tab) return nullptr;
        // The tab is chosen with the mouse, as a user does.
        CVelSSTab& tabs = card->Tabs();
        for (int i = 0; i < tabs.GetItemCount(); ++i)
            if (tabs.GetItem(i).strName == L"记沟通" && !tabs.GetItem(i).rcItem.IsRectEmpty()) {
                Click(tabs.GetSafeHwnd(), tabs.GetItem(i).rcItem.CenterPoint());
                Pump();
            }
        // A tab beyond the strip's width is reached through its menu.
        if (tabs.GetCurrentWndName() != L"记沟通") tabs.SetCurrentWnd(L"记沟通");
        Pump();
        EXPECT_EQ(CString(L"记沟通"), tabs.GetCurrentWndName());
        return tab;
    }
};

TEST_F(CommunicationTabTest, TheCardsTabListsAddsSwitchesAndEditsTheCustomersRecords)
{
    // A record of another customer naming this one's contact belongs here too.
    AddRecord(L"K9", L"C2", L"乙店", L"转告甲", L"2024-01-05", 0, L"王一", 7);
    auto* card = OpenCard(L"甲公司", L"C1");
    ASSERT_NE(nullptr, card);
    CCustCommunicate* tab = TabOf(card);
    ASSERT_NE(nullptr, tab);
    EXPECT_EQ(CString(L"甲公司"), tab->CustName());
    ASSERT_EQ(1, tab->List().GetItemCount());
    EXPECT_EQ(CString(L"转告甲"), tab->List().GetItemText(0, CCustCommunicate::COL_CONTENT));
    // Added as a user types it.
    TypeInto(tab->Contact().GetEdit().GetSafeHwnd(), L"王一");
    tab->Contact().ShowListCtrl(0);
    TypeInto(tab->Content().GetSafeHwnd(), L"电话回访");
    Click(tab->GetDlgItem(CCustCommunicate::IDC_ADD)->GetSafeHwnd());
    Pump();
    ASSERT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Communicate WHERE ComContent='电话回访'"));
    EXPECT_EQ(L"C1", Scalar(L"SELECT CompanyCode FROM T_Communicate WHERE ComContent='电话回访'"));
    EXPECT_EQ(L"13900000001", Scalar(L"SELECT ContactTel FROM T_Communicate WHERE ComContent='电话回访'"));
    EXPECT_EQ(1, CommPackets());
    ASSERT_EQ(2, tab->List().GetItemCount());
    EXPECT_EQ(CString(), tab->Content().GetWindowStr());
    Picture(tab->GetSafeHwnd(), "communication_tab.png");
    // Set done in place, then edited: back to pending.
    int row = tab->List().GetItemText(0, CCustCommunicate::COL_CONTENT) == L"电话回访" ? 0 : 1;
    const CString key = tab->List().GetItemText(row, CCustCommunicate::COL_ID);
    ClickCell(tab->List(), row, CCustCommunicate::COL_CHANGE);
    EXPECT_EQ(L"1", Field(key, L"Status"));
    EXPECT_EQ(CString(L"设为待处理"), tab->List().GetItemText(row, CCustCommunicate::COL_CHANGE));
    ClickCell(tab->List(), row, CCustCommunicate::COL_MODIFY);
    EXPECT_EQ(key, tab->EditedKey());
    EXPECT_EQ(CString(L"保存"), WndText(tab->GetDlgItem(CCustCommunicate::IDC_ADD)));
    TypeInto(tab->Content().GetSafeHwnd(), L"回访改期");
    Click(tab->GetDlgItem(CCustCommunicate::IDC_ADD)->GetSafeHwnd());
    Pump();
    EXPECT_EQ(L"回访改期", Field(key, L"ComContent"));
    EXPECT_EQ(L"0", Field(key, L"Status"));
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_Communicate"));
    EXPECT_EQ(CString(L"添加"), WndText(tab->GetDlgItem(CCustCommunicate::IDC_ADD)));
    // "沟通管理" asks the host for the log page.
    m_host.commands.clear();
    Click(tab->GetDlgItem(CCustCommunicate::IDC_MANAGE)->GetSafeHwnd());
    Pump();
    ASSERT_EQ(1u, m_host.Of(101).size());
    EXPECT_EQ(L"FKHGTGL", m_host.Of(101)[0].texts[0]);
}

TEST_F(CommunicationTabTest, TheTabNeedsItsPrivilegeAndContent)
{
    auto* card = OpenCard(L"甲公司", L"C1");
    ASSERT_NE(nullptr, card);
    CCustCommunicate* tab = TabOf(card);
    ASSERT_NE(nullptr, tab);
    struct Case {
        const char* name;
        const wchar_t* privilege;
        std::wstring content;
        const wchar_t* tip;
        int stored;
    } cases[] = {
        {"no privilege", L"010101", L"谈", L"您没有权限，请联系管理员！", 0},
        {"no content", L"010108", L"", L"请输入内容！", 0},
        {"allowed", L"010108", L"谈", nullptr, 1},
    };
    SetValue(L"_ISADMIN", L"0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec(L"DELETE FROM T_User_Privilege");
        Exec(CString(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'") + c.privilege + L"')");
        CVelToolTips::DestroyInstance();
        TypeInto(tab->Content().GetSafeHwnd(), c.content);
        Click(tab->GetDlgItem(CCustCommunicate::IDC_ADD)->GetSafeHwnd());
        Pump();
        if (c.tip) EXPECT_EQ(CString(c.tip), ToolTipText());
        EXPECT_EQ(c.stored, Count(L"SELECT COUNT(*) FROM T_Communicate"));
    }
}

TEST_F(CommunicationTabTest, ANewCustomerIsSavedBeforeItsFirstRecord)
{
    auto* card = Open<CCustEditDlg>(L"FKHGLXZ01");
    ASSERT_NE(nullptr, card);
    CCustCommunicate* tab = TabOf(card);
    ASSERT_NE(nullptr, tab);
    TypeInto(card->GetDlgItem(CCustEditDlg::IDC_NAME)->GetSafeHwnd(), L"丙新客");
    tab->SetCustName(L"丙新客");
    TypeInto(tab->Content().GetSafeHwnd(), L"第一次来店");
    Click(tab->GetDlgItem(CCustCommunicate::IDC_ADD)->GetSafeHwnd());
    Pump();
    const CString code = Scalar(L"SELECT CustCode FROM T_Customer WHERE CustName='丙新客'");
    ASSERT_FALSE(code.IsEmpty());
    EXPECT_EQ(code, Scalar(L"SELECT CompanyCode FROM T_Communicate WHERE ComContent='第一次来店'"));
}

} // namespace
} // namespace vel::testing
