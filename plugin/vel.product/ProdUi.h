// Short notices and questions of the product module, and the windows of the
// module that are built elsewhere, reached through one seam.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"

#include <functional>
#include <string>
#include <vector>

// The scan and import keys of the transfer bill, left out of the platform's
// key table.
#ifndef VK_F6
#define VK_F6 0x75
#endif
#ifndef VK_F7
#define VK_F7 0x76
#endif

class CPluginMain;

namespace vel::product {

// The refusal of a missing privilege.
extern const wchar_t kNoRight[];

// A layout in pixels with the module's font, and its controls.
DialogTemplate PixelTemplate(int cx, int cy, DWORD style, const CString& strCaption = CString());
void AddControl(DialogTemplate& t, const wchar_t* cls, const wchar_t* text, UINT id, CRect rc, DWORD style = 0,
                DWORD exStyle = 0);
// The module's windows swallow Enter and Escape.
bool IsEnterOrEscape(const MSG* pMsg);

// A tool tip (icon 96, 1000 ms, 380 by 32, centred on the owner).
void ToolTip(CWnd* pOwner, const CString& strText);
// A pop-up tip pointing at (dx, dy) from the window's top left corner.
void PopupTip(CWnd* pAt, int dx, int dy, const CString& strText, int nMs, const wchar_t* szCode = L"");
// A question (Yes/No); TRUE for Yes.
BOOL Ask(CWnd* pParent, const CString& strText);
// An information box.
void Inform(CWnd* pParent, const CString& strText);
// Every tip and box text shown by the module, oldest first.
std::vector<CString>& Notices();

// The wait cursor while an object lives.
class WaitCursor {
public:
    WaitCursor() : m_old(::SetCursor(::LoadCursor(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { ::SetCursor(m_old ? m_old : ::LoadCursor(nullptr, IDC_ARROW)); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR m_old;
};

// The product pictures present in the picture folder, read once for a whole
// list: the picture of a code as CUtil::GetProdPicByCode gives it.
class PictureFolder {
public:
    PictureFolder();
    CString PictureOf(const CString& strCode) const;

private:
    std::vector<std::wstring> m_names; // sorted file names
};

// Sends a host command with up to four arguments.
int HostCommand(CPluginMain* pMain, int nCmd, INT_PTR p1 = 0, INT_PTR p2 = 0, INT_PTR p3 = 0, INT_PTR p4 = 0);
// Fills the report "调拨单" with the transfer bill of the key and asks the
// host to print (114) or preview (115) it; the tips tell what failed.
void PrintReqStoreBill(CWnd* pOwner, CPluginMain* pMain, const CString& strFileKey, bool bPreview);
// Host command 106: a usage event.
void UsageEvent(CPluginMain* pMain, const wchar_t* szCode);

// The windows of the product module that other work brings (the
// multiple-unit page, the stock and cost history pages, the category and
// unit dialogs, the stock, serial-number and card-number windows). Each call
// goes through here; every call is recorded as "name:arguments", and a test
// may answer it.
struct SideWindows {
    // Refreshes the multiple-unit page of a product.
    std::function<void(const CString& prodID)> refreshUnits;
    std::function<void(const CString& prodID, const CString& itemID)> loadStockHistory;
    std::function<void(const CString& prodID, const CString& itemID)> loadCostHistory;
    // Category (TRUE) or unit (FALSE) dictionary dialog.
    std::function<void(BOOL bCategory)> editDictionary;
    // The stock window: TRUE when the stock was changed; the new stock text.
    std::function<BOOL(const CString& prodID, const CString& itemID, BOOL bChecked, CString& strStock)> editStock;
    // Serial (1) or card (2) numbers: TRUE when numbers were changed.
    std::function<BOOL(const CString& prodID, const CString& itemID, int nKind)> manageNumbers;
    // The other modal windows of the module and of stock work (other shops'
    // stock, assembly, barcode printing and its code table, scan
    // stock-taking, cost history): TRUE when the window reports a change.
    std::function<BOOL(const CString& name, const CString& args)> modal;
};
SideWindows& Sides();
std::vector<CString>& SideCalls();
void ResetSides();

} // namespace vel::product
