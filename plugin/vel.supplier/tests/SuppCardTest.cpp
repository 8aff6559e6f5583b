// The supplier card driven as a user: a new supplier typed and saved with
// its photo, renaming, the save's privileges, host command 101, the
// navigator, the tool bar, the money links and the finance tab's switch.
#include "SuppCardFixture.h"

#include "VelImage.h"
#include "VelImageMgr.h"
#include "VelPictureDlg.h"
#include "cards/SuppEditFinanceDlg.h"
#include "cards/SupplierContact.h"
#include "cards/SupplierLevelSet.h"

namespace vel::testing {
namespace {

// Drives one supplier card at a time through synthesized typing, clicks and window messages, then
// compares what it shows with what it left behind: table rows, picture files, packets and commands
// to the host. Suppliers are seeded before a card is opened on them, and an answer to a dialog or
// question is queued in m_answers before the click that raises it. The fixture's host and main
// window recorders gather messages across a whole test, so some tests clear them just before the
// action they measure. Tests that loop over cases reset the rows they use and destroy the card, so
// that each round starts from known data.
TEST_F(SuppCardTest, ANewSupplierIsStoredAsTypedWithItsContactPhotoAndPackets)
{
    // LevelType 2 marks a supplier category and 1 a customer category. Only 原料商 may therefore
    // reach the selector, and 批发客户 is there to prove that the other type is filtered out.
    Exec(L"INSERT INTO T_VipLevelSet(LevelType,LevelName,SearchCode) VALUES (2,'原料商','YLS'),(1,'批发客户','PFKH')");
    CSuppEditDlg* card = OpenCard();
    ASSERT_NE(nullptr, card);
    // The category a new card starts with is not one of the rows inserted above, so the card
    // supplies it without being told.
    EXPECT_EQ(CString(L"普通供应商"), card->Text(CSuppEditDlg::IDC_CATEGORY));
    CardPicture(card, "supplier_card_contacts.png");
    TypeInto(card->GetDlgItem(CSuppEditDlg::IDC_NAME), L"华南五金");
    TypeInto(card->GetDlgItem(CSuppEditDlg::IDC_CODE), L"GY-07");
    TypeInto(card->GetDlgItem(CSuppEditDlg::IDC_ADDR), L"佛山市南海区1号");
    TypeInto(card->GetDlgItem(CSuppEditDlg::IDC_POST), L"528200");
    TypeInto(card->GetDlgItem(CSuppEditDlg::IDC_TEL), L"0757-8888");
    TypeInto(card->GetDlgItem(CSuppEditDlg::IDC_MOBILE), L"13900001111");
    TypeInto(card->GetDlgItem(CSuppEditDlg::IDC_QQ), L"5566");
    TypeInto(card->GetDlgItem(CSuppEditDlg::IDC_REMARK), L"月结");
    // Only supplier categories are offered.
    EXPECT_EQ(2, card->Category().GetItemCount());
    card->Category().SetSelItemWithSelOK(L"原料商", 0);
    // The picture chooser stores the picked file under a title of its own.
    MakeJpeg("userPicFolder/T20261215.jpg");
    // The answer is registered before the click because it runs while the chooser is open. It
    // plays the user's part by setting the path and closing with IDOK.
    m_answers->Dialog([](CDialog* d) {
        auto* pic = dynamic_cast<CVelPictureDlg*>(d);
        ASSERT_NE(nullptr, pic);
        pic->m_strPath = L"\\userPicFolder\\T20261215.jpg";
        d->EndDialog(IDOK);
    });
    Click(card->GetDlgItem(CSuppEditDlg::IDC_LOCAL_PHOTO)->GetSafeHwnd());
    Pump();
    // Until the save the card refers to the picked file under its own title; the supplier has no
    // code yet that could name it.
    EXPECT_EQ(CString(L"\\userPicFolder\\T20261215.jpg"), card->PhotoPath());
    ClickTool(card, CSuppEditDlg::TB_SAVE);

    // The code is made by the save, not typed: GY-07 went into the card's number field. It is read
    // back here because file names, packets and the navigator are checked against it.
    const CString code = Sup(L"CustCode", L"华南五金");
    // This has to stop the test, because searching for an empty string succeeds in any file name
    // and the packet check below would then prove nothing.
    ASSERT_FALSE(code.IsEmpty());
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Customer WHERE CustName='华南五金' AND CustType=2"));
    // Pairs a column with the text typed for it. Two columns hold something other than their name
    // suggests: VipCard takes the supplier's number and Email takes the mobile number.
    const std::pair<const wchar_t*, const wchar_t*> stored[] = {
        {L"VipCard", L"GY-07"}, {L"Addr", L"佛山市南海区1号"}, {L"PostCode", L"528200"}, {L"Tel", L"0757-8888"},
        {L"Email", L"13900001111"}, {L"QQ", L"5566"}, {L"Remark", L"月结"}, {L"VipTypeName", L"原料商"}};
    for (const auto& s : stored) EXPECT_EQ(CString(s.second), Sup(s.first, L"华南五金")) << CString(s.first).ToUtf8();
    // No discount was typed; a new supplier is stored with 100.
    EXPECT_DOUBLE_EQ(100.0, Num(L"SELECT Discount FROM T_Customer WHERE CustName='华南五金'"));
    // Its first contact, in the suppliers' contact group.
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Contact C JOIN T_ContactGroup G ON G.ContactID=C.ID WHERE "
                       L"C.CompanyName='华南五金' AND C.ContactPhone='0757-8888' AND G.BaseTypeName='供应商'"));
    // The photo became the code's file, with its upload copy.
    EXPECT_EQ(code, Sup(L"CustPhotoName", L"华南五金"));
    EXPECT_TRUE(Exists("userPicFolder/" + code.ToUtf8() + ".jpg"));
    EXPECT_TRUE(Exists("userPicFolderUp/" + code.ToUtf8() + ".jpg"));
    // The picked file was moved to its new name, not copied, so nothing remains under the
    // temporary title.
    EXPECT_FALSE(Exists("userPicFolder/T20261215.jpg"));
    // The card must follow the move, otherwise its path would point to a file that no longer
    // exists.
    EXPECT_EQ(CString(L"\\userPicFolder\\") + code + L".jpg", card->PhotoPath());
    // The partner packet, the mobile record, the notice to the host.
    bool packet = false;
    for (const std::string& f : Files())
        if (f.find(code.ToUtf8()) != std::string::npos) packet = true;
    EXPECT_TRUE(packet) << "no packet of the supplier in CSDataUp";
    EXPECT_TRUE(Exists("MobData/CUST_" + code.ToUtf8() + ".json"));
    // Exactly one notice goes out per save. The supplier list reloads on this command, so a second
    // one would mean a second reload there.
    EXPECT_EQ(1u, Commands(105).size());
    // Storing a new supplier counts only the save right 020103; the change right 020204 is not
    // touched.
    EXPECT_EQ(std::vector<CString>{L"020103"}, Used());
    EXPECT_EQ(CString(L"供应商资料保存成功"), ToolTipText());
    // The card takes over the generated code and so stands on the stored supplier from now on.
    EXPECT_EQ(code, card->SupplierCode());
    // The navigator now knows it.
    ASSERT_NE(nullptr, card->Navigator().GetCurrentItem());
    EXPECT_EQ(CString(L"华南五金"), card->Navigator().GetCurrentItem()->strName);
}

