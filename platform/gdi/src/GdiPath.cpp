#include "GdiPath.h"

#include <QDir>

#include "AfxString.h"
#include "FileSystem.h"
#include "ProgramFolder.h"

namespace vel::gdi {

QString LocalPath(LPCWSTR name)
{
    if (!name || !*name) return QString();
    CString path(name);
    path.Replace(L'\\', L'/');
    if (QDir::isRelativePath(QString::fromStdWString(path.str()))) path = vel::GetProgramFolder() + L"/" + path;
    // The platform's one path mapping finds a file whose letter case differs.
    return QString::fromStdString(vel::NativePath(path));
}

} // namespace vel::gdi
