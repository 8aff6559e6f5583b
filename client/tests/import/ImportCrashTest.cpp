// The customer and product imports, run without their dialog, against disk
// errors and kills: a run stores all of its rows with their stock, opening
// debts and packets, or none of them; a failed run is told and leaves the
// shop as it was, and the next run goes through.
#include "DBAdapterFixture.h"
#include "DiskErrorWalk.h"
#include "KillWhileSaving.h"
#include "MainBLLSupport.h"

#include "OleAuto.h"
#include "SpreadsheetFile.h"
#include "Util.h"
#include "import/ImportMembers.h"
#include "import/ImportSheet.h"

#include <cwchar>
#include <filesystem>
#include <random>
#include <set>

namespace vel::testing {
namespace {

// Rows in each generated sheet, and also the count that the tests demand of a stored run. The
// member sheet builds card numbers as serial * 10 + row, so a value above 10 would make two runs
// share numbers.
constexpr int kRowsPerRun = 4;

// Writes generated workbooks, imports them and reads the database and packet folder back. A run is
// recognised afterwards by its tag alone: WriteRun puts it in the row names, Stored counts rows by
// it, and CheckWhole looks at names that start with 'r'. Tags must therefore start with 'r' and
// differ between runs.
class ImportCrashTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        // CheckWhole matches packet files by the prefix M01_, so this machine number and the names
        // there have to change together.
        SetValue(L"MACHNO", L"M01");
        SetValue(L"_ISCLIENT", L"0");
        SetValue(L"_DATAKEY_", L"HOSTKEY");
        SetValue(L"SKUID", L"");
        SetValue(L"SKUVAL", L"");
        Exec(L"DELETE FROM T_SKU");
        vel::office::ResetPrograms();
    }

    // A run's sheet: its rows are named tag-0 .. tag-3.
    static std::string WriteRun(const std::string& folder, const std::string& tag, bool products)
    {
        // Titles go in row 1 and data starts in row 2, hence i + 2 below. Columns are numbered
        // from 1 and must follow the order of the titles; a column without a value simply gets no
        // cell.
        vel::office::Book book;
        book.sheets.resize(1);
        book.sheets[0].name = L"Sheet1";
        auto text = [](const std::wstring& s) {
            vel::office::Cell c;
            c.kind = vel::office::Cell::Text;
            c.text = s;
            return c;
        };
        auto number = [](double v) {
            vel::office::Cell c;
            c.kind = vel::office::Cell::Number;
            c.number = v;
            return c;
        };
        auto& cells = book.sheets[0].cells;
        const std::vector<std::wstring> titles =
            products ? std::vector<std::wstring>{L"货品条码", L"货品名称", L"类别", L"单位", L"零售价", L"批发价",
                                                 L"进货价", L"毛利率%", L"成本价", L"当前库存", L"最高库存", L"最低库存",
                                                 L"备注"}
                     : std::vector<std::wstring>{L"客户名称", L"联系人", L"初始欠款", L"初始积分"};
        for (size_t c = 0; c < titles.size(); ++c) cells[{1, static_cast<long>(c + 1)}] = text(titles[c]);
        const std::wstring wtag = CString(tag.c_str()).GetString();
        for (long i = 0; i < kRowsPerRun; ++i) {
            const std::wstring name = wtag + L"-" + std::to_wstring(i);
            if (products) {
                cells[{i + 2, 2}] = text(name);
                cells[{i + 2, 3}] = text(L"日用");
                // The numbers vary by row so that rows can't be mistaken for each other: row i = 2
                // gets retail price 12 and stock 5, with the purchase price 6 throughout.
                cells[{i + 2, 5}] = number(10 + i);
                cells[{i + 2, 7}] = number(6);
                cells[{i + 2, 10}] = number(3 + i);
            } else {
                cells[{i + 2, 1}] = text(name);
                cells[{i + 2, 2}] = text(L"联系人" + std::to_wstring(i));
                // Debt and points are non-zero so that CheckWhole has something to miss. Row i = 2
                // owes 102, and a partner stored without its bill would be off by that amount.
                cells[{i + 2, 3}] = number(100 + i);
                cells[{i + 2, 4}] = number(5);
            }
        }
        // The tag names the file too, so a new tag never overwrites the workbook of an earlier
        // run.
        const std::string path = folder + "/" + tag + ".xlsx";
        vel::office::WriteBook(path, book, vel::office::FileFormat::Xlsx);
        return path;
    }

