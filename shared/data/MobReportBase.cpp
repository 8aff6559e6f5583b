// The mobile-report database MobDB.db: a full copy of the shop's report
// data, built from one snapshot of VelDB.db and sent as the new base.
#include "VelDataCommon.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "DownloadJob.h"
#include "FileSystem.h"
#include "HttpHelper.h"
#include "MobReportFiles.h"
#include "PacketOutbox.h"
#include "ParallelRead.h"
#include "Util.h"
#include "VelDataCommonPacket.h"
#include "VelServerUrlEx.h"
#include "XZipHelper.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace vel::mob;

// The column names here must agree with the targets in MobCopies, from which the INSERT statements
// are made; a target missing here fails the build when its insert is prepared. SQLite does not
// enforce the declared lengths and decimals, so rounding is done while copying. The declared type
// still decides how a value is kept: a SaleID bound as the text "12" becomes an integer in an
// INTEGER column, and a UserID bound as a number becomes text in an nvarchar one.
const wchar_t* const kMobTables[] = {
    L"CREATE TABLE IF NOT EXISTS T_Mob_Sale(SaleID INTEGER, BillCode nvarchar(50) NULL, BillDate nvarchar(50) NULL,"
    L" BillType nvarchar(50) NULL, CompanyCode nvarchar(100) NULL, CompanyName nvarchar(100) NULL,"
    L" BillAmount decimal(10,5) NULL, DiscountAmount decimal(10,5) NULL, DiscountRate decimal(10,5) NULL,"
    L" GetAmount decimal(10,5) NULL, UserID nvarchar(50) NULL, UserName nvarchar(50) NULL,"
    L" CreateDate nvarchar(50) NULL, Remark nvarchar(100) NULL)",
    L"CREATE TABLE IF NOT EXISTS T_Mob_SaleItem(SaleItemID INTEGER, SaleID INTEGER, ProdID nvarchar(50) NULL,"
    L" ProdItemID nvarchar(50) NULL, BillCode nvarchar(50) NULL, BillDate nvarchar(50) NULL,"
    L" CompanyCode nvarchar(100) NULL, CompanyName nvarchar(100) NULL, ProdCode nvarchar(100) NULL,"
    L" ProdName nvarchar(100) NULL, ProdExtProp nvarchar(100) NULL, ProdTypeFlag INTEGER, UnitName nvarchar(50) NULL,"
    L" Price decimal(10,5) NULL, Num decimal(10,5) NULL, Amount decimal(10,5) NULL, DiscountAmount decimal(10,5) NULL,"
    L" SaleDiscountRate decimal(10,5) NULL, DiscountRate decimal(10,5) NULL, Remark nvarchar(100) NULL)",
    L"CREATE TABLE IF NOT EXISTS T_Mob_Pur(PurID INTEGER, BillCode nvarchar(50) NULL, BillDate nvarchar(50) NULL,"
    L" CompanyCode nvarchar(100) NULL, CompanyName nvarchar(100) NULL, BillAmount decimal(10,5) NULL,"
    L" DiscountAmount decimal(10,5) NULL, PayAmount decimal(10,5) NULL, UserID nvarchar(50) NULL,"
    L" UserName nvarchar(50) NULL, CreateDate nvarchar(50) NULL, Remark nvarchar(100) NULL)",
    L"CREATE TABLE IF NOT EXISTS T_Mob_PurItem(PurItemID INTEGER, PurID INTEGER, ProdID nvarchar(50) NULL,"
    L" ProdItemID nvarchar(50) NULL, BillCode nvarchar(50) NULL, BillDate nvarchar(50) NULL,"
    L" CompanyCode nvarchar(100) NULL, CompanyName nvarchar(100) NULL, ProdCode nvarchar(100) NULL,"
    L" ProdName nvarchar(100) NULL, ProdExtProp nvarchar(100) NULL, ProdTypeFlag INTEGER, UnitName nvarchar(50) NULL,"
    L" Price decimal(10,5) NULL, Num decimal(10,5) NULL, Amount decimal(10,5) NULL, DiscountAmount decimal(10,5) NULL,"
    L" Remark nvarchar(100) NULL)",
    L"CREATE TABLE IF NOT EXISTS T_Mob_Prod(ProdID nvarchar(100) NULL, ProdItemID nvarchar(100) NULL,"
    L" ProdCode nvarchar(100) NULL, ProdName nvarchar(100) NULL, ProdExtProp nvarchar(100) NULL,"
    L" ProdTypeName nvarchar(100) NULL, TypeFlag INTEGER, UnitName nvarchar(50) NULL, InPrice decimal(10,5) NULL,"
    L" OutPrice decimal(10,5) NULL, WholeSalePrice decimal(10,5) NULL, CurStock decimal(10,5) NULL,"
    L" LowStock decimal(10,5) NULL, HighStock decimal(10,5) NULL, Remark nvarchar(100) NULL)",
    L"CREATE TABLE IF NOT EXISTS T_Mob_Cust(CustID INTEGER, CustType int default 1, CustCode nvarchar(100) NULL,"
    L" CustName nvarchar(100) NULL, SearchCode nvarchar(100) NULL, Addr nvarchar(100) NULL, Tel nvarchar(50) NULL,"
    L" Email nvarchar(50) NULL, Fax nvarchar(50) NULL, PostCode nvarchar(50) NULL, InitAmount decimal(10,5) NULL,"
    L" CurAmount decimal(10,5) NULL, InitBalAmount decimal(10,5) NULL, CurBalAmount decimal(10,5) NULL,"
    L" Birthday nvarchar(50) NULL, Sex nvarchar(10) NULL, Remark nvarchar(100) NULL, CreateDate nvarchar(100) NULL,"
    L" CustPic nvarchar(100) NULL)",
    L"CREATE TABLE IF NOT EXISTS T_Mob_RecPay(RecPayID INTEGER, RecPayCode nvarchar(100) NULL,"
    L" BillCode nvarchar(100) NULL, BillType int, AccID nvarchar(100) NULL, AccName nvarchar(100) NULL,"
    L" ProjectID nvarchar(100) NULL, ProjectName nvarchar(100) NULL, CompanyCode nvarchar(100) NULL,"
    L" CompanyName nvarchar(100) NULL, BillAmount decimal(10,5) NULL, RecAmount decimal(10,5) NULL,"
    L" OweAmount decimal(10,5) NULL, RecDate nvarchar(50) NULL, UserName nvarchar(50) NULL, Remark nvarchar(100) NULL)",
    L"CREATE TABLE IF NOT EXISTS T_Mob_VipCard(CardID nvarchar(50) NOT NULL, CustCode nvarchar(50) NOT NULL,"
    L" CustName nvarchar(50) NOT NULL, CardNo nvarchar(50) NOT NULL, CardType INT DEFAULT 0, CardName VARCHAR(50) NULL,"
    L" DiscountRate NUMERIC(10,6) DEFAULT 1.00, InitPassWord nvarchar(30) NULL, PassWord nvarchar(30) NULL,"
    L" ShopName nvarchar(50) NOT NULL, AddAmount NUMERIC(10,5) DEFAULT 0, FreeAmount NUMERIC(10,5) DEFAULT 0,"
    L" UsedAmount NUMERIC(10,5) DEFAULT 0, LeaveAmount NUMERIC(10,5) DEFAULT 0, StartDate nvarchar(100) NULL DEFAULT '',"
    L" EndDate nvarchar(100) NULL DEFAULT '', Remark nvarchar(100) NULL DEFAULT '', UserID nvarchar(100) NULL DEFAULT '',"
    L" UserName nvarchar(100) NULL DEFAULT '', Status INT DEFAULT 0, CreateDate datetime NULL DEFAULT '',"
    L" UpdateDate datetime NULL DEFAULT '')",
    L"CREATE TABLE IF NOT EXISTS T_Mob_VipCardOptList(OptID nvarchar(50) NOT NULL, CustCode VARCHAR(30) NULL,"
    L" CustName VARCHAR(100) NULL, CardID VARCHAR(30) NULL, CardNo VARCHAR(30) NULL, CardType INTEGER DEFAULT 0,"
    L" OptType INTEGER DEFAULT 0, OptDate nvarchar(50) NULL, ShopName nvarchar(50) NOT NULL,"
    L" AddAmount NUMERIC(10,6) DEFAULT 0.00, FreeAmount NUMERIC(10,6) DEFAULT 0.00, StartDate nvarchar(100) NULL DEFAULT '',"
    L" EndDate nvarchar(100) NULL DEFAULT '', BillAmount NUMERIC(10,6) DEFAULT 0.00, Discount NUMERIC(10,6) DEFAULT 0.00,"
    L" GetAmount NUMERIC(10,6) DEFAULT 0.00, UserID nvarchar(100) NULL DEFAULT '', UserName nvarchar(100) NULL DEFAULT '',"
    L" Remark nvarchar(50) NULL, IsDelete INTEGER DEFAULT 0, IsTongji INTEGER DEFAULT 1, CreateDate nvarchar(50) NULL,"
    L" UpdateDate nvarchar(50) NULL)",
};

