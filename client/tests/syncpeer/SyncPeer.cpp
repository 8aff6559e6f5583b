// SyncPeer <folder> <command> [arguments] [+ <command> [arguments]]...: one
// PC of a shop in its own process and program folder, for the two-PC
// synchronisation test; the commands run in order in one start.
//   make <machine> <isClient> <key> <port>  new database with the shop's base data; prints
//                                            "baseline=<its baseline>"
//   join <machine> <isClient> <key> <port> <baseline>  settings of a PC whose VelDB.db was copied in
//   sale <customer> <product> <count> <paid>  a sale bill paid in cash, with the points it earns
//   repay <customer> <amount> <points>      the customer's oldest owing bill repaid in cash; the points are
//                                            counted from <points> (the customer card's repayment: 0)
//   customer <code> <name>                   a new customer
//   run <kind>                               run 1013, 1014 or 1016
//   crash-after-apply                        run 1016, ending the process after the first
//                                            batch's commit and before its files' deletion
//   dump                                     bills, stock, balances and receipts on stdout
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "PeerCommands.h"
#include "ProgramFolder.h"
#include "SqlEscape.h"
#include "SyncRuns.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelMainBLL.h"
#include "VelServerUrlEx.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One object plays three parts for CSyncRuns: timers, message sink and applier. Timer and message
// calls are dropped, as no window is there to receive them, and the batches go through the
// CBllSyncApplier base. EndBatch is the single place where the test steps in.
class PeerWorld : public ISyncTimers, public ISyncSink, public CBllSyncApplier {
public:
    void SetTimer(int, int) override {}
    void KillTimer(int) override {}
    void Post(int, int, const CString&) override {}
    // The base class ends the batch first, so the database already holds the result when the
    // process stops. std::_Exit runs no destructors or exit handlers and does not return to the
    // caller, so whatever the run does after a batch, and the CloseDB at the end of main, is cut
    // off as in a real crash. The exit status is 0, so a caller cannot tell the crash from a
    // normal end by the status.
    bool EndBatch(bool bCommit) override
    {
        const bool committed = CBllSyncApplier::EndBatch(bCommit);
        if (crashAfterApply) std::_Exit(0);
        return committed;
    }
    bool crashAfterApply = false;
};

// Settings kept in the folder's VelClient.ini and published as named
// values at each start, as the main program does.
void Publish()
{
    // A key absent from the ini is published as an empty string. The values come from the ini and
    // not from the command line, so a start without make or join still finds the settings written
    // by an earlier one.
    for (const wchar_t* key : {L"MACHNO", L"_ISCLIENT", L"_DATAKEY_"})
        CUtil::CreateMemoryMapping(key, CUtil::GetVelClientINIVal(L"PEER", key, L""));
    // The same name is passed as the operator in the sale and repay commands.
    CUtil::CreateMemoryMapping(L"_CURUSERNAME", L"老板");
    CUtil::CreateMemoryMapping(L"_CLIENT_UPDATE", L"0");
    CUtil::CreateMemoryMapping(L"CLTDBVER", CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"0"));
    // The host and port come from Settle, which writes them to the ini beforehand; main therefore
    // calls Settle first and Publish second.
    CVelServerUrlEx::LoadSettings();
}

// Writes the ini and nothing else; the values take effect when Publish runs afterwards. main calls
// it just for a leading make or join, so later starts in the same folder keep these settings.
void Settle(const char* machine, const char* isClient, const char* key, const char* port, const char* baseline)
{
    CUtil::SetVelClientINIVal(L"PEER", L"MACHNO", CString(machine));
    CUtil::SetVelClientINIVal(L"PEER", L"_ISCLIENT", CString(isClient));
    CUtil::SetVelClientINIVal(L"PEER", L"_DATAKEY_", CString(key));
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerHost", L"127.0.0.1");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerPort", CString(port));
    // RunCommand hands the same literal to CSyncRuns as the shop name. The two must be changed
    // together, or the settings and the runs would speak of different shops.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
    // A new database makes its own baseline.
    if (*baseline) CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", CString(baseline));
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTLOGINUSERNO", L"2");
}

// A negative result means failure. Zero changed rows still counts as success, so the DELETE that
// begins make passes on an empty table too.
bool Exec(const CString& sql) { return CDBAdapter::GetInstance()->ExecDML(sql) >= 0; }

