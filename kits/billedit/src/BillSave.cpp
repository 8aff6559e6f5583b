/*
 * Carries a bill through its last steps: the write in one transaction, the wording of its log
 * entry, and the print job's checks before the host gets it. The page supplies the work as
 * callbacks, and what goes wrong is told through another callback. Printing stops at the first
 * failed check, so print rows are made only for a saved bill whose template exists.
 */
#include "BillSave.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "PrintDBAdapter.h"
#include "Util.h"

namespace vel::billedit {

bool IsStoredID(const CString& id) { return !id.IsEmpty() && id != L"0"; }

LoggedAmounts StoredAmounts(CppSQLite3Query& q)
{
    // A result without columns or rows gives zeros, so the fields are read only from a real row.
    if (q.numFields() == 0 || q.eof()) return {0, 0, 0};
    return {q.getFloatField(L"BillAmount", 0), q.getFloatField(L"DiscountAmount", 0), q.getFloatField(L"GetAmount", 0)};
}

CString SaveLogText(const CString& code, const CString& total, double discounted, double paid,
                    const std::optional<LoggedAmounts>& stored, const wchar_t* paidWord)
{
    CString text;
    if (stored)
        text.Format(L"单号%s 原金额:%.02lf 折后:%.02lf %s:%.02lf，现金额%s 折后:%.02lf %s:%.02lf", code.GetString(),
                    stored->amount, stored->discounted, paidWord, stored->paid, total.GetString(), discounted, paidWord,
                    paid);
    else
        text.Format(L"单号%s 金额%s 折后:%.02lf %s:%.02lf", code.GetString(), total.GetString(), discounted, paidWord, paid);
    return text;
}

bool SaveInTransaction(const std::function<bool(CString& error)>& write, const CString& fallback,
                       const std::function<void(const CString&)>& tell)
{
    // The write and the transaction share this text; the fallback is told only when both left it
    // empty.
    CString error;
    if (vel::db::InTransaction([&] { return write(error); }, &error)) return true;
    tell(error.IsEmpty() ? fallback : error);
    return false;
}

bool FillPrintRows(const std::function<int(CStringArray& sql)>& make)
{
    CStringArray sql;
    // An empty statement list counts as a failure, even if make reports rows.
    return make(sql) > 0 && sql.GetSize() > 0 && CPrintDBAdapter::GetInstance()->ExecSqlList(sql);
}

CString NoTemplateText(const CString& templateName)
{
    CString msg;
    msg.Format(L"您选择的默认打印模板[%s]不存在，请重新选择打印模板！", templateName.GetString());
    return msg;
}

int PrintBill(const PrintJob& job, bool preview, const std::function<void(const CString&)>& tell,
              const std::function<void(int command, const CString& templateName)>& host)
{
    if (!job.saved) {
        tell(L"请先保存单据！");
        return 0;
    }
    if (!CUtil::CheckRptFileExist(job.templateName)) {
        tell(NoTemplateText(job.templateName));
        return 0;
    }
    // The rows are attempted in either case; a null unfilled text means their failure does not
    // stop the print.
    if (!job.fill() && job.unfilled) {
        tell(job.unfilled);
        return 0;
    }
    // The host returns nothing, so the log entry and the result 1 mean handed over, not printed.
    host(preview ? 115 : 114, job.templateName);
    CString remark;
    remark.Format(L"单据号：%s", job.billCode.GetString());
    CDBAdapter::GetInstance()->WriteOperateLog(job.module, job.function, preview ? L"预览" : L"打印", remark);
    return 1;
}

} // namespace vel::billedit