TEST_F(SuppCardTest, AChangedPhotoReplacesTheCachedUploadPicture)
{
    AddSupplier(L"S1", L"甲供应商", L"jgys");
    Exec(L"UPDATE T_Customer SET CustPhotoName='S1' WHERE CustCode='S1'");
    MakeJpeg("userPicFolder/S1.jpg");
    MakeJpeg("userPicFolderUp/S1.jpg");
    // Asking for the picture here puts the old one into the cache. Without this call the last
    // check would load the new file afresh and could not notice a stale entry.
    CVelImage* old = CVelImageMgr::GetInstance()->GetImage(L"\\userPicFolderUp\\S1.jpg");
    ASSERT_NE(nullptr, old);
    // MakeJpeg's picture is 40 wide and the replacement will be 64, so the width alone tells which
    // one is seen.
    ASSERT_EQ(40, old->GetWidth());
    CSuppEditDlg* card = OpenOn(L"甲供应商", L"S1");
    ASSERT_NE(nullptr, card);
    EXPECT_EQ(CString(L"\\userPicFolder\\S1.jpg"), card->PhotoPath());
    // The camera reports a new picture of another size.
    std::filesystem::create_directories(Path("userPicFolder"));
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(qRgb(20, 160, 60));
    ASSERT_TRUE(img.save(QString::fromStdString(Path("userPicFolder/CAM1.jpg")), "JPG"));
    const CString taken = L"\\userPicFolder\\CAM1.jpg";
    // The path travels as a bare pointer in wParam. SendMessage returns only after the card has
    // handled it, so the string outlives its use.
    card->SendMessage(CSuppEditDlg::MSG_PHOTO, reinterpret_cast<WPARAM>(taken.GetString()), 0);
    EXPECT_EQ(taken, card->PhotoPath());
    Save(card);
    // The stored photo name stays the supplier's code and does not become CAM1.
    EXPECT_EQ(CString(L"S1"), Sup(L"CustPhotoName", L"甲供应商"));
    // Read straight from disk, past the cache. If this passes and the check below fails, the file
    // was replaced but the cache was not refreshed.
    EXPECT_EQ(64, QImage(QString::fromStdString(Path("userPicFolderUp/S1.jpg"))).width());
    CVelImage* now = CVelImageMgr::GetInstance()->GetImage(L"\\userPicFolderUp\\S1.jpg");
    ASSERT_NE(nullptr, now);
    EXPECT_EQ(64, now->GetWidth()) << "the cache still holds the old upload picture";
}

