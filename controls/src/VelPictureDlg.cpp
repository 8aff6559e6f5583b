/*
 * Lets the user pick a local image, drag a frame over it and hand back the framed part as a
 * picture file. Loading tells the format from the header bytes and empties the frame; the next
 * paint scales the picture into its area, sets the frame around all of it and builds the preview.
 * The mouse handlers then change the frame, painting turns it into a new preview, and OK saves
 * that preview image as a JPEG. m_strPath carries the path in and out.
 */
#include "VelPictureDlg.h"

#include "FileDialog.h"
#include "FileSystem.h"
#include "MemDC.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelImage.h"
#include "VelImageMgr.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr COLORREF kAreaLine = RGB(126, 160, 226);
constexpr COLORREF kFrame = RGB(0, 0, 255);
constexpr int kPreviewSize = 110;

// Runs in the constructor's comma expression, before CDialog is given the id, so the template is
// there when the dialog is created. Its rectangles are only starting values, as Layout moves the
// controls to fit the client area.
void VelPictureDlgRegisterTemplate()
{
    if (AfxFindDialogTemplate(CVelPictureDlg::IDD)) return;
    DialogTemplate t;
    t.rect = CRect(0, 0, 453, 284);
    t.style = WS_POPUP | DS_SETFONT;
    t.items = {
        {L"BUTTON", L"", CVelPictureDlg::IDC_CLOSE, CRect(420, 2, 450, 16), WS_VISIBLE | WS_TABSTOP},
        {L"BUTTON", L"选择", CVelPictureDlg::IDC_CHOOSE, CRect(360, 40, 410, 54), WS_VISIBLE | WS_TABSTOP},
        {L"STATIC", L"", CVelPictureDlg::IDC_HINT, CRect(7, 250, 330, 262), WS_VISIBLE},
        {L"STATIC", L"预览：", CVelPictureDlg::IDC_PREVIEW_LABEL, CRect(360, 80, 410, 92), WS_VISIBLE},
        {L"BUTTON", L"确定", IDOK, CRect(330, 262, 380, 276), WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {L"BUTTON", L"取消", IDCANCEL, CRect(390, 262, 440, 276), WS_VISIBLE | WS_TABSTOP},
        {L"BUTTON", L"删除图片", CVelPictureDlg::IDC_DELETE, CRect(360, 200, 420, 214), WS_VISIBLE | WS_TABSTOP},
    };
    AfxRegisterDialogTemplate(CVelPictureDlg::IDD, t);
}

// The run of bytes from an offset read as text up to its first zero byte.
std::string TextFrom(const BYTE* head, size_t size, size_t from)
{
    std::string s;
    for (size_t i = from; i < size && head[i]; ++i) s.push_back(static_cast<char>(head[i]));
    return s;
}

CString Folder() { return CUtil::GetCurrentPath() + L"\\userPicFolder"; }

} // namespace

// Both texts stop at their first zero byte. A JFIF file starts FF D8 FF E0 00 10, so the text from
// 0 ends after four bytes and the marker is found in the text from 6, where Exif files have theirs
// too. A mark may stand anywhere in its text and the first test that hits wins, so the order
// matters.
DWORD CVelPictureDlg::FormatOfHeader(const BYTE* head, size_t size)
{
    if (size > 32) size = 32;
    const std::string from0 = TextFrom(head, size, 0);
    const std::string from6 = TextFrom(head, size, 6);
    if (from0.find("BM") != std::string::npos) return CXIMAGE_FORMAT_BMP;
    if (from6.find("JFIF") != std::string::npos) return CXIMAGE_FORMAT_JPG;
    if (from0.find("GIF89a") != std::string::npos) return CXIMAGE_FORMAT_GIF;
    if (from6.find("xif") != std::string::npos) return CXIMAGE_FORMAT_JPG;
    if (from0.find("NG") != std::string::npos) return CXIMAGE_FORMAT_PNG;
    return CXIMAGE_FORMAT_UNKNOWN;
}

