// The clipboard: Unicode text handed over in a memory block reaches the
// desktop's clipboard, and only while the clipboard is opened by one owner.
#include "Clipboard.h"
#include "UiTest.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cstring>
#include <string>

using namespace vel::testing;

namespace {

HGLOBAL TextBlock(const std::wstring& text, size_t extraChars = 0)
{
    const size_t bytes = (text.size() + 1 + extraChars) * sizeof(wchar_t);
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(::GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    ::GlobalUnlock(block);
    return block;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }
    void TearDown() override { ::CloseClipboard(); }
};

TEST_F(ClipboardTest, TextSetWhileOpenIsWhatOtherProgramsPaste)
{
    struct Case {
        const char* what;
        std::wstring text;
        size_t extra; // room after the text's nul
    } cases[] = {
        {"plain", L"http://www.brenmora.com/download/client.html", 0},
        {"Chinese, a block larger than the text", L"下载地址：店铺二", 16},
        {"empty", L"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(::OpenClipboard(nullptr));
        EXPECT_TRUE(::EmptyClipboard());
        EXPECT_NE(::SetClipboardData(CF_UNICODETEXT, TextBlock(c.text, c.extra)), nullptr);
        EXPECT_TRUE(::CloseClipboard());
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdWString(), c.text);
        // And read back the way the system's code reads it.
        ASSERT_TRUE(::OpenClipboard(nullptr));
        HANDLE got = ::GetClipboardData(CF_UNICODETEXT);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(::GlobalLock(got))), c.text);
        ::GlobalUnlock(got);
        EXPECT_TRUE(::CloseClipboard());
    }
}

TEST_F(ClipboardTest, NothingChangesUnlessTheClipboardIsOpenedByOneOwnerAtATime)
{
    // Closed: refused, the block stays the caller's.
    HGLOBAL block = TextBlock(L"lost");
    EXPECT_EQ(::SetClipboardData(CF_UNICODETEXT, block), nullptr);
    EXPECT_FALSE(::EmptyClipboard());
    EXPECT_FALSE(::CloseClipboard());
    ::GlobalFree(block);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    // A second owner waits for the first to close.
    ASSERT_TRUE(::OpenClipboard(nullptr));
    EXPECT_FALSE(::OpenClipboard(nullptr));
    // A format the clipboard does not carry is refused too.
    block = TextBlock(L"narrow");
    EXPECT_EQ(::SetClipboardData(CF_TEXT, block), nullptr);
    ::GlobalFree(block);
    EXPECT_TRUE(::CloseClipboard());
    EXPECT_TRUE(::OpenClipboard(nullptr));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

} // namespace
