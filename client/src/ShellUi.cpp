/*
 * Wraps the control library's tips and boxes with fixed sizes, logs each tip's text before showing
 * it, and copies text to the clipboard.
 */
#include "ShellUi.h"

#include "Clipboard.h"
#include "VelControlApi.h"

#include <cstring>

namespace vel::client {

std::vector<CString>& ShownToolTips()
{
    static std::vector<CString> tips;
    return tips;
}

void ShowToolTip(CWnd* pOwner, const CString& strText)
{
    ShownToolTips().push_back(strText);
    ::ShowToolTips(strText, pOwner, 96, 0, 0, 1000, 380, 32);
}

void ShowToolTip(CWnd* pOwner, const CString& strText, int nDisplayMs)
{
    ShownToolTips().push_back(strText);
    ::ShowToolTips(strText, pOwner, 96, 0, 0, nDisplayMs, 380, 32);
}

int ShowBox(CWnd* pParent, const CString& strText, int nIcon, int nStyle)
{
    // Any answer other than 1 is reported as 0.
    return ::ShowMessageBox(strText, nIcon, nStyle, pParent) == 1 ? 1 : 0;
}

bool CopyText(HWND hOwner, const CString& strText)
{
    if (!::OpenClipboard(hOwner)) return false;
    bool copied = false;
    ::EmptyClipboard();
    // One extra character for the terminator, which CF_UNICODETEXT requires: "ab" takes three.
    const size_t bytes = (static_cast<size_t>(strText.GetLength()) + 1) * sizeof(wchar_t);
    if (HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        std::memcpy(::GlobalLock(block), strText.GetString(), bytes);
        ::GlobalUnlock(block);
        copied = ::SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        // On success the clipboard owns the block, so it is freed only on failure.
        if (!copied) ::GlobalFree(block);
    }
    ::CloseClipboard();
    return copied;
}

} // namespace vel::client