CVelPictureDlg::CVelPictureDlg(CWnd* pParent, int bFreeAspect)
    : CDialog((VelPictureDlgRegisterTemplate(), IDD), pParent), m_bFreeAspect(bFreeAspect)
{
    m_pBack = CVelImageMgr::GetInstance()->GetImage(L"\\mainframe\\skin\\dialog\\dialog_bg.png");
    m_font.CreateFont(12, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
    MapCommand(IDC_CHOOSE, &CVelPictureDlg::OnChoose);
    MapCommand(IDC_DELETE, &CVelPictureDlg::OnDelete);
    MapCommand(IDC_CLOSE, &CVelPictureDlg::OnClose);
}

CVelPictureDlg::~CVelPictureDlg() = default;

CRect CVelPictureDlg::GetPreviewRect() const
{
    CRect rc;
    if (m_hWnd) GetClientRect(&rc);
    return CRect(rc.right - 150, 150, rc.right - 40, 260);
}

BOOL CVelPictureDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Kept before anything can clear m_strPath, for OnOK and OnCancel to give back.
    m_strIncoming = m_strPath;
    SetWindowText(L"本地图片选择");
    m_btnClose.SubclassDlgItem(IDC_CLOSE, this);
    m_btnChoose.SubclassDlgItem(IDC_CHOOSE, this);
    m_btnOK.SubclassDlgItem(IDOK, this);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_btnDelete.SubclassDlgItem(IDC_DELETE, this);
    m_stHint.SubclassDlgItem(IDC_HINT, this);
    m_stPreview.SubclassDlgItem(IDC_PREVIEW_LABEL, this);
    m_btnClose.SetBackgroundImage(L"\\mainframe\\skin\\dialog\\close_normal.png",
                                  L"\\mainframe\\skin\\dialog\\close_on.png",
                                  L"\\mainframe\\skin\\dialog\\close_press.png");
    m_btnOK.SetRedBtn(1);
    m_stHint.SetWindowTextW(L"    可以调整选择框的大小和位置，选中的部分将作为图片使用。");
    // Layout sets m_rcArea, which LoadPicture invalidates, so it goes first. The path is joined
    // without a separator and has to start with a backslash, as those set by OnOK and OnDelete do.
    Layout();
    if (!m_strPath.IsEmpty()) LoadPicture(CUtil::GetCurrentPath() + m_strPath);
    return TRUE;
}

void CVelPictureDlg::Layout()
{
    CRect rc;
    GetClientRect(&rc);
    m_btnClose.MoveWindow(rc.right - 45, 2, 43, 24);
    m_btnChoose.MoveWindow(rc.right - 150, 45, 80, 26);
    m_stPreview.MoveWindow(rc.right - 150, 128, 80, 18);
    m_btnDelete.MoveWindow(rc.right - 150, 85, 80, 26);
    m_stHint.MoveWindow(10, rc.bottom - 50, rc.Width() * 3 / 4 - 10, 18);
    m_btnOK.MoveWindow(rc.right - 170, rc.bottom - 40, 70, 26);
    m_btnCancel.MoveWindow(rc.right - 90, rc.bottom - 40, 70, 26);
    m_rcArea = CRect(10, 35, rc.Width() * 3 / 4, rc.bottom - 58);
}

// Replaces the picture, unless the path holds ProdDeft.jpg, which leaves everything as it was.
// Emptying the crop makes OnPaint frame the whole new picture. Dropping m_imgShown stops
// BuildPreview from reusing the old scaled copy, which it would take for current if the sizes
// matched.
void CVelPictureDlg::LoadPicture(const CString& file)
{
    if (file.Find(L"ProdDeft.jpg") >= 0) return;
    m_rcCrop.SetRectEmpty();
    m_img.Destroy();
    m_imgShown.Destroy();
    m_imgCrop.Destroy();
    BYTE head[32] = {};
    size_t got = 0;
    if (FILE* f = std::fopen(vel::NativePath(file).c_str(), "rb")) {
        got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    }
    DWORD format = FormatOfHeader(head, got);
    // OnChoose turns unknown headers away itself. Here an unknown or unreadable file is tried as a
    // BMP, and a failed load leaves m_img empty.
    if (format == CXIMAGE_FORMAT_UNKNOWN) format = CXIMAGE_FORMAT_BMP;
    if (!m_img.Load(file, format)) m_img.Destroy();
    m_imgShown.Destroy();
    InvalidatePictures();
}

void CVelPictureDlg::InvalidatePictures()
{
    if (!m_hWnd) return;
    InvalidateRect(&m_rcArea, FALSE);
    const CRect preview = GetPreviewRect();
    InvalidateRect(&preview, FALSE);
}

