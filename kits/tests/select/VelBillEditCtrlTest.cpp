/*
 * Tests the bill line editor through its BILLEDIT_ functions and its own controls. HostPanel plays
 * the bill window: the editor relays product and save notices to it, and it answers from inside
 * the message by setting units, a price or a refusal in the editor. EditorTest creates host and
 * editor, loads products, units and categories, and starts on a new line. The tests then type,
 * pick and confirm, and check the JSON lines the host collected, the tips shown and the number of
 * close requests.
 */
#include <gtest/gtest.h>

#include "ProgramFolder.h"
#include "SelectFixture.h"
#include "VelBillEditCtrl.h"
#include "VelPopupTips.h"
#include "VelToolTips.h"

#include <json/json.h>

#include <filesystem>

using namespace vel::testing;

namespace {

// Text that holds no number gives 0, so "0", "0.00" and an empty text compare alike.
double Number(const CString& t) { return std::wcstod(t, nullptr); }

// The edit panel of a bill window: answers what the editor relays as the
// bill window does.
class HostPanel : public CWnd {
public:
    // Filled in only after the editor has been created; the answers in WindowProc are sent to this
    // handle.
    HWND editor = nullptr;
    CStringArray units;
    // Empty accepts each line; any other text is handed back as the reason for a refusal.
    CString refuse;
    std::vector<std::pair<int, std::wstring>> saved; // line index, JSON
    std::vector<std::pair<WPARAM, std::wstring>> shown;
    int closes = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == 0x2342) {
            // The relay record wraps the editor's original message. Its text may be null, and it
            // is copied so that the tests can read it after the call has ended.
            auto* rec = reinterpret_cast<tagBillEditRelay*>(lParam);
            const std::wstring text = rec->text ? rec->text : L"";
            if (rec->message == 0x0BD7) {
                shown.emplace_back(rec->wParam, text);
                // A notice with wParam 1 is answered with units and attribute values, and any
                // other one that carries text with a price of 2.50. These calls re-enter the
                // editor while it is still sending.
                if (rec->wParam == 1) {
                    BILLEDIT_SetListArr(editor, units, 7);
                    BILLEDIT_SetAllVal(editor, L"ALL_SKUVal", L"{\"颜色\":\"红\"}");
                    BILLEDIT_ShowSKUVal(editor);
                } else if (!text.empty()) {
                    BILLEDIT_SetCtrlVal(editor, 4010, L"2.50");
                }
            } else if (rec->message == 0x0BD0) {
                // The line is recorded before the refusal is given, so a refused line is found in
                // saved too. The reason has to be set before this message returns, as that is the
                // host's only answer to the save.
                saved.emplace_back(static_cast<int>(rec->wParam), text);
                if (!refuse.IsEmpty()) BILLEDIT_SetAllVal(editor, L"BILL_ERR", refuse);
            }
            return 1;
        }
        if (message == 0x2343) {
            // The request is only counted. The window stays, so a test can go on using the editor.
            ++closes;
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class EditorTest : public DbSkinTest {
protected:
    void SetUp() override
    {
        DbSkinTest::SetUp();
        // A program folder of its own for VelClient.ini, with the skin pictures.
        namespace fs = std::filesystem;
        for (const char* d : {"images", "mainframe"})
            fs::create_directory_symlink(fs::path(VEL_BIN_FOLDER) / d, fs::path(m_folder) / d);
        vel::SetProgramFolder(CString(m_folder.c_str()));
        ASSERT_TRUE(host.CreateEx(0, nullptr, L"panel", WS_POPUP | WS_VISIBLE, 0, 0, 600, 360, nullptr, nullptr));
        host.editor = BILLEDIT_CreateBillEidt(host.m_hWnd);
        ASSERT_NE(host.editor, nullptr);
        editor = static_cast<CVelBillEditCtrl*>(CWnd::FromHandle(host.editor));
        ASSERT_NE(editor, nullptr);
        CVelGetSelData::GetProdUnitList(&db, host.units);
        CStringArray types;
        CVelGetSelData::GetProdTypeList(&db, types);
        // Three shirts plus the hat M1, four products in all. They must exist before ProdRows
        // reads them for list 1; list 7 holds the units and list 9 the categories.
        AddProducts(3);
        BILLEDIT_SetAllVal(host.editor, L"SKUVal", L"颜色|尺码");
        CStringArray prods = ProdRows();
        BILLEDIT_SetListArr(host.editor, prods, 1);
        BILLEDIT_SetListArr(host.editor, types, 9);
        BILLEDIT_SetListArr(host.editor, host.units, 7);
        BILLEDIT_Refresh(host.editor);
        // Index -1 stands for a new line, and the saved lines carry it back to the host.
        BILLEDIT_SetShowInfo(host.editor, -1, L"", CStringArray());
    }
    void TearDown() override
    {
        // The editor goes before its parent window, and both go before the base closes the
        // database and removes the folder.
        BILLEDIT_DestroyBillEidt(host.editor);
        host.DestroyWindow();
        DbSkinTest::TearDown();
    }
    CWnd* Item(int id) { return editor->GetDlgItem(id); }
    // Leaves the selectors for the remark first, as a user tabbing on, then presses "确定".
    void Confirm()
    {
        Item(4013)->SetFocus();
        Pump();
        Click(Item(IDOK)->m_hWnd);
    }
    // Empties the control first, so that the typed text replaces what stood there instead of being
    // added to it.
    void Type(int id, const wchar_t* text)
    {
        Item(id)->SetWindowText(L"");
        TypeText(Item(id)->m_hWnd, text);
    }
    // Reads the newest line, so a test has to assert that saved is not empty before calling this.
    // The JSON reader takes UTF-8, hence the conversion from wide text.
    Json::Value LastSaved()
    {
        Json::Value v;
        Json::Reader().parse(CString(host.saved.back().second.c_str()).ToUtf8(), v);
        return v;
    }
    CString ItemText(int id)
    {
        CString t;
        Item(id)->GetWindowText(t);
        return t;
    }
    HostPanel host;
    // Not owned: the pointer belongs to the window behind host.editor and is invalid once that
    // editor has been destroyed.
    CVelBillEditCtrl* editor = nullptr;
};

TEST_F(EditorTest, AmountFollowsQuantityAndPrice)
{
    // 4011 is the quantity, 4010 the price and 4012 the amount: 3 * 2.5 gives 7.50. Afterwards the
    // amount is typed with an empty quantity, which leaves nothing to divide by.
    Type(4011, L"3");
    Type(4010, L"2.5");
    EXPECT_EQ(ItemText(4012), L"7.50");
    Item(4011)->SetWindowText(L"");
    Type(4012, L"9");
    EXPECT_EQ(Number(ItemText(4010)), 0) << "no quantity: the price is 0";
}

TEST_F(EditorTest, ConfirmChecksAndSavedNumbers)
{
    // Each case leaves exactly one of name, unit and category blank, so the tip shows which check
    // stopped the line.
    struct Case {
        const wchar_t* name;
        const wchar_t* unit;
        const wchar_t* type;
        const wchar_t* tip;
    } cases[] = {
        {L"", L"个", L"默认", L"请输入货品名称！"},
        {L"新货", L"", L"默认", L"请选择货品计量单位！"},
        {L"新货", L"个", L"", L"请选择货品类别！"},
    };
    CStringArray none, units, types;
    CVelGetSelData::GetProdTypeList(&db, types);
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.tip).ToUtf8());
        // The last refusal put the focus in a selector: leave it first, as a
        // user clicking elsewhere does, so that its lost pick (which shows
        // the line again) cannot come after the texts below.
        Item(4013)->SetFocus();
        Pump();
        // A lost pick shows the line again, which takes the first unit and category: none there.
        BILLEDIT_SetListArr(host.editor, *c.unit ? host.units : none, 7);
        BILLEDIT_SetListArr(host.editor, *c.type ? types : none, 9);
        editor->ProductSelector().GetEdit().SetWindowTextW(c.name);
        editor->UnitSelector().GetEdit().SetWindowTextW(c.unit);
        editor->TypeSelector().GetEdit().SetWindowTextW(c.type);
        // The previous refusal's tip may still lie over the button while it
        // fades (slowly on a busy machine); a user waits for it to go.
        if (CVelPopupTips::GetInstance()->GetSafeHwnd()) CVelPopupTips::GetInstance()->ShowWindow(SW_HIDE);
        Pump();
        Confirm();
        EXPECT_EQ(CVelPopupTips::GetInstance()->GetText(), c.tip);
        // A line that fails a check must not reach the host at all, unlike one that the host
        // itself refuses.
        EXPECT_TRUE(host.saved.empty());
    }
    // The last refusal's tip may still lie over the button while it fades
    // (slowly on a busy machine); a user waits for it to go.
    if (CVelPopupTips::GetInstance()->GetSafeHwnd()) CVelPopupTips::GetInstance()->ShowWindow(SW_HIDE);
    Pump();
    // Empty quantity and price save 1.00 and 0.00.
    BILLEDIT_SetListArr(host.editor, host.units, 7);
    BILLEDIT_SetListArr(host.editor, types, 9);
    editor->ProductSelector().GetEdit().SetWindowTextW(L"新货");
    editor->UnitSelector().GetEdit().SetWindowTextW(L"个");
    editor->TypeSelector().GetEdit().SetWindowTextW(L"默认");
    Item(4011)->SetWindowText(L"");
    Item(4010)->SetWindowText(L"");
    // A tip being placed can still take a mouse press meant for the button:
    // the button is pressed itself.
    Item(4013)->SetFocus();
    Pump();
    // A name no product has: made only when the user agrees.
    ScriptedAnswers answers;
    // The answer is queued before the button is pressed, because the question is asked while the
    // click is still being handled.
    answers.ShowMessageBox(1);
    Item(IDOK)->SendMessage(BM_CLICK);
    Pump();
    EXPECT_EQ(answers.MessageTexts().back(), L"您选择的货品不存在！\r\n\r\n是否新建该货品？");
    ASSERT_EQ(host.saved.size(), 1u);
    Json::Value v = LastSaved();
    EXPECT_EQ(v["SaleShowCount"].asString(), "1.00");
    EXPECT_EQ(v["SaleShowPrice"].asString(), "0.00");
    EXPECT_EQ(v["SaleCount"].asString(), "1.00");
    EXPECT_EQ(v["bNewModel"].asString(), "1");
    // The advanced box is not ticked here, so no attribute values are written.
    EXPECT_EQ(v["ProdSKUVal"].asString(), "");
    EXPECT_EQ(host.saved[0].first, -1);
    EXPECT_EQ(host.closes, 1);
}

