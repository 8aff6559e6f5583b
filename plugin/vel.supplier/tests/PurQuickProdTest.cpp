// Quick product creation from the purchase line editor and on its own: a
// product made from an unknown name and picked by the line, its refusals
// with nothing written, serial numbers and advanced attributes.
#include "PurLineFixture.h"

#include "purbill/QuickAddProdDlg.h"

#include <algorithm>

namespace vel::testing {
namespace {

// Drives the quick product dialog with real key presses and clicks, first from the purchase line
// editor through F5, then on its own through DoModal. What the user does inside the dialog is a
// lambda queued in m_answers, which runs only once the dialog is open. Queueing, table rows and
// settings must therefore come before the call that opens it. After it closes, the tests compare
// the product tables, packet files, command 117 and the dialog's result fields with what was
// typed.
class PurQuickProdTest : public PurLineTest {
protected:
    static void Type(CDialog* d, UINT id, const wchar_t* text)
    {
        // Selecting the whole text first makes the typing replace what the dialog had filled in.
        // An empty text has no character to overwrite the selection with, so Delete clears it
        // instead.
        HWND h = d->GetDlgItem(id)->m_hWnd;
        ::SetFocus(h);
        ::SendMessage(h, EM_SETSEL, 0, -1);
        if (*text) TypeText(h, text);
        else KeyPress(h, VK_DELETE);
    }
    static CString Txt(CWnd* w)
    {
        CString s;
        w->GetWindowText(s);
        return s;
    }
    static void ClickOK(CDialog* d) { Click(d->GetDlgItem(CQuickAddProdDlg::IDC_OK)->m_hWnd); }
    // Picks the unit of that name from the dialog's unit selector.
    static void PickUnit(CQuickAddProdDlg& q, const wchar_t* unit)
    {
        // Each item is really selected and its name read back from the edit, so the search itself
        // moves the selection. When no name matches, the last unit stays selected and the test
        // goes on with a recorded failure.
        for (int i = 0; i < q.Unit().GetItemCount(); ++i) {
            q.Unit().SetSelItemByIndex(i);
            if (q.Unit().GetEdit().GetWindowStr() == unit) return;
        }
        ADD_FAILURE() << "no unit " << CString(unit).ToUtf8();
    }
    CString PopupText() { return CVelPopupTips::GetInstance() ? CVelPopupTips::GetInstance()->GetText() : CString(); }
    int Products() { return Count(L"SELECT COUNT(*) FROM T_Prod"); }
};

TEST_F(PurQuickProdTest, AnUnknownNameBecomesAProductTheLinePicks)
{
    CVelBillEditDlg& ed = OpenEditor(L"甲供应商");
    const std::vector<std::string> packetsBefore = Files();
    TypeInto(ed.Prod().GetEdit(), L"新茶");
    // F5 meets a message box before the dialog, so both answers are queued ahead of the key press.
    // Pending() at 0 afterwards proves that both were used.
    m_answers->ShowMessageBox(1);
    m_answers->Dialog([&](CDialog* d) {
        auto& q = dynamic_cast<CQuickAddProdDlg&>(*d);
        EXPECT_EQ(CString(L"新茶"), Txt(q.GetDlgItem(CQuickAddProdDlg::IDC_NAME)));
        EXPECT_EQ(CString(L"0"), Txt(q.GetDlgItem(CQuickAddProdDlg::IDC_INPRICE)));
        EXPECT_FALSE(q.GetDlgItem(CQuickAddProdDlg::IDC_SERIALS)->IsWindowVisible());
        Type(d, CQuickAddProdDlg::IDC_CODE, L"N01");
        Type(d, CQuickAddProdDlg::IDC_INPRICE, L"7");
        Type(d, CQuickAddProdDlg::IDC_SALEPRICE, L"9");
        PickUnit(q, L"个");
        // Lets the dialog settle and repaint in full before its picture is taken.
        EXPECT_TRUE(PumpUntilSettled(d->m_hWnd));
        d->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Picture(d->m_hWnd, "pur_quick_product.png");
        ClickOK(d);
    });
    KeyPress(ed.Prod().GetEdit().m_hWnd, VK_F5);
    EXPECT_EQ(0u, m_answers->Pending());
    EXPECT_TRUE(m_owner.Sent().empty()) << "the user saves the line again";

    const CString id = Scalar(L"SELECT ProdID FROM T_Prod WHERE ProdName='新茶'");
    // The queries below are built from this ID, so the test stops here if no product was written.
    ASSERT_FALSE(id.IsEmpty());
    // The %g format drops trailing zeros, so the prices compare as 7 and 9 however many decimals
    // are stored.
    EXPECT_EQ(Scalar(L"SELECT ProdCode||'|'||printf('%g|%g',InPrice,SalePrice)||'|'||UnitID||'|'||TypeFlag FROM T_Prod "
                     L"WHERE ProdID='" + id + L"'"),
              L"N01|7|9|111|1");
    // The new product has exactly one unit row, with a rate of 1.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID='" + id + L"' AND ExRate=1"));
    const std::vector<std::string> packets = Files();
    EXPECT_GT(packets.size(), packetsBefore.size()) << "the product's packet";
    const std::vector<std::string> mob = Files("MobData");
    EXPECT_TRUE(std::any_of(mob.begin(), mob.end(), [&](const std::string& f) {
        return f.find(id.ToUtf8()) != std::string::npos;
    })) << "the product's mobile record";
    EXPECT_EQ(1u, Commands(117).size()) << "every page hears of the new product";

    // The line took the new product at 甲's 80 percent of its purchase price.
    EXPECT_EQ(id, ed.Line().prodID);
    EXPECT_EQ(CString(L"N01"), ed.LabelText(CVelBillEditDlg::IDC_PROP));
    // The price stays at the full 7.00 and only the discounted price falls: 7.00 x 0.80 = 5.60.
    // The sale price of 9 plays no part.
    EXPECT_EQ(CString(L"7.00"), ed.Edit(CVelBillEditDlg::IDC_PRICE).GetWindowStr());
    EXPECT_EQ(CString(L"5.60"), ed.Edit(CVelBillEditDlg::IDC_DISCPRICE).GetWindowStr());
    // The same key that opened the dialog for an unknown name now sends the line, because the
    // product is picked. The amount of 5.60 is a single unit at the discounted price.
    KeyPress(ed.Prod().GetEdit().m_hWnd, VK_F5);
    ASSERT_EQ(1u, m_owner.Sent().size());
    EXPECT_EQ(CString(L"新茶|个|5.60"), m_owner.Sent()[0].content + L"|" + m_owner.Sent()[0].unit + L"|" +
                                            m_owner.Sent()[0].amount);
}

TEST_F(PurQuickProdTest, EachRefusalWritesNothing)
{
    const int before = Products();
    CQuickAddProdDlg dlg;
    dlg.m_strProdName = L"茶";
    // A refused OK leaves the dialog open, so all the refusals run in one opening and each step
    // starts from the fields the previous one left. Cancel at the end is what lets DoModal return.
    m_answers->Dialog([&](CDialog* d) {
        // An existing name fills its code, unit and prices.
        EXPECT_EQ(CString(L"A01"), Txt(d->GetDlgItem(CQuickAddProdDlg::IDC_CODE)));
        EXPECT_EQ(CString(L"个"), dlg.Unit().GetEdit().GetWindowStr());
        EXPECT_EQ(CString(L"10.00"), Txt(d->GetDlgItem(CQuickAddProdDlg::IDC_INPRICE)));
        EXPECT_EQ(CString(L"15.00"), Txt(d->GetDlgItem(CQuickAddProdDlg::IDC_SALEPRICE)));
        ClickOK(d);
        EXPECT_EQ(CString(L"该货品已经存在！请修改货品名称、条码或高级属性。"), dlg.LastMessage());

        Type(d, CQuickAddProdDlg::IDC_NAME, L"");
        ClickOK(d);
        EXPECT_EQ(CString(L"货品名称不能为空！"), dlg.LastMessage());
        EXPECT_EQ(CString(L"货品名称不能为空！"), PopupText());
        EXPECT_EQ(d->GetDlgItem(CQuickAddProdDlg::IDC_NAME)->m_hWnd, ::GetFocus()) << "the focus goes to the field";

        Type(d, CQuickAddProdDlg::IDC_NAME, L"红茶");
        Click(dlg.SerialCheck().m_hWnd);
        EXPECT_TRUE(d->GetDlgItem(CQuickAddProdDlg::IDC_SERIALS)->IsWindowVisible());
        Type(d, CQuickAddProdDlg::IDC_SERIALS, L"；。,");
        ClickOK(d);
        EXPECT_EQ(CString(L"请填写货品串号！"), dlg.LastMessage()) << "separators alone are no serial number";

        // Advanced attributes on with every value empty.
        Click(dlg.SkuCheck().m_hWnd);
        // The serial number field still holds nothing but separators, yet the message is about the
        // attributes: that refusal takes precedence.
        ClickOK(d);
        EXPECT_EQ(CString(L"货品属性不能全部为空！"), dlg.LastMessage());
        EXPECT_TRUE(d->IsWindowVisible());
        Click(d->GetDlgItem(CQuickAddProdDlg::IDC_CANCEL)->m_hWnd);
    });
    // Although written below the lambda, these rows are in place before it runs, since the dialog
    // opens only in DoModal.
    SetValue(L"SKUVAL", L"颜色");
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal) VALUES ('K1','服装','颜色')");
    SetValue(L"SKUID", L"K1");
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_TRUE(dlg.m_strProdRow.IsEmpty());
    EXPECT_EQ(before, Products());
    EXPECT_TRUE(Commands(117).empty());
}

TEST_F(PurQuickProdTest, SerialNumbersAndAttributesGoWithTheProduct)
{
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal) VALUES ('K1','服装','颜色|尺码|款式')");
    SetValue(L"SKUID", L"K1");
    SetValue(L"SKUVAL", L"颜色|尺码|款式");
    CQuickAddProdDlg dlg;
    dlg.m_strProdName = L"衬衫";
    m_answers->Dialog([&](CDialog* d) {
        // The template's three values take the first three labels in order, and the fourth label
        // stays hidden.
        const UINT* labels = CQuickAddProdDlg::kSkuLabels;
        EXPECT_EQ(CString(L"颜色：|尺码：|款式："), Txt(d->GetDlgItem(labels[0])) + L"|" +
                                                       Txt(d->GetDlgItem(labels[1])) + L"|" +
                                                       Txt(d->GetDlgItem(labels[2])));
        EXPECT_FALSE(d->GetDlgItem(labels[3])->IsWindowVisible());
        EXPECT_FALSE(d->GetDlgItem(CQuickAddProdDlg::kSkuEdits[0])->IsWindowEnabled()) << "off until checked";
        Click(dlg.SkuCheck().m_hWnd);
        EXPECT_TRUE(d->GetDlgItem(CQuickAddProdDlg::kSkuEdits[0])->IsWindowEnabled());
        Type(d, CQuickAddProdDlg::kSkuEdits[0], L"红");
        // The second attribute is skipped on purpose, and the spaces around this one must not
        // reach the stored value.
        Type(d, CQuickAddProdDlg::kSkuEdits[2], L" 长 ");
        Click(dlg.SerialCheck().m_hWnd);
        // Full-width and plain separators both split the text, and the empty pieces from the
        // doubled and the trailing one are dropped, which leaves A1,A2,A3.
        Type(d, CQuickAddProdDlg::IDC_SERIALS, L"A1，A2;;A3。");
        Type(d, CQuickAddProdDlg::IDC_INPRICE, L"50");
        PickUnit(dlg, L"件");
        ClickOK(d);
    });
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(CString(L"1"), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"PRODSTYLE", L"0"));
    EXPECT_EQ(CString(L"A1,A2,A3"), dlg.m_strSerials);
    EXPECT_EQ(CString(L"1"), dlg.m_strSerialFlag);
    const CString id = Scalar(L"SELECT ProdID FROM T_Prod WHERE ProdName='衬衫'");
    // With serial numbers and attributes the type flag is 10, where the plain product of the first
    // test has 1.
    EXPECT_EQ(Scalar(L"SELECT SKUID||'|'||TypeFlag FROM T_Prod WHERE ProdID='" + id + L"'"), L"K1|10");
    // The template's order, the empty value kept.
    EXPECT_EQ(Scalar(L"SELECT SKUVal FROM T_ProdItem WHERE ProdID='" + id + L"'"),
              L"{\"颜色\":\"红\",\"尺码\":\"\",\"款式\":\"长\"}");
    CStringArray f;
    CUtil::splitString(dlg.m_strProdRow, '|', f);
    // Guards the fixed positions read below, the highest being f[8], the product's ID.
    ASSERT_GT(f.GetSize(), 8);
    EXPECT_EQ(CString(L"衬衫|件|50.00"), f[1] + L"|" + f[3] + L"|" + f[4]) << "the row carries the purchase price";
    EXPECT_EQ(id, f[8]);
}

} // namespace
} // namespace vel::testing
