// The SMS care centre against the local stand-in of the SMS service: a
// logged-in cloud account, two approved templates of the test's own, and
// helpers that type, pick and click as a user does.
#pragma once

#include "CustTestFixture.h"

#include "CodePage.h"
#include "CustomerBLL.h"
#include "Encode.h"
#include "StandInServer.h"
#include "VelServerUrlEx.h"
#include "care/CustCareBookDlg.h"
#include "care/CustCareCenterSMSDlg.h"

#include <QApplication>
#include <QWidget>

namespace vel::testing {

inline const char* const kSmsAd = "/velhub/sms/sendMsgForAD";
inline const char* const kSmsCharge = "/velhub/sms/sendMsgForCharge";
inline const char* const kBalance = "/velhub/sc/ajax_queryLeaveMsg";
inline const char* const kAudits = "/velhub/sc/ajax_queryOrdersIntf";
inline const char* const kNewNumber = "/velhub/sc/ajax_creatOrderNumb";
inline const char* const kAddTemplate = "/velhub/sc/ajax_addOrder";

// A form field of a posted body ("a=b&c=d"), URL-decoded.
inline CString FormField(const std::string& body, const std::string& name)
{
    size_t at = 0;
    while (at <= body.size()) {
        size_t end = body.find('&', at);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(at, end - at);
        if (pair.rfind(name + "=", 0) == 0) {
            std::string v = pair.substr(name.size() + 1);
            for (char& c : v)
                if (c == '+') c = ' ';
            return CEncode::URLDecode(CString(v));
        }
        at = end + 1;
    }
    return CString(L"<missing>");
}

class SmsCareTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        CustWindowTest::SetUp();
        Exec(L"UPDATE T_CloudUser SET UserName='Shop1',CompanyName='好店',Password='' WHERE IsCurrent=1");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerHost", L"127.0.0.1");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerPort", CString(std::to_string(m_server.Port()).c_str()));
        CVelServerUrlEx::LoadSettings();
        CUtil::CreateMemoryMapping(L"GSM", L"0");
        CUtil::CreateMemoryMapping(L"GSMTEL", L"");
        CUtil::CreateMemoryMapping(L"GSMSMS", L"");
        m_server.SetAnswer(kBalance, {.body = "88"});
    }
    void TearDown() override
    {
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerHost", L"");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"ServerPort", L"");
        CVelServerUrlEx::LoadSettings();
        CUtil::CreateMemoryMapping(L"GSM", L"0");
        CustWindowTest::TearDown();
    }
    // An approved template of the test.
    void AddTemplate(const wchar_t* title, const wchar_t* content, int audit = 1, const wchar_t* orderNo = L"")
    {
        CDBAdapter::GetInstance()->ExecBound(L"INSERT INTO T_SMS_Template(Title,Content,OrderNo,IsAudit) VALUES (?,?,?,?)",
                                             {title, CEncode::EncodeBase64(CString(content), 0), orderNo, audit});
    }
    // The page as the host opens it, once its first refresh has ended.
    CCustCareCenterSMSDlg* OpenPage()
    {
        auto* page = Open<CCustCareCenterSMSDlg>(L"FKFFDX01");
        if (page) {
            EXPECT_TRUE(PumpUntil([&] { return page->RefreshRuns() > 0 && !page->IsRefreshing(); }));
            Pump();
        }
        return page;
    }
    void ClickItem(CWnd* dlg, UINT id)
    {
        CWnd* w = dlg->GetDlgItem(id);
        ASSERT_NE(nullptr, w);
        Click(w->GetSafeHwnd(), id == CCustCareCenterSMSDlg::IDC_SIGN_CHECK ? POINT{7, 10} : POINT{-1, -1});
        Pump();
    }
    // Replaces the box's text as an input method commits it.
    void TypeInto(CWnd& box, const std::wstring& text)
    {
        Click(box.GetSafeHwnd());
        Pump();
        KeyPress(box.GetSafeHwnd(), 'A', false, true);
        KeyPress(box.GetSafeHwnd(), VK_DELETE);
        if (!text.empty()) CommitInput(text);
        Pump();
    }
    // Chooses a template in the drop-down with the arrow keys.
    void PickTemplate(CCustCareCenterSMSDlg* page, const CString& title)
    {
        CVelComboBox& box = page->Templates();
        // Reached with the keyboard, as by Tab: a click would leave its list open.
        box.SetFocus();
        Pump();
        for (int i = 0; i < box.GetCount() && page->SelectedTitle() != title; ++i) KeyPress(box.GetSafeHwnd(), VK_UP);
        for (int i = 0; i < box.GetCount() && page->SelectedTitle() != title; ++i) KeyPress(box.GetSafeHwnd(), VK_DOWN);
        Pump();
        ASSERT_EQ(title, page->SelectedTitle());
    }
    CString Text(CWnd& w)
    {
        CString s;
        w.GetWindowText(s);
        return s;
    }
    CString Setting(const wchar_t* key)
    {
        return CDBAdapter::GetInstance()->ScalarBound(L"SELECT SetVal FROM S_SysSetting WHERE SetType=?", {key}, L"<none>");
    }
    // The last message the SMS service received, from either path.
    StandInRequest LastSms() const
    {
        StandInRequest r = m_server.Last(kSmsAd);
        return r.method.empty() ? m_server.Last(kSmsCharge) : r;
    }
    int SmsCount() const { return m_server.Count(kSmsAd) + m_server.Count(kSmsCharge); }

    StandInServer m_server;
};

} // namespace vel::testing
