#include "CardCommon.h"

#include "FileSystem.h"
#include "MemDC.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelImage.h"
#include "VelImageMgr.h"

#include <filesystem>
#include <memory>

namespace vel::cards {

namespace {
CString g_lastTip;
}

void AddCtl(DialogTemplate& t, const wchar_t* cls, const wchar_t* text, UINT id, DWORD style, DWORD exStyle)
{
    t.items.push_back({cls, text, id, CRect(0, 0, 10, 10), WS_CHILD | WS_VISIBLE | style, exStyle});
}

DialogTemplate ChildTemplate(int cx, int cy)
{
    DialogTemplate t;
    t.rect = CRect(0, 0, cx, cy);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    return t;
}

void PaintPageTop(CWnd* page)
{
    CPaintDC dc(page);
    CRect rc;
    page->GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    if (CVelImage* top = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\common_top_bg.png"))
        top->Draw(mem.GetSafeHdc(), CRect(0, 0, rc.Width(), 48));
    else mem.FillSolidRect(0, 0, rc.Width(), 48, RGB(240, 244, 250));
}

CString PhotoTitle(const CString& relativePath)
{
    if (relativePath.IsEmpty()) return CString();
    return relativePath.Mid(relativePath.ReverseFind(L'\\') + 1).SpanExcluding(L".");
}

CString MovePhotoToCode(const CString& relativePath, const CString& code)
{
    namespace fs = std::filesystem;
    const CString title = PhotoTitle(relativePath);
    if (title.IsEmpty() || title == code) return relativePath;
    const CString folder = CUtil::GetCurrentPath() + L"\\userPicFolder\\";
    const fs::path from = vel::NativePath(folder + title + L".jpg"), to = vel::NativePath(folder + code + L".jpg");
    const fs::path upDir = vel::NativePath(CUtil::GetCurrentPath() + L"\\userPicFolderUp");
    std::error_code ec;
    if (!fs::exists(from, ec)) return relativePath;
    fs::remove(to, ec);
    fs::rename(from, to, ec);
    if (ec) return relativePath;
    fs::create_directories(upDir, ec);
    fs::copy_file(to, upDir / to.filename(), fs::copy_options::overwrite_existing, ec);
    const CString relative = L"\\userPicFolder\\" + code + L".jpg";
    CVelImageMgr::GetInstance()->RemoveItem(relative);
    return relative;
}

void Tip(CWnd* parent, const CString& text)
{
    g_lastTip = text;
    ShowToolTips(text, parent, 96, 0, 0, 1000, 380, 32);
}

CString LastTip() { return g_lastTip; }
void ClearLastTip() { g_lastTip.Empty(); }

CString JsonStr(const Json::Value& row, const char* key)
{
    if (!row.isObject() || !row.isMember(key)) return CString();
    const Json::Value& v = row[key];
    if (v.isNull()) return CString();
    if (v.isString()) return CString(v.asString());
    if (v.isIntegral()) return CString(std::to_string(v.asInt64()));
    if (v.isDouble()) {
        CString s;
        s.Format(L"%g", v.asDouble());
        return s;
    }
    if (v.isBool()) return v.asBool() ? CString(L"true") : CString(L"false");
    return CString();
}

double JsonNum(const Json::Value& row, const char* key) { return std::wcstod(JsonStr(row, key), nullptr); }

CString WndText(const CWnd* wnd)
{
    CString s;
    if (wnd && wnd->GetSafeHwnd()) wnd->GetWindowText(s);
    return s;
}

CString DlgText(const CWnd* dlg, UINT id) { return dlg ? WndText(dlg->GetDlgItem(id)) : CString(); }

CString CardMoneyText(double v)
{
    CString s;
    s.Format(L"%.02lf", v);
    return s;
}

CString TodayText() { return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime()); }

COleDateTime ParseDate(const CString& text)
{
    COleDateTime d;
    if (text.IsEmpty() || !d.ParseDateTime(text)) return COleDateTime::GetCurrentTime();
    return d;
}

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
CCustCardSeam* g_seam = &g_standIn;

} // namespace

CWnd* CCustCardSeam::MakePage(const CString& kind, CWnd* pParent, const CString&, const CString&)
{
    auto* page = new CStandInPage(kind);
    if (!page->CreateIndirect(vel::cards::ChildTemplate(400, 200), pParent)) {
        delete page;
        return nullptr;
    }
    return page;
}

void CCustCardSeam::TellPage(const CString&, CWnd*, const CString&, bool) {}
void CCustCardSeam::SavePage(const CString&, CWnd*) {}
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