// How a target column is filled from the source row.
enum class MobCol {
    Text,  // the column's text ("" for NULL)
    Int,   // as an integer (0 for NULL)
    Two,   // "%.02lf"
    Six,   // "%lf"
    Price, // the price decimals
    Count, // the quantity decimals
    // The one kind that lets a NULL through; the others put an empty text, a zero or a fixed word
    // in its place.
    Raw,   // the value as stored
    Sku,   // the readable text of the SKU values
    Trim,  // the text without surrounding blanks
    Sex,   // "男" for 1, else "女"
    Sum2,  // src + src2, "%.02lf"
    // Needs no source column.
    Stamp, // the build's moment
};

// One target column and where its value comes from. A source name the query does not return is not
// an error: it is treated like a NULL, so a mistyped name shows up as empty or zero values in the
// report.
struct MobColRule {
    const char* target;
    MobCol kind;
    const char* src = nullptr;
    // Read only for Sum2.
    const char* src2 = nullptr;
};

// One table of the base: the query on the shop's database and the rules that turn its rows into
// target rows. The order of the rules is also the order of the insert's parameters.
struct MobCopy {
    const char* target;
    const char* select;
    std::vector<MobColRule> cols;
    // The card tables: the rows copied are stamped once the base is accepted.
    const wchar_t* stampTable = nullptr;
    // Raises the progress by 5 once the table is copied. Five tables have it set, which with the 5
    // for opening the file makes 5 + 5 * 5 = 30, the stage at which GetProgress starts to count
    // the upload. Setting it on one more table would upset that sum.
    bool stageAfter = false;
};