    // One run as the dialog makes it: true when it was stored (a row a disk
    // error refused is listed, the others stored).
    static bool Run(const std::string& path, bool products, CString& message)
    {
        const vel::import::ImportReport r =
            products ? vel::import::ImportProducts(CString(path.c_str()), vel::import::CurrentProductColumns(), false)
                     : vel::import::ImportPartners(CString(path.c_str()), 1);
        // The message is emptied on success, so text from an earlier run can't linger in the
        // caller's variable.
        message = r.status == vel::import::SheetStatus::Done ? CString() : CString(L"导入资料失败，请重试！") + r.error;
        return r.status == vel::import::SheetStatus::Done;
    }

    // What any run leaves: whole partners and products, and packets only of
    // stored rows.
    void CheckWhole()
    {
        // The filter on 'r%' limits the check to partners made by WriteRun; other customers in the
        // database need not have a contact.
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer c WHERE c.CustName LIKE 'r%' AND NOT EXISTS (SELECT 1 FROM "
                        L"T_Contact WHERE CompanyCode=c.CustCode)"),
                  0)
            << "a partner without its contact";
        // SUM over no rows gives NULL, and a comparison with NULL would never count the partner.
        // IFNULL turns it into 0, so a debt of 102 without a bill differs by 102 and is found. The
        // small tolerance absorbs floating-point rounding.
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer c WHERE c.CustName LIKE 'r%' AND abs(c.InitAmount - "
                        L"IFNULL((SELECT SUM(DiscountAmount) FROM T_Sale WHERE CompanyCode=c.CustCode AND IsSystem=1),0)) "
                        L"> 1e-6"),
                  0)
            << "an opening debt without its bill";
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer c WHERE c.CustName LIKE 'r%' AND abs(c.InitScore - "
                        L"IFNULL((SELECT SUM(Score) FROM T_VipMemberScore WHERE CompanyCode=c.CustCode),0)) > 1e-6"),
                  0)
            << "opening points without their record";
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Prod p WHERE p.ProdName LIKE 'r%' AND abs(p.CurStock - "
                        L"IFNULL((SELECT SUM(Count) FROM T_ProdStock WHERE ProdID=p.ProdID),0)) > 1e-6"),
                  0)
            << "a product's stock without its change";
        // The codes and IDs are read without the name filter, because a packet may belong to any
        // stored customer or product.
        std::set<std::string> codes, prods;
        for (CppSQLite3Query q = db().ExecQuery(L"SELECT CustCode FROM T_Customer"); !q.eof(); q.nextRow())
            codes.insert(CString(q.getStringField(0, L"")).ToUtf8());
        for (CppSQLite3Query q = db().ExecQuery(L"SELECT ProdID FROM T_Prod"); !q.eof(); q.nextRow())
            prods.insert(CString(q.getStringField(0, L"")).ToUtf8());
        std::error_code ec;
        // The error_code overloads keep a missing or unreadable folder from throwing: the loop
        // then ends, and no packets are checked.
        for (std::filesystem::directory_iterator it(Path("CSDataUp"), ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.rfind("M01_CUST_", 0) == 0) {
                // The prefix is 9 characters long and the code runs to the next '_' or '.'. In
                // M01_CUST_C7_1.x the separator is at 11, so substr(9, 2) yields C7. With no
                // separator the length becomes huge and substr takes the rest of the name.
                const std::string code = name.substr(9, name.find_first_of("_.", 9) - 9);
                EXPECT_TRUE(codes.count(code)) << "a packet of a partner not stored: " << name;
            } else if (name.rfind("M01_BPROD_", 0) == 0) {
                bool known = false;
                // Here the name is compared with each stored ID from position 10, just after the
                // prefix, instead of being cut at a separator.
                for (const std::string& id : prods) known = known || name.compare(10, id.size(), id) == 0;
                EXPECT_TRUE(known) << "a packet of a product not stored: " << name;
            }
        }
    }

    // Rows stored under the tag: all of a run or none.
    int Stored(const std::string& tag, bool products)
    {
        CString sql;
        // The doubled %% leaves one SQL wildcard, so tag r7x0p becomes 'r7x0p-%'. The dash ends
        // the tag before the row number. The flag must agree with the kind the tag was written
        // for, or the wrong table is counted.
        sql.Format(products ? L"SELECT COUNT(*) FROM T_Prod WHERE ProdName LIKE '%s-%%'"
                            : L"SELECT COUNT(*) FROM T_Customer WHERE CustName LIKE '%s-%%'",
                   CString(tag.c_str()).GetString());
        return Count(sql);
    }

    // Body of the child process, which imports until it is killed. It opens its own connection,
    // since the parent closes its own before forking and a SQLite connection must not be carried
    // across a fork.
    [[noreturn]] void ImportForever(unsigned seed, int fd)
    {
        CDBAdapter& d = *CDBAdapter::GetInstance();
        d.OpenDB(Folder() + L"/VelDB.db");
        std::mt19937 rnd(seed);
        for (int n = 0;; ++n) {
            const bool products = rnd() % 2 == 0;
            // The seed separates children and n separates runs within one child. The last letter
            // tells the parent which table to count, as it sees only the tag.
            const std::string tag = "r" + std::to_string(seed) + "x" + std::to_string(n) + (products ? "p" : "c");
            const std::string path = WriteRun(Folder().ToUtf8(), tag, products);
            // Told before the import starts, so the parent knows the tag of a run that is killed
            // midway. The S or F line follows only once Run has returned, which is why the parent
            // may demand every row after an S.
            TellParent(fd, "B|" + tag);
            CString message;
            TellParent(fd, Run(path, products, message) ? "S|" + tag : "F|" + tag);
        }
    }
};