void CVelPictureDlg::OnChoose()
{
    CFileDialog dlg(TRUE, L"*.jpg", nullptr, OFN_HIDEREADONLY,
                    L"支持图片格式(*.jpg;*.jpeg;*.BMP;*.png;*.gif)|*.jpg;*.jpeg;*.BMP;*.png;*.gif||", this);
    if (dlg.DoModal() != IDOK) {
        m_bChanged = 0;
        InvalidatePictures();
        return;
    }
    const CString file = dlg.GetPathName();
    if (file.IsEmpty()) {
        InvalidatePictures();
        return;
    }
    // The header is checked before m_strPath or the images are touched, so a rejected file leaves
    // the current picture and frame in place.
    BYTE head[32] = {};
    FILE* f = std::fopen(vel::NativePath(file).c_str(), "rb");
    if (!f) {
        ShowMessageBox(L"加载图片文件不存在！", 64, 0, this);
        return;
    }
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (FormatOfHeader(head, got) == CXIMAGE_FORMAT_UNKNOWN) {
        ShowMessageBox(L"图片文件格式错误！", 64, 0, this);
        return;
    }
    m_strPath.Empty();
    LoadPicture(file);
    if (!m_img.IsValid()) ShowMessageBox(L"加载图片文件失败！文件格式错误。", 64, 0, this);
    m_bChanged = 1;
    m_bDragged = 0;
    InvalidatePictures();
}

BOOL CVelPictureDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CVelPictureDlg::HandleRects(CRect out[8]) const
{
    const CRect& r = m_rcCrop;
    // In the rectangle's own width: no corner is cut on the way.
    const LONG mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
    // This order is tied to HitTest and MovedFrame: left, right, top, bottom, top-left,
    // bottom-right, bottom-left and top-right have the hit codes 2 to 9.
    const POINT c[8] = {{r.left, my}, {r.right, my}, {mx, r.top}, {mx, r.bottom},
                        {r.left, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.right, r.top}};
    for (int i = 0; i < 8; ++i) out[i] = CRect(RECT{c[i].x - 3, c[i].y - 3, c[i].x + 3, c[i].y + 3});
}

void CVelPictureDlg::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    if (rc.IsRectEmpty()) return;
    CMemDC dc(&paint, rc);
    HDC hdc = dc->GetSafeHdc();
    dc->FillSolidRect(&rc, RGB(255, 255, 255));
    if (m_pBack && m_pBack->IsValid()) m_pBack->Draw9grid(hdc, rc, CRect(5, 5, 5, 220));
    CFont* old = dc->SelectObject(&m_font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(60, 60, 60));
    CString title;
    GetWindowText(title);
    CRect rcTitle(10, 5, rc.right - 30, 19);
    dc->DrawText(title, &rcTitle, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
    dc->SelectObject(old);

    CBrush areaLine(kAreaLine);
    dc->FrameRect(&m_rcArea, &areaLine);
    bool justSet = false;
    if (m_img.IsValid()) {
        CRect inner = m_rcArea;
        inner.DeflateRect(3, 3);
        long w = static_cast<long>(m_img.GetWidth()), h = static_cast<long>(m_img.GetHeight());
        if (w > inner.Width() || h > inner.Height()) {
            const double ratio = static_cast<double>(w) / static_cast<double>(h);
            long nh = h, nw = w;
            // Shrinks the height in steps of 10 and takes the width from the ratio. In an inner
            // area of 434 by 301, a 1000 by 500 picture ends at 420 by 210, since a height of 220
            // would still give a width of 440. The test nh > 10 keeps the height above zero.
            while (nh > 10 && (nw > inner.Width() || nh > inner.Height())) {
                nh -= 10;
                nw = static_cast<long>(ratio * nh);
            }
            w = nw;
            h = nh;
        }
        const int x = inner.left + (inner.Width() - w) / 2, y = inner.top + (inner.Height() - h) / 2;
        m_rcShown = CRect(x, y, x + w, y + h);
        m_img.Draw(hdc, m_rcShown);
        if (m_rcCrop.IsRectEmpty()) {
            m_rcCrop = m_rcShown;
            justSet = true;
        }
        // m_bDragged stays set until another file is chosen, so after the first move each paint of
        // a picture rebuilds the preview. m_bRebuild asks for one more when the button is
        // released.
        if (justSet || m_bDragged || m_bRebuild) BuildPreview();
        m_bRebuild = 0;

        CBrush blue(kFrame);
        dc->FrameRect(&m_rcCrop, &blue);
        if (m_bDragging) {
            CRect dashed = m_rcCrop;
            dc->DrawFocusRect(&dashed);
        }
        CRect handles[8];
        HandleRects(handles);
        for (const CRect& r : handles) dc->FillSolidRect(&r, kFrame);
    } else {
        m_rcShown.SetRectEmpty();
    }
    if (m_imgCrop.IsValid()) {
        const CRect box = GetPreviewRect();
        const int w = static_cast<int>(m_imgCrop.GetWidth()) >= kPreviewSize ? kPreviewSize
                                                                           : static_cast<int>(m_imgCrop.GetWidth());
        const int h = static_cast<int>(m_imgCrop.GetHeight()) >= kPreviewSize ? kPreviewSize
                                                                            : static_cast<int>(m_imgCrop.GetHeight());
        const int x = box.left + (kPreviewSize - w) / 2, y = box.top + (kPreviewSize - h) / 2;
        m_imgCrop.Draw(hdc, CRect(x, y, x + w, y + h));
    }
    CRgn region;
    // The region leaves out its right and bottom edges, hence the extra pixel. It is set without a
    // redraw, since asking for one here would bring on another paint.
    region.CreateRoundRectRgn(0, 0, rc.Width() + 1, rc.Height() + 1, 4, 4);
    SetWindowRgn(static_cast<HRGN>(region.Detach()), FALSE);
}

