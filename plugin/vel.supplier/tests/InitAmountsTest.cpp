// The owed and prepaid detail of a supplier: changing the initial amounts as
// system bills and opening deposit records in one transaction, deleting
// payments and deposits with their refusals, the unpaid-only choice kept in
// the settings, the running amount set back from the detail, the export.
#include "SuppMoneyFixture.h"

#include "DBTransaction.h"
#include "ExportUi.h"
#include "FileSystem.h"
#include "SpreadsheetFile.h"
#include "SupplierBll.h"
#include "SupplierInitModify.h"

#include <json/json.h>

namespace vel::testing {
namespace {

class InitAmountsTest : public SuppMoneyTest {
protected:
    void SetUp() override
    {
        SuppMoneyTest::SetUp();
        SetValue(L"_ISCLIENT", L"0");
    }
    void Run(int mode, const std::function<void(CSupplierInitModify&)>& action, const wchar_t* name = L"甲供应商",
             const wchar_t* code = L"S1")
    {
        CSupplierInitModify dlg(&m_content);
        dlg.m_nMode = mode;
        dlg.m_strSupplierName = name;
        dlg.m_strSupplierCode = code;
        m_answers->Dialog([&](CDialog*) {
            action(dlg);
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
    }
    // "修改", the amount typed, "保存", as the user does.
    void Save(CSupplierInitModify& d, const wchar_t* value)
    {
        CWnd* button = d.GetDlgItem(CSupplierInitModify::IDC_MODIFY);
        Click(button->GetSafeHwnd());
        Pump();
        ASSERT_EQ(CString(L"保存"), d.Text(CSupplierInitModify::IDC_MODIFY));
        ASSERT_TRUE(d.InitEdit().IsWindowVisible());
        EXPECT_FALSE(d.GetDlgItem(CSupplierInitModify::IDC_INIT_SHOW)->IsWindowVisible());
        Type(d.InitEdit(), value);
        Click(button->GetSafeHwnd());
        Pump();
        EXPECT_EQ(CString(L"修改"), d.Text(CSupplierInitModify::IDC_MODIFY));
        EXPECT_FALSE(d.InitEdit().IsWindowVisible());
    }
    std::vector<CString> Column(CSupplierInitModify& d, int col)
    {
        std::vector<CString> out;
        for (int i = 0; i < d.List().GetItemCount(); ++i) out.push_back(d.List().GetItemText(i, col));
        return out;
    }
    // A later payment of S1 against one bill from the cash account.
    void PayBill(const wchar_t* purID, double amount, double fromBalance = 0)
    {
        CSupplierBll bll;
        CString error;
        ASSERT_TRUE(vel::db::InTransaction([&] {
            return bll.SavePurPayment(L"甲供应商", purID, L"", L"", error, L"", L"2024-04-01", Json::Value(), amount,
                                      fromBalance) == 1;
        })) << error.ToUtf8();
    }
    void PayDeposit(const wchar_t* name, double amount)
    {
        CSupplierBll bll;
        ASSERT_TRUE(vel::db::InTransaction(
            [&] { return bll.PaySupplierDeposit(name, L"", L"现金", L"定金", L"2024-03-15", L"", amount); }));
    }
};

TEST_F(InitAmountsTest, ChangingTheInitialOwedAmountAddsASystemBillOfTheDifference)
{
    struct Case {
        const wchar_t* typed;
        int systemBills;   // after the save
        double lastBill;   // the newest system bill's amount
        const wchar_t* total;
    };
    const Case cases[] = {
        {L"80", 2, 50, L"170.00"},
        {L"60", 3, -20, L"150.00"},
        // Unchanged: no bill, the same value stored again.
        {L"60", 3, -20, L"150.00"},
    };
    const int products = Count(L"SELECT COUNT(1) FROM T_Prod");
    Run(0, [&](CSupplierInitModify& d) {
        CString title;
        d.GetWindowText(title);
        EXPECT_EQ(CString(L"供应商欠款"), title);
        EXPECT_EQ(CString(L"总欠款："), d.Text(CSupplierInitModify::IDC_TOTAL_LABEL));
        EXPECT_EQ(CString(L"初始欠款："), d.Text(CSupplierInitModify::IDC_INIT_LABEL));
        EXPECT_EQ(CString(L"120.00"), d.Text(CSupplierInitModify::IDC_TOTAL));
        EXPECT_EQ(CString(L"30.00"), d.Text(CSupplierInitModify::IDC_INIT_SHOW));
        EXPECT_TRUE(d.OweOnly().IsWindowVisible());
        for (const Case& c : cases) {
            SCOPED_TRACE(CString(c.typed).ToUtf8());
            ClearFiles();
            Save(d, c.typed);
            EXPECT_EQ(CString(c.total), d.Text(CSupplierInitModify::IDC_TOTAL));
            EXPECT_EQ(CString(c.typed) + L".00", d.Text(CSupplierInitModify::IDC_INIT_SHOW));
            EXPECT_EQ(c.systemBills, Count(L"SELECT COUNT(1) FROM T_Purchase WHERE IsSystem=1 AND CompanyCode='S1'"));
            EXPECT_DOUBLE_EQ(c.lastBill, Num(L"SELECT OweAmount FROM T_Purchase WHERE IsSystem=1 ORDER BY PurID DESC LIMIT 1"));
            EXPECT_DOUBLE_EQ(std::wcstod(c.typed, nullptr), Supplier(L"InitAmount"));
            // The running part is what the bills make beyond the initial amount.
            EXPECT_DOUBLE_EQ(90, Supplier(L"CurAmount"));
            // The change is listed among the bills as owed.
            CString amount;
            amount.Format(L"%.02lf", c.lastBill);
            const int row = Row(d.List(), CSupplierInitModify::COL_AMOUNT, amount);
            ASSERT_GE(row, 0);
            EXPECT_EQ(CString(L"欠"), d.List().GetItemText(row, CSupplierInitModify::COL_TYPE));
            EXPECT_EQ(CString(), d.List().GetItemText(row, CSupplierInitModify::COL_LINK)) << "owed rows have no delete link";
            // The packets of the supplier go out every time.
            EXPECT_TRUE(UpCarries(L"甲供应商"));
            EXPECT_EQ(1, FilesLike("CUST_S1", "MobData"));
        }
        Picture(d.GetSafeHwnd(), "supplier_owed_detail.png");
        EXPECT_TRUE(OverlappingControls(d.GetSafeHwnd()).empty());
    });
    // Each system bill: kind QCJHD, one line of count 1 at the difference, no stock.
    EXPECT_EQ(2, Count(L"SELECT COUNT(1) FROM T_Purchase WHERE IsSystem=1 AND BillCode LIKE 'QCJHD%' AND "
                       L"Remark='修改供应商期初欠款系统自动生成' AND PurID>3"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_PurchaseList WHERE IsSystem=1 AND ProdName='期初欠款修改' AND "
                       L"ProdCount=1 AND ProdPrice=50"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_PurchaseList WHERE IsSystem=1 AND ProdName='期初欠款修改' AND "
                       L"ProdCount=1 AND ProdPrice=-20"));
    EXPECT_EQ(products, Count(L"SELECT COUNT(1) FROM T_Prod"));
    EXPECT_DOUBLE_EQ(2000, Num(L"SELECT SUM(CurAmount) FROM T_Account"));
}

TEST_F(InitAmountsTest, ChangingTheInitialPrepaidBalanceAddsAnOpeningDepositRecord)
{
    Run(1, [&](CSupplierInitModify& d) {
        CString title;
        d.GetWindowText(title);
        EXPECT_EQ(CString(L"预付款余额"), title);
        EXPECT_EQ(CString(L"预付款余额："), d.Text(CSupplierInitModify::IDC_TOTAL_LABEL));
        EXPECT_EQ(CString(L"初始余额："), d.Text(CSupplierInitModify::IDC_INIT_LABEL));
        EXPECT_FALSE(d.OweOnly().IsWindowVisible());
        EXPECT_FALSE(d.GetDlgItem(CSupplierInitModify::IDC_EXPORT)->IsWindowVisible());
        Save(d, L"50");
        EXPECT_EQ(CString(L"50.00"), d.Text(CSupplierInitModify::IDC_TOTAL));
        ASSERT_EQ(1, d.List().GetItemCount());
        EXPECT_EQ(CString(L"收"), d.List().GetItemText(0, CSupplierInitModify::COL_TYPE));
        EXPECT_EQ(CString(L"50.00"), d.List().GetItemText(0, CSupplierInitModify::COL_AMOUNT));
        Save(d, L"20");
        EXPECT_EQ(CString(L"20.00"), d.Text(CSupplierInitModify::IDC_TOTAL));
        EXPECT_EQ((std::vector<CString>{L"收", L"扣"}), Column(d, CSupplierInitModify::COL_TYPE));
        EXPECT_EQ((std::vector<CString>{L"50.00", L"30.00"}), Column(d, CSupplierInitModify::COL_AMOUNT));
        // Every deposit row may be deleted.
        EXPECT_EQ((std::vector<CString>{L"删除", L"删除"}), Column(d, CSupplierInitModify::COL_LINK));
        Picture(d.GetSafeHwnd(), "supplier_prepaid_detail.png");
    });
    EXPECT_EQ(2, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain WHERE BillType=18 AND RecCode LIKE 'QCFKD%' AND "
                       L"Remark='修改供应商期初数据系统自动添加'"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Receipts WHERE BillType=18 AND BalanceAmount=-50 AND AccountID=0"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Receipts WHERE BillType=18 AND BalanceAmount=30 AND AccountID=0"));
    EXPECT_DOUBLE_EQ(20, Supplier(L"InitBalAmount"));
    EXPECT_DOUBLE_EQ(0, Supplier(L"BalanceAmount"));
    // No account moved.
    EXPECT_DOUBLE_EQ(2000, Num(L"SELECT SUM(CurAmount) FROM T_Account"));
}

TEST_F(InitAmountsTest, AFailingChangeLeavesNoDocumentNoAmountAndNoPacket)
{
    struct Case {
        const char* name;
        int mode;
        const wchar_t* trigger;
    };
    const Case cases[] = {
        {"the system bill's line is refused", 0,
         L"CREATE TRIGGER t_fail BEFORE INSERT ON T_PurchaseList BEGIN SELECT RAISE(ABORT,'refused'); END"},
        {"the new initial owed amount is refused", 0,
         L"CREATE TRIGGER t_fail BEFORE UPDATE OF InitAmount ON T_Customer BEGIN SELECT RAISE(ABORT,'refused'); END"},
        {"the opening deposit's line is refused", 1,
         L"CREATE TRIGGER t_fail BEFORE INSERT ON T_Receipts BEGIN SELECT RAISE(ABORT,'refused'); END"},
        {"the new initial balance is refused", 1,
         L"CREATE TRIGGER t_fail BEFORE UPDATE OF InitBalAmount ON T_Customer BEGIN SELECT RAISE(ABORT,'refused'); END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec(c.trigger);
        ClearFiles();
        CString message, shown;
        Run(c.mode, [&](CSupplierInitModify& d) {
            Save(d, L"75");
            message = d.LastMessage();
            shown = d.Text(CSupplierInitModify::IDC_INIT_SHOW);
        });
        Exec(L"DROP TRIGGER t_fail");
        EXPECT_EQ(CString(L"保存失败！"), message);
        EXPECT_EQ(CString(c.mode == 0 ? L"30.00" : L"0.00"), shown);
        EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Purchase WHERE IsSystem=1"));
        EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_PurchaseList"));
        EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain"));
        EXPECT_DOUBLE_EQ(30, Supplier(L"InitAmount"));
        EXPECT_DOUBLE_EQ(0, Supplier(L"InitBalAmount"));
        EXPECT_TRUE(Files().empty());
        EXPECT_TRUE(Files("MobData").empty());
    }
}

TEST_F(InitAmountsTest, AnExtensionMachineMayNotChangeOpeningData)
{
    SetValue(L"_ISCLIENT", L"1");
    Run(0, [&](CSupplierInitModify& d) {
        Click(d.GetDlgItem(CSupplierInitModify::IDC_MODIFY)->GetSafeHwnd());
        Pump();
        EXPECT_EQ(CString(L"分机不允许修改期初数据！"), d.LastMessage());
        EXPECT_EQ(CString(L"修改"), d.Text(CSupplierInitModify::IDC_MODIFY));
        EXPECT_FALSE(d.InitEdit().IsWindowVisible());
    });
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Purchase WHERE IsSystem=1"));
}

TEST_F(InitAmountsTest, APaymentIsDeletedFromTheOwedDetailWithItsRightAndConfirmation)
{
    PayBill(L"2", 20);
    ASSERT_DOUBLE_EQ(30, Bill(L"OweAmount", 2));
    ASSERT_DOUBLE_EQ(980, Account(1));
    const CString recCode = Scalar(L"SELECT RecCode FROM T_ReceiptsMain");
    ClearFiles();
    auto paymentRow = [](CSupplierInitModify& d) { return Row(d.List(), CSupplierInitModify::COL_TYPE, L"还"); };
    // Without the right, then answering no: nothing changes.
    SetValue(L"_ISADMIN", L"0");
    Run(0, [&](CSupplierInitModify& d) {
        EXPECT_EQ(CString(L"100.00"), d.Text(CSupplierInitModify::IDC_TOTAL));
        const int row = paymentRow(d);
        ASSERT_GE(row, 0);
        EXPECT_EQ(CString(L"删除"), d.List().GetItemText(row, CSupplierInitModify::COL_LINK));
        ClickCell(d.List(), row, CSupplierInitModify::COL_LINK);
        EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), d.LastMessage());
    });
    SetValue(L"_ISADMIN", L"1");
    m_answers->ShowMessageBox(2);
    Run(0, [&](CSupplierInitModify& d) { ClickCell(d.List(), paymentRow(d), CSupplierInitModify::COL_LINK); });
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain"));
    EXPECT_TRUE(Files().empty());
    // An owed bill's row carries no link: a click there asks nothing.
    m_answers->ShowMessageBox(1);
    CString total;
    Run(0, [&](CSupplierInitModify& d) {
        ClickCell(d.List(), Row(d.List(), 2, L"JHD0003"), CSupplierInitModify::COL_LINK);
        EXPECT_EQ(1u, m_answers->MessageTexts().size());
        ClickCell(d.List(), paymentRow(d), CSupplierInitModify::COL_LINK);
        EXPECT_EQ(-1, paymentRow(d));
        total = d.Text(CSupplierInitModify::IDC_TOTAL);
    });
    EXPECT_EQ(CString(L"您是否确认要删除付款记录？"), m_answers->MessageTexts().back());
    EXPECT_EQ(CString(L"120.00"), total);
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain"));
    EXPECT_DOUBLE_EQ(50, Bill(L"OweAmount", 2));
    EXPECT_DOUBLE_EQ(1000, Account(1));
    EXPECT_DOUBLE_EQ(90, Supplier(L"CurAmount"));
    // The payment's removal and the supplier reach the mobile report and the other machines.
    EXPECT_EQ(1, FilesLike("REC_" + std::string(recCode.ToUtf8()), "MobData"));
    EXPECT_EQ(1, FilesLike("CUST_S1", "MobData"));
    EXPECT_TRUE(UpCarries(L"甲供应商"));
}

TEST_F(InitAmountsTest, DepositsAreDeletedUnlessUsedOrMadeByAPurchaseOrder)
{
    PayDeposit(L"甲供应商", 60);
    PayDeposit(L"甲供应商", 25);
    // 20 of the first deposit pays a bill.
    PayBill(L"2", 20, 20);
    // A purchase order's deposit.
    Seed({L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount,RecDate) "
          L"VALUES (900,'FKD0900',7,'CGDD0007',16,'S1','甲供应商',-15,'2024-03-20')",
          L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,"
          L"BalanceAmount,RecDate,AccountID,AccountName) VALUES (900,'FKD0900',7,'CGDD0007',18,'S1','甲供应商',2,-15,"
          L"'2024-03-20',1,'现金')"});
    ASSERT_DOUBLE_EQ(915, Account(1));
    const int receipts = Count(L"SELECT COUNT(1) FROM T_ReceiptsMain");
    m_answers->ShowMessageBox(1).ShowMessageBox(1).ShowMessageBox(1);
    std::vector<CString> messages;
    Run(1, [&](CSupplierInitModify& d) {
        // 60 - 20 + 25 + 15 held.
        EXPECT_EQ(CString(L"80.00"), d.Text(CSupplierInitModify::IDC_TOTAL));
        const int used = Row(d.List(), CSupplierInitModify::COL_AMOUNT, L"60.00");
        ASSERT_GE(used, 0);
        ClickCell(d.List(), used, CSupplierInitModify::COL_LINK);
        messages.push_back(d.LastMessage());
        const int order = Row(d.List(), CSupplierInitModify::COL_AMOUNT, L"15.00");
        ASSERT_GE(order, 0);
        EXPECT_EQ(CString(L"16"), d.List().GetItemText(order, CSupplierInitModify::COL_BILLTYPE));
        ClickCell(d.List(), order, CSupplierInitModify::COL_LINK);
        messages.push_back(d.LastMessage());
        EXPECT_EQ(receipts, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain"));
        const int free = Row(d.List(), CSupplierInitModify::COL_AMOUNT, L"25.00");
        ASSERT_GE(free, 0);
        ClickCell(d.List(), free, CSupplierInitModify::COL_LINK);
        EXPECT_EQ(-1, Row(d.List(), CSupplierInitModify::COL_AMOUNT, L"25.00"));
        EXPECT_EQ(CString(L"55.00"), d.Text(CSupplierInitModify::IDC_TOTAL));
    });
    EXPECT_EQ((std::vector<CString>{L"预收款已经使用,请删除使用记录再删除预收款！",
                                    L"该付款记录是采购订单生成，请在采购订单列表中删除该订单或修改付款订金即可！"}),
              messages);
    EXPECT_EQ((std::vector<CString>{L"您是否确认要删除预付款记录？",
                                    L"该付款记录是采购订单生成，请在采购订单列表中删除该订单或修改付款订金即可！",
                                    L"您是否确认要删除预付款记录？"}),
              m_answers->MessageTexts());
    EXPECT_EQ(receipts - 1, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain"));
    EXPECT_DOUBLE_EQ(940, Account(1));
    EXPECT_DOUBLE_EQ(55, Supplier(L"BalanceAmount"));
}

TEST_F(InitAmountsTest, TheUnpaidOnlyChoiceIsKeptAndFiltersTheListTheTotalAndTheExport)
{
    PayBill(L"2", 50);
    PayBill(L"3", 10);
    // The owed detail read directly: the fully paid bill goes with its payment.
    CSupplierBll bll;
    struct Query {
        int unpaid;
        std::vector<CString> codes;
    };
    for (const Query& q : {Query{0, {L"QCJHD0001", L"JHD0002", L"JHD0002", L"JHD0003", L"JHD0003"}},
                           Query{1, {L"QCJHD0001", L"JHD0003", L"JHD0003"}}}) {
        std::vector<CString> codes;
        for (CppSQLite3Query r = bll.GetSupOweDetailList({.companyName = CString(L"甲供应商")}, q.unpaid); !r.eof();
             r.nextRow())
            codes.push_back(r.getStringField(L"BillCode", L""));
        EXPECT_EQ(q.codes, codes) << q.unpaid;
    }
    // A name that would widen the query finds nothing.
    EXPECT_TRUE(bll.GetSupOweDetailList({.companyName = CString(L"x' OR '1'='1")}, 1).eof());

    Run(0, [&](CSupplierInitModify& d) {
        EXPECT_EQ(0, d.OweOnly().GetCheck());
        EXPECT_EQ(5, d.List().GetItemCount());
        EXPECT_EQ(CString(L"60.00"), d.Text(CSupplierInitModify::IDC_TOTAL));
        Click(d.OweOnly().GetSafeHwnd());
        Pump();
        EXPECT_EQ(1, d.OweOnly().GetCheck());
        EXPECT_EQ((std::vector<CString>{L"QCJHD0001", L"JHD0003", L"JHD0003"}), Column(d, 2));
        // What is left out adds up to nothing owed: the total stays.
        EXPECT_EQ(CString(L"60.00"), d.Text(CSupplierInitModify::IDC_TOTAL));
    });
    EXPECT_EQ(CString(L"1"), CUtil::GetVelClientINIVal(L"SUPSET", L"INITSHOWOWEBILL", L"0"));
    std::vector<CString> opened;
    CExportUi::saveDialog = [this](const CString& def, const CString&, const CString&, CString& path) {
        path = Folder() + L"/" + def;
        return 1;
    };
    CExportUi::shellOpen = [&](const CString& path) -> INT_PTR {
        opened.push_back(path);
        return 42;
    };
    Run(0, [&](CSupplierInitModify& d) {
        EXPECT_EQ(1, d.OweOnly().GetCheck()) << "kept for the next opening";
        EXPECT_EQ(3, d.List().GetItemCount());
        Click(d.GetDlgItem(CSupplierInitModify::IDC_EXPORT)->GetSafeHwnd());
        Pump();
    });
    CExportUi::Reset();
    ASSERT_EQ(1u, opened.size());
    EXPECT_NE(std::string::npos, opened[0].ToUtf8().find("甲供应商_欠款明细"));
    vel::office::Book book;
    ASSERT_TRUE(vel::office::ReadBook(vel::NativePath(opened[0]), book));
    ASSERT_FALSE(book.sheets.empty());
    const vel::office::Sheet& s = book.sheets[0];
    std::vector<std::wstring> codes, types;
    std::vector<double> amounts;
    for (int r = 1; r < 20; ++r) {
        const auto* code = s.At(r, 2);
        if (!code || code->text.empty() || code->text == L"单据编号") continue;
        codes.push_back(code->text);
        types.push_back(s.At(r, 3) ? s.At(r, 3)->text : L"");
        amounts.push_back(s.At(r, 4) ? s.At(r, 4)->number : -1);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"QCJHD0001", L"JHD0003", L"JHD0003"}), codes);
    EXPECT_EQ((std::vector<std::wstring>{L"欠", L"欠", L"还"}), types);
    EXPECT_EQ((std::vector<double>{30, 40, 10}), amounts);
}

TEST_F(InitAmountsTest, ADetailThatCannotBeReadSetsNoRunningAmountBack)
{
    PayDeposit(L"甲供应商", 60);
    Exec(L"UPDATE T_Customer SET CurAmount=999,BalanceAmount=555 WHERE CustCode='S1'");
    // The money lines cannot be read: the detail stops with a database error.
    Exec(L"ALTER TABLE T_Receipts RENAME TO T_Receipts_away");
    for (const auto& [mode, column, kept] : {std::tuple{0, L"CurAmount", 999.0}, std::tuple{1, L"BalanceAmount", 555.0}}) {
        SCOPED_TRACE(mode);
        CString message;
        Run(mode, [&](CSupplierInitModify& d) { message = d.LastMessage(); });
        EXPECT_EQ(CString(L"读取明细出错，余额未重新计算！"), message);
        EXPECT_DOUBLE_EQ(kept, Supplier(column));
    }
    Exec(L"ALTER TABLE T_Receipts_away RENAME TO T_Receipts");
}

TEST_F(InitAmountsTest, OpeningSetsAWrongRunningAmountBackFromTheDetail)
{
    PayDeposit(L"甲供应商", 60);
    Exec(L"UPDATE T_Customer SET CurAmount=999,BalanceAmount=555 WHERE CustCode='S1'");
    CString owed, prepaid;
    Run(0, [&](CSupplierInitModify& d) { owed = d.Text(CSupplierInitModify::IDC_TOTAL); });
    EXPECT_EQ(CString(L"120.00"), owed);
    EXPECT_DOUBLE_EQ(90, Supplier(L"CurAmount"));
    EXPECT_DOUBLE_EQ(555, Supplier(L"BalanceAmount")) << "the owed detail leaves the balance alone";
    Run(1, [&](CSupplierInitModify& d) { prepaid = d.Text(CSupplierInitModify::IDC_TOTAL); });
    EXPECT_EQ(CString(L"60.00"), prepaid);
    EXPECT_DOUBLE_EQ(60, Supplier(L"BalanceAmount"));
}

} // namespace
} // namespace vel::testing
