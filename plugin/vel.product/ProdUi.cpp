/*
 * Gives the dialogs of the product module their common tools: building templates, showing
 * messages, finding product pictures, sending commands to the host and opening side windows. The
 * message helpers put their text into Notices before showing it, so what the user was told can be
 * read back. Side windows are opened through the replaceable functions in Sides, whose default
 * versions log each call in SideCalls. Notices, Sides and SideCalls are shared static state, and
 * ResetSides restores the last two.
 */
#include "ProdUi.h"

#include "FileSystem.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "ProductBLL.h"
#include "Util.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include "ProdBarCodePrint.h"
#include "ProdBomDlg.h"
#include "ProdCheckStockDlg.h"
#include "ProdCurStockDlg.h"
#include "ProdHistoryDlgs.h"
#include "ProdIMEIDlgs.h"
#include "ProdOhterShopStockDlg.h"
#include "ProdTypeDlgs.h"
#include "ProdUnitDlgs.h"
#include "VelControlApi.h"

namespace vel::product {

const wchar_t kNoRight[] = L"您没有权限，请联系管理员！";

DialogTemplate PixelTemplate(int cx, int cy, DWORD style, const CString& strCaption)
{
    DialogTemplate t;
    t.caption = strCaption;
    t.rect = CRect(0, 0, cx, cy);
    t.inPixels = true;
    t.style = style;
    t.fontFace = L"宋体";
    t.fontSize = 9;
    return t;
}

// Adds WS_CHILD and WS_VISIBLE itself, so callers pass just the extra styles of a control.
void AddControl(DialogTemplate& t, const wchar_t* cls, const wchar_t* text, UINT id, CRect rc, DWORD style,
                DWORD exStyle)
{
    t.items.push_back(DialogItem{cls, text, id, rc, DWORD{WS_CHILD | WS_VISIBLE} | style, exStyle});
}

// Looks at the key-down message only; the matching key-up gives false.
bool IsEnterOrEscape(const MSG* pMsg)
{
    return pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE);
}

std::vector<CString>& Notices()
{
    // Built at the first call and returned by reference, so the callers add to one shared list.
    static std::vector<CString> texts;
    return texts;
}

void ToolTip(CWnd* pOwner, const CString& strText)
{
    Notices().push_back(strText);
    ::ShowToolTips(strText, pOwner, 96, 0, 0, 1000, 380, 32);
}

void PopupTip(CWnd* pAt, int dx, int dy, const CString& strText, int nMs, const wchar_t* szCode)
{
    Notices().push_back(strText);
    CPoint pt(dx, dy);
    // With a window, dx and dy count from its top left corner: 15, 5 on a window at 300, 200 gives
    // the screen point 315, 205. Without one they are used as screen coordinates.
    if (pAt && pAt->IsWindow()) {
        CRect rc;
        pAt->GetWindowRect(&rc);
        pt.Offset(rc.left, rc.top);
    }
    ::ShowPopupTips(strText, pAt, pt.x, pt.y, ARROW_BOTTOM_LEFT, szCode ? szCode : L"", nMs);
}

BOOL Ask(CWnd* pParent, const CString& strText)
{
    Notices().push_back(strText);
    // Only the result 1 counts as yes; any other way of closing the box means no.
    return ::ShowMessageBox(strText, 32, 4, pParent) == 1;
}

void Inform(CWnd* pParent, const CString& strText)
{
    Notices().push_back(strText);
    ::ShowMessageBox(strText, 96, 0, pParent);
}

// Reads the folder once, so a picture added later is found only by a new object. The error_code
// forms keep a missing or unreadable folder from throwing; the names gathered so far remain,
// possibly none.
PictureFolder::PictureFolder()
{
    std::error_code ec;
    const std::filesystem::path folder(vel::NativePath(CUtil::GetCurrentPath() + L"\\userPicFolder"));
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        m_names.push_back(it->path().filename().wstring());
    // PictureOf uses a binary search, which needs the names sorted.
    std::sort(m_names.begin(), m_names.end());
}