// The list of all copies, built on first use and then shared by the build and BaseSources. The
// tables are copied in this order.
const std::vector<MobCopy>& MobCopies()
{
    using K = MobCol;
    // Some columns change their name on the way: Fax is filled from QQ, CurBalAmount from
    // BalanceAmount and HighStock from HightStock. The LEFT JOINs keep bill lines whose product,
    // unit or bill is no longer found; their joined fields come out empty or zero instead of the
    // line vanishing from the report. For a sale line, SaleID is taken from the bill with the
    // matching code and falls back to the line's own value. A customer without a price setting
    // gives BillType 1.
    static const std::vector<MobCopy> copies = {
        {"T_Mob_VipCard",
         "SELECT * FROM T_VipCard",
         {{"CardID", K::Text, "CardID"}, {"CustCode", K::Text, "CustCode"}, {"CustName", K::Text, "CustName"},
          {"CardNo", K::Text, "CardNo"}, {"CardType", K::Int, "CardType"}, {"CardName", K::Text, "CardName"},
          {"DiscountRate", K::Two, "DiscountRate"}, {"InitPassWord", K::Text, "InitPassWord"},
          {"PassWord", K::Text, "PassWord"}, {"ShopName", K::Text, "ShopName"}, {"AddAmount", K::Two, "AddAmount"},
          {"FreeAmount", K::Two, "FreeAmount"}, {"UsedAmount", K::Two, "UsedAmount"},
          {"LeaveAmount", K::Two, "LeaveAmount"}, {"StartDate", K::Text, "StartDate"}, {"EndDate", K::Text, "EndDate"},
          {"Remark", K::Text, "Remark"}, {"UserID", K::Int, "UserID"}, {"UserName", K::Text, "UserName"},
          {"Status", K::Int, "Status"}, {"CreateDate", K::Text, "CreateDate"}, {"UpdateDate", K::Stamp}},
         L"T_VipCard"},
        {"T_Mob_VipCardOptList",
         "SELECT * FROM T_VipCardOptList",
         {{"OptID", K::Text, "OptID"}, {"CustCode", K::Text, "CustCode"}, {"CustName", K::Text, "CustName"},
          {"CardID", K::Text, "CardID"}, {"CardNo", K::Text, "CardNo"}, {"CardType", K::Int, "CardType"},
          {"OptType", K::Int, "OptType"}, {"OptDate", K::Text, "OptDate"}, {"ShopName", K::Text, "ShopName"},
          {"AddAmount", K::Two, "AddAmount"}, {"FreeAmount", K::Two, "FreeAmount"}, {"StartDate", K::Text, "StartDate"},
          {"EndDate", K::Text, "EndDate"}, {"BillAmount", K::Two, "BillAmount"}, {"Discount", K::Two, "Discount"},
          {"GetAmount", K::Two, "GetAmount"}, {"UserID", K::Int, "UserID"}, {"UserName", K::Text, "UserName"},
          {"Remark", K::Text, "Remark"}, {"IsDelete", K::Int, "IsDelete"}, {"IsTongji", K::Int, "IsTongji"},
          {"CreateDate", K::Text, "CreateDate"}, {"UpdateDate", K::Stamp}},
         L"T_VipCardOptList"},
        {"T_Mob_Cust",
         "Select * from T_Customer;",
         {{"CustID", K::Int, "ID"}, {"CustType", K::Int, "CustType"}, {"CustCode", K::Text, "CustCode"},
          {"CustName", K::Text, "CustName"}, {"SearchCode", K::Text, "SearchCode"}, {"Addr", K::Text, "Addr"},
          {"Tel", K::Text, "Tel"}, {"Email", K::Text, "Email"}, {"Fax", K::Text, "QQ"}, {"PostCode", K::Text, "PostCode"},
          {"InitAmount", K::Two, "InitAmount"}, {"CurAmount", K::Two, "CurAmount"},
          {"InitBalAmount", K::Two, "InitBalAmount"}, {"CurBalAmount", K::Two, "BalanceAmount"},
          {"Birthday", K::Text, "BirthDay"}, {"Sex", K::Sex, "Sex"}, {"Remark", K::Text, "Remark"},
          {"CreateDate", K::Text, "CreateDate"}, {"CustPic", K::Text, "CustPhotoName"}},
         nullptr, true},
        {"T_Mob_Prod",
         "SELECT * FROM V_PRODLISTEX WHERE Status='1';",
         {{"ProdID", K::Text, "ProdID"}, {"ProdItemID", K::Text, "ProdItemID"}, {"ProdCode", K::Trim, "ProdCode"},
          {"ProdName", K::Text, "ProdName"}, {"ProdExtProp", K::Sku, "SKUVal"},
          {"ProdTypeName", K::Text, "ProdTypeFullName"}, {"TypeFlag", K::Raw, "TypeFlag"},
          {"UnitName", K::Text, "UnitName"}, {"InPrice", K::Price, "InPrice"}, {"OutPrice", K::Price, "SalePrice"},
          {"WholeSalePrice", K::Price, "WholeSalePrice"}, {"CurStock", K::Count, "CurStock"},
          {"LowStock", K::Count, "LowStock"}, {"HighStock", K::Count, "HightStock"}, {"Remark", K::Text, "Remark"}},
         nullptr, true},
        {"T_Mob_RecPay",
         "SELECT DISTINCT A.ID,A.RecCode,A.BillCode,A.BillType,D.AccID,D.AccName,C.ID AS ProjectID,C.ProjectName,"
         "A.CompanyCode,A.CompanyName,A.BillAmount,B.RecAmount,B.OweAmount,A.RecDate,A.UserName,A.Remark "
         "FROM T_ReceiptsMain A LEFT JOIN T_Receipts B ON A.RecCode=B.RecCode "
         "LEFT JOIN T_Project C ON B.ProjectID=C.ID LEFT JOIN T_Account D ON B.AccountID=D.AccID "
         "WHERE A.BillType NOT IN(7,8,15,16) AND IFNULL(B.ProjectID,0) NOT IN(3,4,19)",
         {{"RecPayID", K::Int, "ID"}, {"RecPayCode", K::Text, "RecCode"}, {"BillCode", K::Text, "BillCode"},
          {"BillType", K::Int, "BillType"}, {"AccID", K::Text, "AccID"}, {"AccName", K::Text, "AccName"},
          {"ProjectID", K::Text, "ProjectID"}, {"ProjectName", K::Text, "ProjectName"},
          {"CompanyCode", K::Text, "CompanyCode"}, {"CompanyName", K::Text, "CompanyName"},
          {"BillAmount", K::Two, "BillAmount"}, {"RecAmount", K::Two, "RecAmount"}, {"OweAmount", K::Two, "OweAmount"},
          {"RecDate", K::Text, "RecDate"}, {"UserName", K::Text, "UserName"}, {"Remark", K::Text, "Remark"}},
         nullptr, true},
        {"T_Mob_Sale",
         "SELECT A.SaleID,A.BillCode,A.BillDate,A.CompanyCode,A.CompanyName,A.BillAmount,A.DiscountAmount,"
         "A.GetAmount,A.RecBillGetAmount,A.UserID,A.UserName,A.Remark,A.CreateDate,A.DiscountRate,"
         "IFNULL(B.CompanySaleType,1) AS BillType FROM T_Sale A LEFT JOIN T_CustomerPriceSet B "
         "ON A.CompanyCode=B.CompanyCode WHERE A.IsSystem=0",
         {{"SaleID", K::Text, "SaleID"}, {"BillCode", K::Text, "BillCode"}, {"BillDate", K::Text, "BillDate"},
          {"BillType", K::Text, "BillType"}, {"CompanyCode", K::Text, "CompanyCode"},
          {"CompanyName", K::Text, "CompanyName"}, {"BillAmount", K::Two, "BillAmount"},
          {"DiscountAmount", K::Two, "DiscountAmount"}, {"GetAmount", K::Sum2, "GetAmount", "RecBillGetAmount"},
          {"DiscountRate", K::Six, "DiscountRate"}, {"UserID", K::Text, "UserID"}, {"UserName", K::Text, "UserName"},
          {"CreateDate", K::Text, "CreateDate"}, {"Remark", K::Text, "Remark"}}},
        {"T_Mob_SaleItem",
         "SELECT A.ID,IFNULL(B.SaleID,A.SaleID) AS SaleID,A.SaleCode,A.SaleItemID,A.SaleBillCode,B.BillDate,"
         "A.CompanyCode,A.CompanyName,D.ProdCode,A.SaleContent,D.SKUVal,D.TypeFlag,C.UnitName,A.SaleShowPrice,"
         "A.SaleShowCount,A.SaleShowCount*A.SaleShowPrice AS Amount,A.SaleAmount,A.SaleDiscountRate,B.DiscountRate,"
         "A.Remark FROM T_SaleList A LEFT JOIN V_PRODLISTEX D ON A.SaleCode=D.ProdID AND A.SaleItemID=D.ProdItemID "
         "LEFT JOIN T_Sale B ON A.SaleBillCode=B.BillCode LEFT JOIN T_Unit C ON A.SaleShowUnitCode=C.UnitID "
         "WHERE A.IsSystem=0",
         {{"SaleItemID", K::Int, "ID"}, {"SaleID", K::Int, "SaleID"}, {"ProdID", K::Text, "SaleCode"},
          {"ProdItemID", K::Text, "SaleItemID"}, {"BillCode", K::Text, "SaleBillCode"}, {"BillDate", K::Text, "BillDate"},
          {"CompanyCode", K::Text, "CompanyCode"}, {"CompanyName", K::Text, "CompanyName"},
          {"ProdCode", K::Text, "ProdCode"}, {"ProdName", K::Text, "SaleContent"}, {"ProdExtProp", K::Sku, "SKUVal"},
          {"ProdTypeFlag", K::Int, "TypeFlag"}, {"UnitName", K::Text, "UnitName"}, {"Price", K::Two, "SaleShowPrice"},
          {"Num", K::Two, "SaleShowCount"}, {"Amount", K::Two, "Amount"}, {"DiscountAmount", K::Two, "SaleAmount"},
          {"SaleDiscountRate", K::Six, "SaleDiscountRate"}, {"DiscountRate", K::Six, "DiscountRate"},
          {"Remark", K::Text, "Remark"}},
         nullptr, true},
        {"T_Mob_Pur",
         "Select * from T_Purchase WHERE IsSystem=0; ",
         {{"PurID", K::Int, "PurID"}, {"BillCode", K::Text, "BillCode"}, {"BillDate", K::Text, "BillDate"},
          {"CompanyCode", K::Text, "CompanyCode"}, {"CompanyName", K::Text, "CompanyName"},
          {"BillAmount", K::Two, "BillAmount"}, {"DiscountAmount", K::Two, "DiscountAmount"},
          {"PayAmount", K::Sum2, "GetAmount", "PayBillGetAmount"}, {"UserID", K::Text, "UserID"},
          {"UserName", K::Text, "UserName"}, {"CreateDate", K::Text, "CreateDate"}, {"Remark", K::Text, "Remark"}}},
        {"T_Mob_PurItem",
         "SELECT A.ID,A.PurID,A.ProdCode AS ProdID,A.ProdItemID,A.PurBillCode,A.BillDate,A.CompanyCode,A.CompanyName,"
         "B.ProdCode,A.ProdName,B.SKUVal,B.TypeFlag,C.UnitName,A.ProdShowPrice,A.ProdShowCount,"
         "A.ProdShowCount*A.ProdShowPrice AS Amount,A.ProdAmount,A.Remark FROM T_PurchaseList A "
         "LEFT JOIN V_PRODLISTEX B ON A.ProdCode=B.ProdID AND A.ProdItemID=B.ProdItemID "
         "LEFT JOIN T_Unit C ON A.ProdShowUnitCode=C.UnitID WHERE A.IsSystem=0",
         {{"PurItemID", K::Int, "ID"}, {"PurID", K::Int, "PurID"}, {"ProdID", K::Text, "ProdID"},
          {"ProdItemID", K::Text, "ProdItemID"}, {"BillCode", K::Text, "PurBillCode"}, {"BillDate", K::Text, "BillDate"},
          {"CompanyCode", K::Text, "CompanyCode"}, {"CompanyName", K::Text, "CompanyName"},
          {"ProdCode", K::Text, "ProdCode"}, {"ProdName", K::Text, "ProdName"}, {"ProdExtProp", K::Sku, "SKUVal"},
          {"ProdTypeFlag", K::Int, "TypeFlag"}, {"UnitName", K::Text, "UnitName"}, {"Price", K::Two, "ProdShowPrice"},
          {"Num", K::Two, "ProdShowCount"}, {"Amount", K::Two, "Amount"}, {"DiscountAmount", K::Two, "ProdAmount"},
          {"Remark", K::Text, "Remark"}},
         nullptr, true},
    };
    return copies;
}

