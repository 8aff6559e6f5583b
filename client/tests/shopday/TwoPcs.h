// The two PCs of the shop: what both of them do through their windows (the
// synchronisation pages, the timed runs) and what the test reads of their
// databases, for the first PC in this process and the second in a child.
#pragma once

#include "ShopDay.h"
#include "ShopDayChild.h"

#include <map>
#include <string>
#include <vector>

class CDataSyncDlg;
class CDataDoSyncDlg;

namespace vel::testing::shopday {

// No synchronisation run holds the main window (none runs, none applies).
bool TwoPcRunIdle(CVelMainDlg* main);
// The main window's timed run (1013 upload, 1014 check and download) fired
// as its timer does, or the downloaded packets applied (1016) as the opening
// of a module starts it; true when it ended.
bool FireTimedRun(ShopDayTest& pc, int run);
// The settings page "mob" from its module button, and the run page "SYNC"
// from the settings page's "立即同步"; a missing one fails naming its issue.
CDataSyncDlg* OpenSyncSettings(ShopDayTest& pc);
CDataDoSyncDlg* OpenRunPage(ShopDayTest& pc);
// The tab of the function closed by a double click, as a user closes it.
void CloseTabOfFunction(ShopDayTest& pc, const wchar_t* funcCode);
// "立即同步" clicked on the run page and its end waited for (the upload and
// the application of what was downloaded); the page pictured when a name is
// given; with a name for the picture before, "检查数据" is clicked first and
// the page pictured with the packets it downloaded and lists. The page is
// closed from its tab after. The tip 立即同步 showed ("" for none).
std::wstring SyncNowOnRunPage(ShopDayTest& pc, const std::string& picture = "", const std::string& pictureBefore = "");
// Bills, stock, customers, accounts, cards and receipts of a shop database,
// section by section, one line a row.
std::map<std::string, std::vector<std::string>> ShopDump(const std::string& db);

} // namespace vel::testing::shopday
