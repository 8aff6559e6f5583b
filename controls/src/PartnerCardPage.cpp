/*
 * Shared helpers for partner card pages: building templates, painting page and card, handling the
 * partner's photo, and reading text, numbers and dates. The photo functions pass paths relative to
 * the program folder and add CUtil::GetCurrentPath() when they touch the disk. MovePhotoToCode is
 * the one with lasting effects, as it renames files and drops cached pictures. The readers turn
 * missing input into an empty string, 0 or the current time, so callers need no checks of their
 * own.
 */
#include "PartnerCardPage.h"

#include "FileSystem.h"
#include "MemDC.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelImage.h"
#include "VelImageMgr.h"

#include <cwchar>
#include <filesystem>
#include <string>

namespace vel::partnercard {

// Child and visible are added here, so style needs to hold only what is special to the control.
// The 10 by 10 rectangle is the same for every control and says nothing about its final place.
void AddCtl(DialogTemplate& t, const wchar_t* cls, const wchar_t* text, UINT id, DWORD style, DWORD exStyle)
{
    t.items.push_back({cls, text, id, CRect(0, 0, 10, 10), static_cast<DWORD>(WS_CHILD | WS_VISIBLE | style), exStyle});
}

DialogTemplate ChildTemplate(int cx, int cy)
{
    DialogTemplate t;
    t.rect = CRect(0, 0, cx, cy);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    return t;
}

// Creates a CPaintDC, so it belongs in the page's WM_PAINT handling. If the band picture cannot be
// had, a flat colour fills the same height.
void PaintPageTop(CWnd* page, int bandHeight)
{
    CPaintDC dc(page);
    CRect rc;
    page->GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    if (CVelImage* top = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\common_top_bg.png"))
        top->Draw(mem.GetSafeHdc(), CRect(0, 0, rc.Width(), bandHeight));
    else mem.FillSolidRect(0, 0, rc.Width(), bandHeight, RGB(240, 244, 250));
}

// Paints from back to front: background, panel, pin, head frame, photo. Later layers cover earlier
// ones, so the order matters. With fieldsShown false it stops after the pin.
void PaintPartnerCard(CWnd* card, const CRect& panel, CPoint pin, const CRect& photoFrame, const CRect& inset,
                      CVelImage* photo, bool fieldsShown)
{
    CPaintDC dc(card);
    CRect rc;
    card->GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(241, 245, 250));
    CVelImageMgr* images = CVelImageMgr::GetInstance();
    if (CVelImage* bg = images->GetImage(L"\\images\\customer\\custom_bg.png"))
        bg->Draw9grid(mem.GetSafeHdc(), panel, CRect(10, 10, 10, 10));
    else mem.FillSolidRect(&panel, RGB(255, 255, 255));
    if (CVelImage* p = images->GetImage(L"\\images\\customer\\Pin.png"))
        p->Draw(mem.GetSafeHdc(), pin.x, pin.y, p->GetWidth(), p->GetHeight());
    if (!fieldsShown) return;
    if (CVelImage* head = images->GetImage(L"\\images\\customer\\costomer_head.png"))
        head->Draw(mem.GetSafeHdc(), photoFrame);
    if (photo && photo->IsValid())
        photo->Draw(mem.GetSafeHdc(), CRect(photoFrame.left + inset.left, photoFrame.top + inset.top,
                                            photoFrame.right - inset.right, photoFrame.bottom - inset.bottom));
}

// An empty path and a picture that fails to load both give null; otherwise the caller owns the
// image.
std::unique_ptr<CVelImage> LoadPartnerPhoto(const CString& relativePath)
{
    if (relativePath.IsEmpty()) return nullptr;
    auto img = std::make_unique<CVelImage>();
    if (!img->LoadImageW(CUtil::GetCurrentPath() + relativePath)) return nullptr;
    return img;
}

CString PhotoTitle(const CString& relativePath)
{
    if (relativePath.IsEmpty()) return CString();
    return relativePath.Mid(relativePath.ReverseFind(L'\\') + 1).SpanExcluding(L".");
}

// Renames a partner's photo to its code and returns the new relative path. When there is nothing
// to do or a step fails before the final rename, the old path comes back, so the result can be
// used either way. An existing picture of that code is replaced.
CString MovePhotoToCode(const CString& relativePath, const CString& code)
{
    namespace fs = std::filesystem;
    const CString title = PhotoTitle(relativePath);
    if (title.IsEmpty() || title == code) return relativePath;
    const CString folder = CUtil::GetCurrentPath() + L"\\userPicFolder\\";
    const fs::path to = vel::NativePath(folder + code + L".jpg");
    std::error_code ec;
    // The picture where it was chosen or taken, in whatever folder; the
    // picture folder's file of that title otherwise.
    fs::path from = vel::NativePath(CUtil::GetCurrentPath() + relativePath);
    if (!fs::is_regular_file(from, ec)) from = vel::NativePath(folder + title + L".jpg");
    if (!fs::is_regular_file(from, ec)) return relativePath;
    // The code's picture is replaced in one step by a complete copy, so that
    // a failing step leaves the old one in place.
    fs::path temp = to;
    // Gives a name such as C01.jpg.new in the target folder itself, so the rename below stays on
    // one volume and needs no copying.
    temp += ".new";
    // An error here is not tested on its own, because the copy below resets ec and fails if the
    // folder is absent.
    fs::create_directories(to.parent_path(), ec);
    if (!fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec) || ec) {
        fs::remove(temp, ec);
        return relativePath;
    }
    fs::rename(temp, to, ec);
    if (ec) {
        fs::remove(temp, ec);
        return relativePath;
    }
    // The source goes last, once the new picture is in place; if it cannot be removed, the move
    // still counts as done.
    fs::remove(from, ec);
    CUtil::CopyPictureToUpload(code + L".jpg");
    // Whatever picture of the code the cache holds is an older one now.
    const CString relative = L"\\userPicFolder\\" + code + L".jpg";
    CVelImageMgr::GetInstance()->RemoveItem(relative);
    CVelImageMgr::GetInstance()->RemoveItem(L"\\userPicFolderUp\\" + code + L".jpg");
    return relative;
}

