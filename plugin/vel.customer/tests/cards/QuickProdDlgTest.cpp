// The quick product dialog, driven as a bill editor's user would: attribute
// fields from the template, refusals that leave nothing, OK and Cancel.
#include "CardTestFixture.h"

#include "cards/QuickAddProdDlg.h"
#include "BadNumberInputs.h"
#include "NumberField.h"
#include "CustomerSeams.h"
#include "VelCheckBox.h"
#include "VelToolTips.h"
#include "salebill/SaleEntrySeams.h"

#include <string>
#include <vector>

#include <cwchar>

namespace vel::testing {
namespace {

// Drives the dialog while it is on screen. Template prepares the attribute names, then Run queues
// an action and enters the modal loop, where the action fills fields, presses buttons and reads
// messages. The action, or an OK that is accepted, has to end the dialog, because DoModal does not
// return before that. Results are read afterwards from the dialog object and the database.
class QuickProdDlgTest : public CardWindowTest {
protected:
    void SetUp() override
    {
        CardWindowTest::SetUp();
        // DFT100 is the ID under which Template inserts its row, so the session value and the
        // table point to the same template.
        SetValue(L"SKUID", L"DFT100");
        // Starting from 0 lets the OK test show that the 1 it finds later was written by the
        // dialog.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PRODSTYLE", L"0");
    }
    // Replaces the templates by one row and puts the same names into SKUVAL, so the two sources
    // agree. A vertical bar separates the names, and an empty string is a template without
    // attributes. The text goes into a quoted SQL literal as it stands, so it must hold no single
    // quote.
    void Template(const wchar_t* names)
    {
        Exec(L"DELETE FROM T_SKU");
        CString sql;
        sql.Format(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES('DFT100','模版','%s',1)", names);
        Exec(sql);
        SetValue(L"SKUVAL", names);
    }
    // Runs the dialog on a typed name; the action sees it shown.
    int Run(CQuickAddProdDlg& dlg, const std::function<void(CQuickAddProdDlg&)>& action)
    {
        // The action is queued first because DoModal blocks until the dialog closes. Capturing by
        // reference works here, since the action runs inside this call.
        m_answers->Dialog([&](CDialog*) { action(dlg); });
        return static_cast<int>(dlg.DoModal());
    }
    void Set(CQuickAddProdDlg& d, UINT id, const wchar_t* text) { Type(d.GetDlgItem(id), text); }
    // Tests compare this count before and after a step, so products already in the table do not
    // disturb them.
    int Products() { return Count(L"SELECT COUNT(1) FROM T_Prod"); }
};

TEST_F(QuickProdDlgTest, TheTemplateDecidesTheAttributeFields)
{
    struct Case {
        const wchar_t* names;
        int shown;
        const wchar_t* firstLabel;
    };
    // Three names show three fields, ten show eight because the dialog has eight pairs of label
    // and edit, and an empty template shows none. A label is the name plus a full-width colon;
    // nullptr means there is no label to compare.
    const Case cases[] = {{L"颜色|尺码|款式", 3, L"颜色："},
                          {L"a|b|c|d|e|f|g|h|i|j", 8, L"a："},
                          {L"", 0, nullptr}};
    for (const Case& c : cases) {
        Template(c.names);
        CQuickAddProdDlg dlg(&m_content);
        Run(dlg, [&](CQuickAddProdDlg& d) {
            int shown = 0;
            for (int i = 0; i < 8; ++i) {
                // IsWindowVisible is also false while a parent is hidden, so this has to run while
                // the dialog itself is shown.
                const bool label = d.GetDlgItem(CQuickAddProdDlg::kSkuLabels[i])->IsWindowVisible() != FALSE;
                EXPECT_EQ(label, d.GetDlgItem(CQuickAddProdDlg::kSkuEdits[i])->IsWindowVisible() != FALSE);
                shown += label;
            }
            EXPECT_EQ(c.shown, shown) << c.names;
            if (c.firstLabel) EXPECT_EQ(CString(c.firstLabel), vel::cards::DlgText(&d, CQuickAddProdDlg::kSkuLabels[0]));
            d.SendMessage(WM_COMMAND, CQuickAddProdDlg::IDC_CANCEL, 0);
        });
    }
}

TEST_F(QuickProdDlgTest, OkCreatesTheProductAndHandsBackItsRecord)
{
    Template(L"颜色|尺码|款式");
    const int before = Products();
    CQuickAddProdDlg dlg(&m_content);
    // Set before Run, since the name edit is expected to hold this text as soon as the action sees
    // the dialog.
    dlg.m_strProdNameIn = L"风衣";
    const int result = Run(dlg, [&](CQuickAddProdDlg& d) {
        EXPECT_EQ(CString(L"风衣"), vel::cards::DlgText(&d, CQuickAddProdDlg::IDC_NAME));
        Set(d, CQuickAddProdDlg::IDC_CODE, L"69001");
        Set(d, CQuickAddProdDlg::IDC_INPRICE, L"80");
        Set(d, CQuickAddProdDlg::IDC_SALEPRICE, L"199");
        Set(d, CQuickAddProdDlg::IDC_STOCK, L"2");
        d.Unit().SetSelItemByIndex(0);
        Picture(d.GetSafeHwnd(), "customer_quick_product.png");
        // Cancel comes after the fields and the unit are filled, so the unchanged count below
        // shows that filling them stores nothing.
        d.SendMessage(WM_COMMAND, CQuickAddProdDlg::IDC_CANCEL, 0);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(dlg.m_strProdRecord.IsEmpty());
    EXPECT_EQ(before, Products());

    // Now through: serial numbers with mixed separators, an attribute with a quote.
    CQuickAddProdDlg ok(&m_content);
    ok.m_strProdNameIn = L"风衣";
    const int done = Run(ok, [&](CQuickAddProdDlg& d) {
        Set(d, CQuickAddProdDlg::IDC_CODE, L"69001");
        Set(d, CQuickAddProdDlg::IDC_SALEPRICE, L"199");
        d.Unit().SetSelItemByIndex(0);
        auto* serial = dynamic_cast<CVelCheckBox*>(d.GetDlgItem(CQuickAddProdDlg::IDC_SERIAL_CHECK));
        ASSERT_NE(nullptr, serial);
        serial->SetCheck(1);
        // SetCheck changes the box; this message stands for the click, after which the serials
        // edit has to be visible.
        d.SendMessage(WM_COMMAND, CQuickAddProdDlg::IDC_SERIAL_CHECK, 0);
        EXPECT_TRUE(d.GetDlgItem(CQuickAddProdDlg::IDC_SERIALS)->IsWindowVisible());
        // Serial mode without numbers is refused.
        d.SendMessage(WM_COMMAND, CQuickAddProdDlg::IDC_OK, 0);
        // A refusal keeps the dialog open, so the same window goes on from one refusal to the next
        // until the final OK.
        EXPECT_EQ(CString(L"请填写货品串号！"), d.LastMessage());
        // A full-width comma, a semicolon and a space separate the numbers; they come back below
        // as SN1,SN2,SN3.
        Set(d, CQuickAddProdDlg::IDC_SERIALS, L"SN1，SN2; SN3");
        auto* sku = dynamic_cast<CVelCheckBox*>(d.GetDlgItem(CQuickAddProdDlg::IDC_SKU_CHECK));
        sku->SetCheck(1);
        d.SendMessage(WM_COMMAND, CQuickAddProdDlg::IDC_SKU_CHECK, 0);
        d.SendMessage(WM_COMMAND, CQuickAddProdDlg::IDC_OK, 0);
        EXPECT_EQ(CString(L"货品属性不能全部为空！"), d.LastMessage());
        Set(d, CQuickAddProdDlg::kSkuEdits[0], L" 红\"色 ");
        Set(d, CQuickAddProdDlg::kSkuEdits[1], L"XL");
        // The outer spaces are cut, the quote is escaped, and the third attribute stays in the
        // text with an empty value although nothing was typed for it.
        EXPECT_EQ(CString(L"{\"颜色\":\"红\\\"色\",\"尺码\":\"XL\",\"款式\":\"\"}"), d.MakeSkuText());
        d.SendMessage(WM_COMMAND, CQuickAddProdDlg::IDC_OK, 0);
    });
    EXPECT_EQ(IDOK, done) << ok.LastMessage().ToUtf8();
    EXPECT_EQ(CString(L"1"), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"PRODSTYLE", L"0"));
    EXPECT_FALSE(ok.m_strProdRecord.IsEmpty());
    EXPECT_EQ(CString(L"1"), ok.m_strSerialFlag);
    EXPECT_EQ(CString(L"SN1,SN2,SN3"), ok.m_strSerials);
    // Three serial numbers still make one product row.
    EXPECT_EQ(before + 1, Products());
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Prod WHERE ProdName='风衣'"));
    // The attribute item keeps its values as readable JSON.
    const CString skuVal = Scalar(L"SELECT SKUVal FROM T_ProdItem WHERE ProdID IN (SELECT ProdID FROM T_Prod WHERE ProdName='风衣')");
    Json::Value v;
    ASSERT_TRUE(Json::Reader().parse(skuVal.ToUtf8(), v)) << skuVal.ToUtf8();
    EXPECT_EQ("红\"色", v["颜色"].asString());
    EXPECT_EQ("XL", v["尺码"].asString());

    // The same product again is refused; nothing more is written.
    CQuickAddProdDlg again(&m_content);
    again.m_strProdNameIn = L"风衣";
    // Name, code and attributes equal those of the product just stored, outer spaces included, so
    // the trimmed values have to be recognised as the same.
    const int refused = Run(again, [&](CQuickAddProdDlg& d) {
        Set(d, CQuickAddProdDlg::IDC_CODE, L"69001");
        d.Unit().SetSelItemByIndex(0);
        Set(d, CQuickAddProdDlg::kSkuEdits[0], L" 红\"色 ");
        Set(d, CQuickAddProdDlg::kSkuEdits[1], L"XL");
        d.SendMessage(WM_COMMAND, CQuickAddProdDlg::IDC_OK, 0);
        EXPECT_EQ(CString(L"该货品已经存在！请修改货品名称、条码或高级属性。"), d.LastMessage());
        // An empty name and an empty unit are refused too.
        Set(d, CQuickAddProdDlg::kSkuEdits[1], L"M");
        // With M in place of XL the attributes differ from the stored product, so the refusals
        // from here on concern the empty name and then the empty unit.
        Set(d, CQuickAddProdDlg::IDC_NAME, L"");
        d.SendMessage(WM_COMMAND, CQuickAddProdDlg::IDC_OK, 0);
        EXPECT_EQ(CString(L"货品名称不能为空！"), d.LastMessage());
        // The name is put back so that the check can get as far as the unit.
        Set(d, CQuickAddProdDlg::IDC_NAME, L"风衣");
        d.Unit().SetWindowTextW(L"");
        d.SendMessage(WM_COMMAND, CQuickAddProdDlg::IDC_OK, 0);
        EXPECT_EQ(CString(L"请选择货品计量单位！"), d.LastMessage());
        d.SendMessage(WM_COMMAND, CQuickAddProdDlg::IDC_CANCEL, 0);
    });
    EXPECT_EQ(IDCANCEL, refused);
    EXPECT_TRUE(again.m_strProdRecord.IsEmpty());
    EXPECT_EQ(before + 1, Products());
}

TEST_F(QuickProdDlgTest, NumbersThatAreNoneAreRefusedAtTheirField)
{
    using Field = NumberFieldUnderTest;
    // The caption and range build the expected refusal text; the column is where an accepted value
    // is read back.
    const Field fields[] = {{CQuickAddProdDlg::IDC_SALEPRICE, L"销售价格", vel::kPriceRange, L"SalePrice"},
                            {CQuickAddProdDlg::IDC_STOCK, L"当前库存", vel::kStockRange, L"CurStock"}};
    int n = 0;
    for (const NumberInput& in : kNumberInputs) {
        for (const Field& f : fields) {
            SCOPED_TRACE(CString(in.text).ToUtf8() + " in " + CString(f.caption).ToUtf8());
            const int before = Products();
            CQuickAddProdDlg dlg(&m_content);
            // Accepted products stay in the table during the loops, so the counter gives each
            // round a name of its own and the query below finds one row.
            dlg.m_strProdNameIn.Format(L"饮料%d", ++n);
            const int result = Run(dlg, [&](CQuickAddProdDlg& d) {
                d.Unit().SetSelItemByIndex(0);
                CWnd* field = d.GetDlgItem(f.id);
                // Emptied first, so the pasted text is the whole content of the field.
                Set(d, f.id, L"");
                PasteText(field->GetSafeHwnd(), in.text);
                Click(d.GetDlgItem(CQuickAddProdDlg::IDC_OK)->GetSafeHwnd());
                // An accepted number closes the dialog through OK, so Cancel is sent only after a
                // refusal.
                if (!in.refused) return;
                EXPECT_EQ(vel::NumberFieldTip(f.caption, f.range), d.LastMessage());
                EXPECT_EQ(::GetFocus(), field->GetSafeHwnd());
                d.SendMessage(WM_COMMAND, CQuickAddProdDlg::IDC_CANCEL, 0);
            });
            if (in.refused) {
                EXPECT_EQ(IDCANCEL, result);
                EXPECT_EQ(before, Products());
                continue;
            }
            // Stops the test here, because without an OK there is no row to read the value from.
            ASSERT_EQ(IDOK, result) << dlg.LastMessage().ToUtf8();
            CString sql;
            sql.Format(L"SELECT %s FROM T_Prod WHERE ProdName='%s'", f.column, dlg.m_strProdNameIn.GetString());
            const CString stored = Scalar(sql);
            EXPECT_DOUBLE_EQ(in.stored, std::wcstod(stored, nullptr));
            // Find gives -1 when there is no minus sign. The comparison above takes -0 and 0 as
            // equal, so a stored -0 is caught here.
            EXPECT_EQ(-1, stored.Find(L'-'));
        }
    }
}

// The "+" beside a bill's product box makes a product only for an operator
// who may save one (030102), and takes the purchase price only from one who
// may see it (9901); a refusal opens nothing and writes nothing.
TEST_F(QuickProdDlgTest, ThePlusAsksTheProductRightAndOffersThePurchasePriceOnlyWithItsRight)
{
    Template(L"颜色|尺码");
    vel::customer::InstallCustomerSeams();
    // Taken after the seams are installed; the check that follows fails if nothing was put into
    // this one.
    auto& quick = vel::saleentry::Seams().quickProd;
    ASSERT_TRUE(quick);
    // An operator who is no administrator, so the privilege rows written for user 2 decide each
    // case.
    SetValue(L"_CURLOGIN", L"2");
    SetValue(L"_ISADMIN", L"0");
    struct Case {
        const char* what;
        std::vector<const wchar_t*> codes; // held by the operator
        bool opens;
        const wchar_t* inPrice; // stored; nullptr: nothing stored
    } cases[] = {
        {"neither right", {}, false, nullptr},
        {"only the purchase price's", {L"9901"}, false, nullptr},
        {"the product right", {L"03", L"0301", L"030102"}, true, L"0"},
        {"both", {L"03", L"0301", L"030102", L"9901"}, true, L"80"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Exec(L"DELETE FROM T_User_Privilege WHERE UserID=2");
        for (const wchar_t* code : c.codes)
            Exec(CString(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (2,'") + code + L"')");
        // Removes a tip left by the case before, which could otherwise pass for this one's
        // refusal.
        CVelToolTips::DestroyInstance();
        const CString name = CString(L"快建货品") + CString(std::to_wstring(++n).c_str());
        const int before = Products();
        bool shown = false, priceOpen = true;
        // An answer is queued only where a dialog is expected; Pending being 0 below shows that it
        // was used.
        if (c.opens)
            m_answers->Dialog([&](CDialog* d) {
                shown = true;
                auto* q = static_cast<CQuickAddProdDlg*>(d);
                priceOpen = q->GetDlgItem(CQuickAddProdDlg::IDC_INPRICE)->IsWindowEnabled() != FALSE;
                // Typed even when the field is disabled. In the third case 80 stands in the edit
                // and yet 0 must be stored, so the right decides and not the text.
                Set(*q, CQuickAddProdDlg::IDC_INPRICE, L"80");
                Set(*q, CQuickAddProdDlg::IDC_SALEPRICE, L"120");
                q->Unit().SetSelItemByIndex(0);
                q->SendMessage(WM_COMMAND, CQuickAddProdDlg::IDC_OK, 0);
            });
        CString record;
        const bool made = quick(&m_content, name, record);
        EXPECT_EQ(c.opens, made);
        EXPECT_EQ(c.opens, shown);
        EXPECT_EQ(m_answers->Pending(), 0u);
        if (!c.opens) {
            EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
            EXPECT_EQ(before, Products());
            continue;
        }
        // The field is open exactly where 80 is to be stored: false for the product right alone,
        // true for both rights.
        EXPECT_EQ(CString(c.inPrice) == L"80", priceOpen);
        EXPECT_EQ(CString(c.inPrice),
                  Scalar(CString(L"SELECT printf('%g',InPrice) FROM T_Prod WHERE ProdName='") + name + L"'"));
    }
}

} // namespace
} // namespace vel::testing
