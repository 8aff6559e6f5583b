/*
 * Turns a form's edits and buttons into one string, so that two snapshots can be compared to
 * detect a change, and asks about saving before a form closes. Child windows are visited
 * recursively in their stacking order, which therefore affects the string.
 */
#include "FormSnapshot.h"

#include "CommCtrl.h"
#include "VelControlApi.h"
#include "VelEdit.h"

#include <cwchar>
#include <cwctype>

namespace vel::form {
namespace {

bool IsClass(HWND h, const wchar_t* want)
{
    wchar_t cls[64] = {};
    ::GetClassName(h, cls, 63);
    const size_t n = std::wcslen(cls);
    if (n != std::wcslen(want)) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::towlower(cls[i]) != std::towlower(want[i])) return false;
    return true;
}

// The form's own fields: pages of their own inside it (dialogs) keep theirs.
void AddFields(HWND parent, std::wstring& out)
{
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const int id = ::GetDlgCtrlID(child);
        if (IsClass(child, L"Edit")) {
            std::wstring text;
            // A prompt shown in an empty box is no text of the user's.
            if (auto* edit = dynamic_cast<CVelEdit*>(CWnd::FromHandlePermanent(child))) {
                text = edit->GetWindowStr().GetString();
            } else {
                const int n = ::GetWindowTextLength(child);
                // One extra place holds the terminator, and the resize then cuts the text at the
                // first null.
                text.assign(static_cast<size_t>(n) + 1, L'\0');
                ::GetWindowText(child, text.data(), n + 1);
                text.resize(std::wcslen(text.c_str()));
            }
            // Edit 1001 holding abc becomes "1001=3:abc". The length keeps line breaks or equals
            // signs inside the text from passing for another field.
            out += std::to_wstring(id) + L"=" + std::to_wstring(text.size()) + L":" + text + L"\n";
        } else if (IsClass(child, L"Button")) {
            out += std::to_wstring(id) + L"#" + std::to_wstring(::SendMessage(child, BM_GETCHECK, 0, 0)) + L"\n";
        }
        if (!IsClass(child, L"#32770")) AddFields(child, out);
    }
}

} // namespace

std::wstring Snapshot(HWND form)
{
    std::wstring out;
    if (form && ::IsWindow(form)) AddFields(form, out);
    return out;
}

// Returns 0 when closing may go ahead and 1 when the form must stay.
int AskBeforeClose(CWnd* form, bool typed, const std::function<bool()>& save)
{
    if (!form || !form->IsWindow() || !typed) return 0;
    switch (ShowMessageBox(L"是否保存？", 32, 4, form)) {
    // A failed save keeps the form open, so the typed data is not lost.
    case 1: return save() ? 0 : 1;
    case 2: return 0;
    default: return 1;
    }
}

} // namespace vel::form