TEST_F(ImportCrashTest, ADiskErrorFailsTheRunWholeAndTheNextGoesThrough)
{
    ReopenThroughFaultVfs(db(), Folder() + L"/VelDB.db");
    for (const bool products : {false, true}) {
        const char* name = products ? "product import" : "customer import";
        SCOPED_TRACE(name);
        int serial = 0;
        // Shared by the lambdas: prepare sets it and save reads it, so a prepare has to come
        // before the save that uses it.
        std::string path;
        DiskErrorWalk walk;
        // Each call raises the serial, giving r1c, r2c and so on. The serial restarts for
        // products, but the final letter keeps their tags apart.
        walk.prepare = [&] { path = WriteRun(Folder().ToUtf8(), "r" + std::to_string(++serial) + (products ? "p" : "c"), products); };
        walk.save = [&](CString& message) { return Run(path, products, message); };
        walk.state = [&] { return ShopState(db(), {Path("CSDataUp"), Path("MobData")}); };
        walk.check = [&] {
            // Checked ahead of CheckWhole because queries on a connection still inside a
            // transaction would see its uncommitted rows.
            EXPECT_FALSE(vel::mainbll::InTransaction()) << "the connection was left inside a transaction";
            CheckWhole();
        };
        walk.ci = 2;
        walk.ciKinds = 2;
        // A walk in which no save failed would prove nothing about failed runs, so it doesn't
        // pass.
        EXPECT_GT(WalkDiskErrors(name, walk), 0) << "no error made the run fail";
        if (HasFailure()) break;
    }
}

// A member run: each row a customer with a count card and its opening
// operations, the shop's data version written after the commit.
TEST_F(ImportCrashTest, ADiskErrorFailsAMemberRunWhole)
{
    ReopenThroughFaultVfs(db(), Folder() + L"/VelDB.db");
    int serial = 0;
    std::string path;
    DiskErrorWalk walk;
    walk.prepare = [&] {
        ++serial;
        vel::office::Book book;
        book.sheets.resize(1);
        book.sheets[0].name = L"Sheet1";
        auto& cells = book.sheets[0].cells;
        const std::vector<std::wstring> titles = {L"姓名", L"联系电话", L"卡号", L"会员级别", L"不限次数", L"购卡次数",
                                                  L"消费次数", L"储值总额", L"经办日期"};
        for (size_t c = 0; c < titles.size(); ++c) {
            cells[{1, static_cast<long>(c + 1)}].kind = vel::office::Cell::Text;
            cells[{1, static_cast<long>(c + 1)}].text = titles[c];
        }
        for (long i = 0; i < kRowsPerRun; ++i) {
            wchar_t card[16];
            // For serial 3 and row 2 the number is 32 and the card 3100000032: ten characters,
            // which fit the buffer with the terminator.
            std::swprintf(card, 16, L"31%08d", serial * 10 + static_cast<int>(i));
            // Every value is a text cell, counts and date included. Ten uses bought and two spent
            // leave 8, the figure the check below expects.
            const std::vector<std::wstring> row = {L"m" + std::to_wstring(serial) + L"-" + std::to_wstring(i),
                                                   L"139" + std::to_wstring(serial * 10 + i), card, L"次卡", L"0",
                                                   L"10", L"2", L"100", L"2015-03-01"};
            for (size_t c = 0; c < row.size(); ++c) {
                cells[{i + 2, static_cast<long>(c + 1)}].kind = vel::office::Cell::Text;
                cells[{i + 2, static_cast<long>(c + 1)}].text = row[c];
            }
        }
        path = Folder().ToUtf8() + "/members" + std::to_string(serial) + ".xlsx";
        vel::office::WriteBook(path, book, vel::office::FileFormat::Xlsx);
    };
    walk.save = [&](CString& message) {
        const vel::import::MemberReport r = vel::import::ImportMembers(CString(path.c_str()));
        message = r.status == vel::import::SheetStatus::Done ? CString() : CString(L"导入资料失败，请重试！") + r.error;
        // Ending as Done isn't enough: a run that added fewer members than the sheet holds counts
        // as not saved.
        return r.status == vel::import::SheetStatus::Done && r.added == kRowsPerRun;
    };
    walk.state = [&] {
        // The version is read through the INI helper and not from the tables, so it is appended to
        // the state; otherwise a failed run that changed it would go unnoticed.
        return ShopState(db(), {Path("CSDataUp"), Path("MobData")}) + "|" +
               CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BaseDBVer", L"").ToUtf8();
    };
    walk.check = [&] {
        EXPECT_FALSE(vel::mainbll::InTransaction()) << "the connection was left inside a transaction";
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer c WHERE c.CustName LIKE 'm%' AND NOT EXISTS (SELECT 1 FROM "
                        L"T_VipCard WHERE CustCode=c.CustCode)"),
                  0)
            << "a member without its card";
        // This covers every card in the table, without a name filter. Each needs exactly two
        // operations and 10 - 2 = 8 uses left.
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCard v WHERE (SELECT COUNT(*) FROM T_VipCardOptList WHERE "
                        L"CardID=v.CardID) <> 2 OR v.LeaveAmount <> 8"),
                  0)
            << "a card without its two opening operations";
    };
    walk.ci = 2;
    walk.ciKinds = 2;
    EXPECT_GT(WalkDiskErrors("member import", walk), 0) << "no error made the run fail";
}

