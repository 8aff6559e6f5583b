/*
 * Loads the program's logo from picture files beside the executable and sets it as a window's
 * large and small icon.
 */
#include "VelProgramIcon.h"

#include "FileSystem.h"
#include "GdiQt.h"
#include "ProgramFolder.h"

#include <QImage>
#include <QString>

#include <map>
#include <mutex>
#include <string>

namespace {

// A skin picture beside the executable as an icon, made once per file.
HICON LoadProgramIcon(const wchar_t* picture)
{
    static std::mutex lock;
    // Callers share these icons, which stay in the map, so a returned handle must not be
    // destroyed. A failed load is stored as null, which the test on it->second treats as missing,
    // so the next call tries again.
    static std::map<std::string, HICON> made;
    const std::string path = vel::NativePath(vel::GetProgramFolder() + picture);
    std::lock_guard<std::mutex> hold(lock);
    auto it = made.find(path);
    if (it != made.end() && it->second) return it->second;
    const QImage image(QString::fromStdString(path));
    HICON icon = image.isNull() ? nullptr : vel::gdi::CreateIconFromImage(image);
    made[path] = icon;
    return icon;
}

} // namespace

HICON VelProgramIcon(bool bBig)
{
    return LoadProgramIcon(bBig ? L"\\mainframe\\skin\\dialog\\logo64.png" : L"\\mainframe\\skin\\dialog\\logo16.png");
}

void SetProgramIcon(HWND hWnd)
{
    ::SendMessage(hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(VelProgramIcon(true)));
    ::SendMessage(hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(VelProgramIcon(false)));
}
