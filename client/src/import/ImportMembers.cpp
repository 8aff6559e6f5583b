/*
 * Turns each row of a member sheet into a customer and one card. ImportMembers reads the whole
 * grid first; only a grid with status Done reaches StoreMemberRows, which takes the rows in order
 * inside RunStore's single transaction. A row that passes the name, number and card checks gets
 * its own savepoint, so a later refusal undoes that row and leaves the others. The shop code is
 * carried between rows: the first row may replace it, and later eight-character numbers depend on
 * it. Cached lists and version values are touched only after a Done run.
 */
#include "import/ImportMembers.h"

#include "BillLineSheet.h"
#include "DBAdapter.h"
#include "MainBLLSupport.h"
#include "OleDateTime.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelMainBLL.h"

#include <cwchar>
#include <string>
#include <utility>

namespace vel::import {

namespace {

const wchar_t* kMemberColumns = L"姓名|联系电话|地址|备注|办卡欠费|性别|生日|积分|卡号|购卡次数|消费次数|剩余次数|开始日期|"
                                L"结束日期|储值总额|经办日期|会员级别|经办人|不限次数";
// The i-th length belongs to the i-th title above, and MemberCell numbers the same nineteen
// positions. All three must change together, since ColumnsByTitle takes a length for each title
// without a bound check.
const int kMemberLengths[] = {50, 30, 30, 200, 30, 30, 30, 30, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
enum MemberCell {
    M_NAME, M_TEL, M_ADDR, M_REMARK, M_DEBT, M_SEX, M_BIRTH, M_SCORE, M_CARD, M_BOUGHT, M_USED, M_LEFT,
    M_START, M_END, M_STORED, M_HANDLED, M_LEVEL, M_USER, M_UNLIMITED
};

// The card number as the card table keeps it (twelve characters: "00",
// the shop code, the number); empty for a number of no known form.
CString NormalCardNo(const CString& c, bool firstRow, CString& shopCode)
{
    // The form is told by length alone. With shop code "05", "12345678" becomes "000512345678";
    // "0512345678" gives the same number, and on the first row also sets the code to "05".
    switch (c.GetLength()) {
    case 10:
        if (firstRow) shopCode = c.Left(2);
        return L"00" + c;
    case 12:
        if (firstRow) shopCode = c.Mid(2, 2);
        return c;
    case 8:
        if (shopCode.IsEmpty()) return CString();
        return L"00" + shopCode + c;
    default: return CString();
    }
}

CString DateText(const COleDateTime& dt) { return CUtil::COleDateTime2CString(dt, 0); }

// A date the sheet gives, as date text; today when it is no date.
COleDateTime SheetDate(const CString& text)
{
    COleDateTime dt = CUtil::CString2COleDateTime(text);
    if (text.IsEmpty() || dt.GetStatus() != COleDateTime::valid) dt = COleDateTime::GetCurrentTime();
    return dt;
}

} // namespace

// Bought "10" with stored "500" is a count card holding "10"; bought empty or "0" with stored
// "500" is a stored-value card holding "500"; three empty cells make a count card holding "0".
MemberCard MemberCardOf(const CString& unlimited, const CString& bought, const CString& stored)
{
    auto positive = [](const CString& n) { return !n.IsEmpty() && std::wcstod(n.GetString(), nullptr) > 0; };
    // "0" and an empty cell both mean a card with a limit.
    const CString count = bought.IsEmpty() ? CString(L"0") : bought;
    if (!unlimited.IsEmpty() && unlimited != L"0") return {kPeriodCard, count};
    if (positive(bought) || !positive(stored)) return {kCountCard, count};
    return {kValueCard, stored};
}

// Any header is accepted, so this reader never reports WrongHeader. A sheet with none of the
// titles gives no rows at all, since the last row is sought only in columns that were found.
SheetGrid ReadMemberSheet(const CString& strPath)
{
    const std::vector<CString> titles = Split(kMemberColumns);
    return ReadSheetGrid(strPath, 100, [&](long firstCol, const std::vector<CString>& header,
                                           std::vector<ColumnRead>& columns) {
        columns = ColumnsByTitle(firstCol, header, titles, kMemberLengths);
        return true;
    });
}

// shopCode is a copy, so a code taken from the first row lasts for this run only. A stored row
// counts as added even when its customer was already there; report.updated is not raised here.
void StoreMemberRows(const SheetGrid& grid, CString shopCode, MemberReport& report)
{
    report.wps = grid.wps;
    RunStore(report, [&] {
        CStringArray arr;
        bool firstRow = true;
        for (const SheetRow& r : grid.rows) {
            auto cell = [&](int i) { return i < static_cast<int>(r.cells.size()) ? r.cells[i] : CString(); };
            // The first grid row uses up this chance even when it is refused for its name or
            // numbers before its card is looked at; the shop code passed in then stays in force.
            const bool first = firstRow;
            firstRow = false;
            CString name = cell(M_NAME);
            if (CString(name).Trim().IsEmpty()) {
                Refuse(report, r.row, L"姓名为空！");
                continue;
            }
            CString why;
            // Debt and score may be negative down to the limit, counts and stored value may not.
            // The calls stop at the first misfit, so why names that column.
            const struct {
                int c;
                const wchar_t* title;
                double low;
            } numbers[] = {{M_DEBT, L"办卡欠费", -kSheetNumberLimit}, {M_SCORE, L"积分", -kSheetNumberLimit},
                           {M_BOUGHT, L"购卡次数", 0}, {M_USED, L"消费次数", 0}, {M_STORED, L"储值总额", 0}};
            bool fits = true;
            for (const auto& n : numbers) fits = fits && SheetNumberFits(cell(n.c), n.low, n.title, why);
            if (!fits) {
                Refuse(report, r.row, why);
                continue;
            }
            CString cardNo = cell(M_CARD);
            cardNo.Trim();
            const CString sno = NormalCardNo(cardNo, first, shopCode);
            if (sno.IsEmpty()) {
                // Listed in the log, not in the box.
                report.refusedCards += cardNo + L",";
                ++report.invalid;
                continue;
            }
            const CString tel = cell(M_TEL);
            const CString debt = cell(M_DEBT).IsEmpty() ? CString(L"0") : cell(M_DEBT);
            const CString score = cell(M_SCORE).IsEmpty() ? CString(L"0") : cell(M_SCORE);
            // The sheet's customer and card go back together when either fails.
            vel::mainbll::Savepoint sp(L"ImportMemberRow");
            CString code;
            const int id = CVelMainBLL::FindCustomer(1, name, tel, code);
            BOOL ok = FALSE;
            if (id < 0) {
                // A code given back without an id makes the name carry the telephone: "A" with
                // "138" is added as "A_138". The second FindCustomer then asks under that name,
                // because the card needs the new customer's code.
                if (!code.IsEmpty()) name += L"_" + tel;
                ok = CVelMainBLL::ImportNewCustomer(1, Fill(arr, {name, name, tel, L"", L"", cell(M_ADDR), L"",
                                                                   cell(M_REMARK), debt, score, cell(M_SEX),
                                                                   cell(M_BIRTH), L"普通客户"}),
                                                    1);
                if (ok) CVelMainBLL::FindCustomer(1, name, tel, code);
            } else {
                // The sheet has no fax, QQ, post code or mobile, and a member
                // keeps his level (one without gets the plain one); an empty
                // cell or a missing column leaves the stored value as well.
                unsigned keep = 1u << 4 | 1u << 5 | 1u << 7 | 1u << 15;
                const CString level =
                    CDBAdapter::GetInstance()->ScalarBound(L"SELECT VipTypeName FROM T_Customer WHERE ID=?", {id});
                if (!level.IsEmpty()) keep |= 1u << 14;
                // Each pair is a sheet cell and its index in the array filled for the update: debt
                // is at index 10, so an empty debt cell sets bit 10. Without that bit the "0" put
                // in for an empty cell would replace the stored debt.
                const std::pair<int, int> kept[] = {{M_TEL, 3}, {M_ADDR, 6}, {M_REMARK, 8}, {M_DEBT, 10}, {M_SCORE, 11}};
                for (const auto& [c, field] : kept)
                    if (cell(c).IsEmpty()) keep |= 1u << field;
                ok = CVelMainBLL::ImportUpdateCustomer(1, Fill(arr, {name, code, name, tel, L"", L"", cell(M_ADDR), L"",
                                                                     cell(M_REMARK), name, debt, score, cell(M_SEX),
                                                                     cell(M_BIRTH), L"普通客户"}),
                                                       keep);
            }
            if (!ok || code.IsEmpty()) {
                sp.Rollback();
                Refuse(report, r.row, L"保存会员资料失败！");
                continue;
            }
            const COleDateTime handled = SheetDate(cell(M_HANDLED));
            const CString cardName = cell(M_LEVEL);
            const MemberCard kind = MemberCardOf(cell(M_UNLIMITED), cell(M_BOUGHT), cell(M_STORED));
            CString start = cell(M_START), end = cell(M_END);
            // A period card with a start date takes both dates from the sheet. Without one it
            // starts on the handling date, and a level containing 月 ends it 31 days later, 季 92
            // days later: 1 January gives 1 February for 月. Other levels keep the sheet's end
            // date.
            if (kind.type == kPeriodCard) {
                if (start.IsEmpty()) {
                    start = DateText(handled);
                    if (cardName.Find(L"月") >= 0) end = DateText(handled + COleDateTimeSpan(31, 0, 0, 0));
                    else if (cardName.Find(L"季") >= 0) end = DateText(handled + COleDateTimeSpan(92, 0, 0, 0));
                }
            } else {
                end = DateText(COleDateTime::GetCurrentTime() + COleDateTimeSpan(1000, 0, 0, 0));
            }
            Json::Value card(Json::objectValue);
            card["SNOFlag"] = std::to_string(kind.type);
            card["SNO"] = sno.ToUtf8();
            // The card is saved with its whole amount left and none used; earlier uses are passed
            // to the second operation below. With 10 bought and 3 used, the added and left amounts
            // are "10" and that operation carries "3".
            card["AddAmount"] = kind.added.ToUtf8();
            card["FreeAmount"] = "0";
            card["UsedAmount"] = "0";
            card["LeaveAmount"] = kind.added.ToUtf8();
            card["StartDate"] = start.ToUtf8();
            card["EndDate"] = end.ToUtf8();
            card["Remark"] = CString(L"老系统导入").ToUtf8();
            const CString cardID = CUtil::GetMiliSecondTime();
            const CString user = cell(M_USER);
            CString error;
            if (!CVelDataCommon::SaveVipCard(cardID, cardName, code, user, L"", tel, 0, card, &error)) {
                sp.Rollback();
                Refuse(report, r.row, error.IsEmpty() ? CString(L"保存会员卡失败！") : error);
                continue;
            }
            const CString optDate = DateText(handled);
            const double stored = std::wcstod(cell(M_STORED).GetString(), nullptr);
            Json::Value issue(Json::objectValue);
            // Money already on a stored-value card is not spent by the uses
            // counted before: only count and period cards book them.
            Json::Value used(Json::objectValue);
            used["AddAmount"] =
                (kind.type == kValueCard || cell(M_USED).IsEmpty() ? CString(L"0") : cell(M_USED)).ToUtf8();
            // Operation 0 opens the card with the stored value, operation 1 books the earlier
            // uses. A failure of the first skips the second, and either failure takes back the
            // customer and the card as well.
            if (!CVelDataCommon::SaveVipCardOpt(CUtil::GetMiliSecondTime(), code, cardID, user, L"", 0, optDate,
                                                L"资料导入", 1, 0, 0, issue, stored, 1.0, stored) ||
                !CVelDataCommon::SaveVipCardOpt(CUtil::GetMiliSecondTime(), code, cardID, user, L"", 1, optDate,
                                                L"导入已用次数", 1, 0, 0, used, 0.0, 1.0, 0.0)) {
                sp.Rollback();
                Refuse(report, r.row, L"保存会员卡记录失败！");
                continue;
            }
            sp.Release();
            ++report.added;
        }
    });
}

MemberReport ImportMembers(const CString& strPath)
{
    MemberReport report;
    const SheetGrid grid = ReadMemberSheet(strPath);
    report.status = grid.status;
    report.wps = grid.wps;
    report.error = grid.error;
    if (grid.status != SheetStatus::Done) return report;
    StoreMemberRows(grid, CUtil::GetVelClientINIVal(L"SYSCONFIG", L"YLYSHOPCODE", L""), report);
    // A failed run stops here, before caches, version and log. RunStore puts back only the
    // ImportReport part of the report, so refusedCards may still hold numbers then.
    if (report.status != SheetStatus::Done) return report;
    CVelGetSelData::ClearVipCard();
    CVelGetSelData::ClearCustList();
    // Only a committed run changes what the shop's data is based on.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"BaseDBVer", CUtil::GetMiliSecondTime());
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"DBVer", L"1");
    if (report.invalid > 0 && !report.refusedCards.IsEmpty())
        CSuperLog::WriteLog(L"无效卡号：" + report.refusedCards, CSuperLog::enLogInfoNormal, true);
    return report;
}

} // namespace vel::import