CString PictureFolder::PictureOf(const CString& strCode) const
{
    if (!strCode.IsEmpty()) {
        // The match is exact, including case: code "A1" finds "A1.jpg" but not "A1.JPG". An empty
        // code or a missing picture leads to the default image.
        const std::wstring name = std::wstring(strCode.GetString()) + L".jpg";
        if (std::binary_search(m_names.begin(), m_names.end(), name)) return L"\\userPicFolder\\" + CString(name.c_str());
    }
    return L"\\images\\ProdDeft.jpg";
}

int HostCommand(CPluginMain* pMain, int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4)
{
    // Without a host the command is dropped and the result is 0.
    return pMain ? pMain->OnPluginCommand(nCmd, p1, p2, p3, p4) : 0;
}

// Works in three steps: query the bill, store the rows as print data, then have the host print
// that report. A failure in the first two ends with a message, so the host is never asked to print
// data that wasn't stored.
void PrintReqStoreBill(CWnd* pOwner, CPluginMain* pMain, const CString& strFileKey, bool bPreview)
{
    bool filled = false;
    try {
        CProductBLL bll;
        CppSQLite3Query q = bll.GetReqStoreBillPrintInfo(strFileKey);
        if (q.eof()) {
            ToolTip(pOwner, L"调拨单内容为空");
            return;
        }
        filled = CPrintDBAdapter::GetInstance()->SavePrintData(L"调拨单", q, TRUE) != FALSE;
    } catch (CppSQLite3Exception&) {
        filled = false;
    }
    if (!filled) {
        ToolTip(pOwner, L"生成打印数据失败，请联系Brenmora客服");
        return;
    }
    // The host receives the bare address of this text, so the string must stay alive in a local
    // variable until the call returns.
    const CString report = L"调拨单";
    HostCommand(pMain, bPreview ? 115 : 114, reinterpret_cast<INT_PTR>(report.GetString()));
}

void UsageEvent(CPluginMain* pMain, const wchar_t* szCode)
{
    HostCommand(pMain, 106, reinterpret_cast<INT_PTR>(szCode));
}

