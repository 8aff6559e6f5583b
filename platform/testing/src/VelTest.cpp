#include "VelTest.h"

#include "CodePage.h"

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
    if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE)
        return vel::Utf16LeToWide(std::string_view(b).substr(2));
    if (b.size() >= 3 && b.compare(0, 3, "\xEF\xBB\xBF") == 0) b.erase(0, 3);
    return vel::Utf8ToWide(b);
}

} // namespace vel::testing