TEST_F(EditorTest, UnitRateConvertsQuantityAndPrice)
{
    // An existing product picked, then a unit of 12.
    editor->ProductSelector().SetSelItemWithSelOK(L"帽子", 0);
    ASSERT_FALSE(host.shown.empty());
    // The row is split at the bars: the second field is the unit and the third its rate, 12. It is
    // sent as the unit selector's own pick notice, and the text has to live until SendMessage
    // returns.
    CString pick = L"24.00|箱|12|U9|";
    editor->SendMessage(0x2291, reinterpret_cast<WPARAM>(static_cast<const wchar_t*>(pick)), 18004);
    EXPECT_EQ(host.shown.back().second, L"M1||箱");
    editor->UnitSelector().GetEdit().SetWindowTextW(L"箱");
    editor->TypeSelector().GetEdit().SetWindowTextW(L"默认");
    // Two units of 12 at 24 each are saved as 2 * 12 = 24.00 base units at 24 / 12 = 2.00, so the
    // total of 48 is the same either way.
    Item(4011)->SetWindowText(L"2");
    Item(4010)->SetWindowText(L"24");
    Confirm();
    ASSERT_EQ(host.saved.size(), 1u) << CVelPopupTips::GetInstance()->GetText().ToUtf8() << CVelToolTips::GetInstance()->GetText().ToUtf8();
    Json::Value v = LastSaved();
    EXPECT_EQ(v["SaleCount"].asString(), "24.00");
    EXPECT_EQ(v["SalePrice"].asString(), "2.00");
    EXPECT_EQ(v["Coffient"].asString(), "12");
    EXPECT_EQ(v["ProdID"].asString(), "M1");
}

