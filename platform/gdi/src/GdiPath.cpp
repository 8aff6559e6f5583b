#include "GdiPath.h"

#include <QDir>
#include <QFileInfo>

#include "ProgramFolder.h"

namespace vel::gdi {

QString LocalPath(LPCWSTR name)
{
    if (!name || !*name) return QString();
    QString path = QString::fromWCharArray(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(path))
        path = QString::fromStdWString(vel::GetProgramFolder().str()) + QLatin1Char('/') + path;
    if (QFileInfo::exists(path)) return path;
    // Walk the components, matching each without regard to letter case.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    for (const QString& part : parts) {
        QDir dir(current);
        QString next = dir.filePath(part);
        if (!QFileInfo::exists(next)) {
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString& e : entries)
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    next = dir.filePath(e);
                    break;
                }
        }
        current = next;
    }
    return current;
}

} // namespace vel::gdi
