// The frame of a bill editor's save and print: the id a save step answers,
// the operation log's text of a save, the write run as one transaction of
// the shop database with its failure told, and the hand-off of a saved bill
// to the host's printing.
#pragma once

#include "CppSQLite3U.h"
#include "AfxColl.h"
#include "afx.h"

#include <functional>
#include <optional>

namespace vel::billedit {

// A bill's id as a save step or a page holds it: none (empty or "0") for a
// bill not stored.
bool IsStoredID(const CString& id);

// The amounts a stored bill had, for the log of its change.
struct LoggedAmounts {
    double amount, discounted, paid;
};
// The stored amounts on the query's row (BillAmount, DiscountAmount,
// GetAmount); zero without a row.
LoggedAmounts StoredAmounts(CppSQLite3Query& q);
// The log text of a save: "单号<code> 金额<total> 折后:<discounted> 付:<paid>"
// for a new bill; with the stored amounts first ("原金额…，现金额…") for a
// changed one. A sale says 收 where a purchase says 付.
CString SaveLogText(const CString& code, const CString& total, double discounted, double paid,
                    const std::optional<LoggedAmounts>& stored, const wchar_t* paidWord = L"付");

// Runs write as one transaction of the shop database: committed only when
// it answers true. When it is not committed, tell receives write's message,
// else the engine's, else fallback; the answer is whether it was committed.
bool SaveInTransaction(const std::function<bool(CString& error)>& write, const CString& fallback,
                       const std::function<void(const CString&)>& tell);

// Fills the print table with the statements make writes (make answers above
// zero when it could make them). False when it made none or the print
// database refused them: then the table still holds what it held.
bool FillPrintRows(const std::function<int(CStringArray& sql)>& make);

// The refusal of a print template that is not there.
CString NoTemplateText(const CString& templateName);

// A saved bill handed to the host's printing: the template must exist, the
// print table is filled, then the host prints or previews (command 114 or
// 115 with the template's name) and the operation log notes it.
struct PrintJob {
    bool saved;  // a bill not saved yet is refused: "请先保存单据！"
    CString templateName, billCode;
    const wchar_t *module, *function;  // the log row's
    // Fills the print table; false when it could not.
    std::function<bool()> fill;
    // Told when the fill failed, and nothing prints: the table would print
    // the bill filled before. Without it the command still goes.
    const wchar_t* unfilled;
};
// 1 when the command went to the host, 0 when refused (told through tell).
int PrintBill(const PrintJob& job, bool preview, const std::function<void(const CString&)>& tell,
              const std::function<void(int command, const CString& templateName)>& host);

} // namespace vel::billedit