TEST_F(EditorTest, APriceTheBillWindowProposesForAPickStays)
{
    // The host answers the pick's price request with 2.50 (HostPanel).
    editor->ProductSelector().SetSelItemWithSelOK(L"帽子", 0);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().first, 2u);
    // The hat's own sale price in the database is 5, so 2.50 can only be the host's answer. With a
    // quantity of 2 the amount becomes 5.00.
    EXPECT_EQ(ItemText(4010), L"2.50");
    Type(4011, L"2");
    EXPECT_EQ(ItemText(4012), L"5.00");
}

TEST_F(EditorTest, ARefusalShowsAsATipAndKeepsTheForm)
{
    // Has to be set before the confirm, since the host gives its refusal while it handles the save
    // message.
    host.refuse = L"该货品已停售";
    editor->ProductSelector().GetEdit().SetWindowTextW(L"新货");
    editor->UnitSelector().GetEdit().SetWindowTextW(L"个");
    editor->TypeSelector().GetEdit().SetWindowTextW(L"默认");
    ScriptedAnswers answers;
    answers.ShowMessageBox(1);
    Confirm();
    ASSERT_EQ(host.saved.size(), 1u);
    // A refusal by the host appears in CVelToolTips, whereas the editor's own checks above report
    // through CVelPopupTips.
    EXPECT_EQ(CVelToolTips::GetInstance()->GetText(), L"该货品已停售");
    CString name;
    editor->ProductSelector().GetWindowTextW(name);
    EXPECT_EQ(name, L"新货");
    EXPECT_EQ(host.closes, 0);
}