TEST_F(SuppCardTest, ARefusedSaveKeepsEverythingAndAnEmptyNameIsAskedFor)
{
    AddSupplier(L"S1", L"甲供应商", L"jgys");
    CSuppEditDlg* card = OpenCard();
    ASSERT_NE(nullptr, card);
    TypeInto(card->GetDlgItem(CSuppEditDlg::IDC_NAME), L"甲供应商");
    // The number of packets before the attempt; a refused save must leave it unchanged.
    const size_t files = Files().size();
    Save(card);
    EXPECT_EQ(CString(L"供应商名称：甲供应商 已存在！"), ToolTipText());
    // The one supplier counted is the seeded one, so the refused name made no second row.
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Customer WHERE CustType=2"));
    EXPECT_EQ(files, Files().size());
    EXPECT_TRUE(Commands(105).empty());
    TypeInto(card->GetDlgItem(CSuppEditDlg::IDC_NAME), L"");
    Save(card);
    // This request appears as a popup tip, not as a tool tip like the refusal above. The popup may
    // not exist, and then an empty string is compared so that the test fails instead of crashing.
    EXPECT_EQ(CString(L"请输入供应商名称！"), CVelPopupTips::GetInstance() ? CVelPopupTips::GetInstance()->GetText() : CString());
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Customer WHERE CustType=2"));
}

TEST_F(SuppCardTest, RenamingAsksAndAnswersBothWays)
{
    struct Case {
        int answer;
        int suppliers;
        const wchar_t* contactOwner;
    };
    // Answer 1 saves the new name as a supplier of its own: two suppliers, and the contact stays
    // with 旧名. Answer 2 renames in place: still one supplier, and its contact's company name
    // follows to 新名.
    for (const Case& c : {Case{1, 2, L"旧名"}, Case{2, 1, L"新名"}}) {
        SCOPED_TRACE(c.answer);
        Exec(L"DELETE FROM T_Customer WHERE CustType=2");
        Exec(L"DELETE FROM T_Contact");
        // The last argument is the opening debt. It tells the two answers apart, because it moves
        // with a rename but not into a new supplier.
        AddSupplier(L"S9", L"旧名", L"jm", 0, 30);
        Exec(L"INSERT INTO T_Contact(ContactName,CompanyCode,CompanyName,ContactPhone) VALUES ('小王','S9','旧名','1')");
        CSuppEditDlg* card = OpenOn(L"旧名", L"S9");
        ASSERT_NE(nullptr, card);
        TypeInto(card->GetDlgItem(CSuppEditDlg::IDC_NAME), L"新名");
        m_answers->ShowMessageBox(c.answer);
        Save(card);
        ASSERT_FALSE(m_answers->MessageTexts().empty());
        // Find returns 0 only when the text begins with this sentence, so the wording after it is
        // left open.
        EXPECT_EQ(0, m_answers->MessageTexts().back().Find(L"该供应商原名称为[旧名],现名称已改变"));
        EXPECT_EQ(c.suppliers, Count(L"SELECT COUNT(1) FROM T_Customer WHERE CustType=2"));
        EXPECT_EQ(CString(c.contactOwner), Scalar(L"SELECT CompanyName FROM T_Contact WHERE ContactName='小王'"));
        EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Customer WHERE CustName='新名'"));
        // The card shows what it saved: a new supplier has a code of its own.
        EXPECT_EQ(Sup(L"CustCode", L"新名"), card->SupplierCode());
        // S9 survives only a rename, so the code differs from S9 exactly when the answer was 1.
        EXPECT_EQ(c.answer == 1, card->SupplierCode() != L"S9");
        // Saved as new, it starts with nothing owed: the opening debt stays
        // with the old supplier, whose opening document it is.
        EXPECT_DOUBLE_EQ(c.answer == 1 ? 0 : 30, std::wcstod(Sup(L"InitAmount", L"新名").GetString(), nullptr));
        if (c.answer == 1) {
            EXPECT_DOUBLE_EQ(30, std::wcstod(Sup(L"InitAmount", L"旧名").GetString(), nullptr));
            // The new supplier must not receive an opening purchase document either, since it
            // starts without an opening debt.
            EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_Purchase WHERE CompanyName='新名'"));
        }
        card->DestroyWindow();
        Pump();
    }
}

