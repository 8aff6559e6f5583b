// A one-line edit keeps what it shows: line breaks pasted or set become
// blanks in its text, and a paste cut to the field's limit says so.
#include "UiTest.h"
#include "UiQt.h"

#include <QLineEdit>
#include <QToolTip>

#include <cwchar>

using namespace vel::testing;

namespace {

class OneLineEditHost : public CWnd {
public:
    BOOL Make() { return CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 420, 200, nullptr, nullptr); }
};

class OneLineEditTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
};

CString OneLineEditText(const CEdit& e)
{
    CString s;
    e.GetWindowText(s);
    return s;
}

TEST_F(OneLineEditTest, LineBreaksBecomeTheBlanksItShows)
{
    struct Case {
        const wchar_t* before; // in the field, the caret at its end
        const wchar_t* put;
        bool pasted; // else set by the program
        const wchar_t* stored;
    };
    const Case cases[] = {
        {L"", L"12\r\n34\r\n5", true, L"12 34 5"},
        {L"", L"12\n34\n5", true, L"12 34 5"},
        {L"张", L"三\r丰", true, L"张三 丰"},
        {L"", L"a\u2028b", true, L"a b"},
        {L"", L"王五\n", false, L"王五 "},
        {L"", L"李四\r\n电话", false, L"李四 电话"},
        {L"", L"plain", true, L"plain"},
    };
    OneLineEditHost host;
    ASSERT_TRUE(host.Make());
    for (const Case& c : cases) {
        CEdit e;
        ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 300, 32), &host, 21));
        e.SetWindowText(c.before);
        e.SetFocus();
        e.SetSel(-1, -1);
        e.SetSel(e.GetWindowTextLength(), e.GetWindowTextLength());
        if (c.pasted) PasteText(e.m_hWnd, c.put);
        else e.SetWindowText(c.put);
        EXPECT_EQ(CString(c.stored), OneLineEditText(e)) << CString(c.put).GetString();
        // What is read is what the widget shows.
        auto* line = qobject_cast<QLineEdit*>(vel::ui::WindowWidget(e.m_hWnd));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->displayText().toStdWString(), std::wstring(c.stored));
        if (c.pasted) {
            int a = -1, b = -1;
            e.GetSel(a, b);
            EXPECT_EQ(a, static_cast<int>(std::wcslen(c.stored))) << "the caret follows the pasted text";
        }
        e.DestroyWindow();
    }
}

TEST_F(OneLineEditTest, APasteCutToTheLimitSaysSo)
{
    OneLineEditHost host;
    ASSERT_TRUE(host.Make());
    CEdit e;
    ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 300, 32), &host, 22));
    e.SetLimitText(6);
    e.SetWindowText(L"张三");
    e.SetFocus();
    e.SetSel(2, 2);
    QToolTip::hideText();
    // Fits: no tip.
    PasteText(e.m_hWnd, L"丰");
    EXPECT_EQ(CString(L"张三丰"), OneLineEditText(e));
    EXPECT_FALSE(QToolTip::isVisible());
    // Five more do not: three are kept and the tip tells how many went.
    PasteText(e.m_hWnd, L"有限公司\n总");
    EXPECT_EQ(CString(L"张三丰有限公"), OneLineEditText(e));
    ASSERT_TRUE(PumpUntil([] { return QToolTip::isVisible(); }, 2000));
    EXPECT_EQ(QStringLiteral("此处最多6个字，粘贴的内容已截去多出的3个字！"), QToolTip::text());
    QToolTip::hideText();
}

} // namespace