void CVelPictureDlg::BuildPreview()
{
    m_imgCrop.Destroy();
    if (!m_img.IsValid() || m_rcShown.IsRectEmpty()) return;
    // The crop is taken at the scale the picture is shown in.
    CxImage& shown = m_imgShown;
    // The scaled copy is kept between calls and made again only when the shown size differs, so
    // moving the frame costs just a crop.
    if (!shown.IsValid() || static_cast<int>(shown.GetWidth()) != m_rcShown.Width() ||
        static_cast<int>(shown.GetHeight()) != m_rcShown.Height())
        if (!m_img.Resample(m_rcShown.Width(), m_rcShown.Height(), 2, &shown)) return;
    // The frame may reach past the picture, as OnMouseMove holds it only to m_rcArea, so just the
    // common part is cut. With the picture shown at (20, 83), a part at (120, 133, 220, 183)
    // becomes (100, 50, 200, 100) in image coordinates.
    CRect part = m_rcCrop & m_rcShown;
    if (part.IsRectEmpty()) return;
    part.OffsetRect(-m_rcShown.left, -m_rcShown.top);
    shown.Crop(part, &m_imgCrop);
}

// Gives 0 for nothing, 1 for the inside and 2 to 9 for the handles. The inside is tested first, so
// it wins where a handle overlaps it. A frame up to 6 pixels wide or high has no inside left and
// can be caught only by its handles.
int CVelPictureDlg::HitTest(CPoint pt) const
{
    if (m_rcCrop.IsRectEmpty()) return 0;
    CRect inside = m_rcCrop;
    inside.DeflateRect(3, 3);
    if (inside.PtInRect(pt)) return 1;
    CRect h[8];
    HandleRects(h);
    // PtInRect leaves out the right and bottom edges; the extra pixel makes a handle reach 3
    // pixels both ways from its centre.
    for (CRect& r : h) r.InflateRect(0, 0, 1, 1);
    const int codes[8] = {2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 8; ++i)
        if (h[i].PtInRect(pt)) return codes[i];
    return 0;
}

CRect CVelPictureDlg::MovedFrame(int dx, int dy) const
{
    CRect r = m_rcCrop;
    if (m_nHit == 1) {
        r.OffsetRect(dx, dy);
        return r;
    }
    if (m_bFreeAspect) {
        switch (m_nHit) {
        case 2: r.left += dx; break;
        case 3: r.right += dx; break;
        case 4: r.top += dy; break;
        case 5: r.bottom += dy; break;
        case 6: r.left += dx; r.top += dy; break;
        case 7: r.right += dx; r.bottom += dy; break;
        case 8: r.left += dx; r.bottom += dy; break;
        case 9: r.top += dy; r.right += dx; break;
        }
    } else {
        // One mouse axis moves two edges by the same number of pixels: the left handle moved by
        // -10 turns 200 by 100 into 210 by 110, and a square stays square. Codes 8 and 9 need
        // opposite signs because their two edges grow in opposite directions.
        switch (m_nHit) {
        case 2: case 6: r.left += dx; r.top += dx; break;
        case 3: case 7: r.right += dx; r.bottom += dx; break;
        case 4: r.left += dy; r.top += dy; break;
        case 5: r.right += dy; r.bottom += dy; break;
        case 8: r.left += dx; r.bottom -= dx; break;
        case 9: r.top -= dx; r.right += dx; break;
        }
    }
    return r;
}