TEST_F(SuppCardTest, ANewSupplierNeedsTheSaveRightAChangeAlsoTheChangeRight)
{
    struct Case {
        std::initializer_list<const wchar_t*> rights;
        bool added, changed;
    };
    // With no right nothing is stored, with 020103 alone a new supplier is, and with 020204 as
    // well a change to an existing one is stored too.
    const Case cases[] = {{{}, false, false}, {{L"020103"}, true, false}, {{L"020103", L"020204"}, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights.size());
        Exec(L"DELETE FROM T_Customer WHERE CustType=2");
        AddSupplier(L"S1", L"甲供应商", L"jgys");
        Grant(c.rights);
        CSuppEditDlg* card = OpenOn(L"甲供应商", L"S1");
        ASSERT_NE(nullptr, card);
        // Opening the card may already have sent commands. Clearing them leaves Used() with the
        // counts of this save only.
        m_host->m_commands.clear();
        // The refusal text is the same in each round, so a tip left over from an earlier one would
        // satisfy the check below.
        CVelToolTips::DestroyInstance();
        TypeInto(card->GetDlgItem(CSuppEditDlg::IDC_REMARK), L"改过");
        ClickTool(card, CSuppEditDlg::TB_SAVE);
        EXPECT_EQ(c.changed, Sup(L"Remark", L"甲供应商") == L"改过");
        std::vector<CString> used{L"020103"};
        // The second right is reached only after the first has passed, and its use is counted
        // before it is tested. With 020103 alone the list is therefore 020103, 020204 although the
        // change is refused.
        if (c.rights.size() > 0) used.push_back(L"020204");
        EXPECT_EQ(used, Used());
        if (!c.changed) EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
        // The same card goes on to a new supplier, for which the save right is enough: the middle
        // case refuses the change above but stores 乙供应商.
        ClickTool(card, CSuppEditDlg::TB_NEW);
        TypeInto(card->GetDlgItem(CSuppEditDlg::IDC_NAME), L"乙供应商");
        ClickTool(card, CSuppEditDlg::TB_SAVE);
        EXPECT_EQ(c.added ? 1 : 0, Count(L"SELECT COUNT(1) FROM T_Customer WHERE CustName='乙供应商'"));
        card->DestroyWindow();
        Pump();
    }
}

