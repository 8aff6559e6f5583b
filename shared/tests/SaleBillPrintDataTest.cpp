// The print rows of a sale bill received in a packet, written to the print
// database's sale-bill table.
#include "PrintDBAdapter.h"
#include "VelMainBLL.h"
#include "VelTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each case hands a packet's text to FillSaleBillPrintData and reads back the rows of B_SALEBILL.
// The table starts with one row of an earlier bill, so the rows show whether the packet replaced
// it or was turned down and left it alone.
class SaleBillPrintDataTest : public vel::testing::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Each test gets a newly created print database in the program folder, which the base
        // set-up has to prepare first.
        CPrintDBAdapter::RecreatePrintDB(CString(Path("PrintDB.db").c_str()));
    }
    // The adapter is a singleton, so it is closed and destroyed before the folder fixture is torn
    // down.
    void TearDown() override
    {
        CPrintDBAdapter::GetInstance()->CloseDB();
        CPrintDBAdapter::DestroyInstance();
        ProgramFolderTest::TearDown();
    }
    // The rows as "col=value|col=value" texts of the asked columns.
    std::vector<std::string> Rows(const wchar_t* columns)
    {
        std::vector<std::string> rows;
        CString sql;
        // rowid gives the order of insertion, so the lines must have been written in the packet's
        // order.
        sql.Format(L"SELECT %s FROM B_SALEBILL ORDER BY rowid", columns);
        CppSQLite3Query q = CPrintDBAdapter::GetInstance()->ExecQuery(sql);
        while (!q.eof()) {
            std::string row;
            // A NULL column reads as empty text, so the expected rows do not tell NULL from empty.
            for (int i = 0; i < q.numFields(); ++i)
                row += std::string(i ? "|" : "") + CString(q.getStringField(i, L"")).ToUtf8();
            rows.push_back(row);
            q.nextRow();
        }
        return rows;
    }
};

// The name has an apostrophe, and the third line's SaleCount is a number instead of a string.
// BillListExtend has one entry for three lines: it goes by position, so just the first row gets
// SKUVal0 and SecCount, while the bill's own Text2 and Num3 are repeated on each row.
const char* kThreeLines = R"({"DataType":"SALEBILL","Data":{"IsNew":"1","BillCode":"XS-9","CompanyName":"O'Neil",
 "CompanyTel":"0571","BillAmount":"30","GetAmount":"20","BillDate":"2024-05-10",
 "BillData":[{"SaleContent":"茶","SaleCount":"1","SaleShowCount":"1","ShowUnitName":"盒","ProdSNO":"SN1"},
             {"SaleContent":"衫","SaleCount":"2","SaleShowCount":"2","ShowUnitName":"件"},
             {"SaleContent":"鞋","SaleCount":3,"SaleShowCount":"3","ShowUnitName":"双"}],
 "BillListExtend":[{"SKUVal0":"红","SecCount":"4"}],
 "BillExtend":{"Text":[{"FieldKey":"CurID","Value":"RMB"},{"FieldKey":"Text2","DataType":"文本","Value":"快递"}],
               "Date":[],"Fee":[{"FieldKey":"Num3","DataType":"小数","Value":"2.5"}]}}})";

TEST_F(SaleBillPrintDataTest, PacketsTable)
{
    struct Case {
        const char* name;
        std::string text;
        int result;
        const wchar_t* columns;
        std::vector<std::string> rows; // empty: the earlier bill's rows stay
    };
    const std::vector<std::string> earlier = {"0|XS-OLD"};
    // A packet is taken only with IsNew "1". CurID is not stored as a column and does no harm, but
    // a field key that is no known extension field turns the whole packet down, and the earlier
    // rows stay.
    const std::vector<Case> cases = {
        {"three lines", kThreeLines, TRUE,
         L"IndexNo,BillCode,CompanyName,SaleContent,SaleCount,MuUnitCount,MuUnitName,ProdSNO,BillAmount,SKUVal0,"
         L"SecCount,Text2,Num3",
         {"0|XS-9|O'Neil|茶|1|1|盒|SN1|30|红|4|快递|2.5", "1|XS-9|O'Neil|衫|2|2|件||30|||快递|2.5",
          "2|XS-9|O'Neil|鞋|3|3|双||30|||快递|2.5"}},
        {"not new", R"({"Data":{"IsNew":"0","BillCode":"XS-1","BillData":[{}]}})", FALSE, L"IndexNo,BillCode", earlier},
        {"new flag missing", R"({"Data":{"BillCode":"XS-1","BillData":[{}]}})", FALSE, L"IndexNo,BillCode", earlier},
        {"not JSON", "SALEBILL but broken {", FALSE, L"IndexNo,BillCode", earlier},
        {"only the currency extension", R"({"Data":{"IsNew":"1","BillCode":"XS-2","BillData":[{"SaleContent":"茶"}],
          "BillExtend":{"Text":[{"FieldKey":"CurID","Value":"USD"}]}}})",
         TRUE, L"IndexNo,BillCode,Text1", {"0|XS-2|"}},
        {"an unknown extension field", R"({"Data":{"IsNew":"1","BillCode":"XS-3","BillData":[{}],
          "BillExtend":{"Text":[{"FieldKey":"IndexNo) VALUES('x');--","Value":"1"}]}}})",
         FALSE, L"IndexNo,BillCode", earlier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the earlier bill's row back, since a packet that was accepted has replaced it.
        CPrintDBAdapter::GetInstance()->ExecDML(L"DELETE FROM B_SALEBILL");
        CPrintDBAdapter::GetInstance()->ExecDML(L"INSERT INTO B_SALEBILL(IndexNo,BillCode) VALUES('0','XS-OLD')");
        EXPECT_EQ(CVelMainBLL::FillSaleBillPrintData(CString(c.text.c_str())), c.result);
        EXPECT_EQ(Rows(c.columns), c.rows);
    }
}

} // namespace
