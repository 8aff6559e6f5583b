// The call list and the add-contact dialog, used as a shop's user would.
#include "ShellFixture.h"

#include "AddContactDlg.h"
#include "CallListDlg.h"
#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "NewCallDlg.h"
#include "StandInPhoneBox.h"
#include "ShellUi.h"

#include <functional>

namespace vel::testing {
namespace {

// Runs the call list, the add-contact dialog and the pop-up of an incoming call from an open main
// window, and checks what they leave in the database. The fixture points the customer and supplier
// card functions at the test plug-in, so an opened card shows up as a command in m_state.commands.
// A dialog's script is queued with m_answers->Dialog before the action that opens the dialog, and
// runs inside it; values of its controls are therefore copied out there. Afterwards Count and Text
// read the tables, and ShownToolTips holds the messages shown.
class CallWindows : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        AddTestFunctions();
        OpenMainWindow();
        // Keeps this timer of the main window from firing while a test pumps messages.
        m_dlg->KillTimer(3);
        // The customer and supplier cards come from the test plug-in here.
        CDBAdapter* db = CDBAdapter::GetInstance();
        for (const wchar_t* code : {L"FKHGLXZ01", L"FXJGYS01"}) {
            CString sql;
            sql.Format(L"delete from S_Func where FuncCode='%s'", code);
            // Deleting first leaves one row for the code, whether or not one was there before.
            db->ExecDML(sql);
            sql.Format(L"INSERT INTO S_Func (FuncName, FuncCode, AppDllCode, PrivCode, FuncType, FuncStyle, ParentCode, "
                       L"Status, SortID) VALUES ('卡片', '%s', 'VELTEST', '', 2, 0, 'FKHGL01', 1, 9100)",
                       code);
            db->ExecDML(sql);
        }
        // The main window was opened before these rows changed, so its function menu is loaded
        // again.
        m_dlg->RefreshFuncMenu(TRUE);
    }
    // Gives -1 for no row or a NULL, which keeps a failed lookup apart from a true count of 0.
    int Count(const CString& sql)
    {
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
        return q.eof() ? -1 : q.getIntField(0, -1);
    }
    CString Text(const CString& sql)
    {
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
        return q.eof() ? CString(L"<none>") : CString(q.getStringField(0, L""));
    }
    // Runs the add-contact dialog from message 5030 with what the action does in it.
    void AddContactWith(std::function<void(CAddContactDlg*)> fill)
    {
        // The script is captured by value because it is stored and run later, when the message
        // below opens the dialog.
        m_answers->Dialog([fill](CDialog* d) { fill(static_cast<CAddContactDlg*>(d)); });
        m_dlg->SendMessage(WM_VEL_OPENFUNCMSG, 103, 0);
    }
    static void SelectGroup(CAddContactDlg* d, const wchar_t* group)
    {
        // FindStringExact gives -1 for an unknown group, which clears the selection.
        d->GroupList().SetCurSel(d->GroupList().FindStringExact(-1, group));
        // SetCurSel sends no notification of its own, so the change a user's choice would report
        // is sent by hand; the dialog's company list depends on it.
        d->SendMessage(WM_COMMAND, MAKEWPARAM(CAddContactDlg::IDC_GROUP, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(d->GroupList().GetSafeHwnd()));
    }
};

TEST_F(CallWindows, CallListTabsShowMissedAnsweredAndAllAndClearEmptiesIt)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    // Two missed calls and one answered, at different times, so that each tab has its own count
    // and the order can be checked. The first number belongs to a contact that already exists.
    db->ExecDML(L"insert into T_CallList(Tel,CallType,CallTime) values('13800138000','未接','2026-12-01 09:00:00')");
    db->ExecDML(L"insert into T_CallList(Tel,CallType,CallTime) values('13911112222','已接','2026-12-01 10:00:00')");
    db->ExecDML(L"insert into T_CallList(Tel,CallType,CallTime) values('13911113333','未接','2026-12-01 11:00:00')");
    m_dlg->SendMessage(WM_COMMAND, IDC_MAIN_CALLLIST, 0);
    CCallListDlg* list = m_dlg->m_pCallListDlg;
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(list->IsWindowVisible());
    // Above the call-record button: 90 to the left of it and 390 above, 255 by 385.
    CRect button, placed;
    m_dlg->GetDlgItem(IDC_MAIN_CALLLIST)->GetWindowRect(&button);
    list->GetWindowRect(&placed);
    // For a button whose corner is at 500, 700 the list covers 410 to 665 across and 310 to 695
    // down, ending 5 above the button.
    EXPECT_EQ(CRect(button.left - 90, button.top - 390, button.left - 90 + 255, button.top - 390 + 385), placed);
    // The list opens on the missed calls, so two of the three rows show.
    EXPECT_EQ(1, list->Tab(CCallListDlg::IDC_TAB_MISSED).GetCheck());
    ASSERT_EQ(2, list->List().GetRecordCount());
    // Newest first; the known contact 王小明 has a company: the details link.
    EXPECT_EQ(CString(L"13911113333"), list->List().GetRecord(0)->strTel);
    // Kind 1 is the add-contact link, given to a number that no contact has; kind 3 below is the
    // details link.
    EXPECT_EQ(1, list->List().GetRecord(0)->nLinkType);
    EXPECT_EQ(CString(L"王小明"), list->List().GetRecord(1)->strContactName);
    EXPECT_EQ(3, list->List().GetRecord(1)->nLinkType);
    GrabToPng(list->GetSafeHwnd(), OutputFolder() + "/call_list.png");

