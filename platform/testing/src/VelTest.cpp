#include "VelTest.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vel::testing {

std::string MakeTempFolder(const char* tag)
{
    std::string tmpl = (fs::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

void RemoveTree(const std::string& path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
}

void ProgramFolderTest::SetUp()
{
    m_folder = MakeTempFolder("velprog");
    vel::SetProgramFolder(CString(m_folder));
    // Tests never touch the user's real registry store.
    vel::SetRegistryFile(CString((m_folder + "/registry.json").c_str()));
}

void ProgramFolderTest::TearDown()
{
    vel::ResetProgramFolder();
    vel::ResetRegistryFile();
    if (!HasFailure() || std::getenv("VEL_KEEP_TEST_FOLDERS") == nullptr) RemoveTree(m_folder);
}

std::string ProgramFolderTest::Path(const std::string& relative) const
{
    return (fs::path(m_folder) / relative).string();
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::wstring ReadTextFile(const std::string& path)
{
    std::string b = ReadFileBytes(path);
    if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE) {
        std::wstring w;
        for (size_t i = 2; i + 1 < b.size(); i += 2) {
            unsigned v = static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8);
            if (v >= 0xD800 && v <= 0xDBFF && i + 3 < b.size()) {
                unsigned lo = static_cast<unsigned char>(b[i + 2]) | (static_cast<unsigned char>(b[i + 3]) << 8);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    w += static_cast<wchar_t>(0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00));
                    i += 2;
                    continue;
                }
            }
            w += static_cast<wchar_t>(v);
        }
        return w;
    }
    if (b.size() >= 3 && b.compare(0, 3, "\xEF\xBB\xBF") == 0) b.erase(0, 3);
    return vel::Utf8ToWide(b);
}

} // namespace vel::testing