TEST_F(EditorTest, ThreeProductsPickedAtOnceAreThreeLines)
{
    CVelSelectWndEx& d = editor->ProductSelector().GetDropWnd();
    // An empty filter lists every product, so that rows 0 to 2 exist before they are ticked.
    d.Filter(L"");
    for (int i = 0; i < 3; ++i) d.Grid().SetCheckbox(i, 0, 1);
    Click(d.OkButton().m_hWnd);
    ASSERT_EQ(host.saved.size(), 3u);
    for (auto& s : host.saved) {
        EXPECT_EQ(s.first, -1);
        Json::Value v;
        Json::Reader().parse(CString(s.second.c_str()).ToUtf8(), v);
        // The flag is 1 although these products are already in the database, so it does not by
        // itself mean that a product has to be made.
        EXPECT_EQ(v["bNewModel"].asString(), "1");
    }
    // Three lines are saved, but the host is asked to close just once.
    EXPECT_EQ(host.closes, 1);
}

TEST_F(EditorTest, AdvancedProductSkuValuesAndSettings)
{
    // Both boxes write their setting to VelClient.ini as soon as they are clicked; no confirm is
    // needed.
    Click(editor->AdvancedBox().m_hWnd, CPoint(8, 8));
    Click(editor->ContinueBox().m_hWnd);
    EXPECT_TRUE(std::filesystem::exists(m_folder + "/VelClient.ini"));
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"PRODSTYLE", L""), L"1");
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"BILLSETTING", L"ADDCONTINUATION", L""), L"1");
    ASSERT_TRUE(editor->AdvancedBox().GetCheck());
    editor->ProductSelector().GetEdit().SetWindowTextW(L"新衫");
    editor->UnitSelector().GetEdit().SetWindowTextW(L"个");
    editor->TypeSelector().GetEdit().SetWindowTextW(L"默认");
    // A new product: asked each time the line is confirmed.
    ScriptedAnswers answers;
    // Two answers, because the question about the new product comes before the check of its
    // attributes: the first confirm uses up one answer and is then stopped by the empty
    // attributes.
    answers.ShowMessageBox(1).ShowMessageBox(1);
    Confirm();
    EXPECT_EQ(CVelPopupTips::GetInstance()->GetText(), L"货品属性不能全部为空！");
    EXPECT_TRUE(host.saved.empty());
    // A quote and a backslash stay readable JSON.
    editor->SkuEdit(0).SetWindowTextW(L"红\"亮");
    // The attribute boxes follow the names given in SetUp: 0 is 颜色, 1 is 尺码.
    editor->SkuEdit(1).SetWindowTextW(L"L\\XL");
    GrabToPng(host.m_hWnd, OutputFolder() + "/bill_edit_advanced.png");
    Confirm();
    ASSERT_EQ(host.saved.size(), 1u);
    const Json::Value v = LastSaved();
    Json::Value sku;
    // The attributes are JSON text inside the line's JSON, so they are parsed a second time. This
    // fails if the quote or the backslash was not escaped at both levels.
    ASSERT_TRUE(Json::Reader().parse(v["ProdSKUVal"].asString(), sku));
    EXPECT_EQ(sku["颜色"].asString(), "红\"亮");
    EXPECT_EQ(sku["尺码"].asString(), "L\\XL");
    EXPECT_EQ(host.closes, 0) << "adding one after the other";
    GrabToPng(host.m_hWnd, OutputFolder() + "/bill_edit_advanced_after.png");
}

