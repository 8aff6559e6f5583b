// What the app download and app detail tests share: the app market page
// opened through the main window over the stand-in server, apps stored as
// the catalogue import stores them, the cards clicked with the mouse, and
// the process layer recording what would be started.
#pragma once

#include "CloudTestSupport.h"

#include "MainTabCtrl.h"
#include "ProcessRecorder.h"
#include "cloud/AppDetailDlg.h"
#include "cloud/AppDownload.h"
#include "cloud/AppMarketParts.h"
#include "cloud/AppWebDetail.h"
#include "cloud/RightChild.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vel::testing {

struct StoredApp {
    CString code, name, url, expanPropt, md5;
    CString newVersion = L"";
    int installed = 0;
    CString size = L"120";
    CString price = L"0", dicPrice = L"0";
    CString grade = L"4.5";
};

class AppMarketTest : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        // Help pictures go into an images folder of this test's own.
        OwnImagesFolder("helpWnd");
        vel::SetProcessSystem(&m_processes);
        m_savedMaker = vel::appmarket::WebViewMaker();
        // The main window's own fetch of the help pack (timer 5) stays out
        // of the downloads these tests count.
        Main()->KillTimer(5);
        ExecSql(L"DELETE FROM S_VelApp");
    }
    void TearDown() override
    {
        if (m_dlg && m_dlg->IsWindow()) m_dlg->DestroyWindow();
        vel::SetProcessSystem(nullptr);
        vel::appmarket::WebViewMaker() = m_savedMaker;
        CloudTest::TearDown();
    }

    static void StoreApp(const StoredApp& a)
    {
        CDBAdapter::GetInstance()->ExecBound(
            L"INSERT INTO S_VelApp(AppCode,AppName,appGroupCode,appGroupName,appGroupRemark,AppType,Installed,Url,"
            L"expanPropt,AppMD5,NewVersion,CurVersion,AppSize,AppPrice,AppDicPrice,AppGrade,AppUpdateDate,SortIndex) "
            L"VALUES (?,?,'g1','功能','r1',0,?,?,?,?,?,?,?,?,?,?,'2026-11-30',?)",
            {a.code, a.name, a.installed, a.url, a.expanPropt, a.md5, a.newVersion, a.newVersion, a.size, a.price,
             a.dicPrice, a.grade, ++m_sort});
    }
    static CString AppColumn(const wchar_t* code, const wchar_t* column)
    {
        CString sql;
        sql.Format(L"SELECT ifnull(%s,'') FROM S_VelApp WHERE AppCode='%s'", column, code);
        return CDBAdapter::GetInstance()->ExecForScalarStr(sql);
    }
    CString AppUrl(const std::string& name) const { return CString(m_server.Url("/app/" + name).c_str()); }

    CRightChild* Page() { return dynamic_cast<CRightChild*>(Main()->TabCtrl().GetTabPage(L"FYYCS01")); }
    // Opens the app market by its module button and waits for its cards.
    CRightChild* OpenMarket()
    {
        MODULEBTN* button = nullptr;
        for (MODULEBTN* b : Main()->ModuleButtons())
            if (b->FuncCode == L"FYYCS01") button = b;
        EXPECT_NE(button, nullptr);
        if (!button) return nullptr;
        Click(button->pBtn->GetSafeHwnd());
        Pump();
        CRightChild* page = Page();
        EXPECT_NE(page, nullptr);
        if (!page) return nullptr;
        EXPECT_TRUE(PumpUntil([&] { return page->AppList().GetRecordCount() > 0; }));
        page->UpdateWindow();
        Pump();
        return page;
    }
    void CloseMarket()
    {
        static const wchar_t code[] = L"FYYCS01";
        Main()->TabCtrl().SendMessage(WM_TAB_CLOSEFUNC, reinterpret_cast<WPARAM>(code), 0);
        Pump();
    }
    static int Row(CRightChild* page, const wchar_t* code)
    {
        for (int i = 0; i < page->AppList().GetRecordCount(); ++i)
            if (page->AppList().GetRecord(i)->strAppCode == code) return i;
        return -1;
    }
    // The user presses the card's button ("下载", "重新安装", "升级").
    static void PressCardButton(CRightChild* page, const wchar_t* code)
    {
        const int row = Row(page, code);
        ASSERT_GE(row, 0) << CString(code).ToUtf8();
        page->AppList().EnsureVisible(row, FALSE);
        page->AppList().UpdateWindow();
        Click(page->AppList().GetSafeHwnd(), page->AppList().ButtonZone(row).CenterPoint());
        Pump();
    }
    static vel::appmarket::CAppDownloader* Downloader(CRightChild* page)
    {
        CAppMarketParts* parts = CAppMarketParts::Find(page);
        return parts ? &parts->Downloader() : nullptr;
    }
    // Waits until the page's download (if one started) has ended.
    static bool DownloadEnded(CRightChild* page)
    {
        return PumpUntil([&] {
            auto* d = Downloader(page);
            return !d || !d->Running();
        });
    }
    static std::vector<std::string> Programs(const ProcessRecorder& p)
    {
        std::vector<std::string> out;
        for (const auto& s : p.StartedPrograms()) {
            std::string line = std::filesystem::path(s.program).filename().string();
            for (const auto& a : s.args) line += " " + a;
            out.push_back(line);
        }
        return out;
    }
    static bool TipShown(const CString& text)
    {
        for (const CString& t : vel::client::ShownToolTips())
            if (t == text) return true;
        return false;
    }

    ProcessRecorder m_processes;
    vel::appmarket::AppWebViewMaker m_savedMaker;
    static inline int m_sort = 0;
};

} // namespace vel::testing
