/*
 * Offers the Win32 clipboard and global memory calls on top of Qt's clipboard, for Unicode text
 * only. A handle is a pointer to a heap Block: writing copies a block's text into QClipboard and
 * frees the block, reading builds a new Block that the shared state keeps. Setting, getting and
 * emptying work only between OpenClipboard and CloseClipboard. One mutex guards the open flag, the
 * owner and the last block read; the flag lives in this process and holds off no other program.
 */
#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct Block {
    std::vector<char> bytes;
    int locks = 0;
};

struct ClipboardState {
    std::mutex lock;
    bool open = false;
    HWND owner = nullptr;
    // What GetClipboardData last handed out; freed on the next change.
    Block* read = nullptr;
};

ClipboardState& State()
{
    static ClipboardState s;
    return s;
}

void DropRead(ClipboardState& s)
{
    delete s.read;
    s.read = nullptr;
}

QClipboard* SystemClipboard()
{
    // Without a QGuiApplication there is no clipboard to ask, so callers must expect null.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

HGLOBAL GlobalAlloc(UINT uFlags, size_t dwBytes)
{
    auto* b = new Block;
    // Zeroed always: a reader never meets stale bytes.
    (void)uFlags;
    b->bytes.assign(dwBytes, 0);
    return b;
}

LPVOID GlobalLock(HGLOBAL hMem)
{
    if (!hMem) return nullptr;
    auto* b = static_cast<Block*>(hMem);
    ++b->locks;
    // The address stays good until the block is freed, locked or not, since the bytes are never
    // resized after GlobalAlloc.
    return b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL hMem)
{
    if (!hMem) return FALSE;
    auto* b = static_cast<Block*>(hMem);
    if (b->locks > 0) --b->locks;
    // TRUE means locks remain; the last unlock returns FALSE, which is no failure here.
    return b->locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    delete static_cast<Block*>(hMem);
    return nullptr;
}

size_t GlobalSize(HGLOBAL hMem) { return hMem ? static_cast<Block*>(hMem)->bytes.size() : 0; }

BOOL OpenClipboard(HWND hWndNewOwner)
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.open) return FALSE;
    s.open = true;
    s.owner = hWndNewOwner;
    return TRUE;
}

BOOL CloseClipboard()
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.open) return FALSE;
    s.open = false;
    s.owner = nullptr;
    return TRUE;
}

BOOL EmptyClipboard()
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.open) return FALSE;
    DropRead(s);
    if (QClipboard* c = SystemClipboard()) c->clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem)
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.open || !hMem || uFormat != CF_UNICODETEXT) return nullptr;
    QClipboard* c = SystemClipboard();
    if (!c) return nullptr;
    auto* b = static_cast<Block*>(hMem);
    // The text ends at its first nul or at the end of the block.
    const auto* text = reinterpret_cast<const wchar_t*>(b->bytes.data());
    const size_t room = b->bytes.size() / sizeof(wchar_t);
    size_t n = 0;
    while (n < room && text[n]) ++n;
    c->setText(QString::fromWCharArray(text, static_cast<qsizetype>(n)));
    DropRead(s);
    // The clipboard owns the block now; its text lives on in Qt's copy.
    delete b;
    // Only a sign of success: the block is gone, so the caller must neither lock nor free this
    // handle.
    return hMem;
}

HANDLE GetClipboardData(UINT uFormat)
{
    ClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.open || uFormat != CF_UNICODETEXT) return nullptr;
    QClipboard* c = SystemClipboard();
    if (!c) return nullptr;
    const std::wstring text = c->text().toStdWString();
    DropRead(s);
    s.read = new Block;
    // One more wchar_t than the text, zeroed, gives the closing nul: "abc" takes four.
    s.read->bytes.assign((text.size() + 1) * sizeof(wchar_t), 0);
    std::memcpy(s.read->bytes.data(), text.data(), text.size() * sizeof(wchar_t));
    return s.read;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    // Needs no open clipboard and touches no shared state, so it takes no lock.
    QClipboard* c = SystemClipboard();
    return format == CF_UNICODETEXT && c && !c->text().isEmpty();
}