    Click(list->Tab(CCallListDlg::IDC_TAB_ANSWERED).GetSafeHwnd());
    EXPECT_EQ(CString(L"已接"), list->Filter());
    ASSERT_EQ(1, list->List().GetRecordCount());
    EXPECT_EQ(CString(L"13911112222"), list->List().GetRecord(0)->strTel);
    Click(list->Tab(CCallListDlg::IDC_TAB_ALL).GetSafeHwnd());
    // An empty filter stands for calls of every type.
    EXPECT_EQ(CString(), list->Filter());
    EXPECT_EQ(3, list->List().GetRecordCount());

    list->SendMessage(WM_COMMAND, CCallListDlg::IDC_CLEAR, 0);
    EXPECT_EQ(0, list->List().GetRecordCount());
    // Clearing removes the stored calls too, not just the rows on view, and it does so from the
    // tab of all calls.
    EXPECT_EQ(0, Count(L"select count(*) from T_CallList"));

    // Opening it again makes a new list (5030 sub-code 104 is the same command).
    m_dlg->SendMessage(WM_VEL_OPENFUNCMSG, 104, 0);
    EXPECT_NE(nullptr, m_dlg->m_pCallListDlg);
}

TEST_F(CallWindows, AddContactLinkOfTheListRunsTheDialogWithTheNumber)
{
    CDBAdapter::GetInstance()->ExecDML(
        L"insert into T_CallList(Tel,CallType,CallTime) values('13700007777','未接','2026-12-02 08:00:00')");
    m_dlg->SendMessage(WM_COMMAND, IDC_MAIN_CALLLIST, 0);
    CCallListDlg* list = m_dlg->m_pCallListDlg;
    ASSERT_NE(nullptr, list);
    // Asserted because the row's pointer is used further down.
    ASSERT_EQ(1, list->List().GetRecordCount());
    CString seenTel, seenName;
    // Cancelled after reading, so this test adds no contact.
    m_answers->Dialog([&](CDialog* d) {
        auto* add = static_cast<CAddContactDlg*>(d);
        add->TelEdit().GetWindowText(seenTel);
        add->NameEdit().GetWindowText(seenName);
        add->EndDialog(IDCANCEL);
    });
    // The list reports its add-contact link by the row's link kind.
    tagCallListItemInfo* row = list->List().GetRecord(0);
    // Sent straight to the list dialog in place of a mouse click, with the row itself as LPARAM.
    list->SendMessage(CCallListDlg::MSG_ROW_ACTION, static_cast<WPARAM>(row->nLinkType), reinterpret_cast<LPARAM>(row));
    EXPECT_EQ(CString(L"13700007777"), seenTel);
    // The number is filled in from the call, while the name stays empty because nobody is known
    // under it.
    EXPECT_EQ(CString(), seenName);
    // Following the link also hides the call list.
    EXPECT_FALSE(list->IsWindowVisible());
}