// A failed step of the build, with the statement in hand.
struct MobBuildError : std::runtime_error {
    // The statement is carried along for the log and is empty where none is to blame, as for a
    // stop.
    MobBuildError(const std::string& sql, const std::string& message) : std::runtime_error(message), sql(sql) {}
    std::string sql;
};

// Turns a failing SQLite code into an exception. OK, DONE and ROW are the three codes that mean
// success, so one check serves for preparing, executing and stepping. It has to follow the call
// directly, because sqlite3_errmsg tells of the latest call on that connection.
void MobCheck(sqlite3* db, int rc, const std::string& sql)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw MobBuildError(sql, sqlite3_errmsg(db));
}

// Frees the statement when the scope ends, on an exception as well, so a connection has no
// statement of this kind open when the handlers close it. Finalizing a null pointer does nothing,
// which covers a failed prepare. A copy would finalize the statement twice, so it must not be
// copied.
struct MobStmt {
    sqlite3_stmt* s = nullptr;
    ~MobStmt() { sqlite3_finalize(s); }
};

// Rounds by printing and reading back, so the stored number is the one its printed form shows:
// 12.3456 with "%.02lf" gives "12.35" and then 12.35.
double MobRound(double value, const char* format)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return std::strtod(text, nullptr);
}

// GetFormatString's text as a number: its grouping commas left out.
double MobFormatted(double value, int decimals)
{
    CString text = CUtil::GetFormatString(value, decimals, 0);
    // wcstod stops at the first character that is not part of a number, so "1,234.50" would
    // otherwise be read as 1.
    text.Remove(L',');
    return std::wcstod(text.GetString(), nullptr);
}