// True only for answer 1, which means adding a new partner; any other answer means the existing
// one is being changed.
bool AskSaveAsNew(CWnd* card, const wchar_t* kind, const CString& oldName, int boxStyle)
{
    CString ask;
    ask.Format(L"该%s原名称为[%s],现名称已改变，您是否要新增%s？\r\n\r\n[新增]请点“是”，[确认修改]请点“否”", kind,
               oldName.GetString(), kind);
    return ShowMessageBox(ask, 32, boxStyle, card) == 1;
}

void ClearCarriedAmounts(CWnd* card, CWnd& opening, UINT owedID, UINT prepaidID)
{
    opening.SetWindowText(L"0.00");
    // A card without one of these controls is passed over.
    for (UINT id : {owedID, prepaidID})
        if (CWnd* w = card->GetDlgItem(id)) w->SetWindowText(L"0.00");
}

// Gives a scalar as text whatever its JSON type, and an empty string for a missing key, null,
// array or object.
CString JsonStr(const Json::Value& row, const char* key)
{
    if (!row.isObject() || !row.isMember(key)) return CString();
    const Json::Value& v = row[key];
    if (v.isNull()) return CString();
    if (v.isString()) return CString(v.asString());
    // Tested before isDouble, which also accepts whole numbers: 3 becomes "3" here, while 2.5 goes
    // on to the format below.
    if (v.isIntegral()) return CString(std::to_string(v.asInt64()));
    if (v.isDouble()) {
        CString s;
        s.Format(L"%g", v.asDouble());
        return s;
    }
    if (v.isBool()) return v.asBool() ? CString(L"true") : CString(L"false");
    return CString();
}

// Going through the text makes 12.5 and "12.5" give the same number; a missing key gives 0.
double JsonNum(const Json::Value& row, const char* key) { return std::wcstod(JsonStr(row, key), nullptr); }

CString WndText(const CWnd* wnd)
{
    CString s;
    // Asking for the handle as well as the pointer covers an object whose window has not been
    // created or is already gone.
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

// Empty or unreadable text gives the current date and time, so the result is always a valid date.
COleDateTime ParseDate(const CString& text)
{
    COleDateTime d;
    if (text.IsEmpty() || !d.ParseDateTime(text)) return COleDateTime::GetCurrentTime();
    return d;
}

} // namespace vel::partnercard