namespace {

// Empty parts keep their place, so the position of a value stays readable: "", "5" gives "|5".
// That is why a flag marks the first part; testing whether out is empty would lose the leading
// separator.
CString Join(std::initializer_list<CString> parts)
{
    CString out;
    bool first = true;
    for (const CString& p : parts) {
        if (!first) out += L"|";
        out += p;
        first = false;
    }
    return out;
}

// An entry is the name, a colon and the joined arguments, such as "imei:12|3|1".
void Record(const wchar_t* name, const CString& args) { SideCalls().push_back(CString(name) + L":" + args); }

// The caption a user knows a not yet built window of the module by.
CString UnbuiltName(const CString& name)
{
    static const std::pair<const wchar_t*, const wchar_t*> names[] = {
        {L"bom", L"组装拆卸"}, {L"checkstock", L"扫描盘点"}, {L"othershopstock", L"其他门店库存"},
        {L"costhis", L"成本变动"}, {L"stockhis", L"库存变动"}};
    for (const auto& [key, caption] : names)
        if (name == key) return caption;
    return name;
}

SideWindows Defaults()
{
    SideWindows s;
    s.refreshUnits = [](const CString& prod) { Record(L"units", prod); };
    // The product page empties its history pages whenever it loads or
    // clears a product: they fill again on "查询".
    s.loadStockHistory = [](const CString& prod, const CString& item) {
        Record(L"stockhis", Join({prod, item}));
        // Goes over the registered pages whatever their product, and skips those whose window
        // doesn't exist.
        for (CProdStockHisDlg* page : CProdStockHisDlg::Pages())
            if (page->IsWindow()) page->LoadStockHistory(TRUE);
    };
    s.loadCostHistory = [](const CString& prod, const CString& item) {
        Record(L"costhis", Join({prod, item}));
        for (CProdCostHisDlg* page : CProdCostHisDlg::Pages())
            if (page->IsWindow()) page->LoadCostHistory(TRUE);
    };
    s.editDictionary = [](BOOL bCategory) {
        Record(bCategory ? L"typedlg" : L"unitdlg", L"");
        // The caller passes no parent, so the window active at this moment becomes the owner.
        CWnd* owner = CWnd::FromHandle(::GetActiveWindow());
        if (bCategory) {
            CProdTypeEditDlg dlg(owner);
            dlg.DoModal();
        } else {
            CProdUnitEditDlg dlg(owner);
            dlg.DoModal();
        }
    };
    s.editStock = [](const CString& prod, const CString& item, BOOL bChecked, CString& strStock) {
        Record(L"curstock", Join({prod, item, bChecked ? CString(L"1") : CString(L"0")}));
        CProdCurStockDlg dlg(prod, item, bChecked, CWnd::FromHandle(::GetActiveWindow()));
        dlg.DoModal();
        // "stock|counted": the saved stock with the count decimals, and the
        // mark the dialog left (the opener shows it even without a save).
        strStock = CUtil::GetFormatString(dlg.m_dStock, CUtil::GetCountDecimalDot()) + L"|" +
                   (dlg.m_bChecked ? L"1" : L"0");
        // The return value tells whether the dialog saved; strStock is filled in either case.
        return dlg.m_bSaved;
    };
    s.manageNumbers = [](const CString& prod, const CString& item, int nKind) {
        CString k;
        k.Format(L"%d", nKind);
        Record(L"imei", Join({prod, item, k}));
        CProdIMEIMgrDlg dlg(prod, item, nKind, CWnd::FromHandle(::GetActiveWindow()));
        dlg.DoModal();
        return dlg.m_bChanged;
    };
    // Picks the dialog by name, and the name also decides how args is read. TRUE is returned only
    // when the "bom" dialog reports a change.
    s.modal = [](const CString& name, const CString& args) {
        Record(name, args);
        CWnd* owner = CWnd::FromHandle(::GetActiveWindow());
        if (name == L"barcodeprint") {
            // The host's window, where the print request goes, comes as "%p".
            void* host = nullptr;
            std::swscanf(args.GetString(), L"%p", &host);
            CProdBarCodeListPrint dlg(static_cast<HWND>(host), owner);
            dlg.DoModal();
            return FALSE;
        }
        if (name == L"barcodelist") {
            CProdBarCodeList dlg(owner);
            dlg.DoModal();
            return FALSE;
        }
        if (name == L"othershopstock") {
            CString prefix, product;
            // Arguments that can't be split open no window. Mind the order: SplitArgs gives the
            // prefix first, while the constructor takes the product first.
            if (!CProdOhterShopStockDlg::SplitArgs(args, prefix, product)) return FALSE;
            CProdOhterShopStockDlg dlg(product, prefix, owner);
            dlg.DoModal();
            return FALSE;
        }
        if (name == L"bom") {
            CProdBomDlg dlg(owner);
            dlg.DoModal();
            return dlg.Changed() ? TRUE : FALSE;
        }
        if (name == L"checkstock") {
            CProdCheckStockDlg dlg(owner);
            dlg.DoModal();
            return FALSE;
        }
        // A side window not built yet tells the user so instead of nothing.
        ToolTip(owner, L"[" + UnbuiltName(name) + L"]功能正在开发中...");
        return FALSE;
    };
    return s;
}

} // namespace

// Returned by reference, so a caller can replace single functions; Defaults runs here only for the
// first call.
SideWindows& Sides()
{
    static SideWindows sides = Defaults();
    return sides;
}

std::vector<CString>& SideCalls()
{
    static std::vector<CString> calls;
    return calls;
}

void ResetSides()
{
    // Assigns into the existing object, so references from Sides stay valid. Notices keeps its
    // texts.
    Sides() = Defaults();
    SideCalls().clear();
}

} // namespace vel::product