// Writes each table as a title line followed by its rows in a fixed order and number format, so
// that the dumps of two PCs can be compared as plain text.
void Dump()
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    // Each row starts with a space and has bars between its fields: product P1 with a stock of 50
    // prints as " P1|50.00". A NULL field prints as empty text.
    auto rows = [&db](const wchar_t* title, const wchar_t* sql) {
        std::printf("%s\n", CString(title).ToUtf8().c_str());
        CppSQLite3Query q = db.ExecQuery(sql);
        while (!q.eof()) {
            std::string line;
            for (int i = 0; i < q.numFields(); ++i)
                line += std::string(i ? "|" : " ") + CString(q.getStringField(i, L"")).ToUtf8();
            std::printf("%s\n", line.c_str());
            q.nextRow();
        }
    };
    // Rounding to two decimals inside the SQL keeps binary floating-point noise, such as
    // 59.999999999, from showing up as a difference.
    rows(L"bills", L"SELECT BillCode,CompanyName,printf('%.2f',BillAmount),printf('%.2f',GetAmount) FROM T_Sale "
                   L"ORDER BY BillCode");
    rows(L"stock", L"SELECT ProdID,printf('%.2f',CurStock) FROM T_Prod ORDER BY ProdID");
    rows(L"customers", L"SELECT CustCode,CustName,printf('%.2f',CurAmount),printf('%g',CurScore) FROM T_Customer "
                       L"ORDER BY CustCode");
    rows(L"accounts", L"SELECT AccName,printf('%.2f',CurAmount) FROM T_Account ORDER BY AccName");
    // Receipts are sorted and named by FileKey. The numeric ID is used just for the join below and
    // is not printed, so the dump does not depend on the numbers a database gave its rows.
    rows(L"receipts", L"SELECT FileKey,RecCode,BillType,BillCode,CompanyName,printf('%.2f',RecAmount),"
                      L"printf('%.2f',OweAmount) FROM T_ReceiptsMain ORDER BY FileKey");
    rows(L"receipt lines", L"SELECT m.FileKey,r.RecCode,r.BillCode,r.AccountName,printf('%.2f',r.RecAmount) "
                           L"FROM T_Receipts r JOIN T_ReceiptsMain m ON m.ID=r.MainBillID "
                           L"ORDER BY m.FileKey,r.AccountName");
}

// Status 2 covers a wrong command line and, in main, a database that does not open; a command that
// was understood but failed gives 1.
int Usage()
{
    std::fprintf(stderr, "usage: SyncPeer <folder> make|join|sale|customer|run|crash-after-apply|dump ...\n");
    return 2;
}

