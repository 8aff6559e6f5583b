// The frame every module's home page shares: the ring of functions on the
// left, its related reports top right and the recommended functions below.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"

class CVelBtn;
class CVelFuncItemWnd;
class CVelRelFuncItemWnd;
namespace Json {
class Value;
}

namespace vel::controls {

// The controls of the page's template: the "更多" links of the reports
// (2012, hidden) and of the recommendations (2013), and the set-up, add and
// help buttons (2015 to 2017, hidden), on a 900 × 600 child page.
DialogTemplate ModuleHomeTemplate();
// A "更多" link: no background, blue text, grey when disabled.
void StyleModuleMoreLink(CVelBtn& button);
// Places the ring, the report list, the "更多" button of the recommendations
// (may be null) and the recommendation list for a client area of cx × cy.
void LayOutModuleHome(int cx, int cy, CWnd& ring, CWnd& reports, CWnd* moreApps, CWnd* apps);
// Places the module's "功能设置" button at the top right of the ring.
void PlaceModuleSetButton(int cx, CWnd& button);
// The function tables' rows (CDBAdapter::GetChildFuncItems, GetChildRptItems,
// GetRelAppList) added as the ring's tiles, the report links and the
// recommended entries; a value that is no array adds nothing. The reports
// give the ParentCode of their last row (empty without rows). Tiles and
// reports whose privilege the operator lacks are left out.
bool ModuleFuncAllowed(const Json::Value& row);
void AddModuleTiles(CVelFuncItemWnd& ring, const Json::Value& rows);
CString AddModuleReports(CVelRelFuncItemWnd& reports, const Json::Value& rows);
void AddModuleApps(CVelRelFuncItemWnd& apps, const Json::Value& rows, const CString& parentCode = CString());
// The code of the function item a tile, report or recommendation click
// passes (its wParam); empty for none.
CString ModuleClickedCode(WPARAM wParam);
// A point of a click on the page (lParam, client co-ordinates) on the
// screen, packed as the host's menu request (107) takes it.
LPARAM ModuleScreenPoint(CWnd& page, LPARAM lParam);
// Paints the page's background, its dividers and the two side captions.
void PaintModuleHome(CDC& dc, const CRect& rc, CFont* font);

} // namespace vel::controls
