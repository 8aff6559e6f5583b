// A shop database in a fresh program folder, a recording main window and
// host, scripted answers, and readers of what the funds windows leave
// behind (rows, packets, tool tips, log rows).
#pragma once

#include "PluginWindowFixture.h"

#include "AccPluginDlg.h"
#include "AccountApp.h"
#include "ExportUi.h"
#include "PrintDBAdapter.h"
#include "VelImageMgr.h"
#include "VelListCtrl.h"
#include "VelSelectWnd.h"
#include "ToolBarClick.h"
#include "VelPopupTips.h"
#include "VelToolTips.h"

#include <filesystem>
#include <memory>

namespace vel::testing {

// The recording host, which also keeps the point of a command 107.
class CFundsHost : public CRecordingPluginMain {
public:
    explicit CFundsHost(HWND hWnd) : CRecordingPluginMain(hWnd) { m_textCommands = {100, 101, 105, 106, 108, 111, 112}; }
    int OnPluginCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override
    {
        if (nCmd == 107) m_points.push_back({CString(reinterpret_cast<const wchar_t*>(p1)), p2});
        return CRecordingPluginMain::OnPluginCommand(nCmd, p1, p2, p3, p4);
    }
    std::vector<std::pair<CString, INT_PTR>> m_points;
};

class AccWindowTest : public PluginWindowTest {
protected:
    void SetUp() override
    {
        PacketTest::SetUp();
        ASSERT_TRUE(m_host.CreateHost());
        m_plugMain = std::make_unique<CFundsHost>(m_host.m_hWnd);
        SetValue(L"_CURUSERNAME", L"老板");
        PrepareWindows({"images", "mainframe"}, true);
    }
    void TearDown() override
    {
        CloseWindows([] { return CVelAccountApp::Get().LiveObjects(); });
        CExportUi::Reset();
        EndWindows(true);
        PacketTest::TearDown();
    }
    // Opens a function through the plug-in's entry, as the host does.
    template <class T> T* Open(const wchar_t* code) { return OpenPage<T>(CVelAccountApp::Get(), m_plugMain.get(), code); }
    void Type(CWnd* pWnd, const std::wstring& text)
    {
        ASSERT_NE(pWnd, nullptr);
        pWnd->SetFocus();
        pWnd->SetWindowText(L"");
        TypeText(pWnd->m_hWnd, text);
    }
    void ClickCell(CVelListCtrl& list, int row, int col)
    {
        list.EnsureVisible(row, FALSE);
        Pump();
        CRect cell;
        ASSERT_TRUE(list.GetSubItemRect(row, col, LVIR_BOUNDS, cell));
        Click(list.GetSafeHwnd(), cell.CenterPoint());
        Pump();
    }
    // The row whose cell in that column shows the text; -1 when none.
    static int Row(CVelListCtrl& list, int col, const wchar_t* text)
    {
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetCellText(i, col) == text) return i;
        return -1;
    }
    std::vector<std::string> Packets(const char* kind) const
    {
        std::vector<std::string> out;
        const std::string tag = std::string("_") + kind + "_";
        for (const std::string& f : Files())
            if (f.find(tag) != std::string::npos) out.push_back(f);
        return out;
    }
    // Moves onto a tool-bar button and clicks it, as the user does.
    void ClickTool(CVelToolBar& bar, int id) { ClickToolButton(bar, id); }
    // Picks the selector's row whose field (0 the name, 1 the value) is given.
    void Pick(CVelSelectWnd& sel, const wchar_t* value, int field = 0)
    {
        sel.SetSelItemWithSelOK(value, field);
        // The selector takes the focus back a moment after a pick.
        EXPECT_TRUE(PumpUntilSettled(sel.m_hWnd));
    }
    // The host commands of that number, in order.
    std::vector<HostCommandRecord> Commands(int nCmd) const { return CommandsOf(*m_plugMain, nCmd); }
    double Balance(int acc)
    {
        CString sql;
        sql.Format(L"SELECT IFNULL(CurAmount,0) FROM T_Account WHERE AccID=%d", acc);
        return std::wcstod(Scalar(sql.GetString()), nullptr);
    }
    // The user accepts the file name an export proposes; the saved files are
    // kept instead of being opened.
    void CatchExports()
    {
        CExportUi::saveDialog = [this](const CString& def, const CString&, const CString&, CString& path) {
            m_proposed.push_back(def);
            path = Folder() + L"/" + def;
            return 1;
        };
        CExportUi::shellOpen = [this](const CString& path) -> INT_PTR {
            m_opened.push_back(path);
            return 42;
        };
    }

    CRecordingHostWnd m_host;
    std::unique_ptr<CFundsHost> m_plugMain;
    std::vector<CString> m_opened, m_proposed;
};

} // namespace vel::testing