TEST_F(CallWindows, AddContactRefusesMissingFieldsInOrder)
{
    // Each case lacks one field; a number of blanks counts as missing. The group is left as the
    // dialog presets it.
    struct Case {
        const wchar_t* tel;
        const wchar_t* name;
        const wchar_t* tip;
    } cases[] = {
        {L"", L"张三", L"电话不能为空！"},
        {L"  ", L"张三", L"电话不能为空！"},
        {L"13600001111", L"", L"联系人不能为空！"},
    };
    for (const Case& c : cases) {
        AddContactWith([&](CAddContactDlg* d) {
            d->TelEdit().SetWindowText(c.tel);
            d->NameEdit().SetWindowText(c.name);
            d->OnSave();
            // A refused save must leave the dialog open for correction, which is why the script
            // has to end it itself.
            EXPECT_TRUE(d->IsWindowVisible());
            d->EndDialog(IDCANCEL);
        });
        ASSERT_FALSE(vel::client::ShownToolTips().empty());
        // Messages pile up over the cases, so the newest one is compared.
        EXPECT_EQ(CString(c.tip), vel::client::ShownToolTips().back());
    }
    AddContactWith([&](CAddContactDlg* d) {
        d->TelEdit().SetWindowText(L"13600001111");
        d->NameEdit().SetWindowText(L"张三");
        // Takes away the preset group, so that the group is the one thing missing.
        d->GroupList().SetCurSel(-1);
        d->OnSave();
        d->EndDialog(IDCANCEL);
    });
    EXPECT_EQ(CString(L"请选择联系人分组！"), vel::client::ShownToolTips().back());
    // The last two attempts used this number; neither may have stored anything.
    EXPECT_EQ(0, Count(L"select count(*) from T_Contact where ContactPhone='13600001111'"));
}

TEST_F(CallWindows, SupplierContactIsStoredInItsGroup)
{
    // CustType 2 puts this company among those offered for the supplier group.
    CDBAdapter::GetInstance()->ExecDML(
        L"insert into T_Customer(CustType,CustCode,CustName,SearchCode) values(2,'S001','华北纸业','HBZY')");
    int companies = 0;
    AddContactWith([&](CAddContactDlg* d) {
        d->TelEdit().SetWindowText(L"13600002222");
        d->NameEdit().SetWindowText(L"李四");
        // Has to come before the count and the choice of a company, since the companies offered
        // follow the group.
        SelectGroup(d, L"供应商");
        companies = d->CompanyList().GetCount();
        d->CompanyList().SetCurSel(d->CompanyList().FindStringExact(-1, L"华北纸业"));
        // A successful save closes the dialog, so no EndDialog is needed here.
        Click(d->GetDlgItem(CAddContactDlg::IDC_SAVE)->GetSafeHwnd());
    });
    // "新增供应商" and the one supplier; the customer Dorvane is not offered.
    EXPECT_EQ(2, companies);
    EXPECT_EQ(CString(L"华北纸业"), Text(L"select CompanyName from T_Contact where ContactPhone='13600002222'"));
    // The code is never typed in; it is taken from the company chosen in the list.
    EXPECT_EQ(CString(L"S001"), Text(L"select CompanyCode from T_Contact where ContactPhone='13600002222'"));
    // The supplier card opened with the number, the company and the name.
    ASSERT_FALSE(m_state.commands.empty());
    const TestPluginCommand& open = m_state.commands.back();
    EXPECT_EQ(L"FXJGYS01", open.code);
    EXPECT_EQ(101, open.cmd);
    EXPECT_EQ(L"华北纸业", open.text3);
    // The group is kept in a table of its own, tied to the contact by its ID.
    EXPECT_EQ(CString(L"供应商"), Text(L"select g.BaseTypeName from T_ContactGroup g join T_Contact c on c.ID=g.ContactID "
                                        L"where c.ContactPhone='13600002222'"));
}

