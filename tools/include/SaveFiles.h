// The files a save leaves in the program folder (its packets, the mobile
// records it replaces), and the same files written again the plainest way a
// writer would: for comparing a save with its rows written by plain
// statements plus the files it cannot help writing.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace vel::bench {

struct LeftFile {
    std::string folder; // as the disk knows it, without the last '/'
    std::string text;
};

class SaveFileWatch {
public:
    // The folders, under the program folder, where the save's files go.
    SaveFileWatch(const std::string& programFolder, std::vector<std::string> folders)
    {
        for (std::string& f : folders) m_folders.push_back(programFolder + "/" + f);
    }

    // Before the save: which file each name holds.
    void Mark() { m_before = List(); }

    // After it: the files under names that are new or hold another file
    // now, with their texts.
    std::vector<LeftFile> Left() const
    {
        std::vector<LeftFile> left;
        for (const auto& [path, inode] : List()) {
            const auto was = m_before.find(path);
            if (was != m_before.end() && was->second == inode) continue;
            std::ifstream in(path, std::ios::binary);
            left.push_back({path.substr(0, path.rfind('/')), std::string(std::istreambuf_iterator<char>(in), {})});
        }
        return left;
    }

private:
    // Published files only: names that end in ".json" and do not start with
    // '~' (temporary names) or "PLAIN_" (PlainFiles' own).
    std::map<std::string, unsigned long long> List() const
    {
        std::map<std::string, unsigned long long> files;
        for (const std::string& folder : m_folders) {
            DIR* dir = ::opendir(folder.c_str());
            if (dir == nullptr) continue;
            while (const dirent* e = ::readdir(dir)) {
                const std::string name = e->d_name;
                if (e->d_type != DT_REG || name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0 ||
                    name[0] == '~' || name.rfind("PLAIN_", 0) == 0)
                    continue;
                files[folder + "/" + name] = e->d_ino;
            }
            ::closedir(dir);
        }
        return files;
    }

    std::vector<std::string> m_folders;
    std::map<std::string, unsigned long long> m_before;
};

// Writes files as a writer frame at its plainest would: inside the
// caller's transaction each text whole under a temporary name in its folder
// (open, write, close: no sync, as the save does none), and after the commit
// a rename to its name. Every name is a new one: ext4 writes out the data of
// a file renamed over another before the rename returns, a sync the save
// does not pay either (it swaps a replaced file out instead).
class PlainFiles {
public:
    // Inside the transaction. False when a file could not be written.
    bool Write(const std::vector<LeftFile>& files)
    {
        for (const LeftFile& f : files) {
            const std::string name = f.folder + "/PLAIN_" + std::to_string(++m_count) + ".json";
            const std::string temp = f.folder + "/~PLAIN_" + std::to_string(m_count) + ".json.tmp";
            const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0) return false;
            size_t done = 0;
            while (done < f.text.size()) {
                const ssize_t n = ::write(fd, f.text.data() + done, f.text.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            if (::close(fd) != 0 || done != f.text.size()) return false;
            m_pending.emplace_back(temp, name);
        }
        return true;
    }

    // After the commit. False when a file could not get its name.
    bool Name()
    {
        bool ok = true;
        for (const auto& [temp, name] : m_pending) {
            const bool named = ::rename(temp.c_str(), name.c_str()) == 0;
            m_written.push_back(named ? name : temp);
            ok &= named;
        }
        m_pending.clear();
        return ok;
    }

    // At the end, untimed: removes every file written.
    void RemoveAll()
    {
        for (const std::string& f : m_written) ::unlink(f.c_str());
        m_written.clear();
    }

private:
    unsigned long long m_count = 0;
    std::vector<std::pair<std::string, std::string>> m_pending;
    std::vector<std::string> m_written;
};

inline size_t TotalBytes(const std::vector<LeftFile>& files)
{
    size_t n = 0;
    for (const LeftFile& f : files) n += f.text.size();
    return n;
}

} // namespace vel::bench