void CVelPictureDlg::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_bDragging) {
        const CRect next = MovedFrame(point.x - m_ptLast.x, point.y - m_ptLast.y);
        CRect inArea = next;
        inArea.IntersectRect(&inArea, &m_rcArea);
        // A refused step leaves m_ptLast alone, so the next one is measured from the last accepted
        // point and the frame catches up once the pointer is back in range.
        if (next.IsRectEmpty() || next.Width() < 1 || next.Height() < 1 || inArea != next) {
            ::SetCursor(::LoadCursor(nullptr, IDC_NO));
            return;
        }
        // Paint draws the frame; the old one goes with the picture under it.
        m_rcCrop = next;
        m_ptLast = point;
        m_bDragged = 1;
        InvalidateRect(&m_rcArea, FALSE);
        return;
    }
    m_nHit = HitTest(point);
    LPCTSTR cursor = IDC_ARROW;
    switch (m_nHit) {
    case 1: cursor = IDC_SIZEALL; break;
    case 2: case 3: cursor = IDC_SIZEWE; break;
    case 4: case 5: cursor = IDC_SIZENS; break;
    case 6: case 7: cursor = IDC_SIZENWSE; break;
    case 8: case 9: cursor = IDC_SIZENESW; break;
    }
    ::SetCursor(::LoadCursor(nullptr, cursor));
    CDialog::OnMouseMove(nFlags, point);
}

void CVelPictureDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    // The top 25 pixels stand in for a title bar: the press is passed on as one on the caption,
    // which lets the system move the window.
    if (point.y < 25) {
        ::SendMessage(m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
        return;
    }
    m_nHit = HitTest(point);
    if (m_nHit > 0) {
        m_bDragging = 1;
        m_ptLast = point;
        m_bChanged = 1;
        // Without the capture, a release outside the window would go elsewhere and the drag would
        // stay on.
        SetCapture();
    }
    CDialog::OnLButtonDown(nFlags, point);
}

void CVelPictureDlg::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_bDragging) {
        ReleaseCapture();
        m_bRebuild = 1;
        m_bDragging = 0;
        InvalidatePictures();
    }
    m_nHit = 0;
    m_bDragging = 0;
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    CDialog::OnLButtonUp(nFlags, point);
}

void CVelPictureDlg::OnOK()
{
    // m_bChanged is set by a chosen file or a press on the frame; without it, or without a crop,
    // the caller's path goes back. The crop has the scale shown on screen, so a 1000 by 500
    // picture shown at 420 by 210 is saved no larger than that.
    if (m_imgCrop.IsValid() && m_bChanged) {
        const CString folder = Folder();
        if (!CUtil::DirIsExist(folder)) CUtil::CreateDirRecur(folder + L"\\");
        const CString name = CUtil::GetMiliSecondTime() + L".jpg";
        CxImage out(m_imgCrop);
        out.SetJpegQuality(99);
        // A crop that cannot be written leaves the caller's picture as it was.
        if (out.Save(folder + L"\\" + name, CXIMAGE_FORMAT_JPG)) m_strPath = L"\\userPicFolder\\" + name;
        else m_strPath = m_strIncoming;
    } else {
        m_strPath = m_strIncoming;
    }
    EndDialog(IDOK);
}

void CVelPictureDlg::OnCancel()
{
    // The chosen file cleared the path; a cancel keeps the caller's.
    m_strPath = m_strIncoming;
    EndDialog(IDCANCEL);
}

void CVelPictureDlg::OnClose() { OnCancel(); }

// Puts a stock picture in place of the user's and closes with IDOK, so the caller sees an accepted
// path. CopyFile overwrites an older copy and converts nothing: the .jpg holds the bytes of the
// .png, and LoadPicture goes by the header, not the extension.
void CVelPictureDlg::OnDelete()
{
    const CString folder = Folder();
    if (!CUtil::DirIsExist(folder)) CUtil::CreateDirRecur(folder + L"\\");
    ::CopyFile(CUtil::GetCurrentPath() + L"\\images\\customer\\costomer_head.png",
               folder + L"\\costomer_head.jpg", FALSE);
    m_strPath = L"\\userPicFolder\\costomer_head.jpg";
    EndDialog(IDOK);
}