TEST_F(CallWindows, AddContactUpdatesOnlyTheContactWithThatVeryNumber)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    // Another partner's contact whose number contains the caller's.
    db->ExecDML(L"insert into T_Contact(ContactName,ContactPhone,CompanyName) values('赵六','013800001234','别家')");
    // The stored 013800001234 contains 13800001234, so a search for part of a number would hit 赵六
    // and overwrite him.
    AddContactWith([&](CAddContactDlg* d) {
        d->TelEdit().SetWindowText(L"13800001234");
        d->NameEdit().SetWindowText(L"钱七");
        d->OnSave();
    });
    EXPECT_EQ(CString(L"赵六"), Text(L"select ContactName from T_Contact where ContactPhone='013800001234'"));
    EXPECT_EQ(CString(L"别家"), Text(L"select CompanyName from T_Contact where ContactPhone='013800001234'"));
    // The number had no exact match, so a new contact was added beside the old one.
    EXPECT_EQ(CString(L"钱七"), Text(L"select ContactName from T_Contact where ContactPhone='13800001234'"));

    // The same number again updates that contact, it adds no second one.
    AddContactWith([&](CAddContactDlg* d) {
        d->TelEdit().SetWindowText(L"13800001234");
        d->NameEdit().SetWindowText(L"钱七七");
        d->OnSave();
    });
    // Two saves under one number leave one row, which carries the later name.
    EXPECT_EQ(1, Count(L"select count(*) from T_Contact where ContactPhone='13800001234'"));
    EXPECT_EQ(CString(L"钱七七"), Text(L"select ContactName from T_Contact where ContactPhone='13800001234'"));
}

TEST_F(CallWindows, PopUpOpensTheCallersCardOrAddsHimAsAContact)
{
    StandInPhoneBox box;
    ASSERT_EQ(1, m_dlg->OpenPhoneBox());
    // The seeded contact of the customer Dorvane: the detail button opens the customer card.
    box.Inject(0, 4, "13800138000");
    // Read without pumping in between: the pop-up is there once Inject returns.
    CNewCallDlg* popup = m_dlg->m_pNewCallDlg;
    ASSERT_NE(nullptr, popup);
    popup->NoteEdit().SetWindowText(L"询问发票");
    // A click goes to a place on the screen, so the window has to be at rest first.
    ASSERT_TRUE(PumpUntilSettled(popup->GetSafeHwnd()));
    Click(popup->Button(CNewCallDlg::IDC_DETAIL).GetSafeHwnd());
    ASSERT_FALSE(m_state.commands.empty());
    EXPECT_EQ(L"FKHGLXZ01", m_state.commands.back().code);
    EXPECT_EQ(101, m_state.commands.back().cmd);
    EXPECT_EQ(L"Dorvane", m_state.commands.back().text3);
    // Opening the card puts the pop-up away.
    EXPECT_FALSE(popup->IsWindowVisible());
    // The note typed into the pop-up is stored under the caller's number without a separate save.
    EXPECT_EQ(1, Count(L"select count(*) from T_Communicate where ContactTel='13800138000' and ComContent='询问发票'"));
    // Using the detail button makes the call count as answered, not missed.
    EXPECT_EQ(1, Count(L"select count(*) from T_CallList where Tel='13800138000' and CallType='已接'"));

    // An unknown caller: the add button runs the add-contact dialog with his
    // number and the note, which is stored with the new contact.
    box.Inject(0, 4, "13500135000");
    // Fetched again, since the second call may have a pop-up of its own.
    popup = m_dlg->m_pNewCallDlg;
    ASSERT_NE(nullptr, popup);
    popup->NoteEdit().SetWindowText(L"想订做招牌");
    ASSERT_TRUE(PumpUntilSettled(popup->GetSafeHwnd()));
    CString tel, name;
    // Queued before the click on the add button, which runs the dialog. The number and name are
    // read before the script types its own name.
    m_answers->Dialog([&](CDialog* d) {
        auto* add = static_cast<CAddContactDlg*>(d);
        add->TelEdit().GetWindowText(tel);
        add->NameEdit().GetWindowText(name);
        add->NameEdit().SetWindowText(L"周老板");
        add->OnSave();
    });
    Click(popup->Button(CNewCallDlg::IDC_ADD).GetSafeHwnd());
    EXPECT_EQ(CString(L"13500135000"), tel);
    EXPECT_EQ(CString(), name);
    EXPECT_EQ(CString(L"周老板"), Text(L"select ContactName from T_Contact where ContactPhone='13500135000'"));
    // The note was typed into the pop-up, not into the dialog, and still ends up with the new
    // contact's number.
    EXPECT_EQ(CString(L"想订做招牌"), Text(L"select ComContent from T_Communicate where ContactTel='13500135000'"));
    // The script chose no group, so this is the one the dialog presets.
    EXPECT_EQ(CString(L"客户"), Text(L"select g.BaseTypeName from T_ContactGroup g join T_Contact c on c.ID=g.ContactID "
                                      L"where c.ContactPhone='13500135000'"));
    EXPECT_FALSE(popup->IsWindowVisible());
}

} // namespace
} // namespace vel::testing