TEST_F(SuppCardTest, HostCommand101OpensBySupplierAndTabOrPrefillsACaller)
{
    // The amounts are current debt 10, opening debt 5, current prepaid 3 and opening prepaid 1.
    // The card should thus show 10 + 5 = 15.00 owed and 3 + 1 = 4.00 prepaid.
    AddSupplier(L"S5", L"赵记", L"zj", 10, 5, 3, 1, L"原料", L"555");
    Exec(L"UPDATE T_Customer SET Email='13911112222',VipCard='No.5' WHERE CustCode='S5'");
    // The first three fields are the texts sent with the command, the others what the card must
    // show afterwards. A null tab means that the current tab is not checked.
    struct Case {
        const wchar_t *verb, *name, *extra;
        const wchar_t *code, *nameEdit, *telEdit, *tab;
    };
    // SetSSTab takes a tab's name as its extra text and Modify a supplier code, which may be empty
    // because the name is enough. An empty verb also opens by name. With no name given, the verb
    // is taken as the caller's telephone and the extra text as the caller's name.
    const Case cases[] = {
        {L"SetSSTab", L"赵记", L"记沟通", L"S5", L"赵记", L"555", L"记沟通"},
        {L"Modify", L"赵记", L"S5", L"S5", L"赵记", L"555", nullptr},
        {L"Modify", L"赵记", L"", L"S5", L"赵记", L"555", nullptr},
        {L"", L"赵记", L"", L"S5", L"赵记", L"555", nullptr},
        {L"13700001111", L"", L"来电人", L"", L"来电人", L"13700001111", nullptr},
    };
    // One card serves all the cases, so each command has to replace what the one before left. The
    // last must even drop the code S5, or the caller would be saved over 赵记.
    CSuppEditDlg* card = OpenCard();
    ASSERT_NE(nullptr, card);
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.verb).ToUtf8());
        Command101(card, c.verb, c.name, c.extra);
        EXPECT_EQ(CString(c.code), card->SupplierCode());
        EXPECT_EQ(CString(c.nameEdit), card->Text(CSuppEditDlg::IDC_NAME));
        EXPECT_EQ(CString(c.telEdit), card->Text(CSuppEditDlg::IDC_TEL));
        if (c.tab) EXPECT_EQ(CString(c.tab), card->Tabs().GetCurrentWndName());
        if (*c.code) {
            // The mobile from Email, the number from VipCard, owed and prepaid as opening plus current.
            EXPECT_EQ(CString(L"13911112222"), card->Text(CSuppEditDlg::IDC_MOBILE));
            EXPECT_EQ(CString(L"No.5"), card->Text(CSuppEditDlg::IDC_CODE));
            EXPECT_EQ(CString(L"原料"), card->Text(CSuppEditDlg::IDC_CATEGORY));
            EXPECT_EQ(CString(L"15.00"), card->Text(CSuppEditDlg::IDC_OWE));
            EXPECT_EQ(CString(L"4.00"), card->Text(CSuppEditDlg::IDC_PREPAID));
        }
    }
    // The caller waits on the contacts tab and becomes the new supplier's contact.
    EXPECT_EQ(CString(L"来电人"), Field(&card->Contacts(), CSupplierContact::IDC_NAME));
    EXPECT_EQ(CString(L"13700001111"), Field(&card->Contacts(), CSupplierContact::IDC_PHONE));
    Save(card);
    EXPECT_EQ(CString(L"13700001111"), Sup(L"Tel", L"来电人"));
    // The caller's name serves both as the contact's name and as the name of the company it
    // belongs to.
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Contact WHERE ContactName='来电人' AND CompanyName='来电人'"));
}

TEST_F(SuppCardTest, TheNavigatorStepsThroughEverySupplierAndNewStartsEmpty)
{
    AddSupplier(L"S1", L"甲", L"a", 1);
    AddSupplier(L"S2", L"乙", L"b", 2);
    AddSupplier(L"S3", L"丙", L"c", 3);
    // A deleted supplier whose search code b2 sorts between b and c. If the navigator knew it, a
    // step from 乙 to 丙 could land on it.
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,IsDelete) VALUES (2,'S8','删了','b2',1)");
    CSuppEditDlg* card = OpenOn(L"甲", L"S1");
    ASSERT_NE(nullptr, card);
    // The buttons as the user presses them: next, next, next (none after the last), previous.
    const std::pair<bool, const wchar_t*> steps[] = {
        {true, L"乙"}, {true, L"丙"}, {false, L"乙"}};
    for (const auto& s : steps) {
        // The casts give both branches of the conditional the common type CWnd&, so one piece of
        // code can press either button.
        CWnd& button = s.first ? static_cast<CWnd&>(card->Navigator().NextButton())
                               : static_cast<CWnd&>(card->Navigator().PreviousButton());
        CRect rc;
        button.GetClientRect(&rc);
        Click(button.GetSafeHwnd(), rc.CenterPoint());
        Pump();
        EXPECT_EQ(CString(s.second), card->Text(CSuppEditDlg::IDC_NAME));
        // The edit shows the name and the card keeps it as well; both must change with each step.
        EXPECT_EQ(CString(s.second), card->SupplierName());
    }
    // The steps end on 乙, whose current debt is 2. This shows that the amounts are loaded with the
    // name and not left from 丙, who owes 3.
    EXPECT_EQ(CString(L"2.00"), card->Text(CSuppEditDlg::IDC_OWE));
    ClickTool(card, CSuppEditDlg::TB_NEW);
    EXPECT_EQ(CString(), card->SupplierCode());
    for (UINT id : {CSuppEditDlg::IDC_NAME, CSuppEditDlg::IDC_TEL, CSuppEditDlg::IDC_CODE, CSuppEditDlg::IDC_MOBILE})
        EXPECT_EQ(CString(), card->Text(id)) << id;
    // An empty card shows its amounts as 0.00, whereas its text fields are blank.
    EXPECT_EQ(CString(L"0.00"), card->Text(CSuppEditDlg::IDC_OWE));
    // The tab strip's collapse hides the fields and gives the tabs the room.
    card->SendMessage(CSuppEditDlg::MSG_EXPAND, 0, 0);
    EXPECT_FALSE(card->FieldsShown());
    EXPECT_FALSE(card->GetDlgItem(CSuppEditDlg::IDC_NAME)->IsWindowVisible());
    // wParam 1 brings back the fields that 0 has hidden.
    card->SendMessage(CSuppEditDlg::MSG_EXPAND, 1, 0);
    EXPECT_TRUE(card->GetDlgItem(CSuppEditDlg::IDC_NAME)->IsWindowVisible());
}

