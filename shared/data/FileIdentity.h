// A file as it was when it was read for sending: a writer may put a new
// file under the same name meanwhile, and the name alone does not tell the
// file that was sent from a newer one.
#pragma once

#include <string>

#include <sys/stat.h>

namespace vel::sync {

struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
    bool operator==(const FileIdentity& o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// The identity of the file at a disk path; false when there is none.
inline bool ReadIdentity(const std::string& path, FileIdentity& id)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return true;
}

} // namespace vel::sync