TEST_F(EditorTest, PlainSkuValuesAreWrittenAsBefore)
{
    Click(editor->AdvancedBox().m_hWnd, CPoint(8, 8));
    editor->ProductSelector().GetEdit().SetWindowTextW(L"新衫");
    editor->UnitSelector().GetEdit().SetWindowTextW(L"个");
    editor->TypeSelector().GetEdit().SetWindowTextW(L"默认");
    // The blanks around the value are trimmed. The untouched second attribute is still written,
    // with an empty value, and one filled attribute is enough to pass the check.
    editor->SkuEdit(0).SetWindowTextW(L" 红 ");
    ScriptedAnswers answers;
    answers.ShowMessageBox(1);
    Confirm();
    ASSERT_EQ(host.saved.size(), 1u);
    // Compared as text and not parsed, which also pins down the order of the keys and the lack of
    // spaces.
    EXPECT_EQ(CString(LastSaved()["ProdSKUVal"].asString()), L"{\"颜色\":\"红\",\"尺码\":\"\"}");
}

TEST_F(EditorTest, HandlesAreCheckedAndEditorsIndependent)
{
    HostPanel other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, L"panel2", WS_POPUP, 0, 0, 520, 360, nullptr, nullptr));
    other.editor = BILLEDIT_CreateBillEidt(other.m_hWnd);
    ASSERT_NE(other.editor, nullptr);
    // The functions check the handle first: neither a number that is no editor nor a real window
    // of another kind, as below, is accepted.
    EXPECT_FALSE(BILLEDIT_SetAllVal(reinterpret_cast<HWND>(0x7777), L"K", L"V"));
    CStringArray none;
    EXPECT_FALSE(BILLEDIT_SetListArr(other.m_hWnd, none, 7));
    EXPECT_TRUE(BILLEDIT_SetAllVal(other.editor, L"K", L"two"));
    EXPECT_TRUE(BILLEDIT_SetAllVal(host.editor, L"K", L"one"));
    // Both editors hold the same key with different values, so the values belong to one editor and
    // are not shared.
    EXPECT_EQ(static_cast<CVelBillEditCtrl*>(CWnd::FromHandle(other.editor))->GetVal(L"K"), L"two");
    EXPECT_EQ(editor->GetVal(L"K"), L"one");
    EXPECT_EQ(BILLEDIT_DestroyBillEidt(other.editor), 1);
    // Destroying an editor again still reports 1, while setting a value in it afterwards fails.
    EXPECT_EQ(BILLEDIT_DestroyBillEidt(other.editor), 1);
    EXPECT_FALSE(BILLEDIT_SetAllVal(other.editor, L"K", L"V"));
    other.DestroyWindow();
}

TEST_F(EditorTest, ShortValueListsAndPickRowsAreRefused)
{
    CStringArray few;
    few.Add(L"x");
    BILLEDIT_SetShowInfo(host.editor, 4, L"货", few);
    // One value is too few for a line, so the call leaves the index at -1 instead of moving to 4.
    EXPECT_EQ(editor->GetLineIndex(), -1);
    const wchar_t* shortRow = L"C|名|";
    editor->SendMessage(0x2291, reinterpret_cast<WPARAM>(shortRow), 18003);
    // Setting up the editor may already have sent notices, so only the last one is looked at: it
    // must not be the request with wParam 2 that follows a pick.
    EXPECT_TRUE(host.shown.empty() || host.shown.back().first != 2);
    EXPECT_TRUE(host.saved.empty());
}

} // namespace