TEST_F(ImportCrashTest, KilledWhileImportingLeavesWholeRunsOnly)
{
    std::mt19937 rnd(soak::Seed(20261216));
    const int rounds = soak::Rounds(4);
    soak::Coverage covered;
    // Closed before the forking helper is made, so that no open connection of the parent reaches a
    // child.
    db().CloseDB();
    const SaverForks savers([this](unsigned seed, int fd) { ImportForever(seed, fd); });
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each round ends with the database open in the parent, so it is closed again before the
        // next child works on it.
        db().CloseDB();
        const int runs = 1 + static_cast<int>(rnd() % 2);
        // The range goes a little past 1: about one draw in eleven lies above it.
        const double share = std::uniform_real_distribution<double>(0, 1.1)(rnd);
        // Adding the round gives each child a different seed, and so tags that don't meet those of
        // earlier rounds in the same database.
        const KilledSaver k = KillWithinSave(savers, soak::Seed(3000u) + static_cast<unsigned>(round), runs, share,
                                             {"B|", {"S|", "F|"}});
        ASSERT_FALSE(k.stuck) << "the child imported nothing";
        ASSERT_TRUE(k.signalled) << "the child stopped by itself";
        covered.Add(k.share);
        // Opened only after the child is dead. SQLite then recovers from whatever journal the kill
        // left, so the counts below see committed rows only.
        db().OpenDB(Folder() + L"/VelDB.db");
        for (const std::string& t : k.told) {
            // Each line is a letter, a bar and the tag: S|r3000x1p gives r3000x1p, whose final p
            // selects the product table.
            const std::string tag = t.substr(2);
            const bool products = tag.back() == 'p';
            const int stored = Stored(tag, products);
            // Nothing failed here: a stored run holds all its rows, the
            // killed one all or none.
            if (t.rfind("S|", 0) == 0) EXPECT_EQ(stored, kRowsPerRun) << tag;
            else if (t.rfind("F|", 0) == 0) ADD_FAILURE() << "a run failed without an error: " << tag;
            else EXPECT_TRUE(stored == 0 || stored == kRowsPerRun) << tag << " " << stored;
        }
        // Rows of earlier rounds stay in the database, so they are checked again here together
        // with the new ones.
        CheckWhole();
        soak::Report("customer and product import", round + 1, covered);
    }
    // Rounds whose runs all stored nothing would satisfy the checks above; at least one whole run
    // must have been stored for the test to count.
    EXPECT_GE(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustName LIKE 'r%'") +
                  Count(L"SELECT COUNT(*) FROM T_Prod WHERE ProdName LIKE 'r%'"),
              kRowsPerRun);
}

} // namespace
} // namespace vel::testing
