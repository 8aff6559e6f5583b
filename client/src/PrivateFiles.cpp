/*
 * Restricts new files through the process umask and strips group and other rights from existing
 * ones. The umask comes first, since it does not touch files that already exist.
 */
#include "PrivateFiles.h"

#include "FileSystem.h"
#include "Util.h"

#include <sys/stat.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

constexpr fs::perms kFile = fs::perms::owner_read | fs::perms::owner_write;

// Narrows a file another account could read; links are left alone.
void Narrow(const fs::path& file)
{
    std::error_code ec;
    // Does not follow links, so a link is not taken for a regular file.
    const fs::file_status st = fs::symlink_status(file, ec);
    if (ec || !fs::is_regular_file(st)) return;
    // Owner bits stay as they are: 0644 becomes 0600.
    if ((st.permissions() & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
        fs::permissions(file, st.permissions() & ~(fs::perms::group_all | fs::perms::others_all), ec);
}

} // namespace

fs::path PrivateBackupFolder()
{
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    const fs::path folder = fs::path(home) / "BRM_BAK";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (fs::is_directory(fs::symlink_status(folder, ec))) fs::permissions(folder, fs::perms::owner_all, ec);
    return folder;
}

void KeepFilesPrivate()
{
    ::umask(077);
    const std::string program = vel::NativePath(CUtil::GetCurrentPath());
    // The -wal and -shm files are SQLite's side files; the first can hold recent rows.
    for (const char* name : {"VelDB.db", "VelDB.db-wal", "VelDB.db-shm", "PrintDB.db", "PrintDB.db-wal", "PrintDB.db-shm"})
        Narrow(fs::path(program) / name);
    const fs::path backups = PrivateBackupFolder();
    if (backups.empty()) return;
    std::error_code ec;
    // Covers the folder's direct entries only; an error ends the loop quietly.
    for (fs::directory_iterator it(backups, ec), end; !ec && it != end; it.increment(ec)) Narrow(it->path());
}
