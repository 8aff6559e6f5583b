/*
 * Gives the customer cards their short notices, a JSON writer that keeps the caller's order, and
 * the replaceable CCustCardSeam. Tip shows a text and stores it for LastTip. Callers reach the
 * seam through Get, which returns the object last passed to Set or else the built-in g_standIn;
 * that one builds placeholder pages and answers some dialog names with a notice. The stored tip
 * and the seam pointer are file-level variables without a lock.
 */
#include "CardCommon.h"

#include "MemDC.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelImage.h"
#include "VelImageMgr.h"

#include <memory>

namespace vel::cards {

namespace {
CString g_lastTip;
}

void Tip(CWnd* parent, const CString& text)
{
    g_lastTip = text;
    ShowToolTips(text, parent, 96, 0, 0, 1000, 380, 32);
}

CString LastTip() { return g_lastTip; }
void ClearLastTip() { g_lastTip.Empty(); }

namespace {
CString Quoted(const CString& text)
{
    CString out = L"\"";
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (c == L'"' || c == L'\\') {
            out += L'\\';
            out += c;
        } else if (c < 0x20) {
            CString esc;
            esc.Format(L"\\u%04x", static_cast<unsigned>(c));
            out += esc;
        } else {
            out += c;
        }
    }
    return out + L"\"";
}
} // namespace

CString OrderedJson(const std::vector<std::pair<CString, CString>>& pairs)
{
    CString out = L"{";
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (i) out += L",";
        out += Quoted(pairs[i].first) + L":" + Quoted(pairs[i].second);
    }
    return out + L"}";
}

} // namespace vel::cards

namespace {

// Stands in for a page another area builds.
class CStandInPage : public CDialog {
public:
    explicit CStandInPage(const CString& kind) : m_kind(kind) {}

protected:
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnPaint() override
    {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, RGB(255, 255, 255));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(150, 150, 150));
        CString text;
        text.Format(L"[%s]功能正在开发中...", m_kind.GetString());
        dc.DrawText(text, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    void OnOK() override {}
    void OnCancel() override {}

private:
    CString m_kind;
};

CCustCardSeam g_standIn;
// Set puts g_standIn back when it is given null, so Get can dereference this without a check. Just
// the pointer is kept, so a replacement must outlive its use here.
CCustCardSeam* g_seam = &g_standIn;

} // namespace

CWnd* CCustCardSeam::MakePage(const CString& kind, CWnd* pParent, const CString&, const CString&)
{
    auto* page = new CStandInPage(kind);
    // Without a window the page is of no use, so it is deleted here and the caller gets null.
    if (!page->CreateIndirect(vel::cards::ChildTemplate(400, 200), pParent)) {
        delete page;
        return nullptr;
    }
    return page;
}

void CCustCardSeam::TellPage(const CString&, CWnd*, const CString&, bool) {}
void CCustCardSeam::SavePage(const CString&, CWnd*) {}
// nKind matters for CCustNewCard alone: 0 names the box card, other values the course card. A name
// that is not listed, or a null parent, ends without a tip.
void CCustCardSeam::RunDialog(const CString& name, CWnd* pParent, const CString&, const CString&, int nKind)
{
    // The service shop's card and care dialogs come with the customer care
    // and service-shop windows; until then the button says so.
    const wchar_t* shown = name == L"CCustNewCard"       ? (nKind == 0 ? L"套盒开卡" : L"疗程开卡")
                           : name == L"CCSRecordEditDlg" ? L"新增护理"
                           : name == L"CCustPrintMer"    ? L"打印小票"
                                                         : nullptr;
    if (!shown || !pParent) return;
    CString tip;
    tip.Format(L"[%s]功能正在开发中...", shown);
    ::ShowToolTips(tip, pParent, 96, 0, 0, 1000, 380, 32);
}

CCustCardSeam& CCustCardSeam::Get() { return *g_seam; }
void CCustCardSeam::Set(CCustCardSeam* pSeam) { g_seam = pSeam ? pSeam : &g_standIn; }