TEST_F(SuppCardTest, ClearingTheInitialDataAsksFirst)
{
    // Current debt 10, opening debt 5, current prepaid 0, opening prepaid 2.
    AddSupplier(L"S1", L"甲供应商", L"jgys", 10, 5, 0, 2);
    CSuppEditDlg* card = OpenCard();
    ASSERT_NE(nullptr, card);
    // The card is empty at this point, so the command may only show the tip. It must not ask the
    // question, for which no answer has been queued.
    EXPECT_EQ(0, card->SendMessage(CSuppEditDlg::MSG_COMMAND, CSuppEditDlg::TB_CLEAR, 0));
    EXPECT_EQ(CString(L"请先选择一个供应商，再清零初始数据！"), ToolTipText());
    Command101(card, L"Modify", L"甲供应商", L"S1");
    // Refusing comes first, because confirming removes the very amounts that a refusal has to
    // leave alone.
    for (int answer : {2, 1}) {
        m_answers->ShowMessageBox(answer);
        ClickTool(card, CSuppEditDlg::TB_CLEAR);
        ASSERT_FALSE(m_answers->MessageTexts().empty());
        EXPECT_EQ(0, m_answers->MessageTexts().back().Find(L"清零初始数据将删除供应商初始欠款数据、初始预付款数据！"));
        EXPECT_DOUBLE_EQ(answer == 1 ? 0 : 5, Num(L"SELECT InitAmount FROM T_Customer WHERE CustCode='S1'"));
        EXPECT_DOUBLE_EQ(answer == 1 ? 0 : 2, Num(L"SELECT InitBalAmount FROM T_Customer WHERE CustCode='S1'"));
    }
    // The opening debt is not forgiven but moved into the current one: 10 + 5 = 15, so the amount
    // owed still reads 15.00. The opening prepaid amount of 2 is not carried over, which leaves
    // 0.00.
    EXPECT_DOUBLE_EQ(15, Num(L"SELECT CurAmount FROM T_Customer WHERE CustCode='S1'"));
    EXPECT_EQ(CString(L"15.00"), card->Text(CSuppEditDlg::IDC_OWE));
    EXPECT_EQ(CString(L"0.00"), card->Text(CSuppEditDlg::IDC_PREPAID));
}

TEST_F(SuppCardTest, TheToolBarReachesTheHostAndTheMainWindow)
{
    AddSupplier(L"S1", L"甲供应商", L"jgys");
    CSuppEditDlg* card = OpenOn(L"甲供应商", L"S1");
    ASSERT_NE(nullptr, card);
    m_host->m_commands.clear();
    ClickTool(card, CSuppEditDlg::TB_PURCHASE);
    ClickTool(card, CSuppEditDlg::TB_SMS);
    ClickTool(card, CSuppEditDlg::TB_LIST);
    const auto& cmds = m_host->m_commands;
    // Three tools give exactly three commands, so none of them sends a separate count of its use.
    ASSERT_EQ(3u, cmds.size());
    EXPECT_EQ(101, cmds[0].nCmd);
    EXPECT_EQ(CString(L"FGYSJHD01"), cmds[0].text1);
    // Command 101 carries the supplier's name, so the purchase starts with this supplier. The two
    // commands 100 below are checked for their function code only.
    EXPECT_EQ(CString(L"甲供应商"), cmds[0].text4);
    EXPECT_EQ(100, cmds[1].nCmd);
    EXPECT_EQ(CString(L"FKFFDX01"), cmds[1].text1);
    EXPECT_EQ(100, cmds[2].nCmd);
    EXPECT_EQ(CString(L"FGYSLB01"), cmds[2].text1);
    // The import of suppliers opens at the main window, for those allowed.
    for (bool granted : {false, true}) {
        Grant(granted ? std::initializer_list<const wchar_t*>{L"020102"} : std::initializer_list<const wchar_t*>{});
        m_mainRec.m_messages.clear();
        m_host->m_commands.clear();
        ClickTool(card, CSuppEditDlg::TB_IMPORT);
        EXPECT_EQ(granted, MainGot(5030, 101, 2)) << granted;
        // The use is counted in both rounds, whether or not the right is held.
        EXPECT_EQ(std::vector<CString>{L"020102"}, Used());
    }
}

