// The supplier card in a fresh shop: opened through the plug-in's entry,
// typed into and clicked as a user does.
#pragma once

#include "SuppTestFixture.h"

#include "cards/SuppEditDlg.h"

#include "DBAdapter.h"
#include "PartnerCardPage.h"

#include <QImage>

#include <filesystem>
#include <string>

namespace vel::testing {

class SuppCardTest : public SuppWindowTest {
protected:
    void SetUp() override
    {
        SuppWindowTest::SetUp();
        Exec(L"DELETE FROM T_Customer WHERE CustType=2");
    }
    // The card as large as the test screen shows it whole: the pointer
    // reaches every tool.
    CSuppEditDlg* OpenCard()
    {
        CSuppEditDlg* card = Open<CSuppEditDlg>(L"FXJGYS01");
        if (card) {
            card->MoveWindow(0, 0, 900, 600);
            Pump();
        }
        return card;
    }
    // The card showing a saved supplier, as the supplier list opens it.
    CSuppEditDlg* OpenOn(const wchar_t* name, const wchar_t* code)
    {
        CSuppEditDlg* card = OpenCard();
        if (card) Command101(card, L"Modify", name, code);
        return card;
    }
    void Command101(CSuppEditDlg* card, const wchar_t* verb, const wchar_t* name, const wchar_t* extra)
    {
        card->OnHostCommand(101, reinterpret_cast<INT_PTR>(L"FXJGYS01"), reinterpret_cast<INT_PTR>(verb),
                            reinterpret_cast<INT_PTR>(name), reinterpret_cast<INT_PTR>(extra));
        Pump();
    }
    // Empties the control and types the text with key presses.
    void TypeInto(CWnd* w, const std::wstring& text)
    {
        ASSERT_NE(nullptr, w);
        w->SetWindowText(L"");
        w->SetFocus();
        Pump();
        if (!text.empty()) TypeText(w->GetSafeHwnd(), text);
        Pump();
    }
    // Points at a tool bar item and clicks it.
    void ClickTool(CSuppEditDlg* card, int id)
    {
        CVelToolBar& bar = card->ToolBar();
        for (int i = 0; i < bar.GetItemCount(); ++i) {
            const tagToolBarItem& item = bar.GetItem(i);
            if (item.nID != id) continue;
            ASSERT_FALSE(item.rcItem.IsRectEmpty()) << id;
            MouseAway();
            Pump();
            // Clicked at once: the item's tip, once shown, may cover the pointer.
            MouseMove(bar.GetSafeHwnd(), item.rcItem.CenterPoint());
            Click(bar.GetSafeHwnd(), item.rcItem.CenterPoint());
            Pump();
            return;
        }
        ADD_FAILURE() << "no tool " << id;
    }
    // The tool bar's save button, as the user clicks it.
    void Save(CSuppEditDlg* card) { card->SendMessage(CSuppEditDlg::MSG_COMMAND, CSuppEditDlg::TB_SAVE, 0); }
    void ShowTab(CSuppEditDlg* card, const wchar_t* caption)
    {
        card->Tabs().SetCurrentWnd(caption);
        Pump();
    }
    void Grant(std::initializer_list<const wchar_t*> rights)
    {
        SetValue(L"_ISADMIN", L"0");
        Exec(L"DELETE FROM T_User_Privilege");
        for (const wchar_t* r : rights) {
            CString sql;
            sql.Format(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'%s')", r);
            Exec(sql);
        }
    }
    CString Sup(const wchar_t* col, const wchar_t* name)
    {
        CString sql;
        sql.Format(L"SELECT %s FROM T_Customer WHERE CustType=2 AND CustName='%s'", col, SqlEscape(name).GetString());
        return Scalar(sql);
    }
    double Num(const CString& sql) { return std::wcstod(Scalar(sql), nullptr); }
    CString Field(CWnd* page, UINT id) { return vel::partnercard::DlgText(page, id); }
    std::vector<CString> Used() const
    {
        std::vector<CString> out;
        for (const HostCommandRecord& c : Commands(106)) out.push_back(c.text1);
        return out;
    }
    bool MainGot(UINT message, WPARAM w, LPARAM l) const
    {
        for (const HostMessage& m : m_mainRec.m_messages)
            if (m.message == message && m.wParam == w && m.lParam == l) return true;
        return false;
    }
    void MakeJpeg(const std::string& relative)
    {
        std::filesystem::create_directories(std::filesystem::path(Path(relative.c_str())).parent_path());
        QImage img(40, 40, QImage::Format_RGB32);
        img.fill(qRgb(200, 60, 60));
        ASSERT_TRUE(img.save(QString::fromStdString(Path(relative.c_str())), "JPG"));
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(Path(relative.c_str())); }
    // The picture of the card on a tab, checked for overlapping controls.
    void CardPicture(CSuppEditDlg* card, const char* name)
    {
        card->UpdateWindow();
        Pump();
        EXPECT_EQ(std::vector<std::string>{}, OverlappingControls(card->GetSafeHwnd())) << name;
        Picture(card->GetSafeHwnd(), name);
    }
};

} // namespace vel::testing