// One command; 0 when it did what it was asked.
int RunCommand(const std::vector<std::string>& args)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const std::string& cmd = args[0];
    const std::size_t n = args.size();
    // The index is not checked here, so each branch first tests n. args[0] is the command itself,
    // hence sale with four arguments needs n >= 5.
    auto arg = [&args](std::size_t i) { return CString(args[i].c_str()); };
    // main has already written the settings and opened the database before this point. A joining
    // PC brings its data in the copied file and needs nothing more; make goes on to fill the new
    // database.
    if (cmd == "make" || cmd == "join") {
        if (cmd == "join") return 0;
        // Read after the database start, since Settle leaves the baseline out for make. The
        // printed value is what join expects as its fifth argument.
        std::printf("baseline=%s\n", CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"0").ToUtf8().c_str());
        db.BeginTransaction();
        // The chain stops at the first statement that fails and the whole set is rolled back, so
        // the database has either all of the base data or none of it.
        bool ok = Exec(L"DELETE FROM T_Account") &&
                  Exec(L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status) VALUES (1,'现金',100,1,0)") &&
                  Exec(L"INSERT INTO T_Prod(ProdID,ProdName,UnitID,SKUID,TypeFlag,SalePrice,InPrice,CurStock,Status) "
                       L"VALUES ('P1','茶','111','',1,10,6,50,'1'),('P2','衫','111','',1,20,12,40,'1')") &&
                  Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurID,CurName) VALUES "
                       L"(1,'K1','老客户','lkh','d6e0b5daab6546948ef7019caa4109ee','人民币')");
        if (ok) db.CommitTransaction();
        else db.RollbackTransaction();
        return ok ? 0 : 1;
    }
    if (cmd == "sale" && n >= 5) {
        const CString cust = arg(1), prod = arg(2), count = arg(3), paid = arg(4);
        // The prices 10 and 20 repeat the SalePrice that make gives P1 and P2, and must follow it
        // if it changes.
        const bool tea = prod == L"P1";
        const CString price = tea ? L"10" : L"20";
        CString amount;
        // For "sale K1 P2 3 50" the amount is 3 * 20 = 60, so a payment of 50 leaves 10 for a
        // later repay. %g writes "60" without trailing zeros.
        amount.Format(L"%g", std::atof(args[3].c_str()) * (tea ? 10 : 20));
        // The line and the head below are lists of strings told apart by position alone. An entry
        // left out would shift the meaning of those after it, so the empty ones must stay.
        std::vector<std::vector<CString>> lines = {{tea ? L"茶" : L"衫", L"", L"个", L"个", L"1", count, count, price,
                                                    price, L"1", price, amount, L"", L"", L"", prod, L"1", L"6", L"0",
                                                    L"1", L"", L"", L"0"}};
        std::vector<CString> head = {L"0",    L"",  cust, L"2024-05-10", L"", L"",   L"老板", amount, L"1",
                                     amount, paid, L"1", L"1",          L"", L"现金", L"",   L"0"};
        CString error;
        CCustomerBLL bll;
        db.BeginTransaction();
        // The payment names the 现金 account that make creates. The id comes back as text, and "0"
        // means that the bill was not saved.
        const CString id = bll.SaveSaleBill(error, head, lines, {{L"现金", paid, L"1"}}, Json::Value(), {});
        if (id == L"0") {
            db.RollbackTransaction();
            std::fprintf(stderr, "sale bill not saved: %s\n", error.ToUtf8().c_str());
            return 1;
        }
        db.CommitTransaction();
        // As the sale window does after its commit.
        bll.SaveBillScore(cust, bll.GetBillCodeByID(id, 1), 3, L"", std::atof(args[4].c_str()), 0);
        return 0;
    }
    if (cmd == "repay" && n >= 4) {
        CCustomerBLL bll;
        // Oldest means the lowest SaleID that still has an amount owing. The text is empty when
        // the customer owes nothing, which is tested below before the bill is used.
        const CString saleID = db.ExecForScalarStr(L"SELECT SaleID FROM T_Sale WHERE CompanyName='" +
                                                   SqlEscape(arg(1)) + L"' AND OweAmount>0 ORDER BY SaleID LIMIT 1");
        const double amount = std::atof(args[2].c_str());
        // Gathered before the transaction opens, because both ReceiveBillAmount and the later
        // SaveRepaymentScore need it.
        const CCustomerBLL::RepaymentPoints points{bll.GetBillCodeByID(saleID, 1), std::atof(args[3].c_str())};
        CString error;
        db.BeginTransaction();
        // The empty test comes first, so ReceiveBillAmount is not called without a bill; the
        // message below then has no error text. A result other than 1 is a failure.
        if (saleID.IsEmpty() || bll.ReceiveBillAmount(arg(1), saleID, L"", 1, L"还款", error, L"老板", L"2024-05-11",
                                                      Json::Value(), amount, 0, &points) != 1) {
            db.RollbackTransaction();
            std::fprintf(stderr, "repayment not saved: %s\n", error.ToUtf8().c_str());
            return 1;
        }
        db.CommitTransaction();
        // The points are saved after the commit, as in the sale command, so they are not part of
        // the transaction that holds the repayment.
        bll.SaveRepaymentScore(arg(1), points);
        return 0;
    }
    if (cmd == "customer" && n >= 3) {
        CString sql;
        sql.Format(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurID,CurName) VALUES "
                   L"(1,'%s','%s','k','d6e0b5daab6546948ef7019caa4109ee','人民币')",
                   SqlEscape(arg(1)).GetString(), SqlEscape(arg(2)).GetString());
        db.BeginTransaction();
        // The row and its file stand or fall together: when MakeCustFile fails, the insert is
        // rolled back, and no customer stays in the database without its file. A failed insert
        // skips the file.
        const bool ok = Exec(sql) && CVelDataCommon::MakeCustFile(arg(1), 0, L"");
        if (ok) db.CommitTransaction();
        else db.RollbackTransaction();
        return ok ? 0 : 1;
    }
    if (cmd == "run" || cmd == "crash-after-apply") {
        PeerWorld world;
        world.crashAfterApply = cmd == "crash-after-apply";
        // The flags and the world are declared before runs, so they are destroyed after it and
        // remain valid for as long as it can use them.
        std::atomic<int> busy{1}, allowed{1}, quiet{0};
        CSyncRuns runs({busy, allowed, quiet}, world, [] { return SyncHostTexts{L"boss", L"pw", L"总店"}; }, world,
                       &world);
        // The crash command fixes the kind at 1016 and takes no argument. A run without a kind
        // passes 0. If the crashing run finds no batch to end, Run returns normally and the next
        // command follows.
        runs.Run(world.crashAfterApply ? 1016 : (n >= 2 ? std::atoi(args[1].c_str()) : 0));
        return 0;
    }
    if (cmd == "dump") {
        Dump();
        return 0;
    }
    // Unknown commands end here, and so do known ones with too few arguments: "sale K1 P1" has n =
    // 3 and fails the test for 5.
    return Usage();
}

} // namespace

int main(int argc, char** argv)
{
    const auto read = vel::peer::ReadCommands(argc, argv);
    if (!read) return Usage();
    const auto& commands = *read;
    // Just the first command can write settings, because they must be in place before the database
    // opens and that happens once per start. A make further down the line would insert base data
    // under the settings already there.
    const auto& first = commands.front();
    if ((first[0] == "make" || first[0] == "join") && first.size() >= 5)
        Settle(first[1].c_str(), first[2].c_str(), first[3].c_str(), first[4].c_str(),
               first.size() >= 6 ? first[5].c_str() : "");
    Publish();
    // Comes after Publish, so the named values are there when the database starts.
    if (!CDBAdapter::GetInstance()->StartUpDatabase()) {
        std::fprintf(stderr, "cannot open the database\n");
        return 2;
    }
    int rc = 0;
    // Stops at the first command that fails, whose code becomes the exit status; the commands
    // before it keep what they committed.
    for (const auto& c : commands)
        if ((rc = RunCommand(c)) != 0) break;
    std::fflush(stdout);
    CDBAdapter::GetInstance()->CloseDB();
    return rc;
}
