// The designer program: its window opened in this process, and the program
// itself started on names it must refuse.
#include "RptDesignWnd.h"

#include "ReportTemplate.h"
#include "UiTest.h"
#include "VelTest.h"

#include "ProgramFolder.h"

#include <filesystem>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vel::testing {
namespace {

namespace fs = std::filesystem;

class RptDesign : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_folder = MakeTempFolder("rptdesign");
        vel::SetProgramFolder(CString(m_folder.c_str()));
        const char* bin = std::getenv("VEL_BIN_DIR");
        ASSERT_NE(nullptr, bin);
        fs::create_directories(Path("Report"));
        fs::copy_file(fs::path(bin) / "Report" / "销售单.grf", Path("Report/销售单.grf"));
    }
    void TearDown() override
    {
        vel::ResetProgramFolder();
        RemoveTree(m_folder);
        UiTest::TearDown();
    }
    std::string Path(const std::string& relative) const { return m_folder + "/" + relative; }
    // Every file below the program folder.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(m_folder)) out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string m_folder;
};

// The working copy is made from the shipped template; an edit and Ctrl+S
// write it back, and nothing but the edit changed.
TEST_F(RptDesign, OpensEditsAndSavesTheWorkingCopy)
{
    CRptDesignWnd wnd;
    ASSERT_TRUE(wnd.Open(L"销售单"));
    EXPECT_EQ(ReadFileBytes(Path("Report/销售单.grf")), ReadFileBytes(Path("Report/Desgin/销售单.grf")));
    ASSERT_TRUE(wnd.Create());
    ASSERT_TRUE(PumpUntilSettled(wnd.m_hWnd));
    // The status bar names the template, not the folder of its copy.
    EXPECT_EQ(CString(L"打印模板：销售单"), wnd.StatusText());
    EXPECT_EQ(-1, wnd.StatusText().Find(L"Desgin"));
    CVelReportDesigner& d = wnd.Designer();
    const CRect r = d.ItemRect(CVelReportDesigner::BandReportHeader, 1);
    ASSERT_FALSE(r.IsRectEmpty());
    Click(d.Canvas()->m_hWnd, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    KeyPress(d.Canvas()->m_hWnd, VK_DOWN);
    EXPECT_TRUE(d.IsModified());
    ASSERT_TRUE(GrabToPng(wnd.m_hWnd, OutputFolder() + "/RptDesignWindow.png"));
    KeyPress(d.Canvas()->m_hWnd, 'S', false, true);
    EXPECT_FALSE(d.IsModified());
    EXPECT_EQ(CString(L"打印模板保存成功！"), wnd.StatusText());

    vel::report::Template want, saved;
    ASSERT_TRUE(vel::report::LoadTemplateFile(vel::Utf8ToWide(Path("Report/销售单.grf")), want));
    want.reportHeader.items[1].y += 0.5;
    ASSERT_TRUE(vel::report::LoadTemplateFile(vel::Utf8ToWide(Path("Report/Desgin/销售单.grf")), saved));
    EXPECT_EQ(vel::report::WriteTemplate(want), vel::report::WriteTemplate(saved));
    wnd.DestroyWindow();
}

// A working copy of the user's is opened as it is, never replaced.
TEST_F(RptDesign, AnExistingWorkingCopyIsKept)
{
    vel::report::Template mine;
    ASSERT_TRUE(vel::report::LoadTemplateFile(vel::Utf8ToWide(Path("Report/销售单.grf")), mine));
    mine.title = L"我的销售单";
    fs::create_directories(Path("Report/Desgin"));
    ASSERT_TRUE(vel::report::SaveTemplateFile(vel::Utf8ToWide(Path("Report/Desgin/销售单.grf")), mine));
    // Copies the user added exist only as working copies.
    ASSERT_TRUE(vel::report::SaveTemplateFile(vel::Utf8ToWide(Path("Report/Desgin/我的单.grf")), mine));
    for (const wchar_t* name : {L"销售单", L"我的单"}) {
        CRptDesignWnd wnd;
        ASSERT_TRUE(wnd.Open(name));
        EXPECT_EQ(L"我的销售单", wnd.Report().GetTemplate().title);
    }
    EXPECT_EQ(vel::report::WriteTemplate(mine), ReadFileBytes(Path("Report/Desgin/销售单.grf")));
}

// Names that are no plain template name, or name no template, are refused
// with a message, and nothing is written.
TEST_F(RptDesign, RefusedNamesWriteNothing)
{
    const std::vector<std::string> before = Files();
    const struct {
        const wchar_t* name;
        const wchar_t* message;
    } cases[] = {
        {L"", L"打印模板名称不正确："},
        {L"../销售单", L"打印模板名称不正确：../销售单"},
        {L"..\\销售单", L"打印模板名称不正确：..\\销售单"},
        {L"Desgin/销售单", L"打印模板名称不正确：Desgin/销售单"},
        {L"..", L"打印模板名称不正确：.."},
        {L"销售\n单", L"打印模板名称不正确：销售\n单"},
        {L"没有的单", L"打印模板不存在：没有的单"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        ScriptedAnswers answers;
        answers.MessageBox(IDOK);
        CRptDesignWnd wnd;
        EXPECT_FALSE(wnd.Open(c.name));
        ASSERT_EQ(1u, answers.MessageTexts().size());
        EXPECT_EQ(CString(c.message), answers.MessageTexts()[0]);
        EXPECT_EQ(before, Files());
    }
}

// The program itself: a refused name ends it with a non-zero code and
// leaves the program folder as it was.
TEST_F(RptDesign, TheProgramRefusesANameAndWritesNothing)
{
    const std::string program = std::string(std::getenv("VEL_BIN_DIR")) + "/VelRptDesign";
    ASSERT_TRUE(fs::exists(program));
    const std::vector<std::string> before = Files();
    for (const char* name : {"../销售单", "..\\销售单", "Report/销售单", "没有的单"}) {
        SCOPED_TRACE(name);
        // The program's own environment: this folder, no screen.
        std::vector<std::string> env = {"VEL_PROGRAM_FOLDER=" + m_folder, "QT_QPA_PLATFORM=offscreen"};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "VEL_PROGRAM_FOLDER=", 19) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
                env.push_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string arg0 = program, arg1 = name;
        char* argv[] = {arg0.data(), arg1.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(0, ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()));
        int status = 0;
        ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(2, WEXITSTATUS(status));
        EXPECT_EQ(before, Files());
    }
}

} // namespace
} // namespace vel::testing