TEST_F(SuppCardTest, TheMoneyLinksOpenTheirWindowsForThoseAllowedAndReload)
{
    AddSupplier(L"S1", L"甲供应商", L"jgys", 10, 5);
    std::vector<std::pair<CString, int>> opened;
    // These seams take the place of the real windows and note who was passed in which mode. They
    // refer to the local list, which therefore has to outlive every click of this test.
    vel::supplier::Seams().initAmounts = [&](CWnd* parent, const CString& name, const CString& code, int mode) {
        EXPECT_NE(nullptr, parent);
        opened.emplace_back(L"init " + name + L"/" + code, mode);
        // Changes the database behind the card's back. Only a card that loads again after the
        // window closes can show the new amount.
        Exec(L"UPDATE T_Customer SET InitAmount=InitAmount+1 WHERE CustCode='S1'");
    };
    vel::supplier::Seams().payDialog = [&](CWnd* parent, const CString& name, const CString& code, int mode) {
        EXPECT_NE(nullptr, parent);
        opened.emplace_back(L"pay " + name + L"/" + code, mode);
    };
    CSuppEditDlg* card = OpenCard();
    ASSERT_NE(nullptr, card);
    // Nothing for a supplier not saved yet.
    card->SendMessage(WM_COMMAND, CSuppEditDlg::IDC_OWE, 0);
    EXPECT_TRUE(opened.empty());
    Command101(card, L"Modify", L"甲供应商", L"S1");
    struct Case {
        UINT link;
        const wchar_t* right;
        const wchar_t* what;
        int mode;
    };
    // Each pair of links shares one window and differs in the mode: 0 for what is owed, 1 for what
    // is prepaid.
    const Case cases[] = {{CSuppEditDlg::IDC_OWE, L"020105", L"init 甲供应商/S1", 0},
                          {CSuppEditDlg::IDC_PREPAID, L"020106", L"init 甲供应商/S1", 1},
                          {CSuppEditDlg::IDC_PAY, L"020117", L"pay 甲供应商/S1", 0},
                          {CSuppEditDlg::IDC_DEPOSIT, L"020118", L"pay 甲供应商/S1", 1}};
    for (const Case& c : cases) {
        for (bool granted : {false, true}) {
            SCOPED_TRACE(CString(c.right).ToUtf8() + (granted ? " granted" : " refused"));
            Grant(granted ? std::initializer_list<const wchar_t*>{c.right} : std::initializer_list<const wchar_t*>{});
            opened.clear();
            m_host->m_commands.clear();
            CWnd* link = card->GetDlgItem(c.link);
            ASSERT_TRUE(link->IsWindowVisible());
            CRect rc;
            link->GetClientRect(&rc);
            Click(link->GetSafeHwnd(), CPoint(5, rc.Height() / 2));
            Pump();
            EXPECT_EQ(std::vector<CString>{c.right}, Used());
            if (granted) {
                // The extra parentheses keep the commas inside the braces from being read as
                // further macro arguments.
                EXPECT_EQ((std::vector<std::pair<CString, int>>{{c.what, c.mode}}), opened);
            } else {
                EXPECT_TRUE(opened.empty());
                EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
            }
        }
    }
    // The card loaded again after each window: two changes of the opening amount show.
    EXPECT_EQ(CString(L"17.00"), card->Text(CSuppEditDlg::IDC_OWE));
    CardPicture(card, "supplier_card_loaded.png");
}

TEST_F(SuppCardTest, TheFinanceTabShowsOnlyWhenSetButACardSaveStoresItAlways)
{
    for (const wchar_t* setting : {L"0", L"1"}) {
        SCOPED_TRACE(CString(setting).ToUtf8());
        // The setting has to be in place before the card is opened, since the tabs are checked
        // straight after opening.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"BILLEXTPROPSET", setting);
        // Both rounds save the same name, and a name that already exists would be refused.
        Exec(L"DELETE FROM T_Customer WHERE CustType=2");
        CSuppEditDlg* card = OpenCard();
        ASSERT_NE(nullptr, card);
        EXPECT_EQ(CString(setting) == L"1", card->IsTabShown(L"财务信息"));
        EXPECT_TRUE(card->IsTabShown(L"价格策略"));
        // The page exists even when its tab is not shown, so the field can be filled in both
        // rounds. The typed 13 is a percentage and is stored as the fraction 0.13.
        TypeInto(card->FinancePage().GetDlgItem(CSuppEditFinanceDlg::IDC_TAX), L"13");
        TypeInto(card->GetDlgItem(CSuppEditDlg::IDC_NAME), L"丁供应商");
        Save(card);
        EXPECT_DOUBLE_EQ(0.13, Num(L"SELECT TaxRate FROM T_Customer WHERE CustName='丁供应商'"));
        if (CString(setting) == L"1") {
            ShowTab(card, L"财务信息");
            CardPicture(card, "supplier_card_finance.png");
        }
        card->DestroyWindow();
        Pump();
    }
}

