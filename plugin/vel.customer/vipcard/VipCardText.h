// Texts and day counts that the member card window and its tabs share.
#pragma once

#include "AfxWin.h"

#include <cmath>

namespace vel::vipcard {

enum CardBits { kCountCard = 256, kPeriodCard = 512, kValueCard = 1024 };
enum CardState { kNoCard = 0, kNormal = 1, kReturned = 2, kLost = 3, kStopped = 4 };
enum OptType { kIssue = 0, kUse = 1, kTopUp = 2, kReturn = 3, kLoss = 4, kFound = 5, kStop = 6, kEnable = 7 };
// What a tab tells the card window: (0, 0) the card changed, (1, number)
// the card is to be deleted on the mobile service too.
enum { MSG_CARD_CHANGED = 3024 };

inline CString Money(double d)
{
    CString s;
    s.Format(L"%.02lf", d);
    return s;
}

inline CString Whole(double d)
{
    CString s;
    s.Format(L"%d", static_cast<int>(d));
    return s;
}

inline COleDateTime ParseDay(const CString& text)
{
    COleDateTime d;
    if (text.GetLength() < 10 || !d.ParseDateTime(text.Left(10))) d = COleDateTime::GetCurrentTime();
    return COleDateTime(d.GetYear(), d.GetMonth(), d.GetDay(), 0, 0, 0);
}

inline CString DayText(const COleDateTime& d)
{
    CString s;
    s.Format(L"%d-%02d-%02d", d.GetYear(), d.GetMonth(), d.GetDay());
    return s;
}

// Days a card has from `from` to the end of its last day (23:59:59), after
// rounding to the half second; a part of a day counts as a day.
inline int DaysLeft(const COleDateTime& from, const CString& endDate)
{
    const COleDateTime day = ParseDay(endDate);
    const COleDateTime end(day.GetYear(), day.GetMonth(), day.GetDay(), 23, 59, 59);
    double span = static_cast<double>(end) - static_cast<double>(from);
    const double half = 0.5 / 86400.0;
    span += span < 0 ? -half : half;
    // Any part of a day left counts as a day. Counting whole hours first
    // lost a day in the last hour of every day: from 23:00 a card ending
    // today showed expired.
    return static_cast<int>(std::ceil(span));
}

// The shared tool tip of the card pages (96, 0, 0, 1000, 380, 32).
void CardTip(CWnd* pWnd, const CString& text);

// Copies of a ticket ("_SalePrintN"), at least one.
int PrintCopies();

} // namespace vel::vipcard