// The text of a column, or "" for a NULL or a column that was not found (-1). The memory belongs
// to SQLite and lasts only until the statement is stepped, reset or finalized, so callers must
// copy the text or have it copied when binding.
const char* MobColumnText(sqlite3_stmt* q, int at)
{
    const unsigned char* text = at < 0 ? nullptr : sqlite3_column_text(q, at);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Card rows as they were copied: each is stamped only while it still is.
struct MobStampRows {
    std::wstring table;
    // The row's ID and its text as MobRowText gave it.
    std::vector<std::pair<long long, std::string>> rows;
};

// Puts a whole row into one text for comparing it later. The type code in front of each value
// keeps an empty text and a NULL apart, and likewise the number 1 and the text "1". With | for the
// separator byte, a row of 7, '' and NULL reads "1:7|3:|5:|", as SQLite numbers integers 1, texts
// 3 and NULL 5.
std::string MobRowText(sqlite3_stmt* q)
{
    std::string row;
    for (int i = 0; i < sqlite3_column_count(q); ++i) {
        row += std::to_string(sqlite3_column_type(q, i));
        row += ':';
        const int n = sqlite3_column_bytes(q, i);
        const unsigned char* t = sqlite3_column_text(q, i);
        if (t) row.append(reinterpret_cast<const char*>(t), static_cast<size_t>(n));
        row += '\x1f';
    }
    return row;
}

// Copies one source query into its table, a row at a time through one
// prepared insert with bound values.
void CopyMobTable(sqlite3* src, sqlite3* dst, const MobCopy& copy, const std::string& stamp,
                  std::unordered_map<std::string, std::string>& skuTexts, std::vector<MobStampRows>& stamps,
                  const CDownloadJob* pJob)
{
    // Builds the insert from the rules: targets A and B give "(A,B) VALUES (?,?)". Parameter i + 1
    // therefore belongs to rule i, which the binding loop below counts on.
    std::string insert = std::string("INSERT INTO ") + copy.target + "(";
    std::string marks;
    for (size_t i = 0; i < copy.cols.size(); ++i) {
        insert += (i ? "," : "") + std::string(copy.cols[i].target);
        marks += i ? ",?" : "?";
    }
    insert += ") VALUES (" + marks + ")";
    MobStmt read, write;
    // Reading and writing use two connections: the snapshot of the shop's database and the new
    // file.
    MobCheck(src, sqlite3_prepare_v2(src, copy.select, -1, &read.s, nullptr), copy.select);
    MobCheck(dst, sqlite3_prepare_v2(dst, insert.c_str(), -1, &write.s, nullptr), insert);
    // Finds a result column by name without regard to case, since the spelling in the rules and in
    // the tables may differ in case. Gives -1 for no name or no such column; of two columns with
    // the same name the first is taken.
    auto find = [&](const char* name) {
        if (!name) return -1;
        for (int i = 0; i < sqlite3_column_count(read.s); ++i)
            if (sqlite3_stricmp(sqlite3_column_name(read.s, i), name) == 0) return i;
        return -1;
    };
    // The positions are looked up once per table, so the row loop does not search by name.
    std::vector<std::pair<int, int>> at;
    for (const MobColRule& c : copy.cols) at.emplace_back(find(c.src), find(c.src2));
    const int idAt = find("ID");
    // The decimals are read once, so all rows of the table are rounded alike even if the setting
    // changes meanwhile.
    const int priceDot = CUtil::GetPriceDecimalDot();
    const int countDot = CUtil::GetCountDecimalDot();
    MobStampRows* kept = nullptr;
    if (copy.stampTable) {
        // The pointer stays good for this call because nothing is added to the outer list until
        // the next table is copied.
        stamps.push_back({copy.stampTable, {}});
        kept = &stamps.back();
    }
    int rc;
    int copied = 0;
    while ((rc = sqlite3_step(read.s)) == SQLITE_ROW) {
        // A closing window does not wait for a large table to end.
        if ((++copied & 255) == 0 && pJob && pJob->StopRequested()) throw MobBuildError("", "stopped");
        // A statement that has been stepped must be reset before it takes new values. Old values
        // survive a reset, but each kind below binds its parameter, so nothing of the previous row
        // is left.
        sqlite3_reset(write.s);
        for (size_t i = 0; i < copy.cols.size(); ++i) {
            const int p = static_cast<int>(i) + 1;
            const int a = at[i].first;
            // A NULL also reads as 0, so the rounding kinds below need no test of their own.
            const double number = a < 0 ? 0 : sqlite3_column_double(read.s, a);
            switch (copy.cols[i].kind) {
            case MobCol::Text:
                // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the
                // text belongs to the read statement.
                sqlite3_bind_text(write.s, p, MobColumnText(read.s, a), -1, SQLITE_TRANSIENT);
                break;
            case MobCol::Int:
                sqlite3_bind_int64(write.s, p, a < 0 ? 0 : sqlite3_column_int64(read.s, a));
                break;
            case MobCol::Two:
                sqlite3_bind_double(write.s, p, MobRound(number, "%.02lf"));
                break;
            case MobCol::Six:
                sqlite3_bind_double(write.s, p, MobRound(number, "%lf"));
                break;
            case MobCol::Price:
                sqlite3_bind_double(write.s, p, MobFormatted(number, priceDot));
                break;
            case MobCol::Count:
                sqlite3_bind_double(write.s, p, MobFormatted(number, countDot));
                break;
            case MobCol::Raw:
                if (a < 0) sqlite3_bind_null(write.s, p);
                else sqlite3_bind_value(write.s, p, sqlite3_column_value(read.s, a));
                break;
            // The readable text is worked out once for each different value and then taken from
            // the map. The map lives for the whole build, so sale and purchase lines reuse what
            // the products have already filled in.
            case MobCol::Sku: {
                const std::string value = MobColumnText(read.s, a);
                auto known = skuTexts.find(value);
                if (known == skuTexts.end())
                    known = skuTexts.emplace(value, CUtil::GetProdSKUValSpeed(CString(value)).ToUtf8()).first;
                sqlite3_bind_text(write.s, p, known->second.c_str(), -1, SQLITE_TRANSIENT);
                break;
            }
            case MobCol::Trim: {
                CString value(MobColumnText(read.s, a));
                value.Trim();
                sqlite3_bind_text(write.s, p, value.ToUtf8().c_str(), -1, SQLITE_TRANSIENT);
                break;
            }
            // Anything but 1, including a NULL or a missing column, is written as "女". The two
            // words are constants, so SQLite need not copy them.
            case MobCol::Sex:
                sqlite3_bind_text(write.s, p, a >= 0 && sqlite3_column_int(read.s, a) == 1 ? "男" : "女", -1,
                                  SQLITE_STATIC);
                break;
            // The sum is formed before rounding: 1.004 and 1.004 give 2.008 and so 2.01, where
            // rounding each part first would give 2.00.
            case MobCol::Sum2: {
                const double later = at[i].second < 0 ? 0 : sqlite3_column_double(read.s, at[i].second);
                sqlite3_bind_double(write.s, p, MobRound(number + later, "%.02lf"));
                break;
            }
            case MobCol::Stamp:
                sqlite3_bind_text(write.s, p, stamp.c_str(), -1, SQLITE_TRANSIENT);
                break;
            }
        }
        // A row that cannot be inserted ends the build; the caller then rolls back all tables, so
        // no partial base is sent.
        MobCheck(dst, sqlite3_step(write.s), insert);
        // Keeps the source row as it was read, with its own UpdateDate, and not the values written
        // to the base. That is what the shop's row is compared with once the base has been
        // accepted.
        if (kept && idAt >= 0) kept->rows.emplace_back(sqlite3_column_int64(read.s, idAt), MobRowText(read.s));
    }
    // The loop ends on anything that is not a row. This check tells the real end of the data from
    // a read error, which would otherwise pass for a shorter table.
    MobCheck(src, rc, copy.select);
}

// The pending stamps of the base last built, for the job that sends it.
struct MobPendingBase {
    // The moment written as UpdateDate into the base, and later into the shop's own card rows.
    std::string stamp;
    std::vector<MobStampRows> rows;
};

// The builds waiting to be sent, by job; a build without a job has its entry under the null
// pointer. Use it only while holding MobPendingLock, as build and send may run on different
// threads.
std::map<const CDownloadJob*, MobPendingBase>& MobPending()
{
    static std::map<const CDownloadJob*, MobPendingBase> pending;
    return pending;
}

std::mutex& MobPendingLock()
{
    static std::mutex lock;
    return lock;
}

// Stamps the card rows the accepted base held, in one transaction, each
// only while it is still as it was copied: a card changed since goes up
// with the card upload.
bool StampAcceptedCards(const MobPendingBase& base)
{
    CString error;
    const bool ok = vel::db::InTransaction(
        [&] {
            CDBAdapter& db = *CDBAdapter::GetInstance();
            for (const MobStampRows& t : base.rows) {
                // SELECT * has to give the same columns in the same order as the copy's query,
                // because the comparison is on the text of the whole row.
                const std::string select = "SELECT * FROM " + CString(t.table.c_str()).ToUtf8() + " WHERE ID=?";
                const CString update = L"UPDATE " + CString(t.table.c_str()) + L" SET UpdateDate=? WHERE ID=?";
                // The raw handle is used next to the adapter's own calls, so the adapter stays
                // locked while the rows of this table are checked and stamped.
                const auto hold = db.Lock();
                sqlite3* h = db.m_db.getHandle();
                MobStmt now;
                const int rc = sqlite3_prepare_v2(h, select.c_str(), -1, &now.s, nullptr);
                // The raw calls report by code only; this raises the failure as the exception type
                // the database classes use, with the message read while the adapter is still
                // locked.
                if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, CString(sqlite3_errmsg(h)).GetString());
                for (const auto& [id, row] : t.rows) {
                    sqlite3_reset(now.s);
                    sqlite3_bind_int64(now.s, 1, id);
                    // A card deleted since the build gives no row, and one changed since gives
                    // another text. Both are skipped, so the changed card keeps its present
                    // UpdateDate.
                    if (sqlite3_step(now.s) != SQLITE_ROW || MobRowText(now.s) != row) continue;
                    // Ends the read before the same row is written; the row's text has been
                    // compared by then and is no longer needed.
                    sqlite3_reset(now.s);
                    db.ExecBound(update, {CString(base.stamp), id});
                }
            }
            return true;
        },
        &error);
    if (!ok) Log(L"MobDB UpdateDate ERROR " + error);
    return ok;
}

} // namespace

