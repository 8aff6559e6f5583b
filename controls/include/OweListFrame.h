// The frame of a receivables or payables page (one customer's or supplier's
// owed bills up to a date): its template, list, top band, date text, tip and
// export. Each page keeps its own layout, commands, dialogs and links.
#pragma once

#include "CppSQLite3U.h"
#include "Dialog.h"
#include "PartnerMoneyRows.h"

class CDialog;
class CVelBtn;
class CVelCheckBox;
class CVelDateTime;
class CVelImage;
class CVelListCtrl;
class CVelStatic;
class CVelToolBar;

namespace vel::controls {

// Receivables ("收": 已收款, 应收款) or payables ("付": 已付款, 应付款).
enum class OweSide { Receivable, Payable };

// A 1000 × 640 child page in pixels: the partner's caption (2106), "截止日期"
// (7031), the owner-drawn "查询" button and the due-only check box.
DialogTemplate OweListTemplate(const wchar_t* partnerCaption, UINT queryId, UINT dueId);
// The controls of the page's top: the template's captions, 查询 (red) and
// due-only box, the date box (today) and the tool bar without a save
// button, made or subclassed in that order; the ids of the four.
struct OweListTop {
    CVelStatic& partnerLabel;
    CVelStatic& dateLabel;
    CVelBtn& query;
    CVelCheckBox& due;
    CVelDateTime& date;
    CVelToolBar& toolBar;
    int queryId, dueId, dateId, toolBarId;
};
// Sets up the top of a created page titled `title`; the band's picture.
CVelImage* SetUpOweListTop(CDialog& page, const wchar_t* title, const OweListTop& top);
// The list of twelve columns (row number, type, date, bill, currency, the
// three amounts, the two links, the hidden bill id and kind) with its
// header and totals row.
void CreateOweList(CVelListCtrl& list, CWnd* parent, UINT id, OweSide side);
void FitOweList(CVelListCtrl& list, OweSide side, int listWidth);
// White, with the top band picture over the first bandHeight pixels.
void PaintOweListPage(CWnd& page, CVelImage* top, int bandHeight);
// The date box's day as the owed-list queries take it.
CString OweListDate(const CVelDateTime& date);
// A tip below the left of the partner box.
void PopOweListTip(CWnd* page, CWnd& partnerBox, const CString& text);
// The sheet "<partner>应收款截止<date>" (or 应付款) of the rows, seven columns.
void ExportOweList(const CString& partner, const CString& date, CppSQLite3Query rows, OweSide side);

} // namespace vel::controls
