#include "XZipHelper.h"

#include "FileSyncWatch.h"
#include "VelTest.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using vel::testing::ReadFileBytes;
using vel::testing::WriteFileBytes;

namespace fs = std::filesystem;

namespace {

class ZipTest : public vel::testing::ProgramFolderTest {
protected:
    CString P(const std::string& relative) const { return CString(Path(relative).c_str()); }
    // An archive written directly, with the entry names as given.
    void RawArchive(const std::string& zip, const std::vector<std::pair<std::string, std::string>>& entries)
    {
        zipFile zf = zipOpen(Path(zip).c_str(), APPEND_STATUS_CREATE);
        ASSERT_NE(nullptr, zf);
        for (const auto& [name, data] : entries) {
            zip_fileinfo info{};
            ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6));
            ASSERT_EQ(ZIP_OK, zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size())));
            ASSERT_EQ(ZIP_OK, zipCloseFileInZip(zf));
        }
        ASSERT_EQ(ZIP_OK, zipClose(zf, nullptr));
    }
    std::set<std::string> Entries(const std::string& folder) const
    {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(Path(folder)))
            names.insert(fs::relative(e.path(), Path(folder)).string());
        return names;
    }
};

} // namespace

TEST_F(ZipTest, OneFileRoundTrip)
{
    std::string data(100000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
    fs::create_directories(Path("in"));
    WriteFileBytes(Path("in/数据.bin"), data);
    ASSERT_EQ(1, CXZipHelper::ZipFile(P("a.zip"), P("in") + L"\\数据.bin"));
    fs::create_directories(Path("out"));
    ASSERT_EQ(1, CXZipHelper::UnzipFile(P("a.zip"), P("out") + L"\\"));
    EXPECT_EQ(std::set<std::string>{"数据.bin"}, Entries("out")); // stored flat, under its own name
    EXPECT_TRUE(data == ReadFileBytes(Path("out/数据.bin")));
}

TEST_F(ZipTest, MissingArgumentsOrFileLeaveNoArchive)
{
    EXPECT_EQ(0, CXZipHelper::ZipFile(P("a.zip"), CString()));
    EXPECT_EQ(0, CXZipHelper::ZipFile(CString(), P("x")));
    EXPECT_EQ(0, CXZipHelper::ZipFile(P("a.zip"), P("none.txt")));
    EXPECT_FALSE(fs::exists(Path("a.zip")));
    EXPECT_EQ(0, CXZipHelper::ZipFile(P("no/such/folder/a.zip"), P("none.txt")));
}

TEST_F(ZipTest, MultiFileSkipsFoldersAndDotNames)
{
    fs::create_directories(Path("src/sub"));
    WriteFileBytes(Path("src/b.txt"), "bb");
    WriteFileBytes(Path("src/a.txt"), "a");
    WriteFileBytes(Path("src/.hidden"), "h");
    WriteFileBytes(Path("src/sub/c.txt"), "c");
    CString names;
    ASSERT_EQ(1, CXZipHelper::ZipMultiFile(P("m.zip"), P("src"), names));
    EXPECT_EQ(CString(L"a.txt@@b.txt"), names);
    fs::create_directories(Path("out"));
    ASSERT_EQ(1, CXZipHelper::UnzipFile(P("m.zip"), P("out") + L"\\"));
    EXPECT_EQ((std::set<std::string>{"a.txt", "b.txt"}), Entries("out"));
    EXPECT_EQ("bb", ReadFileBytes(Path("out/b.txt")));

    fs::create_directories(Path("empty"));
    EXPECT_EQ(0, CXZipHelper::ZipMultiFile(P("e.zip"), P("empty"), names));
    EXPECT_FALSE(fs::exists(Path("e.zip")));
}

TEST_F(ZipTest, PacketHoldsTheJsonFilesAndTheirList)
{
    fs::create_directories(Path("up"));
    fs::create_directories(Path("pk.v2"));
    WriteFileBytes(Path("up/b.json"), "{\"b\":1}");
    WriteFileBytes(Path("up/a.json"), "{\"a\":1}");
    WriteFileBytes(Path("up/note.txt"), "not sent");
    CString names, listName;
    // The archive's folder has a dot in its name: the list is named after the archive.
    ASSERT_EQ(1, CXZipHelper::ZipMultiFileByWeb(P("pk.v2") + L"\\0906.zip", P("up"), names, listName));
    EXPECT_EQ(CString(L"a.json@@b.json"), names);
    EXPECT_EQ(CString(L"0906.lst"), listName);
    EXPECT_FALSE(fs::exists(Path("pk.v2/0906.lst"))); // added, then removed from the disk
    fs::create_directories(Path("out"));
    ASSERT_EQ(1, CXZipHelper::UnzipFile(P("pk.v2") + L"\\0906.zip", P("out") + L"\\"));
    EXPECT_EQ((std::set<std::string>{"a.json", "b.json", "0906.lst"}), Entries("out"));
    EXPECT_EQ("a.json@@b.json", ReadFileBytes(Path("out/0906.lst")));

    fs::create_directories(Path("nojson"));
    WriteFileBytes(Path("nojson/x.txt"), "x");
    EXPECT_EQ(0, CXZipHelper::ZipMultiFileByWeb(P("n.zip"), P("nojson"), names, listName));
    EXPECT_FALSE(fs::exists(Path("n.zip")));
}

TEST_F(ZipTest, EntriesInFoldersLandInTheirFolders)
{
    RawArchive("d.zip", {{"dir/x.txt", "x"}, {"dir/", ""}, {"top.txt", "t"}});
    fs::create_directories(Path("out"));
    ASSERT_EQ(1, CXZipHelper::UnzipFile(P("d.zip"), P("out") + L"\\"));
    EXPECT_EQ("x", ReadFileBytes(Path("out/dir/x.txt")));
    EXPECT_EQ("t", ReadFileBytes(Path("out/top.txt")));
}

TEST_F(ZipTest, HostileEntryNamesAreRefused)
{
    fs::create_directories(Path("deep/target"));
    const char* hostile[] = {"../escape.txt", "..\\escape.txt", "a/../../escape.txt", "/tmp/abs-escape.txt",
                             "\\abs-escape.txt", "C:\\escape.txt"};
    for (const char* name : hostile) {
        RawArchive("h.zip", {{"good.txt", "fine"}, {name, "evil"}});
        EXPECT_EQ(0, CXZipHelper::UnzipFile(P("h.zip"), P("deep/target") + L"\\")) << name;
        EXPECT_EQ("fine", ReadFileBytes(Path("deep/target/good.txt"))) << name; // the rest is extracted
        EXPECT_FALSE(fs::exists(Path("deep/escape.txt"))) << name;
        EXPECT_FALSE(fs::exists(Path("escape.txt"))) << name;
        EXPECT_FALSE(fs::exists("/tmp/abs-escape.txt")) << name;
        EXPECT_EQ(std::set<std::string>{"good.txt"}, Entries("deep/target")) << name;
    }
}

TEST_F(ZipTest, UnopenableArchiveIsAFailure)
{
    WriteFileBytes(Path("bad.zip"), "this is not a zip archive");
    fs::create_directories(Path("out"));
    EXPECT_EQ(0, CXZipHelper::UnzipFile(P("bad.zip"), P("out") + L"\\"));
    EXPECT_EQ(0, CXZipHelper::UnzipFile(P("none.zip"), P("out") + L"\\"));
    EXPECT_EQ(0, CXZipHelper::UnzipFile(CString(), P("out") + L"\\"));
    EXPECT_TRUE(Entries("out").empty());
}

TEST_F(ZipTest, CorruptEntryFailsItsCheck)
{
    RawArchive("c.zip", {{"a.txt", std::string(5000, 'a')}});
    std::string bytes = ReadFileBytes(Path("c.zip"));
    // Flip a byte of the compressed data (after the 30-byte local header and the name).
    bytes[30 + 5 + 3] ^= 0x55;
    WriteFileBytes(Path("c.zip"), bytes);
    fs::create_directories(Path("out"));
    // The packet of that name from an earlier download, not yet applied.
    WriteFileBytes(Path("out/a.txt"), "earlier");
    EXPECT_EQ(0, CXZipHelper::UnzipFile(P("c.zip"), P("out") + L"\\"));
    // Nothing of the failed entry is under its name or beside it.
    EXPECT_EQ("earlier", ReadFileBytes(Path("out/a.txt")));
    EXPECT_EQ(std::set<std::string>{"a.txt"}, Entries("out"));
}

// Every entry is whole and on the disk before it takes its name: the
// archive is deleted once unpacked, and an entry renamed with its data still
// in memory may be found empty after a power cut. A process killed while it
// unpacked leaves only temporary files, which the next unpacking removes.
TEST_F(ZipTest, EntriesTakeTheirNamesOnlyWholeAndOnTheDisk)
{
    RawArchive("p.zip", {{"1.json", std::string(70000, '1')}, {"2.json", "{}"}, {"3.json", "[]"}});
    fs::create_directories(Path("down"));
    // What a killed unpacking left: its process is gone.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string stray = "down/~1.json." + std::to_string(gone) + ".0.unzipping";
    WriteFileBytes(Path(stray), "11");
    vel::testing::fault::WatchNaming(Path("down"));
    EXPECT_EQ(1, CXZipHelper::UnzipFile(P("p.zip"), P("down") + L"\\"));
    EXPECT_EQ(3, vel::testing::fault::Namings()) << "written under their own names";
    EXPECT_EQ(std::vector<std::string>(), vel::testing::fault::UnsyncedNamings());
    vel::testing::fault::WatchNaming(std::string());
    EXPECT_EQ(std::string(70000, '1'), ReadFileBytes(Path("down/1.json")));
    EXPECT_EQ((std::set<std::string>{"1.json", "2.json", "3.json"}), Entries("down"));

    // A disk that cannot take the data: no entry is named, nothing is left.
    fs::remove_all(Path("down"));
    fs::create_directories(Path("down"));
    vel::testing::fault::FailFileSync(Path("down"), 1);
    EXPECT_EQ(0, CXZipHelper::UnzipFile(P("p.zip"), P("down") + L"\\"));
    EXPECT_EQ(1, vel::testing::fault::FileSyncs());
    vel::testing::fault::FailFileSync(std::string(), 0);
    EXPECT_TRUE(Entries("down").empty());
}
