// A shop database in a fresh program folder, a recording main window and
// host, scripted answers, a report page that records what the report centre
// sends it, and readers of tips and rows.
#pragma once

#include "PluginWindowFixture.h"

#include "PrintDBAdapter.h"
#include "RptCenterApp.h"
#include "RptCenterMainDlg.h"
#include "RptPages.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "VelImageMgr.h"
#include "VelStatic.h"
#include "VelListCtrl.h"
#include "VelPopupTips.h"
#include "VelToolTips.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace vel::testing {

// A list that remembers the 3029 messages it got.
class CShownList : public CVelListCtrl {
public:
    std::vector<WPARAM> m_shown;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CRptCenterMainDlg::MSG_LIST_SHOWN) m_shown.push_back(wParam);
        return CVelListCtrl::WindowProc(message, wParam, lParam);
    }
};

// A report page as the report pages are made: a dialog with a title and
// one list, which records the report centre's commands.
class CRecordingPage : public CDialog {
public:
    enum { IDD = 10999, IDC_LIST = 1001, IDC_NAME = 1002 };
    CRecordingPage() : CDialog(IDD) { MapMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, &CRecordingPage::OnPageCommand); }
    struct Command {
        WPARAM cmd;
        CString text; // the argument of 4328
    };
    std::vector<Command> m_commands;
    CShownList m_list;
    std::function<void(CRecordingPage&, WPARAM)> m_onCommand;

protected:
    DialogTemplate GetTemplate() const override
    {
        DialogTemplate t;
        t.rect = CRect(0, 0, 600, 400);
        t.inPixels = true;
        t.style = WS_CHILD;
        t.items.push_back({L"STATIC", L"【 测试报表 】", IDC_NAME, CRect(10, 20, 200, 50), WS_CHILD | WS_VISIBLE});
        t.items.push_back({L"SysListView32", L"", IDC_LIST, CRect(10, 80, 590, 390), WS_CHILD | WS_VISIBLE | LVS_REPORT});
        return t;
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_title.SubclassDlgItem(IDC_NAME, this);
        m_title.SetTextFont(CVelRptCenterApp::Get().TitleFont());
        m_list.SubclassDlgItem(IDC_LIST, this);
        CRptCenterBLL::SetUpList(m_list, true);
        m_list.InsertColumn(0, L"名称", LVCFMT_LEFT, 200);
        m_list.InsertColumn(1, L"金额", LVCFMT_RIGHT, 100);
        return TRUE;
    }
    void OnPaint() override
    {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        CMemDC mem(&dc, rc);
        mem.FillSolidRect(&rc, RGB(255, 255, 255));
        CRptCenterBLL::PaintPageTop(mem, rc);
    }
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    CVelStatic m_title;
    void OnOK() override {}
    void OnCancel() override {}
    LRESULT OnPageCommand(WPARAM wParam, LPARAM lParam)
    {
        m_commands.push_back({wParam, wParam == CRptCenterMainDlg::CMD_ARGUMENT && lParam
                                          ? CString(reinterpret_cast<const wchar_t*>(lParam))
                                          : CString()});
        if (m_onCommand) m_onCommand(*this, wParam);
        return 0;
    }
};

class RptWindowTest : public PluginWindowTest {
protected:
    void SetUp() override
    {
        PacketTest::SetUp();
        ASSERT_TRUE(m_host.CreateHost());
        m_plugMain = std::make_unique<CRecordingPluginMain>(m_host.m_hWnd);
        m_plugMain->m_textCommands = {106, 112, 114, 115};
        SetValue(L"_CURUSERNAME", L"老板");
        PrepareWindows({"images", "mainframe"}, true);
    }
    void TearDown() override
    {
        for (const CString& code : m_registered) vel::rpt::RegisterPage(code, nullptr);
        CloseWindows([] { return CVelRptCenterApp::Get().LiveObjects(); });
        EndWindows(true);
        PacketTest::TearDown();
    }

    // The codes get the recording page (taken out again after the test).
    void RegisterRecordingPages(std::initializer_list<const wchar_t*> codes)
    {
        for (const wchar_t* code : codes) {
            vel::rpt::RegisterPage(code, &vel::rpt::MakePage<CRecordingPage>);
            m_registered.push_back(code);
        }
    }
    // Reports whose page is not built: the centre says they are still being made.
    void RegisterPagelessReports(std::initializer_list<const wchar_t*> codes)
    {
        for (const wchar_t* code : codes) {
            vel::rpt::RegisterPage(code, [](CRptCenterMainDlg*, const CString&) -> CDialog* { return nullptr; });
            m_registered.push_back(code);
        }
    }
    CRptCenterMainDlg* OpenCentre(const wchar_t* code = L"FRPTCENTER")
    {
        CPluginItem* item = CVelRptCenterApp::Get().LoadPluginItem(m_plugMain.get(), code);
        auto* dlg = dynamic_cast<CRptCenterMainDlg*>(item);
        EXPECT_NE(nullptr, dlg);
        if (dlg) {
            dlg->MoveWindow(0, 0, 820, 560);
            dlg->ShowWindow(SW_SHOW);
            Pump();
        }
        return dlg;
    }
    // Picks the row whose code (second field) it is, as a user clicks it in the drop-down.
    // A pick hands the keyboard back to the selector a moment later: that must
    // happen before the next click, or it takes the focus from a button
    // between its press and release and the click is lost.
    void Pick(CVelSelectWnd& sel, const CString& code)
    {
        sel.SetSelItemWithSelOK(code, 1);
        EXPECT_TRUE(PumpUntilSettled(sel.GetSafeHwnd()));
    }
    // As a user does: a click on the selector's arrow, then on the row of the code.
    void PickByMouse(CVelSelectWnd& sel, const CString& code)
    {
        MouseAway();
        Click(sel.GetSafeHwnd(), sel.GetDropBtnRect().CenterPoint());
        PumpUntil([&] { return sel.GetDropWnd().IsWindowVisible() != FALSE; });
        ASSERT_TRUE(sel.GetDropWnd().IsWindowVisible());
        CVelListCtrl& grid = sel.GetDropWnd().Grid();
        int line = -1;
        // Grid column c shows field c - 1; the code is field 1.
        for (int i = 0; i < grid.GetItemCount() && line < 0; ++i)
            if (grid.GetItemText(i, 2) == code) line = i;
        ASSERT_GE(line, 0) << code.ToUtf8();
        CRect cell;
        ASSERT_TRUE(grid.GetSubItemRect(line, 1, LVIR_BOUNDS, cell));
        Click(grid.m_hWnd, cell.CenterPoint());
        EXPECT_TRUE(PumpUntilSettled(sel.GetSafeHwnd()));
    }
    static std::vector<CString> Codes(CVelSelectWnd& sel)
    {
        std::vector<CString> out;
        for (int i = 0; i < sel.GetItemCount(); ++i) {
            CString first, second;
            sel.GetItemByIndex(i, first, second);
            out.push_back(second);
        }
        return out;
    }
    static CString EditText(CVelSelectWnd& sel)
    {
        CString s;
        sel.GetEdit().GetWindowText(s);
        return s;
    }
    std::vector<HostCommandRecord> Commands(int cmd) const { return CommandsOf(*m_plugMain, cmd); }

    CRecordingHostWnd m_host;
    std::unique_ptr<CRecordingPluginMain> m_plugMain;
    std::vector<CString> m_registered;
};

} // namespace vel::testing
