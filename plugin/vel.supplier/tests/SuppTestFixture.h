// A shop database in a fresh program folder, the recording host of the
// plug-in tests, scripted answers and a few suppliers for the windows of the
// supplier plug-in.
#pragma once

#include "PluginWindowFixture.h"

#include "DBAdapter.h"
#include "PrintDBAdapter.h"
#include "SqlEscape.h"
#include "SuppPluginDlg.h"
#include "SupplierApp.h"
#include "SupplierSeams.h"
#include "VelImageMgr.h"
#include "VelPopupTips.h"
#include "VelToolTips.h"

#include <QImage>

#include <filesystem>
#include <memory>

namespace vel::testing {

class SuppWindowTest : public PluginWindowTest {
protected:
    void SetUp() override
    {
        PacketTest::SetUp();
        ASSERT_TRUE(m_mainRec.CreateEx(0, nullptr, L"main", WS_POPUP, 0, 0, 1200, 800, nullptr, nullptr));
        CUtil::SetVelMainDlgHwnd(m_mainRec.GetSafeHwnd());
        ASSERT_TRUE(m_content.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1100, 700, nullptr, nullptr));
        m_host = std::make_unique<CRecordingPluginMain>(m_content.GetSafeHwnd());
        for (int cmd : {107, 111, 112}) m_host->m_textCommands.push_back(cmd);
        PrepareWindows({"images"}, true);
        vel::supplier::Seams() = {};
    }
    void TearDown() override
    {
        CloseWindows([] { return CVelSupplierApp::Get().LiveObjects(); }, m_mainRec.GetSafeHwnd());
        vel::supplier::Seams() = {};
        m_mainRec.DestroyWindow();
        EndWindows(true);
        PacketTest::TearDown();
    }

    // Opens a function through the plug-in's entry, as the host does.
    template <class T> T* Open(const wchar_t* code) { return OpenPage<T>(CVelSupplierApp::Get(), m_host.get(), code); }
    // A supplier: code, name, search code, owed now, opening owed, balance, opening balance, category, telephone.
    void AddSupplier(const wchar_t* code, const wchar_t* name, const wchar_t* search, double cur = 0, double init = 0,
                     double bal = 0, double initBal = 0, const wchar_t* type = L"", const wchar_t* tel = L"")
    {
        CString sql;
        sql.Format(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,InitAmount,BalanceAmount,"
                   L"InitBalAmount,VipTypeName,Tel,IsDelete,IsDisable) VALUES (2,'%s','%s','%s',%f,%f,%f,%f,'%s','%s',0,0)",
                   SqlEscape(code).GetString(), SqlEscape(name).GetString(), SqlEscape(search).GetString(), cur, init, bal,
                   initBal, SqlEscape(type).GetString(), SqlEscape(tel).GetString());
        Exec(sql);
    }
    // The commands the host received with that number.
    std::vector<HostCommandRecord> Commands(int nCmd) const { return CommandsOf(*m_host, nCmd); }
    // The colour the window shows at a point of its client area.
    static COLORREF PixelAt(HWND h, int x, int y)
    {
        const QImage image = Grab(h);
        const QRgb c = image.pixel(x, y);
        return RGB(qRed(c), qGreen(c), qBlue(c));
    }

    std::unique_ptr<CRecordingPluginMain> m_host;
    CRecordingHostWnd m_mainRec;
    CWnd m_content;
};

} // namespace vel::testing
