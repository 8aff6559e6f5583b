// The small windows of the product module: the kind option, card-number
// rules, the attribute lists and the common values of a service attribute.
#include "ProdTestFixture.h"

#include "DBAdapter.h"
#include "ProdCardRuleSetDlg.h"
#include "ProdDataStyleDlg.h"
#include "ProdSKUEditDlg.h"
#include "Util.h"

using namespace vel::testing;

namespace {

// Drives the small product windows as a user would and checks what they leave behind in T_SKU, the
// settings, the memory values and the last notice. A test builds a dialog and passes it with an
// action to Run, which shows it modally and plays the action while it is open. Replies for windows
// opened from inside an action are queued in a second ScriptedAnswers before the click that opens
// them. Attribute lists are stored as one text split by '|', and the Type column tells the rows
// apart: 1 for the template, 2 for a product's own attributes, 4 for a card rule, 5 for common
// values.
class ProdDialogsTest : public ProdWindowTest {
protected:
    // Runs the dialog modally; the action plays the user.
    template <class Dlg> void Run(Dlg& dlg, std::function<void(Dlg&)> action)
    {
        // The reply has to be in place before DoModal, which does not return until the dialog has
        // ended.
        ScriptedAnswers answers;
        answers.Dialog([&](CDialog*) {
            action(dlg);
            // The action may have ended the dialog itself through a save. One that is still open
            // is cancelled here, or DoModal would wait for ever.
            if (dlg.IsWindow()) dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
    }
    static CString TextOf(CWnd& dlg, int nID)
    {
        CString t;
        dlg.GetDlgItemText(nID, t);
        return t;
    }
    static void Set(CWnd& dlg, int nID, const wchar_t* text) { dlg.SetDlgItemText(nID, text); }
    // BM_CLICK is sent, not posted, so the button's handler has finished when Press returns and
    // its result can be checked at once.
    static void Press(CWnd& dlg, int nID) { dlg.GetDlgItem(nID)->SendMessage(BM_CLICK, 0, 0); }
    // Reads the stored row, so a test can compare it with the copy published in the memory values.
    CString Template() { return Scalar(L"SELECT SKUVal FROM T_SKU WHERE SKUID='DFT100' AND Type=1"); }
    // Plays the add/rename window: types the name and saves.
    void NextNameWindow(ScriptedAnswers& answers, const wchar_t* name)
    {
        // The lambda keeps the pointer, not the text, and runs later; callers pass literals, which
        // outlive it.
        answers.Dialog([name](CDialog* d) {
            d->SetDlgItemText(CProdSKUItemEditDlg::IDC_NEW, name);
            d->GetDlgItem(CProdSKUItemEditDlg::IDC_SAVE)->SendMessage(BM_CLICK, 0, 0);
            // A window the save did not end is cancelled after this.
            if (d->IsWindow()) d->PostMessage(WM_COMMAND, IDCANCEL, 0);
        });
    }
};

// Saves with one dialog and reads back with a second, so the tick can come only from the stored
// setting and not from the state of the first window.
TEST_F(ProdDialogsTest, TheKindOptionReopensOnTheChoiceMade)
{
    const struct {
        int box;
        const wchar_t* stored;
    } choices[] = {{CProdDataStyleDlg::IDC_SIMPLE, L"0"},
                   {CProdDataStyleDlg::IDC_COMPLEX, L"1"},
                   {CProdDataStyleDlg::IDC_BOTH, L"2"}};
    for (const auto& c : choices) {
        CProdDataStyleDlg dlg(&m_host);
        Run<CProdDataStyleDlg>(dlg, [&](CProdDataStyleDlg& d) {
            // Ticks one button and clears the others whose ids lie from IDC_SIMPLE to IDC_BOTH, so
            // the three ids must stay in one run.
            d.CheckRadioButton(CProdDataStyleDlg::IDC_SIMPLE, CProdDataStyleDlg::IDC_BOTH, c.box);
            Press(d, CProdDataStyleDlg::IDC_SAVE);
        });
        EXPECT_EQ(c.stored, CDBAdapter::GetInstance()->GetSysSetting(L"PRODSTYLE", L"").str());
        CProdDataStyleDlg again(&m_host);
        bool ticked = false;
        // The tick is copied out while the window exists; after DoModal the control can no longer
        // be asked.
        Run<CProdDataStyleDlg>(again, [&](CProdDataStyleDlg& d) { ticked = d.IsDlgButtonChecked(c.box) == BST_CHECKED; });
        EXPECT_TRUE(ticked) << c.stored;
    }
}

TEST(ProdCardRulePreviewTest, PreviewsTheCodeInsideACardNumber)
{
    // The start counts from 1: start 5, length 1 and 12 places give four crosses, the 1 and seven
    // crosses. A value longer than its length is cut, so 889 with length 2 shows as 88. A card
    // length of 0 is drawn as ten places.
    const struct {
        int start, length;
        const wchar_t* value;
        int cardLength;
        const wchar_t* preview;
    } cases[] = {
        {5, 1, L"1", 12, L"××××1×××××××"},
        {2, 2, L"88", 10, L"×88×××××××"},
        {1, 2, L"889", 6, L"88××××"},
        {3, 1, L"7", 0, L"××7×××××××"},
        {9, 2, L"88", 10, L"××××××××88"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.preview),
                  CProdCardRuleSetDlg::MakePreview(c.start, c.length, c.value, c.cardLength).str())
            << c.start << "," << c.length;
}

TEST_F(ProdDialogsTest, ACardRuleIsCheckedAndStored)
{
    AddProd(L"C1", L"洗车卡", L"", L"111", L"", 0, 0x100);
    AddProd(L"C2", L"洗车卡二", L"", L"111", L"", 0, 0x100);
    // The stored form is start|length|value|card length. The fifth case enters the same four
    // values for C1 and is refused as a repeat, although the rule belongs to another product.
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES('C2-CARDRULE','C2','3|1|7|10',4)");
    // The case that succeeds has to stay last: it leaves a row for C1, and the cases before it
    // expect none. Saving is stricter than the preview, which draws both 9 with length 2 on ten
    // places and a card length of 0, while both are refused here.
    const struct {
        const wchar_t *start, *length, *value, *cardLength, *tip;
        const wchar_t* stored;
    } cases[] = {
        {L"2", L"2", L"", L"10", L"卡类型值不能为空！", L""},
        {L"2", L"2", L"889", L"10", L"卡类型值与设置的长度不一致！", L""},
        {L"9", L"2", L"88", L"10", L"卡号长度不合理！", L""},
        {L"2", L"2", L"88", L"0", L"卡号长度不合理！", L""},
        {L"3", L"1", L"7", L"10", L"卡号规则保存失败或规则有重复，请修改！", L""},
        {L"2", L"2", L"88", L"10", L"卡号规则保存成功！", L"2|2|88|10"},
    };
    CString opened[4];
    for (const auto& c : cases) {
        CProdCardRuleSetDlg dlg(L"C1", L"", 0x100, L"", &m_host);
        Run<CProdCardRuleSetDlg>(dlg, [&](CProdCardRuleSetDlg& d) {
            // Filled on the first pass only, because the start field's text is no longer empty
            // afterwards. Counting up from IDC_START needs the four field ids to follow each other
            // in the order start, length, value, card length.
            if (opened[0].IsEmpty())
                for (int i = 0; i < 4; ++i) opened[i] = TextOf(d, CProdCardRuleSetDlg::IDC_START + i);
            Set(d, CProdCardRuleSetDlg::IDC_START, c.start);
            Set(d, CProdCardRuleSetDlg::IDC_LENGTH, c.length);
            Set(d, CProdCardRuleSetDlg::IDC_VALUE, c.value);
            Set(d, CProdCardRuleSetDlg::IDC_CARDLEN, c.cardLength);
            Press(d, CProdCardRuleSetDlg::IDC_SAVE);
            // The window stays open after saving.
            EXPECT_TRUE(d.IsWindow());
        });
        EXPECT_EQ(std::wstring(c.tip), LastNotice()) << c.start << c.value << c.cardLength;
        // MAX gives one row even when nothing matches, and IFNULL turns its null into the empty
        // text that the refused cases expect.
        EXPECT_EQ(std::wstring(c.stored), Scalar(L"SELECT IFNULL(MAX(SKUVal),'') FROM T_SKU WHERE SKUID='C1-CARDRULE' AND Type=4").str());
    }
    // A product without a rule opens on the defaults.
    EXPECT_EQ(L"5", opened[0].str());
    EXPECT_EQ(L"1", opened[1].str());
    EXPECT_EQ(L"", opened[2].str());
    EXPECT_EQ(L"12", opened[3].str());
}

TEST_F(ProdDialogsTest, TheTemplateWindowAddsRenamesDeletesAndRepublishesTheTemplate)
{
    UseTemplate(L"颜色|尺码");
    // Values of another template are put in memory first, so the checks after loading show that
    // the window replaced them and did not merely find them right.
    SetValue(L"SKUID", L"OLD");
    SetValue(L"SKUVAL", L"x");
    SetValue(L"_CLIENT_UPDATE", L"0");
    CProdSKUEditDlg dlg(L"DFT100", CProdSKUEditDlg::MODE_TEMPLATE, L"", &m_host);
    Run<CProdSKUEditDlg>(dlg, [&](CProdSKUEditDlg& d) {
        EXPECT_EQ(L"高级货品属性管理", [&] { CString t; d.GetWindowText(t); return t; }().str());
        ASSERT_EQ(2, d.List().GetItemCount());
        // Loading the list publishes the current template.
        EXPECT_EQ(L"DFT100", CUtil::GetMemoryValue(L"SKUID").str());
        EXPECT_EQ(L"颜色|尺码", CUtil::GetMemoryValue(L"SKUVAL").str());
        // Answers the windows opened from within this dialog; the one in Run has already been used
        // for the dialog itself. Each name is queued just before the click that asks for it.
        ScriptedAnswers inner;
        NextNameWindow(inner, L"材质");
        d.ClickLink(0, CProdSKUEditDlg::COL_ADD);
        EXPECT_EQ(L"颜色|尺码|材质", Template().str());
        EXPECT_EQ(L"颜色|尺码|材质", CUtil::GetMemoryValue(L"SKUVAL").str());
        NextNameWindow(inner, L"色");
        d.ClickLink(0, CProdSKUEditDlg::COL_EDIT);
        EXPECT_EQ(L"色|尺码|材质", Template().str());
        // Renaming replaces whole names only.
        NextNameWindow(inner, L"颜色");
        d.ClickLink(0, CProdSKUEditDlg::COL_ADD);
        // Row 0 is now 色 while the last row is 颜色, which contains it. Replacing text instead of
        // whole names would also turn 颜色 into 颜花色.
        NextNameWindow(inner, L"花色");
        d.ClickLink(0, CProdSKUEditDlg::COL_EDIT);
        EXPECT_EQ(L"花色|尺码|材质|颜色", Template().str());
        // The deletion asks first, so the answer is queued before the click. Row 1 is 尺码, and the
        // other three names keep their order.
        inner.ShowMessageBox(1);
        d.ClickLink(1, CProdSKUEditDlg::COL_DELETE);
        EXPECT_EQ(L"花色|材质|颜色", Template().str());
        EXPECT_EQ(L"货品高级属性删除成功！", LastNotice());
        EXPECT_EQ(3, d.List().GetItemCount());
    });
    // Every change went out as a packet of the template.
    EXPECT_GE(Packets("PRODSKUEX").size(), 4u);
}

// A name of two blanks counts as empty. Both refusals must leave the stored template alone and
// send no packet.
TEST_F(ProdDialogsTest, TheNameWindowRefusesEmptyAndRepeatedNames)
{
    UseTemplate(L"颜色|尺码");
    const struct {
        const wchar_t* name;
        const wchar_t* tip;
    } cases[] = {{L"  ", L"属性名称不能为空！"}, {L"尺码", L"属性名称已经存在，请修改！"}};
    for (const auto& c : cases) {
        CProdSKUItemEditDlg dlg(CProdSKUEditDlg::MODE_TEMPLATE, L"DFT100", L"默认行业模版", L"颜色|尺码", L"", &m_host);
        Run<CProdSKUItemEditDlg>(dlg, [&](CProdSKUItemEditDlg& d) {
            Set(d, CProdSKUItemEditDlg::IDC_NEW, c.name);
            Press(d, CProdSKUItemEditDlg::IDC_SAVE);
            // A refused save keeps the window open, so the name can be corrected without typing it
            // again.
            EXPECT_TRUE(d.IsWindow());
        });
        EXPECT_EQ(std::wstring(c.tip), LastNotice());
        EXPECT_EQ(L"颜色|尺码", Template().str());
    }
    EXPECT_TRUE(Packets("PRODSKUEX").empty());
}

TEST_F(ProdDialogsTest, ANinthAttributeIsRefusedAndAnEighthTaken)
{
    // Seven names to start with, so the first add reaches the limit of eight and the second would
    // pass it.
    UseTemplate(L"a|b|c|d|e|f|g");
    CProdSKUEditDlg dlg(L"DFT100", CProdSKUEditDlg::MODE_TEMPLATE, L"", &m_host);
    Run<CProdSKUEditDlg>(dlg, [&](CProdSKUEditDlg& d) {
        ScriptedAnswers inner;
        NextNameWindow(inner, L"h");
        d.ClickLink(0, CProdSKUEditDlg::COL_ADD);
        EXPECT_EQ(8, d.List().GetItemCount());
        // No name is queued for this click: the limit is expected to refuse before a name window
        // is opened.
        d.ClickLink(0, CProdSKUEditDlg::COL_ADD);
        // A click on this column in the template must leave no other notice, since the limit's
        // text is still expected as the last one.
        d.ClickLink(0, CProdSKUEditDlg::COL_SET);
    });
    EXPECT_EQ(L"最多允许设置8个属性！", LastNotice());
    EXPECT_EQ(L"a|b|c|d|e|f|g|h", Template().str());
}

TEST_F(ProdDialogsTest, ExpiryAttributesAreProtectedWhileExpiryManagementIsOn)
{
    UseTemplate(L"生产日期|保质天数|有效期至|颜色");
    // Written before the dialog is built, so the setting holds however early the window reads it.
    Exec(L"INSERT OR REPLACE INTO S_SysSetting(SetType,SetVal) VALUES('PRODDATELIMIT','1')");
    CProdSKUEditDlg dlg(L"DFT100", CProdSKUEditDlg::MODE_TEMPLATE, L"", &m_host);
    Run<CProdSKUEditDlg>(dlg, [&](CProdSKUEditDlg& d) {
        ScriptedAnswers inner;
        // Rows 0 to 2 are the three protected titles. A refused rename is told as a notice, a
        // refused deletion in a message box, so the two are checked in different places.
        d.ClickLink(0, CProdSKUEditDlg::COL_EDIT);
        EXPECT_EQ(L"您当前系统已启用货品有效期管理，不能修改[生产日期]、[保质天数]和[有效期至] 的属性！", LastNotice());
        inner.ShowMessageBox(1);
        d.ClickLink(2, CProdSKUEditDlg::COL_DELETE);
        ASSERT_EQ(1u, inner.MessageTexts().size());
        EXPECT_EQ(L"您当前系统已启用货品有效期管理，不能删除 [生产日期]、[保质天数]和[有效期至] 的属性！",
                  inner.MessageTexts()[0].str());
        // Other titles can be renamed.
        NextNameWindow(inner, L"花色");
        d.ClickLink(3, CProdSKUEditDlg::COL_EDIT);
    });
    EXPECT_EQ(L"生产日期|保质天数|有效期至|花色", Template().str());
}

TEST_F(ProdDialogsTest, ServiceAttributesCarryCommonValues)
{
    AddProd(L"S1", L"洗车", L"", L"111", L"", 0, 0x10);
    AddProd(L"S2", L"打蜡", L"", L"111", L"", 0, 0x10);
    // S2 supplies the example to copy from: its Type 2 row lists the attribute, and its Type 5
    // row, named after the attribute, holds the common values.
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES('S2','时长','30分钟|60分钟',5),"
         L"('S2','打蜡','时长',2)");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PRODSERITEMVAL", L"1");
    CProdSKUEditDlg dlg(L"S1", CProdSKUEditDlg::MODE_SERVICE, L"洗车", &m_host);
    Run<CProdSKUEditDlg>(dlg, [&](CProdSKUEditDlg& d) {
        EXPECT_EQ(L"[ 洗车 ]的属性列表：", TextOf(d, CProdSKUEditDlg::IDC_LABEL).str());
        EXPECT_TRUE(d.GetDlgItem(CProdSKUEditDlg::IDC_ADD)->IsWindowVisible());
        ScriptedAnswers inner;
        NextNameWindow(inner, L"时长");
        d.OnAddButton();
        ASSERT_EQ(1, d.List().GetItemCount());
        // The smart add copied what other service items use.
        EXPECT_EQ(L"30分钟;60分钟", d.List().GetItemText(0, CProdSKUEditDlg::COL_VALUES).str());
        inner.Dialog([](CDialog* v) {
            // The cast holds only because the click on COL_SET below opens the common values
            // window as the next dialog.
            auto* values = static_cast<CProdSerItemEditDlg*>(v);
            EXPECT_EQ(L"30分钟", [&] { CString t; v->GetDlgItemText(CProdSerItemEditDlg::IDC_FIRST_VALUE, t); return t; }().str());
            // The list offers the values that QuickAdd can take by row, while the entry fields
            // start at IDC_FIRST_VALUE and hold what will be saved.
            ASSERT_EQ(2, values->List().GetItemCount());
            // A value already present changes nothing.
            values->QuickAdd(0);
            // The two copied values fill the first two fields, so the offset 2 is the first free
            // one. The new value therefore comes third in the saved text.
            v->SetDlgItemText(CProdSerItemEditDlg::IDC_FIRST_VALUE + 2, L"90分钟");
            v->GetDlgItem(CProdSerItemEditDlg::IDC_SAVE)->SendMessage(BM_CLICK, 0, 0);
        });
        d.ClickLink(0, CProdSKUEditDlg::COL_SET);
        EXPECT_EQ(L"30分钟;60分钟;90分钟", d.List().GetItemText(0, CProdSKUEditDlg::COL_VALUES).str());
        // The Type 5 row is found by the attribute's name, so a rename has to change that row as
        // well as the list; otherwise 用时 would show no values.
        NextNameWindow(inner, L"用时");
        d.ClickLink(0, CProdSKUEditDlg::COL_EDIT);
    });
    EXPECT_EQ(L"用时", Scalar(L"SELECT SKUVal FROM T_SKU WHERE SKUID='S1' AND Type=2").str());
    // The common values follow the renamed attribute.
    EXPECT_EQ(L"30分钟|60分钟|90分钟", Scalar(L"SELECT SKUVal FROM T_SKU WHERE SKUID='S1' AND Type=5 AND SKUName='用时'").str());
    // The dialog object outlives its window, so the caller can still read the resulting list after
    // DoModal.
    EXPECT_EQ(L"用时", dlg.m_strListText.str());
}

TEST_F(ProdDialogsTest, CommonValuesAreAtMostEightAndAnEmptySaveStoresNothing)
{
    // Nine values on another product give the window one suggestion more than it has room for.
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES('S2','时长','a|b|c|d|e|f|g|h|i',5)");
    CProdSerItemEditDlg dlg(L"S1", L"时长", &m_host);
    Run<CProdSerItemEditDlg>(dlg, [&](CProdSerItemEditDlg& d) {
        // All fields are still empty here, and the save keeps the window open.
        Press(d, CProdSerItemEditDlg::IDC_SAVE);
        EXPECT_TRUE(d.IsWindow());
        // Rows 0 to 7 take the eight places, so row 8, the value i, is the one refused.
        for (int i = 0; i < 8; ++i) d.QuickAdd(i);
        d.QuickAdd(8);
    });
    EXPECT_EQ(L"常用项目最多支持8个，请直接修改现有的内容，保存即可！", LastNotice());
    // Covers both ways out: the empty save above, and the eight values filled in but dropped when
    // Run cancels the window.
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_SKU WHERE SKUID='S1'"));
}

} // namespace
