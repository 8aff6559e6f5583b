// What the spreadsheet and scale exports ask of the user's desktop: the save
// dialog, message boxes, opening the saved file and the download page. Each
// is a replaceable function so that tests can answer for the user.
#pragma once

#include "afx.h"

#include <functional>

struct CExportUi {
    // Returns IDOK (1) with the chosen path, or IDCANCEL (2).
    using SaveDialog = std::function<int(const CString& defaultName, const CString& filter, const CString& title, CString& path)>;
    using MessageBox = std::function<int(const CString& text, UINT type)>;
    // Returns what the shell returns: above 32 on success.
    using ShellOpen = std::function<INT_PTR(const CString& path)>;
    using OpenUrl = std::function<int(const CString& url)>;

    static SaveDialog saveDialog;
    static MessageBox messageBox;
    static ShellOpen shellOpen;
    static OpenUrl openUrl;
    // Puts the desktop's own dialog, message box and shell back.
    static void Reset();
};
