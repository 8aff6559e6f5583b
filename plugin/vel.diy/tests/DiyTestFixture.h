// A shop database in a fresh program folder, the recording host of a
// plug-in, scripted answers and the stand-in of the maker's server for the
// tests of the feedback plug-in.
#pragma once

#include "PacketTestFixture.h"
#include "PluginTestHost.h"
#include "StandInServer.h"
#include "UiTest.h"

#include "DBAdapter.h"
#include "FeedBackDlg.h"
#include "Util.h"
#include "VelDIYApp.h"
#include "VelImageMgr.h"
#include "VelServerUrlEx.h"
#include "VelToolTips.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace vel::testing {

inline const char* const kOrderNumberPath = "/velhub/sc/ajax_creatOrderNumb";
inline const char* const kUploadPath = "/velhub/sc/orderUpload";
inline const char* const kOrderPath = "/velhub/sc/ajax_addOrder";

// A form body's fields, decoded from URL encoding ("+" is a blank).
inline std::map<std::string, std::string> FormFields(const std::string& body)
{
    auto decode = [](const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '+') out.push_back(' ');
            else if (s[i] == '%' && i + 2 < s.size()) {
                out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else out.push_back(s[i]);
        }
        return out;
    };
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos) fields[pair.substr(0, eq)] = decode(pair.substr(eq + 1));
        start = end + 1;
    }
    return fields;
}

class DiyTest : public PacketTest {
protected:
    void SetUp() override
    {
        PacketTest::SetUp();
        ASSERT_TRUE(m_hostWnd.CreateHost(1000, 600));
        m_host = std::make_unique<CRecordingPluginMain>(m_hostWnd.GetSafeHwnd());
        if (const char* bin = std::getenv("VEL_BIN_DIR"))
            for (const char* folder : {"images", "mainframe"})
                if (std::filesystem::exists(std::string(bin) + "/" + folder))
                    std::filesystem::create_directory_symlink(std::string(bin) + "/" + folder, Path(folder));
        CVelToolTips::DestroyInstance();
        CVelImageMgr::DestroyInstance();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerHost", L"127.0.0.1");
        SetServerPort(m_server.Port());
        m_answers = std::make_unique<ScriptedAnswers>();
    }
    void TearDown() override
    {
        if (CFeedBackDlg* form = CVelDIYApp::Get().GetForm()) form->DestroyWindow();
        Pump();
        EXPECT_EQ(0u, CVelDIYApp::Get().LiveObjects()) << "form objects left";
        EXPECT_EQ(0u, m_answers->Pending()) << "scripted answers left unused";
        m_answers.reset();
        m_host.reset();
        if (m_hostWnd.IsWindow()) m_hostWnd.DestroyWindow();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerHost", L"");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerPort", L"");
        CVelServerUrlEx::LoadSettings();
        CVelToolTips::DestroyInstance();
        CVelImageMgr::DestroyInstance();
        PacketTest::TearDown();
    }

    static void SetServerPort(int port)
    {
        CString text;
        text.Format(L"%d", port);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerPort", text);
        CVelServerUrlEx::LoadSettings();
    }

    // Opens the function through the plug-in's entry, as the host does.
    CFeedBackDlg* Open(const wchar_t* code = L"FGNFK01")
    {
        CPluginItem* item = CVelDIYApp::Get().LoadPluginItem(m_host.get(), code);
        auto* form = dynamic_cast<CFeedBackDlg*>(item);
        EXPECT_NE(nullptr, form);
        if (form) {
            form->MoveWindow(0, 0, 1000, 600);
            form->ShowWindow(SW_SHOW);
            // The host's window in front, as when the user picks the page's tab.
            ::SetActiveWindow(m_hostWnd.GetSafeHwnd());
            EXPECT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == m_hostWnd.GetSafeHwnd(); }));
        }
        return form;
    }
    // The cloud-account row the form keeps its contact data in.
    void SetCloudUser(const wchar_t* user, const wchar_t* contact = L"", const wchar_t* tel = L"", const wchar_t* qq = L"")
    {
        CDBAdapter::GetInstance()->ExecBound(L"UPDATE T_CloudUser SET UserName=?,Contactor=?,Tel=?,QQ=? WHERE IsCurrent=1",
                                             {user, contact, tel, qq});
    }
    CString CloudUserField(const wchar_t* column)
    {
        CString sql;
        sql.Format(L"SELECT IFNULL(%s,'') FROM T_CloudUser WHERE IsCurrent=1", column);
        return CDBAdapter::GetInstance()->ExecQuery(sql).getStringField(0);
    }
    // Types into an edit as a user does: a click into it, then the keys.
    void Type(CWnd& edit, const std::wstring& text)
    {
        Click(edit.GetSafeHwnd());
        Pump();
        TypeText(edit.GetSafeHwnd(), text);
        Pump();
    }
    // Chinese text through the input method.
    void Compose(CWnd& edit, const std::wstring& text)
    {
        Click(edit.GetSafeHwnd());
        Pump();
        CommitInput(text);
        Pump();
    }
    void ClickSubmit(CFeedBackDlg* form)
    {
        Click(form->SubmitButton().GetSafeHwnd());
        Pump();
    }
    // Fills the three required fields.
    void FillRequired(CFeedBackDlg* form)
    {
        // What the form shows from last time is replaced, as a user selects and overtypes it.
        for (CWnd* edit : {static_cast<CWnd*>(&form->Opinion()), static_cast<CWnd*>(&form->Contact()),
                           static_cast<CWnd*>(&form->Phone())})
            edit->SetWindowText(L"");
        Compose(form->Opinion(), L"希望增加会员生日提醒");
        Compose(form->Contact(), L"王小明");
        Type(form->Phone(), L"13800001111");
    }
    // The order number service's answer.
    void AnswerNumber(const std::string& body) { m_server.SetAnswer(kOrderNumberPath, StandInAnswer{.body = body}); }
    CString ToolTipText() { return CVelToolTips::GetInstance() ? CVelToolTips::GetInstance()->GetText() : CString(); }
    // A file of the given size below the program folder (sparse: no disk used).
    std::string MakeFile(const std::string& name, std::uintmax_t size, const std::string& text = "report")
    {
        const std::string path = Path(name.c_str());
        {
            std::ofstream out(path, std::ios::binary);
            out << text;
        }
        if (size > text.size()) std::filesystem::resize_file(path, size);
        return path;
    }

    StandInServer m_server;
    CRecordingHostWnd m_hostWnd;
    std::unique_ptr<CRecordingPluginMain> m_host;
    std::unique_ptr<ScriptedAnswers> m_answers;
};

} // namespace vel::testing