TEST_F(SuppCardTest, TheCategoryButtonOpensTheCategoriesAndRefillsTheSelector)
{
    CSuppEditDlg* card = OpenCard();
    ASSERT_NE(nullptr, card);
    Grant({});
    card->SendMessage(WM_COMMAND, CSuppEditDlg::IDC_TYPE_BTN, 0);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    Grant({L"020104"});
    // Plays the user inside the category window: types a name and presses its own save button.
    // Closing with IDCANCEL shows that the new category is kept, and the selector refilled,
    // whatever the window returns.
    m_answers->Dialog([](CDialog* d) {
        auto* dlg = dynamic_cast<CSupplierLevelSet*>(d);
        ASSERT_NE(nullptr, dlg);
        dlg->NameEdit().SetFocus();
        TypeText(dlg->NameEdit().GetSafeHwnd(), L"辅料");
        Click(dlg->SaveButton().GetSafeHwnd());
        Pump();
        d->EndDialog(IDCANCEL);
    });
    CWnd* button = card->GetDlgItem(CSuppEditDlg::IDC_TYPE_BTN);
    ASSERT_TRUE(button->IsWindowVisible());
    // Its face says it opens more, as the customer card's does.
    CString face;
    button->GetWindowText(face);
    EXPECT_EQ(CString(L"…"), face);
    EXPECT_TRUE(GrabToPng(card->GetSafeHwnd(), OutputFolder() + "/supplier_card_category_button.png"));
    Click(button->GetSafeHwnd());
    Pump();
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_VipLevelSet WHERE LevelType=2 AND LevelName='辅料'"));
    // One category was added, and the other entry is there without a row from this test.
    EXPECT_EQ(2, card->Category().GetItemCount());
    // The refused attempt was counted as well, so only the latest entry is compared.
    EXPECT_EQ(CString(L"020104"), Used().back());
}

} // namespace
} // namespace vel::testing

namespace vel::testing {
namespace {

// A new supplier's first contact, made by the save or taken over by its
// telephone, never gets the day of the save as a birthday (it would show
// in the birthday reminders every year).
TEST_F(SuppCardTest, ANewSuppliersContactGetsNoBirthdayOfTheSaveDay)
{
    // A contact without a company. Its telephone is the one typed for the second supplier, whose
    // save should adopt this contact instead of making another.
    Exec(L"INSERT INTO T_Contact(ContactName,SearchCode,CompanyCode,CompanyName,ContactPhone,ContactBirth,ContactQQ) "
         L"VALUES ('王工','wg','','','0757-2222','1980-05-06','')");
    const struct {
        const wchar_t* name;
        const wchar_t* tel;
        const wchar_t* birthday;
    } cases[] = {{L"华南五金", L"0757-8888", L""}, {L"佛山铝材", L"0757-2222", L"1980-05-06"}};
    CSuppEditDlg* card = OpenCard();
    ASSERT_NE(nullptr, card);
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        // Starting anew keeps the second round from being taken as a rename of the supplier just
        // saved.
        ClickTool(card, CSuppEditDlg::TB_NEW);
        TypeInto(card->GetDlgItem(CSuppEditDlg::IDC_NAME), c.name);
        TypeInto(card->GetDlgItem(CSuppEditDlg::IDC_TEL), c.tel);
        ClickTool(card, CSuppEditDlg::TB_SAVE);
        EXPECT_EQ(CString(L"供应商资料保存成功"), ToolTipText());
        // A null birthday counts as empty text. Joining all rows also exposes a second contact,
        // because that would add a comma to the expected value.
        EXPECT_EQ(CString(c.birthday),
                  Scalar(CString(L"SELECT GROUP_CONCAT(IFNULL(ContactBirth,''),',') FROM T_Contact WHERE CompanyName='") +
                         c.name + L"'"));
    }
}

} // namespace
} // namespace vel::testing