namespace vel::mob {

// Holds the one hook shared by the setter and the getter below. It is empty until one is set.
std::function<void(const char*)>& BuildHookSlot()
{
    static std::function<void(const char*)> hook;
    return hook;
}

// Gives target table and source query of each copy, in the order of the build, straight from the
// list the build uses.
std::vector<std::pair<std::string, std::string>> BaseSources()
{
    std::vector<std::pair<std::string, std::string>> sources;
    for (const MobCopy& copy : MobCopies()) sources.emplace_back(copy.target, copy.select);
    return sources;
}

// The build calls the hook after each table, on its own thread and with the target's transaction
// still open. An empty function turns it off again.
void SetBuildTableHook(std::function<void(const char*)> hook) { BuildHookSlot() = std::move(hook); }
const std::function<void(const char*)>& BuildTableHook() { return BuildHookSlot(); }

} // namespace vel::mob

// Creates MobDB.db anew with all its tables and leaves it open in db. Returns 0 when the folder or
// the file could not be made; the reason is then in the log and no exception leaves the function.
int CVelDataCommon::OpenMobDB(CppSQLite3DB& db)
{
    try {
        const CString folder = Folder(nullptr);
        // Only the database itself is replaced: the change files in the
        // folder are the build's to settle, at its one moment.
        if (!CUtil::DirIsExist(folder, 1)) {
            Log(L"Open MobDB Err,Cann't Create MobData Dir");
            return 0;
        }
        const CString path = folder + L"\\MobDB.db";
        // The side files must go together with the database: SQLite would take a journal or WAL
        // left by an earlier file as belonging to the new one.
        for (const wchar_t* extra : {L"", L"-journal", L"-wal", L"-shm"}) ::DeleteFile(path + extra);
        db.open(path);
        // A scratch file built whole or built again: its journal in memory
        // (a failed build still rolls back) and no syncs of its own.
        db.execScalarStr(L"PRAGMA journal_mode=MEMORY");
        db.execDML(L"PRAGMA synchronous=OFF");
        for (const wchar_t* sql : kMobTables) db.execDML(sql);
        if (!db.tableExists(L"T_Mob_SysSetting")) {
            db.execDML(L"CREATE TABLE T_Mob_SysSetting(SetType VARCHAR(30) primary key NOT NULL, SetVal VARCHAR(30) NULL "
                       L"DEFAULT '')");
            // Both values are only placeholders so that the rows exist; the build updates them at
            // its end and does not insert.
            db.execDML(L"INSERT INTO T_Mob_SysSetting(SetType,SetVal) VALUES ('BaseDBVer','1');"
                       L"INSERT INTO T_Mob_SysSetting(SetType,SetVal) VALUES ('DBVer','1');");
        }
        return 1;
    } catch (CppSQLite3Exception& e) {
        Log(CString(L"OpenMobDB ERR：") + e.errorMessage());
    } catch (...) {
        Log(L"OpenMobDB open ERR");
    }
    return 0;
}

// Builds the base in three steps: a short one under the shop's lock that fixes the snapshot and
// starts the numbering anew, a long one that copies all tables from the snapshot without that
// lock, and a last one that keeps the card rows for stamping. Returns 1 when MobDB.db is complete
// and ready for SendUpdateFiles. On 0 the copied rows are rolled back, but the change files and
// the counter may already have been reset.
int CVelDataCommon::CopyAllData2MobDB(CDownloadJob* pJob)
{
    // Set before anything else, so that the timers do not go on showing the 100 of an earlier run.
    g_nMobStagePercent = 0;
    if (pJob) pJob->Task()->Init();
    // The value stays "1" on each way out of this function, whether it succeeds or fails; giving
    // the lock back is a separate call to GiveBackSendLock.
    CUtil::CreateMemoryMapping(L"SENDMOBDB", L"1");
    CppSQLite3DB mob;
    if (!OpenMobDB(mob)) {
        Log(L"CopyAllData2MobDB ERROR!");
        return 0;
    }
    Log(L"CopyAllData2MobDB ->START");
    g_nMobStagePercent += 5;
    CDBAdapter& shop = *CDBAdapter::GetInstance();
    sqlite3* source = nullptr;
    sqlite3* target = mob.getHandle();
    // The statement being worked on, for the handler of CppSQLite3Exception, which does not carry
    // one. MobBuildError brings its own.
    std::string sqlInHand;
    // One moment for the whole base: it goes into the copied card rows and is later written to the
    // same rows in the shop's database.
    const std::string stamp = CUtil::GetCurDateTimeString(1).ToUtf8();
    MobPendingBase pending{stamp, {}};
    try {
        {
            // The one moment: with the shared connection held and no
            // transaction open, nothing can commit or publish a change file.
            // Every committed change file is then in the snapshot begun here;
            // they go, and the numbering and the base's name start anew.
            const auto hold = shop.Lock();
            // Autocommit off means that a transaction is open on the shared connection. Its
            // changes would be invisible to the second connection and so missing from the
            // snapshot, while the files cleared below might be the only other trace of them.
            sqlite3* h = shop.m_db.getHandle();
            if (h == nullptr || sqlite3_get_autocommit(h) == 0) throw MobBuildError("", "the shop's database is busy");
            if (!vel::packet::SettleOutbox()) throw MobBuildError("", "the outbox could not be settled");
            // A second connection to the same file does the reading. The shared one is needed only
            // inside this block, so the shop can go on working during the long copy.
            const char* file = sqlite3_db_filename(h, "main");
            source = file ? vel::db::OpenReader(file) : nullptr;
            if (!source) throw MobBuildError("", "the shop's database cannot be read");
            // A plain BEGIN does not fix a snapshot in SQLite; the first read does. The count is
            // there to be that read, and its result is not used. Without it the snapshot would
            // start at the first table copied, after the lock is gone, and could hold changes
            // whose files come after the reset.
            sqlInHand = "BEGIN; SELECT COUNT(*) FROM sqlite_master;";
            MobCheck(source, sqlite3_exec(source, sqlInHand.c_str(), nullptr, nullptr, nullptr), sqlInHand);
            CStringArray names;
            CUtil::GetDirFilesList(Folder(nullptr), names);
            for (int i = 0; i < names.GetSize(); ++i) {
                const CString& name = names[i];
                // Names starting with "~" are left alone, and a bare ".json" with nothing before
                // it does not count as a change file.
                if (name.Left(1) != L"~" && name.GetLength() > 5 && name.Right(5) == L".json")
                    ::DeleteFile(Folder(nullptr) + L"\\" + name);
            }
            // Archives and copies of changes the snapshot holds as well: sent
            // after the new base, they would bring back older states.
            CUtil::DeleteDirFiles(Folder(L"SendJson"));
            CUtil::DeleteDirFiles(Folder(L"SendJsonZip"));
            if (!vel::packet::ResetCounter(L"DBVer", 1)) throw MobBuildError("", "DBVer could not be reset");
            // The time in milliseconds serves as the base's name. It is stored in the INI file
            // because SendUpdateFiles reads it from there when it sends the base.
            const CString base = CUtil::GetMiliSecondTime();
            if (!CUtil::SetVelClientINIVal(L"SYSCONFIG", L"BaseDBVer", base))
                throw MobBuildError("", "BaseDBVer could not be written");
            if (pJob) {
                pJob->m_strBaseDBVer = base;
                pJob->m_strDBVer = L"1";
            }
        }
        // All tables go into one transaction, so the file holds either the whole base or none of
        // its rows.
        sqlInHand = " BEGIN  TRANSACTION ;";
        MobCheck(target, sqlite3_exec(target, sqlInHand.c_str(), nullptr, nullptr, nullptr), sqlInHand);
        // Shared by all tables of this build, since products and bill lines repeat the same SKU
        // values.
        std::unordered_map<std::string, std::string> skuTexts;
        for (const MobCopy& copy : MobCopies()) {
            // The row loop looks at the stop flag only at every 256th row, so a run of small
            // tables would never notice it without this test.
            if (pJob && pJob->StopRequested()) throw MobBuildError("", "stopped");
            sqlInHand = copy.select;
            CopyMobTable(source, target, copy, stamp, skuTexts, pending.rows, pJob);
            if (copy.stageAfter) g_nMobStagePercent += 5;
            if (BuildTableHook()) BuildTableHook()(copy.target);
        }
        sqlInHand = "UPDATE T_Mob_SysSetting SET SetVal=? WHERE SetType=?";
        // Writes the version and the base's name into the file itself, so that the receiver can
        // tell which base it holds. Without a job the name is read back from the INI file, where
        // it was stored above.
        for (const auto& [type, value] : {std::pair<const char*, std::string>{"DBVer", "1"},
                                          {"BaseDBVer", pJob ? pJob->m_strBaseDBVer.ToUtf8()
                                                             : CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BaseDBVer", L"").ToUtf8()}}) {
            // Declared inside the loop so that the statement is finalized before the COMMIT below.
            MobStmt set;
            MobCheck(target, sqlite3_prepare_v2(target, sqlInHand.c_str(), -1, &set.s, nullptr), sqlInHand);
            sqlite3_bind_text(set.s, 1, value.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(set.s, 2, type, -1, SQLITE_STATIC);
            MobCheck(target, sqlite3_step(set.s), sqlInHand);
        }
        sqlInHand = " COMMIT  TRANSACTION; ";
        MobCheck(target, sqlite3_exec(target, sqlInHand.c_str(), nullptr, nullptr, nullptr), sqlInHand);
        Log(L"CopyAllData2MobDB ->END");
    } catch (const MobBuildError& e) {
        // After some errors SQLite has already rolled back by itself; autocommit is then on again
        // and there is nothing left to undo.
        if (sqlite3_get_autocommit(target) == 0) sqlite3_exec(target, " ROLLBACK TRANSACTION ;", nullptr, nullptr, nullptr);
        CString line;
        line.Format(L"DB2MobError  sql=%s \r\nerr：%s", CString(e.sql).GetString(), CString(e.what()).GetString());
        Log(line);
        // The reader is null when the failure came before it was opened. Closing it also ends its
        // snapshot; the statements on it were freed when the exception left CopyMobTable.
        if (source) sqlite3_close(source);
        return 0;
    } catch (CppSQLite3Exception& e) {
        if (sqlite3_get_autocommit(target) == 0) sqlite3_exec(target, " ROLLBACK TRANSACTION ;", nullptr, nullptr, nullptr);
        CString line;
        line.Format(L"DB2MobError  sql=%s \r\nerr：%s", CString(sqlInHand).GetString(), e.errorMessage());
        Log(line);
        if (source) sqlite3_close(source);
        return 0;
    }
    // Ends the snapshot; nothing was written through this connection, so there is nothing to save.
    sqlite3_exec(source, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(source);
    try {
        // The file must be closed before it is zipped. The base is already committed at this
        // point, so a failure in these two steps is logged and the build still counts as done.
        mob.close();
        // Reached only after a complete build; a failed one leaves the rows of T_MobData in place.
        shop.ExecDML(L"DELETE FROM T_MobData;");
    } catch (...) {
        Log(L"CLOSE MOBDB ERROR");
    }
    {
        std::lock_guard<std::mutex> lock(MobPendingLock());
        // Replaces what an earlier build of the same job left behind, so only rows of the base now
        // in MobDB.db can be stamped.
        MobPending()[pJob] = std::move(pending);
    }
    return 1;
}

// Uploads one file with the versions it belongs to. strIsDb "1" marks a base; other files are
// announced with a size of "1". Returns 1 once the upload went through, and 0 for a stop, a
// missing address or a failed transfer.
int CVelDataCommon::SendDBFile(CDownloadJob* pJob, CString strIsDb, CString strPath, CString strBaseVer,
                               CString strCurVer)
{
    CString size = L"1";
    if (strIsDb == L"1") {
        // The size announced is that of the database itself, although the file sent is the zip
        // made from it. It is 0 when MobDB.db cannot be found.
        const std::string native = vel::NativePath(Folder(nullptr) + L"\\MobDB.db");
        struct stat st;
        size.Format(L"%d", ::stat(native.c_str(), &st) == 0 ? static_cast<int>(static_cast<unsigned>(st.st_size)) : 0);
    }
    const CString shop = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    if (pJob) pJob->m_strShopName = shop;
    const CString url = UploadUrl(CVelServerUrlEx::m_VELSERVER_UPLOADDATA_PARAM_CODE,
                                  {Account(), AccountPassword(), strBaseVer, strCurVer, strIsDb, shop, L"MobDB.db", size});
    std::shared_ptr<CDownLoadTask> task = pJob ? pJob->Task() : nullptr;
    // Init has to come before the test of the flag. RequestStop sets the flag first and then stops
    // the task, so a stop from before Init is found in the flag and a later one reaches the task
    // as now set up; in the other order a stop between the two steps would be lost.
    if (task) task->Init();
    // A stop asked before the new stop event existed still holds.
    if (pJob && pJob->StopRequested()) {
        Log(L"SendUpdateFiles Error");
        return 0;
    }
    CString reply;
    if (url.IsEmpty() || CHttpHelper::HttpUpLoadFile(url, strPath, reply, task.get(), CString()) == 0) {
        Log(L"SendUpdateFiles Error");
        return 0;
    }
    return 1;
}

// Zips the base that CopyAllData2MobDB built, sends it and, once it is accepted, removes the
// files, stamps the cards and reports 100. The build must have finished first. When zipping or
// sending fails it returns 0 and leaves both the database and the pending stamps, so the same base
// can be sent again with the same job.
int CVelDataCommon::SendUpdateFiles(CDownloadJob* pJob)
{
    // The name the build stored for this base.
    const CString base = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BaseDBVer", L"");
    CString folder;
    folder.Format(L"%s\\MobData\\", CUtil::GetCurrentPath().GetString());
    try {
        const CString db = folder + L"MobDB.db";
        const CString zip = folder + L"MobDB.zip";
        if (!CXZipHelper::ZipFile(zip, db)) {
            Log(L"ZIP MOBDB ERROR");
            return 0;
        }
        // A new base has the version "1", the value to which the build reset the counter and which
        // it wrote into the file.
        if (SendDBFile(pJob, L"1", zip, base, L"1") != 1) {
            Log(L"SendDBFile ERROR " + folder);
            return 0;
        }
        Log(L"SEND BASEDB:" + folder);
        // Only the base's own files: change files saved since the build are
        // the next change upload's.
        ::DeleteFile(db);
        ::DeleteFile(zip);
        // The entry is moved out under the lock and stamped after the lock is released, so the
        // database work does not hold up another build or send. Removing it also keeps a later
        // send from stamping the same rows twice. Without an entry the stamping has no tables to
        // go through.
        MobPendingBase accepted;
        {
            std::lock_guard<std::mutex> lock(MobPendingLock());
            auto it = MobPending().find(pJob);
            if (it != MobPending().end()) {
                accepted = std::move(it->second);
                MobPending().erase(it);
            }
        }
        // The result is not looked at: the base has been accepted either way, and cards left
        // without a stamp go up with the card upload.
        StampAcceptedCards(accepted);
        // Set only now, since GetProgress shows 100 as it stands, without adding the upload's
        // share.
        g_nMobStagePercent = 100;
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATALASTUPDATE", CUtil::GetCurDateTimeString(1));
        return 1;
    } catch (...) {
        CString line;
        line.Format(L"SendUpdateFiles Error:%s", folder.GetString());
        Log(line);
        return 0;
    }
}
